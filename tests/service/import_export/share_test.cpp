/*
 * Checks the share format in both directions. Selected entries become a compact JSON payload, then
 * one zstd frame, then optionally ciphertext, then Base64, and decoding removes these layers in
 * reverse. The helpers build the layers by hand, so a test can damage one and leave the others
 * intact, and the error tables tie a failure to its message. Limits are tried with streamed frames
 * that unpack to far more than their own length. The last fixture exchanges texts with the base64
 * and zstd command-line tools and needs both to be installed.
 */
#include "service/import_export/share.h"

#include <gtest/gtest.h>
#include <zstd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "korvane/fw/base64.h"
#include "korvane/fw/strict_json.h"
#include "support/core_test.h"
#include "util/crypto.h"

namespace korvane {
namespace {

using nlohmann::json;

// A share text of `payload` built layer by layer: one zstd frame, encrypted when a password is
// given, then Base64.
std::string share_text(const std::string& payload,
                       const std::optional<std::string>& password = {}) {
    // The order of the layers matters: decoding undoes Base64, then the encryption, then the
    // compression, so encrypting before compressing would give a text it cannot read.
    std::string bytes = *zstd_compress_frame(payload);
    if (password) bytes = *encrypt_bytes(bytes, *password);
    return fw::base64_encode(bytes);
}

// A level-1 frame of `size` copies of `byte`, streamed from a small buffer so that a bomb
// costs no memory to build. No content size is declared; `window_log` 0 keeps the default.
std::string streamed_frame(std::size_t size, char byte = '\0', int window_log = 0) {
    ZSTD_CCtx* ctx = ZSTD_createCCtx();
    ZSTD_CCtx_setParameter(ctx, ZSTD_c_compressionLevel, 1);
    // The value is a power of two: 27 announces a window of 128 MiB. That is how a payload of two
    // bytes can be refused for the memory its decoder would have to reserve.
    ZSTD_CCtx_setParameter(ctx, ZSTD_c_windowLog, window_log);
    // One MiB of the repeated byte, reused as input in each round, so the memory for input stays
    // the same for every size.
    const std::string chunk(std::size_t{1} << 20, byte);
    std::string out(ZSTD_CStreamOutSize(), '\0');
    std::string frame;
    // Runs the encoder once and moves what it wrote to the frame, so the output buffer can be
    // filled from position 0 again next time. With ZSTD_e_end the result is the number of bytes
    // still to be flushed, and 0 means that the frame is complete.
    const auto step = [&](ZSTD_inBuffer& in, ZSTD_EndDirective mode) {
        ZSTD_outBuffer dst{out.data(), out.size(), 0};
        const std::size_t pending = ZSTD_compressStream2(ctx, &dst, &in, mode);
        frame.append(out.data(), dst.pos);
        return pending;
    };
    // A size of 2.5 MiB is fed as 1 MiB, 1 MiB and 0.5 MiB. The inner loop repeats because one
    // call need not consume the whole chunk.
    for (std::size_t left = size; left > 0;) {
        ZSTD_inBuffer in{chunk.data(), std::min(left, chunk.size()), 0};
        left -= in.size;
        while (in.pos < in.size) step(in, ZSTD_e_continue);
    }
    ZSTD_inBuffer none{nullptr, 0, 0};
    // Ending can take several rounds when the output buffer fills up. Without this loop the frame
    // would lack its end and read as truncated.
    while (step(none, ZSTD_e_end) != 0) {
    }
    ZSTD_freeCCtx(ctx);
    return frame;
}

// Unwraps a decode that has to succeed. After a failure it returns a JSON null, whose size is 0,
// so a caller that asserts the size first stops there.
json decoded_entries(const fw::Result<json>& decoded) {
    EXPECT_TRUE(decoded.ok()) << decoded.error().text();
    if (!decoded.ok()) return nullptr;
    EXPECT_EQ(decoded->at("success"), true);
    return decoded->at("passwords");
}

// A partial check: the length, two of the hyphens, and the version digit, which is the first
// character of the third group and so sits at index 14. The length is tested first because the
// indexing depends on it.
bool is_uuid_v4(const json& id) {
    if (!id.is_string()) return false;
    const std::string& text = id.get_ref<const std::string&>();
    return text.size() == 36 && text[8] == '-' && text[14] == '4' && text[23] == '-';
}

TEST(ShareZstd, RoundTripsThroughOneLevel19Frame) {
    std::string varied;
    // The remainders run from 0 to 10006 and mostly have four digits, which makes roughly 780,000
    // characters. The largest product, 199999 * 7919, is about 1.58 billion and still fits a
    // 32-bit int.
    for (int i = 0; i < 200000; ++i) varied += std::to_string(i * 7919 % 10007);
    const struct {
        const char* name;
        std::string payload;
    } cases[] = {
        {"empty", ""},
        {"short json", R"({"count":0,"entries":[],"generatedAt":"x","version":"1.0"})"},
        {"non-ascii", "密码本 \xF0\x9F\x94\x91"},
        {"about a megabyte", varied},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto frame = zstd_compress_frame(c.payload);
        ASSERT_TRUE(frame.ok());
        ASSERT_GE(frame.value().size(), 4u);
        // These four bytes are the magic number that opens a zstd frame.
        EXPECT_EQ(frame.value().substr(0, 4), std::string("\x28\xB5\x2F\xFD", 4));
        // The frame header has to declare the payload size. For the empty payload that is a real
        // 0, which zstd keeps distinct from "unknown".
        EXPECT_EQ(ZSTD_getFrameContentSize(frame.value().data(), frame.value().size()),
                  c.payload.size());
        auto back = zstd_decompress_bounded(frame.value());
        ASSERT_TRUE(back.ok()) << back.error().text();
        EXPECT_EQ(back.value(), c.payload);
    }
}

TEST(ShareZstd, AcceptsPayloadOfExactlyTheLimit) {
    // The limit is inclusive: this size passes, and one byte more is refused in the next test. The
    // streamed frame declares no size, so the limit cannot be judged from its header.
    auto back = zstd_decompress_bounded(streamed_frame(kShareLimitBytes, 'a'));
    ASSERT_TRUE(back.ok()) << back.error().text();
    EXPECT_EQ(back.value().size(), kShareLimitBytes);
}

TEST(ShareZstd, RefusesBrokenOrOversizedInput) {
    const std::string good = *zstd_compress_frame(R"([{"id":"a"}])");
    // The limit applies to the sum over the frames: half of it plus half and one byte is refused,
    // although neither frame is too large alone. Bytes after a complete frame are not ignored:
    // "xx" gives the same error as input that is not zstd, and the first six bytes of a second
    // frame count as truncated.
    const struct {
        const char* name;
        std::string input;
        std::string error;
    } cases[] = {
        {"empty input", "", "decompression_failed: no zstd frame in empty input"},
        {"not zstd", "[{\"id\":\"a\"}]", "decompression_failed: Unknown frame descriptor"},
        {"truncated frame", good.substr(0, good.size() - 3),
         "decompression_failed: zstd frame is truncated"},
        {"truncated second frame", good + good.substr(0, 6),
         "decompression_failed: zstd frame is truncated"},
        {"trailing garbage", good + "xx", "decompression_failed: Unknown frame descriptor"},
        {"bomb one byte over", streamed_frame(kShareLimitBytes + 1),
         "decompression_failed: decompressed payload exceeds the 64 MiB limit"},
        {"bomb in two frames",
         streamed_frame(kShareLimitBytes / 2) + streamed_frame(kShareLimitBytes / 2 + 1),
         "decompression_failed: decompressed payload exceeds the 64 MiB limit"},
        {"window beyond the limit", streamed_frame(2, ' ', 27),
         "decompression_failed: Frame requires too much memory for decoding"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto back = zstd_decompress_bounded(c.input);
        ASSERT_FALSE(back.ok());
        // The whole text is compared. What follows the prefix is in part zstd's own wording, such
        // as "Unknown frame descriptor", so a change of wording in the library would show up here.
        EXPECT_EQ(back.error().text(), c.error);
    }
}

TEST(ShareSelection, KeepsStoredOrderAndOnlyStringIds) {
    // Four of these records cannot be selected: a numeric id, an "_id" alone, a null id, and a
    // value that is not an object. They have to be passed over without an exception.
    const json stored = json::array({
        {{"id", "a"}, {"website", "one"}},
        {{"id", 7}, {"website", "numeric id"}},
        {{"_id", "b"}, {"website", "only _id"}},
        {{"id", nullptr}},
        "not an object",
        {{"id", "b"}, {"website", "two"}},
        {{"id", "c"}, {"website", "three"}},
    });
    // The ids act as a set and the stored list sets the order, so {"c","a"} gives "one" and then
    // "three", and a repeated "c" selects its entry once. "b" finds the entry whose "id" is "b",
    // not the earlier one with "b" in "_id".
    const struct {
        const char* name;
        std::vector<std::string> ids;
        std::vector<std::string> websites;
    } cases[] = {
        {"reverse order keeps stored order", {"c", "a"}, {"one", "three"}},
        {"number id is not its text", {"7"}, {}},
        {"_id is never looked at", {"b"}, {"two"}},
        {"repeats and unknown ids", {"c", "c", "zzz", "c"}, {"three"}},
        {"nothing matches", {"x"}, {}},
        {"empty list", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> websites;
        for (const auto& entry : filter_records_by_ids(stored, c.ids)) {
            websites.push_back(entry.at("website").get<std::string>());
        }
        EXPECT_EQ(websites, c.websites);
    }
}

TEST(ShareReply, UnencryptedTextIsBase64OfOneFrameOfTheCompactPayload) {
    const json entries = json::array({{{"id", "a"}, {"website", "例子"}, {"z", 1}}});
    // A share password of white space alone counts as none: the flag is false, and the zstd magic
    // directly under the Base64 shows that no encryption layer was added.
    auto reply = build_share_reply(entries, "  \t ");
    ASSERT_TRUE(reply.ok()) << reply.error().text();
    EXPECT_EQ(reply->at("meta"), (json{{"count", 1}, {"sharePasswordSet", false}}));
    EXPECT_EQ(reply->at("success"), true);
    // Exactly meta, success and encrypted; the text travels under "encrypted" even when no
    // password was set.
    EXPECT_EQ(reply->size(), 3u);

    auto frame = fw::base64_decode(reply->at("encrypted").get<std::string>());
    ASSERT_TRUE(frame.ok());
    EXPECT_EQ(frame->substr(0, 4), std::string("\x28\xB5\x2F\xFD", 4));
    auto text = zstd_decompress_bounded(*frame);
    ASSERT_TRUE(text.ok());
    // generatedAt changes from run to run, so the payload is compared up to it and after it. The
    // keys are in sorted order, and the website is written as plain UTF-8 and not as escapes.
    EXPECT_TRUE(text->starts_with(
        R"({"count":1,"entries":[{"id":"a","website":"例子","z":1}],"generatedAt":")"))
        << *text;
    EXPECT_TRUE(text->ends_with(R"(+00:00","version":"1.0"})")) << *text;
}

TEST(ShareReply, TrimmedSharePasswordEncryptsWithFreshSaltEachTime) {
    const json entries = json::array({{{"id", "a"}}});
    auto first = build_share_reply(entries, " abc ");
    auto second = build_share_reply(entries, " abc ");
    ASSERT_TRUE(first.ok() && second.ok());
    EXPECT_EQ(first->at("meta").at("sharePasswordSet"), true);
    const std::string text = first->at("encrypted").get<std::string>();
    EXPECT_NE(text, second->at("encrypted").get<std::string>());

    // Building trims " abc " to "abc", but decoding takes the password as given. So the trimmed
    // form opens the text and the untrimmed one below is refused as a wrong password.
    EXPECT_EQ(decoded_entries(decode_share_payload(text, true, "abc")).at(0).at("id"), "a");
    auto untrimmed = decode_share_payload(text, true, " abc ");
    ASSERT_FALSE(untrimmed.ok());
    EXPECT_EQ(untrimmed.error().text(), "share_password_incorrect_or_data_corrupted");
}

TEST(ShareDecode, AcceptsWhatTheSenderCanSend) {
    const std::string plain = share_text(R"({"count":1,"entries":[{"id":"a"}]})");
    // Decryption takes both the flag and a password that is not empty; with one of them missing,
    // the text is read as unencrypted and a given password is ignored. White space around the text
    // is dropped, and the payload may be a bare array as well as an object with "entries".
    const struct {
        const char* name;
        std::string text;
        bool password_set;
        std::optional<std::string> password;
    } cases[] = {
        {"plain", plain, false, std::nullopt},
        {"surrounding white space", " \n" + plain + "\r\n\t", false, std::nullopt},
        {"flag set without password", plain, true, std::nullopt},
        {"flag set with empty password", plain, true, ""},
        {"password given without flag", plain, false, "ignored"},
        {"bare array", share_text(R"([{"id":"a"}])"), false, std::nullopt},
        {"encrypted", share_text(R"({"entries":[{"id":"a"}]})", "pw"), true, "pw"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const json entries =
            decoded_entries(decode_share_payload(c.text, c.password_set, c.password));
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].at("id"), "a");
    }
}

TEST(ShareDecode, NormalisesEntriesAndGivesMissingIdsFreshOnes) {
    // The payload claims a count of 9 and another version while holding seven entries; decoding
    // goes by the entries themselves.
    const std::string text = share_text(
        R"({"count":9,"version":"0","entries":[{"website":"a"},{"id":"","_id":"x"},{"id":""},5,)"
        R"({"id":7},{"id":null,"_id":"y"},{"id":"k","type":"totp","createdAt":"c","updatedAt":"u"}]})");
    const json entries = decoded_entries(decode_share_payload(text, false, std::nullopt));
    ASSERT_EQ(entries.size(), 7u);

    EXPECT_EQ(entries[0].at("website"), "a");
    EXPECT_TRUE(is_uuid_v4(entries[0].at("id")));
    EXPECT_EQ(entries[0].at("type"), "password");
    EXPECT_EQ(entries[0].at("dataType"), "password");
    EXPECT_TRUE(entries[0].at("createdAt").get<std::string>().ends_with("+00:00"));
    // When both times are missing they are filled with the same value, so a new entry does not
    // look as if it had been edited later.
    EXPECT_EQ(entries[0].at("createdAt"), entries[0].at("updatedAt"));

    // An empty "id" stays as it is when "_id" holds a text, and so does the null one in entry 5; a
    // fresh id is for entries that have neither.
    EXPECT_EQ(entries[1].at("id"), "");
    EXPECT_EQ(entries[1].at("_id"), "x");
    EXPECT_TRUE(is_uuid_v4(entries[2].at("id")));
    EXPECT_NE(entries[2].at("id"), entries[0].at("id"));
    EXPECT_TRUE(is_uuid_v4(entries[3].at("id")));
    // The bare number 5 becomes an object with just the filled-in members: id, type, dataType,
    // createdAt and updatedAt.
    EXPECT_EQ(entries[3].size(), 5u) << entries[3];
    // A number does not count as an id, so 7 is replaced.
    EXPECT_TRUE(is_uuid_v4(entries[4].at("id")));
    EXPECT_EQ(entries[5].at("id"), nullptr);
    // Members that are present are kept, and the missing dataType follows the entry's own type,
    // "totp", instead of the default "password".
    EXPECT_EQ(entries[6], (json{{"id", "k"},
                                {"type", "totp"},
                                {"dataType", "totp"},
                                {"createdAt", "c"},
                                {"updatedAt", "u"}}));
}

TEST(ShareDecode, RefusesBadTextsWithTheirOwnError) {
    // The case that removes the padding needs this text to end in '='. That depends on the length
    // of the frame: if a changed payload made it divisible by three, there would be no padding to
    // cut.
    const std::string plain = share_text(R"({"entries":[]})");
    const std::string sealed = share_text(R"({"entries":[]})", "pw");
    // The brackets are balanced, so depth is the sole reason for refusal; the error points at
    // column 128, the innermost opening bracket.
    std::string deep = std::string(128, '[') + std::string(128, ']');
    // The prefix of an error names the layer that refused the text. An encrypted text without flag
    // or password skips decryption and fails one layer later, because ciphertext is not a zstd
    // frame. The text over the cap is well-formed Base64 and is refused for its length alone.
    const struct {
        const char* name;
        std::string text;
        bool password_set;
        std::optional<std::string> password;
        // Positions count from the start of the layer concerned: symbol 10 at offset 8 is the
        // inserted line feed, and 123 is '{'. In the UTF-8 case the bracket and the quote come
        // first, so the bad byte has index 2; 0xC3 opens a two-byte sequence that 0x28 cannot
        // continue.
        std::string error;
    } cases[] = {
        {"padding removed", plain.substr(0, plain.find('=')), false, std::nullopt,
         "base64_decode_failed: Invalid padding"},
        {"line break inside", plain.substr(0, 8) + "\n" + plain.substr(8), false, std::nullopt,
         "base64_decode_failed: Invalid symbol 10, offset 8."},
        {"not Base64", "{\"entries\":[]}", false, std::nullopt,
         "base64_decode_failed: Invalid symbol 123, offset 0."},
        {"encrypted but flag clear", sealed, false, "pw",
         "decompression_failed: Unknown frame descriptor"},
        {"encrypted, flag set, no password", sealed, true, std::nullopt,
         "decompression_failed: Unknown frame descriptor"},
        {"wrong password", sealed, true, "wrong", "share_password_incorrect_or_data_corrupted"},
        {"password not trimmed here", sealed, true, " pw",
         "share_password_incorrect_or_data_corrupted"},
        {"plain text opened with a password", plain, true, "pw",
         "share_password_incorrect_or_data_corrupted"},
        {"truncated frame", fw::base64_encode(fw::base64_decode(plain)->substr(0, 10)), false,
         std::nullopt, "decompression_failed: zstd frame is truncated"},
        {"empty text", "  ", false, std::nullopt,
         "decompression_failed: no zstd frame in empty input"},
        {"text over the cap", std::string(kShareLimitBytes + 4, 'A'), false, std::nullopt,
         "decompression_failed: share text exceeds the 64 MiB limit"},
        {"bomb", fw::base64_encode(streamed_frame(kShareLimitBytes + 1, ' ')), false, std::nullopt,
         "decompression_failed: decompressed payload exceeds the 64 MiB limit"},
        {"not UTF-8", share_text("[\"\xC3\x28\"]"), false, std::nullopt,
         "utf8_decode_failed: invalid utf-8 sequence of 1 bytes from index 2"},
        {"not JSON", share_text("entries"), false, std::nullopt,
         "payload_parse_failed: syntax error while parsing value - invalid literal at line 1 "
         "column 1"},
        {"128 levels", share_text(deep), false, std::nullopt,
         "payload_parse_failed: recursion limit exceeded at line 1 column 128"},
        {"entries null", share_text(R"({"entries":null})"), false, std::nullopt,
         "entries_parse_failed: invalid type: null, expected a sequence"},
        {"object without entries", share_text(R"({"count":0})"), false, std::nullopt,
         "entries_parse_failed: invalid type: map, expected a sequence"},
        {"bare string", share_text(R"("x")"), false, std::nullopt,
         "entries_parse_failed: invalid type: string, expected a sequence"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto decoded = decode_share_payload(c.text, c.password_set, c.password);
        ASSERT_FALSE(decoded.ok());
        EXPECT_EQ(decoded.error().text(), c.error);
    }
}

// The share text checked against tools we did not write: Debian's base64 and zstd.
class ShareTextTools : public ::testing::Test {
  protected:
    // The stream is a temporary, so the file is flushed and closed at the end of the statement and
    // a command run next sees all its bytes.
    void write(const std::string& name, const std::string& bytes) {
        std::ofstream(dir_.path() / name, std::ios::binary) << bytes;
    }
    // A file that does not exist reads as an empty text without an error, so the command that
    // makes it is checked first.
    std::string read(const std::string& name) {
        std::ifstream in(dir_.path() / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // Runs the line inside the temporary folder; 0 means success. For a pipeline the shell reports
    // the status of its last command, not of those before it.
    int sh(const std::string& line) {
        return std::system(("cd '" + dir_.path().string() + "' && " + line).c_str());
    }

    // gtest builds a new fixture object for each test, so the tests do not see each other's files.
    testing::TempFolder dir_;
};

TEST_F(ShareTextTools, OurTextDecodesWithBase64AndZstd) {
    // No password here, because the zstd tool could not read an encrypted text.
    auto reply = build_share_reply(json::array({{{"id", "a"}, {"website", "é"}}}), std::nullopt);
    ASSERT_TRUE(reply.ok());
    write("share.txt", reply->at("encrypted").get<std::string>());
    ASSERT_EQ(sh("base64 -d share.txt > share.zst && zstd -q -d -c share.zst > share.json"), 0);
    auto payload = fw::parse_strict_json(read("share.json"));
    ASSERT_TRUE(payload.ok());
    EXPECT_EQ(payload->at("count"), 1);
    EXPECT_EQ(payload->at("version"), "1.0");
    EXPECT_EQ(payload->at("entries"), (json::array({{{"id", "a"}, {"website", "é"}}})));
}

TEST_F(ShareTextTools, DecodesTextsTheToolsMade) {
    // The JSON is cut between two entries, so neither half parses alone. With two frames the
    // decoder has to join their output before it parses.
    write("a.json", R"({"entries":[{"id":"a"},)");
    write("b.json", R"({"id":"b"}]})");
    // Read from a pipe, zstd cannot declare the content size in the frame header.
    ASSERT_EQ(sh("zstd -q -c < a.json > a.zst && zstd -q -19 -c < b.json > b.zst && "
                 "cat a.zst b.zst | base64 -w 0 > two-frames.txt && "
                 "cat a.json b.json | zstd -q -c | base64 -w 0 > one-frame.txt"),
              0);
    const std::string a = read("a.zst");
    // Confirms the setup: with a declared size in the header, the decoding of frames of unknown
    // size would go untested here.
    ASSERT_EQ(ZSTD_getFrameContentSize(a.data(), a.size()), ZSTD_CONTENTSIZE_UNKNOWN);

    for (const char* file : {"one-frame.txt", "two-frames.txt"}) {
        SCOPED_TRACE(file);
        const json entries = decoded_entries(decode_share_payload(read(file), false, std::nullopt));
        ASSERT_EQ(entries.size(), 2u);
        EXPECT_EQ(entries[0].at("id"), "a");
        EXPECT_EQ(entries[1].at("id"), "b");
    }
}

}  // namespace
}  // namespace korvane
