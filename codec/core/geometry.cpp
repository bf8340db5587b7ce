/*
 * Fits a projective map to four point pairs by solving a linear system, and interpolates position
 * corrections over a grid of nodes. A mesh needs reset() before its nodes are filled in, after
 * which at() blends the four nodes around a position.
 */
#include "geometry.h"

#include <algorithm>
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
        // Each pair gives two equations, from u * (h6 * x + h7 * y + 1) = h0 * x + h1 * y + h2 and
        // its counterpart for v, with the unknowns moved to the left.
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
        // Clearing the column above the pivot as well as below leaves a diagonal matrix, so each
        // unknown is later a single division.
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

void CorrectionMesh::reset(int cols, int rows, double origin, double step) {
    cols_ = std::max(1, cols);
    rows_ = std::max(1, rows);
    origin_ = origin;
    // at() divides by the step, so zero or a negative value is replaced by 1.
    step_ = step > 0 ? step : 1;
    d_.assign(static_cast<size_t>(cols_) * rows_, Point{});
}

Point CorrectionMesh::at(double x, double y) const {
    if (d_.empty()) return {};
    const double gx = std::clamp((x - origin_) / step_, 0.0, cols_ - 1.0);
    const double gy = std::clamp((y - origin_) / step_, 0.0, rows_ - 1.0);
    // The lower node stays one short of the edge so that its neighbour exists: with 5 columns, gx
    // = 4 gives j0 = 3 and ax = 1. With one column, both indices are 0.
    const int j0 = std::min(static_cast<int>(gx), std::max(0, cols_ - 2));
    const int i0 = std::min(static_cast<int>(gy), std::max(0, rows_ - 2));
    const int j1 = std::min(j0 + 1, cols_ - 1), i1 = std::min(i0 + 1, rows_ - 1);
    const double ax = gx - j0, ay = gy - i0;
    const Point &a = node(i0, j0), &b = node(i0, j1), &c = node(i1, j0), &d = node(i1, j1);
    return {(a.x * (1 - ax) + b.x * ax) * (1 - ay) + (c.x * (1 - ax) + d.x * ax) * ay,
            (a.y * (1 - ax) + b.y * ax) * (1 - ay) + (c.y * (1 - ax) + d.y * ax) * ay};
}

}  // namespace korvane::codec
