// What the gradient harnesses share: whether a gradient's numbers survive the six significant
// digits its XML keeps.
#pragma once

#include <cmath>
#include <vector>

#include "image/plain/gradient.h"

namespace gradient_checks {

// No overflow when rounded, no subnormals.
inline bool Printable(const std::vector<neet::TGradientStop>& stops) {
    for (const neet::TGradientStop& s : stops)
        for (double v : {s.position, s.alpha})
            if (!(v == 0.0 || (std::fabs(v) > 1e-300 && std::fabs(v) < 1e300))) return false;
    return true;
}

inline bool Printable(const neet::CGradient& g) {
    return Printable(g.stops) && Printable(g.savedStops);
}

}  // namespace gradient_checks
