#pragma once
// The rule for links the page may hand to the system's URL handler, and the launcher seam.

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::fw {

// True when `url` may be opened: UTF-8, at most 2,048 bytes, no control or white-space
// character, "http://", "https://", "mailto:" or "tel:" followed by a word character and
// at least one more character, and a URI that parses; http(s) needs a host and no userinfo.
[[nodiscard]] bool shell_url_allowed(std::string_view url);

// "url not allowed: {url}".
[[nodiscard]] std::string shell_refusal(std::string_view url);

// Hands an already checked URL to the system. `done` receives an empty text on success or
// the failure reason; it may run on the calling thread before `open` returns.
class UrlLauncher {
public:
    virtual ~UrlLauncher() = default;
    virtual void open(const std::string& url, std::function<void(std::string error)> done) = 0;
};

// Test launcher: records each URL and reports success; never launches anything.
class RecordingLauncher final : public UrlLauncher {
public:
    void open(const std::string& url, std::function<void(std::string error)> done) override;
    [[nodiscard]] std::vector<std::string> opened() const;

private:
    mutable std::mutex mu_;
    std::vector<std::string> opened_;  // guarded by mu_
};

}  // namespace korvane::fw
