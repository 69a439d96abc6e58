// The per-tile dab renderers' row kernels, written once in 32-bit lanes and built for SSE2,
// SSE4.1, AVX2 and AVX-512: the large and small renderers' soft values (no 64-bit division: the
// table index and the rim ramp are divided through a float estimate corrected exactly), the 8-
// and 16-bit write passes, whose products and sums all stay below 2^32, and the smudge pick-up's
// mix (by hand for AVX2 and AVX-512, pixel by pixel elsewhere).
#include "image/raster/dab_tile_kernels_internal.h"

#include <algorithm>
#include <atomic>
#include <type_traits>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define NEET_TILE_X86 1
// GCC 12's unmasked AVX-512 intrinsics start from an undefined vector, which it then reports as
// maybe used uninitialised.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#endif

#include "base/system/cpu_dispatch.h"
#include "image/raster/dab_divide_internal.h"
#include "image/raster/pickup_blend_internal.h"

namespace neet {

namespace {

template <uint32_t Full>
NEET_DAB_INLINE void LargeFalloffBody(const TLargeFalloffRun& f, int n, int32_t* __restrict out) {
    const uint64_t* __restrict table = f.table;
    const int32_t dx0 = f.dx0, dy2 = f.dy2, r2 = f.r2;
    const uint32_t r = f.r, base = f.base;
    const int32_t ramp = static_cast<int32_t>(f.ramp);
    const uint32_t rampDivisor = f.ramp | (f.ramp == 0);
    const float twoOverR = 2.0f / static_cast<float>(static_cast<int32_t>(r));
    const float twoOverRamp = 2.0f / static_cast<float>(static_cast<int32_t>(rampDivisor));
    for (int i = 0; i < n; ++i) {
        const int32_t dx = dx0 + i;
        const int32_t d2 = dx * dx + dy2;
        const uint32_t w = static_cast<uint32_t>(table[DivExact(4u * uint32_t(d2), r, twoOverR)]);
        const uint32_t z = base * w;
        const uint32_t v = Full == 255 ? (z + 1 + ((z + 1) >> 8)) >> 8 : Div65535U(z);
        const int32_t inside = r2 - d2;
        // Worked out for every pixel and picked by a mask, not a branch, so that the loop
        // vectorises.
        const uint32_t faded = DivExact(v * uint32_t(inside), rampDivisor, twoOverRamp);
        const uint32_t onRamp = 0u - static_cast<uint32_t>(inside < ramp);
        out[i] = static_cast<int32_t>((faded & onRamp) | (v & ~onRamp));
    }
}

// tableScale * d2 / outer2 through a float estimate within one of it, corrected exactly by the
// remainder: every figure stays below 2^31.
template <uint32_t Full>
NEET_DAB_INLINE void SmallFalloffBody(const TSmallFalloffRun& f, int n, int32_t* __restrict out) {
    const uint64_t* __restrict table = f.table;
    const int32_t fx0 = f.fx0, fy2 = f.fy2, outer2 = f.outer2, tableScale = f.tableScale;
    const uint32_t opacity = f.opacity;
    const float inverse = 1.0f / static_cast<float>(outer2);
    for (int i = 0; i < n; ++i) {
        const int32_t fx = fx0 - 8 * i;
        const int32_t d2 = fx * fx + fy2;
        const int32_t num = tableScale * std::min(d2, outer2 - 1);
        const int32_t q = static_cast<int32_t>(static_cast<float>(num) * inverse);
        const int32_t rem = num - q * outer2;
        const int32_t index = q - (rem < 0) + (rem >= outer2);
        const uint32_t z = opacity * static_cast<uint32_t>(table[index]);
        const uint32_t v = Full == 255 ? (z + 1 + ((z + 1) >> 8)) >> 8 : Div65535U(z);
        // All bits set, -1, where the pixel lies outside.
        out[i] = static_cast<int32_t>(v | (0u - static_cast<uint32_t>(d2 >= outer2)));
    }
}

#if defined(NEET_TILE_X86)
// The same by hand for AVX2 and AVX-512, whose table lookups the compiler would not gather: one
// gather reads the low halves of the 64-bit weights. Lanes past the run keep their index inside
// the table and are not stored.
#define NEET_AVX2_INLINE __attribute__((target("avx2"), always_inline)) inline
#define NEET_AVX512_TILE __attribute__((target("avx2,avx512f,avx512bw,avx512vl,avx512dq")))
#define NEET_AVX512_TILE_INLINE \
    __attribute__((target("avx2,avx512f,avx512bw,avx512vl,avx512dq"), always_inline)) inline

// DivExact in eight lanes; gLess is g - 1.
NEET_AVX2_INLINE __m256i DivExact8(__m256i n, __m256i g, __m256i gLess, __m256 twoOverG) {
    const __m256i q =
        _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_srli_epi32(n, 1)), twoOverG));
    const __m256i rem = _mm256_sub_epi32(n, _mm256_mullo_epi32(q, g));
    // Compares give -1 where true: add one where rem < 0 falls short, take one where rem >= g.
    return _mm256_sub_epi32(_mm256_add_epi32(q, _mm256_cmpgt_epi32(_mm256_setzero_si256(), rem)),
                            _mm256_cmpgt_epi32(rem, gLess));
}

template <uint32_t Full>
NEET_AVX2_INLINE __m256i ScaleFull8(__m256i z) {
    constexpr int kShift = Full == 255 ? 8 : 16;
    const __m256i z1 = _mm256_add_epi32(z, _mm256_set1_epi32(1));
    return _mm256_srli_epi32(_mm256_add_epi32(z1, _mm256_srli_epi32(z1, kShift)), kShift);
}

