// The fountain code across frames: random linear over GF(2), systematic. Seed s < K
// carries source block s; a seed s >= K carries the XOR of the blocks its coefficient
// row selects. The row comes from SplitMix64 seeded with (id << 32) | s.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "packet.h"

namespace korvane::codec {

// Fills `row` (ceil(k / 64) words, bit j of the row is bit j % 64 of word j / 64) with
// the coefficients of `seed` for file `file_id` with `k` source blocks.
void coefficient_row(uint32_t file_id, uint32_t seed, uint32_t k, std::span<uint64_t> row);

// Computes the block that `seed` carries for the container `container` (zero-padded to
// K blocks) into `out`.
void fountain_block(std::span<const uint8_t> container, uint32_t file_id, uint32_t seed,
                    std::span<uint8_t, kBlockSize> out);

// Incremental Gaussian elimination of received blocks. Rows are allocated as the rank
// grows, at most K rows of ceil(K/64) * 8 + 128 bytes.
class FountainSolver {
  public:
    FountainSolver(uint32_t file_id, uint32_t k);

    // Adds the block of `seed`. Returns true when it raised the rank.
    bool add(uint32_t seed, std::span<const uint8_t, kBlockSize> block);

    uint32_t rank() const { return rank_; }
    uint32_t k() const { return k_; }
    bool complete() const { return rank_ == k_; }

    // Solves for the source blocks and writes K * 128 bytes. Requires complete().
    std::vector<uint8_t> solve();

  private:
    uint32_t file_id_;
    uint32_t k_;
    uint32_t words_;
    uint32_t rank_ = 0;
    std::vector<int32_t> pivot_;  // row index holding the pivot of each column, or -1
    std::vector<uint64_t> rows_;  // rank_ rows of words_ + 16 words each
    std::vector<uint64_t> scratch_;
};

}  // namespace korvane::codec
