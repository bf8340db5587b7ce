/*
 * These tests check a fast scanner of JSON arrays against the strict reader and the writer, which
 * serve as the reference. The scanner reports for each element its place, its nesting and whether
 * its text is already what the writer would produce. It may refuse a text, but what it accepts
 * must agree with the reader, and expect_agrees_with_reader checks that for fixed texts and for
 * many altered ones. The other tests cover the helpers that walk the members of an object in
 * written form and that decode and write strings.
 */
#include "util/json_scan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "korvane/fw/envelope.h"
#include "korvane/fw/strict_json.h"

namespace korvane {
namespace {

// What the scan promises, checked against the strict reader and the writer: a text it takes
// is one the reader takes with the same elements, and an element it calls written is exactly
// the writer's text of the element's value. (It may call a text that happens to be the
// writer's not written, e.g. a float; that costs a parse, never a wrong reply.)
void expect_agrees_with_reader(const std::string& text) {
    SCOPED_TRACE(text);
    const auto scan = scan_json_array(text, fw::kMaxJsonNesting);
    // Refusing is allowed here, whatever the reader would say. Tests that need a text to be
    // accepted must therefore check the scan themselves.
    if (!scan) return;
    const fw::JsonReadResult whole = fw::read_json(text);
    ASSERT_TRUE(whole.value.has_value()) << "the scan took a text the reader refuses";
    ASSERT_TRUE(whole.value->is_array());
    ASSERT_EQ(scan->elements.size(), whole.value->size());
    for (std::size_t i = 0; i < scan->elements.size(); ++i) {
        const JsonElementSpan& element = scan->elements[i];
        // Offset and length count bytes from the start of the whole text, including any white
        // space before the array.
        const std::string element_text = text.substr(element.offset, element.length);
        const nlohmann::json& value = (*whole.value)[i];
        EXPECT_EQ(element.is_object, value.is_object()) << element_text;
        // A value a repeated key replaced still counted while scanning.
        EXPECT_GE(element.nesting, fw::json_nesting(value)) << element_text;
        // In written form no key is repeated, so no replaced value can raise the count and the
        // nesting must match exactly.
        if (element.written_form) {
            EXPECT_EQ(*fw::dump_compact(value), element_text);
            EXPECT_EQ(element.nesting, fw::json_nesting(value)) << element_text;
        }
    }
}

TEST(JsonScan, AgreesWithTheReaderOnValidTexts) {
    const std::vector<std::string> cases = {
        R"([])",
        R"([{}])",
        R"([{"a":1,"b":[true,false,null],"c":{"d":"e"}}])",
        R"([{"b":1,"a":2}])",
        R"([{"a":1,"a":2}])",
        R"([{"a":1}, {"b":2}])",
        R"([{ "a":1}])",
        R"([0,-0,1,-1,18446744073709551615,18446744073709551616,-9223372036854775808])",
        R"([-9223372036854775809,1.0,1.5,1e2,1E-2,0.1,100])",
        R"(["a\"b\\c\b\f\n\r\t","\u0000\u001f\u007f","\u0008","\u000A","\u001F","\/"])",
        R"(["é","\u00e9","😀","\ud83d\ude00","İΣ)" "\u202E" R"("])",
        R"([{"k\u0000":1},{"\u00e9":1},{"é":1,"z":2},{"z":1,"é":2}])",
        "[\"\x7f\"]",
        "  [1]  ",
        "[\n1,\n2\n]",
    };
    for (const auto& text : cases) expect_agrees_with_reader(text);
}

TEST(JsonScan, TellsWrittenElementsFromOthers) {
    const nlohmann::json written = nlohmann::json::array(
        {nlohmann::json::object(),
         {{"a", {1, -2, nullptr, true}},
          {"b", "q\"\\\n\x01\x7f/\xC3\xA9\xF0\x9F\x98\x80"},
          {"c", {{"d", "}"}}}},
         18446744073709551615u,
         INT64_MIN,
         "\b\f\n\r\t\x1f",
         nlohmann::json::array()});
    const std::string text = *fw::dump_compact(written);
    const auto scan = scan_json_array(text, fw::kMaxJsonNesting);
    ASSERT_TRUE(scan.has_value());
    EXPECT_TRUE(scan->compact);
    for (const auto& element : scan->elements) EXPECT_TRUE(element.written_form);

    const std::vector<std::string> others = {
        R"({"b":1,"a":2})", R"({"a":1,"a":2})",       R"({ "a":1})",
        R"({"a" :1})",      R"("\/")",                R"("\u0041")",
        R"("\u001F")",      R"("\u0008")",            R"("\ud83d\ude00")",
        "-0",               "18446744073709551616",   "-9223372036854775809",
        "1.0",              "1e2"};
    for (const auto& other : others) {
        const auto one = scan_json_array("[" + other + "]", fw::kMaxJsonNesting);
        ASSERT_TRUE(one.has_value()) << other;
        EXPECT_FALSE(one->elements.at(0).written_form) << other;
    }
    EXPECT_FALSE(scan_json_array("[1, 2]", fw::kMaxJsonNesting)->compact);
}

