// The receiving side's per-frame work: find the symbol in an RGBA picture, read its
// format strip, calibrate the colours from the pilots, sample the cells and return the
// packets whose Reed-Solomon codeword and CRC-32 check. Stateless and allocation-bounded
// by the image size; the same code runs natively and in WebAssembly.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

namespace korvane::codec {

inline constexpr int kMinImageSide = 16;
inline constexpr int kMaxImageSide = 4096;
inline constexpr int kMaxPacketsPerFrame = 16;

// A rectangle of pixels, [x0, x1) x [y0, y1).
struct Box {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

struct ScanInfo {
    bool found = false;  // a symbol's format strip was read
    int mode_number = 0;
    int codewords_failed = 0;
    Box box;                 // where the symbol read lies, quiet zone included (packets read)
    bool from_crop = false;  // read in the crop around the previous picture's symbol
};

// Decodes one w x h RGBA picture (w, h in 16...4096). `mode_hint` (0 or a mode number)
// only orders the attempts. Writes the checked packets, 149 bytes each, back to back,
// into `out` (at most its size, at most 16 packets) and returns the bytes written; 0 when
// no symbol or no packet was found. Keeps nothing from one call to the next.
int scan_frame(const uint8_t* rgba, int w, int h, int mode_hint, std::span<uint8_t> out,
               ScanInfo* info = nullptr);

// scan_frame for a stream of pictures: it keeps its working storage, and where the last
// picture of the same size showed the symbol, it first reads only a crop around that place
// (a margin of a quarter of the symbol's size), then the whole picture when the crop reads
// no packet. What it returns never depends on the crop beyond which packets are read: every
// packet is checked as in scan_frame.
class FrameScanner {
  public:
    FrameScanner();
    ~FrameScanner();
    FrameScanner(const FrameScanner&) = delete;
    FrameScanner& operator=(const FrameScanner&) = delete;

    int scan(const uint8_t* rgba, int w, int h, int mode_hint, std::span<uint8_t> out,
             ScanInfo* info = nullptr);
    // Drops the place of the last symbol: the next picture is read whole.
    void forget();

  private:
    struct Impl;
    int scan_region(const uint8_t* rgba, int w, Box region, int mode_hint,
                    std::span<uint8_t> out, ScanInfo& info);

    std::unique_ptr<Impl> impl_;
    std::optional<Box> last_;
    int last_w_ = 0, last_h_ = 0;
};

}  // namespace korvane::codec
