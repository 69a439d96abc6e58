// Copies of a pen layer's strokes for the layer and its history.
#include "engine/pen/layer_pen.h"

namespace neet {

bool CMangaLayerPen::CopyFrom(const CMangaLayerPen& other) {
    if (&other == this) return true;
    if (!other.content) {
        content.reset();
        return true;
    }
    std::unique_ptr<CPenContent> copy = other.content->Clone();
    if (!copy) return false;
    content = std::move(copy);
    return true;
}

}  // namespace neet
