#include "service/import_export/plain.h"

#include <gtest/gtest.h>

#include <string>

namespace korvane {
namespace {

using nlohmann::json;

// Command arguments never carry invalid UTF-8 (the reader refuses it), but an export of a list
// built in memory must still fail rather than write broken text.
TEST(PlainExport, TextThatIsNotUtf8FailsWithTheWritersMessage) {
    json entries = json::array({json{{"password", std::string("\xFF")}}});
    fw::Result<std::string> text = export_entries_text(entries, "json");
    ASSERT_FALSE(text);
    EXPECT_EQ(text.error().text(), "导出失败: invalid UTF-8 byte at index 0: 0xFF");
}

TEST(PlainExport, RoundTripsThroughImportUnchanged) {
    const json entries = json::parse(R"([{"website":"例え.jp","password":"p\"\\\n\u0001"},
                                         [1,2.5,null,true],{"nested":{"b":1,"a":[]}}])");
    fw::Result<std::string> text = export_entries_text(entries, "json");
    ASSERT_TRUE(text);
    fw::Result<json> back = import_entries_text(*text, "json");
    ASSERT_TRUE(back) << back.error().text();
    EXPECT_EQ(*back, entries);
}

}  // namespace
}  // namespace korvane
