/*
 * Makes degraded pictures from a transmitter's raster, imitating rescaling, screen grabs and
 * camera shots. distort picks a chain of steps by profile; the geometric steps return a new Image,
 * while the colour, blur, noise and compression steps change one in place. Geometry works
 * backwards: for each output pixel it finds the source position and samples there. Pixels are four
 * bytes, rows back to back, and the filters work on the first three. Randomness comes from the
 * caller's generator, so adding or moving a draw changes everything drawn after it.
 */
#include "tools/distortion.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace korvane::codec::tools {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Rounds before clamping, so 254.6 becomes 255 and negative results become 0 instead of wrapping.
uint8_t clamp8(double v) { return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

double uniform(std::mt19937& rng, double lo, double hi) {
    return std::uniform_real_distribution<double>(lo, hi)(rng);
}

// Bilinear sample added onto acc, which the caller must zero first; this lets warp sum several
// samples. Coordinates count from the picture's corner, so the centre of pixel 0 is at 0.5.
// Positions beyond the edge read the edge pixels.
void sample(const Image& src, double x, double y, double* acc) {
    // The limit of 1.001 below the size keeps x0 and y0 at most size - 2, so the right and lower
    // neighbours exist. It needs a source at least 2 pixels wide and high.
    const double fx = std::clamp(x - 0.5, 0.0, src.w - 1.001),
                 fy = std::clamp(y - 0.5, 0.0, src.h - 1.001);
    const int x0 = static_cast<int>(fx), y0 = static_cast<int>(fy);
    const double ax = fx - x0, ay = fy - y0;
    const uint8_t* a = src.px.data() + (static_cast<size_t>(y0) * src.w + x0) * 4;
    const uint8_t* b = a + 4;
    const uint8_t* c = a + static_cast<size_t>(src.w) * 4;
    const uint8_t* d = c + 4;
    for (int k = 0; k < 3; ++k)
        acc[k] += (a[k] * (1 - ax) + b[k] * ax) * (1 - ay) + (c[k] * (1 - ax) + d[k] * ax) * ay;
}

// JPEG's luminance and chrominance tables (ITU-T T.81 Annex K).
constexpr int kLumaQ[64] = {16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
                            14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
                            18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
                            49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
constexpr int kChromaQ[64] = {17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99,
                              24, 26, 56, 99, 99, 99, 99, 99, 47, 66, 99, 99, 99, 99, 99, 99,
                              99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
                              99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};

// Applies JPEG's loss to one plane without producing a JPEG stream: each 8x8 block is transformed,
// its coefficients rounded to multiples of the table's steps, and transformed back. Quality must
// be above 0, as it divides below 50.
void quantise_plane(std::vector<double>& plane, int w, int h, const int* table, int quality) {
    // Quality 60 gives scale 80, so the first luma step of 16 becomes floor(1330 / 100) = 13. The
    // lower clamp to 1 keeps the later division by q valid even at quality 100, where scale is 0.
    const double scale = quality < 50 ? 5000.0 / quality : 200.0 - 2.0 * quality;
    double q[64];
    for (int i = 0; i < 64; ++i)
        q[i] = std::clamp(std::floor((table[i] * scale + 50) / 100), 1.0, 255.0);
    // First index is the frequency, second the position. The rows are orthonormal, so the same
    // table serves the forward and the inverse transform with no extra scaling.
    static double basis[8][8];
    static bool ready = false;
    if (!ready) {
        for (int u = 0; u < 8; ++u)
            for (int x = 0; x < 8; ++x)
                basis[u][x] =
                    (u == 0 ? std::sqrt(0.125) : 0.5) * std::cos((2 * x + 1) * u * kPi / 16);
        ready = true;
    }
    // Only whole blocks are processed; a strip narrower than 8 at the right or bottom keeps its
    // values.
    for (int by = 0; by + 8 <= h; by += 8)
        for (int bx = 0; bx + 8 <= w; bx += 8) {
            double blk[8][8], tmp[8][8], coef[8][8];
            // Centres the values on zero; neutral chroma, stored as 128, becomes 0 and survives
            // quantising unchanged.
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x)
                    blk[y][x] = plane[static_cast<size_t>(by + y) * w + bx + x] - 128;
            for (int y = 0; y < 8; ++y)
                for (int u = 0; u < 8; ++u) {
                    double s = 0;
                    for (int x = 0; x < 8; ++x) s += basis[u][x] * blk[y][x];
                    tmp[y][u] = s;
                }
            for (int v = 0; v < 8; ++v)
                for (int u = 0; u < 8; ++u) {
                    double s = 0;
                    for (int y = 0; y < 8; ++y) s += basis[v][y] * tmp[y][u];
                    // The loss happens here. A flat block 10 above mid-grey has a first
                    // coefficient of 80; with step 13 it rounds to 6 * 13 = 78, which comes back
                    // as 9.75.
                    coef[v][u] = std::round(s / q[v * 8 + u]) * q[v * 8 + u];
                }
            for (int y = 0; y < 8; ++y)
                for (int u = 0; u < 8; ++u) {
                    double s = 0;
                    for (int v = 0; v < 8; ++v) s += basis[v][y] * coef[v][u];
                    tmp[y][u] = s;
                }
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x) {
                    double s = 0;
                    for (int u = 0; u < 8; ++u) s += basis[u][x] * tmp[y][u];
                    plane[static_cast<size_t>(by + y) * w + bx + x] =
                        std::clamp(s + 128, 0.0, 255.0);
                }
        }
}

