#pragma once
// The page's files as the web view and the test bridge serve them: an asset source (the
// table embedded in the binary, or a build output folder) and the one resolver that maps a
// request path to the file sent, with its media type.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::fw {

// One row of an embedded table, as gen-assets.mjs writes it. Rows are sorted by key bytes
// (unsigned); several rows may share one stream.
struct AssetEntry {
    const char* key;
    std::size_t key_len;
    std::uint64_t offset;
    std::uint32_t enc_len;
    std::uint32_t raw_len;
};

// Where page files come from. Implementations are immutable after construction, so every
// member may be called from any thread at the same time.
class AssetSource {
public:
    virtual ~AssetSource() = default;
    // The file stored under `key`, decoded, or nullopt when the key is absent or its stream
    // is damaged (fails to decode, or decodes to another length than recorded).
    [[nodiscard]] virtual std::optional<std::string> get(std::string_view key) const = 0;
    // The recorded size of the file under `key`, without decoding it; nullopt when absent.
    [[nodiscard]] virtual std::optional<std::size_t> size_of(std::string_view key) const = 0;
};

// A table compiled into the binary: Brotli streams in `blob`, located by `index`.
// Does not own either span; both must outlive the object (they are static data).
class EmbeddedAssets final : public AssetSource {
public:
    EmbeddedAssets(std::span<const AssetEntry> index, std::span<const unsigned char> blob);
    [[nodiscard]] std::optional<std::string> get(std::string_view key) const override;
    [[nodiscard]] std::optional<std::size_t> size_of(std::string_view key) const override;
    [[nodiscard]] std::size_t file_count() const { return index_.size(); }

    // The bytes of `enc` decoded as one Brotli stream of exactly `raw_len` bytes, or nullopt.
    [[nodiscard]] static std::optional<std::string> decode(std::span<const unsigned char> enc,
                                                           std::size_t raw_len);

private:
    [[nodiscard]] const AssetEntry* find(std::string_view key) const;
    std::span<const AssetEntry> index_;
    std::span<const unsigned char> blob_;
};

// A build output folder read at construction with the generator's rules (regular files
// only, links skipped, keys "/" + relative path). Files are read from disk on each `get`,
// so an edited file is seen at once; a file added later is not.
class FolderAssets final : public AssetSource {
public:
    explicit FolderAssets(std::string root);
    [[nodiscard]] std::optional<std::string> get(std::string_view key) const override;
    [[nodiscard]] std::optional<std::size_t> size_of(std::string_view key) const override;
    [[nodiscard]] std::size_t file_count() const { return files_.size(); }

private:
    std::map<std::string, std::string, std::less<>> files_;  // key -> absolute file path
};

// What the resolver serves for one request.
struct ResolvedAsset {
    std::string key;         // the key actually found, e.g. "/index.html" for a fallback
    std::string bytes;       // the decoded file
    std::string media_type;  // judged from the requested path and the bytes sent
};

// The request path with one trailing "/" removed, percent-decoded (invalid UTF-8 becomes
// U+FFFD), "index.html" when empty, else without its leading "/".
[[nodiscard]] std::string requested_path(std::string_view request_path);

// The lookup key for a requested path: "/" + its non-empty, non-"." components joined by
// single "/". ".." stays literal, so such a key is never found.
[[nodiscard]] std::string asset_key(std::string_view requested);

// Media type from the requested path and the bytes sent: ".svg" first, then the HTML, PNG
// and WebAssembly signatures, then the extension, else "text/html".
[[nodiscard]] std::string_view media_type_for(std::string_view requested,
                                              std::string_view bytes);

// Maps a still percent-encoded request path (no query) to the file sent: the key, then
// key + ".html", key + "/index.html", then "/index.html". A key under "/icons/" has no
// fallback. Nullopt when nothing can be served (a missing icon, or no "/index.html"); the
// caller then answers "asset not found: {path}".
[[nodiscard]] std::optional<ResolvedAsset> resolve_asset(const AssetSource& source,
                                                         std::string_view request_path);

// The candidate keys resolve_asset tries, in order, for `request_path`.
[[nodiscard]] std::vector<std::string> asset_candidates(std::string_view request_path);

}  // namespace korvane::fw
