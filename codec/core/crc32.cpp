/*
 * Computes a CRC-32 one byte per step from a 256-entry table built at compile time.
 */
#include "crc32.h"

#include <array>

namespace korvane::codec {
namespace {

constexpr std::array<uint32_t, 256> make_table() {
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    return table;
}

constexpr auto kTable = make_table();

}  // namespace

uint32_t crc32(const uint8_t* data, size_t len, uint32_t crc) {
    // Undoing the final inversion of the previous call lets a buffer be checksummed in pieces.
    crc = ~crc;
    for (size_t i = 0; i < len; ++i) crc = kTable[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

}  // namespace korvane::codec
