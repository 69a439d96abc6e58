// The flat 32-bit blits: pairs of row ends around the shared row walk.
#include "image/tiles/composite_pairs.h"

#include "image/tiles/masked_rows_internal.h"

namespace neet {

// Wraps the two images in a source and a destination adapter, which the row walk works through,
// and returns the walk's result. The whole-image form passes the source's full size from (0, 0),
// so the same-image refusal covers it too.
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

}  // namespace neet
