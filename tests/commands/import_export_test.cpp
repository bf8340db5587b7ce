/*
 * Exercises backup, restore, import and export on a vault in the test's data folder. Most tests
 * first open a vault, which sets the master password hash and unlocks the session, then take or
 * build a backup document and send it back through a command. The result is judged by the reply
 * and by the vault, read either as decrypted entries or as the raw bytes of passwords.enc. Two
 * passwords are in play throughout: the master password opens the vault, the backup password opens
 * the payload, and neither depends on the other. Plain export and import need no vault at all.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "commands/import_export_fixture.h"
#include "service/app_state.h"
#include "service/password.h"
#include "util/crypto.h"
#include "util/time.h"

namespace korvane {
namespace {

using nlohmann::json;
using testing::ImportExportCommands;
using testing::kBackupPassword;
using testing::kMaster;

// The entries cover a quote, a backslash and an emoji in a password, a group id with no group
// behind it, and an entry without a password. Both already carry an id, the two types and both
// times, the fields a restore generates when they are missing, so they can be compared unchanged
// after a round trip.
const json kEntries = json::parse(R"([
    {"id":"a1","website":"example.com","username":"alice","password":"p\"w\\d 🔑",
     "type":"password","dataType":"password","createdAt":"2024-01-01T10:00:00+00:00",
     "updatedAt":"2024-01-01T10:00:00+00:00","groupId":"g-missing"},
    {"id":"b2","website":"mail.example","username":"bob","secret":"JBFHX9CSUMMI2IFV",
     "type":"mfa","dataType":"mfa","createdAt":"2024-01-02T10:00:00+00:00",
     "updatedAt":"2024-01-02T10:00:00+00:00"}
])");

TEST_F(ImportExportCommands, BackupDocumentSealsTheCompactListUnderTheBackupPassword) {
    open_vault(kMaster, kEntries);
    // 2026-12-14T15:30:05.1234567Z; the timestamp keeps the fewest exact fraction digits.
    const TimePoint fixed =
        TimePoint(std::chrono::seconds(1797262205)) +
        std::chrono::duration_cast<TimePoint::duration>(std::chrono::nanoseconds(123456700));
    // The replaced clock must be in place before the backup is made, since the document takes its
    // timestamp from it.
    ScopedClock clock([fixed] { return fixed; });
    json reply = value_of("create_backup",
                          {{"backupPassword", kBackupPassword}, {"masterPassword", kMaster}});
    const json& doc = reply["backupData"];
    EXPECT_EQ(reply["success"], true);
    EXPECT_EQ(doc["version"], "1.0");
    EXPECT_TRUE(doc["encrypted"].is_null() && doc["iv"].is_null() && doc["salt"].is_null());
    EXPECT_EQ(doc["timestamp"], "2026-12-14T15:30:05.123456700+00:00");
    // The payload is the vault cipher blob under the backup password of the compact list.
    fw::Result<std::string> plain =
        decrypt_data(doc["payload"].get<std::string>(), kBackupPassword);
    ASSERT_TRUE(plain) << plain.error().text();
    // The json type keeps object members sorted by name, so dumping the same entries gives the
    // same text and the payload can be compared character by character.
    EXPECT_EQ(*plain, kEntries.dump());
}

TEST_F(ImportExportCommands, BackupRestoresAfterRestartAndUnderAnotherMasterPassword) {
    open_vault(kMaster, kEntries);
    json document = backup_of(kBackupPassword);
    // Taken now, while the vault still holds both entries; it is used further down for the second
    // machine.
    json second = backup_of(kBackupPassword);
    EXPECT_NE(document["payload"], second["payload"]);  // fresh salt and nonce

    // A restart: the state is loaded again from the data folder and unlocked again.
    ASSERT_TRUE(save_password_entries(app, state(), json::parse(R"([{"id":"later"}])"), kMaster));
    // Without a hash in the state a restore answers master_password_not_set, so clearing it makes
    // the restore below depend on what load_app_state brings back.
    state().master_password_hash.set(std::nullopt);
    ASSERT_TRUE(load_app_state(app, state(), true));
    unlock();
    json reply = restore(document, kBackupPassword);
    ASSERT_EQ(reply["ok"], true) << reply.dump();
    EXPECT_EQ(reply["value"],
              json::parse(R"({"success":true,"message":"restore_success","restoredCount":2})"));
    EXPECT_EQ(stored(), kEntries);

    // Another machine: another data folder content and another master password.
    std::filesystem::remove(data_dir() / "passwords.enc");
    open_vault("other master", json::array());
    reply = restore(second, kBackupPassword, "other master");
    ASSERT_EQ(reply["ok"], true) << reply.dump();
    EXPECT_EQ(stored("other master"), kEntries);
}

// The member names of the object at `pointer` in the reply value, in the order they were sent.
std::vector<std::string> keys_at(const nlohmann::ordered_json& value, const std::string& pointer) {
    std::vector<std::string> keys;
    // An empty pointer names the whole value, and a path that does not exist throws, so a missing
    // record fails the test. The parameter must be ordered_json: plain json would sort the names
    // and hide the order being tested.
    for (const auto& member : value.at(nlohmann::ordered_json::json_pointer(pointer)).items()) {
        keys.push_back(member.key());
    }
    return keys;
}

TEST_F(ImportExportCommands, RepliesSendTheirRecordsInDeclaredOrderAndEntriesAsStored) {
    open_vault(kMaster, kEntries);
    const json document = backup_of(kBackupPassword);
    // One incoming entry meets the identity of "a1", the other is new.
    const json incoming = json::parse(R"([
        {"website":"example.com","username":"alice","updatedAt":"2025-01-01T10:00:00+00:00",
         "password":"newer","id":"i1","type":"password","dataType":"password",
         "createdAt":"2025-01-01T10:00:00+00:00"},
        {"website":"new.example","id":"i2"}])");
    // Entries go out with their members sorted by name, unlike the reply records around them,
    // which follow a declared order. The groupId shows that this is the stored entry and not the
    // imported one.
    const std::vector<std::string> stored_a1 = {"createdAt", "dataType", "groupId",
                                                "id",        "password", "type",
                                                "updatedAt", "username", "website"};
    // The incoming entry was written with website first but comes back sorted as well. It has no
    // groupId, which tells it apart from the stored entry in the same conflict.
    const std::vector<std::string> incoming_i1 = {"createdAt", "dataType",  "id",       "password",
                                                  "type",      "updatedAt", "username", "website"};
    struct Record {
        const char* pointer;
        std::vector<std::string> keys;
    };
    struct Case {
        const char* cmd;
        json args;
        std::vector<Record> records;
    };
    // The cases share one vault and their order matters. The analysis has to see "a1" before the
    // import replaces it. The import then leaves "i1", "b2" and "i2", which matches its count of 3
    // although only two entries came in, and the restore goes back to the two entries of the
    // backup taken at the start. In the analysis, "i2" arrives with a website and an id only and
    // is shown with the four missing fields filled in.
    const Case cases[] = {
        {"create_backup",
         {{"backupPassword", kBackupPassword}, {"masterPassword", kMaster}},
         {{"", {"success", "backupData"}},
          {"/backupData", {"version", "timestamp", "payload", "encrypted", "iv", "salt"}}}},
        {"analyze_import_data",
         {{"passwords", incoming}, {"masterPassword", kMaster}},
         {{"", {"success", "requiresPreview", "analysis"}},
          {"/analysis", {"total", "new", "conflicts", "existing"}},
          {"/analysis/conflicts/0", {"key", "imported", "existing"}},
          {"/analysis/conflicts/0/imported", incoming_i1},
          {"/analysis/conflicts/0/existing", stored_a1},
          {"/analysis/existing/0", stored_a1},
          {"/analysis/new/0", {"createdAt", "dataType", "id", "type", "updatedAt", "website"}}}},
        {"process_import_with_resolution",
         {{"passwords", incoming},
          {"resolution", {{"mode", "update"}, {"conflicts", json::object()}}},
          {"masterPassword", kMaster}},
         {{"", {"success", "message", "importedCount"}}}},
        {"restore_backup",
         {{"backupData", document},
          {"backupPassword", kBackupPassword},
          {"masterPassword", kMaster}},
         {{"", {"success", "message", "restoredCount"}}}},
    };
    std::map<std::string, std::string> texts;
    for (const Case& c : cases) {
        // The raw text is kept because the helper that returns parsed JSON gives a type that sorts
        // its members.
        SCOPED_TRACE(c.cmd);
        // The envelope text as the page receives it, read back without sorting its members.
        texts[c.cmd] = call(c.cmd, c.args);
        const auto envelope = nlohmann::ordered_json::parse(texts[c.cmd]);
        ASSERT_EQ(envelope["ok"], true) << texts[c.cmd];
        for (const Record& r : c.records) {
            SCOPED_TRACE(r.pointer);
            EXPECT_EQ(keys_at(envelope["value"], r.pointer), r.keys);
        }
    }
    // The unused members of a backup document go out as null.
    EXPECT_TRUE(texts["create_backup"].ends_with(R"(","encrypted":null,"iv":null,"salt":null}}})"))
        << texts["create_backup"];
    // "i1" is newer than "a1" and takes its place; "i2" is added.
    EXPECT_EQ(
        texts["process_import_with_resolution"],
        R"({"ok":true,"value":{"success":true,"message":"import_completed","importedCount":3}})");
    // The restore runs after the import and still reports 2: it counts the entries of the backup,
    // not the three that the vault held before.
    EXPECT_EQ(
        texts["restore_backup"],
        R"({"ok":true,"value":{"success":true,"message":"restore_success","restoredCount":2}})");
}

TEST_F(ImportExportCommands, EmptyVaultBacksUpAsEmptyListAndRestoringItEmptiesTheVault) {
    open_vault(kMaster, json::array());
    // No vault file has been saved at this point, since open_vault skips an empty list, and the
    // backup still succeeds with "[]" as its content. The empty text is accepted as a backup
    // password.
    json document = backup_of("");
    EXPECT_EQ(*decrypt_data(document["payload"].get<std::string>(), ""), "[]");

    // The vault is filled so that the restore has something to remove; otherwise an empty result
    // would prove nothing.
    ASSERT_TRUE(save_password_entries(app, state(), kEntries, kMaster));
    json reply = restore(document, "");
    EXPECT_EQ(reply["value"]["restoredCount"], 0) << reply.dump();
    EXPECT_EQ(stored(), json::array());
}

TEST_F(ImportExportCommands, RestoreReadsEveryAcceptedDocumentShape) {
    open_vault(kMaster, json::array());
    const std::string payload = backup_of(kBackupPassword)["payload"];  // of []
    // A list of two values that are not objects, sealed by hand because a backup of a normal vault
    // would not contain them.
    fw::Result<std::string> odd_payload = encrypt_data("[1, true]", kBackupPassword);
    ASSERT_TRUE(odd_payload);
    struct Case {
        const char* name;
        json document;
        std::size_t count;
    };
    // A document needs a text version, but "2.0" is accepted as readily as "1.0". In the array
    // form the members go by position: version, timestamp, payload, and the last three may be left
    // off. The case with the odd payload has to stay last, because the checks after the loop read
    // the entries it leaves in the vault.
    const Case cases[] = {
        {"other version, extra key, strings in the unused fields",
         {{"version", "2.0"},
          {"extra", 1},
          {"encrypted", "x"},
          {"iv", "y"},
          {"salt", "z"},
          {"payload", payload}},
         0},
        {"null timestamp", {{"version", "1.0"}, {"timestamp", nullptr}, {"payload", payload}}, 0},
        {"array form", json::array({"1.0", nullptr, payload}), 0},
        {"non-object entries become generated entries",
         {{"version", "1.0"}, {"payload", *odd_payload}},
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        json reply = restore(c.document, kBackupPassword);
        ASSERT_EQ(reply["ok"], true) << reply.dump();
        EXPECT_EQ(reply["value"]["restoredCount"], c.count);
    }
    // The last restore holds two entries made of the generated fields only.
    json entries = stored();
    ASSERT_EQ(entries.size(), 2u);
    for (const json& e : entries) {
        // The five members are the id, the two types and the two times; nothing of the original 1
        // or true is kept.
        EXPECT_EQ(e.size(), 5u) << e.dump();
        EXPECT_EQ(e["type"], "password");
        EXPECT_EQ(e["dataType"], "password");
        // Both times of a generated entry are the same, so a new entry does not look as if it had
        // been edited.
        EXPECT_EQ(e["createdAt"], e["updatedAt"]);
    }
    // Entries generated in the same restore still need different ids, or they could not be told
    // apart.
    EXPECT_NE(entries[0]["id"], entries[1]["id"]);

    // Restoring the same document twice replaces, never appends.
    json again = restore({{"version", "1.0"}, {"payload", *odd_payload}}, kBackupPassword);
    ASSERT_EQ(again["ok"], true);
    EXPECT_EQ(stored().size(), 2u);
}

TEST_F(ImportExportCommands, RestoreFailuresLeaveTheVaultAsItWas) {
    open_vault(kMaster, kEntries);
    const std::string good = backup_of(kBackupPassword)["payload"];
    std::string flipped = good;
    // The middle character becomes 'A', or 'B' if it already was 'A', so the copy always differs
    // in exactly one character and keeps its length.
    flipped[flipped.size() / 2] = flipped[flipped.size() / 2] == 'A' ? 'B' : 'A';
    // Sealing a text under the right backup password lets it decrypt, so the failure comes from
    // reading the content and not from the password.
    auto sealed = [](const std::string& plain) { return *encrypt_data(plain, kBackupPassword); };
    // Reading stops at the 128th opening bracket, which is why the error names column 128 even
    // though every bracket is closed.
    const std::string deep = std::string(128, '[') + std::string(128, ']');
    // The raw file is kept instead of the entries because each encryption uses a fresh salt and
    // nonce: even a rewrite of the same entries would change these bytes.
    const std::string vault_before = read_data("passwords.enc");

    struct Case {
        const char* name;
        json document;
        const char* password;
        std::string error;
    };
    // The prefix marks documents refused while the arguments are read, before the restore itself
    // starts.
    const std::string bridge = "invalid args `backupData` for command `restore_backup`: ";
    // The errors follow the stages of a restore. A document of the wrong shape fails as an
    // argument; one without a payload is an unsupported format, whatever the password; a payload
    // that does not decrypt gives one shared error, so a wrong password and a damaged file look
    // alike; and decrypted text that is not a list fails as a parse error. A null timestamp is
    // accepted but a null version is not. The payload is taken exactly as given, so even one added
    // line end makes it unreadable.
    const Case cases[] = {
        {"no payload", {{"version", "1.0"}}, kBackupPassword, "unsupported_backup_format"},
        {"null payload",
         {{"version", "1.0"}, {"payload", nullptr}},
         "",
         "unsupported_backup_format"},
        {"empty payload",
         {{"version", "1.0"}, {"payload", ""}},
         kBackupPassword,
         "backup_password_incorrect_or_file_corrupted"},
        {"wrong password",
         {{"version", "1.0"}, {"payload", good}},
         "not it",
         "backup_password_incorrect_or_file_corrupted"},
        {"flipped byte",
         {{"version", "1.0"}, {"payload", flipped}},
         kBackupPassword,
         "backup_password_incorrect_or_file_corrupted"},
        {"cut short",
         {{"version", "1.0"}, {"payload", good.substr(0, good.size() - 8)}},
         kBackupPassword,
         "backup_password_incorrect_or_file_corrupted"},
        {"line end after the payload",
         {{"version", "1.0"}, {"payload", good + "\n"}},
         kBackupPassword,
         "backup_password_incorrect_or_file_corrupted"},
        {"vault object form",
         {{"version", "1.0"}, {"payload", sealed(R"({"passwords":[]})")}},
         kBackupPassword,
         "backup_parse_failed: invalid type: map, expected a sequence"},
        {"not JSON",
         {{"version", "1.0"}, {"payload", sealed("[1,")}},
         kBackupPassword,
         "backup_parse_failed: syntax error while parsing value - unexpected end of input; "
         "expected '[', '{', or a literal at line 1 column 3"},
        {"nested too deep",
         {{"version", "1.0"}, {"payload", sealed(deep)}},
         kBackupPassword,
         "backup_parse_failed: recursion limit exceeded at line 1 column 128"},
        {"no version", {{"payload", good}}, kBackupPassword, bridge + "missing field `version`"},
        {"null version",
         {{"version", nullptr}, {"payload", good}},
         kBackupPassword,
         bridge + "invalid type: null, expected a string"},
        {"number timestamp",
         {{"version", "1.0"}, {"timestamp", 5}, {"payload", good}},
         kBackupPassword,
         bridge + "invalid type: integer, expected a string"},
        {"empty array", json::array(), kBackupPassword,
         bridge + "invalid length 0, expected struct BackupFile with 6 elements"},
        {"seven elements", json::array({"1.0", nullptr, good, nullptr, nullptr, nullptr, nullptr}),
         kBackupPassword, bridge + "invalid length 7, expected fewer elements in array"},
        {"a text", "backup", kBackupPassword,
         bridge + "invalid type: string, expected struct BackupFile"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        json reply = restore(c.document, c.password);
        EXPECT_EQ(reply["ok"], false);
        EXPECT_EQ(reply.value("error", ""), c.error);
        // Checked after each case, so a write is blamed on the document that caused it.
        EXPECT_EQ(read_data("passwords.enc"), vault_before);
    }
}

TEST_F(ImportExportCommands, RestoreChecksSessionThenMasterPasswordBeforeWriting) {
    open_vault(kMaster, kEntries);
    json document = backup_of(kBackupPassword);
    const std::string vault_before = read_data("passwords.enc");

    // The document and the backup password are both right here, so only the master password can be
    // the cause.
    EXPECT_EQ(restore(document, kBackupPassword, "wrong master")["error"],
              "master_password_incorrect");
    // From here the passwords are right and only the session is locked, which stops both the
    // restore and the backup.
    state().is_authenticated.set(false);
    EXPECT_EQ(restore(document, kBackupPassword)["error"], "not_authenticated");
    EXPECT_EQ(error_of("create_backup",
                       {{"backupPassword", kBackupPassword}, {"masterPassword", kMaster}}),
              "not_authenticated");
    EXPECT_EQ(read_data("passwords.enc"), vault_before);

    state().master_password_hash.set(std::nullopt);
    // The session must be open again, or the call would stop at not_authenticated and never reach
    // the missing hash.
    unlock();
    EXPECT_EQ(restore(document, kBackupPassword)["error"], "master_password_not_set");
    EXPECT_EQ(read_data("passwords.enc"), vault_before);
}

TEST_F(ImportExportCommands, CreateBackupWithWrongMasterPasswordFailsAsTheLoadDoes) {
    open_vault(kMaster, kEntries);
    // A restore answers master_password_incorrect for a wrong master password, but a backup
    // reports the failed decryption of the vault. Only the start of the text is compared.
    EXPECT_TRUE(error_of("create_backup",
                         {{"backupPassword", kBackupPassword}, {"masterPassword", "wrong"}})
                    .starts_with("decryption_failed: 解密失败: "));
}

TEST_F(ImportExportCommands, PlainExportAndImportConvertWithoutTouchingTheVault) {
    struct Case {
        const char* name;
        const char* cmd;
        json args;
        json value;
    };
    // Export sorts the members, indents by two spaces and writes empty lists and objects on one
    // line. Import hands the list back as it is: the repeated website stays twice and the number 5
    // stays a number, whereas a restore would turn it into a generated entry.
    const Case good[] = {
        {"empty export", "export_data", {{"passwords", json::array()}, {"format", "json"}}, "[]"},
        {"keys sorted and indented",
         "export_data",
         {{"passwords", json::parse(R"([{"website":"a","id":"1"},[],{}])")}, {"format", "json"}},
         "[\n  {\n    \"id\": \"1\",\n    \"website\": \"a\"\n  },\n  [],\n  {}\n]"},
        {"white space around",
         "import_data",
         {{"data", " \n[ ]\r\n\t"}, {"format", "json"}},
         json::array()},
        {"entries unchanged",
         "import_data",
         {{"data", R"([{"website":"a"},{"website":"a"},5])"}, {"format", "json"}},
         json::parse(R"([{"website":"a"},{"website":"a"},5])")},
    };
    for (const Case& c : good) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(value_of(c.cmd, c.args), c.value);
    }

    // Here the value holds the expected error text. Format names are case-sensitive: "csv" gets
    // its own answer on export, while "CSV" and "JSON" are merely unknown, as is "csv" on import.
    // Text after the list is refused, and for "[] x" the error points at the x in column 4.
    const Case bad[] = {
        {"export csv",
         "export_data",
         {{"passwords", json::array()}, {"format", "csv"}},
         "CSV 格式暂不支持"},
        {"export CSV",
         "export_data",
         {{"passwords", json::array()}, {"format", "CSV"}},
         "不支持的格式"},
        {"export JSON",
         "export_data",
         {{"passwords", json::array()}, {"format", "JSON"}},
         "不支持的格式"},
        {"export empty format",
         "export_data",
         {{"passwords", json::array()}, {"format", ""}},
         "不支持的格式"},
        {"export of an object",
         "export_data",
         {{"passwords", json::object()}, {"format", "json"}},
         "invalid args `passwords` for command `export_data`: invalid type: map, expected a "
         "sequence"},
        {"import csv", "import_data", {{"data", "[]"}, {"format", "csv"}}, "不支持的格式"},
        {"import object form",
         "import_data",
         {{"data", R"({"passwords": []})"}, {"format", "json"}},
         "导入失败: invalid type: map, expected a sequence"},
        {"import trailing text",
         "import_data",
         {{"data", "[] x"}, {"format", "json"}},
         "导入失败: trailing characters at line 1 column 4"},
        {"import nested too deep",
         "import_data",
         {{"data", std::string(128, '[') + std::string(128, ']')}, {"format", "json"}},
         "导入失败: recursion limit exceeded at line 1 column 128"},
        {"import of a number",
         "import_data",
         {{"data", 5}, {"format", "json"}},
         "invalid args `data` for command `import_data`: invalid type: integer, expected a "
         "string"},
    };
    for (const Case& c : bad) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(error_of(c.cmd, c.args), c.value.get<std::string>());
    }
    // This test opens no vault, so the data folder would exist only if one of the calls had
    // created it.
    EXPECT_FALSE(std::filesystem::exists(data_dir()));
}

}  // namespace
}  // namespace korvane

namespace korvane::testing {

// A dry run checks a backup as a restore would and tells its size, so the page can ask before
// the vault is replaced; it never writes.
TEST_F(ImportExportCommands, DryRunRestoreCountsTheBackupAndLeavesTheVaultAlone) {
    // The backup is taken with two entries, and the vault is then cut down to one. A dry run that
    // counted the vault would report 1 instead of 2, and one that wrote would bring the old
    // entries back.
    open_vault(kMaster, kEntries);
    const json document = backup_of(kBackupPassword);
    ASSERT_TRUE(save_password_entries(app, state(), json::array({json{{"id", "only"}}}), kMaster));
    // The entries are read back from the vault rather than written out here, so the later
    // comparison holds whatever form the save gives them.
    const json before = stored();

    json args = {{"backupData", document},
                 {"backupPassword", kBackupPassword},
                 {"masterPassword", kMaster},
                 {"dryRun", true}};
    // The message differs from restore_success, so a caller can tell a check from a real restore
    // although the replies have the same members.
    EXPECT_EQ(call("restore_backup", args),
              R"({"ok":true,"value":{"success":true,"message":"restore_checked","restoredCount":)" +
                  std::to_string(kEntries.size()) + "}}");
    EXPECT_EQ(stored(), before);

    args["backupPassword"] = "wrong";
    EXPECT_EQ(error_of("restore_backup", args), "backup_password_incorrect_or_file_corrupted");
    // The right password is put back so that the next failure can come only from dryRun. A text
    // such as "yes" is refused, not taken as true.
    args["backupPassword"] = kBackupPassword;
    args["dryRun"] = "yes";
    EXPECT_EQ(error_of("restore_backup", args),
              "invalid args `dryRun` for command `restore_backup`: invalid type: string, expected "
              "a boolean");
    // An explicit false acts like leaving dryRun out: the same arguments now replace the vault,
    // and its single entry gives way to the two from the backup.
    args["dryRun"] = false;
    EXPECT_EQ(value_of("restore_backup", args)["message"], "restore_success");
    EXPECT_EQ(stored().size(), kEntries.size());
}

}  // namespace korvane::testing
