#include "service/import_export/merge.h"

#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "model/entry.h"
#include "service/import_export/analysis.h"
#include "service/password.h"
#include "util/rfc3339.h"
#include "util/uuid.h"

namespace korvane {

using fw::Result;
using nlohmann::json;

namespace {

std::optional<Instant> updated_at(const json& entry) {
    std::optional<std::string> text = get_string_field(entry, "updatedAt");
    if (!text) {
        return std::nullopt;
    }
    return parse_rfc3339(*text);
}

const std::string* usable_id(const json& entry) {
    if (!entry.is_object()) {
        return nullptr;
    }
    auto it = entry.find("id");
    if (it == entry.end() || !it->is_string() || it->get_ref<const std::string&>().empty()) {
        return nullptr;
    }
    return &it->get_ref<const std::string&>();
}

std::string decision_key(const json& entry) {
    if (auto id = get_string_field(entry, "id")) {
        return *id;
    }
    return get_string_field(entry, "_id").value_or("");
}

// The ids present in the list being built, counted, so that an entry leaving the list frees its
// id and no stored entry ever shares its id with an imported one.
class IdLedger {
  public:
    explicit IdLedger(std::size_t expected) { count_.reserve(expected); }

    void add(const json& entry) {
        if (const std::string* id = usable_id(entry)) {
            ++count_[*id];
        }
    }

    void remove(const json& entry) {
        const std::string* id = usable_id(entry);
        if (id == nullptr) {
            return;
        }
        auto it = count_.find(*id);
        if (it != count_.end() && --it->second == 0) {
            count_.erase(it);
        }
    }

    // Gives `entry` (an object) a fresh id when its own is unusable or taken, then counts it.
    // Fails only when the secure random source does.
    Result<void> claim(json& entry) {
        const std::string* id = usable_id(entry);
        if (id != nullptr && !count_.contains(*id)) {
            ++count_[*id];
            return {};
        }
        Result<std::string> fresh = new_uuid_v4();
        while (fresh && count_.contains(*fresh)) {
            fresh = new_uuid_v4();
        }
        if (!fresh) {
            return std::move(fresh).error();
        }
        ++count_[*fresh];
        entry["id"] = std::move(*fresh);
        return {};
    }

  private:
    std::unordered_map<std::string, std::size_t> count_;
};

}  // namespace

bool is_newer_entry(const json& candidate, const json& stored) {
    std::optional<Instant> candidate_time = updated_at(candidate);
    if (!candidate_time) {
        return false;
    }
    std::optional<Instant> stored_time = updated_at(stored);
    return !stored_time || *candidate_time > *stored_time;
}

Result<std::vector<json>> merge_entries(std::vector<json> stored, std::vector<json> incoming,
                                        const ImportResolution& resolution) {
    for (json& entry : incoming) {
        if (Result<bool> normalized = normalize_entry(entry); !normalized) {
            return std::move(normalized).error();
        }
    }

    IdLedger ids(stored.size() + incoming.size());
    if (resolution.mode == "replace") {
        for (json& entry : incoming) {
            if (Result<void> claimed = ids.claim(entry); !claimed) {
                return std::move(claimed).error();
            }
        }
        return incoming;
    }

    // Identity of each stored entry to its position; a repeated identity resolves to the last.
    std::unordered_map<std::string, std::size_t> index;
    index.reserve(stored.size());
    for (std::size_t i = 0; i < stored.size(); ++i) {
        index.insert_or_assign(entry_identity(stored[i]), i);
        ids.add(stored[i]);
    }
    std::vector<bool> taken_by_decision(stored.size(), false);
    std::vector<json> working = std::move(stored);
    working.reserve(working.size() + incoming.size());

    auto put = [&](std::size_t pos, json& entry) -> Result<void> {
        ids.remove(working[pos]);
        Result<void> claimed = ids.claim(entry);
        if (claimed) {
            working[pos] = std::move(entry);
        }
        return claimed;
    };
    auto append = [&](json& entry) -> Result<void> {
        Result<void> claimed = ids.claim(entry);
        if (claimed) {
            working.push_back(std::move(entry));
        }
        return claimed;
    };

    for (json& entry : incoming) {
        Result<void> stored_ok;
        auto hit = index.find(entry_identity(entry));
        auto decision = resolution.conflicts.find(decision_key(entry));
        if (hit == index.end()) {
            // New to the vault: the preview showed it as new and offered no choice, so a
            // decision that reaches it (a stale one, or one keyed by the empty text) is moot.
            stored_ok = append(entry);
        } else if (decision == resolution.conflicts.end()) {
            if (is_newer_entry(entry, working[hit->second])) {
                stored_ok = put(hit->second, entry);
            }
        } else if (decision->second == "replace") {
            if (!taken_by_decision[hit->second]) {
                taken_by_decision[hit->second] = true;
                stored_ok = put(hit->second, entry);
            } else {
                stored_ok = append(entry);
            }
        } else if (decision->second == "both") {
            entry["website"] =
                get_string_field(entry, "website").value_or("unknown") + " (Imported)";
            entry.erase("id");
            stored_ok = append(entry);
        }
        if (!stored_ok) {
            return std::move(stored_ok).error();
        }
    }
    return working;
}

}  // namespace korvane
