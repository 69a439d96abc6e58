// The one row walk behind the masked blitters, the image-to-tile blits and the compositors onto
// plain images: a clipped rectangle moved row by row from a tiled or plain source to a tiled or
// plain destination through the span of a paint context, a tiled source reduced by a list of
// 16-bit masks on the way. Its row kinds of each depth, mask rules and dirty-row growth serve the
// tile walks of tile_walk_internal.h and the tile-aligned compositors too. Only image/tiles/
// includes this.
#pragma once

#include <algorithm>
#include <cstdint>
#include <type_traits>

#include "image/plain/blit.h"
#include "image/plain/image.h"
#include "image/spans/paint.h"
#include "image/tiles/composite.h"
#include "image/tiles/tile_image.h"

namespace neet {
namespace masked_rows {

// --- Mask rules: how one mask value m (0 none .. 65535 all) reduces one source element ---------

inline uint32_t Mul8(uint32_t a, uint32_t b) {
    const uint32_t t = a * b + 1;
    return (t + (t >> 8)) >> 8;
}
inline uint64_t Mul16(uint64_t a, uint64_t b) {
    const uint64_t t = a * b + 1;
    return (t + (t >> 16)) >> 16;
}

// Coverage bytes: the top byte of the mask scales them (255 less m is exactly 255 - m).
struct TCoverage8Rule {
    using Elem = uint8_t;
    static bool NoEffect(uint16_t m) { return (m >> 8) == 0; }
    static void Apply(Elem* buf, int x, uint16_t m) {
        const uint32_t c = buf[x];
        buf[x] = uint8_t(c - Mul8(c, m >> 8));
    }
};
// The alpha byte of 32-bit pixels, by the same rule.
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
// The alpha word of 64-bit pixels.
struct TAlpha16Rule {
    using Elem = uint64_t;
    static bool NoEffect(uint16_t m) { return m == 0; }
    static void Apply(Elem* buf, int x, uint16_t m) {
        const uint64_t p = buf[x];
        const uint64_t a = p >> 48;
        buf[x] = (p & 0x0000FFFFFFFFFFFFull) | ((a - Mul16(a, m)) << 48);
    }
};
// Bits: cleared from half strength on.
struct TBitRule {
    using Elem = uint8_t;
    static bool NoEffect(uint16_t m) { return m < 0x8000; }
    static void Apply(Elem* buf, int x, uint16_t m) {
        if (m >= 0x8000) buf[x >> 3] = uint8_t(buf[x >> 3] & ~(1u << (x & 7)));
    }
};

// Reduces source positions x0 .. x0 + n - 1 of source row sy (buf indexed by source x less
// origin; a multiple of 8 for bits) by every mask of the list in order. Masks are read tile by
// tile, an unallocated tile's fill serving its whole run; positions off any side of a mask leave
// the pixels alone.
template <class Rule>
void ApplyMasks(const TCompositeMaskList& masks, typename Rule::Elem* buf, int x0, int n, int sy,
                int origin = 0) {
    constexpr int N = 128;
    for (const TCompositeMask& e : masks) {
        const CImageTile<CImage16, 128>* mask = e.mask;
        if (!mask || !mask->tiles) continue;
        const int64_t my = int64_t(sy) + e.dy;
        if (my < 0 || my >= mask->height) continue;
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
            const int bx = int(mx - e.dx) - origin;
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

// --- Row kinds: what a row of each image class is to the spans and to the masks ---------------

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

// The span of a (destination, source) pair, fetched once, called with both rows at absolute x:
// bit rows are handed over unadvanced with their start bit, element rows advanced.
template <class DstImage, class SrcImage, class Ctx>
struct TRowSpan {
    using Fn = decltype(TRowKind<SrcImage>::SpanFunc(std::declval<const Ctx&>()));
    using DstElem = typename TRowKind<DstImage>::Elem;
    using SrcElem = typename TRowKind<SrcImage>::Elem;
    Fn fn;

    explicit TRowSpan(const Ctx& ctx) : fn(TRowKind<SrcImage>::SpanFunc(ctx)) {}
    void operator()(const Ctx& c, void* dst, int dx, const void* src, int sx, int n) const {
        if constexpr (TRowKind<SrcImage>::kBits) {
            fn(c, static_cast<DstElem*>(dst), dx, static_cast<const uint8_t*>(src), sx, n);
        } else if constexpr (TRowKind<DstImage>::kBits) {
            fn(c, static_cast<uint8_t*>(dst), dx, static_cast<const SrcElem*>(src) + sx, n);
        } else {
            fn(c, static_cast<DstElem*>(dst) + dx, static_cast<const SrcElem*>(src) + sx, n);
        }
    }
};

// --- Row ends: a source gives rows to read, a destination rows to write -----------------------

// Row ends ask for their row buffers only once the rectangle is known to be non-empty (Acquire),
// so a blit that clips to nothing makes no buffer.

// A tiled source read span by span into its slot's row buffer.
template <class Image>
struct TTiledSource {
    const CImageTile<Image, 128>& image;
    int slot = -1;
    typename CImageTile<Image, 128>::Pixel* buffer = nullptr;

    TTiledSource(const CImageTile<Image, 128>& img, int bufferSlot)
        : image(img), slot(bufferSlot) {}
    bool Acquire() {
        buffer = image.RowBuffer(slot);
        return buffer != nullptr;
    }
    int Width() const { return image.width; }
    int Height() const { return image.height; }
    bool HasContent(int x, int y, int n) const { return image.SpanHasContent(x, y, n); }
    void* Read(int x, int y, int n) const {
        image.GetSpan(buffer, x, y, n);
        return buffer;
    }

    // Element rows can be handed to the span straight from the tiles, saving the copy of every
    // row into the buffer; bit rows and masked rows still go through Read.
    static constexpr bool kInPlace = !TRowKind<Image>::kBits;
    // Calls fn(x, pixels, count) for each tile's part of [x, x + n) of row y, left to right:
    // the tile's own row, or the row buffer holding the fill of a tile that is not allocated.
    // With skipEmpty the parts of unallocated tiles at the default fill are passed over.
    template <class Fn>
    void ForEachPart(int x, int y, int n, bool skipEmpty, Fn fn) const {
        using Pixel = typename CImageTile<Image, 128>::Pixel;
        constexpr int kSide = 128;
        const int row = y / kSide, ty = y % kSide;
        const int end = x + n;
        for (int px = x; px < end;) {
            const int col = px / kSide;
            const int count = std::min(end, (col + 1) * kSide) - px;
            const int index = col + row * image.columns;
            if (const Image* tile = image.tiles[index]) {
                const Pixel* pixels = reinterpret_cast<const Pixel*>(tile->pixels);
                fn(px, pixels + ty * CImageTile<Image, 128>::kTileRowElems + (px - col * kSide),
                   count);
            } else if (!skipEmpty || image.fills[index] != image.defaultFill) {
                std::fill_n(buffer + px, count, image.fills[index]);
                fn(px, static_cast<const Pixel*>(buffer + px), count);
            }
            px += count;
        }
    }
};

// A plain source: its rows are read in place.
template <class Image>
struct TPlainSource {
    const Image& image;

    bool Acquire() { return true; }
    int Width() const { return image.width; }
    int Height() const { return image.height; }
    bool HasContent(int, int, int) const { return true; }
    const void* Read(int, int y, int) const { return image.RowPtr(y); }
};

// A tiled destination: the span goes through its slot's row buffer and is written back.
template <class Image>
struct TTiledDest {
    CImageTile<Image, 128>& image;
    int slot = -1;
    typename CImageTile<Image, 128>::Pixel* buffer = nullptr;
    uint64_t failedBefore = 0;

    TTiledDest(CImageTile<Image, 128>& img, int bufferSlot) : image(img), slot(bufferSlot) {}
    // Counts from after the buffer, so only tiles the rows miss make the walk unsound.
    bool Acquire() {
        buffer = image.RowBuffer(slot);
        failedBefore = image.CountFailedAllocations();
        return buffer != nullptr;
    }
    int Width() const { return image.width; }
    int Height() const { return image.height; }
    void* Begin(int x, int y, int n) {
        image.GetSpan(buffer, x, y, n);
        return buffer;
    }
    void End(int x, int y, int n) { image.PutSpan(buffer, x, y, n); }
    // No tile the rows reached went missing.
    bool Sound() const { return image.CountFailedAllocations() == failedBefore; }
};

// A plain destination, written in place.
template <class Image>
struct TPlainDest {
    Image& image;

    bool Acquire() { return true; }
    int Width() const { return image.width; }
    int Height() const { return image.height; }
    void* Begin(int, int y, int) { return image.RowPtr(y); }
    void End(int, int, int) {}
    bool Sound() const { return true; }
};

// Whether a source end can hand rows over in place, part by part.
template <class Src, class = void>
struct TInPlace : std::false_type {};
template <class Src>
struct TInPlace<Src, std::enable_if_t<Src::kInPlace>> : std::true_type {};

// Grows the context's dirty rectangle over one written row, two pixels past its end.
template <class Ctx>
inline void GrowDirty(Ctx& ctx, int x, int y, int w) {
    ctx.dirty.AddPoint(x, y);
    ctx.dirty.AddPoint(x + w + 1, y);
}

// The walk. False when nothing is left after clipping, a row buffer of the context's slot cannot
// be had (a slot below -1 or from kRowBufferSlots on has none), or a destination tile could not
// be had (the other rows are written). Rows without source content are passed over when the
// context allows it (skipEmpty); masks apply to tiled sources only.
template <class DstImage, class SrcImage, class Ctx, class Dst, class Src>
bool WalkRows(Ctx& ctx, Dst& dst, Src& src, int dstX, int dstY, int srcX, int srcY, int width,
              int height, bool skipEmpty, const TCompositeMaskList* masks) {
    BltRect b(srcX, srcY, width, height, dstX, dstY);
    if (!ClipBlt(src.Width(), src.Height(), dst.Width(), dst.Height(), b)) return false;
    // Both ends ask, so a failure is counted by each image that had one.
    const bool srcReady = src.Acquire();
    const bool dstReady = dst.Acquire();
    if (!srcReady || !dstReady) return false;
    const TRowSpan<DstImage, SrcImage, Ctx> span(ctx);
    using Rule = typename TRowKind<SrcImage>::Rule;
    const bool useMasks = masks && !masks->empty();
    // Every written row spans the same columns, so the dirty rectangle grows over the first and
    // the last of them once the walk is done, the same rectangle as grown row by row.
    int firstWritten = -1, lastWritten = -1;
    const auto written = [&firstWritten, &lastWritten](int y) {
        if (firstWritten < 0) firstWritten = y;
        lastWritten = y;
    };
    for (int y = b.dstY; y < b.dstY + b.height; ++y) {
        const int sy = b.srcY + (y - b.dstY);
        if (skipEmpty && !src.HasContent(b.srcX, sy, b.width)) continue;
        if constexpr (TInPlace<Src>::value) {
            if (!useMasks) {
                void* drow = dst.Begin(b.dstX, y, b.width);
                if (!drow) continue;
                ctx.y = y;
                // Per-pixel spans give the same pixels over the parts as over the whole row; each
                // part is told its own position.
                src.ForEachPart(b.srcX, sy, b.width, skipEmpty, [&](int sx, const void* p, int n) {
                    ctx.x = b.dstX + (sx - b.srcX);
                    span(ctx, drow, ctx.x, p, 0, n);
                });
                ctx.x = b.dstX;
                dst.End(b.dstX, y, b.width);
                written(y);
                continue;
            }
        }
        auto* srow = src.Read(b.srcX, sy, b.width);
        if (!srow) continue;
        if constexpr (!std::is_const_v<std::remove_pointer_t<decltype(srow)>>) {
            if (useMasks)
                ApplyMasks<Rule>(*masks, static_cast<typename Rule::Elem*>(srow), b.srcX, b.width,
                                 sy);
        }
        void* drow = dst.Begin(b.dstX, y, b.width);
        if (!drow) continue;
        ctx.x = b.dstX;
        ctx.y = y;
        span(ctx, drow, b.dstX, srow, b.srcX, b.width);
        dst.End(b.dstX, y, b.width);
        written(y);
    }
    if (firstWritten >= 0) {
        GrowDirty(ctx, b.dstX, firstWritten, b.width);
        if (lastWritten != firstWritten) GrowDirty(ctx, b.dstX, lastWritten, b.width);
    }
    return dst.Sound();
}

// --- The pairs of row ends the blitters use -----------------------------------------------------

// Tiled onto plain.
template <class DstImage, class SrcImage, class Ctx>
bool TiledToPlain(Ctx& ctx, DstImage& dst, int dstX, int dstY, const CImageTile<SrcImage, 128>& src,
                  int srcX, int srcY, int width, int height, const TCompositeMaskList* masks) {
    TTiledSource<SrcImage> from(src, ctx.slot);
    TPlainDest<DstImage> to{dst};
    return WalkRows<DstImage, SrcImage>(ctx, to, from, dstX, dstY, srcX, srcY, width, height,
                                        MaySkipEmptySourceRows(ctx, src), masks);
}

// Plain onto tiled: every row is painted, nothing masks a plain source.
template <class DstImage, class SrcImage, class Ctx>
bool PlainToTiled(Ctx& ctx, CImageTile<DstImage, 128>& dst, int dstX, int dstY, const SrcImage& src,
                  int srcX, int srcY, int width, int height) {
    TPlainSource<SrcImage> from{src};
    TTiledDest<DstImage> to(dst, ctx.slot);
    return WalkRows<DstImage, SrcImage>(ctx, to, from, dstX, dstY, srcX, srcY, width, height, false,
                                        nullptr);
}

}  // namespace masked_rows
}  // namespace neet
