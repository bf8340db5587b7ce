/*
 * Decodes percent escapes and checks, measures and repairs UTF-8. utf8_step judges one character
 * at the front of a text, and the validating, measuring and repairing functions are built on it,
 * so they agree on what is valid.
 */
#include "text.h"

#include <cstdint>
#include <cstring>

#include "korvane/fw/utf8.h"

namespace korvane::fw {
namespace detail {

namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// Decodes in one pass, so "%2541" gives "%41" and not "A". A broken escape such as "%4" or "%zz"
// stays as it is. The result can hold any byte, including zero and invalid UTF-8.
std::string percent_decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 &&
            hex_value(text[i + 2]) >= 0) {
            out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace detail

// The text must not be empty. For a bad sequence the length covers the bytes that were good so
// far, at least 1: E2 82 followed by "A" gives 2, so the "A" is looked at again.
Utf8Step utf8_step(std::string_view text) {
    const auto b0 = static_cast<unsigned char>(text[0]);
    if (b0 < 0x80) return {};
    std::size_t need;
    // Bounds for the second byte only; later bytes use the full range. E0 and F0 raise the lower
    // bound against overlong forms, ED lowers the upper one against surrogates, and F4 does so to
    // stay within U+10FFFF.
    unsigned char lo = 0x80, hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 3;
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 4;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    } else {
        return {1, false, false};
    }
    for (std::size_t k = 1; k < need; ++k) {
        // The text ended inside a sequence that was good so far, which the third field marks.
        if (k >= text.size()) return {k, false, true};
        const auto b = static_cast<unsigned char>(text[k]);
        if (b < lo || b > hi) return {k, false, false};
        lo = 0x80;
        hi = 0xBF;
    }
    return {need, true, false};
}

std::size_t utf8_valid_prefix(std::string_view text) {
    constexpr std::uint64_t kHighBits = 0x8080808080808080u;
    const char* const data = text.data();
    const std::size_t size = text.size();
    std::size_t i = 0;
    while (i < size) {
        // Skips plain ASCII 16 bytes at a time. A set high bit in either word ends the fast path,
        // and memcpy allows reads at unaligned positions.
        while (i + 16 <= size) {
            std::uint64_t a, b;
            std::memcpy(&a, data + i, 8);
            std::memcpy(&b, data + i + 8, 8);
            if (((a | b) & kHighBits) != 0) break;
            i += 16;
        }
        if (i >= size) break;
        if (static_cast<unsigned char>(data[i]) < 0x80) {
            ++i;
            continue;
        }
        const Utf8Step step = utf8_step(text.substr(i));
        if (!step.valid) return i;
        i += step.length;
    }
    return size;
}

namespace detail {

std::size_t utf8_sequence_length(std::string_view text) {
    const Utf8Step step = utf8_step(text);
    return step.valid ? step.length : 0;
}

std::string utf8_repair(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        const Utf8Step step = utf8_step(text);
        if (step.valid) {
            out.append(text.substr(0, step.length));
        } else {
            // One U+FFFD stands for the whole bad run, so "a", E2 82, "b" becomes three
            // characters. Each step is at least one byte long, so the loop ends.
            out += "\xEF\xBF\xBD";
        }
        text.remove_prefix(step.length);
    }
    return out;
}

bool is_utf8(std::string_view text) { return utf8_valid_prefix(text) == text.size(); }

}  // namespace detail
}  // namespace korvane::fw
