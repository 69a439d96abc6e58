// The texture fill: a colour, ink or pattern texture laid over a layer's 32-, 8- or 1-bit tiled
// image, repeated or once, scaled, turned and shifted, inside a rectangle and under an optional
// selection mask. One kernel per texture kind; exactly one target is given.
#pragma once

#include <cstdint>

#include "base/geometry/rect.h"
#include "base/system/parallel.h"
#include "image/raster/halftone.h"
#include "image/tiles/tile_image.h"

namespace neet {

struct TTextureFillParam {
    int opacity = 255;
    double hueShift = 0.0;    // degrees added to the hue of a colour texture
    double levelScale = 1.0;  // scales the shift, and the pivot when below 1
    int maskOffsetX = 0;      // added to target coordinates to reach the mask
    int maskOffsetY = 0;
    int shiftX = 0;  // texture pixels
    int shiftY = 0;
    double scale = 1.0;
    double angle = 0.0;  // radians
    bool bilinear = false;
    bool wrap = true;
    int pivotX = 0;
    int pivotY = 0;
    bool protectAlpha = false;      // 32-bit targets keep their alpha
    bool binarize = false;          // 8-bit targets get only 0 or 255 values and coverages
    bool luminanceToAlpha = false;  // a colour texture paints black, alpha from its darkness
    // Reported between rounds of tiles; a stop asked for there fails the fill, with the tiles of
    // the rounds before it written (the caller rolls back).
    TProgressFunc progress = nullptr;
};

// Target pixel (X, Y) reads texture position (u0 + X dux + Y duy, v0 + X dvx + Y dvy) in 16.16
// fixed point, then moved by (sx, sy) texels: the texture's centre sits at the target origin.
struct TTextureMapping {
    int32_t u0 = 0, v0 = 0;
    int32_t dux = 0, dvx = 0;
    int32_t duy = 0, dvy = 0;
    int32_t sx = 0, sy = 0;
};

// False for a scale that is not finite and positive, or an angle, level scale, hue shift or
// mapping that is not finite or leaves the 32-bit range.
bool ComputeTextureMapping(const TTextureFillParam& param, double width, double height,
                           TTextureMapping& out);

// A copy of a colour texture with the hue shift applied, made only for a shift other than 0 on a
// texture of fewer than 65536 pixels (larger ones are shifted pixel by pixel as they are read).
// False when no copy was made.
bool MakeHueShiftedTexture(const CImageTile32& texture, const TTextureFillParam& param,
                           CImageTile32& out);

// Tests: the instruction-set level (ECpuLevel) of the repeated colour texture's bilinear rows
// from now on; false, with nothing changed, where that level has no build or the processor lacks
// it. -1 goes back to the best level.
bool SetTextureFillCpuLevel(int level);

// The colour (32-bit) texture. Skips texels of alpha 0; 32-bit targets take its colour, 8-bit
// ones its darkness as ink, 1-bit ones the dithered darkness where the coverage reaches 128.
bool TextureFill8(CImageTile32* target32, CImageTile8* target8, CImageTile1* target1,
                  const TRect& rect, const CImageTile8* mask, const CImageTile32& texture,
                  const TTextureFillParam& param, const CDitherSettings& dither);
// The ink (8-bit) texture: black at the texel's density; 1-bit targets are only ever set.
bool TextureFill64(CImageTile32* target32, CImageTile8* target8, CImageTile1* target1,
                   const TRect& rect, const CImageTile8* mask, const CImageTile8& texture,
                   const TTextureFillParam& param, const CDitherSettings& dither);
// The pattern (1-bit) texture: black where a bit is set.
bool TextureFill32(CImageTile32* target32, CImageTile8* target8, CImageTile1* target1,
                   const TRect& rect, const CImageTile8* mask, const CImageTile1& texture,
                   const TTextureFillParam& param, const CDitherSettings& dither);

}  // namespace neet
