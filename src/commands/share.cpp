#include "commands/share.h"

#include "commands/common.h"

namespace korvane {

fw::Reply prepare_cimbar_payload(std::string, std::optional<std::string>,
                                 std::optional<std::vector<std::string>>, const fw::AppHandle&,
                                 AppState&) {
    return not_implemented("prepare_cimbar_payload");
}

fw::Reply prepare_cimbar_import(std::string, bool, std::optional<std::string>, std::string,
                                const fw::AppHandle&, AppState&) {
    return not_implemented("prepare_cimbar_import");
}

fw::Reply import_cimbar_payload(std::string, bool, std::string, std::string, const fw::AppHandle&,
                                AppState&) {
    return not_implemented("import_cimbar_payload");
}

}  // namespace korvane
