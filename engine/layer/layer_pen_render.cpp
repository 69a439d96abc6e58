// A pen layer's pixels drawn from its strokes: a whole redraw, and the slices the canvas runs
// while the user works.
#include <algorithm>

#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_pen_render.h"
#include "engine/pen/layer_pen.h"

namespace neet {

namespace {

// The active layer's backup follows the strokes too, so that the next brush stroke starts from
// them; another layer has its own backup elsewhere.
CImageTile32* PenSecondImage(CMangaLayer& layer) {
    CMangaEngine* doc = layer.GetEngine();
    // Null here means the strokes are drawn into the layer image alone. That is the answer without
    // a document or backup, when another layer is current, or when the backup differs in size from
    // the image.
    if (!doc || !doc->backup32) return nullptr;
    CMangaObjectList* list = doc->GetLayers();
    if (!list || doc->GetLayer(list->GetCurrent()) != &layer) return nullptr;
    CImageTile32& backup = *doc->backup32;
    const CImageTile32& image = layer.GetImage32();
    if (backup.width != image.width || backup.height != image.height) return nullptr;
    return &backup;
}

// A layer outside any document counts as tile mode.
bool PenTileMode(const CMangaLayer& layer) {
    const CMangaEngine* doc = layer.GetEngine();
    return !doc || doc->display.penByTile;
}

}  // namespace

void BeginPenRender(CMangaLayer& layer) {
    CPenContent* content = layer.IsPen() ? layer.GetPen().GetContent() : nullptr;
    if (!content) return;
    CMangaEngine* doc = layer.GetEngine();
    // Rasterize only sets the redraw up; the pixels come from the Render calls in RenderPendingPen
    // or RasterizePen, which must be given the same image and backup.
    content->Rasterize(layer.GetImage32(), PenSecondImage(layer), doc ? doc->GetDpi() : 600,
                       PenTileMode(layer));
}

void MovePenStrokes(CMangaLayer& layer, double dx, double dy, bool redraw) {
    CPenContent* content = layer.IsPen() ? layer.GetPen().GetContent() : nullptr;
    if (!content) return;
    // A real move forces the redraw, since the pixels still show the strokes at their old place.
    if (dx != 0.0 || dy != 0.0) {
        content->MoveAll(dx, dy);
        redraw = true;
    }
    if (redraw && layer.GetEngine()) layer.RenderPen();
}

void ScalePenStrokes(CMangaLayer& layer, double sx, double sy) {
    CPenContent* content = layer.IsPen() ? layer.GetPen().GetContent() : nullptr;
    if (!content) return;
    content->ScaleAll(sx, sy, true);
    if (layer.GetEngine()) layer.RenderPen();
}

void TurnPenStrokes(CMangaLayer& layer, int turn, int canvasW, int canvasH) {
    CPenContent* content = layer.IsPen() ? layer.GetPen().GetContent() : nullptr;
    if (content) content->FlipRotate(turn, canvasW, canvasH);
}

// Runs setup and all slices in one go, so it returns only when the whole image is drawn.
void CMangaLayer::RasterizePen() {
    CPenContent* content = prop.kind == kLayerPen ? pen->GetContent() : nullptr;
    if (!content) return;
    const int dpi = engine ? engine->GetDpi() : 600;
    content->Rasterize(GetImage32(), PenSecondImage(*this), dpi, PenTileMode(*this));
    bool done = false;
    // A whole redraw: no budget ends it early.
    while (!done) content->Render(GetImage32(), PenSecondImage(*this), done, INT64_MAX);
    // The full refresh below covers every tile, so the marks are dropped; otherwise the next
    // RenderPendingPen would report them again.
    content->ChangedTiles().Reset();
    RefreshAll(true);
}

// Marks every stroke first, because RasterizePen alone redraws only what is marked as changed.
void CMangaLayer::RenderPen() {
    CPenContent* content = prop.kind == kLayerPen ? pen->GetContent() : nullptr;
    if (!content) return;
    content->MarkAllChanged();
    RasterizePen();
}

// With nothing to draw the caller gets an empty rect and done set, so its timer can stop.
void CMangaLayer::RenderPendingPen(int64_t budgetMs, TRect& changed, bool& done) {
    changed.Clear();
    done = true;
    CPenContent* content = prop.kind == kLayerPen ? pen->GetContent() : nullptr;
    if (!content || !content->IsRendering()) return;
    done = false;
    // A negative budget is treated as 0.
    content->Render(GetImage32(), PenSecondImage(*this), done, std::max<int64_t>(budgetMs, 0));
    CDirtyTileGrid& grid = content->ChangedTiles();
    if (grid.IsClean()) return;
    // The bounds must be read before the grid is reset; the reset then lets the next slice report
    // only its own tiles.
    changed = grid.GetBounds();
    UpdateCache(changed.x, changed.y, changed.w, changed.h, done);
    grid.Reset();
}

}  // namespace neet
