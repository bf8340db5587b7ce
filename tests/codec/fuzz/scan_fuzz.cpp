// libFuzzer target: the scanner on arbitrary pictures. The first four bytes pick the
// size (16...271 per side) and the mode hint; the rest, repeated, are the RGBA pixels.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/packet.h"
#include "core/scanner.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace korvane::codec;
    if (size < 5) return 0;
    const int w = 16 + data[0], h = 16 + data[1];
    const int hints[] = {0, 4, 66, 67, 68};
    const int hint = hints[data[2] % 5];
    std::vector<uint8_t> img(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < img.size(); ++i) img[i] = data[4 + i % (size - 4)];
    std::vector<uint8_t> out(kMaxPacketsPerFrame * kPacketSize);
    const int n = scan_frame(img.data(), w, h, hint, out);
    if (n < 0 || n % static_cast<int>(kPacketSize) != 0 || n > static_cast<int>(out.size()))
        __builtin_trap();
    return 0;
}
