#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

#include "util/text.h"
#include "util/uuid.h"

namespace korvane {
namespace {

// 8-4-4-4-12 lower-case hex digits, version nibble 4 and variant 8, 9, a or b.
bool is_uuid_v4_text(std::string_view id) {
    if (id.size() != 36) return false;
    for (std::size_t i = 0; i < id.size(); ++i) {
        const char c = id[i];
        const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
        if (hyphen != (c == '-')) return false;
        if (!hyphen && !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return id[14] == '4' && std::string_view("89ab").find(id[19]) != std::string_view::npos;
}

TEST(Uuid, IsVersion4InLowerCaseHyphenatedForm) {
    for (const char* wrong :
         {"ffffffff-ffff-5fff-bfff-ffffffffffff", "ffffffff-ffff-4fff-cfff-ffffffffffff",
          "FFFFFFFF-FFFF-4FFF-BFFF-FFFFFFFFFFFF", "ffffffffffff-4fff-bfff-ffffffffffff-",
          "ffffffff-ffff-4fff-bfff-fffffffffff"}) {
        EXPECT_FALSE(is_uuid_v4_text(wrong)) << wrong;
    }
    std::set<std::string> seen;
    for (int i = 0; i < 50; ++i) {
        auto id = new_uuid_v4();
        ASSERT_TRUE(id);
        EXPECT_TRUE(is_uuid_v4_text(*id)) << *id;
        seen.insert(*id);
    }
    EXPECT_EQ(seen.size(), 50u);
    // RFC 9562: version nibble 4, variant bits 10.
    EXPECT_EQ(uuid_v4_from_bytes(std::string(16, '\xFF')), "ffffffff-ffff-4fff-bfff-ffffffffffff");
    EXPECT_EQ(uuid_v4_from_bytes(std::string(16, '\0')), "00000000-0000-4000-8000-000000000000");
}

TEST(Utf8, NamesTheFirstBadSequence) {
    const struct {
        std::string text;
        std::optional<std::string> error;
    } cases[] = {
        {"plain", std::nullopt},
        {"\xE4\xBD\xA0\xF0\x9F\x98\x80", std::nullopt},
        {"ab\xFF", "invalid utf-8 sequence of 1 bytes from index 2"},
        {"\xC0\x80", "invalid utf-8 sequence of 1 bytes from index 0"},
        {"\xED\xA0\x80", "invalid utf-8 sequence of 1 bytes from index 0"},  // a surrogate
        {"x\xE4\xBD", "incomplete utf-8 byte sequence from index 1"},
        {"\xE4\xBDx", "invalid utf-8 sequence of 2 bytes from index 0"},
        // Long ASCII runs are read in blocks: a bad byte on either side of a block edge, and
        // a sequence cut by the end of the text, is still found at its own index.
        {std::string(15, 'a') + "\xFF", "invalid utf-8 sequence of 1 bytes from index 15"},
        {std::string(16, 'a') + "\xFF", "invalid utf-8 sequence of 1 bytes from index 16"},
        {std::string(40, 'a') + "\xC3\xA4" + std::string(17, 'b'), std::nullopt},
        {std::string(40, 'a') + "\xC3\xA4" + std::string(17, 'b') + "\x80",
         "invalid utf-8 sequence of 1 bytes from index 59"},
        {std::string(31, 'a') + "\xF0\x9F\x98", "incomplete utf-8 byte sequence from index 31"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(utf8_error(c.text), c.error);
    }
}

TEST(Trim, RemovesUnicodeWhiteSpaceOnly) {
    EXPECT_EQ(trim_unicode(" \t\r\n id \n"), "id");
    EXPECT_EQ(trim_unicode("\xE3\x80\x80id\xC2\xA0"), "id");      // U+3000, U+00A0
    EXPECT_EQ(trim_unicode("\xE2\x80\x8Bid"), "\xE2\x80\x8Bid");  // U+200B is not White_Space
    EXPECT_TRUE(is_blank(" \n\t\xE2\x80\xA8"));
    EXPECT_FALSE(is_blank(" x "));
}

}  // namespace
}  // namespace korvane
