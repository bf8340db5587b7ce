#include "korvane/fw/base64.h"

#include <array>
#include <cstdint>

namespace korvane::fw {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<std::int8_t, 256> make_decode_table() {
    std::array<std::int8_t, 256> table{};
    for (auto& v : table) v = -1;
    for (int i = 0; i < 64; ++i)
        table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
    return table;
}
constexpr auto kDecode = make_decode_table();

Error invalid_symbol(unsigned char byte, std::size_t offset, bool last) {
    return Error(std::string(last ? "Invalid last symbol " : "Invalid symbol ") +
                 std::to_string(byte) + ", offset " + std::to_string(offset) + ".");
}

}  // namespace

std::string base64_encode(std::string_view bytes) {
    std::string out((bytes.size() + 2) / 3 * 4, '\0');
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    char* put = out.data();
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t n = (std::uint32_t(in[i]) << 16) | (std::uint32_t(in[i + 1]) << 8) |
                                std::uint32_t(in[i + 2]);
        put[0] = kAlphabet[(n >> 18) & 63];
        put[1] = kAlphabet[(n >> 12) & 63];
        put[2] = kAlphabet[(n >> 6) & 63];
        put[3] = kAlphabet[n & 63];
        put += 4;
    }
    const std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        std::uint32_t n = std::uint32_t(in[i]) << 16;
        if (rest == 2) n |= std::uint32_t(in[i + 1]) << 8;
        put[0] = kAlphabet[(n >> 18) & 63];
        put[1] = kAlphabet[(n >> 12) & 63];
        put[2] = rest == 2 ? kAlphabet[(n >> 6) & 63] : '=';
        put[3] = '=';
    }
    return out;
}

namespace {

// The first byte outside the alphabet, else the first "=" before the padding: what decoding
// reports when it met a byte that is not a symbol.
Error symbol_error(std::string_view text, std::size_t symbols) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (kDecode[byte] < 0 && byte != '=') return invalid_symbol(byte, i, false);
    }
    for (std::size_t i = 0; i < symbols; ++i) {
        if (text[i] == '=') return invalid_symbol('=', i, false);
    }
    return Error("Invalid padding");  // not reached: decoding met a byte that is not a symbol
}

}  // namespace

Result<std::string> base64_decode(std::string_view text) {
    std::size_t pad = 0;
    while (pad < text.size() && pad < 2 && text[text.size() - 1 - pad] == '=') ++pad;
    const std::size_t symbols = text.size() - pad;

    // Decodes first and checks after: a byte outside the alphabet (also "=" before the
    // padding) has a negative table value, which the OR of all values keeps.
    std::int32_t seen = 0;
    auto symbol = [&](std::size_t i) {
        const std::int8_t value = kDecode[static_cast<unsigned char>(text[i])];
        seen |= value;
        return static_cast<std::uint32_t>(static_cast<std::uint8_t>(value)) & 63u;
    };
    const std::size_t whole = symbols / 4 * 4;
    std::string out(whole / 4 * 3 + (symbols - whole) * 6 / 8, '\0');
    char* put = out.data();
    for (std::size_t i = 0; i < whole; i += 4) {
        const std::uint32_t n =
            (symbol(i) << 18) | (symbol(i + 1) << 12) | (symbol(i + 2) << 6) | symbol(i + 3);
        put[0] = static_cast<char>(n >> 16);
        put[1] = static_cast<char>((n >> 8) & 0xFF);
        put[2] = static_cast<char>(n & 0xFF);
        put += 3;
    }
    std::uint32_t acc = 0;
    int bits = 0;
    for (std::size_t i = whole; i < symbols; ++i) {
        acc = (acc << 6) | symbol(i);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            *put++ = static_cast<char>((acc >> bits) & 0xFF);
        }
    }
    // A byte outside the alphabet is reported first, then padding anywhere but at the end.
    if (seen < 0) return symbol_error(text, symbols);
    if (symbols % 4 == 1) return Error("Invalid input length: " + std::to_string(text.size()));
    if (text.size() % 4 != 0 || (symbols % 4 == 0 && pad != 0)) return Error("Invalid padding");
    // Canonical form: the bits of the last symbol that carry no data are zero.
    if (bits > 0 && (acc & ((1u << bits) - 1)) != 0) {
        return invalid_symbol(static_cast<unsigned char>(text[symbols - 1]), symbols - 1, true);
    }
    return out;
}

}  // namespace korvane::fw
