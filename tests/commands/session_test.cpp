/*
 * Drives the password, logout and one-time-code commands through the fixture's call() and compares
 * the reply text, the session flag and the content of "master.key". Steps within a test build on
 * one another: set-up stores a hash, verification opens or closes the session, and restart()
 * clears memory while the data folder stays, so the next command has to work from the file. The
 * one-time-code tests run without a session and take their expected codes from totp_at.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "service/mfa.h"
#include "support/core_test.h"

namespace korvane {
namespace {

using nlohmann::json;
using testing::CoreTest;

class SessionCommands : public CoreTest {
  protected:
    // What a new process holds before its state load.
    void restart() {
        // Files are left alone on purpose: whatever a command knows after this point it has read
        // from the data folder.
        state().master_password_hash.set(std::nullopt);
        state().device_id.set(std::nullopt);
        state().settings.set(default_settings());
        state().is_authenticated.set(false);
    }
    bool unlocked() { return state().is_authenticated.get(); }
};

TEST_F(SessionCommands, ASessionLivesThroughSetUpVerifyAndLogout) {
    struct Step {
        const char* name;
        const char* command;
        json args;
        const char* reply;
        bool unlocked_after;
    };
    // The rows run in order on one state, so moving a row changes what the later ones start from.
    // The refused set-up needs the hash stored by the row before it, and the passwords "PW" and
    // "pw " show that case and a trailing space count.
    const Step steps[] = {
        {"fresh folder", "check_setup_status", json::object(),
         R"({"ok":true,"value":{"success":true,"isInitialized":false}})", false},
        {"nothing to verify",
         "verify_master_password",
         {{"password", "pw"}},
         R"({"ok":false,"error":"master_password_not_set"})",
         false},
        {"set-up opens the session",
         "setup_master_password",
         {{"password", "pw"}},
         R"({"ok":true,"value":{"success":true,"message":"setup_success"}})",
         true},
        {"a second set-up is refused",
         "setup_master_password",
         {{"password", "other"}},
         R"({"ok":false,"error":"master_password_already_set"})",
         true},
        {"the status check locks", "check_setup_status", json::object(),
         R"({"ok":true,"value":{"success":true,"isInitialized":true}})", false},
        {"wrong password",
         "verify_master_password",
         {{"password", "PW"}},
         R"({"ok":true,"value":false})",
         false},
        {"right password",
         "verify_master_password",
         {{"password", "pw"}},
         R"({"ok":true,"value":true})",
         true},
        {"a wrong password locks an open session",
         "verify_master_password",
         {{"password", "pw "}},
         R"({"ok":true,"value":false})",
         false},
        {"unlock again",
         "verify_master_password",
         {{"password", "pw"}},
         R"({"ok":true,"value":true})",
         true},
        {"logout", "logout", json::object(), R"({"ok":true,"value":null})", false},
        {"logout again", "logout", json::object(), R"({"ok":true,"value":null})", false},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        // The reply is compared as text, which fixes the order of its fields as well as their
        // values.
        EXPECT_EQ(call(step.command, step.args), step.reply);
        EXPECT_EQ(unlocked(), step.unlocked_after);
    }

    const std::string stored = read_data("master.key");
    // The prefix checked below takes 31 of the 97 characters. The other 66 fit a 16-byte salt and
    // a 32-byte hash in unpadded Base64: 22 + 1 separator + 43.
    EXPECT_EQ(stored.size(), 97u);
    EXPECT_TRUE(stored.starts_with("$argon2id$v=19$m=19456,t=2,p=1$")) << stored;

    restart();
    // "other" is the password of the refused set-up. Had that call replaced the file, this would
    // answer true and "pw" would fail.
    EXPECT_EQ(call("verify_master_password", {{"password", "other"}}),
              R"({"ok":true,"value":false})");
    EXPECT_EQ(call("verify_master_password", {{"password", "pw"}}), R"({"ok":true,"value":true})");
    EXPECT_TRUE(unlocked());
    EXPECT_EQ(read_data("master.key"), stored) << "the refused set-up wrote nothing";
}

// An empty password is accepted and kept distinct from a blank one: " " fails against the hash of
// "", so the input is not trimmed before the comparison.
TEST_F(SessionCommands, TheEmptyPasswordIsAPassword) {
    EXPECT_EQ(call("setup_master_password", {{"password", ""}}),
              R"({"ok":true,"value":{"success":true,"message":"setup_success"}})");
    restart();
    EXPECT_EQ(call("verify_master_password", {{"password", " "}}), R"({"ok":true,"value":false})");
    EXPECT_EQ(call("verify_master_password", {{"password", ""}}), R"({"ok":true,"value":true})");
}

// Memory holds no hash after the restart, so a set-up that looked there alone would overwrite the
// stored one and lock the first password out.
TEST_F(SessionCommands, SetUpRefusesAStoredHashItDoesNotHoldYet) {
    ASSERT_NE(call("setup_master_password", {{"password", "first"}}).find("setup_success"),
              std::string::npos);
    const std::string stored = read_data("master.key");
    restart();
    EXPECT_EQ(call("setup_master_password", {{"password", "second"}}),
              R"({"ok":false,"error":"master_password_already_set"})");
    EXPECT_FALSE(unlocked());
    EXPECT_EQ(read_data("master.key"), stored);
    // The refusal also leaves memory as it was: the hash found in the file is not taken over.
    EXPECT_FALSE(state().master_password_hash.get().has_value());
}

// A key file of nothing but white space counts as no password. The length of 97 shows that the two
// old characters were replaced; appending would give 99.
TEST_F(SessionCommands, SetUpOverABlankKeyFileWritesTheHash) {
    write_data("master.key", " \n");
    EXPECT_EQ(call("setup_master_password", {{"password", "pw"}}),
              R"({"ok":true,"value":{"success":true,"message":"setup_success"}})");
    EXPECT_EQ(read_data("master.key").size(), 97u);
}

TEST_F(SessionCommands, SetUpThatCannotReadTheKeyFileChangesNothing) {
    // A folder in the file's place makes the path exist but not be readable as text. Set-up has to
    // report that and not take it for a missing hash.
    std::filesystem::create_directories(data_dir() / "master.key" / "x");
    const std::string reply = call("setup_master_password", {{"password", "pw"}});
    // The end of the message comes from the system, so the prefix is all that is compared.
    EXPECT_TRUE(reply.starts_with(R"({"ok":false,"error":"读取主密码哈希失败: )")) << reply;
    EXPECT_FALSE(unlocked());
    EXPECT_FALSE(state().master_password_hash.get().has_value());
}

TEST_F(SessionCommands, StoredKeyFileForms) {
    ASSERT_NE(call("setup_master_password", {{"password", "pw"}}).find("setup_success"),
              std::string::npos);
    const std::string hash = read_data("master.key");

    restart();
    write_data("master.key", hash + "\r\n");
    EXPECT_EQ(call("verify_master_password", {{"password", "pw"}}), R"({"ok":true,"value":true})")
        << "a line end after the hash is trimmed";

    restart();
    // Text that does not parse as a hash is an error, with ok false. A wrong password is an
    // ordinary answer instead: ok true, value false.
    write_data("master.key", "abc");
    const std::string reply = call("verify_master_password", {{"password", "pw"}});
    EXPECT_TRUE(reply.starts_with(R"({"ok":false,"error":"verification_failed: 解析哈希失败: )"))
        << reply;
    EXPECT_FALSE(unlocked());
}

TEST_F(SessionCommands, OneTimeCodeCommandsAnswerWithoutASession) {
    constexpr const char* kSecret = "GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ";
    // The clock is read on both sides of the two calls, so the moment each code was made lies
    // between before and after.
    const auto before = system_unix_seconds();
    const json current = call_json("generate_totp", {{"secret", kSecret}});
    // The same secret in lower case: decoding has to ignore case for the comparison with kSecret
    // below to hold.
    const json next =
        call_json("generate_next_totp", {{"secret", "gezdgnbvgy3tqojqgezdgnbvgy3tqojq"}});
    const auto after = system_unix_seconds();

    ASSERT_TRUE(current["ok"].get<bool>()) << current;
    // The clock may pass a step boundary during the calls; either side is right.
    const std::string code = current["value"]["totp"];
    // With 30-second steps, a start at second 59 and an end at second 60 fall into different
    // steps, and the code may belong to either.
    EXPECT_TRUE(code == totp_at(kSecret, before).value() ||
                code == totp_at(kSecret, after).value());
    const std::string next_code = next["value"]["totp"];
    // Adding 30 seconds moves the time on by exactly one step.
    EXPECT_TRUE(next_code == totp_at(kSecret, before + 30).value() ||
                next_code == totp_at(kSecret, after + 30).value());
    // The first 43 characters end with the opening quote of the code, so the changing digits stay
    // out of the comparison.
    EXPECT_EQ(call("generate_totp", {{"secret", kSecret}}).substr(0, 43),
              R"({"ok":true,"value":{"success":true,"totp":")");

    EXPECT_EQ(call("verify_mfa_token", {{"secret", kSecret}, {"token", code}}),
              R"({"ok":true,"value":true})");
    EXPECT_EQ(call("verify_mfa_token", {{"secret", kSecret}, {"token", " " + code}}),
              R"({"ok":true,"value":false})");
    // Offsets count from zero: eight valid characters come first, and the digit 1 at offset 8 is
    // not in the Base32 alphabet.
    EXPECT_EQ(
        call("generate_totp", {{"secret", "GEZDGNBV1"}}),
        R"({"ok":false,"error":"decode_secret_failed: invalid Base32 character at offset 8"})");
    EXPECT_EQ(
        call("verify_mfa_token", {{"secret", "+"}, {"token", "000000"}}),
        R"({"ok":false,"error":"decode_secret_failed: invalid Base32 character at offset 0"})");
    EXPECT_FALSE(unlocked());
}

TEST_F(SessionCommands, NewSecretsAreBase32AndVerify) {
    const json secret = call_json("generate_mfa_secret");
    ASSERT_TRUE(secret["value"].is_string()) << secret;
    const std::string text = secret["value"];
    // Base32 carries 5 bits a character, so 32 characters hold 160 bits, or 20 bytes, and need no
    // padding.
    EXPECT_EQ(text.size(), 32u);
    EXPECT_EQ(text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ234567"), std::string::npos);
    EXPECT_NE(call_json("generate_mfa_secret")["value"], secret["value"]);

    const json code = call_json("generate_totp", {{"secret", text}});
    const json verified =
        call_json("verify_mfa_token", {{"secret", text}, {"token", code["value"]["totp"]}});
    EXPECT_EQ(verified["value"], true);
}

}  // namespace
}  // namespace korvane
