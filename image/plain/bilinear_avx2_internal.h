// The bilinear mix of eight 32-bit positions at once in AVX2 lanes, for the row samplers of plain
// and tiled images: the same taps, weights and divisions as BilinearAt (bilinear_taps.h), so
// every lane equals the scalar sample.
#pragma once

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

#include <cstdint>
#include <cstring>

#define NEET_HAVE_BILINEAR_AVX2 1

namespace neet {

// The four taps of eight 16.16 positions (u, v), relative to pixels with rows sw apart, whose taps
// all lie inside: p[0] at (x, y), p[1] right of it, p[2] below, p[3] below right. Tap indices
// must fit 32-bit lanes.
__attribute__((target("avx2"), always_inline)) inline void BilinearTaps8(const uint32_t* pixels,
                                                                         int sw, __m256i u,
                                                                         __m256i v, __m256i p[4]) {
    const __m256i x0 = _mm256_srai_epi32(u, 16), y0 = _mm256_srai_epi32(v, 16);
    const __m256i idx = _mm256_add_epi32(_mm256_mullo_epi32(y0, _mm256_set1_epi32(sw)), x0);
    // Each position's two tap pairs are read as two 64-bit words, then split into the four tap
    // vectors: plain loads beat four gathers on processors whose gathers are microcoded.
    alignas(32) int32_t at[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(at), idx);
    alignas(32) uint64_t pairs[16];
    for (int k = 0; k < 8; ++k) {
        const uint32_t* q = pixels + at[k];
        std::memcpy(&pairs[k], q, 8);
        std::memcpy(&pairs[8 + k], q + sw, 8);
    }
    for (int row = 0; row < 2; ++row) {
        const __m256 a = _mm256_castsi256_ps(
            _mm256_load_si256(reinterpret_cast<const __m256i*>(pairs + 8 * row)));
        const __m256 b = _mm256_castsi256_ps(
            _mm256_load_si256(reinterpret_cast<const __m256i*>(pairs + 8 * row + 4)));
        // Left taps are the even words, right taps the odd ones; the shuffle leaves the lanes'
        // 64-bit halves crossed, the permute puts them back in sample order.
        p[2 * row] = _mm256_permute4x64_epi64(
            _mm256_castps_si256(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0))),
            _MM_SHUFFLE(3, 1, 2, 0));
        p[2 * row + 1] = _mm256_permute4x64_epi64(
            _mm256_castps_si256(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1))),
            _MM_SHUFFLE(3, 1, 2, 0));
    }
}

// BilinearWeights (sample.h) of the fraction bytes of eight non-negative 16.16 positions, in
// 32-bit lanes, in the taps' order. Every product is below 2^16, so 16-bit products of the low
// halves are whole.
__attribute__((target("avx2"), always_inline)) inline void BilinearWeights8(__m256i u, __m256i v,
                                                                            __m256i w[4]) {
    const __m256i k255 = _mm256_set1_epi32(255);
    const __m256i fx = _mm256_and_si256(_mm256_srli_epi32(u, 8), k255);
    const __m256i fy = _mm256_and_si256(_mm256_srli_epi32(v, 8), k255);
    const __m256i gx = _mm256_sub_epi32(_mm256_set1_epi32(256), fx);
    const __m256i gy = _mm256_sub_epi32(k255, fy);
    w[0] = _mm256_srli_epi32(_mm256_mullo_epi16(gx, gy), 8);
    w[1] = _mm256_srli_epi32(_mm256_mullo_epi16(_mm256_add_epi32(fx, _mm256_set1_epi32(1)), gy), 8);
    w[2] = _mm256_srli_epi32(_mm256_mullo_epi16(gx, fy), 8);
    w[3] = _mm256_sub_epi32(k255, _mm256_add_epi32(_mm256_add_epi32(w[0], w[1]), w[2]));
}

