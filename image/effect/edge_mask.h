// The watercolour edge kernels: finding where a layer's alpha changes (the edge mask), widening
// that mask with a soft fall-off, and painting a darker, more saturated rim from it. The layer
// effect runs them in that order, over the whole layer or a changed rectangle.
#pragma once

#include <cstdint>

#include "base/geometry/rect.h"
#include "image/tiles/image_fwd.h"

namespace neet {

// What the rim kernels are told by the effect.
struct TEdgeEffectParam {
    int kind = -1;       // -1 no rim, 0 the light rim, 1 the strong rim
    int strength = 255;  // 0..255
    int width = 0;       // rim width in pixels; the spread reaches width - 1 (at most 10)
    bool falloff = true;
    bool ignoreBorder = false;  // no edge on the image's outermost rows and columns
};

// Mask values at or below this are dropped by the effect.
constexpr int kEdgeMaskThreshold = 16;
// Longest reach of the spread.
constexpr int kEdgeSpreadMax = 10;

// curve[i] = trunc(255 * (i / 255)^2.5): soft alpha steps give almost no edge.
void MakeEdgeCurve(int curve[256]);
// The spread weights for reach n (clamped to 0..10): entries 0..n, 255 near the stroke and
// falling to the reach.
const uint8_t* EdgeSpreadWeights(int n);
// The reach the spread uses for a rim width: min(width - 1, 10), 0 for widths below 2.
int EdgeSpreadReach(int width);

// Edge value of one pixel from whole-image lookups (pixels outside count as alpha 0). 64-bit
// alphas are 16-bit and each difference is taken >> 8.
int EdgeValue32(const CImageTile<CImage32, 128>& image, int x, int y, const int curve[256],
                bool ignoreBorder);
int EdgeValue64(const CImageTile<CImage64, 128>& image, int x, int y, const int curve[256],
                bool ignoreBorder);

// Writes into mask (the image's size) every edge value above threshold, inside rect (clipped to
// the image; null for all of it). Values at or below the threshold leave the mask as it was.
// Reads the image only: none of its tiles is made. Tiles run on the pool; the result does not
// depend on the thread count. False when the sizes differ or a mask tile could not be had.
bool ExtractEdgeMask32(const CImageTile<CImage32, 128>& image, CImageTile<CImage8, 128>& mask,
                       const TRect* rect, int threshold, const TEdgeEffectParam& param);
bool ExtractEdgeMask64(const CImageTile<CImage64, 128>& image, CImageTile<CImage8, 128>& mask,
                       const TRect* rect, int threshold, const TEdgeEffectParam& param);

// Widens the mask in place: it ends as the maximum of itself and a separable dilation of reach
// EdgeSpreadReach(width) weighted per axis (w * v / 255 with falloff). Only mask pixels in the
// rows of rect offer along rows, and only columns of rect receive along columns. False when a
// tile could not be had (the mask may then be partly widened).
bool SpreadEdgeMask(CImageTile<CImage8, 128>& mask, const TEdgeEffectParam& param,
                    const TRect* rect);

// Paints the rim from the mask into the output (the mask's size) inside rect (null: all).
// Tiles that the holder image (null: the output itself) does not hold are left alone, so an
// output copied from an image over a rectangle is painted where a whole copy would be. False
// when the sizes differ.
bool PaintEdge32(CImageTile<CImage32, 128>& output, const CImageTile<CImage8, 128>& mask,
                 const TEdgeEffectParam& param, const TRect* rect,
                 const CImageTile<CImage32, 128>* holder = nullptr);
bool PaintEdge64(CImageTile<CImage64, 128>& output, const CImageTile<CImage8, 128>& mask,
                 const TEdgeEffectParam& param, const TRect* rect,
                 const CImageTile<CImage64, 128>* holder = nullptr);
// One pixel of the rim for a mask value m (1..255): the per-pixel rule of PaintEdge32/64.
uint32_t PaintEdgePixel32(uint32_t pixel, int m, const TEdgeEffectParam& param);
uint64_t PaintEdgePixel64(uint64_t pixel, int m, const TEdgeEffectParam& param);

}  // namespace neet
