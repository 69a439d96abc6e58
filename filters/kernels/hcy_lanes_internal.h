// Hue, chroma and luma on eight 8-bit pixels at a time (AVX2), for the colour filters' row
// kernels: the float steps of RgbToHcy and HcyToRgb in their order, every branch worked out for
// each lane and picked by its condition, so each lane comes out exactly as the per-pixel form
// makes it (divisions stay divisions; the target has no fused multiply-add to contract into).
#pragma once

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>

#include <cstdint>

#include "image/pixel/blend_color.h"

#define NEET_HCY_AVX2 1
#define NEET_HCY_AVX2_TARGET __attribute__((target("avx2")))

namespace neet {
namespace hcy_lanes {

#define NEET_AVX2 NEET_HCY_AVX2_TARGET

NEET_AVX2 inline __m256 Pick(__m256 mask, __m256 yes, __m256 no) {
    return _mm256_blendv_ps(no, yes, mask);
}

NEET_AVX2 inline __m256i PickInt(__m256i mask, __m256i yes, __m256i no) {
    return _mm256_blendv_epi8(no, yes, mask);
}

// ScaleUnit to 0..255: not above 0 (or not a number) 0, from 255 on 255, else truncated.
NEET_AVX2 inline __m256i ScaleUnitRow(__m256 v) {
    const __m256 full = _mm256_set1_ps(255.0f);
    const __m256 x = _mm256_mul_ps(full, v);
    __m256i out = _mm256_cvttps_epi32(x);
    out = PickInt(_mm256_castps_si256(_mm256_cmp_ps(x, full, _CMP_GE_OQ)), _mm256_set1_epi32(255),
                  out);
    return _mm256_and_si256(out,
                            _mm256_castps_si256(_mm256_cmp_ps(x, _mm256_setzero_ps(), _CMP_GT_OQ)));
}

// Hue (degrees), chroma and luma of eight pixels' R, G and B bytes as RgbToHcy finds them; grey
// marks the lanes without a hue (their h is not to be read, their chroma is 0).
struct THcyLanes {
    __m256 h, c, y, grey;
};

NEET_AVX2 inline THcyLanes HcyOfPixels(__m256i v) {
    const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f);
    const __m256 k255 = _mm256_set1_ps(255.0f), k360 = _mm256_set1_ps(360.0f);
    const __m256i byte = _mm256_set1_epi32(0xFF);
    const __m256 r =
        _mm256_div_ps(_mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(v, 16), byte)), k255);
    const __m256 g =
        _mm256_div_ps(_mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(v, 8), byte)), k255);
    const __m256 b = _mm256_div_ps(_mm256_cvtepi32_ps(_mm256_and_si256(v, byte)), k255);
    // White has luma 1 exactly.
    const __m256 white = _mm256_and_ps(
        _mm256_and_ps(_mm256_cmp_ps(r, one, _CMP_EQ_OQ), _mm256_cmp_ps(g, one, _CMP_EQ_OQ)),
        _mm256_cmp_ps(b, one, _CMP_EQ_OQ));
    THcyLanes out;
    out.y = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(_mm256_set1_ps(kLumaR), r),
                                        _mm256_mul_ps(_mm256_set1_ps(kLumaG), g)),
                          _mm256_mul_ps(_mm256_set1_ps(kLumaB), b));
    out.y = Pick(white, one, out.y);
    const __m256 mx = _mm256_max_ps(_mm256_max_ps(r, g), b);
    const __m256 mn = _mm256_min_ps(_mm256_min_ps(r, g), b);
    out.grey = _mm256_cmp_ps(mx, mn, _CMP_EQ_OQ);
    const __m256 cr = _mm256_sub_ps(mx, mn);
    const __m256 redMax = _mm256_cmp_ps(r, mx, _CMP_EQ_OQ);
    const __m256 greenMax = _mm256_cmp_ps(g, mx, _CMP_EQ_OQ);
    const __m256 diff =
        Pick(redMax, _mm256_sub_ps(g, b), Pick(greenMax, _mm256_sub_ps(b, r), _mm256_sub_ps(r, g)));
    __m256 h = _mm256_div_ps(_mm256_mul_ps(diff, _mm256_set1_ps(60.0f)), cr);
    h = Pick(redMax, h,
             _mm256_add_ps(h, Pick(greenMax, _mm256_set1_ps(120.0f), _mm256_set1_ps(240.0f))));
    out.h = Pick(_mm256_cmp_ps(h, zero, _CMP_LT_OQ), _mm256_add_ps(h, k360), h);
    out.c = _mm256_andnot_ps(out.grey, cr);
    return out;
}

