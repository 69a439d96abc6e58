// The box a shape tool's drag describes: press and release points, with the square and
// from-centre options of the tool bars.
#pragma once

#include <algorithm>
#include <cmath>

#include "base/geometry/rect.h"

namespace neet {

// A square takes the longer side; from the centre the press is the centre. The result has a
// non-negative size.
inline TRectD DragToBox(double x0, double y0, double x1, double y1, bool square, bool fromCentre) {
    double w = x1 - x0, h = y1 - y0;
    if (square) {
        const double side = std::max(std::fabs(w), std::fabs(h));
        w = w < 0 ? -side : side;
        h = h < 0 ? -side : side;
    }
    if (fromCentre) {
        x0 -= w;
        y0 -= h;
        w *= 2.0;
        h *= 2.0;
    }
    return TRectD(w < 0 ? x0 + w : x0, h < 0 ? y0 + h : y0, std::fabs(w), std::fabs(h));
}

}  // namespace neet
