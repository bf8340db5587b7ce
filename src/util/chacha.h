#pragma once

// The ChaCha block function with a selectable round count, and the per-thread ChaCha12 generator
// that draws generated passwords and new one-time-code secrets.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

#include "korvane/fw/result.h"

namespace korvane {

// One 64-byte ChaCha block. `key` is the 256-bit key, `tail` the state words 12 to 15 (block
// counter and nonce, in whichever layout the caller uses: RFC 8439 puts a 32-bit counter and a
// 96-bit nonce there, the original design a 64-bit counter and a 64-bit nonce). `rounds` is the
// number of rounds, an even number (20 for ChaCha20, 12 for ChaCha12).
std::array<std::uint8_t, 64> chacha_block(std::span<const std::uint8_t, 32> key,
                                          const std::array<std::uint32_t, 4>& tail, int rounds);

// A source of uniformly random 64-bit words. Draws may fail with an error text.
class RandomWords {
  public:
    virtual ~RandomWords() = default;
    [[nodiscard]] virtual fw::Result<std::uint64_t> next_u64() = 0;
};

// ChaCha with 12 rounds, a 64-bit block counter and a zero nonce, producing 64 words (four
// blocks) per refill. It takes a fresh 32-byte key from `key_source` before its first output and
// again after every 64 KiB of output. A failing key source makes the draw fail with its text;
// the next draw asks it again. Key and buffered output are wiped when replaced and on destruction.
// Not thread-safe: one instance per thread.
class ChaCha12Rng final : public RandomWords {
  public:
    using KeySource = std::function<fw::Result<void>(std::span<std::uint8_t, 32>)>;

    static constexpr std::size_t kRekeyInterval = 64 * 1024;

    explicit ChaCha12Rng(KeySource key_source);
    ~ChaCha12Rng() override;
    ChaCha12Rng(const ChaCha12Rng&) = delete;
    ChaCha12Rng& operator=(const ChaCha12Rng&) = delete;

    [[nodiscard]] fw::Result<std::uint32_t> next_u32();
    // Two consecutive 32-bit words, the first one as the low half.
    [[nodiscard]] fw::Result<std::uint64_t> next_u64() override;
    // Fills `out` with consecutive output bytes (each word little-endian).
    [[nodiscard]] fw::Result<void> fill(std::span<std::uint8_t> out);

  private:
    [[nodiscard]] fw::Result<void> refill();

    KeySource key_source_;
    std::array<std::uint8_t, 32> key_{};
    bool keyed_ = false;
    std::uint64_t counter_ = 0;
    std::size_t output_since_key_ = 0;
    std::array<std::uint32_t, 64> words_{};
    std::size_t next_word_ = 64;
};

// The calling thread's generator, created at its first use and keyed from the system's secure
// random source.
ChaCha12Rng& thread_rng();

}  // namespace korvane
