/*
 * Packs a named file body into a self-checking byte container and unpacks it again. The writer
 * puts a header (magic, method, name, original size, CRC-32) before the body, which is stored
 * either as it stands or with one Base64 run replaced by the bytes it encodes. The reader checks
 * the header, encodes that run again and accepts the result only if its CRC-32 matches. Both
 * directions depend on the run being canonical, since only then does encoding the decoded bytes
 * give back the same text. Small helpers check UTF-8 names, cut UTF-8 text and derive a file id
 * from container bytes.
 */
#include "container.h"

#include <cstring>

#include "crc32.h"
#include "packet.h"

namespace korvane::codec {
namespace {

constexpr uint8_t kMagic[4] = {'K', 'V', 'C', '1'};

}  // namespace

// Accepts well-formed UTF-8 without zero bytes; an empty name passes. Each pass consumes one whole
// character: C3 A9 gives 3 << 6 | 0x29 = 0xE9 and advances i by two.
bool is_valid_name(std::span<const uint8_t> s) {
    size_t i = 0;
    while (i < s.size()) {
        const uint8_t c = s[i];
        if (c == 0) return false;
        if (c < 0x80) {
            ++i;
            continue;
        }
        int extra;
        uint32_t cp;
        if ((c & 0xE0) == 0xC0) {
            extra = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        // A sequence cut off by the end of the name is refused here, which keeps the reads in the
        // loop below in bounds.
        if (i + static_cast<size_t>(extra) >= s.size()) return false;
        for (int k = 1; k <= extra; ++k) {
            const uint8_t d = s[i + static_cast<size_t>(k)];
            if ((d & 0xC0) != 0x80) return false;
            cp = cp << 6 | (d & 0x3F);
        }
        // Smallest code point allowed for 1, 2 or 3 continuation bytes; index 0 is not used. This
        // refuses overlong forms such as C0 80, which would decode to 0 and slip past the
        // zero-byte test above.
        static constexpr uint32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
        if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += static_cast<size_t>(extra) + 1;
    }
    return true;
}

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The 6-bit value of a Base64 character, or -1.
int base64_value(uint8_t c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// Characters of the canonical Base64 text of `bytes` bytes.
uint64_t base64_length(uint64_t bytes) { return (bytes + 2) / 3 * 4; }

// Decodes a run that find_base64_span accepted.
void base64_decode(std::span<const uint8_t> text, uint8_t* out) {
    uint32_t acc = 0;
    int bits = 0;
    for (uint8_t c : text) {
        const int v = base64_value(c);
        // The first "=" ends the data. The 2 or 4 bits still pending in acc are dropped, which
        // loses nothing because a canonical run has them zero.
        if (v < 0) break;
        acc = acc << 6 | static_cast<uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            *out++ = static_cast<uint8_t>(acc >> bits);
        }
    }
}

// Writes base64_length(bytes.size()) characters, so `out` must have that much room. A single byte
// 0x4D left at the end becomes v = 0x4D0000, whose top two 6-bit groups are 19 and 16, giving
// "TQ==".
void base64_encode(std::span<const uint8_t> bytes, uint8_t* out) {
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const uint32_t v = uint32_t{bytes[i]} << 16 | uint32_t{bytes[i + 1]} << 8 | bytes[i + 2];
        for (int k = 0; k < 4; ++k) *out++ = static_cast<uint8_t>(kAlphabet[v >> (18 - 6 * k) & 63]);
    }
    const size_t rest = bytes.size() - i;
    if (rest == 0) return;
    const uint32_t v = uint32_t{bytes[i]} << 16 | (rest == 2 ? uint32_t{bytes[i + 1]} << 8 : 0);
    *out++ = static_cast<uint8_t>(kAlphabet[v >> 18 & 63]);
    *out++ = static_cast<uint8_t>(kAlphabet[v >> 12 & 63]);
    *out++ = rest == 2 ? static_cast<uint8_t>(kAlphabet[v >> 6 & 63]) : '=';
    *out++ = '=';
}

// Bytes encoded by a canonical run of `length` characters ending in `pad` "=".
size_t decoded_length(size_t length, size_t pad) { return length / 4 * 3 - pad; }

// True when the run is canonical Base64: a multiple of 4, at most two "=" and only at the
// end, and the unused bits of the last character zero.
bool canonical_base64(std::span<const uint8_t> run, size_t& pad) {
    if (run.empty() || run.size() % 4 != 0) return false;
    pad = 0;
    while (pad < run.size() && run[run.size() - 1 - pad] == '=') ++pad;
    if (pad > 2) return false;
    for (size_t i = 0; i + pad < run.size(); ++i)
        if (base64_value(run[i]) < 0) return false;
    if (pad == 0) return true;
    // With one "=", three characters carry 18 bits for 2 bytes, leaving 2 unused; with two, 12
    // bits carry 1 byte, leaving 4. If they were not zero, encoding again would yield a different
    // last character.
    const int last = base64_value(run[run.size() - 1 - pad]);
    return (last & (pad == 1 ? 0x03 : 0x0F)) == 0;
}

// Bytes method 1 adds to the header: the run's offset and its decoded length.
constexpr size_t kBase64Fields = 8;

}  // namespace

