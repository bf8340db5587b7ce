#pragma once

// One-time codes: RFC 6238 time-based codes over HMAC-SHA-1 (RFC 4226 truncation) with
// 30-second steps from the Unix epoch and six digits, for Base32 secrets that the page holds.
// Nothing here touches a file or AppState; every function may run on any thread.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "korvane/fw/result.h"

namespace korvane {

// Seconds since the Unix epoch, rounded down. The default reads the program clock (the system
// clock unless a test installed one, see util/time.h); unit tests may pass a fixed one.
using UnixClock = std::function<std::int64_t()>;
std::int64_t system_unix_seconds();

// The six-digit code of `secret` for the step that holds `unix_seconds`, leading zeros kept.
// Fails with "decode_secret_failed: {}" when the secret is no Base32 text.
[[nodiscard]] fw::Result<std::string> totp_at(std::string_view secret, std::int64_t unix_seconds);

// The code of the current step. Fails as totp_at.
[[nodiscard]] fw::Result<std::string> current_totp(std::string_view secret,
                                                   const UnixClock& clock = system_unix_seconds);

// The code of the step after the current one (the clock plus 30 seconds). Fails as totp_at.
[[nodiscard]] fw::Result<std::string> next_totp(std::string_view secret,
                                                const UnixClock& clock = system_unix_seconds);

// True when `token` equals, character for character, the code of the previous, the current or
// the next step (the clock is read once). Tokens are compared in constant time. Fails as totp_at.
[[nodiscard]] fw::Result<bool> verify_totp(std::string_view secret, std::string_view token,
                                           const UnixClock& clock = system_unix_seconds);

// A new secret: 20 bytes of the calling thread's generator in unpadded Base32 (32 characters).
// Fails only when the secure random source fails, with its error text.
[[nodiscard]] fw::Result<std::string> new_mfa_secret();

}  // namespace korvane
