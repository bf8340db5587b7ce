/*
 * Decides from the head of an HTTP request whether the local bridge admits it and which route it
 * takes, and supplies path and token helpers. Status 0 means go on; other values are the HTTP
 * error to send. The Host check comes first for all routes. IPC and test paths must then pass the
 * token, origin and length checks, while the remaining paths are treated as asset reads.
 */
#include "korvane/fw/loopback.h"

#include <openssl/crypto.h>

#include <vector>

#include "text.h"

namespace korvane::fw {

namespace {

// A segment is "." or ".." when it spells that with literal or %2e dots.
int dot_count(std::string_view segment) {
    int dots = 0;
    for (std::size_t i = 0; i < segment.size();) {
        if (segment[i] == '.') {
            ++i;
        } else if (segment.size() - i >= 3 && segment[i] == '%' && segment[i + 1] == '2' &&
                   detail::ascii_lower(segment[i + 2]) == 'e') {
            i += 3;
        } else {
            return 0;
        }
        // A third dot makes the segment an ordinary name: "..." gives 0, while ".%2E" gives 2.
        if (++dots > 2) return 0;
    }
    return dots;
}

}  // namespace

// "/a/b/../c" becomes "/a/c" and "/a/b/.." becomes "/a/". A ".." with nothing left to remove is
// dropped, so "/../x" gives "/x".
std::string remove_dot_segments(std::string_view path) {
    // Work segment by segment, as the URL standard's path parser does: a "." or ".."
    // segment at the end still leaves a trailing "/".
    std::vector<std::string_view> out;
    bool absolute = path.starts_with('/');
    if (absolute) path.remove_prefix(1);
    bool trailing_slash = false;
    std::size_t start = 0;
    // The loop also runs at start == size to see the empty segment after a final slash, which is
    // how "/a/" keeps its slash.
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        const bool last = end == std::string_view::npos;
        if (last) end = path.size();
        std::string_view seg = path.substr(start, end - start);
        const int dots = dot_count(seg);
        if (dots == 2) {
            if (!out.empty()) out.pop_back();
            trailing_slash = last;
        } else if (dots == 1) {
            trailing_slash = last;
        } else {
            out.push_back(seg);
            trailing_slash = false;
        }
        start = end + 1;
    }
    std::string result = absolute ? "/" : "";
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (i > 0) result += '/';
        result += out[i];
    }
    // With no segments left an absolute result is already "/", and a second slash would be wrong.
    if (trailing_slash && !out.empty()) result += '/';
    return result;
}

bool constant_time_equal(std::string_view a, std::string_view b) {
    // CRYPTO_memcmp needs equal lengths, so timing may reveal the length but not where the
    // contents differ.
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

BridgeAdmission admit_bridge_request(const BridgeRequestHead& head, std::uint16_t port,
                                     std::string_view token) {
    const std::string authority = "127.0.0.1:" + std::to_string(port);
    // The literal address and port must match, so even "localhost" gets 403, as does another host
    // name that resolves to this machine.
    if (!head.host || *head.host != authority) return {403, BridgeRoute::kAsset};

    const auto guarded = [&](BridgeRoute route, std::uint64_t max_body) -> BridgeAdmission {
        if (!head.token || !constant_time_equal(*head.token, token)) return {403, route};
        // A missing Origin passes; one that is present must match exactly, including the port.
        if (head.origin && *head.origin != "http://" + authority) return {403, route};
        if (head.has_body_without_length) return {411, route};
        // A POST must declare its length even when the body is empty. A length equal to max_body
        // is still accepted.
        if (head.method == "POST" && !head.content_length) return {411, route};
        if (head.content_length && *head.content_length > max_body) return {413, route};
        return {0, route};
    };

    if (head.path == "/__ipc") {
        if (head.method != "POST") return {405, BridgeRoute::kIpc};
        return guarded(BridgeRoute::kIpc, kMaxIpcBody);
    }
    if (head.path.starts_with("/__test/")) {
        struct Endpoint {
            std::string_view name;
            BridgeRoute route;
            bool get, post;
        };
        static constexpr Endpoint kEndpoints[] = {
            {"dialog", BridgeRoute::kTestDialog, true, true},
            {"calls", BridgeRoute::kTestCalls, true, false},
            {"hold", BridgeRoute::kTestHold, false, true},
            {"release", BridgeRoute::kTestRelease, false, true},
            {"clock", BridgeRoute::kTestClock, false, true},
        };
        // The token is checked before anything else is said about the path.
        const BridgeAdmission admitted = guarded(BridgeRoute::kTestCalls, kMaxTestBody);
        if (admitted.status != 0) return admitted;
        // Drops the 8 characters of "/__test/"; the rest must match a name exactly, so "dialog/"
        // ends in 404, while GET on "hold" gives 405.
        const std::string_view name = head.path.substr(8);
        for (const Endpoint& e : kEndpoints) {
            if (e.name != name) continue;
            const bool ok = (head.method == "GET" && e.get) || (head.method == "POST" && e.post);
            return {ok ? 0 : 405, e.route};
        }
        return {404, BridgeRoute::kTestCalls};
    }
    if (head.method != "GET" && head.method != "HEAD") return {405, BridgeRoute::kAsset};
    return {0, BridgeRoute::kAsset};
}

}  // namespace korvane::fw