// Returns the longest run worth replacing, the earliest one on a tie, or nothing. It must save
// more than the 8 header bytes it costs: 32 characters without padding decode to 24 and are passed
// over, while 36 decode to 27 and qualify.
std::optional<Base64Span> find_base64_span(std::span<const uint8_t> text) {
    std::optional<Base64Span> best;
    size_t i = 0;
    while (i < text.size()) {
        if (base64_value(text[i]) < 0) {
            ++i;
            continue;
        }
        size_t j = i;
        while (j < text.size() && base64_value(text[j]) >= 0) ++j;
        while (j < text.size() && text[j] == '=') ++j;
        // Only a run that is the entire text or stands directly between double quotes counts, so
        // ordinary words in the body are not taken for Base64.
        const bool whole = i == 0 && j == text.size();
        const bool quoted = i > 0 && text[i - 1] == '"' && j < text.size() && text[j] == '"';
        size_t pad = 0;
        const auto run = text.subspan(i, j - i);
        if ((whole || quoted) && canonical_base64(run, pad) &&
            run.size() - decoded_length(run.size(), pad) > kBase64Fields &&
            (!best || run.size() > best->length))
            best = Base64Span{i, run.size()};
        i = j;
    }
    return best;
}

// The preferred method is a wish: without a qualifying run the body is stored unchanged, and the
// method byte records what was really done.
std::vector<uint8_t> build_container(std::span<const uint8_t> name, std::span<const uint8_t> body,
                                     ContainerMethod preferred) {
    std::optional<Base64Span> span;
    if (preferred == ContainerMethod::kBase64Bytes) span = find_base64_span(body);
    size_t pad = 0;
    // Called only for `pad`; find_base64_span has already established that the run is canonical.
    if (span) canonical_base64(body.subspan(span->offset, span->length), pad);
    const size_t decoded = span ? decoded_length(span->length, pad) : 0;
    const size_t header = kMinContainer + name.size() + (span ? kBase64Fields : 0);
    // With a 5-byte name and a 100-byte body holding a 40-character unpadded run, the decoded run
    // takes 30 bytes, so the body shrinks to 90 while the header grows by 8.
    std::vector<uint8_t> out(header + body.size() - (span ? span->length - decoded : 0));
    uint8_t* p = out.data();
    std::memcpy(p, kMagic, 4);
    p[4] = static_cast<uint8_t>(span ? ContainerMethod::kBase64Bytes : ContainerMethod::kStored);
    p[5] = static_cast<uint8_t>(name.size());
    if (!name.empty()) std::memcpy(p + 6, name.data(), name.size());
    p += 6 + name.size();
    store_le32(p, static_cast<uint32_t>(body.size()));
    // Size and checksum describe the original body, not its shortened form, so the reader can
    // verify the text it rebuilds.
    store_le32(p + 4, crc32(body.data(), body.size()));
    p += 8;
    if (!span) {
        if (!body.empty()) std::memcpy(p, body.data(), body.size());
        return out;
    }
    store_le32(p, static_cast<uint32_t>(span->offset));
    store_le32(p + 4, static_cast<uint32_t>(decoded));
    p += kBase64Fields;
    std::memcpy(p, body.data(), span->offset);
    p += span->offset;
    base64_decode(body.subspan(span->offset, span->length), p);
    p += decoded;
    const size_t tail = span->offset + span->length;
    std::memcpy(p, body.data() + tail, body.size() - tail);
    return out;
}