template <uint32_t Full>
__attribute__((target("avx2"))) void LargeFalloffAvx2(const TLargeFalloffRun& f, int n,
                                                      int32_t* out) {
    const int* table = reinterpret_cast<const int*>(f.table);
    const uint32_t rampDivisor = f.ramp | (f.ramp == 0);
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i dy2 = _mm256_set1_epi32(f.dy2), r2 = _mm256_set1_epi32(f.r2);
    const __m256i r2Less = _mm256_set1_epi32(f.r2 - 1);
    const __m256i r = _mm256_set1_epi32(static_cast<int32_t>(f.r));
    const __m256i rLess = _mm256_set1_epi32(static_cast<int32_t>(f.r) - 1);
    const __m256i base = _mm256_set1_epi32(static_cast<int32_t>(f.base));
    const __m256i ramp = _mm256_set1_epi32(static_cast<int32_t>(f.ramp));
    const __m256i rampG = _mm256_set1_epi32(static_cast<int32_t>(rampDivisor));
    const __m256i rampLess = _mm256_set1_epi32(static_cast<int32_t>(rampDivisor) - 1);
    const __m256 twoOverR = _mm256_set1_ps(2.0f / static_cast<float>(static_cast<int32_t>(f.r)));
    const __m256 twoOverRamp =
        _mm256_set1_ps(2.0f / static_cast<float>(static_cast<int32_t>(rampDivisor)));
    for (int i = 0; i < n; i += 8) {
        const __m256i dx = _mm256_add_epi32(_mm256_set1_epi32(f.dx0 + i), lanes);
        const __m256i d2 = _mm256_add_epi32(_mm256_mullo_epi32(dx, dx), dy2);
        const __m256i key = _mm256_slli_epi32(_mm256_min_epi32(d2, r2Less), 2);
        const __m256i w = _mm256_i32gather_epi32(table, DivExact8(key, r, rLess, twoOverR), 8);
        const __m256i v = ScaleFull8<Full>(_mm256_mullo_epi32(base, w));
        const __m256i inside = _mm256_sub_epi32(r2, d2);
        // Only blocks that reach the rim ramp pay for its division.
        const __m256i onRamp = _mm256_cmpgt_epi32(ramp, inside);
        __m256i res = v;
        if (!_mm256_testz_si256(onRamp, onRamp))
            res = _mm256_blendv_epi8(
                v, DivExact8(_mm256_mullo_epi32(v, inside), rampG, rampLess, twoOverRamp), onRamp);
        if (n - i >= 8) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), res);
        } else {
            const __m256i live = _mm256_cmpgt_epi32(_mm256_set1_epi32(n - i), lanes);
            _mm256_maskstore_epi32(out + i, live, res);
        }
    }
}

template <uint32_t Full>
__attribute__((target("avx2"))) void SmallFalloffAvx2(const TSmallFalloffRun& f, int n,
                                                      int32_t* out) {
    const int* table = reinterpret_cast<const int*>(f.table);
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i steps = _mm256_slli_epi32(lanes, 3);
    const __m256i fy2 = _mm256_set1_epi32(f.fy2), outer2 = _mm256_set1_epi32(f.outer2);
    const __m256i outerLess = _mm256_set1_epi32(f.outer2 - 1);
    const __m256i scale = _mm256_set1_epi32(f.tableScale);
    const __m256i opacity = _mm256_set1_epi32(static_cast<int32_t>(f.opacity));
    const __m256 inverse = _mm256_set1_ps(1.0f / static_cast<float>(f.outer2));
    for (int i = 0; i < n; i += 8) {
        const __m256i fx = _mm256_sub_epi32(_mm256_set1_epi32(f.fx0 - 8 * i), steps);
        const __m256i d2 = _mm256_add_epi32(_mm256_mullo_epi32(fx, fx), fy2);
        const __m256i num = _mm256_mullo_epi32(scale, _mm256_min_epi32(d2, outerLess));
        const __m256i q = _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_cvtepi32_ps(num), inverse));
        const __m256i rem = _mm256_sub_epi32(num, _mm256_mullo_epi32(q, outer2));
        const __m256i index =
            _mm256_sub_epi32(_mm256_add_epi32(q, _mm256_cmpgt_epi32(_mm256_setzero_si256(), rem)),
                             _mm256_cmpgt_epi32(rem, outerLess));
        const __m256i w = _mm256_i32gather_epi32(table, index, 8);
        const __m256i v = ScaleFull8<Full>(_mm256_mullo_epi32(opacity, w));
        const __m256i res = _mm256_or_si256(v, _mm256_cmpgt_epi32(d2, outerLess));
        if (n - i >= 8) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), res);
        } else {
            const __m256i live = _mm256_cmpgt_epi32(_mm256_set1_epi32(n - i), lanes);
            _mm256_maskstore_epi32(out + i, live, res);
        }
    }
}

// Div65535U in eight lanes: the floor of x / 65535 for x below 65535 * 65538 - 1.
NEET_AVX2_INLINE __m256i Div65535x8(__m256i x) {
    const __m256i x1 = _mm256_add_epi32(x, _mm256_set1_epi32(1));
    return _mm256_srli_epi32(_mm256_add_epi32(x1, _mm256_srli_epi32(x1, 16)), 16);
}

// Four opaque pick-ups from opaque sources, stored to out: per channel
// (dc (65535 - a) + sc a) / 65535, with the products in 16-bit halves; the alphas stay 65535 and
// a pixel left alone (a = 0) gets its own value back.
NEET_AVX2_INLINE void PickupOpaqueAvx2(uint64_t* out, __m256i dw, __m256i sw, __m128i cover4) {
    // Each pixel's coverage, held in the low word of its 64 bits, into all four of its words.
    const __m256i spread = _mm256_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 8, 9, 8, 9, 8, 9, 8, 9, 0, 1, 0,
                                            1, 0, 1, 0, 1, 8, 9, 8, 9, 8, 9, 8, 9);
    const __m256i a = _mm256_shuffle_epi8(_mm256_cvtepu32_epi64(cover4), spread);
    const __m256i na = _mm256_xor_si256(a, _mm256_cmpeq_epi16(a, a));
    const __m256i dLo = _mm256_mullo_epi16(dw, na), dHi = _mm256_mulhi_epu16(dw, na);
    const __m256i sLo = _mm256_mullo_epi16(sw, a), sHi = _mm256_mulhi_epu16(sw, a);
    const __m256i first = Div65535x8(
        _mm256_add_epi32(_mm256_unpacklo_epi16(dLo, dHi), _mm256_unpacklo_epi16(sLo, sHi)));
    const __m256i second = Div65535x8(
        _mm256_add_epi32(_mm256_unpackhi_epi16(dLo, dHi), _mm256_unpackhi_epi16(sLo, sHi)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_packus_epi32(first, second));
}

