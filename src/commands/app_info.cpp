#include "commands/app_info.h"

namespace korvane {

fw::Reply get_app_info() {
    // Constants of the command, not read from the build configuration.
    nlohmann::json info = nlohmann::json::object();
    info["version"] = "2.0.11";
    info["name"] = "korvane";
    return info;
}

fw::Reply get_system_locale(const fw::AppHandle& app) { return nlohmann::json(app.locale()); }

}  // namespace korvane