// HcyToRgb to 0..255 on eight lanes; flat marks those that are grey (no hue, or no chroma).
NEET_AVX2 inline void RgbOfHcy(__m256 h, __m256 c, __m256 y, __m256 flat, __m256i& red,
                               __m256i& green, __m256i& blue) {
    const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f);
    // By hue sector 0..5: the weights of the largest and middle channel, and the denominator
    // a - b x - c of the gamut correction.
    const __m256 wmaxOf = _mm256_setr_ps(kLumaR, kLumaG, kLumaG, kLumaB, kLumaB, kLumaR, 0, 0);
    const __m256 wmidOf = _mm256_setr_ps(kLumaG, kLumaR, kLumaB, kLumaG, kLumaR, kLumaB, 0, 0);
    const __m256 denAOf = _mm256_setr_ps(kLumaNotR, 1.0f, kLumaNotG, 1.0f, 1.0f, kLumaNotR, 0, 0);
    const __m256 denBOf = _mm256_setr_ps(kLumaG, kLumaR, kLumaB, kLumaG, kLumaR, kLumaB, 0, 0);
    const __m256 denCOf = _mm256_setr_ps(0, kLumaG, 0, kLumaB, kLumaB, 0, 0, 0);
    const __m256 hs = _mm256_div_ps(h, _mm256_set1_ps(60.0f));
    const __m256 inRange = _mm256_and_ps(_mm256_cmp_ps(hs, _mm256_set1_ps(-1.0f), _CMP_GT_OQ),
                                         _mm256_cmp_ps(hs, _mm256_set1_ps(6.0f), _CMP_LT_OQ));
    const __m256i k = _mm256_cvttps_epi32(hs);
    const __m256 even = _mm256_cvtepi32_ps(_mm256_and_si256(k, _mm256_set1_epi32(~1)));
    const __m256 absMask = _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF));
    const __m256 x =
        _mm256_sub_ps(one, _mm256_and_ps(absMask, _mm256_sub_ps(_mm256_sub_ps(hs, even), one)));
    const __m256 wmax = _mm256_permutevar8x32_ps(wmaxOf, k);
    const __m256 wmidx = _mm256_mul_ps(_mm256_permutevar8x32_ps(wmidOf, k), x);
    const __m256 m =
        _mm256_sub_ps(y, _mm256_add_ps(_mm256_mul_ps(wmax, c), _mm256_mul_ps(wmidx, c)));
    const __m256 below = _mm256_cmp_ps(m, zero, _CMP_LT_OQ);
    // m < 0: chroma cut to the gamut's floor.
    const __m256 cLow = _mm256_add_ps(c, _mm256_div_ps(m, _mm256_add_ps(wmax, wmidx)));
    // Otherwise as it is, unless the top channel passes 1.
    const __m256 hiPlain = _mm256_add_ps(m, c);
    const __m256 midPlain = _mm256_add_ps(_mm256_mul_ps(x, c), m);
    const __m256 over = _mm256_andnot_ps(below, _mm256_cmp_ps(hiPlain, one, _CMP_GT_OQ));
    const __m256 den =
        _mm256_sub_ps(_mm256_sub_ps(_mm256_permutevar8x32_ps(denAOf, k),
                                    _mm256_mul_ps(_mm256_permutevar8x32_ps(denBOf, k), x)),
                      _mm256_permutevar8x32_ps(denCOf, k));
    const __m256 cTop = _mm256_div_ps(_mm256_sub_ps(one, y), den);
    const __m256 loTop =
        _mm256_sub_ps(y, _mm256_add_ps(_mm256_mul_ps(wmax, cTop), _mm256_mul_ps(wmidx, cTop)));
    const __m256 midTop = _mm256_add_ps(_mm256_mul_ps(x, cTop), loTop);
    const __m256 hiTop = _mm256_add_ps(loTop, cTop);
    const __m256 hi = Pick(below, cLow, Pick(over, hiTop, hiPlain));
    const __m256 mid = Pick(below, _mm256_mul_ps(x, cLow), Pick(over, midTop, midPlain));
    const __m256 lo = Pick(below, zero, Pick(over, loTop, m));
    const __m256i vh = ScaleUnitRow(hi), vm = ScaleUnitRow(mid), vl = ScaleUnitRow(lo);
    // Which of them each channel takes in the sector.
    const __m256i s0 = _mm256_cmpeq_epi32(k, _mm256_set1_epi32(0));
    const __m256i s1 = _mm256_cmpeq_epi32(k, _mm256_set1_epi32(1));
    const __m256i s2 = _mm256_cmpeq_epi32(k, _mm256_set1_epi32(2));
    const __m256i s3 = _mm256_cmpeq_epi32(k, _mm256_set1_epi32(3));
    const __m256i s4 = _mm256_cmpeq_epi32(k, _mm256_set1_epi32(4));
    const __m256i s5 = _mm256_cmpeq_epi32(k, _mm256_set1_epi32(5));
    red = PickInt(_mm256_or_si256(s0, s5), vh, PickInt(_mm256_or_si256(s1, s4), vm, vl));
    green = PickInt(_mm256_or_si256(s1, s2), vh, PickInt(_mm256_or_si256(s0, s3), vm, vl));
    blue = PickInt(_mm256_or_si256(s3, s4), vh, PickInt(_mm256_or_si256(s2, s5), vm, vl));
    // Outside the sectors black; a grey is the luma alone.
    const __m256i valid = _mm256_castps_si256(inRange);
    const __m256i level = ScaleUnitRow(y);
    const __m256i flatMask = _mm256_castps_si256(flat);
    red = PickInt(flatMask, level, _mm256_and_si256(red, valid));
    green = PickInt(flatMask, level, _mm256_and_si256(green, valid));
    blue = PickInt(flatMask, level, _mm256_and_si256(blue, valid));
}

