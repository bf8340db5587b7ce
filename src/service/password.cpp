/*
 * Loads the encrypted vault, edits the entry list in memory and writes the whole list back
 * encrypted. Loads pass through read_password_entries, and load_entry_list adds a write-back when
 * normalising altered something. Changing commands hand a callback to change_entries, which keeps
 * the data-folder lock from load to save; clearing and replacing use save_blind, which checks the
 * password hash because it decrypts nothing. Both kinds of save end in seal_entry_text. Several
 * steps exist twice, over a json array and over the entry texts of an EntryList, and must select
 * and count alike. Functions that hold the lock call others that take it again, so it has to allow
 * nesting on one thread.
 */
#include "service/password.h"

#include <algorithm>
#include <limits>
#include <map>
#include <unordered_set>
#include <utility>

#include "dao/storage.h"
#include "korvane/fw/envelope.h"
#include "korvane/fw/strict_json.h"
#include "model/entry.h"
#include "util/crypto.h"
#include "util/json_scan.h"
#include "util/rfc3339.h"
#include "util/secret.h"
#include "util/text.h"
#include "util/time.h"
#include "util/uuid.h"

namespace korvane {
namespace {

using nlohmann::json;

// Shared by the json matcher and the text matcher, so a key added here changes both searches
// together.
constexpr std::string_view kSearchKeys[] = {"website",     "username", "notes",
                                            "description", "title",    "url"};
constexpr std::size_t kRecentActivityLimit = 10;

// A missing text and an unparseable one give the same default instant, so bad timestamps never
// fail a sort or a tally.
Instant timestamp_instant(const std::string* text) {
    if (text == nullptr) return Instant{};
    return parse_rfc3339(*text).value_or(Instant{});
}

// Positions paired with their instants, ordered newest first; equal instants keep their order.
void sort_newest_first(std::vector<std::pair<Instant, std::size_t>>& keyed) {
    // The comparison must stay strict, since >= is no valid ordering for a sort. Instants 5, 9, 5
    // at positions 0, 1, 2 come out as positions 1, 0, 2.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
}

json counts_object(const std::map<std::string, std::uint64_t, std::less<>>& counts) {
    json object = json::object();
    for (const auto& [key, count] : counts) object.emplace(key, count);
    return object;
}

// A default json is null, so an absent text still shows up in the result as a key with a null
// value.
json text_or_null(const std::optional<std::string>& text) { return text ? json(*text) : json(); }

std::optional<std::string> copy_of(const std::string* text) {
    return text != nullptr ? std::optional<std::string>(*text) : std::nullopt;
}

// The string members of one entry that the statistics read.
struct StatisticsFields {
    // Owned copies rather than views, because the tally moves some of them into the activity items
    // it keeps.
    std::optional<std::string> type, data_type, website, url, updated_at, id;
};

StatisticsFields statistics_fields(const json& entry) {
    return {copy_of(find_string_field(entry, "type")),
            copy_of(find_string_field(entry, "dataType")),
            copy_of(find_string_field(entry, "website")),
            copy_of(find_string_field(entry, "url")),
            copy_of(find_string_field(entry, "updatedAt")),
            copy_of(find_string_field(entry, "id"))};
}

// Must yield the same fields as the json overload above, since both feed the same tally. The
// callback returns true for every key because the walk cannot stop early: of the six keys
// "website" comes last in key order.
StatisticsFields statistics_fields(std::string_view entry_text) {
    StatisticsFields fields;
    for_each_member(entry_text, [&](std::string_view key, std::string_view value) {
        // Points at the field that belongs to the key, or is null for a key the statistics do not
        // use, whose value is then left undecoded.
        std::optional<std::string>* slot = key == "type"        ? &fields.type
                                           : key == "dataType"  ? &fields.data_type
                                           : key == "website"   ? &fields.website
                                           : key == "url"       ? &fields.url
                                           : key == "updatedAt" ? &fields.updated_at
                                           : key == "id"        ? &fields.id
                                                                : nullptr;
        if (slot != nullptr) *slot = written_string(value);
        return true;
    });
    return fields;
}

// Counts entries one at a time and keeps the newest activity items as they come: an item goes
// behind every kept item of the same or a later instant, which is the stable newest-first
// order cut to its first items.
class StatisticsTally {
  public:
    // Takes the fields by value so that it can move them into an activity item. The counting comes
    // first because it still needs the website that the insertion moves away.
    void add(StatisticsFields fields) {
        ++total_;
        // "dataType" counts only when "type" is absent. With neither, the entry adds to the total
        // but to no type.
        if (const auto& type = fields.type ? fields.type : fields.data_type) count(by_type_, *type);
        if (const auto& site = fields.website ? fields.website : fields.url) {
            count(by_website_, *site);
        }
        // Without "updatedAt" the entry is still counted above; it only yields no activity item.
        // An unparseable text does yield one, at the default instant.
        if (!fields.updated_at) return;
        const Instant instant = timestamp_instant(&*fields.updated_at);
        // Finds the first kept item that is strictly older. With kept instants 9, 7, 7, 3, a new 7
        // goes in front of the 3 and so behind both equal ones.
        auto place = std::find_if(recent_.begin(), recent_.end(),
                                  [&](const Activity& kept) { return kept.instant < instant; });
        // The list is full and nothing in it is older, so the new item would land in eleventh
        // place.
        if (place == recent_.end() && recent_.size() == kRecentActivityLimit) return;
        // The item takes "website" alone, without the fallback to "url" used for the count, so an
        // entry that has only a "url" is counted under it but listed with a null website.
        recent_.insert(place, Activity{instant, std::move(fields.id),
                                       std::move(*fields.updated_at), std::move(fields.website)});
        // An insertion into a full list makes eleven items; the last one is the oldest and goes.
        if (recent_.size() > kRecentActivityLimit) recent_.pop_back();
    }