// BilinearAt of eight 16.16 positions (u, v), relative to pixels, whose four taps all lie inside
// the rows of sw pixels there: the same mix in 32-bit lanes. Every sum stays below 2^24, so the
// single-precision quotient is exact and truncates to the integer one: a quotient below 256 that is
// not whole lies at least 1 / 65025 under the next integer, more than half a float step there.
__attribute__((target("avx2"), always_inline)) inline __m256i BilinearInside8(
    const uint32_t* pixels, int sw, __m256i u, __m256i v) {
    const __m256i k255 = _mm256_set1_epi32(255);
    __m256i p[4];
    BilinearTaps8(pixels, sw, u, v, p);
    __m256i w[4];
    BilinearWeights8(u, v, w);
    const __m256i alpha = _mm256_set1_epi32(int32_t(0xFF000000u));
    const __m256i all =
        _mm256_and_si256(_mm256_and_si256(p[0], p[1]), _mm256_and_si256(p[2], p[3]));
    if (_mm256_testc_si256(all, alpha)) {
        // Every tap opaque: each channel is its weighted sum truncated by 255, two channels to a
        // word in 16-bit lanes (a lane's sum is at most 255 x 255, and floor(s / 255) is
        // (s + (s >> 8) + 1) >> 8 there), as the scalar mix does; the alpha lanes come out 255.
        const __m256i low = _mm256_set1_epi32(0x00FF00FF);
        __m256i rb = _mm256_setzero_si256(), ga = rb;
        for (int i = 0; i < 4; ++i) {
            const __m256i w2 = _mm256_or_si256(w[i], _mm256_slli_epi32(w[i], 16));
            rb = _mm256_add_epi16(rb, _mm256_mullo_epi16(_mm256_and_si256(p[i], low), w2));
            ga = _mm256_add_epi16(
                ga, _mm256_mullo_epi16(_mm256_and_si256(_mm256_srli_epi32(p[i], 8), low), w2));
        }
        const __m256i one = _mm256_set1_epi16(1);
        rb = _mm256_srli_epi16(
            _mm256_add_epi16(_mm256_add_epi16(rb, _mm256_srli_epi16(rb, 8)), one), 8);
        ga = _mm256_srli_epi16(
            _mm256_add_epi16(_mm256_add_epi16(ga, _mm256_srli_epi16(ga, 8)), one), 8);
        return _mm256_or_si256(rb, _mm256_slli_epi32(ga, 8));
    }
    __m256i sa = _mm256_setzero_si256(), sb = sa, sg = sa, sr = sa;
    for (int i = 0; i < 4; ++i) {
        const __m256i r = _mm256_mullo_epi16(_mm256_srli_epi32(p[i], 24), w[i]);
        sa = _mm256_add_epi32(sa, r);
        sb = _mm256_add_epi32(sb, _mm256_mullo_epi32(r, _mm256_and_si256(p[i], k255)));
        sg = _mm256_add_epi32(
            sg, _mm256_mullo_epi32(r, _mm256_and_si256(_mm256_srli_epi32(p[i], 8), k255)));
        sr = _mm256_add_epi32(
            sr, _mm256_mullo_epi32(r, _mm256_and_si256(_mm256_srli_epi32(p[i], 16), k255)));
    }
    const __m256 fa = _mm256_cvtepi32_ps(sa);
    const __m256i qb = _mm256_cvttps_epi32(_mm256_div_ps(_mm256_cvtepi32_ps(sb), fa));
    const __m256i qg = _mm256_cvttps_epi32(_mm256_div_ps(_mm256_cvtepi32_ps(sg), fa));
    const __m256i qr = _mm256_cvttps_epi32(_mm256_div_ps(_mm256_cvtepi32_ps(sr), fa));
    const __m256i t = _mm256_add_epi32(sa, _mm256_set1_epi32(1));
    const __m256i qa = _mm256_srli_epi32(_mm256_add_epi32(t, _mm256_srli_epi32(t, 8)), 8);
    __m256i out =
        _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi32(qa, 24), _mm256_slli_epi32(qr, 16)),
                        _mm256_or_si256(_mm256_slli_epi32(qg, 8), qb));
    // Clear taps mix to 0 (their quotients are not numbers); equal taps give the tap itself.
    out = _mm256_andnot_si256(_mm256_cmpeq_epi32(sa, _mm256_setzero_si256()), out);
    const __m256i same = _mm256_and_si256(
        _mm256_cmpeq_epi32(p[0], p[1]),
        _mm256_and_si256(_mm256_cmpeq_epi32(p[0], p[2]), _mm256_cmpeq_epi32(p[0], p[3])));
    return _mm256_blendv_epi8(out, p[0], same);
}

}  // namespace neet

#endif
