// The sending side: file collection rules, frame sequence and the symbol geometry.
#include "core/transmitter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/packet.h"
#include "core/symbol.h"
#include "test_support.h"

namespace korvane::codec {
namespace {

using testing::bytes_of;

// Checks which files a Transmitter accepts, what it keeps showing when a later file is refused,
// which packets each frame carries, and the fixed geometry of each mode. A file goes through init,
// append and finish, and the tests look at the outcome through the file id, the raster and the
// packet seeds. The helper here reads each packet's seed as a little-endian 32-bit value at byte
// 9, which lets frame contents be compared as plain runs of numbers.
std::vector<uint32_t> seeds_of(const Transmitter& tx) {
    const auto packets = tx.current_packets();
    std::vector<uint32_t> seeds;
    for (size_t off = 0; off < packets.size(); off += kPacketSize)
        seeds.push_back(load_le32(packets.data() + off + 9));
    return seeds;
}

TEST(Transmitter, InitRejectsBadNamesAndIds) {
    struct Case {
        const char* name;
        std::string file_name;
        int32_t id;
    };
    // The bad values sit just outside the limits: 256 bytes against an accepted 255, and ids on
    // either side of the range -1 to 0x7FFFFFFE. The name with NUL needs its explicit length, or
    // the string would end after "a".
    const Case cases[] = {
        {"name of 256 bytes", std::string(256, 'a'), -1},
        {"name not UTF-8", "\xFF.bin", -1},
        {"name with NUL", std::string("a\0b", 3), -1},
        {"id -2", "a", -2},
        {"id 0x7FFFFFFF", "a", 0x7FFFFFFF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new transmitter for each case means append and finish can only fail because of this
        // init, not because of state left by another case.
        Transmitter tx;
        EXPECT_EQ(tx.init(bytes_of(c.file_name), c.id), -1);
        EXPECT_EQ(tx.append(bytes_of("x")), -1) << "no file was started";
        EXPECT_EQ(tx.finish(), -1);
    }
    const int32_t good_ids[] = {-1, 0, 1, 0x7FFFFFFE};
    for (int32_t id : good_ids) {
        Transmitter tx;
        ASSERT_EQ(tx.init(bytes_of(std::string(255, 'a')), id), 0);
        // Nothing was appended, so this also shows that an empty file still gives at least one
        // frame.
        ASSERT_GE(tx.finish(), 1);
        // Only a positive id is expected back unchanged; for -1 and 0 the test makes no claim
        // about the resulting id.
        if (id > 0) {
            EXPECT_EQ(tx.file_id(), static_cast<uint32_t>(id));
        }
    }
}

TEST(Transmitter, OversizedFileIsDroppedAndTheShownFileStays) {
    Transmitter tx;
    ASSERT_EQ(tx.init(bytes_of("first"), 0), 0);
    ASSERT_EQ(tx.append(bytes_of("hello")), 0);
    ASSERT_EQ(tx.finish(), 1);
    const uint32_t shown = tx.file_id();
    // Taken as a copy, because the comparison at the end needs the pixels from before the second
    // file was started.
    const std::vector<uint8_t> raster = *tx.render();

    ASSERT_EQ(tx.init(bytes_of("second"), 0), 0);
    const std::vector<uint8_t> chunk(65536, 7);
    // Fills the file to exactly kMaxFile and expects every chunk to be taken: the limit is
    // inclusive, and the single byte that follows is the first one over it.
    for (uint32_t total = 0; total < kMaxFile; total += 65536) ASSERT_EQ(tx.append(chunk), 0);
    EXPECT_EQ(tx.append(bytes_of("x")), -1);
    EXPECT_EQ(tx.append(bytes_of("x")), -1) << "the dropped file takes no more bytes";
    EXPECT_EQ(tx.finish(), -1);
    EXPECT_EQ(tx.file_id(), shown);
    EXPECT_EQ(*tx.render(), raster);
}

TEST(Transmitter, FramesCarryTheSeedSequenceAcrossModeChanges) {
    Transmitter tx;
    EXPECT_EQ(tx.render(), nullptr) << "blank before any file";
    tx.configure(68);
    ASSERT_EQ(tx.init(bytes_of("s"), 0), 0);
    ASSERT_EQ(tx.append(std::vector<uint8_t>(6000, 1)), 0);
    // 14 + 1 + 6000 bytes = 47 blocks, 16 per frame in B.
    ASSERT_EQ(tx.finish(), 3);
    auto run = [](uint32_t from, uint32_t count) {
        std::vector<uint32_t> seeds(count);
        for (uint32_t i = 0; i < count; ++i) seeds[i] = from + i;
        return seeds;
    };
    // Seeds start at 0 and run on without gaps, so frame k in a 16-packet mode starts at 16 * k.
    EXPECT_EQ(seeds_of(tx), run(0, 16));
    const std::vector<uint8_t> first = *tx.render();
    EXPECT_EQ(*tx.render(), first) << "the same frame draws the same image";
    EXPECT_EQ(tx.next_frame(), 1);
    EXPECT_EQ(seeds_of(tx), run(16, 16));
    tx.configure(4);  // eight packets per frame, same file
    // The mode change keeps the starting seed of the current frame and alters only how many
    // follow: 16 to 23 now, so the next frame starts at 24 rather than 32.
    EXPECT_EQ(seeds_of(tx), run(16, 8));
    EXPECT_EQ(tx.raster_width(), 616);
    tx.next_frame();
    EXPECT_EQ(seeds_of(tx), run(24, 8));
    tx.configure(12345);  // unknown numbers mean B
    EXPECT_EQ(tx.mode(), Mode::kB);
}

TEST(Symbol, GeometryFitsTheEngineCanvasInEveryMode) {
    struct Case {
        int number;
        int cols, rows, width, height, packets;
    };
    // The raster's aspect ratios stay those the page's views are laid out for: 1 for B and
    // 4C, 1.415 for BM (1040/736 = 1.413), 1.152 for BU (752/653).
    const Case cases[] = {{68, 96, 96, 600, 600, 16},
                          {67, 112, 78, 580, 410, 16},
                          {66, 102, 88, 636, 552, 16},
                          {4, 84, 84, 616, 616, 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        const Layout& l = layout(mode_from_number(c.number));
        // Converting the number to a mode and back must give the same number; otherwise an
        // unrecognised one would quietly be tested as B.
        EXPECT_EQ(mode_number(l.mode), c.number);
        EXPECT_EQ(l.cols, c.cols);
        EXPECT_EQ(l.rows, c.rows);
        EXPECT_EQ(l.raster_width(), c.width);
        EXPECT_EQ(l.raster_height(), c.height);
        EXPECT_EQ(l.packets, c.packets);
        // Every codeword holds a packet plus parity, and the cells hold every codeword.
        EXPECT_GT(l.codeword_length, static_cast<int>(kPacketSize) + 40);
        // With 149-byte packets the two bounds leave codeword lengths from 190 to 255. The
        // capacity check below compares bits and allows cells to be left over.
        EXPECT_LE(l.codeword_length, 255);
        EXPECT_LE(l.frame_bytes() * 8, static_cast<int>(l.data_cells.size()) * l.bits_per_cell);
    }
}

}  // namespace
}  // namespace korvane::codec
