// The entry list: the vault "passwords.enc" loaded and saved whole under the master
// password, normalisation of entries, the session guard, and the entry services behind the
// entry commands (search, statistics, adding, changing, deleting, counting, regrouping).
#pragma once

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "korvane/fw/app.h"
#include "korvane/fw/result.h"
#include "model/app_state.h"
#include "service/entry_list.h"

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

// load_password_entries as an EntryList, which keeps the entries as their texts; the
// commands that read or change the vault work on it. Same failures.
fw::Result<EntryList> load_entry_list(const fw::AppHandle& app, const AppState& state,
                                      std::string_view master_password);

// What read_password_entries found.
struct LoadedEntries {
    EntryList entries;       // the normalised list; entries.normalised(): due a rewrite
    bool decrypted = false;  // the stored vault was opened with the master password given
};

// load_password_entries without the write-back, for a command that saves the list anyway
// and so folds the write-back into its own save. The caller holds lock_data_folder() from
// this call to that save. Same failures as load_password_entries, less the save's.
fw::Result<LoadedEntries> read_password_entries(const fw::AppHandle& app, const AppState& state,
                                                std::string_view master_password);

// Writes `entries` (a JSON array, as given) encrypted under `master_password`, replacing the
// file atomically. Fails with "not_authenticated", "entry_nesting_too_deep" (nothing is
// written; see ensure_entry_list_readable), "serialization_failed: {}",
// "encryption_failed: {}" or the texts of write_data_file.
fw::Result<void> save_password_entries(const fw::AppHandle& app, const AppState& state,
                                       const nlohmann::json& entries,
                                       std::string_view master_password);

// save_password_entries for an EntryList: the list's text is put together from its entries'
// texts. Same failures.
fw::Result<void> save_entry_list(const fw::AppHandle& app, const AppState& state,
                                 const EntryList& entries, std::string_view master_password);

// The one nesting rule for stored entries: a list is stored only when every later read of it
// can open it again. `enclosing_levels` counts the containers that read wraps around the list
// (0 for the vault and backup plaintext, 1 for a share payload). Fails with
// "entry_nesting_too_deep" when the list with those levels nests deeper than the strict
// reader accepts.
fw::Result<void> ensure_entry_list_readable(const nlohmann::json& entries,
                                            std::size_t enclosing_levels);
// The same rule for a list whose nesting (as fw::json_nesting counts it) is known.
fw::Result<void> ensure_entry_list_readable(std::size_t list_nesting,
                                            std::size_t enclosing_levels);

// The compact JSON text of the list (members in key order, UTF-8 unescaped). Fails with the
// writer's message (invalid UTF-8).
fw::Result<std::string> entries_to_json(const nlohmann::json& entries);

// Makes `entry` an object with "id" (a new UUID when the key is absent), consistent
// "type"/"dataType", and "createdAt"/"updatedAt" (now, when absent). True when it changed
// anything. Fails only with "secure_random_failed".
fw::Result<bool> normalize_entry(nlohmann::json& entry);

// ---- Pure steps over a loaded list (a JSON array); no files, no session.

// True when `entry` is a non-empty object one of whose "website", "username", "notes",
// "description", "title" or "url" members is a string that, after to_lower, contains
// `needle`; members of other kinds never match. An empty needle matches every entry.
// `needle` must already be lowered with to_lower.
bool entry_matches_keyword(const nlohmann::json& entry, std::string_view needle);

// The entries matching `keyword`, in stored order. A keyword that is blank after trimming
// Unicode White_Space keeps every entry; otherwise the untrimmed keyword, lowered, is the
// needle of entry_matches_keyword. Takes the list over.
nlohmann::json filter_entries_by_keyword(nlohmann::json entries, std::string_view keyword);

// Sorts a JSON array of records newest first by the instant of their "timestamp" member
// (RFC 3339 with its offset, see parse_rfc3339); stable. A missing, non-string or
// unparseable timestamp counts as the Unix epoch.
void sort_records_by_timestamp(nlohmann::json& records);

// {byType, byWebsite, recentActivity, totalEntries}: counts by "type" (else "dataType") and by
// "website" (else "url"), in key order, and at most ten {action: "updated", id, timestamp,
// website} items, newest first, for the entries whose "updatedAt" is a string.
nlohmann::json entry_statistics(const nlohmann::json& entries);

// The position of the first object whose "id" is a string equal to `id` byte for byte.
std::optional<std::size_t> find_entry_index(const nlohmann::json& entries, std::string_view id);

// Makes `value` a new entry: an object (anything else becomes {}), a fresh "id", "type" and
// "dataType" completed, "createdAt" = "updatedAt" = now. Other keys stay. Fails only with
// "secure_random_failed".
fw::Result<void> prepare_new_entry(nlohmann::json& value);

// `stored` (an object; anything else counts as {}) with every key of `update` laid over it
// whole (an update that is not an object adds nothing), "id" = `id`, "type"/"dataType"
// completed, and "createdAt" = now when the result lacks the key.
nlohmann::json merge_entry_update(const nlohmann::json& stored, const nlohmann::json& update,
                                  std::string_view id);

// Sets "updatedAt" of the entry object to now.
void touch_updated_at(nlohmann::json& entry);

