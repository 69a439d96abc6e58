// Row compositors of the depth pairs composite.h lacks: 1-bit coverage into 64-bit images and
// 64-bit images into 8-bit and 32-bit ones (the stroke engine's loads and write-backs of its
// colour work image), and the blits of flat and tiled 32-bit images into flat 32-bit images that
// previews and thumbnails draw with.
#pragma once

#include "image/plain/image.h"
#include "image/spans/paint.h"
#include "image/tiles/composite.h"
#include "image/tiles/tile_image.h"

namespace neet {

// (context, destination, dstX, dstY, source, srcX, srcY, width, height, masks) with the rules of
// the row compositors of composite.h: clipped to both images, the context's slot names both
// images' row buffers, its x and y are set before each row and its dirty rectangle grows over each
// row written to two pixels past the row's end; masks reduce the source as they do there. False
// when nothing is left after clipping, source and destination are one image, a row buffer of the
// slot cannot be had, or a destination tile could not be had (the other rows are written).

// 1-bit source: the context's colour composited where a bit is set (operation 0 and the layer
// codes blend it normally).
bool CompositeFrom1(TPaintContext64& ctx, CImageTile<CImage64, 128>& dst, int dstX, int dstY,
                    const CImageTile<CImage1, 128>& src, int srcX, int srcY, int width, int height,
                    const TCompositeMaskList* masks = nullptr);
// 64-bit source. Onto 8 bits operation 0 gives the ink of each pixel (its alpha times 65535 less
// its luma, high byte); onto 16 bits the same in full, and operation 28 mixes the value toward
// that darkness by the opacity times the source alpha; onto 32 bits the high byte of each
// channel.
bool CompositeFrom64(TPaintContext8& ctx, CImageTile<CImage8, 128>& dst, int dstX, int dstY,
                     const CImageTile<CImage64, 128>& src, int srcX, int srcY, int width,
                     int height, const TCompositeMaskList* masks = nullptr);
bool CompositeFrom64(TPaintContext16& ctx, CImageTile<CImage16, 128>& dst, int dstX, int dstY,
                     const CImageTile<CImage64, 128>& src, int srcX, int srcY, int width,
                     int height, const TCompositeMaskList* masks = nullptr);
bool CompositeFrom64(TPaintContext32& ctx, CImageTile<CImage32, 128>& dst, int dstX, int dstY,
                     const CImageTile<CImage64, 128>& src, int srcX, int srcY, int width,
                     int height, const TCompositeMaskList* masks = nullptr);

// --- Into flat 32-bit images ------------------------------------------------------------------
// The same walk with the destination written in place. A flat source is never passed over and
// takes no masks; one image as both source and destination is refused, as its rows would be read
// after they were written.
bool BltImageRect(TPaintContext32& ctx, CImage32& dst, int dstX, int dstY, const CImage32& src,
                  int srcX, int srcY, int width, int height);
bool BltImageWhole(TPaintContext32& ctx, CImage32& dst, int dstX, int dstY, const CImage32& src);
bool BltTiledToImage(TPaintContext32& ctx, CImage32& dst, int dstX, int dstY,
                     const CImageTile<CImage32, 128>& src, int srcX, int srcY, int width,
                     int height, const TCompositeMaskList* masks = nullptr);
bool BltTiledWhole(TPaintContext32& ctx, CImage32& dst, int dstX, int dstY,
                   const CImageTile<CImage32, 128>& src, const TCompositeMaskList* masks = nullptr);

}  // namespace neet
