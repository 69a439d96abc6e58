// Shapes the polygon fill tests share: the one-stroke pentagram and an axis-aligned box.
#pragma once

#include <cmath>
#include <vector>

#include "base/geometry/point.h"

namespace polygon_shapes {

// Five points joined every second one, starting at the top: the centre pentagon is wound twice.
inline std::vector<neet::TPoint2> Pentagram(double cx, double cy, double r) {
    const double pi = 3.14159265358979323846;
    std::vector<neet::TPoint2> p;
    for (int i = 0; i < 5; ++i) {
        const double a = -pi / 2 + i * 4 * pi / 5;
        p.emplace_back(cx + r * std::cos(a), cy + r * std::sin(a));
    }
    return p;
}

// Clockwise on screen from (x0, y0).
inline std::vector<neet::TPoint2> Box(double x0, double y0, double x1, double y1) {
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

}  // namespace polygon_shapes
