/*
 * Checks the settings file from text to memory and back: the exact default form, the reader's
 * tolerance and its error positions, the sealing of secrets, and the reset. Settings are plain in
 * memory, and writing seals the MFA secret and backup codes, which loading opens again. Problems
 * in the file's content do not make a load fail: bad JSON gives the defaults, and a sealed value
 * that cannot be opened is kept as it is. The app state is separate from the file, and a reset
 * changes it only after the write has succeeded.
 */
#include "service/settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "dao/settings.h"
#include "korvane/fw/data_protection.h"
#include "support/core_test.h"

namespace korvane {
namespace {

// The file form of the defaults, line by line.
constexpr const char* kDefaultFile = R"({
  "autoLock": {
    "enabled": true,
    "timeout": 1800000,
    "onMinimize": true,
    "onBlur": false
  },
  "passwordGenerator": {
    "defaultLength": 16,
    "includeUppercase": true,
    "includeLowercase": true,
    "includeNumbers": true,
    "includeSymbols": true,
    "excludeSimilar": true,
    "customCharset": ""
  },
  "ui": {
    "hideSensitiveButtons": true,
    "showPasswordStrength": true,
    "compactMode": false,
    "theme": "system",
    "cardOrder": "usage",
    "pagination": {
      "enabled": false,
      "pageSize": 20
    }
  },
  "mfa": {
    "enabled": false,
    "secret": null,
    "backupCodes": []
  },
  "importExport": {
    "autoBackup": true,
    "backupInterval": 86400000,
    "lastBackup": null
  }
})";

using SettingsTest = testing::CoreTest;

TEST_F(SettingsTest, DefaultsHaveTheGoldenFileFormAndCompactReplyForm) {
    auto text = settings_file_text(app, default_settings());
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, kDefaultFile);
    // The file has no newline at its end, so 37 newlines make 38 lines.
    EXPECT_EQ(std::count(text->begin(), text->end(), '\n') + 1, 38);
    const std::string reply = to_json(default_settings()).dump();
    EXPECT_EQ(reply.find_first_of(" \t\n"), std::string::npos);
    // The first 60 characters end inside "true" and pin the key order: timeout and onMinimize
    // follow enabled, where a sorted object would put onBlur second.
    EXPECT_EQ(reply.substr(0, 60),
              R"({"autoLock":{"enabled":true,"timeout":1800000,"onMinimize":t)");
    // Reading the golden text must give the defaults back, so a default changed in only one of the
    // two places fails here.
    EXPECT_EQ(*parse_app_settings(kDefaultFile), default_settings());
}

// Missing sections and fields take defaults, and unknown keys are skipped whatever they hold, so
// "UI" has no effect and the -1 under "timeout2" is not range-checked. In "[[false,0]]" the outer
// array lists sections and the inner one the fields of autoLock. The object plus 126 arrays makes
// a depth of 127, the deepest accepted.
TEST(SettingsReader, ReadsPartialObjectsAndArrays) {
    AppSettings themed = default_settings();
    themed.ui.theme = "dark";
    AppSettings unlocked = default_settings();
    unlocked.autoLock.enabled = false;
    unlocked.autoLock.timeout = 0;
    AppSettings sized = default_settings();
    sized.ui.pagination.pageSize = 4294967295u;
    sized.mfa.secret = std::nullopt;
    AppSettings limits = default_settings();
    limits.autoLock.timeout = 18446744073709551615ull;
    const struct {
        std::string text;
        AppSettings expected;
    } cases[] = {
        {"{}", default_settings()},
        {"[]", default_settings()},
        {R"({"ui":{"theme":"dark"}})", themed},
        {R"({"UI":{"theme":"dark"},"extra":{"deep":[1,{"x":null}]}})", default_settings()},
        {"[[false,0]]", unlocked},
        {R"({"ui":{"pagination":{"pageSize":4294967295}},"mfa":{"secret":null}})", sized},
        {R"({"autoLock":{"timeout":18446744073709551615,"timeout2":-1}})", limits},
        {" \r\n\t{} \n", default_settings()},
        {"{\"x\":" + std::string(126, '[') + std::string(126, ']') + "}", default_settings()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 60));
        auto read = parse_app_settings(c.text);
        ASSERT_TRUE(read) << read.error().text();
        EXPECT_EQ(*read, c.expected);
    }
}

