// Spans that paint the context's colour through a 1-bit mask row, and the solid operations on
// 1-bit rows.
#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__SSE2__) && defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#define NEET_MASK_AVX2 1
#endif

#include "base/numeric/bits.h"
#include "base/system/cpu_dispatch.h"
#include "image/spans/span_internal.h"

namespace neet {

namespace {

using span::TSpanTable;

// Calls f(i) for every set bit i of the run; whole empty mask bytes are skipped.
template <class F>
inline void ForSetBits(const uint8_t* mask, int bit, int count, F f) {
    int i = 0;
    while (i < count) {
        const uint8_t m = mask[bit >> 3];
        if (m == 0 && (bit & 7) == 0 && count - i >= 8) {
            i += 8;
            bit += 8;
            continue;
        }
        if (m & (1u << (bit & 7))) f(i);
        ++i;
        ++bit;
    }
}

// Calls f(i) for every clear bit i of the run.
template <class F>
inline void ForClearBits(const uint8_t* mask, int bit, int count, F f) {
    for (int i = 0; i < count; ++i, ++bit) {
        if (!(mask[bit >> 3] & (1u << (bit & 7)))) f(i);
    }
}

// One kernel at strength o on every set bit (32- and 64-bit rows).
template <class Ctx, auto K>
void MaskKernel(const Ctx& ctx, typename Ctx::Colour* d, int start, const uint8_t* mask, int bit,
                int n) {
    const typename Ctx::Colour c = ctx.colour;
    const typename Ctx::Opacity o = ctx.opacity;
    d += start;
    ForSetBits(mask, bit, n, [&](int i) { K(d[i], c, o); });
}

// Full compositing: opaque pixels take the keep-alpha kernel, transparent ones the colour with
// alpha o, the rest the layer kernel.
template <class Ctx, auto Keep, auto Layer>
void MaskFull(const Ctx& ctx, typename Ctx::Colour* d, int start, const uint8_t* mask, int bit,
              int n) {
    const typename Ctx::Colour c = ctx.colour;
    const typename Ctx::Opacity o = ctx.opacity;
    const typename Ctx::Colour onEmpty = span::WithAlpha(c, o);
    d += start;
    ForSetBits(mask, bit, n, [&](int i) {
        typename Ctx::Colour& p = d[i];
        if (p.a == Ctx::kFullOpacity) {
            Keep(p, c, o);
        } else if (p.a == 0) {
            p = onEmpty;
        } else {
            Layer(p, c, o);
        }
    });
}

// ---- 1-bit destinations: the mask bits combined into the destination bits.

template <int Rop>
void Mask1(const TPaintContext1&, uint8_t* dst, int dstBit, const uint8_t* mask, int maskBit,
           int count) {
    BitRunCopy(mask, maskBit, count, dst, dstBit, Rop);
}

constexpr TSpanTable<TPaintContext1::SpanMask> kMask1 = [] {
    TSpanTable<TPaintContext1::SpanMask> t(Mask1<kBitOpCopy>);
    t.f[kOpIntersect] = Mask1<kBitOpAnd>;
    t.f[kOpUnion] = Mask1<kBitOpOr>;
    t.f[kOpMax] = Mask1<kBitOpOr>;
    t.f[kOpInvert] = Mask1<kBitOpXor>;
    t.f[kOpSubKeepAlpha] = Mask1<kBitOpAndNot>;
    return t;
}();

// ---- 32-bit destinations.

typedef TPaintContext32 C32;

void Mask32Replace(const C32& ctx, TPixel32* d, int start, const uint8_t* mask, int bit, int n) {
    const TPixel32 c = ctx.colour;
    const TPixel32 clear{0, 0, 0, 0};
    d += start;
    for (int i = 0; i < n; ++i, ++bit) d[i] = (mask[bit >> 3] & (1u << (bit & 7))) ? c : clear;
}

void Mask32Union(const C32& ctx, TPixel32* d, int start, const uint8_t* mask, int bit, int n) {
    const TPixel32 c = ctx.colour;
    d += start;
    ForSetBits(mask, bit, n, [&](int i) { d[i] = c; });
}

void Mask32Invert(const C32& ctx, TPixel32* d, int start, const uint8_t* mask, int bit, int n) {
    const uint8_t o = ctx.opacity;
    d += start;
    if (o == 255) {
        ForSetBits(mask, bit, n, [&](int i) { d[i] = TPixel32::FromWord(~d[i].ToWord()); });
    } else {
        ForSetBits(mask, bit, n, [&](int i) {
            const TPixel32 inv = TPixel32::FromWord(~d[i].ToWord());
            BlendNormal32(d[i], inv, o);
        });
    }
}

// Colour mix weighted by g/256, alpha untouched.
inline void Mix256(TPixel32& d, const TPixel32& c, int32_t g) {
    const int32_t k = 256 - g;
    d.b = uint8_t((c.b * g + d.b * k) >> 8);
    d.g = uint8_t((c.g * g + d.g * k) >> 8);
    d.r = uint8_t((c.r * g + d.r * k) >> 8);
}

void Mask32Normal(const C32& ctx, TPixel32* d, int start, const uint8_t* mask, int bit, int n) {
    const TPixel32 c = ctx.colour;
    const int32_t o = ctx.opacity;
    d += start;
    if (c.a == 255 && o == 255) {
        ForSetBits(mask, bit, n, [&](int i) {
            if (d[i].a != 0) d[i] = TPixel32{c.b, c.g, c.r, d[i].a};
        });
    } else {
        const int32_t g = ((o + 1) * c.a) >> 8;
        ForSetBits(mask, bit, n, [&](int i) {
            if (d[i].a != 0) Mix256(d[i], c, g);
        });
    }
}

void Mask32InverseKeepAlpha(const C32& ctx, TPixel32* d, int start, const uint8_t* mask, int bit,
                            int n) {
    const TPixel32 c = ctx.colour;
    const int32_t o = ctx.opacity;
    const int32_t kb = (255 - c.b) * o / 255;
    const int32_t kg = (255 - c.g) * o / 255;
    const int32_t kr = (255 - c.r) * o / 255;
    auto ch = [](int32_t v, int32_t k) { return uint8_t(v + (255 - 2 * v) * k / 255); };
    d += start;
    ForSetBits(mask, bit, n, [&](int i) {
        d[i].b = ch(d[i].b, kb);
        d[i].g = ch(d[i].g, kg);
        d[i].r = ch(d[i].r, kr);
    });
}

#if defined(__SSE2__)
// Mix256 of the colour by g into the covered pixels of blocks of four opaque ones (a layer over
// the composite); stops at a block with a covered pixel that is not opaque. Returns the pixels
// done, a multiple of four.
int Mix256OpaqueBlocks(TPixel32 c, int32_t g, TPixel32* d, const uint8_t* mask, int bit, int n) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i alphaMask = _mm_set1_epi32(int(0xFF000000u));
    // c * g + d * (256 - g) stays below 256 * 255, inside a 16-bit lane.
    const __m128i colourG = _mm_mullo_epi16(
        _mm_unpacklo_epi8(_mm_set1_epi32(int(c.ToWord())), zero), _mm_set1_epi16(short(g)));
    const __m128i keep = _mm_set1_epi16(short(256 - g));
    const __m128i lanes = _mm_set_epi32(8, 4, 2, 1);
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const int b = bit + i;
        uint32_t bits = uint32_t(mask[b >> 3]) >> (b & 7);
        if ((b & 7) > 4) bits |= uint32_t(mask[(b >> 3) + 1]) << (8 - (b & 7));
        bits &= 15;
        if (bits == 0) continue;
        __m128i* q = reinterpret_cast<__m128i*>(d + i);
        const __m128i px = _mm_loadu_si128(q);
        const __m128i covered =
            _mm_cmpeq_epi32(_mm_and_si128(_mm_set1_epi32(int(bits)), lanes), lanes);
        const __m128i opaque = _mm_cmpeq_epi32(_mm_and_si128(px, alphaMask), alphaMask);
        if (_mm_movemask_epi8(_mm_andnot_si128(opaque, covered)) != 0) return i;
        const __m128i lo = _mm_srli_epi16(
            _mm_add_epi16(colourG, _mm_mullo_epi16(_mm_unpacklo_epi8(px, zero), keep)), 8);
        const __m128i hi = _mm_srli_epi16(
            _mm_add_epi16(colourG, _mm_mullo_epi16(_mm_unpackhi_epi8(px, zero), keep)), 8);
        const __m128i mixed = _mm_or_si128(_mm_packus_epi16(lo, hi), alphaMask);
        _mm_storeu_si128(
            q, _mm_or_si128(_mm_and_si128(covered, mixed), _mm_andnot_si128(covered, px)));
    }
    return i;
}
#endif

