// Random tiled images, turned quads and pixel-by-pixel comparison, shared by the transform
// tests.
#pragma once

#include <cmath>
#include <random>

#include "image/transform/quad.h"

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

// The quad of a w x h source turned by angle about (cx, cy) and scaled, corners listed from the
// source's top left.
inline TQuadPoints Rotated(double cx, double cy, double angle, double w, double h, double scale) {
    const double c = std::cos(angle), s = std::sin(angle);
    const double ox[4] = {-w / 2, w / 2, w / 2, -w / 2}, oy[4] = {-h / 2, -h / 2, h / 2, h / 2};
    const double us[4] = {0, w, w, 0}, vs[4] = {0, 0, h, h};
    TQuadPoints q;
    for (int i = 0; i < 4; ++i)
        q.AddPoint(cx + scale * (ox[i] * c - oy[i] * s), cy + scale * (oy[i] * c + ox[i] * s),
                   us[i], vs[i]);
    return q;
}

}  // namespace transform_test
}  // namespace neet
