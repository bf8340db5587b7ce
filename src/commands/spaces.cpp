#include "commands/spaces.h"

#include "commands/common.h"

namespace korvane {

fw::Reply list_spaces(const fw::AppHandle&) { return not_implemented("list_spaces"); }

fw::Reply get_current_space(const fw::AppHandle&) { return not_implemented("get_current_space"); }

fw::Reply delete_space(std::string, const fw::AppHandle&) {
    return not_implemented("delete_space");
}

fw::Reply restore_space(std::string, const fw::AppHandle&, AppState&) {
    return not_implemented("restore_space");
}

fw::Reply full_reset(const fw::AppHandle&, AppState&) { return not_implemented("full_reset"); }

}  // namespace korvane
