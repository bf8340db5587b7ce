// Geometry of the barcode symbol in each density mode: which cell is a finder, the
// alignment mark, the format strip, a pilot or data, and how frame bytes map to cells.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace korvane::codec {

// The format strip's 2-bit mode code.
enum class Mode : uint8_t { k4C = 0, kBU = 1, kBM = 2, kB = 3 };

inline constexpr int kModeCount = 4;

// Maps the page's mode number (68 B, 67 BM, 66 BU, 4 4C) to a mode; anything else is B.
Mode mode_from_number(int number);
int mode_number(Mode mode);

enum class CellKind : uint8_t { kFixed, kFormat, kPilot, kData };

inline constexpr int kQuietCells = 2;
inline constexpr int kPilotStep = 6;
inline constexpr int kPilotOffset = 3;
inline constexpr int kFormatBits = 15;

struct Pilot {
    int cell;  // row * cols + col
    int i, j;  // index in the pilot grid
    uint8_t colour;
};

struct Layout {
    Mode mode;
    int cols, rows;
    int bits_per_cell;            // 3 (eight colours) or 2 (four colours)
    int packets;                  // RS codewords, one packet each, per frame
    int codeword_length;          // n of each codeword; parity = n - 149
    int pitch;                    // pixels per cell in the rendered raster
    int pilot_cols, pilot_rows;   // size of the pilot grid
    std::vector<CellKind> kind;   // per cell, row-major
    std::vector<uint8_t> fixed;   // colour of kFixed cells (0 black, 7 white)
    std::vector<int> data_cells;  // row-major order
    std::vector<Pilot> pilots;
    std::array<std::array<int, kFormatBits>, 2> format_cells;  // most significant bit first

    int palette_size() const { return 1 << bits_per_cell; }
    int frame_bytes() const { return packets * codeword_length; }
    int raster_width() const { return (cols + 2 * kQuietCells) * pitch; }
    int raster_height() const { return (rows + 2 * kQuietCells) * pitch; }
};

// The layout of `mode`, built once.
const Layout& layout(Mode mode);

// Red, green and blue on/off of palette colour `index` in a palette of `bits` bits per
// cell, as bit 2, 1, 0 of the result. Four colours are black, cyan, red and white.
uint8_t colour_channels(int bits, int index);

// The 15-bit masked format word of `mode`.
uint16_t format_word(Mode mode);

// Keystream XORed over the frame bytes so that no content, not even long zero runs,
// draws large flat areas or shapes that look like marks.
void whiten(std::span<uint8_t> bytes);

}  // namespace korvane::codec
