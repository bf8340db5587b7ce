/*
 * Drives commands by name through the dispatcher and compares the whole JSON envelope that comes
 * back. A call passes through three stages, each with its own error: finding the name, reading the
 * arguments, running the body. The tests tell the stages apart by those error texts, and the
 * fixture supplies the app and the call helpers.
 */
#include "lib/dispatcher.h"

#include <gtest/gtest.h>

#include <set>

#include "support/core_test.h"

namespace korvane {
namespace {

using DispatcherTest = testing::CoreTest;

// Lookup neither folds case, trims spaces nor accepts a prefix. The last name in the list is a
// real command with one letter added.
TEST_F(DispatcherTest, MatchesOnlyTheExactName) {
    EXPECT_EQ(call("get_app_info"), R"({"ok":true,"value":{"name":"korvane","version":"2.0.11"}})");
    for (const char* name :
         {"Get_app_info", "get_app_info ", " get_app_info", "getAppInfo", "GET_APP_INFO", "get_app",
          "", "nope", "plugin:fs|read_file", "process_import_with_resolutionX"}) {
        SCOPED_TRACE(name);
        // The rejected name is echoed unchanged, stray spaces included. The empty name therefore
        // leaves two spaces in a row: "Command  not found".
        EXPECT_EQ(call(name),
                  std::string(R"({"ok":false,"error":"Command )") + name + R"( not found"})");
    }
}

TEST_F(DispatcherTest, RegistersAllCommandsOnce) {
    const auto names = command_names();
    // Adding or removing a command means changing this count.
    EXPECT_EQ(names.size(), 44u);
    // Putting the names in a set drops repeats, so equal sizes prove that no name is registered
    // twice.
    EXPECT_EQ(std::set<std::string_view>(names.begin(), names.end()).size(), names.size());
    for (auto name : names) {
        SCOPED_TRACE(std::string(name));
        EXPECT_GE(name.size(), 6u);
        // process_import_with_resolution is exactly 30 characters long, so a longer new name needs
        // this bound raised.
        EXPECT_LE(name.size(), 30u);
        // Every registered name is taken: whatever the body says, it is not "not found".
        EXPECT_EQ(call(std::string(name)).find("not found"), std::string::npos);
    }
}

// Only the first bad argument is reported, so the order of reading is part of the visible
// behavior. With length 8 and includeUppercase true, the first two reads of generate_password pass
// and the error names includeNumbers. For update_password the missing id is reported although
// masterPassword also has the wrong type. Keys are case-sensitive: MasterPassword does not count
// as masterPassword.
TEST_F(DispatcherTest, ReadsArgumentsInTableOrderAndStopsAtTheFirstFailure) {
    const struct {
        const char* cmd;
        nlohmann::json args;
        std::string error;
    } cases[] = {
        {"generate_password",
         {{"length", 12.5}},
         "invalid args `length` for command `generate_password`: invalid type: floating point, "
         "expected u64"},
        {"generate_password",
         {{"length", -1}},
         "invalid args `length` for command `generate_password`: invalid value: negative integer, "
         "expected u64"},
        {"generate_password",
         {{"length", 8}, {"includeUppercase", true}},
         "invalid args `includeNumbers` for command `generate_password`: command generate_password "
         "missing required key includeNumbers"},
        {"update_password",
         {{"password", {}}, {"masterPassword", 1}},
         "invalid args `id` for command `update_password`: command update_password missing "
         "required key id"},
        {"load_passwords",
         {{"MasterPassword", "x"}},
         "invalid args `masterPassword` for command `load_passwords`: command load_passwords "
         "missing required key masterPassword"},
        {"load_passwords",
         {{"masterPassword", nullptr}},
         "invalid args `masterPassword` for command `load_passwords`: invalid type: null, expected "
         "a string"},
        {"move_passwords_to_group",
         {{"passwordIds", {"a", 2}}},
         "invalid args `passwordIds` for command `move_passwords_to_group`: invalid type: integer, "
         "expected a string"},
        {"import_cimbar_payload",
         {{"data", ""}, {"sharePasswordSet", false}, {"masterPassword", "m"}},
         "invalid args `sharePassword` for command `import_cimbar_payload`: command "
         "import_cimbar_payload missing required key sharePassword"},
        {"restore_backup",
         {{"backupData", 5}},
         "invalid args `backupData` for command `restore_backup`: invalid type: integer, expected "
         "struct BackupFile"},
        {"process_import_with_resolution",
         {{"passwords", nlohmann::json::array()}, {"resolution", {{"mode", "add"}}}},
         "invalid args `resolution` for command `process_import_with_resolution`: missing field "
         "`conflicts`"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cmd);
        // Comparing parsed objects ignores key order but still fails if the envelope carries any
        // member besides ok and error.
        EXPECT_EQ(call_json(c.cmd, c.args), (nlohmann::json{{"ok", false}, {"error", c.error}}));
    }
}

TEST_F(DispatcherTest, OptionalArgumentsMayBeMissingOrNull) {
    // The argument readers pass; the body is what answers (its session guard, here).
    const std::string body = R"({"ok":false,"error":"not_authenticated"})";
    // groupId is absent here and null in the next call, and both get past the readers. A required
    // string is stricter: load_passwords refuses a null masterPassword.
    EXPECT_EQ(call("move_passwords_to_group", {{"passwordIds", {"a"}}, {"masterPassword", "m"}}),
              body);
    EXPECT_EQ(call("move_passwords_to_group",
                   {{"passwordIds", {"a"}}, {"groupId", nullptr}, {"masterPassword", "m"}}),
              body);
    // These are the same three arguments that import_cimbar_payload refuses for lacking
    // sharePassword. Here they reach the body, which then fails on the empty data.
    EXPECT_EQ(call("prepare_cimbar_import",
                   {{"data", ""}, {"sharePasswordSet", false}, {"masterPassword", "m"}}),
              R"({"ok":false,"error":"decompression_failed: no zstd frame in empty input"})");
}

TEST_F(DispatcherTest, IgnoresExtraKeysAndArguments) {
    // get_app_info answers exactly as it does without arguments, so a caller may send more than a
    // command reads.
    EXPECT_EQ(call("get_app_info", {{"masterPassword", "x"}, {"junk", {1, 2}}}),
              R"({"ok":true,"value":{"name":"korvane","version":"2.0.11"}})");
}

TEST_F(DispatcherTest, SystemLocaleComesFromTheSeam) {
    EXPECT_EQ(call("get_system_locale"), R"({"ok":true,"value":"en-US"})");
    // The second call must see the replaced function, so the locale has to be asked for on each
    // call and not remembered from the first.
    app.context()->locale = [] { return std::string("zh-CN"); };
    EXPECT_EQ(call("get_system_locale"), R"({"ok":true,"value":"zh-CN"})");
}

}  // namespace
}  // namespace korvane
