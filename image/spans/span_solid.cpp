// Solid runs (the context's colour over a run of pixels, no source row) and anti-aliased runs
// (the colour between two real x coordinates, partial strength at both ends) for every depth.
#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "image/pixel/blend_single.h"
#include "image/pixel/opaque_normal.h"
#include "image/pixel/pixel_mix.h"
#include "image/spans/span_internal.h"

namespace neet {

namespace {

using span::TSpanTable;

// ---- 32-bit solid runs.

typedef TPaintContext32 C32;

void S32Fill(const C32& ctx, TPixel32* row, int start, int n) {
    if (n > 0) std::fill(row + start, row + start + n, ctx.colour);
}

void S32Normal(const C32& ctx, TPixel32* row, int start, int n) {
    const TPixel32 v = ctx.colour;
    const uint8_t o = ctx.opacity;
    for (int i = start; i < start + n; ++i) BlendNormal32(row[i], v, o);
}

// Colour over a transparent pixel: its alpha scaled by the opacity.
inline TPixel32 OnEmpty(const C32& ctx) {
    TPixel32 v = ctx.colour;
    if (ctx.opacity < 255) v.a = uint8_t(Div255(uint32_t(v.a) * ctx.opacity));
    return v;
}

template <TBlendFunc32 Keep, TBlendFunc32 Layer>
void S32Full(const C32& ctx, TPixel32* row, int start, int n) {
    const TPixel32 v = ctx.colour;
    const uint8_t o = ctx.opacity;
    const TPixel32 empty = OnEmpty(ctx);
    for (int i = start; i < start + n; ++i) {
        TPixel32& p = row[i];
        if (p.a == 0) {
            p = empty;
        } else if (p.a == 255) {
            Keep(p, v, o);
        } else {
            Layer(p, v, o);
        }
    }
}

void S32LayerNormal(const C32& ctx, TPixel32* row, int start, int n) {
    if (ctx.colour.a == 255 && ctx.opacity == 255) {
        S32Fill(ctx, row, start, n);
        return;
    }
    int i = start;
    const int end = start + n;
#if defined(__SSE2__)
    // Four pixels at a time where all four are opaque (a line over the view's picture): the
    // arithmetic of TOpaqueNormal32 on 16-bit lanes. Other blocks go pixel by pixel.
    const TOpaqueNormal32 mix(ctx.colour, ctx.opacity);
    const __m128i keep = _mm_set1_epi16(short(mix.keep));
    const __m128i blueRed = _mm_set1_epi32(int(mix.blueRed));
    const __m128i greenAlpha = _mm_set1_epi32(int(mix.greenAlpha));
    const __m128i low = _mm_set1_epi32(0x00FF00FF);
    const __m128i alpha = _mm_set1_epi32(int(0xFF000000u));
    for (; i + 4 <= end; i += 4) {
        __m128i* q = reinterpret_cast<__m128i*>(row + i);
        const __m128i px = _mm_loadu_si128(q);
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(px, alpha), alpha)) != 0xFFFF) {
            S32Full<BlendNormal32, BlendLayerNormal32>(ctx, row, i, 4);
            continue;
        }
        __m128i br = _mm_add_epi16(_mm_mullo_epi16(_mm_and_si128(px, low), keep), blueRed);
        __m128i ga = _mm_add_epi16(_mm_mullo_epi16(_mm_srli_epi16(px, 8), keep), greenAlpha);
        br = _mm_srli_epi16(_mm_add_epi16(br, _mm_srli_epi16(br, 8)), 8);
        ga = _mm_andnot_si128(low, _mm_add_epi16(ga, _mm_srli_epi16(ga, 8)));
        _mm_storeu_si128(q, _mm_or_si128(br, ga));
    }
#endif
    S32Full<BlendNormal32, BlendLayerNormal32>(ctx, row, i, end - i);
}

constexpr TSpanTable<C32::SpanSolid> kSolid32 = [] {
    TSpanTable<C32::SpanSolid> t(S32Fill);
    t.f[kOpNormalKeepAlpha] = S32Normal;
    t.f[kOpNormal] = S32LayerNormal;
    t.f[kOpAdd] = S32Full<BlendAdd32, BlendLayerAdd32>;
    t.f[kOpSub] = S32Full<BlendSub32, BlendLayerSub32>;
    t.f[kOpMul] = S32Full<BlendMul32, BlendLayerMul32>;
    return t;
}();

