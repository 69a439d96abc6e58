// Spans that composite rows of 64-bit source pixels onto 32- and 64-bit pixels: each source pixel
// brings its colour, and its alpha, modulated by the texture and the opacity, is the coverage.
// The layer compositor draws every 64-bit layer and folder result through these.
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__SSE2__) && defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#define NEET_SPAN64_AVX2 1
#endif

#include "base/system/cpu_dispatch.h"
#include "image/spans/span_pixel_internal.h"

namespace neet {

namespace {

using span::TSpanTable;
using span::TTexSampler;

typedef TPaintContext32 C32;
typedef TPaintContext64 C64;

// What the two destination depths differ in: the source colour at the destination's depth, the
// kernel weight of a 16-bit coverage, and the source-over primitive.
template <class P>
struct TDest;

template <>
struct TDest<TPixel32> {
    typedef C32 Ctx;
    typedef uint8_t Weight;
    static constexpr uint32_t kFull = 255;
    // Colour transparent destinations keep under code 4 (they are recoloured).
    static constexpr bool kSkipTransparentKeep = false;
    // The source's high bytes, alpha full.
    static TPixel32 Colour(const TPixel64& s) {
        return TPixel32{uint8_t(s.b >> 8), uint8_t(s.g >> 8), uint8_t(s.r >> 8), 255};
    }
    static uint32_t WeightOf(uint32_t e) { return e >> 8; }
    // The source alpha at this depth, and coverage arithmetic on its scale.
    static uint32_t AlphaOf(const TPixel64& s) { return s.a >> 8u; }
    static uint32_t Scale(uint32_t c, uint32_t o) { return span::ScaleBy8(c, o); }
    static uint64_t Div(uint64_t x) { return uint64_t(Div255(int32_t(x))); }
    template <bool L>
    static void Over(TPixel32& d, const TPixel32& v, uint32_t w) {
        span::Over32<L>(d, v, w);
    }
    template <bool L>
    static void Mix(TPixel32& d, const TPixel32& v, uint32_t w) {
        span::MixColour32<L>(d, v, w);
    }
};

template <>
struct TDest<TPixel64> {
    typedef C64 Ctx;
    typedef uint16_t Weight;
    static constexpr uint32_t kFull = 65535;
    static constexpr bool kSkipTransparentKeep = true;
    static TPixel64 Colour(const TPixel64& s) { return span::WithAlpha(s, uint64_t(65535)); }
    static uint32_t WeightOf(uint32_t e) { return e; }
    static uint32_t AlphaOf(const TPixel64& s) { return s.a; }
    static uint32_t Scale(uint32_t c, uint32_t o) { return span::ScaleBy16(c, o); }
    static uint64_t Div(uint64_t x) { return Div65535(x); }
    template <bool L>
    static void Over(TPixel64& d, const TPixel64& v, uint32_t w) {
        if constexpr (L)
            OverLinear64(d, v, w);
        else
            Over64(d, v, w);
    }
    template <bool L>
    static void Mix(TPixel64& d, const TPixel64& v, uint32_t w) {
        span::MixColour64<L>(d, v, w);
    }
};

// Code 4: the colour channels move toward the source by its coverage; the alpha stays.
template <class P, int T, bool L>
void KeepNormalLoop(const typename TDest<P>::Ctx& ctx, P* d, const TPixel64* s, int n) {
    typedef TDest<P> D;
    TTexSampler<T> tex(ctx);
    for (int i = 0; i < n; ++i) {
        const uint32_t t = tex.Next();
        if (s[i].a == 0 || (D::kSkipTransparentKeep && d[i].a == 0)) continue;
        const uint32_t e = span::SourceCoverage<T>(ctx, s[i].a, t);
        const P v = D::Colour(s[i]);
        if (e == 65535) {
            span::CopyColour(d[i], v);
        } else {
            const uint32_t w = D::WeightOf(e);
            if (w != 0) D::template Mix<L>(d[i], v, w);  // zero mixes nothing
        }
    }
}

// Code 28 on one pixel: a transparent pixel or full coverage takes the source at its coverage;
// opaque pixels mix, translucent ones take the source over them.
template <class P, int T, bool L>
inline void NormalPixel(const typename TDest<P>::Ctx& ctx, P& p, const TPixel64& s, uint32_t t) {
    typedef TDest<P> D;
    if (s.a == 0) return;
    const uint32_t e = span::SourceCoverage<T>(ctx, s.a, t);
    const uint32_t w = D::WeightOf(e);
    if (p.a == 0 || e == 65535) {
        p = span::WithAlpha(D::Colour(s), w);
    } else if (w == 0) {
        return;  // nothing to add; the linear tables would not round-trip exactly
    } else if (p.a == D::kFull) {
        D::template Mix<L>(p, D::Colour(s), w);
    } else {
        D::template Over<L>(p, D::Colour(s), w);
    }
}

#if defined(__SSE2__)
// Div255 on 16-bit lanes holding at most 255 * 255, and on 64-bit lanes.
inline __m128i Div255x16(__m128i x) {
    x = _mm_add_epi16(x, _mm_set1_epi16(1));
    return _mm_srli_epi16(_mm_add_epi16(x, _mm_srli_epi16(x, 8)), 8);
}
inline __m128i Div255x64(__m128i x) {
    x = _mm_add_epi64(x, _mm_set1_epi64x(1));
    return _mm_srli_epi64(_mm_add_epi64(x, _mm_srli_epi64(x, 8)), 8);
}

// The weights of two 64-bit source pixels (their alpha scaled by the opacity, high byte) in the
// four 16-bit lanes of each pixel.
inline __m128i PairWeights(__m128i src, uint32_t o) {
    __m128i a = _mm_srli_epi64(src, 48);
    if (o < 255) a = Div255x64(_mm_mul_epu32(a, _mm_set1_epi64x(int64_t(o))));
    const __m128i w = _mm_srli_epi64(a, 8);
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(w, 0), 0);
}

// Channels of two pixels mixed toward the sources' high bytes by the weights.
inline __m128i MixPair(__m128i d16, __m128i src, __m128i w) {
    const __m128i v16 = _mm_srli_epi16(src, 8);
    return Div255x16(_mm_add_epi16(_mm_mullo_epi16(d16, _mm_sub_epi16(_mm_set1_epi16(255), w)),
                                   _mm_mullo_epi16(v16, w)));
}

// Code 28 of untextured 64-bit sources onto 32-bit pixels four at a time, where all four are
// opaque (a layer over the composite): every case of NormalPixel then comes to the mix by
// w = coverage >> 8, since w = 0 keeps the channels and w = 255 gives the source's exactly, and
// the alpha stays full. Other blocks go pixel by pixel. Returns the pixels done.
int NormalOpaqueBlocks(uint32_t o, TPixel32* d, const TPixel64* s, int n) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i alphaMask = _mm_set1_epi32(int(0xFF000000u));
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        __m128i* q = reinterpret_cast<__m128i*>(d + i);
        const __m128i px = _mm_loadu_si128(q);
        const __m128i s01 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const __m128i s23 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 2));
        const __m128i alphas = _mm_srli_epi64(_mm_or_si128(s01, s23), 48);
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(alphas, zero)) == 0xFFFF) continue;
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(px, alphaMask), alphaMask)) != 0xFFFF)
            return i;
        const __m128i lo = MixPair(_mm_unpacklo_epi8(px, zero), s01, PairWeights(s01, o));
        const __m128i hi = MixPair(_mm_unpackhi_epi8(px, zero), s23, PairWeights(s23, o));
        _mm_storeu_si128(q, _mm_or_si128(_mm_packus_epi16(lo, hi), alphaMask));
    }
    return i;
}
#endif

