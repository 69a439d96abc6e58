// What a transform holds for one captured layer: the untouched tiles to put back on cancel, the
// copy limited to the selection that the box shows and the commit renders, and its chain of
// reduced copies for small scales. A folder's entry also keeps the untouched tiles of each layer
// inside it, found again by id.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/geometry/rect.h"
#include "image/tiles/mip.h"
#include "image/tiles/tile_image.h"

namespace neet {

// The tiles of one layer's images that a capture may change, copied whole (pixels and fills) so
// that a restore gives back exactly what was there. Each copy has its image's size; only the
// tiles the rectangle reaches are filled in.
struct TTransformKeep {
    int32_t layerId = -1;
    TRect rect;      // layer-image coordinates
    TRect maskRect;  // mask-image coordinates
    std::unique_ptr<CImageTile64> image64;
    std::unique_ptr<CImageTile32> image32;  // also a pen layer's
    std::unique_ptr<CImageTile8> image8;
    std::unique_ptr<CImageTile1> image1;
    std::unique_ptr<CImageTile16> mask;
};

struct TTransformEntry {
    int layerIndex = -1;  // list position at capture
    int32_t layerId = -1;
    TTransformKeep keep;
    std::vector<TTransformKeep> folderKeeps;
    // The source rectangle's size; pixel (0, 0) is the rectangle's top-left. For a folder,
    // work32 is the folder's composited look.
    std::unique_ptr<CImageTile64> work64;
    std::unique_ptr<CImageTile32> work32;
    std::unique_ptr<CImageTile8> work8;
    std::unique_ptr<CImageTile1> work1;
    std::unique_ptr<CImageTile16> workMask;
    // Level 0 is the work copy of the same depth.
    std::unique_ptr<CImageTileMip64> mip64;
    std::unique_ptr<CImageTileMip32> mip32;
    std::unique_ptr<CImageTileMip8> mip8;
    std::unique_ptr<CImageTileMip1> mip1;
    std::unique_ptr<CImageTileMip16> mipMask;
};

}  // namespace neet
