// Full-size preview images on the active layer's levels.
#include "filters/core/replace_images.h"

#include <vector>

#include "engine/command/controller.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"

namespace neet {

// Lets a preview rebuild the active layer's mip levels from a ready filtered image, but only once
// every filter target has passed as an unmasked-edit colour layer.
bool CanFilterAllSelected(const CMangaController& frame) {
    const CMangaEngine* engine = frame.GetEngine();
    if (!engine) return true;
    for (const int32_t index : engine->GetFilterTargets()) {
        const CMangaLayer* layer = engine->GetLayer(index);
        if (!layer || !layer->Is32or64bpp() || layer->IsMaskActive()) return false;
    }
    return true;
}

bool ReplaceLayerImages(CMangaController& frame, CImageTile32* image32, CImageTile64* image64) {
    CMangaEngine* engine = frame.GetEngine();
    // The engine needs its own test here because CanFilterAllSelected answers true without one.
    if (!engine || !CanFilterAllSelected(frame) || engine->GetLayers()->GetCount() == 0)
        return false;
    CMangaLayer* layer = engine->GetLayer(engine->GetLayers()->GetCurrent());
    if (!layer || !layer->IsLayerActive()) return false;
    // A null image of the layer's own depth gives false before it is dereferenced; the other image
    // is ignored.
    if (layer->Is64bpp()) return image64 && layer->RebuildMipFrom64(*image64);
    if (layer->Is32bpp()) return image32 && layer->RebuildMipFrom32(*image32);
    return false;
}

}  // namespace neet
