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

// Fails with "not_implemented: check_setup_status" until its body is written.
fw::Reply check_setup_status(const fw::AppHandle& app, AppState& state);

// Fails with "not_implemented: setup_master_password" until its body is written.
fw::Reply setup_master_password(std::string password, const fw::AppHandle& app, AppState& state);

// Fails with "not_implemented: verify_master_password" until its body is written.
fw::Reply verify_master_password(std::string password, const fw::AppHandle& app, AppState& state);

// Fails with "not_implemented: logout" until its body is written.
fw::Reply logout(AppState& state);

// Fails with "not_implemented: generate_mfa_secret" until its body is written.
fw::Reply generate_mfa_secret();

// Fails with "not_implemented: verify_mfa_token" until its body is written.
fw::Reply verify_mfa_token(std::string secret, std::string token);

// Fails with "not_implemented: generate_totp" until its body is written.
fw::Reply generate_totp(std::string secret);

// Fails with "not_implemented: generate_next_totp" until its body is written.
fw::Reply generate_next_totp(std::string secret);

}  // namespace korvane