#if defined(NEET_SPAN64_AVX2)
#define NEET_AVX2 __attribute__((target("avx2")))

NEET_AVX2 inline __m256i Div255x16Avx2(__m256i x) {
    x = _mm256_add_epi16(x, _mm256_set1_epi16(1));
    return _mm256_srli_epi16(_mm256_add_epi16(x, _mm256_srli_epi16(x, 8)), 8);
}
NEET_AVX2 inline __m256i Div255x64Avx2(__m256i x) {
    x = _mm256_add_epi64(x, _mm256_set1_epi64x(1));
    return _mm256_srli_epi64(_mm256_add_epi64(x, _mm256_srli_epi64(x, 8)), 8);
}
// PairWeights and MixPair on four pixels, lane for lane the same arithmetic.
NEET_AVX2 inline __m256i QuadWeightsAvx2(__m256i src, uint32_t o) {
    __m256i a = _mm256_srli_epi64(src, 48);
    if (o < 255) a = Div255x64Avx2(_mm256_mul_epu32(a, _mm256_set1_epi64x(int64_t(o))));
    const __m256i w = _mm256_srli_epi64(a, 8);
    return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(w, 0), 0);
}
NEET_AVX2 inline __m256i MixQuadAvx2(__m256i d16, __m256i src, __m256i w) {
    const __m256i v16 = _mm256_srli_epi16(src, 8);
    return Div255x16Avx2(
        _mm256_add_epi16(_mm256_mullo_epi16(d16, _mm256_sub_epi16(_mm256_set1_epi16(255), w)),
                         _mm256_mullo_epi16(v16, w)));
}

