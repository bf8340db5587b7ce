#pragma once

// Base32 (RFC 4648 section 6, alphabet "A"-"Z" and "2"-"7") for one-time-code secrets.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "korvane/fw/result.h"

namespace korvane {

// Encodes the bytes in upper case without "=" padding: 20 bytes give 32 characters.
std::string base32_encode_unpadded(std::span<const std::uint8_t> bytes);

// Decodes a Base32 text. Letters may be of either case; the trailing "=" padding is optional,
// but when present it must be exactly the padding the data needs. The empty text gives no bytes.
// Bits left over after the last whole byte are ignored.
// Fails with "invalid Base32 character at offset {}", "invalid Base32 length {}" or
// "invalid Base32 padding". The messages never quote the input: it is usually a secret.
fw::Result<std::vector<std::uint8_t>> base32_decode(std::string_view text);

}  // namespace korvane
