/*
 * Calls the commands that read and change vault entries and compares their replies with the
 * decrypted vault file. The fixture opens a session with a known hash but writes no vault, so a
 * test either stores one or checks what happens without it. The tests fix the order of the checks:
 * the session first, then the password, proved by decrypting the vault or, where nothing is
 * loaded, by the stored hash. They also fix when loading writes completed entries back to the
 * file.
 */
#include "commands/passwords.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "korvane/fw/strict_json.h"
#include "support/core_test.h"
#include "support/fixed_clock.h"
#include "util/crypto.h"

namespace korvane {
namespace {

using nlohmann::json;

constexpr const char* kMaster = "correct horse battery";
// Differs from kMaster by one added character, so a check that compared just the beginning would
// be caught.
constexpr const char* kWrong = "correct horse battery!";

// A session opened with kMaster, whose hash the state holds, as after a verification.
class PasswordCommands : public testing::CoreTest {
  protected:
    PasswordCommands() {
        // The hash is set in the state alone. No key file is written, so a test that needs one has
        // to create it.
        state().master_password_hash.set(master_hash());
        unlock();
    }

    static const std::string& master_hash() {
        // Password hashing is slow by design, so the hash is computed on the first call and shared
        // by the tests in this process.
        static const std::string hash = *hash_password(kMaster);
        return hash;
    }

    // Stores `plaintext` as the vault, encrypted under kMaster.
    void store_plaintext(const std::string& plaintext) {
        write_data("passwords.enc", *encrypt_data(plaintext, kMaster));
    }
    // Tests that need something other than a bare array, such as an object wrapped around the
    // entries, call store_plaintext directly.
    void store(const json& entries) { store_plaintext(entries.dump()); }

    // The decrypted text of the vault file.
    std::string stored_plaintext() {
        // The file is decrypted here rather than read through load_passwords, because that command
        // can itself rewrite the vault and would hide what was stored.
        auto plain = decrypt_data(read_data("passwords.enc"), kMaster);
        EXPECT_TRUE(plain.ok());
        return plain.ok() ? *plain : std::string();
    }
    json stored() { return *fw::parse_strict_json(stored_plaintext()); }

