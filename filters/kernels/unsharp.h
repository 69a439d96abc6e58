// Unsharp mask: each pixel moved away from its Gaussian-blurred value by a percentage of the
// difference. The blur goes through the job's selection, so unselected pixels equal their blurred
// value and stay as they are.
#pragma once

#include <algorithm>
#include <cstdint>

#include "image/tiles/filter_context.h"
#include "image/tiles/tile_image.h"

namespace neet {

// A blurred copy (CGaussBlur with the job and radius) against the image, one job per tile on the
// pool: where the pixel and its blurred value differ, each colour channel (or the 8-bit value)
// becomes o + amount (o - b) / 100 in integers, the division truncating toward zero, clamped;
// alpha is kept. 32- and 64-bit images visit allocated tiles and uniform ones with a fill other
// than 0 (made tiles first); 8-bit images only allocated tiles. A radius of 0 or less changes
// nothing; false, image unchanged, for a radius that is not a finite number or when memory ran
// out (a uniform tile that could not be made leaves the tiles made so far holding their fill).
// One channel: o + amount (o - b) / 100, truncating toward zero, clamped to 0 .. top.
inline int64_t UnsharpChannel(int64_t o, int64_t b, int64_t amount, int64_t top) {
    return std::clamp(o + amount * (o - b) / 100, int64_t(0), top);
}

bool UnsharpMask8(const CImageFilter& job, CImageTile8& image, double radius, int amount);
bool UnsharpMask32(const CImageFilter& job, CImageTile32& image, double radius, int amount);
bool UnsharpMask64(const CImageFilter& job, CImageTile64& image, double radius, int amount);

}  // namespace neet
