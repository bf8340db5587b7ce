// Plane projective maps, used to map symbol cell coordinates to image pixels.
#pragma once

#include <array>
#include <optional>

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

}  // namespace korvane::codec
