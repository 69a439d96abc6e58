// Compositing the stroke onto its target: the entry that picks the rectangles, and the compositor
// of each target depth. Every compositor first restores the target from the stroke backup over
// its rectangle and then blends the whole accumulated work image again, so compositing twice
// gives the same pixels and overlapping dabs never darken beyond what the work image holds.
#include <algorithm>
#include <vector>

#include "base/numeric/pixel_value.h"
#include "base/system/parallel.h"
#include "base/system/profiler.h"
#include "base/system/ui_scale.h"
#include "brush/engine/composite_internal.h"
#include "brush/engine/stroke_restore.h"
#include "brush/model/brush_info.h"
#include "brush/raster/dab_batch.h"
#include "image/spans/paint_init.h"

namespace neet {

// --- Shared helpers ------------------------------------------------------------------------------

TPaintContext1 MakeContext1(PaintOp op) {
    // There is no colour or opacity argument here: callers express light or dark through the op
    // they pass, as Composite1 does with kOpUnion and kOpSubKeepAlpha.
    TPaintContext1 ctx;
    InitPaintContext8From1(ctx, op);
    ctx.linear = IsLinearLightBlend();
    return ctx;
}

// Opacity is narrowed to 8 bits, so it must lie in 0..255; 256 would wrap to 0 and the stroke
// would be blended with zero opacity.
TPaintContext8 MakeContext8(PaintOp op, uint8_t value, int opacity) {
    TPaintContext8 ctx;
    InitPaintContext8(ctx, op);
    ctx.colour = value;
    ctx.opacity = static_cast<uint8_t>(opacity);
    ctx.linear = IsLinearLightBlend();
    return ctx;
}

// The initialiser takes no op, so the op is stored after it. Opacity here runs to 65535, and an
// 8-bit value passed by mistake would give a stroke of at most 255/65535.
TPaintContext16 MakeContext16(PaintOp op, uint16_t value, int opacity) {
    TPaintContext16 ctx;
    InitPaintContext16(ctx);
    ctx.op = op;
    ctx.colour = value;
    ctx.opacity = static_cast<uint16_t>(opacity);
    ctx.linear = IsLinearLightBlend();
    return ctx;
}

// The colour arrives as a packed word and is unpacked into a pixel, while opacity stays on the
// 8-bit scale of 0..255.
TPaintContext32 MakeContext32(PaintOp op, uint32_t colour, int opacity) {
    TPaintContext32 ctx;
    InitPaintContext32(ctx, op);
    ctx.colour = TPixel32::FromWord(colour);
    ctx.opacity = static_cast<uint8_t>(opacity);
    ctx.linear = IsLinearLightBlend();
    return ctx;
}

// Both the colour and the opacity use the 16-bit-per-channel scale, so a 32-bit colour has to be
// widened before it gets here, as TColourTarget<64>::Colour does.
TPaintContext64 MakeContext64(PaintOp op, uint64_t colour, int opacity) {
    TPaintContext64 ctx;
    InitPaintContext64(ctx);
    ctx.op = op;
    ctx.colour = TPixel64::FromWord(colour);
    ctx.opacity = static_cast<uint16_t>(opacity);
    ctx.linear = IsLinearLightBlend();
    return ctx;
}

// The edges are computed in 64 bits because x + w can pass the int range. In a 100 by 100 image, x
// -5 with width 20 gives edges 0 and 15, so the result starts at 0 with width 15. A rectangle with
// no size, or one wholly outside, comes back as a default TRect.
TRect ClipToSize(const TRect& rect, int width, int height) {
    if (rect.w <= 0 || rect.h <= 0) return TRect();
    const long long x0 = std::max<long long>(rect.x, 0);
    const long long y0 = std::max<long long>(rect.y, 0);
    const long long x1 = std::min<long long>(static_cast<long long>(rect.x) + rect.w, width);
    const long long y1 = std::min<long long>(static_cast<long long>(rect.y) + rect.h, height);
    if (x1 <= x0 || y1 <= y0) return TRect();
    return TRect(static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0),
                 static_cast<int>(y1 - y0));
}

