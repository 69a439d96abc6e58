// Setting one pixel of a layer's image of its kind, whatever its depth, for tests that run over
// every kind.
#pragma once

#include <cstdint>

#include "engine/layer/layer.h"
#include "image/tiles/tile_image.h"

namespace neet {

// The pixel of the kind's image (the 32-bit one for pen layers and kinds without an image of
// their own), v cut to its depth.
inline void SetPixelOfKind(CMangaLayer& l, int x, int y, uint64_t v) {
    switch (l.GetKind()) {
        case kLayer1bpp:
            l.GetImage1().SetPixel(x, y, uint8_t(v));
            break;
        case kLayer8bpp:
            l.GetImage8().SetPixel(x, y, uint8_t(v));
            break;
        case kLayer16bpp:
            l.GetImage16().SetPixel(x, y, uint16_t(v));
            break;
        case kLayer64bpp:
            l.GetImage64().SetPixel(x, y, v);
            break;
        default:
            l.GetImage32().SetPixel(x, y, uint32_t(v));
            break;
    }
}

}  // namespace neet
