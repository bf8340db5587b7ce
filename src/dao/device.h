// "device.id": the device identifier, a UUID text without line end.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "korvane/fw/app.h"
#include "korvane/fw/result.h"

namespace korvane {

// The trimmed identifier; nullopt when the file does not exist or is blank. Fails with
// "获取应用数据目录失败: {}" or "读取设备ID失败: {}".
fw::Result<std::optional<std::string>> read_device_id(const fw::AppHandle& app);

// Writes `id` as the whole file, creating the data folder. Fails with
// "获取应用数据目录失败: {}", "创建设备目录失败: {}" or "写入设备ID失败: {}".
fw::Result<void> write_device_id(const fw::AppHandle& app, std::string_view id);

}  // namespace korvane
