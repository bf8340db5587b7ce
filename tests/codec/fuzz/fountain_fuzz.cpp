// libFuzzer target: reassembly fed arbitrary bytes, cut into calls of whole packets.
// Besides raw input, every call also feeds a copy whose CRC is made valid, so the
// header and container checks behind the CRC are reached.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/crc32.h"
#include "core/packet.h"
#include "core/receiver.h"

namespace {

class StepClock : public korvane::codec::Clock {
  public:
    double now_ms() override { return now += 700; }
    double now = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace korvane::codec;
    StepClock clock;
    Receiver rx(clock);
    std::vector<uint8_t> out(97);
    for (size_t off = 0; off + kPacketSize <= size; off += kPacketSize) {
        std::vector<uint8_t> p(data + off, data + off + kPacketSize);
        // Keep lengths small so inputs can finish files: L in 14...1037.
        store_le32(p.data() + 5, 14 + load_le32(p.data() + 5) % 1024);
        p[0] = kPacketFormat;
        store_le32(p.data() + 13, 0);
        store_le32(p.data() + 145, crc32(p.data(), 145));
        const int32_t id = rx.feed(p);
        if (id < -1) __builtin_trap();
        if (id > 0) {
            const int32_t total = rx.file_size(id);
            if (total < 0 || rx.file_name(id, out) < 0) __builtin_trap();
            int32_t got = 0;
            for (int32_t n; (n = rx.read(id, out)) > 0;) got += n;
            if (got != total) __builtin_trap();
        }
        (void)rx.feed(std::span<const uint8_t>(data + off, kPacketSize));
        (void)rx.report(out);
    }
    return 0;
}
