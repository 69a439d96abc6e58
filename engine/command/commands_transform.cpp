// The free transform command: the view's open transform rendered into its layers as one
// "Transform" step, and the arrow-key nudge of selected pixels floating in that transform.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

#include "base/system/wait_cursor.h"
#include "engine/command/controller.h"
#include "engine/command/pen_commands.h"
#include "engine/command/transform_cover_internal.h"
#include "engine/command/transform_layers.h"
#include "engine/document/document.h"
#include "engine/document/document_view.h"
#include "engine/history/undo.h"
#include "engine/history/undo_tiles.h"
#include "engine/layer/geometry/transform_growth.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_mask.h"
#include "engine/selection/selection.h"
#include "image/spans/paint_init.h"
#include "image/tiles/composite.h"
#include "image/tiles/mip.h"
#include "image/tiles/tile_image.h"
#include "image/transform/quad.h"
#include "image/transform/transform.h"
#include "image/transform/transform_render.h"

namespace neet {

namespace {

// Mesh cells are drawn as this many quads per side.
constexpr int kMeshSubdivisions = 40;

// --- Per depth: the three draws and the erase through 8-bit coverage ---------------------------

bool DrawFree(const CQuadPlotter& p, CImageTile64& d, const CImageTile64& s, double cx, double cy,
              const CTransform& t, double sx, double sy, TProgressFunc progress) {
    // The overload is picked by pixel type, so DrawThrough can be written once for all five
    // depths. Angle and flips are read from t, while the centre and scales come as arguments
    // because DrawThrough adapts them to the image's offset and to a reduced source.
    return p.RenderRotated64(d, s, cx, cy, t.angle, sx, sy, t.flipX, t.flipY, progress);
}
bool DrawFree(const CQuadPlotter& p, CImageTile32& d, const CImageTile32& s, double cx, double cy,
              const CTransform& t, double sx, double sy, TProgressFunc progress) {
    return p.RenderRotated32(d, s, cx, cy, t.angle, sx, sy, t.flipX, t.flipY, progress);
}
bool DrawFree(const CQuadPlotter& p, CImageTile16& d, const CImageTile16& s, double cx, double cy,
              const CTransform& t, double sx, double sy, TProgressFunc progress) {
    return p.RenderRotated16(d, s, cx, cy, t.angle, sx, sy, t.flipX, t.flipY, progress);
}
bool DrawFree(const CQuadPlotter& p, CImageTile8& d, const CImageTile8& s, double cx, double cy,
              const CTransform& t, double sx, double sy, TProgressFunc progress) {
    return p.RenderRotated8(d, s, cx, cy, t.angle, sx, sy, t.flipX, t.flipY, progress);
}
bool DrawFree(const CQuadPlotter& p, CImageTile1& d, const CImageTile1& s, double cx, double cy,
              const CTransform& t, double sx, double sy, TProgressFunc progress) {
    return p.RenderRotated1(d, s, cx, cy, t.angle, sx, sy, t.flipX, t.flipY, progress);
}

// Stamps out DrawDistort and DrawMesh for one tile type; BITS is pasted onto the renderer's name,
// so it must match the depth of TILE. A new depth needs a line here as well as its own DrawFree.
#define NEET_TRANSFORM_DRAWS(TILE, BITS)                                                 \
    bool DrawDistort(const CQuadPlotter& p, TILE& d, const TILE& s, const CTransform& t, \
                     TProgressFunc progress) {                                           \
        return RenderDistort##BITS(p, d, s, t, progress);                                \
    }                                                                                    \
    bool DrawMesh(const CQuadPlotter& p, TILE& d, const TILE& s, const CTransform& t,    \
                  TProgressFunc progress) {                                              \
        return RenderMesh##BITS(p, d, s, t, kMeshSubdivisions, progress);                \
    }
NEET_TRANSFORM_DRAWS(CImageTile64, 64)
NEET_TRANSFORM_DRAWS(CImageTile32, 32)
NEET_TRANSFORM_DRAWS(CImageTile16, 16)
NEET_TRANSFORM_DRAWS(CImageTile8, 8)
NEET_TRANSFORM_DRAWS(CImageTile1, 1)
#undef NEET_TRANSFORM_DRAWS

// What one commit reads once.
struct TCommit {
    // Not owned, and must be set before use: the render functions dereference it without a check.
    // It is not const because DrawThrough moves it for a while.
    CTransform* t = nullptr;
    // Null means no selection: the whole source rectangle is then taken and cleared. Otherwise it
    // points at the document's own selection mask, read in document coordinates.
    const CImageTile8* selection = nullptr;
    // When false, the old pixels stay and the result is drawn over them.
    bool clear = true;
    // 0, 1 or 2 once CommitTransform has filtered it; 0 is nearest sampling and also rules out
    // reduced copies.
    int interpolation = 0;
    TProgressFunc progress = nullptr;
    // Pen strokes: only the selected ones follow (the Operation tool's transform).
    bool selectedStrokes = false;
};

// Draws base (or a reduced copy from mip) through the transform into dst, an image placed at
// (ox, oy) in the document, growing it through layer or mask when the result passes its edges.
// False when the growth is refused or the draw fails.
template <class Tile, class Mip>
bool DrawThrough(const TCommit& c, Tile& dst, const Tile& base, const Mip* mip, int ox, int oy,
                 CMangaLayer* layer, CMangaLayerMask* mask, int quality) {
    CTransform& t = *c.t;
    CQuadPlotter plotter;
    plotter.quality = quality;
    const Tile* source = &base;
    // A mip whose levels have another pixel type than the image cannot feed the same draw, so for
    // such a pair this block is compiled out and the full-size base is used.
    if constexpr (std::is_same_v<typename Mip::LevelImage, Tile>) {
        const double scale =
            t.IsFreeMode() ? t.GetMeanScale() : (t.IsDistortMode() ? t.GetDiagonalScale() : 1.0);
        // Sampling a strongly shrunk image from full size would skip pixels, so a smaller copy is
        // chosen by scale. Mesh mode passes 1.0 and thus gets level 0.
        const int level = quality != 0 && mip ? ChooseTransformLevel(scale) : 0;
        // A level that is not there leaves source at base, so the draw still goes ahead at full
        // size.
        if (level > 0 && mip->GetLevel(level)) source = mip->GetLevel(level);
    }
    const TRect& s = t.GetSourceRect();
    TGrowthMargins m;
    bool ok = false;
    if (t.IsFreeMode()) {
        // The centre of the moved source rectangle, in the pixels of dst. With s.x 100, s.w 50, a
        // move of 10 and ox 20 it is 10 + 100 + 25 - 20 = 115.
        double cx = t.GetXSnapped() + s.x + s.w * 0.5 - ox;
        double cy = t.GetYSnapped() + s.y + s.h * 0.5 - oy;
        // A negative scale would give a negative box size, hence the fabs. Returning early is fine
        // in this branch because t has not been moved, unlike in the branch below.
        if (!GrowForRotatedBox(cx, cy, s.w * std::fabs(t.scaleX), s.h * std::fabs(t.scaleY),
                               t.angle, layer, mask, m))
            return false;
        // The reduced copy's size rounds up, so its scale follows its own width and height.
        const double sx = source == &base ? t.scaleX : t.scaleX * s.w / source->width;
        // For example, a source 101 high has a level 1 copy 51 high; a scaleY of 0.4 becomes 0.4 *
        // 101 / 51, about 0.792, not 0.8, so the result keeps its exact height.
        const double sy = source == &base ? t.scaleY : t.scaleY * s.h / source->height;
        ok = DrawFree(plotter, dst, *source, cx, cy, t, sx, sy, c.progress);
    } else {
        // Distort and mesh take their geometry straight from t, so t itself is moved into the
        // image's coordinates for the draw.
        t.Translate(-ox, -oy);
        if (t.IsDistortMode()) {
            // If the growth is refused, ok stays false but control still reaches the Translate at
            // the end. Do not return from inside this branch, or t would stay shifted.
            if (GrowForTransformBox(t, layer, mask, m)) {
                ok = DrawDistort(plotter, dst, *source, t, c.progress);
                // Takes the left and top growth margins out of the box again, so that the closing
                // Translate brings it back to its document position.
                ShiftTransformBoxBack(t, m.left, m.top);
            }
        } else if (GrowForMesh(t, layer, mask, m)) {
            ok = DrawMesh(plotter, dst, base, t, c.progress);
            ShiftMeshBack(t, m.left, m.top);
        }
        // The same transform serves every entry and mask of the commit, so it must leave here as
        // it came, whether the draw worked or not.
        t.Translate(ox, oy);
    }
    return ok;
}

// Clears what the transform takes from image (placed at (ox, oy)): the selected part, or the
// source rectangle without a selection.
template <class Tile>
bool ClearSource(const TCommit& c, Tile& image, int ox, int oy) {
    const TRect s = c.t->GetSourceRect();
    // The source rectangle in image pixels, cut to the image. A 50 x 50 source at (100, 100) and a
    // 200 x 200 image at (120, 90) give (-20, 10, 50, 50), cut to (0, 10, 30, 50).
    const TRect r = TRect::Intersect(TRect(s.x - ox, s.y - oy, s.w, s.h),
                                     TRect(0, 0, image.width, image.height));
    // A source wholly outside the image leaves nothing to clear, which counts as success.
    if (r.IsEmpty()) return true;
    // The calls below report no result here, so a failed tile allocation is noticed by comparing
    // the image's failure count before and after.
    const uint64_t failed = image.CountFailedAllocations();
    if (c.selection) {
        // Adding ox and oy back turns r into document coordinates, where the selection is read.
        // The final false erases what the selection covers; RenderInner passes true to keep that
        // part instead.
        Cover(image, r.x, r.y, *c.selection, r.x + ox, r.y + oy, r.w, r.h, false);
    } else {
        image.FillRect(r.x, r.y, r.w, r.h, 0);
    }
    return image.CountFailedAllocations() == failed;
}

// One image of a layer: cleared, then drawn from the source through the transform.
template <class Tile, class Mip>
bool RenderImage(const TCommit& c, Tile& image, const Tile& base, const Mip* mip, int ox, int oy,
                 CMangaLayer* layer, CMangaLayerMask* mask, int quality) {
    // The clearing must come first: the result may overlap the place it came from and would be
    // erased too. That is also why base has to be a separate copy and never image itself.
    if (c.clear && !ClearSource(c, image, ox, oy)) return false;
    return DrawThrough(c, image, base, mip, ox, oy, layer, mask, quality);
}

// A layer inside a transformed folder: its part under the source rectangle (kept to the
// selection) is taken from the layer as restored, then drawn like a layer of its own.
template <class Tile, class Mip>
bool RenderInner(const TCommit& c, Tile& image, CMangaLayer* layer, CMangaLayerMask* mask, int ox,
                 int oy, int quality) {
    const TRect& s = c.t->GetSourceRect();
    // As large as the source rectangle, with its pixel (0, 0) standing for (s.x, s.y) in the
    // document.
    Tile work;
    if (!work.Resize(s.w, s.h)) return false;
    const uint64_t failed = work.CountFailedAllocations();
    work.BltCopy(0, 0, image, s.x - ox, s.y - oy, s.w, s.h);
    if (c.selection) Cover(work, 0, 0, *c.selection, s.x, s.y, s.w, s.h, true);
    // A partial copy must not be drawn, so a failed allocation stops here, before the layer has
    // been touched.
    if (work.CountFailedAllocations() != failed) return false;
    // Built after the selection has been applied, so the reduced levels hold the same cut-out
    // pixels as work. It refers to work, so both must live until RenderImage returns.
    Mip mip;
    if (!mip.AttachBase(&work) || !mip.RebuildAll()) return false;
    return RenderImage(c, image, work, &mip, ox, oy, layer, mask, quality);
}

// 1-bit pixels are only ever sampled nearest.
int QualityFor(const CMangaLayer& layer, int interpolation) {
    return layer.Is1bpp() ? 0 : interpolation;
}

// The pixels of one raster or pen layer of a folder.
bool RenderInnerLayer(const TCommit& c, CMangaLayer& l) {
    const int ox = l.GetOffsetX(), oy = l.GetOffsetY();
    const int q = QualityFor(l, c.interpolation);
    switch (l.GetKind()) {
        case kLayer64bpp:
            return RenderInner<CImageTile64, CImageTileMip64>(c, l.GetImage64(), &l, nullptr, ox,
                                                              oy, q);
        case kLayerPen:
            // Strokes are transformed themselves rather than as pixels. A pen layer without
            // strokes goes on below as a plain 32-bit image.
            if (l.GetPen().GetStrokeCount() > 0) {
                TransformPenLayer(l, *c.t, c.selectedStrokes);
                return true;
            }
            return RenderInner<CImageTile32, CImageTileMip32>(c, l.GetImage32(), &l, nullptr, ox,
                                                              oy, q);
        case kLayer32bpp:
            return RenderInner<CImageTile32, CImageTileMip32>(c, l.GetImage32(), &l, nullptr, ox,
                                                              oy, q);
        case kLayer8bpp:
            return RenderInner<CImageTile8, CImageTileMip8>(c, l.GetImage8(), &l, nullptr, ox, oy,
                                                            q);
        case kLayer1bpp:
            return RenderInner<CImageTile1, CImageTileMip1>(c, l.GetImage1(), &l, nullptr, ox, oy,
                                                            q);
        // Other kinds have no pixels to draw here; true lets the folder loop carry on.
        default:
            return true;
    }
}

// The mask of a layer, drawn from src (the entry's copy, or one taken from the mask).
bool RenderMask(const TCommit& c, CMangaLayer& l, const CImageTile16* src,
                const CImageTileMip16* mip) {
    CMangaLayerMask* mask = l.GetMask();
    if (!mask) return true;
    // A mask has an offset of its own, separate from its layer's. The layer argument is null in
    // both calls below, so growth goes to the mask.
    const int ox = mask->GetOffsetX(), oy = mask->GetOffsetY();
    if (!src)
        return RenderInner<CImageTile16, CImageTileMip16>(c, mask->image, nullptr, mask, ox, oy,
                                                          c.interpolation);
    const bool ok = RenderImage(c, mask->image, *src, mip, ox, oy, nullptr, mask, c.interpolation);
    mask->OnUpdate();
    return ok;
}

// includeHidden lets hidden layers through, but a locked one is skipped either way.
bool Skipped(const CMangaEngine& doc, int index, bool includeHidden) {
    return (!includeHidden && !doc.IsVisibleInTree(index)) || doc.IsLockedInTree(index);
}

// One entry rendered into its layer (a folder: every layer inside it).
bool RenderEntry(const TCommit& c, CMangaEngine& doc, CMangaDocumentView& view,
                 const TTransformEntry& e, bool includeHidden) {
    const int index = doc.GetLayerIndexById(e.layerId);
    CMangaLayer* layer = doc.GetLayer(index);
    // An entry whose layer is gone or skipped counts as done, so the remaining entries are still
    // rendered.
    if (!layer || Skipped(doc, index, includeHidden)) return true;
    bool pixels = false, maskTarget = false;
    // Pixels and mask can both be targets; each is then rendered in its own step below.
    layer->GetTargets(pixels, maskTarget);
    bool ok = true;
    const int ox = layer->GetOffsetX(), oy = layer->GetOffsetY();
    const int q = QualityFor(*layer, c.interpolation);
    if (pixels) {
        CMangaLayer* l = layer;
        // Tested before the 32-bit case, which accepts pen layers too and would otherwise draw the
        // strokes' pixels instead of transforming the strokes.
        if (layer->IsPen() && layer->GetPen().GetStrokeCount() > 0) {
            TransformPenLayer(*layer, *c.t, c.selectedStrokes);
        } else if (e.work64 && layer->Is64bpp()) {
            ok = RenderImage(c, l->GetImage64(), *e.work64, e.mip64.get(), ox, oy, l, nullptr, q);
        } else if (e.work32 && layer->Is32bppOrPen()) {
            ok = RenderImage(c, l->GetImage32(), *e.work32, e.mip32.get(), ox, oy, l, nullptr, q);
        } else if (e.work8 && layer->Is8bpp()) {
            ok = RenderImage(c, l->GetImage8(), *e.work8, e.mip8.get(), ox, oy, l, nullptr, q);
        } else if (e.work1 && layer->Is1bpp()) {
            ok = RenderImage(c, l->GetImage1(), *e.work1, e.mip1.get(), ox, oy, l, nullptr, q);
        } else if (layer->IsFolder()) {
            // last is exclusive, as in StepTargets. The starting values describe an empty range.
            int first = 0, last = -1;
            if (doc.GetFolderContentRange(index, first, last)) {
                for (int j = first; j < last && ok; ++j) {
                    CMangaLayer* inner = doc.GetLayer(j);
                    if (!inner || Skipped(doc, j, includeHidden)) continue;
                    bool innerPixels = false, innerMask = false;
                    inner->GetTargets(innerPixels, innerMask);
                    if (innerPixels && inner->IsBitmapOrPen()) {
                        ok = RenderInnerLayer(c, *inner);
                        // The view is told even when the render failed, since the image may
                        // already be partly changed.
                        view.OnLayerChanged(inner);
                    }
                    if (ok && innerMask && inner->GetMask()) {
                        ok = RenderMask(c, *inner, nullptr, nullptr);
                        view.OnMaskChanged(inner);
                    }
                }
            }
        }
        if (!layer->IsFolder()) view.OnLayerChanged(layer);
    }
    if (ok && maskTarget && layer->GetMask()) {
        // The entry may hold no mask copy; RenderMask then gets null and takes one from the mask
        // itself.
        ok = RenderMask(c, *layer, e.workMask.get(), e.mipMask.get());
        view.OnMaskChanged(layer);
    }
    return ok;
}

// The layers the step records: every entry's layer and the contents of its folders.
std::vector<int32_t> StepTargets(const CMangaEngine& doc, const CTransform& t) {
    std::vector<int32_t> out;
    for (int i = 0; i < t.EntryCount(); ++i) {
        const int index = doc.GetLayerIndexById(t.GetEntry(i)->layerId);
        if (index < 0) continue;
        out.push_back(index);
        int first = 0, last = -1;
        // The whole folder content is recorded without asking Skipped. The step may therefore hold
        // layers that are not rendered, but it must not miss one that is.
        if (doc.GetLayer(index)->IsFolder() && doc.GetFolderContentRange(index, first, last))
            for (int j = first; j < last; ++j) out.push_back(j);
    }
    // A layer can be listed both as an entry and through its folder. std::unique drops just
    // adjacent repeats, so the sort has to come first: 5, 3, 4, 3 becomes 3, 4, 5. CommitTransform
    // relies on this when it tests for a single target.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// The selection's coverage moved by (dx, dy) whole pixels.
void MoveSelection(CMangaSelection& selection, CMangaDocumentView& view, int dx, int dy) {
    CImageTile8& mask = selection.mask;
    CImageTile8 copy;
    // If the copy fails, the selection stays where it was; the mask must not be reset before this
    // point.
    if (!copy.CopyFrom(mask)) return;
    mask.Reset();
    // A move by the full width or height or more leaves nothing inside, so the mask stays empty:
    // at width 1000, a dx of 999 keeps one column and 1000 none. Widening to 64 bits first avoids
    // the overflow of abs on the smallest int.
    if (int64_t(std::abs(int64_t(dx))) < mask.width &&
        int64_t(std::abs(int64_t(dy))) < mask.height) {
        TPaintContext8 ctx;
        InitPaintContext8(ctx, kOpAddKeepAlpha);
        Composite(ctx, mask, dx, dy, copy, 0, 0, mask.width, mask.height);
    }
    mask.Optimize();
    // The outline was made from the old coverage and no longer fits it.
    selection.outline.Invalidate();
    selection.selectionState = CMangaSelection::kStateOther;
    view.OnSelectionChanged(&selection);
}

void TakeBack(CMangaUndo& undo, CMangaEngine& doc, CMangaDocumentView* view) {
    int code = -1;
    undo.Undo(&doc, view, &code);
    // code stays at -1 if Undo sets nothing, and Begin is then left out.
    if (code >= 0) undo.Begin();
}

}  // namespace

int ChooseTransformLevel(double scale) {
    if (!(scale <= 0.5)) return 0;
    for (int k = 1; k <= 9; ++k)
        if (scale > std::ldexp(1.0, -(k + 1))) return k;
    return 0;
}

// Puts the layers back as they were before the transform, records them as one undo step, renders
// every entry, then moves the selection if it travels. Returns the refresh flags for the caller,
// or 0 when nothing was committed. Once the transform is known to be active, each way out ends it.
int CMangaController::CommitTransform(int interpolation, bool includeHidden, TProgressFunc progress,
                                      bool selectedStrokes) {
    using namespace refresh;
    CMangaEngine* doc = GetEngine();
    CTransform* t = view ? view->GetTransform() : nullptr;
    if (!doc || !undo || !t || !t->IsActive()) return 0;
    FinishLiquify();
    CWaitCursorScope cursor;
    // An unchanged transform gives the layers back and adds no undo step.
    if (!t->IsModified()) {
        RestoreTransformLayers(*t, *doc, view);
        t->End();
        return 0;
    }
    const bool travels = t->SelectionTravels();
    CMangaSelection* selection = doc->GetSelection(doc->currentSelection);
    const bool selected = selection && selection->IsSelected();
    bool pushed = false;
    {
        // The step takes the tiles the capture kept, as they are, instead of packing the layers
        // again: they are the pixels it gives back.
        CUndoTileDonation donation;
        // Has to run before the push, because the step must hold the layers as they were before
        // the transform. The donation is filled here and has to outlive the push, which is why the
        // block closes after it.
        RestoreTransformLayers(*t, *doc, view, &donation);
        const std::vector<int32_t> targets = StepTargets(*doc, *t);
        // A travelling selection is recorded along with the layers, since it is moved further down
        // and undo has to bring it back as well.
        if (targets.size() == 1 && travels && selection) {
            pushed = undo->PushLayerSelect(doc->GetLayer(targets[0]), targets[0], selection,
                                           "Transform");
        } else if (targets.size() == 1) {
            pushed = undo->PushLayer(doc->GetLayer(targets[0]), targets[0], "Transform");
        } else if (!targets.empty()) {
            pushed = undo->PushLayers(doc, targets, travels, "Transform");
        }
    }
    // Without a step a failed render could not be taken back, so nothing is drawn. This also
    // covers an empty target list. The layers have already been restored.
    if (!pushed) {
        t->End();
        return 0;
    }
    TCommit c;
    c.t = t;
    c.selection = selected ? &selection->mask : nullptr;
    // Copies are drawn without clearing. A cut clears its source, except when it is already
    // applied and the selection stays behind.
    c.clear = t->IsCut() && (!t->IsApplied() || travels);
    // Any value other than 1 or 2 falls back to 0.
    c.interpolation = interpolation == 1 || interpolation == 2 ? interpolation : 0;
    c.progress = progress;
    c.selectedStrokes = selectedStrokes;
    bool ok = true;
    for (int i = 0; i < t->EntryCount() && ok; ++i)
        ok = RenderEntry(c, *doc, *view, *t->GetEntry(i), includeHidden);
    if (!ok) {
        // The step holds the layers as they were: taking it back undoes the partial render.
        TakeBack(*undo, *doc, view);
        t->End();
        return 0;
    }
    // Must wait until all entries are rendered, because c.selection points at the very mask that
    // is moved here. The offset is rounded to whole pixels with halves going up: 2.5 becomes 3 and
    // -2.5 becomes -2. It is read before End.
    if (travels && selection) {
        MoveSelection(*selection, *view, int(std::floor(t->GetX() + 0.5)),
                      int(std::floor(t->GetY() + 0.5)));
    }
    t->End();
    doc->SetModified();
    return LAYER | OBJECT | NAVI_R | CHILD;
}

bool CMangaController::IsTransformPending() const {
    const CTransform* t = view ? view->GetTransform() : nullptr;
    return t && t->IsActive() && !t->IsApplied();
}

bool CMangaController::TransformControlsEnabled() const {
    return !IsTransformPending();
}

bool CMangaController::TransformCommitEnabled() const {
    // Tested first, so a transform that is not yet applied keeps this off even when a nudge is
    // pending.
    if (IsTransformPending()) return false;
    if (pendingNudge) return true;
    const CTransform* t = view ? view->GetTransform() : nullptr;
    // The exact comparison works for nudges because they add whole numbers: one step right and one
    // left bring X back to exactly 0, and there is nothing to commit again.
    return t && t->IsFreeMode() && t->IsApplied() && (t->GetX() != 0.0 || t->GetY() != 0.0);
}

void CMangaController::NudgeSelectedPixels(int dx, int dy) {
    CMangaEngine* doc = GetEngine();
    CTransform* t = view ? view->GetTransform() : nullptr;
    if (!doc || !t) return;
    // A move still waiting is applied and cleared first, so that this nudge starts from its result
    // and it is not applied twice.
    if (pendingNudge) {
        ApplyPendingMove(false);
        ClearPendingMoves();
        pendingNudge = false;
    }
    if (!t->IsActive()) {
        if (!StartTransform(*t, *doc, ETransformStart::kMove, true, view)) return;
    } else {
        // The state is saved before the offset changes, so it holds the position before this
        // nudge. The first nudge starts the transform instead and saves nothing here.
        t->PushState();
    }
    if (!t->IsApplied()) t->Apply(true);
    t->SetX(t->GetX() + dx);
    t->SetY(t->GetY() + dy);
    if (t->IsFreeMode()) t->ResetGeometry();
    // The redrawn area joins the source place and the current one: a source at x 100, 50 wide and
    // moved by 5, gives 100 to 155.
    TRect shown = t->GetSourceRect();
    shown.Union(
        TRect(shown.x + int(t->GetXSnapped()), shown.y + int(t->GetYSnapped()), shown.w, shown.h));
    view->InvalidateDocumentRect(shown);
}

}  // namespace neet
