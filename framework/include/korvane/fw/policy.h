#pragma once
// What the web view may do beyond showing our page: navigations, new windows, downloads and
// permission requests. Pure decisions, so the GTK signal handlers stay thin.

#include <string>
#include <string_view>

namespace korvane::fw {

// The page's origin; every other origin is foreign.
inline constexpr std::string_view kPageOrigin = "korvane://localhost";
inline constexpr std::string_view kStartUrl = "korvane://localhost/index.html";

// True when `uri` lies on our page's origin ("korvane://localhost/...").
[[nodiscard]] bool is_page_uri(std::string_view uri);

enum class NavigationDecision { kUse, kDownload, kIgnore };

// A navigation (any frame) to `uri`: our origin is used, a blob of our origin becomes a
// download, everything else (https:, file:, data:, about:) is ignored.
[[nodiscard]] NavigationDecision decide_navigation(std::string_view uri);

// True when a download that the web view started for `uri` may go on (blobs of our page).
[[nodiscard]] bool download_allowed(std::string_view uri);

enum class PermissionKind {
    kAudioCapture,      // microphone, alone or with a camera
    kVideoCapture,      // camera only
    kDisplayCapture,    // screen
    kOther,             // device info, geolocation, notifications, pointer lock, ...
};

enum class PermissionDecision { kDeny, kAskUser };

// Camera and screen capture are asked of the user; the microphone and everything else are
// refused without asking.
[[nodiscard]] PermissionDecision decide_permission(PermissionKind kind);

// The window's own texts (the camera and screen questions, the crash notice, the buttons of
// every message box) in the page's language. As on the page, only "zh-CN" gives Chinese; every other code gives English.
struct WindowTexts {
    std::string_view camera_question;
    std::string_view screen_question;
    std::string_view crash_notice;
    std::string_view ok;
    std::string_view cancel;
};
[[nodiscard]] const WindowTexts& window_texts(std::string_view language);

// The language code the page reported, when it is one: 1-35 bytes of letters, digits and
// "-". Anything else is not a language and is ignored.
[[nodiscard]] bool is_language_code(std::string_view code);

// A name safe to offer in a save dialog: "/", "\" and control characters removed, leading
// dots removed, cut to at most 100 bytes on a character boundary; "vault.korvane" when
// nothing is left.
[[nodiscard]] std::string safe_download_name(std::string_view suggested);

}  // namespace korvane::fw
