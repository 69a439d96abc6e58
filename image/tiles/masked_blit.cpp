// Masked blitters: the pairs of row ends around the shared row walk.
#include "image/tiles/masked_blit.h"

#include <new>

#include "image/spans/paint_init.h"
#include "image/tiles/masked_rows_internal.h"

namespace neet {

using masked_rows::TiledToPlain;

// Copies rectangles between images by pairing a source end with a destination end and handing both
// to the shared row walk. Tiled sources take their row buffer from the context's slot, may pass
// over empty rows and can be masked; the plain 64-bit blits need no buffer and read rows in place.
// The context must therefore be initialised, slot included, before a blit, which then updates its
// position and dirty rectangle. Template bodies stay here, so a new image pair needs its own
// instantiation line below.
template <class D, class S>
bool BltTiledToImage(typename TTileTraits<D>::Context& ctx, D& dst, int x, int y,
                     const CImageTile<S, 128>& src, int srcX, int srcY, int width, int height,
                     const TCompositeMaskList* masks) {
    return TiledToPlain(ctx, dst, x, y, src, srcX, srcY, width, height, masks);
}

// (destination, source)
#define NEET_BLIT_PAIR(D, S)                                                           \
    template bool BltTiledToImage<D, S>(TTileTraits<D>::Context&, D&, int, int,        \
                                        const CImageTile<S, 128>&, int, int, int, int, \
                                        const TCompositeMaskList*)
NEET_BLIT_PAIR(CImage1, CImage1);
NEET_BLIT_PAIR(CImage32, CImage1);
NEET_BLIT_PAIR(CImage64, CImage1);
NEET_BLIT_PAIR(CImage8, CImage8);
NEET_BLIT_PAIR(CImage32, CImage8);
NEET_BLIT_PAIR(CImage64, CImage8);
NEET_BLIT_PAIR(CImage16, CImage16);
NEET_BLIT_PAIR(CImage32, CImage32);
NEET_BLIT_PAIR(CImage64, CImage32);
NEET_BLIT_PAIR(CImage32, CImage64);
NEET_BLIT_PAIR(CImage64, CImage64);
#undef NEET_BLIT_PAIR

bool BltImage64ToImage64(TPaintContext64& ctx, CImage64& dst, int x, int y, const CImage64& src,
                         int srcX, int srcY, int width, int height) {
    // One image as both ends would read rows it has already written.
    if (&dst == &src) return false;
    // Plain ends acquire no buffer and are always sound, so from here false means only that
    // clipping left nothing.
    masked_rows::TPlainSource<CImage64> from{src};
    masked_rows::TPlainDest<CImage64> to{dst};
    return masked_rows::WalkRows<CImage64, CImage64>(ctx, to, from, x, y, srcX, srcY, width, height,
                                                     false, nullptr);
}

// Parts outside dst are clipped: a source 100 wide at x = -20 puts its columns 20..99 at 0..79 of
// a wide enough dst.
bool BltImage64ToImage64Whole(TPaintContext64& ctx, CImage64& dst, int x, int y,
                              const CImage64& src) {
    return BltImage64ToImage64(ctx, dst, x, y, src, 0, 0, src.width, src.height);
}

TPaintContext32& InitPaintContext32ForSlot(TPaintContext32& ctx, PaintOp op, int slot) {
    InitPaintContext32(ctx, op);
    ctx.slot = slot;
    return ctx;
}

TPaintContext64& InitPaintContext64ForSlot(TPaintContext64& ctx, PaintOp op, int slot) {
    // Must come before the operation and slot are set, since it overwrites the whole context,
    // including any dirty rectangle from earlier use.
    ctx = TPaintContext64();
    ctx.op = op;
    ctx.slot = slot;
    return ctx;
}

TPaintContext32& InitReplaceContext32ForSlot(TPaintContext32& ctx, int slot) {
    return InitPaintContext32ForSlot(ctx, kOpReplace, slot);
}

bool CopyTiledFromImage64(CImageTile<CImage64, 128>& dst, const CImage64& image) {
    if (!dst.Resize(image.width, image.height)) return false;
    // An empty image is already fully copied; the blit would clip to nothing and report false.
    if (image.width <= 0 || image.height <= 0) return true;
    TPaintContext64 ctx;
    InitPaintContext64ForSlot(ctx, kOpReplace, 0);
    return BltImage(ctx, dst, 0, 0, image, 0, 0, image.width, image.height);
}

std::unique_ptr<CImageTile<CImage64, 128>> TiledCopyOfImage64(const CImage64& image) {
    std::unique_ptr<CImageTile<CImage64, 128>> copy(new (std::nothrow) CImageTile<CImage64, 128>);
    // On failure the unique_ptr frees the partly filled copy, so callers never see one.
    if (!copy || !CopyTiledFromImage64(*copy, image)) return nullptr;
    return copy;
}

}  // namespace neet
