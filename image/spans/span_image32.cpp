// Spans that composite a row of 32-bit source pixels onto rows of every depth: the source alpha
// is the coverage and its B, G, R the colour. Single-channel rows take the source's darkness.
#include <atomic>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__SSE2__) && defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#define NEET_SPAN_AVX2 1
#endif

#include "base/numeric/bits.h"
#include "base/system/cpu_dispatch.h"
#include "image/pixel/blend_single.h"
#include "image/spans/span_pixel_internal.h"

namespace neet {

namespace {

using span::kTexAfter;
using span::kTexBefore;
using span::kTexNone;
using span::TSpanTable;
using span::TTexSampler;

// 255 - luma: how much ink a pixel carries.
inline uint32_t Ink(const TPixel32& s) {
    return 255 - uint32_t(GetLuminance32(s.ToWord()));
}

// ---- 32-bit destinations.

typedef TPaintContext32 C32;

void I32Copy(const C32&, TPixel32* d, const TPixel32* s, int n) {
    if (n > 0) std::memmove(d, s, size_t(n) * sizeof(TPixel32));
}

void I32And(const C32&, TPixel32* d, const TPixel32* s, int n) {
    for (int i = 0; i < n; ++i) d[i] = TPixel32::FromWord(d[i].ToWord() & s[i].ToWord());
}

void I32Or(const C32&, TPixel32* d, const TPixel32* s, int n) {
    for (int i = 0; i < n; ++i) d[i] = TPixel32::FromWord(d[i].ToWord() | s[i].ToWord());
}

template <bool L>
void I32NormalLoop(const C32& ctx, TPixel32* d, const TPixel32* s, int n) {
    const uint32_t o = ctx.opacity;
    for (int i = 0; i < n; ++i) {
        const uint32_t sa = s[i].a;
        TPixel32& p = d[i];
        if (sa == 0 || p.a == 0) continue;
        if (sa == 255 && o == 255)
            span::CopyColour(p, s[i]);
        else
            span::MixColour32<L>(p, s[i], Div255(sa * o));
    }
}

void I32Normal(const C32& ctx, TPixel32* d, const TPixel32* s, int n) {
    span::WithFlag(ctx.linear, [&](auto l) { I32NormalLoop<l>(ctx, d, s, n); });
}

// Code 28 on one pixel with source alpha sa (not 0).
template <bool L>
inline void LayerNormalPixel(TPixel32& px, const TPixel32& s, uint32_t o) {
    const uint32_t sa = s.a;
    if (px.a == 0) {
        px = s;
        if (o < 255) px.a = uint8_t(Div255(sa * o));
    } else if (sa == 255 && o == 255) {
        px = s;
    } else {
        const uint32_t p = sa * o;
        const uint32_t w = Div255(p);
        if (px.a == 255) {
            px.b = span::MixChannel<L>(px.b, s.b, w);
            px.g = span::MixChannel<L>(px.g, s.g, w);
            px.r = span::MixChannel<L>(px.r, s.r, w);
        } else {
            span::OverPartial<L>(px, s, p, w);
        }
    }
}

#if defined(__SSE2__)
// Div255 on 32-bit lanes holding at most 65789.
inline __m128i Div255x32(__m128i x) {
    x = _mm_add_epi32(x, _mm_set1_epi32(1));
    return _mm_srli_epi32(_mm_add_epi32(x, _mm_srli_epi32(x, 8)), 8);
}

// Either of two blocks by a lane mask.
inline __m128i Select(__m128i mask, __m128i yes, __m128i no) {
    return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
}

// The block kernels' quotients n / den of the layer blend, den at most 255 * 255 + 254 and n below
// 256 * den, both exact floats: the reciprocal estimate (within 1.5 * 2^-12 of 1 / den) scaled by
// this lies below 1 / den by a little, so n times it is at most 0.35 below n / den and never
// reaches it. Its truncation is the quotient or one less, and the remainder n - q * den (an integer
// below 2^24, so exact) tells which.
constexpr float kLowReciprocal = 1.0f - 1.0f / 1024.0f;

// floor(n / den) per lane, from inv = the scaled reciprocal of den.
inline __m128i QuotientBelow256(__m128 n, __m128 den, __m128 inv) {
    const __m128i q = _mm_cvttps_epi32(_mm_mul_ps(n, inv));
    const __m128 rem = _mm_sub_ps(n, _mm_mul_ps(_mm_cvtepi32_ps(q), den));
    return _mm_sub_epi32(q, _mm_castps_si128(_mm_cmpge_ps(rem, den)));
}

// LayerNormalPixel on four pixels of any alphas, branch-free. With p = sa * o, w = Div255(p) and
// den = p + a * (255 - w), partial destinations take (keep * d + p * s) / den per channel as in
// OverPartial, truncated to the integer quotient (QuotientBelow256); the same formula covers an
// opaque source at full opacity. Opaque destinations take the mix by w, transparent ones the
// source colour, and the alpha is Div255(den) throughout.
inline __m128i LayerNormalMixed(__m128i px, __m128i src, __m128i sa32, __m128i opacity32) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i byte = _mm_set1_epi32(0xFF);
    const __m128i a32 = _mm_srli_epi32(px, 24);
    // Every product below is of values up to 255 and 65025, within the low 16 bits of a lane.
    const __m128i p = _mm_mullo_epi16(sa32, opacity32);
    const __m128i w = Div255x32(p);
    const __m128i k = _mm_sub_epi32(byte, w);
    const __m128i keep = _mm_mullo_epi16(a32, k);
    const __m128i den = _mm_add_epi32(p, keep);
    const __m128 keepF = _mm_cvtepi32_ps(keep);
    const __m128 pF = _mm_cvtepi32_ps(p);
    // den is 0 only where the pixel is transparent, and then the source colour is taken.
    const __m128 denF = _mm_max_ps(_mm_cvtepi32_ps(den), _mm_set1_ps(1.0f));
    const __m128 inv = _mm_mul_ps(_mm_rcp_ps(denF), _mm_set1_ps(kLowReciprocal));
    const __m128i opaque = _mm_cmpeq_epi32(a32, byte);
    const __m128i clear = _mm_cmpeq_epi32(a32, zero);
    // Blocks of partial alphas only, the common mixed case, skip the other two forms.
    const bool anyOpaque = _mm_movemask_epi8(opaque) != 0;
    const bool anyClear = _mm_movemask_epi8(clear) != 0;
    __m128i out = _mm_slli_epi32(Div255x32(den), 24);
    for (int shift = 0; shift < 24; shift += 8) {
        const __m128i dc = _mm_and_si128(_mm_srli_epi32(px, shift), byte);
        const __m128i vc = _mm_and_si128(_mm_srli_epi32(src, shift), byte);
        const __m128 n =
            _mm_add_ps(_mm_mul_ps(keepF, _mm_cvtepi32_ps(dc)), _mm_mul_ps(pF, _mm_cvtepi32_ps(vc)));
        __m128i c = QuotientBelow256(n, denF, inv);
        if (anyOpaque) {
            const __m128i mix =
                Div255x32(_mm_add_epi32(_mm_mullo_epi16(dc, k), _mm_mullo_epi16(vc, w)));
            c = Select(opaque, mix, c);
        }
        if (anyClear) c = Select(clear, vc, c);
        out = _mm_or_si128(out, _mm_slli_epi32(c, shift));
    }
    return Select(_mm_cmpeq_epi32(sa32, zero), px, out);
}

// Code 28 four pixels at a time; blocks whose destination is all opaque or all transparent, the
// common cases of a layer over the composite, take cheaper paths than mixed ones. The results
// are those of LayerNormalPixel. Returns the pixels done.
int LayerNormalBlocks(TPixel32* d, const TPixel32* s, int n, uint32_t o) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i alphaMask = _mm_set1_epi32(int(0xFF000000u));
    const __m128i one16 = _mm_set1_epi16(1);
    const __m128i full16 = _mm_set1_epi16(255);
    const __m128i opacity16 = _mm_set1_epi16(short(o));
    const __m128i opacity32 = _mm_set1_epi32(int(o));
    const __m128i one32 = _mm_set1_epi32(1);
    const bool fullOpacity = o == 255;
    // Div255 on lanes holding at most 255 * 255.
    auto div255x16 = [one16](__m128i x) {
        x = _mm_add_epi16(x, one16);
        return _mm_srli_epi16(_mm_add_epi16(x, _mm_srli_epi16(x, 8)), 8);
    };
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i src = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        __m128i* q = reinterpret_cast<__m128i*>(d + i);
        const __m128i px = _mm_loadu_si128(q);
        const __m128i alpha = _mm_and_si128(px, alphaMask);
        const __m128i sa32 = _mm_srli_epi32(src, 24);
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(sa32, zero)) == 0xFFFF) continue;
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(alpha, alphaMask)) == 0xFFFF) {
            // Opaque: each channel mixes toward the source by w = Div255(sa * o); w = 0 keeps
            // the pixel and w = 255 gives the source exactly. The alpha stays full.
            const __m128i pair = _mm_or_si128(sa32, _mm_slli_epi32(sa32, 16));
            __m128i wLo = _mm_unpacklo_epi32(pair, pair);
            __m128i wHi = _mm_unpackhi_epi32(pair, pair);
            if (!fullOpacity) {
                wLo = div255x16(_mm_mullo_epi16(wLo, opacity16));
                wHi = div255x16(_mm_mullo_epi16(wHi, opacity16));
            }
            auto mix = [&](__m128i d16, __m128i s16, __m128i w) {
                return div255x16(_mm_add_epi16(_mm_mullo_epi16(d16, _mm_sub_epi16(full16, w)),
                                               _mm_mullo_epi16(s16, w)));
            };
            const __m128i lo = mix(_mm_unpacklo_epi8(px, zero), _mm_unpacklo_epi8(src, zero), wLo);
            const __m128i hi = mix(_mm_unpackhi_epi8(px, zero), _mm_unpackhi_epi8(src, zero), wHi);
            _mm_storeu_si128(q, _mm_or_si128(_mm_packus_epi16(lo, hi), alphaMask));
        } else if (_mm_movemask_epi8(_mm_cmpeq_epi32(alpha, zero)) == 0xFFFF) {
            // Transparent: covered pixels take the source, its alpha scaled by the opacity.
            __m128i painted = src;
            if (!fullOpacity) {
                __m128i a = _mm_add_epi32(_mm_mullo_epi16(sa32, opacity32), one32);
                a = _mm_srli_epi32(_mm_add_epi32(a, _mm_srli_epi32(a, 8)), 8);
                painted = _mm_or_si128(_mm_andnot_si128(alphaMask, src), _mm_slli_epi32(a, 24));
            }
            const __m128i empty = _mm_cmpeq_epi32(sa32, zero);
            _mm_storeu_si128(
                q, _mm_or_si128(_mm_and_si128(empty, px), _mm_andnot_si128(empty, painted)));
        } else {
            _mm_storeu_si128(q, LayerNormalMixed(px, src, sa32, opacity32));
        }
    }
    return i;
}
#endif

