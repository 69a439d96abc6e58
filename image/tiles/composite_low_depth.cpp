// Whole tiled images copied into plain ones through the tiled-to-plain blitter.
#include "image/tiles/composite_low_depth.h"

#include "image/spans/paint_init.h"
#include "image/tiles/masked_blit.h"

namespace neet {

// Each wrapper fills a paint context of its own on the stack, set to replace, and passes it to the
// blitter with the whole source, so no context is shared between calls.
bool CopyTileToImage16(CImage16& dst, int dx, int dy, const CImageTile<CImage16, 128>& src,
                       const TCompositeMaskList* masks) {
    TPaintContext16 ctx;
    InitPaintContext16(ctx);
    // The 16-bit initializer takes no operation, unlike the 1- and 64-bit ones, so replace is set
    // here, before the blit uses the context.
    ctx.op = kOpReplace;
    return BltTiledToImage(ctx, dst, dx, dy, src, 0, 0, src.width, src.height, masks);
}

bool CopyTileToImage1(CImage1& dst, int dx, int dy, const CImageTile<CImage1, 128>& src,
                      const TCompositeMaskList* masks) {
    TPaintContext1 ctx;
    InitPaintContext8From1(ctx, kOpReplace);
    return BltTiledToImage(ctx, dst, dx, dy, src, 0, 0, src.width, src.height, masks);
}

bool CopyTileToImage64(CImage64& dst, int dx, int dy, const CImageTile<CImage64, 128>& src,
                       const TCompositeMaskList* masks) {
    TPaintContext64 ctx;
    InitPaintContext64ForSlot(ctx, kOpReplace, -1);
    return BltTiledWhole(ctx, dst, dx, dy, src, masks);
}

}  // namespace neet