    // The reply value of a call that must succeed.
    json ok(const std::string& cmd, json args) {
        // This replaces any password in the arguments, while error() below leaves a given one in
        // place so that wrong passwords can be tested.
        args["masterPassword"] = kMaster;
        const json reply = call_json(cmd, std::move(args));
        EXPECT_EQ(reply["ok"], true) << reply.dump();
        // A reply without a value yields JSON null, which is why commands with nothing to return
        // are compared with nullptr.
        return reply.value("value", json());
    }
    // The error text of a call that must fail; the master password is set when not given.
    std::string error(const std::string& cmd, json args) {
        if (!args.contains("masterPassword")) args["masterPassword"] = kMaster;
        const json reply = call_json(cmd, std::move(args));
        EXPECT_EQ(reply["ok"], false) << reply.dump();
        return reply.value("error", std::string());
    }
};

// Every entry command with arguments that would succeed on an open session.
const std::vector<std::pair<std::string, json>>& every_entry_command() {
    // The ids point at "e1", the entry the callers store, so a command that got past its checks
    // would have something to change. The search appears twice because a blank keyword and a real
    // one can take different routes.
    static const std::vector<std::pair<std::string, json>> commands = {
        {"load_passwords", json::object()},
        {"search_passwords", {{"keyword", ""}}},
        {"search_passwords", {{"keyword", "a"}}},
        {"password_statistics", json::object()},
        {"get_encrypted_vault", json::object()},
        {"add_password", {{"password", {{"website", "w"}}}}},
        {"update_password", {{"id", "e1"}, {"password", {{"notes", "n"}}}}},
        {"delete_password", {{"id", "e1"}}},
        {"increment_usage_count", {{"id", "e1"}}},
        {"move_passwords_to_group", {{"passwordIds", {"e1"}}, {"groupId", "g"}}},
        {"clear_passwords", json::object()},
        {"save_passwords", {{"passwords", json::array()}}},
    };
    return commands;
}

TEST_F(PasswordCommands, LockedSessionFailsEveryCommandAndTouchesNothing) {
    state().is_authenticated.set(false);
    for (const auto& [cmd, args] : every_entry_command()) {
        SCOPED_TRACE(cmd + " without a vault");
        EXPECT_EQ(error(cmd, args), "not_authenticated");
        // A refused call must not create the vault file either. This round has to run before the
        // store below, as it needs the file to be absent.
        EXPECT_FALSE(data_exists("passwords.enc"));
    }
    store(json::array({{{"id", "e1"}}}));
    const std::string before = read_data("passwords.enc");
    for (const auto& [cmd, args] : every_entry_command()) {
        SCOPED_TRACE(cmd + " with a vault");
        EXPECT_EQ(error(cmd, args), "not_authenticated");
        // Encrypting uses a fresh salt, so equal bytes show that nothing was written, not merely
        // that the entries are the same.
        EXPECT_EQ(read_data("passwords.enc"), before);
    }
}

TEST_F(PasswordCommands, ReadingAnAbsentOrBlankVaultGivesEmptyResults) {
    // The round without a file comes first because the blank file of the second round stays. The
    // cast gives both list elements the same type; a bare nullptr would keep the list's type from
    // being deduced.
    for (const char* content : {static_cast<const char*>(nullptr), " \n\t"}) {
        SCOPED_TRACE(content ? "blank file" : "no file");
        if (content) write_data("passwords.enc", content);
        EXPECT_EQ(ok("load_passwords", json::object()), json::array());
        EXPECT_EQ(ok("search_passwords", {{"keyword", "x"}}), json::array());
        // The JSON library keeps object keys sorted, so the dumped text can be compared as a
        // string, down to the empty members.
        EXPECT_EQ(ok("password_statistics", json::object()).dump(),
                  R"({"byType":{},"byWebsite":{},"recentActivity":[],"totalEntries":0})");
        EXPECT_EQ(error("get_encrypted_vault", json::object()), "no_vault_data_available");
        // Reading neither creates a missing file nor removes a blank one.
        EXPECT_EQ(data_exists("passwords.enc"), content != nullptr);
    }
}

TEST_F(PasswordCommands, WrongMasterPasswordFailsInTheLoadAndWritesNothing) {
    store(json::array({{{"id", "e1"}, {"website", "w"}}}));
    const std::string before = read_data("passwords.enc");
    for (const auto& [cmd, args] : every_entry_command()) {
        // These three do not load the entries: one hands out the file text as stored, and the
        // other two replace it. For clearing and saving, the test below expects a different error,
        // from the check against the hash.
        if (cmd == "get_encrypted_vault" || cmd == "clear_passwords" || cmd == "save_passwords") {
            continue;
        }
        SCOPED_TRACE(cmd);
        // The list is shared between tests and constant, so the wrong password goes into a copy.
        json wrong = args;
        wrong["masterPassword"] = kWrong;
        EXPECT_EQ(error(cmd, wrong), "decryption_failed: 解密失败: authentication failed");
        EXPECT_EQ(read_data("passwords.enc"), before);
    }
}

TEST_F(PasswordCommands, BlindWritesNeedTheStoredMasterPassword) {
    store(json::array({{{"id", "e1"}}}));
    const std::string before = read_data("passwords.enc");
    const json wrong = {{"masterPassword", kWrong}};
    // Both commands overwrite the vault without decrypting it, so a wrong password would go
    // unnoticed and the new vault would be encrypted under it. The stored hash is what stops that.
    EXPECT_EQ(error("clear_passwords", wrong), "master_password_incorrect");
    EXPECT_EQ(error("save_passwords", {{"passwords", json::array()}, {"masterPassword", kWrong}}),
              "master_password_incorrect");
    EXPECT_EQ(read_data("passwords.enc"), before);

    // Without a vault nothing proves the password either, so a first entry needs the hash.
    std::filesystem::remove(data_dir() / "passwords.enc");
    EXPECT_EQ(error("add_password", {{"password", json::object()}, {"masterPassword", kWrong}}),
              "master_password_incorrect");
    // Even with an empty list of ids the move would save a vault, so it needs the same proof as
    // the first entry.
    EXPECT_EQ(
        error("move_passwords_to_group",
              {{"passwordIds", json::array()}, {"groupId", nullptr}, {"masterPassword", kWrong}}),
        "master_password_incorrect");
    EXPECT_FALSE(data_exists("passwords.enc"));

    // Without any hash the answer is a separate error, and the right password does not help, since
    // there is nothing to compare it with.
    state().master_password_hash.set(std::nullopt);
    EXPECT_EQ(error("clear_passwords", json::object()), "master_password_not_set");
    EXPECT_EQ(error("add_password", {{"password", json::object()}}), "master_password_not_set");
    EXPECT_FALSE(data_exists("passwords.enc"));
}

TEST_F(PasswordCommands, ClearAndSaveStoreExactlyWhatTheyAreGiven) {
    // These neighbouring files are there to show that clearing and saving change the vault and
    // leave the groups, settings and key file alone.
    write_data("groups.json", "[]");
    write_data("settings.json", "{}");
    write_data("master.key", master_hash());
    store(json::array({{{"id", "e1"}}}));
    EXPECT_EQ(ok("clear_passwords", json::object()), nullptr);
    EXPECT_EQ(stored_plaintext(), "[]");

    // Saving does not check or complete the elements: the number and the empty object reach the
    // file as they are.
    EXPECT_EQ(ok("save_passwords", {{"passwords", json::array({1, json::object()})}}), nullptr);
    EXPECT_EQ(stored_plaintext(), "[1,{}]");
    EXPECT_EQ(read_data("groups.json"), "[]");
    EXPECT_EQ(read_data("settings.json"), "{}");
    EXPECT_EQ(read_data("master.key"), master_hash());

    // The next load makes entries of both elements and writes them back.
    const json loaded = ok("load_passwords", json::object());
    ASSERT_EQ(loaded.size(), 2u);
    // Comparing the file with the reply proves that the completed entries were saved, with the
    // same ids and times the caller received.
    EXPECT_EQ(stored(), loaded);
    for (const auto& entry : loaded) {
        EXPECT_EQ(entry["type"], "password");
        // Both timestamps were missing and are filled with one and the same time.
        EXPECT_EQ(entry["createdAt"], entry["updatedAt"]);
    }
}

TEST_F(PasswordCommands, AddPasswordStoresAndRepliesTheNewEntry) {
    // Fixes the time the command sees, so the new timestamps can be compared with a constant.
    testing::FixedClock clock;
    store(json::array({{{"id", "e1"}}}));
    // The sent id is the one already stored and the sent creation time is old; both must be
    // replaced, while the sent type is kept and copied to `dataType`.
    const json added = ok("add_password", {{"password",
                                            {{"website", "site"},
                                             {"id", "e1"},
                                             {"type", "mfa"},
                                             {"createdAt", "2020-01-01T00:00:00Z"}}}});
    EXPECT_NE(added["id"], "e1");
    EXPECT_EQ(added["type"], "mfa");
    EXPECT_EQ(added["dataType"], "mfa");
    EXPECT_EQ(added["createdAt"], testing::kFixedNowText);
    EXPECT_EQ(added["updatedAt"], testing::kFixedNowText);
    const json vault = stored();
    ASSERT_EQ(vault.size(), 2u);
    // The new entry goes to the end of the vault, and the reply is exactly what was stored.
    EXPECT_EQ(vault[1], added);
    // Members come back in key order, whatever order they were sent in.
    EXPECT_NE(stored_plaintext().find(R"(,{"createdAt":"2026-12-14T15:30:05.123456700+00:00",)"
                                      R"("dataType":"mfa","id":")"),
              std::string::npos);

    const json bare = ok("add_password", {{"password", "just text"}});
    // Text instead of an object is treated as an entry without members. What remains are the five
    // generated ones: id, type, dataType and the two timestamps.
    EXPECT_EQ(bare.size(), 5u);
    EXPECT_EQ(bare["type"], "password");
}

TEST_F(PasswordCommands, ChangesFoldTheLoadsWriteBackIntoTheirOwnSave) {
    // The stored entry lacks an id and timestamps; the add must keep what normalising gave it.
    store_plaintext(R"({"passwords":[{"website":"old"}],"other":1})");
    ok("add_password", {{"password", {{"website", "new"}}}});
    const json vault = stored();
    ASSERT_EQ(vault.size(), 2u);
    EXPECT_EQ(vault[0]["website"], "old");
    // The generated id has the length of a UUID in text form: 32 hexadecimal digits and 4 hyphens.
    EXPECT_EQ(vault[0]["id"].get<std::string>().size(), 36u);
    // Loading again must return the same entries. If the add had saved the old entry without its
    // completed members, this load would give it another id.
    EXPECT_EQ(ok("load_passwords", json::object()), vault);

    // A failing change still writes back what normalising gave, as a plain load would.
    store_plaintext(R"([{"website":"w"}])");
    EXPECT_EQ(error("delete_password", {{"id", "missing"}}), "entry_not_found");
    const json normalised = stored();
    ASSERT_EQ(normalised.size(), 1u);
    EXPECT_TRUE(normalised[0].contains("id"));
    EXPECT_EQ(ok("load_passwords", json::object()), normalised);
}

TEST_F(PasswordCommands, UpdatePasswordMergesIntoTheFirstMatch) {
    testing::FixedClock clock;
    // This entry is complete, so loading leaves it alone and the expected result can be built from
    // it. The vault holds "other" at index 0 and the two entries with the id "dup" at 1 and 2.
    const json first = {{"id", "dup"},
                        {"type", "password"},
                        {"dataType", "password"},
                        {"notes", "one"},
                        {"website", "w"},
                        {"createdAt", "2024-01-01T00:00:00+00:00"},
                        {"updatedAt", "2024-01-01T00:00:00+00:00"}};
    const json second = {{"id", "dup"}, {"notes", "two"}};
    store(json::array({{{"id", "other"}}, first, second}));

    // Members are merged one by one, with exceptions: the sent id is ignored and `updatedAt` comes
    // from the clock. A null is stored as null and does not remove `notes`. Changing `type` leaves
    // `dataType` at "password", unlike in an add.
    const json updated = ok("update_password", {{"id", "dup"},
                                                {"password",
                                                 {{"id", "changed"},
                                                  {"notes", nullptr},
                                                  {"type", "mfa"},
                                                  {"updatedAt", "1999-01-01T00:00:00Z"}}}});
    json expected = first;
    expected["notes"] = nullptr;
    expected["type"] = "mfa";
    expected["updatedAt"] = testing::kFixedNowText;
    EXPECT_EQ(updated, expected);
    const json vault = stored();
    EXPECT_EQ(vault[1], expected);
    // The second entry with the same id keeps its own notes, as the update stops at the first
    // match.
    EXPECT_EQ(vault[2]["notes"], "two");
}

TEST_F(PasswordCommands, UnknownIdsFailWithoutSaving) {
    // The entry has every member that loading would fill in, so there is nothing to write back and
    // the bytes can stay equal. With one missing, even a failing command would rewrite the file.
    // The timestamps need not be real dates for this.
    store(json::array({{{"id", "e1"},
                        {"type", "password"},
                        {"dataType", "password"},
                        {"createdAt", "t"},
                        {"updatedAt", "t"}}}));
    const std::string before = read_data("passwords.enc");
    for (const char* cmd : {"update_password", "delete_password", "increment_usage_count"}) {
        // Ids are compared exactly: another letter case, a leading space or an empty id does not
        // find "e1".
        for (const char* id : {"E1", "e2", " e1", ""}) {
            SCOPED_TRACE(std::string(cmd) + " " + id);
            EXPECT_EQ(error(cmd, {{"id", id}, {"password", json::object()}}), "entry_not_found");
            EXPECT_EQ(read_data("passwords.enc"), before);
        }
    }
}

TEST_F(PasswordCommands, DeleteAndIncrementActOnTheFirstMatchOnly) {
    store(json::array({{{"id", "dup"}, {"usageCount", 7}, {"updatedAt", "t"}},
                       {{"id", "dup"}, {"usageCount", 1}}}));
    // The first match goes from 7 to 8, its `updatedAt` stays "t", and the second entry with that
    // id keeps its 1.
    EXPECT_EQ(ok("increment_usage_count", {{"id", "dup"}}), nullptr);
    json vault = stored();
    EXPECT_EQ(vault[0]["usageCount"], 8);
    EXPECT_EQ(vault[0]["updatedAt"], "t");
    EXPECT_EQ(vault[1]["usageCount"], 1);

    EXPECT_EQ(ok("delete_password", {{"id", "dup"}}), nullptr);
    vault = stored();
    ASSERT_EQ(vault.size(), 1u);
    EXPECT_EQ(vault[0]["usageCount"], 1);
    // The second call removes the remaining entry with that id. Deleting the last entry leaves an
    // empty list in the vault, not a missing file.
    EXPECT_EQ(ok("delete_password", {{"id", "dup"}}), nullptr);
    EXPECT_EQ(stored_plaintext(), "[]");
}

TEST_F(PasswordCommands, MoveSetsTheGroupOfEveryListedEntry) {
    store(json::array({{{"id", "a"}, {"updatedAt", "t"}}, {{"id", "b"}}, {{"id", "a"}}}));
    // Unlike updating or deleting, a move reaches all entries with a listed id, here those at
    // index 0 and 2. The unknown id "nope" is skipped without an error.
    ok("move_passwords_to_group", {{"passwordIds", {"a", "nope"}}, {"groupId", "g1"}});
    json vault = stored();
    EXPECT_EQ(vault[0]["groupId"], "g1");
    EXPECT_EQ(vault[0]["updatedAt"], "t");
    EXPECT_FALSE(vault[1].contains("groupId"));
    EXPECT_EQ(vault[2]["groupId"], "g1");

    ok("move_passwords_to_group", {{"passwordIds", {"a"}}, {"groupId", nullptr}});
    EXPECT_EQ(stored()[0]["groupId"], nullptr);
    // Leaving `groupId` out is accepted and has the same effect as sending null.
    ok("move_passwords_to_group", {{"passwordIds", {"b"}}});
    EXPECT_EQ(stored()[1]["groupId"], nullptr);

    // Nothing listed still rewrites the file (a fresh salt changes every byte).
    const std::string before = read_data("passwords.enc");
    ok("move_passwords_to_group", {{"passwordIds", json::array()}, {"groupId", "g2"}});
    EXPECT_NE(read_data("passwords.enc"), before);
}

TEST_F(PasswordCommands, SearchAndStatisticsReadTheVault) {
    testing::FixedClock clock;
    // Only "a" has a type, and "a" and "c" lack timestamps, so the results below also depend on
    // what loading fills in.
    store(json::array({{{"id", "a"}, {"url", "https://Example.com"}, {"type", "password"}},
                       {{"id", "b"}, {"website", "GMail"}, {"updatedAt", "2024-01-01T00:00:00Z"}},
                       {{"id", "c"}, {"notes", 42}}}));
    // Letter case is ignored, and `url` is searched as well: the keyword matches "Example.com".
    const json found = ok("search_passwords", {{"keyword", "EXAMPLE"}});
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]["id"], "a");
    // U+3000 is the ideographic space. A keyword of nothing but white space, including this one,
    // counts as blank and returns all entries.
    EXPECT_EQ(ok("search_passwords", {{"keyword", "\u3000 "}}).size(), 3u);
    // The notes of "c" hold the number 42, not text, so the search does not match them.
    EXPECT_EQ(ok("search_passwords", {{"keyword", "42"}}), json::array());

