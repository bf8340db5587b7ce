// The receiving side's per-frame work: find the symbol in an RGBA picture, read its
// format strip, calibrate the colours from the pilots, sample the cells and return the
// packets whose Reed-Solomon codeword and CRC-32 check. Stateless and allocation-bounded
// by the image size; the same code runs natively and in WebAssembly.
#pragma once

#include <cstdint>
#include <span>

namespace korvane::codec {

inline constexpr int kMinImageSide = 16;
inline constexpr int kMaxImageSide = 4096;
inline constexpr int kMaxPacketsPerFrame = 16;

struct ScanInfo {
    bool found = false;  // a symbol's format strip was read
    int mode_number = 0;
    int codewords_failed = 0;
};

// Decodes one w x h RGBA picture (w, h in 16...4096). `mode_hint` (0 or a mode number)
// only orders the attempts. Writes the checked packets, 149 bytes each, back to back,
// into `out` (at most its size, at most 8 packets) and returns the bytes written; 0 when
// no symbol or no packet was found.
int scan_frame(const uint8_t* rgba, int w, int h, int mode_hint, std::span<uint8_t> out,
               ScanInfo* info = nullptr);

}  // namespace korvane::codec
