/*
 * Computes ChaCha blocks and runs a random generator on them with 12 rounds. ChaCha12Rng keeps
 * four blocks of words; next_u32 hands them out one by one and calls refill when they run out, and
 * next_u64 and fill draw through it. refill also fetches a new key when there is none or the
 * current one has reached kRekeyInterval, so any draw can fail with the key source's error.
 */
#include "util/chacha.h"

#include <openssl/crypto.h>

#include <utility>

#include "util/random.h"

namespace korvane {

namespace {

// "expand 32-byte k"
constexpr std::array<std::uint32_t, 4> kSigma = {0x61707865, 0x3320646e, 0x79622d32, 0x6b206574};

// c must be from 1 to 31, since 0 would shift by 32, which is undefined.
constexpr std::uint32_t rotl(std::uint32_t v, int c) { return (v << c) | (v >> (32 - c)); }

constexpr void quarter_round(std::array<std::uint32_t, 16>& s, int a, int b, int c, int d) {
    s[a] += s[b];
    s[d] = rotl(s[d] ^ s[a], 16);
    s[c] += s[d];
    s[b] = rotl(s[b] ^ s[c], 12);
    s[a] += s[b];
    s[d] = rotl(s[d] ^ s[a], 8);
    s[c] += s[d];
    s[b] = rotl(s[b] ^ s[c], 7);
}

std::uint32_t load_le32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

void block_words(std::span<const std::uint8_t, 32> key, const std::array<std::uint32_t, 4>& tail,
                 int rounds, std::uint32_t* out) {
    // Layout: words 0 to 3 hold the constants, 4 to 11 the key and 12 to 15 the tail.
    std::array<std::uint32_t, 16> input{};
    for (int i = 0; i < 4; ++i) input[i] = kSigma[i];
    for (int i = 0; i < 8; ++i) input[4 + i] = load_le32(key.data() + 4 * i);
    for (int i = 0; i < 4; ++i) input[12 + i] = tail[i];

    std::array<std::uint32_t, 16> s = input;
    // Each pass does two rounds, first columns, then diagonals, so `rounds` should be even: 11
    // would run as 12.
    for (int r = 0; r < rounds; r += 2) {
        quarter_round(s, 0, 4, 8, 12);
        quarter_round(s, 1, 5, 9, 13);
        quarter_round(s, 2, 6, 10, 14);
        quarter_round(s, 3, 7, 11, 15);
        quarter_round(s, 0, 5, 10, 15);
        quarter_round(s, 1, 6, 11, 12);
        quarter_round(s, 2, 7, 8, 13);
        quarter_round(s, 3, 4, 9, 14);
    }
    // Without adding the input, the rounds could be run backwards to recover the key.
    for (int i = 0; i < 16; ++i) out[i] = s[i] + input[i];
    OPENSSL_cleanse(s.data(), sizeof(s));
    OPENSSL_cleanse(input.data(), sizeof(input));
}

}  // namespace

std::array<std::uint8_t, 64> chacha_block(std::span<const std::uint8_t, 32> key,
                                          const std::array<std::uint32_t, 4>& tail, int rounds) {
    std::array<std::uint32_t, 16> words{};
    block_words(key, tail, rounds, words.data());
    std::array<std::uint8_t, 64> out{};
    for (int i = 0; i < 16; ++i) {
        for (int b = 0; b < 4; ++b) out[4 * i + b] = static_cast<std::uint8_t>(words[i] >> (8 * b));
    }
    OPENSSL_cleanse(words.data(), sizeof(words));
    return out;
}

ChaCha12Rng::ChaCha12Rng(KeySource key_source) : key_source_(std::move(key_source)) {}

ChaCha12Rng::~ChaCha12Rng() {
    OPENSSL_cleanse(key_.data(), key_.size());
    OPENSSL_cleanse(words_.data(), sizeof(words_));
}

fw::Result<void> ChaCha12Rng::refill() {
    if (!keyed_ || output_since_key_ >= kRekeyInterval) {
        // Cleared before the call, so after a failure the next draw asks for a key again.
        keyed_ = false;
        auto got = key_source_(std::span<std::uint8_t, 32>(key_));
        if (!got.ok()) {
            OPENSSL_cleanse(key_.data(), key_.size());
            return got;
        }
        keyed_ = true;
        // Restarting at 0 needs the new key: the same key and counter would repeat earlier output.
        counter_ = 0;
        output_since_key_ = 0;
    }
    constexpr int kRounds = 12;
    for (int b = 0; b < 4; ++b) {
        // The counter goes in low word first: 0x100000002 gives 2, then 1.
        const std::array<std::uint32_t, 4> tail = {
            static_cast<std::uint32_t>(counter_), static_cast<std::uint32_t>(counter_ >> 32), 0, 0};
        block_words(key_, tail, kRounds, words_.data() + 16 * b);
        ++counter_;
    }
    output_since_key_ += sizeof(words_);
    next_word_ = 0;
    return {};
}

fw::Result<std::uint32_t> ChaCha12Rng::next_u32() {
    if (next_word_ >= words_.size()) {
        auto filled = refill();
        if (!filled.ok()) return filled.error();
    }
    const std::uint32_t word = words_[next_word_];
    // Wipes each word once handed out, so past output does not stay in the buffer.
    words_[next_word_++] = 0;
    return word;
}

fw::Result<std::uint64_t> ChaCha12Rng::next_u64() {
    auto lo = next_u32();
    if (!lo.ok()) return lo.error();
    auto hi = next_u32();
    if (!hi.ok()) return hi.error();
    return static_cast<std::uint64_t>(hi.value()) << 32 | lo.value();
}

fw::Result<void> ChaCha12Rng::fill(std::span<std::uint8_t> out) {
    std::size_t i = 0;
    while (i < out.size()) {
        auto word = next_u32();
        if (!word.ok()) return word.error();
        // Unused bytes of the last word are dropped: 5 bytes consume two words.
        for (int b = 0; b < 4 && i < out.size(); ++b, ++i) {
            out[i] = static_cast<std::uint8_t>(word.value() >> (8 * b));
        }
    }
    return {};
}

ChaCha12Rng& thread_rng() {
    // One generator per thread needs no lock, so the reference must stay on the thread that
    // obtained it.
    thread_local ChaCha12Rng rng(
        [](std::span<std::uint8_t, 32> key) { return fill_secure_random(key.data(), key.size()); });
    return rng;
}

}  // namespace korvane