struct Planes {
    int w, h, cw, ch;
    std::vector<double> y, cb, cr;  // chroma at half resolution
};

Planes to_ycc(const Image& img) {
    // Chroma sizes round up, so an odd last column or row still has a chroma sample of its own.
    Planes p{img.w, img.h, (img.w + 1) / 2, (img.h + 1) / 2, {}, {}, {}};
    p.y.resize(static_cast<size_t>(img.w) * img.h);
    p.cb.assign(static_cast<size_t>(p.cw) * p.ch, 0);
    p.cr.assign(p.cb.size(), 0);
    std::vector<int> n(p.cb.size(), 0);
    for (int y = 0; y < img.h; ++y)
        for (int x = 0; x < img.w; ++x) {
            const uint8_t* s = img.px.data() + (static_cast<size_t>(y) * img.w + x) * 4;
            const double r = s[0], g = s[1], b = s[2];
            p.y[static_cast<size_t>(y) * img.w + x] = 0.299 * r + 0.587 * g + 0.114 * b;
            const size_t c = static_cast<size_t>(y / 2) * p.cw + x / 2;
            p.cb[c] += 128 - 0.168736 * r - 0.331264 * g + 0.5 * b;
            p.cr[c] += 128 + 0.5 * r - 0.418688 * g - 0.081312 * b;
            // Counts the pixels added to each chroma sample: 4 inside, 2 or 1 at an odd edge. It
            // is never 0, so the averaging below can divide by it.
            ++n[c];
        }
    for (size_t i = 0; i < n.size(); ++i) {
        p.cb[i] /= n[i];
        p.cr[i] /= n[i];
    }
    return p;
}

