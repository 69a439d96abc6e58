// The new images of a layer re-based on a changed canvas, built beside the layer before any layer
// of the document changes, so that a document changes every layer or none.
#pragma once

#include "image/tiles/tile_image.h"

namespace neet {

struct TLayerCanvasChange {
    // The new image of the layer's own depth (bits 0: the layer has no image to cut or move).
    int bits = 0;
    CImageTile1 image1;
    CImageTile8 image8;
    CImageTile16 image16;
    CImageTile32 image32;
    CImageTile64 image64;
    int ofsx = 0;
    int ofsy = 0;
    // The new mask image, when the layer has a mask.
    bool hasMask = false;
    CImageTile16 mask;
    int maskX = 0;
    int maskY = 0;
    // What the layer's own records move by, and the layer size afterwards.
    int dx = 0;
    int dy = 0;
    int width = 0;
    int height = 0;
    bool ready = false;
};

}  // namespace neet
