// The seeded distortion harness: share of frames decoded per profile and mode, zero
// wrong packets in every row, torn and blended frames, and pictures with no symbol.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/packet.h"
#include "core/receiver.h"
#include "core/scanner.h"
#include "core/transmitter.h"
#include "test_support.h"
#include "tools/distortion.h"

namespace korvane::codec {
namespace {

using testing::bytes_of;
using testing::seeded_bytes;

Transmitter started(int mode, size_t size, uint32_t seed) {
    Transmitter tx;
    tx.configure(mode);
    EXPECT_EQ(tx.init(bytes_of("harness.bin"), -1), 0);
    EXPECT_EQ(tx.append(seeded_bytes(size, seed)), 0);
    EXPECT_GE(tx.finish(), 1);
    return tx;
}

using testing::PacketSet;
using testing::packets_of;

// Packets the decoder returned that no frame in `sent` carried.
int wrong_packets(std::span<const uint8_t> got, const PacketSet& sent) {
    int wrong = 0;
    for (size_t off = 0; off < got.size(); off += kPacketSize)
        wrong += sent.count(testing::packet_digest(got.data() + off)) == 0;
    return wrong;
}

struct Row {
    tools::Profile profile;
    const char* profile_name;
    int mode;
    double minimum;  // share of frames with at least one packet
};

// CTest runs a small seeded sample; codec_harness runs the full one for the figures.
constexpr int kFramesPerRow = 12;

TEST(Harness, RasterOfIsTheCurrentFrameAtItsLayoutSize) {
    for (int mode : {68, 67, 66, 4}) {
        SCOPED_TRACE(mode);
        Transmitter tx = started(mode, 4000, 7);
        tx.next_frame();
        const tools::Image raster = tools::raster_of(tx);
        EXPECT_GT(raster.w, 0);
        EXPECT_GT(raster.h, 0);
        EXPECT_EQ(raster.px.size(), static_cast<size_t>(raster.w) * raster.h * 4);
        EXPECT_EQ(raster.px, *tx.render());
    }
}

TEST(Harness, ProfileAndModeTableDecodesItsShareWithZeroWrongPackets) {
    // The lens rows: a single homography through the marks misses the bowed cells by up to
    // half a cell, and without the pilot correction mesh B and BU read next to nothing.
    // H2 and H3 are pictures at the capture's own size (a desktop, a 1280 x 720 camera with
    // the symbol at 30-90 % of its height); the dense modes lose the smallest shots.
    const Row rows[] = {
        {tools::Profile::kH0, "H0", 68, 1.0},     {tools::Profile::kH0, "H0", 67, 1.0},
        {tools::Profile::kH0, "H0", 66, 1.0},     {tools::Profile::kH0, "H0", 4, 1.0},
        {tools::Profile::kH1, "H1", 68, 0.99},    {tools::Profile::kH1, "H1", 67, 0.99},
        {tools::Profile::kH1, "H1", 66, 0.99},    {tools::Profile::kH1, "H1", 4, 0.99},
        {tools::Profile::kH2, "H2", 68, 0.9},     {tools::Profile::kH2, "H2", 67, 0.9},
        {tools::Profile::kH2, "H2", 66, 0.9},     {tools::Profile::kH2, "H2", 4, 0.95},
        {tools::Profile::kH3, "H3", 68, 0.65},    {tools::Profile::kH3, "H3", 67, 0.5},
        {tools::Profile::kH3, "H3", 66, 0.6},     {tools::Profile::kH3, "H3", 4, 0.85},
        {tools::Profile::kLens, "lens", 68, 0.8}, {tools::Profile::kLens, "lens", 67, 0.5},
        {tools::Profile::kLens, "lens", 66, 0.8}, {tools::Profile::kLens, "lens", 4, 1.0},
    };
    std::vector<uint8_t> out(kMaxPacketsPerFrame * kPacketSize);
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.profile_name) + " mode " + std::to_string(row.mode));
        Transmitter tx = started(row.mode, 40000, 3);
        std::mt19937 rng(static_cast<uint32_t>(row.mode * 100 + static_cast<int>(row.profile)));
        int decoded = 0, wrong = 0;
        for (int f = 0; f < kFramesPerRow; ++f, tx.next_frame()) {
            const auto pic = tools::distort(row.profile, tools::raster_of(tx), rng);
            const int n = scan_frame(pic.px.data(), pic.w, pic.h, 0, out);
            ASSERT_GE(n, 0);
            decoded += n > 0;
            wrong += wrong_packets(std::span<const uint8_t>(out.data(), static_cast<size_t>(n)),
                                   packets_of(tx));
        }
        EXPECT_EQ(wrong, 0);
        EXPECT_GE(decoded, static_cast<int>(std::ceil(row.minimum * kFramesPerRow)))
            << decoded << " of " << kFramesPerRow;
    }
}

