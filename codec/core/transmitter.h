// The sending side: collects a file, wraps it in the container, and turns it into an
// endless sequence of frames, each carrying the next fountain seeds of the file.
// Single-threaded; one instance backs the page's encoder entry points.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "symbol.h"

namespace korvane::codec {

class Transmitter {
  public:
    // Sets the density mode of the following frames from the page's mode number. The
    // shown file stays and carries on with its seed sequence.
    void configure(int mode_number);

    // Starts collecting a new file; the shown file keeps animating. Returns 0, or -1 when
    // the name is over 255 bytes, not valid UTF-8 or holds NUL, or `encode_id` is not -1,
    // 0 or 1...0x7FFFFFFE.
    int init(std::span<const uint8_t> name, int32_t encode_id);

    // Appends bytes to the file being collected. Returns 0, or -1 when no file is being
    // collected or the total would pass MAX_FILE (which drops the collected file).
    int append(std::span<const uint8_t> bytes);

    // Finishes the collected file and shows it from frame 0. Returns the number of frames
    // of one systematic pass (>= 1), or -1 when no file is being collected.
    int finish();

    // The RGBA raster of the current frame, or nothing before the first file. The same
    // frame index always gives the same raster.
    const std::vector<uint8_t>* render();
    int raster_width() const { return layout(mode_).raster_width(); }
    int raster_height() const { return layout(mode_).raster_height(); }

    // Advances to the next frame; returns its index, which wraps from 2^31 - 1 to 0.
    int32_t next_frame();

    Mode mode() const { return mode_; }
    uint32_t file_id() const { return shown_id_; }
    // The packets (149 bytes each, back to back) the current frame carries.
    std::vector<uint8_t> current_packets() const;

  private:
    Mode mode_ = Mode::kB;
    // File being collected.
    bool collecting_ = false;
    std::vector<uint8_t> name_;
    std::vector<uint8_t> body_;
    int32_t requested_id_ = 0;
    // File being shown.
    std::vector<uint8_t> container_;
    uint32_t shown_id_ = 0;
    uint32_t first_seed_ = 0;  // seed of the current frame's first packet
    int32_t frame_ = 0;
    // Raster cache for (first_seed_, mode_).
    bool cached_ = false;
    uint32_t cached_seed_ = 0;
    Mode cached_mode_ = Mode::kB;
    std::vector<uint8_t> raster_;
};

}  // namespace korvane::codec
