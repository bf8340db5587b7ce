// Password entries are free JSON objects (members in key order); these helpers read and
// fix the few members the host itself uses.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

// A copy of the member's text when `value` is an object holding `key` with a string.
std::optional<std::string> get_string_field(const nlohmann::json& value, std::string_view key);

// get_string_field without the copy: the member's text, or nullptr. Valid while `value` is
// neither changed nor destroyed.
const std::string* find_string_field(const nlohmann::json& value, std::string_view key);

// Makes "type" and "dataType" consistent: a missing or non-text "type" takes the text of
// "dataType" (or "password"), a missing or non-text "dataType" takes the type; two texts
// that differ stay. Precondition: `entry` is an object. True when it wrote anything.
bool ensure_entry_type(nlohmann::json& entry);

}  // namespace korvane
