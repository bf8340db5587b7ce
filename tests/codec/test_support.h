// Helpers shared by the codec tests: a fake clock, seeded bytes, packet streams.
#pragma once

#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/container.h"
#include "core/fountain.h"
#include "core/packet.h"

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

}  // namespace korvane::codec::testing