// Unlike a section update, this reader works on the text itself, so it can report positions,
// notice a repeated key and quote a number as it was written, such as 1e3 or all twenty digits of
// 2^64.
TEST(SettingsReader, RefusesBadTextWithPosition) {
    // Columns count from 1 on each line. The sixth element of the array of sections is refused at
    // column 16, the comma after the fifth, because there are only five sections. The last case
    // has 5 characters before its brackets, so the 127th bracket, which makes depth 128 with the
    // object, is at column 132.
    const struct {
        std::string text;
        const char* error;
    } cases[] = {
        {"", "EOF while parsing a value at line 1 column 0"},
        {"  \n ", "EOF while parsing a value at line 2 column 1"},
        {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
        {R"({"autoLock":{},"autoLock":{}})", "duplicate field `autoLock` at line 1 column 26"},
        {R"({"ui":null})", "invalid type: null, expected struct UiSettings at line 1 column 10"},
        {R"({"ui":{"pagination":{"pageSize":4294967296}}})",
         "invalid value: integer `4294967296`, expected u32 at line 1 column 42"},
        {R"({"autoLock":{"timeout":-1}})",
         "invalid value: integer `-1`, expected u64 at line 1 column 25"},
        {R"({"autoLock":{"timeout":1.0}})",
         "invalid type: floating point `1.0`, expected u64 at line 1 column 26"},
        {R"({"autoLock":{"timeout":1e3}})",
         "invalid type: floating point `1e3`, expected u64 at line 1 column 26"},
        {R"({"autoLock":{"timeout":18446744073709551616}})",
         "invalid type: floating point `18446744073709551616`, expected u64 at line 1 column 43"},
        {R"({"autoLock":{"enabled":"yes"}})",
         "invalid type: string, expected a boolean at line 1 column 28"},
        {R"({"mfa":{"secret":"hunter2","backupCodes":[1]}})",
         "invalid type: integer `1`, expected a string at line 1 column 43"},
        {"[{},{},{},{},{},{}]", "trailing characters at line 1 column 16"},
        {"[{},]", "trailing comma at line 1 column 5"},
        {"{} x", "trailing characters at line 1 column 4"},
        {"{\"a\" 1}", "expected `:` at line 1 column 6"},
        {"{1:2}", "key must be a string at line 1 column 2"},
        {"{\"autoLock\":{\"enabled\":tru}}", "expected ident at line 1 column 27"},
        {"{\"a\":01}", "expected `,` or `}` at line 1 column 7"},
        {"{\"x\":" + std::string(128, '['), "recursion limit exceeded at line 1 column 132"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 60));
        auto read = parse_app_settings(c.text);
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error().text(), c.error);
        // One case has a valid secret ahead of a bad backup code; the error may quote the bad
        // value but not the secret read before it.
        EXPECT_EQ(read.error().text().find("hunter2"), std::string::npos);
    }
}

TEST_F(SettingsTest, SecretsAreSealedInTheFileAndPlainInMemory) {
    AppSettings settings = default_settings();
    settings.mfa.enabled = true;
    settings.mfa.secret = "JBFHX9CSUMMI2IFV";
    settings.mfa.backupCodes = {"code-one", "code-two"};
    ASSERT_TRUE(write_settings_file(app, settings));
    const std::string file = read_data("settings.json");
    // The first text is only the beginning of the secret, so a partly readable value would fail
    // the check as well.
    for (const char* plain : {"JBSWY3DP", "code-one", "code-two"}) {
        EXPECT_EQ(file.find(plain), std::string::npos) << plain;
    }
    EXPECT_NE(file.find("korvane-sealed:v1:"), std::string::npos);
    auto loaded = load_settings(app);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(*loaded, settings);
    EXPECT_EQ(state().settings.get(), default_settings());  // writing never touches the state
}

