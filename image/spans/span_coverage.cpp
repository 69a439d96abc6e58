// Spans that paint the context's colour through a row of 8-bit coverage onto 32- and 64-bit
// pixels: every brush dab, fill and shape on a colour layer ends here.
#include <atomic>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#endif
#if defined(__SSE2__) && defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#define NEET_COVERAGE_AVX2 1
#endif

#include "base/numeric/pixel_value.h"
#include "base/system/cpu_dispatch.h"
#include "image/spans/span_pixel_internal.h"

namespace neet {

namespace {

using span::kTexAfter;
using span::kTexBefore;
using span::kTexNone;
using span::TFalloffSampler;
using span::TSpanTable;
using span::TTexSampler;

typedef TPaintContext32 C32;
typedef TPaintContext64 C64;

// Texture of a 32-bit span: it always acts before the opacity.
inline bool Textured(const C32& ctx) {
    return span::HasTexture(ctx);
}
inline uint32_t Modulate8(const C32& ctx, uint32_t c, uint32_t t) {
    return span::ModulateTexture8(c, t, ctx.textureMode, uint32_t(ctx.textureStrength));
}

// Codes 68 to 70 on either depth: where at least half covered, the kernel at the opacity, or the
// alpha lowered by the opacity.
template <class Ctx, class P, void (*Kernel)(P&, const P&, typename Ctx::Opacity)>
void HalfCovered(const Ctx& ctx, P* d, const uint8_t* c, int n) {
    const P f = ctx.colour;
    const typename Ctx::Opacity o = ctx.opacity;
    for (int i = 0; i < n; ++i) {
        if (c[i] >= 128) Kernel(d[i], f, o);
    }
}

template <class Ctx, class P>
void EraseHalfCovered(const Ctx& ctx, P* d, const uint8_t* c, int n) {
    const uint32_t o = ctx.opacity;
    for (int i = 0; i < n; ++i) {
        if (c[i] >= 128) d[i].a = decltype(d[i].a)(d[i].a > o ? d[i].a - o : 0);
    }
}

// ---- 32-bit destinations.

void C32Replace(const C32& ctx, TPixel32* d, const uint8_t* c, int n) {
    const uint32_t rgb = ctx.colour.ToWord() & 0x00FFFFFFu;
    for (int i = 0; i < n; ++i) d[i] = TPixel32::FromWord(rgb | (uint32_t(c[i]) << 24));
}

// Code 28, the brush and fill path, on one pixel with coverage c (not 0). Fast: opaque colour at
// full opacity, so full coverage stores the colour as it is.
template <bool L, bool Fast>
inline void NormalPixel32(TPixel32& p, const TPixel32& f, uint32_t c, uint32_t o) {
    if (p.a == 0) {
        // A transparent pixel takes the coverage as its alpha; the colour's alpha is not used.
        p = f;
        p.a = uint8_t(Fast ? c : Div255(int32_t(c * o)));
    } else if (Fast && c == 255) {
        p = f;
    } else {
        const uint32_t w = Fast ? c : uint32_t(Div255(int32_t(o * c)));
        if (L && w == 0) return;  // a round trip through the tables would not be exact
        if (p.a == 255)
            span::MixColour32<L>(p, f, w);
        else
            span::Over32<L>(p, f, w);
    }
}

#if defined(__SSE2__)
// True when one of the four bytes of v is zero.
inline bool HasZeroByte(uint32_t v) {
    return ((v - 0x01010101u) & ~v & 0x80808080u) != 0;
}

// Div255 on 32-bit lanes.
inline __m128i Div255x4(__m128i x) {
    x = _mm_add_epi32(x, _mm_set1_epi32(1));
    return _mm_srli_epi32(_mm_add_epi32(x, _mm_srli_epi32(x, 8)), 8);
}
// Products of 32-bit lanes whose values and products stay below 65536.
inline __m128i MulSmall(__m128i x, __m128i y) {
    return _mm_mullo_epi16(x, y);
}

// NormalPixel32 on four pixels of any alphas, one pixel per lane: every case is computed and the
// lanes pick theirs. Float arithmetic is exact here: every value stays below 2^24, and a true
// quotient below 256 lies at least 1/u (more than half a float step) under the next integer, so
// truncating the rounded quotient gives the integer quotient.
// General false: every lane is known to be covered, translucent and, when Fast, not fully
// covered, so only the source-over result is needed.
template <bool Fast, bool General>
inline __m128i MixedBlock32(const TPixel32& f, uint32_t o, __m128i px, uint32_t c4) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i byteMask = _mm_set1_epi32(0xFF);
    const __m128i full = _mm_set1_epi32(255);
    const uint32_t fw = f.ToWord();
    const __m128i cv =
        _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int(c4)), zero), zero);
    const __m128i k = Fast ? cv : Div255x4(MulSmall(cv, _mm_set1_epi32(int(o))));
    const __m128i da = _mm_srli_epi32(px, 24);
    // With an opaque colour at full opacity p = 255 k and a = k.
    const __m128i p =
        Fast ? _mm_sub_epi32(_mm_slli_epi32(k, 8), k) : MulSmall(_mm_set1_epi32(int(f.a)), k);
    const __m128i a = Fast ? k : Div255x4(p);
    const __m128i w = MulSmall(_mm_sub_epi32(full, a), da);
    const __m128i u = _mm_add_epi32(p, w);
    // Lanes with u = 0 are transparent and uncovered; they pick another result below.
    const __m128 uf = _mm_cvtepi32_ps(General ? _mm_or_si128(u, _mm_cmpeq_epi32(u, zero)) : u);
    const __m128 wf = _mm_cvtepi32_ps(w);
    const __m128 pf = _mm_cvtepi32_ps(p);
    const __m128i kInv = _mm_sub_epi32(full, k);

    // Source-over: (d * w + s * p) / u truncated; keep-alpha mix for opaque pixels:
    // Div255(d * (255 - k) + s * k).
    __m128i over = _mm_slli_epi32(Div255x4(u), 24);
    __m128i mix = _mm_set1_epi32(int(0xFF000000u));
    const __m128i opaque = _mm_cmpeq_epi32(da, full);
    const bool anyOpaque = General && _mm_movemask_epi8(opaque) != 0;
    auto channel = [&](auto shiftTag) {
        constexpr int shift = decltype(shiftTag)::value;
        const __m128i dch = _mm_and_si128(_mm_srli_epi32(px, shift), byteMask);
        const __m128i sch = _mm_set1_epi32(int((fw >> shift) & 0xFF));
        const __m128 num =
            _mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(dch), wf), _mm_mul_ps(_mm_cvtepi32_ps(sch), pf));
        over = _mm_or_si128(over, _mm_slli_epi32(_mm_cvttps_epi32(_mm_div_ps(num, uf)), shift));
        if (anyOpaque) {
            const __m128i m = Div255x4(_mm_add_epi32(MulSmall(dch, kInv), MulSmall(sch, k)));
            mix = _mm_or_si128(mix, _mm_slli_epi32(m, shift));
        }
    };
    channel(std::integral_constant<int, 0>());
    channel(std::integral_constant<int, 8>());
    channel(std::integral_constant<int, 16>());
    if constexpr (!General) return over;
    // A transparent pixel takes the colour with the coverage as alpha.
    const __m128i clear =
        _mm_or_si128(_mm_set1_epi32(int(fw & 0x00FFFFFFu)), _mm_slli_epi32(k, 24));

    auto pick = [](__m128i mask, __m128i yes, __m128i no) {
        return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
    };
    __m128i out = pick(opaque, mix, over);
    out = pick(_mm_cmpeq_epi32(da, zero), clear, out);
    if (Fast) out = pick(_mm_cmpeq_epi32(cv, full), _mm_set1_epi32(int(fw)), out);
    return pick(_mm_cmpeq_epi32(cv, zero), px, out);
}