// The low and the high 32 bits of the eight pixels of x0 and x1, in the lane order
// 0, 1, 4, 5, 2, 3, 6, 7.
NEET_AVX2_INLINE __m256i LowHalvesAvx2(__m256i x0, __m256i x1) {
    return _mm256_castps_si256(
        _mm256_shuffle_ps(_mm256_castsi256_ps(x0), _mm256_castsi256_ps(x1), 0x88));
}
NEET_AVX2_INLINE __m256i HighHalvesAvx2(__m256i x0, __m256i x1) {
    return _mm256_castps_si256(
        _mm256_shuffle_ps(_mm256_castsi256_ps(x0), _mm256_castsi256_ps(x1), 0xDD));
}

// One channel of eight pick-ups in 32-bit lanes: (dc w + sc ea) / outA exactly, at most 65535,
// a channel equal on both sides kept.
NEET_AVX2_INLINE __m256i PickupChannelAvx2(__m256i dc, __m256i sc, __m256i w, __m256i ea, __m256i g,
                                           __m256i gLess, __m256 twoOverG, bool opaque) {
    const __m256i num = _mm256_add_epi32(_mm256_mullo_epi32(dc, w), _mm256_mullo_epi32(sc, ea));
    const __m256i q =
        opaque ? Div65535x8(num)
               : _mm256_min_epu32(DivExact8(num, g, gLess, twoOverG), _mm256_set1_epi32(65535));
    return _mm256_blendv_epi8(q, dc, _mm256_cmpeq_epi32(dc, sc));
}

// Eight pick-ups in place (d[i] takes s[i] at vals[i]). The pixels' channels go to 32-bit lanes,
// one register per channel, so each pixel's alphas are worked out once. Every figure of the rule
// fits 32 bits: a sa + da (65535 - ea) stays below 65535^2 + 65535, and the channel numerators
// dc w + sc ea below 65535^2 because the united alpha is at least w + ea, which also keeps every
// quotient at most 65535.
template <bool KeepAlpha>
NEET_AVX2_INLINE void PickupBlockAvx2(uint64_t* d, const uint64_t* s, const int32_t* vals) {
    const __m256i d0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d));
    const __m256i d1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + 4));
    const __m256i s0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s));
    const __m256i s1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 4));
    // Pixels that pick up their own values, as in a flat area, stay.
    const __m256i same = _mm256_and_si256(_mm256_cmpeq_epi64(d0, s0), _mm256_cmpeq_epi64(d1, s1));
    if (_mm256_movemask_pd(_mm256_castsi256_pd(same)) == 0xF) return;
    const __m256i full = _mm256_set1_epi32(65535);
    const __m256i one = _mm256_set1_epi32(1);
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(vals));
    const __m256i cover = _mm256_min_epi32(_mm256_max_epi32(v, _mm256_setzero_si256()), full);
    const __m256i opaqueAlpha = _mm256_set1_epi64x(int64_t(0xFFFF000000000000ull));
    if (_mm256_testc_si256(_mm256_and_si256(_mm256_and_si256(d0, s0), _mm256_and_si256(d1, s1)),
                           opaqueAlpha)) {
        // Opaque pixels and sources, as on a painted layer.
        PickupOpaqueAvx2(d, d0, s0, _mm256_castsi256_si128(cover));
        PickupOpaqueAvx2(d + 4, d1, s1, _mm256_extracti128_si256(cover, 1));
        return;
    }
    const __m256i lowMask = _mm256_set1_epi32(0xFFFF);
    const __m256i dgb = LowHalvesAvx2(d0, d1), dar = HighHalvesAvx2(d0, d1);
    const __m256i sgb = LowHalvesAvx2(s0, s1), sar = HighHalvesAvx2(s0, s1);
    const __m256i db = _mm256_and_si256(dgb, lowMask), dg = _mm256_srli_epi32(dgb, 16);
    const __m256i dr = _mm256_and_si256(dar, lowMask), da = _mm256_srli_epi32(dar, 16);
    const __m256i sb = _mm256_and_si256(sgb, lowMask), sg = _mm256_srli_epi32(sgb, 16);
    const __m256i sr = _mm256_and_si256(sar, lowMask), sa = _mm256_srli_epi32(sar, 16);
    const __m256i order = _mm256_setr_epi32(0, 1, 4, 5, 2, 3, 6, 7);
    const __m256i a = _mm256_permutevar8x32_epi32(cover, order);
    const __m256i skip =
        _mm256_permutevar8x32_epi32(_mm256_cmpgt_epi32(_mm256_setzero_si256(), v), order);

    const __m256i asa = _mm256_mullo_epi32(a, sa);
    const __m256i ea = Div65535x8(asa);
    // da * 65535 as (da << 16) - da.
    const __m256i da65535 = _mm256_sub_epi32(_mm256_slli_epi32(da, 16), da);
    const __m256i outA =
        Div65535x8(_mm256_sub_epi32(_mm256_add_epi32(asa, da65535), _mm256_mullo_epi32(ea, da)));
    const __m256i w = Div65535x8(_mm256_mullo_epi32(_mm256_sub_epi32(full, ea), da));
    const __m256i g = _mm256_max_epi32(outA, one);
    const __m256i gLess = _mm256_sub_epi32(g, one);
    // A united alpha of 65535 everywhere divides by the constant.
    const bool opaque =
        _mm256_testc_si256(_mm256_cmpeq_epi32(outA, full), _mm256_cmpeq_epi32(full, full));
    const __m256 twoOverG =
        opaque ? _mm256_setzero_ps() : _mm256_div_ps(_mm256_set1_ps(2.0f), _mm256_cvtepi32_ps(g));
    const __m256i nb = PickupChannelAvx2(db, sb, w, ea, g, gLess, twoOverG, opaque);
    const __m256i ng = PickupChannelAvx2(dg, sg, w, ea, g, gLess, twoOverG, opaque);
    const __m256i nr = PickupChannelAvx2(dr, sr, w, ea, g, gLess, twoOverG, opaque);
    __m256i na = da;
    if constexpr (!KeepAlpha)
        na = Div65535x8(_mm256_add_epi32(asa, _mm256_mullo_epi32(_mm256_sub_epi32(full, a), da)));
    // Pixels left alone, and those whose united alpha is 0, keep what they had.
    const __m256i keep = _mm256_or_si256(skip, _mm256_cmpeq_epi32(outA, _mm256_setzero_si256()));
    const __m256i gb =
        _mm256_blendv_epi8(_mm256_or_si256(nb, _mm256_slli_epi32(ng, 16)), dgb, keep);
    const __m256i ar =
        _mm256_blendv_epi8(_mm256_or_si256(nr, _mm256_slli_epi32(na, 16)), dar, keep);
    // Back to pixels: lane order 0, 1, 4, 5 | 2, 3, 6, 7 unpacks into 0, 1, 2, 3 and 4, 5, 6, 7.
    _mm256_storeu_si256(
        reinterpret_cast<__m256i*>(d),
        _mm256_castps_si256(_mm256_unpacklo_ps(_mm256_castsi256_ps(gb), _mm256_castsi256_ps(ar))));
    _mm256_storeu_si256(
        reinterpret_cast<__m256i*>(d + 4),
        _mm256_castps_si256(_mm256_unpackhi_ps(_mm256_castsi256_ps(gb), _mm256_castsi256_ps(ar))));
}