// Writes p back into img, which must have the size p was made from. The fourth byte of each pixel
// stays as it was.
void from_ycc(const Planes& p, Image& img) {
    for (int y = 0; y < img.h; ++y)
        for (int x = 0; x < img.w; ++x) {
            // Chroma upsampled bilinearly, as decoders do.
            const double fx = std::clamp((x - 0.5) / 2.0, 0.0, p.cw - 1.0),
                         fy = std::clamp((y - 0.5) / 2.0, 0.0, p.ch - 1.0);
            // Chroma samples sit between pairs of pixels, hence the half pixel shift above: pixel
            // 1 lands at 0.25 and takes three quarters of sample 0 and one quarter of sample 1.
            // Pixel 0 would land at -0.25 and is clamped.
            const int x0 = static_cast<int>(fx), y0 = static_cast<int>(fy);
            const int x1 = std::min(x0 + 1, p.cw - 1), y1 = std::min(y0 + 1, p.ch - 1);
            const double ax = fx - x0, ay = fy - y0;
            auto at = [&](const std::vector<double>& c) {
                return (c[static_cast<size_t>(y0) * p.cw + x0] * (1 - ax) +
                        c[static_cast<size_t>(y0) * p.cw + x1] * ax) *
                           (1 - ay) +
                       (c[static_cast<size_t>(y1) * p.cw + x0] * (1 - ax) +
                        c[static_cast<size_t>(y1) * p.cw + x1] * ax) *
                           ay;
            };
            const double yy = p.y[static_cast<size_t>(y) * img.w + x], cb = at(p.cb) - 128,
                         cr = at(p.cr) - 128;
            uint8_t* d = img.px.data() + (static_cast<size_t>(y) * img.w + x) * 4;
            d[0] = clamp8(yy + 1.402 * cr);
            d[1] = clamp8(yy - 0.344136 * cb - 0.714136 * cr);
            d[2] = clamp8(yy + 1.772 * cb);
        }
}

// Maps destination to source, the direction warp needs. When the destination corners allow no
// homography, it falls back to a map that takes the source corners to themselves.
Homography dst_to_src_map(const std::array<Point, 4>& src, const std::array<Point, 4>& dst) {
    const auto h = Homography::from_points(dst, src);
    return h ? *h : *Homography::from_points(src, src);
}

}  // namespace

// Copies the current frame's raster. The transmitter must already have finished a file, since
// render() returns null before that and the result is dereferenced unchecked.
Image raster_of(Transmitter& tx) {
    Image img;
    img.w = tx.raster_width();
    img.h = tx.raster_height();
    img.px = *tx.render();
    return img;
}

// Draws src through m onto a copy of the background, taking ss * ss samples per output pixel. m
// goes from output to source coordinates. A background must measure w x h, as its pixels are
// addressed with w.
Image warp(const Image& src, const Homography& m, int w, int h, const Image* background, int ss) {
    Image out = background ? *background : Image(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double acc[3] = {0, 0, 0};
            int inside = 0;
            for (int sy = 0; sy < ss; ++sy)
                for (int sx = 0; sx < ss; ++sx) {
                    const Point p = m.map(x + (sx + 0.5) / ss, y + (sy + 0.5) / ss);
                    if (p.x < 0 || p.y < 0 || p.x >= src.w || p.y >= src.h) continue;
                    sample(src, p.x, p.y, acc);
                    ++inside;
                }
            // A pixel with no sample inside the source keeps the background untouched.
            if (inside == 0) continue;
            uint8_t* d = out.px.data() + (static_cast<size_t>(y) * w + x) * 4;
            const int total = ss * ss;
            // Samples that missed the source count as background, which softens the outline: with
            // ss 2, three samples of 200 over a background of 100 give (600 + 100) / 4 = 175.
            for (int k = 0; k < 3; ++k) d[k] = clamp8((acc[k] + d[k] * (total - inside)) / total);
        }
    return out;
}

Image resize(const Image& src, int w, int h) {
    const std::array<Point, 4> s = {Point{0, 0}, Point{double(src.w), 0}, Point{0, double(src.h)},
                                    Point{double(src.w), double(src.h)}};
    const std::array<Point, 4> d = {Point{0, 0}, Point{double(w), 0}, Point{0, double(h)},
                                    Point{double(w), double(h)}};
    // Shrinking in either direction averages nine samples per pixel, so fine detail is not simply
    // skipped; pure enlargement needs only the one bilinear sample.
    const int ss = (w < src.w || h < src.h) ? 3 : 1;
    return warp(src, dst_to_src_map(s, d), w, h, nullptr, ss);
}

