// Compositing of the unified kind: up to three parameter sets merged into one stroke, painted
// above or below the layer's pixels, or replacing them ("layer" destination), or erasing through
// the document's layers.
#include <type_traits>

#include "base/numeric/pixel_value.h"
#include "brush/engine/composite_internal.h"
#include "brush/engine/stroke_restore.h"
#include "brush/model/brush_info.h"
#include "brush/raster/copy_blit.h"
#include "image/tiles/composite.h"

namespace neet {

namespace {

enum : int32_t { kDestMono = 0, kDestColour = 1, kDestLayer = 2 };

// Per target depth: the images, the contexts and the codes of the unified compositing.
template <int Bits>
struct TCoreDepth;

// The images of one target depth among the engine's targets.
template <class ImgT, class CtxT, bool Colour, ImgT* TBrushTargets::*Layer,
          ImgT* TBrushTargets::*BackupImage, ImgT* TBrushTargets::*MergeImage>
struct TCoreImages {
    using Img = ImgT;
    using Ctx = CtxT;
    static constexpr bool kColour = Colour;
    static Img* Target(TBrushTargets& t) { return t.*Layer; }
    static Img* Backup(TBrushTargets& t) { return t.*BackupImage; }
    static Img* Merge(TBrushTargets& t) { return t.*MergeImage; }
};

// Colour targets ink with the brush's blend and erase in proportion.
struct TColourOps {
    static PaintOp Ink(PaintOp blend) { return blend; }
    static PaintOp Erase() { return kOpEraseProportional; }
    static PaintOp MaskOp() { return kOpEraseProportional; }
    static PaintOp StencilOp() { return kOpMask; }
    static PaintOp Under() { return kOpNormal; }
};

// Grey and 1-bit targets ink with one fixed code whatever the blend, and lay it under too.
template <PaintOp InkOp, PaintOp EraseOp>
struct TGreyOps {
    static PaintOp Ink(PaintOp) { return InkOp; }
    static PaintOp Erase() { return EraseOp; }
    static PaintOp MaskOp() { return kOpSubKeepAlpha; }
    static PaintOp StencilOp() { return kOpCut; }
    static PaintOp Under() { return InkOp; }
};

template <>
struct TCoreDepth<64> : TCoreImages<CImageTile64, TPaintContext64, true, &TBrushTargets::layer64,
                                    &TBrushTargets::backup64, &TBrushTargets::merge64>,
                        TColourOps {
    static Ctx Make(PaintOp op, uint32_t colour, int opacity8, int opacity16) {
        (void)opacity8;
        return MakeContext64(op, Pixel32To64(colour), opacity16);
    }
};

template <>
struct TCoreDepth<32> : TCoreImages<CImageTile32, TPaintContext32, true, &TBrushTargets::layer32,
                                    &TBrushTargets::backup32, &TBrushTargets::merge32>,
                        TColourOps {
    static Ctx Make(PaintOp op, uint32_t colour, int opacity8, int) {
        return MakeContext32(op, colour, opacity8);
    }
};

// Ink of a colour on grey targets: 255 minus its luminance.
inline int InkOf(uint32_t colour) {
    return 255 - GetLuminance32(colour);
}

template <>
struct TCoreDepth<16> : TCoreImages<CImageTile16, TPaintContext16, false, &TBrushTargets::layer16,
                                    &TBrushTargets::backup16, &TBrushTargets::merge16>,
                        TGreyOps<kOpNormalKeepAlpha, kOpSubKeepAlpha> {
    static Ctx Make(PaintOp op, uint32_t colour, int, int opacity16) {
        // The erase strength of masks, widened as the 8-to-16-bit copy widens coverage.
        return MakeContext16(op, Widen8To16(uint8_t(InkOf(colour))), opacity16);
    }
};

template <>
struct TCoreDepth<8> : TCoreImages<CImageTile8, TPaintContext8, true, &TBrushTargets::layer8,
                                   &TBrushTargets::backup8, &TBrushTargets::merge8>,
                       TGreyOps<kOpNormalKeepAlpha, kOpEraseProportional2> {
    static Ctx Make(PaintOp op, uint32_t colour, int opacity8, int) {
        return MakeContext8(op, uint8_t(InkOf(colour)), opacity8);
    }
};

template <>
struct TCoreDepth<1> : TCoreImages<CImageTile1, TPaintContext1, false, &TBrushTargets::layer1,
                                   &TBrushTargets::backup1, &TBrushTargets::merge1>,
                       TGreyOps<kOpUnion, kOpSubKeepAlpha> {
    static Ctx Make(PaintOp op, uint32_t colour, int, int) {
        Ctx ctx = MakeContext1(op);
        ctx.colour = InkOf(colour) > 127 ? 1 : 0;  // a dark colour sets bits
        return ctx;
    }
};

// One image of the same depth onto another at the same place: tile against tile where the pair
// has a tile-aligned compositor, else through the rows.
template <class Ctx, class Img>
void BlendSame(Ctx ctx, Img& dst, int dx, int dy, const Img& src, const TRect& rect) {
    if constexpr (std::is_same_v<Img, CImageTile1>)
        Composite(ctx, dst, rect.x + dx, rect.y + dy, src, rect.x, rect.y, rect.w, rect.h);
    else
        BlendTilesAlignedMT(ctx, dst, dx, dy, src, rect);
}

// The backup under the stroke: pixels of one image of the target's layout.
template <class Ctx, class Img>
void BlendBackup(Ctx ctx, Img& dst, const Img& backup, const TRect& rect) {
    if constexpr (std::is_same_v<Img, CImageTile32> || std::is_same_v<Img, CImageTile64>)
        CompositeImageTilesParallel(ctx, dst, 0, 0, backup, rect);
    else
        Composite(ctx, dst, rect.x, rect.y, backup, rect.x, rect.y, rect.w, rect.h);
}

template <class Ctx>
void SetTexture(Ctx& ctx, const CBrushParam& param, bool erasing, int x, int y) {
    ctx.texture = param.GetTextureImage(erasing && param.GetInvertErasing());
    ctx.textureMode = param.GetTextureOp();
    ctx.textureStrength = param.GetTextureEffect255();
    ctx.textureX = x;
    ctx.textureY = y;
}

// The colour of a mono set: the foreground, the background for "bg", the fixed colour for "spec".
uint32_t MonoColour(const CBrushParam& param, const TStrokeSettings& settings) {
    if (param.IsColorBack()) return settings.background;
    if (param.IsColorSpec()) return param.uStrokeColorSpec | 0xFF000000u;
    return settings.foreground;
}

// The layer destination: set 0's pixels (a copy of the layer taken at first touch and then
// smudged) replace the target, mixed over the backup first when the opacity is partial.
template <int Bits>
void CompositeLayerDest(CBrushEngine& e, const CBrushInfo& brush, const TStrokeSettings& settings,
                        const TRect& rect, const TRect& doc) {
    using D = TCoreDepth<Bits>;
    typename D::Img* target = D::Target(e.targets);
    typename D::Img* backup = D::Backup(e.targets);
    CImageTile64* set0 = e.targets.setColour[0];
    CImageTile64* mix = e.targets.setColour[1];
    if (!target || !set0) return;
    e.TakeLayerTilesForSet(0, doc);
    const CBrushParam& p0 = brush.GetParam(0);
    const CImageTile64* source = set0;
    if (settings.opacity != 1.0 && !p0.IsStrokeMixSmudge() && !p0.IsStrokeMixBlur() && mix &&
        backup) {
        if constexpr (Bits == 64) {
            CopyTiled64To64Rect(*mix, doc.x, doc.y, *backup, &rect);
        } else if constexpr (Bits == 32) {
            CopyTiled32To64Rect(*mix, doc.x, doc.y, *backup, &rect);
        } else {
            mix->FillRect(doc.x, doc.y, doc.w, doc.h, 0);
            CopyTiled8To64Rect(*mix, doc.x, doc.y, *backup, &rect);
        }
        TPaintContext64 over = MakeContext64(kOpBrushOver, 0, settings.GetOpacity16());
        BlendTilesAlignedMT(over, *mix, 0, 0, *set0, doc);
        source = mix;
    }
    typename D::Ctx replace = D::Make(kOpReplace, 0xFF000000u, 255, 65535);
    BlendTilesAlignedMT(replace, *target, -e.originX, -e.originY, *source, doc);
}

template <int Bits>
void CompositeCoreImpl(CBrushEngine& e, const CBrushInfo& brush, const TStrokeSettings& settings,
                       const TRect& area) {
    using D = TCoreDepth<Bits>;
    typename D::Img* target = D::Target(e.targets);
    typename D::Img* backup = D::Backup(e.targets);
    if (!target) return;
    const TRect rect = ClipToSize(area, target->width, target->height);
    if (rect.IsEmpty()) return;
    const TRect doc = rect.Translated(e.originX, e.originY);
    const CBrushProperty& prop = brush.property;

    // 1. Erasing, erasing through, above or below.
    const bool erasing = e.erase || prop.uEraser;
    const bool through = erasing && prop.uEraseThrough && e.targets.document;
    // An order that is neither value counts as above, so the target is always restored first.
    const bool below = prop.uOrder == 1 && !prop.uEraser;
    const bool above = !below;
    // 2. Masks, 1-bit layers and erasing take coverage only.
    int dest = prop.uDest;
    if (Bits == 1 || Bits == 16 || erasing) dest = kDestMono;
    // 3. The layer destination.
    if (dest == kDestLayer) {
        if constexpr (Bits != 1 && Bits != 16)
            CompositeLayerDest<Bits>(e, brush, settings, rect, doc);
        return;
    }

    int sets[3];
    int count = 0;
    for (int s = 0; s < CBrushProperty::kParamCount; ++s)
        if (prop.params[s].uEnabled) sets[count++] = s;
    if (count == 0) {
        if (above && backup) SyncRect(*target, *backup, rect);
        return;
    }

    // Erasing through: the coverage of the enabled sets erases every matching layer; the target
    // is one of them or stays as it was before the stroke.
    if (through) {
        if (backup) SyncRect(*target, *backup, rect);
        const CImageTile16* coverage = e.targets.setDensity[sets[0]];
        if (count > 1) {
            CImageTile16* merged = e.targets.merge16;
            if (!merged) return;
            merged->FillRect(doc.x, doc.y, doc.w, doc.h, 0);
            for (int i = 0; i < count; ++i)
                if (const CImageTile16* d = e.targets.setDensity[sets[i]]) {
                    TPaintContext16 add = MakeContext16(kOpNormalKeepAlpha, 0xFFFF, 65535);
                    BlendTilesAlignedMT(add, *merged, 0, 0, *d, doc);
                }
            coverage = merged;
        }
        if (coverage) e.EraseThroughLayers(brush, doc, *coverage);
        return;
    }

    // 4. One set paints the target itself; several merge first.
    const bool single = count == 1 && !below;
    typename D::Img* merge = D::Merge(e.targets);
    if (!single) {
        if (!merge) return;
        merge->FillRect(doc.x, doc.y, doc.w, doc.h, 0);
    }
    // 5. Above starts from the backup, below from nothing.
    if (above && backup) SyncRect(*target, *backup, rect);
    if (below) target->FillRect(rect.x, rect.y, rect.w, rect.h, 0);
    const int opacity8 = single && above ? settings.GetOpacity8() : 255;
    const int opacity16 = single && above ? settings.GetOpacity16() : 65535;

    // 7. The sets.
    for (int i = 0; i < count; ++i) {
        const int s = sets[i];
        const CBrushParam& param = prop.params[s];
        const bool first = i == 0;
        const bool clip = !first && param.IsMergeClipping();
        const bool keep = single ? e.protectAlpha != 0 : clip;
        const int mode = single ? brush.blend : first ? 1 : param.uBlend;
        PaintOp op = D::Ink(PaintModeToOp(mode, keep));
        if (!first && param.IsMergeMask()) op = D::MaskOp();
        if (!first && param.IsMergeStencil()) op = D::StencilOp();
        if (single && erasing) op = D::Erase();

        typename D::Ctx ctx = D::Make(op, MonoColour(param, settings), opacity8, opacity16);
        SetTexture(ctx, param, erasing, e.textureOffsetX[s], e.textureOffsetY[s]);
        typename D::Img& dst = single ? *target : *merge;
        const int dx = single ? -e.originX : 0;
        const int dy = single ? -e.originY : 0;
        if (dest == kDestMono || !D::kColour) {
            if (const CImageTile16* d = e.targets.setDensity[s])
                BlendTilesAlignedMT(ctx, dst, dx, dy, *d, doc);
        } else if constexpr (D::kColour) {
            if (const CImageTile64* c = e.targets.setColour[s])
                BlendTilesAlignedMT(ctx, dst, dx, dy, *c, doc);
        }
    }
    if (single) return;

    // 8 and 9. The merge onto the target: over the backup, or under it.
    const PaintOp blend = D::Ink(PaintModeToOp(brush.blend, e.protectAlpha != 0));
    const PaintOp mergeOp =
        above && erasing ? (Bits >= 32 ? kOpEraseProportional : kOpSubKeepAlpha) : blend;
    typename D::Ctx ctx =
        D::Make(mergeOp, 0xFF000000u, settings.GetOpacity8(), settings.GetOpacity16());
    BlendSame(ctx, *target, -e.originX, -e.originY, *merge, doc);
    if (below && backup) {
        typename D::Ctx under = D::Make(D::Under(), 0xFF000000u, 255, 65535);
        BlendBackup(under, *target, *backup, rect);
    }
}

}  // namespace

void CBrushEngine::CompositeCore(const CBrushInfo& brush, const TStrokeSettings& settings,
                                 const TRect& rect, int32_t depth) {
    switch (depth) {
        case kTarget64:
            CompositeCoreImpl<64>(*this, brush, settings, rect);
            break;
        case kTarget32:
            CompositeCoreImpl<32>(*this, brush, settings, rect);
            break;
        case kTarget16:
            CompositeCoreImpl<16>(*this, brush, settings, rect);
            break;
        case kTarget8:
            CompositeCoreImpl<8>(*this, brush, settings, rect);
            break;
        case kTarget1:
            CompositeCoreImpl<1>(*this, brush, settings, rect);
            break;
        default:
            break;
    }
}

}  // namespace neet