// NormalOpaqueBlocks eight pixels at a time; the tail goes to the four-pixel blocks.
NEET_AVX2 int NormalOpaqueBlocksAvx2(uint32_t o, TPixel32* d, const TPixel64* s, int n) {
    const __m256i alphaMask = _mm256_set1_epi32(int(0xFF000000u));
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        __m256i* q = reinterpret_cast<__m256i*>(d + i);
        const __m256i px = _mm256_loadu_si256(q);
        const __m256i s03 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
        const __m256i s47 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i + 4));
        const __m256i alphas = _mm256_srli_epi64(_mm256_or_si256(s03, s47), 48);
        if (_mm256_testz_si256(alphas, alphas)) continue;
        const __m256i opaque = _mm256_cmpeq_epi32(_mm256_and_si256(px, alphaMask), alphaMask);
        if (_mm256_movemask_epi8(opaque) != -1) return i;
        // Widened in order, so each half lines up with its four sources.
        const __m256i d03 = _mm256_cvtepu8_epi16(_mm256_castsi256_si128(px));
        const __m256i d47 = _mm256_cvtepu8_epi16(_mm256_extracti128_si256(px, 1));
        const __m256i lo = MixQuadAvx2(d03, s03, QuadWeightsAvx2(s03, o));
        const __m256i hi = MixQuadAvx2(d47, s47, QuadWeightsAvx2(s47, o));
        // The pack interleaves the halves' 128-bit lanes; the permute puts the pixels back.
        const __m256i packed =
            _mm256_permute4x64_epi64(_mm256_packus_epi16(lo, hi), _MM_SHUFFLE(3, 1, 2, 0));
        _mm256_storeu_si256(q, _mm256_or_si256(packed, alphaMask));
    }
    return i + NormalOpaqueBlocks(o, d + i, s + i, n - i);
}
#undef NEET_AVX2
#endif

#if defined(__SSE2__)
using TNormalOpaqueBlocks = int (*)(uint32_t, TPixel32*, const TPixel64*, int);

// Chosen once, at the first span; the test hook swaps it between spans.
CCpuDispatch<TNormalOpaqueBlocks> g_normalOpaqueBlocks({
    NormalOpaqueBlocks, nullptr,
#if defined(NEET_SPAN64_AVX2)
        NormalOpaqueBlocksAvx2,
#else
        nullptr,
#endif
        nullptr
});
#endif

template <class P, int T, bool L>
void NormalLoop(const typename TDest<P>::Ctx& ctx, P* d, const TPixel64* s, int n) {
    TTexSampler<T> tex(ctx);
#if defined(__SSE2__)
    if constexpr (std::is_same_v<P, TPixel32> && T == span::kTexNone && !L) {
        // Opaque runs go four at a time; a block of other alphas goes alone, then the blocks
        // resume.
        int i = 0;
        while (i < n) {
            i += g_normalOpaqueBlocks.Get()(ctx.opacity, d + i, s + i, n - i);
            const int stop = i + 4 <= n ? i + 4 : n;
            for (; i < stop; ++i) NormalPixel<P, T, L>(ctx, d[i], s[i], 0);
        }
        return;
    }
#endif
    for (int i = 0; i < n; ++i) NormalPixel<P, T, L>(ctx, d[i], s[i], tex.Next());
}

// Blend-mode loops: the opaque source colour through the mode's kernel at its coverage.
template <class P, void (*Keep)(P&, const P&, typename TDest<P>::Weight), int T, bool L>
void KeepLoop(const typename TDest<P>::Ctx& ctx, P* d, const TPixel64* s, int n) {
    typedef TDest<P> D;
    TTexSampler<T> tex(ctx);
    for (int i = 0; i < n; ++i) {
        const uint32_t t = tex.Next();
        if (s[i].a == 0) continue;
        const uint32_t w = D::WeightOf(span::SourceCoverage<T>(ctx, s[i].a, t));
        if (w == 0) continue;  // the kernel would leave the pixel as it is
        span::CallKernel<L>(Keep, d[i], D::Colour(s[i]), typename D::Weight(w));
    }
}

template <class P, void (*Keep)(P&, const P&, typename TDest<P>::Weight),
          void (*Layer)(P&, const P&, typename TDest<P>::Weight), int T, bool L>