// Four pixels at a time: fully covered blocks, all-opaque and all-transparent blocks (the common
// cases of a dab landing on a layer) take short paths. Returns the pixels done.
template <bool Fast>
int NormalBlocks32(const TPixel32& f, uint32_t o, TPixel32* d, const uint8_t* cov, int n) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i alphaMask = _mm_set1_epi32(int(0xFF000000u));
    const __m128i one = _mm_set1_epi16(1);
    const __m128i full = _mm_set1_epi16(255);
    const __m128i opacity = _mm_set1_epi16(short(o));
    const __m128i colourRgb = _mm_set1_epi32(int(f.ToWord() & 0x00FFFFFFu));
    const __m128i colourWord = _mm_set1_epi32(int(f.ToWord()));
    const __m128i colour16 = _mm_unpacklo_epi8(_mm_set1_epi32(int(f.ToWord())), zero);
    // Div255 on 16-bit lanes holding at most 255 * 255.
    auto div255 = [one](__m128i x) {
        x = _mm_add_epi16(x, one);
        return _mm_srli_epi16(_mm_add_epi16(x, _mm_srli_epi16(x, 8)), 8);
    };
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        uint32_t c4;
        std::memcpy(&c4, cov + i, 4);
        if (c4 == 0) continue;
        __m128i* q = reinterpret_cast<__m128i*>(d + i);
        if (Fast && c4 == 0xFFFFFFFFu) {
            _mm_storeu_si128(q, colourWord);
            continue;
        }
        const __m128i px = _mm_loadu_si128(q);
        const __m128i alpha = _mm_and_si128(px, alphaMask);
        const int opaque = _mm_movemask_epi8(_mm_cmpeq_epi32(alpha, alphaMask));
        const int clear = _mm_movemask_epi8(_mm_cmpeq_epi32(alpha, zero));
        if ((opaque | clear) == 0) {
            // Translucent pixels only: source-over, the common case needing nothing else.
            const bool general = HasZeroByte(c4) || (Fast && HasZeroByte(~c4));
            _mm_storeu_si128(q, general ? MixedBlock32<Fast, true>(f, o, px, c4)
                                        : MixedBlock32<Fast, false>(f, o, px, c4));
            continue;
        }
        if (opaque != 0xFFFF && clear != 0xFFFF) {
            _mm_storeu_si128(q, MixedBlock32<Fast, true>(f, o, px, c4));
            continue;
        }
        // Coverage of each pixel in all four 16-bit lanes of its channels, scaled by the opacity.
        __m128i c = _mm_cvtsi32_si128(int(c4));
        c = _mm_unpacklo_epi8(c, c);
        c = _mm_unpacklo_epi16(c, c);
        __m128i cLo = _mm_unpacklo_epi8(c, zero);
        __m128i cHi = _mm_unpackhi_epi8(c, zero);
        if (!Fast) {
            cLo = div255(_mm_mullo_epi16(cLo, opacity));
            cHi = div255(_mm_mullo_epi16(cHi, opacity));
        }
        if (opaque == 0xFFFF) {
            // Opaque: every channel mixes toward the colour, the alpha stays full. Zero coverage
            // mixes nothing and full coverage at full opacity gives the colour exactly.
            auto mix = [&](__m128i p16, __m128i w) {
                return div255(_mm_add_epi16(_mm_mullo_epi16(p16, _mm_sub_epi16(full, w)),
                                            _mm_mullo_epi16(colour16, w)));
            };
            const __m128i lo = mix(_mm_unpacklo_epi8(px, zero), cLo);
            const __m128i hi = mix(_mm_unpackhi_epi8(px, zero), cHi);
            _mm_storeu_si128(q, _mm_or_si128(_mm_packus_epi16(lo, hi), alphaMask));
        } else {
            // Transparent: the colour with the (scaled) coverage as alpha where covered.
            const __m128i a8 = _mm_packus_epi16(cLo, cHi);  // each pixel's alpha in all its bytes
            const __m128i painted = _mm_or_si128(colourRgb, _mm_and_si128(a8, alphaMask));
            const __m128i covered =
                _mm_cmpeq_epi32(_mm_cmpeq_epi32(_mm_and_si128(c, alphaMask), zero), zero);
            _mm_storeu_si128(
                q, _mm_or_si128(_mm_and_si128(covered, painted), _mm_andnot_si128(covered, px)));
        }
    }
    return i;
}
#endif

#if defined(NEET_COVERAGE_AVX2)
#define NEET_AVX2 __attribute__((target("avx2")))

NEET_AVX2 inline __m256i Div255x16Avx2(__m256i x) {
    x = _mm256_add_epi16(x, _mm256_set1_epi16(1));
    return _mm256_srli_epi16(_mm256_add_epi16(x, _mm256_srli_epi16(x, 8)), 8);
}

// Div255(p * (255 - w) + colour * w) on 16-bit lanes.
NEET_AVX2 inline __m256i MixColourAvx2(__m256i p16, __m256i colour16, __m256i w) {
    return Div255x16Avx2(
        _mm256_add_epi16(_mm256_mullo_epi16(p16, _mm256_sub_epi16(_mm256_set1_epi16(255), w)),
                         _mm256_mullo_epi16(colour16, w)));
}

