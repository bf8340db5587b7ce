// Group: a named, coloured folder for entries, kept in "groups.json".
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace korvane {

struct Group {
    std::string id;
    std::string name;
    std::string color;
    std::string icon;
    std::string iconColor;  // optional on reading: missing reads as ""
    std::int32_t order = 0;
    std::string createdAt;
    std::string updatedAt;
    bool operator==(const Group&) const = default;
};

// The eight members in declaration order.
nlohmann::ordered_json to_json(const Group& group);
// An array of to_json(group), in list order.
nlohmann::ordered_json to_json(const std::vector<Group>& groups);

}  // namespace korvane
