// The group list of "groups.json": reading it from JSON text, writing it, and new groups.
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

}  // namespace korvane
