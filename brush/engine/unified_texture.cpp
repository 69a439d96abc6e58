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

namespace {

// Paint contexts and the round-dab record name their texture fields alike; the polygon filler
// and the quad plotter call the offsets textureOffsetX/Y.
template <class T>
void CopyTexture(T& out, const TDabTexture& t) {
    out.texture = t.image;
    out.textureMode = t.mode;
    out.textureStrength = t.strength;
    out.textureX = t.x;
    out.textureY = t.y;
}

template <class T>
void CopyTextureWithOffsets(T& out, const TDabTexture& t) {
    out.texture = t.image;
    out.textureMode = t.mode;
    out.textureStrength = t.strength;
    out.textureOffsetX = t.x;
    out.textureOffsetY = t.y;
}

}  // namespace

void SetDabMaskTexture(TDabMaskTexture& out, const CBrushInfo& brush, int set, bool invert,
                       CImageTile8* mask, const CBrushEngine& engine) {
    TDabTexture t;
    FillDabTexture(t, brush, set, engine, invert);
    out = TDabMaskTexture();
    out.mask = mask;
    CopyTexture(out, t);
}

void ApplyDabTexture(TPaintContext16& ctx, const TDabTexture& t) {
    CopyTexture(ctx, t);
}

void ApplyDabTexture(TPaintContext64& ctx, const TDabTexture& t) {
    CopyTexture(ctx, t);
}

void ApplyDabTexture(CPolygonFiller& filler, const TDabTexture& t) {
    CopyTextureWithOffsets(filler, t);
}

void ApplyDabTexture(CQuadPlotter& plotter, const TDabTexture& t) {
    CopyTextureWithOffsets(plotter, t);
}

}  // namespace neet
