/*
 * Answers the settings commands with the whole settings object, whether read, changed or reset.
 * Changing and resetting share settings_reply, which passes on a service error or formats the new
 * settings.
 */
#include "commands/settings.h"

#include <utility>

#include "dao/settings.h"
#include "service/settings.h"

namespace korvane {

namespace {

fw::Reply settings_reply(fw::Result<AppSettings> settings) {
    if (!settings) return std::move(settings).error();
    return settings_response(*settings);
}

}  // namespace

fw::Reply get_settings(const fw::AppHandle& app, AppState& state) {
    // The sealed-secret check and the reply use this same snapshot, so what was checked is what is
    // sent.
    AppSettings settings = get_settings_snapshot(state);
    if (holds_sealed_secrets(app, settings)) return fw::Error("mfa_secret_unseal_failed");
    return settings_response(settings);
}

fw::Reply update_setting(std::string key, nlohmann::json value, const fw::AppHandle& app,
                         AppState& state) {
    return settings_reply(update_settings_section(app, state, key, std::move(value)));
}

fw::Reply reset_settings(const fw::AppHandle& app, AppState& state) {
    return settings_reply(reset_settings_to_default(app, state));
}

}  // namespace korvane
