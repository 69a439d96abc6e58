// The paper texture of a unified set's dabs.
#include "brush/engine/unified_texture.h"

#include <algorithm>

#include "brush/model/brush_info.h"

namespace neet {

// Gathers the paper texture settings of one parameter set into a TDabTexture and copies them into
// whatever draws the dab. The image, mode and strength come from the brush, the offsets from the
// engine, which holds them per set. SetDabMaskTexture does both steps for round dabs, while the
// ApplyDabTexture overloads take a record filled beforehand.
void FillDabTexture(TDabTexture& out, const CBrushInfo& brush, int set, const CBrushEngine& engine,
                    bool invert) {
    // Reset first, so the early returns below leave a record without an image.
    out = TDabTexture();
    const int s = set >= 0 && set < CBrushProperty::kParamCount ? set : 0;
    const CBrushParam& param = brush.GetParam(s);
    if (!param.GetTextureEnabled()) return;
    // The inverted copy needs both the caller's request and the set's own option.
    out.image = param.GetTextureImage(invert && param.GetInvertErasing());
    if (!out.image) return;
    out.mode = std::clamp(param.GetTextureOp(), 0, 2);
    out.strength = param.GetTextureEffect255();
    out.x = engine.textureOffsetX[s];
    out.y = engine.textureOffsetY[s];
}

namespace {

// The texture fields are named alike everywhere but for the offsets, which the caller names: the
// polygon filler and the quad plotter call them textureOffsetX/Y.
template <class T, class Offset>
void CopyTexture(T& out, const TDabTexture& t, Offset& x, Offset& y) {
    // A null image is copied too, which clears a texture set earlier on the same target.
    out.texture = t.image;
    out.textureMode = t.mode;
    out.textureStrength = t.strength;
    x = t.x;
    y = t.y;
}

}  // namespace

void SetDabMaskTexture(TDabMaskTexture& out, const CBrushInfo& brush, int set, bool invert,
                       CImageTile8* mask, const CBrushEngine& engine) {
    TDabTexture t;
    FillDabTexture(t, brush, set, engine, invert);
    // The reset must come before the mask is stored, or it would wipe it.
    out = TDabMaskTexture();
    out.mask = mask;
    CopyTexture(out, t, out.textureX, out.textureY);
}

void ApplyDabTexture(TPaintContext16& ctx, const TDabTexture& t) {
    CopyTexture(ctx, t, ctx.textureX, ctx.textureY);
}

void ApplyDabTexture(TPaintContext64& ctx, const TDabTexture& t) {
    CopyTexture(ctx, t, ctx.textureX, ctx.textureY);
}

void ApplyDabTexture(CPolygonFiller& filler, const TDabTexture& t) {
    CopyTexture(filler, t, filler.textureOffsetX, filler.textureOffsetY);
}

void ApplyDabTexture(CQuadPlotter& plotter, const TDabTexture& t) {
    CopyTexture(plotter, t, plotter.textureOffsetX, plotter.textureOffsetY);
}

}  // namespace neet
