// The runs of lines of sub-samples inside a round dab, four lines at a time where the dab is small
// enough for single precision to be exact.
#include <algorithm>
#include <cmath>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "image/raster/sub_sample_internal.h"

namespace neet {

namespace {

// Below this radiusE2 every square, difference and root of the small path is an integer that a
// float holds exactly, and the truncated root of such an integer is its exact integer root.
constexpr int64_t kExactFloat = int64_t(1) << 24;
// Positions are clamped to +-kClamp: a square of that size already passes any radiusE2 below
// kExactFloat, so the clamp keeps every line outside that was outside.
constexpr float kClamp = 4096.0f;

void RunsWide(int64_t s0, int64_t step, int n, int64_t radiusE2, int32_t* lo, int32_t* hi) {
    for (int k = 0; k < n; ++k) {
        // Beyond this |s| the square alone passes any radiusE2 (and would overflow).
        constexpr int64_t kFar = int64_t(1) << 31;
        const int64_t s = s0 + k * step;
        lo[k] = hi[k] = 0;
        if (s <= -kFar || s >= kFar) continue;
        const int64_t room = radiusE2 - s * s;
        if (room <= 0) continue;
        const int64_t reach = SqrtBelow(room);
        lo[k] = static_cast<int32_t>(-reach - 1);
        hi[k] = static_cast<int32_t>(reach);
    }
}

// Positions within +-2^20 and room a multiple of 4, so blocks of four lanes stay in one pixel.
void RunsSmall(int32_t s0, int32_t pixelStep, int32_t step, int room, int count, float radiusE2,
               int32_t* lo, int32_t* hi) {
#if defined(__SSE2__)
    const __m128 r2 = _mm_set1_ps(radiusE2), one = _mm_set1_ps(1.0f), zero = _mm_setzero_ps();
    const __m128 low = _mm_set1_ps(-kClamp), high = _mm_set1_ps(kClamp);
    const __m128i lanes = _mm_setr_epi32(0, step, 2 * step, 3 * step);
    for (int p = 0, at = 0; p < count; ++p) {
        for (int k = 0; k < room; k += 4, at += 4) {
            const __m128i s = _mm_add_epi32(_mm_set1_epi32(s0 + p * pixelStep + k * step), lanes);
            const __m128 sf = _mm_min_ps(_mm_max_ps(_mm_cvtepi32_ps(s), low), high);
            const __m128 left = _mm_sub_ps(r2, _mm_mul_ps(sf, sf));
            __m128i m = _mm_cvttps_epi32(_mm_sqrt_ps(_mm_max_ps(left, one)));
            const __m128 mf = _mm_cvtepi32_ps(m);
            // A whole square root: its square is not below the room, so one less.
            m = _mm_add_epi32(m, _mm_castps_si128(_mm_cmpge_ps(_mm_mul_ps(mf, mf), left)));
            const __m128i inside = _mm_castps_si128(_mm_cmpgt_ps(left, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(hi + at), _mm_and_si128(m, inside));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(lo + at), _mm_andnot_si128(m, inside));
        }
    }
#else
    for (int p = 0, at = 0; p < count; ++p) {
        for (int k = 0; k < room; ++k, ++at) {
            const float sf =
                std::clamp(static_cast<float>(s0 + p * pixelStep + k * step), -kClamp, kClamp);
            const float left = radiusE2 - sf * sf;
            int32_t m = static_cast<int32_t>(std::sqrt(std::max(left, 1.0f)));
            m -= static_cast<float>(m) * static_cast<float>(m) >= left;
            lo[at] = left > 0 ? -m - 1 : 0;
            hi[at] = left > 0 ? m : 0;
        }
    }
#endif
}

}  // namespace

void SubSampleRuns(int64_t s0, int64_t pixelStep, int64_t step, int n, int count, int64_t radiusE2,
                   int32_t* lo, int32_t* hi) {
    constexpr int64_t kNear = int64_t(1) << 20;
    const int room = SubSampleRunRoom(n);
    const int64_t last = s0 + (count - 1) * pixelStep + (room - 1) * step;
    if (radiusE2 < kExactFloat && s0 > -kNear && last < kNear) {
        RunsSmall(static_cast<int32_t>(s0), static_cast<int32_t>(pixelStep),
                  static_cast<int32_t>(step), room, count, static_cast<float>(radiusE2), lo, hi);
        return;
    }
    for (int p = 0; p < count; ++p)
        RunsWide(s0 + p * pixelStep, step, room, radiusE2, lo + p * room, hi + p * room);
}

}  // namespace neet
