/*
 * These tests cover the drawing of random password characters from a chosen alphabet.
 * ScriptedWords replaces the random generator with a fixed list, so that each picked character and
 * the number of words used can be worked out by hand. The full path, with the real generator
 * behind it, can only be checked for length, for the allowed characters and for the upper limit on
 * the length.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "util/chacha.h"
#include "util/crypto.h"

namespace korvane {
namespace {

// Hands out the listed words in order; running out is a failure.
class ScriptedWords final : public RandomWords {
  public:
    explicit ScriptedWords(std::vector<std::uint64_t> words) : words_(std::move(words)) {}
    fw::Result<std::uint64_t> next_u64() override {
        // Checked before reading, so a failed call uses no word and later calls fail in the same
        // way.
        if (used_ == words_.size()) return fw::Error("scripted words exhausted");
        return words_[used_++];
    }
    std::size_t used() const { return used_; }

  private:
    std::vector<std::uint64_t> words_;
    std::size_t used_ = 0;
};

// The order matters as much as the content, because a drawn number is an index into this string:
// another order would turn the same words into other passwords.
TEST(PasswordCharset, JoinsTheClassesInOrder) {
    const std::string lower = "abcdefghijklmnopqrstuvwxyz";
    const std::string upper = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    const std::string digits = "0123456789";
    const std::string symbols = "!@#$%^&*()-_=+[]{}|;:,.<>?";
    struct Case {
        bool upper, numbers, symbols;
        std::string expected;
    };
    const Case cases[] = {
        {false, false, false, lower},
        {true, false, false, lower + upper},
        {false, true, false, lower + digits},
        {false, false, true, lower + symbols},
        {true, true, false, lower + upper + digits},
        {true, false, true, lower + upper + symbols},
        {false, true, true, lower + digits + symbols},
        {true, true, true, lower + upper + digits + symbols},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(password_charset(c.upper, c.numbers, c.symbols), c.expected);
    }
    // 26 lower-case letters, 26 upper-case letters, 10 digits and 26 symbols.
    EXPECT_EQ(password_charset(true, true, true).size(), 88u);
}

// Words worked by hand. For 26 characters the accepted zone of the low product half is
// 26 * 2^59; for 88 characters it is 88 * 2^57.
TEST(AppendRandomChars, PicksTheHighHalfOfTheProductAndRejectsOutsideTheZone) {
    const std::string all = password_charset(true, true, true);
    struct Case {
        const char* name;
        std::string charset;
        std::uint64_t count;
        std::vector<std::uint64_t> words;
        std::string expected;
        std::size_t words_used;
    };
    // The index is the high 64 bits of word * size. For 2^63 and 26 the product is 13 * 2^64, so
    // index 13, n. All ones gives a low half of 2^64 - 26, outside the zone, so another word is
    // drawn. With 88 characters, 18237121981962852166 gives index 87 with low half 16; one less
    // gives index 86 with low half 2^64 - 72 and is rejected. Without rejection some characters
    // would come up slightly more often than others.
    const Case cases[] = {
        {"zero word picks the first", "abcdefghijklmnopqrstuvwxyz", 1, {0}, "a", 1},
        {"half range picks the middle", "abcdefghijklmnopqrstuvwxyz", 1, {1ULL << 63}, "n", 1},
        {"all ones is rejected, then drawn again",
         "abcdefghijklmnopqrstuvwxyz",
         1,
         {~0ULL, 0},
         "a",
         2},
        {"last index, low half 16", all, 1, {18237121981962852166ULL}, "?", 1},
        {"one below is rejected", all, 1, {18237121981962852165ULL, 1ULL << 63}, "S", 2},
        {"each character drawn on its own",
         "abcdefghijklmnopqrstuvwxyz",
         3,
         {0, 1ULL << 63, 0},
         "ana",
         3},
        {"nothing asked, nothing drawn", all, 0, {}, "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedWords rng(c.words);
        std::string out = "x";
        auto appended = append_random_chars(c.charset, c.count, rng, out);
        ASSERT_TRUE(appended.ok()) << appended.error().text();
        EXPECT_EQ(out, "x" + c.expected) << "appends to what is there";
        // Counting the words shows that a rejected one is replaced by exactly one new draw and
        // that a count of zero draws none.
        EXPECT_EQ(rng.used(), c.words_used);
    }
}

TEST(AppendRandomChars, AFailingGeneratorFailsWithItsText) {
    // One word is enough for the first of the two characters, so the failure comes in the middle
    // of the work and its text must reach the caller unchanged.
    ScriptedWords rng({0});
    std::string out;
    auto appended = append_random_chars("abc", 2, rng, out);
    ASSERT_FALSE(appended.ok());
    EXPECT_EQ(appended.error().text(), "scripted words exhausted");
}

TEST(GeneratePasswordChars, DrawsOnlyFromTheChosenClasses) {
    struct Case {
        std::uint64_t length;
        bool upper, numbers, symbols;
    };
    // Length 0 is valid and gives an empty password, and 4096 is the longest one accepted. A
    // random result cannot be compared with a fixed text, so only its size and characters are
    // checked.
    const Case cases[] = {
        {0, true, true, true},    {1, false, false, false}, {64, false, false, false},
        {64, true, false, false}, {200, true, true, true},  {4096, false, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.length << c.upper << c.numbers << c.symbols);
        auto password = generate_password_chars(c.length, c.upper, c.numbers, c.symbols);
        ASSERT_TRUE(password.ok()) << password.error().text();
        EXPECT_EQ(password.value().size(), c.length);
        EXPECT_EQ(
            password.value().find_first_not_of(password_charset(c.upper, c.numbers, c.symbols)),
            std::string::npos);
    }
}

TEST(GeneratePasswordChars, RefusesLengthsAbove4096) {
    // 4097 is the first refused length. The two huge values make sure that the limit is applied to
    // the full 64-bit number and not to a shortened one.
    for (std::uint64_t length : {4097ULL, 1ULL << 40, ~0ULL}) {
        SCOPED_TRACE(length);
        auto password = generate_password_chars(length, true, true, true);
        ASSERT_FALSE(password.ok());
        EXPECT_EQ(password.error().text(), "password_length_too_large");
    }
}

}  // namespace
}  // namespace korvane
