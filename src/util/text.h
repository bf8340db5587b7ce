// Small text helpers: UTF-8 checking and Unicode white-space trimming.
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

}  // namespace korvane