// Gaussian blur as two one-dimensional passes, across into tmp and then down back into img. Each
// pass reads one buffer and writes the other, so no pixel sees neighbours already blurred in that
// pass. Borders repeat the edge pixel.
void blur(Image& img, double sigma) {
    if (sigma <= 0) return;
    // Three sigmas hold nearly all the weight: sigma 1.5 gives radius 5 and 11 taps. Dividing by
    // the sum afterwards keeps flat areas at their brightness.
    const int r = static_cast<int>(std::ceil(3 * sigma));
    std::vector<double> k(static_cast<size_t>(2 * r + 1));
    double sum = 0;
    for (int i = -r; i <= r; ++i)
        sum += k[static_cast<size_t>(i + r)] = std::exp(-i * i / (2 * sigma * sigma));
    for (double& v : k) v /= sum;
    std::vector<uint8_t> tmp(img.px.size());
    for (int pass = 0; pass < 2; ++pass) {
        const std::vector<uint8_t>& in = pass == 0 ? img.px : tmp;
        std::vector<uint8_t>& out = pass == 0 ? tmp : img.px;
        for (int y = 0; y < img.h; ++y)
            for (int x = 0; x < img.w; ++x) {
                double acc[3] = {0, 0, 0};
                for (int i = -r; i <= r; ++i) {
                    const int sx = pass == 0 ? std::clamp(x + i, 0, img.w - 1) : x;
                    const int sy = pass == 1 ? std::clamp(y + i, 0, img.h - 1) : y;
                    const uint8_t* s = in.data() + (static_cast<size_t>(sy) * img.w + sx) * 4;
                    for (int c = 0; c < 3; ++c) acc[c] += k[static_cast<size_t>(i + r)] * s[c];
                }
                uint8_t* d = out.data() + (static_cast<size_t>(y) * img.w + x) * 4;
                for (int c = 0; c < 3; ++c) d[c] = clamp8(acc[c]);
                // tmp starts out as zeros, so the fourth byte has to be written; a blurred picture
                // therefore always ends up opaque.
                d[3] = 255;
            }
    }
}

// The round trip averages colour over 2x2 pixels and spreads it again, while brightness keeps its
// full resolution.
void chroma_420(Image& img) { from_ycc(to_ycc(img), img); }

void block_compress(Image& img, int quality) {
    Planes p = to_ycc(img);
    quantise_plane(p.y, p.w, p.h, kLumaQ, quality);
    quantise_plane(p.cb, p.cw, p.ch, kChromaQ, quality);
    quantise_plane(p.cr, p.cw, p.ch, kChromaQ, quality);
    from_ycc(p, img);
}

// Gamma comes first, then gain, then offset, with clipping at the end. Gamma leaves 0 and 255 in
// place and moves the middle, darker when above 1. With gamma 1, gain 1.2 and offset 20, a value
// of 128 becomes 173.6 and is stored as 174.
void colour_cast(Image& img, const double gain[3], const double offset[3], double gamma) {
    for (size_t i = 0; i < img.px.size(); i += 4)
        for (int c = 0; c < 3; ++c) {
            const double v = std::pow(img.px[i + c] / 255.0, gamma) * 255.0;
            img.px[i + c] = clamp8(v * gain[c] + offset[c]);
        }
}

void vignette(Image& img, double strength) {
    const double cx = img.w / 2.0, cy = img.h / 2.0, r2 = cx * cx + cy * cy;
    for (int y = 0; y < img.h; ++y)
        for (int x = 0; x < img.w; ++x) {
            // The falloff grows with the squared distance: 1 at the centre, 1 - strength at the
            // corner. In a square picture with strength 0.3, the middle of an edge gets 0.85.
            const double f = 1 - strength * ((x - cx) * (x - cx) + (y - cy) * (y - cy)) / r2;
            uint8_t* d = img.px.data() + (static_cast<size_t>(y) * img.w + x) * 4;
            for (int c = 0; c < 3; ++c) d[c] = clamp8(d[c] * f);
        }
}