// The colour source is a flag of the brush's first parameter set, so a brush can paint with the
// background colour without the settings being swapped.
uint32_t StrokeColour32(const CBrushInfo& brush, const TStrokeSettings& settings) {
    return brush.GetParam(0).IsColorBack() ? settings.background : settings.foreground;
}

// With several copies the list is used whenever the dirty view is on. A single copy must also
// cover at least 16384 pixels of bounds, such as 128 by 128, with a coverage of 50 or less;
// otherwise one bounding rectangle is composited. The area is multiplied in 64 bits to avoid
// overflow.
bool UseDirtyRectList(const CDirtyTileGrid& grid, bool singleCopy) {
    if (!IsBrushDirtyView()) return false;
    if (!singleCopy) return true;
    const TRect bounds = grid.GetBounds();
    return static_cast<long long>(bounds.w) * bounds.h >= 16384 && grid.GetCoverage() <= 50;
}

namespace {

// What the script kind draws in its two composited modes.
enum : int32_t { kScriptColourMode = 0, kScriptCoverageMode = 1 };

// These kinds are composited from setColour[0] on both colour depths. The 16-, 8- and 1-bit
// compositors have no case for them and leave the target as it was.
bool IsColourKind(int32_t kind) {
    return kind == kBrushWc || kind == kBrushBitmap || kind == kBrushBitmapWc ||
           kind == kBrushScatter || kind == kBrushScatterWc;
}

// Both edge kinds share one path in each compositor, so a kind added here is restored by them but
// still needs its own case label to be drawn.
bool IsEdgeKindOf(int32_t kind) {
    return kind == kBrushEdge || kind == kBrushEdge2;
}

// The target rectangle clipped to the target; the document rectangle is that moved by the origin.
bool ClipToTarget(const CBrushEngine& engine, const TRect& rect, TRect& clipped) {
    // The result is in target coordinates, and false means nothing of the rectangle lies on the
    // target, so the caller can stop.
    clipped = ClipToSize(rect, engine.GetTargetWidth(), engine.GetTargetHeight());
    return !clipped.IsEmpty();
}

template <class Img>
void Restore(Img* target, const Img* backup, const TRect& rect) {
    // With either image missing the target is left as it stands, and a blend that follows goes
    // over its present pixels.
    if (target && backup) SyncRect(*target, *backup, rect);
}

// Restore then blend the work image. While threads are on, the two run as one pass whose rows go
// to the pool; the tiles, fills and counts come out as the two steps leave them one after another.
// Dabs the batch still keeps are painted by the same jobs, each band of a work tile just before
// it is blended; those of tiles no job reads are painted after, and all of them before the two
// steps where the one pass declines.
template <class Ctx, class Img, class Src>
void RestoreAndBlend(Ctx ctx, Img* target, const Img* backup, const Src* work, const TRect& rect,
                     const TRect& doc, int originX, int originY, CRoundDabBatch* kept) {
    // The combined pass needs all three images as well as more than one thread. In every other
    // case control drops to the two separate steps below.
    if (target && backup && work && IsMultiThreaded() && GetThreadLimit() > 1) {
        TSourceRowsHook hook;
        const bool handed = kept && kept->HandOver(*work, hook);
        // The combined pass takes the target rectangle with the origin negated, whereas BlendWork
        // below takes the document rectangle with the origin as it is. Mixing up the two
        // conventions would shift the stroke by twice the origin.
        const bool done = RestoreBlendTilesMT(ctx, *target, *backup, -originX, -originY, *work,
                                              rect, 0, handed ? &hook : nullptr);
        if (kept) kept->Finish();
        if (done) return;
    }
    // This call matters when the combined pass was not tried, since no Finish has run by then. The
    // blend below reads the work image directly and would miss dabs still held in the batch.
    if (kept) kept->Finish();
    Restore(target, backup, rect);
    BlendWork(ctx, target, work, doc, originX, originY);
}

// Kinds whose composite is one restore and one blend of a work image onto the target.
bool RestoresInOnePass(int32_t kind) {
    // The colour, 16-bit and 8-bit compositors skip their up-front restore for these kinds because
    // RestoreAndBlend does it. A kind added here must also have its cases moved to
    // RestoreAndBlend, or its target is blended again without being restored. The 1-bit compositor
    // doesn't consult this list.
    return kind == kBrushPen || kind == kBrushErase || kind == kBrushAir;
}

template <class Img>
void ClearRect(Img* image, const TRect& rect) {
    if (image) image->FillRect(rect.x, rect.y, rect.w, rect.h, 0);
}

}  // namespace

