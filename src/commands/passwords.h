// Entry commands: reading, searching, counting and changing the vault. Each runs on a worker
// thread and fails with the texts of the service it names in service/password.h.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "korvane/fw/app.h"
#include "korvane/fw/result.h"
#include "model/app_state.h"

namespace korvane {

// Every entry of the vault, normalised, in stored order (load_password_entries).
fw::Reply load_passwords(std::string master_password, const fw::AppHandle& app, AppState& state);

// The entries matching `keyword` in stored order (search_entries).
fw::Reply search_passwords(std::string keyword, std::string master_password,
                           const fw::AppHandle& app, AppState& state);

// The statistics object of the vault (load_entry_statistics).
fw::Reply password_statistics(std::string master_password, const fw::AppHandle& app,
                              AppState& state);

// The stored vault text, still encrypted (read_encrypted_vault).
fw::Reply get_encrypted_vault(const fw::AppHandle& app, AppState& state);

// Replaces the vault with `passwords` as given; null (replace_entries).
fw::Reply save_passwords(nlohmann::json passwords, std::string master_password,
                         const fw::AppHandle& app, AppState& state);

// Adds a new entry; the entry as stored (add_entry).
fw::Reply add_password(nlohmann::json password, std::string master_password,
                       const fw::AppHandle& app, AppState& state);

// Lays `password` over the entry `id`; the entry as stored, or "entry_not_found"
// (update_entry).
fw::Reply update_password(std::string id, nlohmann::json password, std::string master_password,
                          const fw::AppHandle& app, AppState& state);

// Deletes the entry `id`; null, or "entry_not_found" (delete_entry).
fw::Reply delete_password(std::string id, std::string master_password, const fw::AppHandle& app,
                          AppState& state);

// Empties the vault; null (clear_entries).
fw::Reply clear_passwords(std::string master_password, const fw::AppHandle& app, AppState& state);

// Counts one use of the entry `id`; null, or "entry_not_found" (increment_entry_usage).
fw::Reply increment_usage_count(std::string id, std::string master_password,
                                const fw::AppHandle& app, AppState& state);

// Sets the group of the listed entries; null (move_entries_to_group).
fw::Reply move_passwords_to_group(std::vector<std::string> password_ids,
                                  std::optional<std::string> group_id, std::string master_password,
                                  const fw::AppHandle& app, AppState& state);

}  // namespace korvane
