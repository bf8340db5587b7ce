/*
 * Checks how the password entry list is loaded, saved and normalised, with the vault file
 * passwords.enc really encrypted. The fixture unlocks the session and fixes the clock, and its
 * helpers put a chosen plaintext into the file or read it back without going through the service.
 * A load decrypts the file, parses the text, takes the list out and fills in missing fields, then
 * writes the file again only when an entry had to change. That is why several tests compare the
 * file's bytes before and after a load.
 */
#include "service/password.h"

#include <gtest/gtest.h>

#include "dao/storage.h"
#include "support/core_test.h"
#include "util/crypto.h"
#include "util/time.h"

namespace korvane {
namespace {

using nlohmann::json;

class EntryListTest : public testing::CoreTest {
  protected:
    // 1797262205 seconds after the epoch is 2026-12-14 15:30:05 UTC, the time the normalisation
    // table expects in filled-in timestamps. Load and save demand an authenticated session, so a
    // test of the locked state has to undo this unlock.
    EntryListTest() : clock_([] { return TimePoint{std::chrono::seconds{1797262205}}; }) {
        unlock();
    }
    // Stores `plaintext` as the vault, encrypted under "master".
    void store_plaintext(const std::string& plaintext) {
        // The text is encrypted as it stands, without a JSON or UTF-8 check, which lets tests
        // store broken vaults that a save would not produce.
        write_data("passwords.enc", *encrypt_data(plaintext, "master"));
    }
    // Use this only when the file is present and encrypted under "master"; the result is
    // dereferenced without a check.
    std::string stored_plaintext() { return *decrypt_data(read_data("passwords.enc"), "master"); }

    ScopedClock clock_;
};

TEST_F(EntryListTest, LockedSessionRefusesLoadAndSave) {
    state().is_authenticated.set(false);
    auto loaded = load_password_entries(app, state(), "master");
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error().text(), "not_authenticated");
    auto saved = save_password_entries(app, state(), json::array(), "master");
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().text(), "not_authenticated");
    // The refusal has to come before any file is written, otherwise a locked session could still
    // replace the vault.
    EXPECT_FALSE(data_exists("passwords.enc"));
}

TEST_F(EntryListTest, MissingOrBlankVaultLoadsEmptyWithoutWriting) {
    EXPECT_EQ(*load_password_entries(app, state(), "master"), json::array());
    EXPECT_FALSE(data_exists("passwords.enc"));
    // A file of nothing but whitespace counts as an empty vault and is not decrypted. Its bytes
    // must stay as they are, so the load may not tidy it into an encrypted empty list.
    write_data("passwords.enc", " \n\t");
    EXPECT_EQ(*load_password_entries(app, state(), "master"), json::array());
    EXPECT_EQ(read_data("passwords.enc"), " \n\t");
}

TEST_F(EntryListTest, SaveWritesCompactKeySortedPlaintext) {
    // The keys are given out of order because the JSON object sorts them: website, id, notes comes
    // out as id, notes, website. The bare 5 shows that a save does not normalise, as it is written
    // back unchanged.
    json entries = json::parse(R"([{"website":"例子.cn","id":"b","notes":"a\"b\n"}, 5])");
    ASSERT_TRUE(save_password_entries(app, state(), entries, "master"));
    EXPECT_EQ(stored_plaintext(),
              "[{\"id\":\"b\",\"notes\":\"a\\\"b\\n\",\"website\":\"例子.cn\"},5]");
    ASSERT_TRUE(save_password_entries(app, state(), json::array(), "master"));
    EXPECT_EQ(stored_plaintext(), "[]");
    EXPECT_EQ(*load_password_entries(app, state(), "master"), json::array());
}

