/*
 * Checks the readers that take one named argument out of a command's JSON object and return a
 * typed value or an error text. A table drives them through the read helper for acceptance and
 * exact wording, and separate tests cover the returned values and the record reader. The error
 * texts share one frame naming the key and the command, followed by the reason.
 */
#include "korvane/fw/args.h"

#include <gtest/gtest.h>

namespace korvane::fw {
namespace {

using nlohmann::json;

// Reads `key` of `args` with the reader of `kind` and returns the value, or the error text.
std::string read(const std::string& kind, json args, const char* key = "k") {
    // Generic because the readers return different result types. Success is reduced to "OK", so
    // the table checks acceptance only; ReturnTheValuesRead checks values.
    auto show = [](auto&& r) -> std::string {
        if (!r) return "ERR " + r.error().text();
        return "OK";
    };
    if (kind == "text") return show(arg_text(args, "cmd", key));
    if (kind == "any") return show(arg_any(args, "cmd", key));
    if (kind == "bool") return show(arg_bool(args, "cmd", key));
    if (kind == "u64") return show(arg_u64(args, "cmd", key));
    if (kind == "text_list") return show(arg_text_list(args, "cmd", key));
    if (kind == "json_list") return show(arg_json_list(args, "cmd", key));
    if (kind == "opt_text") return show(arg_opt_text(args, "cmd", key));
    if (kind == "opt_text_list") return show(arg_opt_text_list(args, "cmd", key));
    // Equals no expected text, so a mistyped kind in the table fails its case.
    return "unknown kind";
}

TEST(ArgReaders, AcceptAndRefuseByKind) {
    const std::string missing =
        "ERR invalid args `k` for command `cmd`: command cmd missing required key k";
    // Builds the text for a value of the wrong type; a missing key and a negative number have
    // their own wording.
    auto wrong = [](const char* found, const char* expected) {
        return std::string("ERR invalid args `k` for command `cmd`: invalid type: ") + found +
               ", expected " + expected;
    };
    // Plain readers refuse null, while the optional ones treat null and an absent key alike. For
    // u64 the whole range up to 18446744073709551615 is accepted, but 16.0 is refused for being
    // floating point although its value is whole. In a list, a bad element is reported with the
    // element's expected type: {"a", 1} fails with "expected a string", not "a sequence".
    const struct {
        const char* kind;
        json args;
        std::string expected;
    } cases[] = {
        {"text", {{"k", "v"}}, "OK"},
        {"text", json::object(), missing},
        {"text", {{"K", "v"}}, missing},
        {"text", {{"k", nullptr}}, wrong("null", "a string")},
        {"text", {{"k", 5}}, wrong("integer", "a string")},
        {"any", {{"k", nullptr}}, "OK"},
        {"any", json::object(), missing},
        {"bool", {{"k", false}}, "OK"},
        {"bool", {{"k", "true"}}, wrong("string", "a boolean")},
        {"u64", {{"k", 18446744073709551615ULL}}, "OK"},
        {"u64", {{"k", 0}}, "OK"},
        {"u64",
         {{"k", -1}},
         "ERR invalid args `k` for command `cmd`: invalid value: negative integer, expected u64"},
        {"u64", {{"k", 12.5}}, wrong("floating point", "u64")},
        {"u64", {{"k", 16.0}}, wrong("floating point", "u64")},
        {"u64", {{"k", "12"}}, wrong("string", "u64")},
        {"text_list", {{"k", {"a", "b"}}}, "OK"},
        {"text_list", {{"k", json::array()}}, "OK"},
        {"text_list", {{"k", {"a", 1}}}, wrong("integer", "a string")},
        {"text_list", {{"k", "a"}}, wrong("string", "a sequence")},
        {"text_list", {{"k", nullptr}}, wrong("null", "a sequence")},
        {"json_list", {{"k", {1, "a", nullptr}}}, "OK"},
        {"json_list", {{"k", json::object()}}, wrong("map", "a sequence")},
        {"opt_text", json::object(), "OK"},
        {"opt_text", {{"k", nullptr}}, "OK"},
        {"opt_text", {{"k", true}}, wrong("boolean", "a string")},
        {"opt_text_list", {{"k", nullptr}}, "OK"},
        {"opt_text_list", {{"k", {1}}}, wrong("integer", "a string")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.args.dump());
        EXPECT_EQ(read(c.kind, c.args), c.expected);
    }
}

// The reason names the type that was found and never its content, so a secret passed in the wrong
// place does not reach an error message.
TEST(ArgReaders, ReasonsNeverQuoteValues) {
    json args = {{"k", "hunter2-secret"}};
    auto r = arg_u64(args, "cmd", "k");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text().find("hunter2"), std::string::npos);
}

TEST(ArgReaders, ReturnTheValuesRead) {
    json args = {{"t", "x"}, {"n", 7}, {"l", {"a", "b"}}, {"o", nullptr}};
    EXPECT_EQ(*arg_text(args, "c", "t"), "x");
    EXPECT_EQ(*arg_u64(args, "c", "n"), 7u);
    EXPECT_EQ(*arg_text_list(args, "c", "l"), (std::vector<std::string>{"a", "b"}));
    // An optional argument given as null yields a success holding nullopt.
    EXPECT_EQ(*arg_opt_text(args, "c", "o"), std::nullopt);
}

// Smallest record that arg_record can read: its static from_arg takes the JSON value and returns
// the record or a bare reason. The fixed 1 is not read from the input.
struct Pair {
    int a = 0;
    static Result<Pair> from_arg(json&& value) {
        if (!value.is_object()) return Error(invalid_type_reason(value, "struct Pair"));
        return Pair{1};
    }
};

// from_arg supplies only the reason, and arg_record adds the key and command around it. An absent
// key gets the missing-key text rather than from_arg's complaint about null.
TEST(ArgReaders, RecordReaderWrapsTheRecordsReason) {
    json args = {{"p", {{"x", 1}}}, {"q", nullptr}};
    EXPECT_TRUE(arg_record<Pair>(args, "cmd", "p"));
    auto null_record = arg_record<Pair>(args, "cmd", "q");
    ASSERT_FALSE(null_record);
    EXPECT_EQ(null_record.error().text(),
              "invalid args `q` for command `cmd`: invalid type: null, expected struct Pair");
    auto absent = arg_record<Pair>(args, "cmd", "r");
    ASSERT_FALSE(absent);
    EXPECT_EQ(absent.error().text(),
              "invalid args `r` for command `cmd`: command cmd missing required key r");
}

}  // namespace
}  // namespace korvane::fw
