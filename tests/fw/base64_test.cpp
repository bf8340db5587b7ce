/*
 * Checks Base64 encoding and strict decoding, each in a copying and an in-place form that must
 * agree. Known vectors fix the output, round trips cover all byte values and group remainders, and
 * a table of malformed texts fixes the exact error message and offset.
 */
#include "korvane/fw/base64.h"

#include <gtest/gtest.h>

namespace korvane::fw {
namespace {

// RFC 4648 section 10 test vectors.
TEST(Base64, EncodesAndDecodesStandardVectors) {
    const struct {
        const char* plain;
        const char* encoded;
    } cases[] = {{"", ""},
                 {"f", "Zg=="},
                 {"fo", "Zm8="},
                 {"foo", "Zm9v"},
                 {"foob", "Zm9vYg=="},
                 {"fooba", "Zm9vYmE="},
                 {"foobar", "Zm9vYmFy"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.plain);
        EXPECT_EQ(base64_encode(c.plain), c.encoded);
        auto decoded = base64_decode(c.encoded);
        ASSERT_TRUE(decoded) << decoded.error().text();
        EXPECT_EQ(*decoded, c.plain);
        std::string in_place = c.encoded;
        ASSERT_TRUE(base64_decode_in_place(in_place));
        EXPECT_EQ(in_place, c.plain);
    }
}

TEST(Base64, RoundTripsEveryByteValue) {
    std::string bytes;
    for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<char>(i));
    // Here len counts the bytes dropped from the front, leaving 256 down to 251, so each remainder
    // modulo 3 occurs twice.
    for (std::size_t len = 0; len <= 5; ++len) {
        const auto part = bytes.substr(len);
        auto back = base64_decode(base64_encode(part));
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, part);
        std::string in_place = base64_encode(part);
        ASSERT_TRUE(base64_decode_in_place(in_place));
        EXPECT_EQ(in_place, part);
    }
    // The bits of FB FF split into 62, 63 and 60, which covers the two symbols "+" and "/" that
    // differ in the URL alphabet.
    EXPECT_EQ(base64_encode("\xFB\xFF"), "+/8=");
}

// Encoding over the data's own buffer gives the same text as encoding into a new one, for each
// length of the last group.
TEST(Base64, EncodesATailInPlace) {
    std::string bytes;
    // Adding i / 256 shifts the pattern by one in each block of 256, so a group copied from the
    // wrong block would show.
    for (int i = 0; i < 3000; ++i) bytes.push_back(static_cast<char>(i * 7 + i / 256));
    for (std::size_t len : {0, 1, 2, 3, 4, 5, 6, 2998, 2999, 3000}) {
        SCOPED_TRACE(len);
        const std::string data = bytes.substr(0, len);
        // The data sits at the end behind filler that makes up the encoded size. For 4 bytes that
        // is 4 fillers and then the data, 8 in all, so output written from the front does not
        // overtake unread input.
        std::string buffer(base64_encoded_size(len) - len, '?');
        buffer += data;
        base64_encode_tail_in_place(buffer, len);
        EXPECT_EQ(buffer, base64_encode(data));
    }
}

TEST(Base64, RefusesNonCanonicalText) {
    // Each byte string has just one accepted text. In "Zh==" the h stands for 33, binary 100001,
    // and its last four bits belong to no byte, so they must be zero; 104 is the character code of
    // h. Five symbols cannot occur, as the fifth carries only six bits. Offsets count from the
    // start of the whole text.
    const struct {
        const char* name;
        std::string text;
        const char* error;
    } cases[] = {
        {"final line feed", "Zm9v\n", "Invalid symbol 10, offset 4."},
        {"leading blank", " Zm9v", "Invalid symbol 32, offset 0."},
        {"blank inside", "Zm 9v", "Invalid symbol 32, offset 2."},
        {"url alphabet", "Zm-_", "Invalid symbol 45, offset 2."},
        {"padding inside", "QU=I", "Invalid symbol 61, offset 2."},
        {"too much padding", "Zm9v====", "Invalid symbol 61, offset 4."},
        {"missing padding of two", "Zg", "Invalid padding"},
        {"missing padding of one", "Zm8", "Invalid padding"},
        {"short padding", "Zg=", "Invalid padding"},
        {"padding on a full quad", "Zm9v=", "Invalid padding"},
        {"impossible length", "Zm9vY", "Invalid input length: 5"},
        {"non-zero bits, one byte", "Zh==", "Invalid last symbol 104, offset 1."},
        {"non-zero bits, two bytes", "QUJ=", "Invalid last symbol 74, offset 2."},
        {"NUL byte", std::string("Zm9v\0AAA", 8), "Invalid symbol 0, offset 4."},
        // Decoding stops at the first group with a stray byte; a byte outside the alphabet
        // further on is still the one named, also after the text was partly written over.
        {"padding inside, a blank later", "Zm9vZm9vZm9vQU=IZm9v Zm9", "Invalid symbol 32, offset 20."},
        {"blank after many groups", "Zm9vZm9vZm9vZm9vZm9vZm9vZm9v\n", "Invalid symbol 10, offset 28."},
        {"non-zero bits after many groups", "Zm9vZm9vZm9vZm9vZh==", "Invalid last symbol 104, offset 17."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto decoded = base64_decode(c.text);
        ASSERT_FALSE(decoded);
        EXPECT_EQ(decoded.error().text(), c.error);
        // The in-place form must report the same error; what it leaves in the buffer after a
        // failure is not checked.
        std::string in_place = c.text;
        auto written = base64_decode_in_place(in_place);
        ASSERT_FALSE(written);
        EXPECT_EQ(written.error().text(), c.error);
    }
}

}  // namespace
}  // namespace korvane::fw
