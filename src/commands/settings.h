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

// Fails with "not_implemented: get_settings" until its body is written.
fw::Reply get_settings(AppState& state);

// Fails with "not_implemented: update_setting" until its body is written.
fw::Reply update_setting(std::string key, nlohmann::json value, const fw::AppHandle& app,
                         AppState& state);

// Fails with "not_implemented: reset_settings" until its body is written.
fw::Reply reset_settings(const fw::AppHandle& app, AppState& state);

}  // namespace korvane
