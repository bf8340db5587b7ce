#include "scanner.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "geometry.h"
#include "packet.h"
#include "reed_solomon.h"
#include "symbol.h"

namespace korvane::codec {
namespace {

struct Mark {
    double x, y;    // centre in pixels
    double ux, uy;  // module size along the image axes
    int count;
};

struct Run {
    int start, len;
    bool white;
};

// Below this many levels of contrast a channel cannot be read at all.
constexpr double kMinContrast = 18.0;
// A channel sample this close to its threshold (as a share of the local contrast) is
// taken as an erasure.
constexpr double kErasureMargin = 0.14;
constexpr int kMaxFinders = 8;
// A reading this far from its threshold (as a share of the span) is clear.
constexpr double kClearMargin = 0.25;
// The smallest symbol worth reading has cells of about two pixels; shorter runs are noise.
constexpr int kMinFinderPixels = 12;
constexpr int kMinAlignPixels = 8;
// Bounds the work on pictures full of mark-like runs (sensor noise, dithering): this many
// confirmations, and one more per this many pixels of a larger picture. The symbol's own
// data holds runs that look like marks too; a fixed budget ran out on large pictures
// before the scan reached the lower finder, and frames that looked perfect were missed.
constexpr int kMaxConfirms = 6000;
constexpr int kPixelsPerConfirm = 32;
// A picture whose finders all read a format strip but no packet is blurred or torn: this many
// geometries are read in full per picture at most, which bounds the work on a frame that
// cannot be decoded (each costs about as much as a frame that decodes).
constexpr int kMaxGeometries = 3;
// The least margin, in pixels, around the last symbol's place that the next picture's crop
// keeps.
constexpr int kMinCropMargin = 24;
// Pictures at least this many pixels on their shorter side are scanned on every other line.
constexpr int kSparseScanSide = 600;
// A finder confirmed on this many lines is taken as found.
constexpr int kWellSeen = 8;
// Correction rounds after the first reading; each reads every cell again.
constexpr int kMeshPasses = 2;
// Farther than this (in cells) from its neighbours' median, a node's own match is not trusted.
constexpr double kMaxNodeDisagreement = 0.2;
// A mesh that moved no node by more than this (in cells) is not worth reading the cells again.
constexpr double kMinMeshChange = 1.0 / 12;

bool within(double run, double expect, double lo, double hi) {
    return run >= expect * lo && run <= expect * hi;
}

bool finder_ratio(const int* r, double& unit) {
    const double total = r[0] + r[1] + r[2] + r[3] + r[4];
    if (total < kMinFinderPixels) return false;
    unit = total / 7.0;
    return within(r[0], unit, 0.35, 2.0) && within(r[1], unit, 0.35, 2.0) &&
           within(r[2], 3 * unit, 0.6, 1.5) && within(r[3], unit, 0.35, 2.0) &&
           within(r[4], unit, 0.35, 2.0);
}

bool align_ratio(const int* r, double& unit) {
    const double total = r[0] + r[1] + r[2] + r[3] + r[4];
    if (total < kMinAlignPixels) return false;
    unit = total / 5.0;
    for (int i = 0; i < 5; ++i)
        if (!within(r[i], unit, 0.4, 1.8)) return false;
    return true;
}

// The median of the first `n` values (1 <= n <= 8); reorders them.
double median_of(std::array<double, 8>& v, int n) {
    for (int i = 1; i < n; ++i)
        for (int k = i; k > 0 && v[static_cast<size_t>(k)] < v[static_cast<size_t>(k - 1)]; --k)
            std::swap(v[static_cast<size_t>(k)], v[static_cast<size_t>(k - 1)]);
    return (v[static_cast<size_t>((n - 1) / 2)] + v[static_cast<size_t>(n / 2)]) / 2;
}

// Inverts the n x n matrix `a` (row-major, n <= 4) by Gauss-Jordan elimination with partial
// pivoting; false when it is singular or nearly so.
bool invert(const std::array<double, 16>& a, int n, std::array<double, 16>& out) {
    std::array<double, 32> w{};
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            w[static_cast<size_t>(i * 2 * n + j)] = a[static_cast<size_t>(i * n + j)];
            w[static_cast<size_t>(i * 2 * n + n + j)] = i == j ? 1 : 0;
        }
    for (int c = 0; c < n; ++c) {
        int pivot = c;
        for (int i = c + 1; i < n; ++i)
            if (std::fabs(w[static_cast<size_t>(i * 2 * n + c)]) >
                std::fabs(w[static_cast<size_t>(pivot * 2 * n + c)]))
                pivot = i;
        if (std::fabs(w[static_cast<size_t>(pivot * 2 * n + c)]) < 1e-9) return false;
        if (pivot != c)
            for (int j = 0; j < 2 * n; ++j)
                std::swap(w[static_cast<size_t>(c * 2 * n + j)], w[static_cast<size_t>(pivot * 2 * n + j)]);
        const double p = w[static_cast<size_t>(c * 2 * n + c)];
        for (int j = 0; j < 2 * n; ++j) w[static_cast<size_t>(c * 2 * n + j)] /= p;
        for (int i = 0; i < n; ++i) {
            if (i == c) continue;
            const double f = w[static_cast<size_t>(i * 2 * n + c)];
            if (f == 0) continue;
            for (int j = 0; j < 2 * n; ++j)
                w[static_cast<size_t>(i * 2 * n + j)] -= f * w[static_cast<size_t>(c * 2 * n + j)];
        }
    }
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            out[static_cast<size_t>(i * n + j)] = w[static_cast<size_t>(i * 2 * n + n + j)];
    return true;
}

// The working storage of one picture's reading, kept from frame to frame by a FrameScanner so
// that a stream of pictures does not allocate.
class Scanner {
  public:
    // Reads the w x h region whose top-left pixel `rgba` points at, in a picture `stride`
    // pixels wide. Positions are relative to the region.
    void reset(const uint8_t* rgba, int stride, int w, int h);

    int run(int mode_hint, std::span<uint8_t> out, ScanInfo* info);

  private:
    void binarise();
    bool white(int x, int y) const { return bin_[static_cast<size_t>(y) * w_ + x] != 0; }
    void scan_lines(bool columns);
    // Walks from (x, y) along (dx, dy) through the centre run and the two rings on each
    // side. Gives the five run lengths and the centre offset along the line.
    bool line_runs(int x, int y, int dx, int dy, int limit, int* runs, double& centre) const;
    bool confirm(double x, double y, bool finder, bool from_column, Mark& m) const;
    void add_mark(std::vector<Mark>& list, const Mark& m) const;
    bool decode_with(const Mark& tl, const Mark& tr, const Mark& bl, int mode_hint,
                     std::span<uint8_t> out, int& written, ScanInfo* info);
    bool decode_geometry(const Homography& hmg, const Layout& l, std::span<uint8_t> out,
                         int& written, ScanInfo* info);
    // Mean colour of the 3 x 3 sub-grid inside cell (col, row), placed by `hmg` and the
    // current correction mesh.
    std::array<double, 3> sample(const Homography& hmg, int col, int row) const;
    void pixel_add(Point p, std::array<double, 3>& acc) const;
    static std::array<double, 3> reduce(const Layout& l, const std::array<double, 3>& rgb);
    static bool channel_on(const Layout& l, uint8_t ch, int k);
    // Samples every cell and fills the levels, readings and decisions below.
    void read_cells(const Homography& hmg, const Layout& l);
    // Reads every cell's levels through the inverse of the colour map fitted at the pilots.
    void correct_colours(const Layout& l);
    float expected(const Layout& l, int col, int row, int k) const;
    void neighbour_means(const Layout& l, int col, int row, int k, float& mx, float& my) const;
    // Moves each node of the correction mesh to where the cells around its pilot best match
    // their known and decided colours, starting from the measured neighbours' offsets or
    // from the node's own; false when no node moved enough to matter.
    bool refine_mesh(const Homography& hmg, const Layout& l, bool from_neighbours);
    // Runs Reed-Solomon over the codewords not yet `done`, writes the packets that check and
    // marks them done. Returns the codewords still failed.
    int decode_codewords(const Layout& l, std::span<uint8_t> out, int& written,
                         std::vector<uint8_t>& done);
    double luminance_at(double x, double y) const;
    double luminance_smooth(double x, double y) const;
    // Moves `centre` to where the alignment mark (and its separator) best matches, for
    // cell vectors ex, ey, searching about three cells around it.
    Point refine_alignment(Point centre, Point ex, Point ey) const;
    // How well an alignment mark with cell vectors ex, ey fits at `centre`.
    double alignment_score(Point centre, Point ex, Point ey) const;