// NormalBlocks32 eight pixels at a time where all eight are opaque (a layer over the
// composite), lane for lane the arithmetic of its opaque blocks; other blocks go to it.
template <bool Fast>
NEET_AVX2 int NormalBlocks32Avx2(const TPixel32& f, uint32_t o, TPixel32* d, const uint8_t* cov,
                                 int n) {
    const __m256i alphaMask = _mm256_set1_epi32(int(0xFF000000u));
    const __m256i opacity = _mm256_set1_epi16(short(o));
    const __m256i colour16 = _mm256_cvtepu8_epi16(_mm_set1_epi32(int(f.ToWord())));
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t c8;
        std::memcpy(&c8, cov + i, 8);
        if (c8 == 0) continue;
        __m256i* q = reinterpret_cast<__m256i*>(d + i);
        const __m256i px = _mm256_loadu_si256(q);
        const __m256i opaque = _mm256_cmpeq_epi32(_mm256_and_si256(px, alphaMask), alphaMask);
        if (_mm256_movemask_epi8(opaque) != -1) {
            NormalBlocks32<Fast>(f, o, d + i, cov + i, 8);
            continue;
        }
        // Each pixel's coverage in the four 16-bit lanes of its channels, pixels in order.
        const __m128i c = _mm_cvtsi64_si128(int64_t(c8));
        const __m128i pairs = _mm_unpacklo_epi8(c, c);
        __m256i w03 = _mm256_cvtepu8_epi16(_mm_unpacklo_epi16(pairs, pairs));
        __m256i w47 = _mm256_cvtepu8_epi16(_mm_unpackhi_epi16(pairs, pairs));
        if (!Fast) {
            w03 = Div255x16Avx2(_mm256_mullo_epi16(w03, opacity));
            w47 = Div255x16Avx2(_mm256_mullo_epi16(w47, opacity));
        }
        // Zero coverage mixes nothing and full coverage at full opacity gives the colour.
        const __m256i lo =
            MixColourAvx2(_mm256_cvtepu8_epi16(_mm256_castsi256_si128(px)), colour16, w03);
        const __m256i hi =
            MixColourAvx2(_mm256_cvtepu8_epi16(_mm256_extracti128_si256(px, 1)), colour16, w47);
        // The pack interleaves the halves' 128-bit lanes; the permute puts the pixels back.
        const __m256i packed =
            _mm256_permute4x64_epi64(_mm256_packus_epi16(lo, hi), _MM_SHUFFLE(3, 1, 2, 0));
        _mm256_storeu_si256(q, _mm256_or_si256(packed, alphaMask));
    }
    return i + NormalBlocks32<Fast>(f, o, d + i, cov + i, n - i);
}
#undef NEET_AVX2
#endif

#if defined(__SSE2__)
using TNormalBlocks32 = int (*)(const TPixel32&, uint32_t, TPixel32*, const uint8_t*, int);

// Chosen once, at the first span, for plain colours and for opaque colours at full opacity; the
// test hook swaps them between spans.
#if defined(NEET_COVERAGE_AVX2)
CCpuDispatch<TNormalBlocks32> g_normalBlocks32({NormalBlocks32<false>, nullptr,
                                                NormalBlocks32Avx2<false>, nullptr});
CCpuDispatch<TNormalBlocks32> g_normalBlocks32Fast({NormalBlocks32<true>, nullptr,
                                                    NormalBlocks32Avx2<true>, nullptr});
#else
CCpuDispatch<TNormalBlocks32> g_normalBlocks32({NormalBlocks32<false>, nullptr, nullptr, nullptr});
CCpuDispatch<TNormalBlocks32> g_normalBlocks32Fast({NormalBlocks32<true>, nullptr, nullptr,
                                                    nullptr});
#endif
#endif

template <bool Tex, bool L, bool Fast>
void C32NormalLoop(const C32& ctx, TPixel32* d, const uint8_t* cov, int n) {
    const TPixel32 f = ctx.colour;
    const uint32_t o = ctx.opacity;
    int i = 0;
#if defined(__SSE2__)
    if constexpr (!Tex && !L)
        i = (Fast ? g_normalBlocks32Fast : g_normalBlocks32).Get()(f, o, d, cov, n);
#endif
    TTexSampler<Tex ? kTexBefore : kTexNone> tex(ctx);
    for (; i < n; ++i) {
        const uint32_t t = tex.Next();
        uint32_t c = cov[i];
        if (c == 0) continue;
        if constexpr (Tex) c = Modulate8(ctx, c, t);
        NormalPixel32<L, Fast>(d[i], f, c, o);
    }
}

void C32Normal(const C32& ctx, TPixel32* d, const uint8_t* c, int n) {
    const bool fast = ctx.colour.a == 255 && ctx.opacity == 255;
    span::WithFlag(Textured(ctx), [&](auto tex) {
        span::WithFlag(ctx.linear, [&](auto lin) {
            if (fast)
                C32NormalLoop<tex, lin, true>(ctx, d, c, n);
            else
                C32NormalLoop<tex, lin, false>(ctx, d, c, n);
        });
    });
}

// Code 4: the colour channels move toward the colour, the alpha stays; transparent pixels are
// recoloured too.
template <bool Tex, bool L>
void C32KeepNormalLoop(const C32& ctx, TPixel32* d, const uint8_t* cov, int n) {
    const TPixel32 f = ctx.colour;
    const uint32_t o = ctx.opacity;
    TTexSampler<Tex ? kTexBefore : kTexNone> tex(ctx);
    for (int i = 0; i < n; ++i) {
        const uint32_t t = tex.Next();
        uint32_t c = cov[i];
        if (c == 0) continue;
        if constexpr (Tex) c = Modulate8(ctx, c, t);
        c = span::ScaleBy8(c, o);
        TPixel32& p = d[i];
        if (c == 255) {
            span::CopyColour(p, f);
        } else {
            const uint32_t w = uint32_t(Div255(int32_t(f.a * c)));
            if (L && w == 0) continue;
            span::MixColour32<L>(p, f, w);
        }
    }
}

void C32KeepNormal(const C32& ctx, TPixel32* d, const uint8_t* c, int n) {
    span::WithFlag(Textured(ctx), [&](auto tex) {
        span::WithFlag(ctx.linear, [&](auto lin) { C32KeepNormalLoop<tex, lin>(ctx, d, c, n); });
    });
}

template <TBlendFunc32 Keep>
void C32Keep(const C32& ctx, TPixel32* d, const uint8_t* c, int n) {
    const TPixel32 v = span::ColourTimesOpacity(ctx);
    for (int i = 0; i < n; ++i) {
        if (c[i] != 0) Keep(d[i], v, c[i]);
    }
}

