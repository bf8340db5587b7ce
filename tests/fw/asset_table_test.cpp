// The embedded asset table and the request resolver, over the fixture build output in
// tests/fw/asset_fixture/ (embedded at build time by the same generator as the page).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "korvane/fw/assets.h"

// Declared at global scope to match the generated definition. Inside the unnamed namespace below
// it would name a different function.
const korvane::fw::EmbeddedAssets& korvane_fw_test_assets();

namespace {

using korvane::fw::asset_key;
using korvane::fw::EmbeddedAssets;
using korvane::fw::FolderAssets;
using korvane::fw::media_type_for;
using korvane::fw::requested_path;
using korvane::fw::resolve_asset;

// Binary mode keeps the bytes unchanged for exact comparison. A file that cannot be opened reads
// as an empty string, not as a failure.
std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The build must define KORVANE_ASSET_FIXTURE as the fixture folder's path.
const std::filesystem::path kFixture = KORVANE_ASSET_FIXTURE;

// One request, the key of the asset that must answer it, and the media type sent along.
struct ResolveCase {
    const char* request;
    const char* served_key;
    const char* media_type;
};

// A request is percent-decoded, then tried as a file and as a folder holding index.html; otherwise
// the root page answers. Doubled slashes, "." parts and a final slash do not matter, so
// "/wasm//./cimbar.js" finds the script. Paths with "..", even when written as %2E%2E%2F, end at
// the root page, as do backslashes and invalid UTF-8. A missing .js file therefore comes back as
// text/html.
constexpr ResolveCase kResolveCases[] = {
    {"", "/index.html", "text/html"},
    {"/", "/index.html", "text/html"},
    {"/index.html", "/index.html", "text/html"},
    {"/settings", "/index.html", "text/html"},
    {"/index", "/index.html", "text/html"},
    {"/docs", "/docs/index.html", "text/html"},
    {"/docs/", "/docs/index.html", "text/html"},
    {"/icons/Game%20&%20Sports/football-fill.svg", "/icons/Game & Sports/football-fill.svg",
     "image/svg+xml"},
    {"/icons/System/add-fill.svg", "/icons/System/add-fill.svg", "image/svg+xml"},
    {"/wasm/cimbar.js", "/wasm/cimbar.js", "text/javascript"},
    {"/wasm/cimbar.js/", "/wasm/cimbar.js", "text/javascript"},
    {"/wasm//./cimbar.js", "/wasm/cimbar.js", "text/javascript"},
    {"/wasm/cimbar.wasm", "/wasm/cimbar.wasm", "application/wasm"},
    {"/res/logo.png", "/res/logo.png", "image/png"},
    {"/empty.json", "/empty.json", "application/json"},
    {"/assets/missing.js", "/index.html", "text/html"},
    {"/a/%2E%2E%2Fb", "/index.html", "text/html"},
    {"/x%2F..%2Fy", "/index.html", "text/html"},
    {"/wasm/..", "/index.html", "text/html"},
    {"/wasm\\cimbar.js", "/index.html", "text/html"},
    {"/%FF", "/index.html", "text/html"},
    {"/wasm/cimbar.js%FF", "/index.html", "text/html"},
};

// The embedded table and the plain folder must give identical answers, so every case runs against
// both.
TEST(AssetResolver, ServesKeyOrFallbackWithMediaTypeOfRequest) {
    const FolderAssets folder(kFixture.string());
    const korvane::fw::AssetSource* sources[] = {&korvane_fw_test_assets(), &folder};
    for (const auto* source : sources) {
        for (const auto& c : kResolveCases) {
            SCOPED_TRACE(c.request);
            const auto got = resolve_asset(*source, c.request);
            ASSERT_TRUE(got.has_value());
            EXPECT_EQ(got->key, c.served_key);
            EXPECT_EQ(got->media_type, c.media_type);
            // The leading slash is cut off because joining an absolute path would discard
            // kFixture.
            EXPECT_EQ(got->bytes, read_file(kFixture / std::string(c.served_key).substr(1)));
        }
    }
}

// Below /icons/ the root page never stands in for a missing file, so an absent icon is reported as
// absent.
TEST(AssetResolver, MissingIconIsNotFoundRatherThanThePageDocument) {
    const FolderAssets folder(kFixture.string());
    const korvane::fw::AssetSource* sources[] = {&korvane_fw_test_assets(), &folder};
    // Covers wrong letter case, a missing extension and the folder itself, with and without a
    // final slash. The doubled slash shows that the icon rule cannot be dodged by spelling the
    // path differently.
    const char* missing[] = {
        "/icons/System/nope.svg",
        "/icons/system/add-fill.svg",
        "/icons/Game%20&%20Sports/football-fill",
        "/icons/System",
        "/icons/System/",
        "/icons//System/nope.svg",
    };
    for (const auto* source : sources) {
        for (const char* request : missing) {
            SCOPED_TRACE(request);
            EXPECT_FALSE(resolve_asset(*source, request).has_value());
        }
        // The fallback still covers page routes that merely begin with the same letters.
        const auto route = resolve_asset(*source, "/iconsettings");
        ASSERT_TRUE(route.has_value());
        EXPECT_EQ(route->key, "/index.html");
    }
}

// Checks the two steps apart: requested_path trims and decodes the request, then asset_key turns
// that into a table key.
TEST(AssetResolver, RequestPathAndKeyForms) {
    struct Case {
        const char* request;
        const char* requested;
        const char* key;
    };
    // Only "" and "/" become index.html; "//" loses its outer slashes and stays empty. asset_key
    // drops empty and "." parts but keeps "..", giving "/../x". Malformed escapes such as %zz stay
    // as written. Invalid UTF-8 becomes U+FFFD: one for the cut-off E2 82, three for the surrogate
    // ED A0 80. The literals are split before "a" because a hex escape would swallow that letter.
    const Case cases[] = {
        {"", "index.html", "/index.html"},
        {"/", "index.html", "/index.html"},
        {"//", "", "/"},
        {"/a//b/./c/", "a//b/./c", "/a/b/c"},
        {"/%2e%2e/x", "../x", "/../x"},
        {"/a%2Fb", "a/b", "/a/b"},
        {"/%zz%4", "%zz%4", "/%zz%4"},
        {"/%C3%A9", "\xC3\xA9", "/\xC3\xA9"},
        {"/%FFa",
         "\xEF\xBF\xBD"
         "a",
         "/\xEF\xBF\xBD"
         "a"},
        {"/%E2%82", "\xEF\xBF\xBD", "/\xEF\xBF\xBD"},
        {"/%ED%A0%80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD",
         "/\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request);
        EXPECT_EQ(requested_path(c.request), c.requested);
        EXPECT_EQ(asset_key(requested_path(c.request)), c.key);
    }
}

// The .svg extension wins outright, then the content is inspected, then the other extensions
// count, and text/html is the last resort.
TEST(AssetResolver, MediaTypeSniffsBeforeExtensionExceptSvg) {
    struct Case {
        const char* path;
        std::string bytes;
        const char* type;
    };
    // The HTML check skips a byte order mark and blanks and ignores case, but "<htm" is too short
    // to match. WebAssembly is recognised by its first bytes alone, so "a.wasm" with other content
    // falls through to text/html. Its test bytes need an explicit length because they contain
    // NULs.
    const Case cases[] = {
        {"a.svg", "<!doctype html>", "image/svg+xml"},
        {"a.js", "\xEF\xBB\xBF \n<!DOCTYPE HTML>", "text/html"},
        {"a.css", "  <HtMl>", "text/html"},
        {"a.js", "<htm", "text/javascript"},
        {"a.json", std::string("\0asm\1\0\0\0", 8), "application/wasm"},
        {"logo", "\x89PNG\r\n\x1a\nrest", "image/png"},
        {"a.css", "body{}", "text/css"},
        {"a.html", "plain", "text/html"},
        {"a.json", "{}", "application/json"},
        {"a.JS", "x", "text/javascript"},
        {"a.txt", "x", "text/html"},
        {"README", "x", "text/html"},
        {"a.wasm", "not a module", "text/html"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(media_type_for(c.path, c.bytes), c.type);
    }
}

// Walks the fixture folder and looks up each file in the table, comparing the decoded bytes and
// the recorded size.
TEST(AssetTable, EveryFixtureFileRoundTripsByteExactly) {
    const auto& table = korvane_fw_test_assets();
    std::size_t files = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(kFixture)) {
        if (!e.is_regular_file()) continue;
        ++files;
        std::string key(1, '/');
        // The generic form uses forward slashes on each platform, as the table keys do.
        key += e.path().lexically_relative(kFixture).generic_string();
        SCOPED_TRACE(key);
        const auto bytes = table.get(key);
        ASSERT_TRUE(bytes.has_value());
        EXPECT_EQ(*bytes, read_file(e.path()));
        EXPECT_EQ(table.size_of(key), bytes->size());
    }
    // Equal counts rule out surplus table rows, which the walk over the files alone would not
    // notice.
    EXPECT_EQ(table.file_count(), files);
    // The table takes keys literally: decoding belongs to the resolver, and letter case matters.
    EXPECT_FALSE(table.get("/icons/Game%20&%20Sports/football-fill.svg").has_value());
    EXPECT_FALSE(table.get("/Index.html").has_value());
}

TEST(AssetTable, DamagedStreamCountsAsAbsent) {
    // A real stream of the fixture page, made by the generator into the test table.
    const auto& table = korvane_fw_test_assets();
    ASSERT_TRUE(table.get("/index.html").has_value());

    const unsigned char garbage[] = {0xFF, 0x00, 0x13, 0x37, 0x42};
    EXPECT_FALSE(EmbeddedAssets::decode(garbage, 5).has_value());

    // An empty stream is valid Brotli for zero bytes only.
    const unsigned char empty_stream[] = {0x06};
    EXPECT_TRUE(EmbeddedAssets::decode(empty_stream, 0).has_value());
    // The stream itself is valid but yields zero bytes where one was announced, and such a
    // mismatch counts as damage.
    EXPECT_FALSE(EmbeddedAssets::decode(empty_stream, 1).has_value());

    // Rows whose recorded length or extent disagrees with the stream are not served; the
    // resolver then falls back, and with no usable "/index.html" it finds nothing.
    const korvane::fw::AssetEntry rows[] = {
        {"/index.html", 11, 0, 1, 7},
        {"/short.js", 9, 0, 99, 0},
    };
    // The blob is the single byte above. The first row points at it correctly but announces 7
    // decoded bytes, while the second claims a stream of 99 bytes, far past the end.
    const EmbeddedAssets broken(rows, empty_stream);
    EXPECT_FALSE(broken.get("/index.html").has_value());
    EXPECT_FALSE(broken.get("/short.js").has_value());
    EXPECT_FALSE(resolve_asset(broken, "/short.js").has_value());
}

}  // namespace
