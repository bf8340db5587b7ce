// The container's method 1: a canonical Base64 run inside the file travels as the bytes it
// encodes, and the receiver hands back the original text byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/container.h"
#include "core/packet.h"
#include "core/receiver.h"
#include "core/transmitter.h"
#include "test_support.h"

namespace korvane::codec {
namespace {

using testing::bytes_of;
using testing::FakeClock;
using testing::packet_bytes;
using testing::seeded_bytes;

// Standard Base64 with "=" padding, written here independently of the codec's own.
std::string base64(const std::vector<uint8_t>& bytes) {
    static const char* abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const size_t n = std::min<size_t>(3, bytes.size() - i);
        uint32_t v = 0;
        // Missing bytes of the last group count as zero, which leaves the unused bits clear and so
        // makes the padded text canonical.
        for (size_t k = 0; k < 3; ++k) v = v << 8 | (k < n ? bytes[i + k] : 0);
        // A group of n bytes gives n + 1 characters and pads the rest: one left-over byte yields
        // two characters and "==". The shifts are 18, 12, 6 and 0.
        for (size_t k = 0; k < 4; ++k) out += k <= n ? abc[v >> (18 - 6 * k) & 63] : '=';
    }
    return out;
}

// A share reply as the sending page serialises it.
std::string share_reply(const std::string& text) {
    // The text before the run, {"encrypted":", is 14 characters long. The damage test below relies
    // on that offset, so a change here must be carried over there.
    return R"({"encrypted":")" + text + R"(","meta":{"count":100,"sharePasswordSet":true},"success":true})";
}

std::string with_line_breaks(const std::string& text) {
    std::string out;
    // Ends every line with CR LF, the last one too, as Base64 in mail does.
    for (size_t i = 0; i < text.size(); i += 76) out += text.substr(i, 76) + "\r\n";
    return out;
}

std::string url_alphabet(std::string text) {
    std::replace(text.begin(), text.end(), '+', '-');
    std::replace(text.begin(), text.end(), '/', '_');
    return text;
}

// 3000 bytes are 1000 full groups, hence 4000 characters and 1000 bytes to save. Several offsets
// and counts below depend on these sizes.
const std::string kCanonical = base64(seeded_bytes(3000, 1));  // no padding

// Each case gives a text, the method it must get and the bytes saved. The cases expect a run to be
// carried only if it fills the whole text or stands between two quotes, and only if encoding its
// bytes again gives exactly the same characters.
TEST(ContainerBase64, CarriesCanonicalBase64AsBytesAndOtherTextAsItIs) {
    std::string unused_bits = base64(seeded_bytes(301, 2));  // "xx==": low 4 bits of x unused
    // The third character from the end is the last one before "==". Encoding the decoded byte
    // again would put 'A' here instead of 'B', so the sender's text would be lost if it were
    // carried.
    unused_bits[unused_bits.size() - 3] = 'B';               // 'B' = 1: a set unused bit
    std::string stray_pad = kCanonical;
    stray_pad.insert(100, "=");
    struct Case {
        const char* name;
        std::string text;
        ContainerMethod method;
        size_t saved;  // Base64 characters less the bytes they encode
    };
    // The savings follow from the padding: 3001 bytes make 4004 characters, so 1003 are saved, and
    // 3002 bytes make as many, so 1002. With two quoted runs only the longer is carried, hence
    // 1000 and not 1100. "QUJDRA==" would save 4 bytes but cost 8 in extra header fields, so it is
    // stored.
    const Case cases[] = {
        {"whole text, no padding", kCanonical, ContainerMethod::kBase64Bytes, 1000},
        {"whole text, two =", base64(seeded_bytes(3001, 3)), ContainerMethod::kBase64Bytes, 1003},
        {"whole text, one =", base64(seeded_bytes(3002, 4)), ContainerMethod::kBase64Bytes, 1002},
        {"share reply", share_reply(kCanonical), ContainerMethod::kBase64Bytes, 1000},
        {"largest file", base64(seeded_bytes(kMaxFile / 4 * 3, 5)), ContainerMethod::kBase64Bytes,
         kMaxFile / 4},
        {"the longer of two quoted runs",
         "[\"" + base64(seeded_bytes(300, 6)) + "\",\"" + kCanonical + "\"]",
         ContainerMethod::kBase64Bytes, 1000},
        {"missing padding", base64(seeded_bytes(3001, 3)).substr(0, 4002), ContainerMethod::kStored, 0},
        {"missing padding, quoted", share_reply(base64(seeded_bytes(3002, 4)).substr(0, 4003)),
         ContainerMethod::kStored, 0},
        {"line breaks", with_line_breaks(kCanonical), ContainerMethod::kStored, 0},
        {"escaped line breaks, quoted", share_reply("QUJD\\n" + kCanonical), ContainerMethod::kStored, 0},
        {"URL alphabet", url_alphabet(kCanonical), ContainerMethod::kStored, 0},
        {"unused bits set", unused_bits, ContainerMethod::kStored, 0},
        {"= inside", stray_pad, ContainerMethod::kStored, 0},
        {"three =", kCanonical.substr(0, 3997) + "===", ContainerMethod::kStored, 0},
        {"quote on one side only", "\"" + kCanonical, ContainerMethod::kStored, 0},
        {"empty", "", ContainerMethod::kStored, 0},
        {"too short to gain", share_reply("QUJDRA=="), ContainerMethod::kStored, 0},
        {"plain JSON", R"({"count":2,"entries":[]})", ContainerMethod::kStored, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_LE(c.text.size(), kMaxFile);
        const auto container = build_container(bytes_of("vault-1.korvane"), bytes_of(c.text));
        EXPECT_EQ(container[4], static_cast<uint8_t>(c.method));
        // 14 bytes are fixed, 15 are the name "vault-1.korvane", and a carried run adds 8 for its
        // offset and decoded length. For the plain 4000-character text that makes 37 + 4000 - 1000
        // = 3037 bytes.
        const size_t header = 14 + 15 + (c.saved ? 8 : 0);
        EXPECT_EQ(container.size(), header + c.text.size() - c.saved);
        // Whatever the method, parsing must give back the original text, so a caller need not know
        // how it travelled.
        const auto view = parse_container(container);
        ASSERT_TRUE(view);
        EXPECT_EQ(std::string(view->body.begin(), view->body.end()), c.text);
        EXPECT_EQ(std::string(view->name.begin(), view->name.end()), "vault-1.korvane");
    }
}

// Starts from one valid carried container and damages a single thing per case; parsing must refuse
// each one rather than return altered text.
TEST(ContainerBase64, CarriedContainerWithDamageIsRejected) {
    const std::string text = share_reply(kCanonical);
    const auto good = build_container(bytes_of("a"), bytes_of(text));
    // The offsets below exist only in a carried container, so the test stops here if the builder
    // chose to store.
    ASSERT_EQ(good[4], 1);
    // Offsets: name at 6, size at 7, CRC at 11, run offset at 15, decoded length at 19.
    auto field = [&](size_t at, uint32_t value) {
        // Works on a copy, so the damage of one case does not leak into the next.
        auto c = good;
        store_le32(c.data() + at, value);
        return c;
    };
    auto flipped = good;
    // 23 is where the data starts with a one-letter name, 14 skips the text before the run, and
    // 100 lands inside the decoded bytes. All header fields stay valid, so only a check of the
    // content can notice.
    flipped[23 + 14 + 100] ^= 0x01;  // a carried byte re-encodes to other text
    auto cut = good;
    cut.pop_back();
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    // The values sit next to the true ones, offset 14 and length 3000. An offset of size - 3999
    // puts the end of the run one character past the text. Length 3003 would need 4004 characters,
    // while 2999 still gives 4000 and differs only in padding. 0xFFFFFFFF catches 32-bit sums that
    // wrap: plus 4000 it becomes 3999.
    const Case cases[] = {
        {"carried byte", flipped},
        {"run offset moved", field(15, 13)},
        {"run past the end", field(15, static_cast<uint32_t>(text.size()) - 3999)},
        {"run offset huge", field(15, 0xFFFFFFFF)},
        {"decoded length longer", field(19, 3003)},
        {"decoded length shorter", field(19, 2999)},
        {"decoded length zero", field(19, 0)},
        {"decoded length huge", field(19, 0xFFFFFFFF)},
        {"truncated", cut},
        {"unknown method", [&] { auto c = good; c[4] = 2; return c; }()},
        {"stored read as carried",
         [&] {
             // Here the bytes at 15 and 19 are the text itself, which method 1 makes the parser
             // read as offset and length.
             auto c = build_container(bytes_of("a"), bytes_of(text), ContainerMethod::kStored);
             c[4] = 1;
             return c;
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(parse_container(c.bytes));
    }
}

// The bytes the receiver hands back for a stream of `container`'s systematic packets.
std::string receive(const std::vector<uint8_t>& container) {
    FakeClock clock;
    Receiver rx(clock);
    const uint32_t id = automatic_file_id(container);
    int32_t done = 0;
    // Feeds each source block once and in order, so nothing is lost and no further packets should
    // be needed.
    for (uint32_t seed = 0; done == 0 && seed < block_count(static_cast<uint32_t>(container.size())); ++seed)
        done = rx.feed(packet_bytes(container, id, seed));
    // The markers returned on failure cannot equal any expected text, so the caller's comparison
    // fails and shows which step went wrong.
    if (done != static_cast<int32_t>(id)) return "<incomplete>";
    std::string out(static_cast<size_t>(rx.file_size(done)), '\0');
    // Smaller than the files used here, so read has to be called several times and go on where it
    // left off.
    std::vector<uint8_t> chunk(1000);
    size_t at = 0;
    for (int32_t got; (got = rx.read(done, chunk)) > 0; at += static_cast<size_t>(got))
        std::copy_n(chunk.begin(), got, out.begin() + static_cast<long>(at));
    return at == out.size() ? out : "<short>";
}

// The same text goes through the receiver stored and carried, and both must come out alike: the
// receiving side needs no hint about the method.
TEST(ContainerBase64, ReceiverHandsBackTheSentTextFromTodaysAndTheCarriedStream) {
    const std::string text = share_reply(kCanonical);
    const auto stored = build_container(bytes_of("v"), bytes_of(text), ContainerMethod::kStored);
    const auto carried = build_container(bytes_of("v"), bytes_of(text));
    ASSERT_EQ(stored[4], 0);
    ASSERT_EQ(carried[4], 1);
    // The carried form is 992 bytes shorter, 1000 saved less 8 of extra header, which must show as
    // fewer blocks.
    ASSERT_LT(block_count(static_cast<uint32_t>(carried.size())), block_count(static_cast<uint32_t>(stored.size())));
    EXPECT_EQ(receive(stored), text);
    EXPECT_EQ(receive(carried), text);
}

// Runs the real sender against the real receiver without loss. The 7500 bytes become 10000
// characters, so carrying them saves 2500 bytes less the 8 of extra header.
TEST(ContainerBase64, TransmitterSendsTheShareReplyInFewerFramesAndItComesBackWhole) {
    // About the size of a 100-entry share.
    const std::string text = share_reply(base64(seeded_bytes(7500, 7)));
    const std::string file_name = "vault-1.korvane";
    const auto name = bytes_of(file_name);
    const auto stored = build_container(name, bytes_of(text), ContainerMethod::kStored);
    Transmitter tx;
    tx.configure(66);
    ASSERT_EQ(tx.init(name, -1), 0);
    ASSERT_EQ(tx.append(bytes_of(text)), 0);
    const int pass = tx.finish();
    const uint32_t per_frame = static_cast<uint32_t>(tx.current_packets().size() / kPacketSize);
    // Divides rounding up, since a partly filled last frame still counts: 10 blocks at 4 per frame
    // give (10 + 3) / 4 = 3.
    const uint32_t stored_pass = (block_count(static_cast<uint32_t>(stored.size())) + per_frame - 1) / per_frame;
    EXPECT_LT(static_cast<uint32_t>(pass), stored_pass);
    FakeClock clock;
    Receiver rx(clock);
    int32_t done = 0;
    int frames = 0;
    // The limit of 10 frames turns a transfer that never completes into a failed assertion instead
    // of an endless loop.
    while (done <= 0 && frames < 10) {
        // The current frame is fed before moving on; the other order would skip the first one.
        done = rx.feed(tx.current_packets());
        tx.next_frame();
        ++frames;
    }
    ASSERT_GT(done, 0);
    // With nothing lost, the file must be complete exactly at the end of the first pass, neither
    // earlier nor later.
    EXPECT_EQ(frames, pass);
    EXPECT_EQ(rx.file_size(done), static_cast<int32_t>(text.size()));
    // One byte larger than the text, so a read that returned too much would show up in the count.
    std::vector<uint8_t> out(text.size() + 1);
    ASSERT_EQ(rx.read(done, out), static_cast<int32_t>(text.size()));
    EXPECT_EQ(std::string(out.begin(), out.begin() + static_cast<long>(text.size())), text);
}

}  // namespace
}  // namespace korvane::codec
