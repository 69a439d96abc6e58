// The paper texture of a unified set's dabs.
#include "brush/engine/unified_texture.h"

#include <algorithm>

#include "brush/model/brush_info.h"

namespace neet {

void FillDabTexture(TDabTexture& out, const CBrushInfo& brush, int set, const CBrushEngine& engine,
                    bool invert) {
    out = TDabTexture();
    const int s = set >= 0 && set < CBrushProperty::kParamCount ? set : 0;
    const CBrushParam& param = brush.GetParam(s);
    if (!param.GetTextureEnabled()) return;
    out.image = param.GetTextureImage(invert && param.GetInvertErasing());
    if (!out.image) return;
    out.mode = std::clamp(param.GetTextureOp(), 0, 2);
    out.strength = param.GetTextureEffect255();
    out.x = engine.textureOffsetX[s];
    out.y = engine.textureOffsetY[s];
}

void SetDabMaskTexture(TDabMaskTexture& out, const CBrushInfo& brush, int set, bool invert,
                       CImageTile8* mask, const CBrushEngine& engine) {
    TDabTexture t;
    FillDabTexture(t, brush, set, engine, invert);
    out = TDabMaskTexture();
    out.mask = mask;
    out.texture = t.image;
    out.textureMode = t.mode;
    out.textureStrength = t.strength;
    out.textureX = t.x;
    out.textureY = t.y;
}

void ApplyDabTexture(TPaintContext16& ctx, const TDabTexture& t) {
    ctx.texture = t.image;
    ctx.textureMode = t.mode;
    ctx.textureStrength = t.strength;
    ctx.textureX = t.x;
    ctx.textureY = t.y;
}

void ApplyDabTexture(TPaintContext64& ctx, const TDabTexture& t) {
    ctx.texture = t.image;
    ctx.textureMode = t.mode;
    ctx.textureStrength = t.strength;
    ctx.textureX = t.x;
    ctx.textureY = t.y;
}

void ApplyDabTexture(CPolygonFiller& filler, const TDabTexture& t) {
    filler.texture = t.image;
    filler.textureMode = t.mode;
    filler.textureStrength = t.strength;
    filler.textureOffsetX = t.x;
    filler.textureOffsetY = t.y;
}

void ApplyDabTexture(CQuadPlotter& plotter, const TDabTexture& t) {
    plotter.texture = t.image;
    plotter.textureMode = t.mode;
    plotter.textureStrength = t.strength;
    plotter.textureOffsetX = t.x;
    plotter.textureOffsetY = t.y;
}

}  // namespace neet
