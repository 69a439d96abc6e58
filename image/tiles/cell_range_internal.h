// The tile cells a pixel rectangle meets, for the tiled images' own walks. Only image/tiles/
// includes this.
#pragma once

#include <cstdint>

#include "base/geometry/rect.h"

namespace neet {

// The tile cells (N pixels a side) a pixel rectangle meets (edges aligned outward), as half-open
// column and row ranges clamped to the grid; extra widens the far edges by that many cells.
template <int N>
inline void CellRange(const TRect& rect, int extra, int columns, int rows, int& c0, int& c1,
                      int& r0, int& r1) {
    c0 = c1 = r0 = r1 = 0;
    if (rect.w <= 0 || rect.h <= 0) return;
    auto floorDiv = [](int64_t a) { return a >= 0 ? a / N : -((-a + N - 1) / N); };
    auto clampTo = [](int64_t v, int hi) { return int(v < 0 ? 0 : (v > hi ? hi : v)); };
    const int64_t x0 = floorDiv(rect.x), y0 = floorDiv(rect.y);
    const int64_t x1 = -floorDiv(-(int64_t(rect.x) + rect.w)) + extra;
    const int64_t y1 = -floorDiv(-(int64_t(rect.y) + rect.h)) + extra;
    c0 = clampTo(x0, columns), c1 = clampTo(x1, columns);
    r0 = clampTo(y0, rows), r1 = clampTo(y1, rows);
}

}  // namespace neet
