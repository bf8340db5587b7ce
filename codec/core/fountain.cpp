/*
 * Turns a seed into a row of bits over the K source blocks, XORs the selected blocks for sending,
 * and recovers the source from K linearly independent rows. Sender and solver both depend on
 * coefficient_row, so a change to it must reach both ends at once. add() stores each block right
 * behind its coefficients, so one XOR updates both. solve() then clears the bits that elimination
 * left above the pivots.
 */
#include "fountain.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace korvane::codec {
namespace {

constexpr uint32_t kBlockWords = kBlockSize / 8;

uint64_t splitmix64(uint64_t& state) {
    state += 0x9E3779B97F4A7C15ull;
    uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

}  // namespace

void coefficient_row(uint32_t file_id, uint32_t seed, uint32_t k, std::span<uint64_t> row) {
    const uint32_t words = (k + 63) / 64;
    std::fill(row.begin(), row.begin() + words, 0);
    if (seed < k) {
        row[seed / 64] = 1ull << (seed % 64);
        return;
    }
    uint64_t state = static_cast<uint64_t>(file_id) << 32 | seed;
    bool any = false;
    for (uint32_t w = 0; w < words; ++w) {
        uint64_t v = splitmix64(state);
        // Bits from column k on would select blocks that do not exist. For k = 70 the second word
        // keeps its low 6 bits.
        if (w == words - 1 && k % 64 != 0) v &= (1ull << (k % 64)) - 1;
        row[w] = v;
        any = any || v != 0;
    }
    // An all-zero row would carry no data, so it falls back to the single block seed % k.
    if (!any) {
        const uint32_t bit = seed % k;
        row[bit / 64] = 1ull << (bit % 64);
    }
}

void fountain_block(std::span<const uint8_t> container, uint32_t file_id, uint32_t seed,
                    std::span<uint8_t, kBlockSize> out) {
    const uint32_t k = block_count(static_cast<uint32_t>(container.size()));
    std::fill(out.begin(), out.end(), 0);
    auto add_block = [&](uint32_t b) {
        const size_t start = static_cast<size_t>(b) * kBlockSize;
        // A short last block leaves the rest of out untouched, which acts as its zero padding: 300
        // bytes give K = 3 and a last block of 44 bytes.
        const size_t len = std::min(kBlockSize, container.size() - start);
        for (size_t i = 0; i < len; ++i) out[i] ^= container[start + i];
    };
    if (seed < k) {
        add_block(seed);
        return;
    }
    std::vector<uint64_t> row((k + 63) / 64);
    coefficient_row(file_id, seed, k, row);
    for (uint32_t w = 0; w < row.size(); ++w) {
        uint64_t v = row[w];
        while (v != 0) {
            add_block(w * 64 + static_cast<uint32_t>(std::countr_zero(v)));
            v &= v - 1;
        }
    }
}

FountainSolver::FountainSolver(uint32_t file_id, uint32_t k)
    : file_id_(file_id),
      k_(k),
      words_((k + 63) / 64),
      pivot_(k, -1),
      scratch_(words_ + kBlockWords) {}

bool FountainSolver::add(uint32_t seed, std::span<const uint8_t, kBlockSize> block) {
    if (complete()) return false;
    const uint32_t stride = words_ + kBlockWords;
    uint64_t* row = scratch_.data();
    coefficient_row(file_id_, seed, k_, std::span<uint64_t>(row, words_));
    std::memcpy(row + words_, block.data(), kBlockSize);
    for (uint32_t w = 0; w < words_; ++w) {
        // Each XOR with a pivot row clears the lowest set bit and can only change higher ones, so
        // the loop ends either at a column without a pivot or with an all-zero row, which means
        // the seed added nothing new.
        while (row[w] != 0) {
            const uint32_t col = w * 64 + static_cast<uint32_t>(std::countr_zero(row[w]));
            const int32_t p = pivot_[col];
            if (p < 0) {
                pivot_[col] = static_cast<int32_t>(rank_);
                // Asks for doubled room, from 16 rows up but not beyond K, since no more than K
                // rows are ever stored.
                if (rows_.size() + stride > rows_.capacity()) {
                    const size_t want =
                        std::min<size_t>(k_, std::max<size_t>(16, 2 * static_cast<size_t>(rank_)));
                    rows_.reserve(want * stride);
                }
                rows_.insert(rows_.end(), row, row + stride);
                ++rank_;
                return true;
            }
            // A pivot row has no bits below its pivot column.
            const uint64_t* src = rows_.data() + static_cast<size_t>(p) * stride;
            for (uint32_t i = w; i < stride; ++i) row[i] ^= src[i];
        }
    }
    return false;
}

std::vector<uint8_t> FountainSolver::solve() {
    const uint32_t stride = words_ + kBlockWords;
    // The last column goes first because a row has bits only from its pivot upwards. If row 0
    // selects blocks 0 and 2, row 2 is finished by the time its block is XORed into row 0.
    for (uint32_t c = k_; c-- > 0;) {
        uint64_t* row = rows_.data() + static_cast<size_t>(pivot_[c]) * stride;
        // With its own pivot bit still set, the row would be XORed with itself below and its block
        // wiped to zero.
        row[c / 64] &= ~(1ull << (c % 64));
        for (uint32_t w = c / 64; w < words_; ++w) {
            while (row[w] != 0) {
                const uint32_t j = w * 64 + static_cast<uint32_t>(std::countr_zero(row[w]));
                row[w] &= row[w] - 1;
                // Row j is already reduced to its pivot alone: only its block remains.
                const uint64_t* src = rows_.data() + static_cast<size_t>(pivot_[j]) * stride;
                for (uint32_t i = 0; i < kBlockWords; ++i) row[words_ + i] ^= src[words_ + i];
            }
        }
    }
    std::vector<uint8_t> out(static_cast<size_t>(k_) * kBlockSize);
    for (uint32_t c = 0; c < k_; ++c)
        std::memcpy(out.data() + static_cast<size_t>(c) * kBlockSize,
                    rows_.data() + static_cast<size_t>(pivot_[c]) * stride + words_, kBlockSize);
    return out;
}

}  // namespace korvane::codec
