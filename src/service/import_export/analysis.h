// Duplicate analysis of an import: which incoming entries are new to the vault and which collide
// with a stored entry of the same identity. Pure: works on lists already in memory.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace korvane {

// The identity by which imports match entries: the "website" text, "|", the "username" text,
// with "unknown" and "anonymous" for a value that is absent or not a JSON string (an empty
// string counts as present). Nothing is escaped, trimmed or folded; identities compare byte for
// byte. The "id" plays no part.
[[nodiscard]] std::string entry_identity(const nlohmann::json& entry);

// One incoming entry whose identity is already stored.
struct ImportConflict {
    std::string key;          // the shared identity
    nlohmann::json imported;  // the incoming entry
    nlohmann::json existing;  // a copy of the last stored entry with that identity
};

struct ImportAnalysis {
    std::uint64_t total = 0;                // fresh.size() + conflicts.size()
    std::vector<nlohmann::json> fresh;      // JSON key "new": incoming entries not stored
    std::vector<ImportConflict> conflicts;  // in incoming order
    std::vector<nlohmann::json> existing;   // the whole vault, in stored order
};

// Splits `incoming` into new entries and conflicts against `stored`. Incoming entries are
// compared with the vault only, never with each other; when several stored entries share an
// identity the last of them is the conflict's `existing`. Takes over both lists (the vault
// becomes `existing`); linear in the sum of their lengths. Never fails.
[[nodiscard]] ImportAnalysis analyze_entries(std::vector<nlohmann::json> stored,
                                             std::vector<nlohmann::json> incoming);

// The analysis as the page reads it: {"total", "new", "conflicts", "existing"}, each conflict
// as {"key", "imported", "existing"}, members in that order; every entry keeps its stored form
// (keys sorted). Takes the analysis over and frees each entry once it is copied.
[[nodiscard]] nlohmann::ordered_json analysis_to_json(ImportAnalysis analysis);

}  // namespace korvane
