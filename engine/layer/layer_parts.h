// What a layer carries besides its pixels: comic materials, the watercolour edge effect and the
// vector shapes (their own headers), pen strokes and text. These are the small records the layer
// itself reads; their drawing and editing come with the vector, material, effect and text code.
#pragma once

#include <cstdint>
#include <vector>

#include "base/geometry/rect.h"
#include "engine/layer/layer_effect.h"
#include "engine/pen/layer_pen.h"
#include "engine/text/text_data.h"
#include "engine/vector/vector_layer.h"

namespace neet {

// Comic-material items over a layer (frames, bitmaps); the layer asks only whether it has any.
class CMangaLayerOverlay {
public:
    void CopyFrom(const CMangaLayerOverlay& other) { itemCount = other.itemCount; }
    void Resize(int w, int h) {
        width = w;
        height = h;
    }
    void Rasterize() {}
    bool HasItems() const { return itemCount > 0; }

    int itemCount = 0;
    int width = 0;
    int height = 0;
};

}  // namespace neet
