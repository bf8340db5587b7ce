#include "commands/settings.h"

#include "commands/common.h"

namespace korvane {

fw::Reply get_settings(AppState&) { return not_implemented("get_settings"); }

fw::Reply update_setting(std::string, nlohmann::json, const fw::AppHandle&, AppState&) {
    return not_implemented("update_setting");
}

fw::Reply reset_settings(const fw::AppHandle&, AppState&) {
    return not_implemented("reset_settings");
}

}  // namespace korvane
