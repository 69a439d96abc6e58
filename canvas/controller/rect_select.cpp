// Rectangle selection of layers and of a vector layer's shapes.
#include <cmath>
#include <vector>

#include "base/geometry/rect.h"
#include "base/numeric/math_util.h"
#include "canvas/controller/controller.h"
#include "canvas/controller/vector_edit.h"
#include "engine/document/document.h"
#include "engine/document/tool_state.h"
#include "engine/layer/layer.h"
#include "engine/vector/shape_object.h"
#include "engine/vector/vector_layer.h"

namespace neet {

namespace {

constexpr int kRefreshLayer = 0x1;
// Farther than any outline point can be for the nearest-shape search to start from.
constexpr double kNoDistance = 999999.0;

}  // namespace

// Mode 2 deselects the layers hit, the other modes select them, and mode 0 clears the old
// selection first. Only visible bitmap and text layers count.
int CMangaCanvasController::SelectLayersInRect(int x, int y, int w, int h, int mode) {
    frame.FinishLiquify();
    CMangaEngine* e = frame.GetEngine();
    if (!e) return 0;
    // A rectangle without extent is a click and goes to the single-layer pick.
    if (w == 0 && h == 0) return PickLayerAt(x + w, y + h, true) | 1;
    NormalizeRect(x, y, w, h);
    // A drag along one axis has no area and could not intersect anything, so a 0 by 40 rectangle
    // is tested as 1 by 40.
    if (w == 0) w = 1;
    if (h == 0) h = 1;
    const TRect rect(x, y, w, h);
    std::vector<int32_t> hits;
    CMangaObjectList* layers = e->GetLayers();
    for (int32_t i = 0; i < layers->GetCount(); ++i) {
        const CMangaLayer* l = e->GetLayer(i);
        if (!l || !l->GetVisible() || !(l->IsBitmap() || l->IsText())) continue;
        // Both bounds must meet the rectangle: a layer whose tiles reach into it but whose pixels
        // do not is passed over.
        if (TRect::Intersect(l->GetTileBoundsInDocument(), rect).IsEmpty()) continue;
        if (TRect::Intersect(l->GetPixelBoundsInDocument(), rect).IsEmpty()) continue;
        hits.push_back(i);
    }
    layersHit = !hits.empty();
    // Returning before the clear keeps the old selection when nothing was hit, even in mode 0.
    if (hits.empty()) return kRefreshLayer;
    if (mode == 0) layers->ClearSelection();
    for (int32_t i : hits) {
        layers->SetSelected(i, mode != 2);
        layers->FixSelection();
    }
    return kRefreshLayer;
}

bool CMangaCanvasController::RubberBandShown() const {
    // The material test reads taken, not IsActive(), so a press on a toolbar button hides the band
    // too, though no drag follows it.
    if (!toolState->IsOperation() || operationHover.IsEditing() || materialGesture.taken ||
        penOperation.IsEditing())
        return false;
    if (toolState->IsOperationLayers()) return true;
    const CMangaEngine* e = frame.GetEngine();
    const CMangaLayer* layer = e ? e->GetLayer(e->GetLayers()->GetCurrent()) : nullptr;
    // Shapes are picked by rectangle on vector layers, strokes on pen layers.
    return toolState->IsOperationObjects() && layer && (layer->IsVector() || layer->IsPen());
}

// Tries three passes: outline points inside the rectangle, then a shape body under its corner (x,
// y), then the shape with the nearest outline point. Mode 2 toggles here, unlike in
// SelectLayersInRect.
void CMangaCanvasController::SelectShapesInRect(int x, int y, int w, int h, int mode) {
    frame.FinishLiquify();
    if (frame.busy) return;
    NormalizeRect(x, y, w, h);
    CMangaEngine* e = frame.GetEngine();
    CMangaLayer* layer = e ? e->GetLayer(e->GetLayers()->GetCurrent()) : nullptr;
    if (!layer || !layer->IsVector()) return;
    CShapeList& list = layer->GetVectorList().GetList();
    const int32_t n = list.GetCount();
    if (n == 0) return;
    if (mode == 0) {
        // With no visible shape in the list, mode 0 leaves the selection as it was.
        bool anyVisible = false;
        for (int32_t i = 0; i < n; ++i)
            anyVisible |= list.GetItem(i) && list.GetItem(i)->style.visible;
        if (!anyVisible) return;
        list.ClearSelection();
    }

    const TRect rect(x, y, w, h);
    const double cx = x + w * 0.5, cy = y + h * 0.5;
    double nearestDistance = kNoDistance;
    int32_t nearest = 0;
    for (int32_t i = n - 1; i >= 0; --i) {
        CShapeObject* o = list.GetItem(i);
        if (!o) continue;
        // Shapes not drawn since they were made or read have no outline yet.
        if (o->GetGeometry().outline.empty()) o->BuildGeometry(TShapeDrawParam());
        for (const TPoint2& p : o->GetOutlinePoints()) {
            // Distances run from the rectangle's centre and serve only the last pass. The strict
            // comparison with the downward loop lets the higher index win a tie.
            const double d = std::hypot(p.x - cx, p.y - cy);
            if (d < nearestDistance) {
                nearestDistance = d;
                nearest = i;
            }
            if (!rect.Contains(TruncToInt(p.x), TruncToInt(p.y))) continue;
            const bool on = mode == 2 ? !list.IsSelected(i) : true;
            list.SetSelected(i, on);
            // A shape toggled off leaves the selection as it is, so that an empty one falls
            // through to the passes below instead of taking the current shape back.
            if (on) {
                list.SetCurrent(i);
                list.FixSelection();
            }
            break;
        }
    }
    // In mode 1 the count may come from shapes selected earlier, so it does not show that this
    // rectangle hit anything, and the body pass still runs.
    if (list.CountSelected() > 0 && mode != 1) return;

    // Goes from the highest index down and stops at the first body hit, so at most one shape is
    // added.
    for (int32_t i = n - 1; i >= 0; --i) {
        const CShapeObject* o = list.GetItem(i);
        if (!o || !ShapeBodyContains(*o, x, y)) continue;
        list.SetSelected(i, true);
        list.SetCurrent(i);
        list.FixSelection();
        break;
    }
    if (list.CountSelected() > 0) return;
    // Reached only with nothing selected. If no outline point came closer than kNoDistance,
    // nearest is still 0 and the first shape is taken.
    list.SetCurrent(nearest);
    list.ClearSelection();
    list.SetSelected(nearest, true);
    list.FixSelection();
}

}  // namespace neet