#if defined(__SSE2__)
// Multiply onto four opaque pixels, two per register in 16-bit lanes: with a = Div255(c * v.a),
// each channel becomes Div255(Div255(v * d) * a + d * (255 - a)), which is the kernel's keep-alpha
// mix, its shortcuts included (a = 0 gives d, a = 255 the product). The alpha stays full.
// Returns the pixels done; blocks with any other alpha go through one, pixel by pixel.
template <class One>
int MulOpaqueBlocks(TPixel32* d, const uint8_t* cov, int n, TPixel32 v, One one) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i alphaMask = _mm_set1_epi32(int(0xFF000000u));
    const __m128i full16 = _mm_set1_epi16(255);
    const __m128i one16 = _mm_set1_epi16(1);
    const __m128i colour = _mm_unpacklo_epi8(_mm_set1_epi32(int(v.ToWord())), zero);
    const __m128i colourAlpha = _mm_set1_epi16(short(v.a));
    auto div255x16 = [one16](__m128i x) {
        x = _mm_add_epi16(x, one16);
        return _mm_srli_epi16(_mm_add_epi16(x, _mm_srli_epi16(x, 8)), 8);
    };
    auto mul = [&](__m128i d16, __m128i c16) {
        const __m128i a = div255x16(_mm_mullo_epi16(c16, colourAlpha));
        const __m128i b = div255x16(_mm_mullo_epi16(d16, colour));
        return div255x16(
            _mm_add_epi16(_mm_mullo_epi16(b, a), _mm_mullo_epi16(d16, _mm_sub_epi16(full16, a))));
    };
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        __m128i* q = reinterpret_cast<__m128i*>(d + i);
        const __m128i px = _mm_loadu_si128(q);
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(px, alphaMask), alphaMask)) != 0xFFFF) {
            for (int k = i; k < i + 4; ++k) one(k);
            continue;
        }
        uint32_t c4;
        std::memcpy(&c4, cov + i, 4);
        if (c4 == 0) continue;
        const __m128i c16 = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(c4)), zero);
        const __m128i c32 = _mm_unpacklo_epi16(c16, c16);
        const __m128i lo = mul(_mm_unpacklo_epi8(px, zero), _mm_unpacklo_epi32(c32, c32));
        const __m128i hi = mul(_mm_unpackhi_epi8(px, zero), _mm_unpackhi_epi32(c32, c32));
        _mm_storeu_si128(q, _mm_or_si128(_mm_packus_epi16(lo, hi), alphaMask));
    }
    return i;
}
#endif

// Whether a keep-alpha kernel is the multiply (a matched specialisation, as sanitizer builds do
// not take function addresses for constants).
template <TBlendFunc32 Keep>
struct TIsMul {
    static constexpr bool value = false;
};
template <>
struct TIsMul<BlendMul32> {
    static constexpr bool value = true;
};

template <TBlendFunc32 Keep>
struct TIsHue {
    static constexpr bool value = false;
};
template <>
struct TIsHue<BlendHue32> {
    static constexpr bool value = true;
};

// Hue results of recent pixel colours under one colour's hue, kept between spans on each thread:
// a dab's rim holds a few hundred colours, met again on every row and by every later dab.
// Entries: the pixel's colour word with a zero top byte (all ones: empty), and the result's
// colour word with the top byte 1 when the pixel is grey and stays.
struct THueCache {
    static constexpr int kBits = 10;
    uint32_t colour = 0;  // the colour whose hue the entries hold, valid when filled is set
    bool filled = false;
    uint32_t keys[1 << kBits];
    uint32_t results[1 << kBits];
};

THueCache& HueCacheFor(TPixel32 v) {
    thread_local THueCache cache;
    if (!cache.filled || cache.colour != v.ToWord()) {
        std::memset(cache.keys, 0xFF, sizeof(cache.keys));
        cache.colour = v.ToWord();
        cache.filled = true;
    }
    return cache;
}

// Hue onto opaque pixels: BlendHue32 with the colour's hue found once per span, the hue result of
// the last pixel colour kept, so runs of one colour (flat fills, a layer's flat areas) convert
// once, and other colours looked up in the thread's cache of hue results. Other pixels go through
// one.
template <class One>
void HueOpaque(TPixel32* d, const uint8_t* cov, int n, TPixel32 v, One one) {
    float sh, sc, sy;
    blend_detail::PixelToHcy(v, sh, sc, sy);
    THueCache& cache = HueCacheFor(v);
    uint32_t lastKey = 0xFFFFFFFFu;  // no pixel colour: keys have a zero top byte
    uint32_t last = 0;
    for (int i = 0; i < n; ++i) {
        TPixel32& p = d[i];
        if (p.a != 255) {
            one(i);
            continue;
        }
        const int32_t a = Div255(int32_t(cov[i]) * v.a);
        if (a == 0) continue;
        const uint32_t key = p.ToWord() & 0xFFFFFFu;
        if (key != lastKey) {
            lastKey = key;
            const uint32_t slot = (key * 0x9E3779B1u) >> (32 - THueCache::kBits);
            if (cache.keys[slot] == key) {
                last = cache.results[slot];
            } else {
                float dh, dc, dy;
                Pixel32ToHcy(p, dh, dc, dy);
                last = 1u << 24;
                if (dh != -1.0f) {
                    uint32_t r = 0, g = 0, b = 0;
                    HcyToRgb(sh, dc, dy, r, g, b, 255);
                    last = b | g << 8 | r << 16;
                }
                cache.keys[slot] = key;
                cache.results[slot] = last;
            }
        }
        if (last >> 24) continue;  // grey: no hue to take
        using Tr = TBlendTraits<TPixel32>;
        p.b = uint8_t(blend_detail::Mix<Tr>(int32_t(last & 0xFF), p.b, a));
        p.g = uint8_t(blend_detail::Mix<Tr>(int32_t((last >> 8) & 0xFF), p.g, a));
        p.r = uint8_t(blend_detail::Mix<Tr>(int32_t(last >> 16), p.r, a));
    }
}

template <TBlendFunc32 Keep, TBlendFunc32 Layer, bool L>
void C32FullLoop(const C32& ctx, TPixel32* d, const uint8_t* cov, int n) {
    const TPixel32 v = span::ColourTimesOpacity(ctx);
    TPixel32 vl = v;
    if constexpr (L) span::ToLinear(vl);
    auto one = [&](int i) {
        const uint32_t c = cov[i];
        if (c == 0) return;
        TPixel32& p = d[i];
        if (p.a == 0) {
            p = v;
            if (c < 255) p.a = uint8_t(Div255(int32_t(c * v.a)));
        } else if constexpr (L) {
            // Skip what the kernel leaves alone: the tables do not round-trip exactly.
            const uint32_t prod = c * v.a;
            if (prod == 0 || (p.a == 255 && Div255(int32_t(prod)) == 0)) return;
            span::ToLinear(p);
            if (p.a == 255)
                Keep(p, vl, uint8_t(c));
            else
                Layer(p, vl, uint8_t(c));
            span::FromLinear(p);
        } else if (p.a == 255) {
            Keep(p, v, uint8_t(c));
        } else {
            Layer(p, v, uint8_t(c));
        }
    };
    int i = 0;
#if defined(__SSE2__)
    if constexpr (!L && TIsMul<Keep>::value) i = MulOpaqueBlocks(d, cov, n, v, one);
#endif
    if constexpr (!L && TIsHue<Keep>::value) {
        HueOpaque(d, cov, n, v, one);
        return;
    }
    for (; i < n; ++i) one(i);
}

