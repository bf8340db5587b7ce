/*
 * Splits an import into new entries and collisions by comparing identities, then shapes the split
 * into the reply's JSON. analyze_entries owns both lists: it indexes the stored one by
 * entry_identity, moves each incoming entry into one of two groups, and hands the stored list on
 * whole. analysis_to_json consumes that result, emptying each entry as its ordered copy is made.
 */
#include "service/import_export/analysis.h"

#include <cstddef>
#include <unordered_map>
#include <utility>

#include "model/entry.h"

namespace korvane {

using nlohmann::json;
using nlohmann::ordered_json;

namespace {

// Entries are free objects: converted member by member they keep their stored (sorted) key
// order. The source is freed at once, so the reply never holds two copies of the entries.
ordered_json take_entry(json& entry) {
    ordered_json copy(entry);
    entry = json();
    return copy;
}

ordered_json take_entries(std::vector<json>& entries) {
    ordered_json list = ordered_json::array();
    // The JSON type has no reserve of its own, so the capacity is set on the array underneath.
    list.get_ref<ordered_json::array_t&>().reserve(entries.size());
    for (json& entry : entries) list.push_back(take_entry(entry));
    return list;
}

}  // namespace

std::string entry_identity(const json& entry) {
    // For example, {"website": "a.com"} without a username gives "a.com|anonymous".
    std::string identity = get_string_field(entry, "website").value_or("unknown");
    identity += '|';
    identity += get_string_field(entry, "username").value_or("anonymous");
    return identity;
}

ImportAnalysis analyze_entries(std::vector<json> stored, std::vector<json> incoming) {
    // Position of the last stored entry of each identity.
    std::unordered_map<std::string, std::size_t> last_stored;
    last_stored.reserve(stored.size());
    for (std::size_t i = 0; i < stored.size(); ++i) {
        // Overwriting is what makes the last one win: with the same identity at positions 0 and 3,
        // the map ends with 3.
        last_stored.insert_or_assign(entry_identity(stored[i]), i);
    }

    ImportAnalysis analysis;
    for (json& entry : incoming) {
        std::string key = entry_identity(entry);
        auto hit = last_stored.find(key);
        if (hit == last_stored.end()) {
            analysis.fresh.push_back(std::move(entry));
        } else {
            // The stored entry is copied, not moved: a second incoming entry may hit the same
            // position, and the whole list is still needed for `existing` below.
            analysis.conflicts.push_back({std::move(key), std::move(entry), stored[hit->second]});
        }
    }
    analysis.total = analysis.fresh.size() + analysis.conflicts.size();
    analysis.existing = std::move(stored);
    return analysis;
}

ordered_json analysis_to_json(ImportAnalysis analysis) {
    ordered_json conflicts = ordered_json::array();
    conflicts.get_ref<ordered_json::array_t&>().reserve(analysis.conflicts.size());
    for (ImportConflict& conflict : analysis.conflicts) {
        ordered_json item = ordered_json::object();
        item["key"] = std::move(conflict.key);
        item["imported"] = take_entry(conflict.imported);
        item["existing"] = take_entry(conflict.existing);
        conflicts.push_back(std::move(item));
    }
    ordered_json out = ordered_json::object();
    out["total"] = analysis.total;
    out["new"] = take_entries(analysis.fresh);
    out["conflicts"] = std::move(conflicts);
    out["existing"] = take_entries(analysis.existing);
    return out;
}

}  // namespace korvane
