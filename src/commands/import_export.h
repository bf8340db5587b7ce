// Backups, plain export and import, and imports with conflict resolution.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "korvane/fw/app.h"
#include "korvane/fw/result.h"
#include "model/app_state.h"
#include "model/exchange.h"

namespace korvane {

// {"success":true,"backupData":{version, timestamp, payload, encrypted, iv, salt}}, members in
// that order (create_backup_file). Fails with that function's texts.
fw::Reply create_backup(std::string backup_password, std::string master_password,
                        const fw::AppHandle& app, AppState& state);

// {"success":true,"message":"restore_success","restoredCount":n}, in that order
// (restore_backup_file). Fails with that function's texts. With `dry_run` true nothing is
// written: the backup is opened and checked as for a restore, and the reply is
// {"success":true,"message":"restore_checked","restoredCount":n} with the count a restore
// would give, so the page can ask before the vault is replaced.
fw::Reply restore_backup(BackupFile backup_data, std::string backup_password,
                         std::string master_password, std::optional<bool> dry_run,
                         const fw::AppHandle& app, AppState& state);

// The indented export text as a JSON string (export_entries_text).
fw::Reply export_data(nlohmann::json passwords, std::string format);

// The parsed list (import_entries_text).
fw::Reply import_data(std::string data, std::string format);

// {"success":true,"requiresPreview":…,"analysis":analysis_to_json(…)}, in that order
// (analyze_import). Fails with that function's texts.
fw::Reply analyze_import_data(nlohmann::json passwords, std::string master_password,
                              const fw::AppHandle& app, AppState& state);

// {"success":true,"message":"import_completed","importedCount":n}, in that order
// (import_with_resolution). Fails with that function's texts.
fw::Reply process_import_with_resolution(nlohmann::json passwords, ImportResolution resolution,
                                         std::string master_password, const fw::AppHandle& app,
                                         AppState& state);

}  // namespace korvane