// The alpha bytes of eight pixels (in place) and the lanes where alpha is zero; rows skip a
// vector whose lanes are all clear, since clear pixels pass through unchanged.
struct TAlphaLanes {
    __m256i alpha;
    __m256i clear;
};

NEET_AVX2 inline TAlphaLanes AlphaOfPixels(__m256i v) {
    const __m256i alpha = _mm256_andnot_si256(_mm256_set1_epi32(0x00FFFFFF), v);
    return {alpha, _mm256_cmpeq_epi32(alpha, _mm256_setzero_si256())};
}

NEET_AVX2 inline bool AllLanes(__m256i mask) {
    return _mm256_movemask_epi8(mask) == -1;
}

NEET_AVX2 inline __m256i PackRgb(__m256i alpha, __m256i red, __m256i green, __m256i blue) {
    return _mm256_or_si256(alpha,
                           _mm256_or_si256(_mm256_slli_epi32(red, 16),
                                           _mm256_or_si256(_mm256_slli_epi32(green, 8), blue)));
}

// Gives each eight pixels of the row that are not all clear to colour(v, red, green, blue) and
// writes its colours back under the old alphas, clear pixels left as they were. Returns how many
// pixels it took (whole eights) for the per-pixel form to finish the row.
template <class Colour>
NEET_AVX2 inline int ForOpaqueLanes(uint32_t* pixels, int n, Colour&& colour) {
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels + i));
        const auto [alpha, clear] = AlphaOfPixels(v);
        if (AllLanes(clear)) continue;
        __m256i red, green, blue;
        colour(v, red, green, blue);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(pixels + i),
                            PickInt(clear, v, PackRgb(alpha, red, green, blue)));
    }
    return i;
}

#undef NEET_AVX2

}  // namespace hcy_lanes
}  // namespace neet

#endif
