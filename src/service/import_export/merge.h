// Writing an import into an entry list: the user's decision per incoming entry where there is
// one, otherwise the rule that the later "updatedAt" wins. Pure: works on lists in memory.
#pragma once

#include <nlohmann/json.hpp>
#include <vector>

#include "korvane/fw/result.h"
#include "model/exchange.h"

namespace korvane {

// Whether `candidate` should take `stored`'s place by time. Both "updatedAt" values are read as
// RFC 3339 texts: false when the candidate's is absent, not a string or unparseable; otherwise
// true when the stored one's is, and else exactly when the candidate's instant is later (equal
// instants give false).
[[nodiscard]] bool is_newer_entry(const nlohmann::json& candidate, const nlohmann::json& stored);

// Merges `incoming` into `stored` under `resolution` and returns the list to save. Takes over
// both lists. Every incoming entry is first normalised (normalize_entry).
//
// Mode "replace": the result is the incoming entries in their order. Any other mode, the page's
// "update" and "add" included, keeps the stored entries in their order (some replaced in place)
// and appends to them, walking the incoming entries in order. An entry whose identity
// (entry_identity()) the vault lacks is appended, whatever decision it may carry. For the others
// the decision is looked up in `resolution.conflicts` under the entry's "id" when that is a
// string, else its "_id" when that is a string, else the empty text:
//   "replace": the incoming entry takes the place of the last stored entry of its identity, or
//              is appended when an earlier "replace" already took that place.
//   "both":    a copy with a fresh id and the website "{website or unknown} (Imported)" is
//              appended; the stored entry stays.
//   any other value: the incoming entry is dropped.
//   no decision: the incoming entry takes the place of the stored entry of its identity when it
//              is newer (is_newer_entry against the entry now there), else it is dropped.
// Appended entries are never matched by later incoming entries, so everything an analysis
// counted as new is stored. Decisions for ids that no incoming entry carries are ignored; with
// an empty decision map every entry follows the time rule (mode "add" with no conflicts).
// Every entry this stores whose "id" is not a non-empty string, or repeats an id already in the
// list, gets a fresh UUID; stored entries keep theirs.
// Linear in the sum of the two lengths. Fails only with "secure_random_failed".
[[nodiscard]] fw::Result<std::vector<nlohmann::json>> merge_entries(
    std::vector<nlohmann::json> stored, std::vector<nlohmann::json> incoming,
    const ImportResolution& resolution);

}  // namespace korvane
