// The paper texture of a unified brush's parameter set as its dabs read it: the texture image
// (or its inverted copy while erasing), operation, strength and the stroke's texture origin of
// the set, for paint contexts, polygon fills, quad plots and round dabs.
#pragma once

#include <cstdint>

#include "brush/engine/brush_engine.h"
#include "brush/raster/round_dab.h"
#include "image/raster/polygon.h"
#include "image/spans/paint.h"
#include "image/transform/quad.h"

namespace neet {

class CBrushInfo;
class CImage8;

// No image when the set's texture is off or acts only at compositing.
struct TDabTexture {
    CImage8* image = nullptr;
    int32_t mode = 1;
    int32_t strength = 255;
    int32_t x = 0;
    int32_t y = 0;
};

// The texture of set (0..2; others read set 0); invert picks the invert-erasing copy.
void FillDabTexture(TDabTexture& out, const CBrushInfo& brush, int set, const CBrushEngine& engine,
                    bool invert);
// The mask and texture record of a round dab: the mask (the selection) and the set's texture.
void SetDabMaskTexture(TDabMaskTexture& out, const CBrushInfo& brush, int set, bool invert,
                       CImageTile8* mask, const CBrushEngine& engine);

// The texture part of a paint context, polygon filler or quad plotter.
void ApplyDabTexture(TPaintContext16& ctx, const TDabTexture& t);
void ApplyDabTexture(TPaintContext64& ctx, const TDabTexture& t);
void ApplyDabTexture(CPolygonFiller& filler, const TDabTexture& t);
void ApplyDabTexture(CQuadPlotter& plotter, const TDabTexture& t);

}  // namespace neet
