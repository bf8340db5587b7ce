#include "container.h"

#include <cstring>

#include "crc32.h"
#include "packet.h"

namespace korvane::codec {
namespace {

constexpr uint8_t kMagic[4] = {'K', 'V', 'C', '1'};

}  // namespace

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
        if (i + static_cast<size_t>(extra) >= s.size()) return false;
        for (int k = 1; k <= extra; ++k) {
            const uint8_t d = s[i + static_cast<size_t>(k)];
            if ((d & 0xC0) != 0x80) return false;
            cp = cp << 6 | (d & 0x3F);
        }
        static constexpr uint32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
        if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += static_cast<size_t>(extra) + 1;
    }
    return true;
}

std::vector<uint8_t> build_container(std::span<const uint8_t> name, std::span<const uint8_t> body) {
    std::vector<uint8_t> out(kMinContainer + name.size() + body.size());
    uint8_t* p = out.data();
    std::memcpy(p, kMagic, 4);
    p[4] = 0;
    p[5] = static_cast<uint8_t>(name.size());
    if (!name.empty()) std::memcpy(p + 6, name.data(), name.size());
    p += 6 + name.size();
    store_le32(p, static_cast<uint32_t>(body.size()));
    store_le32(p + 4, crc32(body.data(), body.size()));
    if (!body.empty()) std::memcpy(p + 8, body.data(), body.size());
    return out;
}

std::optional<ContainerView> parse_container(std::span<const uint8_t> bytes) {
    if (bytes.size() < kMinContainer) return std::nullopt;
    const uint8_t* p = bytes.data();
    if (std::memcmp(p, kMagic, 4) != 0 || p[4] != 0) return std::nullopt;
    const size_t name_len = p[5];
    if (bytes.size() < kMinContainer + name_len) return std::nullopt;
    const auto name = bytes.subspan(6, name_len);
    if (!is_valid_name(name)) return std::nullopt;
    const uint8_t* q = p + 6 + name_len;
    const uint32_t size = load_le32(q);
    if (size > kMaxFile) return std::nullopt;
    const size_t total = kMinContainer + name_len + size;
    if (bytes.size() < total) return std::nullopt;
    for (size_t i = total; i < bytes.size(); ++i)
        if (bytes[i] != 0) return std::nullopt;
    const auto body = bytes.subspan(6 + name_len + 8, size);
    if (crc32(body.data(), body.size()) != load_le32(q + 4)) return std::nullopt;
    return ContainerView{name, body};
}

uint32_t automatic_file_id(std::span<const uint8_t> container) {
    uint32_t h = 0x811C9DC5u;
    for (uint8_t b : container) {
        h ^= b;
        h *= 0x01000193u;
    }
    return h % kMaxFileId + 1;
}

size_t utf8_prefix(std::span<const uint8_t> text, size_t cap) {
    if (text.size() <= cap) return text.size();
    size_t end = cap;
    while (end > 0 && (text[end] & 0xC0) == 0x80) --end;
    return end;
}

}  // namespace korvane::codec
