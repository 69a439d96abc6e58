// Compositing of tiled 16- and 1-bit images into plain ones, and the wrappers that copy a whole
// tiled image into a plain image at an offset (the tiled pairs, masks baked into layers among
// them, are composite.h's).
#pragma once

#include "image/plain/image.h"
#include "image/spans/paint.h"
#include "image/tiles/composite.h"
#include "image/tiles/masked_blit.h"
#include "image/tiles/tile_image.h"

namespace neet {

// Tiled 16- and 1-bit images composited into plain ones of their depth: masked_blit.h's
// BltTiledToImage.

// The whole source replacing the destination's pixels from (dx, dy) on; a negative offset crops
// the source's top-left away (-10, -20 puts source pixel (10, 20) at (0, 0)).
bool CopyTileToImage16(CImage16& dst, int dx, int dy, const CImageTile<CImage16, 128>& src,
                       const TCompositeMaskList* masks = nullptr);
bool CopyTileToImage1(CImage1& dst, int dx, int dy, const CImageTile<CImage1, 128>& src,
                      const TCompositeMaskList* masks = nullptr);
bool CopyTileToImage64(CImage64& dst, int dx, int dy, const CImageTile<CImage64, 128>& src,
                       const TCompositeMaskList* masks = nullptr);

}  // namespace neet