template <TBlendFunc32 Keep, TBlendFunc32 Layer>
void C32Full(const C32& ctx, TPixel32* d, const uint8_t* c, int n) {
    span::WithFlag(ctx.linear, [&](auto l) { C32FullLoop<Keep, Layer, l>(ctx, d, c, n); });
}

const TPixel32 kClear32{0, 0, 0, 0};

template <bool Tex>
void C32EraseLoop(const C32& ctx, TPixel32* d, const uint8_t* cov, int n) {
    const uint32_t o = ctx.opacity;
    TTexSampler<Tex ? kTexBefore : kTexNone> tex(ctx);
    for (int i = 0; i < n; ++i) {
        const uint32_t t = tex.Next();
        uint32_t c = cov[i];
        if (c == 0) continue;
        if constexpr (Tex) c = Modulate8(ctx, c, t);
        c = span::ScaleBy8(c, o);
        TPixel32& p = d[i];
        if (c < 255 && c < p.a)
            p.a = uint8_t(p.a - c);
        else
            p = kClear32;
    }
}

void C32Erase(const C32& ctx, TPixel32* d, const uint8_t* c, int n) {
    span::WithFlag(Textured(ctx), [&](auto tex) { C32EraseLoop<tex>(ctx, d, c, n); });
}

void C32EraseOutside(const C32& ctx, TPixel32* d, const uint8_t* c, int n) {
    const uint32_t o = ctx.opacity;
    for (int i = 0; i < n; ++i) {
        if (c[i] == 255) continue;
        const uint32_t b = span::ScaleBy8(255 - c[i], o);
        TPixel32& p = d[i];
        if (b < 255 && p.a > b)
            p.a = uint8_t(p.a - b);
        else
            p = kClear32;
    }
}

void C32EraseProportional(const C32& ctx, TPixel32* d, const uint8_t* c, int n) {
    const uint32_t o = ctx.opacity;
    for (int i = 0; i < n; ++i) {
        if (c[i] == 0) continue;
        const uint32_t b = span::ScaleBy8(c[i], o);
        TPixel32& p = d[i];
        if (b == 255)
            p = kClear32;
        else
            p.a = uint8_t(p.a - Div255(int32_t(p.a * b)));
    }
}

// Code 61: the colour painted with the inverse coverage (what lies outside the source).
template <bool Tex>
void C32PaintOutsideLoop(const C32& ctx, TPixel32* d, const uint8_t* cov, int n) {
    const TPixel32 f = ctx.colour;
    const uint32_t o = ctx.opacity;
    TTexSampler<Tex ? kTexBefore : kTexNone> tex(ctx);
    for (int i = 0; i < n; ++i) {
        const uint32_t t = tex.Next();
        if (cov[i] == 255) continue;
        uint32_t b = 255 - cov[i];
        if constexpr (Tex) b = Modulate8(ctx, b, t);
        b = span::ScaleBy8(b, o);
        TPixel32& p = d[i];
        if (b == 255)
            p = f;
        else
            span::MixColour32<false>(p, f, uint32_t(Div255(int32_t(f.a * b))));
    }
}

void C32PaintOutside(const C32& ctx, TPixel32* d, const uint8_t* c, int n) {
    span::WithFlag(Textured(ctx), [&](auto tex) { C32PaintOutsideLoop<tex>(ctx, d, c, n); });
}

// Code 62: every byte, alpha included, moves toward mid-grey.
void C32PullToGrey(const C32& ctx, TPixel32* d, const uint8_t* c, int n) {
    const uint32_t o = ctx.opacity;
    for (int i = 0; i < n; ++i) {
        if (c[i] == 0) continue;
        const int32_t e = Div255(Div255(int32_t(c[i] * o)) * 127);
        uint8_t* bytes = reinterpret_cast<uint8_t*>(&d[i]);
        for (int k = 0; k < 4; ++k)
            bytes[k] = uint8_t(bytes[k] < 128 ? bytes[k] + e : bytes[k] - e);
    }
}

constexpr TSpanTable<C32::SpanCoverage8> kCov32 = [] {
    TSpanTable<C32::SpanCoverage8> t(C32KeepNormal);
    t.f[kOpReplace] = C32Replace;
    span::FillModes<TPixel32>(
        t, [](auto k) { return C32Keep<k>; }, [](auto k, auto l) { return C32Full<k, l>; });
    t.f[kOpNormal] = C32Normal;
    t.f[kOpErase] = C32Erase;
    t.f[kOpEraseOutside] = C32EraseOutside;
    t.f[kOpEraseProportional] = C32EraseProportional;
    t.f[kOpPaintOutside] = C32PaintOutside;
    t.f[kOpPullToGrey] = C32PullToGrey;
    t.f[kOpNormalHalf] = HalfCovered<C32, TPixel32, BlendNormal32>;
    t.f[kOpLayerNormalHalf] = HalfCovered<C32, TPixel32, BlendLayerNormal32>;
    t.f[kOpEraseHalf] = EraseHalfCovered<C32, TPixel32>;
    return t;
}();

// ---- 64-bit destinations.

// Code 28 and the default on one pixel whose 8-bit coverage is not 0, at 16-bit coverage c.
template <bool L>
inline void NormalPixel64(TPixel64& p, const TPixel64& f, uint32_t c) {
    if (p.a == 0) {
        p = span::WithAlpha(f, uint64_t(c));
    } else if (c == 65535) {
        p = f;
    } else if (c != 0) {
        // At 0 there is nothing to mix; the linear tables would not round-trip exactly.
        MixOrOver64<L>(p, f, c);
    }
}

// Code 28 and the default: source-over of the colour at the modulated 16-bit coverage.
template <int T, bool F, bool L>
void C64NormalLoop(const C64& ctx, TPixel64* d, const uint8_t* cov, int n) {
    const TPixel64 f = ctx.colour;
    TTexSampler<T> tex(ctx);
    TFalloffSampler<F> fall(ctx);
    for (int i = 0; i < n; ++i) {
        const uint32_t t = tex.Next();
        const uint64_t fw = fall.Next();
        if (cov[i] == 0) continue;
        NormalPixel64<L>(d[i], f, span::Coverage16<T, F>(ctx, cov[i], t, fw));
    }
}

