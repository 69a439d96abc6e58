// Blits of coverage and 64-bit images through a paint context.
#include "image/plain/blit8_context.h"

#include "image/plain/blit.h"
#include "image/plain/image.h"
#include "image/spans/paint.h"

namespace neet {

namespace {

// The destination row as the context's pixels.
inline uint8_t* SpanRow(CImage8& img, int y) {
    return img.RowPtr(y);
}
inline TPixel32* SpanRow(CImage32& img, int y) {
    return reinterpret_cast<TPixel32*>(img.RowPtr(y));
}

// The source row as the span takes it.
inline const uint8_t* SourceRow(const CImage8& img, int y) {
    return img.RowPtr(y);
}
inline const uint16_t* SourceRow(const CImage16& img, int y) {
    return img.RowPtr(y);
}
inline const TPixel64* SourceRow(const CImage64& img, int y) {
    return reinterpret_cast<const TPixel64*>(img.RowPtr(y));
}

// Shared loop of the four blits. The destination and source types pick the SpanRow and SourceRow
// overloads, so fn must be a span that takes those row types. True means that a block was left
// after clipping, even if rows without pixels were skipped.
template <int Bits, class Dst, class Src, class Fn>
bool PaintCoverageRows(TPaintContext<Bits>& ctx, Fn fn, Dst& dst, int dstX, int dstY,
                       const Src& src, int srcX, int srcY, int width, int height) {
    // BltRect takes the source origin first while this function takes the destination first; all
    // six values are ints, so a mix-up would still compile.
    BltRect b(srcX, srcY, width, height, dstX, dstY);
    if (!ClipBlt(src.width, src.height, dst.width, dst.height, b)) return false;
    for (int i = 0; i < b.height; ++i) {
        const int y = b.dstY + i;
        auto* d = SpanRow(dst, y);
        const auto* s = SourceRow(src, b.srcY + i);
        // A missing row on either side is skipped before the context is touched, so its position
        // and dirty rectangle keep the earlier rows' values.
        if (!d || !s) continue;
        ctx.x = b.dstX;
        ctx.y = y;
        // Both pointers are row starts; the clipped first columns are passed separately beside
        // them.
        RunSpanRows(ctx, fn, s, b.srcX, d, b.dstX, b.width);
        // Two past the last pixel, as the tiled compositors grow it.
        ctx.dirty.AddPoint(b.dstX, y);
        // With dstX 5 and width 3 the row covers columns 5 to 7 and this adds column 9.
        ctx.dirty.AddPoint(b.dstX + b.width + 1, y);
    }
    return true;
}

}  // namespace

bool BlitImage8(TPaintContext8& ctx, CImage8& dst, int dstX, int dstY, const CImage8& src, int srcX,
                int srcY, int width, int height) {
    return PaintCoverageRows(ctx, ctx.GetSpanFuncCoverage8(), dst, dstX, dstY, src, srcX, srcY,
                             width, height);
}

bool PaintRows8(TPaintContext32& ctx, CImage32& dst, int dstX, int dstY, const CImage8& src,
                int srcX, int srcY, int width, int height) {
    return PaintCoverageRows(ctx, ctx.GetSpanFuncCoverage8(), dst, dstX, dstY, src, srcX, srcY,
                             width, height);
}

bool PaintRows16(TPaintContext32& ctx, CImage32& dst, int dstX, int dstY, const CImage16& src,
                 int srcX, int srcY, int width, int height) {
    // 16-bit coverage needs its own span, since SourceRow gives uint16_t values here.
    return PaintCoverageRows(ctx, ctx.GetSpanFuncCoverage16(), dst, dstX, dstY, src, srcX, srcY,
                             width, height);
}

bool PaintRows64(TPaintContext32& ctx, CImage32& dst, int dstX, int dstY, const CImage64& src,
                 int srcX, int srcY, int width, int height) {
    return PaintCoverageRows(ctx, ctx.GetSpanFuncImage64(), dst, dstX, dstY, src, srcX, srcY, width,
                             height);
}

}  // namespace neet
