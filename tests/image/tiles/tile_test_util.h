// Small helpers the tiled-image tests share across depths: the tiled image of a depth, its pixel
// type, a value cut to that depth (one bit for 1-bit images), all pixels in row order and the
// first difference a caller could see between two images.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "image/tiles/tile_image.h"

namespace neet {
namespace tile_test {

template <class T>
using Tile = CImageTile<T, 128>;
template <class T>
using Pix = typename Tile<T>::Pixel;

template <class T>
Pix<T> Value(uint64_t v) {
    if constexpr (Tile<T>::kBitsPerPixel == 1) {
        return static_cast<Pix<T>>(v & 1);
    } else {
        return static_cast<Pix<T>>(v);
    }
}

// What GetPixel reads at every pixel, taken a tile row at a time: the sanitized tests capture
// images of a million pixels many times over, and a call per pixel took most of their time.
template <class T>
std::vector<Pix<T>> Pixels(const Tile<T>& image) {
    constexpr int kN = Tile<T>::kTileSize;
    const size_t width = size_t(image.width);
    std::vector<Pix<T>> out(width * size_t(image.height));
    for (int y = 0; y < image.height; ++y) {
        Pix<T>* row = out.data() + size_t(y) * width;
        for (int c = 0; c * kN < image.width; ++c) {
            const int index = c + (y / kN) * image.columns;
            const int count = image.width - c * kN < kN ? image.width - c * kN : kN;
            Pix<T>* to = row + c * kN;
            const auto* tile = image.tiles[index];
            if (!tile && y % kN != 0) {
                // The row above holds the same fill, and a copy costs less than a fill loop.
                std::memcpy(to, to - width, size_t(count) * sizeof(Pix<T>));
            } else if (!tile) {
                std::fill(to, to + count, image.fills[index]);
            } else if constexpr (Tile<T>::kBitsPerPixel == 1) {
                const uint8_t* bits = tile->pixels + (y % kN) * Tile<T>::kTileRowBytes;
                for (int x = 0; x < count; ++x) to[x] = Pix<T>((bits[x >> 3] >> (x & 7)) & 1);
            } else {
                const Pix<T>* from = reinterpret_cast<const Pix<T>*>(tile->pixels) + (y % kN) * kN;
                std::memcpy(to, from, size_t(count) * sizeof(Pix<T>));
            }
        }
    }
    return out;
}

// Allocation, fills, change counters and tile pixels: empty when equal, else the first
// difference.
template <class Tiles>
std::string Difference(const Tiles& a, const Tiles& b) {
    if (a.width != b.width || a.height != b.height || a.tileCount != b.tileCount) return "size";
    for (int i = 0; i < a.tileCount; ++i) {
        const std::string at = " of tile " + std::to_string(i);
        if ((a.tiles[i] == nullptr) != (b.tiles[i] == nullptr)) return "allocation" + at;
        if (a.fills[i] != b.fills[i]) return "fill" + at;
        if (a.records[i].changeCounter != b.records[i].changeCounter) return "counter" + at;
        if (a.tiles[i] && std::memcmp(a.tiles[i]->pixels, b.tiles[i]->pixels,
                                      size_t(Tiles::kTileRowBytes) * Tiles::kTileSize) != 0)
            return "pixels" + at;
    }
    return "";
}

}  // namespace tile_test
}  // namespace neet
