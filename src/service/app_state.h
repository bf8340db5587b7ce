// The state load: fills AppState from the data folder.
#pragma once

#include "korvane/fw/app.h"
#include "korvane/fw/result.h"
#include "model/app_state.h"

namespace korvane {

// Loads the hash ("master.key") and the device identifier ("device.id", made and written when
// missing or blank) — with `force_reload` false only while the state holds none — then the
// settings, then clears the session flag. Stops at the first failure with its text
// ("获取应用数据目录失败: {}", "读取主密码哈希失败: {}", "读取设备ID失败: {}",
// "创建设备目录失败: {}", "写入设备ID失败: {}", "读取设置失败: {}", "secure_random_failed"),
// keeping what earlier steps stored; the session flag is cleared only on success.
fw::Result<void> load_app_state(const fw::AppHandle& app, AppState& state, bool force_reload);

// load_app_state(app, state, false): the load at start.
fw::Result<void> initialize_app_state(const fw::AppHandle& app, AppState& state);

}  // namespace korvane
