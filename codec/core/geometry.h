// Plane projective maps and local correction meshes, used to map symbol cell coordinates
// to image pixels.
#pragma once

#include <array>
#include <optional>
#include <vector>

namespace korvane::codec {

struct Point {
    double x = 0, y = 0;
};

class Homography {
  public:
    // The map taking src[i] to dst[i] for the four point pairs; nothing when three of
    // the points are collinear.
    static std::optional<Homography> from_points(const std::array<Point, 4>& src,
                                                 const std::array<Point, 4>& dst);

    Point map(double x, double y) const {
        const double w = m_[6] * x + m_[7] * y + m_[8];
        const double iw = w != 0 ? 1.0 / w : 0.0;
        return {(m_[0] * x + m_[1] * y + m_[2]) * iw, (m_[3] * x + m_[4] * y + m_[5]) * iw};
    }

  private:
    std::array<double, 9> m_{};
};

// Corrections measured at a square grid of nodes, node (i, j) standing at
// (origin + j * step, origin + i * step), and interpolated bilinearly between the nodes.
// Beyond the outer nodes the correction of the nearest edge holds, so a point outside the
// grid never takes an extrapolated, unmeasured offset.
class CorrectionMesh {
  public:
    // Sets up `cols` x `rows` nodes (each at least 1), every correction zero. Keeps the
    // storage of earlier calls, so a mesh reused frame after frame does not allocate.
    void reset(int cols, int rows, double origin, double step);

    int cols() const { return cols_; }
    int rows() const { return rows_; }
    Point& node(int i, int j) { return d_[static_cast<size_t>(i) * cols_ + j]; }
    const Point& node(int i, int j) const { return d_[static_cast<size_t>(i) * cols_ + j]; }

    // The correction at (x, y); zero while the mesh has no nodes.
    Point at(double x, double y) const;

  private:
    int cols_ = 0, rows_ = 0;
    double origin_ = 0, step_ = 1;
    std::vector<Point> d_;
};

}  // namespace korvane::codec
