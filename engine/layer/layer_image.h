// The pixels of a bitmap layer's own kind (1, 8, 16, 32 or 64 bits) as one any-depth handle, for
// code that works on "the layer's image" whatever its depth.
#pragma once

#include "image/tiles/tile_image_ref.h"

namespace neet {

class CMangaLayer;

// The image of the layer's kind; empty for folders and vector, text, pen and adjustment layers
// (their 32-bit image is drawn from something else).
TTileImageRef GetLayerImage(const CMangaLayer& layer);

}  // namespace neet