#if defined(__SSE2__)
// MixKeepAlpha64 on two pixels, c holding each pixel's weight Div65535(coverage * colour alpha)
// in its colour lanes and 0 in its alpha lane, which therefore stays. The mix of two 16-bit
// values at weights summing to 65535 stays below 2^32, so 32-bit lanes hold it and Div65535
// exactly; the quotients are packed back through a signed bias, SSE2 having no unsigned pack.
inline __m128i MixPair64(__m128i d, __m128i s, __m128i c) {
    const __m128i k = _mm_xor_si128(c, _mm_set1_epi16(-1));
    const __m128i dl = _mm_mullo_epi16(d, k), dh = _mm_mulhi_epu16(d, k);
    const __m128i sl = _mm_mullo_epi16(s, c), sh = _mm_mulhi_epu16(s, c);
    const __m128i one = _mm_set1_epi32(1);
    __m128i x0 = _mm_add_epi32(_mm_unpacklo_epi16(dl, dh), _mm_unpacklo_epi16(sl, sh));
    __m128i x1 = _mm_add_epi32(_mm_unpackhi_epi16(dl, dh), _mm_unpackhi_epi16(sl, sh));
    x0 = _mm_add_epi32(x0, one);
    x1 = _mm_add_epi32(x1, one);
    x0 = _mm_add_epi32(x0, _mm_srli_epi32(x0, 16));
    x1 = _mm_add_epi32(x1, _mm_srli_epi32(x1, 16));
    const __m128i bias = _mm_set1_epi32(32768);
    x0 = _mm_sub_epi32(_mm_srli_epi32(x0, 16), bias);
    x1 = _mm_sub_epi32(_mm_srli_epi32(x1, 16), bias);
    return _mm_xor_si128(_mm_packs_epi32(x0, x1), _mm_set1_epi16(-32768));
}

// The weight of one pixel in its three colour lanes.
inline uint64_t ColourLanes(uint64_t w) {
    return w * 0x0000000100010001ull;
}

// The blocks of four pixels of C64NormalBlocks for an opaque colour at full opacity with neither
// texture nor falloff: the 16-bit coverage is the byte repeated, and a block of full or no
// coverage needs no pixel read. Returns the pixels done, a multiple of four.
int NormalPlainBlocks(const TPixel64& f, TPixel64* d, const uint8_t* cov, int n) {
    const __m128i s = _mm_set1_epi64x(int64_t(f.ToWord()));
    const __m128i ones = _mm_set1_epi16(-1);
    const __m128i colourLanes = _mm_set1_epi64x(0x0000FFFFFFFFFFFFll);
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        __m128i* q = reinterpret_cast<__m128i*>(d + i);
        uint32_t cw;
        std::memcpy(&cw, cov + i, 4);
        if (cw == 0) continue;
        if (cw == 0xFFFFFFFFu) {
            _mm_storeu_si128(q, s);
            _mm_storeu_si128(q + 1, s);
            continue;
        }
        const __m128i p0 = _mm_loadu_si128(q), p1 = _mm_loadu_si128(q + 1);
        const int alphas = _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(p0, p1), ones));
        if ((alphas & 0xC0C0) == 0xC0C0) {
            const __m128i c8 = _mm_cvtsi32_si128(int(cw));
            const __m128i c16 = _mm_unpacklo_epi8(c8, c8);  // coverage * 257
            const __m128i c2 = _mm_unpacklo_epi16(c16, c16);
            const __m128i w01 = _mm_and_si128(_mm_unpacklo_epi32(c2, c2), colourLanes);
            const __m128i w23 = _mm_and_si128(_mm_unpackhi_epi32(c2, c2), colourLanes);
            _mm_storeu_si128(q, MixPair64(p0, s, w01));
            _mm_storeu_si128(q + 1, MixPair64(p1, s, w23));
        } else {
            for (int j = 0; j < 4; ++j) {
                if (cov[i + j] != 0) NormalPixel64<false>(d[i + j], f, cov[i + j] * 257u);
            }
        }
    }
    return i;
}

#if defined(NEET_COVERAGE_AVX2)
#define NEET_AVX2 __attribute__((target("avx2")))
// MixPair64 on four pixels.
NEET_AVX2 inline __m256i MixQuad64(__m256i d, __m256i s, __m256i c) {
    const __m256i k = _mm256_xor_si256(c, _mm256_set1_epi16(-1));
    const __m256i dl = _mm256_mullo_epi16(d, k), dh = _mm256_mulhi_epu16(d, k);
    const __m256i sl = _mm256_mullo_epi16(s, c), sh = _mm256_mulhi_epu16(s, c);
    const __m256i one = _mm256_set1_epi32(1);
    __m256i x0 = _mm256_add_epi32(_mm256_unpacklo_epi16(dl, dh), _mm256_unpacklo_epi16(sl, sh));
    __m256i x1 = _mm256_add_epi32(_mm256_unpackhi_epi16(dl, dh), _mm256_unpackhi_epi16(sl, sh));
    x0 = _mm256_add_epi32(x0, one);
    x1 = _mm256_add_epi32(x1, one);
    x0 = _mm256_add_epi32(x0, _mm256_srli_epi32(x0, 16));
    x1 = _mm256_add_epi32(x1, _mm256_srli_epi32(x1, 16));
    // Unpacking and packing both work within 128-bit halves, so the pixel order comes back.
    return _mm256_packus_epi32(_mm256_srli_epi32(x0, 16), _mm256_srli_epi32(x1, 16));
}

NEET_AVX2 int NormalPlainBlocksAvx2(const TPixel64& f, TPixel64* d, const uint8_t* cov, int n) {
    const __m256i s = _mm256_set1_epi64x(int64_t(f.ToWord()));
    const __m256i ones = _mm256_set1_epi16(-1);
    // Byte j of the coverage into the three colour words of pixel j, twice (coverage * 257).
    const __m256i spread = _mm256_setr_epi8(0, 0, 0, 0, 0, 0, -1, -1, 1, 1, 1, 1, 1, 1, -1, -1, 2,
                                            2, 2, 2, 2, 2, -1, -1, 3, 3, 3, 3, 3, 3, -1, -1);
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        __m256i* q = reinterpret_cast<__m256i*>(d + i);
        uint32_t cw;
        std::memcpy(&cw, cov + i, 4);
        if (cw == 0) continue;
        if (cw == 0xFFFFFFFFu) {
            _mm256_storeu_si256(q, s);
            continue;
        }
        const __m256i p = _mm256_loadu_si256(q);
        const uint32_t alphas = uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi16(p, ones)));
        if ((alphas & 0xC0C0C0C0u) == 0xC0C0C0C0u) {
            const __m256i w = _mm256_shuffle_epi8(_mm256_set1_epi32(int(cw)), spread);
            _mm256_storeu_si256(q, MixQuad64(p, s, w));
        } else {
            for (int j = 0; j < 4; ++j) {
                if (cov[i + j] != 0) NormalPixel64<false>(d[i + j], f, cov[i + j] * 257u);
            }
        }
    }
    return i;
}
#undef NEET_AVX2
#endif

using TNormalPlainBlocks = int (*)(const TPixel64&, TPixel64*, const uint8_t*, int);

