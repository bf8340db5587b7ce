// Reading a stream of pictures with FrameScanner: the crop around where the symbol was last
// seen is used when the symbol stays inside it, the whole picture otherwise, and neither
// ever yields a wrong packet or fewer packets than reading each picture on its own.
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <vector>

#include "core/packet.h"
#include "core/scanner.h"
#include "core/transmitter.h"
#include "test_support.h"
#include "tools/distortion.h"

namespace korvane::codec {
namespace {

using testing::bytes_of;
using testing::seeded_bytes;

using testing::packet_digest;
using testing::packets_of;

// One picture of the stream: where the symbol's centre falls (a share of the width), or no
// symbol at all; a picture of another size; or this frame blended with the next one.
struct Shot {
    std::optional<double> cx;
    bool other_size = false;
    bool blended = false;
    bool crop = false;  // expected to be read from the crop
    // The raster itself with its left edge past the picture's: the quiet zone cut, the
    // symbol whole.
    bool at_edge = false;
};

struct Case {
    const char* name;
    std::vector<Shot> shots;
};

const Case kCases[] = {
    {"still", {{0.5}, {0.5, false, false, true}, {0.5, false, false, true}}},
    {"small moves", {{0.5}, {0.53, false, false, true}, {0.49, false, false, true}}},
    {"jump across the picture", {{0.3}, {0.72}, {0.72, false, false, true}}},
    // The symbol moved about as far as the crop's margin: the crop cuts it.
    {"cut by the crop's edge", {{0.5}, {0.66}, {0.66, false, false, true}}},
    {"gone, then back", {{0.5}, {std::nullopt}, {0.5}}},
    {"another picture size", {{0.5}, {0.5, true}, {0.5, true, false, true}}},
    {"blended frame in place", {{0.5}, {0.5, false, true}, {0.5}}},
    {"quiet zone cut by the picture's edge",
     {{0.5, false, false, false, true}, {0.5, false, false, true, true}, {0.5, false, false, true, true}}},
};

// The raster drawn 1:1 into a picture of clutter, shifted left by `cut` pixels.
tools::Image raster_at_left_edge(const tools::Image& raster, int cut, std::mt19937& rng) {
    tools::Image pic = tools::clutter(1280, 720, rng);
    const int y0 = (pic.h - raster.h) / 2;
    for (int y = 0; y < raster.h; ++y)
        for (int x = cut; x < raster.w; ++x)
            for (int k = 0; k < 4; ++k)
                pic.px[(static_cast<size_t>(y0 + y) * pic.w + (x - cut)) * 4 + static_cast<size_t>(k)] =
                    raster.px[(static_cast<size_t>(y) * raster.w + x) * 4 + static_cast<size_t>(k)];
    return pic;
}

TEST(FrameScanner, CropAroundTheLastSymbolReadsWhatTheWholePictureReads) {
    std::vector<uint8_t> out(kMaxPacketsPerFrame * kPacketSize), alone(out.size());
    for (int mode : {66, 4}) {
        for (const auto& c : kCases) {
            SCOPED_TRACE(::testing::Message() << c.name << ", mode " << mode);
            Transmitter tx;
            tx.configure(mode);
            ASSERT_EQ(tx.init(bytes_of("track.bin"), -1), 0);
            ASSERT_EQ(tx.append(seeded_bytes(60000, 3)), 0);
            ASSERT_GE(tx.finish(), 1);
            std::mt19937 rng(static_cast<uint32_t>(mode));
            FrameScanner scanner;
            for (size_t i = 0; i < c.shots.size(); ++i, tx.next_frame()) {
                SCOPED_TRACE(i);
                const Shot& s = c.shots[i];
                tools::CameraShot shot;
                shot.height_share = 0.45;
                shot.blur = 0.7;
                shot.noise = 2;
                shot.cx = s.cx.value_or(0.5);
                if (s.other_size) {
                    shot.w = 1024;
                    shot.h = 768;
                }
                auto sent = packets_of(tx);
                tools::Image pic;
                if (!s.cx) {
                    pic = tools::clutter(shot.w, shot.h, rng);
                    sent.clear();
                } else if (s.at_edge) {
                    pic = raster_at_left_edge(tools::raster_of(tx), 3, rng);
                } else {
                    pic = tools::camera_shot(tools::raster_of(tx), shot, rng);
                }
                if (s.blended) {
                    tx.next_frame();
                    const auto next = packets_of(tx);
                    sent.insert(next.begin(), next.end());
                    pic = tools::blend(pic, tools::camera_shot(tools::raster_of(tx), shot, rng));
                }
                ScanInfo info;
                const int n = scanner.scan(pic.px.data(), pic.w, pic.h, 0, out, &info);
                ASSERT_GE(n, 0);
                for (int off = 0; off < n; off += static_cast<int>(kPacketSize))
                    EXPECT_EQ(sent.count(packet_digest(out.data() + off)), 1u) << "a wrong packet";
                EXPECT_EQ(info.from_crop, s.crop);
                if (s.blended) continue;
                // Never fewer packets than the picture read whole and on its own.
                const int whole = scan_frame(pic.px.data(), pic.w, pic.h, 0, alone);
                EXPECT_GE(n, whole);
                if (s.cx) {
                    EXPECT_GT(n, 0);
                }
            }
        }
    }
}

}  // namespace
}  // namespace korvane::codec
