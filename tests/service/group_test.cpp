/*
 * Checks the group list from text to file and back: the parser, the loader and saver of
 * groups.json, and the making of a new group. Parser errors carry a line and column, and the
 * loader puts its own prefix before them. The kOneGroup text and work() describe the same group
 * and must be changed together. The parser and new-group tests need no data folder; the file tests
 * use the fixture's.
 */
#include "service/group.h"

#include <gtest/gtest.h>

#include "support/core_test.h"
#include "util/time.h"

namespace korvane {
namespace {

constexpr const char* kOneGroup =
    R"({"id":"g1","name":"Work","color":"#fff","icon":"folder","iconColor":"#000","order":1,"createdAt":"c","updatedAt":"u"})";

Group work() { return Group{"g1", "Work", "#fff", "folder", "#000", 1, "c", "u"}; }

// Keys may come in any order, unknown ones are skipped even when nested, and a group may also be
// an array of its eight members in order. A missing iconColor becomes an empty string. -2147483648
// is the smallest 32-bit value and must still be read.
TEST(GroupReader, ReadsObjectsArraysAndDefaults) {
    Group no_icon_color = work();
    no_icon_color.iconColor = "";
    Group negative = work();
    negative.order = -2147483648;
    const struct {
        std::string text;
        std::vector<Group> expected;
    } cases[] = {
        {"[]", {}},
        {std::string("[") + kOneGroup + "]", {work()}},
        {R"([{"updatedAt":"u","createdAt":"c","order":1,"icon":"folder","color":"#fff","name":"Work","id":"g1","extra":[{}]}])",
         {no_icon_color}},
        {R"([["g1","Work","#fff","folder","#000",1,"c","u"]])", {work()}},
        {R"([{"id":"g1","name":"Work","color":"#fff","icon":"folder","iconColor":"#000","order":-2147483648,"createdAt":"c","updatedAt":"u"}])",
         {negative}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto groups = parse_group_list(c.text);
        // Streams the parser's message on failure, since the trace shows only the input.
        ASSERT_TRUE(groups) << groups.error().text();
        EXPECT_EQ(*groups, c.expected);
    }
}

// The column tells where reading stopped. For the missing order it is 77, the closing brace,
// because only there is it certain that the field will not come. For 2147483648, one above the
// largest i32, it is 63, the last digit. In the array of nine it is 33, the comma after the eighth
// member. The absent iconColor in the first of these is not reported, as it has a default.
TEST(GroupReader, RefusesBadListsWithLineAndColumn) {
    const std::string missing_order =
        R"([{"id":"g","name":"n","color":"c","icon":"i","createdAt":"c","updatedAt":"u"}])";
    const struct {
        std::string text;
        const char* error;
    } cases[] = {
        {"{}", "invalid type: map, expected a sequence at line 1 column 2"},
        {"\xEF\xBB\xBF[]", "expected value at line 1 column 1"},
        {missing_order, "missing field `order` at line 1 column 77"},
        {R"([{"id":"g","id":"h"}])", "duplicate field `id` at line 1 column 16"},
        {"[\n  {\"id\": 5}\n]", "invalid type: integer `5`, expected a string at line 2 column 10"},
        {R"([{"id":"g","name":"n","color":"c","icon":"i","order":1.5,"createdAt":"c","updatedAt":"u"}])",
         "invalid type: floating point `1.5`, expected i32 at line 1 column 56"},
        {R"([{"id":"g","name":"n","color":"c","icon":"i","order":2147483648}])",
         "invalid value: integer `2147483648`, expected i32 at line 1 column 63"},
        {R"([["g","n","c","i"]])",
         "invalid length 4, expected struct Group with 8 elements at line 1 column 18"},
        {R"([["g","n","c","i","ic",1,"c","u","x"]])", "trailing characters at line 1 column 33"},
        {"[5]", "invalid type: integer `5`, expected struct Group at line 1 column 2"},
        {"[] []", "trailing characters at line 1 column 4"},
        {"[", "EOF while parsing a list at line 1 column 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto groups = parse_group_list(c.text);
        ASSERT_FALSE(groups);
        EXPECT_EQ(groups.error().text(), c.error);
    }
}

using GroupFileTest = testing::CoreTest;

// A missing file and a blank one both mean an empty list, and loading does not create the file.
TEST_F(GroupFileTest, LoadsNothingFromMissingOrBlankFile) {
    EXPECT_TRUE(load_groups(app)->empty());
    EXPECT_FALSE(data_exists("groups.json"));
    write_data("groups.json", " \n\t ");
    EXPECT_TRUE(load_groups(app)->empty());
}

// Bad content is reported, not treated as an empty list, and the file keeps its bytes, so the
// groups in it can still be recovered.
TEST_F(GroupFileTest, BadFileFailsAndStays) {
    write_data("groups.json", R"({"not":"a list"})");
    auto groups = load_groups(app);
    ASSERT_FALSE(groups);
    EXPECT_EQ(groups.error().text(),
              "parse_groups_failed: invalid type: map, expected a sequence at line 1 column 16");
    EXPECT_EQ(read_data("groups.json"), R"({"not":"a list"})");
}

TEST_F(GroupFileTest, SavesThePrettyFormAndReadsItBack) {
    ASSERT_TRUE(save_groups(app, {}));
    // The empty list is written as bare brackets, without a line break inside or after.
    EXPECT_EQ(read_data("groups.json"), "[]");
    Group odd = work();
    // Quotes and line breaks must be escaped, while the Chinese characters stay as plain UTF-8 in
    // both the file and the compact form.
    odd.name = "工作 \"q\"\n";
    odd.order = -3;
    ASSERT_TRUE(save_groups(app, {odd}));
    EXPECT_EQ(read_data("groups.json"),
              "[\n  {\n    \"id\": \"g1\",\n    \"name\": \"工作 \\\"q\\\"\\n\",\n    \"color\": "
              "\"#fff\",\n"
              "    \"icon\": \"folder\",\n    \"iconColor\": \"#000\",\n    \"order\": -3,\n"
              "    \"createdAt\": \"c\",\n    \"updatedAt\": \"u\"\n  }\n]");
    // The second save replaced the empty list, so exactly one group comes back, equal in every
    // member.
    EXPECT_EQ(*load_groups(app), std::vector<Group>{odd});
    EXPECT_EQ(
        to_json(odd).dump(),
        R"({"id":"g1","name":"工作 \"q\"\n","color":"#fff","icon":"folder","iconColor":"#000","order":-3,"createdAt":"c","updatedAt":"u"})");
}

TEST(NewGroup, TakesTextsUnchangedWithOneTimestamp) {
    // A fixed clock makes the timestamp predictable. The count is in nanoseconds since 1970, and
    // all nine fraction digits are written, including the closing zeros.
    ScopedClock clock([] { return TimePoint{std::chrono::nanoseconds{1797262205123456700}}; });
    // Neither the blanks around the name nor the empty color is refused or tidied; checking such
    // input is left to the caller.
    auto g = new_group(" n ", "", "i", "ic", 7);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->id.size(), 36u);
    EXPECT_EQ(g->name, " n ");
    EXPECT_EQ(g->order, 7);
    EXPECT_EQ(g->createdAt, "2026-12-14T15:30:05.123456700+00:00");
    EXPECT_EQ(g->updatedAt, g->createdAt);
}

}  // namespace
}  // namespace korvane
