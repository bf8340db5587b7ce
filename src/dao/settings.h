// "settings.json": reading its text, and writing the settings record in the file form with
// the one-time-code secret and backup codes sealed.
#pragma once

#include <optional>
#include <string>

#include "korvane/fw/app.h"
#include "korvane/fw/result.h"
#include "model/settings.h"

namespace korvane {

// The untrimmed text; nullopt when the file does not exist. Fails with
// "获取应用数据目录失败: {}" or "读取设置失败: {}" (also for invalid UTF-8).
fw::Result<std::optional<std::string>> read_settings_file(const fw::AppHandle& app);

// The file form of `settings` (two-space pretty JSON, declaration order) with mfa.secret and
// every backup code sealed through the application's data protection.
// Fails with "serialize_settings_failed: {}".
fw::Result<std::string> settings_file_text(const fw::AppHandle& app, const AppSettings& settings);

// Writes settings_file_text atomically, creating the data folder; AppState is not touched.
// Fails with "serialize_settings_failed: {}", "获取应用数据目录失败: {}",
// "创建设置目录失败: {}" or "写入设置失败: {}".
fw::Result<void> write_settings_file(const fw::AppHandle& app, const AppSettings& settings);

// Unseals mfa.secret and the backup codes in place. A plain value stays as it is; a sealed
// value that cannot be opened becomes absent (a secret) or is dropped (a backup code).
void unseal_settings_secrets(const fw::AppHandle& app, AppSettings& settings);

}  // namespace korvane
