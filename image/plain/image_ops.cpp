/*
 * Copies, scales, fills, combines, compares and draws on plain images of 1 to 64 bits per pixel.
 * Rectangle operations clip to the image first and then walk the rows through RowPtr or PixelPtr,
 * so 32- and 64-bit images with their own addressing work too. Blending is left to a paint
 * context: blits fetch its span function and call it row by row, solid runs go through PaintRun.
 * Fills with one plain value skip the context and end in FillWords or memset. The overloads for
 * the image classes are thin wrappers around the templates in the unnamed namespace, and no state
 * is kept between calls.
 */
#include "image/plain/image_ops.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/numeric/bits.h"
#include "base/numeric/pixel_value.h"
#include "image/pixel/blend.h"
#include "image/pixel/opaque_normal.h"
#include "image/plain/blit.h"
#include "image/plain/line_runs.h"

namespace neet {

namespace {

// Context and blit span per image class; rows come through RowPtr (virtual for 32/64-bit).
template <class Img>
struct TOps;

// A 1-bit pixel has no address of its own, so the row starts and the column offsets stay separate
// down to the span function. Column 11, for example, is bit 3 of byte 1.
template <>
struct TOps<CImage1> {
    using Ctx = TPaintContext1;
    static void Span(const Ctx& c, typename Ctx::SpanMask fn, uint8_t* d, int dx, const uint8_t* s,
                     int sx, int n) {
        fn(c, d, dx, s, sx, n);
    }
    static typename Ctx::SpanMask Get(const Ctx& c) { return c.GetSpanFuncMask(); }
};
template <>
struct TOps<CImage8> {
    using Ctx = TPaintContext8;
    // Pixels of whole bytes let the offsets go into the pointers, so the span function sees both
    // runs start at index 0.
    static void Span(const Ctx& c, typename Ctx::SpanCoverage8 fn, uint8_t* d, int dx,
                     const uint8_t* s, int sx, int n) {
        fn(c, d + dx, s + sx, n);
    }
    static typename Ctx::SpanCoverage8 Get(const Ctx& c) { return c.GetSpanFuncCoverage8(); }
};
template <>
struct TOps<CImage16> {
    using Ctx = TPaintContext16;
    static void Span(const Ctx& c, typename Ctx::SpanCoverage16 fn, uint16_t* d, int dx,
                     const uint16_t* s, int sx, int n) {
        fn(c, d + dx, s + sx, n);
    }
    static typename Ctx::SpanCoverage16 Get(const Ctx& c) { return c.GetSpanFuncCoverage16(); }
};
template <>
struct TOps<CImage32> {
    using Ctx = TPaintContext32;
    // The cast lays TPixel32 over the pixel word, so the struct must keep the word's size and
    // channel order. The 64-bit version below depends on TPixel64 in the same way.
    static void Span(const Ctx& c, typename Ctx::SpanImage32 fn, uint32_t* d, int dx,
                     const uint32_t* s, int sx, int n) {
        fn(c, reinterpret_cast<TPixel32*>(d + dx), reinterpret_cast<const TPixel32*>(s + sx), n);
    }
    static typename Ctx::SpanImage32 Get(const Ctx& c) { return c.GetSpanFuncImage32(); }
};
template <>
struct TOps<CImage64> {
    using Ctx = TPaintContext64;
    static void Span(const Ctx& c, typename Ctx::SpanImage64 fn, uint64_t* d, int dx,
                     const uint64_t* s, int sx, int n) {
        fn(c, reinterpret_cast<TPixel64*>(d + dx), reinterpret_cast<const TPixel64*>(s + sx), n);
    }
    static typename Ctx::SpanImage64 Get(const Ctx& c) { return c.GetSpanFuncImage64(); }
};

// Common body of the Blt overloads. False means that clipping left nothing; true means that a
// rectangle remained, even if some of its rows had no pixels and were skipped. Rows go from top to
// bottom, which matters when dst and src are the same image and the rectangles overlap.
template <class Img>
bool BltT(Img& dst, const typename TOps<Img>::Ctx& ctx, int dstX, int dstY, const Img& src,
          int srcX, int srcY, int w, int h) {
    BltRect b(srcX, srcY, w, h, dstX, dstY);
    if (!ClipBlt(src.width, src.height, dst.width, dst.height, b)) return false;
    // The choice depends on the context and not on the row, so it is made once before the loop.
    const auto fn = TOps<Img>::Get(ctx);
    for (int i = 0; i < b.height; ++i) {
        auto* d = dst.RowPtr(b.dstY + i);
        const auto* s = src.RowPtr(b.srcY + i);
        if (d && s) TOps<Img>::Span(ctx, fn, d, b.dstX, s, b.srcX, b.width);
    }
    return true;
}

// Row painters of the solid run, by context.
inline void Run(const TPaintContext8& c, uint8_t* row, int x, int n) {
    c.PaintRun(row, x, n);
}
// These overloads let FillRectWithT name one function for every depth; the wider two also turn the
// word pointer into the pixel struct that their context paints.
inline void Run(const TPaintContext16& c, uint16_t* row, int x, int n) {
    c.PaintRun(row, x, n);
}
inline void Run(const TPaintContext32& c, uint32_t* row, int x, int n) {
    c.PaintRun(reinterpret_cast<TPixel32*>(row), x, n);
}
inline void Run(const TPaintContext64& c, uint64_t* row, int x, int n) {
    c.PaintRun(reinterpret_cast<TPixel64*>(row), x, n);
}

// Solid counterpart of BltT: the context alone decides what is painted, and the clipped rectangle
// only says where.
template <class Img, class Ctx>
bool FillRectWithT(Img& img, const Ctx& ctx, int x, int y, int w, int h) {
    TRect r(x, y, w, h);
    if (!ClipRect(img.width, img.height, r)) return false;
    for (int row = r.y; row < r.y + r.h; ++row) Run(ctx, img.RowPtr(row), r.x, r.w);
    return true;
}

#if defined(__SSE2__)
// Overloads on the word type keep FillWordsT free of size switches. The intrinsics take signed
// arguments; the casts keep the bit pattern.
inline __m128i Splat(uint8_t v) {
    return _mm_set1_epi8(static_cast<char>(v));
}
inline __m128i Splat(uint16_t v) {
    return _mm_set1_epi16(static_cast<short>(v));
}
inline __m128i Splat(uint32_t v) {
    return _mm_set1_epi32(static_cast<int>(v));
}
inline __m128i Splat(uint64_t v) {
    return _mm_set1_epi64x(static_cast<long long>(v));
}
#endif

// From here on a string store beats a loop (glibc's memset switches at the same length).
constexpr size_t kStringStoreBytes = 2048;

// Stores value count times by the cheapest of several routes, tried in this order: memset, the
// string store, aligned 16-byte stores, and a plain fill where SSE2 is not there. count is in
// words, not bytes, and dst may have any alignment.
template <class W>
void FillWordsT(W* dst, size_t count, W value) {
    if (!dst || count == 0) return;
    // One byte repeated: memset knows the machine best (and streams past the caches when huge).
    constexpr W kOnes = W(~W(0)) / W(0xFF);
    // kOnes has a 1 in each byte, 0x0101 for 16 bits. Multiplying the low byte by it repeats that
    // byte: 0x7F7F gives 0x7F7F again and takes memset, while 0x1234 gives 0x3434 and goes on. An
    // 8-bit word always matches, so the code below runs for 2, 4 and 8 bytes.
    if (W(W(value & 0xFF) * kOnes) == value) {
        std::memset(dst, static_cast<int>(value & 0xFF), count * sizeof(W));
        return;
    }
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    // Long runs: the string store, which like memset's writes whole lines without reading them
    // first; 16-byte stores pay for a read of every line they fill.
    if (count * sizeof(W) >= kStringStoreBytes) {
        // The instruction moves the destination register on and counts the other one down to 0, so
        // both are in-out operands. The memory clobber tells the compiler that the buffer has
        // changed; without it, older values could be kept in registers across the store.
        if constexpr (sizeof(W) == 2) {
            asm volatile("rep stosw" : "+D"(dst), "+c"(count) : "a"(value) : "memory");
        } else if constexpr (sizeof(W) == 4) {
            asm volatile("rep stosl" : "+D"(dst), "+c"(count) : "a"(value) : "memory");
        } else {
            // Only 8-byte words get here, since single bytes have already returned through memset.
            asm volatile("rep stosq" : "+D"(dst), "+c"(count) : "a"(value) : "memory");
        }
        return;
    }
#endif
#if defined(__SSE2__)
    // Words per 16-byte register: 8, 4 or 2.
    constexpr size_t kPer = 16 / sizeof(W);
    size_t i = 0;
    // Words up to a 16-byte boundary first; a pointer not aligned to its word never gets there
    // and is stored word by word.
    while (i < count && (reinterpret_cast<uintptr_t>(dst + i) & 15) != 0) dst[i++] = value;
    // From here dst + i is on a 16-byte boundary or i has reached count. _mm_store_si128 faults on
    // other addresses, so the loop above must stay in front of these.
    const __m128i v = Splat(value);
    // Four registers at a time, then single registers, then single words. An aligned run of 27
    // 32-bit words is stored as 16, then 4 + 4, then 3.
    for (; i + 4 * kPer <= count; i += 4 * kPer) {
        __m128i* p = reinterpret_cast<__m128i*>(dst + i);
        _mm_store_si128(p, v);
        _mm_store_si128(p + 1, v);
        _mm_store_si128(p + 2, v);
        _mm_store_si128(p + 3, v);
    }
    for (; i + kPer <= count; i += kPer) _mm_store_si128(reinterpret_cast<__m128i*>(dst + i), v);
    for (; i < count; ++i) dst[i] = value;
#else
    std::fill_n(dst, count, value);
#endif
}

// The word over every pixel of the clipped rectangle: one run when it spans whole rows of an
// image whose rows follow each other, a run per row otherwise; false when nothing is left.
template <class Img, class W>
bool FillRectWords(Img& img, int x, int y, int w, int h, W value) {
    TRect r(x, y, w, h);
    if (!ClipRect(img.width, img.height, r)) return false;
    // IsLinear alone does not prove that a row ends where the next begins, so the address of the
    // last row is compared as well.
    if (r.x == 0 && r.w == img.width && img.IsLinear()) {
        W* first = img.RowPtr(r.y);
        W* last = img.RowPtr(r.y + r.h - 1);
        const size_t stride = static_cast<size_t>(img.width);
        // With 10 columns and 4 rows the last row must start at first + 30; then one run of 40
        // words covers them all. One long run also reaches the faster routes of FillWordsT, which
        // short rows would miss.
        if (first && last == first + stride * static_cast<size_t>(r.h - 1)) {
            FillWords(first, stride * static_cast<size_t>(r.h), value);
            return true;
        }
    }
    // A row without pixels is passed over, and the result is still true because the clipped
    // rectangle was not empty.
    for (int row = r.y; row < r.y + r.h; ++row)
        if (W* p = img.RowPtr(row)) FillWords(p + r.x, static_cast<size_t>(r.w), value);
    return true;
}

template <class Img, class P>
void FillT(Img& img, P value) {
    FillRectWords(img, 0, 0, img.width, img.height, value);
}

// value receives the first pixel before the rest is compared, so it is meaningful only when the
// result is true. An image without a first row gives false.
template <class Img, class P>
bool IsUniformT(const Img& img, P& value) {
    const P* first = img.RowPtr(0);
    if (!first) return false;
    value = first[0];
    for (int y = 0; y < img.height; ++y) {
        const P* row = img.RowPtr(y);
        if (!row) return false;
        for (int x = 0; x < img.width; ++x)
            if (row[x] != value) return false;
    }
    return true;
}

// Applies fn to every pixel of the clipped rectangle, row by row.
template <class Img, class Fn>
void ForRect(Img& img, int x, int y, int w, int h, Fn fn) {
    TRect r(x, y, w, h);
    if (!ClipRect(img.width, img.height, r)) return;
    for (int row = r.y; row < r.y + r.h; ++row) {
        // The pointer already stands at the left edge of the rectangle, so p[i] is column r.x + i.
        // Asking for each row anew keeps this valid for images with their own addressing.
        auto* p = img.PixelPtr(r.x, row);
        if (!p) continue;
        for (int i = 0; i < r.w; ++i) fn(p[i]);
    }
}

// Kinds are 0 and, 1 or, 2 exclusive or, 3 invert, 4 threshold. The word is treated as one number,
// which suits the threshold only for single-channel images; half 0 turns it off and leaves v as it
// was, still returning true. The callers check the kind before they loop and ignore the result.
template <class P>
bool BasicBitOp(P& v, int kind, P value, P half, P full) {
    switch (kind) {
        case 0:
            v &= value;
            return true;
        case 1:
            v |= value;
            return true;
        case 2:
            v ^= value;
            return true;
        case 3:
            v = P(~v);
            // The operand is widened to int before ~, so the cast cuts the result back: 0x0F in 8
            // bits becomes 0xF0.
            return true;
        case 4:
            // With half 128 and full 255, 127 becomes 0 and 128 becomes 255.
            if (half) v = v < half ? P(0) : full;
            return true;
        default:
            return false;
    }
}

template <class Img>
void MirrorHorizontalT(Img& img) {
    for (int y = 0; y < img.height; ++y)
        if (auto* row = img.RowPtr(y)) std::reverse(row, row + img.width);
}

template <class Img>
void MirrorVerticalT(Img& img) {
    // Stops at half the height, since going on would swap the rows back. With 5 rows, 0 and 4 then
    // 1 and 3 change places and row 2 stays.
    for (int y = 0; y < img.height / 2; ++y) {
        auto* a = img.RowPtr(y);
        auto* b = img.RowPtr(img.height - 1 - y);
        if (a && b) std::swap_ranges(a, a + img.width, b);
    }
}

// Clips [x0, x1] (ordered) to 0..n-1; false when the run misses.
bool ClipRun(int& x0, int& x1, int n) {
    // Both ends are inclusive and may come in either order: for n = 10, the pair 12, -3 becomes 0,
    // 9.
    if (x1 < x0) std::swap(x0, x1);
    // A miss has to be caught before the clamps, which would turn 12..15 for n = 10 into the
    // reversed run 12..9.
    if (x1 < 0 || x0 >= n) return false;
    x0 = std::max(x0, 0);
    x1 = std::min(x1, n - 1);
    return true;
}

}  // namespace

// --- Blits -----------------------------------------------------------------------------------

bool Blt(CImage1& dst, const TPaintContext1& ctx, int dstX, int dstY, const CImage1& src, int srcX,
         int srcY, int w, int h) {
    return BltT(dst, ctx, dstX, dstY, src, srcX, srcY, w, h);
}
bool Blt(CImage8& dst, const TPaintContext8& ctx, int dstX, int dstY, const CImage8& src, int srcX,
         int srcY, int w, int h) {
    return BltT(dst, ctx, dstX, dstY, src, srcX, srcY, w, h);
}
bool Blt(CImage16& dst, const TPaintContext16& ctx, int dstX, int dstY, const CImage16& src,
         int srcX, int srcY, int w, int h) {
    return BltT(dst, ctx, dstX, dstY, src, srcX, srcY, w, h);
}
bool Blt(CImage32& dst, const TPaintContext32& ctx, int dstX, int dstY, const CImage32& src,
         int srcX, int srcY, int w, int h) {
    return BltT(dst, ctx, dstX, dstY, src, srcX, srcY, w, h);
}
bool Blt(CImage64& dst, const TPaintContext64& ctx, int dstX, int dstY, const CImage64& src,
         int srcX, int srcY, int w, int h) {
    return BltT(dst, ctx, dstX, dstY, src, srcX, srcY, w, h);
}

// Whole source at (dstX, dstY), clipped by Blt. The context keeps its default settings, so these
// decide how source and destination pixels combine.
template <class Img>
bool Paste(Img& dst, int dstX, int dstY, const Img& src) {
    const typename TOps<Img>::Ctx ctx;
    return Blt(dst, ctx, dstX, dstY, src, 0, 0, src.width, src.height);
}

// The rectangle has the same coordinates in both images, as when one image is a copy of the other
// and a part of it is brought up to date.
template <class Img>
bool PasteRect(Img& dst, const Img& src, const TRect& r) {
    const typename TOps<Img>::Ctx ctx;
    return Blt(dst, ctx, r.x, r.y, src, r.x, r.y, r.w, r.h);
}

// Gives dst the size of src and pastes over it. If a plain image cannot get its block, it is left
// 1 x 1 and the paste is clipped to that, so nothing is written out of bounds; the caller learns
// of it from the size or the out-of-memory flag.
template <class Img>
void CopyFrom(Img& dst, const Img& src) {
    if (&dst == &src) return;
    dst.Resize(src.width, src.height);
    Paste(dst, 0, 0, src);
}

// The template bodies stand here, so callers elsewhere link to the instances made below. Another
// image class needs a TOps specialisation, a Blt overload and a line in this list.
#define NEET_INSTANTIATE_COPIES(Img)                              \
    template bool Paste<Img>(Img&, int, int, const Img&);         \
    template bool PasteRect<Img>(Img&, const Img&, const TRect&); \
    template void CopyFrom<Img>(Img&, const Img&);
NEET_INSTANTIATE_COPIES(CImage1)
NEET_INSTANTIATE_COPIES(CImage8)
NEET_INSTANTIATE_COPIES(CImage16)
NEET_INSTANTIATE_COPIES(CImage32)
NEET_INSTANTIATE_COPIES(CImage64)
#undef NEET_INSTANTIATE_COPIES

bool PasteWith(CImage32& dst, const TPaintContext32& ctx, int dstX, int dstY, const CImage32& src) {
    return Blt(dst, ctx, dstX, dstY, src, 0, 0, src.width, src.height);
}
bool PasteWith(CImage64& dst, const TPaintContext64& ctx, int dstX, int dstY, const CImage64& src) {
    return Blt(dst, ctx, dstX, dstY, src, 0, 0, src.width, src.height);
}
bool PasteRectAt(CImage32& dst, int dstX, int dstY, const CImage32& src, int srcX, int srcY, int w,
                 int h) {
    const TPaintContext32 ctx;
    return Blt(dst, ctx, dstX, dstY, src, srcX, srcY, w, h);
}
bool BltSameRect(CImage32& dst, const TPaintContext32& ctx, const CImage32& src, const TRect& r) {
    return Blt(dst, ctx, r.x, r.y, src, r.x, r.y, r.w, r.h);
}

// --- Scaled blits ----------------------------------------------------------------------------

bool StretchBlt(CImage32& dst, const TPaintContext32& ctx, int dstX, int dstY, int dstW, int dstH,
                const CImage32& src, int srcX, int srcY, int srcW, int srcH) {
    // The clipping works on doubles and sets what is left of both rectangles. Sampling then uses
    // 16.16 fixed point, taking for each destination pixel the source pixel its position falls in,
    // without averaging.
    TScaledBlt b;
    b.srcX = srcX, b.srcY = srcY, b.srcW = srcW, b.srcH = srcH;
    b.dstX = dstX, b.dstY = dstY, b.dstW = dstW, b.dstH = dstH;
    if (!ClipScaledBlt(src.width, src.height, dst.width, dst.height, b)) return false;
    // The scale is used as source pixels per destination pixel. Drawing 100 columns over 200 gives
    // 0.5, a step of 32768; from start 0, destination column 3 is at 98304, which is source column
    // 1.
    const int32_t stepX = static_cast<int32_t>(b.scaleX * 65536.0);
    const int32_t startX = static_cast<int32_t>(b.srcX * 65536.0);
    // Truncation makes a step slightly short rather than long. A scale of 1/3 gives 21845, so the
    // third row after the start is at 65535 and still reads source row 0.
    const int32_t stepY = static_cast<int32_t>(b.scaleY * 65536.0);
    // Held in 64 bits because a 16.16 position in 32 bits ends at row 32767.
    int64_t rowPos = static_cast<int64_t>(b.srcY * 65536.0);
    const int x0 = static_cast<int>(b.dstX);
    int count = static_cast<int>(b.dstW);
    // Never read past the source row, whatever the rounding of the steps.
    while (count > 0 && ((startX + int64_t(count - 1) * stepX) >> 16) >= src.width) --count;
    const int yEnd = static_cast<int>(b.dstY + b.dstH);
    for (int i = static_cast<int>(b.dstY); i < yEnd; ++i) {
        const uint32_t* s = src.RowPtr(static_cast<int>(rowPos / 65536));
        uint32_t* d = dst.RowPtr(i);
        if (s && d && count > 0)
            ctx.PaintRowScaled(reinterpret_cast<const TPixel32*>(s), reinterpret_cast<TPixel32*>(d),
                               x0, count, startX, stepX);
        // Advances even when a row was skipped, so the rows after it still match their source
        // rows.
        rowPos += stepY;
    }
    return true;
}
bool StretchWith(CImage32& dst, const TPaintContext32& ctx, const TRect& r, const CImage32& src) {
    return StretchBlt(dst, ctx, r.x, r.y, r.w, r.h, src, 0, 0, src.width, src.height);
}
bool StretchPaste(CImage32& dst, const TRect& r, const CImage32& src) {
    const TPaintContext32 ctx;
    return StretchWith(dst, ctx, r, src);
}
// Width and height are scaled independently, so the proportions of src are not kept.
bool StretchFill(CImage32& dst, const CImage32& src) {
    return StretchPaste(dst, TRect(0, 0, dst.width, dst.height), src);
}

// --- Fills -----------------------------------------------------------------------------------

bool FillRectWith(CImage8& img, const TPaintContext8& ctx, int x, int y, int w, int h) {
    return FillRectWithT(img, ctx, x, y, w, h);
}
bool FillRectWith(CImage16& img, const TPaintContext16& ctx, int x, int y, int w, int h) {
    return FillRectWithT(img, ctx, x, y, w, h);
}
bool FillRectWith(CImage32& img, const TPaintContext32& ctx, int x, int y, int w, int h) {
    return FillRectWithT(img, ctx, x, y, w, h);
}
bool FillRectWith(CImage64& img, const TPaintContext64& ctx, int x, int y, int w, int h) {
    return FillRectWithT(img, ctx, x, y, w, h);
}

// Only the lowest bit of bit counts: 3 sets the pixels, 2 clears them.
bool FillRect(CImage1& img, int x, int y, int w, int h, int bit) {
    TRect r(x, y, w, h);
    if (!ClipRect(img.width, img.height, r)) return false;
    for (int row = r.y; row < r.y + r.h; ++row)
        BitRunOp(img.RowPtr(row), r.x, r.w, (bit & 1) != 0, kBitOpCopy);
    return true;
}
// Each stores the value as the replace (16 bits: the full-strength mix) run would, without
// going through the context.
bool FillRect(CImage8& img, int x, int y, int w, int h, uint8_t value) {
    return FillRectWords(img, x, y, w, h, value);
}
bool FillRect(CImage16& img, int x, int y, int w, int h, uint16_t value) {
    return FillRectWords(img, x, y, w, h, value);
}
bool FillRect(CImage32& img, int x, int y, int w, int h, uint32_t colour) {
    return FillRectWords(img, x, y, w, h, colour);
}
bool FillRect(CImage64& img, int x, int y, int w, int h, uint64_t colour) {
    return FillRectWords(img, x, y, w, h, colour);
}
// opacity is cut to 8 bits, so callers keep it in 0..255; 256 would act as 0.
bool BlendRect(CImage32& img, int x, int y, int w, int h, uint32_t colour, int opacity) {
    TPaintContext32 ctx;
    ctx.op = kOpNormal;
    ctx.opacity = static_cast<uint8_t>(opacity);
    ctx.colour = TPixel32::FromWord(colour);
    return FillRectWith(img, ctx, x, y, w, h);
}

// count is a number of words in all four overloads. A null dst or a count of 0 does nothing.
void FillWords(uint8_t* dst, size_t count, uint8_t value) {
    FillWordsT(dst, count, value);
}
void FillWords(uint16_t* dst, size_t count, uint16_t value) {
    FillWordsT(dst, count, value);
}
void FillWords(uint32_t* dst, size_t count, uint32_t value) {
    FillWordsT(dst, count, value);
}
void FillWords(uint64_t* dst, size_t count, uint64_t value) {
    FillWordsT(dst, count, value);
}

// Writes the whole block, including the unused bits after the last pixel of a row. IsUniform
// compares whole bytes and so depends on those bits being filled too.
void Fill(CImage1& img, int bit) {
    if (img.pixels)
        std::memset(img.pixels, (bit & 1) ? 0xFF : 0,
                    static_cast<size_t>(img.bytesPerRow) * static_cast<size_t>(img.height));
}
void Fill(CImage8& img, uint8_t value) {
    if (img.pixels)
        std::memset(img.pixels, value,
                    static_cast<size_t>(img.bytesPerRow) * static_cast<size_t>(img.height));
}
void Fill(CImage16& img, uint16_t value) {
    FillT(img, value);
}
void Fill(CImage32& img, uint32_t value) {
    FillT(img, value);
}
void Fill(CImage64& img, uint64_t value) {
    FillT(img, value);
}

// --- Bitwise operations ----------------------------------------------------------------------

void BitOpRect(CImage8& img, int x, int y, int w, int h, int kind, uint8_t value) {
    // Unknown kinds return before the loop, so no pixel is visited. The rectangle is clipped by
    // ForRect.
    if (kind < 0 || kind > 4) return;
    ForRect(img, x, y, w, h, [&](uint8_t& v) { BasicBitOp<uint8_t>(v, kind, value, 128, 255); });
}
void BitOpRect(CImage16& img, int x, int y, int w, int h, int kind, uint16_t value) {
    if (kind < 0 || kind > 4) return;
    ForRect(img, x, y, w, h,
            [&](uint16_t& v) { BasicBitOp<uint16_t>(v, kind, value, 32768, 65535); });
}
void BitOpRect(CImage64& img, int x, int y, int w, int h, int kind, uint64_t value) {
    // Kind 4 is left out because a threshold on the whole word would not treat the four channels
    // separately; the zeros passed for half and full are therefore never used.
    if (kind < 0 || kind > 3) return;
    ForRect(img, x, y, w, h, [&](uint64_t& v) { BasicBitOp<uint64_t>(v, kind, value, 0, 0); });
}
void BitOpRect(CImage32& img, int x, int y, int w, int h, int kind, uint32_t value) {
    // Kinds 0 to 3 work on the whole word, alpha included: inverting 0xFF102030 gives 0x00EFDFCF.
    // The higher kinds treat alpha and colour separately, and 4 and 7 ignore value.
    switch (kind) {
        case 0:
        case 1:
        case 2:
        case 3:
            ForRect(img, x, y, w, h,
                    [&](uint32_t& v) { BasicBitOp<uint32_t>(v, kind, value, 0, 0); });
            break;
        case 4:
            // Makes alpha all or nothing and keeps the colour. Testing the top bit is the same as
            // alpha >= 128: 0x7F becomes 0 and 0x80 becomes 255.
            ForRect(img, x, y, w, h, [](uint32_t& v) {
                v = (v & 0x00FFFFFFu) | ((v & 0x80000000u) ? 0xFF000000u : 0u);
            });
            break;
        case 5:
            // Puts the pixel over value as the backdrop. The order of the arguments matters: back
            // is both the lower layer and the result.
            ForRect(img, x, y, w, h, [&](uint32_t& v) {
                TPixel32 back = TPixel32::FromWord(value);
                BlendNormal32(back, TPixel32::FromWord(v), 255);
                v = back.ToWord();
            });
            break;
        case 6:
            // Turns darkness into alpha under the colour of value, scaled by the pixel's own
            // alpha. Adding 1 to alpha lets 255 keep the full amount: black at alpha 255 gives 255
            // * 256 >> 8 = 255. Luminance 55 at alpha 127 gives 200 * 128 >> 8 = 100.
            ForRect(img, x, y, w, h, [&](uint32_t& v) {
                const uint32_t a = ((255u - uint32_t(GetLuminance32(v))) * ((v >> 24) + 1)) >> 8;
                v = (value & 0x00FFFFFFu) | (a << 24);
            });
            break;
        case 7:
            // Grey of the same luminance; alpha is kept.
            ForRect(img, x, y, w, h, [](uint32_t& v) {
                const uint32_t l = uint32_t(GetLuminance32(v));
                v = (v & 0xFF000000u) | (l << 16) | (l << 8) | l;
            });
            break;
        case 8:
            // Like kind 6, but from the average and without the pixel's own alpha. For 0..255 the
            // exclusive or equals 255 minus the average, so 200 gives 55.
            ForRect(img, x, y, w, h, [&](uint32_t& v) {
                const uint32_t a = uint32_t(GetAverage32(v)) ^ 0xFFu;
                v = (value & 0x00FFFFFFu) | (a << 24);
            });
            break;
        default:
            break;
    }
}
void BitOp(CImage8& img, int kind, uint8_t value) {
    BitOpRect(img, 0, 0, img.width, img.height, kind, value);
}
void BitOp(CImage16& img, int kind, uint16_t value) {
    BitOpRect(img, 0, 0, img.width, img.height, kind, value);
}
void BitOp(CImage32& img, int kind, uint32_t value) {
    BitOpRect(img, 0, 0, img.width, img.height, kind, value);
}
void BitOp(CImage64& img, int kind, uint64_t value) {
    BitOpRect(img, 0, 0, img.width, img.height, kind, value);
}

// --- Uniformity ------------------------------------------------------------------------------

bool IsUniform(const CImage1& img, uint8_t& value) {
    // The scan runs over bytes, not pixels, so the unused bits at the end of a row take part: in
    // an image 10 pixels wide, 6 bits of the second byte must match as well. value is 0 or 1,
    // never 0xFF.
    if (!img.pixels || img.bytesPerRow <= 0 || img.height <= 0) return false;
    value = img.pixels[0] & 1;
    const uint8_t want = value ? 0xFF : 0x00;
    const size_t n = static_cast<size_t>(img.bytesPerRow) * static_cast<size_t>(img.height);
    for (size_t i = 0; i < n; ++i)
        if (img.pixels[i] != want) return false;
    return true;
}
bool IsUniform(const CImage8& img, uint8_t& value) {
    return IsUniformT(img, value);
}
bool IsUniform(const CImage16& img, uint16_t& value) {
    return IsUniformT(img, value);
}
bool IsUniform(const CImage32& img, uint32_t& value) {
    return IsUniformT(img, value);
}
bool IsUniform(const CImage64& img, uint64_t& value) {
    return IsUniformT(img, value);
}
// True when the image is uniform and its one value is the given one; an image without pixels gives
// false.
bool IsAll(const CImage8& img, uint8_t value) {
    uint8_t v = 0;
    return IsUniform(img, v) && v == value;
}
bool IsAll(const CImage32& img, uint32_t value) {
    uint32_t v = 0;
    return IsUniform(img, v) && v == value;
}
// Compares whole words, so two pixels of alpha 0 with different colours count as different.
// ClearTransparent exists to remove such colours.
bool Equals(const CImage32& a, const CImage32& b) {
    if (a.width != b.width || a.height != b.height) return false;
    for (int y = 0; y < a.height; ++y) {
        const uint32_t* p = a.RowPtr(y);
        const uint32_t* q = b.RowPtr(y);
        // A row missing from one image makes them unequal; one missing from both ends the
        // comparison as equal.
        if (!p || !q) return p == q;
        if (std::memcmp(p, q, static_cast<size_t>(a.width) * 4) != 0) return false;
    }
    return true;
}

// --- Transparent clean-up --------------------------------------------------------------------

void ClearTransparent(CImage32& img) {
    for (int y = 0; y < img.height; ++y) {
        uint32_t* row = img.RowPtr(y);
        if (!row) continue;
        // Colour under alpha 0 (a word from 1 to 0x00FFFFFF) is rare: a row is read in one
        // branch-free pass and written only when it holds some.
        uint32_t found = 0;
        // Subtracting 1 wraps 0 round to 0xFFFFFFFF, so an already cleared word is not flagged. 1
        // to 0x00FFFFFF become 0 to 0x00FFFFFE and are; 0x01000000 becomes 0x00FFFFFF and just
        // fails the test.
        for (int x = 0; x < img.width; ++x) found |= uint32_t(row[x] - 1u < 0x00FFFFFFu);
        if (!found) continue;
        for (int x = 0; x < img.width; ++x) ClearTransparentPixel32(row[x]);
    }
}
void ClearTransparent(CImage64& img) {
    ForRect(img, 0, 0, img.width, img.height, [](uint64_t& v) { ClearTransparentPixel64(v); });
}

// --- Span drawing ----------------------------------------------------------------------------

bool HLineBlend(CImage32& img, int x0, int x1, int y, uint32_t colour, int opacity) {
    // A null row is how a y outside the image is rejected; ClipRun deals with the columns.
    uint32_t* row = img.RowPtr(y);
    if (!row || !ClipRun(x0, x1, img.width)) return false;
    TPaintContext32 ctx;
    ctx.op = kOpNormal;
    ctx.opacity = static_cast<uint8_t>(opacity);
    ctx.colour = TPixel32::FromWord(colour);
    // Both ends belong to the line, hence the + 1: columns 3 to 5 are 3 pixels.
    ctx.PaintRun(reinterpret_cast<TPixel32*>(row), x0, x1 - x0 + 1);
    return true;
}
bool VLineBlend(CImage32& img, int x, int y0, int y1, uint32_t colour, int opacity) {
    // As unsigned, a negative x becomes a huge number, so one comparison checks both sides.
    if (static_cast<unsigned>(x) >= static_cast<unsigned>(img.width)) return false;
    if (!ClipRun(y0, y1, img.height)) return false;
    const TPixel32 c = TPixel32::FromWord(colour);
    for (int y = y0; y <= y1; ++y) {
        uint32_t* p = img.PixelPtr(x, y);
        if (!p) continue;
        TPixel32 d = TPixel32::FromWord(*p);
        // Opaque pixels and those with some transparency take different blends. VLinesBlend makes
        // the same split, and the two must agree for a run to look the same from either.
        if (d.a == 255)
            BlendNormal32(d, c, static_cast<uint8_t>(opacity));
        else
            BlendLayerNormal32(d, c, static_cast<uint8_t>(opacity));
        *p = d.ToWord();
    }
    return true;
}
// Draws many vertical runs while walking the image along its rows, which touches memory in order
// instead of jumping a row for each pixel. A run is one column wide, so a pixel depends just on
// the runs that cover it, and the inner loop applies those in list order.
void VLinesBlend(CImage32& img, const TVLineRun* runs, size_t count) {
    if (!runs || count == 0 || !img.HasPixels()) return;
    // A batch of runs, clipped and with their blends worked out, walked row by row; batches go
    // one after another, so a pixel under runs of two batches still takes them in list order.
    constexpr size_t kBatch = 64;
    // y0 and y1 are clipped and ordered. opaque holds the blend prepared from colour and opacity;
    // the two are kept beside it for pixels that are not opaque.
    struct TRun {
        int x, y0, y1;
        TOpaqueNormal32 opaque;
        TPixel32 colour;
        uint8_t opacity;
    };
    TRun batch[kBatch];
    for (size_t first = 0; first < count; first += kBatch) {
        const size_t last = std::min(count, first + kBatch);
        size_t n = 0;
        // The range starts out crossed, so a batch whose runs were all skipped walks no rows.
        int top = img.height, bottom = -1;
        for (size_t i = first; i < last; ++i) {
            const TVLineRun& r = runs[i];
            int y0 = r.y0, y1 = r.y1;
            // Runs as VLineBlend takes them: either end first, columns outside skipped.
            if (static_cast<unsigned>(r.x) >= static_cast<unsigned>(img.width) ||
                !ClipRun(y0, y1, img.height))
                continue;
            const TPixel32 c = TPixel32::FromWord(r.colour);
            const uint8_t o = static_cast<uint8_t>(r.opacity);
            batch[n++] = TRun{r.x, y0, y1, TOpaqueNormal32(c, o), c, o};
            top = std::min(top, y0);
            bottom = std::max(bottom, y1);
        }
        for (int y = top; y <= bottom; ++y) {
            uint32_t* row = img.RowPtr(y);
            for (size_t i = 0; i < n; ++i) {
                const TRun& r = batch[i];
                if (y < r.y0 || y > r.y1) continue;
                // Read afresh for each run, because an earlier run of the batch may have changed
                // this pixel.
                const uint32_t d = row[r.x];
                // Alpha is the top byte, so this holds exactly when it is 255.
                if (d >= 0xFF000000u) {
                    row[r.x] = r.opaque.Over(d);
                } else {
                    TPixel32 p = TPixel32::FromWord(d);
                    BlendLayerNormal32(p, r.colour, r.opacity);
                    row[r.x] = p.ToWord();
                }
            }
        }
    }
}
bool HLine(CImage8& img, int x0, int x1, int y, uint8_t value, int opacity) {
    uint8_t* row = img.RowPtr(y);
    if (!row || !ClipRun(x0, x1, img.width)) return false;
    TPaintContext8 ctx;
    ctx.op = kOpNormalKeepAlpha;
    ctx.opacity = static_cast<uint8_t>(opacity);
    ctx.colour = value;
    ctx.PaintRun(row, x0, x1 - x0 + 1);
    return true;
}
bool HLineAA(CImage32& img, double x0, double x1, int y, uint32_t colour, int opacity) {
    uint32_t* row = img.RowPtr(y);
    if (!row) return false;
    TPaintContext32 ctx;
    ctx.op = kOpNormal;
    ctx.opacity = static_cast<uint8_t>(opacity);
    ctx.colour = TPixel32::FromWord(colour);
    // The ends go on unclipped, together with the row width. The result true says that row y
    // exists, not that a pixel changed.
    ctx.PaintRunAA(reinterpret_cast<TPixel32*>(row), img.width, x0, x1);
    return true;
}
bool HLineAA(CImage8& img, double x0, double x1, int y, uint8_t value, int opacity) {
    uint8_t* row = img.RowPtr(y);
    if (!row) return false;
    TPaintContext8 ctx;
    ctx.op = kOpReplace;
    ctx.opacity = static_cast<uint8_t>(opacity);
    ctx.colour = value;
    ctx.PaintRunAA(row, img.width, x0, x1);
    return true;
}
// Mixes one colour per row and fills the row with it.
void FillVerticalGradient(CImage32& img, uint32_t top, uint32_t bottom) {
    if (img.height <= 0) return;
    for (int i = 0; i < img.height; ++i) {
        TPixel32 c = TPixel32::FromWord(top);
        // The share of bottom is i * 255 / height, so the first row is plain top and the last
        // stays short of bottom: 4 rows get 0, 63, 127 and 191.
        BlendNormal32(c, TPixel32::FromWord(bottom), static_cast<uint8_t>(i * 255 / img.height));
        if (uint32_t* row = img.RowPtr(i)) std::fill_n(row, img.width, c.ToWord());
    }
}

// --- Mirrors ---------------------------------------------------------------------------------

void MirrorHorizontal(CImage32& img) {
    MirrorHorizontalT(img);
}
void MirrorHorizontal(CImage8& img) {
    MirrorHorizontalT(img);
}
void MirrorVertical(CImage32& img) {
    MirrorVerticalT(img);
}
void MirrorVertical(CImage8& img) {
    MirrorVerticalT(img);
}

// --- Special passes --------------------------------------------------------------------------

void Unpremultiply(CImage32& img) {
    // Divides the colour channels by alpha / 255 and leaves alpha alone. Alpha 0 would divide by
    // zero and alpha 255 would change nothing, so both return early.
    ForRect(img, 0, 0, img.width, img.height, [](uint32_t& v) {
        const uint32_t a = v >> 24;
        if (a == 0 || a == 255) return;
        const float k = static_cast<float>(a) / 255.0f;
        uint32_t out = v & 0xFF000000u;
        for (int sh = 0; sh < 24; sh += 8) {
            const float c = static_cast<float>((v >> sh) & 0xFF) / k;
            // At alpha 128 a channel of 64 becomes 127.5, stored as 127. A channel larger than
            // alpha, such as 200, would give 398; without the limit its extra bits would run into
            // the next channel.
            const uint32_t q = c >= 255.0f ? 255u : static_cast<uint32_t>(c);
            out |= q << sh;
        }
        v = out;
    });
}

// Smallest rectangle around the pixels that differ. Images of different sizes cannot be compared
// pixel by pixel, so the whole of a is returned.
TRect DiffBounds(const CImage32& a, const CImage32& b) {
    if (a.width != b.width || a.height != b.height) return TRect(0, 0, a.width, a.height);
    // The bounds start crossed so that the first difference sets all four; x1 still at -1
    // afterwards means that none was found.
    int x0 = a.width, y0 = a.height, x1 = -1, y1 = -1;
    for (int y = 0; y < a.height; ++y) {
        const uint32_t* p = a.RowPtr(y);
        const uint32_t* q = b.RowPtr(y);
        if (!p || !q) continue;
        for (int x = 0; x < a.width; ++x) {
            if (p[x] == q[x]) continue;
            x0 = std::min(x0, x), x1 = std::max(x1, x);
            y0 = std::min(y0, y), y1 = std::max(y1, y);
        }
    }
    if (x1 < 0) return TRect();
    // The bounds are inclusive: differences at (3, 2) and (7, 5) give x 3, y 2, width 5 and height
    // 4.
    return TRect(x0, y0, x1 - x0 + 1, y1 - y0 + 1);
}

// Largest horizontal and vertical distances, found independently and possibly from different
// pixels. They stay in the 16.16 units of the image, so 1.5 pixels is 98304; an empty image gives
// 0 for both.
void MaxAbsDisplacement(const CImage64& img, int& maxX, int& maxY) {
    int64_t mx = 0, my = 0;
    for (int y = 0; y < img.height; ++y) {
        const uint64_t* row = img.RowPtr(y);
        if (!row) continue;
        for (int x = 0; x < img.width; ++x) {
            // The low half is x and the high half y. Cutting to 32 bits before the signed cast
            // restores the sign, so 0xFFFF0000 is -65536; the 64-bit result lets the most negative
            // value be negated without overflow.
            const int64_t dx = static_cast<int32_t>(static_cast<uint32_t>(row[x]));
            const int64_t dy = static_cast<int32_t>(static_cast<uint32_t>(row[x] >> 32));
            mx = std::max(mx, dx < 0 ? -dx : dx);
            my = std::max(my, dy < 0 ? -dy : dy);
        }
    }
    // The magnitude of the most negative value is one more than an int can hold, so it is lowered
    // to INT32_MAX.
    maxX = static_cast<int>(std::min<int64_t>(mx, INT32_MAX));
    maxY = static_cast<int>(std::min<int64_t>(my, INT32_MAX));
}

}  // namespace neet
