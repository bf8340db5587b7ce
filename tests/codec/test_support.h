// Helpers shared by the codec tests: a fake clock, seeded bytes, packet streams.
#pragma once

#include <cstdint>
#include <random>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/container.h"
#include "core/fountain.h"
#include "core/packet.h"
#include "core/transmitter.h"

namespace korvane::codec::testing {

class FakeClock : public Clock {
  public:
    double now_ms() override { return now; }
    double now = 1000;
};

inline std::vector<uint8_t> seeded_bytes(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> v(n);
    for (auto& b : v) b = static_cast<uint8_t>(rng());
    return v;
}

inline std::span<const uint8_t> bytes_of(const std::string& s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// The 149 bytes of packet `seed` of `container` under file id `id`.
inline std::vector<uint8_t> packet_bytes(std::span<const uint8_t> container, uint32_t id,
                                         uint32_t seed) {
    Packet p;
    p.file_id = id;
    p.container_length = static_cast<uint32_t>(container.size());
    p.seed = seed;
    fountain_block(container, id, seed, p.block);
    std::vector<uint8_t> out(kPacketSize);
    write_packet(p, std::span<uint8_t, kPacketSize>(out.data(), kPacketSize));
    return out;
}

// Packets are compared by a 64-bit FNV-1a digest of their 149 bytes.
inline uint64_t packet_digest(const uint8_t* p) {
    uint64_t h = 0xCBF29CE484222325ull;
    for (size_t i = 0; i < kPacketSize; ++i) h = (h ^ p[i]) * 0x100000001B3ull;
    return h;
}

using PacketSet = std::set<uint64_t>;

// The digests of the packets the transmitter's current frame carries.
inline PacketSet packets_of(const Transmitter& tx) {
    PacketSet set;
    const auto p = tx.current_packets();
    for (size_t off = 0; off < p.size(); off += kPacketSize) set.insert(packet_digest(p.data() + off));
    return set;
}

}  // namespace korvane::codec::testing
