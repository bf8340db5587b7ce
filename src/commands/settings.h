// Settings commands.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "korvane/fw/app.h"
#include "korvane/fw/result.h"
#include "model/app_state.h"

namespace korvane {

// {"success":true,"settings":…} with the settings held. Fails with
// "mfa_secret_unseal_failed" while the one-time-code secret or a backup code could not be
// unsealed (the page would otherwise take a sealed text for the secret).
fw::Reply get_settings(const fw::AppHandle& app, AppState& state);

// Replaces the section `key` with `value`, writes "settings.json", answers the whole
// settings. Fails with "apply_setting_failed: {}" or the settings file's texts.
fw::Reply update_setting(std::string key, nlohmann::json value, const fw::AppHandle& app,
                         AppState& state);

// Writes and holds the default settings and answers them. Fails with the settings file's
// texts.
fw::Reply reset_settings(const fw::AppHandle& app, AppState& state);

}  // namespace korvane
