#include "commands/import_export.h"

#include "commands/common.h"

namespace korvane {

fw::Reply create_backup(std::string, std::string, const fw::AppHandle&, AppState&) {
    return not_implemented("create_backup");
}

fw::Reply restore_backup(BackupFile, std::string, std::string, const fw::AppHandle&, AppState&) {
    return not_implemented("restore_backup");
}

fw::Reply export_data(nlohmann::json, std::string) { return not_implemented("export_data"); }

fw::Reply import_data(std::string, std::string) { return not_implemented("import_data"); }

fw::Reply analyze_import_data(nlohmann::json, std::string, const fw::AppHandle&, AppState&) {
    return not_implemented("analyze_import_data");
}

fw::Reply process_import_with_resolution(nlohmann::json, ImportResolution, std::string,
                                         const fw::AppHandle&, AppState&) {
    return not_implemented("process_import_with_resolution");
}

}  // namespace korvane
