// Tile-to-tile compositing: the row compositors that put a tiled (or plain) source onto a tiled
// destination through a paint context and an optional list of masks, and the tile-aligned
// compositors of 32- and 64-bit layers onto layers of their depth (those of work images are in
// composite_aligned.h).
#pragma once

#include <cstdint>
#include <vector>

#include "base/geometry/rect.h"
#include "image/plain/image.h"
#include "image/spans/paint.h"
#include "image/tiles/composite_aligned.h"
#include "image/tiles/tile_image.h"

namespace neet {

// One mask of a compositing mask list: source pixel (x, y) is governed by mask pixel
// (x + dx, y + dy). An entry without a mask is ignored.
struct TCompositeMask {
    const CImageTile<CImage16, 128>* mask = nullptr;
    int32_t dx = 0;
    int32_t dy = 0;
};

// Applied in order, so the effects of several masks multiply. Null or empty: no mask.
using TCompositeMaskList = std::vector<TCompositeMask>;

// --- Row compositors ---------------------------------------------------------------------------
// (context, destination, dstX, dstY, source, srcX, srcY, width, height, masks). One template
// walks every pair, a destination tile at a time, blending in the tile's own rows at any offset,
// mask list and clip. They ask for the context's row-buffer slot of both images, write the span
// position before every span (at the end it is the last row written, from dstX) and grow the
// context's rectangle over every row written. False
// when the clipped rectangle is empty, source and destination are the same image, a row buffer
// cannot be had (a slot that no worker has, below -1 or from kRowBufferSlots on, has none), or a
// destination tile the rows reach could not be had (the other rows are still written; row jobs
// running at once on one destination may each report a tile any of them missed); true otherwise,
// also when every row was skipped.

// Every pair of tiled images is one template, instantiated for these pairs (source onto
// destination; another pair does not link):
// - one depth onto itself, at every depth;
// - 8-bit coverage onto 1, 16, 32 and 64 bits;
// - 1-bit: the context's colour through the bits, onto 32 and 64 bits;
// - 16-bit coverage onto 1, 32 and 64 bits: layers baking their mask, 1-bit with operation 7
//   (clears bits from coverage 0x8000 on), 32- and 64-bit with operation 54 (alpha lowered in
//   proportion to the coverage); every mask reduces the source coverage c by m as
//   c - m x c / 65535 (bits are cleared from m = 0x8000 on);
// - 32-bit pixels onto 1, 8 and 64 bits;
// - 64-bit pixels onto 8, 16 and 32 bits: onto 8 bits operation 0 gives the ink of each pixel (its
//   alpha times 65535 less its luma, high byte); onto 16 bits the same in full, and operation 28
//   mixes the value toward that darkness by the opacity times the source alpha; onto 32 bits the
//   high byte of each channel.
template <class D, class S>
bool Composite(typename TTileTraits<D>::Context& ctx, CImageTile<D, 128>& dst, int dstX, int dstY,
               const CImageTile<S, 128>& src, int srcX, int srcY, int width, int height,
               const TCompositeMaskList* masks = nullptr);

// Plain-image sources: rows are read in place, every row counts as having content.
// Instantiated for 1, 8 and 64 bits onto their own depth, and 32-bit pixels onto 8-bit coverage.
template <class D, class S>
bool BltImage(typename TTileTraits<D>::Context& ctx, CImageTile<D, 128>& dst, int dstX, int dstY,
              const S& src, int srcX, int srcY, int width, int height);

// Copies rect of a 32-bit image into the same place of a 64-bit one, through the masks.
bool CopyRectMasked64(CImageTile<CImage64, 128>& dst, const CImageTile<CImage32, 128>& src,
                      const TRect& rect, const TCompositeMaskList* masks);

// --- Tile-aligned compositing of image layers -------------------------------------------------
// Source pixel (x, y) onto destination pixel (x + dx, y + dy) of an image of the same depth, for
// rect in source coordinates, without masks: the pixels, allocated tiles, change counters and
// dirty rectangle of Composite(ctx, dst, rect.x + dx, rect.y + dy, src, rect.x, rect.y, rect.w,
// rect.h) by the same tile walk, with the rectangle in source coordinates and without asking for
// the context's row buffers, so its slot is not used. False, with nothing done, unless dx and dy
// are multiples of 128, or
// when nothing is left after clipping or source and destination are one image; false also when a
// destination tile could not be had (the other rows are written). The parallel form runs one job
// per destination tile, each on its own copy of the context, and grows the context's dirty
// rectangle on the calling thread.

bool CompositeImageTiles(TPaintContext32& ctx, CImageTile<CImage32, 128>& dst, int dx, int dy,
                         const CImageTile<CImage32, 128>& src, const TRect& rect);
bool CompositeImageTiles(TPaintContext64& ctx, CImageTile<CImage64, 128>& dst, int dx, int dy,
                         const CImageTile<CImage64, 128>& src, const TRect& rect);
bool CompositeImageTilesParallel(TPaintContext32& ctx, CImageTile<CImage32, 128>& dst, int dx,
                                 int dy, const CImageTile<CImage32, 128>& src, const TRect& rect);
bool CompositeImageTilesParallel(TPaintContext64& ctx, CImageTile<CImage64, 128>& dst, int dx,
                                 int dy, const CImageTile<CImage64, 128>& src, const TRect& rect);

}  // namespace neet
