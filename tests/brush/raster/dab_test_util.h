// Snapshots of tiled images for the round-dab tests: every pixel, and every cell's allocation,
// fill value and change counter, so two runs can be compared whole.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "base/geometry/rect.h"
#include "image/tiles/tile_image.h"

namespace neet {

template <class Image>
std::vector<uint64_t> Pixels(const Image& image) {
    std::vector<uint64_t> out;
    out.reserve(size_t(image.width) * image.height);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) out.push_back(image.GetPixel(x, y));
    return out;
}

// The same for a tiled image, read a tile row at a time into out (its buffer kept for the next
// snapshot): the sanitized tests take many snapshots, and a call per pixel took most of their
// time.
template <class T, int N>
void PixelsInto(const CImageTile<T, N>& image, std::vector<uint64_t>& out) {
    using Tiled = CImageTile<T, N>;
    const size_t width = size_t(image.width);
    out.resize(width * size_t(image.height));
    for (int y = 0; y < image.height; ++y) {
        uint64_t* row = out.data() + size_t(y) * width;
        for (int c = 0; c * N < image.width; ++c) {
            const int index = c + (y / N) * image.columns;
            const int count = image.width - c * N < N ? image.width - c * N : N;
            uint64_t* to = row + c * N;
            const T* tile = image.tiles[index];
            if (!tile) {
                std::fill(to, to + count, uint64_t(image.fills[index]));
            } else if constexpr (Tiled::kBitsPerPixel == 1) {
                const uint8_t* bits = tile->pixels + (y % N) * Tiled::kTileRowBytes;
                for (int x = 0; x < count; ++x) to[x] = (bits[x >> 3] >> (x & 7)) & 1;
            } else {
                using Pixel = typename Tiled::Pixel;
                const Pixel* from = reinterpret_cast<const Pixel*>(tile->pixels) + (y % N) * N;
                std::copy(from, from + count, to);
            }
        }
    }
}

template <class T, int N>
std::vector<uint64_t> Pixels(const CImageTile<T, N>& image) {
    std::vector<uint64_t> out;
    PixelsInto(image, out);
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
    // Images of one size are compared as snapshots; against another size (an empty image reads
    // 0 everywhere) pixel by pixel.
    const bool sameSize = a.width == b.width && a.height == b.height;
    std::vector<uint64_t> pa, pb;
    if (sameSize) {
        pa = Pixels(a);
        pb = Pixels(b);
        if (pa == pb) return TRect();
    }
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (sameSize ? pa[size_t(y) * a.width + x] != pb[size_t(y) * a.width + x]
                         : a.GetPixel(x, y) != b.GetPixel(x, y)) {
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
