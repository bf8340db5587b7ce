#include "commands/passwords.h"

#include "commands/common.h"

namespace korvane {

fw::Reply load_passwords(std::string, const fw::AppHandle&, AppState&) {
    return not_implemented("load_passwords");
}

fw::Reply search_passwords(std::string, std::string, const fw::AppHandle&, AppState&) {
    return not_implemented("search_passwords");
}

fw::Reply password_statistics(std::string, const fw::AppHandle&, AppState&) {
    return not_implemented("password_statistics");
}

fw::Reply get_encrypted_vault(const fw::AppHandle&, AppState&) {
    return not_implemented("get_encrypted_vault");
}

fw::Reply save_passwords(nlohmann::json, std::string, const fw::AppHandle&, AppState&) {
    return not_implemented("save_passwords");
}

fw::Reply add_password(nlohmann::json, std::string, const fw::AppHandle&, AppState&) {
    return not_implemented("add_password");
}

fw::Reply update_password(std::string, nlohmann::json, std::string, const fw::AppHandle&,
                          AppState&) {
    return not_implemented("update_password");
}

fw::Reply delete_password(std::string, std::string, const fw::AppHandle&, AppState&) {
    return not_implemented("delete_password");
}

fw::Reply clear_passwords(std::string, const fw::AppHandle&, AppState&) {
    return not_implemented("clear_passwords");
}

fw::Reply increment_usage_count(std::string, std::string, const fw::AppHandle&, AppState&) {
    return not_implemented("increment_usage_count");
}

fw::Reply move_passwords_to_group(std::vector<std::string>, std::optional<std::string>, std::string,
                                  const fw::AppHandle&, AppState&) {
    return not_implemented("move_passwords_to_group");
}

}  // namespace korvane
