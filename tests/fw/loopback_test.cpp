/*
 * Checks the rules by which the local bridge cleans up paths, compares tokens and admits requests.
 * admit_bridge_request() looks at the request head alone, together with the expected port and
 * token, and answers with a route and a status, where 0 means admitted. head() builds a request
 * that passes, and the refusal cases each start from one and usually change a single field, so the
 * status can be traced to that field.
 */
#include "korvane/fw/loopback.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace {

using korvane::fw::BridgeRequestHead;
using korvane::fw::BridgeRoute;

TEST(BridgeDotSegments, RemovesThemAsTheBrowserDoes) {
    struct Case {
        const char* in;
        const char* out;
    };
    // An encoded dot counts as a dot in either letter case, but %2F is not a separator, so
    // "/a%2F..%2Fb" is a single segment and stays as it is. Going above the root stops at "/". A
    // dot segment at the end leaves a trailing slash: "/a/b/.." loses b and becomes "/a/". Three
    // dots are an ordinary name, and empty segments are kept.
    const Case cases[] = {
        {"/", "/"},
        {"/a/b/c", "/a/b/c"},
        {"/a/./b", "/a/b"},
        {"/a/../b", "/b"},
        {"/../../b", "/b"},
        {"/%2e%2e/b", "/b"},
        {"/%2E%2e/%2e/b", "/b"},
        {"/a/.%2E/b", "/b"},
        {"/a/b/..", "/a/"},
        {"/a/b/.", "/a/b/"},
        {"/a/..", "/"},
        {"/..", "/"},
        {"/a/...", "/a/..."},
        {"/a/%2e%2e%2e", "/a/%2e%2e%2e"},
        {"/a/%2E%2E%2Fb", "/a/%2E%2E%2Fb"},
        {"/a//b", "/a//b"},
        {"/a/.hidden", "/a/.hidden"},
        {"/a%2F..%2Fb", "/a%2F..%2Fb"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(korvane::fw::remove_dot_segments(c.in), c.out);
    }
}

TEST(BridgeTokenCompare, EqualOnlyForSameBytes) {
    EXPECT_TRUE(korvane::fw::constant_time_equal("0123abcd", "0123abcd"));
    EXPECT_FALSE(korvane::fw::constant_time_equal("0123abcd", "0123abce"));
    // A matching prefix is not enough; different lengths make the strings unequal.
    EXPECT_FALSE(korvane::fw::constant_time_equal("0123abcd", "0123abc"));
    EXPECT_FALSE(korvane::fw::constant_time_equal("", "x"));
}

// The host text in head() repeats this number, so the two have to be changed together.
constexpr std::uint16_t kPort = 4321;
constexpr const char* kToken = "00112233445566778899aabbccddeeff";

BridgeRequestHead head(const char* method, const char* path) {
    BridgeRequestHead h;
    h.method = method;
    h.path = path;
    h.host = "127.0.0.1:4321";
    h.token = kToken;
    // A POST without a length is answered with 411, so the default head needs one to be admitted.
    if (std::string_view(method) == "POST") h.content_length = 2;
    return h;
}

TEST(BridgeRequestChecks, AdmitsWellFormedRequests) {
    struct Case {
        const char* method;
        const char* path;
        BridgeRoute route;
    };
    // Reserved paths match as a whole: "/__ipc2" merely starts like the message endpoint and is
    // treated as an asset. The dialog endpoint takes both methods.
    const Case cases[] = {
        {"POST", "/__ipc", BridgeRoute::kIpc},
        {"POST", "/__test/dialog", BridgeRoute::kTestDialog},
        {"GET", "/__test/dialog", BridgeRoute::kTestDialog},
        {"GET", "/__test/calls", BridgeRoute::kTestCalls},
        {"POST", "/__test/hold", BridgeRoute::kTestHold},
        {"POST", "/__test/release", BridgeRoute::kTestRelease},
        {"POST", "/__test/clock", BridgeRoute::kTestClock},
        {"GET", "/index.html", BridgeRoute::kAsset},
        {"HEAD", "/wasm/cimbar.wasm", BridgeRoute::kAsset},
        {"GET", "/__ipc2", BridgeRoute::kAsset},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.path);
        const auto got = korvane::fw::admit_bridge_request(head(c.method, c.path), kPort, kToken);
        EXPECT_EQ(got.status, 0);
        EXPECT_EQ(got.route, c.route);
    }
    // Assets need no token, and an Origin of the bridge itself is fine.
    auto asset = head("GET", "/index.html");
    asset.token.reset();
    EXPECT_EQ(korvane::fw::admit_bridge_request(asset, kPort, kToken).status, 0);
    auto same_origin = head("POST", "/__ipc");
    same_origin.origin = "http://127.0.0.1:4321";
    EXPECT_EQ(korvane::fw::admit_bridge_request(same_origin, kPort, kToken).status, 0);
}

