/*
 * Answers the group commands, each through one service call whose result becomes the reply. An
 * error from the service is passed on unchanged. On success the reply is the group or groups as
 * JSON, or null for deleting and reordering, which have no value to give back.
 */
#include "commands/groups.h"

#include <utility>

#include "model/group.h"
#include "service/group.h"

namespace korvane {

fw::Reply get_groups(const fw::AppHandle& app) {
    auto groups = list_groups(app);
    if (!groups) return std::move(groups).error();
    return to_json(*groups);
}

fw::Reply add_group(std::string name, std::string color, std::string icon, std::string icon_color,
                    const fw::AppHandle& app) {
    auto group = append_group(app, std::move(name), std::move(color), std::move(icon),
                              std::move(icon_color));
    if (!group) return std::move(group).error();
    return to_json(*group);
}

fw::Reply update_group(std::string id, std::string name, std::string color, std::string icon,
                       std::string icon_color, const fw::AppHandle& app) {
    auto group = change_group(app, id, std::move(name), std::move(color), std::move(icon),
                              std::move(icon_color));
    if (!group) return std::move(group).error();
    return to_json(*group);
}

fw::Reply delete_group(std::string id, const fw::AppHandle& app) {
    // Declaring the result in the `if` keeps it alive for the branch, where its error is moved
    // into the reply.
    if (auto removed = remove_group(app, id); !removed) return std::move(removed).error();
    // A default-constructed JSON value is null.
    return nlohmann::json();
}

fw::Reply reorder_groups(std::vector<std::string> group_ids, const fw::AppHandle& app) {
    if (auto saved = reorder_group_list(app, group_ids); !saved) return std::move(saved).error();
    return nlohmann::json();
}

}  // namespace korvane
