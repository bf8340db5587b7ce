// CRC-32, Reed-Solomon and the format word against published values and round trips, and
// the correction mesh against hand-worked interpolation.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "core/crc32.h"
#include "core/geometry.h"
#include "core/packet.h"
#include "core/reed_solomon.h"
#include "core/symbol.h"
#include "test_support.h"

namespace korvane::codec {
namespace {

using testing::bytes_of;

TEST(Crc32, MatchesPublishedCheckValues) {
    struct Case {
        std::string text;
        uint32_t crc;
    };
    // The check value of "123456789" is the one every CRC-32/ISO-HDLC catalogue lists.
    const Case cases[] = {{"", 0},
                          {"123456789", 0xCBF43926u},
                          {"The quick brown fox jumps over the lazy dog", 0x414FA339u}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto b = bytes_of(c.text);
        EXPECT_EQ(crc32(b.data(), b.size()), c.crc);
        // Continuing from a prefix gives the same result as one pass.
        const size_t half = b.size() / 2;
        EXPECT_EQ(crc32(b.data() + half, b.size() - half, crc32(b.data(), half)), c.crc);
    }
}

TEST(ReedSolomon, ParityMatchesTheQrCodeHelloWorldExample) {
    // ISO/IEC 18004 uses the same field (0x11D) and generator roots alpha^0...; version
    // 1-M "HELLO WORLD" has these data and error-correction codewords.
    const std::vector<uint8_t> data = {32, 91, 11,  120, 209, 114, 220, 77,
                                       67, 64, 236, 17,  236, 17,  236, 17};
    const std::vector<uint8_t> expected = {196, 35, 39, 119, 235, 215, 231, 226, 93, 23};
    std::vector<uint8_t> parity(10);
    rs_encode(data, parity);
    EXPECT_EQ(parity, expected);
}

struct RsCase {
    int n, k, errors, erasures;
};

std::vector<uint8_t> encoded(int n, int k, std::mt19937& rng) {
    std::vector<uint8_t> word(static_cast<size_t>(n));
    for (int i = 0; i < k; ++i) word[static_cast<size_t>(i)] = static_cast<uint8_t>(rng());
    rs_encode(std::span<const uint8_t>(word.data(), static_cast<size_t>(k)),
              std::span<uint8_t>(word.data() + k, static_cast<size_t>(n - k)));
    return word;
}

// Damages `errors` random positions and `erasures` further ones (listed), never
// leaving a damaged byte equal to the original.
std::vector<int> damage(std::vector<uint8_t>& word, int errors, int erasures, std::mt19937& rng) {
    std::vector<int> pos(word.size());
    std::iota(pos.begin(), pos.end(), 0);
    std::shuffle(pos.begin(), pos.end(), rng);
    for (int i = 0; i < errors + erasures; ++i)
        word[static_cast<size_t>(pos[static_cast<size_t>(i)])] ^=
            static_cast<uint8_t>(1 + rng() % 255);
    return {pos.begin() + errors, pos.begin() + errors + erasures};
}

TEST(ReedSolomon, RecoversWheneverTwiceErrorsPlusErasuresFitTheParity) {
    const RsCase cases[] = {
        {255, 149, 0, 0},   {255, 149, 53, 0}, {255, 149, 0, 106}, {255, 149, 20, 66},
        {255, 149, 1, 104}, {221, 149, 36, 0}, {221, 149, 10, 52}, {250, 149, 50, 1},
        {160, 149, 5, 1},   {26, 16, 5, 0},    {26, 16, 0, 10},    {20, 10, 2, 6},
    };
    std::mt19937 rng(42);
    for (const auto& c : cases) {
        SCOPED_TRACE("n=" + std::to_string(c.n) + " k=" + std::to_string(c.k) +
                     " e=" + std::to_string(c.errors) + " s=" + std::to_string(c.erasures));
        ASSERT_LE(2 * c.errors + c.erasures, c.n - c.k);
        for (int trial = 0; trial < 20; ++trial) {
            const auto original = encoded(c.n, c.k, rng);
            auto word = original;
            const auto erased = damage(word, c.errors, c.erasures, rng);
            ASSERT_GE(rs_decode(word, c.n - c.k, erased), 0);
            ASSERT_EQ(word, original);
        }
    }
}

TEST(ReedSolomon, BeyondCapacityNeverYieldsAnAcceptedWrongPacket) {
    // Past the bound the decoder may fail or land on another codeword; the packet CRC
    // must then reject it.
    const int n = 221, k = static_cast<int>(kPacketSize);
    std::mt19937 rng(7);
    int failures = 0;
    for (int trial = 0; trial < 300; ++trial) {
        const auto payload = testing::seeded_bytes(kBlockSize, static_cast<uint32_t>(trial));
        Packet p;
        p.file_id = 77;
        p.container_length = 4000;
        p.seed = static_cast<uint32_t>(trial);
        std::copy(payload.begin(), payload.end(), p.block.begin());
        std::vector<uint8_t> word(static_cast<size_t>(n));
        write_packet(p, std::span<uint8_t, kPacketSize>(word.data(), kPacketSize));
        rs_encode(std::span<const uint8_t>(word.data(), kPacketSize),
                  std::span<uint8_t>(word.data() + k, static_cast<size_t>(n - k)));
        const auto original = word;
        const int errors = (n - k) / 2 + 1 + trial % 30;
        damage(word, errors, 0, rng);
        if (rs_decode(word, n - k, {}) < 0) {
            ++failures;
            continue;
        }
        const auto parsed =
            parse_packet(std::span<const uint8_t, kPacketSize>(word.data(), kPacketSize));
        if (parsed) {
            EXPECT_TRUE(std::equal(word.begin(), word.begin() + k, original.begin()))
                << "trial " << trial;
        }
    }
    EXPECT_GT(failures, 0);
}

TEST(ReedSolomon, RejectsMoreErasuresThanParityAndLeavesTheWordAlone) {
    std::mt19937 rng(3);
    auto word = encoded(30, 20, rng);
    word[0] ^= 1;
    const auto before = word;
    std::vector<int> erasures(11);
    std::iota(erasures.begin(), erasures.end(), 0);
    EXPECT_EQ(rs_decode(word, 10, erasures), -1);
    EXPECT_EQ(word, before);
    const int out_of_range[] = {30};
    EXPECT_EQ(rs_decode(word, 10, out_of_range), -1);
}

TEST(FormatWord, EqualsTheQrFormatInformationForTheSameFiveBits) {
    // Same BCH(15,5) code and mask as QR's format information; our five bits (mode,
    // version 0, reserved 0) line up with QR's level bits followed by mask 000.
    struct Case {
        Mode mode;
        uint16_t word;
    };
    const Case cases[] = {
        {Mode::k4C, 0x5412}, {Mode::kBU, 0x77C4}, {Mode::kBM, 0x1689}, {Mode::kB, 0x355F}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        EXPECT_EQ(format_word(c.mode), c.word);
    }
}

TEST(CorrectionMesh, InterpolatesBetweenNodesAndHoldsTheEdgeBeyondThem) {
    // Nodes at x 3.5, 9.5, 15.5 and y 3.5, 9.5, as on a pilot grid.
    CorrectionMesh mesh;
    mesh.reset(3, 2, 3.5, 6);
    mesh.node(0, 1) = {0.3, 0};
    mesh.node(0, 2) = {0.3, -0.6};
    mesh.node(1, 0) = {0, 0.6};
    mesh.node(1, 1) = {0.3, 0.6};
    mesh.node(1, 2) = {-0.3, 0};
    struct Case {
        const char* name;
        double x, y;
        Point want;
    };
    const Case cases[] = {
        {"on a node", 9.5, 9.5, {0.3, 0.6}},
        {"halfway along a row of nodes", 6.5, 3.5, {0.15, 0}},
        {"middle of four nodes", 12.5, 6.5, {0.15, 0}},
        {"a quarter into a square", 5, 5, {0.075, 0.15}},
        {"before the first node", 0, 0, {0, 0}},
        {"left of the grid between two rows", 0, 6.5, {0, 0.3}},
        {"beyond the last node", 30, 30, {-0.3, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Point got = mesh.at(c.x, c.y);
        EXPECT_NEAR(got.x, c.want.x, 1e-9);
        EXPECT_NEAR(got.y, c.want.y, 1e-9);
    }
    // A reset clears what was measured, and a single node holds everywhere.
    mesh.reset(3, 2, 3.5, 6);
    EXPECT_EQ(mesh.at(9.5, 9.5).y, 0);
    mesh.reset(1, 1, 3.5, 6);
    mesh.node(0, 0) = {0.2, -0.1};
    EXPECT_EQ(mesh.at(40, -5).x, 0.2);
    EXPECT_EQ(mesh.at(40, -5).y, -0.1);
}

}  // namespace
}  // namespace korvane::codec
