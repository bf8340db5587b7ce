// Small text helpers: UTF-8 checking, Unicode white-space trimming and the full lower-case
// mapping used to match user text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace korvane {

// nullopt for valid UTF-8; otherwise a message naming the first bad sequence and its byte
// index, such as "invalid utf-8 sequence of 1 bytes from index 3" or
// "incomplete utf-8 byte sequence from index 5".
std::optional<std::string> utf8_error(std::string_view text);

// `text` without leading and trailing Unicode White_Space. Precondition: valid UTF-8.
std::string_view trim_unicode(std::string_view text);

// True when `text` is empty or only Unicode White_Space.
bool is_blank(std::string_view text);

// The full Unicode lower-case mapping of the root locale: a character that maps to several
// maps to all of them (U+0130 gives "i" and U+0307), and a capital sigma that ends a word
// becomes the final small sigma. No case folding ("SS" gives "ss", U+00DF stays). Pure-ASCII
// text is lowered byte by byte; ill-formed bytes pass through unchanged.
std::string to_lower(std::string_view text);

// True when `lowered_needle` occurs as a contiguous byte sequence in to_lower(text); an
// empty needle occurs in every text. The needle must already be lowered with to_lower.
// Allocates nothing for pure-ASCII text. Safe to call from several threads at once.
bool lowered_contains(std::string_view text, std::string_view lowered_needle);

}  // namespace korvane
