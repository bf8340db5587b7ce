/*
 * Checks how the text of a page message becomes a command name and an argument object, and which
 * exact error each bad shape gives. The nesting limit is pinned from both sides with arrays built
 * by nested(): 127 levels inside an argument are accepted and 128 are refused. Size is limited
 * separately, ahead of any parsing.
 */
#include "korvane/fw/ipc.h"

#include <gtest/gtest.h>

namespace korvane::fw {
namespace {

// Builds arrays inside one another with nothing in the innermost: nested(2) is "[[]]".
std::string nested(std::size_t levels) {
    return std::string(levels, '[') + std::string(levels, ']');
}

TEST(IpcMessage, ReadsCommandAndArguments) {
    // Absent args become an empty object, and unknown top-level keys such as extra are ignored.
    const struct {
        std::string text;
        const char* cmd;
        nlohmann::json args;
    } cases[] = {
        {R"({"cmd":"get_groups","args":{"a":1}})", "get_groups", {{"a", 1}}},
        {R"({"cmd":"get_groups"})", "get_groups", nlohmann::json::object()},
        {R"({"extra":[1],"cmd":"x","args":{}})", "x", nlohmann::json::object()},
        {R"({"cmd":"x","args":{"k":)" + nested(127) + "}}",
         "x",
         {{"k", nlohmann::json::parse(nested(127))}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 60));
        auto message = parse_ipc_message(c.text);
        ASSERT_TRUE(message) << message.error().text();
        EXPECT_EQ(message->cmd, c.cmd);
        EXPECT_EQ(message->args, c.args);
    }
}

TEST(IpcMessage, RefusesBadShapesWithExactTexts) {
    // An error names the command and the argument when both are known. Without a command, the
    // missing field is reported even though the argument is too deep as well. Explicit null args
    // are refused, unlike absent ones. Columns count from 1: in the trailing text case the object
    // takes 11 characters and a space follows, so the stray x is at 13.
    const struct {
        const char* name;
        std::string text;
        const char* error;
    } cases[] = {
        {"not JSON", "{cmd}",
         "invalid IPC message: syntax error while parsing object key - invalid literal; expected "
         "string literal at line 1 column 2"},
        {"byte order mark", "\xEF\xBB\xBF{\"cmd\":\"x\"}",
         "invalid IPC message: unexpected byte order mark at line 1 column 1"},
        {"trailing text", R"({"cmd":"x"} x)",
         "invalid IPC message: trailing characters at line 1 column 13"},
        {"array", "[]", "invalid IPC message: invalid type: sequence, expected a map"},
        {"no cmd", R"({"args":{}})", "invalid IPC message: missing field `cmd`"},
        {"numeric cmd", R"({"cmd":5})",
         "invalid IPC message: `cmd`: invalid type: integer, expected a string"},
        {"null args", R"({"cmd":"x","args":null})",
         "invalid IPC message: `args`: invalid type: null, expected a map"},
        {"deep argument", R"({"cmd":"save","args":{"ok":1,"deep":)" + nested(128) + "}}",
         "invalid args `deep` for command `save`: recursion limit exceeded"},
        {"deep elsewhere", R"({"cmd":"save","other":)" + nested(130) + "}",
         "invalid IPC message: recursion limit exceeded"},
        {"deep without command", R"({"args":{"deep":)" + nested(128) + "}}",
         "invalid IPC message: missing field `cmd`"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto message = parse_ipc_message(c.text);
        ASSERT_FALSE(message);
        EXPECT_EQ(message.error().text(), c.error);
    }
}

TEST(IpcMessage, MillionDeepArgumentIsHarmless) {
    // A parser that recursed once per bracket could run out of stack here, so the limit has to
    // stop the descent and still produce the usual error.
    const std::string text = R"({"cmd":"x","args":{"k":)" + std::string(1'000'000, '[') +
                             std::string(1'000'000, ']') + "}}";
    auto message = parse_ipc_message(text);
    ASSERT_FALSE(message);
    EXPECT_EQ(message.error().text(), "invalid args `k` for command `x`: recursion limit exceeded");
}

TEST(IpcMessage, RefusesOversizedMessageBeforeReading) {
    // Blanks alone would also be a syntax error, so getting the size text shows that the length is
    // checked first.
    const std::string text(kMaxIpcMessageBytes + 1, ' ');
    auto message = parse_ipc_message(text);
    ASSERT_FALSE(message);
    EXPECT_EQ(message.error().text(), "invalid IPC message: message too large");
}

}  // namespace
}  // namespace korvane::fw