// ---- Anti-aliased runs: the geometry is shared, the pixel painter is the depth's own.

// Strength of an 8-bit fraction f at opacity o. 8-bit opacities use Div255; 16-bit ones widen the
// fraction to 16 bits first, so that a whole pixel at full opacity gets exactly full strength
// (Div255 is exact only for products of two 8-bit values).
template <bool Wide>
inline uint32_t Strength(uint32_t f, uint32_t o) {
    if constexpr (Wide) {
        return uint32_t(Div65535(uint64_t(f) * 257 * o));
    } else {
        return uint32_t(Div255(int32_t(f * o)));
    }
}

// Paints pixels trunc(x0)..trunc(x1) of the clamped interval with strength o inside and
// fractional strengths at the two ends; Single paints the one-pixel case, Paint the others.
template <bool Wide, class Single, class Paint>
void RunAA(int width, double x0, double x1, uint32_t o, Single single, Paint paint) {
    if (std::isnan(x0) || std::isnan(x1) || width <= 0) return;
    if (x0 > x1) std::swap(x0, x1);
    if (x1 < 0.0 || x0 >= width) return;
    // Pixel indices of the unclamped ends, kept as doubles so far-away ends cannot overflow.
    const double i0 = std::trunc(x0);
    const double i1 = std::trunc(x1);
    // An end inside the last pixel keeps its own fraction: clamped onto that pixel's left edge it
    // would give a partly covered pixel no strength (and the one-pixel case a negative one).
    const double f1 = x1 < double(width) ? x1 - i1 : 0.0;
    x0 = std::max(x0, 0.0);
    x1 = std::min(x1, double(width - 1));
    const int first = int(x0);
    const int last = int(x1);
    const double f0 = x0 - std::trunc(x0);
    if (i0 == i1) {
        single(first, Strength<Wide>(uint32_t((f1 - f0) * 255.0), o));
        return;
    }
    // A clamped end is no longer its unclamped pixel and keeps full strength; where one pixel
    // is both ends, the far end's strength wins.
    const uint32_t head = first == i0 ? Strength<Wide>(255 - uint32_t(f0 * 255.0), o) : o;
    const uint32_t tail = last == i1 ? Strength<Wide>(uint32_t(f1 * 255.0), o) : o;
    if (first == last) {
        paint(first, last == i1 ? tail : head);
        return;
    }
    paint(first, head);
    for (int x = first + 1; x < last; ++x) paint(x, o);
    paint(last, tail);
}

// Code 28 between two real x coordinates: opaque pixels take the keep-alpha kernel, the others
// (and a run within one pixel) the layer kernel; the kernel weight has the alpha's width.
template <class P, auto Keep, auto Layer>
void RunAANormal(P* row, int width, double x0, double x1, const P& v, uint32_t o) {
    typedef decltype(P::a) W;
    constexpr W kFull = W(~W(0));
    RunAA<(kFull > 255)>(
        width, x0, x1, o, [&](int x, uint32_t k) { Layer(row[x], v, W(k)); },
        [&](int x, uint32_t k) {
            if (row[x].a == kFull)
                Keep(row[x], v, W(k));
            else
                Layer(row[x], v, W(k));
        });
}

// Code 28 on 64-bit rows: full compositing at k = the colour's alpha times the opacity.
template <bool L>
void RunOver64(const TPaintContext64& ctx, TPixel64* d, int count) {
    const TPixel64 f = ctx.colour;
    if (f.a == 0) return;
    const uint32_t o = ctx.opacity;
    const uint32_t k = o < 65535 ? uint32_t(Div65535(uint64_t(o) * f.a)) : uint32_t(f.a);
    const TPixel64 solid = span::WithAlpha(f, uint64_t(65535));
    const TPixel64 empty = span::WithAlpha(f, uint64_t(k));
    for (int i = 0; i < count; ++i) {
        TPixel64& p = d[i];
        if (p.a == 0) {
            p = empty;
        } else if (k == 65535) {
            p = solid;
        } else {
            MixOrOver64<L>(p, solid, k);
        }
    }
}

}  // namespace

