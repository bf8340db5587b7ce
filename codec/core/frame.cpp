/*
 * Turns packets into the colours of the data cells, then paints the whole symbol as RGBA pixels.
 * encode_frame_cells extends each packet with parity into a codeword, interleaves the codewords,
 * whitens the frame and cuts it into one group of bits per cell. render_raster takes those colours
 * and adds the fixed, pilot and format cells, so both calls need the same layout.
 */
#include "frame.h"

#include <cstring>

#include "packet.h"
#include "reed_solomon.h"

namespace korvane::codec {

std::vector<uint8_t> encode_frame_cells(const Layout& layout, std::span<const uint8_t> packets) {
    const int n = layout.codeword_length;
    // Rounded up to whole bytes: 1001 cells of 3 bits hold 3003 bits, so 376 bytes, and the last 5
    // bits are not sent.
    const size_t capacity =
        (layout.data_cells.size() * static_cast<size_t>(layout.bits_per_cell) + 7) / 8;
    std::vector<uint8_t> bytes(capacity, 0);
    std::vector<uint8_t> word(static_cast<size_t>(n));
    for (int c = 0; c < layout.packets; ++c) {
        std::memcpy(word.data(), packets.data() + static_cast<size_t>(c) * kPacketSize,
                    kPacketSize);
        rs_encode(
            std::span<const uint8_t>(word.data(), kPacketSize),
            std::span<uint8_t>(word.data() + kPacketSize, static_cast<size_t>(n) - kPacketSize));
        // Neighbouring frame bytes come from different codewords, which spreads local damage among
        // them. With 4 packets, frame bytes 0 to 3 are byte 0 of codewords 0 to 3.
        for (int i = 0; i < n; ++i)
            bytes[static_cast<size_t>(interleaved_index(layout, c, i))] =
                word[static_cast<size_t>(i)];
    }
    whiten(bytes);
    std::vector<uint8_t> colours(layout.data_cells.size());
    const int bits = layout.bits_per_cell;
    size_t bit = 0;
    for (auto& colour : colours) {
        int v = 0;
        // Bits are taken from the top of each byte, and a cell may straddle two: at 3 bits per
        // cell, the third cell takes the last two bits of byte 0 and the first of byte 1.
        for (int k = 0; k < bits; ++k, ++bit) v = v << 1 | ((bytes[bit / 8] >> (7 - bit % 8)) & 1);
        colour = static_cast<uint8_t>(v);
    }
    return colours;
}

void render_raster(const Layout& layout, std::span<const uint8_t> data_colours,
                   std::vector<uint8_t>& rgba) {
    const int w = layout.raster_width(), h = layout.raster_height(), p = layout.pitch;
    rgba.assign(static_cast<size_t>(w) * h * 4, 0);
    // Starting from opaque black means that the quiet margin and cells with channels 0 need no
    // painting.
    for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
    std::vector<uint8_t> channels(static_cast<size_t>(layout.cols) * layout.rows, 0);
    for (size_t c = 0; c < channels.size(); ++c)
        if (layout.kind[c] == CellKind::kFixed) channels[c] = layout.fixed[c];
    for (const auto& pilot : layout.pilots)
        channels[static_cast<size_t>(pilot.cell)] =
            colour_channels(layout.bits_per_cell, pilot.colour);
    for (size_t d = 0; d < layout.data_cells.size(); ++d)
        channels[static_cast<size_t>(layout.data_cells[d])] =
            colour_channels(layout.bits_per_cell, data_colours[d]);
    const uint16_t format = format_word(layout.mode);
    // Each copy holds the word with its highest bit first, in pure white or black whatever the
    // number of bits per cell.
    for (const auto& copy : layout.format_cells)
        for (int b = 0; b < kFormatBits; ++b)
            channels[static_cast<size_t>(copy[b])] =
                ((format >> (kFormatBits - 1 - b)) & 1) ? 7 : 0;
    for (int r = 0; r < layout.rows; ++r) {
        for (int c = 0; c < layout.cols; ++c) {
            const uint8_t ch = channels[static_cast<size_t>(r) * layout.cols + c];
            if (ch == 0) continue;
            const uint8_t red = (ch & 4) ? 255 : 0, green = (ch & 2) ? 255 : 0,
                          blue = (ch & 1) ? 255 : 0;
            for (int y = 0; y < p; ++y) {
                uint8_t* px = rgba.data() + ((static_cast<size_t>(r + kQuietCells) * p + y) * w +
                                             static_cast<size_t>(c + kQuietCells) * p) *
                                                4;
                for (int x = 0; x < p; ++x, px += 4) {
                    px[0] = red;
                    px[1] = green;
                    px[2] = blue;
                }
            }
        }
    }
}

}  // namespace korvane::codec
