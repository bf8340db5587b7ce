/*
 * Connects the in-memory analysis and merge to the stored vault. The preview path normalises the
 * incoming entries, loads the vault and hands both lists to analyze_entries. The writing path
 * loads, merges and saves under a single folder lock, and first settles whether the load itself
 * can vouch for the master password.
 */
#include "service/import_export/import.h"

#include <utility>

#include "dao/storage.h"
#include "service/import_export/merge.h"
#include "service/password.h"
#include "util/text.h"

namespace korvane {

using fw::Error;
using fw::Result;
using nlohmann::json;

Result<ImportAnalysis> analyze_import(const fw::AppHandle& app, const AppState& state,
                                      std::vector<json> incoming,
                                      std::string_view master_password) {
    // Done before the load, so an entry that cannot be normalised fails the preview before the
    // vault is decrypted.
    for (json& entry : incoming) {
        if (Result<bool> normalized = normalize_entry(entry); !normalized) {
            return std::move(normalized).error();
        }
    }
    Result<json> stored = load_password_entries(app, state, master_password);
    if (!stored) {
        return std::move(stored).error();
    }
    return analyze_entries(std::move(stored->get_ref<json::array_t&>()), std::move(incoming));
}

Result<std::uint64_t> import_with_resolution(const fw::AppHandle& app, const AppState& state,
                                             std::vector<json> incoming,
                                             const ImportResolution& resolution,
                                             std::string_view master_password) {
    // Spans the load and the save. If it were released between them, a change made by another
    // holder of the lock would be overwritten by the merged list.
    auto folder_lock = lock_data_folder();
    if (Result<void> guard = ensure_authenticated(state); !guard) {
        return std::move(guard).error();
    }
    // Without a vault file the load decrypts nothing, so nothing has proven the password the
    // merged list is about to be sealed with.
    Result<std::string> vault_text = read_data_file(app, kPasswordsFile);
    if (!vault_text) {
        return std::move(vault_text).error();
    }
    // Remembered before the text is dropped, since a successful load looks the same whether or not
    // it decrypted anything.
    const bool nothing_decrypted = is_blank(*vault_text);
    // Swapping with a temporary gives the buffer back at once, where clear() would keep its
    // capacity.
    std::string().swap(*vault_text);
    Result<json> stored = load_password_entries(app, state, master_password);
    if (!stored) {
        return std::move(stored).error();
    }
    if (nothing_decrypted) {
        if (Result<void> proven = ensure_master_password_matches(state, master_password); !proven) {
            return std::move(proven).error();
        }
    }
    Result<std::vector<json>> merged = merge_entries(std::move(stored->get_ref<json::array_t&>()),
                                                     std::move(incoming), resolution);
    if (!merged) {
        return std::move(merged).error();
    }
    // Counts the whole list, before it is moved away: 5 stored entries plus 2 appended ones give
    // 7.
    const std::uint64_t count = merged->size();
    if (Result<void> saved =
            save_password_entries(app, state, json(std::move(*merged)), master_password);
        !saved) {
        return std::move(saved).error();
    }
    return count;
}

}  // namespace korvane
