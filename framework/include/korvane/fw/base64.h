// Standard Base64 (RFC 4648 section 4: the "+/" alphabet with "=" padding), decoded strictly.
#pragma once

#include <string>
#include <string_view>

#include "korvane/fw/result.h"

namespace korvane::fw {

// Encodes bytes with padding and no line breaks.
std::string base64_encode(std::string_view bytes);

// Decodes canonical padded Base64 only: the length is a multiple of 4, no white space or
// other characters, "=" only as the final one or two characters, and the unused bits of
// the last symbol are zero. Fails with "invalid Base64".
Result<std::string> base64_decode(std::string_view text);
// The same, writing the bytes over the text itself, which on success holds just them. On
// failure the text is left partly written over.
Result<void> base64_decode_in_place(std::string& text);

}  // namespace korvane::fw
