/*
 * Checks how the settings commands read, replace, refuse, store and reload settings. Replies are
 * compared with kDefaults, as text where field order matters and as parsed JSON elsewhere. A
 * change goes from update_setting into memory and "settings.json"; settings_after_restart() then
 * drops the memory copy and lets check_setup_status load the file, which proves what was really
 * stored. The last tests cover the mfa section, whose secret and backup codes are sealed on disk
 * with a key kept in its own file.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/core_test.h"

namespace korvane {
namespace {

using nlohmann::json;
using testing::CoreTest;

// The reply form of the default settings.
constexpr std::string_view kDefaults =
    R"({"autoLock":{"enabled":true,"timeout":1800000,"onMinimize":true,"onBlur":false},)"
    R"("passwordGenerator":{"defaultLength":16,"includeUppercase":true,"includeLowercase":true,)"
    R"("includeNumbers":true,"includeSymbols":true,"excludeSimilar":true,"customCharset":""},)"
    R"("ui":{"hideSensitiveButtons":true,"showPasswordStrength":true,"compactMode":false,)"
    R"("theme":"system","cardOrder":"usage","pagination":{"enabled":false,"pageSize":20}},)"
    R"("mfa":{"enabled":false,"secret":null,"backupCodes":[]},)"
    R"("importExport":{"autoBackup":true,"backupInterval":86400000,"lastBackup":null}})";

std::string settings_envelope(std::string_view settings) {
    // The settings go in as text, not as parsed JSON, so a comparison with this envelope also
    // catches fields in another order.
    return R"({"ok":true,"value":{"success":true,"settings":)" + std::string(settings) + "}}";
}

class SettingsCommands : public CoreTest {
  protected:
    // A new process: default settings until the state load reads the file.
    json settings_after_restart() {
        // Without this reset the values still held in memory would hide a file that was not
        // written or not loaded.
        state().settings.set(default_settings());
        // The status check is what loads the state here, so it has to come before get_settings.
        EXPECT_NE(call("check_setup_status").find(R"("ok":true)"), std::string::npos);
        return call_json("get_settings")["value"]["settings"];
    }
};

TEST_F(SettingsCommands, AnswerWithoutASessionInDeclarationOrder) {
    EXPECT_EQ(call("get_settings"), settings_envelope(kDefaults));
    EXPECT_FALSE(data_exists("settings.json")) << "reading writes nothing";
    // A reset writes the file even when the settings already equal the defaults; a plain read does
    // not.
    EXPECT_EQ(call("reset_settings"), settings_envelope(kDefaults));
    EXPECT_TRUE(data_exists("settings.json"));
}

TEST_F(SettingsCommands, UpdateReplacesOneSectionAndSurvivesARestart) {
    ASSERT_NE(call("update_setting", {{"key", "autoLock"}, {"value", {{"enabled", false}}}})
                  .find(R"("enabled":false)"),
              std::string::npos);
    // The value names the timeout alone. "enabled" was stored as false just before and comes back
    // as true, because a section is built from the defaults plus the given fields and not merged
    // with what was stored.
    const json reply =
        call_json("update_setting", {{"key", "autoLock"}, {"value", {{"timeout", 60000}}}});
    ASSERT_EQ(reply["ok"], true) << reply;
    const json expected_lock = {
        {"enabled", true}, {"timeout", 60000}, {"onMinimize", true}, {"onBlur", false}};
    EXPECT_EQ(reply["value"]["settings"]["autoLock"], expected_lock)
        << "fields the value lacks take their defaults, not the stored values";

    // A section may also be given as an array, filled by position: {true, 50} sets "enabled" to
    // true and "pageSize" to 50.
    ASSERT_EQ(call_json("update_setting",
                        {{"key", "ui"},
                         {"value", {{"theme", "dark"}, {"pagination", {true, 50}}}}})["ok"],
              true);
    // The expected value starts from the defaults and takes on both updates, so it also shows that
    // changing ui left autoLock alone.
    json expected = json::parse(kDefaults);
    expected["autoLock"] = expected_lock;
    expected["ui"]["theme"] = "dark";
    expected["ui"]["pagination"] = {{"enabled", true}, {"pageSize", 50}};
    EXPECT_EQ(call_json("get_settings")["value"]["settings"], expected);
    EXPECT_EQ(settings_after_restart(), expected);

    ASSERT_EQ(call_json("update_setting", {{"key", "ui"}, {"value", json::object()}})["ok"], true);
    expected["ui"] = json::parse(kDefaults)["ui"];
    EXPECT_EQ(settings_after_restart(), expected) << "an empty object resets only ui";

    EXPECT_EQ(call("reset_settings"), settings_envelope(kDefaults));
    EXPECT_EQ(settings_after_restart(), json::parse(kDefaults));
}

TEST_F(SettingsCommands, RefusedUpdatesWriteNothing) {
    struct Case {
        json args;
        std::string error;
    };
    // The first three keys are no section names: "theme" and "pagination" are fields inside ui,
    // and "AutoLock" differs in case. The next four name a real section with a value of the wrong
    // shape, such as five array elements for four fields. The last two fail on the arguments
    // themselves, where a missing value gives another error than a null one.
    const Case cases[] = {
        {{{"key", "theme"}, {"value", "dark"}},
         "apply_setting_failed: unsupported_setting_item: theme"},
        {{{"key", "AutoLock"}, {"value", json::object()}},
         "apply_setting_failed: unsupported_setting_item: AutoLock"},
        {{{"key", "pagination"}, {"value", json::object()}},
         "apply_setting_failed: unsupported_setting_item: pagination"},
        {{{"key", "ui"}, {"value", true}},
         "apply_setting_failed: invalid_ui_format: invalid type: boolean `true`, expected struct "
         "UiSettings"},
        {{{"key", "autoLock"}, {"value", nullptr}},
         "apply_setting_failed: invalid_autoLock_format: invalid type: null, expected struct "
         "AutoLockSettings"},
        {{{"key", "autoLock"}, {"value", {true, 1, true, false, 5}}},
         "apply_setting_failed: invalid_autoLock_format: invalid length 5, expected fewer "
         "elements in array"},
        {{{"key", "passwordGenerator"}, {"value", {{"defaultLength", -1}}}},
         "apply_setting_failed: invalid_passwordGenerator_format: invalid value: integer `-1`, "
         "expected u64"},
        {{{"key", "autoLock"}},
         "invalid args `value` for command `update_setting`: command update_setting missing "
         "required key value"},
        {{{"key", 5}, {"value", json::object()}},
         "invalid args `key` for command `update_setting`: invalid type: integer, expected a "
         "string"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.dump());
        EXPECT_EQ(call_json("update_setting", c.args)["error"], c.error);
        // No case has saved anything before, so the mere presence of the file would reveal a
        // write.
        EXPECT_FALSE(data_exists("settings.json"));
        EXPECT_EQ(call("get_settings"), settings_envelope(kDefaults));
    }
}

TEST_F(SettingsCommands, AFailedWriteKeepsTheSettingsHeld) {
    // The held settings must differ from the defaults first; otherwise a failed write that fell
    // back to defaults would go unnoticed.
    ASSERT_EQ(call_json("update_setting", {{"key", "autoLock"}, {"value", {false}}})["ok"], true);
    const std::string before = call("get_settings");
    std::filesystem::remove(data_dir() / "settings.json");
    // A folder that is not empty cannot be replaced by a file, so the write fails however the file
    // is put in place.
    std::filesystem::create_directories(data_dir() / "settings.json" / "x");

    const json failed =
        call_json("update_setting", {{"key", "ui"}, {"value", {{"theme", "dark"}}}});
    ASSERT_EQ(failed["ok"], false);
    EXPECT_TRUE(failed["error"].get<std::string>().starts_with("写入设置失败: ")) << failed;
    // The new settings may reach memory once the write has succeeded, not before; otherwise memory
    // and file would disagree.
    EXPECT_EQ(call("get_settings"), before);

    const json reset = call_json("reset_settings");
    EXPECT_TRUE(reset["error"].get<std::string>().starts_with("写入设置失败: ")) << reset;
    EXPECT_EQ(call("get_settings"), before);
}

TEST_F(SettingsCommands, TheOneTimeCodeSecretIsStoredSealed) {
    const json mfa = {
        {"enabled", true}, {"secret", "JBFHX9CSUMMI2IFV"}, {"backupCodes", {"a1b2c3"}}};
    ASSERT_EQ(call_json("update_setting", {{"key", "mfa"}, {"value", mfa}})["ok"], true);
    // The raw file is searched, not the reply, because replies carry the opened values. The
    // restart at the end proves that the sealed texts can be opened again.
    const std::string file = read_data("settings.json");
    EXPECT_EQ(file.find("JBFHX9CSUMMI2IFV"), std::string::npos);
    EXPECT_EQ(file.find("a1b2c3"), std::string::npos);
    EXPECT_EQ(settings_after_restart()["mfa"], mfa);
}

// The sealed texts of the mfa section as "settings.json" holds them.
json stored_mfa(const std::string& file) {
    // Takes the two values as they stand in the file, without opening them, so two results are
    // equal when the stored texts are.
    const json settings = json::parse(file);
    return {{"secret", settings["mfa"]["secret"]}, {"backupCodes", settings["mfa"]["backupCodes"]}};
}

// When the key is changed or lost, the sealed values cannot be opened, yet they must survive
// loading and later saves so that putting the key back recovers them. A load that turned them into
// empty values would lose them at the next save.
TEST_F(SettingsCommands, ADamagedKeyNeverErasesTheSealedSecrets) {
    const json mfa = {
        {"enabled", true}, {"secret", "JBFHX9CSUMMI2IFV"}, {"backupCodes", {"a1b2c3", "d4e5f6"}}};
    const std::filesystem::path key = config_dir() / "data-protection.key";
    const struct {
        const char* name;
        const char* key_bytes;  // nullptr: the key file is gone
    } damages[] = {
        {"another key of the right length", "0123456789abcdef0123456789abcdef"},
        {"a key cut short", "01234"},
        {"no key file", nullptr},
    };
    for (const auto& damage : damages) {
        SCOPED_TRACE(damage.name);
        // Each round seals with a working key: the first with the one in use, later ones with the
        // key restored at the end of the round before.
        ASSERT_EQ(call_json("update_setting", {{"key", "mfa"}, {"value", mfa}})["ok"], true);
        const json sealed = stored_mfa(read_data("settings.json"));
        // Read after the update, so these are the bytes of the key that sealed the values just
        // stored.
        const std::string good_key = [&] {
            std::ifstream in(key, std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), {});
        }();
        std::filesystem::remove(key);
        if (damage.key_bytes != nullptr) std::ofstream(key, std::ios::binary) << damage.key_bytes;

        ::testing::internal::CaptureStderr();
        state().settings.set(default_settings());
        // The load itself still succeeds; the trouble is told on stderr and then by get_settings.
        ASSERT_NE(call("check_setup_status").find(R"("ok":true)"), std::string::npos);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(),
                  "Failed to unseal the one-time-code secret or backup codes; they stay sealed\n");
        // The whole reply is refused, so a caller does not get settings that look as if no secret
        // were set.
        EXPECT_EQ(call("get_settings"), R"({"ok":false,"error":"mfa_secret_unseal_failed"})");

        // Saving another section writes the sealed values back exactly as they were stored.
        ASSERT_EQ(
            call_json("update_setting", {{"key", "ui"}, {"value", {{"theme", "dark"}}}})["ok"],
            true);
        EXPECT_EQ(stored_mfa(read_data("settings.json")), sealed);

        std::filesystem::remove(key);
        std::ofstream(key, std::ios::binary) << good_key;
        // The restart makes the load try again with the good key. The dark theme was saved while
        // the key was damaged and has to come through together with the opened mfa values.
        const json restored = settings_after_restart();
        EXPECT_EQ(restored["mfa"], mfa);
        EXPECT_EQ(restored["ui"]["theme"], "dark");
    }
}

}  // namespace
}  // namespace korvane
