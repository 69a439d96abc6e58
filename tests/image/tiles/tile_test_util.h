// Small helpers the tiled-image tests share across depths: the tiled image of a depth, its pixel
// type, a value cut to that depth (one bit for 1-bit images) and all pixels in row order.
#pragma once

#include <cstdint>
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
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) out.push_back(image.GetPixel(x, y));
    return out;
}

}  // namespace tile_test
}  // namespace neet
