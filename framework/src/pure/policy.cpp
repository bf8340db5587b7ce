/*
 * Gives fixed answers to what the web view asks: where it may navigate, which permissions it gets,
 * which texts its windows show and what a download is called. decide_navigation combines
 * is_page_uri and download_allowed, while the other functions stand alone. No state is kept beyond
 * two constant text tables.
 */
#include "korvane/fw/policy.h"

#include "text.h"

namespace korvane::fw {

// The slash after the origin is required, so neither the bare origin nor a longer host name that
// merely begins with it passes.
bool is_page_uri(std::string_view uri) {
    return uri.starts_with(kPageOrigin) && uri.size() > kPageOrigin.size() &&
           uri[kPageOrigin.size()] == '/';
}

NavigationDecision decide_navigation(std::string_view uri) {
    if (is_page_uri(uri)) return NavigationDecision::kUse;
    if (download_allowed(uri)) return NavigationDecision::kDownload;
    return NavigationDecision::kIgnore;
}

bool download_allowed(std::string_view uri) {
    // A blob URL carries the origin of its creator after the five bytes of "blob:", so the
    // remainder is tested like a page address.
    return uri.starts_with("blob:") && is_page_uri(uri.substr(5));
}

PermissionDecision decide_permission(PermissionKind kind) {
    switch (kind) {
        case PermissionKind::kVideoCapture:
        case PermissionKind::kDisplayCapture:
            return PermissionDecision::kAskUser;
        case PermissionKind::kAudioCapture:
        case PermissionKind::kOther:
            break;
    }
    // Also reached by a value outside the enum, so an unknown kind is denied.
    return PermissionDecision::kDeny;
}

const WindowTexts& window_texts(std::string_view language) {
    static const WindowTexts kEnglish{
        "Allow Korvane to use the camera?",
        "Allow Korvane to capture the screen?",
        "The page stopped working twice in a row. Restart Korvane to continue.",
        "OK",
        "Cancel",
    };
    static const WindowTexts kChinese{
        "允许 Korvane 使用摄像头吗？",
        "允许 Korvane 捕获屏幕吗？",
        "页面连续两次停止工作。请重新启动 Korvane 以继续。",
        "确定",
        "取消",
    };
    // Only the exact code "zh-CN" selects Chinese; "zh" or "zh-cn" gives English.
    return language == "zh-CN" ? kChinese : kEnglish;
}

// Checks length and alphabet only, not how the parts are arranged.
bool is_language_code(std::string_view code) {
    constexpr std::size_t kMaxBytes = 35;
    if (code.empty() || code.size() > kMaxBytes) return false;
    for (char c : code) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!letter && !(c >= '0' && c <= '9') && c != '-') return false;
    }
    return true;
}

std::string safe_download_name(std::string_view suggested) {
    constexpr std::size_t kMaxBytes = 100;
    std::string name;
    for (char c : detail::utf8_repair(suggested)) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || u < 0x20 || u == 0x7F) continue;
        // Tests the output so far, so dots are also dropped after removed characters: "/../a.txt"
        // becomes "a.txt".
        if (name.empty() && c == '.') continue;
        name += c;
    }
    if (name.size() > kMaxBytes) {
        // If a three-byte character fills bytes 99 to 101, byte 100 is a continuation byte, so the
        // cut moves back to 99.
        std::size_t cut = kMaxBytes;
        // Back up to the start of a character so the name stays valid UTF-8.
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
        name.resize(cut);
    }
    return name.empty() ? "vault.korvane" : name;
}

}  // namespace korvane::fw
