// Whole-stream round trips: file -> frames -> pictures -> packets -> file.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "core/packet.h"
#include "core/receiver.h"
#include "core/scanner.h"
#include "core/transmitter.h"
#include "tools/distortion.h"

namespace korvane::codec {
namespace {

// Sends seeded random files from a Transmitter, turns its rasters into pictures, scans those back
// into packets and feeds them to a Receiver, then compares the result with what was sent. The
// shared loop in transfer() owns the receiver and its clock, which stands still at 1000, and
// advances the transmitter itself, so a test must have finished its file before calling it. The
// mode hint test stops at the scanner and compares packet bytes directly.
class FakeClock : public Clock {
  public:
    double now_ms() override { return now; }
    double now = 1000;
};

std::vector<uint8_t> random_bytes(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> v(n);
    for (auto& b : v) b = static_cast<uint8_t>(rng());
    return v;
}

// Copies the pixels out of the transmitter, so the picture stays as it is when next_frame() moves
// on. render() gives null until a file is finished, so this may only be called after finish().
tools::Image current_raster(Transmitter& tx) {
    tools::Image img;
    img.w = tx.raster_width();
    img.h = tx.raster_height();
    img.px = *tx.render();
    return img;
}

// Drives a transmitter until the receiver completes, returning the frames used, or -1.
struct Received {
    int frames = -1;
    std::string name;
    std::vector<uint8_t> body;
};

// A frame that keep() refuses is never scanned but still advances the transmitter and still
// counts: completing at f = 2 reports 3 frames even if frame 0 was dropped.
Received transfer(Transmitter& tx, int frame_limit, const std::function<bool(int)>& keep,
                  tools::Profile profile, uint32_t seed) {
    FakeClock clock;
    Receiver rx(clock);
    std::mt19937 rng(seed);
    std::vector<uint8_t> out(kMaxPacketsPerFrame * kPacketSize);
    Received r;
    for (int f = 0; f < frame_limit; ++f, tx.next_frame()) {
        if (!keep(f)) continue;
        const tools::Image pic = tools::distort(profile, current_raster(tx), rng);
        const int n = scan_frame(pic.px.data(), pic.w, pic.h, 0, out);
        // An unreadable picture is treated as a lost frame. The check also keeps a negative result
        // from turning into a huge length in the cast below.
        if (n <= 0) continue;
        // Only the first n bytes belong to this picture; the rest of the buffer may still hold
        // packets from an earlier one.
        const int32_t id = rx.feed(std::span<const uint8_t>(out.data(), static_cast<size_t>(n)));
        if (id > 0) {
            std::vector<uint8_t> name(1024);
            name.resize(static_cast<size_t>(rx.file_name(id, name)));
            r.name.assign(name.begin(), name.end());
            std::vector<uint8_t> chunk(65536);
            // Reads until nothing is left, appending just the bytes received each round, so an
            // empty file leaves the body empty.
            for (int got; (got = rx.read(id, chunk)) > 0;)
                r.body.insert(r.body.end(), chunk.begin(), chunk.begin() + got);
            r.frames = f + 1;
            return r;
        }
    }
    return r;
}

struct ModeCase {
    const char* name;
    int number;
};

constexpr ModeCase kModes[] = {{"B", 68}, {"BM", 67}, {"BU", 66}, {"4C", 4}};

TEST(RoundTrip, EveryModeAndSizeDecodesFromUndistortedFrames) {
    // With the 27-byte name and 14 header bytes, 3000 bytes make 3041, or 24 blocks of 128: two
    // frames at 16 packets each, three in 4C at 8.
    const size_t sizes[] = {0, 1, 127, 128, 129, 3000};
    for (const auto& mode : kModes) {
        for (size_t size : sizes) {
            SCOPED_TRACE(std::string(mode.name) + " size " + std::to_string(size));
            Transmitter tx;
            tx.configure(mode.number);
            const std::string name = "vault-1700000000000.korvane";
            ASSERT_EQ(tx.init({reinterpret_cast<const uint8_t*>(name.data()), name.size()}, -1), 0);
            const auto body = random_bytes(size, static_cast<uint32_t>(size) + 7);
            ASSERT_EQ(tx.append(body), 0);
            const int pass = tx.finish();
            ASSERT_GE(pass, 1);
            // The frame limit equals one pass, so there is no spare frame to make up for an
            // unreadable one.
            const Received r = transfer(
                tx, pass, [](int) { return true; }, tools::Profile::kH0, 1);
            EXPECT_EQ(r.frames, pass) << "one systematic pass suffices without losses";
            EXPECT_EQ(r.name, name);
            EXPECT_EQ(r.body, body);
        }
    }
}

TEST(RoundTrip, LargestFileRoundTripsThroughPictures) {
    Transmitter tx;
    tx.configure(68);
    const std::string name = "largest.bin";
    ASSERT_EQ(tx.init({reinterpret_cast<const uint8_t*>(name.data()), name.size()}, -1), 0);
    const auto body = random_bytes(kMaxFile, 99);
    // Each span is a full 65536 bytes, so kMaxFile has to stay a multiple of that or the last span
    // would run past the body.
    for (size_t at = 0; at < body.size(); at += 65536)
        ASSERT_EQ(tx.append(std::span<const uint8_t>(body.data() + at, 65536)), 0);
    const int pass = tx.finish();
    ASSERT_EQ(pass, 257);  // ceil(4,097 blocks / 16)
    const Received r = transfer(
        tx, pass, [](int) { return true; }, tools::Profile::kH0, 2);
    EXPECT_EQ(r.frames, pass);
    EXPECT_EQ(r.name, name);
    EXPECT_TRUE(r.body == body);
}

TEST(RoundTrip, AnyModeHintDecodesAnyMode) {
    const int hints[] = {0, 68, 67, 66, 4, 12345};
    std::vector<uint8_t> out(kMaxPacketsPerFrame * kPacketSize);
    for (const auto& mode : kModes) {
        Transmitter tx;
        tx.configure(mode.number);
        ASSERT_EQ(tx.init({}, 5), 0);
        ASSERT_EQ(tx.append(random_bytes(2000, 3)), 0);
        ASSERT_GE(tx.finish(), 1);
        std::mt19937 rng(1);
        const tools::Image pic = tools::distort(tools::Profile::kH0, current_raster(tx), rng);
        // The transmitter has not advanced since the picture was made, so these are the packets
        // that picture shows.
        const auto sent = tx.current_packets();
        for (int hint : hints) {
            SCOPED_TRACE(std::string(mode.name) + " hint " + std::to_string(hint));
            ScanInfo info;
            const int n = scan_frame(pic.px.data(), pic.w, pic.h, hint, out, &info);
            EXPECT_EQ(info.mode_number, mode.number);
            ASSERT_EQ(n, static_cast<int>(sent.size()));
            EXPECT_TRUE(std::equal(sent.begin(), sent.end(), out.begin()));
        }
    }
}

}  // namespace
}  // namespace korvane::codec
