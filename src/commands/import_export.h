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

// Fails with "not_implemented: create_backup" until its body is written.
fw::Reply create_backup(std::string backup_password, std::string master_password,
                        const fw::AppHandle& app, AppState& state);

// Fails with "not_implemented: restore_backup" until its body is written.
fw::Reply restore_backup(BackupFile backup_data, std::string backup_password,
                         std::string master_password, const fw::AppHandle& app, AppState& state);

// Fails with "not_implemented: export_data" until its body is written.
fw::Reply export_data(nlohmann::json passwords, std::string format);

// Fails with "not_implemented: import_data" until its body is written.
fw::Reply import_data(std::string data, std::string format);

// Fails with "not_implemented: analyze_import_data" until its body is written.
fw::Reply analyze_import_data(nlohmann::json passwords, std::string master_password,
                              const fw::AppHandle& app, AppState& state);

// Fails with "not_implemented: process_import_with_resolution" until its body is written.
fw::Reply process_import_with_resolution(nlohmann::json passwords, ImportResolution resolution,
                                         std::string master_password, const fw::AppHandle& app,
                                         AppState& state);

}  // namespace korvane
