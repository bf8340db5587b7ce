// Entry commands: reading, searching, counting and changing the vault.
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

// Fails with "not_implemented: load_passwords" until its body is written.
fw::Reply load_passwords(std::string master_password, const fw::AppHandle& app, AppState& state);

// Fails with "not_implemented: search_passwords" until its body is written.
fw::Reply search_passwords(std::string keyword, std::string master_password,
                           const fw::AppHandle& app, AppState& state);

// Fails with "not_implemented: password_statistics" until its body is written.
fw::Reply password_statistics(std::string master_password, const fw::AppHandle& app,
                              AppState& state);

// Fails with "not_implemented: get_encrypted_vault" until its body is written.
fw::Reply get_encrypted_vault(const fw::AppHandle& app, AppState& state);

// Fails with "not_implemented: save_passwords" until its body is written.
fw::Reply save_passwords(nlohmann::json passwords, std::string master_password,
                         const fw::AppHandle& app, AppState& state);

// Fails with "not_implemented: add_password" until its body is written.
fw::Reply add_password(nlohmann::json password, std::string master_password,
                       const fw::AppHandle& app, AppState& state);

// Fails with "not_implemented: update_password" until its body is written.
fw::Reply update_password(std::string id, nlohmann::json password, std::string master_password,
                          const fw::AppHandle& app, AppState& state);

// Fails with "not_implemented: delete_password" until its body is written.
fw::Reply delete_password(std::string id, std::string master_password, const fw::AppHandle& app,
                          AppState& state);

// Fails with "not_implemented: clear_passwords" until its body is written.
fw::Reply clear_passwords(std::string master_password, const fw::AppHandle& app, AppState& state);

// Fails with "not_implemented: increment_usage_count" until its body is written.
fw::Reply increment_usage_count(std::string id, std::string master_password,
                                const fw::AppHandle& app, AppState& state);

// Fails with "not_implemented: move_passwords_to_group" until its body is written.
fw::Reply move_passwords_to_group(std::vector<std::string> password_ids,
                                  std::optional<std::string> group_id, std::string master_password,
                                  const fw::AppHandle& app, AppState& state);

}  // namespace korvane
