/*
 * Derives six-digit one-time codes from a Base32 secret and a time, using HMAC-SHA-1 over the
 * number of 30-second steps since the epoch. Generation and verification both decode the secret,
 * turn seconds into a step and go through the same code routine, so they agree on every digit.
 * Nothing is kept between calls; decoded keys are wiped before return, and the time comes from the
 * caller or its clock.
 */
#include "service/mfa.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <array>
#include <chrono>
#include <vector>

#include "util/base32.h"
#include "util/chacha.h"
#include "util/time.h"

namespace korvane {

namespace {

constexpr std::int64_t kStepSeconds = 30;
constexpr std::uint32_t kModulus = 1'000'000;

fw::Result<std::vector<std::uint8_t>> decode_secret(std::string_view secret) {
    auto key = base32_decode(secret);
    if (!key.ok()) return fw::Error("decode_secret_failed: " + key.error().text());
    return key;
}

fw::Result<std::string> code_for_step(const std::vector<std::uint8_t>& key, std::uint64_t step) {
    std::array<std::uint8_t, 8> message{};
    // The step is hashed as eight big-endian bytes: step 1 puts 1 in message[7] and 0 in the rest.
    for (int i = 0; i < 8; ++i) message[7 - i] = static_cast<std::uint8_t>(step >> (8 * i));
    // An empty key is legal for HMAC; hand OpenSSL a valid pointer in that case all the same.
    static const std::uint8_t kNoKey = 0;
    std::array<std::uint8_t, EVP_MAX_MD_SIZE> digest{};
    unsigned int digest_len = 0;
    // The length check also guards the indexing below: with 20 bytes the offset is at most 15, so
    // the last byte read is digest[18].
    if (HMAC(EVP_sha1(), key.empty() ? &kNoKey : key.data(), static_cast<int>(key.size()),
             message.data(), message.size(), digest.data(), &digest_len) == nullptr ||
        digest_len != 20) {
        return fw::Error("totp_failed: HMAC-SHA-1 unavailable");
    }
    // RFC 4226 dynamic truncation.
    const unsigned offset = digest[19] & 0x0F;
    // Masking the top bit keeps the value within 31 bits.
    const std::uint32_t value = (static_cast<std::uint32_t>(digest[offset] & 0x7F) << 24) |
                                (static_cast<std::uint32_t>(digest[offset + 1]) << 16) |
                                (static_cast<std::uint32_t>(digest[offset + 2]) << 8) |
                                static_cast<std::uint32_t>(digest[offset + 3]);
    OPENSSL_cleanse(digest.data(), digest.size());
    std::string code(6, '0');
    std::uint32_t rest = value % kModulus;
    // Digits are filled from the right over a string of zeros, so a remainder of 1234 gives
    // "001234".
    for (int i = 5; i >= 0; --i, rest /= 10) code[i] = static_cast<char>('0' + rest % 10);
    return code;
}

// Steps before the epoch are not provided for; such a time maps to step 0.
std::uint64_t step_of(std::int64_t unix_seconds) {
    // Without the test, a time of -30 would become -1 and wrap to a huge unsigned step.
    return unix_seconds < 0 ? 0 : static_cast<std::uint64_t>(unix_seconds / kStepSeconds);
}

}  // namespace

std::int64_t system_unix_seconds() {
    return std::chrono::floor<std::chrono::seconds>(current_time().time_since_epoch()).count();
}

fw::Result<std::string> totp_at(std::string_view secret, std::int64_t unix_seconds) {
    auto key = decode_secret(secret);
    if (!key.ok()) return key.error();
    auto code = code_for_step(key.value(), step_of(unix_seconds));
    OPENSSL_cleanse(key.value().data(), key.value().size());
    return code;
}

fw::Result<std::string> current_totp(std::string_view secret, const UnixClock& clock) {
    return totp_at(secret, clock());
}

fw::Result<std::string> next_totp(std::string_view secret, const UnixClock& clock) {
    // At second 59 (step 1) this asks for second 89, which is step 2.
    return totp_at(secret, clock() + kStepSeconds);
}

fw::Result<bool> verify_totp(std::string_view secret, std::string_view token,
                             const UnixClock& clock) {
    auto key = decode_secret(secret);
    if (!key.ok()) return key.error();
    // Read once, so all the steps compared are relative to the same instant.
    const std::int64_t now = clock();
    bool matched = false;
    // All three steps are checked whatever the outcome, so the time taken says nothing about
    // which step matched.
    for (std::int64_t t : {now - kStepSeconds, now, now + kStepSeconds}) {
        // At second 10 the previous step would start from -20, so only steps 0 and 1 are tried.
        if (t < 0) continue;
        auto code = code_for_step(key.value(), step_of(t));
        if (!code.ok()) {
            OPENSSL_cleanse(key.value().data(), key.value().size());
            return code.error();
        }
        const std::string& expected = code.value();
        // The length must match first, because the comparison reads expected.size() bytes from the
        // token.
        const bool equal = token.size() == expected.size() &&
                           CRYPTO_memcmp(token.data(), expected.data(), expected.size()) == 0;
        matched = matched || equal;
    }
    OPENSSL_cleanse(key.value().data(), key.value().size());
    return matched;
}

fw::Result<std::string> new_mfa_secret() {
    std::array<std::uint8_t, 20> bytes{};
    auto filled = thread_rng().fill(bytes);
    if (!filled.ok()) return filled.error();
    // 20 bytes are 160 bits, exactly 32 Base32 characters.
    std::string secret = base32_encode_unpadded(bytes);
    OPENSSL_cleanse(bytes.data(), bytes.size());
    return secret;
}

}  // namespace korvane
