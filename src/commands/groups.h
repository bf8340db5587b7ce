// Group commands. Each runs on a worker thread, needs no session, and fails with the texts of
// the service it names in service/group.h.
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

// Every group in display order (list_groups).
fw::Reply get_groups(const fw::AppHandle& app);

// Adds a group; the new group (append_group).
fw::Reply add_group(std::string name, std::string color, std::string icon, std::string icon_color,
                    const fw::AppHandle& app);

// Changes the group `id`; the changed group, or "group_not_found" (change_group).
fw::Reply update_group(std::string id, std::string name, std::string color, std::string icon,
                       std::string icon_color, const fw::AppHandle& app);

// Deletes every group `id`; null (remove_group).
fw::Reply delete_group(std::string id, const fw::AppHandle& app);

// Renumbers the groups by their place in `group_ids`; null (reorder_group_list).
fw::Reply reorder_groups(std::vector<std::string> group_ids, const fw::AppHandle& app);

}  // namespace korvane
