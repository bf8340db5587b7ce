// The one strict JSON reader for text that comes from outside the program: command
// arguments, vault and backup plaintext, share payloads, imported data and data files.
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "korvane/fw/result.h"

namespace korvane::fw {

// Containers may nest this deep; one level more fails with "recursion limit exceeded".
inline constexpr std::size_t kMaxJsonNesting = 127;

// Where and why reading stopped. `line` counts from 1; `column` is the number of bytes of
// that line read up to and including the byte where reading stopped (0 at a line's start).
// `message` never quotes the input.
struct JsonParseError {
    std::string message;
    std::size_t line = 1;
    std::size_t column = 0;

    // "{message} at line {line} column {column}".
    std::string with_position() const;
};

struct JsonReadOptions {
    // Deepest container nesting accepted, counting the outermost container as 1.
    std::size_t max_nesting = kMaxJsonNesting;
    // false: a deeper container stops reading with "recursion limit exceeded".
    // true: the deeper subtree is skipped without being built, null takes its place, and its
    // position is reported in JsonReadResult::too_deep; reading goes on.
    bool skip_too_deep = false;
};

// The object keys leading from the root to a skipped subtree (an array level adds "").
using JsonKeyPath = std::vector<std::string>;

struct JsonReadResult {
    std::optional<nlohmann::json> value;  // set on success
    JsonParseError error;                 // meaningful when !value
    std::vector<JsonKeyPath> too_deep;    // skipped subtrees, in reading order
};

// Reads exactly one JSON value with white space (space, tab, line feed, carriage return)
// around it. Refuses a byte-order mark, invalid UTF-8, lone surrogates, comments, trailing
// commas, numbers out of range and any text after the value ("trailing characters"). A key
// given twice keeps its last value. Nesting is counted without recursion, so a deep text
// cannot exhaust the stack.
JsonReadResult read_json(std::string_view text, const JsonReadOptions& options = {});

// The container nesting of `value` as read_json counts it: 0 for a scalar, 1 for an array or
// object holding only scalars, one more for each level below. Walks without recursion, so a
// value of any depth is measured safely. A value whose nesting is above kMaxJsonNesting
// cannot be read back once written out.
std::size_t json_nesting(const nlohmann::json& value);

// read_json with default options; the error text is the message alone, without position.
Result<nlohmann::json> parse_strict_json(std::string_view text);

// read_json with default options; the error text is "{message} at line {} column {}".
Result<nlohmann::json> parse_strict_json_with_position(std::string_view text);

}  // namespace korvane::fw