void noise(Image& img, double sigma, std::mt19937& rng) {
    std::normal_distribution<double> n(0, sigma);
    // Each channel gets its own draw, so the noise is coloured and not just a change in
    // brightness.
    for (size_t i = 0; i < img.px.size(); i += 4)
        for (int c = 0; c < 3; ++c) img.px[i + c] = clamp8(img.px[i + c] + n(rng));
}

Image clutter(int w, int h, std::mt19937& rng) {
    Image img(w, h);
    // Clips the rectangle to the picture, so callers may pass boxes that start at or run past the
    // right or bottom edge.
    auto fill = [&](int x0, int y0, int x1, int y1, uint8_t r, uint8_t g, uint8_t b) {
        for (int y = std::max(0, y0); y < std::min(h, y1); ++y)
            for (int x = std::max(0, x0); x < std::min(w, x1); ++x) {
                uint8_t* d = img.px.data() + (static_cast<size_t>(y) * w + x) * 4;
                d[0] = r;
                d[1] = g;
                d[2] = b;
            }
    };
    std::uniform_int_distribution<int> c(0, 255), px(0, w), py(0, h), sz(4, 120);
    fill(0, 0, w, h, static_cast<uint8_t>(c(rng)), static_cast<uint8_t>(c(rng)),
         static_cast<uint8_t>(c(rng)));
    for (int i = 0; i < 40; ++i) {
        const int x = px(rng), y = py(rng);
        fill(x, y, x + sz(rng), y + sz(rng), static_cast<uint8_t>(c(rng)),
             static_cast<uint8_t>(c(rng)), static_cast<uint8_t>(c(rng)));
    }
    // Text-like rows of small dark blocks on a light band.
    for (int line = 0; line < 6; ++line) {
        const int y = py(rng), x0 = px(rng);
        fill(x0, y, x0 + 200, y + 14, 240, 240, 240);
        // Up to 39 blocks, 3 wide with gaps of 2, each drawn with a chance of 170 in 256, so the
        // gaps vary like those between words.
        for (int x = x0 + 2; x < x0 + 196; x += 5)
            if (c(rng) < 170) fill(x, y + 3, x + 3, y + 11, 20, 20, 20);
    }
    return img;
}

// Pictures that hold no symbol: kind 0 is random colour per pixel, kind 1 clutter under a grid of
// speckled blocks, and other values smooth colour waves with soft discs.
Image no_symbol(int kind, std::mt19937& rng) {
    Image img(kFrameSide, kFrameSide);
    std::uniform_int_distribution<int> c(0, 255);
    if (kind == 0) {
        for (size_t i = 0; i < img.px.size(); i += 4)
            for (int k = 0; k < 3; ++k) img.px[i + k] = static_cast<uint8_t>(c(rng));
    } else if (kind == 1) {
        img = clutter(kFrameSide, kFrameSide, rng);
        // The loop limits leave room for a full 4x10 block, so the writes below need no clipping.
        for (int y = 10; y < kFrameSide - 20; y += 18)
            for (int x = 10; x < kFrameSide - 10; x += 6)
                if (c(rng) < 160)
                    for (int yy = y; yy < y + 10; ++yy)
                        for (int xx = x; xx < x + 4; ++xx) {
                            uint8_t* d =
                                img.px.data() + (static_cast<size_t>(yy) * kFrameSide + xx) * 4;
                            d[0] = d[1] = d[2] = static_cast<uint8_t>(c(rng) < 128 ? 0 : 255);
                        }
    } else {
        const double a = uniform(rng, 0, 2 * kPi), b = uniform(rng, 0, 2 * kPi);
        for (int y = 0; y < kFrameSide; ++y)
            for (int x = 0; x < kFrameSide; ++x) {
                uint8_t* d = img.px.data() + (static_cast<size_t>(y) * kFrameSide + x) * 4;
                // Amplitudes of 100 and 90 around 128 stay within 28 to 228, so the waves never
                // clip.
                d[0] = clamp8(128 + 100 * std::sin(x * 0.013 + a));
                d[1] = clamp8(128 + 100 * std::sin(y * 0.017 + b));
                d[2] = clamp8(128 + 90 * std::sin((x + y) * 0.009));
            }
        for (int i = 0; i < 12; ++i) {
            const double cx = uniform(rng, 0, kFrameSide), cy = uniform(rng, 0, kFrameSide),
                         r = uniform(rng, 10, 80);
            const uint8_t col[3] = {static_cast<uint8_t>(c(rng)), static_cast<uint8_t>(c(rng)),
                                    static_cast<uint8_t>(c(rng))};
            for (int y = std::max(0, int(cy - r)); y < std::min(kFrameSide, int(cy + r)); ++y)
                for (int x = std::max(0, int(cx - r)); x < std::min(kFrameSide, int(cx + r)); ++x)
                    if ((x - cx) * (x - cx) + (y - cy) * (y - cy) < r * r) {
                        uint8_t* d = img.px.data() + (static_cast<size_t>(y) * kFrameSide + x) * 4;
                        for (int k = 0; k < 3; ++k) d[k] = col[k];
                    }
        }
        // Softens the hard rims of the discs just drawn.
        blur(img, 1.5);
    }
    return img;
}

