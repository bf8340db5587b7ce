/*
 * Answers the entry commands by passing the request, the app handle and the session state to one
 * service call each. Commands that give back data return the service's result directly as the
 * reply. Those that only change the vault go through null_reply. Nothing is validated or kept
 * here, so checks on ids, passwords and entries belong to the service.
 */
#include "commands/passwords.h"

#include <utility>

#include "service/password.h"

namespace korvane {
namespace {

// Success without a value becomes JSON null, while an error keeps the service's text. A caller can
// thus tell a finished change from a failed one, though not what was changed.
fw::Reply null_reply(fw::Result<void> done) {
    if (!done) return std::move(done).error();
    return nlohmann::json();
}

}  // namespace

fw::Reply load_passwords(std::string master_password, const fw::AppHandle& app, AppState& state) {
    return load_entries_text(app, state, master_password);
}

fw::Reply search_passwords(std::string keyword, std::string master_password,
                           const fw::AppHandle& app, AppState& state) {
    return search_entries(app, state, keyword, master_password);
}

fw::Reply password_statistics(std::string master_password, const fw::AppHandle& app,
                              AppState& state) {
    return load_entry_statistics(app, state, master_password);
}

// The one command here that takes no master password, as it hands out the stored text without
// decrypting it.
fw::Reply get_encrypted_vault(const fw::AppHandle& app, AppState& state) {
    return read_encrypted_vault(app, state);
}

fw::Reply save_passwords(nlohmann::json passwords, std::string master_password,
                         const fw::AppHandle& app, AppState& state) {
    return null_reply(replace_entries(app, state, passwords, master_password));
}

fw::Reply add_password(nlohmann::json password, std::string master_password,
                       const fw::AppHandle& app, AppState& state) {
    // The new entry is moved into the service, so `password` must not be used after this call.
    return add_entry(app, state, std::move(password), master_password);
}

fw::Reply update_password(std::string id, nlohmann::json password, std::string master_password,
                          const fw::AppHandle& app, AppState& state) {
    return update_entry(app, state, id, password, master_password);
}

fw::Reply delete_password(std::string id, std::string master_password, const fw::AppHandle& app,
                          AppState& state) {
    return null_reply(delete_entry(app, state, id, master_password));
}

fw::Reply clear_passwords(std::string master_password, const fw::AppHandle& app, AppState& state) {
    return null_reply(clear_entries(app, state, master_password));
}

fw::Reply increment_usage_count(std::string id, std::string master_password,
                                const fw::AppHandle& app, AppState& state) {
    return null_reply(increment_entry_usage(app, state, id, master_password));
}

// An absent `group_id` is passed on as absent, not turned into an empty string, so the service can
// tell the two apart.
fw::Reply move_passwords_to_group(std::vector<std::string> password_ids,
                                  std::optional<std::string> group_id, std::string master_password,
                                  const fw::AppHandle& app, AppState& state) {
    return null_reply(move_entries_to_group(app, state, password_ids, group_id, master_password));
}

}  // namespace korvane