    const uint8_t* px_ = nullptr;
    int stride_ = 0, w_ = 0, h_ = 0;
    std::vector<uint8_t> lum_;
    std::vector<uint8_t> bin_;
    std::vector<int> block_thr_, block_sum_, block_cnt_;
    std::vector<uint8_t> block_level_, block_range_;
    std::vector<uint8_t> line_;
    std::vector<Run> runs_;
    std::vector<Mark> finders_;
    std::vector<Mark> aligns_;
    int confirms_ = 0;
    int max_confirms_ = 0;
    int geometries_ = 0;
    std::vector<uint8_t> done_;
    std::vector<uint8_t> word_, attempt_;
    std::vector<int> erasures_;
    std::vector<std::pair<float, int>> weak_;
    // Working storage of one geometry's reading, kept across attempts within the frame.
    CorrectionMesh mesh_;  // in cells, at the pilot-grid nodes
    bool mesh_tried_ = false;
    std::vector<Point> offset_;
    std::vector<std::pair<int, int>> order_;  // (ring, node)
    std::vector<uint8_t> measured_;
    std::vector<std::array<double, 3>> ref_;
    std::vector<uint8_t> ref_ch_, has_ref_, weak_span_, format_bit_, bytes_;
    std::vector<std::array<double, 6>> level_;  // per node: off and on level per channel
    std::vector<float> t_;      // per cell and channel: share of the local on/off span
    std::vector<float> raw_;    // per cell and channel: the sample as a share of full scale
    std::vector<float> ideal_;  // per cell and channel: known or decided on (1) or off (0)
    std::vector<float> next_, confidence_;
};

void Scanner::reset(const uint8_t* rgba, int stride, int w, int h) {
    px_ = rgba;
    stride_ = stride;
    w_ = w;
    h_ = h;
    max_confirms_ = std::max(kMaxConfirms, w * h / kPixelsPerConfirm);
    confirms_ = 0;
    geometries_ = 0;
    mesh_tried_ = false;
    finders_.clear();
    aligns_.clear();
}

void Scanner::binarise() {
    // Block thresholds from local minimum and maximum; low-contrast blocks borrow the
    // average of their neighbours so flat areas keep the threshold of nearby edges.
    constexpr int kB = 8;
    const int bw = (w_ + kB - 1) / kB, bh = (h_ + kB - 1) / kB;
    lum_.resize(static_cast<size_t>(w_) * h_);
    block_thr_.assign(static_cast<size_t>(bw) * bh, -1);
    // Luminance and each block's range in one pass over the picture, a block row at a time.
    std::vector<uint8_t>& lo = block_range_;  // per block of the row: minimum, maximum
    lo.assign(static_cast<size_t>(bw) * 2, 0);
    int gmin = 255, gmax = 0;
    for (int by = 0; by < bh; ++by) {
        for (int bx = 0; bx < bw; ++bx) {
            lo[static_cast<size_t>(2 * bx)] = 255;
            lo[static_cast<size_t>(2 * bx + 1)] = 0;
        }
        const int y1 = std::min(h_, by * kB + kB);
        for (int y = by * kB; y < y1; ++y) {
            const uint8_t* p = px_ + static_cast<size_t>(y) * stride_ * 4;
            uint8_t* l = lum_.data() + static_cast<size_t>(y) * w_;
            for (int x = 0; x < w_; ++x)
                l[x] = static_cast<uint8_t>((p[4 * x] + 2 * p[4 * x + 1] + p[4 * x + 2]) >> 2);
            for (int bx = 0; bx < bw; ++bx) {
                const int x0 = bx * kB, x1 = std::min(w_, x0 + kB);
                uint8_t a = 255, b = 0;
                for (int x = x0; x < x1; ++x) {
                    a = std::min(a, l[x]);
                    b = std::max(b, l[x]);
                }
                lo[static_cast<size_t>(2 * bx)] = std::min(lo[static_cast<size_t>(2 * bx)], a);
                lo[static_cast<size_t>(2 * bx + 1)] = std::max(lo[static_cast<size_t>(2 * bx + 1)], b);
            }
        }
        for (int bx = 0; bx < bw; ++bx) {
            const int a = lo[static_cast<size_t>(2 * bx)], b = lo[static_cast<size_t>(2 * bx + 1)];
            gmin = std::min(gmin, a);
            gmax = std::max(gmax, b);
            if (b - a >= 32) block_thr_[static_cast<size_t>(by) * bw + bx] = (a + b) / 2;
        }
    }
    const int global = (gmin + gmax) / 2;
    block_sum_.assign(static_cast<size_t>(bw + 1) * (bh + 1), 0);
    block_cnt_.assign(block_sum_.size(), 0);
    std::vector<int>& sum = block_sum_;
    std::vector<int>& cnt = block_cnt_;
    for (int by = 0; by < bh; ++by)
        for (int bx = 0; bx < bw; ++bx) {
            const int t = block_thr_[static_cast<size_t>(by) * bw + bx];
            const size_t i = static_cast<size_t>(by + 1) * (bw + 1) + bx + 1;
            sum[i] = sum[i - 1] + sum[i - bw - 1] - sum[i - bw - 2] + (t >= 0 ? t : 0);
            cnt[i] = cnt[i - 1] + cnt[i - bw - 1] - cnt[i - bw - 2] + (t >= 0 ? 1 : 0);
        }
    block_level_.resize(static_cast<size_t>(bw) * bh);
    for (int by = 0; by < bh; ++by)
        for (int bx = 0; bx < bw; ++bx) {
            const int x0 = std::max(0, bx - 2), x1 = std::min(bw, bx + 3);
            const int y0 = std::max(0, by - 2), y1 = std::min(bh, by + 3);
            auto at = [&](const std::vector<int>& t, int x, int y) {
                return t[static_cast<size_t>(y) * (bw + 1) + x];
            };
            const int sm = at(sum, x1, y1) - at(sum, x0, y1) - at(sum, x1, y0) + at(sum, x0, y0);
            const int c = at(cnt, x1, y1) - at(cnt, x0, y1) - at(cnt, x1, y0) + at(cnt, x0, y0);
            block_level_[static_cast<size_t>(by) * bw + bx] =
                static_cast<uint8_t>(c > 0 ? sm / c : global);
        }
    bin_.resize(lum_.size());
    for (int y = 0; y < h_; ++y) {
        const uint8_t* l = lum_.data() + static_cast<size_t>(y) * w_;
        const uint8_t* t = block_level_.data() + static_cast<size_t>(y / kB) * bw;
        uint8_t* o = bin_.data() + static_cast<size_t>(y) * w_;
        for (int bx = 0; bx < bw; ++bx) {
            const uint8_t level = t[bx];
            const int x1 = std::min(w_, bx * kB + kB);
            for (int x = bx * kB; x < x1; ++x) o[x] = l[x] > level ? 1 : 0;
        }
    }
}

bool Scanner::line_runs(int x, int y, int dx, int dy, int limit, int* runs, double& centre) const {
    auto inside = [&](int px, int py) { return px >= 0 && py >= 0 && px < w_ && py < h_; };
    if (!inside(x, y) || !white(x, y)) return false;
    // Backward: rest of the centre run, then black, white, and a black boundary.
    int back[3] = {0, 0, 0}, fwd[3] = {0, 0, 0};
    for (int dir = 0; dir < 2; ++dir) {
        const int sx = dir == 0 ? -dx : dx, sy = dir == 0 ? -dy : dy;
        int* count = dir == 0 ? back : fwd;
        int cx = x + sx, cy = y + sy;
        for (int stage = 0; stage < 3; ++stage) {
            const bool want_white = stage != 1;
            while (inside(cx, cy) && white(cx, cy) == want_white && count[stage] < limit) {
                ++count[stage];
                cx += sx;
                cy += sy;
            }
            if (!inside(cx, cy) || count[stage] >= limit) return false;
            if (stage > 0 && count[stage] == 0) return false;
        }
    }
    runs[0] = back[2];
    runs[1] = back[1];
    runs[2] = back[0] + fwd[0] + 1;
    runs[3] = fwd[1];
    runs[4] = fwd[2];
    centre = (fwd[0] - back[0]) / 2.0;
    return true;
}

bool Scanner::confirm(double x, double y, bool finder, bool from_column, Mark& m) const {
    const int limit = std::max(w_, h_) / 4;
    int r[5];
    double c, u;
    auto ok = [&](double& unit) { return finder ? finder_ratio(r, unit) : align_ratio(r, unit); };
    const int ix = static_cast<int>(std::lround(x));
    if (!line_runs(ix, static_cast<int>(std::lround(y)), 0, 1, limit, r, c) || !ok(u)) return false;
    const double cy = std::lround(y) + c, uy = u;
    // A symbol squashed across and blurred may lose its thin rings along the rows; a hit
    // found in a column then stands on the column and a diagonal alone.
    double cx = ix, ux = 0;
    if (line_runs(ix, static_cast<int>(std::lround(cy)), 1, 0, limit, r, c) && ok(u)) {
        cx = ix + c;
        ux = u;
    } else if (!from_column) {
        return false;
    }
    // Ratios along any line survive an affine map, so a diagonal must show them too.
    double ud;
    const int jx = static_cast<int>(std::lround(cx)), jy = static_cast<int>(std::lround(cy));
    bool diag = line_runs(jx, jy, 1, 1, limit, r, c) && ok(ud);
    if (!diag) diag = line_runs(jx, jy, 1, -1, limit, r, c) && ok(ud);
    if (!diag) return false;
    if (ux == 0) ux = std::min(ud, uy);
    // Runs count whole pixels while positions put pixel i on [i, i + 1): the centre of the
    // runs lies half a pixel further on.
    m = {cx + 0.5, cy + 0.5, ux, uy, 1};
    return true;
}

void Scanner::add_mark(std::vector<Mark>& list, const Mark& m) const {
    for (auto& e : list) {
        const bool near = std::fabs(e.x - m.x) < std::max(e.ux, m.ux) &&
                          std::fabs(e.y - m.y) < std::max(e.uy, m.uy);
        const bool alike = std::max(e.ux, m.ux) < 1.6 * std::min(e.ux, m.ux) &&
                           std::max(e.uy, m.uy) < 1.6 * std::min(e.uy, m.uy);
        if (near && alike) {
            const double n = e.count;
            e.x = (e.x * n + m.x) / (n + 1);
            e.y = (e.y * n + m.y) / (n + 1);
            e.ux = (e.ux * n + m.ux) / (n + 1);
            e.uy = (e.uy * n + m.uy) / (n + 1);
            ++e.count;
            return;
        }
    }
    if (list.size() < 512) list.push_back(m);
}

void Scanner::scan_lines(bool columns) {
    std::vector<Run>& runs = runs_;
    const int lines = columns ? w_ : h_, len = columns ? h_ : w_;
    std::vector<uint8_t>& line = line_;
    line.resize(static_cast<size_t>(len));
    runs.reserve(static_cast<size_t>(len));
    // In a picture of a camera's or a desktop's size, a finder worth reading spans many
    // lines: every other line still crosses each finder's core several times.
    const int step = std::min(w_, h_) >= kSparseScanSide ? 2 : 1;
    for (int at = 0; at < lines; at += step) {
        runs.clear();
        const uint8_t* data = bin_.data() + static_cast<size_t>(at) * w_;
        if (columns) {
            for (int i = 0; i < len; ++i)
                line[static_cast<size_t>(i)] = bin_[static_cast<size_t>(i) * w_ + at];
            data = line.data();
        }
        int start = 0;
        for (int i = 1; i <= len; ++i) {
            if (i == len || data[i] != data[start]) {
                runs.push_back({start, i - start, data[start] != 0});
                start = i;
            }
        }
        for (size_t i = 1; i + 5 < runs.size(); ++i) {
            if (!runs[i].white) continue;
            const int r[5] = {runs[i].len, runs[i + 1].len, runs[i + 2].len, runs[i + 3].len,
                              runs[i + 4].len};
            double u;
            Mark m;
            if (confirms_ >= max_confirms_) return;
            const double mid = runs[i + 2].start + runs[i + 2].len / 2.0;
            const double x = columns ? at : mid, y = columns ? mid : at;
            if (finder_ratio(r, u) && runs[i - 1].len >= 0.4 * u && runs[i + 5].len >= 0.4 * u) {
                ++confirms_;
                if (confirm(x, y, true, columns, m)) add_mark(finders_, m);
            }
            if (!columns && align_ratio(r, u) && runs[i - 1].len >= 0.4 * u &&
                runs[i + 5].len >= 0.4 * u) {
                ++confirms_;
                if (confirm(x, y, false, false, m)) add_mark(aligns_, m);
            }
        }
    }
}

double Scanner::luminance_at(double x, double y) const {
    const int ix = std::clamp(static_cast<int>(std::floor(x)), 0, w_ - 1);
    const int iy = std::clamp(static_cast<int>(std::floor(y)), 0, h_ - 1);
    return lum_[static_cast<size_t>(iy) * w_ + ix];
}

double Scanner::luminance_smooth(double x, double y) const {
    const double fx = std::clamp(x - 0.5, 0.0, w_ - 1.001),
                 fy = std::clamp(y - 0.5, 0.0, h_ - 1.001);
    const int x0 = static_cast<int>(fx), y0 = static_cast<int>(fy);
    const double ax = fx - x0, ay = fy - y0;
    const uint8_t* a = lum_.data() + static_cast<size_t>(y0) * w_ + x0;
    const uint8_t* c = a + w_;
    return (a[0] * (1 - ax) + a[1] * ax) * (1 - ay) + (c[0] * (1 - ax) + c[1] * ax) * ay;
}

double Scanner::alignment_score(Point centre, Point ex, Point ey) const {
    // White centre, black ring, white ring, black separator: the mean of the white cells
    // minus the mean of the black ones.
    double white = 0, black = 0;
    for (int dy = -3; dy <= 3; ++dy)
        for (int dx = -3; dx <= 3; ++dx) {
            const double v_lum =
                luminance_smooth(centre.x + dx * ex.x + dy * ey.x, centre.y + dx * ex.y + dy * ey.y);
            const int ring = std::max(std::abs(dx), std::abs(dy));
            (ring % 2 == 0 ? white : black) += v_lum;
        }
    return white / 17.0 - black / 32.0;
}

Point Scanner::refine_alignment(Point centre, Point ex, Point ey) const {
    auto score = [&](double a, double b) {
        return alignment_score({centre.x + a * ex.x + b * ey.x, centre.y + a * ex.y + b * ey.y},
                               ex, ey);
    };
    double best = -1e9, ba = 0, bb = 0;
    for (double b = -3; b <= 3; b += 0.25)
        for (double a = -3; a <= 3; a += 0.25) {
            const double sc = score(a, b);
            if (sc > best) {
                best = sc;
                ba = a;
                bb = b;
            }
        }
    const double ca = ba, cb = bb;
    for (double b = cb - 0.2; b <= cb + 0.2; b += 0.05)
        for (double a = ca - 0.2; a <= ca + 0.2; a += 0.05) {
            const double sc = score(a, b);
            if (sc > best) {
                best = sc;
                ba = a;
                bb = b;
            }
        }
    return {centre.x + ba * ex.x + bb * ey.x, centre.y + ba * ex.y + bb * ey.y};
}

std::array<double, 3> Scanner::sample(const Homography& hmg, int col, int row) const {
    std::array<double, 3> acc{0, 0, 0};
    static constexpr double kOff[3] = {0.38, 0.5, 0.62};
    const Point d = mesh_.at(col + 0.5, row + 0.5);
    for (double oy : kOff)
        for (double ox : kOff) {
            const Point p = hmg.map(col + ox + d.x, row + oy + d.y);
            pixel_add(p, acc);
        }
    for (double& v : acc) v /= 9.0;
    return acc;
}

void Scanner::pixel_add(Point p, std::array<double, 3>& acc) const {
    // Bilinear interpolation between the four nearest pixel centres.
    const double fx = std::clamp(p.x - 0.5, 0.0, w_ - 1.001),
                 fy = std::clamp(p.y - 0.5, 0.0, h_ - 1.001);
    const int x0 = static_cast<int>(fx), y0 = static_cast<int>(fy);
    const double ax = fx - x0, ay = fy - y0;
    const uint8_t* a = px_ + (static_cast<size_t>(y0) * stride_ + x0) * 4;
    const uint8_t* b = a + 4;
    const uint8_t* c = a + static_cast<size_t>(stride_) * 4;
    const uint8_t* d = c + 4;
    for (int k = 0; k < 3; ++k)
        acc[k] += (a[k] * (1 - ax) + b[k] * ax) * (1 - ay) + (c[k] * (1 - ax) + d[k] * ax) * ay;
}

std::array<double, 3> Scanner::reduce(const Layout& l, const std::array<double, 3>& rgb) {
    if (l.bits_per_cell == 3) return rgb;
    return {rgb[0], (rgb[1] + rgb[2]) / 2, 0};
}

bool Scanner::channel_on(const Layout& l, uint8_t ch, int k) {
    if (l.bits_per_cell == 3) return ((ch >> (2 - k)) & 1) != 0;
    return k == 0 ? (ch & 4) != 0 : (ch & 3) != 0;
}

void Scanner::read_cells(const Homography& hmg, const Layout& l) {
    const int bits = l.bits_per_cell;
    const int channels = bits == 3 ? 3 : 2;
    // Reference cells at every pilot-grid node: the pilot, or the mark cell it falls on.
    const int pr = l.pilot_rows, pc = l.pilot_cols;
    ref_.resize(static_cast<size_t>(pr) * pc);
    ref_ch_.resize(ref_.size());
    has_ref_.assign(ref_.size(), 0);
    for (int i = 0; i < pr; ++i)
        for (int j = 0; j < pc; ++j) {
            const int row = kPilotOffset + i * kPilotStep, col = kPilotOffset + j * kPilotStep;
            const int cell = row * l.cols + col;
            const size_t node = static_cast<size_t>(i) * pc + j;
            if (l.kind[cell] == CellKind::kPilot) {
                ref_ch_[node] = colour_channels(bits, (i + j) % l.palette_size());
            } else if (l.kind[cell] == CellKind::kFixed) {
                ref_ch_[node] = l.fixed[cell];
            } else {
                continue;
            }
            ref_[node] = reduce(l, sample(hmg, col, row));
            has_ref_[node] = 1;
        }
    // Local on/off levels per channel at each node, from the references around it.
    level_.resize(ref_.size());
    for (int i = 0; i < pr; ++i)
        for (int j = 0; j < pc; ++j) {
            std::array<double, 6>& lv = level_[static_cast<size_t>(i) * pc + j];
            for (int k = 0; k < channels; ++k) {
                for (int radius = 1; radius <= 3; ++radius) {
                    double on = 0, off = 0;
                    int non = 0, noff = 0;
                    for (int a = std::max(0, i - radius); a <= std::min(pr - 1, i + radius); ++a)
                        for (int b = std::max(0, j - radius); b <= std::min(pc - 1, j + radius);
                             ++b) {
                            const size_t node = static_cast<size_t>(a) * pc + b;
                            if (!has_ref_[node]) continue;
                            if (channel_on(l, ref_ch_[node], k)) {
                                on += ref_[node][k];
                                ++non;
                            } else {
                                off += ref_[node][k];
                                ++noff;
                            }
                        }
                    if ((non > 0 && noff > 0) || radius == 3) {
                        lv[2 * k] = noff ? off / noff : 0;
                        lv[2 * k + 1] = non ? on / non : 255;
                        break;
                    }
                }
            }
        }
    // Every cell's samples as a share of the local on/off span (0 off, 1 on), with what is
    // known of its colour: marks, pilots and the format strip are known; data is decided.
    const int cells = l.cols * l.rows;
    t_.assign(static_cast<size_t>(cells) * 3, 0.0f);
    raw_.assign(t_.size(), 0.0f);
    ideal_.assign(t_.size(), 0.0f);
    weak_span_.assign(static_cast<size_t>(cells), 0);
    const uint16_t format = format_word(l.mode);
    format_bit_.assign(static_cast<size_t>(cells), 0);
    for (const auto& copy : l.format_cells)
        for (int b = 0; b < kFormatBits; ++b)
            format_bit_[static_cast<size_t>(copy[b])] = (format >> (kFormatBits - 1 - b)) & 1;
    for (int cell = 0; cell < cells; ++cell) {
        const int row = cell / l.cols, col = cell % l.cols;
        const auto v = reduce(l, sample(hmg, col, row));
        for (int k = 0; k < 3; ++k)
            raw_[static_cast<size_t>(cell) * 3 + static_cast<size_t>(k)] =
                static_cast<float>(v[static_cast<size_t>(k)] / 255.0);
        const double gi =
            std::clamp((row - kPilotOffset) / static_cast<double>(kPilotStep), 0.0, pr - 1.0);
        const double gj =
            std::clamp((col - kPilotOffset) / static_cast<double>(kPilotStep), 0.0, pc - 1.0);
        const int i0 = std::min(static_cast<int>(gi), pr - 2 < 0 ? 0 : pr - 2);
        const int j0 = std::min(static_cast<int>(gj), pc - 2 < 0 ? 0 : pc - 2);
        const int i1 = std::min(i0 + 1, pr - 1), j1 = std::min(j0 + 1, pc - 1);
        const double ai = gi - i0, aj = gj - j0;
        const auto& l00 = level_[static_cast<size_t>(i0) * pc + j0];
        const auto& l01 = level_[static_cast<size_t>(i0) * pc + j1];
        const auto& l10 = level_[static_cast<size_t>(i1) * pc + j0];
        const auto& l11 = level_[static_cast<size_t>(i1) * pc + j1];
        uint8_t known = 0;
        switch (l.kind[static_cast<size_t>(cell)]) {
            case CellKind::kFixed:
                known = l.fixed[static_cast<size_t>(cell)];
                break;
            case CellKind::kFormat:
                known = format_bit_[static_cast<size_t>(cell)] ? 7 : 0;
                break;
            case CellKind::kPilot:
                known = colour_channels(
                    bits, ((row - kPilotOffset) / kPilotStep + (col - kPilotOffset) / kPilotStep) %
                              l.palette_size());
                break;
            case CellKind::kData:
                break;
        }
        for (int k = 0; k < channels; ++k) {
            double lohi[2];
            for (int e = 0; e < 2; ++e) {
                const int q = 2 * k + e;
                lohi[e] = (l00[q] * (1 - aj) + l01[q] * aj) * (1 - ai) +
                          (l10[q] * (1 - aj) + l11[q] * aj) * ai;
            }
            const double span = lohi[1] - lohi[0];
            const size_t at = static_cast<size_t>(cell) * 3 + static_cast<size_t>(k);
            t_[at] = static_cast<float>(span > 1 ? (v[k] - lohi[0]) / span
                                                 : (v[k] > lohi[0] ? 1.0 : 0.0));
            if (span < kMinContrast) weak_span_[static_cast<size_t>(cell)] = 1;
            ideal_[at] = l.kind[static_cast<size_t>(cell)] == CellKind::kData
                             ? (t_[at] > 0.5f ? 1.0f : 0.0f)
                             : (channel_on(l, known, k) ? 1.0f : 0.0f);
        }
    }
    correct_colours(l);
    // Blur and chroma subsampling mix each cell with its neighbours. Fit that mixing per
    // channel and axis, t = s + bx (mx - s) + by (my - s), over every cell (decided data
    // cells included), then undo it and decide again.
    next_.resize(static_cast<size_t>(cells));
    for (int round = 0; round < 2; ++round) {
        for (int k = 0; k < channels; ++k) {
            double sxx = 0, sxy = 0, syy = 0, sxt = 0, syt = 0;
            for (int cell = 0; cell < cells; ++cell) {
                const size_t at = static_cast<size_t>(cell) * 3 + static_cast<size_t>(k);
                float mx, my;
                neighbour_means(l, cell % l.cols, cell / l.cols, k, mx, my);
                const double dx = mx - ideal_[at], dy = my - ideal_[at], dt = t_[at] - ideal_[at];
                sxx += dx * dx;
                sxy += dx * dy;
                syy += dy * dy;
                sxt += dx * dt;
                syt += dy * dt;
            }
            const double det = sxx * syy - sxy * sxy;
            double bx = 0, by = 0;
            if (det > 1e-6) {
                bx = std::clamp((sxt * syy - syt * sxy) / det, 0.0, 0.45);
                by = std::clamp((syt * sxx - sxt * sxy) / det, 0.0, 0.45);
            }
            if (bx + by > 0.8) {
                const double f = 0.8 / (bx + by);
                bx *= f;
                by *= f;
            }
            for (int cell : l.data_cells) {
                const size_t at = static_cast<size_t>(cell) * 3 + static_cast<size_t>(k);
                float mx, my;
                neighbour_means(l, cell % l.cols, cell / l.cols, k, mx, my);
                const double own = (t_[at] - bx * mx - by * my) / (1 - bx - by);
                next_[static_cast<size_t>(cell)] = static_cast<float>(own);
            }
            for (int cell : l.data_cells) {
                const size_t at = static_cast<size_t>(cell) * 3 + static_cast<size_t>(k);
                if (round == 1) t_[at] = next_[static_cast<size_t>(cell)];
                ideal_[at] = next_[static_cast<size_t>(cell)] > 0.5f ? 1.0f : 0.0f;
            }
        }
    }
}

void Scanner::correct_colours(const Layout& l) {
    // Crosstalk between the camera's colour filters and lost saturation move every colour
    // towards the others, in a way the per-channel levels cannot undo: a cyan cell reads
    // half red. Over the pilots, whose colours are known, fit the cells' colours as the
    // picture shows them (v, as shares of full scale) as an affine map of the colour shown,
    // v = A x + b (least squares), and read every cell through its inverse,
    // x = A^-1 (v - b). The fit is made on the picture's own values: the per-channel
    // levels mix in whichever colours happen to lie near each node, which a map fitted
    // after them could not undo.
    const int channels = l.bits_per_cell == 3 ? 3 : 2;
    const int z_len = channels + 1;
    std::array<double, 16> m{};  // normal matrix, z_len x z_len
    std::array<std::array<double, 4>, 3> r{};
    int used = 0;
    for (const auto& pilot : l.pilots) {
        if (weak_span_[static_cast<size_t>(pilot.cell)]) continue;
        const uint8_t ch = colour_channels(l.bits_per_cell, pilot.colour);
        std::array<double, 4> z{};
        for (int j = 0; j < channels; ++j) z[static_cast<size_t>(j)] = channel_on(l, ch, j) ? 1 : 0;
        z[static_cast<size_t>(channels)] = 1;
        for (int a = 0; a < z_len; ++a) {
            for (int b = 0; b < z_len; ++b)
                m[static_cast<size_t>(a * z_len + b)] += z[static_cast<size_t>(a)] * z[static_cast<size_t>(b)];
            for (int k = 0; k < channels; ++k)
                r[static_cast<size_t>(k)][static_cast<size_t>(a)] +=
                    z[static_cast<size_t>(a)] * raw_[static_cast<size_t>(pilot.cell) * 3 + static_cast<size_t>(k)];
        }
        ++used;
    }
    if (used < 3 * z_len) return;
    std::array<double, 16> inv{};
    if (!invert(m, z_len, inv)) return;
    // Row k of [A | b] is inv * r[k].
    std::array<double, 16> a_mat{};
    std::array<double, 3> offset{};
    for (int k = 0; k < channels; ++k)
        for (int j = 0; j < z_len; ++j) {
            double v = 0;
            for (int q = 0; q < z_len; ++q)
                v += inv[static_cast<size_t>(j * z_len + q)] * r[static_cast<size_t>(k)][static_cast<size_t>(q)];
            if (j < channels)
                a_mat[static_cast<size_t>(k * channels + j)] = v;
            else
                offset[static_cast<size_t>(k)] = v;
        }
    std::array<double, 16> a_inv{};
    if (!invert(a_mat, channels, a_inv)) return;
    // A map that shrinks some colour difference below a tenth of full scale cannot be read
    // through, however it is inverted.
    for (int k = 0; k < channels; ++k)
        if (a_mat[static_cast<size_t>(k * channels + k)] < 0.1) return;
    // Where the levels alone already read as many pilots clearly (a quarter of the span
    // from the threshold), the map is left out: fitted
    // to pilots that blur or a bowed lens smeared, it would only add noise.
    auto corrected = [&](size_t at, int k) {
        double v = 0;
        for (int j = 0; j < channels; ++j)
            v += a_inv[static_cast<size_t>(k * channels + j)] *
                 (raw_[at + static_cast<size_t>(j)] - offset[static_cast<size_t>(j)]);
        return v;
    };
    int raw_right = 0, model_right = 0;
    for (const auto& pilot : l.pilots) {
        const uint8_t ch = colour_channels(l.bits_per_cell, pilot.colour);
        const size_t at = static_cast<size_t>(pilot.cell) * 3;
        bool raw = true, model = true;
        for (int k = 0; k < channels; ++k) {
            const bool on = channel_on(l, ch, k);
            const double seen = t_[at + static_cast<size_t>(k)], fixed = corrected(at, k);
            raw = raw && (on ? seen > 0.5 + kClearMargin : seen < 0.5 - kClearMargin);
            model = model && (on ? fixed > 0.5 + kClearMargin : fixed < 0.5 - kClearMargin);
        }
        raw_right += raw;
        model_right += model;
    }
    if (model_right <= raw_right) return;
    const int cells = l.cols * l.rows;
    for (int cell = 0; cell < cells; ++cell) {
        const size_t at = static_cast<size_t>(cell) * 3;
        std::array<double, 3> d{};
        for (int k = 0; k < channels; ++k)
            d[static_cast<size_t>(k)] = raw_[at + static_cast<size_t>(k)] - offset[static_cast<size_t>(k)];
        for (int k = 0; k < channels; ++k) {
            double v = 0;
            for (int j = 0; j < channels; ++j)
                v += a_inv[static_cast<size_t>(k * channels + j)] * d[static_cast<size_t>(j)];
            t_[at + static_cast<size_t>(k)] = static_cast<float>(v);
            if (l.kind[static_cast<size_t>(cell)] == CellKind::kData)
                ideal_[at + static_cast<size_t>(k)] = v > 0.5 ? 1.0f : 0.0f;
        }
    }
}

float Scanner::expected(const Layout& l, int col, int row, int k) const {
    // The quiet zone and the background beyond it read as off.
    if (row < 0 || col < 0 || row >= l.rows || col >= l.cols) return 0.0f;
    return ideal_[(static_cast<size_t>(row) * l.cols + col) * 3 + static_cast<size_t>(k)];
}

void Scanner::neighbour_means(const Layout& l, int col, int row, int k, float& mx,
                              float& my) const {
    mx = (expected(l, col - 1, row, k) + expected(l, col + 1, row, k)) / 2;
    my = (expected(l, col, row - 1, k) + expected(l, col, row + 1, k)) / 2;
}

bool Scanner::refine_mesh(const Homography& hmg, const Layout& l, bool from_neighbours) {
    const int channels = l.bits_per_cell == 3 ? 3 : 2;
    const int pr = l.pilot_rows, pc = l.pilot_cols;
    // Probe points every half cell over the 5 x 5 cells around the node; their expected
    // values need the ring of cells around those too.
    constexpr int kHalf = 2, kProbes = 2 * (2 * kHalf + 1), kReach = kHalf + 1,
                  kGrid = 2 * kReach + 1;
    // Nodes are measured outwards from the corners, where the marks pin the homography, and
    // each starts from what its measured neighbours found, so a correction that grows
    // across the symbol stays within the search of every node.
    order_.clear();
    for (int i = 0; i < pr; ++i)
        for (int j = 0; j < pc; ++j) {
            const int di = std::min(i, pr - 1 - i), dj = std::min(j, pc - 1 - j);
            order_.push_back({std::max(di, dj), i * pc + j});
        }
    std::sort(order_.begin(), order_.end());
    measured_.assign(static_cast<size_t>(pr) * pc, 0);
    std::array<std::array<float, 3>, kGrid * kGrid> colours;
    std::array<std::array<float, 3>, kProbes * kProbes> want;
    std::array<Point, kProbes * kProbes> probe;
    std::array<double, 3> lo{}, span{};
    bool moved = false;
    for (const auto& [ring, node] : order_) {
        const int i = node / pc, j = node % pc;
        const int row = kPilotOffset + i * kPilotStep, col = kPilotOffset + j * kPilotStep;
        Point base = mesh_.node(i, j);
        if (from_neighbours) {
            Point sum{};
            int n = 0;
            for (int a = std::max(0, i - 1); a <= std::min(pr - 1, i + 1); ++a)
                for (int b = std::max(0, j - 1); b <= std::min(pc - 1, j + 1); ++b)
                    if (measured_[static_cast<size_t>(a) * pc + b]) {
                        sum.x += offset_[static_cast<size_t>(a) * pc + b].x;
                        sum.y += offset_[static_cast<size_t>(a) * pc + b].y;
                        ++n;
                    }
            base = n ? Point{sum.x / n, sum.y / n} : Point{};
        }
        offset_[static_cast<size_t>(node)] = base;
        measured_[static_cast<size_t>(node)] = 1;
        const auto& lv = level_[static_cast<size_t>(node)];
        int usable = 0;
        for (int k = 0; k < channels; ++k) {
            lo[static_cast<size_t>(k)] = lv[2 * k];
            span[static_cast<size_t>(k)] = lv[2 * k + 1] - lv[2 * k];
            if (span[static_cast<size_t>(k)] >= kMinContrast) ++usable;
        }
        if (usable == 0) continue;
        // The colours around the node: known cells as known, data cells as read from this
        // node's starting position, the quiet zone off, the background beyond it unknown.
        for (int g = 0; g < kGrid * kGrid; ++g) {
            const int c = col - kReach + g % kGrid, r = row - kReach + g / kGrid;
            auto& e = colours[static_cast<size_t>(g)];
            const bool inside = r >= 0 && c >= 0 && r < l.rows && c < l.cols;
            if (!inside) {
                const bool quiet = r >= -kQuietCells && c >= -kQuietCells &&
                                   r < l.rows + kQuietCells && c < l.cols + kQuietCells;
                e.fill(quiet ? 0.0f : 0.5f);
                continue;
            }
            if (l.kind[static_cast<size_t>(r) * l.cols + c] != CellKind::kData) {
                for (int k = 0; k < channels; ++k) e[static_cast<size_t>(k)] = expected(l, c, r, k);
                continue;
            }
            std::array<double, 3> acc{0, 0, 0};
            static constexpr double kOff[3] = {0.38, 0.5, 0.62};
            for (double oy : kOff)
                for (double ox : kOff) pixel_add(hmg.map(c + ox + base.x, r + oy + base.y), acc);
            acc = reduce(l, acc);
            for (int k = 0; k < channels; ++k) {
                const size_t kk = static_cast<size_t>(k);
                e[kk] = (acc[kk] / 9 - lo[kk]) / std::max(span[kk], 1.0) > 0.5 ? 1.0f : 0.0f;
            }
        }
        // What each probe point should read: the colours of the cell centres around it,
        // interpolated, which is how blur shows a cell edge. Unlike a comparison at the cell
        // centres alone, this has its best match where the edges are, not anywhere inside
        // a sharp cell.
        for (int q = 0; q < kProbes * kProbes; ++q) {
            const double u = (q % kProbes) * 0.5 + 0.25 - 0.5 + (kReach - kHalf);
            const double v = (q / kProbes) * 0.5 + 0.25 - 0.5 + (kReach - kHalf);
            const int g0 = static_cast<int>(std::floor(u)), h0 = static_cast<int>(std::floor(v));
            const double au = u - g0, av = v - h0;
            for (int k = 0; k < channels; ++k) {
                const size_t kk = static_cast<size_t>(k);
                auto at = [&](int gx, int gy) {
                    return colours[static_cast<size_t>(gy * kGrid + gx)][kk];
                };
                want[static_cast<size_t>(q)][kk] =
                    static_cast<float>((at(g0, h0) * (1 - au) + at(g0 + 1, h0) * au) * (1 - av) +
                                       (at(g0, h0 + 1) * (1 - au) + at(g0 + 1, h0 + 1) * au) * av);
            }
        }
        // Over a shift of a third of a cell the homography is as good as its tangent map at
        // the node, which spares a projective division per probe and candidate.
        const Point centre = hmg.map(col + 0.5 + base.x, row + 0.5 + base.y);
        const Point right = hmg.map(col + 1.5 + base.x, row + 0.5 + base.y);
        const Point down = hmg.map(col + 0.5 + base.x, row + 1.5 + base.y);
        const Point ex{right.x - centre.x, right.y - centre.y};
        const Point ey{down.x - centre.x, down.y - centre.y};
        for (int q = 0; q < kProbes * kProbes; ++q)
            probe[static_cast<size_t>(q)] =
                hmg.map(col - kHalf + (q % kProbes) * 0.5 + 0.25 + base.x,
                        row - kHalf + (q / kProbes) * 0.5 + 0.25 + base.y);
        auto cost = [&](double du, double dv) {
            const Point shift{du * ex.x + dv * ey.x, du * ex.y + dv * ey.y};
            double sum = 0;
            for (int q = 0; q < kProbes * kProbes; ++q) {
                const Point& p = probe[static_cast<size_t>(q)];
                std::array<double, 3> px{0, 0, 0};
                pixel_add({p.x + shift.x, p.y + shift.y}, px);
                px = reduce(l, px);
                for (int k = 0; k < channels; ++k) {
                    const size_t kk = static_cast<size_t>(k);
                    if (span[kk] < kMinContrast) continue;
                    const double seen = std::clamp((px[kk] - lo[kk]) / span[kk], -0.25, 1.25);
                    const double d = seen - want[static_cast<size_t>(q)][kk];
                    sum += d * d;
                }
            }
            return sum;
        };
        // Steps of a sixth of a cell over a third each way, along x and then along y, then
        // eighteenths around the best.
        double best = cost(0, 0), bu = 0, bv = 0;
        for (int a = -2; a <= 2; ++a) {
            if (a == 0) continue;
            const double c = cost(a / 6.0, 0);
            if (c < best) {
                best = c;
                bu = a / 6.0;
            }
        }
        const double au = bu;
        for (int b = -2; b <= 2; ++b) {
            if (b == 0) continue;
            const double c = cost(au, b / 6.0);
            if (c < best) {
                best = c;
                bv = b / 6.0;
            }
        }
        const double cu = bu, cv = bv;
        for (int b = -1; b <= 1; ++b)
            for (int a = -1; a <= 1; ++a) {
                if (a == 0 && b == 0) continue;
                const double c = cost(cu + a / 18.0, cv + b / 18.0);
                if (c < best) {
                    best = c;
                    bu = cu + a / 18.0;
                    bv = cv + b / 18.0;
                }
            }
        offset_[static_cast<size_t>(node)] = {base.x + bu, base.y + bv};
    }
    // A node whose window was misread moves on its own: take its neighbours' median then.
    for (int i = 0; i < pr; ++i)
        for (int j = 0; j < pc; ++j) {
            std::array<double, 8> xs, ys;
            int n = 0;
            for (int a = std::max(0, i - 1); a <= std::min(pr - 1, i + 1); ++a)
                for (int b = std::max(0, j - 1); b <= std::min(pc - 1, j + 1); ++b) {
                    if (a == i && b == j) continue;
                    xs[static_cast<size_t>(n)] = offset_[static_cast<size_t>(a) * pc + b].x;
                    ys[static_cast<size_t>(n)] = offset_[static_cast<size_t>(a) * pc + b].y;
                    ++n;
                }
            Point d = offset_[static_cast<size_t>(i) * pc + j];
            if (n >= 2) {
                const Point median{median_of(xs, n), median_of(ys, n)};
                if (std::fabs(d.x - median.x) > kMaxNodeDisagreement ||
                    std::fabs(d.y - median.y) > kMaxNodeDisagreement)
                    d = median;
            }
            Point& now = mesh_.node(i, j);
            if (std::fabs(d.x - now.x) > kMinMeshChange || std::fabs(d.y - now.y) > kMinMeshChange)
                moved = true;
            now = d;
        }
    return moved;
}

int Scanner::decode_codewords(const Layout& l, std::span<uint8_t> out, int& written,
                              std::vector<uint8_t>& done) {
    const int bits = l.bits_per_cell;
    const int channels = bits == 3 ? 3 : 2;
    const size_t capacity = (l.data_cells.size() * static_cast<size_t>(bits) + 7) / 8;
    bytes_.assign(capacity, 0);
    confidence_.assign(capacity, 1.0f);
    size_t bit = 0;
    for (int cell : l.data_cells) {
        for (int k = 0; k < channels; ++k, ++bit) {
            const size_t at = static_cast<size_t>(cell) * 3 + static_cast<size_t>(k);
            float conf = std::fabs(t_[at] - 0.5f);
            if (weak_span_[static_cast<size_t>(cell)]) conf = 0;
            if (ideal_[at] > 0.5f) bytes_[bit / 8] |= static_cast<uint8_t>(0x80 >> (bit % 8));
            confidence_[bit / 8] = std::min(confidence_[bit / 8], conf);
        }
    }
    whiten(bytes_);
    const int n = l.codeword_length, m = l.packets, parity = n - static_cast<int>(kPacketSize);
    std::vector<uint8_t>& word = word_;
    word.resize(static_cast<size_t>(n));
    std::vector<int>& erasures = erasures_;
    std::vector<std::pair<float, int>>& weak = weak_;
    std::vector<uint8_t>& attempt = attempt_;
    int failed = 0;
    for (int c = 0; c < m; ++c) {
        if (done[static_cast<size_t>(c)]) continue;
        weak.clear();
        for (int i = 0; i < n; ++i) {
            const size_t at = static_cast<size_t>(i) * m + c;
            word[static_cast<size_t>(i)] = bytes_[at];
            if (confidence_[at] < kErasureMargin) weak.push_back({confidence_[at], i});
        }
        std::sort(weak.begin(), weak.end());
        erasures.clear();
        const size_t max_erasures = static_cast<size_t>(parity) * 3 / 4;
        for (size_t e = 0; e < weak.size() && e < max_erasures; ++e)
            erasures.push_back(weak[e].second);
        attempt = word;
        int r = rs_decode(attempt, parity, erasures);
        if (r < 0 && !erasures.empty()) {
            attempt = word;
            r = rs_decode(attempt, parity, {});
        }
        if (r < 0) {
            ++failed;
            continue;
        }
        // A codeword that corrects to something other than a packet stays failed.
        const auto packet =
            parse_packet(std::span<const uint8_t, kPacketSize>(attempt.data(), kPacketSize));
        if (!packet) {
            ++failed;
            continue;
        }
        done[static_cast<size_t>(c)] = 1;
        if (static_cast<size_t>(written) + kPacketSize > out.size() ||
            written / static_cast<int>(kPacketSize) >= kMaxPacketsPerFrame)
            continue;
        std::memcpy(out.data() + written, attempt.data(), kPacketSize);
        written += static_cast<int>(kPacketSize);
    }
    return failed;
}

bool Scanner::decode_geometry(const Homography& hmg, const Layout& l, std::span<uint8_t> out,
                              int& written, ScanInfo* info) {
    if (geometries_ >= kMaxGeometries) return false;
    ++geometries_;
    mesh_.reset(l.pilot_cols, l.pilot_rows, kPilotOffset + 0.5, kPilotStep);
    offset_.resize(static_cast<size_t>(l.pilot_cols) * l.pilot_rows);
    std::vector<uint8_t>& done = done_;
    done.assign(static_cast<size_t>(l.packets), 0);
    const int before = written;
    read_cells(hmg, l);
    int failed = decode_codewords(l, out, written, done);
    // Lens bow and uneven stretch move the cells off the homography between the marks. When
    // a codeword fails, measure the offsets at the pilots and read every cell again; each
    // round can only add codewords, so a frame never decodes less than without it.
    // Only the first geometry that reads a format strip gets this, and a round that gains
    // no codeword ends it, which keeps a frame that cannot be read from paying for it at
    // every candidate.
    if (failed > 0 && !mesh_tried_) {
        mesh_tried_ = true;
        for (int pass = 0; failed > 0 && pass < kMeshPasses && refine_mesh(hmg, l, pass == 0);
             ++pass) {
            read_cells(hmg, l);
            const int still = decode_codewords(l, out, written, done);
            if (still == failed) break;
            failed = still;
        }
    }
    if (info) info->codewords_failed += failed;
    if (written == before) return false;
    if (info) {
        // Where the symbol lies, quiet zone included: the cells' outer corners.
        const double q = -kQuietCells;
        const std::array<Point, 4> corners = {hmg.map(q, q), hmg.map(l.cols - q, q),
                                              hmg.map(q, l.rows - q), hmg.map(l.cols - q, l.rows - q)};
        double x0 = corners[0].x, x1 = x0, y0 = corners[0].y, y1 = y0;
        for (const Point& c : corners) {
            x0 = std::min(x0, c.x);
            x1 = std::max(x1, c.x);
            y0 = std::min(y0, c.y);
            y1 = std::max(y1, c.y);
        }
        info->box = {static_cast<int>(std::floor(x0)), static_cast<int>(std::floor(y0)),
                     static_cast<int>(std::ceil(x1)), static_cast<int>(std::ceil(y1))};
    }
    return true;
}

bool Scanner::decode_with(const Mark& tl, const Mark& tr, const Mark& bl, int mode_hint,
                          std::span<uint8_t> out, int& written, ScanInfo* info) {
    const Point ptl{tl.x, tl.y}, ptr{tr.x, tr.y}, pbl{bl.x, bl.y};
    const Point predicted{tr.x + bl.x - tl.x, tr.y + bl.y - tl.y};
    // Where the alignment mark may be: perspective moves it well off the parallelogram's
    // fourth corner (a fifth of the symbol's span at 40 degrees), and data cells nearby
    // can look like marks, so every mark found near there is a candidate and the one that
    // fits the mark's pattern best wins. A mark seen small and sheared can pass as a
    // finder, so unused finders count too.
    const double span = std::hypot(tr.x - tl.x, tr.y - tl.y) + std::hypot(bl.x - tl.x, bl.y - tl.y);
    const double ux = (tl.ux + tr.ux + bl.ux) / 3, uy = (tl.uy + tr.uy + bl.uy) / 3;
    std::array<Point, 16> candidates;
    int nc = 0;
    candidates[static_cast<size_t>(nc++)] = predicted;
    auto consider = [&](const Mark& a) {
        if (nc >= static_cast<int>(candidates.size()) || &a == &tl || &a == &tr || &a == &bl) return;
        if (a.ux < 0.4 * ux || a.ux > 2 * ux || a.uy < 0.4 * uy || a.uy > 2 * uy) return;
        if (std::hypot(a.x - predicted.x, a.y - predicted.y) > 0.25 * span) return;
        candidates[static_cast<size_t>(nc++)] = {a.x, a.y};
    };
    for (const auto& a : aligns_) consider(a);
    for (const auto& a : finders_) consider(a);
    std::array<Mode, kModeCount> order = {Mode::kBU, Mode::kB, Mode::kBM, Mode::k4C};
    if (mode_hint != 0) {
        const Mode first = mode_from_number(mode_hint);
        std::stable_partition(order.begin(), order.end(), [&](Mode m) { return m == first; });
    }
    for (Mode mode : order) {
        const Layout& l = layout(mode);
        const double c0 = 3.5, c1 = l.cols - 3.5, r1 = l.rows - 3.5;
        Point scored = predicted;
        double best = -1e9;
        for (int c = 0; c < nc; ++c) {
            const Point& p = candidates[static_cast<size_t>(c)];
            const Point ex{(p.x - pbl.x) / (l.cols - 7), (p.y - pbl.y) / (l.cols - 7)};
            const Point ey{(p.x - ptr.x) / (l.rows - 7), (p.y - ptr.y) / (l.rows - 7)};
            const double score = alignment_score(p, ex, ey);
            if (score > best) {
                best = score;
                scored = p;
            }
        }
        // The best-scored candidate first; when the format strip does not read through it
        // (a candidate in the data that happened to look like the mark), the parallelogram's
        // corner, which is close enough for the strip beside the top-left finder.
        const std::array<Point, 2> corners = {scored, predicted};
        const int tries = scored.x != predicted.x || scored.y != predicted.y ? 2 : 1;
        for (int attempt = 0; attempt < tries; ++attempt) {
            const Point pal = corners[static_cast<size_t>(attempt)];
            const auto hmg = Homography::from_points(
                {Point{c0, c0}, Point{c1, c0}, Point{c0, r1}, Point{c1, r1}}, {ptl, ptr, pbl, pal});
            if (!hmg) continue;
            // Format strip, thresholded between the top-left finder's white and black rings.
            auto lum = [&](double c, double r) {
                const Point p = hmg->map(c, r);
                return luminance_at(p.x, p.y);
            };
            const double white_level =
                (lum(0.5, 3.5) + lum(3.5, 0.5) + lum(3.5, 3.5) + lum(6.5, 3.5)) / 4;
            const double black_level =
                (lum(1.5, 3.5) + lum(3.5, 1.5) + lum(5.5, 3.5) + lum(3.5, 5.5)) / 4;
            if (white_level - black_level < kMinContrast) continue;
            const double thr = (white_level + black_level) / 2;
            int dist[kModeCount] = {0, 0, 0, 0};
            for (int copy = 0; copy < 2; ++copy) {
                uint16_t word = 0;
                for (int b = 0; b < kFormatBits; ++b) {
                    const int cell = l.format_cells[copy][b];
                    const int row = cell / l.cols, col = cell % l.cols;
                    word = static_cast<uint16_t>(word << 1 |
                                                 (lum(col + 0.5, row + 0.5) > thr ? 1 : 0));
                }
                for (int k = 0; k < kModeCount; ++k)
                    dist[k] += std::popcount(
                        static_cast<unsigned>(word ^ format_word(static_cast<Mode>(k))));
            }
            const int own = dist[static_cast<int>(mode)];
            bool nearest = own <= 6;
            for (int k = 0; k < kModeCount; ++k)
                if (k != static_cast<int>(mode) && dist[k] <= own) nearest = false;
            if (!nearest) continue;
            if (info) {
                info->found = true;
                info->mode_number = mode_number(mode);
            }
            // Perspective moves the fourth corner off the parallelogram: find the mark itself.
            const Point ex{(pal.x - pbl.x) / (l.cols - 7), (pal.y - pbl.y) / (l.cols - 7)};
            const Point ey{(pal.x - ptr.x) / (l.rows - 7), (pal.y - ptr.y) / (l.rows - 7)};
            const Point refined = refine_alignment(pal, ex, ey);
            const auto fine = Homography::from_points(
                {Point{c0, c0}, Point{c1, c0}, Point{c0, r1}, Point{c1, r1}},
                {ptl, ptr, pbl, refined});
            if (fine && decode_geometry(*fine, l, out, written, info)) return true;
            return refined.x != pal.x || refined.y != pal.y
                       ? decode_geometry(*hmg, l, out, written, info)
                       : false;
        }
    }
    return false;
}

int Scanner::run(int mode_hint, std::span<uint8_t> out, ScanInfo* info) {
    binarise();
    scan_lines(false);
    // Columns find the finders whose thin rings a horizontally squashed or blurred picture
    // lost along its rows; when the rows found three finders seen several times over, the
    // columns rarely add one and cost as much again.
    int seen = 0;
    for (const auto& f : finders_) seen += f.count >= kWellSeen;
    if (seen < 3) scan_lines(true);
    std::sort(finders_.begin(), finders_.end(),
              [](const Mark& a, const Mark& b) { return a.count > b.count; });
    if (finders_.size() > static_cast<size_t>(kMaxFinders)) finders_.resize(kMaxFinders);
    const int nf = static_cast<int>(finders_.size());
    struct Triple {
        int a, b, c;
        double score;
    };
    std::vector<Triple> triples;
    for (int a = 0; a < nf; ++a)
        for (int b = a + 1; b < nf; ++b)
            for (int c = b + 1; c < nf; ++c) {
                const Mark* m[3] = {&finders_[a], &finders_[b], &finders_[c]};
                double lo = 1e9, hi = 0;
                for (const Mark* k : m) {
                    const double s = std::max(k->ux, k->uy);
                    lo = std::min(lo, s);
                    hi = std::max(hi, s);
                }
                if (hi > 2.5 * lo) continue;
                triples.push_back(
                    {a, b, c, static_cast<double>(m[0]->count + m[1]->count + m[2]->count)});
            }
    std::sort(triples.begin(), triples.end(),
              [](const Triple& x, const Triple& y) { return x.score > y.score; });
    int written = 0;
    for (const auto& t : triples) {
        const int idx[3] = {t.a, t.b, t.c};
        // Try each as the top-left corner, squarest corner first.
        std::array<std::pair<double, int>, 3> corners;
        for (int k = 0; k < 3; ++k) {
            const Mark& o = finders_[idx[k]];
            const Mark& p = finders_[idx[(k + 1) % 3]];
            const Mark& q = finders_[idx[(k + 2) % 3]];
            const double ax = p.x - o.x, ay = p.y - o.y, bx = q.x - o.x, by = q.y - o.y;
            const double cosv =
                (ax * bx + ay * by) / (std::hypot(ax, ay) * std::hypot(bx, by) + 1e-9);
            corners[k] = {std::fabs(cosv), k};
        }
        std::sort(corners.begin(), corners.end());
        for (const auto& [cosv, k] : corners) {
            if (cosv > 0.95) continue;
            const Mark& o = finders_[idx[k]];
            const Mark* p = &finders_[idx[(k + 1) % 3]];
            const Mark* q = &finders_[idx[(k + 2) % 3]];
            const double cross = (p->x - o.x) * (q->y - o.y) - (p->y - o.y) * (q->x - o.x);
            if (cross < 0) std::swap(p, q);
            // Upright first, then mirrored.
            if (decode_with(o, *p, *q, mode_hint, out, written, info)) return written;
            if (decode_with(o, *q, *p, mode_hint, out, written, info)) return written;
        }
    }
    return written;
}

}  // namespace

