#pragma once
// Small byte-level text helpers shared by the framework's pure rules.

#include <cstddef>
#include <string>
#include <string_view>

namespace korvane::fw::detail {

inline char ascii_lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Decodes %XX escapes (either case of hex digit); a "%" not followed by two hex digits
// stays literal.
std::string percent_decode(std::string_view text);

// Length of the well-formed UTF-8 sequence at the start of `text`, or 0 when it starts
// with an ill-formed one. `text` must not be empty.
std::size_t utf8_sequence_length(std::string_view text);

// `text` with every maximal ill-formed subsequence replaced by U+FFFD.
std::string utf8_repair(std::string_view text);

// True when `text` is well-formed UTF-8.
bool is_utf8(std::string_view text);

}  // namespace korvane::fw::detail
