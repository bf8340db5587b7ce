/*
 * Opens and closes the session around the master password hash held in AppState. Set-up and
 * unlocking end by raising the same session flag. The status query and unlocking first run
 * load_app_state, which clears that flag, so asking for the status or giving a wrong password also
 * ends a session that was open.
 */
#include "service/auth.h"

#include <optional>
#include <string>

#include "dao/state.h"
#include "dao/storage.h"
#include "service/app_state.h"
#include "util/crypto.h"

namespace korvane {

fw::Result<void> create_master_password(const fw::AppHandle& app, AppState& state,
                                        std::string_view password) {
    // Held from the check to the write, so two set-ups cannot both find no password.
    auto folder = lock_data_folder();
    if (state.master_password_hash.get().has_value()) {
        return fw::Error("master_password_already_set");
    }
    // The state can lack a hash that the file already has, for instance before the first load, so
    // the file is consulted too before anything is written.
    auto stored = read_master_password_hash(app);
    if (!stored) return stored.error();
    if (stored->has_value()) return fw::Error("master_password_already_set");

    auto hash = hash_password(password);
    if (!hash) return fw::Error("encryption_failed: " + hash.error().text());
    auto written = write_master_password_hash(app, *hash);
    if (!written) return written;

    state.master_password_hash.set(*hash);
    state.is_authenticated.set(true);
    return {};
}

fw::Result<bool> load_setup_status(const fw::AppHandle& app, AppState& state) {
    auto loaded = load_app_state(app, state, false);
    if (!loaded) return loaded.error();
    return state.master_password_hash.get().has_value();
}

fw::Result<bool> unlock_session(const fw::AppHandle& app, AppState& state,
                                std::string_view password) {
    auto loaded = load_app_state(app, state, false);
    if (!loaded) return loaded.error();
    return state.master_password_hash.with(
        [&](const std::optional<std::string>& hash) -> fw::Result<bool> {
            if (!hash) return fw::Error("master_password_not_set");
            auto matches = verify_password(password, *hash);
            if (!matches) return fw::Error("verification_failed: " + matches.error().text());
            // A mismatch is a successful result of false, not an error. The flag needs no clearing
            // here because the load above has already done it.
            if (*matches) state.is_authenticated.set(true);
            return *matches;
        });
}

void logout_session(AppState& state) { state.is_authenticated.set(false); }

}  // namespace korvane