    json result() const {
        json recent = json::array();
        for (const Activity& item : recent_) {
            recent.push_back(json{{"action", "updated"},
                                  {"id", text_or_null(item.id)},
                                  {"timestamp", item.timestamp},
                                  {"website", text_or_null(item.website)}});
        }
        return json{{"byType", counts_object(by_type_)},
                    {"byWebsite", counts_object(by_website_)},
                    {"recentActivity", std::move(recent)},
                    {"totalEntries", total_}};
    }

  private:
    using Counts = std::map<std::string, std::uint64_t, std::less<>>;
    // The instant serves for ordering only; the result shows the timestamp text as the entry wrote
    // it.
    struct Activity {
        Instant instant;
        std::optional<std::string> id;
        std::string timestamp;
        std::optional<std::string> website;
    };

    // Looks the key up before inserting, so a key that was seen before needs no new map node.
    static void count(Counts& counts, const std::string& key) {
        auto it = counts.find(key);
        if (it == counts.end()) it = counts.emplace(key, 0).first;
        ++it->second;
    }

    Counts by_type_;
    Counts by_website_;
    // Between calls of add this is ordered newest first and holds at most kRecentActivityLimit
    // items; the search for a place in add relies on that order.
    std::vector<Activity> recent_;
    std::uint64_t total_ = 0;
};

bool is_search_key(std::string_view key) {
    return std::find(std::begin(kSearchKeys), std::end(kSearchKeys), key) != std::end(kSearchKeys);
}

// entry_matches_keyword for an entry text.
bool entry_text_matches(std::string_view entry_text, std::string_view needle) {
    // Decided before the walk, so that an entry without any searchable member matches too, as in
    // entry_matches_keyword.
    if (needle.empty()) return true;
    bool hit = false;
    for_each_member(entry_text, [&](std::string_view key, std::string_view value) {
        std::string_view content;
        bool plain = false;
        // Members that are not searched or are not strings are passed over, and returning true
        // moves on to the next member.
        if (!is_search_key(key) || !written_string_view(value, content, plain)) return true;
        // A value marked plain is compared as it is written. Any other is decoded first, so the
        // needle meets the real characters and not their written form. The dereference relies on
        // written_string_view having accepted the value as a string.
        hit = plain ? lowered_contains(content, needle)
                    : lowered_contains(*written_string(value), needle);
        // Stopping at the first match is needed for the result, not just for speed: `hit` is
        // assigned anew for each searched member, so a later "website" without the needle would
        // undo a match in "title".
        return !hit;
    });
    return hit;
}

// The "id" of an entry text when it is a string. Members come in key order, so the walk
// stops at the first key past "id".
std::optional<std::string> entry_text_id(std::string_view entry_text) {
    std::optional<std::string> id;
    for_each_member(entry_text, [&](std::string_view key, std::string_view value) {
        if (key == "id") id = written_string(value);
        // Also false for "id" itself, so with the keys "createdAt", "id", "title" the walk ends at
        // the second. An entry without "id" ends it at the first key that sorts later.
        return key < "id";
    });
    return id;
}


// The load, change and save of one changing command, under the data-folder lock. `change`
// edits the loaded list and may fail (the list is then not saved, except that normalising
// the load did is still written back, as a plain load would). A vault that was absent or
// blank proves nothing about the password, so the stored hash is asked first.
template <class Change>
fw::Result<void> change_entries(const fw::AppHandle& app, const AppState& state,
                                std::string_view master_password, Change&& change) {
    // The guard comes before the lock, so a command on a locked session fails without waiting for
    // the data folder.
    if (auto guard = ensure_authenticated(state); !guard) return guard;
    // Held until return. The functions called below lock for themselves too, but their locks end
    // with them and would leave a gap between load and save in which another command's change
    // could be lost.
    auto folder_lock = lock_data_folder();
    // Not load_entry_list, which would write a normalised list back at once and so encrypt the
    // vault twice for one command.
    auto loaded = read_password_entries(app, state, master_password);
    if (!loaded) return std::move(loaded).error();
    fw::Result<void> changed = change(loaded->entries);
    if (!changed) {
        // Saves the very list that `change` was given, so a change that fails must not have
        // altered it. The callbacks here keep to this: they look up the entry or prepare the new
        // one before they touch the list.
        if (loaded->entries.normalised()) {
            auto saved = save_entry_list(app, state, loaded->entries, master_password);
            // When the write-back fails as well, its error is reported in place of the change's
            // own.
            if (!saved) return saved;
        }
        return changed;
    }
    // A vault that opened has already proved the password, which spares a second key derivation.
    // The change has run by now, but only in memory, so a refusal here leaves the file as it was.
    if (!loaded->decrypted) {
        if (auto proven = ensure_master_password_matches(state, master_password); !proven) {
            return proven;
        }
    }
    return save_entry_list(app, state, loaded->entries, master_password);
}

// Encrypts the list's JSON text, `size` bytes that `write` appends, under the master password
// and replaces the vault file.
fw::Result<void> seal_entry_text(const fw::AppHandle& app, std::size_t size,
                                 const PlaintextWriter& write, std::string_view master_password) {
    // Covers just this encryption and write. A caller that saves what it loaded earlier has to
    // hold the lock itself from that load on.
    auto lock = lock_data_folder();
    // `size` has to match what `write` appends; both callers take the two from the same list.
    auto blob = encrypt_written_data(size, write, master_password);
    if (!blob) return fw::Error("encryption_failed: " + blob.error().text());
    return write_data_file(app, kPasswordsFile, *blob);
}

// Saves a list without reading the vault first (clear, replace).
fw::Result<void> save_blind(const fw::AppHandle& app, const AppState& state, const json& entries,
                            std::string_view master_password) {
    // save_password_entries checks the session again, but the check here lets a locked session
    // fail before the lock and the key derivation.
    if (auto guard = ensure_authenticated(state); !guard) return guard;
    auto folder_lock = lock_data_folder();
    if (auto proven = ensure_master_password_matches(state, master_password); !proven) {
        return proven;
    }
    return save_password_entries(app, state, entries, master_password);
}

}  // namespace

// Asked anew at each layer, so a session that gets locked between a command's load and its save
// makes the save fail and leaves the file unchanged.
fw::Result<void> ensure_authenticated(const AppState& state) {
    if (!state.is_authenticated.get()) return fw::Error("not_authenticated");
    return {};
}

fw::Result<void> ensure_master_password_matches(const AppState& state,
                                                std::string_view master_password) {
    // Works on a copy of the hash, so the check runs against one value even if the state changes
    // meanwhile.
    const std::optional<std::string> hash = state.master_password_hash.get();
    if (!hash) return fw::Error("master_password_not_set");
    auto matches = verify_password(master_password, *hash);
    // An error means that the comparison could not be made; a wrong password is the false result
    // handled next.
    if (!matches) return fw::Error("verification_failed: " + matches.error().text());
    if (!*matches) return fw::Error("master_password_incorrect");
    return {};
}

fw::Result<LoadedEntries> read_password_entries(const fw::AppHandle& app, const AppState& state,
                                                std::string_view master_password) {
    if (auto guard = ensure_authenticated(state); !guard) return std::move(guard).error();
    auto folder_lock = lock_data_folder();
    auto stored = read_data_file(app, kPasswordsFile);
    if (!stored) return std::move(stored).error();
    LoadedEntries loaded;
    // Returns with `decrypted` still false: nothing has tested the password, and change_entries
    // turns to the hash in that case.
    if (is_blank(*stored)) return loaded;

    // The list reader checks the plaintext for UTF-8 as it scans it, so it is not read once
    // more for that alone.
    auto decrypted = decrypt_data_unchecked(std::move(*stored), master_password);
    if (!decrypted) return fw::Error("decryption_failed: " + decrypted.error().text());
    // Opening the vault proves the password whatever the plaintext holds, so a vault that opens to
    // an empty list needs no hash check later.
    loaded.decrypted = true;
    auto entries = EntryList::read_decrypted(std::move(*decrypted));
    if (!entries) return std::move(entries).error();
    loaded.entries = std::move(*entries);
    return loaded;
}

fw::Result<EntryList> load_entry_list(const fw::AppHandle& app, const AppState& state,
                                      std::string_view master_password) {
    // Spans the read and the write-back. With only the locks inside those two calls, another
    // command could save in between and have its change overwritten by this older list.
    auto folder_lock = lock_data_folder();
    auto loaded = read_password_entries(app, state, master_password);
    if (!loaded) return std::move(loaded).error();
    if (loaded->entries.normalised()) {
        // A failed write-back fails the whole load, although the list was read without trouble.
        if (auto saved = save_entry_list(app, state, loaded->entries, master_password); !saved) {
            return std::move(saved).error();
        }
    }
    // The list is a member of `loaded` and not a local variable, so without std::move it would be
    // copied.
    return std::move(loaded->entries);
}

fw::Result<nlohmann::json> load_password_entries(const fw::AppHandle& app, const AppState& state,
                                                 std::string_view master_password) {
    auto entries = load_entry_list(app, state, master_password);
    if (!entries) return std::move(entries).error();
    return entries->to_json();
}

fw::Result<void> save_password_entries(const fw::AppHandle& app, const AppState& state,
                                       const nlohmann::json& entries,
                                       std::string_view master_password) {
    if (auto guard = ensure_authenticated(state); !guard) return guard;
    // Checked before the text is built, so a list that nests too deep reaches neither the writer
    // nor the file.
    if (auto readable = ensure_entry_list_readable(entries, 0); !readable) return readable;
    auto text = entries_to_json(entries);
    if (!text) return fw::Error("serialization_failed: " + text.error().text());
    // Has to outlive the call below, because the callback appends from it by reference.
    WipedText plain{std::move(*text)};
    return seal_entry_text(
        app, plain.text.size(), [&](std::string& out) { out.append(plain.text); }, master_password);
}

fw::Result<void> save_entry_list(const fw::AppHandle& app, const AppState& state,
                                 const EntryList& entries, std::string_view master_password) {
    if (auto guard = ensure_authenticated(state); !guard) return guard;
    if (auto readable = ensure_entry_list_readable(entries.nesting(), 0); !readable) {
        return readable;
    }
    // The callback below discards the result of append_json, so a list that cannot be written must
    // be caught here, before anything is encrypted.
    if (auto writable = entries.writable(); !writable) {
        return fw::Error("serialization_failed: " + writable.error().text());
    }
    return seal_entry_text(
        app, entries.json_size(), [&](std::string& out) { (void)entries.append_json(out); },
        master_password);
}

fw::Result<void> ensure_entry_list_readable(const nlohmann::json& entries,
                                            std::size_t enclosing_levels) {
    return ensure_entry_list_readable(fw::json_nesting(entries), enclosing_levels);
}

fw::Result<void> ensure_entry_list_readable(std::size_t list_nesting,
                                            std::size_t enclosing_levels) {
    // A list nested exactly kMaxJsonNesting deep passes with 0 enclosing levels but is refused
    // with 1, since the wrapped text would then be one level too deep to read back.
    if (list_nesting + enclosing_levels > fw::kMaxJsonNesting) {
        return fw::Error("entry_nesting_too_deep");
    }
    return {};
}

fw::Result<std::string> entries_to_json(const nlohmann::json& entries) {
    return fw::dump_compact(entries);
}

fw::Result<bool> normalize_entry(nlohmann::json& entry) {
    bool changed = false;
    // A value such as 5 or "x" is dropped and replaced by an object that holds only the members
    // filled in below.
    if (!entry.is_object()) {
        entry = nlohmann::json::object();
        changed = true;
    }
    // Only the presence of the key counts: an "id" of null or a number stays as it is, and the
    // string lookups by id then pass that entry over.
    if (!entry.contains("id")) {
        auto id = new_uuid_v4();
        if (!id) return std::move(id).error();
        entry["id"] = std::move(*id);
        changed = true;
    }
    // The call must stand left of ||. The other way round, it would be skipped whenever an earlier
    // step had already set `changed`.
    changed = ensure_entry_type(entry) || changed;
    // Read once, so an entry that lacks both timestamps gets two equal ones.
    const std::string now = now_rfc3339();
    if (!entry.contains("createdAt")) {
        entry["createdAt"] = now;
        changed = true;
    }
    if (!entry.contains("updatedAt")) {
        entry["updatedAt"] = now;
        changed = true;
    }
    return changed;
}

// The caller lowers the needle once for the whole list; only the entry's own text is lowered here.
bool entry_matches_keyword(const json& entry, std::string_view needle) {
    if (needle.empty()) return true;
    if (!entry.is_object() || entry.empty()) return false;
    return std::any_of(std::begin(kSearchKeys), std::end(kSearchKeys), [&](std::string_view key) {
        const std::string* text = find_string_field(entry, key);
        return text != nullptr && lowered_contains(*text, needle);
    });
}

json filter_entries_by_keyword(json entries, std::string_view keyword) {
    if (is_blank(keyword)) return entries;
    // Spaces around the keyword count: " Bank" becomes " bank", which is found in "My Bank" but
    // not in "Bank".
    const std::string needle = to_lower(keyword);
    json matches = json::array();
    for (auto& entry : entries) {
        // Moves matches out of the list, which this function owns and does not return on this
        // path.
        if (entry_matches_keyword(entry, needle)) matches.push_back(std::move(entry));
    }
    return matches;
}

void sort_records_by_timestamp(json& records) {
    // Sorts positions instead of records, so each timestamp is parsed once and not at every
    // comparison.
    std::vector<std::pair<Instant, std::size_t>> keyed;
    keyed.reserve(records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        keyed.emplace_back(timestamp_instant(find_string_field(records[i], "timestamp")), i);
    }
    sort_newest_first(keyed);
    json sorted = json::array();
    // Each position occurs once in `keyed`, so no record is read again after it has been moved
    // out.
    for (const auto& [instant, index] : keyed) sorted.push_back(std::move(records[index]));
    records = std::move(sorted);
}

json entry_statistics(const json& entries) {
    StatisticsTally tally;
    for (const json& entry : entries) tally.add(statistics_fields(entry));
    return tally.result();
}

std::optional<std::size_t> find_entry_index(const json& entries, std::string_view id) {
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::string* entry_id = find_string_field(entries[i], "id");
        if (entry_id != nullptr && *entry_id == id) return i;
    }
    return std::nullopt;
}