template <>
TPaintContext32::SpanSolid TPaintContext32::GetSpanFuncSolid() const {
    return kSolid32.Get(op);
}

template <>
void TPaintContext32::PaintRun(TPixel32* row, int start, int count) const {
    if (row) GetSpanFuncSolid()(*this, row, start, count);
}

template <>
void TPaintContext32::PaintRunAA(TPixel32* row, int width, double x0, double x1) const {
    if (row)
        RunAANormal<TPixel32, BlendNormal32, BlendLayerNormal32>(row, width, x0, x1, colour,
                                                                 opacity);
}

template <>
void TPaintContext16::PaintRun(uint16_t* row, int start, int count) const {
    if (!row || count <= 0) return;
    uint16_t* d = row + start;
    const uint64_t v = colour;
    const uint64_t o = opacity;
    switch (op) {
        case kOpNormalKeepAlpha:
            if (o == 65535) {
                std::fill(d, d + count, uint16_t(v));
            } else {
                for (int i = 0; i < count; ++i)
                    d[i] = uint16_t(Div65535(d[i] * (65535 - o) + v * o));
            }
            break;
        case kOpMax: {
            const uint16_t m = o == 65535 ? uint16_t(v) : uint16_t(Div65535(v * o));
            for (int i = 0; i < count; ++i) d[i] = std::max(d[i], m);
            break;
        }
        default:
            std::fill(d, d + count, uint16_t(v));
            break;
    }
}

template <>
void TPaintContext16::PaintRunAA(uint16_t* row, int width, double x0, double x1) const {
    if (!row) return;
    const uint16_t v = colour;
    auto paint = [&](int x, uint32_t k) { BlendValue16(row[x], v, uint16_t(k)); };
    RunAA<true>(width, x0, x1, opacity, paint, paint);
}

template <>
void TPaintContext8::PaintRun(uint8_t* row, int start, int count) const {
    if (!row || count <= 0) return;
    uint8_t* d = row + start;
    const uint32_t v = colour;
    const uint32_t o = opacity;
    switch (op) {
        case kOpNormalKeepAlpha:
        case kOpNormal:
            if (o == 255) {
                std::memset(d, int(v), size_t(count));
            } else {
                for (int i = 0; i < count; ++i) d[i] = uint8_t(Div255(v * o + (255 - o) * d[i]));
            }
            break;
        case kOpMax: {
            const uint8_t m = o == 255 ? uint8_t(v) : uint8_t(Div255(o * v));
            for (int i = 0; i < count; ++i) d[i] = std::max(d[i], m);
            break;
        }
        default:
            std::memset(d, int(v), size_t(count));
            break;
    }
}

template <>
void TPaintContext8::PaintRunAA(uint8_t* row, int width, double x0, double x1) const {
    if (!row) return;
    const uint32_t v = colour;
    auto paint = [&](int x, uint32_t k) {
        row[x] = k == 255 ? uint8_t(v) : uint8_t(Div255((255 - k) * row[x] + k * v));
    };
    RunAA<false>(width, x0, x1, opacity, paint, paint);
}

template <>
void TPaintContext64::PaintRun(TPixel64* row, int start, int count) const {
    if (!row || count <= 0) return;
    TPixel64* d = row + start;
    const TPixel64 f = colour;
    switch (op) {
        case kOpNormalKeepAlpha:
            for (int i = 0; i < count; ++i) BlendNormal64(d[i], f, opacity);
            break;
        case kOpNormal:
            if (linear)
                RunOver64<true>(*this, d, count);
            else
                RunOver64<false>(*this, d, count);
            break;
        default:
            std::fill(d, d + count, f);
            break;
    }
}

template <>
void TPaintContext64::PaintRunAA(TPixel64* row, int width, double x0, double x1) const {
    if (row)
        RunAANormal<TPixel64, BlendNormal64, BlendLayerNormal64>(row, width, x0, x1, colour,
                                                                 opacity);
}

}  // namespace neet
