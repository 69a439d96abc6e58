// A vector layer's 32-bit image rasterised from its shapes, and its text shapes rendered again.
#include "base/system/wait_cursor.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_images_internal.h"
#include "engine/layer/layer_parts.h"
#include "engine/vector/shape_object.h"
#include "engine/vector/vector_layer.h"

namespace neet {

// Draws a vector layer's shapes into its 32-bit image and rebuilds the mip levels from it. Text
// shapes are rendered one by one first, and the layer is then rasterised once for all of them.
bool CMangaLayer::RasterizeVector() {
    if (prop.kind != kLayerVector) return true;
    CWaitCursorScope wait;
    TLayerImages& im = *images;
    im.image32.ClearToDefault();
    const int w = engine ? engine->GetWidth() : 1;
    const int h = engine ? engine->GetHeight() : 1;
    const bool drawn = RasterizeVectorObjectsBands(shapes->GetList(), w, h, im.image32, prop.aa,
                                                   GetMoveX(), GetMoveY(), 0, MovesEveryShape());
    // A failed draw leaves an empty image, and the levels are still rebuilt so that they match it.
    if (!drawn) im.image32.ClearToDefault();
    const bool levels = im.mip32.RebuildFull();
    return drawn && levels;
}

void CMangaLayer::RenderVectorTexts() {
    if (prop.kind != kLayerVector) return;
    CShapeList& list = shapes->GetList();
    bool rendered = false;
    for (int j = 0; j < list.GetCount(); ++j) {
        CShapeObject* shape = list.GetItem(j);
        // RenderText stands left of the || so that it runs for each text shape, even after an
        // earlier one has succeeded.
        if (shape && shape->GetKind() == kShapeText) rendered = shape->RenderText() || rendered;
    }
    if (rendered) RasterizeVector();
}

// A current folder counts even when it is the single selected layer.
bool CMangaLayer::MovesEveryShape() const {
    if (!engine) return false;
    const CMangaLayer* current = engine->layers.GetCurrentItem();
    return engine->layers.CountSelected() > 1 || (current && current->IsFolder());
}

}  // namespace neet