TEST(JsonScan, LeavesToTheReaderWhatItCannotTakeForCertain) {
    const std::vector<std::string> refused = {
        "",
        "{}",
        "5",
        "\xEF\xBB\xBF[]",
        "[1,]",
        "[1 2]",
        "[01]",
        "[1.]",
        "[-]",
        "[tru]",
        "[nul]",
        "[\"a",
        "[\"\t\"]",
        "[\"\\x\"]",
        "[\"\\ud800\"]",
        "[\"\\udc00\"]",
        "[\"\\ud800\\u0041\"]",
        "[\"\xC3\x28\"]",
        "[\"\xC0\xAF\"]",
        "[\"\xED\xA0\x80\"]",
        "[\"\xF4\x90\x80\x80\"]",
        "[\"\xE2\x82\"]",
        "[{\"a\"1}]",
        "[{1:2}]",
        "[] x",
        "[/**/]",
        std::string(128, '[') + std::string(128, ']'),
    };
    for (const auto& text : refused) {
        EXPECT_FALSE(scan_json_array(text, fw::kMaxJsonNesting).has_value()) << text;
    }
    // 127 brackets are the most the scan takes, one fewer than in the refused case above. The
    // element's nesting leaves out the outer array, hence 126.
    const std::string deepest = std::string(127, '[') + std::string(127, ']');
    const auto scan = scan_json_array(deepest, fw::kMaxJsonNesting);
    ASSERT_TRUE(scan.has_value());
    EXPECT_EQ(scan->elements.at(0).nesting, 126u);
}

// Every one-byte change of a list the host could have written: the scan never takes a text
// the reader refuses, and never calls an element written that the writer would write
// otherwise.
TEST(JsonScan, AgreesWithTheReaderOnChangedTexts) {
    const std::string sample =
        "[{\"a\":[1,-2,{\"b\":null}],\"id\":\"x\\n\\u0001\xC3\xA9\xF0\x9F\x98\x80\","
        "\"n\":18446744073709551615,\"t\":true},\"s\",0,[]]";
    const std::string replacements = "[]{}\",:\\ 0-1.eE+abfnrtu\x01\x7f\xC3\xA9\xED\xF0";
    // A fixed start value makes each run cut the same pieces, so a failure can be repeated.
    std::uint32_t seed = 12345;
    for (std::size_t at = 0; at < sample.size(); ++at) {
        for (char c : replacements) {
            std::string changed = sample;
            changed[at] = c;
            expect_agrees_with_reader(changed);
            // The new character already stands at this position, so the insertion doubles it: the
            // text now has two copies of c where the sample had one byte.
            changed.insert(changed.begin() + static_cast<std::ptrdiff_t>(at), c);
            expect_agrees_with_reader(changed);
        }
        // Unsigned arithmetic wraps, which is what this generator relies on. The remainder gives
        // cuts of one to three bytes, and erase stops at the end of the text by itself.
        seed = seed * 1103515245 + 12345;
        std::string cut = sample;
        cut.erase(at, 1 + seed % 3);
        expect_agrees_with_reader(cut);
    }
}

TEST(JsonScan, ReadsTheMembersOfAWrittenObject) {
    // The strings hold a closing bracket and a closing brace, so a walk that counted brackets
    // without following quotes would end the values of a and c too early.
    const std::string text =
        "{\"a\":[1,{\"x\":\"]\"}],\"b\":\"q\\\"\\\\\\n\\u0001\xC3\xA9\",\"c\":{\"d\":\"}\"},\"e\":5}";
    std::vector<std::pair<std::string, std::string>> members;
    // The key arrives without its quotes, the value as raw text with quotes and escapes still in
    // place. Both are views, so they are copied into strings here.
    for_each_member(text, [&](std::string_view key, std::string_view value) {
        members.emplace_back(key, value);
        return true;
    });
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"a", "[1,{\"x\":\"]\"}]"},
        {"b", "\"q\\\"\\\\\\n\\u0001\xC3\xA9\""},
        {"c", "{\"d\":\"}\"}"},
        {"e", "5"}};
    EXPECT_EQ(members, expected);
    ASSERT_EQ(members.size(), 4u);
    // written_string undoes the quotes and escapes. A value that is not a string gives nullopt,
    // which keeps null apart from an empty string.
    EXPECT_EQ(written_string(members[1].second), std::string("q\"\\\n\x01\xC3\xA9"));
    EXPECT_EQ(written_string("5"), std::nullopt);
    EXPECT_EQ(written_string("null"), std::nullopt);
}

// Strings written directly come out as the JSON writer writes them.
TEST(JsonScan, WritesStringsAsTheWriterDoes) {
    const std::string cases[] = {
        "",
        "plain Base64+/=",
        "quote \" and backslash \\ and slash /",
        "\b\t\n\f\r",
        std::string("\0\x01\x1f\x7f", 4),
        "\xE4\xBE\x8B\xE5\xAD\x90 \xF0\x9F\x94\x91 \xE2\x80\xA8",
        "line end at the end\n",
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        // Starts with a character in place to show that the function appends and does not
        // overwrite.
        std::string written = "x";
        append_written_string(written, text);
        EXPECT_EQ(written, "x" + nlohmann::json(text).dump());
    }
}

TEST(JsonScan, EndsAStringAtTheQuoteAfterAnEvenRunOfBackslashes) {
    // In g the first quote follows three backslashes, the last of which escapes it, so the string
    // goes on; the next quote follows two and ends it. Looking only at the one byte before the
    // quote would get f, g and h wrong.
    const std::string text = R"({"f":"\\","g":"\\\"\\","h":"\\\\","i":"\"x\""})";
    std::vector<std::pair<std::string, std::string>> members;
    for_each_member(text, [&](std::string_view key, std::string_view value) {
        members.emplace_back(key, value);
        return true;
    });
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"f", R"("\\")"}, {"g", R"("\\\"\\")"}, {"h", R"("\\\\")"}, {"i", R"("\"x\"")"}};
    EXPECT_EQ(members, expected);
}

}  // namespace
}  // namespace korvane