#if defined(NEET_SPAN_AVX2)
#define NEET_AVX2 __attribute__((target("avx2")))

NEET_AVX2 inline __m256i Div255x32Avx2(__m256i x) {
    x = _mm256_add_epi32(x, _mm256_set1_epi32(1));
    return _mm256_srli_epi32(_mm256_add_epi32(x, _mm256_srli_epi32(x, 8)), 8);
}
// Div255 on 16-bit lanes holding at most 255 * 255.
NEET_AVX2 inline __m256i Div255x16Avx2(__m256i x) {
    x = _mm256_add_epi16(x, _mm256_set1_epi16(1));
    return _mm256_srli_epi16(_mm256_add_epi16(x, _mm256_srli_epi16(x, 8)), 8);
}
// Div255(d * (255 - w) + s * w) on 16-bit lanes.
NEET_AVX2 inline __m256i MixAvx2(__m256i d16, __m256i s16, __m256i w) {
    const __m256i full16 = _mm256_set1_epi16(255);
    return Div255x16Avx2(_mm256_add_epi16(_mm256_mullo_epi16(d16, _mm256_sub_epi16(full16, w)),
                                          _mm256_mullo_epi16(s16, w)));
}
NEET_AVX2 inline __m256i SelectAvx2(__m256i mask, __m256i yes, __m256i no) {
    return _mm256_blendv_epi8(no, yes, mask);
}
// QuotientBelow256 on eight lanes.
NEET_AVX2 inline __m256i QuotientBelow256Avx2(__m256 n, __m256 den, __m256 inv) {
    const __m256i q = _mm256_cvttps_epi32(_mm256_mul_ps(n, inv));
    const __m256 rem = _mm256_sub_ps(n, _mm256_mul_ps(_mm256_cvtepi32_ps(q), den));
    return _mm256_sub_epi32(q, _mm256_castps_si256(_mm256_cmp_ps(rem, den, _CMP_GE_OQ)));
}