// Unlike normalize_entry, this overwrites an "id" and timestamps that came with the value, so a
// new entry cannot take over the id of a stored one.
fw::Result<void> prepare_new_entry(json& value) {
    if (!value.is_object()) value = json::object();
    auto id = new_uuid_v4();
    if (!id) return std::move(id).error();
    value["id"] = std::move(*id);
    ensure_entry_type(value);
    const std::string now = now_rfc3339();
    value["createdAt"] = now;
    value["updatedAt"] = now;
    return {};
}

json merge_entry_update(const json& stored, const json& update, std::string_view id) {
    json merged = stored.is_object() ? stored : json::object();
    if (update.is_object()) {
        // Members are replaced whole, not merged in depth: {"a":{"x":1,"y":2}} updated with
        // {"a":{"x":3}} becomes {"a":{"x":3}}. A null in the update is stored as null and does not
        // remove the key.
        for (const auto& [key, value] : update.items()) merged[key] = value;
    }
    // Set after the overlay, so an "id" inside the update cannot rename the entry.
    merged["id"] = id;
    // Also after the overlay, because the update may have changed "type" or "dataType".
    ensure_entry_type(merged);
    if (!merged.contains("createdAt")) merged["createdAt"] = now_rfc3339();
    return merged;
}

void touch_updated_at(json& entry) { entry["updatedAt"] = now_rfc3339(); }

