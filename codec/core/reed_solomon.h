// Reed-Solomon codes over GF(256) (primitive polynomial 0x11D, first consecutive root
// alpha^0) with error and erasure decoding. One codeword carries one packet of a frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace korvane::codec {

// Largest codeword length the field allows.
inline constexpr int kRsMaxLength = 255;

// Writes the n - k parity bytes of `message` (k bytes) to `parity`, so that message
// followed by parity is a systematic codeword of length n. Requires 0 < k < n <= 255.
void rs_encode(std::span<const uint8_t> message, std::span<uint8_t> parity);

// Corrects `codeword` (n bytes, message first) in place. `erasures` lists byte positions
// known to be unreliable. Recovers whenever 2 * errors + erasures <= parity length.
// Returns the number of corrected bytes, or -1 when the word cannot be decoded; on -1
// the codeword is left unchanged.
int rs_decode(std::span<uint8_t> codeword, int parity_len, std::span<const int> erasures);

}  // namespace korvane::codec
