/*
 * Finds the bytes and media type for a page's request path, from a compressed index built into the
 * program or from a folder on disk. resolve_asset normalises the path, tries the candidate keys in
 * order against an AssetSource and labels the first hit. Keys begin with a slash and use forward
 * slashes in both sources, so lookup is the same whichever one is behind the interface.
 */
#include "korvane/fw/assets.h"

#include <brotli/decode.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "text.h"

namespace korvane::fw {

// The spans are only views: the index and the blob must outlive this object. The index must be
// sorted by key, since find searches it by halving.
EmbeddedAssets::EmbeddedAssets(std::span<const AssetEntry> index,
                               std::span<const unsigned char> blob)
    : index_(index), blob_(blob) {}

const AssetEntry* EmbeddedAssets::find(std::string_view key) const {
    // string_view compares as unsigned char, the generator's Buffer.compare order.
    auto it = std::lower_bound(index_.begin(), index_.end(), key,
                               [](const AssetEntry& e, std::string_view k) {
                                   return std::string_view(e.key, e.key_len) < k;
                               });
    // lower_bound gives the first key not less than the one sought, which may be a different key,
    // so equality is tested separately.
    if (it == index_.end() || std::string_view(it->key, it->key_len) != key) return nullptr;
    return &*it;
}

std::optional<std::string> EmbeddedAssets::decode(std::span<const unsigned char> enc,
                                                  std::size_t raw_len) {
    // One spare byte lets a stream that decodes longer than recorded be told apart.
    std::string out(raw_len + 1, '\0');
    // out_len goes in as the room available and comes back as the bytes written. With raw_len 10
    // the room is 11: a stream of 11 bytes decodes but fails the length test, and a longer one
    // fails in the decoder.
    std::size_t out_len = out.size();
    if (BrotliDecoderDecompress(enc.size(), enc.data(), &out_len,
                                reinterpret_cast<std::uint8_t*>(out.data())) !=
            BROTLI_DECODER_RESULT_SUCCESS ||
        out_len != raw_len) {
        return std::nullopt;
    }
    out.resize(raw_len);
    return out;
}

std::optional<std::string> EmbeddedAssets::get(std::string_view key) const {
    const AssetEntry* e = find(key);
    // Subtracting after the offset test avoids a sum that could wrap. With a blob of 100 bytes,
    // offset 90 and enc_len 20, 20 exceeds the 10 left and nothing is returned.
    if (e == nullptr || e->offset > blob_.size() || e->enc_len > blob_.size() - e->offset) {
        return std::nullopt;
    }
    return decode(blob_.subspan(e->offset, e->enc_len), e->raw_len);
}

std::optional<std::size_t> EmbeddedAssets::size_of(std::string_view key) const {
    const AssetEntry* e = find(key);
    if (e == nullptr) return std::nullopt;
    // This is the decoded length as recorded in the index; nothing is decompressed to get it.
    return e->raw_len;
}

namespace {

void walk_folder(const std::filesystem::path& root, const std::filesystem::path& dir,
                 std::map<std::string, std::string, std::less<>>& files) {
    std::error_code ec;
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end;
         it.increment(ec)) {
        // symlink_status does not follow links, so a link is neither a directory nor a regular
        // file here and is skipped. This also keeps a link to a parent folder from causing endless
        // recursion.
        const auto status = it->symlink_status(ec);
        if (ec) break;
        if (std::filesystem::is_directory(status)) {
            walk_folder(root, it->path(), files);
        } else if (std::filesystem::is_regular_file(status)) {
            std::string rel = it->path().lexically_relative(root).generic_string();
            files.emplace("/" + rel, it->path().string());
        }
    }
}

}  // namespace

// The list of files is fixed here, while get reads contents afresh. A file added later is not
// found; one removed later gives no result.
FolderAssets::FolderAssets(std::string root) {
    walk_folder(root, root, files_);
}

