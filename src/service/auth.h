#pragma once

// The session: setting up and verifying the master password, and the session flag that the
// entry commands' guard tests. The host keeps only the password's hash, never the password.

#include <string_view>

#include "korvane/fw/app.h"
#include "korvane/fw/result.h"
#include "model/app_state.h"

namespace korvane {

// Makes the first master password: hashes it, writes "master.key", holds the hash in `state`
// and opens the session. Refuses to replace an existing password: fails with
// "master_password_already_set" when `state` holds a hash or "master.key" is not blank.
// Other failures: "encryption_failed: {}", the texts of reading "master.key", and
// "获取应用数据目录失败: {}", "创建密码目录失败: {}", "写入主密码哈希失败: {}". A failure
// leaves `state` unchanged.
[[nodiscard]] fw::Result<void> create_master_password(const fw::AppHandle& app, AppState& state,
                                                      std::string_view password);

// Reloads the state (which closes the session) and tells whether a master password exists.
// Fails with the state load's texts.
[[nodiscard]] fw::Result<bool> load_setup_status(const fw::AppHandle& app, AppState& state);

// Reloads the state (closing the session), then checks `password` against the held hash and
// opens the session when it matches. The hash lock is held through the whole check and the
// flag is set inside it. Fails with the state load's texts, "master_password_not_set" or
// "verification_failed: {}" (the stored text is no PHC string).
[[nodiscard]] fw::Result<bool> unlock_session(const fw::AppHandle& app, AppState& state,
                                              std::string_view password);

// Closes the session. Never fails.
void logout_session(AppState& state);

}  // namespace korvane
