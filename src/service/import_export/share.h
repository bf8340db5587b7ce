// Share texts: chosen entries packed as compact JSON, zstd-compressed, optionally encrypted
// under a share password and Base64-encoded, and the bounded decoding that opens them again.
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "korvane/fw/app.h"
#include "korvane/fw/result.h"
#include "model/app_state.h"

namespace korvane {

// Upper bound for a share text and for the payload it decompresses to.
inline constexpr std::size_t kShareLimitBytes = std::size_t{64} << 20;

// Compresses `bytes` into one zstd frame at level 19, in one call over the whole buffer.
// Fails with "compression_failed: {}" carrying the library's message.
[[nodiscard]] fw::Result<std::string> zstd_compress_frame(std::string_view bytes);

// Decompresses one or more concatenated zstd frames (skippable frames and frames without a
// declared content size included) into a buffer that grows up to kShareLimitBytes. Fails with
// "decompression_failed: {}" for empty input, a library error (also a frame whose window is
// larger than the limit), a frame cut short, or more output than the limit; decoding stops as
// soon as the limit is passed.
[[nodiscard]] fw::Result<std::string> zstd_decompress_bounded(std::string_view frames);

// The entries of the array `entries` chosen by `ids`, as an array in the order of `entries`:
// every entry that is an object whose "id" member is a string listed in `ids`. Entries
// without a string "id" are never chosen; repeated ids and ids that match nothing do nothing.
[[nodiscard]] nlohmann::json filter_records_by_ids(const nlohmann::json& entries,
                                                   const std::vector<std::string>& ids);

// The share reply {"encrypted", "meta": {"count", "sharePasswordSet"}, "success": true} for
// `entries`: the compact JSON of {"count", "entries", "generatedAt" (now), "version": "1.0"},
// one zstd frame of it, encrypted with encrypt_bytes when `share_password` is not blank after
// trimming Unicode white space (the trimmed text is the key), then padded Base64. Salt and
// nonce are fresh on every call. Fails with "entry_nesting_too_deep" (entries the payload would
// wrap deeper than decode_share_payload reads), "serialization_failed: {}",
// "compression_failed: {}" or "encryption_failed: {}" (holding the cipher's text).
[[nodiscard]] fw::Result<nlohmann::json> build_share_reply(
    nlohmann::json entries, const std::optional<std::string>& share_password);

// Opens a share text: trims Unicode white space, decodes strict padded Base64, decrypts with
// `share_password` exactly as given when `share_password_set` is true and the password is
// present and not empty, decompresses (bounded), checks UTF-8 and reads the JSON strictly.
// The entry list is the "entries" member of an object that has one, else the whole value; it
// must be an array. Each entry is normalised, and one without an "id" or "_id" that is a
// non-empty string gets a fresh "id". Result {"passwords": [...], "success": true}.
// Fails with "decompression_failed: {}" (also for a text over kShareLimitBytes),
// "base64_decode_failed: {}", "share_password_incorrect_or_data_corrupted",
// "utf8_decode_failed: {}", "payload_parse_failed: {}" (nesting of 128 levels included) or
// "entries_parse_failed: {}". Reads no file and no state; safe on any thread.
[[nodiscard]] fw::Result<nlohmann::json> decode_share_payload(
    std::string_view text, bool share_password_set,
    const std::optional<std::string>& share_password);

// Loads the vault with `master_password` and builds the share reply of the entries chosen by
// `selected_ids` (every entry when it is absent). Fails with the load's texts,
// "no_passwords_available_to_share" (an empty vault, whatever the selection),
// "no_entries_selected" (an empty selection or one that matches nothing), or the texts of
// build_share_reply. Writes nothing itself.
[[nodiscard]] fw::Result<nlohmann::json> prepare_share_payload(
    const fw::AppHandle& app, const AppState& state, std::string_view master_password,
    const std::optional<std::string>& share_password,
    const std::optional<std::vector<std::string>>& selected_ids);

// Decodes the share text as decode_share_payload does and adds the received entries to the
// vault through the import merge in mode "add" without decisions, holding the data-folder lock
// from load to save. Returns the number of entries received. Fails with the decoding texts or
// those of import_with_resolution ("not_authenticated", "master_password_incorrect", ...).
[[nodiscard]] fw::Result<std::size_t> import_share_payload(
    const fw::AppHandle& app, const AppState& state, std::string_view text, bool share_password_set,
    const std::optional<std::string>& share_password, std::string_view master_password);

}  // namespace korvane
