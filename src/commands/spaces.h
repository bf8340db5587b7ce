// Archived vaults ("spaces") and the full reset.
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

// Fails with "not_implemented: list_spaces" until its body is written.
fw::Reply list_spaces(const fw::AppHandle& app);

// Fails with "not_implemented: get_current_space" until its body is written.
fw::Reply get_current_space(const fw::AppHandle& app);

// Fails with "not_implemented: delete_space" until its body is written.
fw::Reply delete_space(std::string archive_name, const fw::AppHandle& app);

// Fails with "not_implemented: restore_space" until its body is written.
fw::Reply restore_space(std::string archive_name, const fw::AppHandle& app, AppState& state);

// Fails with "not_implemented: full_reset" until its body is written.
fw::Reply full_reset(const fw::AppHandle& app, AppState& state);

}  // namespace korvane