// LayerNormalBlocks eight pixels at a time: opaque blocks and blocks of partial alphas take the
// SSE2 arithmetic on 256-bit registers, lane for lane the same; the rest goes to the SSE2 blocks.
NEET_AVX2 int LayerNormalBlocksAvx2(TPixel32* d, const TPixel32* s, int n, uint32_t o) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i byte = _mm256_set1_epi32(0xFF);
    const __m256i opacity32 = _mm256_set1_epi32(int(o));
    const __m256i opacity16 = _mm256_set1_epi16(short(o));
    const __m256i alphaMask = _mm256_set1_epi32(int(0xFF000000u));
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        __m256i* q = reinterpret_cast<__m256i*>(d + i);
        const __m256i px = _mm256_loadu_si256(q);
        const __m256i src = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
        const __m256i sa32 = _mm256_srli_epi32(src, 24);
        const __m256i a32 = _mm256_srli_epi32(px, 24);
        const __m256i opaque = _mm256_cmpeq_epi32(a32, byte);
        const __m256i clear = _mm256_cmpeq_epi32(a32, zero);
        const __m256i noSource = _mm256_cmpeq_epi32(sa32, zero);
        const int opaqueBits = _mm256_movemask_epi8(opaque);
        const int clearBits = _mm256_movemask_epi8(clear);
        if (_mm256_movemask_epi8(noSource) == -1) continue;
        if (opaqueBits == -1) {
            // As the SSE2 opaque blocks; packs and unpacks pair up within each 128-bit half.
            const __m256i pair = _mm256_or_si256(sa32, _mm256_slli_epi32(sa32, 16));
            __m256i wLo = _mm256_unpacklo_epi32(pair, pair);
            __m256i wHi = _mm256_unpackhi_epi32(pair, pair);
            if (o != 255) {
                wLo = Div255x16Avx2(_mm256_mullo_epi16(wLo, opacity16));
                wHi = Div255x16Avx2(_mm256_mullo_epi16(wHi, opacity16));
            }
            const __m256i lo =
                MixAvx2(_mm256_unpacklo_epi8(px, zero), _mm256_unpacklo_epi8(src, zero), wLo);
            const __m256i hi =
                MixAvx2(_mm256_unpackhi_epi8(px, zero), _mm256_unpackhi_epi8(src, zero), wHi);
            _mm256_storeu_si256(q, _mm256_or_si256(_mm256_packus_epi16(lo, hi), alphaMask));
            continue;
        }
        if (clearBits == -1) {
            LayerNormalBlocks(d + i, s + i, 8, o);
            continue;
        }
        const __m256i p = _mm256_mullo_epi16(sa32, opacity32);
        const __m256i w = Div255x32Avx2(p);
        const __m256i k = _mm256_sub_epi32(byte, w);
        const __m256i keep = _mm256_mullo_epi16(a32, k);
        const __m256i den = _mm256_add_epi32(p, keep);
        const __m256 keepF = _mm256_cvtepi32_ps(keep);
        const __m256 pF = _mm256_cvtepi32_ps(p);
        const __m256 denF = _mm256_max_ps(_mm256_cvtepi32_ps(den), _mm256_set1_ps(1.0f));
        const __m256 inv = _mm256_mul_ps(_mm256_rcp_ps(denF), _mm256_set1_ps(kLowReciprocal));
        __m256i out = _mm256_slli_epi32(Div255x32Avx2(den), 24);
        for (int shift = 0; shift < 24; shift += 8) {
            const __m128i count = _mm_cvtsi32_si128(shift);
            const __m256i dc = _mm256_and_si256(_mm256_srl_epi32(px, count), byte);
            const __m256i vc = _mm256_and_si256(_mm256_srl_epi32(src, count), byte);
            const __m256 num = _mm256_add_ps(_mm256_mul_ps(keepF, _mm256_cvtepi32_ps(dc)),
                                             _mm256_mul_ps(pF, _mm256_cvtepi32_ps(vc)));
            __m256i c = QuotientBelow256Avx2(num, denF, inv);
            if (opaqueBits != 0) {
                const __m256i mix = Div255x32Avx2(
                    _mm256_add_epi32(_mm256_mullo_epi16(dc, k), _mm256_mullo_epi16(vc, w)));
                c = SelectAvx2(opaque, mix, c);
            }
            if (clearBits != 0) c = SelectAvx2(clear, vc, c);
            out = _mm256_or_si256(out, _mm256_sll_epi32(c, count));
        }
        _mm256_storeu_si256(q, SelectAvx2(noSource, px, out));
    }
    return i + LayerNormalBlocks(d + i, s + i, n - i, o);
}

