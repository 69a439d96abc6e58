// Restoring a stroke's target from its backup: the exact-rectangle copies between tiled images of
// one depth that every composite starts with, and the plain copies of 1- and 8-bit images.
#pragma once

#include "base/geometry/rect.h"
#include "image/plain/image.h"
#include "image/tiles/tile_image.h"

namespace neet {

// Copies source's pixels over rect (clipped to the images) into destination, tile by tile; a
// whole tile whose source tile is unallocated becomes that fill without pixels. Nothing when the
// sizes differ. Every touched destination tile's counter moves; a tile that cannot be had is
// skipped. False when the sizes differ, nothing is left after clipping or a tile was skipped.
bool SyncRect(CImageTile<CImage1, 128>& destination, const CImageTile<CImage1, 128>& source,
              const TRect& rect);
bool SyncRect(CImageTile<CImage8, 128>& destination, const CImageTile<CImage8, 128>& source,
              const TRect& rect);
bool SyncRect(CImageTile<CImage16, 128>& destination, const CImageTile<CImage16, 128>& source,
              const TRect& rect);
bool SyncRect(CImageTile<CImage32, 128>& destination, const CImageTile<CImage32, 128>& source,
              const TRect& rect);
bool SyncRect(CImageTile<CImage64, 128>& destination, const CImageTile<CImage64, 128>& source,
              const TRect& rect);

// rect of source copied to the same place of destination with the plain copy operation.
bool CopyTiledImage1(CImageTile<CImage1, 128>& destination, const CImageTile<CImage1, 128>& source,
                     const TRect& rect);
bool CopyTiledImage8(CImageTile<CImage8, 128>& destination, const CImageTile<CImage8, 128>& source,
                     const TRect& rect);

}  // namespace neet
