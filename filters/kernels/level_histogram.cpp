// Level histograms of a layer through the image counters, a folder through a drawing of it alone.
#include "filters/kernels/level_histogram.h"

#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_kind.h"
#include "image/plain/histogram.h"
#include "image/tiles/tile_image.h"

namespace neet {

bool ComputeLevelHistogram(CMangaEngine& engine, int index, TLevelHistogram& h) {
    h = TLevelHistogram();
    CMangaLayer* layer = engine.GetLayer(index);
    if (!layer) return true;
    switch (layer->GetKind()) {
        case kLayerFolder: {
            CImageTile32 drawn;
            if (!engine.RenderLayerToTiledImage(nullptr, &drawn, layer)) return false;
            CountValues32(h.value, drawn);
            CountChannels32(h.red, h.green, h.blue, drawn);
            return true;
        }
        case kLayer64bpp:
            CountValues64(h.value, layer->GetImage64());
            CountChannels64(h.red, h.green, h.blue, layer->GetImage64());
            return true;
        case kLayer32bpp:
            CountValues32(h.value, layer->GetImage32());
            CountChannels32(h.red, h.green, h.blue, layer->GetImage32());
            return true;
        case kLayer8bpp:
            CountValues8(h.value, layer->GetImage8());
            return true;
        default:
            return true;
    }
}

}  // namespace neet
