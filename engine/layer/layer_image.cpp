// The any-depth handle of a bitmap layer's image.
#include "engine/layer/layer_image.h"

#include "engine/layer/layer.h"
#include "engine/layer/layer_kind.h"
#include "image/tiles/tile_image.h"

namespace neet {

// Chooses by kind alone and ignores the edit target, so a layer whose mask is being edited still
// yields its pixels.
TTileImageRef GetLayerImage(const CMangaLayer& layer) {
    switch (layer.GetKind()) {
        case kLayer1bpp:
            return &layer.GetImage1();
        case kLayer8bpp:
            return &layer.GetImage8();
        case kLayer16bpp:
            return &layer.GetImage16();
        case kLayer32bpp:
            return &layer.GetImage32();
        case kLayer64bpp:
            return &layer.GetImage64();
        // Numbers that are no kind land here too, so callers must be ready for an empty handle.
        default:
            return TTileImageRef();
    }
}

}  // namespace neet