// --- The entry -----------------------------------------------------------------------------------

bool CBrushEngine::Composite(const CBrushInfo& brush, const TStrokeSettings& settings,
                             TRect& outRect, CDirtyTileGrid& grid) {
    // Script instances mark their own grids, so these are merged first; the bounds and rectangles
    // taken below would otherwise miss what the scripts drew.
    const bool script = kind == kBrushScript;
    if (script)
        for (const CScriptInstance& instance : scripts) grid.Merge(instance.dirtyGrid);

    outRect = grid.GetBounds();
    // Even with nothing marked, the batch is finished, so no kept dabs wait beyond this call. The
    // caller gets false and an empty rectangle.
    if (outRect.IsEmpty()) {
        if (dabBatch) dabBatch->Finish();
        return false;
    }
    if (script) {
        // The margin widens the reported rectangle and the stroke's total. The rectangles
        // composited for a script come from the grid list and don't include it.
        outRect.Inflate(2, 2);
        // The size is tested after the margin has been added, and either side reaching 256 is
        // enough. The first instance alone carries the flag.
        if (!scripts.empty() && (outRect.w >= 256 || outRect.h >= 256))
            scripts[0].largeUpdate = true;
    }

    // The copy count steers two things: whether a rectangle list is worth using for a single copy,
    // and how the grid builds that list.
    const bool singleCopy = GetCopyCount() <= 1;
    std::vector<TRect> rects;
    if (script || UseDirtyRectList(grid, singleCopy))
        rects = grid.GetRectList(singleCopy);
    else
        rects.push_back(outRect);

    // Dabs the batch keeps are handed to the one-pass composite of a single rectangle; every
    // other composite reads a work image they must be in first.
    const bool handsOver = rects.size() == 1 && RestoresInOnePass(kind) &&
                           targetDepth != kTarget1 &&
                           !(kind == kBrushErase && brush.IsEraseThrough());
    // A 1-bit target and an erase through the layers don't pass the batch on, and with several
    // rectangles the first composite would already use it up. In those cases the dabs must be in
    // the work image before the loop starts.
    if (dabBatch && !handsOver) dabBatch->Finish();
    GetProfiler().Start(18);
    for (const TRect& r : rects) CompositeRect(brush, settings, r, targetDepth);
    GetProfiler().Stop(18);
    // Kept dabs no composite took (a target or rectangle missing).
    if (dabBatch) dabBatch->Finish();

    // The stroke's rectangle and grid gather each composite's area, so they end up covering the
    // whole stroke, not just the latest update.
    strokeRect.Union(outRect);
    // A stroke grid of another layout would drop the marks.
    if (strokeGrid.Width() != grid.Width() || strokeGrid.Height() != grid.Height() ||
        strokeGrid.TileSize() != grid.TileSize())
        strokeGrid.Resize(grid.Width(), grid.Height(), grid.TileSize());
    strokeGrid.Merge(grid);
    // The marks have been merged and composited by now; leaving them would make the next call
    // composite the same area again. The grid passed in is not reset here.
    for (CScriptInstance& instance : scripts) instance.dirtyGrid.Reset();
    return true;
}

