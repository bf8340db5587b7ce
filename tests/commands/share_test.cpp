/*
 * Exercises sharing in both directions: prepare_cimbar_payload turns chosen vault entries into
 * text, prepare_cimbar_import opens such text for viewing, and import_cimbar_payload merges it
 * into the vault. The fixture builds a real encrypted vault under the master password "m", and
 * stored() reads it back through the service, so the checks see what reached the disk. Tests that
 * need text from another side produce it with the prepare command, swapping the vault's content
 * for a moment where the entries have to differ.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "service/password.h"
#include "support/core_test.h"
#include "util/crypto.h"

namespace korvane {
namespace {

using nlohmann::json;

class ShareCommand : public testing::CoreTest {
  protected:
    // A vault under "m" holding `entries`, with the session open.
    void make_vault(const json& entries) {
        auto hash = hash_password("m");
        ASSERT_TRUE(hash.ok());
        // The hash goes both to the file and to the state, because no command has run that would
        // load it.
        write_data("master.key", *hash);
        state().master_password_hash.set(*hash);
        unlock();
        ASSERT_TRUE(save_password_entries(app, state(), entries, "m").ok());
    }
    json stored() {
        auto entries = load_password_entries(app, state(), "m");
        EXPECT_TRUE(entries.ok()) << entries.error().text();
        // On failure a null value is returned, so the caller's comparison fails with a message and
        // the test goes on.
        return entries.ok() ? *entries : json();
    }
    json prepare(json args) {
        // An empty {} arrives as null, which the index operator turns into an object. A
        // masterPassword in args would be overwritten here, so the wrong-password check calls the
        // command directly.
        args["masterPassword"] = "m";
        return call_json("prepare_cimbar_payload", std::move(args));
    }
    static json error(const std::string& text) { return {{"ok", false}, {"error", text}}; }

    // Stored entries that are already normal, so loading the vault leaves them unchanged.
    static json entry(const char* id, const char* website) {
        return {{"id", id},           {"website", website},
                {"type", "password"}, {"dataType", "password"},
                {"createdAt", "t"},   {"updatedAt", "t"}};
    }
    // Ids run from "a" in step with the positions, which lets a test find an entry's index from
    // the first letter of its id.
    const json three_ = json::array({
        entry("a", "one"),
        entry("b", "two"),
        entry("c", "three"),
    });
};

TEST_F(ShareCommand, PrepareRefusesWhatCannotBeShared) {
    // The refusals come in a fixed order: a closed session first, then a vault without entries,
    // then a selection that matches nothing. With no vault, an empty selection therefore still
    // reports the lack of passwords.
    EXPECT_EQ(prepare({}), error("not_authenticated"));
    unlock();
    EXPECT_EQ(prepare({}), error("no_passwords_available_to_share"));
    EXPECT_EQ(prepare({{"selectedIds", json::array()}}), error("no_passwords_available_to_share"));

    make_vault(three_);
    // An empty list selects nothing and is refused, while a missing or null selection stands for
    // the whole vault.
    EXPECT_EQ(prepare({{"selectedIds", json::array()}}), error("no_entries_selected"));
    EXPECT_EQ(prepare({{"selectedIds", {"zzz"}}}), error("no_entries_selected"));
    EXPECT_EQ(call_json("prepare_cimbar_payload", {{"masterPassword", "wrong"}}),
              error("decryption_failed: 解密失败: authentication failed"));
}

TEST_F(ShareCommand, PreparedTextOpensOnTheOtherSideWithTheSameEntries) {
    make_vault(three_);
    const struct {
        const char* name;
        json args;
        std::vector<std::string> ids;
        bool encrypted;
    } cases[] = {
        {"everything", {}, {"a", "b", "c"}, false},
        {"null selection",
         {{"selectedIds", nullptr}, {"sharePassword", nullptr}},
         {"a", "b", "c"},
         false},
        {"reverse selection", {{"selectedIds", {"c", "a"}}}, {"a", "c"}, false},
        {"blank password", {{"sharePassword", "   "}}, {"a", "b", "c"}, false},
        {"password", {{"selectedIds", {"b"}}, {"sharePassword", " pw "}}, {"b"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const json reply = prepare(c.args);
        ASSERT_EQ(reply.at("ok"), true) << reply;
        const json& value = reply.at("value");
        // The count is that of the chosen entries. A share password of blanks is treated as none,
        // so sharePasswordSet is false for it.
        EXPECT_EQ(value.at("meta"),
                  (json{{"count", c.ids.size()}, {"sharePasswordSet", c.encrypted}}));

        // The page trims the share password before it sends it for decoding.
        state().is_authenticated.set(false);
        // Opening works with the session closed and an empty master password, since the text alone
        // is decoded. The text made with " pw " opens with "pw", so preparing trims as well; for
        // unencrypted text the password sent here has no effect.
        const json opened = call_json("prepare_cimbar_import", {{"data", value.at("encrypted")},
                                                                {"sharePasswordSet", c.encrypted},
                                                                {"sharePassword", "pw"},
                                                                {"masterPassword", ""}});
        // The next round's prepare needs an open session again.
        unlock();
        ASSERT_EQ(opened.at("ok"), true) << opened;
        std::vector<std::string> ids;
        for (const auto& entry : opened.at("value").at("passwords")) {
            ids.push_back(entry.at("id"));
            // An id of "c" gives 'c' - 'a' = 2, the index of that entry in three_.
            EXPECT_EQ(entry, three_.at(entry.at("id").get<std::string>()[0] - 'a'));
        }
        // Entries keep the order of the vault, not of the selection: asking for "c", "a" yields
        // "a", "c".
        EXPECT_EQ(ids, c.ids);
    }
    EXPECT_EQ(stored(), three_);
}

TEST_F(ShareCommand, ImportAddsTheReceivedEntriesToTheVault) {
    make_vault(three_);
    const json sent = json::array({
        {{"id", "a"},
         {"website", "one"},
         {"createdAt", "t"},
         {"updatedAt", "2030-01-01T00:00:00+00:00"}},
        {{"id", "new"}, {"website", "four"}},
    });
    // Made while the vault still holds the original "a", because the last import needs an entry
    // equal to the stored one.
    const json text = prepare({{"selectedIds", {"a"}}}).at("value").at("encrypted");
    // The vault plays the other side for a moment: it is overwritten with the entries to send,
    // shared, and then put back before the import.
    ASSERT_TRUE(save_password_entries(app, state(), sent, "m").ok());
    const json shared = prepare({}).at("value").at("encrypted");
    ASSERT_TRUE(save_password_entries(app, state(), three_, "m").ok());

    const json reply = call_json("import_cimbar_payload", {{"data", shared},
                                                           {"sharePasswordSet", false},
                                                           {"sharePassword", ""},
                                                           {"masterPassword", "m"}});
    EXPECT_EQ(reply,
              (json{{"ok", true},
                    {"value",
                     {{"importedCount", 2}, {"message", "import_completed"}, {"success", true}}}}));
    const json after = stored();
    // Three entries were stored and two received; one of those replaces "a" in place, so the total
    // is 3 + 1 = 4.
    ASSERT_EQ(after.size(), 4u);
    // The newer namesake replaced the stored "one"; the new entry was added after the others.
    EXPECT_EQ(after[0].at("updatedAt"), "2030-01-01T00:00:00+00:00");
    EXPECT_EQ(after[1], three_[1]);
    EXPECT_EQ(after[2], three_[2]);
    EXPECT_EQ(after[3].at("website"), "four");

    // An entry equal to the stored one changes nothing but still counts as received.
    const json again = call_json("import_cimbar_payload", {{"data", text},
                                                           {"sharePasswordSet", false},
                                                           {"sharePassword", ""},
                                                           {"masterPassword", "m"}});
    EXPECT_EQ(again.at("value").at("importedCount"), 1);
    EXPECT_EQ(stored(), after);
}

TEST_F(ShareCommand, FailedImportWritesNothing) {
    make_vault(three_);
    const json shared = prepare({}).at("value").at("encrypted");
    const std::string before = read_data("passwords.enc");
    const struct {
        const char* name;
        json args;
        bool locked;
        std::string error;
    } cases[] = {
        {"locked", {{"data", shared}}, true, "not_authenticated"},
        {"wrong master password",
         {{"data", shared}, {"masterPassword", "x"}},
         false,
         "decryption_failed: 解密失败: authentication failed"},
        {"bad text",
         {{"data", "@@@@"}},
         false,
         "base64_decode_failed: Invalid symbol 64, offset 0."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // These defaults would import without error; a case overrides just the argument that has
        // to fail.
        json args = {{"sharePasswordSet", false}, {"sharePassword", ""}, {"masterPassword", "m"}};
        args.update(c.args);
        // Set in both directions, because the locked case would otherwise leave the session closed
        // for the rows after it.
        state().is_authenticated.set(!c.locked);
        EXPECT_EQ(call_json("import_cimbar_payload", args), error(c.error));
        // The encrypted file is compared as a whole, so even saving the same entries again would
        // show if it gave other bytes.
        EXPECT_EQ(read_data("passwords.enc"), before);
    }
}

TEST_F(ShareCommand, ImportIntoAMissingVaultProvesTheMasterPasswordFirst) {
    make_vault(three_);
    const json shared = prepare({}).at("value").at("encrypted");
    std::filesystem::remove(data_dir() / "passwords.enc");
    json args = {{"data", shared},
                 {"sharePasswordSet", false},
                 {"sharePassword", ""},
                 {"masterPassword", "not m"}};
    // With no vault file there is nothing whose decryption could expose a wrong password.
    // Unchecked, the import would create a vault under "not m" that the real master password does
    // not open, so the password is tested against the stored hash.
    EXPECT_EQ(call_json("import_cimbar_payload", args), error("master_password_incorrect"));
    EXPECT_FALSE(data_exists("passwords.enc"));
    args["masterPassword"] = "m";
    EXPECT_EQ(call_json("import_cimbar_payload", args).at("value").at("importedCount"), 3);
    EXPECT_EQ(stored(), three_);
}

}  // namespace
}  // namespace korvane
