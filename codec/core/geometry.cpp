#include "geometry.h"

#include <cmath>
#include <utility>

namespace korvane::codec {

std::optional<Homography> Homography::from_points(const std::array<Point, 4>& src,
                                                  const std::array<Point, 4>& dst) {
    // Solve the 8x8 system for h0..h7 with h8 = 1, by elimination with partial pivoting.
    double a[8][9];
    for (int i = 0; i < 4; ++i) {
        const double x = src[i].x, y = src[i].y, u = dst[i].x, v = dst[i].y;
        double* r0 = a[2 * i];
        double* r1 = a[2 * i + 1];
        const double row0[9] = {x, y, 1, 0, 0, 0, -u * x, -u * y, u};
        const double row1[9] = {0, 0, 0, x, y, 1, -v * x, -v * y, v};
        for (int k = 0; k < 9; ++k) {
            r0[k] = row0[k];
            r1[k] = row1[k];
        }
    }
    for (int col = 0; col < 8; ++col) {
        int best = col;
        for (int r = col + 1; r < 8; ++r)
            if (std::fabs(a[r][col]) > std::fabs(a[best][col])) best = r;
        if (std::fabs(a[best][col]) < 1e-12) return std::nullopt;
        if (best != col)
            for (int k = 0; k < 9; ++k) std::swap(a[best][k], a[col][k]);
        for (int r = 0; r < 8; ++r) {
            if (r == col) continue;
            const double f = a[r][col] / a[col][col];
            if (f == 0) continue;
            for (int k = col; k < 9; ++k) a[r][k] -= f * a[col][k];
        }
    }
    Homography h;
    for (int i = 0; i < 8; ++i) h.m_[i] = a[i][8] / a[i][i];
    h.m_[8] = 1;
    for (double v : h.m_)
        if (!std::isfinite(v)) return std::nullopt;
    return h;
}

}  // namespace korvane::codec
