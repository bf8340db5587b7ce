#pragma once
// Request rules of the loopback test bridge, which lets a desktop browser drive the real
// core over HTTP on 127.0.0.1 with the same requests and reply texts as the web view.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvane::fw {

inline constexpr std::string_view kTokenHeader = "X-Korvane-Test-Token";
inline constexpr std::uint64_t kMaxIpcBody = 384ull << 20;
inline constexpr std::uint64_t kMaxTestBody = 1ull << 20;

// `path` with its dot segments removed as a browser's URL parser does (RFC 3986
// section 5.2.4), where "%2e" and "%2E" count as ".". Other escapes stay as they are.
[[nodiscard]] std::string remove_dot_segments(std::string_view path);

// True when `a` and `b` are equal, in time that depends only on their lengths.
[[nodiscard]] bool constant_time_equal(std::string_view a, std::string_view b);

enum class BridgeRoute { kIpc, kTestDialog, kTestCalls, kTestHold, kTestRelease, kTestClock, kAsset };

// The parts of a request head that the checks read. Header values are absent when the
// header was not sent.
struct BridgeRequestHead {
    std::string_view method;
    std::string_view path;  // without the query
    std::optional<std::string_view> host;
    std::optional<std::string_view> token;
    std::optional<std::string_view> origin;
    std::optional<std::uint64_t> content_length;
    bool has_body_without_length = false;  // e.g. Transfer-Encoding: chunked
};

struct BridgeAdmission {
    int status;  // 0 = go on; else the HTTP status to answer with
    BridgeRoute route;
};

// Checks a request head in the bridge's order: Host (403), then for /__ipc the method
// (405), token (403), Origin (403), body length (411, 413); /__test/... alike with its own
// endpoints (404 for others, 405 for a wrong method); everything else is an asset request
// (GET or HEAD, else 405; no token).
[[nodiscard]] BridgeAdmission admit_bridge_request(const BridgeRequestHead& head,
                                                   std::uint16_t port,
                                                   std::string_view token);

}  // namespace korvane::fw
