/*
 * Packs vault entries into a shareable text and takes such a text back in. Outgoing entries are
 * loaded, optionally filtered by id, wrapped in a payload object, compressed, encrypted when a
 * password is given, and Base64-encoded. Incoming text goes through the same layers in reverse,
 * each with its own error prefix, and the decoded list is then merged by import_with_resolution.
 * Buffers holding payload text, compressed or not, sit in WipedText so that they are wiped when
 * dropped.
 */
#include "service/import_export/share.h"

#include <zstd.h>

#include <algorithm>
#include <memory>
#include <unordered_set>
#include <utility>

#include "korvane/fw/base64.h"
#include "korvane/fw/envelope.h"
#include "korvane/fw/strict_json.h"
#include "service/import_export/import.h"
#include "service/password.h"
#include "util/crypto.h"
#include "util/secret.h"
#include "util/text.h"
#include "util/time.h"
#include "util/uuid.h"

namespace korvane {
namespace {

// Favours a small text over compression speed. The decoder needs no matching value, so changing it
// leaves existing shares readable.
constexpr int kShareCompressionLevel = 19;
// A window larger than the payload limit is never needed to produce at most that many bytes,
// so frames asking for more are refused before the decoder allocates it.
constexpr int kMaxWindowLog = 26;
// 2^26 is 67,108,864 bytes, or 64 MiB. The assertion stops the build if one of the two limits is
// changed without the other.
static_assert((std::size_t{1} << kMaxWindowLog) == kShareLimitBytes);

// Lets unique_ptr release the decoder on every early return.
struct DCtxDeleter {
    void operator()(ZSTD_DCtx* ctx) const { ZSTD_freeDCtx(ctx); }
};

fw::Error decompression_error(std::string_view detail) {
    return fw::Error("decompression_failed: " + std::string(detail));
}

// False for a missing member or another JSON type, and also for an entry that is no object,
// because find then returns end().
bool is_non_empty_string(const nlohmann::json& entry, const char* key) {
    const auto member = entry.find(key);
    return member != entry.end() && member->is_string() &&
           !member->get_ref<const std::string&>().empty();
}

}  // namespace

fw::Result<std::string> zstd_compress_frame(std::string_view bytes) {
    // The bound is the worst-case size for this input, so the single-pass call cannot run out of
    // room even when the data does not shrink.
    std::string frame(ZSTD_compressBound(bytes.size()), '\0');
    const std::size_t written = ZSTD_compress(frame.data(), frame.size(), bytes.data(),
                                              bytes.size(), kShareCompressionLevel);
    if (ZSTD_isError(written)) {
        return fw::Error("compression_failed: " + std::string(ZSTD_getErrorName(written)));
    }
    // Cuts the unused tail. Left in place, its zero bytes would be encoded too, and the decoder
    // would try to read them as another frame.
    frame.resize(written);
    return frame;
}

fw::Result<std::string> zstd_decompress_bounded(std::string_view frames) {
    // Without this check the loop below would never run, `pending` would stay 0, and empty input
    // would pass as an empty payload.
    if (frames.empty()) {
        return decompression_error("no zstd frame in empty input");
    }
    std::unique_ptr<ZSTD_DCtx, DCtxDeleter> ctx(ZSTD_createDCtx());
    if (!ctx) {
        return decompression_error("cannot create a zstd decoder");
    }
    // Must be set before decoding starts, as zstd refuses to change it in the middle of a frame.
    const std::size_t set = ZSTD_DCtx_setParameter(ctx.get(), ZSTD_d_windowLogMax, kMaxWindowLog);
    if (ZSTD_isError(set)) {
        return decompression_error(ZSTD_getErrorName(set));
    }

    // Both hold plaintext: wiped when dropped, whichever way the decoding ends.
    WipedText out;
    WipedText chunk{std::string(ZSTD_DStreamOutSize(), '\0')};
    ZSTD_inBuffer in{frames.data(), frames.size(), 0};
    // The decoder's last return value: 0 once a frame is fully decoded and flushed, otherwise a
    // hint that more is to come.
    std::size_t pending = 0;
    bool output_full = false;
    // A full output buffer may hide data still to flush, unless the last frame just ended: a
    // further call then only reports the header size of a next frame that is not there.
    while (in.pos < in.size || (output_full && pending != 0)) {
        // Never ask for more than one byte past the limit: that byte is enough to tell a
        // payload of exactly the limit from a larger one, and a bomb stops right there.
        const std::size_t room =
            std::min(chunk.text.size(), kShareLimitBytes - out.text.size() + 1);
        // `room` is at least 1, and its subtraction cannot wrap, because output past the limit has
        // already returned below. With 67,108,860 bytes decoded it is 5; with exactly the limit
        // decoded it is 1.
        ZSTD_outBuffer dst{chunk.text.data(), room, 0};
        pending = ZSTD_decompressStream(ctx.get(), &dst, &in);
        if (ZSTD_isError(pending)) {
            return decompression_error(ZSTD_getErrorName(pending));
        }
        append_secret(out.text, std::string_view(chunk.text.data(), dst.pos));
        if (out.text.size() > kShareLimitBytes) {
            return decompression_error("decompressed payload exceeds the 64 MiB limit");
        }
        // A buffer that was not filled means the decoder had nothing more to flush, so the loop
        // may end once the input is used up.
        output_full = dst.pos == dst.size;
    }
    // The input ran out while a frame was still open. Several complete frames in a row are fine:
    // the loop carries on through them and their output is joined.
    if (pending != 0) {
        return decompression_error("zstd frame is truncated");
    }
    return std::move(out.text);
}

nlohmann::json filter_records_by_ids(const nlohmann::json& entries,
                                     const std::vector<std::string>& ids) {
    // The views point into `ids`, which outlives the set, so no id is copied. A repeated id
    // collapses into one, and an id that matches nothing has no effect.
    const std::unordered_set<std::string_view> wanted(ids.begin(), ids.end());
    nlohmann::json chosen = nlohmann::json::array();
    for (const auto& entry : entries) {
        if (!entry.is_object()) continue;
        const auto id = entry.find("id");
        if (id != entry.end() && id->is_string() &&
            wanted.contains(id->get_ref<const std::string&>())) {
            // The result follows the order of `entries`, not of `ids`: ids [c, a] against entries
            // a, b, c give a, c.
            chosen.push_back(entry);
        }
    }
    return chosen;
}

fw::Result<nlohmann::json> build_share_reply(nlohmann::json entries,
                                             const std::optional<std::string>& share_password) {
    // The payload object is the one container the receiver reads around the list.
    if (auto readable = ensure_entry_list_readable(entries, 1); !readable) {
        return std::move(readable).error();
    }
    // Taken before the list is moved into the payload, since both the payload and the reply's meta
    // need it.
    const std::size_t count = entries.size();
    nlohmann::json payload = {
        {"count", count},
        {"entries", std::move(entries)},
        {"generatedAt", now_rfc3339()},
        {"version", "1.0"},
    };
    auto text = fw::dump_compact(payload);
    if (!text) return fw::Error("serialization_failed: " + text.error().text());
    // Takes over the serialised text so that it is wiped on return, whichever step fails.
    const WipedText plain{std::move(*text)};
    auto frame = zstd_compress_frame(plain.text);
    if (!frame) return std::move(frame).error();
    const WipedText packed{std::move(*frame)};

    const std::string_view password =
        share_password ? trim_unicode(*share_password) : std::string_view();
    // A password made up only of whitespace is empty after trimming and counts as none. The same
    // flag goes into the reply's meta, so it reports whether encryption really took place.
    const bool encrypt = !password.empty();
    std::string encoded;
    if (encrypt) {
        auto sealed = encrypt_bytes(packed.text, password);
        if (!sealed) return fw::Error("encryption_failed: " + sealed.error().text());
        encoded = fw::base64_encode(*sealed);
    } else {
        encoded = fw::base64_encode(packed.text);
    }
    return nlohmann::json{
        {"encrypted", std::move(encoded)},
        {"meta", {{"count", count}, {"sharePasswordSet", encrypt}}},
        {"success", true},
    };
}

fw::Result<nlohmann::json> decode_share_payload(std::string_view text, bool share_password_set,
                                                const std::optional<std::string>& share_password) {
    text = trim_unicode(text);
    // Checked on the text, before decoding allocates anything. Base64 yields 3 bytes for every 4
    // characters, so the decoded bytes stay under the limit as well.
    if (text.size() > kShareLimitBytes) {
        return decompression_error("share text exceeds the 64 MiB limit");
    }
    auto bytes = fw::base64_decode(text);
    if (!bytes) return fw::Error("base64_decode_failed: " + bytes.error().text());

    WipedText frames{std::move(bytes).value()};
    if (share_password_set && share_password && !share_password->empty()) {
        // Authenticated decryption cannot tell a wrong password from damaged data, so the
        // cipher's text is not passed on.
        auto opened = decrypt_bytes(frames.text, *share_password);
        if (!opened) return fw::Error("share_password_incorrect_or_data_corrupted");
        // From here on `frames` holds compressed data in both cases, so the steps below need not
        // know whether a password was used.
        frames.text = std::move(opened).value();
    }
    auto json_text = zstd_decompress_bounded(frames.text);
    if (!json_text) return std::move(json_text).error();
    const WipedText plain{std::move(*json_text)};
    // Tested ahead of the parser so that broken encoding gets its own error instead of a JSON
    // syntax message.
    if (auto bad = utf8_error(plain.text)) return fw::Error("utf8_decode_failed: " + *bad);

    auto value = fw::parse_strict_json_with_position(plain.text);
    if (!value) return fw::Error("payload_parse_failed: " + value.error().text());

    nlohmann::json list;
    // Accepts the payload object from build_share_reply as well as a bare array. An object without
    // "entries" goes to the other branch and is refused by the array check; "count" and "version"
    // are not consulted.
    if (value->is_object() && value->contains("entries")) {
        list = std::move((*value)["entries"]);
    } else {
        list = std::move(value).value();
    }
    if (!list.is_array()) {
        return fw::Error("entries_parse_failed: invalid type: " +
                         std::string(fw::json_kind_name(list)) + ", expected a sequence");
    }
    for (auto& entry : list) {
        if (auto normalized = normalize_entry(entry); !normalized) {
            return std::move(normalized).error();
        }
        // Either member is enough, as the merge looks a decision up under "id" and falls back to
        // "_id". Only an entry with neither gets a new UUID.
        if (!is_non_empty_string(entry, "id") && !is_non_empty_string(entry, "_id")) {
            auto id = new_uuid_v4();
            if (!id) return std::move(id).error();
            entry["id"] = std::move(id).value();
        }
    }
    return nlohmann::json{{"passwords", std::move(list)}, {"success", true}};
}

fw::Result<nlohmann::json> prepare_share_payload(
    const fw::AppHandle& app, const AppState& state, std::string_view master_password,
    const std::optional<std::string>& share_password,
    const std::optional<std::vector<std::string>>& selected_ids) {
    auto entries = load_password_entries(app, state, master_password);
    if (!entries) return std::move(entries).error();
    // Kept apart from the check below, so that an empty vault and a selection that matches nothing
    // give different errors.
    if (entries->empty()) return fw::Error("no_passwords_available_to_share");
    nlohmann::json chosen =
        selected_ids ? filter_records_by_ids(*entries, *selected_ids) : std::move(*entries);
    // An absent `selected_ids` shares everything, while a present but empty list selects nothing
    // and ends here.
    if (chosen.empty()) return fw::Error("no_entries_selected");
    return build_share_reply(std::move(chosen), share_password);
}

fw::Result<std::size_t> import_share_payload(const fw::AppHandle& app, const AppState& state,
                                             std::string_view text, bool share_password_set,
                                             const std::optional<std::string>& share_password,
                                             std::string_view master_password) {
    // Decoded in full before the vault is touched, so a damaged text or a wrong share password
    // leaves it unread.
    auto decoded = decode_share_payload(text, share_password_set, share_password);
    if (!decoded) return std::move(decoded).error();
    auto received = std::move((*decoded)["passwords"]).get<std::vector<nlohmann::json>>();
    const std::size_t count = received.size();
    // With no decisions, an entry whose identity is already stored replaces the stored one only
    // when its "updatedAt" is later, and new identities are appended.
    const ImportResolution add_only{"add", {}};
    auto saved = import_with_resolution(app, state, std::move(received), add_only, master_password);
    if (!saved) return std::move(saved).error();
    // The number of entries received, not the value in `saved`, which is the size of the whole
    // vault after the merge. Receiving 3 entries into a vault of 10 returns 3, even if some were
    // dropped as not newer.
    return count;
}

}  // namespace korvane