#if defined(NEET_MASK_AVX2)
#define NEET_AVX2 __attribute__((target("avx2")))

// Mix256OpaqueBlocks eight pixels (a mask byte) at a time, lane for lane the same arithmetic;
// the tail goes to the four-pixel blocks.
NEET_AVX2 int Mix256OpaqueBlocksAvx2(TPixel32 c, int32_t g, TPixel32* d, const uint8_t* mask,
                                     int bit, int n) {
    const __m256i alphaMask = _mm256_set1_epi32(int(0xFF000000u));
    const __m256i colourG = _mm256_mullo_epi16(
        _mm256_cvtepu8_epi16(_mm_set1_epi32(int(c.ToWord()))), _mm256_set1_epi16(short(g)));
    const __m256i keep = _mm256_set1_epi16(short(256 - g));
    const __m256i lanes = _mm256_set_epi32(128, 64, 32, 16, 8, 4, 2, 1);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const int b = bit + i;
        uint32_t bits = uint32_t(mask[b >> 3]) >> (b & 7);
        if ((b & 7) != 0) bits |= uint32_t(mask[(b >> 3) + 1]) << (8 - (b & 7));
        bits &= 255;
        if (bits == 0) continue;
        __m256i* q = reinterpret_cast<__m256i*>(d + i);
        const __m256i px = _mm256_loadu_si256(q);
        const __m256i covered =
            _mm256_cmpeq_epi32(_mm256_and_si256(_mm256_set1_epi32(int(bits)), lanes), lanes);
        const __m256i opaque = _mm256_cmpeq_epi32(_mm256_and_si256(px, alphaMask), alphaMask);
        if (!_mm256_testc_si256(opaque, covered)) return i;
        const __m256i lo = _mm256_srli_epi16(
            _mm256_add_epi16(colourG, _mm256_mullo_epi16(
                                          _mm256_cvtepu8_epi16(_mm256_castsi256_si128(px)), keep)),
            8);
        const __m256i hi = _mm256_srli_epi16(
            _mm256_add_epi16(
                colourG,
                _mm256_mullo_epi16(_mm256_cvtepu8_epi16(_mm256_extracti128_si256(px, 1)), keep)),
            8);
        // The pack interleaves the halves' 128-bit lanes; the permute puts the pixels back.
        const __m256i mixed = _mm256_or_si256(
            _mm256_permute4x64_epi64(_mm256_packus_epi16(lo, hi), _MM_SHUFFLE(3, 1, 2, 0)),
            alphaMask);
        _mm256_storeu_si256(q, _mm256_blendv_epi8(px, mixed, covered));
    }
    return i + Mix256OpaqueBlocks(c, g, d + i, mask, bit + i, n - i);
}
#undef NEET_AVX2
#endif

