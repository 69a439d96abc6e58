// The resampled images of a layer, built beside it before any layer of a resized document
// changes, so that the document resamples every layer or none without copying the old ones.
#pragma once

#include "image/tiles/tile_image.h"

namespace neet {

template <class T>
class CTileStash;

struct TLayerScaled {
    double sx = 1.0;
    double sy = 1.0;
    // Tiles a new 32-bit image takes before the pool's, and gives back when it folds them; null:
    // the pool's only.
    CTileStash<CImage32>* spare = nullptr;
    // The new image of the layer's own depth (bits 0: the layer has no image of its own).
    int bits = 0;
    CImageTile1 image1;
    CImageTile8 image8;
    CImageTile16 image16;
    CImageTile32 image32;
    CImageTile64 image64;
    // Pen and vector layers: their drawing image only takes the new size.
    bool redrawn = false;
    CImageTile32 drawn;
    // The new size of the layer's image.
    int width = 0;
    int height = 0;
    bool hasMask = false;
    CImageTile16 mask;
};

}  // namespace neet
