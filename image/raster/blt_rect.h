// Sprite kernels of the raster test window: sub-pixel, rotated and two-level rotated blits of a
// small 32- or 8-bit image onto a plain 32-bit image, through a per-pixel function.
#pragma once

#include <cstdint>

#include "image/pixel/blend.h"
#include "image/spans/paint.h"

namespace neet {

class CImage8;
class CImage32;
template <class T, int N>
class CImageTile;

// (destination pixel, source colour, coverage).
using TPixelFunc32 = void (*)(TPixel32* d, const TPixel32* s, uint8_t c);

// BlendLayerNormal32 as a per-pixel function.
void PixelBlendLayerNormal32(TPixel32* d, const TPixel32* s, uint8_t c);

// The byte product: (t + (t >> 8)) >> 8 with t = a * b + 1.
inline uint32_t MulByte(uint64_t a, uint64_t b) {
    const uint64_t t = a * b + 1;
    return uint32_t((t + (t >> 8)) >> 8);
}

// The falloff of the unrotated kernels reads the context's table: centre (centerXi,
// centerYi), divisor indexScale and the squared-radius limit radiusSq. A divisor of 0 or an
// index past the table built for its radius gives no coverage. The rotated kernels read its power
// only.
//
// Every kernel writes the context's x and y at the start of each destination row, skips samples
// outside the source or of colour (coverage) 0, and draws nothing for positions, scales or
// angles that are not finite or reach beyond 2^30, a scale below 2^-14 in size, a level weight
// outside 0..1, or a source of 32768 pixels or more a side.

// src's top-left corner at the fractional position (x, y); w + 1 by h + 1 pixels are visited.
void BltRectAA32(TPaintContext32& ctx, CImage32& dst, double x, double y, const CImage32& src,
                 TPixelFunc32 fn);
// Coverage src in the context's colour.
void BltRectAA8(TPaintContext32& ctx, CImage32& dst, double x, double y, const CImage8& src,
                TPixelFunc32 fn);

// src centred on (cx, cy), scaled by scale and turned by angle (radians); mirror 1 flips the
// source horizontally, 2 vertically. The clip mask, when given, is read at the destination pixel
// plus the offset; pixels off the mask get no coverage. Scale 0 draws nothing; the rows and
// columns are clipped to the destination.
void BltRectRotAA32(TPaintContext32& ctx, CImage32& dst, double cx, double cy, double scale,
                    double angle, const CImage32& src, int mirror,
                    const CImageTile<CImage8, 128>* clip, int clipX, int clipY, TPixelFunc32 fn);
void BltRectRotAA8(TPaintContext32& ctx, CImage32& dst, double cx, double cy, double scale,
                   double angle, const CImage8& src, int mirror,
                   const CImageTile<CImage8, 128>* clip, int clipX, int clipY, TPixelFunc32 fn);

// Two levels, level1 of half level0's size, mixed by weight (0 level 0 alone, 1 level 1 alone);
// the geometry is level 0's.
void BltRectRotTri32(TPaintContext32& ctx, CImage32& dst, double cx, double cy, double scale,
                     double angle, const CImage32& level0, const CImage32& level1, double weight,
                     int mirror, const CImageTile<CImage8, 128>* clip, int clipX, int clipY,
                     TPixelFunc32 fn);
void BltRectRotTri8(TPaintContext32& ctx, CImage32& dst, double cx, double cy, double scale,
                    double angle, const CImage8& level0, const CImage8& level1, double weight,
                    int mirror, const CImageTile<CImage8, 128>* clip, int clipX, int clipY,
                    TPixelFunc32 fn);

}  // namespace neet
