// The transform's two composites of the selection's 8-bit coverage onto an image of any depth:
// erasing the covered part (what a cut takes) or keeping only it (what floats in the box).
#pragma once

#include "image/spans/paint_init.h"
#include "image/tiles/composite.h"
#include "image/tiles/tile_image.h"

namespace neet {

// Erase (keep false) or keep only (keep true) the covered part.
inline bool Cover(CImageTile64& d, int dx, int dy, const CImageTile8& c, int sx, int sy, int w,
                  int h, bool keep) {
    TPaintContext64 ctx;
    InitPaintContext64(ctx);
    ctx.op = keep ? kOpEraseOutside : kOpErase;
    return Composite(ctx, d, dx, dy, c, sx, sy, w, h);
}
inline bool Cover(CImageTile32& d, int dx, int dy, const CImageTile8& c, int sx, int sy, int w,
                  int h, bool keep) {
    TPaintContext32 ctx;
    InitPaintContext32(ctx, keep ? kOpEraseOutside : kOpErase);
    return Composite(ctx, d, dx, dy, c, sx, sy, w, h);
}
inline bool Cover(CImageTile16& d, int dx, int dy, const CImageTile8& c, int sx, int sy, int w,
                  int h, bool keep) {
    TPaintContext16 ctx;
    InitPaintContext16(ctx);
    ctx.op = keep ? kOpCut : kOpSubKeepAlpha;
    return Composite(ctx, d, dx, dy, c, sx, sy, w, h);
}
inline bool Cover(CImageTile8& d, int dx, int dy, const CImageTile8& c, int sx, int sy, int w,
                  int h, bool keep) {
    TPaintContext8 ctx;
    InitPaintContext8(ctx, keep ? kOpCut : kOpSubKeepAlpha);
    return Composite(ctx, d, dx, dy, c, sx, sy, w, h);
}
inline bool Cover(CImageTile1& d, int dx, int dy, const CImageTile8& c, int sx, int sy, int w,
                  int h, bool keep) {
    TPaintContext1 ctx;
    InitPaintContext8From1(ctx, keep ? kOpCut : kOpSubKeepAlpha);
    return Composite(ctx, d, dx, dy, c, sx, sy, w, h);
}

}  // namespace neet
