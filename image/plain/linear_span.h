// The columns of a row on which a linear 16.16 coordinate stays inside bounds: exactly, in 128
// bits, for drawers that skip what lies outside their source without testing each pixel, or as
// a cheap superset for drawers that test each pixel anyway.
#pragma once

#include <algorithm>
#include <cmath>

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

// The same columns in double precision, widened by two on each side: a superset for loops that
// still test each pixel and only want to skip most of what lies outside, without the 128-bit
// divisions. lo and hi are kept within their given range.
inline void NarrowLinearSpanLoose(double a, double d, double p, double q, int& lo, int& hi) {
    if (lo >= hi) return;
    if (q <= p) {
        hi = lo;
        return;
    }
    if (d == 0) {
        if (a < p || a >= q) hi = lo;
        return;
    }
    double from = (p - a) / d, to = (q - a) / d;
    if (from > to) std::swap(from, to);
    if (!(from <= to)) return;  // not a number: keep the range
    if (to < double(lo) - 2 || from > double(hi) + 2) {
        hi = lo;
        return;
    }
    if (from > double(lo)) lo = std::max(lo, int(std::floor(from)) - 2);
    if (to < double(hi)) hi = std::min(hi, int(std::ceil(to)) + 2);
}

}  // namespace neet