template <bool KeepAlpha>
__attribute__((target("avx2"))) void PickupRowAvx2(uint64_t* d, const uint64_t* s,
                                                   const int32_t* vals, int n) {
    int k = 0;
    for (; k + 8 <= n; k += 8) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(vals + k));
        // Eight pixels left alone, as beside a dab's rim.
        if (_mm256_movemask_ps(_mm256_castsi256_ps(v)) == 0xFF) continue;
        PickupBlockAvx2<KeepAlpha>(d + k, s + k, vals + k);
    }
    if (k == n) return;
    // The last few through a block of eight whose spare pixels are left alone.
    uint64_t dt[8] = {}, st[8] = {};
    int32_t vt[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    const int rest = n - k;
    std::copy(d + k, d + n, dt);
    std::copy(s + k, s + n, st);
    std::copy(vals + k, vals + n, vt);
    PickupBlockAvx2<KeepAlpha>(dt, st, vt);
    std::copy(dt, dt + rest, d + k);
}

NEET_AVX512_TILE_INLINE __m512i DivExact16(__m512i n, __m512i g, __m512 twoOverG) {
    const __m512i q =
        _mm512_cvttps_epi32(_mm512_mul_ps(_mm512_cvtepi32_ps(_mm512_srli_epi32(n, 1)), twoOverG));
    const __m512i rem = _mm512_sub_epi32(n, _mm512_mullo_epi32(q, g));
    const __m512i one = _mm512_set1_epi32(1);
    const __m512i low =
        _mm512_mask_sub_epi32(q, _mm512_cmplt_epi32_mask(rem, _mm512_setzero_si512()), q, one);
    return _mm512_mask_add_epi32(low, _mm512_cmpge_epi32_mask(rem, g), low, one);
}