std::uint64_t next_usage_count(const json* current) {
    constexpr auto kLargest = std::numeric_limits<std::uint64_t>::max();
    // The kind is checked before reading: get<std::uint64_t>() would turn -3 or 2.5 into a
    // count silently.
    if (current == nullptr) return 1;
    // Must be asked before is_number_integer, which is true for unsigned numbers as well. There,
    // 2^63 would be read as a negative value and the count would fall back to 1.
    if (current->is_number_unsigned()) {
        const auto n = current->get<std::uint64_t>();
        // Adding 1 to the largest value would wrap round to 0, so the count stops there.
        return n == kLargest ? kLargest : n + 1;
    }
    // Only signed integers get this far: 7 gives 8 and -3 gives 1. The conversion comes before the
    // addition, so the largest signed value does not overflow.
    if (current->is_number_integer()) {
        const auto n = current->get<std::int64_t>();
        return n >= 0 ? static_cast<std::uint64_t>(n) + 1 : 1;
    }
    return 1;
}

void set_group_of_entry(json& entry, const std::optional<std::string>& group_id) {
    // Without a group the key is kept and set to null, not removed.
    entry["groupId"] = group_id ? json(*group_id) : json();
}

void set_group_of_entries(json& entries, const std::vector<std::string>& ids,
                          const std::optional<std::string>& group_id) {
    // Holds views into `ids`, which outlives it, and lets each entry be tested with one lookup
    // instead of a pass over the whole of `ids`.
    const std::unordered_set<std::string_view> listed(ids.begin(), ids.end());
    for (auto& entry : entries) {
        const std::string* id = find_string_field(entry, "id");
        if (id != nullptr && listed.contains(*id)) set_group_of_entry(entry, group_id);
    }
}

