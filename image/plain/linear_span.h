// The columns of a row on which a linear 16.16 coordinate stays inside bounds, worked out in 128
// bits, for drawers that skip what lies outside their source without testing each pixel.
#pragma once

#include <algorithm>

namespace neet {

// Row starts and steps times a column can pass 64 bits even when every sample that is finally
// read lies well inside the source.
using TWideFixed = __int128;

inline TWideFixed FloorDivWide(TWideFixed a, TWideFixed b) {
    TWideFixed q = a / b;
    if (a % b != 0 && ((a < 0) != (b < 0))) --q;
    return q;
}

inline TWideFixed CeilDivWide(TWideFixed a, TWideFixed b) {
    return -FloorDivWide(-a, b);
}

// Narrows [lo, hi) to the columns X with p <= a + d X < q.
inline void NarrowLinearSpan(TWideFixed a, TWideFixed d, TWideFixed p, TWideFixed q, TWideFixed& lo,
                             TWideFixed& hi) {
    if (q <= p) {
        hi = lo;
        return;
    }
    if (d == 0) {
        if (a < p || a >= q) hi = lo;
    } else if (d > 0) {
        lo = std::max(lo, CeilDivWide(p - a, d));
        hi = std::min(hi, FloorDivWide(q - 1 - a, d) + 1);
    } else {
        lo = std::max(lo, CeilDivWide(q - 1 - a, d));
        hi = std::min(hi, FloorDivWide(p - a, d) + 1);
    }
}

}  // namespace neet
