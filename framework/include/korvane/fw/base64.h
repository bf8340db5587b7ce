// Standard Base64 (RFC 4648 section 4: the "+/" alphabet with "=" padding), decoded strictly.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "korvane/fw/result.h"

namespace korvane::fw {

// Encodes bytes with padding and no line breaks.
std::string base64_encode(std::string_view bytes);

// The length of the encoding of `bytes` bytes.
constexpr std::size_t base64_encoded_size(std::size_t bytes) { return (bytes + 2) / 3 * 4; }

// Encodes the last `bytes` bytes of `buffer` over the buffer itself, so that data and its
// encoding never exist side by side. `buffer` must be exactly base64_encoded_size(bytes) long;
// it then holds base64_encode of those bytes.
void base64_encode_tail_in_place(std::string& buffer, std::size_t bytes);

// Decodes canonical padded Base64 only: the length is a multiple of 4, no white space or
// other characters, "=" only as the final one or two characters, and the unused bits of
// the last symbol are zero. Fails with "invalid Base64".
Result<std::string> base64_decode(std::string_view text);
// The same, writing the bytes over the text itself, which on success holds just them. On
// failure the text is left partly written over.
Result<void> base64_decode_in_place(std::string& text);

}  // namespace korvane::fw
