// Bitmap tips stamped straight into a stroke's tiled work image: a colour tip (32-bit, straight
// alpha) or a shape tip (8-bit), or a mix of two neighbouring levels of its pyramid, rotated,
// scaled, optionally mirrored and placed at a sub-pixel centre, each touched pixel handed to a
// per-pixel blend with a strength shaped by the opacity, a mask, the paper texture and the soft
// edge of the colour paint context.
#pragma once

#include <cstdint>

#include "image/pixel/blend.h"
#include "image/pixel/blend_single.h"
#include "image/spans/paint.h"
#include "image/tiles/tile_image.h"

namespace neet {

// The per-pixel blend: the target pixel's 16-bit words (four for 64 bits: B, G, R, A; one for
// 16 bits), the colour or value to apply in the same layout, and the strength 0..65535. It is
// also called with strength 0, where a mask or the soft edge took everything away.
using TStampPixelFunc = void (*)(uint16_t* pixel, const uint16_t* colour, uint16_t strength);

// A 64-bit or 16-bit pixel kernel (image/pixel/blend.h, blend_single.h) as a stamp pixel
// function, e.g. StampPixel64<BlendLayerNormal64>.
template <void (*Kernel)(TPixel64&, const TPixel64&, uint16_t)>
void StampPixel64(uint16_t* pixel, const uint16_t* colour, uint16_t strength) {
    Kernel(*reinterpret_cast<TPixel64*>(pixel), *reinterpret_cast<const TPixel64*>(colour),
           strength);
}
template <void (*Kernel)(uint16_t&, uint16_t, uint16_t)>
void StampPixel16(uint16_t* pixel, const uint16_t* value, uint16_t strength) {
    Kernel(*pixel, *value, strength);
}

// Flip modes: mirrored about the stamp's vertical or horizontal axis; any other value draws
// the tip as it is.
constexpr int kStampFlipHorizontal = 1;
constexpr int kStampFlipVertical = 2;

// Where a stamp reads its mask: target pixel (x, y) reads mask pixel (x + dx, y + dy); pixels
// outside the mask get strength 0. A null mask leaves the strength alone.
struct TStampMask {
    const CImageTile8* mask = nullptr;
    int32_t dx = 0;
    int32_t dy = 0;
};

// The box of a stamp and the half extents it came from: at angle 0 and scale 1 a tip of tw x th
// covers 2 ceil(tw / 2) + 1 by 2 ceil(th / 2) + 1 pixels from (left, top). False for a stamp
// that is refused (see below).
struct TStampBox {
    int64_t left = 0;
    int64_t top = 0;
    int64_t width = 0;
    int64_t height = 0;
};
bool GetTipStampBox(int tipW, int tipH, double x, double y, double scale, double angle,
                    TStampBox& box);

// The stampers. (x, y) is the tip's centre in target pixels, scale target pixels per tip pixel,
// angle in radians. Every target pixel of the box whose tip sample (bilinear at 16.16, centred
// half a tip pixel back; the walk itself runs in 32.32) is not zero gets the strength: the opacity
// for colour tips, sample x opacity for shape tips; then the mask, the texture (before the soft
// edge when textureFirst is set, else after it), and the falloff of the context's soft-edge record
// over the radius trunc(sqrt(hw^2 + hh^2)) of the half extents. The pixel function gets the sample
// widened to 16 bits per channel (colour tips) or the context's colour (shape tips). The context's
// x and y are set to the box's left edge and the row at the start of every row painted. Only pixels
// inside the target are visited; a tile that cannot be allocated is passed over.
//
// The mip forms also sample `half`, the next level of the pyramid (half the size), at the same
// place and mix the two by weight (0 gives `tip`, 1 gives `half`).
//
// Nothing is painted for a scale that is not positive, a centre, scale, angle or weight that is
// not finite, a centre beyond 2^30, a tip without pixels or wider or taller than 2^19, or a null
// pixel function.
void StampTip32(TPaintContext64& ctx, CImageTile64& target, double x, double y, double scale,
                double angle, const CImage32& tip, int flip, const TStampMask& mask,
                TStampPixelFunc fn);
void StampTip32Mip(TPaintContext64& ctx, CImageTile64& target, double x, double y, double scale,
                   double angle, const CImage32& tip, const CImage32& half, double weight, int flip,
                   const TStampMask& mask, TStampPixelFunc fn);
void StampTip8(TPaintContext64& ctx, CImageTile64& target, double x, double y, double scale,
               double angle, const CImage8& tip, int flip, const TStampMask& mask,
               TStampPixelFunc fn);
void StampTip8Mip(TPaintContext64& ctx, CImageTile64& target, double x, double y, double scale,
                  double angle, const CImage8& tip, const CImage8& half, double weight, int flip,
                  const TStampMask& mask, TStampPixelFunc fn);
void StampTip8(TPaintContext16& ctx, CImageTile16& target, double x, double y, double scale,
               double angle, const CImage8& tip, int flip, const TStampMask& mask,
               TStampPixelFunc fn);
void StampTip8Mip(TPaintContext16& ctx, CImageTile16& target, double x, double y, double scale,
                  double angle, const CImage8& tip, const CImage8& half, double weight, int flip,
                  const TStampMask& mask, TStampPixelFunc fn);

}  // namespace neet