// Radial bend about the centre. Each output pixel reads from a point f times as far out, with f
// rising from 1 at the centre to 1 + k at the corners, so a positive k pulls the content inwards.
// Reads past the edge repeat the border pixels.
Image bow(const Image& src, double k) {
    Image out(src.w, src.h);
    const double cx = src.w / 2.0, cy = src.h / 2.0, r2 = cx * cx + cy * cy;
    for (int y = 0; y < src.h; ++y)
        for (int x = 0; x < src.w; ++x) {
            const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
            const double f = 1 + k * (dx * dx + dy * dy) / r2;
            double acc[3] = {0, 0, 0};
            sample(src, cx + dx * f, cy + dy * f, acc);
            uint8_t* d = out.px.data() + (static_cast<size_t>(y) * src.w + x) * 4;
            for (int c = 0; c < 3; ++c) d[c] = clamp8(acc[c]);
        }
    return out;
}

// Averages two pictures byte by byte, halves rounding up: 10 and 13 give 12. b must hold at least
// as many bytes as a.
Image blend(const Image& a, const Image& b) {
    Image out = a;
    for (size_t i = 0; i < out.px.size(); ++i)
        out.px[i] = static_cast<uint8_t>((a.px[i] + b.px[i] + 1) / 2);
    return out;
}

// Rows above `row` come from a, the rest from b. Both must have the same size, because the copy
// runs to the end of b. A row of 0 or less gives all of b, one at or past the height all of a.
Image tear(const Image& a, const Image& b, int row) {
    Image out = a;
    const size_t at = static_cast<size_t>(std::clamp(row, 0, a.h)) * a.w * 4;
    std::copy(b.px.begin() + static_cast<std::ptrdiff_t>(at), b.px.end(),
              out.px.begin() + static_cast<std::ptrdiff_t>(at));
    return out;
}

// kH0, kH1 and kLens return a square of kFrameSide; the other profiles return the picture at the
// size of the desktop or camera shot. Compression follows the bow so that its blocks stay aligned
// to the final pixel grid.
Image distort(Profile profile, const Image& raster, std::mt19937& rng) {
    const int n = kFrameSide;
    if (profile == Profile::kH0) return resize(raster, n, n);
    if (profile == Profile::kH1 || profile == Profile::kLens) {
        Image img = resize(raster, n, n);
        // Enough bow to move the middle of each edge about half a cell (of a symbol about a
        // hundred cells across) off the line through the corner marks.
        if (profile == Profile::kLens) img = bow(img, uniform(rng, 0.040, 0.044));
        block_compress(img, 60);
        return img;
    }
    if (profile == Profile::kH2) {
        const bool wide = std::uniform_int_distribution<int>(0, 1)(rng) == 1;
        const int css = std::uniform_int_distribution<int>(400, 640)(rng);
        Image img = screen_shot(raster, wide ? 2560 : 1920, wide ? 1440 : 1080, css, rng);
        blur(img, 0.6);
        return img;
    }
    // The scene is an argument, so its draws are all taken before those for the background and
    // noise.
    return camera_shot(raster, camera_scene(rng), rng);
}

