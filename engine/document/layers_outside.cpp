// Whether any raster layer reaches past the canvas, the test of an unchanged canvas size that
// still crops.
#include "engine/document/document.h"
#include "engine/layer/layer.h"

namespace neet {

bool CMangaEngine::HasLayersOutsideCanvas() const {
    for (int i = 0; i < layers.GetCount(); ++i) {
        const CMangaLayer* layer = GetLayer(i);
        if (!layer || !layer->IsBitmap()) continue;
        if (!layer->HasNoOffset() || layer->GetWidth() != width || layer->GetHeight() != height)
            return true;
    }
    return false;
}

}  // namespace neet
