// The tile runner of the per-pixel colour filters (hue models, monochrome, gradient map, line
// extraction, colour balance) and the mixing rules they use at partial coverage: each filter is a
// colour function of one pixel and a mixing function, and the runner visits the tiles with content
// in the job's rectangle on the thread pool.
#pragma once

#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

#include "filters/core/filter_tiles.h"
#include "image/tiles/filter_context.h"
#include "image/tiles/tile_image.h"

namespace neet {

// Colour channels of 16-bit pixels mixed channel by channel (mix of old, new and m); alpha is
// the new pixel's.
template <class ChannelMix>
uint64_t MixColour64(uint64_t oldPixel, uint64_t newPixel, uint32_t m, ChannelMix mix) {
    uint64_t out = newPixel & 0xFFFF000000000000ull;
    for (int shift = 0; shift < 48; shift += 16)
        out |= uint64_t(mix(uint32_t((oldPixel >> shift) & 0xFFFF),
                            uint32_t((newPixel >> shift) & 0xFFFF), m))
               << shift;
    return out;
}

// Colour channels of 8-bit pixels by the byte rule; alpha is the new pixel's.
inline uint32_t MixPixel32ByteRule(uint32_t oldPixel, uint32_t newPixel, uint32_t m) {
    return (MixPixel32(oldPixel, newPixel, m) & 0x00FFFFFFu) | (newPixel & 0xFF000000u);
}

// The one mixing rule of the colour filters, at each depth: bytes at 8 bits, words with the
// coverage widened to 16 bits at 16, so that the weights sum to the full value and a colour the
// filter leaves alone stays what it was at every coverage.
struct TMixColours {
    uint32_t operator()(uint32_t o, uint32_t n, uint32_t m) const {
        return MixPixel32ByteRule(o, n, m);
    }
    uint64_t operator()(uint64_t o, uint64_t n, uint32_t m) const {
        return MixColour64(o, n, m, MixWord);
    }
};
// Coverage below 128 is outside, 128 and more fully inside.
struct TMixThreshold {
    template <class Pixel>
    Pixel operator()(Pixel o, Pixel n, uint32_t m) const {
        return m >= 128 ? n : o;
    }
};

template <class Pixel>
constexpr bool IsClear(Pixel p) {
    return sizeof(Pixel) == 8 ? (uint64_t(p) >> 48) == 0 : (uint32_t(p) >> 24) == 0;
}

// Runs colour(p) over every pixel of the job's rectangle whose coverage is not 0 and whose alpha
// is not 0; at coverage 255 the result is stored, below it mix(old, new, m). Tiles never written
// (fill 0) stay unallocated; uniform tiles of another fill are allocated first. False when a tile
// could not be allocated or the progress function asked to stop.
template <class Tile, class Colour, class Mix>
bool RunColourTiles(const CImageFilter& job, CImageTile<Tile, 128>& image, const Colour& colour,
                    const Mix& mix) {
    using Pixel = typename CImageTile<Tile, 128>::Pixel;
    std::vector<TFilterTileJob<Tile>> tiles;
    if (!CollectFilterTiles(image, job, TTileTake::kContent, TNoUniformFill(), tiles)) return false;
    const int width = image.width, height = image.height;
    auto work = [&](TFilterTileJob<Tile>& t) {
        TTileCoverage coverage;
        GetTileCoverage(job, width, height, t.originX, t.originY, coverage);
        Pixel* pixels = reinterpret_cast<Pixel*>(t.tile->pixels);
        if (coverage.uniform == 255) {
            if constexpr (THasRowForm<Colour, Pixel>::value) {
                colour.Row(pixels, kFilterTile * kFilterTile);
                return;
            }
            for (int i = 0; i < kFilterTile * kFilterTile; ++i)
                if (!IsClear(pixels[i])) pixels[i] = colour(pixels[i]);
            return;
        }
        for (int y = 0; y < kFilterTile; ++y) {
            Pixel* row = pixels + y * kFilterTile;
            for (int x = 0; x < kFilterTile; ++x) {
                const uint32_t m = coverage.At(x, y);
                if (m == 0 || IsClear(row[x])) continue;
                const Pixel filtered = colour(row[x]);
                row[x] = m == 255 ? filtered : mix(row[x], filtered, m);
            }
        }
    };
    return RunFilterTiles(tiles, work, job.progress);
}

}  // namespace neet
