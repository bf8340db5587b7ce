#include "service/import_export/analysis.h"

#include <cstddef>
#include <unordered_map>
#include <utility>

#include "model/entry.h"

namespace korvane {

using nlohmann::json;

std::string entry_identity(const json& entry) {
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
        last_stored.insert_or_assign(entry_identity(stored[i]), i);
    }

    ImportAnalysis analysis;
    for (json& entry : incoming) {
        std::string key = entry_identity(entry);
        auto hit = last_stored.find(key);
        if (hit == last_stored.end()) {
            analysis.fresh.push_back(std::move(entry));
        } else {
            analysis.conflicts.push_back({std::move(key), std::move(entry), stored[hit->second]});
        }
    }
    analysis.total = analysis.fresh.size() + analysis.conflicts.size();
    analysis.existing = std::move(stored);
    return analysis;
}

json analysis_to_json(ImportAnalysis analysis) {
    json conflicts = json::array();
    for (ImportConflict& conflict : analysis.conflicts) {
        json item = json::object();
        item["key"] = std::move(conflict.key);
        item["imported"] = std::move(conflict.imported);
        item["existing"] = std::move(conflict.existing);
        conflicts.push_back(std::move(item));
    }
    json out = json::object();
    out["total"] = analysis.total;
    out["new"] = json::array_t(std::move(analysis.fresh));
    out["conflicts"] = std::move(conflicts);
    out["existing"] = json::array_t(std::move(analysis.existing));
    return out;
}

}  // namespace korvane
