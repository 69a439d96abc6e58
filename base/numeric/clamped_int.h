// Coordinates turned into ints while held well inside the int range, so that sums, rectangles and
// tile arithmetic built on them cannot overflow whatever a broken stroke or pointer carries.
#pragma once

#include <cmath>

#include "base/numeric/math_util.h"

namespace neet {

// Integer part of x held to -limit..limit; NaN gives -limit.
inline int TruncToIntWithin(double x, double limit) {
    return TruncToInt(std::fmin(limit, std::fmax(-limit, x)));
}

}  // namespace neet