// Camera shots at 1280 x 720, read at that size, past the cliffs the decoder used to fall
// off: colours pulled together by crosstalk or lost saturation, and strong perspective.
TEST(Harness, CameraShotsPastTheColourAndPerspectiveCliffsDecode) {
    struct Shot {
        const char* name;
        double crosstalk, saturation, yaw, pitch;
    };
    // Before the colour map, crosstalk 0.30 read 7 % of B's packets; before the alignment
    // candidates were scored, 30 degrees of yaw lost half of B's frames and 40 all of BU's.
    const Shot shots[] = {
        {"crosstalk 0.30", 0.30, 1, 2, -2},   {"saturation 0.35", 0, 0.35, -2, 2},
        {"yaw 30", 0, 1, 30, 0},              {"yaw -40", 0, 1, -40, 0},
        {"pitch 35", 0, 1, 0, 35},            {"yaw 25 pitch -25", 0, 1, 25, -25},
    };
    constexpr int kShotsPerRow = 4;
    std::vector<uint8_t> out(kMaxPacketsPerFrame * kPacketSize);
    for (const auto& shot : shots) {
        for (int mode : {68, 67, 66, 4}) {
            SCOPED_TRACE(std::string(shot.name) + " mode " + std::to_string(mode));
            Transmitter tx = started(mode, 40000, 4);
            std::mt19937 rng(static_cast<uint32_t>(mode));
            int sent = 0, got = 0, wrong = 0;
            for (int f = 0; f < kShotsPerRow; ++f, tx.next_frame()) {
                tools::CameraShot s;
                s.height_share = 0.6;
                s.crosstalk = shot.crosstalk;
                s.saturation = shot.saturation;
                s.yaw = shot.yaw;
                s.pitch = shot.pitch;
                s.roll = 2.0 * f - 4;
                s.noise = 2;
                s.jpeg = 90;
                const auto pic = tools::camera_shot(tools::raster_of(tx), s, rng);
                const int n = scan_frame(pic.px.data(), pic.w, pic.h, 0, out);
                ASSERT_GE(n, 0);
                sent += layout(mode_from_number(mode)).packets;
                got += n / static_cast<int>(kPacketSize);
                wrong += wrong_packets(std::span<const uint8_t>(out.data(), static_cast<size_t>(n)),
                                       packets_of(tx));
            }
            EXPECT_EQ(wrong, 0);
            // Three of the four shots at least; codec_harness measures the shares over many.
            EXPECT_GE(got, static_cast<int>(std::ceil(0.75 * sent))) << got << " of " << sent;
        }
    }
}

TEST(Harness, BlendedAndTornFramesNeverYieldAWrongPacket) {
    std::vector<uint8_t> out(kMaxPacketsPerFrame * kPacketSize);
    const int modes[] = {68, 67, 66, 4};
    for (int mode : modes) {
        SCOPED_TRACE(mode);
        Transmitter tx = started(mode, 40000, 5);
        std::mt19937 rng(static_cast<uint32_t>(mode));
        for (int f = 0; f < 6; ++f) {
            const auto sent_a = packets_of(tx);
            const auto a = tools::distort(tools::Profile::kH0, tools::raster_of(tx), rng);
            tx.next_frame();
            auto sent = packets_of(tx);
            sent.insert(sent_a.begin(), sent_a.end());
            const auto b = tools::distort(tools::Profile::kH0, tools::raster_of(tx), rng);
            const tools::Image mixed[] = {tools::blend(a, b), tools::tear(a, b, 100 + 60 * f)};
            for (const auto& pic : mixed) {
                const int n = scan_frame(pic.px.data(), pic.w, pic.h, 0, out);
                ASSERT_GE(n, 0);
                EXPECT_EQ(wrong_packets(
                              std::span<const uint8_t>(out.data(), static_cast<size_t>(n)), sent),
                          0);
            }
        }
    }
}

TEST(Harness, PicturesWithoutASymbolGiveNothing) {
    std::vector<uint8_t> out(kMaxPacketsPerFrame * kPacketSize);
    std::mt19937 rng(9);
    const char* kinds[] = {"noise", "text", "photo"};
    for (int kind = 0; kind < 3; ++kind) {
        SCOPED_TRACE(kinds[kind]);
        for (int i = 0; i < 4; ++i) {
            const auto pic = tools::no_symbol(kind, rng);
            EXPECT_EQ(scan_frame(pic.px.data(), pic.w, pic.h, 0, out), 0);
        }
    }
    const std::vector<uint8_t> flat(16 * 16 * 4, 255);
    EXPECT_EQ(scan_frame(flat.data(), 16, 16, 0, out), 0);
    EXPECT_EQ(scan_frame(flat.data(), 15, 16, 0, out), 0);
}

TEST(Harness, CameraStreamWithDroppedFramesRebuildsTheFileInTime) {
    // File -> frames -> camera distortion -> 30 % of frames dropped -> decoder.
    const size_t size = 16384;
    Transmitter tx = started(4, size, 21);
    const uint32_t k = block_count(static_cast<uint32_t>(14 + 11 + size));
    const int budget = static_cast<int>(1.2 * k / layout(Mode::k4C).packets / 0.7 + 5);
    testing::FakeClock clock;
    Receiver rx(clock);
    std::mt19937 rng(77), drop(78);
    std::vector<uint8_t> out(kMaxPacketsPerFrame * kPacketSize);
    int32_t id = 0;
    int frames = 0;
    for (; frames < budget && id <= 0; ++frames, tx.next_frame()) {
        clock.now += 1000.0 / 12;
        if (drop() % 10 < 3) continue;
        const auto pic = tools::distort(tools::Profile::kH3, tools::raster_of(tx), rng);
        const int n = scan_frame(pic.px.data(), pic.w, pic.h, 4, out);
        if (n > 0) id = rx.feed(std::span<const uint8_t>(out.data(), static_cast<size_t>(n)));
    }
    ASSERT_GT(id, 0) << "not complete within " << budget << " frames";
    std::vector<uint8_t> body, chunk(65536);
    for (int got; (got = rx.read(id, chunk)) > 0;)
        body.insert(body.end(), chunk.begin(), chunk.begin() + got);
    EXPECT_EQ(body, seeded_bytes(size, 21));
}

}  // namespace
}  // namespace korvane::codec
