// The 3D object shapes the object ruler chooses from: every shown scene shape of the document's
// visible vector layers, with the vanishing points and edge directions of its last picture.
#include "canvas/tools/ruler_snap.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/vector/shape_object.h"
#include "engine/vector/vector_layer.h"

namespace neet {

void CollectRulerObjects(const CMangaEngine& doc, std::vector<TRulerObjectShape>& out) {
    out.clear();
    const int count = doc.GetLayers()->GetCount();
    for (int i = 0; i < count; ++i) {
        const CMangaLayer* layer = doc.GetLayer(i);
        if (!layer || !layer->IsVector() || !layer->GetVisible()) continue;
        const CMangaLayerVector& shapes = layer->GetVectorList();
        for (int j = 0; j < shapes.GetCount(); ++j) {
            const CShapeObject* s = shapes.GetItem(j);
            if (!s || s->GetKind() != kShapeScene || !s->style.visible) continue;
            TRulerObjectShape o;
            o.layerIndex = i;
            o.shapeIndex = j;
            // The picture lies at the frame's corner, moved with its layer.
            o.offsetX = double(s->box.x) + layer->GetOffsetX();
            o.offsetY = double(s->box.y) + layer->GetOffsetY();
            o.x = o.offsetX;
            o.y = o.offsetY;
            o.w = s->box.w;
            o.h = s->box.h;
            o.vanishing = s->GetScene().GetVanishingPoints();
            o.angles = s->GetScene().GetVanishingDirections();
            out.push_back(std::move(o));
        }
    }
}

}  // namespace neet