// The usage count after `current` (nullptr when the key is absent): n + 1 for a JSON integer
// n from 0 to 2^64-1, where the largest value stays as it is; 1 for anything else (null,
// negative, fraction, exponent, text, ...).
std::uint64_t next_usage_count(const nlohmann::json* current);

// Sets "groupId" of the entry object to `group_id` (null when absent).
void set_group_of_entry(nlohmann::json& entry, const std::optional<std::string>& group_id);

// Sets "groupId" to `group_id` (null when absent) on every object whose string "id" is in
// `ids`, entries that share an id included. Other entries and unknown ids are passed over.
void set_group_of_entries(nlohmann::json& entries, const std::vector<std::string>& ids,
                          const std::optional<std::string>& group_id);

// ---- The same steps over an EntryList, working on the entries' texts.

// The JSON text of the entries matching `keyword` (as filter_entries_by_keyword selects
// them), in stored order.
fw::JsonText entries_matching(const EntryList& entries, std::string_view keyword);

// entry_statistics of the list.
nlohmann::json entry_list_statistics(const EntryList& entries);

// find_entry_index of the list.
std::optional<std::size_t> find_entry_index(const EntryList& entries, std::string_view id);

// Appends prepare_new_entry(value); returns the entry as stored.
fw::Result<nlohmann::json> add_to_entry_list(EntryList& entries, nlohmann::json value);

// Replaces the first entry with `id` by merge_entry_update + touch_updated_at; returns the
// entry as stored. Fails with "entry_not_found".
fw::Result<nlohmann::json> update_in_entry_list(EntryList& entries, std::string_view id,
                                                const nlohmann::json& update);

// Removes the first entry with `id`. Fails with "entry_not_found".
fw::Result<void> delete_from_entry_list(EntryList& entries, std::string_view id);

// Sets "usageCount" of the first entry with `id` to next_usage_count. Fails with
// "entry_not_found".
fw::Result<void> count_use_in_entry_list(EntryList& entries, std::string_view id);

// set_group_of_entries over the list.
void set_group_in_entry_list(EntryList& entries, const std::vector<std::string>& ids,
                             const std::optional<std::string>& group_id);

// ---- Entry services: each loads the vault afresh and, when it changes it, holds the
// data-folder lock from its load to its save, so overlapping commands never lose a change.
// Every one fails with "not_authenticated" while the session is locked, then with the load's
// and the save's texts.

// The normalised entry list as its JSON text (load_entry_list); entries the load did not
// change go out as they are stored.
fw::Result<fw::JsonText> load_entries_text(const fw::AppHandle& app, const AppState& state,
                                           std::string_view master_password);

// entries_matching of the loaded list.
fw::Result<fw::JsonText> search_entries(const fw::AppHandle& app, const AppState& state,
                                        std::string_view keyword,
                                        std::string_view master_password);

// entry_statistics of the loaded list.
fw::Result<nlohmann::json> load_entry_statistics(const fw::AppHandle& app, const AppState& state,
                                                 std::string_view master_password);

// {fileName: "passwords.enc", payload: the file's text as read, success: true}; decrypts
// nothing. Fails with "not_authenticated", the texts of read_data_file, or
// "no_vault_data_available" when the file is absent or blank.
fw::Result<fw::JsonText> read_encrypted_vault(const fw::AppHandle& app, const AppState& state);

// Appends prepare_new_entry(value) and saves; returns the stored entry.
fw::Result<nlohmann::json> add_entry(const fw::AppHandle& app, const AppState& state,
                                     nlohmann::json value, std::string_view master_password);

// Replaces the first entry with `id` by merge_entry_update + touch_updated_at and saves;
// returns the stored entry. Fails with "entry_not_found" (nothing of the change is saved).
fw::Result<nlohmann::json> update_entry(const fw::AppHandle& app, const AppState& state,
                                        std::string_view id, const nlohmann::json& update,
                                        std::string_view master_password);

// Removes the first entry with `id` and saves. Fails with "entry_not_found".
fw::Result<void> delete_entry(const fw::AppHandle& app, const AppState& state, std::string_view id,
                              std::string_view master_password);

// Sets "usageCount" of the first entry with `id` to next_usage_count and saves; "updatedAt"
// stays. Fails with "entry_not_found".
fw::Result<void> increment_entry_usage(const fw::AppHandle& app, const AppState& state,
                                       std::string_view id, std::string_view master_password);

// set_group_of_entries and saves, also when nothing matched.
fw::Result<void> move_entries_to_group(const fw::AppHandle& app, const AppState& state,
                                       const std::vector<std::string>& ids,
                                       const std::optional<std::string>& group_id,
                                       std::string_view master_password);

// Saves an empty list without reading the vault. The password is checked first with
// ensure_master_password_matches.
fw::Result<void> clear_entries(const fw::AppHandle& app, const AppState& state,
                               std::string_view master_password);

// Saves `entries` exactly as given (no ids, no timestamps, no normalising) without reading
// the vault. The password is checked first with ensure_master_password_matches.
fw::Result<void> replace_entries(const fw::AppHandle& app, const AppState& state,
                                 const nlohmann::json& entries, std::string_view master_password);

}  // namespace korvane
