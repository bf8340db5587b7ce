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

// {"success":true,"settings":…} with the settings held. Never fails.
fw::Reply get_settings(AppState& state);

// Replaces the section `key` with `value`, writes "settings.json", answers the whole
// settings. Fails with "apply_setting_failed: {}" or the settings file's texts.
fw::Reply update_setting(std::string key, nlohmann::json value, const fw::AppHandle& app,
                         AppState& state);

// Writes and holds the default settings and answers them. Fails with the settings file's
// texts.
fw::Reply reset_settings(const fw::AppHandle& app, AppState& state);

}  // namespace korvane
