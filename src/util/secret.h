// Wiping of secrets held in text buffers: vault, backup and share plaintext on their way
// through the cipher, the compressor and the JSON reader and writer.
#pragma once

#include <string>
#include <string_view>

namespace korvane {

// Overwrites every byte of `text` with zero in a way the compiler cannot drop, then empties
// it. The buffer stays allocated, so what it held is gone before it is ever freed.
void wipe(std::string& text);

// Appends `more` to `text`. When the buffer must grow, the text moves to one of at least twice
// the size and the old buffer is wiped before it is freed, so growing leaves no copy behind.
void append_secret(std::string& text, std::string_view more);

// A text holding a secret, wiped when dropped.
struct WipedText {
    std::string text;
    ~WipedText() { wipe(text); }
};

}  // namespace korvane
