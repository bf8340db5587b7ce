/*
 * Decides which URLs may go to the system opener, words the refusal, and provides a launcher that
 * only records what it was asked to open. The URL test runs plain text checks first and leaves the
 * full parse to GLib at the end.
 */
#include "korvane/fw/shell.h"

#include <glib.h>

#include <memory>

#include "text.h"

namespace korvane::fw {

namespace {

constexpr std::size_t kMaxUrlBytes = 2048;
constexpr std::string_view kSchemes[] = {"http://", "https://", "mailto:", "tel:"};

// Needs valid UTF-8, since g_utf8_next_char takes its step from the lead byte alone. The caller
// therefore runs is_utf8 first.
bool has_control_or_space(std::string_view url) {
    for (const char* p = url.data(); p < url.data() + url.size();
         p = g_utf8_next_char(p)) {
        const gunichar c = g_utf8_get_char(p);
        // Control characters (Cc) plus the space and separator classes cover Unicode's
        // White_Space set.
        if (g_unichar_iscntrl(c) || g_unichar_isspace(c)) return true;
    }
    return false;
}

}  // namespace

bool shell_url_allowed(std::string_view url) {
    if (url.size() > kMaxUrlBytes || !detail::is_utf8(url) || has_control_or_space(url)) {
        return false;
    }
    std::string_view scheme;
    for (std::string_view s : kSchemes) {
        if (url.starts_with(s)) scheme = s;
    }
    if (scheme.empty()) return false;
    std::string_view rest = url.substr(scheme.size());
    if (rest.empty()) return false;
    const gunichar first = g_utf8_get_char(rest.data());
    if (!(g_unichar_isalnum(first) || first == '_')) return false;
    // At least one more character after the word character.
    if (g_utf8_next_char(rest.data()) >= rest.data() + rest.size()) return false;

    const std::string text(url);
    GError* error = nullptr;
    std::unique_ptr<GUri, decltype(&g_uri_unref)> uri(
        g_uri_parse(text.c_str(), G_URI_FLAGS_NONE, &error), &g_uri_unref);
    if (!uri) {
        g_clear_error(&error);
        return false;
    }
    if (scheme.starts_with("http")) {
        const char* host = g_uri_get_host(uri.get());
        if (host == nullptr || *host == '\0' || g_uri_get_userinfo(uri.get()) != nullptr) {
            return false;
        }
    }
    return true;
}

std::string shell_refusal(std::string_view url) {
    return "url not allowed: " + std::string(url);
}

void RecordingLauncher::open(const std::string& url,
                             std::function<void(std::string error)> done) {
    {
        std::lock_guard lock(mu_);
        opened_.push_back(url);
    }
    // Called after the lock is released, so the callback may use this launcher again without a
    // deadlock.
    done({});
}

std::vector<std::string> RecordingLauncher::opened() const {
    std::lock_guard lock(mu_);
    return opened_;
}

}  // namespace korvane::fw
