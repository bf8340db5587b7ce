#include "korvane/fw/policy.h"

#include "text.h"

namespace korvane::fw {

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
    return PermissionDecision::kDeny;
}

std::string safe_download_name(std::string_view suggested) {
    constexpr std::size_t kMaxBytes = 100;
    std::string name;
    for (char c : detail::utf8_repair(suggested)) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || u < 0x20 || u == 0x7F) continue;
        if (name.empty() && c == '.') continue;
        name += c;
    }
    if (name.size() > kMaxBytes) {
        std::size_t cut = kMaxBytes;
        // Back up to the start of a character so the name stays valid UTF-8.
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
        name.resize(cut);
    }
    return name.empty() ? "vault.korvane" : name;
}

}  // namespace korvane::fw
