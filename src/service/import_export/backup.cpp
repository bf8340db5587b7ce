/*
 * Seals the entry list into a backup document, opens such a document, and restores the vault from
 * one. Creating decrypts with the master password and encrypts with the backup password; opening
 * undoes the second step, then parses and normalises. Restoring builds on opening and touches the
 * vault only after the document has proven readable, under the folder lock and after the session
 * and password checks.
 */
#include "service/import_export/backup.h"

#include <utility>

#include "dao/storage.h"
#include "korvane/fw/args.h"
#include "korvane/fw/strict_json.h"
#include "service/password.h"
#include "util/crypto.h"
#include "util/secret.h"
#include "util/time.h"

namespace korvane {

using fw::Error;
using fw::Result;
using nlohmann::json;

Result<BackupFile> create_backup_file(const fw::AppHandle& app, const AppState& state,
                                      std::string_view backup_password,
                                      std::string_view master_password) {
    // The list goes, wiped, as soon as its text is sealed.
    Result<std::string> payload = [&]() -> Result<std::string> {
        Result<EntryList> entries = load_entry_list(app, state, master_password);
        if (!entries) {
            return std::move(entries).error();
        }
        // Checked up front because the writer callback below discards the result of append_json
        // and so has no way to report an entry that cannot be written.
        if (Result<void> writable = entries->writable(); !writable) {
            return Error("serialization_failed: " + writable.error().text());
        }
        return encrypt_written_data(
            entries->json_size(), [&](std::string& out) { (void)entries->append_json(out); },
            backup_password);
    }();
    if (!payload) {
        return std::move(payload).error();
    }
    BackupFile backup;
    backup.version = "1.0";
    backup.timestamp = now_rfc3339();
    backup.payload = std::move(*payload);
    return backup;
}

Result<std::vector<json>> open_backup(const BackupFile& backup, std::string_view backup_password) {
    if (!backup.payload) {
        return Error("unsupported_backup_format");
    }
    // A wrong password and a damaged document are one failure to the user; the cipher's own
    // text would only tell an attacker which layer broke.
    Result<std::string> decrypted = decrypt_data(*backup.payload, backup_password);
    if (!decrypted) {
        return Error("backup_password_incorrect_or_file_corrupted");
    }
    // Holds the decrypted text so that it is wiped on every return below, parse failures included.
    WipedText plain{std::move(*decrypted)};
    Result<json> parsed = fw::parse_strict_json_with_position(plain.text);
    if (!parsed) {
        return Error("backup_parse_failed: " + parsed.error().text());
    }
    if (!parsed->is_array()) {
        return Error("backup_parse_failed: " + fw::invalid_type_reason(*parsed, "a sequence"));
    }
    // Takes the array out without copying its entries. get_ref throws on any other JSON type, so
    // the is_array check above has to come first.
    std::vector<json> entries = std::move(parsed->get_ref<json::array_t&>());
    for (json& entry : entries) {
        // One entry that cannot be normalised rejects the whole backup; no partial list is
        // returned.
        if (Result<bool> normalized = normalize_entry(entry); !normalized) {
            return std::move(normalized).error();
        }
    }
    return entries;
}

Result<std::uint64_t> restore_backup_file(const fw::AppHandle& app, const AppState& state,
                                          const BackupFile& backup,
                                          std::string_view backup_password,
                                          std::string_view master_password, bool dry_run) {
    // Opened before the lock is taken: decryption and parsing need nothing from the data folder,
    // so a bad document fails without holding it.
    Result<std::vector<json>> entries = open_backup(backup, backup_password);
    if (!entries) {
        return std::move(entries).error();
    }
    // Read now because the vector is moved into `list` further down.
    const std::uint64_t count = entries->size();
    // Held until return, so the session check, the password check and the save run under one lock.
    auto folder_lock = lock_data_folder();
    if (Result<void> guard = ensure_authenticated(state); !guard) {
        return std::move(guard).error();
    }
    if (Result<void> proven = ensure_master_password_matches(state, master_password); !proven) {
        return std::move(proven).error();
    }
    // Parentheses matter: with braces the JSON type could take the vector as the single element of
    // a new array.
    json list(std::move(*entries));
    // The depth passed here is 0 because the list is itself the top level of what gets saved;
    // build_share_reply passes 1 for the object it puts around its list.
    if (dry_run) {
        // The same refusal the save would give, so a checked backup restores.
        if (Result<void> readable = ensure_entry_list_readable(list, 0); !readable) {
            return std::move(readable).error();
        }
        return count;
    }
    if (Result<void> saved = save_password_entries(app, state, list, master_password); !saved) {
        return std::move(saved).error();
    }
    return count;
}

}  // namespace korvane
