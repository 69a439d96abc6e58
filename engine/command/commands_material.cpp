// The comic material commands: adding a panel frame, deleting and reordering materials, and
// dividing frames by a dragged cut or into a grid. Each records one labelled step.
#include <string>

#include "base/numeric/pixel_value.h"
#include "base/system/wait_cursor.h"
#include "engine/command/controller.h"
#include "engine/document/document.h"
#include "engine/document/document_view.h"
#include "engine/document/tool_options.h"
#include "engine/history/undo.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_parts.h"
#include "engine/material/panel_divide.h"

namespace neet {

namespace {

// A frame's colour on a layer of the given kind: foreground or black, grey on 8-bit layers and
// black or white on 1-bit layers.
uint32_t PanelColour(const CMangaLayer& layer, uint32_t foreground, bool useForeground) {
    // Alpha is forced to 0xff, so a foreground stored with a lower alpha still gives an opaque
    // frame. The grey branch repeats one luminance in all three channels, so 100 becomes
    // 0xff646464. The 1-bit branch splits at 128: 127 gives black, 128 gives white.
    const uint32_t colour = useForeground ? (foreground | 0xff000000u) : 0xff000000u;
    if (layer.Is8bpp()) {
        const uint32_t l = uint32_t(GetLuminance32(foreground));
        return 0xff000000u | (l << 16) | (l << 8) | l;
    }
    if (layer.Is1bpp()) return GetLuminance32(foreground) < 128 ? 0xff000000u : 0xffffffffu;
    return colour;
}

// Shared tail of the material commands. It runs after the item list has changed, so that the
// overlay is rasterized from the new items before the layer and its parents are marked changed.
void Refreshed(CMangaEngine& e, CMangaLayer& layer) {
    layer.GetOverlay().Rasterize();
    layer.OnUpdate();
    e.MarkChangedWithParents(&layer);
    e.SetModified();
}

}  // namespace

// Adds the frame first and records it second, the reverse of the other commands here. A refused
// step is therefore undone by removing the current item, which relies on AddFrame having made the
// new frame current.
bool CMangaController::AddPanelMaterial(int x, int y, int width, int height, int lineWidth,
                                        bool useForeColour) {
    CMangaEngine* e = GetEngine();
    if (!e || !undo) return false;
    FinishLiquify();
    const int index = e->layers.GetCurrent();
    CMangaLayer* layer = e->GetLayer(index);
    if (!layer || !layer->IsBitmap()) return false;
    CMangaLayerOverlay& overlay = layer->GetOverlay();
    // Checked before the item is built, so a full list is refused with nothing changed or
    // recorded.
    if (overlay.GetCount() >= kPtrListCapacity) return false;
    CMaterialItem item;
    // The frame is given by two corners, not by a size: x 10 with width 200 ends at 210. The sums
    // are made in double because x + width could overflow int.
    item.SetFrameRect(x, y, double(x) + width, double(y) + height, lineWidth);
    const uint32_t fore = GetToolOptions().GetForeColor();
    item.colour = PanelColour(*layer, fore, useForeColour);
    item.Sanitize();
    if (!overlay.AddFrame(item, true, true)) return false;
    if (!undo->PushMaterialAdd(layer, index, "Add Material (Koma)")) {
        // No step, no material.
        overlay.items.RemoveAt(overlay.GetCurrent());
        Refreshed(*e, *layer);
        return false;
    }
    Refreshed(*e, *layer);
    return true;
}

bool CMangaController::DeleteMaterial() {
    CMangaEngine* e = GetEngine();
    if (!e || !undo) return false;
    FinishLiquify();
    const int index = e->layers.GetCurrent();
    CMangaLayer* layer = e->GetLayer(index);
    if (!layer || !layer->GetOverlay().HasItems()) return false;
    // Recorded while the item is still in the list; a refused step leaves the list as it was.
    if (!undo->PushMaterialDelete(layer, index, "Delete Material")) return false;
    CMangaLayerOverlay& overlay = layer->GetOverlay();
    overlay.items.RemoveAt(overlay.GetCurrent());
    overlay.items.FixSelection();
    Refreshed(*e, *layer);
    return true;
}

namespace {

// Moves the current item by one place. A target outside the list returns before anything is
// recorded: with three items, index 2 and step 1 give 3, which is refused.
void MoveMaterial(CMangaController& c, CMangaUndo* undo, int step, const std::string& label) {
    CMangaEngine* e = c.GetEngine();
    if (!e || !undo) return;
    c.FinishLiquify();
    const int index = e->layers.GetCurrent();
    CMangaLayer* layer = e->GetLayer(index);
    if (!layer) return;
    CMangaLayerOverlay& overlay = layer->GetOverlay();
    const int m = overlay.GetCurrent();
    const int to = m + step;
    if (!overlay.HasItems() || to < 0 || to >= overlay.GetCount()) return;
    // The argument orders differ: the step takes the old index and then the new one, while Move
    // below takes the destination first.
    if (!undo->PushMaterialInsert(index, m, to, label)) return;
    overlay.items.Move(to, m);
    // The selection follows the item, so repeating the command carries the same item further.
    overlay.items.SelectOnly(to);
    Refreshed(*e, *layer);
}

}  // namespace

// Up means a higher index in the overlay's list, and down a lower one.
void CMangaController::MaterialUp(const std::string& label) {
    MoveMaterial(*this, undo, 1, label);
}

void CMangaController::MaterialDown(const std::string& label) {
    MoveMaterial(*this, undo, -1, label);
}

// Chooses the divider by layer kind. A cut of zero length has no direction and is refused. noGap
// reaches only the shape divider; frames on other layers take their gap from the tool options.
bool CMangaController::DivideFrameByLine(int x0, int y0, int x1, int y1, bool noGap) {
    CMangaEngine* e = GetEngine();
    if (!e || busy || (x0 == x1 && y0 == y1)) return false;
    const CMangaLayer* layer = e->GetLayer(e->layers.GetCurrent());
    if (layer && layer->IsVector()) return DivideShapeFrame(x0, y0, x1, y1, noGap);
    return DivideMaterialFrame(x0, y0, x1, y1);
}

bool CMangaController::DivideMaterialFrame(int x0, int y0, int x1, int y1) {
    CMangaEngine* e = GetEngine();
    if (!e || !undo) return false;
    FinishLiquify();
    if (x0 == x1 && y0 == y1) return false;
    const int index = e->layers.GetCurrent();
    CMangaLayer* layer = e->GetLayer(index);
    if (!layer) return false;
    CMangaLayerOverlay& overlay = layer->GetOverlay();
    // The count is taken before the loop, so the pieces added below do not extend it and are not
    // cut again by the same line.
    const int n0 = overlay.GetCount();
    const bool vertical = IsVerticalCut(x0, y0, x1, y1);
    const CToolOptions& options = GetToolOptions();
    // A vertical cut parts left from right and so uses the X gap; other cuts use the Y gap.
    const int gap = vertical ? DivideGapPixels(options.divideX, options.divideUnitX, e->GetDpi())
                             : DivideGapPixels(options.divideY, options.divideUnitY, e->GetDpi());
    const TGapSplit split = SplitGap(gap);
    bool recorded = false;
    for (int i = 0; i < n0; ++i) {
        CMaterialObject* item = overlay.GetItem(i);
        if (item->kind != kMaterialFrameRect && item->kind != kMaterialFramePoly) continue;
        const TFrameCut cut = CutFrameMaterial(*item, x0, y0, x1, y1, split);
        if (!cut.divided) continue;
        // A full list cannot take the second piece: the frame stays whole.
        if (overlay.GetCount() >= kPtrListCapacity) continue;
        // The step is pushed at the first frame that really divides, before any item changes. One
        // undo thus covers every frame cut by the line, and a refused step can return without a
        // rollback.
        if (!recorded) {
            if (!undo->PushLayer(layer, index, "Div Frame (Material)")) return false;
            recorded = true;
        }
        // The first piece overwrites the frame in its own slot; only the second needs a new one.
        item->kind = cut.kind;
        item->geometry = cut.first;
        overlay.AddFrame(cut.second, cut.kind == kMaterialFrameRect, false);
    }
    Refreshed(*e, *layer);
    if (!recorded) return false;
    view->InvalidateCache();
    return true;
}

// Only the shape grid uses the point, the gaps and the pixel flag passed in. The material grid
// divides the current frame, with gaps from the tool options.
bool CMangaController::DivideMaterial(int x, int y, int rows, int columns, int gapX, int gapY,
                                      bool pixels) {
    CMangaEngine* e = GetEngine();
    if (!e || busy) return false;
    const CMangaLayer* layer = e->GetLayer(e->layers.GetCurrent());
    if (layer && layer->IsVector()) return DivideShapeGrid(x, y, rows, columns, gapX, gapY, pixels);
    return DivideMaterialGrid(rows, columns);
}

bool CMangaController::DivideMaterialGrid(int rows, int columns) {
    CMangaEngine* e = GetEngine();
    if (!e || !undo) return false;
    FinishLiquify();
    const int index = e->layers.GetCurrent();
    CMangaLayer* layer = e->GetLayer(index);
    if (!layer) return false;
    CMangaLayerOverlay& overlay = layer->GetOverlay();
    CMaterialObject* item = overlay.GetCurrentItem();
    // Only a rectangular frame can become a grid; polygon frames are refused here, though a line
    // can cut them.
    if (!item || item->kind != kMaterialFrameRect || rows <= 0 || columns <= 0) return false;
    const CToolOptions& options = GetToolOptions();
    const int gx = DivideGapPixels(options.divideX, options.divideUnitX, e->GetDpi());
    const int gy = DivideGapPixels(options.divideY, options.divideUnitY, e->GetDpi());
    const std::vector<TRect> cells = GridCells(item->geometry.GetRect(), rows, columns, gx, gy);
    // The first cell reuses the source frame's slot, so a 2 by 3 grid adds five items, not six;
    // hence the minus one in the capacity check.
    if (cells.empty()) return false;
    // Every cell must fit before anything changes.
    if (overlay.GetCount() + int(cells.size()) - 1 > kPtrListCapacity) return false;
    if (!undo->PushLayer(layer, index, "Div Frame (Vector)")) return false;
    const int at = overlay.GetCurrent();
    // Copied by value, because the first pass overwrites the item's geometry while later cells
    // still start from the source.
    const CMaterialItem source = item->geometry;
    for (size_t k = 0; k < cells.size(); ++k) {
        const TRect& r = cells[k];
        CMaterialItem cell = source;
        // Each cell keeps the source's other properties and line width; only its rectangle
        // changes. A cell at x 110 with width 90 ends at 200.
        cell.SetFrameRect(r.x, r.y, double(r.x) + r.w, double(r.y) + r.h, source.frameWidth);
        if (k == 0)
            item->geometry = cell;
        else
            overlay.InsertFrame(at, cell, true, false);
    }
    Refreshed(*e, *layer);
    view->InvalidateCache();
    return true;
}

}  // namespace neet
