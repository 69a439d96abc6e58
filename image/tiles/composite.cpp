// Row compositors: the pairs of tiled or plain source and tiled destination, each a call of the
// shared tile walk (tiled sources) or row walk (plain ones).
#include "image/tiles/composite.h"

#include "image/tiles/masked_blit.h"
#include "image/tiles/masked_rows_internal.h"
#include "image/tiles/tile_walk_internal.h"

namespace neet {

using masked_rows::PlainToTiled;
using masked_rows::TiledToTiled;

// --- The public pairs of source and destination: thin wrappers of the one walk ----------------

bool Composite(TPaintContext1& ctx, CImageTile<CImage1, 128>& dst, int dstX, int dstY,
               const CImageTile<CImage1, 128>& src, int srcX, int srcY, int width, int height,
               const TCompositeMaskList* masks) {
    return TiledToTiled(ctx, dst, dstX, dstY, src, srcX, srcY, width, height, masks);
}

bool Composite(TPaintContext8& ctx, CImageTile<CImage8, 128>& dst, int dstX, int dstY,
               const CImageTile<CImage8, 128>& src, int srcX, int srcY, int width, int height,
               const TCompositeMaskList* masks) {
    return TiledToTiled(ctx, dst, dstX, dstY, src, srcX, srcY, width, height, masks);
}

bool Composite(TPaintContext16& ctx, CImageTile<CImage16, 128>& dst, int dstX, int dstY,
               const CImageTile<CImage16, 128>& src, int srcX, int srcY, int width, int height,
               const TCompositeMaskList* masks) {
    return TiledToTiled(ctx, dst, dstX, dstY, src, srcX, srcY, width, height, masks);
}

bool Composite(TPaintContext32& ctx, CImageTile<CImage32, 128>& dst, int dstX, int dstY,
               const CImageTile<CImage32, 128>& src, int srcX, int srcY, int width, int height,
               const TCompositeMaskList* masks) {
    return TiledToTiled(ctx, dst, dstX, dstY, src, srcX, srcY, width, height, masks);
}

bool Composite(TPaintContext64& ctx, CImageTile<CImage64, 128>& dst, int dstX, int dstY,
               const CImageTile<CImage64, 128>& src, int srcX, int srcY, int width, int height,
               const TCompositeMaskList* masks) {
    return TiledToTiled(ctx, dst, dstX, dstY, src, srcX, srcY, width, height, masks);
}

bool CompositeFrom8(TPaintContext1& ctx, CImageTile<CImage1, 128>& dst, int dstX, int dstY,
                    const CImageTile<CImage8, 128>& src, int srcX, int srcY, int width, int height,
                    const TCompositeMaskList* masks) {
    return TiledToTiled(ctx, dst, dstX, dstY, src, srcX, srcY, width, height, masks);
}

bool CompositeFrom8(TPaintContext16& ctx, CImageTile<CImage16, 128>& dst, int dstX, int dstY,
                    const CImageTile<CImage8, 128>& src, int srcX, int srcY, int width, int height,
                    const TCompositeMaskList* masks) {
    return TiledToTiled(ctx, dst, dstX, dstY, src, srcX, srcY, width, height, masks);
}

bool CompositeFrom8(TPaintContext32& ctx, CImageTile<CImage32, 128>& dst, int dstX, int dstY,
                    const CImageTile<CImage8, 128>& src, int srcX, int srcY, int width, int height,
                    const TCompositeMaskList* masks) {
    return TiledToTiled(ctx, dst, dstX, dstY, src, srcX, srcY, width, height, masks);
}

bool CompositeFrom8(TPaintContext64& ctx, CImageTile<CImage64, 128>& dst, int dstX, int dstY,
                    const CImageTile<CImage8, 128>& src, int srcX, int srcY, int width, int height,
                    const TCompositeMaskList* masks) {
    return TiledToTiled(ctx, dst, dstX, dstY, src, srcX, srcY, width, height, masks);
}

bool CompositeFrom1(TPaintContext32& ctx, CImageTile<CImage32, 128>& dst, int dstX, int dstY,
                    const CImageTile<CImage1, 128>& src, int srcX, int srcY, int width, int height,
                    const TCompositeMaskList* masks) {
    return TiledToTiled(ctx, dst, dstX, dstY, src, srcX, srcY, width, height, masks);
}

bool CompositeFrom32(TPaintContext1& ctx, CImageTile<CImage1, 128>& dst, int dstX, int dstY,
                     const CImageTile<CImage32, 128>& src, int srcX, int srcY, int width,
                     int height, const TCompositeMaskList* masks) {
    return TiledToTiled(ctx, dst, dstX, dstY, src, srcX, srcY, width, height, masks);
}

bool CompositeFrom32(TPaintContext8& ctx, CImageTile<CImage8, 128>& dst, int dstX, int dstY,
                     const CImageTile<CImage32, 128>& src, int srcX, int srcY, int width,
                     int height, const TCompositeMaskList* masks) {
    return TiledToTiled(ctx, dst, dstX, dstY, src, srcX, srcY, width, height, masks);
}

bool CompositeFrom32(TPaintContext64& ctx, CImageTile<CImage64, 128>& dst, int dstX, int dstY,
                     const CImageTile<CImage32, 128>& src, int srcX, int srcY, int width,
                     int height, const TCompositeMaskList* masks) {
    return TiledToTiled(ctx, dst, dstX, dstY, src, srcX, srcY, width, height, masks);
}

bool BltImage(TPaintContext1& ctx, CImageTile<CImage1, 128>& dst, int dstX, int dstY,
              const CImage1& src, int srcX, int srcY, int width, int height) {
    return PlainToTiled(ctx, dst, dstX, dstY, src, srcX, srcY, width, height);
}

bool BltImage(TPaintContext8& ctx, CImageTile<CImage8, 128>& dst, int dstX, int dstY,
              const CImage8& src, int srcX, int srcY, int width, int height) {
    return PlainToTiled(ctx, dst, dstX, dstY, src, srcX, srcY, width, height);
}

bool CopyRectMasked64(CImageTile<CImage64, 128>& dst, const CImageTile<CImage32, 128>& src,
                      const TRect& rect, const TCompositeMaskList* masks) {
    TPaintContext64 ctx;
    InitPaintContext64ForSlot(ctx, kOpReplace, -1);
    return CompositeFrom32(ctx, dst, rect.x, rect.y, src, rect.x, rect.y, rect.w, rect.h, masks);
}

}  // namespace neet
