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

// The two halves of the above, for a caller that keeps the blurred copy for later amounts of the
// same job and radius: the copy of image blurred over the job (false when the radius is not above
// 0 and finite or memory ran out), and the mask against a copy blurred for the same job (false,
// nothing changed, for a copy of another size; false when memory ran out).
bool UnsharpBlurred(const CImageFilter& job, const CImageTile8& image, double radius,
                    CImageTile8& blurred);
bool UnsharpBlurred(const CImageFilter& job, const CImageTile32& image, double radius,
                    CImageTile32& blurred);
bool UnsharpBlurred(const CImageFilter& job, const CImageTile64& image, double radius,
                    CImageTile64& blurred);
bool UnsharpMaskAgainst(const CImageFilter& job, CImageTile8& image, const CImageTile8& blurred,
                        int amount);
bool UnsharpMaskAgainst(const CImageFilter& job, CImageTile32& image, const CImageTile32& blurred,
                        int amount);
bool UnsharpMaskAgainst(const CImageFilter& job, CImageTile64& image, const CImageTile64& blurred,
                        int amount);

// Tests: the 32-bit sharpen rows built for an instruction-set level (ECpuLevel of
// base/system/cpu_dispatch.h) from now on, or the best one for a negative level; false (nothing
// changed) where the processor or the build lacks the level.
bool SetUnsharpRowLevel(int level);

}  // namespace neet
