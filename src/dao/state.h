// "master.key": the master-password hash (a PHC string) without line end.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "korvane/fw/app.h"
#include "korvane/fw/result.h"

namespace korvane {

// The trimmed hash text; nullopt when the file does not exist or is blank. Fails with
// "获取应用数据目录失败: {}" or "读取主密码哈希失败: {}".
fw::Result<std::optional<std::string>> read_master_password_hash(const fw::AppHandle& app);

// Writes `hash` as the whole file (atomic replace), creating the data folder. Fails with
// "获取应用数据目录失败: {}", "创建密码目录失败: {}" or "写入主密码哈希失败: {}".
fw::Result<void> write_master_password_hash(const fw::AppHandle& app, std::string_view hash);

}  // namespace korvane