template <uint32_t Full>
NEET_AVX512_TILE void LargeFalloffAvx512(const TLargeFalloffRun& f, int n, int32_t* out) {
    constexpr int kShift = Full == 255 ? 8 : 16;
    const uint32_t rampDivisor = f.ramp | (f.ramp == 0);
    const __m512i lanes = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m512i dy2 = _mm512_set1_epi32(f.dy2), r2 = _mm512_set1_epi32(f.r2);
    const __m512i r2Less = _mm512_set1_epi32(f.r2 - 1);
    const __m512i r = _mm512_set1_epi32(static_cast<int32_t>(f.r));
    const __m512i base = _mm512_set1_epi32(static_cast<int32_t>(f.base));
    const __m512i ramp = _mm512_set1_epi32(static_cast<int32_t>(f.ramp));
    const __m512i rampG = _mm512_set1_epi32(static_cast<int32_t>(rampDivisor));
    const __m512i one = _mm512_set1_epi32(1);
    const __m512 twoOverR = _mm512_set1_ps(2.0f / static_cast<float>(static_cast<int32_t>(f.r)));
    const __m512 twoOverRamp =
        _mm512_set1_ps(2.0f / static_cast<float>(static_cast<int32_t>(rampDivisor)));
    // d2 steps from block to block by 32 dx + 256, a step that grows by 512: no product.
    const __m512i dx = _mm512_add_epi32(_mm512_set1_epi32(f.dx0), lanes);
    __m512i d2 = _mm512_add_epi32(_mm512_mullo_epi32(dx, dx), dy2);
    __m512i d2Step = _mm512_add_epi32(_mm512_slli_epi32(dx, 5), _mm512_set1_epi32(256));
    const __m512i d2StepGrowth = _mm512_set1_epi32(512);
    for (int i = 0; i < n; i += 16) {
        const __m512i key = _mm512_slli_epi32(_mm512_min_epi32(d2, r2Less), 2);
        const __m512i w = _mm512_i32gather_epi32(DivExact16(key, r, twoOverR), f.table, 8);
        const __m512i z1 = _mm512_add_epi32(_mm512_mullo_epi32(base, w), one);
        const __m512i v =
            _mm512_srli_epi32(_mm512_add_epi32(z1, _mm512_srli_epi32(z1, kShift)), kShift);
        const __m512i inside = _mm512_sub_epi32(r2, d2);
        // Only blocks that reach the rim ramp pay for its division.
        const __mmask16 onRamp = _mm512_cmplt_epi32_mask(inside, ramp);
        __m512i res = v;
        if (onRamp != 0)
            res = _mm512_mask_blend_epi32(
                onRamp, v, DivExact16(_mm512_mullo_epi32(v, inside), rampG, twoOverRamp));
        d2 = _mm512_add_epi32(d2, d2Step);
        d2Step = _mm512_add_epi32(d2Step, d2StepGrowth);
        const int left = n - i;
        const __mmask16 live = left >= 16 ? __mmask16(0xFFFF) : __mmask16((1u << left) - 1);
        _mm512_mask_storeu_epi32(out + i, live, res);
    }
}
template <uint32_t Full>
NEET_AVX512_TILE void SmallFalloffAvx512(const TSmallFalloffRun& f, int n, int32_t* out) {
    constexpr int kShift = Full == 255 ? 8 : 16;
    const __m512i steps =
        _mm512_setr_epi32(0, 8, 16, 24, 32, 40, 48, 56, 64, 72, 80, 88, 96, 104, 112, 120);
    const __m512i fy2 = _mm512_set1_epi32(f.fy2), outer2 = _mm512_set1_epi32(f.outer2);
    const __m512i outerLess = _mm512_set1_epi32(f.outer2 - 1);
    const __m512i scale = _mm512_set1_epi32(f.tableScale);
    const __m512i opacity = _mm512_set1_epi32(static_cast<int32_t>(f.opacity));
    const __m512i one = _mm512_set1_epi32(1);
    const __m512 inverse = _mm512_set1_ps(1.0f / static_cast<float>(f.outer2));
    // A short table is looked up in eight registers: its quarters by four permutes, picked by
    // the index's bits 5 and 6.
    static_assert(kSmallFalloffNarrow == 128, "eight registers of weights");
    const bool inRegisters = f.narrow != nullptr;
    __m512i w[8];
    for (int k = 0; k < 8; ++k) w[k] = inRegisters ? _mm512_loadu_si512(f.narrow + 16 * k) : one;
    const __m512i bit5 = _mm512_set1_epi32(32), bit6 = _mm512_set1_epi32(64);
    for (int i = 0; i < n; i += 16) {
        const __m512i fx = _mm512_sub_epi32(_mm512_set1_epi32(f.fx0 - 8 * i), steps);
        const __m512i d2 = _mm512_add_epi32(_mm512_mullo_epi32(fx, fx), fy2);
        const __m512i num = _mm512_mullo_epi32(scale, _mm512_min_epi32(d2, outerLess));
        const __m512i q = _mm512_cvttps_epi32(_mm512_mul_ps(_mm512_cvtepi32_ps(num), inverse));
        const __m512i rem = _mm512_sub_epi32(num, _mm512_mullo_epi32(q, outer2));
        const __m512i low =
            _mm512_mask_sub_epi32(q, _mm512_cmplt_epi32_mask(rem, _mm512_setzero_si512()), q, one);
        const __m512i index =
            _mm512_mask_add_epi32(low, _mm512_cmpge_epi32_mask(rem, outer2), low, one);
        __m512i weight;
        if (inRegisters) {
            const __mmask16 odd = _mm512_test_epi32_mask(index, bit5);
            const __m512i low =
                _mm512_mask_blend_epi32(odd, _mm512_permutex2var_epi32(w[0], index, w[1]),
                                        _mm512_permutex2var_epi32(w[2], index, w[3]));
            const __m512i high =
                _mm512_mask_blend_epi32(odd, _mm512_permutex2var_epi32(w[4], index, w[5]),
                                        _mm512_permutex2var_epi32(w[6], index, w[7]));
            weight = _mm512_mask_blend_epi32(_mm512_test_epi32_mask(index, bit6), low, high);
        } else {
            weight = _mm512_i32gather_epi32(index, f.table, 8);
        }
        const __m512i z1 = _mm512_add_epi32(_mm512_mullo_epi32(opacity, weight), one);
        const __m512i v =
            _mm512_srli_epi32(_mm512_add_epi32(z1, _mm512_srli_epi32(z1, kShift)), kShift);
        const __m512i res =
            _mm512_mask_mov_epi32(v, _mm512_cmpge_epi32_mask(d2, outer2), _mm512_set1_epi32(-1));
        const int left = n - i;
        const __mmask16 live = left >= 16 ? __mmask16(0xFFFF) : __mmask16((1u << left) - 1);
        _mm512_mask_storeu_epi32(out + i, live, res);
    }
}

NEET_AVX512_TILE_INLINE __m512i Div65535x16(__m512i x) {
    const __m512i x1 = _mm512_add_epi32(x, _mm512_set1_epi32(1));
    return _mm512_srli_epi32(_mm512_add_epi32(x1, _mm512_srli_epi32(x1, 16)), 16);
}

// PickupOpaqueAvx2 on the eight pixels of one register.
NEET_AVX512_TILE_INLINE __m512i PickupOpaqueAvx512(__m512i dw, __m512i sw, __m256i cover8) {
    const __m512i spread =
        _mm512_broadcast_i32x4(_mm_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 8, 9, 8, 9, 8, 9, 8, 9));
    const __m512i a = _mm512_shuffle_epi8(_mm512_cvtepu32_epi64(cover8), spread);
    const __m512i na = _mm512_xor_si512(a, _mm512_set1_epi32(-1));
    const __m512i dLo = _mm512_mullo_epi16(dw, na), dHi = _mm512_mulhi_epu16(dw, na);
    const __m512i sLo = _mm512_mullo_epi16(sw, a), sHi = _mm512_mulhi_epu16(sw, a);
    const __m512i first = Div65535x16(
        _mm512_add_epi32(_mm512_unpacklo_epi16(dLo, dHi), _mm512_unpacklo_epi16(sLo, sHi)));
    const __m512i second = Div65535x16(
        _mm512_add_epi32(_mm512_unpackhi_epi16(dLo, dHi), _mm512_unpackhi_epi16(sLo, sHi)));
    return _mm512_packus_epi32(first, second);
}

