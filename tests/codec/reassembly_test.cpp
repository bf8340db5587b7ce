// Fountain reassembly, the container and the decoder's bounded state.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "core/container.h"
#include "core/crc32.h"
#include "core/packet.h"
#include "core/receiver.h"
#include "test_support.h"

namespace korvane::codec {
namespace {

using testing::bytes_of;
using testing::FakeClock;
using testing::packet_bytes;
using testing::seeded_bytes;

// Drains a completed file through repeated reads of at most cap bytes. The loop stops on 0 (end of
// file) and on -1 (error) alike, so a failed read shows up only as a short or empty result.
// Reaching the end frees the file in the receiver, so a second call for the same id returns
// nothing. The cap must be above 0, since a read into an empty buffer returns -1.
std::vector<uint8_t> read_all(Receiver& rx, int32_t id, size_t cap) {
    std::vector<uint8_t> out, chunk(cap);
    for (int got; (got = rx.read(id, chunk)) > 0;)
        out.insert(out.end(), chunk.begin(), chunk.begin() + got);
    return out;
}

// The id is stored beside the container and not recomputed, so a test can damage or lengthen the
// container and still send it under the original id.
struct Stream {
    std::vector<uint8_t> container;
    uint32_t id;
};

// The same name, size and seed give the same body, so a test can check received bytes by calling
// seeded_bytes again with the same size and seed.
Stream make_stream(const std::string& name, size_t size, uint32_t seed) {
    const auto body = seeded_bytes(size, seed);
    Stream s{build_container(bytes_of(name), body), 0};
    s.id = automatic_file_id(s.container);
    return s;
}

// Every trial feeds one shuffled, thinned stream until its file completes. Completion itself is
// required each time, while the K + 10 bound is judged over all trials together, because coded
// packets can be linearly dependent by chance.
TEST(Fountain, CompletesWithinKPlusTenPacketsUnderLossReorderAndDuplicates) {
    // The 14 header bytes and the 5-byte name come on top of these sizes. Size 0 gives 19 bytes
    // and one 128-byte block, 127 to 129 give 146 to 148 bytes and two blocks, and 10240 gives
    // 10259 bytes and 81 blocks.
    const size_t sizes[] = {0, 1, 127, 128, 129, 10240};
    const double losses[] = {0.0, 0.3, 0.6};
    int trials = 0, late = 0;
    for (size_t size : sizes) {
        for (double loss : losses) {
            for (uint32_t t = 0; t < 12; ++t) {
                SCOPED_TRACE("size " + std::to_string(size) + " loss " + std::to_string(loss) +
                             " trial " + std::to_string(t));
                const auto s = make_stream("f.bin", size, t * 31 + static_cast<uint32_t>(size));
                // A second file with its own id, so the receiver has to keep the two sets of
                // packets apart.
                const auto other = make_stream("other.bin", 700, t + 999);
                const uint32_t k = block_count(static_cast<uint32_t>(s.container.size()));
                std::mt19937 rng(t * 7919 + static_cast<uint32_t>(size));
                std::vector<uint32_t> seeds;
                // Enough seeds must survive the worst loss. At 0.6 about 40 % remain, roughly 1.2
                // K + 24: for K = 81 that is 303 seeds drawn and about 121 kept, against the 91
                // allowed by K + 10.
                for (uint32_t seed = 0; seed < 3 * k + 60; ++seed)
                    if (std::uniform_real_distribution<double>(0, 1)(rng) >= loss)
                        seeds.push_back(seed);
                // Shuffling mixes the plain blocks (seeds below K) with the coded ones, so the
                // decoder cannot count on getting the systematic pass first.
                std::shuffle(seeds.begin(), seeds.end(), rng);
                FakeClock clock;
                Receiver rx(clock);
                int distinct = 0;
                int32_t done = 0;
                for (size_t i = 0; i < seeds.size() && done == 0; ++i) {
                    // Another file's packets and repeats interleave with the stream.
                    ASSERT_GE(rx.feed(packet_bytes(other.container, other.id, seeds[i] + 1000)), 0);
                    auto p = packet_bytes(s.container, s.id, seeds[i]);
                    if (i % 5 == 0) p.insert(p.end(), p.begin(), p.end());
                    // Counts fresh seeds of this file only; the repeat inside a call and the other
                    // file's packets carry nothing new for it and are left out.
                    ++distinct;
                    const int32_t r = rx.feed(p);
                    ASSERT_GE(r, 0);
                    // A positive result is the id of a completed file, so it is compared with this
                    // stream's id before the loop may end.
                    if (r == static_cast<int32_t>(s.id)) done = r;
                }
                ASSERT_EQ(done, static_cast<int32_t>(s.id));
                ++trials;
                if (distinct > static_cast<int>(k) + 10) ++late;
                EXPECT_EQ(read_all(rx, done, 4096),
                          seeded_bytes(size, t * 31 + static_cast<uint32_t>(size)));
            }
        }
    }
    // At most one trial in a hundred may be late. With 6 sizes, 3 losses and 12 repeats there are
    // 216 trials, so 2 late ones pass (200 <= 216) and 3 fail (300 > 216).
    EXPECT_LE(late * 100, trials) << late << " of " << trials
                                  << " trials needed more than K + 10 packets";
}

TEST(Fountain, LargestFileRebuildsFromCodedPacketsAfterHeavyLoss) {
    const auto s = make_stream("big.bin", kMaxFile, 5);
    const uint32_t k = block_count(static_cast<uint32_t>(s.container.size()));
    // Blocks hold 128 bytes, so 4097 of them cover up to 524416 bytes, including the 21 bytes of
    // header and name that precede the largest body.
    ASSERT_EQ(k, 4097u);
    FakeClock clock;
    Receiver rx(clock);
    std::mt19937 rng(11);
    int32_t done = 0;
    uint32_t fed = 0;
    // 60 % of the systematic pass is lost; coded packets fill the gap.
    for (uint32_t seed = 0; done == 0 && seed < 3 * k; ++seed) {
        // Only seeds below k are thinned. About 1640 plain blocks get through, and the remaining
        // 2460 or so must come from coded seeds, which start at k; the limit of 3 * k leaves ample
        // room for them.
        if (seed < k && rng() % 10 < 6) continue;
        ++fed;
        done = rx.feed(packet_bytes(s.container, s.id, seed));
        ASSERT_GE(done, 0);
    }
    ASSERT_EQ(done, static_cast<int32_t>(s.id));
    // Here the K + 10 bound is strict, at 4107 packets, because the fixed generator seed makes the
    // run repeatable.
    EXPECT_LE(fed, k + 10);
    EXPECT_EQ(rx.file_size(done), static_cast<int32_t>(kMaxFile));
    EXPECT_EQ(read_all(rx, done, 65536), seeded_bytes(kMaxFile, 5));
}

TEST(Receiver, RejectsMalformedInput) {
    const auto s = make_stream("a", 300, 1);
    const auto good = packet_bytes(s.container, s.id, 0);
    // Overwrites one little-endian header field. The CRC sits in the last four bytes and covers
    // the 145 before it, so it has to be recomputed, or the packet would fail on the CRC and the
    // field check under test would not be reached.
    auto with = [&](size_t at, uint32_t value, bool fix_crc) {
        auto p = good;
        store_le32(p.data() + at, value);
        if (fix_crc) store_le32(p.data() + 145, crc32(p.data(), 145));
        return p;
    };
    // The CRC is left stale on purpose here, so this packet tests the CRC check itself.
    auto flipped = good;
    flipped[40] ^= 0x10;
    auto bad_format = good;
    bad_format[0] = 0xA2;
    store_le32(bad_format.data() + 145, crc32(bad_format.data(), 145));
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    // Offsets into the packet: 0 is the format byte, 1 the file id, 5 the container length and 13
    // the flags. Length 13 is one less than the 14 bytes that even an empty file with an empty
    // name needs.
    const Case cases[] = {
        {"empty", {}},
        {"not a multiple of 149", std::vector<uint8_t>(good.begin(), good.end() - 1)},
        {"flipped bit", flipped},
        {"format byte", bad_format},
        {"flags", with(13, 1, true)},
        {"id 0", with(1, 0, true)},
        {"id past the range", with(1, 0x7FFFFFFF, true)},
        {"length 2^30", with(5, 1u << 30, true)},
        {"length over the cap", with(5, kMaxContainer + 1, true)},
        {"length under the header", with(5, 13, true)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new receiver for each case, so state left by one bad packet cannot affect the next.
        FakeClock clock;
        Receiver rx(clock);
        EXPECT_EQ(rx.feed(c.bytes), -1);
        std::vector<uint8_t> report(64);
        // Two bytes are the empty list "[]": a rejected packet must not open a file entry.
        EXPECT_EQ(rx.report(report), 2);
    }
    // A bad packet next to a good one does not fail the call.
    FakeClock clock;
    Receiver rx(clock);
    auto mixed = flipped;
    mixed.insert(mixed.end(), good.begin(), good.end());
    // The result is 0 and not -1 because one packet was accepted; the file stays incomplete, as
    // its 315 bytes need three blocks.
    EXPECT_EQ(rx.feed(mixed), 0);
}

// The container length is fixed by the first packet of an id. The second packet is valid on its
// own, but it announces 1215 bytes where 1015 are held, and mixing the two would combine blocks
// from different layouts.
TEST(Receiver, PacketWithAnotherLengthForAHeldIdIsRejected) {
    const auto s = make_stream("a", 1000, 1);
    FakeClock clock;
    Receiver rx(clock);
    ASSERT_EQ(rx.feed(packet_bytes(s.container, s.id, 0)), 0);
    auto longer = s.container;
    longer.resize(longer.size() + 200);
    EXPECT_EQ(rx.feed(packet_bytes(longer, s.id, 1)), -1);
}

// Returns the report as text. The buffer is generous because report writes nothing useful and
// returns 0 when its text does not fit.
std::string report_of(const Receiver& rx) {
    std::vector<uint8_t> out(1024);
    const int n = rx.report(out);
    return {out.begin(), out.begin() + n};
}

// Progress is rank divided by block count: 7 of 16 blocks gives 0.4375, and 1 of 5 gives 0.2. The
// sizes leave 20 bytes for the 14-byte header and the 1-byte name, so both containers stay within
// 16 and 5 blocks.
TEST(Receiver, ReportsTheProgressOfTheFileThatLastGainedRank) {
    const auto a = make_stream("a", 16 * 128 - 20, 1);  // container of 16 blocks
    const auto b = make_stream("b", 5 * 128 - 20, 2);
    ASSERT_EQ(block_count(static_cast<uint32_t>(a.container.size())), 16u);
    FakeClock clock;
    Receiver rx(clock);
    EXPECT_EQ(report_of(rx), "[]");
    for (uint32_t seed = 0; seed < 7; ++seed)
        ASSERT_EQ(rx.feed(packet_bytes(a.container, a.id, seed)), 0);
    EXPECT_EQ(report_of(rx), "[0.4375]");
    ASSERT_EQ(rx.feed(packet_bytes(b.container, b.id, 0)), 0);
    EXPECT_EQ(report_of(rx), "[0.2]");
    // A duplicate raises no rank, so the report stays with b.
    ASSERT_EQ(rx.feed(packet_bytes(a.container, a.id, 0)), 0);
    EXPECT_EQ(report_of(rx), "[0.2]");
    // "[0.2]" takes five bytes, one more than this buffer holds, so the result is 0 and not a
    // truncated list.
    std::vector<uint8_t> tiny(4);
    EXPECT_EQ(rx.report(tiny), 0);
    for (uint32_t seed = 1; seed < 5; ++seed) rx.feed(packet_bytes(b.container, b.id, seed));
    // File a is still unfinished at 7 of 16, yet the report does not fall back to it: b was the
    // last to gain rank, and b is done.
    EXPECT_EQ(report_of(rx), "[]") << "a complete file is never reported";
}

// Three unfinished files are held at once. The steps of 10 ms give each one a distinct last
// update, which makes the eviction order certain.
TEST(Receiver, FourthFileEvictsTheLeastRecentlyUpdated) {
    FakeClock clock;
    Receiver rx(clock);
    std::vector<Stream> s;
    const char* names[] = {"f0", "f1", "f2", "f3"};
    for (uint32_t i = 0; i < 4; ++i) s.push_back(make_stream(names[i], 500, i));
    for (uint32_t i = 0; i < 3; ++i) {
        clock.now += 10;
        ASSERT_EQ(rx.feed(packet_bytes(s[i].container, s[i].id, 0)), 0);
    }
    clock.now += 10;
    // The last updates are now 40 for file 0, 20 for file 1 and 30 for file 2, so the arrival of
    // file 3 pushes out file 1.
    ASSERT_EQ(rx.feed(packet_bytes(s[0].container, s[0].id, 1)), 0);  // file 1 is now the oldest
    ASSERT_EQ(rx.feed(packet_bytes(s[3].container, s[3].id, 0)), 0);
    const uint32_t k = block_count(static_cast<uint32_t>(s[1].container.size()));
    // File 1 starts over: its first packet is gone, so one pass of the rest is not enough.
    int32_t done = 0;
    // Feeding file 1 again needs a slot too, and takes it from file 2, the oldest at 30. File 0
    // therefore survives for the last check. The four seeds 1 to 4 give rank 4 of the 5 blocks
    // needed.
    for (uint32_t seed = 1; seed < k; ++seed)
        done = rx.feed(packet_bytes(s[1].container, s[1].id, seed));
    EXPECT_EQ(done, 0);
    // File 0 kept its two packets.
    for (uint32_t seed = 2; seed < k; ++seed)
        done = rx.feed(packet_bytes(s[0].container, s[0].id, seed));
    EXPECT_EQ(done, static_cast<int32_t>(s[0].id));
}

TEST(Receiver, IdleFileIsDroppedAfterThirtySeconds) {
    const auto s = make_stream("a", 500, 3);
    const uint32_t k = block_count(static_cast<uint32_t>(s.container.size()));
    FakeClock clock;
    Receiver rx(clock);
    ASSERT_EQ(rx.feed(packet_bytes(s.container, s.id, 0)), 0);
    // One millisecond past the limit, so the next feed must discard the packet already held. Seeds
    // 1 to 4 then leave the file one block short, and sending seed 0 again completes it.
    clock.now += kIdleMs + 1;
    int32_t done = 0;
    for (uint32_t seed = 1; seed < k; ++seed) done = rx.feed(packet_bytes(s.container, s.id, seed));
    EXPECT_EQ(done, 0);
    EXPECT_EQ(rx.feed(packet_bytes(s.container, s.id, 0)), static_cast<int32_t>(s.id));
}

TEST(Receiver, CompletedFileIsIgnoredUntilIdleThenReceivedAgain) {
    const auto s = make_stream("again.txt", 300, 4);
    const uint32_t k = block_count(static_cast<uint32_t>(s.container.size()));
    FakeClock clock;
    Receiver rx(clock);
    int32_t done = 0;
    for (uint32_t seed = 0; seed < k; ++seed) done = rx.feed(packet_bytes(s.container, s.id, seed));
    ASSERT_EQ(done, static_cast<int32_t>(s.id));
    // The looping sender keeps showing it: ignored, not reported, never completed again.
    for (int round = 0; round < 3; ++round) {
        // Each round stays just under the limit, but three rounds together go well past it. The
        // file remains ignored only because every repeated packet restarts its idle time.
        clock.now += kIdleMs - 1;
        for (uint32_t seed = 0; seed < k; ++seed)
            EXPECT_EQ(rx.feed(packet_bytes(s.container, s.id, seed)), 0);
        EXPECT_EQ(report_of(rx), "[]");
    }
    // Now nothing has arrived for longer than the limit, so the record of completion lapses and
    // the same id is collected from the start.
    clock.now += kIdleMs + 1;
    for (uint32_t seed = 0; seed < k; ++seed) done = rx.feed(packet_bytes(s.container, s.id, seed));
    EXPECT_EQ(done, static_cast<int32_t>(s.id));
}

// Each container (25 and 35 bytes) fits one block, so a single packet completes it. feed can
// return only one id per call; the second is kept and comes out of the next call, even though that
// call carries just a repeat of the finished file.
TEST(Receiver, TwoFilesCompletingInOneCallAreReturnedOneByOne) {
    const auto a = make_stream("a", 10, 1), b = make_stream("b", 20, 2);
    FakeClock clock;
    Receiver rx(clock);
    auto both = packet_bytes(a.container, a.id, 0);
    const auto pb = packet_bytes(b.container, b.id, 0);
    both.insert(both.end(), pb.begin(), pb.end());
    EXPECT_EQ(rx.feed(both), static_cast<int32_t>(a.id));
    EXPECT_EQ(rx.feed(packet_bytes(a.container, a.id, 0)), static_cast<int32_t>(b.id));
    EXPECT_EQ(read_all(rx, static_cast<int32_t>(b.id), 7), seeded_bytes(20, 2));
}

TEST(Receiver, ContainerThatDoesNotCheckIsDroppedAndRebuilt) {
    auto s = make_stream("bad", 400, 9);
    // The id was taken before the damage, and the packets are cut from the damaged container with
    // valid CRCs of their own. The fault therefore surfaces only when the rebuilt container is
    // parsed.
    s.container[s.container.size() - 1] ^= 0x55;  // body no longer matches its CRC
    const uint32_t k = block_count(static_cast<uint32_t>(s.container.size()));
    FakeClock clock;
    Receiver rx(clock);
    // Each pass delivers all four blocks. A container that fails its check gives 0, as an
    // incomplete file does, and not -1, because the packets themselves were accepted.
    for (int pass = 0; pass < 2; ++pass)
        for (uint32_t seed = 0; seed < k; ++seed)
            EXPECT_EQ(rx.feed(packet_bytes(s.container, s.id, seed)), 0);
    EXPECT_EQ(rx.file_size(static_cast<int32_t>(s.id)), -1);
}

TEST(Receiver, HandsBackNameAndBytesInPiecesThenForgetsTheFile) {
    const std::string name = "保险库-导出.korvane";  // 3-byte characters
    const auto s = make_stream(name, 1000, 6);
    const uint32_t k = block_count(static_cast<uint32_t>(s.container.size()));
    FakeClock clock;
    Receiver rx(clock);
    int32_t id = 0;
    for (uint32_t seed = 0; seed < k; ++seed) id = rx.feed(packet_bytes(s.container, s.id, seed));
    ASSERT_GT(id, 0);
    EXPECT_EQ(rx.file_size(id), 1000);
    std::vector<uint8_t> buf(1024);
    // The length is counted in UTF-8 bytes, 24 here, not in characters.
    ASSERT_EQ(rx.file_name(id, buf), static_cast<int32_t>(name.size()));
    EXPECT_EQ(std::string(buf.begin(), buf.begin() + static_cast<long>(name.size())), name);
    std::vector<uint8_t> cut(4);  // the second character does not fit whole
    // A short buffer gets the name cut at a character boundary: 3 of its 4 bytes are used, so the
    // caller never receives half a character.
    ASSERT_EQ(rx.file_name(id, cut), 3);
    // An empty buffer is an error and not a 0, which would look like the end of the file. The call
    // consumes nothing, as the full read that follows shows.
    EXPECT_EQ(rx.read(id, {}), -1);
    EXPECT_EQ(read_all(rx, id, 7), seeded_bytes(1000, 6));
    EXPECT_EQ(rx.read(id, buf), -1) << "the end frees the file";
    EXPECT_EQ(rx.file_size(id), -1);
    EXPECT_EQ(rx.file_name(12345, buf), -1);
}

TEST(Container, AcceptsGoodNames) {
    const std::string names[] = {"", "vault.korvane", "密码库.korvane", std::string(255, 'n'),
                                 "emoji \xF0\x9F\x94\x91"};
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        const auto body = seeded_bytes(50, 1);
        const auto c = build_container(bytes_of(name), body);
        // The size is exact: 14 fixed bytes plus name and body, so this body is stored at its full
        // length.
        EXPECT_EQ(c.size(), 14 + name.size() + 50);
        const auto view = parse_container(c);
        ASSERT_TRUE(view);
        EXPECT_EQ(std::string(view->name.begin(), view->name.end()), name);
        EXPECT_TRUE(std::equal(view->body.begin(), view->body.end(), body.begin(), body.end()));
    }
}

TEST(Container, RejectsDamage) {
    const auto good = build_container(bytes_of("ok.txt"), seeded_bytes(40, 2));
    // Works on a copy, so each case differs from the good container by a single byte.
    auto mutate = [&](size_t at, uint8_t value) {
        auto c = good;
        c[at] = value;
        return c;
    };
    auto bad_name = build_container(bytes_of("ok.txt"), seeded_bytes(40, 2));
    // Byte 7 falls inside the six-byte name, and 0xFF occurs in no valid UTF-8 sequence.
    bad_name[7] = 0xFF;
    auto nul_name = build_container(bytes_of("ok.txt"), seeded_bytes(40, 2));
    // NUL is valid UTF-8, so it needs a rule of its own in the name check.
    nul_name[7] = 0;
    auto short_one = good;
    short_one.pop_back();
    auto trailing = good;
    // The extra byte is non-zero on purpose; zero bytes after the body are accepted, as the padded
    // container at the end of this test shows.
    trailing.push_back(1);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"magic", mutate(0, 'X')},
        {"method 1 over a stored body", mutate(4, 1)},
        {"method 2", mutate(4, 2)},
        {"name not UTF-8", bad_name},
        {"name with NUL", nul_name},
        {"body CRC", mutate(good.size() - 1, good.back() ^ 1)},
        {"truncated", short_one},
        {"non-zero tail", trailing},
        {"size over the cap", mutate(12 + 6 + 3, 0x7F)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(parse_container(c.bytes));
    }
    auto padded = good;
    padded.resize(good.size() + 30, 0);
    EXPECT_TRUE(parse_container(padded)) << "zero padding of the last block is allowed";
}

TEST(Container, NameValidation) {
    struct Case {
        const char* name;
        std::string bytes;
        bool valid;
    };
    // "\xC0\xAF" is '/' spelled in two bytes instead of one, "\xED\xA0\x80" is U+D800,
    // "\xF4\x90\x80\x80" is U+110000, one past the last code point, and "\xE4\xB8" lacks its third
    // byte. The NUL case passes its length explicitly, since a plain literal would end at "a" and
    // be valid.
    const Case cases[] = {
        {"ascii", "a.txt", true},
        {"two-byte", "\xC3\xA9", true},
        {"four-byte", "\xF0\x9F\x94\x91", true},
        {"lone continuation", "\x80", false},
        {"overlong slash", "\xC0\xAF", false},
        {"surrogate", "\xED\xA0\x80", false},
        {"past U+10FFFF", "\xF4\x90\x80\x80", false},
        {"cut short", "\xE4\xB8", false},
        {"NUL", std::string("a\0b", 3), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(is_valid_name(bytes_of(c.bytes)), c.valid);
    }
}

}  // namespace
}  // namespace korvane::codec