fw::Result<fw::JsonText> load_entries_text(const fw::AppHandle& app, const AppState& state,
                                           std::string_view master_password) {
    auto entries = load_entry_list(app, state, master_password);
    if (!entries) return std::move(entries).error();
    fw::JsonText reply;
    reply.reserve(entries->json_size());
    // Nothing has asked writable() on this path, so a list that cannot be written shows up here
    // and must be reported.
    if (auto written = entries->append_json(reply.out()); !written) {
        return fw::Error("serialization_failed: " + written.error().text());
    }
    return reply;
}

fw::JsonText entries_matching(const EntryList& entries, std::string_view keyword) {
    fw::JsonText reply;
    if (is_blank(keyword)) {
        // Lists every position, so a blank keyword yields its text through the same writer as a
        // real search.
        std::vector<std::size_t> all(entries.size());
        for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
        reply.reserve(entries.json_size_of(all));
        entries.append_json_of(all, reply.out());
        return reply;
    }
    const std::string needle = to_lower(keyword);
    // Filled in ascending order, which keeps the reply in stored order.
    std::vector<std::size_t> matches;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entry_text_matches(entries.text(i), needle)) matches.push_back(i);
    }
    reply.reserve(entries.json_size_of(matches));
    entries.append_json_of(matches, reply.out());
    return reply;
}