    const json stats = ok("password_statistics", json::object());
    EXPECT_EQ(stats["totalEntries"], 3);
    // All three count as "password", because loading gives that type to the two entries that had
    // none.
    EXPECT_EQ(stats["byType"], (json{{"password", 3}}));
    // An entry without a website is counted under its url. "c" has neither and does not appear, so
    // these counts add up to 2, not 3.
    EXPECT_EQ(stats["byWebsite"], (json{{"GMail", 1}, {"https://Example.com", 1}}));
    // Normalising stamped "a" and "c" with one later time; equal times keep stored order.
    const json& recent = stats["recentActivity"];
    ASSERT_EQ(recent.size(), 3u);
    EXPECT_EQ(recent[0]["id"], "a");
    EXPECT_EQ(recent[1]["id"], "c");
    // The newest activity comes first, so the entry with the stored 2024 timestamp is last, and
    // that timestamp is returned in its original spelling.
    EXPECT_EQ(recent[2], (json{{"action", "updated"},
                               {"id", "b"},
                               {"timestamp", "2024-01-01T00:00:00Z"},
                               {"website", "GMail"}}));
    EXPECT_FALSE(stats.contains("success"));
}

TEST_F(PasswordCommands, EncryptedVaultIsTheFileTextAsStored) {
    // The added line break shows that the payload is the file's text, neither trimmed nor
    // encrypted again.
    const std::string blob = *encrypt_data("[]", kMaster) + "\n";
    write_data("passwords.enc", blob);
    EXPECT_EQ(ok("get_encrypted_vault", json::object()),
              (json{{"fileName", "passwords.enc"}, {"payload", blob}, {"success", true}}));
}

