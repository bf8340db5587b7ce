/*
 * Drives the analysis and processing commands with JSON calls and checks both the replies and the
 * vault file. The analysis compares rows with the vault and returns new entries and conflicts
 * without writing; the tests pass those back with a mode and decisions keyed by entry id. Each
 * test opens a vault first, since the commands refuse a locked session. Refused calls are checked
 * against the encrypted bytes taken beforehand, because even a rewrite of equal content would
 * change them.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <set>
#include <string>
#include <vector>

#include "commands/import_export_fixture.h"

namespace korvane {
namespace {

using nlohmann::json;
using testing::ImportExportCommands;
using testing::kMaster;

// Both entries already have an id, both types and both timestamps, so loading has nothing to fill
// in and results can be compared with this value as a whole.
const json kVault = json::parse(R"([
    {"id":"s1","website":"a","username":"x","password":"old","type":"password",
     "dataType":"password","createdAt":"2024-01-01T10:00:00+00:00",
     "updatedAt":"2024-01-01T10:00:00+00:00"},
    {"id":"s2","website":"b","username":"y","password":"kept","type":"password",
     "dataType":"password","createdAt":"2024-01-01T10:00:00+00:00",
     "updatedAt":"2025-01-01T10:00:00+00:00"}
])");

// Both helpers return the full reply, with `ok` and either `value` or `error`, so the same calls
// serve successes and refusals.
class ImportFlow : public ImportExportCommands {
  protected:
    json analyze(const json& rows, const std::string& master = kMaster) {
        return call_json("analyze_import_data", {{"passwords", rows}, {"masterPassword", master}});
    }
    json process(const json& entries, const json& resolution, const std::string& master = kMaster) {
        return call_json(
            "process_import_with_resolution",
            {{"passwords", entries}, {"resolution", resolution}, {"masterPassword", master}});
    }
};

TEST_F(ImportFlow, PreviewDecisionsAreWrittenAsThePageSendsThem) {
    open_vault(kMaster, kVault);
    const std::string vault_before = read_data("passwords.enc");
    // Entries match on website and username together. The first row has no partner, the second
    // meets s1 under the key "a|x", and the third meets s2 under "b|y" although its own timestamp
    // is older.
    const json rows = json::parse(R"([
        {"website":"c","username":"z","password":"fresh"},
        {"website":"a","username":"x","password":"newer"},
        {"website":"b","username":"y","password":"older","updatedAt":"2020-01-01T00:00:00Z"}
    ])");

    json reply = analyze(rows);
    ASSERT_EQ(reply["ok"], true) << reply.dump();
    EXPECT_EQ(read_data("passwords.enc"), vault_before);  // the analysis writes nothing
    EXPECT_EQ(reply["value"]["success"], true);
    EXPECT_EQ(reply["value"]["requiresPreview"], true);
    // This has to be a copy: `reply` is overwritten by the processing call below, while the
    // analysis is still needed for the final checks.
    const json analysis = reply["value"]["analysis"];
    EXPECT_EQ(analysis["total"], 3);
    EXPECT_EQ(analysis["existing"], kVault);
    ASSERT_EQ(analysis["new"].size(), 1u);
    ASSERT_EQ(analysis["conflicts"].size(), 2u);
    EXPECT_EQ(analysis["conflicts"][0]["key"], "a|x");
    EXPECT_EQ(analysis["conflicts"][0]["existing"], kVault[0]);
    EXPECT_EQ(analysis["conflicts"][1]["key"], "b|y");
    for (const json& e : {analysis["new"][0], analysis["conflicts"][0]["imported"],
                          analysis["conflicts"][1]["imported"]}) {
        // The rows came without ids or creation times. The analysis must supply them, because the
        // decisions below are keyed by those ids.
        EXPECT_TRUE(e["id"].is_string() && e["createdAt"].is_string()) << e.dump();
        EXPECT_EQ(e["type"], "password");
    }

    // The preview's list: the new entries, then each conflict's incoming side.
    json list = analysis["new"];
    list.push_back(analysis["conflicts"][0]["imported"]);
    list.push_back(analysis["conflicts"][1]["imported"]);
    // A braced list of pairs that each start with a string becomes a JSON object, so this is a map
    // from id to decision and not an array of arrays.
    json decisions = {{analysis["conflicts"][0]["imported"]["id"].get<std::string>(), "replace"},
                      {analysis["conflicts"][1]["imported"]["id"].get<std::string>(), "both"}};
    reply = process(list, {{"mode", "update"}, {"conflicts", decisions}});
    ASSERT_EQ(reply["ok"], true) << reply.dump();
    // The count 4 is the vault's new size: 2 stored entries, 1 new one and 1 extra from "both".
    // The "replace" decision swaps an entry and adds nothing.
    EXPECT_EQ(reply["value"],
              json::parse(R"({"success":true,"message":"import_completed","importedCount":4})"));

    json saved = stored();
    ASSERT_EQ(saved.size(), 4u);
    // The replacement takes the old entry's position, so s1's place now holds the incoming entry
    // under its new id, and additions follow the stored entries in list order.
    EXPECT_EQ(saved[0], analysis["conflicts"][0]["imported"]);
    EXPECT_EQ(saved[1], kVault[1]);
    EXPECT_EQ(saved[2], analysis["new"][0]);
    // With "both" the stored entry stays as it was and the incoming one is appended under a marked
    // website name. It also gets another id than the one used for the decision.
    EXPECT_EQ(saved[3]["website"], "b (Imported)");
    EXPECT_EQ(saved[3]["password"], "older");
    EXPECT_NE(saved[3]["id"], analysis["conflicts"][1]["imported"]["id"]);
}

TEST_F(ImportFlow, WithoutConflictsTheNewEntriesAreAddedAndCounted) {
    open_vault(kMaster, kVault);
    // Two equal rows in one import are not merged and do not conflict with each other, as rows are
    // compared with the stored vault. All three elements therefore count as new.
    json reply = analyze(json::parse(R"([{"website":"n","username":"1"},"not an entry",
                                         {"website":"n","username":"1"}])"));
    ASSERT_EQ(reply["ok"], true) << reply.dump();
    EXPECT_EQ(reply["value"]["requiresPreview"], false);
    // This reference points into `reply`. It may be read while the arguments of the next call are
    // built, but not after that call's result has been assigned to `reply`.
    const json& fresh = reply["value"]["analysis"]["new"];
    ASSERT_EQ(fresh.size(), 3u);
    EXPECT_EQ(fresh[1]["type"], "password");  // the text became an empty entry

    reply = process(fresh, {{"mode", "add"}, {"conflicts", json::object()}});
    ASSERT_EQ(reply["ok"], true) << reply.dump();
    // The 2 stored entries plus the 3 added ones, not the number of rows sent.
    EXPECT_EQ(reply["value"]["importedCount"], 5);
    EXPECT_EQ(stored().size(), 5u);
}

TEST_F(ImportFlow, ModeReplaceEmptiesTheVaultOnlyUnderItsOwnPassword) {
    open_vault(kMaster, kVault);
    const std::string vault_before = read_data("passwords.enc");
    // Although this mode discards the old entries, the vault must first decrypt under the given
    // password. Otherwise an empty import with a wrong password would wipe it.
    json reply = process(json::array(), {{"mode", "replace"}, {"conflicts", json::object()}},
                         "wrong master");
    EXPECT_TRUE(reply["error"].get<std::string>().starts_with("decryption_failed: 解密失败: "))
        << reply.dump();
    EXPECT_EQ(read_data("passwords.enc"), vault_before);

    // The resolution may also come as an array, read by position: mode first, then conflicts. With
    // no entries to import, replacing leaves an empty list in the vault.
    reply = process(json::array(), json::array({"replace", json::object()}));
    ASSERT_EQ(reply["ok"], true) << reply.dump();
    EXPECT_EQ(reply["value"]["importedCount"], 0);
    EXPECT_EQ(stored(), json::array());
}

TEST_F(ImportFlow, LockedOrWronglyKeyedVaultFailsAndStaysUnchanged) {
    open_vault(kMaster, kVault);
    const std::string vault_before = read_data("passwords.enc");
    const json rows = json::parse(R"([{"website":"a","username":"x"}])");
    const json add = {{"mode", "add"}, {"conflicts", json::object()}};

    // These two calls run while the session is open, so the failure comes from decrypting. Once
    // the session is locked below, the same calls with the right password fail earlier, with
    // another error.
    EXPECT_TRUE(analyze(rows, "wrong")["error"].get<std::string>().starts_with(
        "decryption_failed: 解密失败: "));
    EXPECT_TRUE(process(rows, add, "wrong")["error"].get<std::string>().starts_with(
        "decryption_failed: 解密失败: "));
    state().is_authenticated.set(false);
    EXPECT_EQ(analyze(rows)["error"], "not_authenticated");
    EXPECT_EQ(process(rows, add)["error"], "not_authenticated");
    EXPECT_EQ(read_data("passwords.enc"), vault_before);
}

TEST_F(ImportFlow, FirstImportIntoAnAbsentVaultChecksTheMasterPassword) {
    // Opening with an empty list leaves no vault file. There is then no encrypted text to prove
    // the password, so the command has to check it against the stored hash.
    open_vault(kMaster, json::array());
    const json rows = json::parse(R"([{"website":"a","username":"x","password":"p"}])");
    const json add = {{"mode", "add"}, {"conflicts", json::object()}};

    EXPECT_EQ(process(rows, add, "not the master")["error"], "master_password_incorrect");
    EXPECT_FALSE(data_exists("passwords.enc"));
    // A missing hash gives its own error instead of counting as a mismatch, and still no vault
    // file may be created.
    state().master_password_hash.set(std::nullopt);
    EXPECT_EQ(process(rows, add)["error"], "master_password_not_set");
    EXPECT_FALSE(data_exists("passwords.enc"));

    // The hash is put back from the key file, after which the same import succeeds and creates the
    // vault.
    state().master_password_hash.set(read_data("master.key"));
    json reply = process(rows, add);
    ASSERT_EQ(reply["ok"], true) << reply.dump();
    EXPECT_EQ(stored().size(), 1u);
}

TEST_F(ImportFlow, ImportsRunningAtOnceLoseNoEntry) {
    open_vault(kMaster, kVault);
    // The futures must be kept: one returned by std::async blocks in its destructor, so dropping
    // it would run the imports one after another and test no overlap.
    std::vector<std::future<json>> replies;
    for (int i = 0; i < 4; ++i) {
        json rows = json::array({{{"website", "site" + std::to_string(i)}, {"username", "u"}}});
        // `rows` is captured by value because the loop's variable is gone before the task needs
        // it.
        replies.push_back(std::async(std::launch::async, [this, rows] {
            return process(rows, {{"mode", "add"}, {"conflicts", json::object()}});
        }));
    }
    for (auto& reply : replies) {
        json r = reply.get();
        EXPECT_EQ(r["ok"], true) << r.dump();
    }
    // Each import reads the whole vault and writes it back, so overlapping ones could overwrite
    // each other's entry. A set is compared because the order in which they finish is not fixed.
    std::set<std::string> websites;
    for (const json& e : stored()) {
        websites.insert(e["website"].get<std::string>());
    }
    EXPECT_EQ(websites, (std::set<std::string>{"a", "b", "site0", "site1", "site2", "site3"}));
}

TEST_F(ImportFlow, MalformedArgumentsAreRefusedBeforeAnythingRuns) {
    open_vault(kMaster, kVault);
    const std::string vault_before = read_data("passwords.enc");
    const std::string cmd = "process_import_with_resolution";
    // Errors about the resolution share this beginning; the cases append the reason found while
    // reading the argument.
    const std::string resolution_error = "invalid args `resolution` for command `" + cmd + "`: ";
    struct Case {
        const char* name;
        json args;
        std::string error;
    };
    const json rows = json::parse(R"([{"website":"a","username":"x"}])");
    // Each case spoils one argument and leaves the others valid, so the expected text names the
    // argument at fault. The array form of the resolution needs exactly two elements, hence the
    // different messages for one and three. An argument that is left out altogether names the
    // command twice, once in the outer text and once in the reason.
    const Case cases[] = {
        {"passwords an object",
         {{"passwords", json::object()},
          {"resolution", {{"mode", "add"}, {"conflicts", json::object()}}},
          {"masterPassword", kMaster}},
         "invalid args `passwords` for command `" + cmd +
             "`: invalid type: map, expected a sequence"},
        {"resolution missing",
         {{"passwords", rows}, {"masterPassword", kMaster}},
         resolution_error + "command " + cmd + " missing required key resolution"},
        {"mode null",
         {{"passwords", rows},
          {"resolution", {{"mode", nullptr}, {"conflicts", json::object()}}},
          {"masterPassword", kMaster}},
         resolution_error + "invalid type: null, expected a string"},
        {"conflicts missing",
         {{"passwords", rows}, {"resolution", {{"mode", "add"}}}, {"masterPassword", kMaster}},
         resolution_error + "missing field `conflicts`"},
        {"decision a number",
         {{"passwords", rows},
          {"resolution", {{"mode", "add"}, {"conflicts", {{"s1", 1}}}}},
          {"masterPassword", kMaster}},
         resolution_error + "invalid type: integer, expected a string"},
        {"three elements",
         {{"passwords", rows},
          {"resolution", json::array({"add", json::object(), 1})},
          {"masterPassword", kMaster}},
         resolution_error + "invalid length 3, expected fewer elements in array"},
        {"one element",
         {{"passwords", rows}, {"resolution", json::array({"add"})}, {"masterPassword", kMaster}},
         resolution_error + "invalid length 1, expected struct ImportResolution with 2 elements"},
        {"master password missing",
         {{"passwords", rows}, {"resolution", {{"mode", "add"}, {"conflicts", json::object()}}}},
         "invalid args `masterPassword` for command `" + cmd + "`: command " + cmd +
             " missing required key masterPassword"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(error_of(cmd, c.args), c.error);
    }
    // A string holding JSON text is not parsed: "[]" is refused as a string where a sequence is
    // expected.
    EXPECT_EQ(error_of("analyze_import_data", {{"passwords", "[]"}, {"masterPassword", kMaster}}),
              "invalid args `passwords` for command `analyze_import_data`: invalid type: string, "
              "expected a sequence");
    // One comparison after all the cases is enough, since any write in between would have left
    // different bytes.
    EXPECT_EQ(read_data("passwords.enc"), vault_before);
}

}  // namespace
}  // namespace korvane
