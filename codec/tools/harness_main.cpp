// codec_harness: the full seeded distortion sample. Prints, per profile and mode, the
// share of frames decoded and the wrong packets (which must be 0), the frames needed to
// rebuild a 16 KiB file with 20 % of frames dropped, and the native decode time.
//   codec_harness [frames per row] [transfer trials]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <random>
#include <set>
#include <vector>

#include "core/packet.h"
#include "core/receiver.h"
#include "core/scanner.h"
#include "core/transmitter.h"
#include "tools/distortion.h"

namespace {

using namespace korvane::codec;

class StepClock : public Clock {
  public:
    double now_ms() override { return now; }
    double now = 0;
};

Transmitter started(int mode, size_t size, uint32_t seed) {
    Transmitter tx;
    tx.configure(mode);
    const uint8_t name[] = {'h', '.', 'b', 'i', 'n'};
    (void)tx.init(name, -1);
    std::mt19937 rng(seed);
    std::vector<uint8_t> body(size);
    for (auto& b : body) b = static_cast<uint8_t>(rng());
    (void)tx.append(body);
    (void)tx.finish();
    return tx;
}

uint64_t digest(const uint8_t* p) {
    uint64_t h = 0xCBF29CE484222325ull;
    for (size_t i = 0; i < kPacketSize; ++i) h = (h ^ p[i]) * 0x100000001B3ull;
    return h;
}

constexpr int kModes[] = {68, 67, 66, 4};
constexpr const char* kModeNames[] = {"B", "BM", "BU", "4C"};
constexpr tools::Profile kProfiles[] = {tools::Profile::kH0, tools::Profile::kH1,
                                        tools::Profile::kH2, tools::Profile::kH3,
                                        tools::Profile::kLens};
constexpr const char* kProfileNames[] = {"H0", "H1", "H2", "H3", "lens"};
constexpr int kProfileCount = static_cast<int>(std::size(kProfiles));

}  // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::atoi(argv[1]) : 200;
    const int trials = argc > 2 ? std::atoi(argv[2]) : 5;
    std::vector<uint8_t> out(kMaxPacketsPerFrame * kPacketSize);
    std::printf("profile mode  decoded  share   wrong  packets/frame  decode ms (median)\n");
    for (int p = 0; p < kProfileCount; ++p) {
        for (int m = 0; m < 4; ++m) {
            Transmitter tx = started(kModes[m], 200000, 1);
            std::mt19937 rng(static_cast<uint32_t>(1000 * p + m));
            int decoded = 0, wrong = 0, packets = 0;
            std::vector<double> ms;
            for (int f = 0; f < frames; ++f, tx.next_frame()) {
                const auto pic = tools::distort(kProfiles[p], tools::raster_of(tx), rng);
                std::set<uint64_t> sent;
                const auto sp = tx.current_packets();
                for (size_t off = 0; off < sp.size(); off += kPacketSize)
                    sent.insert(digest(sp.data() + off));
                const auto t0 = std::chrono::steady_clock::now();
                const int n = scan_frame(pic.px.data(), pic.w, pic.h, 0, out);
                ms.push_back(
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                        .count());
                decoded += n > 0;
                for (int off = 0; off < n; off += static_cast<int>(kPacketSize)) {
                    ++packets;
                    wrong += sent.count(digest(out.data() + off)) == 0;
                }
            }
            std::sort(ms.begin(), ms.end());
            std::printf("%-7s %-4s  %4d/%-4d %5.1f%%  %5d  %13.2f  %8.2f\n", kProfileNames[p],
                        kModeNames[m], decoded, frames, 100.0 * decoded / frames, wrong,
                        static_cast<double>(packets) / frames, ms[ms.size() / 2]);
            std::fflush(stdout);
        }
    }
    std::printf(
        "\nframes to rebuild 16 KiB, 20 %% of frames dropped (median of %d trials; systematic pass "
        "in brackets)\n",
        trials);
    for (int p = 0; p < kProfileCount; ++p) {
        for (int m = 0; m < 4; ++m) {
            std::vector<int> needed;
            int pass = 0;
            for (int t = 0; t < trials; ++t) {
                Transmitter tx = started(kModes[m], 16384, 50 + static_cast<uint32_t>(t));
                pass = static_cast<int>((block_count(14 + 5 + 16384) +
                                         layout(mode_from_number(kModes[m])).packets - 1) /
                                        layout(mode_from_number(kModes[m])).packets);
                StepClock clock;
                Receiver rx(clock);
                std::mt19937 rng(static_cast<uint32_t>(7000 + 100 * p + 10 * m + t)),
                    drop(static_cast<uint32_t>(t));
                int f = 0;
                bool done = false;
                for (; f < 20 * pass + 100 && !done; ++f, tx.next_frame()) {
                    clock.now += 1000.0 / 12;
                    if (drop() % 5 == 0) continue;
                    const auto pic = tools::distort(kProfiles[p], tools::raster_of(tx), rng);
                    const int n = scan_frame(pic.px.data(), pic.w, pic.h, kModes[m], out);
                    if (n > 0 &&
                        rx.feed(std::span<const uint8_t>(out.data(), static_cast<size_t>(n))) > 0)
                        done = true;
                }
                needed.push_back(done ? f : -1);
            }
            std::sort(needed.begin(), needed.end());
            std::printf("%-7s %-4s  %5d  [%d]\n", kProfileNames[p], kModeNames[m],
                        needed[needed.size() / 2], pass);
            std::fflush(stdout);
        }
    }
    return 0;
}