void crosstalk(Image& img, double k) {
    if (k == 0) return;
    for (size_t i = 0; i < img.px.size(); i += 4) {
        // All three inputs are read before any is written, so each channel mixes the original
        // values. With k 0.1, a pure red of 200 gains 20 in green and blue.
        const double r = img.px[i], g = img.px[i + 1], b = img.px[i + 2];
        img.px[i] = clamp8(r + k * (g + b));
        img.px[i + 1] = clamp8(g + k * (r + b));
        img.px[i + 2] = clamp8(b + k * (r + g));
    }
}

void desaturate(Image& img, double s) {
    if (s == 1) return;
    for (size_t i = 0; i < img.px.size(); i += 4) {
        // The grey level is taken before the channels change. A factor of 0 leaves only grey, and
        // one above 1 strengthens the colour.
        const double y = 0.299 * img.px[i] + 0.587 * img.px[i + 1] + 0.114 * img.px[i + 2];
        for (int c = 0; c < 3; ++c) img.px[i + static_cast<size_t>(c)] = clamp8(y + s * (img.px[i + static_cast<size_t>(c)] - y));
    }
}

// Projects the raster's corners through a pinhole camera, warps it onto clutter, then degrades the
// result. Noise is added after the blur, so it stays sharp from pixel to pixel, and chroma loss or
// compression comes last and acts on everything before it.
Image camera_shot(const Image& raster, const CameraShot& shot, std::mt19937& rng) {
    const double rw = raster.w, rh = raster.h;
    // Focal length in pixels for a horizontal view of 65 degrees, 32.5 to each side: a width of
    // 1000 gives about 785.
    const double f = shot.w / 2.0 / std::tan(32.5 * kPi / 180);
    // The symbol's plane in camera space: centred on the optical axis at distance d, turned
    // by yaw about its vertical axis and pitch about its horizontal one.
    const double yaw = shot.yaw * kPi / 180, pitch = shot.pitch * kPi / 180;
    const double size = shot.height_share * shot.h;  // symbol height in pixels, head on
    // Chosen so that an unturned symbol projects to exactly `size` pixels high. The distance
    // itself cancels out, since positions and depths scale with it.
    const double d = 2000.0, scale = size * d / f / rh;  // world units per raster pixel
    const std::array<Point, 4> src = {Point{0, 0}, Point{rw, 0}, Point{0, rh}, Point{rw, rh}};
    std::array<Point, 4> dst;
    const double roll = shot.roll * kPi / 180;
    for (size_t i = 0; i < 4; ++i) {
        const double x = (src[i].x - rw / 2) * scale, y = (src[i].y - rh / 2) * scale;
        // Yaw about the y axis, then pitch about the x axis.
        const double x1 = x * std::cos(yaw), z1 = x * std::sin(yaw);
        const double y2 = y * std::cos(pitch) - z1 * std::sin(pitch);
        const double z2 = y * std::sin(pitch) + z1 * std::cos(pitch);
        // Perspective division: corners turned away have a larger z2 and move towards the centre.
        // With positive yaw that is the right side, with positive pitch the lower one. The angles
        // must keep d + z2 above zero.
        const double u = f * x1 / (d + z2), v = f * y2 / (d + z2);
        // Roll turns the projected corners within the picture around the symbol's centre; with y
        // pointing down, a positive angle turns clockwise.
        dst[i] = {shot.cx * shot.w + u * std::cos(roll) - v * std::sin(roll),
                  shot.cy * shot.h + u * std::sin(roll) + v * std::cos(roll)};
    }
    Image bg = clutter(shot.w, shot.h, rng);
    Image img = warp(raster, dst_to_src_map(src, dst), shot.w, shot.h, &bg, 2);
    crosstalk(img, shot.crosstalk);
    desaturate(img, shot.saturation);
    blur(img, shot.blur);
    colour_cast(img, shot.gain, shot.offset, shot.gamma);
    if (shot.vignette > 0) vignette(img, shot.vignette);
    if (shot.noise > 0) noise(img, shot.noise, rng);
    // Without compression the colour is still reduced to half resolution, so no shot keeps full
    // chroma detail.
    if (shot.jpeg > 0)
        block_compress(img, shot.jpeg);
    else
        chroma_420(img);
    return img;
}