TEST_F(SettingsTest, PlainSecretsReadUnchangedAndUnopenableOnesStaySealed) {
    write_data("settings.json",
               R"({"mfa":{"enabled":true,"secret":"PLAINSECRET","backupCodes":["a"]}})");
    // A value without the sealed prefix is taken as plain text, so a file with unsealed secrets
    // still loads.
    EXPECT_EQ(load_settings(app)->mfa.secret, "PLAINSECRET");

    // The sealed result is not used; the call is made for the key its argument mentions, so that
    // the failures below do not come from having no key.
    ASSERT_TRUE(app.data_protection().seal("make a key"));
    write_data("settings.json",
               R"({"mfa":{"secret":"korvane-sealed:v1:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA",)"
               R"("backupCodes":["korvane-sealed:v1:QUJD","kept"]}})");
    ::testing::internal::CaptureStderr();
    auto loaded = load_settings(app);
    // The capture is ended before the assertion that can leave the test early, since Google Test
    // allows only one stderr capture at a time.
    const std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->mfa.secret, "korvane-sealed:v1:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA");
    EXPECT_EQ(loaded->mfa.backupCodes,
              (std::vector<std::string>{"korvane-sealed:v1:QUJD", "kept"}));
    // The load succeeds with the sealed texts in place of the secrets, so callers need this check
    // before they use those values.
    EXPECT_TRUE(holds_sealed_secrets(app, *loaded));
    EXPECT_EQ(err.find("AAAA"), std::string::npos);
    // Two values fail to open, yet there is one line for the whole load, and it does not repeat
    // the sealed text.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);

    const std::string file = *settings_file_text(app, *loaded);
    // The quotes in the search make it match the whole JSON string: a value that is still sealed
    // must be written back as it is, since sealing it again would bury the original one layer
    // deeper.
    EXPECT_NE(file.find(R"("korvane-sealed:v1:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA")"),
              std::string::npos);
    EXPECT_NE(file.find(R"("korvane-sealed:v1:QUJD")"), std::string::npos);
    EXPECT_EQ(file.find("kept"), std::string::npos) << "a plain code is sealed as before";
}

TEST_F(SettingsTest, UnparseableFileFallsBackToDefaultsAndStaysUntouched) {
    write_data("settings.json", R"({"mfa":{"secret":"hunter2",}})");
    ::testing::internal::CaptureStderr();
    auto loaded = load_settings(app);
    const std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(*loaded, default_settings());
    // Comparing the whole output also shows that the secret in the broken file is not logged.
    // Column 28 is the brace right after the trailing comma.
    EXPECT_EQ(
        err,
        "Failed to parse settings: trailing comma at line 1 column 28, falling back to default\n");
    EXPECT_EQ(read_data("settings.json"), R"({"mfa":{"secret":"hunter2",}})");
}

TEST_F(SettingsTest, ResetWritesDefaultsThenStoresThem) {
    AppSettings changed = default_settings();
    changed.ui.theme = "dark";
    state().settings.set(changed);
    write_data("settings.json", "{\"ui\":{\"theme\":\"dark\"}}");
    auto reset = reset_settings_to_default(app, state());
    ASSERT_TRUE(reset);
    EXPECT_EQ(*reset, default_settings());
    EXPECT_EQ(state().settings.get(), default_settings());
    // The file is replaced in full and not merged, so the short ui-only file becomes the complete
    // default form.
    EXPECT_EQ(read_data("settings.json"), kDefaultFile);
}

TEST_F(SettingsTest, FailedResetKeepsTheStateSettings) {
    AppSettings changed = default_settings();
    changed.ui.theme = "dark";
    state().settings.set(changed);
    std::filesystem::create_directories(data_dir().parent_path());
    // A regular file takes the place of the data folder, so creating the folder fails with error
    // 20. The parent folder is made first because the stream cannot create it.
    std::ofstream(data_dir()) << "a file where the data folder belongs";
    auto reset = reset_settings_to_default(app, state());
    ASSERT_FALSE(reset);
    EXPECT_EQ(reset.error().text(), "创建设置目录失败: Not a directory (os error 20)");
    // Had the state been set before the write, the program would now run on defaults while nothing
    // had been saved.
    EXPECT_EQ(state().settings.get(), changed);
}

}  // namespace
}  // namespace korvane