// Chosen once, at the first span; the test hook swaps it between spans.
CCpuDispatch<TNormalPlainBlocks> g_normalPlainBlocks({
    NormalPlainBlocks, nullptr,
#if defined(NEET_COVERAGE_AVX2)
        NormalPlainBlocksAvx2,
#else
        nullptr,
#endif
        nullptr
});

// C64NormalLoop without linear light, four pixels at a time: a block of opaque pixels is only
// mixed (full coverage of an opaque colour mixes to the colour itself, no coverage to the pixel),
// any other block goes pixel by pixel. Plain: an opaque colour at full opacity with neither
// texture nor falloff, whose blocks g_normalPlainBlocks does.
template <int T, bool F, bool Plain>
void C64NormalBlocks(const C64& ctx, TPixel64* d, const uint8_t* cov, int n) {
    const TPixel64 f = ctx.colour;
    const uint64_t fa = f.a;
    TTexSampler<T> tex(ctx);
    TFalloffSampler<F> fall(ctx);
    const __m128i s = _mm_set1_epi64x(int64_t(f.ToWord()));
    const __m128i ones = _mm_set1_epi16(-1);
    int i = 0;
    if constexpr (Plain) i = g_normalPlainBlocks.Get()(f, d, cov, n);
    for (; !Plain && i + 4 <= n; i += 4) {
        __m128i* q = reinterpret_cast<__m128i*>(d + i);
        uint32_t c[4];
        for (int j = 0; j < 4; ++j) {
            const uint32_t t = tex.Next();
            const uint64_t fw = fall.Next();
            c[j] = cov[i + j] != 0 ? span::Coverage16<T, F>(ctx, cov[i + j], t, fw) : 0;
        }
        const __m128i p0 = _mm_loadu_si128(q), p1 = _mm_loadu_si128(q + 1);
        const int alphas = _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(p0, p1), ones));
        const bool full = c[0] == 65535 || c[1] == 65535 || c[2] == 65535 || c[3] == 65535;
        if ((alphas & 0xC0C0) == 0xC0C0 && (fa == 65535 || !full)) {
            const uint64_t w0 = ColourLanes(Div65535(c[0] * fa));
            const uint64_t w1 = ColourLanes(Div65535(c[1] * fa));
            const uint64_t w2 = ColourLanes(Div65535(c[2] * fa));
            const uint64_t w3 = ColourLanes(Div65535(c[3] * fa));
            _mm_storeu_si128(q, MixPair64(p0, s, _mm_set_epi64x(int64_t(w1), int64_t(w0))));
            _mm_storeu_si128(q + 1, MixPair64(p1, s, _mm_set_epi64x(int64_t(w3), int64_t(w2))));
        } else {
            for (int j = 0; j < 4; ++j) {
                if (cov[i + j] != 0) NormalPixel64<false>(d[i + j], f, c[j]);
            }
        }
    }
    for (; i < n; ++i) {
        const uint32_t t = tex.Next();
        const uint64_t fw = fall.Next();
        if (cov[i] == 0) continue;
        NormalPixel64<false>(d[i], f, span::Coverage16<T, F>(ctx, cov[i], t, fw));
    }
}
#endif

void C64Normal(const C64& ctx, TPixel64* d, const uint8_t* c, int n) {
#if defined(__SSE2__)
    if (!ctx.linear) {
        const int order = span::TextureOrder(ctx);
        const bool falloff = span::HasFalloff(ctx);
        if (order == kTexNone && !falloff && ctx.opacity == 65535 && ctx.colour.a == 65535) {
            C64NormalBlocks<kTexNone, false, true>(ctx, d, c, n);
            return;
        }
        span::WithOrder(order, [&](auto t) {
            span::WithFlag(falloff, [&](auto f) { C64NormalBlocks<t, f, false>(ctx, d, c, n); });
        });
        return;
    }
#endif
    span::WithOrderFlags(span::TextureOrder(ctx), span::HasFalloff(ctx), ctx.linear,
                         [&](auto t, auto f, auto l) { C64NormalLoop<t, f, l>(ctx, d, c, n); });
}

// Code 4: the coverage stays on the 8-bit scale; transparent pixels are left alone.
template <int T, bool F, bool L>
void C64KeepNormalLoop(const C64& ctx, TPixel64* d, const uint8_t* cov, int n) {
    const TPixel64 f = ctx.colour;
    const uint64_t o = ctx.opacity;
    const int mode = ctx.textureMode;
    const uint32_t s = uint32_t(ctx.textureStrength);
    TTexSampler<T> tex(ctx);
    TFalloffSampler<F> fall(ctx);
    for (int i = 0; i < n; ++i) {
        const uint32_t t = tex.Next();
        const uint64_t fw = fall.Next();
        uint32_t c = cov[i];
        if (c == 0) continue;
        if constexpr (T == kTexBefore) c = span::ModulateTexture8(c, t, mode, s);
        if constexpr (F) c = uint32_t(Div65535(c * fw));
        if constexpr (T == kTexAfter) c = span::ModulateTexture8(c, t, mode, s);
        TPixel64& p = d[i];
        if (c == 0 || p.a == 0) continue;
        if (c == 255 && o == 65535) {
            span::CopyColour(p, f);
        } else {
            const uint64_t l = Div65535(o * c * 257);
            if (L && l == 0) continue;
            span::MixColour64<L>(p, f, l);
        }
    }
}

void C64KeepNormal(const C64& ctx, TPixel64* d, const uint8_t* c, int n) {
    span::WithOrderFlags(span::TextureOrder(ctx), span::HasFalloff(ctx), ctx.linear,
                         [&](auto t, auto f, auto l) { C64KeepNormalLoop<t, f, l>(ctx, d, c, n); });
}

// Blend-mode loops: the coverage becomes the colour's alpha and the opacity the kernel's weight.
template <TBlendFunc64 Keep, bool L>
void C64KeepLoop(const C64& ctx, TPixel64* d, const uint8_t* cov, int n) {
    TPixel64 v = ctx.colour;
    const uint64_t o = ctx.opacity;
    for (int i = 0; i < n; ++i) {
        const uint32_t c = cov[i];
        if (c == 0) continue;
        if (L && Div65535(o * c * 257) == 0) continue;
        v.a = uint16_t(c * 257);
        span::CallKernel<L>(Keep, d[i], v, uint16_t(o));
    }
}

template <TBlendFunc64 Keep>
void C64Keep(const C64& ctx, TPixel64* d, const uint8_t* c, int n) {
    span::WithFlag(ctx.linear, [&](auto l) { C64KeepLoop<Keep, l>(ctx, d, c, n); });
}

