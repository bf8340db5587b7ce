// "settings.json": reading its text, and writing the settings record in the file form with
// the one-time-code secret and backup codes sealed.
#pragma once

#include <cstddef>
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
// every backup code sealed through the application's data protection. A value still in its
// sealed form (one that could not be unsealed) is written exactly as it was stored.
// Fails with "serialize_settings_failed: {}".
fw::Result<std::string> settings_file_text(const fw::AppHandle& app, const AppSettings& settings);

// Writes settings_file_text atomically, creating the data folder; AppState is not touched.
// Fails with "serialize_settings_failed: {}", "获取应用数据目录失败: {}",
// "创建设置目录失败: {}" or "写入设置失败: {}".
fw::Result<void> write_settings_file(const fw::AppHandle& app, const AppSettings& settings);

// Unseals mfa.secret and the backup codes in place. A plain value stays as it is; a sealed
// value that cannot be opened (a damaged or replaced key) keeps its sealed text, so that no
// later save can overwrite it. Returns the number of values left sealed.
std::size_t unseal_settings_secrets(const fw::AppHandle& app, AppSettings& settings);

// True when mfa.secret or a backup code is still in its sealed form, that is could not be
// unsealed when the settings were loaded.
bool holds_sealed_secrets(const fw::AppHandle& app, const AppSettings& settings);

}  // namespace korvane
