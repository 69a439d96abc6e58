// The rotated sprite kernels' common row: bilinear sample, then the normal blend, per pixel in the
// portable build and eight pixels at a time in the AVX2 one.
#include "image/raster/sprite_row_internal.h"

#include <algorithm>
#include <cmath>

#include "base/system/cpu_dispatch.h"
#include "image/pixel/blend_layer_reciprocal.h"
#include "image/plain/bilinear_avx2_internal.h"
#include "image/plain/bilinear_taps.h"

namespace neet {
namespace {

void SpriteRow32Portable(TPixel32* d, int count, int64_t px, int64_t py, int64_t dpx, int64_t dpy,
                         const uint32_t* pixels, int w, int h, uint8_t opacity) {
    for (int i = 0; i < count; ++i, px += dpx, py += dpy) {
        // BilinearAt gives 0 where no tap lies inside.
        const uint32_t sample = BilinearAt(pixels, w, h, px, py);
        if (sample == 0) continue;
        BlendLayerNormal32Reciprocal(d[i], TPixel32::FromWord(sample), opacity);
    }
}

#if defined(NEET_HAVE_BILINEAR_AVX2)
#define NEET_AVX2 __attribute__((target("avx2")))
#define NEET_AVX2_INLINE __attribute__((target("avx2"), always_inline)) inline

// The vector row's positions stay below this in size, so that every lane's position is exact in
// wrapping 32-bit arithmetic (a lane between the row's first and last position lies between
// them); tap indices are below 2^30, since sources are below 2^15 a side.
constexpr double kLaneLimit = 2147483648.0;  // 2^31

// x / 255 truncated for x up to 65789, as Div255.
NEET_AVX2_INLINE __m256i Div255x32(__m256i x) {
    const __m256i t = _mm256_add_epi32(x, _mm256_set1_epi32(1));
    return _mm256_srli_epi32(_mm256_add_epi32(t, _mm256_srli_epi32(t, 8)), 8);
}

// BlendLayerNormal32 of eight samples s over eight pixels d at opacity (32-bit lanes), with its
// exact quotients: each numerator n is at most 255 x T below 2^24 and T is at most 65279, both
// exact floats; a quotient that is not whole lies at least 1 / T (over 1.5e-5) under the next
// integer, more than the half float step (at most 2^-17) of the rounded quotient below 256, so
// truncating the rounded float quotient gives n / T. Lanes where T is 0, and lanes not set in
// apply, come back unchanged.
NEET_AVX2_INLINE __m256i BlendNormal8(__m256i d, __m256i s, __m256i opacity, __m256i apply) {
    const __m256i k255 = _mm256_set1_epi32(255);
    const __m256i p = _mm256_mullo_epi32(_mm256_srli_epi32(s, 24), opacity);
    const __m256i a = Div255x32(p);
    const __m256i ad = _mm256_srli_epi32(d, 24);
    const __m256i t = _mm256_sub_epi32(_mm256_add_epi32(_mm256_mullo_epi32(ad, k255), p),
                                       _mm256_mullo_epi32(ad, a));
    const __m256i keep = _mm256_mullo_epi32(_mm256_sub_epi32(k255, a), ad);
    const __m256 tf = _mm256_cvtepi32_ps(t);
    __m256i out = _mm256_slli_epi32(Div255x32(t), 24);
    for (int shift = 0; shift < 24; shift += 8) {
        const __m256i sc = _mm256_and_si256(_mm256_srli_epi32(s, shift), k255);
        const __m256i dc = _mm256_and_si256(_mm256_srli_epi32(d, shift), k255);
        const __m256i n = _mm256_add_epi32(_mm256_mullo_epi32(sc, p), _mm256_mullo_epi32(dc, keep));
        const __m256i q = _mm256_cvttps_epi32(_mm256_div_ps(_mm256_cvtepi32_ps(n), tf));
        out = _mm256_or_si256(out, _mm256_slli_epi32(q, shift));
    }
    const __m256i blended =
        _mm256_andnot_si256(_mm256_cmpeq_epi32(t, _mm256_setzero_si256()), apply);
    return _mm256_blendv_epi8(d, out, blended);
}

// Eight pixels at a time, the last block masked. Lanes whose four taps lie inside are sampled by
// BilinearInside8; lanes on the source's rim (some taps outside) by BilinearAt one by one; lanes
// that read nothing, and lanes past the row's end, are left alone.
NEET_AVX2 void SpriteRow32Avx2(TPixel32* d, int count, int64_t px, int64_t py, int64_t dpx,
                               int64_t dpy, const uint32_t* pixels, int w, int h, uint8_t opacity) {
    if (count <= 0) return;
    const double last = double(count - 1);
    const auto within = [](double a, double b) {
        return std::fabs(a) < kLaneLimit && std::fabs(b) < kLaneLimit;
    };
    // BilinearInside8 needs a position with every tap inside to stand in for the others.
    if (w < 2 || h < 2 || !within(double(px), double(px) + last * double(dpx)) ||
        !within(double(py), double(py) + last * double(dpy))) {
        SpriteRow32Portable(d, count, px, py, dpx, dpy, pixels, w, h, opacity);
        return;
    }
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i stepU = _mm256_mullo_epi32(lanes, _mm256_set1_epi32(int32_t(uint32_t(dpx))));
    const __m256i stepV = _mm256_mullo_epi32(lanes, _mm256_set1_epi32(int32_t(uint32_t(dpy))));
    const __m256i below = _mm256_set1_epi32(-2), negative = _mm256_set1_epi32(-1);
    const __m256i width = _mm256_set1_epi32(w), height = _mm256_set1_epi32(h);
    const __m256i lastX = _mm256_set1_epi32(w - 1), lastY = _mm256_set1_epi32(h - 1);
    const __m256i alpha = _mm256_set1_epi32(opacity);
    for (int i = 0; i < count; i += 8, px += 8 * dpx, py += 8 * dpy) {
        const int n = std::min(8, count - i);
        const __m256i active = _mm256_cmpgt_epi32(_mm256_set1_epi32(n), lanes);
        const __m256i u = _mm256_add_epi32(_mm256_set1_epi32(int32_t(px)), stepU);
        const __m256i v = _mm256_add_epi32(_mm256_set1_epi32(int32_t(py)), stepV);
        const __m256i x0 = _mm256_srai_epi32(u, 16), y0 = _mm256_srai_epi32(v, 16);
        // Some tap inside: -1 <= x0 < w and -1 <= y0 < h.
        const __m256i reads = _mm256_and_si256(
            active,
            _mm256_and_si256(
                _mm256_and_si256(_mm256_cmpgt_epi32(x0, below), _mm256_cmpgt_epi32(width, x0)),
                _mm256_and_si256(_mm256_cmpgt_epi32(y0, below), _mm256_cmpgt_epi32(height, y0))));
        if (_mm256_testz_si256(reads, reads)) continue;
        // Every tap inside: 0 <= x0 < w - 1 and 0 <= y0 < h - 1.
        const __m256i inner = _mm256_and_si256(
            reads,
            _mm256_and_si256(
                _mm256_and_si256(_mm256_cmpgt_epi32(x0, negative), _mm256_cmpgt_epi32(lastX, x0)),
                _mm256_and_si256(_mm256_cmpgt_epi32(y0, negative), _mm256_cmpgt_epi32(lastY, y0))));
        // The other lanes read at (0, 0), whose taps are inside, and are replaced or dropped.
        __m256i s =
            BilinearInside8(pixels, w, _mm256_and_si256(u, inner), _mm256_and_si256(v, inner));
        int rim = _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_andnot_si256(inner, reads)));
        if (rim != 0) {
            alignas(32) int32_t us[8], vs[8];
            alignas(32) uint32_t samples[8];
            _mm256_store_si256(reinterpret_cast<__m256i*>(us), u);
            _mm256_store_si256(reinterpret_cast<__m256i*>(vs), v);
            _mm256_store_si256(reinterpret_cast<__m256i*>(samples), s);
            for (; rim != 0; rim &= rim - 1) {
                const int k = __builtin_ctz(unsigned(rim));
                samples[k] = BilinearAt(pixels, w, h, int64_t(us[k]), int64_t(vs[k]));
            }
            s = _mm256_load_si256(reinterpret_cast<const __m256i*>(samples));
        }
        const __m256i apply =
            _mm256_andnot_si256(_mm256_cmpeq_epi32(s, _mm256_setzero_si256()), reads);
        if (_mm256_testz_si256(apply, apply)) continue;
        int32_t* q = reinterpret_cast<int32_t*>(d + i);
        if (n == 8) {
            const __m256i old = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(q), BlendNormal8(old, s, alpha, apply));
        } else {
            const __m256i old = _mm256_maskload_epi32(q, active);
            _mm256_maskstore_epi32(q, active, BlendNormal8(old, s, alpha, apply));
        }
    }
}

#undef NEET_AVX2_INLINE
#undef NEET_AVX2
#endif

CCpuDispatch<TSpriteRow32> g_spriteRow32({
    &SpriteRow32Portable, nullptr,
#if defined(NEET_HAVE_BILINEAR_AVX2)
        &SpriteRow32Avx2,
#else
        nullptr,
#endif
        nullptr
});

}  // namespace

TSpriteRow32 SpriteRow32Of(int level) {
    return g_spriteRow32.Of(level);
}

TSpriteRow32 SpriteRow32() {
    return g_spriteRow32.Get();
}

bool SetSpriteRowCpuLevel(int level) {
    if (level >= 0) return g_spriteRow32.Force(level);
    g_spriteRow32.ForceBest();
    return true;
}

}  // namespace neet
