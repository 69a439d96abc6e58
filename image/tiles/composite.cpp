// Row compositors: one template walks the rows, the pair of source kind and destination depth
// only chooses the span adaptor and the rule by which a mask reduces a source pixel.
#include "image/tiles/composite.h"

#include <algorithm>
#include <cstdint>
#include <type_traits>

#include "image/plain/blit.h"

namespace neet {

namespace {

// --- Span adaptors: the dispatcher is asked once per call, rows are passed at absolute x --------

// Rows of whole elements on both sides.
template <class Ctx, class Fn, class DstElem, class SrcElem>
struct TElemSpan {
    Fn fn;
    template <class DstBuf, class SrcBuf>
    void operator()(const Ctx& c, DstBuf* dst, int dx, const SrcBuf* src, int sx, int n) const {
        fn(c, reinterpret_cast<DstElem*>(dst) + dx, reinterpret_cast<const SrcElem*>(src) + sx, n);
    }
};

// Bit rows as destination, whole elements as source.
template <class Ctx, class Fn, class SrcElem>
struct TBitDstSpan {
    Fn fn;
    template <class SrcBuf>
    void operator()(const Ctx& c, uint8_t* dst, int dx, const SrcBuf* src, int sx, int n) const {
        fn(c, dst, dx, reinterpret_cast<const SrcElem*>(src) + sx, n);
    }
};

// Bit rows as source; the destination is handed over unadvanced with its start.
template <class Ctx, class Fn, class DstElem>
struct TBitSrcSpan {
    Fn fn;
    template <class DstBuf>
    void operator()(const Ctx& c, DstBuf* dst, int dx, const uint8_t* src, int sx, int n) const {
        fn(c, reinterpret_cast<DstElem*>(dst), dx, src, sx, n);
    }
};

// --- Mask rules: how a mask value m reduces one source element ---------------------------------

inline uint32_t Mul8(uint32_t a, uint32_t b) {
    const uint32_t t = a * b + 1;
    return (t + (t >> 8)) >> 8;
}
inline uint64_t Mul16(uint64_t a, uint64_t b) {
    const uint64_t t = a * b + 1;
    return (t + (t >> 16)) >> 16;
}

struct TCoverage8Rule {
    using Elem = uint8_t;
    static bool NoEffect(uint16_t m) { return (m >> 8) == 0; }
    static void Apply(Elem* buf, int x, uint16_t m) {
        const uint32_t c = buf[x];
        buf[x] = uint8_t(c - Mul8(c, m >> 8));
    }
};

struct TAlpha8Rule {
    using Elem = uint32_t;
    static bool NoEffect(uint16_t m) { return (m >> 8) == 0; }
    static void Apply(Elem* buf, int x, uint16_t m) {
        const uint32_t p = buf[x];
        const uint32_t a = p >> 24;
        buf[x] = (p & 0x00FFFFFFu) | ((a - Mul8(a, m >> 8)) << 24);
    }
};

struct TCoverage16Rule {
    using Elem = uint16_t;
    static bool NoEffect(uint16_t m) { return m == 0; }
    static void Apply(Elem* buf, int x, uint16_t m) {
        const uint64_t c = buf[x];
        buf[x] = uint16_t(c - Mul16(c, m));
    }
};

struct TAlpha16Rule {
    using Elem = uint64_t;
    static bool NoEffect(uint16_t m) { return m == 0; }
    static void Apply(Elem* buf, int x, uint16_t m) {
        const uint64_t p = buf[x];
        const uint64_t a = p >> 48;
        buf[x] = (p & 0x0000FFFFFFFFFFFFull) | ((a - Mul16(a, m)) << 48);
    }
};

struct TBitRule {
    using Elem = uint8_t;
    static bool NoEffect(uint16_t m) { return m < 32768; }
    static void Apply(Elem* buf, int x, uint16_t m) {
        if (m >= 32768) buf[x >> 3] = uint8_t(buf[x >> 3] & ~(1u << (x & 7)));
    }
};

// Reduces source positions x0 .. x0 + n - 1 of row sy in buf by every mask of the list. Masks are
// read tile by tile; a run over an unallocated tile uses one fill value for the whole run.
template <class Rule>
void ApplyMasks(const TCompositeMaskList& masks, typename Rule::Elem* buf, int x0, int n, int sy) {
    constexpr int N = 128;
    for (const TCompositeMask& e : masks) {
        const CImageTile<CImage16, 128>* mask = e.mask;
        if (!mask || !mask->tiles) continue;
        const int64_t my = int64_t(sy) + e.dy;
        if (my < 0 || my >= mask->height) continue;
        // Mask columns meeting the run, clipped to the mask.
        const int64_t mFrom = std::max<int64_t>(int64_t(x0) + e.dx, 0);
        const int64_t mTo = std::min<int64_t>(int64_t(x0) + n + e.dx, mask->width);
        if (mFrom >= mTo) continue;
        const int tileRow = int(my / N), ty = int(my & (N - 1));
        int64_t mx = mFrom;
        while (mx < mTo) {
            const int col = int(mx / N);
            const int64_t runEnd = std::min<int64_t>((int64_t(col) + 1) * N, mTo);
            const int index = col + tileRow * mask->columns;
            const CImage16* tile = mask->tiles[index];
            const int bx = int(mx - e.dx);  // source position of the run's first pixel
            const int count = int(runEnd - mx);
            if (!tile) {
                const uint16_t m = mask->fills[index];
                if (!Rule::NoEffect(m))
                    for (int i = 0; i < count; ++i) Rule::Apply(buf, bx + i, m);
            } else {
                const uint16_t* row =
                    reinterpret_cast<const uint16_t*>(tile->pixels) + ty * N + int(mx & (N - 1));
                for (int i = 0; i < count; ++i)
                    if (row[i] != 0) Rule::Apply(buf, bx + i, row[i]);
            }
            mx = runEnd;
        }
    }
}

// --- Row kinds: what a row of each depth is to the span functions and to the masks ---------------

template <class Image>
struct TRowKind;
template <>
struct TRowKind<CImage1> {
    using Elem = uint8_t;
    using Rule = TBitRule;
    static constexpr bool kBits = true;
    template <class Ctx>
    static auto SpanFunc(const Ctx& c) {
        return c.GetSpanFuncMask();
    }
};
template <>
struct TRowKind<CImage8> {
    using Elem = uint8_t;
    using Rule = TCoverage8Rule;
    static constexpr bool kBits = false;
    template <class Ctx>
    static auto SpanFunc(const Ctx& c) {
        return c.GetSpanFuncCoverage8();
    }
};
template <>
struct TRowKind<CImage16> {
    using Elem = uint16_t;
    using Rule = TCoverage16Rule;
    static constexpr bool kBits = false;
    template <class Ctx>
    static auto SpanFunc(const Ctx& c) {
        return c.GetSpanFuncCoverage16();
    }
};
template <>
struct TRowKind<CImage32> {
    using Elem = TPixel32;
    using Rule = TAlpha8Rule;
    static constexpr bool kBits = false;
    template <class Ctx>
    static auto SpanFunc(const Ctx& c) {
        return c.GetSpanFuncImage32();
    }
};
template <>
struct TRowKind<CImage64> {
    using Elem = TPixel64;
    using Rule = TAlpha16Rule;
    static constexpr bool kBits = false;
    template <class Ctx>
    static auto SpanFunc(const Ctx& c) {
        return c.GetSpanFuncImage64();
    }
};

// The span adaptor of a destination and source depth, its function fetched once per call.
template <class DstImage, class SrcImage, class Ctx>
auto MakeSpan(const Ctx& ctx) {
    using Dst = TRowKind<DstImage>;
    using Src = TRowKind<SrcImage>;
    const auto fn = Src::SpanFunc(ctx);
    using Fn = std::remove_const_t<decltype(fn)>;
    if constexpr (Src::kBits) {
        return TBitSrcSpan<Ctx, Fn, typename Dst::Elem>{fn};
    } else if constexpr (Dst::kBits) {
        return TBitDstSpan<Ctx, Fn, typename Src::Elem>{fn};
    } else {
        return TElemSpan<Ctx, Fn, typename Dst::Elem, typename Src::Elem>{fn};
    }
}

// Grows the context's dirty rectangle over one written row, two pixels past its end.
template <class Ctx>
inline void GrowDirty(Ctx& ctx, int x, int y, int w) {
    ctx.dirty.AddPoint(x, y);
    ctx.dirty.AddPoint(x + w + 1, y);
}

template <class DstImage>
using TTile = CImageTile<DstImage, 128>;
template <class DstImage>
using TContextOf = typename TTileTraits<DstImage>::Context;

// The row walk of every tiled source onto every tiled destination.
template <class DstImage, class SrcImage>
bool CompositeRows(TContextOf<DstImage>& ctx, TTile<DstImage>& dst, int dstX, int dstY,
                   const TTile<SrcImage>& src, int srcX, int srcY, int width, int height,
                   const TCompositeMaskList* masks) {
    using Rule = typename TRowKind<SrcImage>::Rule;
    if (static_cast<const void*>(&dst) == static_cast<const void*>(&src)) return false;
    BltRect b(srcX, srcY, width, height, dstX, dstY);
    if (!ClipBlt(src.width, src.height, dst.width, dst.height, b)) return false;
    typename TTile<SrcImage>::Pixel* sbuf = src.RowBuffer(ctx.slot);
    typename TTile<DstImage>::Pixel* dbuf = dst.RowBuffer(ctx.slot);
    if (!sbuf || !dbuf) return false;  // a slot no worker has, or a buffer that cannot be had
    const auto span = MakeSpan<DstImage, SrcImage>(ctx);
    const bool skipEmpty = MaySkipEmptySourceRows(ctx, src);  // masks only lower a zero row
    const bool useMasks = masks && !masks->empty();
    const uint64_t failed = dst.CountFailedAllocations();
    for (int y = b.dstY; y < b.dstY + b.height; ++y) {
        const int sy = b.srcY + (y - b.dstY);
        if (skipEmpty && !src.SpanHasContent(b.srcX, sy, b.width)) continue;
        src.GetSpan(sbuf, b.srcX, sy, b.width);
        dst.GetSpan(dbuf, b.dstX, y, b.width);
        ctx.x = b.dstX;
        ctx.y = y;
        if (useMasks)
            ApplyMasks<Rule>(*masks, reinterpret_cast<typename Rule::Elem*>(sbuf), b.srcX, b.width,
                             sy);
        span(ctx, dbuf, b.dstX, sbuf, b.srcX, b.width);
        dst.PutSpan(dbuf, b.dstX, y, b.width);
        GrowDirty(ctx, b.dstX, y, b.width);
    }
    // PutSpan's false cannot tell a skipped row from a tile that could not be had; this can.
    return dst.CountFailedAllocations() == failed;
}

// The row walk of plain-image sources: their rows are read in place.
template <class DstImage, class SrcImage>
bool CompositeImageRows(TContextOf<DstImage>& ctx, TTile<DstImage>& dst, int dstX, int dstY,
                        const SrcImage& src, int srcX, int srcY, int width, int height) {
    BltRect b(srcX, srcY, width, height, dstX, dstY);
    if (!ClipBlt(src.width, src.height, dst.width, dst.height, b)) return false;
    typename TTile<DstImage>::Pixel* dbuf = dst.RowBuffer(ctx.slot);
    if (!dbuf) return false;
    const auto span = MakeSpan<DstImage, SrcImage>(ctx);
    const uint64_t failed = dst.CountFailedAllocations();
    for (int y = b.dstY; y < b.dstY + b.height; ++y) {
        const uint8_t* row = src.RowPtr(b.srcY + (y - b.dstY));
        if (!row) continue;
        dst.GetSpan(dbuf, b.dstX, y, b.width);
        ctx.x = b.dstX;
        ctx.y = y;
        span(ctx, dbuf, b.dstX, row, b.srcX, b.width);
        dst.PutSpan(dbuf, b.dstX, y, b.width);
        GrowDirty(ctx, b.dstX, y, b.width);
    }
    return dst.CountFailedAllocations() == failed;
}

}  // namespace

// --- The public pairs of source and destination: thin wrappers of the one walk ----------------

bool Composite(TPaintContext1& ctx, CImageTile<CImage1, 128>& dst, int dstX, int dstY,
               const CImageTile<CImage1, 128>& src, int srcX, int srcY, int width, int height,
               const TCompositeMaskList* masks) {
    return CompositeRows<CImage1, CImage1>(ctx, dst, dstX, dstY, src, srcX, srcY, width, height,
                                           masks);
}

bool Composite(TPaintContext8& ctx, CImageTile<CImage8, 128>& dst, int dstX, int dstY,
               const CImageTile<CImage8, 128>& src, int srcX, int srcY, int width, int height,
               const TCompositeMaskList* masks) {
    return CompositeRows<CImage8, CImage8>(ctx, dst, dstX, dstY, src, srcX, srcY, width, height,
                                           masks);
}

bool Composite(TPaintContext16& ctx, CImageTile<CImage16, 128>& dst, int dstX, int dstY,
               const CImageTile<CImage16, 128>& src, int srcX, int srcY, int width, int height,
               const TCompositeMaskList* masks) {
    return CompositeRows<CImage16, CImage16>(ctx, dst, dstX, dstY, src, srcX, srcY, width, height,
                                             masks);
}

bool Composite(TPaintContext32& ctx, CImageTile<CImage32, 128>& dst, int dstX, int dstY,
               const CImageTile<CImage32, 128>& src, int srcX, int srcY, int width, int height,
               const TCompositeMaskList* masks) {
    return CompositeRows<CImage32, CImage32>(ctx, dst, dstX, dstY, src, srcX, srcY, width, height,
                                             masks);
}

bool Composite(TPaintContext64& ctx, CImageTile<CImage64, 128>& dst, int dstX, int dstY,
               const CImageTile<CImage64, 128>& src, int srcX, int srcY, int width, int height,
               const TCompositeMaskList* masks) {
    return CompositeRows<CImage64, CImage64>(ctx, dst, dstX, dstY, src, srcX, srcY, width, height,
                                             masks);
}

bool CompositeFrom8(TPaintContext1& ctx, CImageTile<CImage1, 128>& dst, int dstX, int dstY,
                    const CImageTile<CImage8, 128>& src, int srcX, int srcY, int width, int height,
                    const TCompositeMaskList* masks) {
    return CompositeRows<CImage1, CImage8>(ctx, dst, dstX, dstY, src, srcX, srcY, width, height,
                                           masks);
}

bool CompositeFrom8(TPaintContext16& ctx, CImageTile<CImage16, 128>& dst, int dstX, int dstY,
                    const CImageTile<CImage8, 128>& src, int srcX, int srcY, int width, int height,
                    const TCompositeMaskList* masks) {
    return CompositeRows<CImage16, CImage8>(ctx, dst, dstX, dstY, src, srcX, srcY, width, height,
                                            masks);
}

bool CompositeFrom8(TPaintContext32& ctx, CImageTile<CImage32, 128>& dst, int dstX, int dstY,
                    const CImageTile<CImage8, 128>& src, int srcX, int srcY, int width, int height,
                    const TCompositeMaskList* masks) {
    return CompositeRows<CImage32, CImage8>(ctx, dst, dstX, dstY, src, srcX, srcY, width, height,
                                            masks);
}

bool CompositeFrom8(TPaintContext64& ctx, CImageTile<CImage64, 128>& dst, int dstX, int dstY,
                    const CImageTile<CImage8, 128>& src, int srcX, int srcY, int width, int height,
                    const TCompositeMaskList* masks) {
    return CompositeRows<CImage64, CImage8>(ctx, dst, dstX, dstY, src, srcX, srcY, width, height,
                                            masks);
}

bool CompositeFrom1(TPaintContext32& ctx, CImageTile<CImage32, 128>& dst, int dstX, int dstY,
                    const CImageTile<CImage1, 128>& src, int srcX, int srcY, int width, int height,
                    const TCompositeMaskList* masks) {
    return CompositeRows<CImage32, CImage1>(ctx, dst, dstX, dstY, src, srcX, srcY, width, height,
                                            masks);
}

bool CompositeFrom32(TPaintContext1& ctx, CImageTile<CImage1, 128>& dst, int dstX, int dstY,
                     const CImageTile<CImage32, 128>& src, int srcX, int srcY, int width,
                     int height, const TCompositeMaskList* masks) {
    return CompositeRows<CImage1, CImage32>(ctx, dst, dstX, dstY, src, srcX, srcY, width, height,
                                            masks);
}

bool CompositeFrom32(TPaintContext8& ctx, CImageTile<CImage8, 128>& dst, int dstX, int dstY,
                     const CImageTile<CImage32, 128>& src, int srcX, int srcY, int width,
                     int height, const TCompositeMaskList* masks) {
    return CompositeRows<CImage8, CImage32>(ctx, dst, dstX, dstY, src, srcX, srcY, width, height,
                                            masks);
}

bool CompositeFrom32(TPaintContext64& ctx, CImageTile<CImage64, 128>& dst, int dstX, int dstY,
                     const CImageTile<CImage32, 128>& src, int srcX, int srcY, int width,
                     int height, const TCompositeMaskList* masks) {
    return CompositeRows<CImage64, CImage32>(ctx, dst, dstX, dstY, src, srcX, srcY, width, height,
                                             masks);
}

bool BltImage(TPaintContext1& ctx, CImageTile<CImage1, 128>& dst, int dstX, int dstY,
              const CImage1& src, int srcX, int srcY, int width, int height) {
    return CompositeImageRows<CImage1>(ctx, dst, dstX, dstY, src, srcX, srcY, width, height);
}

bool BltImage(TPaintContext8& ctx, CImageTile<CImage8, 128>& dst, int dstX, int dstY,
              const CImage8& src, int srcX, int srcY, int width, int height) {
    return CompositeImageRows<CImage8>(ctx, dst, dstX, dstY, src, srcX, srcY, width, height);
}

bool CopyRectMasked64(CImageTile<CImage64, 128>& dst, const CImageTile<CImage32, 128>& src,
                      const TRect& rect, const TCompositeMaskList* masks) {
    TPaintContext64 ctx;
    ctx.slot = -1;
    ctx.op = kOpReplace;
    ctx.opacity = 65535;
    return CompositeFrom32(ctx, dst, rect.x, rect.y, src, rect.x, rect.y, rect.w, rect.h, masks);
}

}  // namespace neet
