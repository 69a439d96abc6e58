// What a layer carries besides its pixels: comic materials, the watercolour edge effect and the
// vector shapes (their own headers), pen strokes and text. These are the small records the layer
// itself reads; their drawing and editing come with the vector, material, effect and text code.
#pragma once

#include <cstdint>
#include <vector>

#include "base/geometry/rect.h"
#include "engine/layer/layer_effect.h"
#include "engine/material/layer_overlay.h"
#include "engine/text/text_data.h"
#include "engine/vector/vector_layer.h"

namespace neet {

class CMangaLayer;

// Pen strokes of a pen layer; it knows the layer that owns it.
class CMangaLayerPen {
public:
    void SetOwner(CMangaLayer* layer) { owner = layer; }
    void CopyFrom(const CMangaLayerPen& other) { pendingStrokes = other.pendingStrokes; }
    bool HasPendingWork() const { return pendingStrokes > 0; }

    CMangaLayer* owner = nullptr;
    int pendingStrokes = 0;
};

}  // namespace neet