// GCC 12's unmasked AVX-512 intrinsics start from an undefined vector, which it then reports as
// maybe used uninitialised.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#define NEET_AVX512 __attribute__((target("avx2,avx512f,avx512bw,avx512vl,avx512dq")))
#define NEET_AVX512_INLINE __attribute__((always_inline)) inline NEET_AVX512

NEET_AVX512_INLINE __m512i Div255x32Avx512(__m512i x) {
    x = _mm512_add_epi32(x, _mm512_set1_epi32(1));
    return _mm512_srli_epi32(_mm512_add_epi32(x, _mm512_srli_epi32(x, 8)), 8);
}
NEET_AVX512_INLINE __m512i Div255x16Avx512(__m512i x) {
    x = _mm512_add_epi16(x, _mm512_set1_epi16(1));
    return _mm512_srli_epi16(_mm512_add_epi16(x, _mm512_srli_epi16(x, 8)), 8);
}
NEET_AVX512_INLINE __m512i MixAvx512(__m512i d16, __m512i s16, __m512i w) {
    const __m512i full16 = _mm512_set1_epi16(255);
    return Div255x16Avx512(_mm512_add_epi16(_mm512_mullo_epi16(d16, _mm512_sub_epi16(full16, w)),
                                            _mm512_mullo_epi16(s16, w)));
}

// Moves byte `byte` of every 32-bit lane to the lane's low byte and clears the rest: one shuffle
// where a shift and a mask would take two.
NEET_AVX512_INLINE __m512i ByteOfLanesAvx512(int byte) {
    const char z = char(0x80);
    const char b = char(byte);
    return _mm512_broadcast_i32x4(_mm_setr_epi8(b, z, z, z, char(b + 4), z, z, z, char(b + 8), z, z,
                                                z, char(b + 12), z, z, z));
}

// Sixteen pixels over opaque ones: each channel mixes toward the source by w = Div255(sa * o) in
// 16-bit lanes, and the alpha stays full. Full holds when o is 255, where w is sa.
template <bool Full>
NEET_AVX512_INLINE __m512i OverOpaqueAvx512(__m512i px, __m512i src, __m512i sa32,
                                            __m512i opacity16) {
    const __m512i zero = _mm512_setzero_si512();
    const __m512i pair = _mm512_or_si512(sa32, _mm512_slli_epi32(sa32, 16));
    __m512i wLo = _mm512_unpacklo_epi32(pair, pair);
    __m512i wHi = _mm512_unpackhi_epi32(pair, pair);
    if (!Full) {
        wLo = Div255x16Avx512(_mm512_mullo_epi16(wLo, opacity16));
        wHi = Div255x16Avx512(_mm512_mullo_epi16(wHi, opacity16));
    }
    const __m512i lo =
        MixAvx512(_mm512_unpacklo_epi8(px, zero), _mm512_unpacklo_epi8(src, zero), wLo);
    const __m512i hi =
        MixAvx512(_mm512_unpackhi_epi8(px, zero), _mm512_unpackhi_epi8(src, zero), wHi);
    return _mm512_or_si512(_mm512_packus_epi16(lo, hi), _mm512_set1_epi32(int(0xFF000000u)));
}

// One colour channel of LayerNormalBlocksAvx512's general blocks as a float holding the
// integer floor((keep * dc + p * vc) / den): the numerator is an integer below 2^24 and so exact
// in a float, as is the remainder that corrects the truncated estimate by one where it fell short.
NEET_AVX512_INLINE __m512 LayerQuotientAvx512(__m512 keepF, __m512 pF, __m512 denF, __m512 inv,
                                              __m512i dc, __m512i vc) {
    const __m512 num =
        _mm512_fmadd_ps(keepF, _mm512_cvtepi32_ps(dc), _mm512_mul_ps(pF, _mm512_cvtepi32_ps(vc)));
    const __m512 q = _mm512_roundscale_ps(_mm512_mul_ps(num, inv), _MM_FROUND_TO_ZERO);
    const __m512 rem = _mm512_fnmadd_ps(q, denF, num);
    return _mm512_mask_add_ps(q, _mm512_cmp_ps_mask(rem, denF, _CMP_GE_OQ), q,
                              _mm512_set1_ps(1.0f));
}

