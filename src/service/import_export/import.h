// Imports against the stored vault: the duplicate analysis the page previews, and the merge
// that writes the import under the user's decisions.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string_view>
#include <vector>

#include "korvane/fw/app.h"
#include "korvane/fw/result.h"
#include "model/app_state.h"
#include "model/exchange.h"
#include "service/import_export/analysis.h"

namespace korvane {

// Normalises every incoming entry (so each carries an "id" the page can key its decisions
// by), loads the vault with `master_password` and splits the entries against it. Writes
// nothing itself (the load may rewrite the vault when its own normalising changed an entry).
// Fails with the load's texts ("not_authenticated", "decryption_failed: {}", ...).
[[nodiscard]] fw::Result<ImportAnalysis> analyze_import(const fw::AppHandle& app,
                                                        const AppState& state,
                                                        std::vector<nlohmann::json> incoming,
                                                        std::string_view master_password);

// Loads the vault, merges `incoming` into it with merge_entries() and saves the result in one
// write, holding the data-folder lock throughout. Returns the number of entries saved, stored
// ones included. When there was no vault file to decrypt, `master_password` is first checked
// against the master-password hash. Fails with the load's texts, "master_password_not_set",
// "master_password_incorrect", "secure_random_failed" or the save's texts; nothing is written
// before the save.
[[nodiscard]] fw::Result<std::uint64_t> import_with_resolution(const fw::AppHandle& app,
                                                               const AppState& state,
                                                               std::vector<nlohmann::json> incoming,
                                                               const ImportResolution& resolution,
                                                               std::string_view master_password);

}  // namespace korvane