void FullLoop(const typename TDest<P>::Ctx& ctx, P* d, const TPixel64* s, int n) {
    typedef TDest<P> D;
    TTexSampler<T> tex(ctx);
    for (int i = 0; i < n; ++i) {
        const uint32_t t = tex.Next();
        if (s[i].a == 0) continue;
        const uint32_t w = D::WeightOf(span::SourceCoverage<T>(ctx, s[i].a, t));
        P& p = d[i];
        if (p.a == 0) {
            p = span::WithAlpha(D::Colour(s[i]), w);
        } else if (w != 0) {
            if (p.a == D::kFull)
                span::CallKernel<L>(Keep, p, D::Colour(s[i]), typename D::Weight(w));
            else
                span::CallKernel<L>(Layer, p, D::Colour(s[i]), typename D::Weight(w));
        }
    }
}

// The span function of a loop: the texture order and the linear flag are chosen once per call.
template <class P, template <int, bool> class Loop>
void WithTextureAndLinear(const typename TDest<P>::Ctx& ctx, P* d, const TPixel64* s, int n) {
    span::WithOrder(span::TextureOrder(ctx), [&](auto t) {
        span::WithFlag(ctx.linear, [&](auto l) { Loop<t, l>::Run(ctx, d, s, n); });
    });
}

template <class P>
struct TLoops {
    typedef typename TDest<P>::Ctx Ctx;
    typedef void (*Kernel)(P&, const P&, typename TDest<P>::Weight);

    template <int T, bool L>
    struct KeepNormal {
        static void Run(const Ctx& c, P* d, const TPixel64* s, int n) {
            KeepNormalLoop<P, T, L>(c, d, s, n);
        }
    };
    template <int T, bool L>
    struct Normal {
        static void Run(const Ctx& c, P* d, const TPixel64* s, int n) {
            NormalLoop<P, T, L>(c, d, s, n);
        }
    };
    template <Kernel Keep>
    struct KeepMode {
        template <int T, bool L>
        struct Loop {
            static void Run(const Ctx& c, P* d, const TPixel64* s, int n) {
                KeepLoop<P, Keep, T, L>(c, d, s, n);
            }
        };
    };
    template <Kernel Keep, Kernel Layer>
    struct FullMode {
        template <int T, bool L>
        struct Loop {
            static void Run(const Ctx& c, P* d, const TPixel64* s, int n) {
                FullLoop<P, Keep, Layer, T, L>(c, d, s, n);
            }
        };
    };
};

template <class P, template <int, bool> class Loop>
constexpr auto kSpan = WithTextureAndLinear<P, Loop>;

// Erasing by the source: b is the amount of alpha to take, scaled by the opacity.
template <class P>
inline void EraseAlpha(P& p, uint32_t b, uint32_t o) {
    typedef TDest<P> D;
    b = D::Scale(b, o);
    p.a = decltype(p.a)(b == D::kFull || p.a <= b ? 0 : p.a - b);
}

template <class P>
void Erase(const typename TDest<P>::Ctx& ctx, P* d, const TPixel64* s, int n) {
    for (int i = 0; i < n; ++i) {
        const uint32_t b = TDest<P>::AlphaOf(s[i]);
        if (b != 0) EraseAlpha(d[i], b, ctx.opacity);
    }
}

template <class P>
void EraseOutside(const typename TDest<P>::Ctx& ctx, P* d, const TPixel64* s, int n) {
    typedef TDest<P> D;
    for (int i = 0; i < n; ++i) {
        const uint32_t b = D::AlphaOf(s[i]);
        if (b != D::kFull) EraseAlpha(d[i], D::kFull - b, ctx.opacity);
    }
}

template <class P, int T>
void EraseProportionalLoop(const typename TDest<P>::Ctx& ctx, P* d, const TPixel64* s, int n) {
    typedef TDest<P> D;
    TTexSampler<T> tex(ctx);
    for (int i = 0; i < n; ++i) {
        const uint32_t t = tex.Next();
        if (s[i].a == 0) continue;
        const uint64_t e = D::WeightOf(span::SourceCoverage<T>(ctx, s[i].a, t));
        d[i].a = decltype(d[i].a)(d[i].a - D::Div(e * d[i].a));
    }
}

template <class P>
void EraseProportional(const typename TDest<P>::Ctx& ctx, P* d, const TPixel64* s, int n) {
    span::WithOrder(span::TextureOrder(ctx),
                    [&](auto t) { EraseProportionalLoop<P, t>(ctx, d, s, n); });
}

// ---- 32-bit destinations.

void C32Copy(const C32&, TPixel32* d, const TPixel64* s, int n) {
    for (int i = 0; i < n; ++i)
        d[i] = TPixel32{uint8_t(s[i].b >> 8), uint8_t(s[i].g >> 8), uint8_t(s[i].r >> 8),
                        uint8_t(s[i].a >> 8)};
}

