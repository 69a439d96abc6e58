// Snapshots of tiled images for the round-dab tests: every pixel, and every cell's allocation,
// fill value and change counter, so two runs can be compared whole.
#pragma once

#include <cstdint>
#include <vector>

#include "base/geometry/rect.h"
#include "image/tiles/tile_image.h"

namespace neet {

template <class Tiled>
std::vector<uint64_t> Pixels(const Tiled& image) {
    std::vector<uint64_t> out;
    out.reserve(size_t(image.width) * image.height);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) out.push_back(image.GetPixel(x, y));
    return out;
}

struct TCellState {
    bool allocated = false;
    uint64_t fill = 0;
    uint64_t counter = 0;
    bool operator==(const TCellState& o) const {
        return allocated == o.allocated && fill == o.fill && counter == o.counter;
    }
};

template <class Tiled>
std::vector<TCellState> Cells(const Tiled& image) {
    std::vector<TCellState> out;
    for (int row = 0; row < image.rows; ++row)
        for (int col = 0; col < image.columns; ++col)
            out.push_back({image.IsTileAllocated(col, row), uint64_t(image.GetTileFill(col, row)),
                           image.GetCounter(col, row)});
    return out;
}

// Bounding rectangle of the pixels that differ between two images of one size; empty when none.
template <class Tiled>
TRect ChangedBounds(const Tiled& a, const Tiled& b) {
    int x0 = a.width, y0 = a.height, x1 = -1, y1 = -1;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (a.GetPixel(x, y) != b.GetPixel(x, y)) {
                x0 = x < x0 ? x : x0;
                y0 = y < y0 ? y : y0;
                x1 = x > x1 ? x : x1;
                y1 = y > y1 ? y : y1;
            }
    if (x1 < 0) return TRect();
    return TRect(x0, y0, x1 - x0 + 1, y1 - y0 + 1);
}

inline bool Covers(const TRect& outer, const TRect& inner) {
    return inner.IsEmpty() || (inner.x >= outer.x && inner.y >= outer.y &&
                               inner.Right() <= outer.Right() && inner.Bottom() <= outer.Bottom());
}

}  // namespace neet
