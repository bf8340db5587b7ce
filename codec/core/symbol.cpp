/*
 * Builds one cell map per density mode, stating what each cell of the symbol holds. Marks go down
 * first, then the two format strip copies, then pilots on cells still free, and what is left
 * carries data, so the order decides who gets a cell. The four maps are made together on first use
 * and then shared read-only. The other functions convert mode numbers, format words and colours,
 * or mask the frame bytes.
 */
#include "symbol.h"

#include <algorithm>

#include "packet.h"
#include "reed_solomon.h"

namespace korvane::codec {
namespace {

constexpr int kCanvas = 640;

struct ModeShape {
    Mode mode;
    int cols, rows, bits, packets;
};

// Entries must stand in the order of the Mode codes, because layout() uses the code as the index.
constexpr ModeShape kShapes[kModeCount] = {
    {Mode::k4C, 84, 84, 2, 8},
    {Mode::kBU, 102, 88, 3, 16},
    {Mode::kBM, 112, 78, 3, 16},
    {Mode::kB, 96, 96, 3, 16},
};

// Draws a square mark of concentric one-cell rings centred on (cx, cy): `size` 7 gives a
// finder (white, black, white 3x3 core), 5 the alignment mark (white, black, white).
void place_mark(Layout& l, int cx, int cy, int size) {
    const int half = size / 2;
    for (int dy = -half - 1; dy <= half + 1; ++dy) {
        for (int dx = -half - 1; dx <= half + 1; ++dx) {
            const int x = cx + dx, y = cy + dy;
            if (x < 0 || y < 0 || x >= l.cols || y >= l.rows) continue;
            const int ring = std::max(std::abs(dx), std::abs(dy));
            uint8_t colour = 0;  // separator and black ring
            if (ring <= half) {
                const int from_edge = half - ring;
                if (size == 7)
                    colour = (from_edge == 0 || ring <= 1) ? 7 : 0;
                else
                    colour = (from_edge % 2 == 0) ? 7 : 0;
            }
            const int cell = y * l.cols + x;
            l.kind[cell] = CellKind::kFixed;
            l.fixed[cell] = colour;
        }
    }
}

Layout build(const ModeShape& s) {
    Layout l;
    l.mode = s.mode;
    l.cols = s.cols;
    l.rows = s.rows;
    l.bits_per_cell = s.bits;
    l.packets = s.packets;
    // Largest whole number of pixels per cell that fits the longer side: 96 cells plus 4 quiet
    // ones give 640 / 100 = 6, a 600 pixel raster.
    l.pitch = kCanvas / (std::max(s.cols, s.rows) + 2 * kQuietCells);
    const int cells = s.cols * s.rows;
    l.kind.assign(cells, CellKind::kData);
    l.fixed.assign(cells, 0);
    place_mark(l, 3, 3, 7);
    place_mark(l, s.cols - 4, 3, 7);
    place_mark(l, 3, s.rows - 4, 7);
    place_mark(l, s.cols - 4, s.rows - 4, 5);
    for (int b = 0; b < kFormatBits; ++b) {
        // Copy 0 runs along row 8 and copy 1 down column 8 from row 9, so they share no cell and
        // miss the finder's separator, which ends at 7.
        l.format_cells[0][b] = 8 * s.cols + b;
        l.format_cells[1][b] = (9 + b) * s.cols + 8;
    }
    for (const auto& copy : l.format_cells)
        for (int cell : copy) l.kind[cell] = CellKind::kFormat;
    l.pilot_cols = (s.cols - kPilotOffset + kPilotStep - 1) / kPilotStep;
    l.pilot_rows = (s.rows - kPilotOffset + kPilotStep - 1) / kPilotStep;
    for (int i = 0; i < l.pilot_rows; ++i) {
        for (int j = 0; j < l.pilot_cols; ++j) {
            const int cell =
                (kPilotOffset + i * kPilotStep) * s.cols + kPilotOffset + j * kPilotStep;
            // Grid points under a mark get no pilot, so the list can be shorter than pilot_rows *
            // pilot_cols; i and j keep the true grid place.
            if (l.kind[cell] != CellKind::kData) continue;
            l.kind[cell] = CellKind::kPilot;
            l.pilots.push_back({cell, i, j, static_cast<uint8_t>((i + j) % (1 << s.bits))});
        }
    }
    for (int c = 0; c < cells; ++c)
        if (l.kind[c] == CellKind::kData) l.data_cells.push_back(c);
    const int bytes = static_cast<int>(l.data_cells.size()) * s.bits / 8;
    // Rounds down, so some data cells at the end may carry no codeword byte.
    l.codeword_length = std::min(kRsMaxLength, bytes / s.packets);
    return l;
}

const std::array<Layout, kModeCount>& layouts() {
    static const std::array<Layout, kModeCount> all = {build(kShapes[0]), build(kShapes[1]),
                                                       build(kShapes[2]), build(kShapes[3])};
    return all;
}

}  // namespace

Mode mode_from_number(int number) {
    switch (number) {
        case 4:
            return Mode::k4C;
        case 66:
            return Mode::kBU;
        case 67:
            return Mode::kBM;
        default:
            return Mode::kB;
    }
}

int mode_number(Mode mode) {
    switch (mode) {
        case Mode::k4C:
            return 4;
        case Mode::kBU:
            return 66;
        case Mode::kBM:
            return 67;
        case Mode::kB:
            return 68;
    }
    return 68;
}

const Layout& layout(Mode mode) { return layouts()[static_cast<int>(mode)]; }

uint8_t colour_channels(int bits, int index) {
    if (bits == 3) return static_cast<uint8_t>(index & 7);
    const bool red = (index & 2) != 0, cyan = (index & 1) != 0;
    return static_cast<uint8_t>((red ? 4 : 0) | (cyan ? 3 : 0));
}

uint16_t format_word(Mode mode) {
    // BCH(15,5), generator x^10+x^8+x^5+x^4+x^2+x+1, then the fixed mask.
    const uint32_t data = static_cast<uint32_t>(mode) << 3;  // mode, version 0, reserved 0
    // Long division leaves the ten check bits in rem. For kBU, data is 8, rem goes 0x2000, 0x09B8,
    // 0x03D6, and the masked word is 0x77C4.
    uint32_t rem = data << 10;
    for (int bit = 14; bit >= 10; --bit)
        if (rem & (1u << bit)) rem ^= 0x537u << (bit - 10);
    return static_cast<uint16_t>(((data << 10) | rem) ^ 0x5412);
}

// Applying it twice restores the bytes. The keystream restarts at each call, so both directions
// must pass the frame from its first byte.
void whiten(std::span<uint8_t> bytes) {
    uint32_t state = 0x6B6F7276u;  // xorshift32; any fixed non-zero start works
    for (auto& b : bytes) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        b ^= static_cast<uint8_t>(state >> 24);
    }
}

}  // namespace korvane::codec
