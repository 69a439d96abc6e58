// The 3D object ruler and the scene pictures: the pointer chooses the scene object the ruler
// follows, and choosing or leaving the ruler dims or brightens the pictures.
#include "base/system/wait_cursor.h"
#include "canvas/controller/snap_gestures.h"
#include "canvas/view/view.h"
#include "engine/document/document.h"
#include "engine/document/snap_state.h"
#include "engine/layer/layer.h"
#include "engine/vector/shape_object.h"
#include "engine/vector/vector_layer.h"

namespace neet {

// SnapRulerMove calls this on every move while the 3D ruler is being placed, so it returns before
// any drawing when the pick changes nothing.
bool PickRulerSceneObject(CMangaView& view, double x, double y) {
    CMangaEngine* doc = view.GetEngine();
    if (!doc) return false;
    CMangaLayer* hitLayer = nullptr;
    CShapeObject* hitShape = nullptr;
    int hit = -1;
    for (int i = 0; i < doc->GetLayers()->GetCount(); ++i) {
        CMangaLayer* layer = doc->GetLayer(i);
        if (!layer || !layer->IsVector()) continue;
        CMangaLayerVector& shapes = layer->GetVectorList();
        for (int j = 0; j < shapes.GetCount(); ++j) {
            CShapeObject* s = shapes.GetItem(j);
            if (!s || s->GetKind() != kShapeScene || !s->Get3DList()) continue;
            const double left = double(s->box.x) + layer->GetOffsetX();
            const double top = double(s->box.y) + layer->GetOffsetY();
            // The frame is half open: with left 100 and width 50, x = 149.9 is inside and 150 is
            // not.
            if (!(x >= left && x < left + s->box.w && y >= top && y < top + s->box.h)) continue;
            hitLayer = layer;
            hitShape = s;
            // Pick takes the point relative to the frame, so x = 150 over a left edge of 120 is
            // passed as 30. A later shape holding the point replaces the earlier result, even with
            // a miss.
            hit = s->GetScene().Pick(TRect(0, 0, s->box.w, s->box.h), x - left, y - top);
        }
    }
    if (!hitShape || hit < 0) return false;
    C3DObjectList& list = *hitShape->Get3DList();
    if (hit == list.GetCurrent()) return false;
    CWaitCursorScope wait;
    list.SetCurrent(hit);
    list.SelectOnly(hit);
    hitShape->UpdateCache();
    view.OnLayerChanged(hitLayer);
    view.UpdateAll();
    return true;
}

// Reads the ruler's kind as it stands, so callers change the kind first. A view with no snap state
// counts as not dimmed.
bool RedrawDimmedScenes(CMangaView& view) {
    CMangaEngine* doc = view.GetEngine();
    if (!doc) return false;
    const bool dim = view.snapState && view.snapState->Is3D();
    // Scenes drawn later, loaded or restored ones too, read the document's flag.
    doc->SetDimScenes(dim);
    bool any = false;
    for (int i = 0; i < doc->GetLayers()->GetCount(); ++i) {
        CMangaLayer* layer = doc->GetLayer(i);
        if (!layer || !layer->IsVector()) continue;
        CMangaLayerVector& shapes = layer->GetVectorList();
        bool changed = false;
        for (int j = 0; j < shapes.GetCount(); ++j) {
            CShapeObject* s = shapes.GetItem(j);
            if (!s || s->GetKind() != kShapeScene || s->GetScene().GetDim() == dim) continue;
            // The new picture takes its dimming from the document's flag, so SetDimScenes has to
            // run before this loop.
            s->UpdateCache();
            changed = true;
        }
        if (!changed) continue;
        // One notice per layer, however many of its scenes were redrawn; the view as a whole is
        // updated once at the end.
        view.OnLayerChanged(layer);
        any = true;
    }
    if (any) view.UpdateAll();
    return any;
}

}  // namespace neet
