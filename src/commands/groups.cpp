#include "commands/groups.h"

#include "commands/common.h"

namespace korvane {

fw::Reply get_groups(const fw::AppHandle&) { return not_implemented("get_groups"); }

fw::Reply add_group(std::string, std::string, std::string, std::string, const fw::AppHandle&) {
    return not_implemented("add_group");
}

fw::Reply update_group(std::string, std::string, std::string, std::string, std::string,
                       const fw::AppHandle&) {
    return not_implemented("update_group");
}

fw::Reply delete_group(std::string, const fw::AppHandle&) {
    return not_implemented("delete_group");
}

fw::Reply reorder_groups(std::vector<std::string>, const fw::AppHandle&) {
    return not_implemented("reorder_groups");
}

}  // namespace korvane
