// The group list of "groups.json": reading it from JSON text, writing it, new groups, and the
// group services behind the group commands. None of them touches the vault or the session.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "korvane/fw/app.h"
#include "korvane/fw/result.h"
#include "model/group.h"

namespace korvane {

// A JSON array of groups, each an object (keys exact; unknown keys skipped; a repeated key
// fails with "duplicate field `{}`"; the first missing required key in declaration order
// with "missing field `{}`"; a missing "iconColor" reads as "") or an array of the eight
// values. Texts must be strings, "order" an integer in the i32 range. Every failure ends in
// " at line {} column {}". No partial list.
fw::Result<std::vector<Group>> parse_group_list(std::string_view text);

// The file form: two-space pretty JSON, "[]" for an empty list, no final line break.
// Fails with the writer's message.
fw::Result<std::string> groups_file_text(const std::vector<Group>& groups);

// The groups in file order; [] when the file does not exist or is blank. Never writes.
// Fails with the texts of read_data_file or "parse_groups_failed: {}".
fw::Result<std::vector<Group>> load_groups(const fw::AppHandle& app);

// Writes the list as given (atomic replace). Fails with "serialize_groups_failed: {}" or
// the texts of write_data_file.
fw::Result<void> save_groups(const fw::AppHandle& app, const std::vector<Group>& groups);

// A group with a new id and createdAt = updatedAt = now. Fails with "secure_random_failed".
fw::Result<Group> new_group(std::string name, std::string color, std::string icon,
                            std::string icon_color, std::int32_t order);

// Sorts ascending by `order`; groups with equal orders keep their relative order.
void sort_groups_by_order(std::vector<Group>& groups);

// Gives the first group (in list order) whose id equals group_ids[i] the order i. An element
// that names no group still uses up its position, an id listed twice ends with its later
// position, and unnamed groups keep their order.
void assign_group_positions(std::vector<Group>& groups, const std::vector<std::string>& group_ids);

// ---- Group services. Each that writes holds the data-folder lock from its load to its save,
// so overlapping group commands never lose a change; a file that does not parse is never
// overwritten. All fail with the texts of load_groups, and those that write with the texts of
// save_groups.

// Every group, sorted with sort_groups_by_order. Never writes.
fw::Result<std::vector<Group>> list_groups(const fw::AppHandle& app);

// Appends a new group whose order is the number of groups stored before; returns it.
fw::Result<Group> append_group(const fw::AppHandle& app, std::string name, std::string color,
                               std::string icon, std::string icon_color);

// Sets name, color, icon and iconColor of the first group with `id` and its updatedAt to now;
// returns the changed group. Fails with "group_not_found" (nothing written).
fw::Result<Group> change_group(const fw::AppHandle& app, std::string_view id, std::string name,
                               std::string color, std::string icon, std::string icon_color);

// Removes every group with `id` and writes the rest, also when nothing matched.
fw::Result<void> remove_group(const fw::AppHandle& app, std::string_view id);

// assign_group_positions, then stores the whole list sorted with sort_groups_by_order.
fw::Result<void> reorder_group_list(const fw::AppHandle& app,
                                    const std::vector<std::string>& group_ids);

}  // namespace korvane
