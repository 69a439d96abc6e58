// Panel division on a vector layer: frame shapes cut by a dragged line or split into a grid, each
// division one whole-layer step.
#include <cstdint>
#include <vector>

#include "base/system/object_list.h"
#include "engine/command/controller.h"
#include "engine/document/app_settings.h"
#include "engine/document/document.h"
#include "engine/document/document_view.h"
#include "engine/history/undo.h"
#include "engine/layer/layer.h"
#include "engine/vector/frame_divide.h"
#include "engine/vector/vector_layer.h"

namespace neet {

namespace {

CMangaLayer* CurrentVectorLayer(CMangaEngine& e, int& index) {
    index = e.layers.GetCurrent();
    CMangaLayer* layer = e.GetLayer(index);
    return layer && layer->IsVector() ? layer : nullptr;
}

void RefreshPiece(CShapeObject& shape) {
    shape.PrepareThumbnail();
    shape.Refresh();
}

// Draws the layer again after a division; when that fails the step is taken back and forgotten,
// so the command fails with the document as it was.
bool FinishDivision(CMangaEngine& e, CMangaDocumentView& view, CMangaUndo& undo,
                    CMangaLayer& layer) {
    if (!view.OnLayerChanged(&layer)) {
        int code = 0;
        undo.Undo(&e, &view, &code);
        undo.DropUndone();
        return false;
    }
    e.MarkChangedWithParents(&layer);
    e.SetModified();
    return true;
}

}  // namespace

bool CMangaController::DivideShapeFrame(int x0, int y0, int x1, int y1, bool noGap) {
    CMangaEngine* e = GetEngine();
    if (!e || !undo || !view) return false;
    FinishLiquify();
    if (x0 == x1 && y0 == y1) return false;
    int index = -1;
    CMangaLayer* layer = CurrentVectorLayer(*e, index);
    if (!layer) return false;
    CMangaLayerVector& shapes = layer->GetVectorList();
    const int n0 = shapes.GetCount();
    TGapSplit gx, gy;
    if (!noGap) {
        const CMangaSettings defaults;
        const CMangaSettings& s = settings ? *settings : defaults;
        const bool pixels = s.frameGapUnit == 1;
        gx = SplitGap(FrameGapPixels(s.frameGapX, pixels, e->GetDpi()));
        gy = SplitGap(FrameGapPixels(s.frameGapY, pixels, e->GetDpi()));
    }
    int insertAt = n0 + 1;
    bool recorded = false;
    for (int i = 0; i < n0; ++i) {
        CShapeObject* shape = shapes.GetItem(i);
        if (!shape) continue;
        const TShapeFrameCut cut = CutFrameShape(*shape, x0, y0, x1, y1, gx, gy);
        if (!cut.divided) continue;
        // A full list cannot take the second piece: the frame stays whole.
        if (shapes.GetCount() >= kPtrListCapacity) continue;
        if (!recorded) {
            if (!undo->PushLayer(layer, index, "Div Frame")) return false;
            recorded = true;
        }
        CShapeObject* piece = e->AddShape(layer, insertAt);
        if (!piece) continue;
        const double width = shape->style.r;
        if (cut.rect) {
            shape->SetRectFrame(cut.first.x, cut.first.y, cut.first.w, cut.first.h, width);
            piece->CopyFrom(*shape, e);
            piece->SetRectFrame(cut.second.x, cut.second.y, cut.second.w, cut.second.h, width);
        } else {
            shape->SetFrame(cut.a, width);
            piece->CopyFrom(*shape, e);
            piece->SetFrame(cut.b, width);
        }
        RefreshPiece(*shape);
        RefreshPiece(*piece);
        ++insertAt;
    }
    // Nothing divided: nothing to draw again, and the document stays unmodified.
    if (!recorded) return false;
    return FinishDivision(*e, *view, *undo, *layer);
}

bool CMangaController::FindPanelShapeAt(int x, int y, int& index) const {
    index = -1;
    CMangaEngine* e = GetEngine();
    int layerIndex = -1;
    CMangaLayer* layer = e ? CurrentVectorLayer(*e, layerIndex) : nullptr;
    if (!layer) return false;
    const CMangaLayerVector& shapes = layer->GetVectorList();
    for (int i = 0; i < shapes.GetCount(); ++i) {
        const CShapeObject* s = shapes.GetItem(i);
        if (s && s->GetKind() == kShapeRectFrame && s->box.Contains(x, y)) {
            index = i;
            return true;
        }
    }
    return false;
}

bool CMangaController::DivideShapeGrid(int x, int y, int rows, int columns, int gapX, int gapY,
                                       bool pixels) {
    CMangaEngine* e = GetEngine();
    if (!e || !undo || !view) return false;
    int index = -1;
    CMangaLayer* layer = CurrentVectorLayer(*e, index);
    int found = -1;
    if (!layer || !FindPanelShapeAt(x, y, found)) return false;
    CMangaLayerVector& shapes = layer->GetVectorList();
    CShapeObject* shape = shapes.GetItem(found);
    const TRect r = shape->box;
    const int lw = shape->style.r;
    const int gx = FrameGapPixels(gapX, pixels, e->GetDpi());
    const int gy = FrameGapPixels(gapY, pixels, e->GetDpi());
    const std::vector<TRect> cells = GridCells(r, rows, columns, gx, gy);
    if (cells.empty()) return false;
    if (!undo->PushLayer(layer, index, "Div Frame (Vector)")) return false;
    for (size_t k = 0; k < cells.size(); ++k) {
        CShapeObject* cell = shape;
        if (k > 0) {
            // Each cell goes in at the divided shape's first place, before those made earlier;
            // once the list is full the remaining cells are left out, the shape itself still
            // becoming the first cell.
            cell = e->AddShape(layer, found);
            if (!cell) continue;
            cell->CopyFrom(*shape, e);
        }
        const TRect& c = cells[k];
        cell->SetRectFrame(c.x, c.y, c.w, c.h, lw);
        RefreshPiece(*cell);
    }
    return FinishDivision(*e, *view, *undo, *layer);
}

}  // namespace neet