// One rectangle through the compositor of the given depth: the unified and liquify kinds take the
// whole area themselves; the others clip it to the target, and an erase that reaches through the
// layers leaves the target alone.
void CBrushEngine::CompositeRect(const CBrushInfo& brush, const TStrokeSettings& settings,
                                 const TRect& area, int32_t depth) {
    // An unknown depth is turned away before any drawing. This is also what lets the switch at the
    // end treat its default as the 1-bit target.
    if (depth != kTarget64 && depth != kTarget32 && depth != kTarget16 && depth != kTarget8 &&
        depth != kTarget1)
        return;
    if (kind == kBrushUnified) return CompositeCore(brush, settings, area, depth);
    if (kind == kBrushLiquify) return CompositeLiquify(brush, area);
    TRect rect;
    // An area wholly off the target ends here, so the compositors below can count on a rectangle
    // that is not empty and lies inside the target.
    if (!ClipToTarget(*this, area, rect)) return;
    // Work images are addressed in document coordinates. With originX 100, target column 10 reads
    // work column 110.
    const TRect doc = rect.Translated(originX, originY);
    // Without a document there are no layers to reach through, and the stroke falls back to the
    // ordinary erase of the target. With a document but no density image, nothing is erased at
    // all.
    if (kind == kBrushErase && brush.IsEraseThrough() && targets.document) {
        if (targets.setDensity[0]) EraseThroughLayers(brush, doc, *targets.setDensity[0]);
        return;
    }
    switch (depth) {
        case kTarget64:
            return CompositeColour<64>(brush, settings, rect, doc);
        case kTarget32:
            return CompositeColour<32>(brush, settings, rect, doc);
        case kTarget16:
            return Composite16(brush, settings, rect, doc);
        case kTarget8:
            return Composite8(brush, settings, rect, doc);
        default:
            return Composite1(brush, settings, rect, doc);
    }
}

// --- 64- and 32-bit targets ---------------------------------------------------------------------

namespace {

// What a colour target of each depth composites with. The pen's coverage and the colour image
// the script, the edge ring and the roller draw into differ by depth; the colour kinds and the
// mixing kinds draw into the 64-bit set colour on both.
template <int Bits>
struct TColourTarget;
template <>
struct TColourTarget<64> {
    static constexpr int kFull = 65535;
    static CImageTile64* Layer(const TBrushTargets& t) { return t.layer64; }
    static CImageTile64* Backup(const TBrushTargets& t) { return t.backup64; }
    // Pen coverage is 16-bit for this depth and 8-bit for the 32-bit target, so code shared by
    // both depths must go through PenWork and not name an image itself.
    static CImageTile16* PenWork(const TBrushTargets& t) { return t.setDensity[0]; }
    static CImageTile64* ColourWork(const TBrushTargets& t) { return t.setColour[0]; }
    // Brush and settings colours are 32-bit words, so this depth widens them; the 32-bit
    // counterpart passes them through unchanged.
    static uint64_t Colour(uint32_t colour) { return Pixel32To64(colour); }
    static int Opacity(const TStrokeSettings& settings) { return settings.GetOpacity16(); }
    static TPaintContext64 Context(PaintOp op, uint64_t colour, int opacity) {
        return MakeContext64(op, colour, opacity);
    }
};
template <>
struct TColourTarget<32> {
    static constexpr int kFull = 255;
    static CImageTile32* Layer(const TBrushTargets& t) { return t.layer32; }
    static CImageTile32* Backup(const TBrushTargets& t) { return t.backup32; }
    static CImageTile8* PenWork(const TBrushTargets& t) { return t.density8; }
    // This image is separate from setColour[0], which the 64-bit target uses for the same purpose.
    // The colour and mixing kinds still read setColour[0] on 32-bit targets.
    static CImageTile32* ColourWork(const TBrushTargets& t) { return t.colour32; }
    static uint32_t Colour(uint32_t colour) { return colour; }
    static int Opacity(const TStrokeSettings& settings) { return settings.GetOpacity8(); }
    static TPaintContext32 Context(PaintOp op, uint32_t colour, int opacity) {
        return MakeContext32(op, colour, opacity);
    }
};

}  // namespace

