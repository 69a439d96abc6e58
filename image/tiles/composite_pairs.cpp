// The further depth pairs and the flat 32-bit blits: calls of the shared tile walk, and pairs of
// row ends around the shared row walk.
#include "image/tiles/composite_pairs.h"

#include "image/tiles/masked_rows_internal.h"
#include "image/tiles/tile_walk_internal.h"

namespace neet {

using masked_rows::TiledToPlain;
using masked_rows::TiledToTiled;

bool CompositeFrom1(TPaintContext64& ctx, CImageTile<CImage64, 128>& dst, int dstX, int dstY,
                    const CImageTile<CImage1, 128>& src, int srcX, int srcY, int width, int height,
                    const TCompositeMaskList* masks) {
    return TiledToTiled(ctx, dst, dstX, dstY, src, srcX, srcY, width, height, masks);
}

bool CompositeFrom64(TPaintContext8& ctx, CImageTile<CImage8, 128>& dst, int dstX, int dstY,
                     const CImageTile<CImage64, 128>& src, int srcX, int srcY, int width,
                     int height, const TCompositeMaskList* masks) {
    return TiledToTiled(ctx, dst, dstX, dstY, src, srcX, srcY, width, height, masks);
}

bool CompositeFrom64(TPaintContext16& ctx, CImageTile<CImage16, 128>& dst, int dstX, int dstY,
                     const CImageTile<CImage64, 128>& src, int srcX, int srcY, int width,
                     int height, const TCompositeMaskList* masks) {
    return TiledToTiled(ctx, dst, dstX, dstY, src, srcX, srcY, width, height, masks);
}

bool CompositeFrom64(TPaintContext32& ctx, CImageTile<CImage32, 128>& dst, int dstX, int dstY,
                     const CImageTile<CImage64, 128>& src, int srcX, int srcY, int width,
                     int height, const TCompositeMaskList* masks) {
    return TiledToTiled(ctx, dst, dstX, dstY, src, srcX, srcY, width, height, masks);
}

bool BltImageRect(TPaintContext32& ctx, CImage32& dst, int dstX, int dstY, const CImage32& src,
                  int srcX, int srcY, int width, int height) {
    if (&dst == &src) return false;
    masked_rows::TPlainSource<CImage32> from{src};
    masked_rows::TPlainDest<CImage32> to{dst};
    return masked_rows::WalkRows<CImage32, CImage32>(ctx, to, from, dstX, dstY, srcX, srcY, width,
                                                     height, false, nullptr);
}

bool BltImageWhole(TPaintContext32& ctx, CImage32& dst, int dstX, int dstY, const CImage32& src) {
    return BltImageRect(ctx, dst, dstX, dstY, src, 0, 0, src.width, src.height);
}

bool BltTiledToImage(TPaintContext32& ctx, CImage32& dst, int dstX, int dstY,
                     const CImageTile<CImage32, 128>& src, int srcX, int srcY, int width,
                     int height, const TCompositeMaskList* masks) {
    return TiledToPlain(ctx, dst, dstX, dstY, src, srcX, srcY, width, height, masks);
}

bool BltTiledWhole(TPaintContext32& ctx, CImage32& dst, int dstX, int dstY,
                   const CImageTile<CImage32, 128>& src, const TCompositeMaskList* masks) {
    return BltTiledToImage(ctx, dst, dstX, dstY, src, 0, 0, src.width, src.height, masks);
}

}  // namespace neet