std::optional<std::string> FolderAssets::get(std::string_view key) const {
    auto it = files_.find(key);
    if (it == files_.end()) return std::nullopt;
    std::ifstream in(it->second, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

std::optional<std::size_t> FolderAssets::size_of(std::string_view key) const {
    auto it = files_.find(key);
    if (it == files_.end()) return std::nullopt;
    struct stat st {};
    if (::stat(it->second.c_str(), &st) != 0) return std::nullopt;
    return static_cast<std::size_t>(st.st_size);
}

std::string requested_path(std::string_view request_path) {
    // The slash is dropped before decoding, so an encoded %2F at the end is kept. "/" becomes
    // empty and yields index.html; "/a%20b/" yields "a b".
    if (!request_path.empty() && request_path.back() == '/') request_path.remove_suffix(1);
    std::string decoded = detail::utf8_repair(detail::percent_decode(request_path));
    if (decoded.empty()) return "index.html";
    if (decoded.front() == '/') decoded.erase(0, 1);
    return decoded;
}

// Empty and "." parts vanish, so "a//./b" becomes "/a/b". A ".." part is kept as plain text and
// does not climb.
std::string asset_key(std::string_view requested) {
    std::string key;
    std::size_t start = 0;
    while (start <= requested.size()) {
        std::size_t end = requested.find('/', start);
        if (end == std::string_view::npos) end = requested.size();
        std::string_view part = requested.substr(start, end - start);
        if (!part.empty() && part != ".") {
            key += '/';
            key += part;
        }
        start = end + 1;
    }
    return key.empty() ? "/" : key;
}

namespace {

constexpr std::string_view kIconFolder = "/icons/";

// Only text is folded to lower case, so prefix must already be lower case.
bool starts_with_ci(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (detail::ascii_lower(text[i]) != prefix[i]) return false;
    }
    return true;
}

bool ends_with_ci(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() &&
           starts_with_ci(text.substr(text.size() - suffix.size()), suffix);
}

}  // namespace

// The order decides: the .svg name first, then leading bytes, then the other extensions, with
// text/html as the fallback. A missing /x.js answered with a page that starts with <!doctype html
// is thus labelled text/html, not JavaScript.
std::string_view media_type_for(std::string_view requested, std::string_view bytes) {
    if (ends_with_ci(requested, ".svg")) return "image/svg+xml";
    if (bytes.starts_with("\x89PNG\r\n\x1a\n")) return "image/png";
    // The length is given because the literal starts with a NUL; measured as a C string it would
    // be empty and match everything.
    if (bytes.starts_with(std::string_view("\0asm", 4))) return "application/wasm";
    std::string_view text = bytes;
    // A byte order mark and leading white space may precede the markup, so both are skipped before
    // the comparison.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    while (!text.empty() && (text[0] == ' ' || text[0] == '\t' || text[0] == '\n' ||
                             text[0] == '\r' || text[0] == '\f')) {
        text.remove_prefix(1);
    }
    if (starts_with_ci(text, "<!doctype html") || starts_with_ci(text, "<html")) {
        return "text/html";
    }
    static constexpr std::pair<std::string_view, std::string_view> kByExtension[] = {
        {".js", "text/javascript"}, {".css", "text/css"},          {".html", "text/html"},
        {".svg", "image/svg+xml"},  {".json", "application/json"},
    };
    for (const auto& [ext, type] : kByExtension) {
        if (ends_with_ci(requested, ext)) return type;
    }
    return "text/html";
}

std::vector<std::string> asset_candidates(std::string_view request_path) {
    std::string key = asset_key(requested_path(request_path));
    // An icon that does not exist must stay missing: the page document in its place would
    // be drawn as an empty image with a success status, hiding the fault.
    if (key.starts_with(kIconFolder)) return {std::move(key)};
    // For "/about" the order is /about, /about.html, /about/index.html, /index.html. The last lets
    // the page's own routes load the main document.
    return {key, key + ".html", key + "/index.html", "/index.html"};
}

std::optional<ResolvedAsset> resolve_asset(const AssetSource& source,
                                           std::string_view request_path) {
    const std::string requested = requested_path(request_path);
    for (std::string& key : asset_candidates(request_path)) {
        if (auto bytes = source.get(key)) {
            // The type must be worked out before the bytes are moved away. It is judged by the
            // requested name, not by the key that matched.
            std::string_view type = media_type_for(requested, *bytes);
            return ResolvedAsset{std::move(key), std::move(*bytes), std::string(type)};
        }
    }
    return std::nullopt;
}

}  // namespace korvane::fw