CameraShot camera_scene(std::mt19937& rng) {
    CameraShot s;
    s.height_share = uniform(rng, 0.3, 0.9);
    s.yaw = uniform(rng, -15, 15);
    s.pitch = uniform(rng, -15, 15);
    // A small tilt on top of a random quarter turn, so the symbol may also lie sideways or upside
    // down.
    s.roll = uniform(rng, -5, 5) + 90.0 * std::uniform_int_distribution<int>(0, 3)(rng);
    // The free margin above and below a centred, unturned symbol. The centre moves by at most half
    // of it: share 0.6 gives reach 0.2 and centres from 0.4 to 0.6, leaving at least a tenth of
    // the height free.
    const double reach = (1 - s.height_share) / 2;
    s.cx = uniform(rng, 0.5 - reach / 2, 0.5 + reach / 2);
    s.cy = uniform(rng, 0.5 - reach / 2, 0.5 + reach / 2);
    s.blur = uniform(rng, 0.7, 1.4);
    for (int c = 0; c < 3; ++c) {
        s.gain[c] = uniform(rng, 0.8, 1.2);
        s.offset[c] = uniform(rng, -20, 20);
    }
    s.gamma = uniform(rng, 0.8, 1.25);
    s.vignette = uniform(rng, 0.1, 0.3);
    s.noise = 4;
    // The cast truncates, so the quality runs from 70 to 89.
    s.jpeg = static_cast<int>(uniform(rng, 70, 90));
    return s;
}

// Pastes the raster, scaled to css_width with its proportions kept, at a random place on a
// cluttered desktop. The scaled raster must fit, because the position ranges need an upper bound
// of at least 0.
Image screen_shot(const Image& raster, int desk_w, int desk_h, int css_width, std::mt19937& rng) {
    Image desk = clutter(desk_w, desk_h, rng);
    const int css_height = static_cast<int>(std::lround(static_cast<double>(css_width) * raster.h / raster.w));
    const int ox = std::uniform_int_distribution<int>(0, desk_w - css_width)(rng);
    const int oy = std::uniform_int_distribution<int>(0, desk_h - css_height)(rng);
    for (int y = 0; y < css_height; ++y)
        for (int x = 0; x < css_width; ++x) {
            // Picks the nearest source pixel without mixing, so cell edges stay hard but cells can
            // become uneven: scaling 600 pixels to 400 reads columns 0, 2, 3 and skips 1.
            const int sx = std::min(raster.w - 1, static_cast<int>((x + 0.5) * raster.w / css_width));
            const int sy = std::min(raster.h - 1, static_cast<int>((y + 0.5) * raster.h / css_height));
            std::copy_n(raster.px.data() + (static_cast<size_t>(sy) * raster.w + sx) * 4, 4,
                        desk.px.data() + (static_cast<size_t>(oy + y) * desk_w + ox + x) * 4);
        }
    return desk;
}

// Ignores the proportions, so a wide picture is squeezed sideways and its cells are no longer
// square.
Image squash_512(const Image& picture) { return resize(picture, kFrameSide, kFrameSide); }

}  // namespace korvane::codec::tools