// Code 55: only the part of the destination inside the source survives.
void C32Mask(const C32& ctx, TPixel32* d, const TPixel64* s, int n) {
    const uint32_t o = ctx.opacity;
    for (int i = 0; i < n; ++i) {
        const uint32_t sa = s[i].a >> 8;
        if (sa == 255) continue;
        const uint32_t b = span::ScaleBy8(255 - sa, o);
        TPixel32& p = d[i];
        if (b == 255)
            p.a = 0;
        else if (p.a == 255)
            p.a = uint8_t(255 - b);
        else
            p.a = uint8_t(p.a - Div255(int32_t(b * p.a)));
    }
}

typedef TLoops<TPixel32> TLoops32;

constexpr TSpanTable<C32::SpanImage64> kImg32 = [] {
    TSpanTable<C32::SpanImage64> t(C32Copy);
    t.f[kOpNormalKeepAlpha] = kSpan<TPixel32, TLoops32::KeepNormal>;
    // The keep-alpha inverse kernel exists for 32-bit pixels, so code 27 uses it as 51 does.
    span::FillModes<TPixel32>(
        t, [](auto k) { return kSpan<TPixel32, TLoops32::KeepMode<k>::template Loop>; },
        [](auto k, auto l) { return kSpan<TPixel32, TLoops32::FullMode<k, l>::template Loop>; });
    t.f[kOpNormal] = kSpan<TPixel32, TLoops32::Normal>;
    t.f[kOpErase] = Erase<TPixel32>;
    t.f[kOpEraseOutside] = EraseOutside<TPixel32>;
    t.f[kOpEraseProportional] = EraseProportional<TPixel32>;
    t.f[kOpMask] = C32Mask;
    return t;
}();

// ---- 64-bit destinations.

void C64Copy(const C64&, TPixel64* d, const TPixel64* s, int n) {
    for (int i = 0; i < n; ++i) d[i] = s[i];
}

void C64Union(const C64&, TPixel64* d, const TPixel64* s, int n) {
    for (int i = 0; i < n; ++i) d[i] = TPixel64::FromWord(d[i].ToWord() | s[i].ToWord());
}

void C64Mask(const C64& ctx, TPixel64* d, const TPixel64* s, int n) {
    const uint32_t o = ctx.opacity;
    for (int i = 0; i < n; ++i) {
        if (s[i].a == 65535) continue;
        const uint64_t b = span::ScaleBy16(65535u - s[i].a, o);
        TPixel64& p = d[i];
        p.a = uint16_t(b == 65535 ? 0 : p.a - Div65535(b * p.a));
    }
}

// Code 56: every pixel, so a transparent source pulls the alpha down by the opacity.
void C64BrushOver(const C64& ctx, TPixel64* d, const TPixel64* s, int n) {
    const uint32_t o = ctx.opacity;
    for (int i = 0; i < n; ++i) span::BlendOver64(d[i], s[i], o);
}

typedef TLoops<TPixel64> TLoops64;

constexpr TSpanTable<C64::SpanImage64> kImg64 = [] {
    TSpanTable<C64::SpanImage64> t(C64Copy);
    t.f[kOpUnion] = C64Union;
    t.f[kOpNormalKeepAlpha] = kSpan<TPixel64, TLoops64::KeepNormal>;
    span::FillModes<TPixel64>(
        t, [](auto k) { return kSpan<TPixel64, TLoops64::KeepMode<k>::template Loop>; },
        [](auto k, auto l) { return kSpan<TPixel64, TLoops64::FullMode<k, l>::template Loop>; });
    t.f[kOpNormal] = kSpan<TPixel64, TLoops64::Normal>;
    t.f[kOpErase] = Erase<TPixel64>;
    t.f[kOpEraseOutside] = EraseOutside<TPixel64>;
    t.f[kOpEraseProportional] = EraseProportional<TPixel64>;
    t.f[kOpMask] = C64Mask;
    t.f[kOpBrushOver] = C64BrushOver;
    return t;
}();

}  // namespace

template <>
TPaintContext32::SpanImage64 TPaintContext32::GetSpanFuncImage64() const {
    return kImg32.Get(op);
}
template <>
TPaintContext64::SpanImage64 TPaintContext64::GetSpanFuncImage64() const {
    return kImg64.Get(op);
}

}  // namespace neet

namespace neet {
namespace span {

bool SetImage64SpanLevel(int level) {
#if defined(__SSE2__)
    return g_normalOpaqueBlocks.Force(level);
#else
    return level == 0;
#endif
}

}  // namespace span
}  // namespace neet