json entry_list_statistics(const EntryList& entries) {
    StatisticsTally tally;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        tally.add(statistics_fields(entries.text(i)));
    }
    return tally.result();
}

std::optional<std::size_t> find_entry_index(const EntryList& entries, std::string_view id) {
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // An empty optional equals no string, so an entry without a string "id" is not found even
        // when `id` is empty.
        if (entry_text_id(entries.text(i)) == id) return i;
    }
    return std::nullopt;
}

fw::Result<json> add_to_entry_list(EntryList& entries, json value) {
    if (auto prepared = prepare_new_entry(value); !prepared) return std::move(prepared).error();
    // Passed without std::move, because the same value is returned as the stored entry.
    entries.append(value);
    return value;
}

fw::Result<json> update_in_entry_list(EntryList& entries, std::string_view id,
                                      const json& update) {
    const auto index = find_entry_index(entries, id);
    if (!index) return fw::Error("entry_not_found");
    json merged = merge_entry_update(entries.value(*index), update, id);
    // Comes after the merge, so an "updatedAt" sent with the update gives way to the current time.
    touch_updated_at(merged);
    entries.set(*index, merged);
    return merged;
}

fw::Result<void> delete_from_entry_list(EntryList& entries, std::string_view id) {
    const auto index = find_entry_index(entries, id);
    if (!index) return fw::Error("entry_not_found");
    entries.erase(*index);
    return {};
}

