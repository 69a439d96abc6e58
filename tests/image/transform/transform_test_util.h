// Random tiled images and pixel-by-pixel comparison, shared by the transform tests.
#pragma once

#include <random>

namespace neet {
namespace transform_test {

// Every pixel of img from pixel(rng), row by row, with rng seeded by seed.
template <class Tile, class PixelGen>
void FillPixels(Tile& img, unsigned seed, PixelGen pixel) {
    std::mt19937 rng(seed);
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) img.SetPixel(x, y, pixel(rng));
}

// Pixels of two images of one size that differ.
template <class Tile>
int CountDifferences(const Tile& a, const Tile& b) {
    int n = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) n += a.GetPixel(x, y) != b.GetPixel(x, y);
    return n;
}

}  // namespace transform_test
}  // namespace neet
