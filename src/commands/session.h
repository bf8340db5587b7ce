// Session commands: set-up, verification, logout and one-time codes.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "korvane/fw/app.h"
#include "korvane/fw/result.h"
#include "model/app_state.h"

namespace korvane {

// Reloads the state (closing any session) and answers {"success":true,"isInitialized":…}.
// Fails with the state load's texts.
fw::Reply check_setup_status(const fw::AppHandle& app, AppState& state);

// Makes the first master password and opens the session: {"success":true,
// "message":"setup_success"}. Fails with "master_password_already_set" or the set-up's texts.
fw::Reply setup_master_password(std::string password, const fw::AppHandle& app, AppState& state);

// Reloads the state, then answers true (session opened) or false. Fails with the state
// load's texts, "master_password_not_set" or "verification_failed: {}".
fw::Reply verify_master_password(std::string password, const fw::AppHandle& app, AppState& state);

// Closes the session; answers null.
fw::Reply logout(AppState& state);

// A new one-time-code secret: 32 Base32 characters.
fw::Reply generate_mfa_secret();

// True when `token` is the code of the previous, current or next step. Fails with
// "decode_secret_failed: {}".
fw::Reply verify_mfa_token(std::string secret, std::string token);

// {"success":true,"totp":…} with the code of the current step. Fails with
// "decode_secret_failed: {}".
fw::Reply generate_totp(std::string secret);

// {"success":true,"totp":…} with the code of the next step. Fails with
// "decode_secret_failed: {}".
fw::Reply generate_next_totp(std::string secret);

}  // namespace korvane