// PickupChannelAvx2 in sixteen lanes.
NEET_AVX512_TILE_INLINE __m512i PickupChannelAvx512(__m512i dc, __m512i sc, __m512i w, __m512i ea,
                                                    __m512i g, __m512 twoOverG, bool opaque) {
    const __m512i num = _mm512_add_epi32(_mm512_mullo_epi32(dc, w), _mm512_mullo_epi32(sc, ea));
    const __m512i q =
        opaque ? Div65535x16(num)
               : _mm512_min_epu32(DivExact16(num, g, twoOverG), _mm512_set1_epi32(65535));
    return _mm512_mask_blend_epi32(_mm512_cmpeq_epi32_mask(dc, sc), q, dc);
}

// PickupBlockAvx2's rule on sixteen pixels, those outside live neither read nor written. The
// channels go to lanes in the pixels' own order: the low 32 bits of each pixel (green, blue) to
// one register, the high ones (alpha, red) to another.
template <bool KeepAlpha>
NEET_AVX512_TILE_INLINE void PickupBlockAvx512(uint64_t* d, const uint64_t* s, const int32_t* vals,
                                               __mmask16 live) {
    const __m512i zero = _mm512_setzero_si512();
    const __m512i v = _mm512_mask_loadu_epi32(_mm512_set1_epi32(-1), live, vals);
    const __mmask16 painted = _mm512_cmpge_epi32_mask(v, zero);
    if (painted == 0) return;
    const __mmask8 live0 = static_cast<__mmask8>(live), live1 = static_cast<__mmask8>(live >> 8);
    const __m512i d0 = _mm512_maskz_loadu_epi64(live0, d);
    const __m512i d1 = _mm512_maskz_loadu_epi64(live1, d + 8);
    const __m512i s0 = _mm512_maskz_loadu_epi64(live0, s);
    const __m512i s1 = _mm512_maskz_loadu_epi64(live1, s + 8);
    // Pixels that pick up their own values, as in a flat area, stay.
    const __mmask16 same = static_cast<__mmask16>(_mm512_cmpeq_epi64_mask(d0, s0) |
                                                  (unsigned(_mm512_cmpeq_epi64_mask(d1, s1)) << 8));
    if ((painted & ~same) == 0) return;
    const __m512i full = _mm512_set1_epi32(65535);
    const __m512i cover = _mm512_min_epi32(_mm512_max_epi32(v, zero), full);
    const __m512i opaqueAlpha = _mm512_set1_epi64(int64_t(0xFFFF000000000000ull));
    const __mmask8 clear0 = _mm512_mask_cmpneq_epi64_mask(
        live0, _mm512_and_si512(_mm512_and_si512(d0, s0), opaqueAlpha), opaqueAlpha);
    const __mmask8 clear1 = _mm512_mask_cmpneq_epi64_mask(
        live1, _mm512_and_si512(_mm512_and_si512(d1, s1), opaqueAlpha), opaqueAlpha);
    if ((clear0 | clear1) == 0) {
        // Opaque pixels and sources, as on a painted layer.
        _mm512_mask_storeu_epi64(d, live0,
                                 PickupOpaqueAvx512(d0, s0, _mm512_castsi512_si256(cover)));
        _mm512_mask_storeu_epi64(d + 8, live1,
                                 PickupOpaqueAvx512(d1, s1, _mm512_extracti64x4_epi64(cover, 1)));
        return;
    }
    const __m512i lowWords =
        _mm512_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
    const __m512i highWords = _mm512_add_epi32(lowWords, _mm512_set1_epi32(1));
    const __m512i lowMask = _mm512_set1_epi32(0xFFFF);
    const __m512i dgb = _mm512_permutex2var_epi32(d0, lowWords, d1);
    const __m512i dar = _mm512_permutex2var_epi32(d0, highWords, d1);
    const __m512i sgb = _mm512_permutex2var_epi32(s0, lowWords, s1);
    const __m512i sar = _mm512_permutex2var_epi32(s0, highWords, s1);
    const __m512i db = _mm512_and_si512(dgb, lowMask), dg = _mm512_srli_epi32(dgb, 16);
    const __m512i dr = _mm512_and_si512(dar, lowMask), da = _mm512_srli_epi32(dar, 16);
    const __m512i sb = _mm512_and_si512(sgb, lowMask), sg = _mm512_srli_epi32(sgb, 16);
    const __m512i sr = _mm512_and_si512(sar, lowMask), sa = _mm512_srli_epi32(sar, 16);
    const __m512i a = cover;

    const __m512i asa = _mm512_mullo_epi32(a, sa);
    const __m512i ea = Div65535x16(asa);
    const __m512i da65535 = _mm512_sub_epi32(_mm512_slli_epi32(da, 16), da);
    const __m512i outA =
        Div65535x16(_mm512_sub_epi32(_mm512_add_epi32(asa, da65535), _mm512_mullo_epi32(ea, da)));
    const __m512i w = Div65535x16(_mm512_mullo_epi32(_mm512_sub_epi32(full, ea), da));
    const __m512i g = _mm512_max_epi32(outA, _mm512_set1_epi32(1));
    // A united alpha of 65535 in every lane divides by the constant.
    const bool opaque = _mm512_cmpneq_epi32_mask(outA, full) == 0;
    const __m512 twoOverG =
        opaque ? _mm512_setzero_ps() : _mm512_div_ps(_mm512_set1_ps(2.0f), _mm512_cvtepi32_ps(g));
    const __m512i nb = PickupChannelAvx512(db, sb, w, ea, g, twoOverG, opaque);
    const __m512i ng = PickupChannelAvx512(dg, sg, w, ea, g, twoOverG, opaque);
    const __m512i nr = PickupChannelAvx512(dr, sr, w, ea, g, twoOverG, opaque);
    __m512i na = da;
    if constexpr (!KeepAlpha)
        na = Div65535x16(_mm512_add_epi32(asa, _mm512_mullo_epi32(_mm512_sub_epi32(full, a), da)));
    // Pixels left alone, those that pick up themselves and those whose united alpha is 0 keep
    // what they had.
    const __mmask16 keep =
        static_cast<__mmask16>(~painted | same) | _mm512_cmpeq_epi32_mask(outA, zero);
    const __m512i gb =
        _mm512_mask_blend_epi32(keep, _mm512_or_si512(nb, _mm512_slli_epi32(ng, 16)), dgb);
    const __m512i ar =
        _mm512_mask_blend_epi32(keep, _mm512_or_si512(nr, _mm512_slli_epi32(na, 16)), dar);
    const __m512i first = _mm512_setr_epi32(0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
    const __m512i second = _mm512_add_epi32(first, _mm512_set1_epi32(8));
    _mm512_mask_storeu_epi64(d, live0, _mm512_permutex2var_epi32(gb, first, ar));
    _mm512_mask_storeu_epi64(d + 8, live1, _mm512_permutex2var_epi32(gb, second, ar));
}

// Sixteen pixels a block; the last few through a block whose other lanes are masked off.
template <bool KeepAlpha>
NEET_AVX512_TILE void PickupRowAvx512(uint64_t* d, const uint64_t* s, const int32_t* vals, int n) {
    for (int k = 0; k < n; k += 16) {
        const int left = n - k;
        const __mmask16 live = left >= 16 ? __mmask16(0xFFFF) : __mmask16((1u << left) - 1);
        PickupBlockAvx512<KeepAlpha>(d + k, s + k, vals + k, live);
    }
}
#endif

// Every pixel is stored, the old value where it is left alone, so the loop has no branches.
template <int Bits, int Kind>
NEET_DAB_INLINE void WriteRowBody(void* row, const int32_t* __restrict vals, int n, uint32_t colour,
                                  uint32_t maxLevel) {
    using Pixel = std::conditional_t<Bits == 8, uint8_t, uint16_t>;
    constexpr uint32_t kFull = Bits == 8 ? 255 : 65535;
    constexpr int kShift = Bits == 8 ? 8 : 16;
    Pixel* __restrict d = static_cast<Pixel*>(row);
    for (int k = 0; k < n; ++k) {
        const int32_t raw = vals[k];
        const uint32_t v = static_cast<uint32_t>(std::max(raw, 0)), old = d[k];
        uint32_t out;
        if constexpr (Kind == kTileMix) {
            const uint32_t z = colour * v + (kFull - v) * old + 1;
            const uint32_t mixed = (z + (z >> kShift)) >> kShift;
            out = v == kFull ? colour : mixed;
        } else {
            const uint32_t z = colour * v + 1;
            const uint32_t h = v == kFull ? colour : (z + (z >> kShift)) >> kShift;
            bool write = h > old;
            if constexpr (Kind == kTileMaxPreSkip) write = write && old < maxLevel;
            out = write ? h : old;
        }
        d[k] = static_cast<Pixel>(raw < 0 ? old : out);
    }
}

#define NEET_TILE_WRITE(Name, Target, Bits, Kind)                                                  \
    Target void Write##Bits##_##Kind##Name(void* row, const int32_t* vals, int n, uint32_t colour, \
                                           uint32_t maxLevel) {                                    \
        WriteRowBody<Bits, Kind>(row, vals, n, colour, maxLevel);                                  \
    }

