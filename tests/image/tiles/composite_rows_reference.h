// The row walk the tiled-onto-tiled compositors took before they walked by tiles: every row read
// into and written back from the row buffers of the context's slot. The tests hold the tile walk
// to its pixels, tiles, counters, rectangle and results.
#pragma once

#include "image/tiles/masked_rows_internal.h"

namespace neet {
namespace test {

template <class DstImage, class SrcImage, class Ctx>
bool CompositeByRows(Ctx& ctx, CImageTile<DstImage, 128>& dst, int dstX, int dstY,
                     const CImageTile<SrcImage, 128>& src, int srcX, int srcY, int width,
                     int height, const TCompositeMaskList* masks = nullptr) {
    if (static_cast<const void*>(&dst) == static_cast<const void*>(&src)) return false;
    masked_rows::TTiledSource<SrcImage> from(src, ctx.slot);
    masked_rows::TTiledDest<DstImage> to(dst, ctx.slot);
    return masked_rows::WalkRows<DstImage, SrcImage>(ctx, to, from, dstX, dstY, srcX, srcY, width,
                                                     height, MaySkipEmptySourceRows(ctx, src),
                                                     masks);
}

}  // namespace test
}  // namespace neet