template <int Bits>
void CBrushEngine::CompositeColour(const CBrushInfo& brush, const TStrokeSettings& settings,
                                   const TRect& rect, const TRect& doc) {
    using D = TColourTarget<Bits>;
    // Clone and pattern exist on 32-bit targets only.
    constexpr bool k32 = Bits == 32;
    TBrushTargets& t = targets;
    auto* target = D::Layer(t);
    // Alpha protection is folded into the op here, so the cases below that use this op need no
    // separate test for it.
    const PaintOp blend = PaintModeToOp(brush.blend, protectAlpha != 0);
    const auto colour = D::Colour(StrokeColour32(brush, settings));
    const int opacity = D::Opacity(settings);
    const int full = D::kFull;
    const int mode = scriptState.drawMode;

    // Finger and mixing kinds are absent because they replace pixels instead of blending over the
    // backup. Clone and pattern count on 32-bit targets alone: no case draws them at 64 bits, and
    // a restore there would only roll the target back. Script modes other than the two listed are
    // likewise left alone.
    const bool restores =
        kind == kBrushPen || kind == kBrushErase || kind == kBrushDot || kind == kBrushAir ||
        kind == kBrushRoller || (k32 && (kind == kBrushKind16 || kind == kBrushPattern)) ||
        IsColourKind(kind) || IsEdgeKindOf(kind) ||
        (kind == kBrushScript && (mode == kScriptColourMode || mode == kScriptCoverageMode));
    const bool onePass = RestoresInOnePass(kind);
    // The kinds of the combined pass are held back here, since RestoreAndBlend restores them
    // itself and doing it twice would be wasted work.
    if (restores && !onePass) Restore(target, D::Backup(t), rect);

    switch (kind) {
        case kBrushPen:
            // Opacity is applied here to the accumulated coverage, not to each dab. A stroke at
            // half opacity that crosses itself therefore stays at half opacity at the crossing.
            RestoreAndBlend(D::Context(erase ? kOpErase : blend, colour, opacity), target,
                            D::Backup(t), D::PenWork(t), rect, doc, originX, originY,
                            dabBatch.get());
            break;
        // Coverage mode tints the density with the brush colour at the stroke opacity, but erasing
        // uses full strength. Colour mode takes pixels the script drew, also at full strength. In
        // any other mode nothing is blended.
        case kBrushScript:
            // The script writes its coverage into the 8-bit density image on every depth.
            if (mode == kScriptCoverageMode)
                BlendWork(erase ? D::Context(kOpEraseProportional, colour, full)
                                : D::Context(blend, colour, opacity),
                          target, t.density8, doc, originX, originY);
            else if (mode == kScriptColourMode)
                BlendWork(D::Context(erase ? kOpEraseProportional : blend, colour, full), target,
                          D::ColourWork(t), doc, originX, originY);
            break;
        case kBrushErase:
            // Erasing reads the 16-bit density on both depths and blends at full strength, so the
            // opacity in the settings has no effect at this step.
            RestoreAndBlend(D::Context(kOpEraseProportional, colour, full), target, D::Backup(t),
                            t.setDensity[0], rect, doc, originX, originY, dabBatch.get());
            break;
        case kBrushDot: {
            // Without anti-aliasing the brush's blend mode is dropped in favour of one of the Half
            // ops, and erasing takes precedence over alpha protection. With anti-aliasing the dot
            // blends or erases much like the other kinds.
            const PaintOp op = settings.antiAlias ? (erase ? kOpEraseProportional : blend)
                               : erase            ? kOpEraseHalf
                               : protectAlpha     ? kOpNormalHalf
                                                  : kOpLayerNormalHalf;
            BlendWork(D::Context(op, colour, opacity), target, t.density8, doc, originX, originY);
            break;
        }
        case kBrushEdge:
        case kBrushEdge2: {
            // The two edge coverages are first coloured into one ring image, which is then blended
            // once. Blending them separately would apply the brush's blend mode twice where they
            // overlap. If the ring image is missing, the target stays restored with no stroke on
            // it.
            auto* ring = D::ColourWork(t);
            if (!ring) break;
            // A value of 1 in this option swaps foreground and background between the two edges;
            // any other value keeps them.
            const bool swap = brush.options.values[1] == 1;
            const auto fore = D::Colour(swap ? settings.background : settings.foreground);
            const auto back = D::Colour(swap ? settings.foreground : settings.background);
            // The ring is a scratch image, so leftovers from an earlier composite must go before
            // the new colours are laid in.
            ClearRect(ring, doc);
            // Both edge images and the ring share document coordinates, hence the zero origin. The
            // second blend lies over the first, so edge2's colour wins where both cover.
            BlendWork(D::Context(kOpNormal, fore, full), ring, t.edge1, doc, 0, 0);
            BlendWork(D::Context(kOpNormal, back, full), ring, t.edge2, doc, 0, 0);
            BlendWork(D::Context(erase ? kOpErase : blend, colour, full), target, ring, doc,
                      originX, originY);
            // Emptying the ring again keeps this composite's pixels from reaching whatever uses
            // the image next, since at 64 bits it is the shared setColour[0].
            ClearRect(ring, doc);
            break;
        }
        case kBrushAir:
            // The airbrush blends at full strength, so the opacity in the settings is not applied
            // in this step, unlike the pen's.
            RestoreAndBlend(D::Context(erase ? kOpEraseProportional : blend, colour, full), target,
                            D::Backup(t), t.setDensity[0], rect, doc, originX, originY,
                            dabBatch.get());
            break;
        // TakeLayerTiles runs for the rectangle before the blend, and the order matters because
        // kOpReplace puts the work image's pixels in place of the target's. Blend mode, opacity
        // and the erase flag play no part.
        case kBrushFinger:
        case kBrushMix:
        case kBrushScatterMix:
            if constexpr (k32)
                TakeLayerTiles32(doc);
            else
                TakeLayerTiles64(doc);
            BlendWork(D::Context(kOpReplace, colour, full), target, t.setColour[0], doc, originX,
                      originY);
            break;
        // The helper receives the target rectangle, not the document one, and no restore has been
        // done for this kind above.
        case kBrushBlur:
            if constexpr (k32)
                CompositeBlur32(*this, brush, rect);
            else
                CompositeBlur64(*this, brush, rect);
            break;
        case kBrushKind16:
            if constexpr (k32) CompositeClone32(*this, brush, rect);
            break;
        case kBrushPattern:
            if constexpr (k32) CompositePattern32(*this, brush, settings, rect);
            break;
        case kBrushRoller:
            // The roller's image already holds colour, yet it is blended with the stroke opacity,
            // unlike the colour kinds below, which use full strength.
            BlendWork(D::Context(erase ? kOpErase : blend, colour, opacity), target,
                      D::ColourWork(t), doc, originX, originY);
            break;
        default:
            // Any kind without a case of its own ends here. The colour kinds are blended from the
            // 64-bit image even on a 32-bit target; the rest draw nothing.
            if (IsColourKind(kind))
                BlendWork(D::Context(erase ? kOpEraseProportional : blend, colour, full), target,
                          t.setColour[0], doc, originX, originY);
            break;
    }
}

