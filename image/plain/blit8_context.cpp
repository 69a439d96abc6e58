// Blits of 8-bit images through an 8-bit paint context.
#include "image/plain/blit8_context.h"

#include "image/plain/blit.h"
#include "image/plain/image.h"
#include "image/spans/paint.h"

namespace neet {

bool BlitImage8(TPaintContext8& ctx, CImage8& dst, int dstX, int dstY, const CImage8& src, int srcX,
                int srcY, int width, int height) {
    BltRect b(srcX, srcY, width, height, dstX, dstY);
    if (!ClipBlt(src.width, src.height, dst.width, dst.height, b)) return false;
    const TPaintContext8::SpanCoverage8 fn = ctx.GetSpanFuncCoverage8();
    for (int i = 0; i < b.height; ++i) {
        const int y = b.dstY + i;
        uint8_t* d = dst.RowPtr(y);
        const uint8_t* s = src.RowPtr(b.srcY + i);
        if (!d || !s) continue;
        ctx.x = b.dstX;
        ctx.y = y;
        RunSpanCoverage8(ctx, fn, s, b.srcX, d, b.dstX, b.width);
        // Two past the last pixel, as the tiled compositors grow it.
        ctx.dirty.AddPoint(b.dstX, y);
        ctx.dirty.AddPoint(b.dstX + b.width + 1, y);
    }
    return true;
}

}  // namespace neet
