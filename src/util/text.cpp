#include "util/text.h"

#include <unicode/bytestream.h>
#include <unicode/casemap.h>

#include <algorithm>
#include <cstdint>

#include "korvane/fw/utf8.h"

namespace korvane {
namespace {

std::uint32_t decode_at(std::string_view s, std::size_t i, std::size_t len) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (len == 1) return b0;
    std::uint32_t cp = b0 & (0xFF >> (len + 1));
    for (std::size_t k = 1; k < len; ++k)
        cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    return cp;
}

bool is_white_space(std::uint32_t cp) {
    return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
           (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F ||
           cp == 0x205F || cp == 0x3000;
}

// Length of the valid sequence at `i`; 1 for an ill-formed one, which is then stepped over
// byte by byte.
std::size_t utf8_length_at(std::string_view s, std::size_t i) {
    const fw::Utf8Step step = fw::utf8_step(s.substr(i));
    return step.valid ? step.length : 1;
}

bool is_ascii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return (static_cast<unsigned char>(c) & 0x80) == 0; });
}

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Appends the lowered text to `out`. The empty locale id selects ICU's root rules: the
// multi-character mappings and Final_Sigma, none of the Turkish or Lithuanian cases.
void icu_lower_into(std::string_view text, std::string& out) {
    const std::size_t start = out.size();
    icu::StringByteSink<std::string> sink(&out, static_cast<int32_t>(text.size()));
    UErrorCode status = U_ZERO_ERROR;
    icu::CaseMap::utf8ToLower("", 0,
                              icu::StringPiece(text.data(), static_cast<int32_t>(text.size())),
                              sink, nullptr, status);
    if (U_FAILURE(status)) {
        // Only an allocation failure or a text beyond 2 GiB gets here; keep the text as it is
        // rather than match against a half-mapped value.
        out.resize(start);
        out.append(text);
    }
}

}  // namespace

std::optional<std::string> utf8_error(std::string_view text) {
    const std::size_t i = fw::utf8_valid_prefix(text);
    if (i == text.size()) return std::nullopt;
    const fw::Utf8Step step = fw::utf8_step(text.substr(i));
    if (step.incomplete) return "incomplete utf-8 byte sequence from index " + std::to_string(i);
    return "invalid utf-8 sequence of " + std::to_string(step.length) + " bytes from index " +
           std::to_string(i);
}

std::string_view trim_unicode(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        const std::size_t len = utf8_length_at(text, begin);
        if (!is_white_space(decode_at(text, begin, len))) break;
        begin += len;
    }
    std::size_t end = text.size();
    while (end > begin) {
        std::size_t start = end - 1;
        while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
        const std::size_t len = utf8_length_at(text, start);
        if (start + len != end || !is_white_space(decode_at(text, start, len))) break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

bool is_blank(std::string_view text) { return trim_unicode(text).empty(); }

std::string to_lower(std::string_view text) {
    std::string out;
    if (is_ascii(text)) {
        out.resize(text.size());
        std::transform(text.begin(), text.end(), out.begin(), ascii_lower);
        return out;
    }
    out.reserve(text.size());
    icu_lower_into(text, out);
    return out;
}

bool lowered_contains(std::string_view text, std::string_view lowered_needle) {
    if (lowered_needle.empty()) return true;
    if (is_ascii(text)) {
        // Lowering ASCII yields ASCII, so a needle with any other byte cannot occur.
        const auto hit =
            std::search(text.begin(), text.end(), lowered_needle.begin(), lowered_needle.end(),
                        [](char hay, char needle) { return ascii_lower(hay) == needle; });
        return hit != text.end();
    }
    thread_local std::string lowered;
    lowered.clear();
    icu_lower_into(text, lowered);
    return lowered.find(lowered_needle) != std::string::npos;
}

}  // namespace korvane
