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

}  // namespace korvane::fw
