/*
 * Writes a packet at fixed byte offsets and reads it back, refusing one that fails its checks.
 */
#include "packet.h"

#include <cstring>

#include "crc32.h"

namespace korvane::codec {

// Working on single bytes keeps the result independent of the host's byte order and alignment.
uint32_t load_le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

void store_le32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

void write_packet(const Packet& packet, std::span<uint8_t, kPacketSize> out) {
    uint8_t* p = out.data();
    p[0] = kPacketFormat;
    store_le32(p + 1, packet.file_id);
    store_le32(p + 5, packet.container_length);
    store_le32(p + 9, packet.seed);
    store_le32(p + 13, 0);
    std::memcpy(p + 17, packet.block.data(), kBlockSize);
    // The CRC covers the 145 bytes before it, so it has to be written last.
    store_le32(p + 145, crc32(p, 145));
}

std::optional<Packet> parse_packet(std::span<const uint8_t, kPacketSize> in) {
    const uint8_t* p = in.data();
    if (crc32(p, 145) != load_le32(p + 145)) return std::nullopt;
    if (p[0] != kPacketFormat || load_le32(p + 13) != 0) return std::nullopt;
    Packet packet;
    packet.file_id = load_le32(p + 1);
    packet.container_length = load_le32(p + 5);
    packet.seed = load_le32(p + 9);
    if (packet.file_id < 1 || packet.file_id > kMaxFileId) return std::nullopt;
    // The receiver sizes its solver from this length. The lower bound also keeps K at 1 or more,
    // which coefficient_row needs for its seed % k.
    if (packet.container_length < kMinContainer || packet.container_length > kMaxContainer)
        return std::nullopt;
    std::memcpy(packet.block.data(), p + 17, kBlockSize);
    return packet;
}

}  // namespace korvane::codec
