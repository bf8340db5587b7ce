/*
 * Reads, changes and stores the group list as one JSON file that is rewritten whole for each
 * change. Loading runs the text through a pull parser driven by a field table; saving dumps the
 * complete list. The services that write share one pattern: take the folder lock, load, edit the
 * vector in memory, save. A failed load or serialisation returns before the write, so the stored
 * list stays as it was.
 */
#include "service/group.h"

#include <algorithm>
#include <unordered_map>

#include "dao/storage.h"
#include "korvane/fw/envelope.h"
#include "util/json_pull.h"
#include "util/text.h"
#include "util/time.h"
#include "util/uuid.h"

namespace korvane {
namespace {

// Taking the member pointer as a template argument gives each text field its own plain function,
// so one reader body serves all the text rows of the table in read_group.
template <std::string Group::*m>
fw::Result<void> text(JsonPull& in, Group& g) {
    auto value = read_text_field(in);
    if (!value) return std::move(value).error();
    g.*m = std::move(*value);
    return {};
}

fw::Result<void> order(JsonPull& in, Group& g) {
    auto value = read_i32(in);
    if (!value) return std::move(value).error();
    g.order = *value;
    return {};
}

fw::Result<Group> read_group(JsonPull& in) {
    // The row order carries meaning: it decides which missing key is reported first and which
    // field each value of the array form fills. The flag marks a required key; without "iconColor"
    // the empty string of the starting Group{} remains.
    static constexpr std::array<RecordField<Group>, 8> kFields = {{
        {"id", text<&Group::id>, true},
        {"name", text<&Group::name>, true},
        {"color", text<&Group::color>, true},
        {"icon", text<&Group::icon>, true},
        {"iconColor", text<&Group::iconColor>, false},
        {"order", order, true},
        {"createdAt", text<&Group::createdAt>, true},
        {"updatedAt", text<&Group::updatedAt>, true},
    }};
    return read_record(in, "Group", kFields, Group{}, true);
}

}  // namespace

fw::Result<std::vector<Group>> parse_group_list(std::string_view text) {
    JsonPull in(text);
    auto kind = in.peek();
    if (!kind) return std::move(kind).error();
    if (*kind != JsonPull::Kind::kArray) return type_error(in, "a sequence");
    if (auto ok = in.begin_array(); !ok) return std::move(ok).error();
    std::vector<Group> groups;
    for (;;) {
        auto more = in.next_element();
        if (!more) return std::move(more).error();
        if (!*more) break;
        auto group = read_group(in);
        if (!group) return std::move(group).error();
        groups.push_back(std::move(*group));
    }
    if (auto end = in.finish(); !end) return std::move(end).error();
    return groups;
}

fw::Result<std::string> groups_file_text(const std::vector<Group>& groups) {
    try {
        // The strict handler throws on invalid UTF-8 instead of replacing bytes, and the catch
        // turns that into an error, so save_groups stops before it writes. The false leaves
        // non-ASCII names unescaped.
        return to_json(groups).dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::strict);
    } catch (const nlohmann::json::exception& e) {
        return fw::Error(fw::strip_json_exception_prefix(e.what()));
    }
}

fw::Result<std::vector<Group>> load_groups(const fw::AppHandle& app) {
    auto text = read_data_file(app, kGroupsFile);
    if (!text) return std::move(text).error();
    if (is_blank(*text)) return std::vector<Group>();
    auto groups = parse_group_list(*text);
    // A damaged file must surface as an error. Returned as an empty list, it would be replaced by
    // the next append_group with a list of one.
    if (!groups) return fw::Error("parse_groups_failed: " + groups.error().text());
    return groups;
}

fw::Result<void> save_groups(const fw::AppHandle& app, const std::vector<Group>& groups) {
    auto text = groups_file_text(groups);
    if (!text) return fw::Error("serialize_groups_failed: " + text.error().text());
    // Callers such as append_group already hold this lock when they get here, so it has to admit
    // the thread that owns it a second time.
    auto lock = lock_data_folder();
    return write_data_file(app, kGroupsFile, *text);
}