// --- 16-bit targets (masks) ----------------------------------------------------------------------

void CBrushEngine::Composite16(const CBrushInfo& brush, const TStrokeSettings& settings,
                               const TRect& rect, const TRect& doc) {
    TBrushTargets& t = targets;
    CImageTile16* target = t.layer16;
    const uint16_t fore = settings.GetFore16();
    const int opacity = settings.GetOpacity16();
    const int full = 65535;
    // Both ops keep alpha, and the brush's blend mode isn't used on this depth: a stroke either
    // lays its value in or subtracts.
    const PaintOp ink = erase ? kOpSubKeepAlpha : kOpNormalKeepAlpha;
    const int mode = scriptState.drawMode;

    // Dot, pattern and the colour kinds are missing because no case below draws them; restoring
    // them would change the target with nothing blended after it.
    const bool restores = kind == kBrushPen || kind == kBrushErase || kind == kBrushAir ||
                          kind == kBrushRoller || IsEdgeKindOf(kind) ||
                          (kind == kBrushScript && mode == kScriptCoverageMode);
    const bool onePass = RestoresInOnePass(kind);
    if (restores && !onePass) Restore(target, t.backup16, rect);

    switch (kind) {
        case kBrushPen:
            RestoreAndBlend(MakeContext16(ink, fore, opacity), target, t.backup16, t.setDensity[0],
                            rect, doc, originX, originY, dabBatch.get());
            break;
        case kBrushScript:
            // The script's coverage is 8-bit even for this 16-bit target. Erasing ignores the
            // stroke opacity and subtracts at full strength.
            if (mode == kScriptCoverageMode)
                BlendWork(MakeContext16(ink, fore, erase ? full : opacity), target, t.density8, doc,
                          originX, originY);
            break;
        case kBrushErase:
            // The op is fixed here instead of taken from ink, so this kind subtracts even when the
            // erase flag is off.
            RestoreAndBlend(MakeContext16(kOpSubKeepAlpha, fore, full), target, t.backup16,
                            t.setDensity[0], rect, doc, originX, originY, dabBatch.get());
            break;
        case kBrushEdge:
        case kBrushEdge2:
            // No ring image is built on masks: the two edges go straight onto the target, the
            // background value last. The swap option of the colour targets is not read here. When
            // erasing, both edges subtract.
            BlendWork(MakeContext16(ink, fore, full), target, t.edge1, doc, originX, originY);
            BlendWork(MakeContext16(ink, settings.GetBack16(), full), target, t.edge2, doc, originX,
                      originY);
            break;
        case kBrushAir:
            // Erasing with the airbrush paints the value 0 instead of subtracting, so the target
            // moves towards 0 by the density.
            RestoreAndBlend(MakeContext16(kOpNormal, erase ? 0 : fore, full), target, t.backup16,
                            t.setDensity[0], rect, doc, originX, originY, dabBatch.get());
            break;
        case kBrushFinger:
        case kBrushMix:
        case kBrushScatterMix:
            // As on colour targets, the tiles are taken before the replacing blend; here the
            // density image holds the working pixels.
            TakeLayerTiles16(doc);
            BlendWork(MakeContext16(kOpReplace, fore, full), target, t.setDensity[0], doc, originX,
                      originY);
            break;
        case kBrushRoller:
            BlendWork(MakeContext16(ink, fore, full), target, t.setDensity[0], doc, originX,
                      originY);
            break;
        default:
            break;
    }
}