struct FrameScanner::Impl {
    Scanner scanner;
};

FrameScanner::FrameScanner() : impl_(std::make_unique<Impl>()) {}
FrameScanner::~FrameScanner() = default;

int FrameScanner::scan_region(const uint8_t* rgba, int w, Box region, int mode_hint,
                              std::span<uint8_t> out, ScanInfo& info) {
    Scanner& sc = impl_->scanner;
    sc.reset(rgba + (static_cast<size_t>(region.y0) * w + region.x0) * 4, w, region.x1 - region.x0,
             region.y1 - region.y0);
    const int n = sc.run(mode_hint, out, &info);
    info.box = {info.box.x0 + region.x0, info.box.y0 + region.y0, info.box.x1 + region.x0,
                info.box.y1 + region.y0};
    return n;
}

int FrameScanner::scan(const uint8_t* rgba, int w, int h, int mode_hint, std::span<uint8_t> out,
                       ScanInfo* info) {
    ScanInfo local;
    ScanInfo& got = info ? *info : local;
    got = ScanInfo{};
    if (rgba == nullptr || w < kMinImageSide || h < kMinImageSide || w > kMaxImageSide ||
        h > kMaxImageSide)
        return 0;
    // Where the symbol was in the picture before, with a margin for how far it may have moved:
    // a fraction of the picture to binarise and search. The crop counts only when it read
    // packets from a symbol lying wholly inside it (a symbol cut by the crop's edge reads
    // clamped pixels, which Reed-Solomon and the CRC turn away but which lose packets);
    // otherwise the whole picture is read as if nothing was known.
    if (last_ && last_w_ == w && last_h_ == h) {
        const Box b = *last_;
        const int margin = std::max(kMinCropMargin, std::max(b.x1 - b.x0, b.y1 - b.y0) / 4);
        const Box crop = {std::max(0, b.x0 - margin), std::max(0, b.y0 - margin),
                          std::min(w, b.x1 + margin), std::min(h, b.y1 + margin)};
        const int64_t area = static_cast<int64_t>(crop.x1 - crop.x0) * (crop.y1 - crop.y0);
        if (crop.x1 - crop.x0 >= kMinImageSide && crop.y1 - crop.y0 >= kMinImageSide &&
            area * 4 < static_cast<int64_t>(w) * h * 3) {
            ScanInfo cropped;
            const int n = scan_region(rgba, w, crop, mode_hint, out, cropped);
            // Past the picture's own edge the crop and the picture hold the same (nothing), so
            // a symbol cut only by the picture's edge counts as inside.
            const bool inside = (cropped.box.x0 >= crop.x0 || crop.x0 == 0) &&
                                (cropped.box.y0 >= crop.y0 || crop.y0 == 0) &&
                                (cropped.box.x1 <= crop.x1 || crop.x1 == w) &&
                                (cropped.box.y1 <= crop.y1 || crop.y1 == h);
            if (n > 0 && inside) {
                got = cropped;
                got.from_crop = true;
                last_ = got.box;
                return n;
            }
        }
    }
    const int n = scan_region(rgba, w, {0, 0, w, h}, mode_hint, out, got);
    last_w_ = w;
    last_h_ = h;
    if (n > 0)
        last_ = got.box;
    else
        last_.reset();
    return n;
}

void FrameScanner::forget() { last_.reset(); }

int scan_frame(const uint8_t* rgba, int w, int h, int mode_hint, std::span<uint8_t> out,
               ScanInfo* info) {
    FrameScanner scanner;
    return scanner.scan(rgba, w, h, mode_hint, out, info);
}

}  // namespace korvane::codec
