// Group commands.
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

// Fails with "not_implemented: get_groups" until its body is written.
fw::Reply get_groups(const fw::AppHandle& app);

// Fails with "not_implemented: add_group" until its body is written.
fw::Reply add_group(std::string name, std::string color, std::string icon, std::string icon_color,
                    const fw::AppHandle& app);

// Fails with "not_implemented: update_group" until its body is written.
fw::Reply update_group(std::string id, std::string name, std::string color, std::string icon,
                       std::string icon_color, const fw::AppHandle& app);

// Fails with "not_implemented: delete_group" until its body is written.
fw::Reply delete_group(std::string id, const fw::AppHandle& app);

// Fails with "not_implemented: reorder_groups" until its body is written.
fw::Reply reorder_groups(std::vector<std::string> group_ids, const fw::AppHandle& app);

}  // namespace korvane
