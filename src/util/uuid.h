// Random identifiers: UUID version 4 (RFC 9562) from the secure random source.
#pragma once

#include <string>
#include <string_view>

#include "korvane/fw/result.h"

namespace korvane {

// 36 lower-case characters, 8-4-4-4-12 hexadecimal digits. Fails with "secure_random_failed".
fw::Result<std::string> new_uuid_v4();

// The UUID text of 16 bytes, with the version and variant bits set.
std::string uuid_v4_from_bytes(std::string_view bytes16);

}  // namespace korvane