// LayerNormalBlocks sixteen pixels at a time, lane for lane the arithmetic of the narrower
// builds: opaque blocks mix in 16-bit lanes, clear ones take the source at its scaled alpha, and
// the rest work every case out, each lane's own kept by mask. The reciprocal estimate is within
// 2^-14, inside the bound kLowReciprocal allows for. Lanes without source are not stored.
// With some opacity, a painted lane has p >= 1, so den >= 1 needs no clamp, and a transparent
// destination lane (keep = 0) gets the quotient p * vc / p = vc from the general formula. At
// opacity 0 a painted lane over a transparent pixel would divide by zero; those spans are
// rare and go to the narrower build whole. Full holds when o is 255, where w = Div255(sa * 255)
// is sa itself.
template <bool Full>
NEET_AVX512 int LayerNormalBlocksAvx512Of(TPixel32* d, const TPixel32* s, int n, uint32_t o) {
    const __m512i byte = _mm512_set1_epi32(0xFF);
    const __m512i opacity32 = _mm512_set1_epi32(int(o));
    const __m512i opacity16 = _mm512_set1_epi16(short(o));
    const __m512i alphaMask = _mm512_set1_epi32(int(0xFF000000u));
    const __m512 low = _mm512_set1_ps(kLowReciprocal);
    const __m512i green = ByteOfLanesAvx512(1);
    const __m512i red = ByteOfLanesAvx512(2);
    int i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m512i px = _mm512_loadu_si512(d + i);
        const __m512i src = _mm512_loadu_si512(s + i);
        const __mmask16 painted = _mm512_test_epi32_mask(src, alphaMask);
        if (painted == 0) continue;
        const __m512i sa32 = _mm512_srli_epi32(src, 24);
        const __m512i a32 = _mm512_srli_epi32(px, 24);
        const __mmask16 opaque = _mm512_cmpeq_epi32_mask(a32, byte);
        const __mmask16 clear = _mm512_testn_epi32_mask(px, alphaMask);
        if (opaque == 0xFFFF) {
            _mm512_storeu_si512(d + i, OverOpaqueAvx512<Full>(px, src, sa32, opacity16));
            continue;
        }
        const __m512i p = _mm512_mullo_epi32(sa32, opacity32);
        if (clear == 0xFFFF) {
            const __m512i a = Full ? sa32 : Div255x32Avx512(p);
            const __m512i out =
                _mm512_or_si512(_mm512_andnot_si512(alphaMask, src), _mm512_slli_epi32(a, 24));
            _mm512_mask_storeu_epi32(d + i, painted, out);
            continue;
        }
        const __m512i w = Full ? sa32 : Div255x32Avx512(p);
        const __m512i k = _mm512_sub_epi32(byte, w);
        const __m512i keep = _mm512_mullo_epi32(a32, k);
        const __m512i den = _mm512_add_epi32(p, keep);
        const __m512 keepF = _mm512_cvtepi32_ps(keep);
        const __m512 pF = _mm512_cvtepi32_ps(p);
        const __m512 denF = _mm512_cvtepi32_ps(den);
        const __m512 inv = _mm512_mul_ps(_mm512_rcp14_ps(denF), low);
        const __m512 qb = LayerQuotientAvx512(keepF, pF, denF, inv, _mm512_and_si512(px, byte),
                                              _mm512_and_si512(src, byte));
        const __m512 qg = LayerQuotientAvx512(keepF, pF, denF, inv, _mm512_shuffle_epi8(px, green),
                                              _mm512_shuffle_epi8(src, green));
        const __m512 qr = LayerQuotientAvx512(keepF, pF, denF, inv, _mm512_shuffle_epi8(px, red),
                                              _mm512_shuffle_epi8(src, red));
        // The three bytes summed in place stay below 2^24, exact in a float. The alpha is
        // Div255(den) = floor((den + 0.5) / 255): den + 0.5 lies 0.5 / 255 from any multiple
        // of 255, far beyond the float rounding.
        const __m512 rgb = _mm512_fmadd_ps(qr, _mm512_set1_ps(65536.0f),
                                           _mm512_fmadd_ps(qg, _mm512_set1_ps(256.0f), qb));
        const __m512i alpha = _mm512_cvttps_epi32(
            _mm512_fmadd_ps(denF, _mm512_set1_ps(1.0f / 255.0f), _mm512_set1_ps(0.5f / 255.0f)));
        __m512i out = _mm512_or_si512(_mm512_cvttps_epi32(rgb), _mm512_slli_epi32(alpha, 24));
        if (opaque != 0)
            out = _mm512_mask_mov_epi32(out, opaque,
                                        OverOpaqueAvx512<Full>(px, src, sa32, opacity16));
        _mm512_mask_storeu_epi32(d + i, painted, out);
    }
    return i + LayerNormalBlocksAvx2(d + i, s + i, n - i, o);
}

NEET_AVX512 int LayerNormalBlocksAvx512(TPixel32* d, const TPixel32* s, int n, uint32_t o) {
    if (o == 0) return LayerNormalBlocksAvx2(d, s, n, o);
    if (o == 255) return LayerNormalBlocksAvx512Of<true>(d, s, n, o);
    return LayerNormalBlocksAvx512Of<false>(d, s, n, o);
}
#undef NEET_AVX512_INLINE
#undef NEET_AVX512
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#undef NEET_AVX2
#endif

#if defined(__SSE2__)
using TLayerNormalBlocks = int (*)(TPixel32*, const TPixel32*, int, uint32_t);

// Chosen once, at the first span; the test hook swaps it between spans.
CCpuDispatch<TLayerNormalBlocks> g_layerNormalBlocks({
    LayerNormalBlocks, nullptr,
#if defined(NEET_SPAN_AVX2)
        LayerNormalBlocksAvx2, LayerNormalBlocksAvx512
#else
        nullptr, nullptr
#endif
});
#endif

template <bool L>
void I32LayerNormalLoop(const C32& ctx, TPixel32* d, const TPixel32* s, int n) {
    const uint32_t o = ctx.opacity;
    int i = 0;
#if defined(__SSE2__)
    if constexpr (!L) i = g_layerNormalBlocks.Get()(d, s, n, o);
#endif
    for (; i < n; ++i) {
        if (s[i].a != 0) LayerNormalPixel<L>(d[i], s[i], o);
    }
}

void I32LayerNormal(const C32& ctx, TPixel32* d, const TPixel32* s, int n) {
    span::WithFlag(ctx.linear, [&](auto l) { I32LayerNormalLoop<l>(ctx, d, s, n); });
}

template <TBlendFunc32 Keep, bool L>
void I32KeepLoop(const C32& ctx, TPixel32* d, const TPixel32* s, int n) {
    const uint8_t o = ctx.opacity;
    for (int i = 0; i < n; ++i) {
        if (s[i].a != 0) span::CallKernel<L>(Keep, d[i], s[i], o);
    }
}

