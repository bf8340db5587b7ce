#include "korvane/fw/base64.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>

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

// The two symbols of every 12-bit value, so that a group of three bytes is written with two
// look-ups instead of four.
constexpr std::array<std::array<char, 2>, 4096> make_symbol_pairs() {
    std::array<std::array<char, 2>, 4096> pairs{};
    for (std::size_t v = 0; v < pairs.size(); ++v) pairs[v] = {kAlphabet[v >> 6], kAlphabet[v & 63]};
    return pairs;
}
constexpr auto kSymbolPairs = make_symbol_pairs();

Error invalid_symbol(unsigned char byte, std::size_t offset, bool last) {
    return Error(std::string(last ? "Invalid last symbol " : "Invalid symbol ") +
                 std::to_string(byte) + ", offset " + std::to_string(offset) + ".");
}

// Writes the encoding of in[0, n) to put. Each group of three bytes is read before its four
// symbols are written, so `put` may stand up to the encoding's growth in front of `in` in
// the same buffer.
void encode_into(const unsigned char* in, std::size_t n, char* put) {
    std::size_t i = 0;
    for (; i + 3 <= n; i += 3) {
        const std::uint32_t v = (std::uint32_t(in[i]) << 16) | (std::uint32_t(in[i + 1]) << 8) |
                                std::uint32_t(in[i + 2]);
        std::memcpy(put, kSymbolPairs[v >> 12].data(), 2);
        std::memcpy(put + 2, kSymbolPairs[v & 0xFFF].data(), 2);
        put += 4;
    }
    const std::size_t rest = n - i;
    if (rest > 0) {
        std::uint32_t v = std::uint32_t(in[i]) << 16;
        if (rest == 2) v |= std::uint32_t(in[i + 1]) << 8;
        put[0] = kAlphabet[(v >> 18) & 63];
        put[1] = kAlphabet[(v >> 12) & 63];
        put[2] = rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
        put[3] = '=';
    }
}

}  // namespace

std::string base64_encode(std::string_view bytes) {
    std::string out(base64_encoded_size(bytes.size()), '\0');
    encode_into(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), out.data());
    return out;
}

void base64_encode_tail_in_place(std::string& buffer, std::size_t bytes) {
    // With the data at the end, group k is read from (size - bytes) + 3k onwards and written
    // to 4k, which stays behind every byte not yet read.
    const std::size_t size = base64_encoded_size(bytes);
    if (buffer.size() != size) std::abort();
    char* base = buffer.data();
    encode_into(reinterpret_cast<const unsigned char*>(base + (size - bytes)), bytes, base);
}

namespace {

// One table per place in a four-symbol group, the symbol's six bits already shifted into
// their place; a byte outside the alphabet (also "=") sets the top bit in every table, so
// one test of the OR of a group's four values finds it.
constexpr std::uint32_t kBad = 0x80000000u;

constexpr std::array<std::uint32_t, 256> make_place_table(int shift) {
    std::array<std::uint32_t, 256> table{};
    for (std::size_t c = 0; c < 256; ++c) {
        table[c] = kDecode[c] < 0 ? kBad : static_cast<std::uint32_t>(kDecode[c]) << shift;
    }
    return table;
}
constexpr auto kPlace0 = make_place_table(18);
constexpr auto kPlace1 = make_place_table(12);
constexpr auto kPlace2 = make_place_table(6);
constexpr auto kPlace3 = make_place_table(0);

// The first byte from `from` on that is outside the alphabet, else the first "=" before the
// padding: what decoding reports when it met a byte that is not a symbol. Every byte before
// `from` is known to be a symbol (decoding stopped at the first group holding another byte),
// and nothing from `from` on has been written over.
Error symbol_error(std::string_view text, std::size_t from, std::size_t symbols) {
    for (std::size_t i = from; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (kDecode[byte] < 0 && byte != '=') return invalid_symbol(byte, i, false);
    }
    for (std::size_t i = from; i < symbols; ++i) {
        if (text[i] == '=') return invalid_symbol('=', i, false);
    }
    return Error("Invalid padding");  // not reached: decoding met a byte that is not a symbol
}

// Decodes `text` into `out`, which holds room for the decoded bytes and may be text.data()
// itself: each group's three bytes are written only behind the four symbols already read.
// Returns the number of bytes written.
Result<std::size_t> decode_into(std::string_view text, char* out) {
    std::size_t pad = 0;
    while (pad < text.size() && pad < 2 && text[text.size() - 1 - pad] == '=') ++pad;
    const std::size_t symbols = text.size() - pad;
    const auto* in = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char last = symbols > 0 ? in[symbols - 1] : 0;

    const std::size_t whole = symbols / 4 * 4;
    char* put = out;
    for (std::size_t i = 0; i < whole; i += 4) {
        const std::uint32_t n =
            kPlace0[in[i]] | kPlace1[in[i + 1]] | kPlace2[in[i + 2]] | kPlace3[in[i + 3]];
        if ((n & kBad) != 0) return symbol_error(text, i, symbols);
        put[0] = static_cast<char>(n >> 16);
        put[1] = static_cast<char>((n >> 8) & 0xFF);
        put[2] = static_cast<char>(n & 0xFF);
        put += 3;
    }
    std::uint32_t acc = 0;
    int bits = 0;
    for (std::size_t i = whole; i < symbols; ++i) {
        const std::int8_t value = kDecode[in[i]];
        if (value < 0) return symbol_error(text, whole, symbols);
        acc = (acc << 6) | static_cast<std::uint32_t>(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            *put++ = static_cast<char>((acc >> bits) & 0xFF);
        }
    }
    // A byte outside the alphabet is reported first, then padding anywhere but at the end.
    if (symbols % 4 == 1) return Error("Invalid input length: " + std::to_string(text.size()));
    if (text.size() % 4 != 0 || (symbols % 4 == 0 && pad != 0)) return Error("Invalid padding");
    // Canonical form: the bits of the last symbol that carry no data are zero.
    if (bits > 0 && (acc & ((1u << bits) - 1)) != 0) {
        return invalid_symbol(last, symbols - 1, true);
    }
    return static_cast<std::size_t>(put - out);
}

std::size_t decoded_size(std::string_view text) {
    std::size_t pad = 0;
    while (pad < text.size() && pad < 2 && text[text.size() - 1 - pad] == '=') ++pad;
    const std::size_t symbols = text.size() - pad;
    return symbols / 4 * 3 + symbols % 4 * 6 / 8;
}

}  // namespace

Result<std::string> base64_decode(std::string_view text) {
    std::string out(decoded_size(text), '\0');
    auto written = decode_into(text, out.data());
    if (!written) return std::move(written).error();
    out.resize(*written);
    return out;
}

Result<void> base64_decode_in_place(std::string& text) {
    auto written = decode_into(text, text.data());
    if (!written) return std::move(written).error();
    text.resize(*written);
    return {};
}

}  // namespace korvane::fw