fw::Result<void> count_use_in_entry_list(EntryList& entries, std::string_view id) {
    const auto index = find_entry_index(entries, id);
    if (!index) return fw::Error("entry_not_found");
    json entry = entries.value(*index);
    const auto current = entry.find("usageCount");
    // Without the key, nullptr is passed and the count becomes 1; the next use reads that 1 and
    // stores 2.
    entry["usageCount"] = next_usage_count(current != entry.end() ? &*current : nullptr);
    entries.set(*index, entry);
    return {};
}

void set_group_in_entry_list(EntryList& entries, const std::vector<std::string>& ids,
                             const std::optional<std::string>& group_id) {
    const std::unordered_set<std::string_view> listed(ids.begin(), ids.end());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto id = entry_text_id(entries.text(i));
        // The id is read from the text alone, so only the listed entries are parsed and written
        // anew; the others keep their stored text. The loop does not stop at a match, since
        // several entries may share an id.
        if (!id || !listed.contains(*id)) continue;
        json entry = entries.value(i);
        set_group_of_entry(entry, group_id);
        entries.set(i, entry);
    }
}

fw::Result<fw::JsonText> search_entries(const fw::AppHandle& app, const AppState& state,
                                        std::string_view keyword,
                                        std::string_view master_password) {
    auto entries = load_entry_list(app, state, master_password);
    if (!entries) return std::move(entries).error();
    // Filters the loaded list after load_entry_list has returned and released its lock, so a slow
    // search does not hold up other commands.
    return entries_matching(*entries, keyword);
}