template <TBlendFunc32 Keep>
void I32Keep(const C32& ctx, TPixel32* d, const TPixel32* s, int n) {
    span::WithFlag(ctx.linear, [&](auto l) { I32KeepLoop<Keep, l>(ctx, d, s, n); });
}

template <TBlendFunc32 Keep, TBlendFunc32 Layer, bool L>
void I32FullLoop(const C32& ctx, TPixel32* d, const TPixel32* s, int n) {
    const uint32_t o = ctx.opacity;
    for (int i = 0; i < n; ++i) {
        const uint32_t sa = s[i].a;
        if (sa == 0) continue;
        TPixel32& px = d[i];
        if (px.a == 0) {
            px = s[i];
            if (o < 255) px.a = uint8_t(Div255(sa * o));
        } else if (px.a == 255) {
            span::CallKernel<L>(Keep, px, s[i], uint8_t(o));
        } else {
            span::CallKernel<L>(Layer, px, s[i], uint8_t(o));
        }
    }
}

template <TBlendFunc32 Keep, TBlendFunc32 Layer>
void I32Full(const C32& ctx, TPixel32* d, const TPixel32* s, int n) {
    span::WithFlag(ctx.linear, [&](auto l) { I32FullLoop<Keep, Layer, l>(ctx, d, s, n); });
}

inline void LowerAlpha(TPixel32& p, uint32_t e) {
    if (e == 255) {
        p.a = 0;
    } else {
        p.a = uint8_t(p.a > e ? p.a - e : 0);
    }
}

void I32Erase(const C32& ctx, TPixel32* d, const TPixel32* s, int n) {
    const uint32_t o = ctx.opacity;
    for (int i = 0; i < n; ++i) {
        if (s[i].a != 0) LowerAlpha(d[i], span::ScaleBy8(s[i].a, o));
    }
}

void I32EraseOutside(const C32& ctx, TPixel32* d, const TPixel32* s, int n) {
    const uint32_t o = ctx.opacity;
    for (int i = 0; i < n; ++i) {
        if (s[i].a != 255) LowerAlpha(d[i], span::ScaleBy8(255 - s[i].a, o));
    }
}

void I32EraseProportional(const C32& ctx, TPixel32* d, const TPixel32* s, int n) {
    const uint32_t o = ctx.opacity;
    for (int i = 0; i < n; ++i) {
        if (s[i].a == 0) continue;
        const uint32_t e = span::ScaleBy8(s[i].a, o);
        TPixel32& p = d[i];
        if (e == 255) {
            p.a = 0;
        } else if (p.a == 255) {
            p.a = uint8_t(255 - e);
        } else {
            p.a = uint8_t(p.a - Div255(e * p.a));
        }
    }
}

void I32KeyedCopy(const C32& ctx, TPixel32* d, const TPixel32* s, int n) {
    const uint32_t key = ctx.key.ToWord();
    const uint8_t o = ctx.opacity;
    for (int i = 0; i < n; ++i) {
        if (s[i].ToWord() != key) BlendNormal32(d[i], s[i], o);
    }
}

void I32Tint(const C32& ctx, TPixel32* d, const TPixel32* s, int n) {
    const TPixel32 c = ctx.colour;
    for (int i = 0; i < n; ++i) {
        if (s[i].a != 0) BlendLayerNormal32(d[i], c, s[i].a);
    }
}

constexpr TSpanTable<C32::SpanImage32> kImage32 = [] {
    TSpanTable<C32::SpanImage32> t(I32Copy);
    t.f[kOpIntersect] = I32And;
    t.f[kOpUnion] = I32Or;
    t.f[kOpNormalKeepAlpha] = I32Normal;
    span::FillModes<TPixel32>(
        t, [](auto k) { return I32Keep<k>; }, [](auto k, auto l) { return I32Full<k, l>; });
    t.f[kOpNormal] = I32LayerNormal;
    t.f[kOpErase] = I32Erase;
    t.f[kOpEraseOutside] = I32EraseOutside;
    t.f[kOpEraseProportional] = I32EraseProportional;
    t.f[kOpKeyedCopy] = I32KeyedCopy;
    t.f[kOpTint] = I32Tint;
    return t;
}();

// ---- 64-bit destinations: source channels widened by 257 (by 256 for the copies).

typedef TPaintContext64 C64;

inline TPixel64 Shift8(const TPixel32& p) {
    return TPixel64{uint16_t(p.b << 8), uint16_t(p.g << 8), uint16_t(p.r << 8), uint16_t(p.a << 8)};
}

void I64Copy(const C64&, TPixel64* d, const TPixel32* s, int n) {
    for (int i = 0; i < n; ++i) d[i] = Shift8(s[i]);
}

template <bool L>
void I64NormalLoop(const C64& ctx, TPixel64* d, const TPixel32* s, int n) {
    const uint64_t o = ctx.opacity;
    for (int i = 0; i < n; ++i) {
        if (s[i].a == 0 || d[i].a == 0) continue;
        const TPixel64 w16 = span::Widen(s[i]);
        TPixel64& p = d[i];
        if (w16.a == 65535 && o == 65535)
            span::CopyColour(p, w16);
        else
            span::MixColour64<L>(p, w16, Div65535(uint64_t(w16.a) * o));
    }
}

void I64Normal(const C64& ctx, TPixel64* d, const TPixel32* s, int n) {
    span::WithFlag(ctx.linear, [&](auto l) { I64NormalLoop<l>(ctx, d, s, n); });
}