template <TBlendFunc64 Keep, TBlendFunc64 Layer, bool L>
void C64FullLoop(const C64& ctx, TPixel64* d, const uint8_t* cov, int n) {
    TPixel64 v = ctx.colour;
    const uint64_t o = ctx.opacity;
    for (int i = 0; i < n; ++i) {
        const uint32_t c = cov[i];
        if (c == 0) continue;
        TPixel64& p = d[i];
        v.a = uint16_t(c * 257);
        if (p.a == 0) {
            p = v;
            if (o < 65535) p.a = uint16_t(Div65535(o * c * 257));
            continue;
        }
        const uint64_t prod = o * c * 257;
        if (L && (prod == 0 || (p.a == 65535 && Div65535(prod) == 0))) continue;
        if (p.a == 65535)
            span::CallKernel<L>(Keep, p, v, uint16_t(o));
        else
            span::CallKernel<L>(Layer, p, v, uint16_t(o));
    }
}

template <TBlendFunc64 Keep, TBlendFunc64 Layer>
void C64Full(const C64& ctx, TPixel64* d, const uint8_t* c, int n) {
    span::WithFlag(ctx.linear, [&](auto l) { C64FullLoop<Keep, Layer, l>(ctx, d, c, n); });
}

const TPixel64 kClear64{0, 0, 0, 0};

// Code 52: the opacity is not read; full coverage drops the alpha and keeps the colour.
void C64Erase(const C64&, TPixel64* d, const uint8_t* c, int n) {
    for (int i = 0; i < n; ++i) {
        if (c[i] == 0) continue;
        const uint32_t e = Widen8To16(c[i]);
        d[i].a = uint16_t(d[i].a > e ? d[i].a - e : 0);
    }
}

void C64EraseOutside(const C64&, TPixel64* d, const uint8_t* c, int n) {
    for (int i = 0; i < n; ++i) {
        if (c[i] == 255) continue;
        const uint32_t e = Widen8To16(uint8_t(255 - c[i]));
        d[i].a = uint16_t(d[i].a > e ? d[i].a - e : 0);
    }
}

void C64EraseProportional(const C64& ctx, TPixel64* d, const uint8_t* c, int n) {
    const uint32_t o = ctx.opacity;
    for (int i = 0; i < n; ++i) {
        if (c[i] == 0) continue;
        const uint32_t b = span::ScaleBy16(c[i], o);  // stays on the 8-bit scale
        TPixel64& p = d[i];
        if (b == 255)
            p = kClear64;
        else
            p.a = uint16_t(p.a - Div255(int32_t(p.a * b)));
    }
}

// Codes 56 and 57, the brush's own source-over; Keep restores the alpha afterwards.
template <int T, bool F, bool Keep>
void C64BrushOverLoop(const C64& ctx, TPixel64* d, const uint8_t* cov, int n) {
    const TPixel64 f = ctx.colour;
    TTexSampler<T> tex(ctx);
    TFalloffSampler<F> fall(ctx);
    for (int i = 0; i < n; ++i) {
        const uint32_t t = tex.Next();
        const uint64_t fw = fall.Next();
        TPixel64& p = d[i];
        if (cov[i] == 0 || p == f) continue;
        const uint32_t c = span::Coverage16<T, F>(ctx, cov[i], t, fw);
        const uint16_t a = p.a;
        span::BlendOver64(p, f, c);
        if constexpr (Keep) p.a = a;
    }
}

template <bool Keep>
void C64BrushOver(const C64& ctx, TPixel64* d, const uint8_t* c, int n) {
    span::WithOrderFlags(span::TextureOrder(ctx), span::HasFalloff(ctx), Keep,
                         [&](auto t, auto f, auto k) { C64BrushOverLoop<t, f, k>(ctx, d, c, n); });
}

template <int T, bool F, bool Unused>
void C64StampMaxLoop(const C64& ctx, TPixel64* d, const uint8_t* cov, int n) {
    const TPixel64 f = ctx.colour;
    TTexSampler<T> tex(ctx);
    TFalloffSampler<F> fall(ctx);
    for (int i = 0; i < n; ++i) {
        const uint32_t t = tex.Next();
        const uint64_t fw = fall.Next();
        if (cov[i] == 0) continue;
        span::StampMax64(d[i], f, span::Coverage16<T, F>(ctx, cov[i], t, fw));
    }
}

void C64StampMax(const C64& ctx, TPixel64* d, const uint8_t* c, int n) {
    span::WithOrderFlags(span::TextureOrder(ctx), span::HasFalloff(ctx), false,
                         [&](auto t, auto f, auto u) { C64StampMaxLoop<t, f, u>(ctx, d, c, n); });
}

// Code 66: the alpha is lowered to the coverage wherever the coverage is not full.
void C64AlphaLimit(const C64&, TPixel64* d, const uint8_t* c, int n) {
    for (int i = 0; i < n; ++i) {
        if (c[i] == 255) continue;
        const uint32_t limit = c[i] * 256u;
        if (d[i].a > limit) d[i].a = uint16_t(limit);
    }
}

constexpr TSpanTable<C64::SpanCoverage8> kCov64 = [] {
    TSpanTable<C64::SpanCoverage8> t(C64Normal);
    t.f[kOpNormalKeepAlpha] = C64KeepNormal;
    span::FillModes<TPixel64>(
        t, [](auto k) { return C64Keep<k>; }, [](auto k, auto l) { return C64Full<k, l>; });
    t.f[kOpErase] = C64Erase;
    t.f[kOpEraseOutside] = C64EraseOutside;
    t.f[kOpEraseProportional] = C64EraseProportional;
    t.f[kOpBrushOver] = C64BrushOver<false>;
    t.f[kOpBrushOverKeepAlpha] = C64BrushOver<true>;
    t.f[kOpMax] = C64StampMax;
    t.f[kOpAlphaLimit] = C64AlphaLimit;
    t.f[kOpNormalHalf] = HalfCovered<C64, TPixel64, BlendNormal64>;
    t.f[kOpLayerNormalHalf] = HalfCovered<C64, TPixel64, BlendLayerNormal64>;
    t.f[kOpEraseHalf] = EraseHalfCovered<C64, TPixel64>;
    return t;
}();

}  // namespace

namespace span {

bool SetCoverage64SpanLevel(int level) {
#if defined(__SSE2__)
    return g_normalPlainBlocks.Force(level);
#else
    return level == 0;
#endif
}

bool SetCoverage32SpanLevel(int level) {
#if defined(__SSE2__)
    if (!g_normalBlocks32.Force(level)) return false;
    return g_normalBlocks32Fast.Force(level);
#else
    return level == 0;
#endif
}

}  // namespace span

template <>
TPaintContext32::SpanCoverage8 TPaintContext32::GetSpanFuncCoverage8() const {
    return kCov32.Get(op);
}
template <>
TPaintContext64::SpanCoverage8 TPaintContext64::GetSpanFuncCoverage8() const {
    return kCov64.Get(op);
}

}  // namespace neet
