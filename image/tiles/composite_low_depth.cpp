// Low-depth compositors into plain images: pairs of row ends around the shared row walk.
#include "image/tiles/composite_low_depth.h"

#include "image/spans/paint_init.h"
#include "image/tiles/masked_blit.h"
#include "image/tiles/masked_rows_internal.h"

namespace neet {

using masked_rows::TiledToPlain;

bool CompositeTileToImage16(TPaintContext16& ctx, CImage16& dst, int dstX, int dstY,
                            const CImageTile<CImage16, 128>& src, int srcX, int srcY, int width,
                            int height, const TCompositeMaskList* masks) {
    return TiledToPlain(ctx, dst, dstX, dstY, src, srcX, srcY, width, height, masks);
}

bool CompositeTileToImage1(TPaintContext1& ctx, CImage1& dst, int dstX, int dstY,
                           const CImageTile<CImage1, 128>& src, int srcX, int srcY, int width,
                           int height, const TCompositeMaskList* masks) {
    return TiledToPlain(ctx, dst, dstX, dstY, src, srcX, srcY, width, height, masks);
}

bool CopyTileToImage16(CImage16& dst, int dx, int dy, const CImageTile<CImage16, 128>& src,
                       const TCompositeMaskList* masks) {
    TPaintContext16 ctx;
    InitPaintContext16(ctx);
    ctx.op = kOpReplace;
    return CompositeTileToImage16(ctx, dst, dx, dy, src, 0, 0, src.width, src.height, masks);
}

bool CopyTileToImage1(CImage1& dst, int dx, int dy, const CImageTile<CImage1, 128>& src,
                      const TCompositeMaskList* masks) {
    TPaintContext1 ctx;
    InitPaintContext8From1(ctx, kOpReplace);
    return CompositeTileToImage1(ctx, dst, dx, dy, src, 0, 0, src.width, src.height, masks);
}

bool CopyTileToImage64(CImage64& dst, int dx, int dy, const CImageTile<CImage64, 128>& src,
                       const TCompositeMaskList* masks) {
    TPaintContext64 ctx;
    InitPaintContext64ForSlot(ctx, kOpReplace, -1);
    return BltTiled64ToImage64Whole(ctx, dst, dx, dy, src, masks);
}

}  // namespace neet
