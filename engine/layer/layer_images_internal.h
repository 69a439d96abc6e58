// The images a layer owns, kept out of layer.h so that the layer list and other engine code do
// not compile the tiled-image headers for every file that names a layer.
#pragma once

#include "base/geometry/rect.h"
#include "engine/layer/layer.h"
#include "image/plain/image.h"
#include "image/raster/halftone.h"
#include "image/tiles/mip.h"
#include "image/tiles/tile_image.h"

namespace neet {

struct TLayerImages {
    TLayerImages();

    CImageTile64 image64;
    CImageTile32 image32;
    CImageTile16 image16;
    CImageTile8 image8;
    CImageTile1 image1;
    CImageTile64 backup64;
    CImageTile32 backup32;
    CImageTile16 backup16;
    CImageTile8 backup8;
    CImageTile1 backup1;
    CDirtyTileGrid backupGrid;
    CImageTileMip64 mip64;
    CImageTileMip32 mip32;
    CImageTileMip16 mip16;
    CImageTileMip8 mip8;
    CImageTileMip1 mip1;
    CImage64 thumb64;
    CImage32 thumb32;
    CImage16 thumb16;
    CImage8 thumb8;
    CHalftoneScreen halftone;
    CImage32 folder32[kLayerScratchSlots];
    CImage32 clip32[kLayerScratchSlots];
    CImage64 folder64[kLayerScratchSlots];
    CImage64 clip64[kLayerScratchSlots];
    TRect clipRect[kLayerScratchSlots];
};

}  // namespace neet