#if defined(__SSE2__)
using TMix256OpaqueBlocks = int (*)(TPixel32, int32_t, TPixel32*, const uint8_t*, int, int);

// Chosen once, at the first span; the test hook swaps it between spans.
CCpuDispatch<TMix256OpaqueBlocks> g_mix256OpaqueBlocks({
    Mix256OpaqueBlocks, nullptr,
#if defined(NEET_MASK_AVX2)
        Mix256OpaqueBlocksAvx2,
#else
        nullptr,
#endif
        nullptr
});
#endif

// Opaque: an opaque colour at full opacity, which simply replaces covered pixels.
template <bool Opaque>
void Mask32LayerNormalLoop(const C32& ctx, TPixel32* d, int start, const uint8_t* mask, int bit,
                           int n) {
    const TPixel32 c = ctx.colour;
    const int32_t o = ctx.opacity;
    const int32_t g = ((o + 1) * c.a) >> 8;
    const TPixel32 onEmpty = o < 255 ? span::WithAlpha(c, uint32_t(g)) : c;
    d += start;
    const auto paint = [&](TPixel32& p) {
        if (Opaque) {
            p = c;
        } else if (p.a == 0) {
            p = onEmpty;
        } else if (p.a == 255) {
            Mix256(p, c, g);
        } else {
            BlendLayerNormal32(p, c, uint8_t(o));
        }
    };
#if defined(__SSE2__)
    if constexpr (!Opaque) {
        // Opaque runs go four at a time; a block of other alphas goes alone, then the blocks
        // resume.
        int i = 0;
        while (i < n) {
            i += g_mix256OpaqueBlocks.Get()(c, g, d + i, mask, bit + i, n - i);
            const int count = std::min(4, n - i);
            TPixel32* block = d + i;
            ForSetBits(mask, bit + i, count, [&](int k) { paint(block[k]); });
            i += count;
        }
        return;
    }
#endif
    ForSetBits(mask, bit, n, [&](int i) { paint(d[i]); });
}

void Mask32LayerNormal(const C32& ctx, TPixel32* d, int start, const uint8_t* mask, int bit,
                       int n) {
    if (ctx.colour.a == 255 && ctx.opacity == 255)
        Mask32LayerNormalLoop<true>(ctx, d, start, mask, bit, n);
    else
        Mask32LayerNormalLoop<false>(ctx, d, start, mask, bit, n);
}

inline void EraseAlpha(TPixel32& p, int32_t o) {
    p.a = uint8_t(p.a > o ? p.a - o : 0);
}

void Mask32Erase(const C32& ctx, TPixel32* d, int start, const uint8_t* mask, int bit, int n) {
    const int32_t o = ctx.opacity;
    d += start;
    ForSetBits(mask, bit, n, [&](int i) { EraseAlpha(d[i], o); });
}