// Texture of an 8-bit coverage before and after the falloff, which works on weights 0..255.
template <int T, bool F>
void I64LayerNormalLoop(const C64& ctx, TPixel64* d, const TPixel32* s, int n) {
    const uint32_t o = ctx.opacity;
    const int mode = ctx.textureMode;
    const uint32_t strength = ctx.textureStrength;
    TTexSampler<T> tex(ctx);
    for (int i = 0; i < n; ++i) {
        const uint32_t t = tex.Next();
        if (s[i].a == 0) continue;
        uint32_t c = s[i].a;
        if constexpr (T == kTexBefore) c = span::ModulateTexture8(c, t, mode, strength);
        if constexpr (F) c = span::ApplyFalloff<255>(*ctx.falloff, c, ctx.x + i, ctx.y);
        if constexpr (T == kTexAfter) c = span::ModulateTexture8(c, t, mode, strength);
        TPixel64& p = d[i];
        const TPixel64 w16 = span::Widen(s[i]);
        if (p.a != 0) {
            BlendLayerNormal64(p, span::WithAlpha(w16, uint64_t(c) * 257), uint16_t(o));
        } else {
            const uint64_t a = (o == 65535 && c == 255) ? 65535 : uint64_t(Div255(int32_t(o * c)));
            p = span::WithAlpha(w16, a);
        }
    }
}

void I64LayerNormal(const C64& ctx, TPixel64* d, const TPixel32* s, int n) {
    span::WithOrder(span::TextureOrder(ctx), [&](auto t) {
        span::WithFlag(span::HasFalloff(ctx),
                       [&](auto f) { I64LayerNormalLoop<t, f>(ctx, d, s, n); });
    });
}

template <TBlendFunc64 Keep>
void I64Keep(const C64& ctx, TPixel64* d, const TPixel32* s, int n) {
    const uint16_t o = ctx.opacity;
    for (int i = 0; i < n; ++i) {
        if (s[i].a != 0) Keep(d[i], span::Widen(s[i]), o);
    }
}

template <TBlendFunc64 Keep, TBlendFunc64 Layer>
void I64Full(const C64& ctx, TPixel64* d, const TPixel32* s, int n) {
    const uint16_t o = ctx.opacity;
    for (int i = 0; i < n; ++i) {
        if (s[i].a == 0) continue;
        const TPixel64 w16 = span::Widen(s[i]);
        TPixel64& p = d[i];
        if (p.a == 0) {
            p = w16;
            if (o < 65535) p.a = uint16_t(Div65535(uint64_t(w16.a) * o));
        } else if (p.a == 65535) {
            Keep(p, w16, o);
        } else {
            Layer(p, w16, o);
        }
    }
}

template <int T>
void I64MaxLoop(const C64& ctx, TPixel64* d, const TPixel32* s, int n) {
    const uint32_t o = ctx.opacity;
    const int mode = ctx.textureMode;
    const uint32_t strength = ctx.textureStrength;
    TTexSampler<T> tex(ctx);
    for (int i = 0; i < n; ++i) {
        const uint32_t t = tex.Next();
        if (s[i].a == 0) continue;
        uint32_t c = s[i].a;
        if constexpr (T == kTexBefore) c = span::ModulateTexture8(c, t, mode, strength);
        // o * c / 255 on the 16-bit scale, exact so that full strength stays full.
        uint32_t e = uint32_t(Div65535(uint64_t(o) * c * 257));
        if constexpr (T == kTexAfter) e = span::ModulateTexture16(e, t, mode, strength);
        if (d[i].a < e) d[i] = span::WithAlpha(Shift8(s[i]), uint64_t(e));
    }
}

void I64Max(const C64& ctx, TPixel64* d, const TPixel32* s, int n) {
    span::WithOrder(span::TextureOrder(ctx), [&](auto t) { I64MaxLoop<t>(ctx, d, s, n); });
}

// Masking layers of 32 bits erase 64-bit rows as they erase 32-bit ones, by the widened alpha.
inline void LowerAlpha64(TPixel64& p, uint32_t b) {
    p.a = uint16_t(p.a > b ? p.a - b : 0);
}

void I64Erase(const C64& ctx, TPixel64* d, const TPixel32* s, int n) {
    const uint32_t o = ctx.opacity;
    for (int i = 0; i < n; ++i) {
        if (s[i].a != 0) LowerAlpha64(d[i], span::ScaleBy16(s[i].a * 257u, o));
    }
}

void I64EraseOutside(const C64& ctx, TPixel64* d, const TPixel32* s, int n) {
    const uint32_t o = ctx.opacity;
    for (int i = 0; i < n; ++i) {
        if (s[i].a != 255) LowerAlpha64(d[i], span::ScaleBy16((255u - s[i].a) * 257u, o));
    }
}

constexpr TSpanTable<C64::SpanImage32> kImage64 = [] {
    TSpanTable<C64::SpanImage32> t(I64Copy);
    t.f[kOpNormalKeepAlpha] = I64Normal;
    span::FillModes<TPixel64>(
        t, [](auto k) { return I64Keep<k>; }, [](auto k, auto l) { return I64Full<k, l>; });
    t.f[kOpNormal] = I64LayerNormal;
    t.f[kOpMax] = I64Max;
    t.f[kOpErase] = I64Erase;
    t.f[kOpEraseOutside] = I64EraseOutside;
    return t;
}();

// ---- 8-bit destinations: every pixel is processed.

typedef TPaintContext8 C8;

void I8Ink(const C8&, uint8_t* d, const TPixel32* s, int n) {
    for (int i = 0; i < n; ++i) d[i] = uint8_t(Div255(s[i].a * Ink(s[i])));
}

void I8Normal(const C8& ctx, uint8_t* d, const TPixel32* s, int n) {
    const uint32_t o = ctx.opacity;
    for (int i = 0; i < n; ++i)
        BlendValue8(d[i], uint8_t(Ink(s[i])), uint8_t(span::ScaleBy8(s[i].a, o)));
}

void I8Subtract(const C8& ctx, uint8_t* d, const TPixel32* s, int n) {
    const uint32_t o = ctx.opacity;
    for (int i = 0; i < n; ++i)
        SubValue8(d[i], uint8_t(Ink(s[i])), uint8_t(span::ScaleBy8(s[i].a, o)));
}

