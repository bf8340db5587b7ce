/*
 * Converts bytes to Base32 text and back through a small bit buffer. The encoder adds eight bits
 * and takes out five at a time; the decoder does the reverse. The decoder checks characters,
 * length and padding before it converts anything, so its loop never meets the -1 of symbol_value.
 */
#include "util/base32.h"

#include <cstddef>

namespace korvane {

namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";

int symbol_value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a';
    if (c >= '2' && c <= '7') return c - '2' + 26;
    return -1;
}

// Within a group of eight symbols only 2, 4, 5 and 7 symbols end on a whole byte
// (1, 2, 3 and 4 bytes); a remainder of 1, 3 or 6 symbols is never produced by an encoder.
bool is_possible_symbol_count(std::size_t count) {
    switch (count % 8) {
        case 0:
        case 2:
        case 4:
        case 5:
        case 7:
            return true;
        default:
            return false;
    }
}

}  // namespace

std::string base32_encode_unpadded(std::span<const std::uint8_t> bytes) {
    std::string out;
    out.reserve((bytes.size() * 8 + 4) / 5);
    // Bits already written are not cleared; they move up and out of the unsigned buffer, and the
    // 0x1F mask hides them.
    std::uint32_t buffer = 0;
    int bits = 0;
    for (std::uint8_t byte : bytes) {
        buffer = (buffer << 8) | byte;
        bits += 8;
        while (bits >= 5) {
            bits -= 5;
            out.push_back(kAlphabet[(buffer >> bits) & 0x1F]);
        }
    }
    // Fills the last symbol with zero bits on the right: the byte 0xFF gives "7", then the
    // remaining 111 becomes 11100, which is "4".
    if (bits > 0) out.push_back(kAlphabet[(buffer << (5 - bits)) & 0x1F]);
    return out;
}

fw::Result<std::vector<std::uint8_t>> base32_decode(std::string_view text) {
    std::size_t symbols = text.size();
    while (symbols > 0 && text[symbols - 1] == '=') --symbols;
    const std::size_t padding = text.size() - symbols;

    for (std::size_t i = 0; i < symbols; ++i) {
        if (symbol_value(text[i]) < 0) {
            return fw::Error("invalid Base32 character at offset " + std::to_string(i));
        }
    }
    if (!is_possible_symbol_count(symbols)) {
        return fw::Error("invalid Base32 length " + std::to_string(symbols));
    }
    if (padding > 0) {
        // Two symbols need six "="; the outer modulo makes a full group need none.
        const std::size_t needed = (8 - symbols % 8) % 8;
        if (symbols == 0 || padding != needed) return fw::Error("invalid Base32 padding");
    }

    std::vector<std::uint8_t> out;
    out.reserve(symbols * 5 / 8);
    std::uint32_t buffer = 0;
    int bits = 0;
    for (std::size_t i = 0; i < symbols; ++i) {
        buffer = (buffer << 5) | static_cast<std::uint32_t>(symbol_value(text[i]));
        bits += 5;
        // At most 7 bits wait here, so adding 5 never completes more than one byte.
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<std::uint8_t>(buffer >> bits));
        }
    }
    return out;
}

}  // namespace korvane