#define NEET_TILE_VALUES(Name, Target)                                                 \
    Target void LargeFalloff8##Name(const TLargeFalloffRun& f, int n, int32_t* out) {  \
        LargeFalloffBody<255>(f, n, out);                                              \
    }                                                                                  \
    Target void LargeFalloff16##Name(const TLargeFalloffRun& f, int n, int32_t* out) { \
        LargeFalloffBody<65535>(f, n, out);                                            \
    }                                                                                  \
    Target void SmallFalloff8##Name(const TSmallFalloffRun& f, int n, int32_t* out) {  \
        SmallFalloffBody<255>(f, n, out);                                              \
    }                                                                                  \
    Target void SmallFalloff16##Name(const TSmallFalloffRun& f, int n, int32_t* out) { \
        SmallFalloffBody<65535>(f, n, out);                                            \
    }

void PickupRowScalar(uint64_t* d, const uint64_t* s, const int32_t* vals, int n) {
    PickupRowPixels<false>(d, s, vals, n);
}
void PickupRowScalarKeep(uint64_t* d, const uint64_t* s, const int32_t* vals, int n) {
    PickupRowPixels<true>(d, s, vals, n);
}

#define NEET_TILE_KERNELS(Name, Target, Large8, Large16, Small8, Small16, Pickup, PickupKeep) \
    NEET_TILE_WRITE(Name, Target, 8, 0)                                                       \
    NEET_TILE_WRITE(Name, Target, 8, 1)                                                       \
    NEET_TILE_WRITE(Name, Target, 8, 2)                                                       \
    NEET_TILE_WRITE(Name, Target, 16, 0)                                                      \
    NEET_TILE_WRITE(Name, Target, 16, 1)                                                      \
    NEET_TILE_WRITE(Name, Target, 16, 2)                                                      \
    NEET_TILE_TABLE(Name, NEET_TILE_WRITE_FN, Large8, Large16, Small8, Small16, Pickup, PickupKeep)

// Write(Name, Bits, Kind) names the writer of each depth and kind.
#define NEET_TILE_TABLE(Name, Write, Large8, Large16, Small8, Small16, Pickup, PickupKeep) \
    [[maybe_unused]] constexpr TDabTileKernels k##Name##Kernels{                           \
        Large8,                                                                            \
        Large16,                                                                           \
        Small8,                                                                            \
        Small16,                                                                           \
        {Write(Name, 8, 0), Write(Name, 8, 1), Write(Name, 8, 2)},                         \
        {Write(Name, 16, 0), Write(Name, 16, 1), Write(Name, 16, 2)},                      \
        {Pickup, PickupKeep}};
#define NEET_TILE_WRITE_FN(Name, Bits, Kind) &Write##Bits##_##Kind##Name

// SSE2 and SSE4.1 take the portable bodies as the compiler vectorises them; AVX2 and AVX-512 the
// gathering ones.
NEET_TILE_VALUES(Sse2, )
NEET_TILE_KERNELS(Sse2, , &LargeFalloff8Sse2, &LargeFalloff16Sse2, &SmallFalloff8Sse2,
                  &SmallFalloff16Sse2, &PickupRowScalar, &PickupRowScalarKeep)
