/*
 * Turns groups into JSON for storage or replies, with the members in the order they are assigned.
 */
#include "model/group.h"

namespace korvane {

nlohmann::ordered_json to_json(const Group& group) {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["id"] = group.id;
    j["name"] = group.name;
    j["color"] = group.color;
    j["icon"] = group.icon;
    j["iconColor"] = group.iconColor;
    j["order"] = group.order;
    j["createdAt"] = group.createdAt;
    j["updatedAt"] = group.updatedAt;
    return j;
}

nlohmann::ordered_json to_json(const std::vector<Group>& groups) {
    // Made an array up front, so an empty list comes out as [] and not as null.
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const auto& g : groups) list.push_back(to_json(g));
    return list;
}

}  // namespace korvane
