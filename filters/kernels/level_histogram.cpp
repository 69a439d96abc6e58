// Level histograms of a layer through the image counters, a folder through a drawing of it alone.
#include "filters/kernels/level_histogram.h"

#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_image.h"
#include "engine/layer/layer_kind.h"
#include "image/plain/histogram.h"
#include "image/tiles/tile_image.h"

namespace neet {

// Picks the counters by the layer's kind and depth: a folder is first drawn into a temporary
// colour image and that image is counted, while other layers are visited through their own image.
// The histograms are reset before the first return, so an index without a layer still gives four
// empty ones.
bool ComputeLevelHistogram(CMangaEngine& engine, int index, TLevelHistogram& h) {
    h = TLevelHistogram();
    CMangaLayer* layer = engine.GetLayer(index);
    if (!layer) return true;
    switch (layer->GetKind()) {
        case kLayerFolder: {
            CImageTile32 drawn;
            // Counting has not begun yet, so a failed drawing leaves h zeroed rather than half
            // filled.
            if (!engine.RenderLayerToTiledImage(nullptr, &drawn, layer)) return false;
            CountValues32(h.value, drawn);
            CountChannels32(h.red, h.green, h.blue, drawn);
            return true;
        }
        default:
            // 1- and 16-bit layers count nothing.
            GetLayerImage(*layer).Visit([&h](auto& image) {
                // The lambda is instantiated per image type, so the depth is tested at compile
                // time; a plain if would have to compile every counter against every image type.
                constexpr int kDepth = kTileDepth<decltype(image)>;
                if constexpr (kDepth == 64) {
                    CountValues64(h.value, image);
                    CountChannels64(h.red, h.green, h.blue, image);
                } else if constexpr (kDepth == 32) {
                    CountValues32(h.value, image);
                    CountChannels32(h.red, h.green, h.blue, image);
                } else if constexpr (kDepth == 8) {
                    CountValues8(h.value, image);
                }
            });
            return true;
    }
}

}  // namespace neet
