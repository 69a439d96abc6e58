// Image-to-tile blits on the shared row walk.
#include "image/tiles/image_blit.h"

#include "image/spans/paint_init.h"
#include "image/tiles/masked_rows_internal.h"

namespace neet {

// Hands a block to the shared row walk; the whole-image forms run it over the full source with a
// local replace context, one also giving back the dirty rectangle.
bool BltToTiles(TPaintContext32& ctx, CImageTile<CImage32, 128>& dst, int dstX, int dstY,
                const CImage32& src, int srcX, int srcY, int width, int height) {
    return masked_rows::PlainToTiled(ctx, dst, dstX, dstY, src, srcX, srcY, width, height);
}

bool BltImageToTiles(CImageTile<CImage32, 128>& dst, int x, int y, const CImage32& src,
                     TRect& dirty) {
    TPaintContext32 ctx;
    InitPaintContext32(ctx, kOpReplace);
    const bool ok = BltToTiles(ctx, dst, x, y, src, 0, 0, src.width, src.height);
    // Set even when ok is false: a tile that could not be had skips its rows, but the others are
    // already written.
    dirty = ctx.dirty;
    return ok;
}

bool BltImageToTiles(CImageTile<CImage32, 128>& dst, int x, int y, const CImage32& src) {
    TRect dirty;
    return BltImageToTiles(dst, x, y, src, dirty);
}

}  // namespace neet