// --- 8-bit targets -------------------------------------------------------------------------------

void CBrushEngine::Composite8(const CBrushInfo& brush, const TStrokeSettings& settings,
                              const TRect& rect, const TRect& doc) {
    TBrushTargets& t = targets;
    CImageTile8* target = t.layer8;
    const uint8_t fore = settings.GetFore8();
    const int opacity = settings.GetOpacity8();
    const int full = 255;
    const PaintOp ink = erase ? kOpSubKeepAlpha : kOpNormalKeepAlpha;
    const int mode = scriptState.drawMode;

    // Dot and pattern are restored here, unlike on 16-bit targets, because this depth has cases
    // that draw them. Blur has a case too, but isn't restored before its helper is called.
    const bool restores = kind == kBrushPen || kind == kBrushErase || kind == kBrushDot ||
                          kind == kBrushAir || kind == kBrushRoller || kind == kBrushPattern ||
                          IsEdgeKindOf(kind) ||
                          (kind == kBrushScript && mode == kScriptCoverageMode);
    const bool onePass = RestoresInOnePass(kind);
    if (restores && !onePass) Restore(target, t.backup8, rect);

    switch (kind) {
        case kBrushPen:
            // The pen reads density8 here, while the erase and airbrush cases below read the
            // 16-bit setDensity[0] although the target is 8-bit.
            RestoreAndBlend(MakeContext8(ink, fore, opacity), target, t.backup8, t.density8, rect,
                            doc, originX, originY, dabBatch.get());
            break;
        case kBrushScript:
            // Erasing uses the proportional op at full strength instead of ink, so the stroke
            // opacity counts only when the script paints.
            if (mode == kScriptCoverageMode)
                BlendWork(erase ? MakeContext8(kOpEraseProportional2, fore, full)
                                : MakeContext8(kOpNormalKeepAlpha, fore, opacity),
                          target, t.density8, doc, originX, originY);
            break;
        case kBrushErase:
            RestoreAndBlend(MakeContext8(kOpEraseProportional2, fore, full), target, t.backup8,
                            t.setDensity[0], rect, doc, originX, originY, dabBatch.get());
            break;
        case kBrushDot: {
            // Anti-aliased dots use the ordinary ink op and the others a Half op. The blend is at
            // full strength, so unlike on colour targets the settings' opacity has no effect here.
            const PaintOp op = settings.antiAlias ? ink : erase ? kOpEraseHalf : kOpNormalHalf;
            BlendWork(MakeContext8(op, fore, full), target, t.density8, doc, originX, originY);
            break;
        }
        case kBrushEdge:
        case kBrushEdge2:
            BlendWork(MakeContext8(ink, fore, full), target, t.edge1, doc, originX, originY);
            BlendWork(MakeContext8(ink, settings.GetBack8(), full), target, t.edge2, doc, originX,
                      originY);
            break;
        case kBrushAir:
            // As on masks, erasing lays in 0, but with the op that keeps alpha.
            RestoreAndBlend(MakeContext8(kOpNormalKeepAlpha, erase ? 0 : fore, full), target,
                            t.backup8, t.setDensity[0], rect, doc, originX, originY,
                            dabBatch.get());
            break;
        case kBrushFinger:
        case kBrushMix:
        case kBrushScatterMix:
            TakeLayerTiles8(doc);
            BlendWork(MakeContext8(kOpReplace, fore, full), target, t.setDensity[0], doc, originX,
                      originY);
            break;
        case kBrushBlur:
            CompositeBlur8(*this, brush, rect);
            break;
        case kBrushPattern:
            // The helper works on a target already restored above, so a repeated composite doesn't
            // pile the pattern up.
            CompositePattern8(*this, brush, settings, rect);
            break;
        case kBrushRoller:
            // The roller reads density8 on this depth, whereas the 16-bit compositor takes it from
            // setDensity[0].
            BlendWork(MakeContext8(ink, fore, full), target, t.density8, doc, originX, originY);
            break;
        default:
            break;
    }
}

