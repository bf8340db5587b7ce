// codec_y4m: writes a Y4M video of a file's barcode as a camera would see it, for the
// browser's fake camera: each frame warped with a slight tilt into a 1280 x 720 scene,
// 4:2:0, 24 pictures a second with every barcode frame shown twice.
//   codec_y4m <input file> <output.y4m> [mode number] [barcode frames]
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

#include "core/transmitter.h"
#include "tools/distortion.h"

namespace {

using namespace korvane::codec;

// BT.601 full-range planes, as the C420jpeg colour space expects.
void write_frame(std::FILE* out, const tools::Image& img) {
    const int w = img.w, h = img.h;
    // The luma plane keeps one byte per pixel and each chroma plane one per 2 x 2 block. At 1280 x
    // 720 that is 921600 + 230400 + 230400 bytes a picture.
    std::vector<uint8_t> y(static_cast<size_t>(w) * h), u(static_cast<size_t>(w / 2) * (h / 2)),
        v(u.size());
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            const uint8_t* p = img.px.data() + (static_cast<size_t>(r) * w + c) * 4;
            // The three weights add up to 1, so white gives about 255.5 before truncation and
            // still fits a byte; no clamp is needed. The 0.5 turns truncation into rounding.
            y[static_cast<size_t>(r) * w + c] =
                static_cast<uint8_t>(0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2] + 0.5);
        }
    for (int r = 0; r < h / 2; ++r)
        for (int c = 0; c < w / 2; ++c) {
            double cb = 0, cr = 0;
            // k walks the 2 x 2 block: k / 2 is the row offset and k % 2 the column offset, so k =
            // 3 reads the lower right pixel.
            for (int k = 0; k < 4; ++k) {
                const uint8_t* p =
                    img.px.data() + (static_cast<size_t>(2 * r + k / 2) * w + 2 * c + k % 2) * 4;
                cb += 128 - 0.168736 * p[0] - 0.331264 * p[1] + 0.5 * p[2];
                cr += 128 + 0.5 * p[0] - 0.418688 * p[1] - 0.081312 * p[2];
            }
            // Dividing by 4 averages the block. The clamp matters at the extremes: pure blue gives
            // 128 + 127.5 + 0.5 = 256, which would wrap to 0 in a byte.
            u[static_cast<size_t>(r) * (w / 2) + c] =
                static_cast<uint8_t>(std::min(255.0, std::max(0.0, cb / 4 + 0.5)));
            v[static_cast<size_t>(r) * (w / 2) + c] =
                static_cast<uint8_t>(std::min(255.0, std::max(0.0, cr / 4 + 0.5)));
        }
    std::fputs("FRAME\n", out);
    std::fwrite(y.data(), 1, y.size(), out);
    std::fwrite(u.data(), 1, u.size(), out);
    std::fwrite(v.data(), 1, v.size(), out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr,
                     "usage: codec_y4m <input file> <output.y4m> [mode number] [barcode frames]\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read the input file\n");
        return 1;
    }
    const std::vector<uint8_t> body((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    const int mode = argc > 3 ? std::atoi(argv[3]) : 4;
    Transmitter tx;
    tx.configure(mode);
    const uint8_t name[] = {'v', 'a', 'u', 'l', 't', '.', 'k', 'o', 'r', 'v', 'a', 'n', 'e'};
    // The name is fixed, whatever the input file is called. append runs only if init succeeded.
    if (tx.init(name, -1) != 0 || tx.append(body) != 0) {
        std::fprintf(stderr, "the input file is larger than the barcode can carry\n");
        return 1;
    }
    const int pass = tx.finish();
    // By default the length follows the count finish returns: 10 gives 44 barcode frames, so 88
    // pictures or about 3.7 seconds.
    const int frames = argc > 4 ? std::atoi(argv[4]) : 2 * pass + 24;
    // The output is opened only once the input has been accepted, so a refused input leaves an
    // existing output file untouched.
    std::FILE* out = std::fopen(argv[2], "wb");
    if (!out) {
        std::fprintf(stderr, "cannot write the output file\n");
        return 1;
    }
    constexpr int kW = 1280, kH = 720;
    std::fprintf(out, "YUV4MPEG2 W%d H%d F24:1 Ip A1:1 C420jpeg\n", kW, kH);
    // The fixed seed gives the same background on every run, and one scene serves all pictures.
    std::mt19937 rng(1);
    const tools::Image scene = tools::clutter(kW, kH, rng);
    // next_frame runs after the body, so the frame that finish left current is written first.
    for (int f = 0; f < frames; ++f, tx.next_frame()) {
        const tools::Image raster = tools::raster_of(tx);
        // The symbol fills about 60 % of the picture height, its right side slightly nearer.
        const double h = 0.6 * kH, w = h * raster.w / raster.h, x0 = (kW - w) / 2,
                     y0 = (kH - h) / 2;
        // Corners run top left, top right, bottom left, bottom right, and src must keep that
        // order. With h = 432 and y0 = 144, the right edge spans 126.72 to 593.28, which is 8 %
        // taller than the left.
        const std::array<Point, 4> dst = {Point{x0, y0}, Point{x0 + w, y0 - 0.04 * h},
                                          Point{x0, y0 + h}, Point{x0 + w, y0 + 1.04 * h}};
        const std::array<Point, 4> src = {Point{0, 0}, Point{double(raster.w), 0},
                                          Point{0, double(raster.h)},
                                          Point{double(raster.w), double(raster.h)}};
        const auto m = Homography::from_points(dst, src);
        tools::Image pic = tools::warp(raster, *m, kW, kH, &scene, 2);
        tools::blur(pic, 0.7);
        write_frame(out, pic);
        write_frame(out, pic);
    }
    // Closing flushes buffered data, so a write that fails this late still gives exit code 1.
    return std::fclose(out) == 0 ? 0 : 1;
}
