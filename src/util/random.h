// Bytes from the system's secure random source (the only source for salts, nonces, keys
// and identifiers).
#pragma once

#include <cstddef>
#include <string>

#include "korvane/fw/result.h"

namespace korvane {

// Fills `out` with `size` secure random bytes. Fails with "secure_random_failed".
fw::Result<void> fill_secure_random(unsigned char* out, std::size_t size);

// `size` secure random bytes. Fails with "secure_random_failed".
fw::Result<std::string> secure_random_bytes(std::size_t size);

}  // namespace korvane