void Mask32EraseOutside(const C32& ctx, TPixel32* d, int start, const uint8_t* mask, int bit,
                        int n) {
    const int32_t o = ctx.opacity;
    d += start;
    ForClearBits(mask, bit, n, [&](int i) { EraseAlpha(d[i], o); });
}

constexpr TSpanTable<C32::SpanMask> kMask32 = [] {
    TSpanTable<C32::SpanMask> t(Mask32Replace);
    t.f[kOpUnion] = Mask32Union;
    t.f[kOpInvert] = Mask32Invert;
    t.f[kOpNormalKeepAlpha] = Mask32Normal;
    span::FillModes<TPixel32>(
        t, [](auto k) { return MaskKernel<C32, k()>; },
        [](auto k, auto l) { return MaskFull<C32, k(), l()>; });
    // 27 has its own inverse arithmetic.
    t.f[kOpInverseKeepAlpha] = Mask32InverseKeepAlpha;
    t.f[kOpNormal] = Mask32LayerNormal;
    t.f[kOpErase] = Mask32Erase;
    t.f[kOpEraseOutside] = Mask32EraseOutside;
    return t;
}();

// ---- 64-bit destinations.

typedef TPaintContext64 C64;

// There is no 16-bit inverse kernel: the inverse codes leave 64-bit rows alone.

// A 1-bit masking layer erases 64-bit rows as it erases 32-bit ones, by the 16-bit opacity.
inline void EraseAlpha64(TPixel64& p, uint32_t o) {
    p.a = uint16_t(p.a > o ? p.a - o : 0);
}

void Mask64Erase(const C64& ctx, TPixel64* d, int start, const uint8_t* mask, int bit, int n) {
    const uint32_t o = ctx.opacity;
    d += start;
    ForSetBits(mask, bit, n, [&](int i) { EraseAlpha64(d[i], o); });
}

void Mask64EraseOutside(const C64& ctx, TPixel64* d, int start, const uint8_t* mask, int bit,
                        int n) {
    const uint32_t o = ctx.opacity;
    d += start;
    ForClearBits(mask, bit, n, [&](int i) { EraseAlpha64(d[i], o); });
}

constexpr TSpanTable<C64::SpanMask> kMask64 = [] {
    TSpanTable<C64::SpanMask> t(MaskKernel<C64, BlendLayerNormal64>);
    t.f[kOpNormalKeepAlpha] = MaskKernel<C64, BlendNormal64>;
    span::FillModes<TPixel64>(
        t, [](auto k) { return MaskKernel<C64, k()>; },
        [](auto k, auto l) { return MaskFull<C64, k(), l()>; });
    t.f[kOpErase] = Mask64Erase;
    t.f[kOpEraseOutside] = Mask64EraseOutside;
    return t;
}();

}  // namespace

template <>
TPaintContext1::SpanMask TPaintContext1::GetSpanFuncMask() const {
    return kMask1.Get(op);
}
template <>
TPaintContext32::SpanMask TPaintContext32::GetSpanFuncMask() const {
    return kMask32.Get(op);
}
template <>
TPaintContext64::SpanMask TPaintContext64::GetSpanFuncMask() const {
    return kMask64.Get(op);
}

template <>
void TPaintContext1::PaintBits(uint8_t* row, int startBit, int count) const {
    if (!row) return;
    int rop;
    switch (op) {
        case kOpReplace:
        case kOpNormal:
            rop = kBitOpCopy;
            break;
        case kOpIntersect:
            rop = kBitOpAnd;
            break;
        case kOpUnion:
            rop = kBitOpOr;
            break;
        case kOpInvert:
            rop = kBitOpXor;
            break;
        default:
            return;
    }
    BitRunOp(row, startBit, count, (colour & 1) != 0, rop);
}

template <>
void TPaintContext1::FillBitsBetween(uint8_t* row, double x0, double x1) const {
    if (!row || std::isnan(x0) || std::isnan(x1)) return;
    if (x0 > x1) std::swap(x0, x1);
    if (x1 < 0.0) return;
    // No row is a billion pixels wide; the bounds keep the conversions defined.
    x0 = std::max(x0, -1e9);
    x1 = std::min(x1, 1e9);
    int start = static_cast<int>(x0);
    int count = static_cast<int>(x1 - x0 + 1.0);
    // Nothing left of the row's first bit is ever written.
    if (start < 0) {
        count += start;
        start = 0;
    }
    BitRunOp(row, start, count, (colour & 1) != 0, kBitOpCopy);
}

}  // namespace neet

namespace neet {
namespace span {

bool SetMaskSpanLevel(int level) {
#if defined(__SSE2__)
    return g_mix256OpaqueBlocks.Force(level);
#else
    return level == 0;
#endif
}

}  // namespace span
}  // namespace neet
