/*
 * Answers the session and one-time-code commands by calling the auth and mfa services and wrapping
 * what they return. Set-up, status and logout work on the shared AppState, as does verification of
 * the master password; the one-time-code commands take the secret as an argument and touch no
 * session. Service errors become the reply unchanged.
 */
#include "commands/session.h"

#include <utility>

#include "service/auth.h"
#include "service/mfa.h"

namespace korvane {

namespace {

// Shared by the current and next code commands. The code stays a string, so one such as "012345"
// keeps its leading zero.
fw::Reply totp_reply(fw::Result<std::string> code) {
    if (!code) return std::move(code).error();
    nlohmann::ordered_json reply;
    reply["success"] = true;
    reply["totp"] = std::move(*code);
    return reply;
}

}  // namespace

fw::Reply check_setup_status(const fw::AppHandle& app, AppState& state) {
    auto initialized = load_setup_status(app, state);
    if (!initialized) return std::move(initialized).error();
    nlohmann::ordered_json reply;
    reply["success"] = true;
    reply["isInitialized"] = *initialized;
    return reply;
}

fw::Reply setup_master_password(std::string password, const fw::AppHandle& app, AppState& state) {
    if (auto created = create_master_password(app, state, password); !created) {
        return std::move(created).error();
    }
    nlohmann::ordered_json reply;
    reply["success"] = true;
    reply["message"] = "setup_success";
    return reply;
}

fw::Reply verify_master_password(std::string password, const fw::AppHandle& app, AppState& state) {
    auto matched = unlock_session(app, state, password);
    // Tests whether the check could be carried out, not whether the password matched: a wrong
    // password is a successful reply of false.
    if (!matched) return std::move(matched).error();
    return *matched;
}

fw::Reply logout(AppState& state) {
    logout_session(state);
    // nullptr converts to JSON null.
    return nullptr;
}

fw::Reply generate_mfa_secret() {
    auto secret = new_mfa_secret();
    if (!secret) return std::move(secret).error();
    return std::move(*secret);
}

fw::Reply verify_mfa_token(std::string secret, std::string token) {
    auto matched = verify_totp(secret, token);
    if (!matched) return std::move(matched).error();
    return *matched;
}

fw::Reply generate_totp(std::string secret) { return totp_reply(current_totp(secret)); }

fw::Reply generate_next_totp(std::string secret) { return totp_reply(next_totp(secret)); }

}  // namespace korvane