#if defined(NEET_TILE_X86)
NEET_TILE_VALUES(Sse41, __attribute__((target("sse4.1"))))
NEET_TILE_KERNELS(Sse41, __attribute__((target("sse4.1"))), &LargeFalloff8Sse41,
                  &LargeFalloff16Sse41, &SmallFalloff8Sse41, &SmallFalloff16Sse41, &PickupRowScalar,
                  &PickupRowScalarKeep)
NEET_TILE_KERNELS(Avx2, __attribute__((target("avx2"))), &LargeFalloffAvx2<255>,
                  &LargeFalloffAvx2<65535>, &SmallFalloffAvx2<255>, &SmallFalloffAvx2<65535>,
                  &PickupRowAvx2<false>, &PickupRowAvx2<true>)
// AVX-512 writes: a dab's rows are mostly shorter than the sixteen lanes, which the compiler's
// loop would leave to its scalar tail, so the pixels past the row's whole blocks of sixteen are
// written by hand with masked loads and stores; the whole blocks take the compiler's loop.
#define NEET_AVX512_WRITE __attribute__((target(NEET_AVX512_TARGET)))
// (z + (z >> Shift)) >> Shift in every lane.
template <int Shift>
NEET_AVX512_TILE_INLINE __m512i ScaleWrite512(__m512i z) {
    return _mm512_srli_epi32(_mm512_add_epi32(z, _mm512_srli_epi32(z, Shift)), Shift);
}

template <int Bits, int Kind>
NEET_AVX512_WRITE void WriteRowAvx512(void* row, const int32_t* vals, int n, uint32_t colour,
                                      uint32_t maxLevel) {
    using Pixel = std::conditional_t<Bits == 8, uint8_t, uint16_t>;
    constexpr int kShift = Bits == 8 ? 8 : 16;
    const __m512i full = _mm512_set1_epi32(Bits == 8 ? 255 : 65535);
    const __m512i col = _mm512_set1_epi32(static_cast<int>(colour));
    const __m512i level = _mm512_set1_epi32(static_cast<int>(maxLevel));
    const __m512i one = _mm512_set1_epi32(1), zero = _mm512_setzero_si512();
    Pixel* d = static_cast<Pixel*>(row);
    const int whole = n & ~15;
    if (whole > 0) WriteRowBody<Bits, Kind>(row, vals, whole, colour, maxLevel);
    for (int k = whole; k < n; k += 16) {
        const int left = n - k;
        const __mmask16 live = left >= 16 ? __mmask16(0xFFFF) : __mmask16((1u << left) - 1);
        const __m512i raw = _mm512_maskz_loadu_epi32(live, vals + k);
        __mmask16 paint = _mm512_mask_cmpge_epi32_mask(live, raw, zero);
        const __m512i v = _mm512_max_epi32(raw, zero);
        __m512i old;
        if constexpr (Bits == 8)
            old = _mm512_cvtepu8_epi32(_mm_maskz_loadu_epi8(live, d + k));
        else
            old = _mm512_cvtepu16_epi32(_mm256_maskz_loadu_epi16(live, d + k));
        const __mmask16 whole = _mm512_cmpeq_epi32_mask(v, full);
        __m512i out;
        if constexpr (Kind == kTileMix) {
            const __m512i z = _mm512_add_epi32(
                _mm512_add_epi32(_mm512_mullo_epi32(col, v),
                                 _mm512_mullo_epi32(_mm512_sub_epi32(full, v), old)),
                one);
            out = _mm512_mask_blend_epi32(whole, ScaleWrite512<kShift>(z), col);
        } else {
            const __m512i z = _mm512_add_epi32(_mm512_mullo_epi32(col, v), one);
            out = _mm512_mask_blend_epi32(whole, ScaleWrite512<kShift>(z), col);
            paint &= _mm512_cmpgt_epu32_mask(out, old);
            if constexpr (Kind == kTileMaxPreSkip) paint &= _mm512_cmplt_epu32_mask(old, level);
        }
        if constexpr (Bits == 8)
            _mm512_mask_cvtepi32_storeu_epi8(d + k, paint, out);
        else
            _mm512_mask_cvtepi32_storeu_epi16(d + k, paint, out);
    }
}

// The writers need no wrapper: the template carries the target itself.
#define NEET_AVX512_WRITE_FN(Name, Bits, Kind) &WriteRowAvx512<Bits, Kind>
NEET_TILE_TABLE(Avx512, NEET_AVX512_WRITE_FN, &LargeFalloffAvx512<255>, &LargeFalloffAvx512<65535>,
                &SmallFalloffAvx512<255>, &SmallFalloffAvx512<65535>, &PickupRowAvx512<false>,
                &PickupRowAvx512<true>)
#undef NEET_AVX512_WRITE_FN
#endif
#undef NEET_TILE_KERNELS
#undef NEET_TILE_TABLE
#undef NEET_TILE_WRITE_FN
#undef NEET_AVX512_WRITE
#undef NEET_TILE_VALUES
#undef NEET_TILE_WRITE

CCpuDispatch<const TDabTileKernels*> g_tileKernels({
    &kSse2Kernels,
#if defined(NEET_TILE_X86)
        &kSse41Kernels, &kAvx2Kernels, &kAvx512Kernels
#else
        nullptr, nullptr, nullptr
#endif
});

std::atomic<bool> g_scalarValues{false};

}  // namespace

const TDabTileKernels& DabTileKernels() {
    return *g_tileKernels.Get();
}

bool SetDabTileKernelLevel(int level) {
    if (level >= 0) return g_tileKernels.Force(level);
    g_tileKernels.ForceBest();
    return true;
}

bool DabTileScalarValues() {
    return g_scalarValues.load(std::memory_order_relaxed);
}

void SetDabTileScalarValues(bool on) {
    g_scalarValues.store(on, std::memory_order_relaxed);
}

}  // namespace neet