// The page fires increment_usage_count without waiting for the reply, while other changes may
// be under way: no overlapping change may be lost.
TEST_F(PasswordCommands, OverlappingChangesAreAllKept) {
    // The counter starts at 0, so its final value is the number of increments that survived.
    store(json::array({{{"id", "counted"}, {"usageCount", 0}}}));
    constexpr int kIncrements = 12;
    constexpr int kAdds = 6;
    std::atomic<int> failures{0};
    std::vector<std::thread> callers;
    for (int i = 0; i < kIncrements + kAdds; ++i) {
        // Everything but `i` is captured by reference, which works because the threads are joined
        // before those variables go out of scope. `i` is copied since the loop goes on changing
        // it.
        callers.emplace_back([&, i] {
            // Every third call is an add: for i from 0 to 17 these are 2, 5, 8, 11, 14 and 17,
            // which makes 6 adds and 12 increments. The two constants must keep this ratio, or the
            // final counts no longer match.
            const json args = i % 3 == 2
                                  ? json{{"password", {{"website", "site" + std::to_string(i)}}},
                                         {"masterPassword", kMaster}}
                                  : json{{"id", "counted"}, {"masterPassword", kMaster}};
            const json reply =
                call_json(i % 3 == 2 ? "add_password" : "increment_usage_count", args);
            // The threads report through the atomic counter, and the test checks it once they have
            // all finished.
            if (reply["ok"] != true) ++failures;
        });
    }
    for (auto& caller : callers) caller.join();
    EXPECT_EQ(failures, 0);
    const json vault = stored();
    // One original entry plus 6 added ones gives 7. The counted entry is still at index 0, as adds
    // go to the end.
    ASSERT_EQ(vault.size(), 1u + kAdds);
    EXPECT_EQ(vault[0]["usageCount"], kIncrements);
}

}  // namespace
}  // namespace korvane
