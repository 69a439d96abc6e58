// The commands of the canvas as a whole (resolution and canvas size, trimming, canvas turns,
// dissolving the layer tree, guides and the flattening into a new document) and the commands that
// mirror or turn the content of the current layer.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/numeric/math_util.h"
#include "base/system/clock.h"
#include "base/system/wait_cursor.h"
#include "engine/command/command_scopes_internal.h"
#include "engine/command/controller.h"
#include "engine/command/rasterize_options.h"
#include "engine/document/document.h"
#include "engine/document/document_view.h"
#include "engine/document/drawing_aids.h"
#include "engine/history/undo.h"
#include "engine/history/undo_payload.h"
#include "engine/layer/geometry/layer_rotate.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_parts.h"
#include "engine/render/drawer.h"
#include "engine/selection/selection.h"
#include "engine/vector/vector_layer.h"
#include "image/spans/paint.h"
#include "image/tiles/composite.h"
#include "image/tiles/flip_turn.h"
#include "image/tiles/masked_blit.h"
#include "image/tiles/mirror.h"
#include "image/tiles/mirror_selected.h"
#include "image/tiles/tile_image.h"

namespace neet {

namespace {

// Both ends count as valid, so 1 and kDocumentMaxSide pass while zero and negative sides fail. The
// resolution and canvas size commands ask this before they record a step, so a refused size leaves
// no trace in the history.
bool IsCanvasSide(int v) {
    return v >= 1 && v <= kDocumentMaxSide;
}

// After the canvas changed as a whole: the active layer's and the selection's backups again, the
// tree caches, and the view redrawn (centred when the size changed).
void AfterCanvasChange(CMangaEngine& engine, CMangaDocumentView& view, int oldWidth,
                       int oldHeight) {
    engine.UpdateAll(engine.GetLayers()->GetCurrent());
    view.InvalidateCache();
    // The old size comes from the caller, read before the change. A square canvas turned by a
    // quarter has the same size afterwards, so the view keeps its place.
    if (engine.GetWidth() != oldWidth || engine.GetHeight() != oldHeight) view.CenterDocument();
    view.UpdateAll();
    engine.SetModified();
}

// The rotate command's kinds (right, left, half turn, mirror, upside down) as canvas turns.
int CanvasTurnOfKind(int kind) {
    // The default case stands for kind 4, upside down. RotateCanvas refuses kinds outside 0 to 4
    // before it calls this, so a new kind needs its own case here, a label there and a wider range
    // check.
    switch (kind) {
        case 0:
            return kTurnClockwise;
        case 1:
            return kTurnCounterClockwise;
        case 2:
            return kTurnHalf;
        case 3:
            return kTurnFlipHorizontal;
        default:
            return kTurnFlipVertical;
    }
}

// --- Rasterize ---------------------------------------------------------------------------------

bool RenderRows(CMangaEngine& e, CImageTile32& target, const CMangaDrawOption& option, int y,
                int h) {
    // The RenderRows, RenderWhole and EraseOutside pairs differ only in image type. Overload
    // resolution picks the 32-bit or 64-bit renderer, which lets the templates below be written
    // once for both depths.
    return e.RenderRowsToTiledImage(nullptr, target, option, y, h, nullptr);
}
bool RenderRows(CMangaEngine& e, CImageTile64& target, const CMangaDrawOption& option, int y,
                int h) {
    return e.RenderRowsToTiledImage64(nullptr, target, option, y, h, nullptr);
}
bool RenderWhole(CMangaEngine& e, CImageTile32& target, const CMangaDrawOption& option) {
    return e.RenderToTiledImage(nullptr, target, option);
}
bool RenderWhole(CMangaEngine& e, CImageTile64& target, const CMangaDrawOption& option) {
    return e.RenderToTiledImage64(nullptr, target, option);
}

// Erases the result where the selection, placed at (-x, -y), does not cover it.
bool EraseOutside(CImageTile32& result, const CImageTile8& selection, int x, int y) {
    // Pixel (0, 0) of the result is compared with pixel (x, y) of the selection. With bounds
    // starting at (100, 50), result pixel (5, 5) is kept or erased by selection pixel (105, 55).
    TPaintContext32 ctx;
    InitPaintContext32ForSlot(ctx, kOpEraseOutside, -1);
    return Composite(ctx, result, 0, 0, selection, x, y, result.width, result.height);
}
bool EraseOutside(CImageTile64& result, const CImageTile8& selection, int x, int y) {
    TPaintContext64 ctx;
    InitPaintContext64ForSlot(ctx, kOpEraseOutside, -1);
    return Composite(ctx, result, 0, 0, selection, x, y, result.width, result.height);
}

// The selected area of the document: the rows of the bounds rendered, cut to the bounds and
// erased where the selection does not cover them.
template <class Img>
bool RenderSelected(CMangaEngine& e, const CMangaDrawOption& option, const CImageTile8& selection,
                    const TRect& bounds, Img& result) {
    // The temporary image has the full document size because the rows are drawn at their document
    // positions. For bounds (100, 50, 30, 20) rows 50 to 69 are rendered, and the 30 x 20 piece is
    // then copied out of them.
    Img rendered;
    if (!rendered.Resize(e.GetWidth(), e.GetHeight()) ||
        !RenderRows(e, rendered, option, bounds.y, bounds.h))
        return false;
    if (!result.Resize(bounds.w, bounds.h)) return false;
    // A copy can report success and still have tiles it could not allocate, so the failure count
    // is checked as well. Otherwise a picture with holes would be handed on as a good result.
    if (!result.BltCopy(0, 0, rendered, bounds.x, bounds.y, bounds.w, bounds.h) ||
        result.CountFailedAllocations())
        return false;
    if (!EraseOutside(result, selection, bounds.x, bounds.y)) return false;
    result.Optimize();
    return true;
}

// image becomes w x h with its old content at (x, y); what falls outside is cut off.
template <class Img>
bool Reframe(Img& image, int w, int h, int x, int y) {
    // The new size is tested before anything is allocated, and image is replaced only by the last
    // statement, so a refusal up to there leaves it as it was.
    if (w < 1 || h < 1 || w > Img::kMaxSide || h > Img::kMaxSide) return false;
    Img fresh;
    if (!fresh.Resize(w, h)) return false;
    // The sums are made in 64 bits so a large position cannot overflow. When the old content
    // misses the new frame the copy is skipped and the blank image is a valid result, not a
    // failure.
    const bool meets = int64_t(x) + image.width > 0 && int64_t(y) + image.height > 0 && x < w &&
                       y < h && image.width > 0 && image.height > 0;
    if (meets && (!fresh.BltCopy(x, y, image, 0, 0, image.width, image.height) ||
                  fresh.CountFailedAllocations()))
        return false;
    return image.CopyFrom(fresh);
}

bool DrawTrimMarks(const CMangaComicGuide& guide, int dpi, CImageTile32& image) {
    guide.DrawCropMarks(image, dpi);  // marks that miss the image are simply not drawn
    return true;
}
// The marks drawn beside the picture and laid over it.
bool DrawTrimMarks(const CMangaComicGuide& guide, int dpi, CImageTile64& image) {
    // The marks are drawn on a 32-bit image of the same size, since the guide is given a 32-bit
    // image here too, and then composited at (0, 0) over the 64-bit picture.
    CImageTile32 marks;
    if (!marks.Resize(image.width, image.height)) return false;
    // No marks drawn means the picture stays as it is, which counts as success. Only a failed
    // allocation or composite makes the whole range fail.
    if (!guide.DrawCropMarks(marks, dpi)) return true;
    TPaintContext64 ctx;
    InitPaintContext64ForSlot(ctx, kOpNormal, -1);
    return Composite(ctx, image, 0, 0, marks, 0, 0, marks.width, marks.height);
}

// A print size in whole pixels; false when it is no image size.
bool PrintSide(double pixels, int& side) {
    // NaN and infinity have no int value, so they are turned away before the conversion. side is
    // already written when the range test fails, so callers must not use it after false.
    if (!std::isfinite(pixels)) return false;
    side = TruncToInt(pixels);
    return side >= 1 && side <= CImageTile32::kMaxSide;
}

template <class Img>
bool ApplyOutputRange(const CMangaEngine& e, int range, Img& image) {
    const CMangaComicGuide& guide = e.comicGuide;
    const int dpi = e.GetDpi();
    if (range == kRasterizeTrimMarks) {
        // The margin is 2 cm on each of the four sides. At 254 dpi that is about 200 pixels, so a
        // picture 1000 pixels wide grows to about 1400 and its old content starts near (200, 200).
        const int m = CmToPixelsInt(2.0, dpi);
        return Reframe(image, image.width + 2 * m, image.height + 2 * m, m, m) &&
               DrawTrimMarks(guide, dpi, image);
    }
    // A spread skips this block and keeps the whole canvas for the finish and safe ranges, as the
    // plain canvas range does.
    if ((range == kRasterizeFinish || range == kRasterizeSafe) && !guide.spread) {
        const bool finish = range == kRasterizeFinish;
        int w = 0, h = 0;
        if (!PrintSide(finish ? guide.OuterWidthPx(dpi) : guide.InnerWidthPx(dpi), w) ||
            !PrintSide(finish ? guide.OuterHeightPx(dpi) : guide.InnerHeightPx(dpi), h))
            return false;
        // The picture is centred in the print size. Going from 200 to 100 pixels wide gives x = 50
        // - 100 = -50, which keeps columns 50 to 149. A print size larger than the canvas gives a
        // positive position and a blank border.
        return Reframe(image, w, h, w / 2 - image.width / 2, h / 2 - image.height / 2);
    }
    return true;
}

template <class Img>
bool RenderForRasterize(CMangaEngine& e, const CMangaDrawOption& option, int range, Img& result) {
    // A selection with content takes precedence: only its area is rendered and range is not
    // applied. A selection whose mask holds nothing but zeros has empty bounds, so the whole
    // canvas is rendered as if nothing were selected.
    const CMangaSelection* selection = e.GetSelection(e.currentSelection);
    const TRect bounds =
        selection && selection->IsSelected() ? selection->mask.GetContentBounds() : TRect();
    if (!bounds.IsEmpty()) return RenderSelected(e, option, selection->mask, bounds, result);
    return result.Resize(e.GetWidth(), e.GetHeight()) && RenderWhole(e, result, option) &&
           ApplyOutputRange(e, range, result);
}

// Rasterize calls this at its start and on its failure paths after rendering, so a caller cannot
// mistake an image from an earlier run for the new result.
void EmptyResults(TRasterizeOptions& o) {
    o.result64.Resize(0, 0);
    o.result32.Resize(0, 0);
    o.result8.Resize(0, 0);
    o.result1.Resize(0, 0);
}

// --- Mirrors -----------------------------------------------------------------------------------

template <class Img>
bool MirrorRect(Img& image, const TRect& r, bool horizontal) {
    // The rectangle is in the image's own coordinates and is mirrored within itself, so its
    // position does not change. The callers here do not look at the returned value.
    return horizontal ? neet::MirrorHorizontal(image, r) : neet::MirrorVertical(image, r);
}

// The whole image of a raster layer's depth mirrored; other layers have none.
void MirrorWholeLayer(CMangaLayer& layer, bool horizontal) {
    // The rectangle is the layer's own image, not the canvas. A layer 100 pixels wide at offset 50
    // is turned over about its own middle and still covers document columns 50 to 149.
    const TRect all(0, 0, layer.GetWidth(), layer.GetHeight());
    switch (layer.GetKind()) {
        case kLayer1bpp:
            MirrorRect(layer.GetImage1(), all, horizontal);
            break;
        case kLayer8bpp:
            MirrorRect(layer.GetImage8(), all, horizontal);
            break;
        case kLayer16bpp:
            MirrorRect(layer.GetImage16(), all, horizontal);
            break;
        case kLayer32bpp:
            MirrorRect(layer.GetImage32(), all, horizontal);
            break;
        case kLayer64bpp:
            MirrorRect(layer.GetImage64(), all, horizontal);
            break;
        default:
            break;
    }
}

// r must be in layer coordinates and already cut to the image. MirrorCommand does both before it
// calls this. Every pixel of r is mirrored, without a look at the selection mask.
void MirrorLayerRect(CMangaLayer& layer, const TRect& r, bool horizontal) {
    switch (layer.GetKind()) {
        case kLayer1bpp:
            MirrorRect(layer.GetImage1(), r, horizontal);
            break;
        case kLayer8bpp:
            MirrorRect(layer.GetImage8(), r, horizontal);
            break;
        case kLayer16bpp:
            MirrorRect(layer.GetImage16(), r, horizontal);
            break;
        case kLayer32bpp:
            MirrorRect(layer.GetImage32(), r, horizontal);
            break;
        case kLayer64bpp:
            MirrorRect(layer.GetImage64(), r, horizontal);
            break;
        default:
            break;
    }
}

// The selected pixels inside bounds (document coordinates) mirrored; no 16-bit form exists.
void MirrorLayerSelected(CMangaLayer& layer, const CImageTile8& selection, const TRect& bounds,
                         bool horizontal) {
    // Negated offsets take document coordinates to layer coordinates: on a layer at offset (30,
    // 10), document point (100, 50) is layer point (70, 40). The selection and bounds themselves
    // stay in document coordinates.
    const int dx = -layer.GetOffsetX(), dy = -layer.GetOffsetY();
    switch (layer.GetKind()) {
        case kLayer1bpp:
            MirrorSelected1(layer.GetImage1(), selection, bounds, dx, dy, horizontal);
            break;
        case kLayer8bpp:
            MirrorSelected8(layer.GetImage8(), selection, bounds, dx, dy, horizontal);
            break;
        case kLayer32bpp:
            MirrorSelected32(layer.GetImage32(), selection, bounds, dx, dy, horizontal);
            break;
        case kLayer64bpp:
            MirrorSelected64(layer.GetImage64(), selection, bounds, dx, dy, horizontal);
            break;
        default:
            break;
    }
}

// Offsets far beyond any canvas (only a damaged file holds them) are refused, so that moving a
// rectangle by them stays inside int.
constexpr int kOffsetLimit = 1 << 30;

// The offsets are widened before std::abs because the smallest int has no positive counterpart in
// int. Widened, -2147483648 becomes 2147483648, which is over the limit and refused.
bool OffsetsUsable(const CMangaLayer& layer) {
    return std::abs(int64_t(layer.GetOffsetX())) <= kOffsetLimit &&
           std::abs(int64_t(layer.GetOffsetY())) <= kOffsetLimit;
}

// What differs between the two mirror commands: the step label for a single layer, vector layers
// included, the step label for a folder, and the refresh flags a folder returns. Single layers
// return the same flags for both directions.
struct TMirrorLabels {
    const char* layer;
    const char* folder;
    int folderFlags;
};

int MirrorFolder(CMangaEngine& e, CMangaUndo& undo, CMangaDocumentView& view, int index,
                 bool horizontal, const TMirrorLabels& labels) {
    const std::vector<int32_t> contents = e.GetFolderContents(index);
    if (contents.empty()) return 0;
    for (const int32_t i : contents) {
        // All contents are checked before anything is recorded or mirrored, so one vector layer
        // with shapes refuses the whole folder and it is never left half mirrored. Vector layers
        // without shapes do not stand in the way.
        const CMangaLayer* l = e.GetLayer(i);
        // Shapes are flipped by the vector code, which this command cannot reach.
        if (l && l->IsVector() && !l->GetVectorList().IsEmpty()) return 0;
    }
    // All the contents go into one step, recorded while they are still unmirrored, so a single
    // undo turns the whole folder back.
    if (!undo.PushLayers(&e, contents, false, labels.folder)) return 0;
    for (const int32_t i : contents) {
        CMangaLayer* l = e.GetLayer(i);
        if (!l) continue;
        // The stamp is read before the mirroring and set afterwards, so it ends exactly one past
        // its old value whatever the pixel code did to it in between.
        const uint64_t stamp = l->GetChangeStamp();
        MirrorWholeLayer(*l, horizontal);
        l->SetChangeStamp(stamp + 1);
        view.OnLayerChanged(l);
    }
    return labels.folderFlags;
}

// Every shape flipped across the canvas, the selection ignored: one whole-layer step.
int MirrorVectorLayer(CMangaEngine& e, CMangaUndo& undo, CMangaDocumentView& view,
                      CMangaLayer& layer, int index, bool horizontal, const TMirrorLabels& labels) {
    using namespace refresh;
    CMangaLayerVector& shapes = layer.GetVectorList();
    if (layer.GetLocked() || shapes.IsEmpty()) return 0;
    // The whole layer is recorded before the first shape is flipped. TakeBackUndrawnStep depends
    // on this, as it undoes the step to get the unflipped shapes back.
    if (!undo.PushLayer(&layer, index, labels.layer)) return 0;
    for (int i = 0; i < shapes.GetCount(); ++i) {
        CShapeObject* shape = shapes.GetItem(i);
        if (horizontal)
            shape->FlipHorizontal();
        else
            shape->FlipVertical();
        shape->Refresh();
    }
    layer.SetChangeStamp(layer.GetChangeStamp() + 1);
    // Shapes are drawn into the layer's picture, and that drawing can fail. The flip is then
    // undone and the command reports 0, as if it had been refused at the start.
    if (!view.OnLayerChanged(&layer)) return TakeBackUndrawnStep(e, undo, view);
    return LAYER | NAVI_R | CHILD;
}

int MirrorCommand(CMangaController& c, bool horizontal, const TMirrorLabels& labels) {
    using namespace refresh;
    // A pending liquify is finished before the layer is looked up, so the mirror and its step
    // start from the finished pixels.
    c.FinishLiquify();
    CMangaEngine* e = c.GetEngine();
    CMangaUndo* undo = c.GetUndo();
    CMangaDocumentView* view = c.GetView();
    if (!e || !undo || !view) return 0;
    const int index = e->GetLayers()->GetCurrent();
    CMangaLayer* layer = e->GetLayer(index);
    if (!layer) return 0;
    if (layer->IsFolder()) return MirrorFolder(*e, *undo, *view, index, horizontal, labels);
    if (layer->IsVector())
        return MirrorVectorLayer(*e, *undo, *view, *layer, index, horizontal, labels);
    // This has to come before the selection bounds are translated by the offsets further down,
    // which is done in int.
    if (!OffsetsUsable(*layer)) return 0;

    CMangaSelection* selection = e->GetSelection(e->currentSelection);
    const uint64_t stamp = layer->GetChangeStamp();
    bool selectionMoved = false;
    TRect bounds;
    if (layer->IsBitmap()) {
        // Three cases follow. With nothing selected the whole layer is mirrored. With a selection
        // in any state but kStateOther its bounding rectangle is mirrored. With kStateOther only
        // the selected pixels are mirrored, and the selection along with them.
        const bool hasArea = selection && selection->IsSelected();
        if (!hasArea) {
            if (!undo->PushLayer(layer, index, labels.layer)) return 0;
            MirrorWholeLayer(*layer, horizontal);
        } else {
            // A selection of zeros selects nothing to mirror.
            bounds = selection->mask.GetContentBounds();
            if (bounds.IsEmpty()) return 0;
            // The document bounds become layer coordinates and are cut to the image. With a 200 x
            // 100 layer at (30, 10), bounds (20, 20, 50, 40) move to (-10, 10, 50, 40) and are cut
            // to (0, 10, 40, 40).
            const TRect onLayer =
                TRect::Intersect(bounds.Translated(-layer->GetOffsetX(), -layer->GetOffsetY()),
                                 TRect(0, 0, layer->GetWidth(), layer->GetHeight()));
            if (onLayer.IsEmpty()) return 0;
            // A rectangle mirrored within itself has the same outline, so this case leaves the
            // selection mask alone and its step needs to hold only the layer.
            if (selection->selectionState != CMangaSelection::kStateOther) {
                // 16-bit pixels have no rectangle store: the whole layer is kept for them.
                if (!(HasRectStepImage(*layer)
                          ? PushLayerRect(*undo, *layer, onLayer, index, labels.layer)
                          : undo->PushLayer(layer, index, labels.layer)))
                    return 0;
                MirrorLayerRect(*layer, onLayer, horizontal);
            } else {
                // Refused before a step is recorded, because MirrorLayerSelected would do nothing
                // for this depth and leave an empty step behind.
                if (layer->Is16bpp()) return 0;
                // This step takes the selection as well as the layer, since both are mirrored and
                // undo has to bring them back together.
                if (!undo->PushLayerSelect(layer, index, selection, labels.layer)) return 0;
                MirrorLayerSelected(*layer, selection->mask, bounds, horizontal);
                selectionMoved = true;
            }
        }
    }
    layer->SetChangeStamp(stamp + 1);
    if (selectionMoved) {
        // The mask is turned only after the layer, because MirrorLayerSelected reads it in its old
        // shape. Mirroring within its own content bounds leaves those bounds unchanged, so the
        // same rectangle tells the view what to redraw. The outline follows from the mask and must
        // be built again.
        MirrorRect(selection->mask, bounds, horizontal);
        selection->outline.Invalidate();
        view->OnSelectionRectChanged(selection, bounds);
    }
    view->OnLayerChanged(layer);
    return LAYER | NAVI_R | CHILD;
}

}  // namespace

// --- Resolution, canvas size, trimming ------------------------------------------------------

bool CMangaController::ChangeResolution(int width, int height, int dpi, int64_t* pushTime,
                                        int64_t* resampleTime, TProgressFunc progress,
                                        const std::string& label, bool nearest) {
    CMangaEngine* e = GetEngine();
    if (!e || !undo || !IsCanvasSide(width) || !IsCanvasSide(height)) return false;
    const int64_t started = GetTimeMs();
    const bool recorded = undo->PushAll(e, label, progress);
    const int64_t resampling = GetTimeMs();
    // Both times are written even when recording fails, with the resampling time at 0. A size
    // refused above leaves them untouched, so callers should set them first if they read them
    // regardless.
    if (pushTime) *pushTime = resampling - started;
    if (resampleTime) *resampleTime = 0;
    if (!recorded) return false;

    const int oldDpi = e->GetDpi(), oldWidth = e->GetWidth(), oldHeight = e->GetHeight();
    // The dpi changes only after the step is recorded, so the step is taken with the old value in
    // place. A failed resize sets it back by hand, because the step may be discarded rather than
    // undone.
    e->SetDpi(dpi);
    // The step just recorded holds every layer, so the resize may reuse the old layers' tiles.
    const CMangaUndoDocument* saved =
        undo->GetUndoItem((undo->GetPosition() + kUndoSteps - 1) % kUndoSteps)->document.get();
    // saved points into the newest step, the slot just before the history position. Adding
    // kUndoSteps - 1 instead of subtracting 1 keeps position 0 from going negative and wraps it to
    // the last slot. The step must stay in the history while ResizeImage runs.
    bool unrestored = false;
    if (!e->ResizeImage(width, height, progress, snapState, nearest, saved, &unrestored)) {
        e->SetDpi(oldDpi);
        // A layer the resize could not write back keeps its pixels in the step: it stays, so
        // that undo can bring them back.
        if (!unrestored) undo->DiscardNewest();
        return false;
    }
    AfterCanvasChange(*e, *view, oldWidth, oldHeight);
    if (resampleTime) *resampleTime = GetTimeMs() - resampling;
    return true;
}

bool CMangaController::ResizeCanvas(const TRect& rect, bool cropLayers, TProgressFunc progress,
                                    const std::string& label) {
    CMangaEngine* e = GetEngine();
    // The sides must be valid canvas sides, while the position may be negative as long as it is no
    // further than kDocumentMaxSide from the origin in either direction.
    if (!e || !undo || !IsCanvasSide(rect.w) || !IsCanvasSide(rect.h)) return false;
    if (std::abs(int64_t(rect.x)) > kDocumentMaxSide ||
        std::abs(int64_t(rect.y)) > kDocumentMaxSide)
        return false;
    if (!undo->PushAll(e, label, nullptr)) return false;
    const int oldWidth = e->GetWidth(), oldHeight = e->GetHeight();
    // The step was recorded before the crop, so a crop that fails has to take it off again or the
    // history would hold a step for a change that never happened.
    if (!e->CropCanvas(rect, cropLayers, progress, snapState)) {
        undo->DiscardNewest();
        return false;
    }
    AfterCanvasChange(*e, *view, oldWidth, oldHeight);
    return true;
}

bool CMangaController::Trim(bool cropLayers, TProgressFunc progress) {
    FinishLiquify();
    // The flag is tested before CBusyScope raises it. The scope's destructor lowers it on every
    // return below, so a nested call that skipped this test would clear the flag while the outer
    // command was still running.
    if (busy) return false;
    CBusyScope hold(busy);
    CMangaEngine* e = GetEngine();
    if (!e || !undo) return false;
    const CMangaSelection* selection = e->GetSelection(e->currentSelection);
    if (!selection || !selection->IsSelected()) return false;
    // Allocated tiles of zeros select nothing: there is no canvas to trim to.
    const TRect bounds = selection->mask.GetContentBounds();
    if (bounds.IsEmpty()) return false;
    // Read now, because CropCanvas replaces the selections and the pointer must not be used after
    // it.
    const bool plainRectangle = selection->selectionState == CMangaSelection::kStateRect;

    if (!undo->PushAll(e, "Trimming", progress)) return false;
    const int oldWidth = e->GetWidth(), oldHeight = e->GetHeight();
    if (!e->CropCanvas(bounds, cropLayers, progress, snapState)) return false;
    // The canvas change made new selections; the current one is dropped when it was a rectangle.
    if (plainRectangle) {
        // The selection is fetched again from the engine. After trimming to its bounds a rectangle
        // would cover the whole new canvas, so clearing it loses nothing, while any other shape is
        // kept.
        if (CMangaSelection* s = e->GetSelection(e->currentSelection)) {
            s->Clear();
            view->OnSelectionCleared(s);
        }
    }
    AfterCanvasChange(*e, *view, oldWidth, oldHeight);
    return true;
}

// --- Canvas turns ------------------------------------------------------------------------------

bool CMangaController::RotateCanvas(int kind, TProgressFunc progress) {
    // The labels are indexed by kind, in the same order as the cases of CanvasTurnOfKind. The
    // range check below is what keeps the index inside the array.
    static const char* const kLabels[] = {"Rotate (Right)", "Rotate (Left)", "Rotate (180deg)",
                                          "Rotate (Mirror)", "Rotate (Upside Down)"};
    FinishLiquify();
    CMangaEngine* e = GetEngine();
    if (!e || !undo) return false;
    if (kind < 0 || kind > 4) {
        e->SetModified();
        return false;
    }
    CWaitCursorScope cursor;
    const int turn = CanvasTurnOfKind(kind);
    const int oldWidth = e->GetWidth(), oldHeight = e->GetHeight();
    // The step keeps the layouts from before the turn, so it is recorded first and taken back
    // when the turn cannot be had (a refused turn leaves the canvas exactly as it was).
    if (!undo->PushRotate(e, kind, kLabels[kind])) return false;
    if (!e->RotateFlipCanvas(turn, progress, snapState)) {
        undo->DiscardNewest();
        return false;
    }
    AfterCanvasChange(*e, *view, oldWidth, oldHeight);
    return true;
}

// --- Layer tree ----------------------------------------------------------------------------------

int CMangaController::RemoveLayerRelation() {
    using namespace refresh;
    constexpr int kFlags = NAVI | CHILD | LAYER_R;
    CMangaEngine* e = GetEngine();
    if (!e || !undo) return kFlags;
    CWaitCursorScope cursor;
    if (!undo->PushAll(e, "Remove Layer Relation", nullptr)) return kFlags;
    CMangaObjectList* list = e->GetLayers();
    // Both forms of the parent link are reset together, the id and the index, so that they agree.
    // The layers keep their order, and folders stay in the list as entries of their own.
    for (int i = 0; i < list->GetCount(); ++i) {
        if (CMangaLayer* layer = e->GetLayer(i)) {
            layer->SetParentId(-1);
            layer->SetParentIndex(-1);
        }
    }
    e->MarkAllLayersChanged();
    // The present size is passed as the old size, so the view is redrawn without being centred.
    AfterCanvasChange(*e, *view, e->GetWidth(), e->GetHeight());
    return kFlags;
}

// --- Guides ----------------------------------------------------------------------------------

bool CMangaController::AddGuide(const CMangaGuide& guide) {
    CMangaEngine* e = GetEngine();
    if (!e || !undo) return false;
    // Only the two directions 0 and 1 are accepted, and NaN or infinite positions are refused
    // before a step is recorded. A finite position outside the canvas is accepted.
    if ((guide.direction != 0 && guide.direction != 1) || !std::isfinite(guide.position))
        return false;
    if (!undo->PushGuides(e, "Guide Add")) return false;
    e->guides.push_back(guide);
    e->SetModified();
    view->UpdateAll();
    return true;
}

bool CMangaController::ClearGuides() {
    CMangaEngine* e = GetEngine();
    if (!e || !undo) return false;
    // The guides are recorded before they are cleared, so undo can bring them back. An empty list
    // is not treated as a special case here.
    if (!undo->PushGuides(e, "Guide Clear")) return false;
    e->guides.clear();
    e->SetModified();
    view->UpdateAll();
    return true;
}

// --- Rasterize ---------------------------------------------------------------------------------

bool CMangaController::Rasterize(TRasterizeOptions& o) {
    // Emptied before the options are checked, so even a refused depth or range leaves no old
    // picture in the results.
    EmptyResults(o);
    CMangaEngine* e = GetEngine();
    if (!e) return false;
    const int depth = o.outputDepth;
    if (depth != kRasterizeMono && depth != kRasterizeGrey && depth != kRasterizeColour &&
        depth != kRasterizeDeep)
        return false;
    // The test relies on the range values being consecutive, from kRasterizeCanvas up to
    // kRasterizeSafe. A new range has to lie between them or this bound must move.
    if (o.outputRange < kRasterizeCanvas || o.outputRange > kRasterizeSafe) return false;

    CMangaDrawOption option;
    option.Init();
    // The active-only setting is taken from the document, while the other choices come from the
    // caller's options.
    option.activeOnly = e->GetShowActiveOnly();
    option.monochrome = o.forceMonochrome;
    option.skipText = o.excludeText;
    option.ignoreHalftone = o.noHalftone;
    option.SetBackground(*e, 0);

    // The range applies to the picture rendered, at either depth.
    const bool ok = depth == kRasterizeDeep
                        ? RenderForRasterize(*e, option, o.outputRange, o.result64)
                        : RenderForRasterize(*e, option, o.outputRange, o.result32);
    if (!ok) {
        EmptyResults(o);
        return false;
    }
    // Grey and mono are made from the 32-bit picture after the selection or range was applied, so
    // they have its final size. Colour keeps the 32-bit picture itself, and the deep depth was
    // rendered straight to 64 bits.
    if (depth == kRasterizeGrey || depth == kRasterizeMono) {
        const int w = o.result32.width, h = o.result32.height;
        bool converted = false;
        if (depth == kRasterizeGrey) {
            TPaintContext8 ctx;
            ctx.op = kOpNormal;
            converted =
                o.result8.Resize(w, h) && Composite(ctx, o.result8, 0, 0, o.result32, 0, 0, w, h);
            o.result8.Optimize();
        } else {
            TPaintContext1 ctx;
            ctx.op = kOpNormalKeepAlpha;
            converted =
                o.result1.Resize(w, h) && Composite(ctx, o.result1, 0, 0, o.result32, 0, 0, w, h);
            o.result1.Optimize();
        }
        // The 32-bit picture was only a stage on the way here, so it is released. On success just
        // the image of the requested depth is left filled.
        o.result32.Resize(0, 0);
        if (!converted) {
            EmptyResults(o);
            return false;
        }
    }
    return true;
}

bool CMangaController::CopyPrintSettingsTo(CMangaEngine* other) const {
    const CMangaEngine* e = GetEngine();
    // The document itself is refused as a target, since the copy would otherwise hide its own
    // guide. The target gets the guide's measures with the guide hidden, and no step is recorded
    // for it.
    if (!e || !other || other == e) return false;
    other->SetDpi(e->GetDpi());
    other->comicGuide = e->comicGuide;
    other->comicGuide.visible = false;
    return true;
}

// --- Layer mirrors and rotation -----------------------------------------------------------------

int CMangaController::MirrorHorizontal() {
    using namespace refresh;
    return MirrorCommand(*this, true,
                         {"Layer Mirror", "Folder Mirror", LAYER_R | CHILD_R | NAVI_R});
}

int CMangaController::MirrorVertical() {
    using namespace refresh;
    return MirrorCommand(
        *this, false,
        {"Layer Upside Down", "Folder Upside Down", LAYER | NAVI_R | CHILD | CHILD_R | LAYER_R});
}

int CMangaController::RotateLayer(double degrees, bool smooth, TProgressFunc progress) {
    using namespace refresh;
    CMangaEngine* e = GetEngine();
    // A NaN or infinite angle is refused before the layer is touched. Zero and angles beyond a
    // full turn are passed on to PrepareRotation.
    if (!e || !undo || !std::isfinite(degrees)) return 0;
    const int index = e->GetLayers()->GetCurrent();
    CMangaLayer* layer = e->GetLayer(index);
    if (!layer) return 0;
    CWaitCursorScope cursor;
    // The turned images are built before the step, so a turn that cannot be had records nothing.
    TLayerRotation rotation;
    if (!layer->PrepareRotation(DegToRad(degrees), smooth, rotation, progress)) return 0;
    // The order is prepare, record, commit. The layer still has its old pixels when the step is
    // taken, and if the step is refused the prepared images are simply dropped with rotation.
    if (!undo->PushLayer(layer, index, "Rotate Layer")) return 0;
    layer->CommitRotation(rotation);
    view->OnLayerChanged(layer);
    // The mask is reported separately from the picture, so the view refreshes both after the turn.
    view->OnMaskChanged(layer);
    e->SetModified();
    return LAYER_R | CHILD | NAVI_R;
}

}  // namespace neet
