// The 149-byte packet every frame carries: one fountain block of a file plus the header
// that lets a receiver file it, guarded by a CRC-32. Integers are little-endian.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace korvane::codec {

inline constexpr size_t kPacketSize = 149;
inline constexpr size_t kBlockSize = 128;
inline constexpr uint8_t kPacketFormat = 0xA1;
inline constexpr uint32_t kMaxFileId = 0x7FFFFFFE;
// Original bytes a file may hold, and the container length a packet may state.
inline constexpr uint32_t kMaxFile = 524288;
inline constexpr uint32_t kMinContainer = 14;
inline constexpr uint32_t kMaxContainer = kMaxFile + 512;

struct Packet {
    uint32_t file_id = 0;
    uint32_t container_length = 0;  // L
    uint32_t seed = 0;
    std::array<uint8_t, kBlockSize> block{};
};

// Number of fountain source blocks of a container of `length` bytes: ceil(L / 128).
inline uint32_t block_count(uint32_t length) {
    return static_cast<uint32_t>((static_cast<uint64_t>(length) + kBlockSize - 1) / kBlockSize);
}

// Writes the 149 bytes of `packet` to `out`, CRC included.
void write_packet(const Packet& packet, std::span<uint8_t, kPacketSize> out);

// Parses 149 bytes. Gives nothing when the CRC fails, the format byte is not 0xA1, the
// flags are not 0, the id lies outside 1...0x7FFFFFFE or L outside 14...MAX_FILE + 512.
std::optional<Packet> parse_packet(std::span<const uint8_t, kPacketSize> in);

uint32_t load_le32(const uint8_t* p);
void store_le32(uint8_t* p, uint32_t v);

}  // namespace korvane::codec