fw::Result<json> load_entry_statistics(const fw::AppHandle& app, const AppState& state,
                                       std::string_view master_password) {
    auto entries = load_entry_list(app, state, master_password);
    if (!entries) return std::move(entries).error();
    return entry_list_statistics(*entries);
}

fw::Result<fw::JsonText> read_encrypted_vault(const fw::AppHandle& app, const AppState& state) {
    if (auto guard = ensure_authenticated(state); !guard) return std::move(guard).error();
    auto stored = read_data_file(app, kPasswordsFile);
    if (!stored) return stored.error();
    if (is_blank(*stored)) return fw::Error("no_vault_data_available");
    // Written straight into the reply text: the file is the whole vault in Base64.
    fw::JsonText reply;
    // The 64 is room for the wrapper: 39 characters of keys and punctuation, 15 for the quoted
    // file name and 2 quotes round the payload make 56.
    reply.reserve(stored->size() + 64);
    std::string& out = reply.out();
    // The literals carry no quotes round the two values; append_written_string supplies them.
    out.append(R"({"fileName":)");
    append_written_string(out, kPasswordsFile);
    out.append(R"(,"payload":)");
    append_written_string(out, *stored);
    out.append(R"(,"success":true})");
    return reply;
}

// Runs a change that also gives the stored entry back.
template <class Change>
fw::Result<json> change_entries_giving(const fw::AppHandle& app, const AppState& state,
                                       std::string_view master_password, Change&& change) {
    // Filled by the callback but returned only after the save has succeeded, so the caller never
    // receives an entry that was not stored.
    json stored;
    auto saved = change_entries(app, state, master_password, [&](EntryList& entries) {
        auto changed = change(entries);
        if (!changed) return fw::Result<void>(std::move(changed).error());
        stored = std::move(*changed);
        return fw::Result<void>();
    });
    if (!saved) return std::move(saved).error();
    return stored;
}

fw::Result<json> add_entry(const fw::AppHandle& app, const AppState& state, json value,
                           std::string_view master_password) {
    return change_entries_giving(app, state, master_password, [&](EntryList& entries) {
        // Moving out of the captured value is sound because change_entries calls its callback at
        // most once.
        return add_to_entry_list(entries, std::move(value));
    });
}

fw::Result<json> update_entry(const fw::AppHandle& app, const AppState& state, std::string_view id,
                              const json& update, std::string_view master_password) {
    return change_entries_giving(app, state, master_password, [&](EntryList& entries) {
        return update_in_entry_list(entries, id, update);
    });
}

fw::Result<void> delete_entry(const fw::AppHandle& app, const AppState& state, std::string_view id,
                              std::string_view master_password) {
    return change_entries(app, state, master_password,
                          [&](EntryList& entries) { return delete_from_entry_list(entries, id); });
}

fw::Result<void> increment_entry_usage(const fw::AppHandle& app, const AppState& state,
                                       std::string_view id, std::string_view master_password) {
    return change_entries(app, state, master_password,
                          [&](EntryList& entries) { return count_use_in_entry_list(entries, id); });
}

fw::Result<void> move_entries_to_group(const fw::AppHandle& app, const AppState& state,
                                       const std::vector<std::string>& ids,
                                       const std::optional<std::string>& group_id,
                                       std::string_view master_password) {
    return change_entries(app, state, master_password, [&](EntryList& entries) {
        set_group_in_entry_list(entries, ids, group_id);
        return fw::Result<void>();
    });
}

fw::Result<void> clear_entries(const fw::AppHandle& app, const AppState& state,
                               std::string_view master_password) {
    // The empty list is encrypted like any other, so the next load opens a real vault and proves
    // the password by decrypting it.
    return save_blind(app, state, json::array(), master_password);
}

fw::Result<void> replace_entries(const fw::AppHandle& app, const AppState& state,
                                 const json& entries, std::string_view master_password) {
    // Entries that lack an id or timestamps stay that way in the file until a later load
    // normalises them.
    return save_blind(app, state, entries, master_password);
}

}  // namespace korvane