TEST_F(EntryListTest, AcceptedPlaintextShapes) {
    // This entry has all five fields that normalisation looks at, so the list cases load without a
    // change. Even the wrapper object with its extra "other" key then stays in the file.
    const std::string full =
        R"({"id":"1","type":"password","dataType":"password","createdAt":"c","updatedAt":"u"})";
    const struct {
        const char* name;
        std::string plaintext;
        json entries;
    } cases[] = {
        {"array", "[" + full + "]", json::array({json::parse(full)})},
        {"object with list", R"({"other":1,"passwords":[)" + full + "]}",
         json::array({json::parse(full)})},
        {"object without list", R"({"passwords":{"a":1}})", json::array()},
        {"number", "42", json::array()},
        {"text", "\"x\"", json::array()},
        {"null", "null", json::array()},
        {"blank plaintext", " \n", json::array()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        store_plaintext(c.plaintext);
        const std::string before = read_data("passwords.enc");
        auto loaded = load_password_entries(app, state(), "master");
        ASSERT_TRUE(loaded) << loaded.error().text();
        EXPECT_EQ(*loaded, c.entries);
        EXPECT_EQ(read_data("passwords.enc"), before);  // nothing needed normalising
    }
}

// A type or data type counts only if it is text: with type 3 and data type "base64" both become
// "base64", and with type 3 alone both become "password". For the id and the two timestamps the
// presence of the key is enough, so a null id or a createdAt of 1 is kept.
TEST_F(EntryListTest, NormalisationTable) {
    const std::string now = "2026-12-14T15:30:05+00:00";
    const struct {
        const char* name;
        json entry;
        json expected;  // "id" is checked apart when the entry had none
    } cases[] = {
        {"not an object",
         5,
         {{"type", "password"}, {"dataType", "password"}, {"createdAt", now}, {"updatedAt", now}}},
        {"mfa type only",
         {{"id", "1"}, {"type", "mfa"}},
         {{"id", "1"},
          {"type", "mfa"},
          {"dataType", "mfa"},
          {"createdAt", now},
          {"updatedAt", now}}},
        {"data type only",
         {{"id", "1"}, {"dataType", "json"}},
         {{"id", "1"},
          {"type", "json"},
          {"dataType", "json"},
          {"createdAt", now},
          {"updatedAt", now}}},
        {"numeric type",
         {{"id", "1"}, {"type", 3}, {"dataType", "base64"}},
         {{"id", "1"},
          {"type", "base64"},
          {"dataType", "base64"},
          {"createdAt", now},
          {"updatedAt", now}}},
        {"numeric type alone",
         {{"id", "1"}, {"type", 3}},
         {{"id", "1"},
          {"type", "password"},
          {"dataType", "password"},
          {"createdAt", now},
          {"updatedAt", now}}},
        {"differing texts stay",
         {{"id", "1"}, {"type", "a"}, {"dataType", "b"}, {"createdAt", 1}, {"updatedAt", nullptr}},
         {{"id", "1"}, {"type", "a"}, {"dataType", "b"}, {"createdAt", 1}, {"updatedAt", nullptr}}},
        {"null id stays",
         {{"id", nullptr}, {"type", "x"}, {"dataType", "x"}, {"createdAt", "c"}},
         {{"id", nullptr},
          {"type", "x"},
          {"dataType", "x"},
          {"createdAt", "c"},
          {"updatedAt", now}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // normalize_entry edits its argument in place, so it gets a copy and the original stays
        // available for working out the expected change flag.
        json entry = c.entry;
        auto changed = normalize_entry(entry);
        ASSERT_TRUE(changed);
        // The flag decides whether a load rewrites the vault. The last two conditions cover an
        // entry that gets a fresh id, which the expected value leaves out; "differing texts stay"
        // meets none of the three and must report false.
        EXPECT_EQ(*changed,
                  c.entry != c.expected || !c.entry.is_object() || !c.entry.contains("id"));
        if (!c.expected.contains("id")) {
            ASSERT_TRUE(entry.contains("id"));
            // A generated id differs from run to run, so only its length is checked before it is
            // removed for the comparison.
            EXPECT_EQ(entry["id"].get<std::string>().size(), 36u);
            entry.erase("id");
        }
        EXPECT_EQ(entry, c.expected);
    }
}

TEST_F(EntryListTest, NormalisedEntriesAreWrittenBackOnce) {
    // The 5 needs a whole new entry and the second one lacks its data type and timestamps, so this
    // load has to write the vault back.
    store_plaintext(R"({"passwords":[5,{"id":"keep","type":"mfa"}],"other":1})");
    auto first = load_password_entries(app, state(), "master");
    ASSERT_TRUE(first);
    ASSERT_EQ(first->size(), 2u);
    // If the new id were not saved, each load would give this entry another one and references to
    // it would break.
    const std::string new_id = (*first)[0]["id"];
    EXPECT_EQ(json::parse(stored_plaintext()), *first);  // a plain array now; "other" is gone
    const std::string rewritten = read_data("passwords.enc");
    auto second = load_password_entries(app, state(), "master");
    EXPECT_EQ((*second)[0]["id"], new_id);             // the new id was kept
    EXPECT_EQ(read_data("passwords.enc"), rewritten);  // nothing left to normalise
}

TEST_F(EntryListTest, BadVaultsFailAndAreNeverOverwritten) {
    // This encrypts properly but is not valid JSON, so decryption succeeds and the parser fails at
    // the closing bracket, column 4.
    store_plaintext("[1,]");
    const std::string not_json = read_data("passwords.enc");
    const std::string good = *encrypt_data("[5]", "master");
    std::string flipped = good;
    // The replacement is always a different letter and still valid Base64, so the change gets past
    // decoding and is caught by authentication.
    flipped[10] = flipped[10] == 'A' ? 'B' : 'A';
    // A wrong password and a changed file give the same message. The 36 characters of the
    // truncated case decode to 27 bytes, which fail on format before authentication. A trailing
    // newline, character code 10, is refused at the offset just past the good text.
    const struct {
        const char* name;
        std::string file;
        std::string password;
        std::string error;
    } cases[] = {
        {"wrong password", good, "other", "decryption_failed: 解密失败: authentication failed"},
        {"tampered", flipped, "master", "decryption_failed: 解密失败: authentication failed"},
        {"truncated", good.substr(0, 36), "master", "decryption_failed: 数据格式错误"},
        {"line end", good + "\n", "master",
         "decryption_failed: Base64解码失败: Invalid symbol 10, offset " +
             std::to_string(good.size()) + "."},
        {"not JSON", not_json, "master",
         "deserialization_failed: syntax error while parsing value - unexpected ']'; expected '[', "
         "'{', or a literal at line 1 column 4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_data("passwords.enc", c.file);
        auto loaded = load_password_entries(app, state(), c.password);
        ASSERT_FALSE(loaded);
        EXPECT_EQ(loaded.error().text(), c.error);
        // Treating an unreadable vault as empty and saving it would destroy the entries, so the
        // file must be byte for byte what was put there.
        EXPECT_EQ(read_data("passwords.enc"), c.file);
    }
}

// The load checks the plaintext for UTF-8 while it scans the list; whatever the scan does not
// take is checked before anything else reads it, so the failure is the decryption's.
TEST_F(EntryListTest, PlaintextThatIsNotUtf8FailsAsTheDecryptionDoes) {
    // Indexes count bytes from 0: eight bytes come before the bad one inside the string, and the
    // 16-byte object ends just before the cut character. "Invalid" means that no further byte
    // could help, "incomplete" that the text ended inside a character.
    const struct {
        const char* name;
        std::string plaintext;
        std::string detail;
    } cases[] = {
        {"a lone byte a blank check would take for U+0085", "\x85",
         "invalid utf-8 sequence of 1 bytes from index 0"},
        {"inside a string of the list", "[{\"id\":\"\xC3\x28\"}]",
         "invalid utf-8 sequence of 1 bytes from index 8"},
        {"after the list", "[1] \xFF", "invalid utf-8 sequence of 1 bytes from index 4"},
        {"cut at the end", "{\"passwords\":[]}\xE4\xBD", "incomplete utf-8 byte sequence from index 16"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        store_plaintext(c.plaintext);
        const std::string file = read_data("passwords.enc");
        auto loaded = load_password_entries(app, state(), "master");
        ASSERT_FALSE(loaded);
        EXPECT_EQ(loaded.error().text(), "decryption_failed: UTF-8转换失败: " + c.detail);
        EXPECT_EQ(read_data("passwords.enc"), file);
    }
}

TEST_F(EntryListTest, DeepPlaintextFailsAtTheNestingLimit) {
    // The brackets balance, so depth is the only fault: 1 + 127 makes 128 nested arrays, and the
    // error falls on the 128th opening bracket.
    store_plaintext("[" + std::string(127, '[') + std::string(127, ']') + "]");
    auto loaded = load_password_entries(app, state(), "master");
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error().text(),
              "deserialization_failed: recursion limit exceeded at line 1 column 128");
}

}  // namespace
}  // namespace korvane
