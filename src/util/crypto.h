// The vault cipher (Argon2id key + AES-256-GCM) and the master-password hash (Argon2id PHC
// string), stateless, each call running one full key derivation, safe on any thread; and the
// password generator's character picking. Derivations on several threads take turns, so one
// 19 MiB work area serves them all: mapped with its pages present on the first derivation,
// wiped after every one and kept for the life of the process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "korvane/fw/result.h"
#include "util/chacha.h"

namespace korvane {

// Blob layout: salt 16 ‖ nonce 12 ‖ ciphertext ‖ tag 16.
inline constexpr std::size_t kSaltBytes = 16;
inline constexpr std::size_t kNonceBytes = 12;
inline constexpr std::size_t kTagBytes = 16;
inline constexpr std::size_t kKeyBytes = 32;
// The shortest blob that decryption processes (salt and nonce only).
inline constexpr std::size_t kMinBlobBytes = kSaltBytes + kNonceBytes;

// The 32-byte Argon2id key (v19, m 19456 KiB, t 2, p 1) of `password` and a 16-byte salt.
// Fails with "密钥派生失败: {}".
fw::Result<std::string> derive_key(std::string_view password, std::string_view salt);

// Encrypts bytes under a fresh salt and nonce into the blob.
// Fails with "secure_random_failed", "密钥派生失败: {}" or "加密失败: {}".
fw::Result<std::string> encrypt_bytes(std::string_view plain, std::string_view password);

// Opens a blob. Fails with "数据格式错误" (fewer than 28 bytes), "密钥派生失败: {}" or
// "解密失败: authentication failed" (wrong password, changed or cut data alike).
fw::Result<std::string> decrypt_bytes(std::string_view blob, std::string_view password);

// encrypt_bytes, as padded standard Base64 text.
fw::Result<std::string> encrypt_data(std::string_view plain_text, std::string_view password);

// Appends exactly the announced number of plaintext bytes to `out` (and nothing else).
using PlaintextWriter = std::function<void(std::string& out)>;

// encrypt_data of the `plain_size` bytes that `write_plain` appends, with one buffer: the key
// is derived before any plaintext exists, the plaintext is written straight into the buffer
// that becomes the Base64 text, sealed where it stands and encoded over itself. So the
// plaintext is never copied, and no copy of it outlives the call. Same failures as
// encrypt_data.
fw::Result<std::string> encrypt_written_data(std::size_t plain_size,
                                             const PlaintextWriter& write_plain,
                                             std::string_view password);

// Strict Base64 decoding, then decrypt_bytes, then a UTF-8 check. Fails with
// "Base64解码失败: {}", the texts of decrypt_bytes, or "UTF-8转换失败: {}".
fw::Result<std::string> decrypt_data(std::string_view blob_text, std::string_view password);
// The same, working in the buffer of the text it takes over (no second or third copy of a
// large vault).
fw::Result<std::string> decrypt_data(std::string&& blob_text, std::string_view password);
// decrypt_data without its last step: the plaintext may be any bytes. For a caller whose own
// reading proves the text UTF-8, and which asks utf8_failure before it takes the text any
// other way.
fw::Result<std::string> decrypt_data_unchecked(std::string&& blob_text,
                                               std::string_view password);
// The last step of decrypt_data: "UTF-8转换失败: {}" when the text is not UTF-8.
std::optional<fw::Error> utf8_failure(std::string_view plain_text);

// The work area kept between derivations of the program's own parameters (empty before the
// first), for the tests that check nothing of a derivation stays in it. Read it only while no
// derivation runs.
std::span<const unsigned char> kept_work_area();

// The 97-character PHC string "$argon2id$v=19$m=19456,t=2,p=1$<salt>$<hash>".
// Fails with "secure_random_failed" or "密码哈希失败: {}".
fw::Result<std::string> hash_password(std::string_view password);

// Recomputes the hash with the algorithm (argon2id/argon2i/argon2d), version (19, or 16;
// absent means 19), parameters, salt and output length the stored string names, and
// compares in constant time. Anything Argon2 cannot compute, or that exceeds the caps
// (m 1 GiB, t 64, p 64), gives false. Fails with "解析哈希失败: {}" only when `phc` is not
// a PHC string.
fw::Result<bool> verify_password(std::string_view password, std::string_view phc);

// Character classes of generated passwords, joined in this order.
inline constexpr std::string_view kPasswordLowercase = "abcdefghijklmnopqrstuvwxyz";
inline constexpr std::string_view kPasswordUppercase = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
inline constexpr std::string_view kPasswordDigits = "0123456789";
inline constexpr std::string_view kPasswordSymbols = "!@#$%^&*()-_=+[]{}|;:,.<>?";

// The longest password generate_password_chars makes.
inline constexpr std::uint64_t kMaxPasswordLength = 4096;

// The character list: lower-case letters always, then upper-case letters, digits and symbols
// as switched on.
std::string password_charset(bool include_uppercase, bool include_numbers, bool include_symbols);

// Appends `count` characters of `charset` to `out`, each drawn independently and uniformly from
// `rng`: a 64-bit word times the list size is rejected while the low half of the product falls
// outside the zone that every index covers equally, so there is no modulo bias. `charset` must
// not be empty. Fails only with the generator's error text.
[[nodiscard]] fw::Result<void> append_random_chars(std::string_view charset, std::uint64_t count,
                                                   RandomWords& rng, std::string& out);

// A password of `length` characters from password_charset, drawn with the calling thread's
// generator. Fails with "password_length_too_large" above kMaxPasswordLength, or with the
// random source's error text.
[[nodiscard]] fw::Result<std::string> generate_password_chars(std::uint64_t length,
                                                              bool include_uppercase,
                                                              bool include_numbers,
                                                              bool include_symbols);

}  // namespace korvane
