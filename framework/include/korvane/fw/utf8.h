#pragma once
// The one UTF-8 decoder step under every UTF-8 check, repair and walk of the program.

#include <cstddef>
#include <string_view>

namespace korvane::fw {

struct Utf8Step {
    // Well-formed: the sequence's length (1 to 4). Ill-formed: the length of its maximal
    // subpart, the lead byte and the continuation bytes that were valid so far, which is
    // what one U+FFFD replaces.
    std::size_t length = 1;
    bool valid = true;
    // Ill-formed only because the text ends inside an otherwise well-formed sequence.
    bool incomplete = false;
};

// Looks at the sequence at the start of `text`, which must not be empty.
[[nodiscard]] Utf8Step utf8_step(std::string_view text);

// The length of the longest well-formed start of `text`: text.size() when all of it is
// UTF-8, else the index of the first ill-formed sequence. Runs of ASCII go by eight bytes
// at a time, so a large text that is mostly ASCII costs about one read of it.
[[nodiscard]] std::size_t utf8_valid_prefix(std::string_view text);

}  // namespace korvane::fw
