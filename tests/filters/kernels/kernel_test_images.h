// Test images of every depth for the filter kernel tests: seeded random content with uniform,
// translucent and empty tiles, soft selections, copies and pixel-for-pixel comparison. The
// pixel-by-pixel makers and comparisons live in kernel_test_images.cpp, compiled optimised.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "image/tiles/filter_context.h"
#include "image/tiles/tile_image.h"

namespace neet {
namespace kernel_test {

template <class Img>
constexpr uint64_t kTop = Img::kBitsPerPixel == 64 ? 0xFFFF
                                                   : (Img::kBitsPerPixel == 16 ? 0xFFFF : 0xFF);

// An opaque grey of the depth.
template <class Img>
typename Img::Pixel Grey(uint64_t g) {
    if constexpr (Img::kBitsPerPixel == 32) {
        g &= 0xFF;
        return typename Img::Pixel(0xFF000000u | g << 16 | g << 8 | g);
    } else if constexpr (Img::kBitsPerPixel == 64) {
        g &= 0xFFFF;
        return uint64_t(0xFFFF) << 48 | g << 32 | g << 16 | g;
    } else if constexpr (Img::kBitsPerPixel == 1) {
        return typename Img::Pixel(g & 1);
    } else {
        return typename Img::Pixel(g);
    }
}

// Random pixels with some transparent ones (colour depths) and the channel extremes.
template <class Img>
typename Img::Pixel RandomPixel(std::mt19937& rng) {
    const uint32_t pick = rng() % 8;
    if constexpr (Img::kBitsPerPixel == 32 || Img::kBitsPerPixel == 64) {
        using P = typename Img::Pixel;
        constexpr int s = Img::kBitsPerPixel / 4;
        const uint64_t top = (uint64_t(1) << s) - 1;
        if (pick == 0) return P(rng() & 0x00FFFFFF);  // transparent with colour
        if (pick == 1) return P(top << (3 * s) | top << (2 * s) | top << s | top);
        uint64_t v = 0;
        for (int c = 0; c < 4; ++c) v |= (uint64_t(rng()) & top) << (c * s);
        if (pick < 5) v |= top << (3 * s);
        return P(v);
    } else {
        if (pick == 0) return 0;
        if (pick == 1) return typename Img::Pixel(kTop<Img>);
        return typename Img::Pixel(rng() & kTop<Img>);
    }
}

// w x h of random pixels; the tile at column 1, row 0 (when there is one) left a uniform fill and
// the one at column 0, row 1 left empty. Made for the tiled images of 1, 8, 16, 32 and 64 bits.
template <class Img>
void FillRandom(Img& img, int w, int h, uint32_t seed);

// A selection with every coverage: a ramp left to right, a hole of 0 and a block of 255.
void SoftSelection(CImageTile8& mask, int w, int h, uint32_t seed);

template <class Img>
void CopyImage(Img& to, const Img& from) {
    to.Resize(from.width, from.height);
    ASSERT_TRUE(to.CopyFrom(from));
}

// Index and values of the first pixel that differs, or "" when every pixel is the same.
template <class Img>
std::string FirstDifference(const Img& a, const Img& b);

// The same, with every colour pixel of alpha 0 read as 0: the refresh after an apply may clear
// the colour of transparent pixels.
template <class Img>
std::string FirstVisibleDifference(const Img& a, const Img& b);

inline CImageFilter WholeJob(int w, int h, const CImageTile8* mask = nullptr, int ox = 0,
                             int oy = 0) {
    CImageFilter job;
    job.rect = TRect(0, 0, w, h);
    job.mask = mask;
    job.offsetX = ox;
    job.offsetY = oy;
    return job;
}

}  // namespace kernel_test
}  // namespace neet
