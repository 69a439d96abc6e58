// Cloud and Sand: fractal Perlin noise over the job's rectangle, stretched to its own minimum and
// maximum and shaded from the background colour (lowest) to the foreground colour (highest).
#pragma once

#include <cstdint>

#include "image/tiles/filter_context.h"
#include "image/tiles/tile_image.h"

namespace neet {

constexpr int kCloud = 0;
constexpr int kSand = 1;
// More octaves than this only add detail finer than a pixel.
constexpr int kMaxCloudOctaves = 24;

struct TCloudParams {
    int octaves = 6;
    double persistence = 0.6;   // weight of each octave against the one before
    uint64_t seed = 0;          // its low 32 bits seed the pattern's offset
    bool protectAlpha = false;  // 32-bit images: transparent pixels stay transparent
};

// Cloud: 6 octaves at persistence 0.6; Sand: 8 at 1.0 (every octave weighs the same).
TCloudParams CloudParamsOf(int kind, uint64_t seed, bool protectAlpha);

// The noise has its feature size from the rectangle: g = min(width, height) capped at 512, one
// noise unit per g pixels, offset by two draws of the seeded sequence (mod 255). Entry k of the
// ramp mixes back and fore by k / 255 per channel (alpha 255), so the darkest pixel of the image
// takes exactly back and the lightest exactly fore. Pixels are written by the selection coverage
// (the image's paint at that opacity), under protectAlpha only where alpha is not 0. False,
// nothing written, for a rectangle without area, octaves below 1 or a persistence that is not a
// finite number, or when memory ran out. Parallel on the pool with the serial result.
bool Cloud32(const CImageFilter& job, CImageTile32& image, uint32_t fore, uint32_t back,
             const TCloudParams& params);
// Densities: coverage k mixes as ((255 - k) old + value k) / 255.
bool Cloud8(const CImageFilter& job, CImageTile8& image, uint8_t fore, uint8_t back,
            const TCloudParams& params);

}  // namespace neet
