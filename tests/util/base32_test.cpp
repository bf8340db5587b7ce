/*
 * Checks the Base32 encoder and decoder against published vectors, against each other and against
 * malformed text. The vectors fix the exact symbols, which a round trip alone could not do, since
 * matching mistakes in both directions would cancel out. The refusal cases compare the full error
 * text, so the reason and the reported offset are part of the tested contract.
 */
#include "util/base32.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvane {
namespace {

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

// RFC 4648 section 10.
struct Rfc4648Case {
    const char* plain;
    const char* padded;
    const char* unpadded;
};
// Each symbol carries 5 bits and padding fills the last group to 8 characters: "foobar" is 48
// bits, so 10 symbols and 6 padding signs.
constexpr Rfc4648Case kRfc4648[] = {
    {"", "", ""},
    {"f", "MY======", "MY"},
    {"fo", "MZXQ====", "MZXQ"},
    {"foo", "MZXW6===", "MZXW6"},
    {"foob", "MZXW6YQ=", "MZXW6YQ"},
    {"fooba", "MZXW6YTB", "MZXW6YTB"},
    {"foobar", "MZXW6YTBOI======", "MZXW6YTBOI"},
};

TEST(Base32, EncodesRfc4648VectorsWithoutPadding) {
    for (const auto& c : kRfc4648) {
        SCOPED_TRACE(c.plain);
        EXPECT_EQ(base32_encode_unpadded(bytes_of(c.plain)), c.unpadded);
    }
}

TEST(Base32, DecodesRfc4648VectorsWithOrWithoutPaddingInEitherCase) {
    for (const auto& c : kRfc4648) {
        SCOPED_TRACE(c.padded);
        std::string lower = c.padded;
        // The cast to unsigned char keeps the argument in the range tolower accepts; padding signs
        // pass through unchanged.
        for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        for (const std::string& text : {std::string(c.padded), std::string(c.unpadded), lower}) {
            auto decoded = base32_decode(text);
            ASSERT_TRUE(decoded.ok()) << text << ": " << decoded.error().text();
            EXPECT_EQ(decoded.value(), bytes_of(c.plain)) << text;
        }
    }
}

TEST(Base32, RoundTripsEveryByteValue) {
    std::vector<std::uint8_t> all(256);
    // Values descend from 255, so even the one-byte case has its high bits set. Only the 256-byte
    // case covers every value.
    for (int i = 0; i < 256; ++i) all[i] = static_cast<std::uint8_t>(255 - i);
    // 20 bytes fill whole 5-byte groups and encode to 32 symbols; 19 and 21 sit on either side and
    // give 31 and 34.
    for (std::size_t len : {1u, 19u, 20u, 21u, 256u}) {
        std::vector<std::uint8_t> part(all.begin(), all.begin() + len);
        auto decoded = base32_decode(base32_encode_unpadded(part));
        ASSERT_TRUE(decoded.ok());
        EXPECT_EQ(decoded.value(), part) << len;
    }
}

TEST(Base32, RefusesTextNoEncoderMakes) {
    struct Case {
        const char* text;
        const char* error;
    };
    // Symbol counts that leave 1, 3 or 6 after whole groups of 8 match no whole number of bytes,
    // hence the refusal of 9. Padding must complete a partial group exactly, so a full group
    // followed by 8 signs fails too.
    const Case cases[] = {
        {"MZXW1", "invalid Base32 character at offset 4"},  // digits 0, 1, 8, 9 are not symbols
        {"8ZXW6", "invalid Base32 character at offset 0"},
        {"MZ+W6", "invalid Base32 character at offset 2"},
        {"MZXW6 ", "invalid Base32 character at offset 5"},  // no trimming
        {" MZXW6", "invalid Base32 character at offset 0"},
        {"MY=A====", "invalid Base32 character at offset 2"},  // padding only at the end
        {"M", "invalid Base32 length 1"},
        {"MZX", "invalid Base32 length 3"},
        {"MZXW6Y", "invalid Base32 length 6"},
        {"MZXW6YTBO", "invalid Base32 length 9"},
        {"MY=", "invalid Base32 padding"},
        {"MY=======", "invalid Base32 padding"},
        {"MZXW6YTB========", "invalid Base32 padding"},
        {"========", "invalid Base32 padding"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto decoded = base32_decode(c.text);
        ASSERT_FALSE(decoded.ok());
        EXPECT_EQ(decoded.error().text(), c.error);
    }
}

}  // namespace
}  // namespace korvane
