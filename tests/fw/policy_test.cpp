/*
 * Checks the rules the window applies to page requests: where it may navigate, what may be
 * downloaded and under which name, and which permissions lead to a question. It also covers the
 * language of the window's prompts and the exact content security policy. Most tests walk a table
 * of inputs and expected results, with the input in the failure message. The tests share no state,
 * so a new rule usually means a new row.
 */
#include "korvane/fw/policy.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using korvane::fw::NavigationDecision;
using korvane::fw::PermissionDecision;
using korvane::fw::PermissionKind;

TEST(NavigationPolicy, OnlyOurOriginNavigatesAndOnlyOurBlobsDownload) {
    struct Case {
        const char* uri;
        NavigationDecision decision;
    };
    const Case cases[] = {
        {"korvane://localhost/index.html", NavigationDecision::kUse},
        {"korvane://localhost/", NavigationDecision::kUse},
        {"blob:korvane://localhost/7e1d-44", NavigationDecision::kDownload},
        {"korvane://localhost", NavigationDecision::kIgnore},
        {"korvane://localhost.evil/", NavigationDecision::kIgnore},
        {"korvane://localhost:8080/", NavigationDecision::kIgnore},
        {"korvane://other/index.html", NavigationDecision::kIgnore},
        {"blob:https://example.com/1", NavigationDecision::kIgnore},
        {"https://example.invalid/", NavigationDecision::kIgnore},
        {"file:///home/u/dropped.csv", NavigationDecision::kIgnore},
        {"data:text/html,<b>x</b>", NavigationDecision::kIgnore},
        {"about:blank", NavigationDecision::kIgnore},
        {"", NavigationDecision::kIgnore},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.uri);
        EXPECT_EQ(korvane::fw::decide_navigation(c.uri), c.decision);
        // Ties the two functions together: a download is allowed exactly for the addresses that
        // navigation turns into a download. Changing one without the other fails here.
        EXPECT_EQ(korvane::fw::download_allowed(c.uri),
                  c.decision == NavigationDecision::kDownload);
    }
}

// Even the permitted kinds are not granted outright; they lead to a question. Microphone access is
// denied without one.
TEST(PermissionPolicy, CameraAndScreenAskTheUserEverythingElseIsDenied) {
    EXPECT_EQ(korvane::fw::decide_permission(PermissionKind::kVideoCapture),
              PermissionDecision::kAskUser);
    EXPECT_EQ(korvane::fw::decide_permission(PermissionKind::kDisplayCapture),
              PermissionDecision::kAskUser);
    EXPECT_EQ(korvane::fw::decide_permission(PermissionKind::kAudioCapture),
              PermissionDecision::kDeny);
    EXPECT_EQ(korvane::fw::decide_permission(PermissionKind::kOther), PermissionDecision::kDeny);
}

// The window's own prompts speak the page's language, by the page's rule: only "zh-CN" is
// Chinese.
TEST(WindowTexts, FollowThePageLanguage) {
    struct Case {
        const char* language;
        const char* camera;
        const char* crash_start;
    };
    // The match is on the whole code, so "zh" and "zh-TW" get English, as does an empty language.
    const Case cases[] = {
        {"zh-CN", "允许 Korvane 使用摄像头吗？", "页面连续两次停止工作"},
        {"en", "Allow Korvane to use the camera?", "The page stopped working twice"},
        {"en-US", "Allow Korvane to use the camera?", "The page stopped working twice"},
        {"zh-TW", "Allow Korvane to use the camera?", "The page stopped working twice"},
        {"zh", "Allow Korvane to use the camera?", "The page stopped working twice"},
        {"", "Allow Korvane to use the camera?", "The page stopped working twice"},
    };
    for (const auto& c : cases) {
        const auto& texts = korvane::fw::window_texts(c.language);
        EXPECT_EQ(texts.camera_question, c.camera) << c.language;
        // Compares just the opening words, so the rest of the notice can be reworded without
        // touching this table.
        EXPECT_TRUE(texts.crash_notice.starts_with(c.crash_start)) << c.language;
    }
    EXPECT_EQ(korvane::fw::window_texts("zh-CN").screen_question, "允许 Korvane 捕获屏幕吗？");
    EXPECT_EQ(korvane::fw::window_texts("zh-CN").cancel, "取消");
    EXPECT_EQ(korvane::fw::window_texts("en").screen_question, "Allow Korvane to capture the screen?");
}

