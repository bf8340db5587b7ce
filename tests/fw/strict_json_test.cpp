/*
 * Checks a JSON reader that is stricter than a plain parse: one document per text, valid UTF-8,
 * bounded nesting, and errors that leave the input out. parse_strict_json gives the bare message,
 * while the variant with position adds line and column. read_json takes options and can replace
 * subtrees that are too deep instead of failing. The expected messages are exact, so rewording one
 * in the reader means changing it here.
 */
#include "korvane/fw/strict_json.h"

#include <gtest/gtest.h>

namespace korvane::fw {
namespace {

// Builds balanced arrays around an inner text: nested(2, "1") gives "[[1]]".
std::string nested(std::size_t levels, const std::string& inner = "") {
    return std::string(levels, '[') + inner + std::string(levels, ']');
}

// The escaped surrogate pair must become one four-byte character. 18446744073709551615 is the
// largest unsigned 64-bit value and must stay an exact integer, not turn into a rounded double.
TEST(StrictJson, ReadsValidDocuments) {
    const struct {
        const char* text;
        nlohmann::json expected;
    } cases[] = {
        {" \t\r\n{\"a\":1}\n ", {{"a", 1}}},
        {"[true,false,null]", nlohmann::json::array({true, false, nullptr})},
        {"\"\\ud83d\\ude00\"", "\xF0\x9F\x98\x80"},
        {"\"\xE4\xBD\xA0\"", "\xE4\xBD\xA0"},
        {"{\"k\":1,\"k\":2}", {{"k", 2}}},  // a repeated key keeps its last value
        {"18446744073709551615", 18446744073709551615ULL},
        {"-5", -5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto value = parse_strict_json(c.text);
        ASSERT_TRUE(value) << value.error().text();
        EXPECT_EQ(*value, c.expected);
    }
}

TEST(StrictJson, RefusesMalformedInputWithPosition) {
    const struct {
        const char* name;
        std::string text;
        std::string error;
    } cases[] = {
        {"byte order mark", "\xEF\xBB\xBF{}", "unexpected byte order mark at line 1 column 1"},
        {"trailing text", "{}\n  x", "trailing characters at line 2 column 3"},
        {"second value", "1 2", "trailing characters at line 1 column 3"},
        {"lone surrogate", "\"\\udc00\"",
         "syntax error while parsing value - invalid string: surrogate U+DC00..U+DFFF must "
         "follow U+D800..U+DBFF at line 1 column 7"},
        {"invalid UTF-8", "\"\xFF\"",
         "syntax error while parsing value - invalid string: ill-formed UTF-8 byte at line 1 "
         "column 2"},
        {"empty", "",
         "syntax error while parsing value - unexpected end of input; expected '[', '{', or a "
         "literal at line 1 column 0"},
        {"number out of range", "1e400", "number out of range at line 1 column 5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto value = parse_strict_json_with_position(c.text);
        ASSERT_FALSE(value);
        EXPECT_EQ(value.error().text(), c.error);
    }
}

// Documents may hold private data, and error texts can end up in logs or on screen. The rows place
// the word in a key or a value, before or at the point where parsing stops.
TEST(StrictJson, MessagesNeverQuoteTheInput) {
    for (const std::string text : {"{\"secret-word\":tru}", "[\"secret-word\x01\"]",
                                   "{\"secret-word\" 1}", "{\"a\":\"secret-word\",}"}) {
        SCOPED_TRACE(text);
        auto value = parse_strict_json(text);
        ASSERT_FALSE(value);
        EXPECT_EQ(value.error().text().find("secret"), std::string::npos) << value.error().text();
    }
}

TEST(StrictJson, AcceptsDeepestNestingAndRefusesOneMore) {
    EXPECT_TRUE(parse_strict_json(nested(127)));
    EXPECT_TRUE(parse_strict_json("{\"a\":" + nested(126) + "}"));
    auto too_deep = parse_strict_json_with_position("\n" + nested(128));
    ASSERT_FALSE(too_deep);
    EXPECT_EQ(too_deep.error().text(), "recursion limit exceeded at line 2 column 128");
}

// The brackets are never closed, yet the error is the nesting limit and not the end of input:
// reading stops at the limit instead of going through the whole text.
TEST(StrictJson, HugeNestingFailsWithoutBuildingIt) {
    auto value = parse_strict_json(std::string(1'000'000, '['));
    ASSERT_FALSE(value);
    EXPECT_EQ(value.error().text(), "recursion limit exceeded");
}

// With a limit of 3, the root, "a" and "b" use up the levels, so the array inside "b" becomes
// null. Under "d" the inner array is at level 3 and stays.
TEST(StrictJson, SkipModeReplacesDeepSubtreesAndReportsTheirKeys) {
    JsonReadOptions options;
    options.max_nesting = 3;
    options.skip_too_deep = true;
    auto read = read_json(R"({"a":{"b":[[1]],"c":2},"d":[[3]]})", options);
    ASSERT_TRUE(read.value) << read.error.message;
    EXPECT_EQ(*read.value, nlohmann::json::parse(R"({"a":{"b":[null],"c":2},"d":[[3]]})"));
    ASSERT_EQ(read.too_deep.size(), 1u);
    // The path lists the keys down to the replaced value; an array element has no key and adds an
    // empty string.
    EXPECT_EQ(read.too_deep[0], (JsonKeyPath{"a", "b", ""}));

    // Nearly a million levels are skipped as one subtree and reported once, and the text after it
    // is still read to the end.
    auto million =
        read_json("[" + std::string(1'000'000, '[') + std::string(1'000'001, ']'), options);
    ASSERT_TRUE(million.value);
    EXPECT_EQ(million.too_deep.size(), 1u);
}

// Signed and unsigned numbers are separate types in the JSON library but share one name here, so
// messages do not depend on how a number was stored.
TEST(StrictJson, NamesKinds) {
    const struct {
        nlohmann::json value;
        const char* kind;
    } cases[] = {{nullptr, "null"},
                 {true, "boolean"},
                 {-1, "integer"},
                 {1u, "integer"},
                 {1.5, "floating point"},
                 {"x", "string"},
                 {nlohmann::json::array(), "sequence"},
                 {nlohmann::json::object(), "map"}};
    for (const auto& c : cases) EXPECT_STREQ(json_kind_name(c.value), c.kind);
}

}  // namespace
}  // namespace korvane::fw