// --- 1-bit targets -------------------------------------------------------------------------------

void CBrushEngine::Composite1(const CBrushInfo& brush, const TStrokeSettings& settings,
                              const TRect& rect, const TRect& doc) {
    TBrushTargets& t = targets;
    CImageTile1* target = t.layer1;
    // A light colour or erasing clears bits, a dark colour sets them.
    const PaintOp ink = erase || !settings.GetFore1() ? kOpSubKeepAlpha : kOpUnion;

    // Scripts write 1-bit layers themselves in every draw mode; restoring here would wipe them.
    const bool restores = kind == kBrushPen || kind == kBrushErase || kind == kBrushDot ||
                          kind == kBrushRoller || kind == kBrushPattern || IsEdgeKindOf(kind);
    // Pen and erase are restored here directly, as this depth has no combined pass. That fits
    // Composite, which finishes the dab batch beforehand for 1-bit targets.
    if (restores) Restore(target, t.backup1, rect);

    switch (kind) {
        case kBrushPen:
        case kBrushRoller:
            BlendWork(MakeContext1(ink), target, t.density8, doc, originX, originY);
            break;
        case kBrushErase:
            // Erasing clears bits whatever the foreground colour is, so the op is given outright
            // instead of through ink.
            BlendWork(MakeContext1(kOpSubKeepAlpha), target, t.setDensity[0], doc, originX,
                      originY);
            break;
        case kBrushDot:
            // The dot keeps the set-or-clear choice made for ink but swaps in the Half op of the
            // same direction.
            BlendWork(MakeContext1(ink == kOpUnion ? kOpNormalHalf : kOpEraseHalf), target,
                      t.density8, doc, originX, originY);
            break;
        case kBrushEdge:
        case kBrushEdge2: {
            // Each edge picks its op from its own colour. With a dark foreground and a light
            // background, edge1 sets bits and edge2 then clears them where it covers; erasing
            // makes both clear.
            const bool foreDark = settings.GetFore1() && !erase;
            const bool backDark = settings.GetBack1() && !erase;
            BlendWork(MakeContext1(foreDark ? kOpUnion : kOpSubKeepAlpha), target, t.edge1, doc,
                      originX, originY);
            BlendWork(MakeContext1(backDark ? kOpUnion : kOpSubKeepAlpha), target, t.edge2, doc,
                      originX, originY);
            break;
        }
        case kBrushPattern:
            CompositePattern1(*this, brush, settings, rect);
            break;
        default:
            break;
    }
}

}  // namespace neet