TEST(BridgeRequestChecks, RefusesWithTheStatusOfTheFirstFailingCheck) {
    struct Case {
        const char* name;
        BridgeRequestHead head;
        int status;
    };
    // Takes the head by value and returns the changed copy, which lets each table row state just
    // its difference from a good request.
    auto with = [](BridgeRequestHead h, auto change) {
        change(h);
        return h;
    };
    // The order of the checks shows where two of them could fail: an unknown test endpoint gives
    // 404 with the token but 403 without it, so a caller lacking the token cannot learn which
    // endpoints exist. Host and Origin must use the numeric address, as localhost is refused in
    // both. Message bodies may have 384 MiB, or 402653184 bytes, while test bodies may have 1 MiB.
    const Case cases[] = {
        {"no Host", with(head("GET", "/"), [](auto& h) { h.host.reset(); }), 403},
        {"Host localhost", with(head("GET", "/"), [](auto& h) { h.host = "localhost:4321"; }), 403},
        {"Host other port",
         with(head("POST", "/__ipc"), [](auto& h) { h.host = "127.0.0.1:4322"; }), 403},
        {"GET /__ipc", head("GET", "/__ipc"), 405},
        {"no token", with(head("POST", "/__ipc"), [](auto& h) { h.token.reset(); }), 403},
        {"wrong token",
         with(head("POST", "/__ipc"),
              [](auto& h) { h.token = "00112233445566778899aabbccddeefe"; }),
         403},
        {"foreign Origin",
         with(head("POST", "/__ipc"), [](auto& h) { h.origin = "http://evil.example"; }), 403},
        {"Origin localhost",
         with(head("POST", "/__ipc"), [](auto& h) { h.origin = "http://localhost:4321"; }), 403},
        {"null Origin", with(head("POST", "/__ipc"), [](auto& h) { h.origin = "null"; }), 403},
        {"no length", with(head("POST", "/__ipc"), [](auto& h) { h.content_length.reset(); }), 411},
        {"chunked", with(head("POST", "/__ipc"), [](auto& h) { h.has_body_without_length = true; }),
         411},
        {"384 MiB + 1",
         with(head("POST", "/__ipc"), [](auto& h) { h.content_length = (384ull << 20) + 1; }), 413},
        {"test body 1 MiB + 1",
         with(head("POST", "/__test/dialog"), [](auto& h) { h.content_length = (1ull << 20) + 1; }),
         413},
        {"unknown test endpoint", head("GET", "/__test/nope"), 404},
        {"unknown test endpoint needs token too",
         with(head("GET", "/__test/nope"), [](auto& h) { h.token.reset(); }), 403},
        {"GET /__test/hold", head("GET", "/__test/hold"), 405},
        {"POST /__test/calls", head("POST", "/__test/calls"), 405},
        {"GET /__test/clock", head("GET", "/__test/clock"), 405},
        {"POST asset", head("POST", "/index.html"), 405},
        {"PUT asset", head("PUT", "/"), 405},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(korvane::fw::admit_bridge_request(c.head, kPort, kToken).status, c.status);
    }
    // Exactly at the limit is still admitted.
    auto at_limit = head("POST", "/__ipc");
    at_limit.content_length = 384ull << 20;
    EXPECT_EQ(korvane::fw::admit_bridge_request(at_limit, kPort, kToken).status, 0);
}

}  // namespace
