// Compositing of tiled 16- and 1-bit images into plain ones, and the wrappers that copy a whole
// tiled image into a plain image at an offset (the tiled pairs, masks baked into layers among
// them, are composite.h's).
#pragma once

#include "image/plain/image.h"
#include "image/spans/paint.h"
#include "image/tiles/composite.h"
#include "image/tiles/tile_image.h"

namespace neet {

// (context, destination, dstX, dstY, source, srcX, srcY, width, height, masks), with the rules of
// the row compositors of composite.h: the context's slot names both images' row buffers, its
// operation the span of 16-bit coverage (or 1-bit) rows; rows without source content are passed
// over when the operation leaves the destination alone under zero coverage; every mask reduces
// the source coverage c by m as c - m x c / 65535 (bits are cleared from m = 0x8000 on). False
// when nothing is left after clipping, a row buffer of the slot cannot be had, or a destination
// tile could not be had (the other rows are written).

// Plain destinations, written in place.
bool CompositeTileToImage16(TPaintContext16& ctx, CImage16& dst, int dstX, int dstY,
                            const CImageTile<CImage16, 128>& src, int srcX, int srcY, int width,
                            int height, const TCompositeMaskList* masks = nullptr);
bool CompositeTileToImage1(TPaintContext1& ctx, CImage1& dst, int dstX, int dstY,
                           const CImageTile<CImage1, 128>& src, int srcX, int srcY, int width,
                           int height, const TCompositeMaskList* masks = nullptr);

// The whole source replacing the destination's pixels from (dx, dy) on; a negative offset crops
// the source's top-left away (-10, -20 puts source pixel (10, 20) at (0, 0)).
bool CopyTileToImage16(CImage16& dst, int dx, int dy, const CImageTile<CImage16, 128>& src,
                       const TCompositeMaskList* masks = nullptr);
bool CopyTileToImage1(CImage1& dst, int dx, int dy, const CImageTile<CImage1, 128>& src,
                      const TCompositeMaskList* masks = nullptr);
bool CopyTileToImage64(CImage64& dst, int dx, int dy, const CImageTile<CImage64, 128>& src,
                       const TCompositeMaskList* masks = nullptr);

}  // namespace neet
