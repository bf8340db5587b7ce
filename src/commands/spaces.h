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

// The archived vaults beside the live one.
fw::Reply list_spaces(const fw::AppHandle& app);

// The name of the live vault.
fw::Reply get_current_space(const fw::AppHandle& app);

// Deletes one archived vault.
fw::Reply delete_space(std::string archive_name, const fw::AppHandle& app);

// Archives the live vault and puts the named archive in its place.
fw::Reply restore_space(std::string archive_name, const fw::AppHandle& app, AppState& state);

// Archives the live vault and starts over with none.
fw::Reply full_reset(const fw::AppHandle& app, AppState& state);

}  // namespace korvane
