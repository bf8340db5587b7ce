/*
 * Checks apply_setting_update, which replaces one named section of the settings with a JSON value.
 * Each accepted case starts from settings that differ from the defaults, applies the update, and
 * compares the whole result with an expectation built by resetting that section and making the
 * case's own change. Each refused case checks the exact message and that the settings are as
 * before. A section update is therefore a replacement and not a merge: fields left out go back to
 * their defaults, not to their stored values.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "service/settings.h"

namespace korvane {
namespace {

using nlohmann::json;

// Every section differs from its defaults, so a field that falls back to its default shows.
AppSettings stored_settings() {
    // If a default changes to one of these values, the test can no longer tell a reset field from
    // a kept one, so keep them different.
    AppSettings s;
    s.autoLock.enabled = false;
    s.autoLock.timeout = 5;
    s.passwordGenerator.defaultLength = 32;
    s.ui.theme = "dark";
    s.ui.pagination.pageSize = 50;
    s.mfa.enabled = true;
    s.mfa.secret = "JBSWY3DP";
    s.importExport.autoBackup = false;
    return s;
}

// Builds the expected result apart from the code under test. A key that matches none of the five
// names leaves the settings as they are, so a new section needs a line here before it can be
// tested.
void reset_section(AppSettings& s, std::string_view key) {
    const AppSettings defaults;
    if (key == "autoLock") s.autoLock = defaults.autoLock;
    if (key == "passwordGenerator") s.passwordGenerator = defaults.passwordGenerator;
    if (key == "ui") s.ui = defaults.ui;
    if (key == "mfa") s.mfa = defaults.mfa;
    if (key == "importExport") s.importExport = defaults.importExport;
}

// Sections may come as objects or as arrays. An array fills the fields by position and may stop
// early: "[false]" sets only enabled, and timeout becomes the default, not the stored 5.
TEST(SettingsSections, ReplaceTheNamedSectionWithDefaultsForMissingFields) {
    struct Case {
        const char* name;
        const char* key;
        const char* value;
        std::function<void(AppSettings&)> change;  // applied to the section's defaults
    };
    // An empty change function means that the section must end up as plain defaults. That is the
    // outcome for "Timeout", since key names are case-sensitive and unknown keys are skipped
    // without an error.
    const Case cases[] = {
        {"object with only timeout", "autoLock", R"({"timeout":60000})",
         [](AppSettings& s) { s.autoLock.timeout = 60000; }},
        {"array with only false", "autoLock", "[false]",
         [](AppSettings& s) { s.autoLock.enabled = false; }},
        {"full array", "autoLock", "[false,0,false,true]",
         [](AppSettings& s) {
             // Braces fill the members in declaration order, the same order in which the array
             // form is read, so reordering the struct changes what a positional array means.
             s.autoLock = {false, 0, false, true};
         }},
        {"key of another case is skipped", "autoLock", R"({"Timeout":1})", [](AppSettings&) {}},
        {"empty array", "autoLock", "[]", [](AppSettings&) {}},
        {"largest u64", "autoLock", R"({"timeout":18446744073709551615})",
         [](AppSettings& s) { s.autoLock.timeout = 18446744073709551615ULL; }},
        {"unknown keys of any kind are skipped", "passwordGenerator",
         R"({"defaultLength":0,"extra":[[{}]],"excludeSimilar":false})",
         [](AppSettings& s) {
             // Zero is accepted here, as is 100000 below: the reader checks only the kind of value
             // and whether it fits the integer type.
             s.passwordGenerator.defaultLength = 0;
             s.passwordGenerator.excludeSimilar = false;
         }},
        {"no range rule on lengths", "passwordGenerator", R"({"defaultLength":100000})",
         [](AppSettings& s) { s.passwordGenerator.defaultLength = 100000; }},
        {"empty object resets ui and its pagination", "ui", "{}", [](AppSettings&) {}},
        {"pagination as an array", "ui", R"({"pagination":[true],"theme":"neon"})",
         [](AppSettings& s) {
             // The nested section follows the same rule: "[true]" sets enabled, and the page size
             // returns to its default instead of the stored 50.
             s.ui.pagination.enabled = true;
             s.ui.theme = "neon";
         }},
        {"page size 0", "ui", R"({"pagination":{"pageSize":0}})",
         [](AppSettings& s) { s.ui.pagination.pageSize = 0; }},
        {"largest u32 page size", "ui", R"({"pagination":{"pageSize":4294967295}})",
         [](AppSettings& s) { s.ui.pagination.pageSize = 4294967295U; }},
        {"null secret", "mfa", R"({"enabled":true,"secret":null})",
         [](AppSettings& s) { s.mfa.enabled = true; }},
        {"secret and codes", "mfa", R"([false,"ABC",["a","b"]])",
         [](AppSettings& s) {
             // The leading false in the array equals the default for enabled, so only the secret
             // and the codes need setting here.
             s.mfa.secret = "ABC";
             s.mfa.backupCodes = {"a", "b"};
         }},
        {"null last backup", "importExport", R"({"lastBackup":null,"backupInterval":7})",
         [](AppSettings& s) { s.importExport.backupInterval = 7; }},
        {"last backup text", "importExport", R"([false,1,"2024-01-01"])",
         [](AppSettings& s) {
             s.importExport = {false, 1, "2024-01-01"};
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppSettings settings = stored_settings();
        auto done = apply_setting_update(settings, c.key, json::parse(c.value));
        ASSERT_TRUE(done.ok()) << done.error().text();
        // Comparing all the settings, not just the named section, also shows that the other four
        // keep their stored values.
        AppSettings expected = stored_settings();
        reset_section(expected, c.key);
        c.change(expected);
        EXPECT_EQ(settings, expected);
    }
}

// Messages quote numbers and booleans but say only "string" for text, which keeps a misplaced
// secret or code out of them. The prefix names the top-level section even when the fault lies
// deeper, as with pagination inside ui.
TEST(SettingsSections, RefuseValuesOfTheWrongKindWithTheReadersMessage) {
    struct Case {
        const char* key;
        const char* value;
        const char* error;
    };
    // Elements are read before the length is judged, so "[true,-1,true,false,5]" fails on -1 and
    // not on its five elements. JSON objects are held with sorted keys, so with two bad fields
    // compactMode is reported before theme although theme is written first. A whole number written
    // as 60000.0 is still a floating point value and is refused.
    const Case cases[] = {
        {"autoLock", "null",
         "invalid_autoLock_format: invalid type: null, expected struct AutoLockSettings"},
        {"ui", "true",
         "invalid_ui_format: invalid type: boolean `true`, expected struct UiSettings"},
        {"mfa", R"("x")", "invalid_mfa_format: invalid type: string, expected struct MfaSettings"},
        {"importExport", "3",
         "invalid_importExport_format: invalid type: integer `3`, expected struct "
         "ImportExportSettings"},
        {"passwordGenerator", "1.5",
         "invalid_passwordGenerator_format: invalid type: floating point `1.5`, expected struct "
         "PasswordGeneratorSettings"},
        {"autoLock", "[true,1,true,false,5]",
         "invalid_autoLock_format: invalid length 5, expected fewer elements in array"},
        {"autoLock", "[true,-1,true,false,5]",
         "invalid_autoLock_format: invalid value: integer `-1`, expected u64"},
        {"autoLock", R"({"timeout":-1})",
         "invalid_autoLock_format: invalid value: integer `-1`, expected u64"},
        {"autoLock", R"({"timeout":1.5})",
         "invalid_autoLock_format: invalid type: floating point `1.5`, expected u64"},
        {"autoLock", R"({"timeout":60000.0})",
         "invalid_autoLock_format: invalid type: floating point `60000.0`, expected u64"},
        {"autoLock", R"({"timeout":"60000"})",
         "invalid_autoLock_format: invalid type: string, expected u64"},
        {"ui", R"({"pagination":{"pageSize":4294967296}})",
         "invalid_ui_format: invalid value: integer `4294967296`, expected u32"},
        {"ui", R"({"pagination":3})",
         "invalid_ui_format: invalid type: integer `3`, expected struct PaginationSettings"},
        {"ui", R"({"pagination":[true,20,1]})",
         "invalid_ui_format: invalid length 3, expected fewer elements in array"},
        {"ui", R"({"theme":5})", "invalid_ui_format: invalid type: integer `5`, expected a string"},
        {"ui", R"({"compactMode":null})",
         "invalid_ui_format: invalid type: null, expected a boolean"},
        {"ui", R"({"theme":5,"compactMode":5})",
         "invalid_ui_format: invalid type: integer `5`, expected a boolean"},
        {"passwordGenerator", R"({"defaultLength":-1})",
         "invalid_passwordGenerator_format: invalid value: integer `-1`, expected u64"},
        {"passwordGenerator", R"({"customCharset":["a"]})",
         "invalid_passwordGenerator_format: invalid type: sequence, expected a string"},
        {"mfa", R"({"backupCodes":["a",1]})",
         "invalid_mfa_format: invalid type: integer `1`, expected a string"},
        {"mfa", R"({"backupCodes":"JBSWY3DPEHPK3PXP"})",
         "invalid_mfa_format: invalid type: string, expected a sequence"},
        {"mfa", R"({"secret":false})",
         "invalid_mfa_format: invalid type: boolean `false`, expected a string"},
        {"importExport", R"({"backupInterval":"x"})",
         "invalid_importExport_format: invalid type: string, expected u64"},
        {"importExport", R"({"autoBackup":{}})",
         "invalid_importExport_format: invalid type: map, expected a boolean"},
        {"theme", "{}", "unsupported_setting_item: theme"},
        {"AutoLock", "{}", "unsupported_setting_item: AutoLock"},
        {"pagination", "{}", "unsupported_setting_item: pagination"},
        {"", "{}", "unsupported_setting_item: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.value);
        AppSettings settings = stored_settings();
        auto done = apply_setting_update(settings, c.key, json::parse(c.value));
        ASSERT_FALSE(done.ok());
        EXPECT_EQ(done.error().text(), c.error);
        // The value must be read in full before it is stored. In "[true,-1,true,false,5]" the
        // first element is fine, so a reader working in place would already have turned the stored
        // enabled from false to true when -1 fails.
        EXPECT_EQ(settings, stored_settings()) << "nothing changes on failure";
    }
}

// 18446744073709551616 is 2^64, one more than the largest value accepted above. The JSON parser
// can hold it only as a double, so the reader sees a floating point number and not an integer out
// of range.
TEST(SettingsSections, IntegerBeyond64BitsIsAFloatingPointTypeError) {
    AppSettings settings;
    auto done = apply_setting_update(settings, "autoLock",
                                     json::parse(R"({"timeout":18446744073709551616})"));
    ASSERT_FALSE(done.ok());
    const std::string& text = done.error().text();
    // Only the two ends of the message are compared, because the text between the backquotes
    // depends on how the double is printed.
    EXPECT_TRUE(text.starts_with("invalid_autoLock_format: invalid type: floating point `"))
        << text;
    EXPECT_TRUE(text.ends_with("`, expected u64")) << text;
}

}  // namespace
}  // namespace korvane
