// CRC-32 as zlib computes it (IEEE 802.3 polynomial, reflected, initial and final XOR
// 0xFFFFFFFF). It guards every packet and the container body against miscorrection.
#pragma once

#include <cstddef>
#include <cstdint>

namespace korvane::codec {

// Returns the CRC-32 of `len` bytes at `data`, continuing from `crc` (0 to start).
uint32_t crc32(const uint8_t* data, size_t len, uint32_t crc = 0);

}  // namespace korvane::codec