// The pixel over opaque white, as the difference test sees it.
inline TPixel32 OverWhite(const TPixel32& p) {
    TPixel32 w{255, 255, 255, 255};
    BlendNormal32(w, p, 255);
    return w;
}

inline int AbsDiff(int a, int b) {
    return a > b ? a - b : b - a;
}

void I8DifferenceMask(const C8& ctx, uint8_t* d, const TPixel32* s, int n) {
    const TPixel32 ref = ctx.reference;
    const int tol = ctx.tolerance;
    if (tol <= 1) {
        const uint32_t r = ref.ToWord();
        for (int i = 0; i < n; ++i) d[i] = s[i].ToWord() != r ? 255 : 0;
        return;
    }
    const TPixel32 rw = OverWhite(ref);
    for (int i = 0; i < n; ++i) {
        bool same = AbsDiff(s[i].a, ref.a) <= tol;
        if (same) {
            const TPixel32 sw = OverWhite(s[i]);
            same = AbsDiff(sw.b, rw.b) + AbsDiff(sw.g, rw.g) + AbsDiff(sw.r, rw.r) <= 3 * tol;
        }
        d[i] = same ? 0 : 255;
    }
}

void I8SourceAlpha(const C8&, uint8_t* d, const TPixel32* s, int n) {
    for (int i = 0; i < n; ++i) d[i] = s[i].a;
}

constexpr TSpanTable<C8::SpanImage32> kImage8 = [] {
    TSpanTable<C8::SpanImage32> t(I8Ink);
    t.f[kOpNormalKeepAlpha] = I8Normal;
    t.f[kOpNormal] = I8Normal;
    t.f[kOpSubKeepAlpha] = I8Subtract;
    t.f[kOpDifferenceMask] = I8DifferenceMask;
    t.f[kOpSourceAlpha] = I8SourceAlpha;
    return t;
}();

// ---- 16-bit destinations: one span for every code.

void I16Ink(const TPaintContext16&, uint16_t* d, const TPixel32* s, int n) {
    for (int i = 0; i < n; ++i) d[i] = uint16_t(Div255(s[i].a * Ink(s[i])) * 257);
}

// ---- 1-bit destinations: opaque-enough pixels set the bit when dark.

template <bool ClearDark>
void I1Threshold(const TPaintContext1&, uint8_t* row, int bit, const TPixel32* s, int n) {
    const uint8_t* masks = GetBitMaskTable();
    for (int i = 0; i < n; ++i, ++bit) {
        if (s[i].a < 128) continue;
        const bool light = (uint32_t(s[i].b) + s[i].g + s[i].r) / 3 >= 128;
        uint8_t& b = row[bit >> 3];
        const uint8_t m = masks[bit & 7];
        if constexpr (ClearDark) {
            if (!light) b = uint8_t(b & ~m);
        } else {
            b = light ? uint8_t(b & ~m) : uint8_t(b | m);
        }
    }
}

}  // namespace

namespace span {

bool SetImageSpanLevel(int level) {
#if defined(__SSE2__)
    return g_layerNormalBlocks.Force(level);
#else
    return level == 0;
#endif
}

}  // namespace span

template <>
TPaintContext32::SpanImage32 TPaintContext32::GetSpanFuncImage32() const {
    return kImage32.Get(op);
}
template <>
TPaintContext64::SpanImage32 TPaintContext64::GetSpanFuncImage32() const {
    return kImage64.Get(op);
}
template <>
TPaintContext8::SpanImage32 TPaintContext8::GetSpanFuncImage32() const {
    return kImage8.Get(op);
}
template <>
TPaintContext16::SpanImage32 TPaintContext16::GetSpanFuncImage32() const {
    return I16Ink;
}
template <>
TPaintContext1::SpanImage32 TPaintContext1::GetSpanFuncImage32() const {
    return op == kOpSubKeepAlpha ? I1Threshold<true> : I1Threshold<false>;
}

template <>
void TPaintContext32::PaintRowScaled(const TPixel32* src, TPixel32* dst, int dstStart, int count,
                                     int32_t pos, int32_t step) const {
    if (!src || !dst) return;
    TPixel32* d = dst + dstStart;
    const uint32_t o = opacity;
    // The position runs in 64 bits so that a long row cannot overflow it.
    int64_t p = pos;
    switch (op) {
        case kOpReplace:
            for (int i = 0; i < count; ++i, p += step) d[i] = src[p >> 16];
            break;
        case kOpNormalKeepAlpha:
            for (int i = 0; i < count; ++i, p += step) {
                const TPixel32 s = src[p >> 16];
                if (s.a == 0) continue;
                if (s.a == 255 && o == 255) {
                    d[i].b = s.b;
                    d[i].g = s.g;
                    d[i].r = s.r;
                } else {
                    const uint32_t w = Div255(s.a * o);
                    d[i].b = span::MixChannel<false>(d[i].b, s.b, w);
                    d[i].g = span::MixChannel<false>(d[i].g, s.g, w);
                    d[i].r = span::MixChannel<false>(d[i].r, s.r, w);
                }
            }
            break;
        case kOpNormal:
            for (int i = 0; i < count; ++i, p += step) {
                const TPixel32 s = src[p >> 16];
                if (s.a == 0) continue;
                TPixel32& px = d[i];
                if (px.a == 0) {
                    px = s;
                    if (o < 255) px.a = uint8_t(((o + 1) * s.a) >> 8);
                } else if (s.a == 255 && o == 255) {
                    px = s;
                } else if (px.a == 255) {
                    BlendNormal32(px, s, uint8_t(o));
                } else {
                    BlendLayerNormal32(px, s, uint8_t(o));
                }
            }
            break;
        default:
            break;
    }
}

}  // namespace neet
