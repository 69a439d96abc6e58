// Small helpers the tiled-image tests share across depths: the tiled image of a depth, its pixel
// type, a value cut to that depth (one bit for 1-bit images), all pixels in row order and the
// first difference a caller could see between two images.
#pragma once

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

template <class T>
std::vector<Pix<T>> Pixels(const Tile<T>& image) {
    std::vector<Pix<T>> out;
    out.reserve(size_t(image.width) * size_t(image.height));
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) out.push_back(image.GetPixel(x, y));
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
