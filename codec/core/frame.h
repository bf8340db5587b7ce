// One frame's content: the packets it carries, Reed-Solomon protected, interleaved,
// whitened and spread over the data cells; and the RGBA raster the sender draws.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "symbol.h"

namespace korvane::codec {

// Colour index of every data cell (in data-cell order) for `packets`, which holds
// layout.packets packets of 149 bytes back to back.
std::vector<uint8_t> encode_frame_cells(const Layout& layout, std::span<const uint8_t> packets);

// Draws the symbol with the given data-cell colours into `rgba`, resized to
// raster_width() x raster_height() x 4 bytes.
void render_raster(const Layout& layout, std::span<const uint8_t> data_colours,
                   std::vector<uint8_t>& rgba);

// Byte i of codeword c sits at frame byte i * packets + c.
inline int interleaved_index(const Layout& layout, int codeword, int i) {
    return i * layout.packets + codeword;
}

}  // namespace korvane::codec