fw::Result<Group> new_group(std::string name, std::string color, std::string icon,
                            std::string icon_color, std::int32_t order) {
    auto id = new_uuid_v4();
    if (!id) return std::move(id).error();
    // One clock reading serves both timestamps, so a new group has them exactly equal.
    const std::string now = now_rfc3339();
    return Group{std::move(*id),
                 std::move(name),
                 std::move(color),
                 std::move(icon),
                 std::move(icon_color),
                 order,
                 now,
                 now};
}

void sort_groups_by_order(std::vector<Group>& groups) {
    std::stable_sort(groups.begin(), groups.end(),
                     [](const Group& a, const Group& b) { return a.order < b.order; });
}

void assign_group_positions(std::vector<Group>& groups, const std::vector<std::string>& group_ids) {
    if (groups.empty()) return;
    std::unordered_map<std::string_view, std::size_t> first_with_id;
    first_with_id.reserve(groups.size());
    // try_emplace keeps the index already stored, so of several groups with the same id the first
    // one wins. The keys are views into the groups' ids, which stay valid because only order
    // changes below.
    for (std::size_t i = 0; i < groups.size(); ++i) first_with_id.try_emplace(groups[i].id, i);
    for (std::size_t position = 0; position < group_ids.size(); ++position) {
        const auto it = first_with_id.find(group_ids[position]);
        // Positions past the 32-bit range would need an argument of billions of ids, far
        // beyond what a call can carry.
        if (it != first_with_id.end()) {
            // With A, B, C at orders 0, 1, 2 and the ids C, X, A, where X names no group, C gets 0
            // and A gets 2 while B keeps 1. Sorting then gives C, B, A.
            groups[it->second].order = static_cast<std::int32_t>(position);
        }
    }
}

fw::Result<std::vector<Group>> list_groups(const fw::AppHandle& app) {
    // Sorts only the copy in memory; a failed load skips this and is returned as it is.
    auto groups = load_groups(app);
    if (groups) sort_groups_by_order(*groups);
    return groups;
}

fw::Result<Group> append_group(const fw::AppHandle& app, std::string name, std::string color,
                               std::string icon, std::string icon_color) {
    auto lock = lock_data_folder();
    auto groups = load_groups(app);
    if (!groups) return std::move(groups).error();
    // The order is the count, not the highest order plus one. After removing the first of orders
    // 0, 1, 2, the rest keep 1 and 2 and a new group also gets 2; the stable sort places it after
    // its equal, since it is appended last.
    auto group = new_group(std::move(name), std::move(color), std::move(icon),
                           std::move(icon_color), static_cast<std::int32_t>(groups->size()));
    if (!group) return group;
    groups->push_back(*group);
    if (auto saved = save_groups(app, *groups); !saved) return std::move(saved).error();
    return group;
}

fw::Result<Group> change_group(const fw::AppHandle& app, std::string_view id, std::string name,
                               std::string color, std::string icon, std::string icon_color) {
    auto lock = lock_data_folder();
    auto groups = load_groups(app);
    if (!groups) return std::move(groups).error();
    const auto it = std::find_if(groups->begin(), groups->end(),
                                 [&](const Group& group) { return group.id == id; });
    if (it == groups->end()) return fw::Error("group_not_found");
    it->name = std::move(name);
    it->color = std::move(color);
    it->icon = std::move(icon);
    it->iconColor = std::move(icon_color);
    it->updatedAt = now_rfc3339();
    Group changed = *it;
    if (auto saved = save_groups(app, *groups); !saved) return std::move(saved).error();
    return changed;
}

fw::Result<void> remove_group(const fw::AppHandle& app, std::string_view id) {
    auto lock = lock_data_folder();
    auto groups = load_groups(app);
    if (!groups) return std::move(groups).error();
    // The remaining groups keep their orders, so a gap can stay until the next reordering.
    std::erase_if(*groups, [&](const Group& group) { return group.id == id; });
    return save_groups(app, *groups);
}

fw::Result<void> reorder_group_list(const fw::AppHandle& app,
                                    const std::vector<std::string>& group_ids) {
    auto lock = lock_data_folder();
    auto groups = load_groups(app);
    if (!groups) return std::move(groups).error();
    // Positions have to be assigned before the sort, which reads them. Groups missing from
    // group_ids take part with their old order and can land between the named ones.
    assign_group_positions(*groups, group_ids);
    sort_groups_by_order(*groups);
    return save_groups(app, *groups);
}

}  // namespace korvane
