// The entry list: the vault "passwords.enc" loaded and saved whole under the master
// password, normalisation of entries, and the session guard.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "korvane/fw/app.h"
#include "korvane/fw/result.h"
#include "model/app_state.h"

namespace korvane {

// Fails with "not_authenticated" while the session is locked.
fw::Result<void> ensure_authenticated(const AppState& state);

// For a save that has not decrypted the stored vault with `master_password` first, so that no
// vault is sealed under a password nobody proved: checks it against the held master-password
// hash (one key derivation). Fails with "master_password_not_set" (no hash held),
// "master_password_incorrect" or "verification_failed: {}" (the hash is not a PHC string).
fw::Result<void> ensure_master_password_matches(const AppState& state,
                                                std::string_view master_password);

// The normalised entry list (a JSON array). An absent or blank file, or a blank plaintext,
// gives []. The plaintext may be an array, or an object whose "passwords" member is an array;
// any other JSON value gives []. When normalising changed an entry, the list is saved back
// at once. Fails with "not_authenticated", the texts of read_data_file,
// "decryption_failed: {}", "deserialization_failed: {} at line {} column {}" or the save's
// texts. A failed load never writes the file.
fw::Result<nlohmann::json> load_password_entries(const fw::AppHandle& app, const AppState& state,
                                                 std::string_view master_password);

// Writes `entries` (a JSON array, as given) encrypted under `master_password`, replacing the
// file atomically. Fails with "not_authenticated", "serialization_failed: {}",
// "encryption_failed: {}" or the texts of write_data_file.
fw::Result<void> save_password_entries(const fw::AppHandle& app, const AppState& state,
                                       const nlohmann::json& entries,
                                       std::string_view master_password);

// The compact JSON text of the list (members in key order, UTF-8 unescaped). Fails with the
// writer's message (invalid UTF-8).
fw::Result<std::string> entries_to_json(const nlohmann::json& entries);

// Makes `entry` an object with "id" (a new UUID when the key is absent), consistent
// "type"/"dataType", and "createdAt"/"updatedAt" (now, when absent). True when it changed
// anything. Fails only with "secure_random_failed".
fw::Result<bool> normalize_entry(nlohmann::json& entry);

}  // namespace korvane