TEST(WindowTexts, OnlyLanguageCodesAreTaken) {
    for (const char* code : {"en", "zh-CN", "en-US", "sr-Latn-RS", "x"}) {
        EXPECT_TRUE(korvane::fw::is_language_code(code)) << code;
    }
    // Covers the empty code, a space, an underscore, a trailing newline and markup. The last entry
    // uses nothing but letters and hyphens, as accepted codes do, so the character set alone does
    // not decide.
    for (const char* code : {"", "en US", "zh_CN", "en\n", "<b>", "a-very-long-code-that-is-not-a-real-tag"}) {
        EXPECT_FALSE(korvane::fw::is_language_code(code)) << code;
    }
}

TEST(DownloadName, KeepsASafeBaseName) {
    struct Case {
        std::string suggested;
        std::string name;
    };
    // Separators and control characters are removed and leading dots trimmed, but folder names are
    // not cut off: "../../.evil/x.sh" loses its slashes to give ".....evilx.sh" and then its dots
    // to give "evilx.sh". "/./.." leaves nothing, so the default name is used. The split literals
    // keep the "c" after \x7F from being read as another hex digit.
    const Case cases[] = {
        {"vault-1700000000000.korvane", "vault-1700000000000.korvane"},
        {"../../.evil/x.sh",
         "evil"
         "x.sh"},
        {"..\\..\\boot.ini", "boot.ini"},
        {".bashrc", "bashrc"},
        {"a\nb\x7F"
         "c\td",
         "abcd"},
        {"", "vault.korvane"},
        {"/./..", "vault.korvane"},
        {"\xE5\xAF\x86\xE7\xA0\x81.korvane", "\xE5\xAF\x86\xE7\xA0\x81.korvane"},
        {std::string(120, 'n'), std::string(100, 'n')},
        // 33 three-byte characters are 99 bytes; the 34th would cross 100 and is dropped.
        {[] {
             // Forty characters of three bytes each make 120 bytes, well over the limit of 100.
             std::string s;
             for (int i = 0; i < 40; ++i) s += "\xE5\xAF\x86";
             return s;
         }(),
         [] {
             std::string s;
             for (int i = 0; i < 33; ++i) s += "\xE5\xAF\x86";
             return s;
         }()},
    };
    for (const auto& c : cases) {
        // Cuts by bytes, so the label for the three-byte row ends inside a character (40 = 13 * 3
        // + 1). That affects the failure message and not the check.
        SCOPED_TRACE(c.suggested.substr(0, 40));
        EXPECT_EQ(korvane::fw::safe_download_name(c.suggested), c.name);
    }
}

}  // namespace

#include "korvane/fw/csp.h"

namespace {

// Pins the policy word for word, so any loosening has to be made here as well. Inline code is
// allowed for styles but not for scripts, and 'wasm-unsafe-eval' lets WebAssembly compile without
// enabling eval for JavaScript. Each literal ends with a space because the pieces are joined into
// one line.
TEST(ContentSecurityPolicy, IsTheOneLinePolicyWithoutInlineScripts) {
    EXPECT_EQ(korvane::fw::kCsp.size(), 199u);
    EXPECT_EQ(korvane::fw::kCsp,
              "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self' "
              "'unsafe-inline'; img-src 'self' data: blob:; connect-src 'self' blob:; "
              "worker-src 'self' blob:; media-src 'self' data: blob:");
}

}  // namespace
