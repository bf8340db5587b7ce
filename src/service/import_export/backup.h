// Encrypted backups of the entry list under a backup password of their own, and their
// restoring. A backup holds the entries only: groups, settings, the master-password hash and
// the device identifier are neither written nor restored.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string_view>
#include <vector>

#include "korvane/fw/app.h"
#include "korvane/fw/result.h"
#include "model/app_state.h"
#include "model/exchange.h"

namespace korvane {

// Loads the vault with `master_password` and seals its compact JSON text with `backup_password`
// (the vault cipher, fresh salt and nonce) into a document {version "1.0", timestamp now,
// payload, encrypted/iv/salt absent}. Writes no file of its own. Fails with the load's texts
// ("not_authenticated", "decryption_failed: {}", ...), "serialization_failed: {}" or the
// cipher's own text ("密钥派生失败: {}", "加密失败: {}", "secure_random_failed").
[[nodiscard]] fw::Result<BackupFile> create_backup_file(const fw::AppHandle& app,
                                                        const AppState& state,
                                                        std::string_view backup_password,
                                                        std::string_view master_password);

// The normalised entries sealed in `backup`. Needs no session. Fails with
// "unsupported_backup_format" (no payload), "backup_password_incorrect_or_file_corrupted"
// (any decryption failure: wrong password, damaged or non-Base64 payload) or
// "backup_parse_failed: {}" (the plaintext is not one JSON array).
[[nodiscard]] fw::Result<std::vector<nlohmann::json>> open_backup(const BackupFile& backup,
                                                                  std::string_view backup_password);

// Replaces the whole entry list with the backup's entries, encrypted under `master_password`,
// and returns how many were restored. The stored list is never read, so `master_password` is
// first checked against the master-password hash. Fails with the texts of open_backup, then
// "not_authenticated", "master_password_not_set", "master_password_incorrect" or the save's
// texts; the vault stays as it was on every failure before the file write. With `dry_run`
// every check runs and the count is returned, but nothing is written.
[[nodiscard]] fw::Result<std::uint64_t> restore_backup_file(const fw::AppHandle& app,
                                                            const AppState& state,
                                                            const BackupFile& backup,
                                                            std::string_view backup_password,
                                                            std::string_view master_password,
                                                            bool dry_run = false);

}  // namespace korvane
