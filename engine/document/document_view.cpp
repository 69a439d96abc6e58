// What the view does when told of a change: the engine's derived images, backups, change marks
// and content bounds first, then the composite tile cache and the canvas view's own caches.
#include "engine/document/document_view.h"

#include <algorithm>
#include <cstdint>

#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_mask.h"
#include "engine/render/tile_cache.h"
#include "engine/selection/selection.h"
#include "image/tiles/tile_image.h"

namespace neet {

namespace {

// A rectangle of an image placed at (ox, oy) in the document, cut to the document; null when
// nothing of it shows. In 64 bits, so that far offsets cannot wrap into the canvas.
TRect DocumentPart(int x, int y, int w, int h, int ox, int oy, const CMangaEngine& engine) {
    // The rectangle is cut with half-open edges. For x = -10, w = 30 and ox = 5 it spans -5 to 25,
    // so on a canvas at least 25 wide x0 = 0, x1 = 25 and the part is 25 wide.
    if (w <= 0 || h <= 0) return TRect();
    const int64_t x0 = std::max<int64_t>(int64_t(x) + ox, 0);
    const int64_t y0 = std::max<int64_t>(int64_t(y) + oy, 0);
    const int64_t x1 = std::min<int64_t>(int64_t(x) + ox + w, engine.GetWidth());
    const int64_t y1 = std::min<int64_t>(int64_t(y) + oy + h, engine.GetHeight());
    // Edges that only touch count as empty. Past this test all four values lie between 0 and the
    // canvas size, which is why the casts back to int lose nothing.
    if (x1 <= x0 || y1 <= y0) return TRect();
    return TRect(int(x0), int(y0), int(x1 - x0), int(y1 - y0));
}

}  // namespace

// --- The view's caches ---------------------------------------------------------------------------

void CMangaDocumentView::InvalidateCache() {
    // The composite cache goes stale before the sink is told, so a sink that redraws at once does
    // not pick up old composite tiles.
    if (engine && engine->tileCache) engine->tileCache->InvalidateAll();
    if (sink) sink->InvalidateCache();
}

void CMangaDocumentView::InvalidateDocumentRect(const TRect& rect) {
    // DocumentPart gives a null rectangle for a change wholly off the canvas; it ends here, so
    // callers pass its result on untested.
    if (rect.w <= 0 || rect.h <= 0) return;
    if (engine && engine->tileCache) engine->tileCache->Invalidate(rect.x, rect.y, rect.w, rect.h);
    if (sink) sink->InvalidateDocumentRect(rect);
}

void CMangaDocumentView::UpdateAll() {
    if (sink) sink->UpdateAll();
}

void CMangaDocumentView::CenterDocument() {
    if (sink) sink->CenterDocument();
}

void CMangaDocumentView::GetViewCentre(double& x, double& y) const {
    // The factor 0.5 keeps the half pixel of an odd size: a width of 101 gives 50.5. Without an
    // engine the centre is (0, 0).
    x = engine ? engine->GetWidth() * 0.5 : 0.0;
    y = engine ? engine->GetHeight() * 0.5 : 0.0;
}

// The layer is used without a null test, so callers must have made one. With no engine there is no
// tree or document to mark, and only the layer itself is marked.
void CMangaDocumentView::MarkLayerChanged(CMangaLayer* layer, bool withBounds) {
    if (!engine) {
        layer->MarkChanged();
        return;
    }
    engine->SetModified();
    engine->MarkChangedWithParents(layer);
    if (withBounds) engine->UpdateLayerBounds();
}

// --- Layers --------------------------------------------------------------------------------------

bool CMangaDocumentView::OnLayerChanged(CMangaLayer* layer) {
    return OnLayerReplaced(layer, true);
}

void CMangaDocumentView::OnLayerRectChanged(CMangaLayer* layer, int x, int y, int w, int h) {
    // A null layer or an empty rectangle ends the call before anything is refreshed, backed up or
    // marked as modified.
    if (!layer || w <= 0 || h <= 0) return;
    layer->UpdateCache(x, y, w, h, true);
    if (engine) {
        engine->BackupActiveLayerRect(x, y, w, h);
        // The cache update and the backup take the rectangle in layer coordinates; only the tiles
        // need it moved by the layer's offset and cut to the canvas.
        InvalidateDocumentRect(
            DocumentPart(x, y, w, h, layer->GetOffsetX(), layer->GetOffsetY(), *engine));
    }
    MarkLayerChanged(layer, true);
}

bool CMangaDocumentView::OnLayerReplaced(CMangaLayer* layer, bool retakeBackup) {
    if (!layer) return true;
    layer->ClearThumbnails();
    // The result is held until the end, so a picture that could not be drawn still gets its
    // backup, stale caches and change marks.
    const bool drawn = layer->RefreshAll(true);
    // With retakeBackup false the engine's backup of the active layer stays as it was, while
    // everything else is refreshed as usual.
    if (engine && retakeBackup) engine->BackupActiveLayer();
    InvalidateCache();
    MarkLayerChanged(layer, true);
    return drawn;
}

void CMangaDocumentView::OnLayerCleared(CMangaLayer* layer) {
    if (!layer) return;
    // The derived images are reset instead of being rebuilt by RefreshAll, and this comes before
    // the backup is taken.
    layer->ResetTargetDerived();
    if (engine) engine->BackupActiveLayer();
    InvalidateCache();
    MarkLayerChanged(layer, true);
}

// --- Masks ---------------------------------------------------------------------------------------

bool CMangaDocumentView::OnMaskChanged(CMangaLayer* layer) {
    if (!layer || !layer->HasMask()) return false;
    const CMangaLayerMask* mask = layer->GetMask();
    // The whole mask is passed as one rectangle in mask coordinates, so a change of the full mask
    // follows the same path as a partial one.
    return OnMaskRectChanged(layer, 0, 0, mask->GetWidth(), mask->GetHeight());
}

bool CMangaDocumentView::OnMaskRectChanged(CMangaLayer* layer, int x, int y, int w, int h) {
    if (!layer || !layer->HasMask()) return false;
    // An empty rectangle changed nothing.
    if (w <= 0 || h <= 0) return true;
    CMangaLayerMask* mask = layer->GetMask();
    mask->UpdateRect(x, y, w, h);
    if (engine) {
        // The mask has an offset of its own, which may differ from the layer's, so its rectangle
        // is placed with that one.
        InvalidateDocumentRect(
            DocumentPart(x, y, w, h, mask->GetOffsetX(), mask->GetOffsetY(), *engine));
    }
    // A change of a mask rectangle marks the layer and its parents but does not recompute the
    // document's content bounds.
    MarkLayerChanged(layer, false);
    if (engine) engine->BackupActiveMaskRect(x, y, w, h);
    return true;
}

void CMangaDocumentView::OnMaskCleared(CMangaLayer* layer) {
    if (!layer) return;
    // This refreshes and backs up the layer's side as well as the mask's, so the whole cache is
    // dropped and the content bounds are recomputed, unlike after a mask rectangle change.
    layer->OnUpdate();
    if (engine) engine->BackupActiveMask();
    layer->ResetTargetDerived();
    if (engine) engine->BackupActiveLayer();
    InvalidateCache();
    MarkLayerChanged(layer, true);
}

// --- The selection -------------------------------------------------------------------------------
// The marching ants are traced from the levels, so every change asks for a new trace.

void CMangaDocumentView::OnSelectionChanged(CMangaSelection* selection) {
    if (!selection) return;
    OnSelectionRectChanged(selection, 0, 0, selection->mask.width, selection->mask.height);
}

void CMangaDocumentView::OnSelectionRectChanged(CMangaSelection* selection, int x, int y, int w,
                                                int h) {
    if (!selection) return;
    selection->mask.Optimize();
    // An empty rectangle skips only the levels and their backup; the mask is still optimized, and
    // the outline and caches still go stale.
    if (w > 0 && h > 0) {
        selection->UpdateLevelsRect(x, y, w, h);
        if (engine) engine->BackupSelectionRect(x, y, w, h);
    }
    selection->outline.Invalidate();
    // The outline is invalidated as a whole, so the caches are too, even when the changed
    // rectangle is small.
    InvalidateCache();
}

void CMangaDocumentView::OnSelectionCleared(CMangaSelection* selection) {
    if (!selection) return;
    // No rectangle is needed: the levels are reset as a whole, and the backup follows so that it
    // is taken after the reset.
    selection->ResetLevels();
    selection->outline.Invalidate();
    if (engine) engine->BackupSelection();
    InvalidateCache();
}

void CMangaDocumentView::OnSelectionFilled(CMangaSelection* selection) {
    if (!selection) return;
    selection->FillLevels();
    selection->outline.Invalidate();
    if (engine) engine->BackupSelection();
    InvalidateCache();
}

void CMangaDocumentView::OnSelectionReplaced(CMangaSelection* selection, const TRect& rect) {
    if (!selection) return;
    selection->mask.Optimize();
    // Only the levels inside rect are reset, yet the backup below covers the whole selection, not
    // just that rectangle.
    selection->ResetLevelsRect(rect.x, rect.y, rect.w, rect.h);
    selection->outline.Invalidate();
    if (engine) engine->BackupSelection();
    InvalidateCache();
}

}  // namespace neet
