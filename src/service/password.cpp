#include "service/password.h"

#include <openssl/crypto.h>

#include "dao/storage.h"
#include "korvane/fw/envelope.h"
#include "korvane/fw/strict_json.h"
#include "model/entry.h"
#include "util/crypto.h"
#include "util/text.h"
#include "util/time.h"
#include "util/uuid.h"

namespace korvane {
namespace {

// Plaintext of the vault, wiped when dropped.
struct Plaintext {
    std::string text;
    ~Plaintext() { OPENSSL_cleanse(text.data(), text.size()); }
};

}  // namespace

fw::Result<void> ensure_authenticated(const AppState& state) {
    if (!state.is_authenticated.get()) return fw::Error("not_authenticated");
    return {};
}

fw::Result<void> ensure_master_password_matches(const AppState& state,
                                                std::string_view master_password) {
    const std::optional<std::string> hash = state.master_password_hash.get();
    if (!hash) return fw::Error("master_password_not_set");
    auto matches = verify_password(master_password, *hash);
    if (!matches) return fw::Error("verification_failed: " + matches.error().text());
    if (!*matches) return fw::Error("master_password_incorrect");
    return {};
}

fw::Result<nlohmann::json> load_password_entries(const fw::AppHandle& app, const AppState& state,
                                                 std::string_view master_password) {
    if (auto guard = ensure_authenticated(state); !guard) return std::move(guard).error();
    auto folder_lock = lock_data_folder();
    auto stored = read_data_file(app, kPasswordsFile);
    if (!stored) return std::move(stored).error();
    if (is_blank(*stored)) return nlohmann::json::array();

    auto decrypted = decrypt_data(*stored, master_password);
    if (!decrypted) return fw::Error("decryption_failed: " + decrypted.error().text());
    Plaintext plain{std::move(*decrypted)};
    if (is_blank(plain.text)) return nlohmann::json::array();

    auto parsed = fw::parse_strict_json_with_position(plain.text);
    if (!parsed) return fw::Error("deserialization_failed: " + parsed.error().text());
    nlohmann::json entries = nlohmann::json::array();
    if (parsed->is_array()) {
        entries = std::move(*parsed);
    } else if (parsed->is_object()) {
        auto list = parsed->find("passwords");
        if (list != parsed->end() && list->is_array()) entries = std::move(*list);
    }

    bool changed = false;
    for (auto& entry : entries) {
        auto normalised = normalize_entry(entry);
        if (!normalised) return std::move(normalised).error();
        changed = *normalised || changed;
    }
    if (changed) {
        if (auto saved = save_password_entries(app, state, entries, master_password); !saved) {
            return std::move(saved).error();
        }
    }
    return entries;
}

fw::Result<void> save_password_entries(const fw::AppHandle& app, const AppState& state,
                                       const nlohmann::json& entries,
                                       std::string_view master_password) {
    if (auto guard = ensure_authenticated(state); !guard) return guard;
    auto text = entries_to_json(entries);
    if (!text) return fw::Error("serialization_failed: " + text.error().text());
    Plaintext plain{std::move(*text)};
    auto lock = lock_data_folder();
    auto blob = encrypt_data(plain.text, master_password);
    if (!blob) return fw::Error("encryption_failed: " + blob.error().text());
    return write_data_file(app, kPasswordsFile, *blob);
}

fw::Result<std::string> entries_to_json(const nlohmann::json& entries) {
    return fw::dump_compact(entries);
}

fw::Result<bool> normalize_entry(nlohmann::json& entry) {
    bool changed = false;
    if (!entry.is_object()) {
        entry = nlohmann::json::object();
        changed = true;
    }
    if (!entry.contains("id")) {
        auto id = new_uuid_v4();
        if (!id) return std::move(id).error();
        entry["id"] = std::move(*id);
        changed = true;
    }
    changed = ensure_entry_type(entry) || changed;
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

}  // namespace korvane