std::optional<ContainerView> parse_container(std::span<const uint8_t> bytes) {
    if (bytes.size() < kMinContainer) return std::nullopt;
    const uint8_t* p = bytes.data();
    if (std::memcmp(p, kMagic, 4) != 0) return std::nullopt;
    const uint8_t method = p[4];
    if (method != static_cast<uint8_t>(ContainerMethod::kStored) &&
        method != static_cast<uint8_t>(ContainerMethod::kBase64Bytes))
        return std::nullopt;
    const bool carried = method == static_cast<uint8_t>(ContainerMethod::kBase64Bytes);
    const size_t name_len = p[5];
    const size_t header = kMinContainer + name_len + (carried ? kBase64Fields : 0);
    if (bytes.size() < header) return std::nullopt;
    const auto name = bytes.subspan(6, name_len);
    if (!is_valid_name(name)) return std::nullopt;
    const uint8_t* q = p + 6 + name_len;
    const uint32_t size = load_le32(q);
    // Checked before any buffer is sized from this field.
    if (size > kMaxFile) return std::nullopt;
    // Method 1: the original's bytes [offset, offset + run) are the Base64 text of the
    // `decoded` bytes the body holds in their place.
    uint64_t offset = 0, decoded = 0, run = 0;
    if (carried) {
        offset = load_le32(q + 8);
        decoded = load_le32(q + 12);
        run = base64_length(decoded);
        // The sum is 64-bit and cannot wrap. Keeping the run inside `size` also keeps the
        // subtraction below from going negative and the copies within the output.
        if (decoded == 0 || offset + run > size) return std::nullopt;
    }
    const uint64_t body_len = size - run + decoded;
    const uint64_t total = header + body_len;
    if (bytes.size() < total) return std::nullopt;
    // Extra bytes after the container are tolerated only as zero padding.
    for (size_t i = static_cast<size_t>(total); i < bytes.size(); ++i)
        if (bytes[i] != 0) return std::nullopt;
    const auto body = bytes.subspan(header, static_cast<size_t>(body_len));
    ContainerView view{name, {}};
    if (!carried) {
        view.body.assign(body.begin(), body.end());
    } else {
        view.body.resize(size);
        uint8_t* out = view.body.data();
        std::memcpy(out, body.data(), static_cast<size_t>(offset));
        base64_encode(body.subspan(static_cast<size_t>(offset), static_cast<size_t>(decoded)),
                      out + offset);
        const size_t tail = static_cast<size_t>(offset + decoded);
        std::memcpy(out + offset + run, body.data() + tail, body.size() - tail);
    }
    if (crc32(view.body.data(), view.body.size()) != load_le32(q + 4)) return std::nullopt;
    return view;
}

// FNV-1a over all the bytes given, so trailing padding changes the id. The final step maps the
// hash to 1 through kMaxFileId, never 0.
uint32_t automatic_file_id(std::span<const uint8_t> container) {
    uint32_t h = 0x811C9DC5u;
    for (uint8_t b : container) {
        h ^= b;
        h *= 0x01000193u;
    }
    return h % kMaxFileId + 1;
}

// Length of the longest prefix of at most `cap` bytes that splits no character of valid UTF-8. For
// 61 C3 A9 and a cap of 2, text[2] is a continuation byte, so the cut moves back to 1.
size_t utf8_prefix(std::span<const uint8_t> text, size_t cap) {
    if (text.size() <= cap) return text.size();
    size_t end = cap;
    while (end > 0 && (text[end] & 0xC0) == 0x80) --end;
    return end;
}

}  // namespace korvane::codec
