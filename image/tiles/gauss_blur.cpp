// Gaussian blur kernels. Rows are read into contiguous lines and written back a tile segment at
// a time; columns are swept row by row over one tile column, with one running sum or
// accumulator per column, so no pass reads pixels one by one. Colour pixels are split into an
// alpha plane and three alpha-weighted colour planes before they are summed.
#include "image/tiles/gauss_blur.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <thread>
#include <type_traits>
#include <vector>

#include "base/numeric/pixel_value.h"
#include "base/system/cpu_dispatch.h"
#include "base/system/index_queue.h"
#include "base/system/parallel.h"
#include "base/system/progress.h"
#include "image/pixel/coverage_mix.h"
#include "image/tiles/tile_rows.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace neet {

namespace {

using namespace tile_rows;

constexpr int kTile = 128;
// Largest radius the direct convolution takes: its sums then stay within 32 bits below 64-bit
// pixels.
constexpr double kDirectRadiusLimit = 100.0;

// Pixel word, accumulator of the direct convolution, and the layout of each depth: one plane of
// plain values, or alpha and three colour channels of kShift bits each.
template <class PixelT, class AccT, int Planes, int Shift>
struct TDepthOf {
    using Pixel = PixelT;
    using Acc = AccT;
    static constexpr int kPlanes = Planes;
    static constexpr int kShift = Shift;
};
template <class Img>
struct TDepth;
template <>
struct TDepth<CImageTile8> : TDepthOf<uint8_t, uint32_t, 1, 8> {};
template <>
struct TDepth<CImageTile16> : TDepthOf<uint16_t, uint32_t, 1, 16> {};
template <>
struct TDepth<CImageTile32> : TDepthOf<uint32_t, uint32_t, 4, 8> {};
template <>
struct TDepth<CImageTile64> : TDepthOf<uint64_t, uint64_t, 4, 16> {};

template <class Img>
using PixelOf = typename TDepth<Img>::Pixel;

template <class Img>
constexpr uint64_t kChannelMask = (uint64_t(1) << TDepth<Img>::kShift) - 1;

// Alpha (or the plain value) and the alpha-weighted channels of p into planes[k][i].
template <class Img, class S>
inline void Split(PixelOf<Img> p, S* const* planes, size_t i) {
    if constexpr (TDepth<Img>::kPlanes == 1) {
        planes[0][i] = S(p);
    } else {
        constexpr int s = TDepth<Img>::kShift;
        constexpr uint64_t m = kChannelMask<Img>;
        const S a = S(uint64_t(p) >> (3 * s));
        planes[0][i] = a;
        planes[1][i] = a * S((uint64_t(p) >> (2 * s)) & m);
        planes[2][i] = a * S((uint64_t(p) >> s) & m);
        planes[3][i] = a * S(uint64_t(p) & m);
    }
}

// The pixel of the sums: alpha = total / weight and each channel = its sum / total, truncated;
// 0 when total is 0. Plain values: total / weight.
template <class Img, class S>
inline PixelOf<Img> Join(S total, S weight, S r, S g, S b) {
    using P = PixelOf<Img>;
    if (total == 0 || weight == 0) return 0;
    if constexpr (TDepth<Img>::kPlanes == 1) {
        return P(total / weight);
    } else {
        constexpr int s = TDepth<Img>::kShift;
        return P(uint64_t(total / weight) << (3 * s) | uint64_t(r / total) << (2 * s) |
                 uint64_t(g / total) << s | uint64_t(b / total));
    }
}

template <class P>
bool AnyNonZero(const P* p, int n) {
    for (int i = 0; i < n; ++i)
        if (p[i]) return true;
    return false;
}

// floor(x / d) for every 32-bit x by one multiplication: with m = floor(2^64 / d) + 1 the error
// m * d - 2^64 is at most d, so x times it stays below 2^64 and the high half of x * m is exact.
// The plain depths divide each sum by a weight total that changes only near the edges.
class CExactDivider {
public:
    void Set(uint32_t d) {
        d_ = d;
        m_ = d > 1 ? ~uint64_t(0) / d + 1 : 0;
    }
    uint32_t Divisor() const { return d_; }
    uint32_t operator()(uint32_t x) const {
        if (d_ <= 1) return x;
        return uint32_t((static_cast<unsigned __int128>(x) * m_) >> 64);
    }

private:
    uint32_t d_ = 0;
    uint64_t m_ = 0;
};

// floor(x / d) for x below 2^24 with a 32-bit multiplier, so rows of it vectorise: with 2^l >= d,
// m = ceil(2^(24 + l) / d) is below 2^26 and exact for every such x (Granlund and Montgomery). An
// 8-bit depth's sums stay below 2^24: at most 255 times a weight total of 64 * 601.
struct CShortDivider {
    uint32_t mult = 0;
    int shift = 0;
    void Set(uint32_t d) {
        int l = 0;
        while ((uint64_t(1) << l) < d) ++l;
        shift = 24 + l;
        mult = d ? uint32_t(((uint64_t(1) << shift) + d - 1) / d) : 0;
    }
};

// Join of a plain depth's sum with the divider's weight total.
template <class Img>
inline PixelOf<Img> JoinPlain(uint32_t total, const CExactDivider& weight) {
    if (total == 0 || weight.Divisor() == 0) return 0;
    return PixelOf<Img>(weight(total));
}

// --- Weighted sums of rows ----------------------------------------------------------------------

// dst[j] += w * src[j] and dst[j] += w * (a[j] + b[j]) over m entries. Sums wrap as unsigned
// integers do, so adding the two taps of a symmetric weight first gives the same totals with half
// the multiplications. The 32-bit sums go through the per-instruction-set kernels below (without
// SSE4.1 a vector of 32-bit products takes several shuffles); these loops serve the 64-bit depth.
template <class Acc>
inline void MacRowPlain(Acc* dst, const Acc* src, Acc w, int m) {
    for (int j = 0; j < m; ++j) dst[j] += w * src[j];
}
template <class Acc>
inline void MacPairPlain(Acc* dst, const Acc* a, const Acc* b, Acc w, int m) {
    for (int j = 0; j < m; ++j) dst[j] += w * (a[j] + b[j]);
}

// The 32-bit kernels of one instruction-set build.
struct TMacRows {
    // out[j] = (total[j] * mult) >> shift: an 8-bit depth's sums over one weight total (see
    // CShortDivider).
    void (*divide8)(const uint32_t* total, uint8_t* out, int m, uint32_t mult, int shift);
    // dst[j] = w0 * centre[j] + the sum over i < count of w[i] * (a[i][j] + b[i][j]): every tap
    // of a position at once, its sums kept in registers rather than stored after each tap.
    void (*taps)(uint32_t* dst, const uint32_t* centre, uint32_t w0, const uint32_t* const* a,
                 const uint32_t* const* b, const uint32_t* w, int count, int m);
    // A colour pixel's alpha and alpha-weighted channels into planes[0 .. 3], m pixels.
    void (*split32)(const uint32_t* pixels, uint32_t* const* planes, int m);
    // Join of the 32-bit depth over m positions of the four sums, with one weight total.
    void (*join32)(const uint32_t* const* sums, uint32_t weight, uint32_t* out, int m);
    // The same for lines of opaque pixels, whose alpha plane is the weight total times 255 and
    // whose colour sums are 255 times those of the plain channels: planes[0 .. 2] take the plain
    // channels, and the join divides their sums by the weight total, which is the quotient the
    // weighted sums give.
    void (*splitOpaque32)(const uint32_t* pixels, uint32_t* const* planes, int m);
    void (*joinOpaque32)(const uint32_t* const* sums, uint32_t weight, uint32_t* out, int m);
};

// Whether every pixel of the line is opaque.
bool AllOpaque32(const uint32_t* pixels, int m) {
    uint32_t all = ~0u;
    for (int i = 0; i < m; ++i) all &= pixels[i];
    return (all >> 24) == 0xFF;
}

void SplitOpaque32Plain(const uint32_t* pixels, uint32_t* const* planes, int m) {
    for (int i = 0; i < m; ++i) {
        planes[0][i] = (pixels[i] >> 16) & 0xFF;
        planes[1][i] = (pixels[i] >> 8) & 0xFF;
        planes[2][i] = pixels[i] & 0xFF;
    }
}

void JoinOpaque32Plain(const uint32_t* const* sums, uint32_t weight, uint32_t* out, int m) {
    for (int j = 0; j < m; ++j)
        out[j] = 0xFF000000u | (sums[0][j] / weight) << 16 | (sums[1][j] / weight) << 8 |
                 sums[2][j] / weight;
}

void Split32Plain(const uint32_t* pixels, uint32_t* const* planes, int m) {
    for (int i = 0; i < m; ++i) Split<CImageTile32>(pixels[i], planes, size_t(i));
}

void Join32Plain(const uint32_t* const* sums, uint32_t weight, uint32_t* out, int m) {
    for (int j = 0; j < m; ++j)
        out[j] =
            Join<CImageTile32, uint32_t>(sums[0][j], weight, sums[1][j], sums[2][j], sums[3][j]);
}

#define NEET_MAC_ROWS(Name, Attr, Divide8, Taps, Split32, Join32, SplitOpaque32, JoinOpaque32)    \
    [[maybe_unused]] Attr void Divide8Loop##Name(const uint32_t* total, uint8_t* out, int m,      \
                                                 uint32_t mult, int shift) {                      \
        for (int j = 0; j < m; ++j) out[j] = uint8_t((uint64_t(total[j]) * mult) >> shift);       \
    }                                                                                             \
    [[maybe_unused]] Attr void TapsLoop##Name(uint32_t* dst, const uint32_t* centre, uint32_t w0, \
                                              const uint32_t* const* a, const uint32_t* const* b, \
                                              const uint32_t* w, int count, int m) {              \
        for (int j = 0; j < m; ++j) dst[j] = w0 * centre[j];                                      \
        for (int i = 0; i < count; ++i)                                                           \
            for (int j = 0; j < m; ++j) dst[j] += w[i] * (a[i][j] + b[i][j]);                     \
    }                                                                                             \
    const TMacRows kMacRows##Name = {Divide8, Taps, Split32, Join32, SplitOpaque32, JoinOpaque32};

NEET_MAC_ROWS(Sse2, , &Divide8LoopSse2, &TapsLoopSse2, &Split32Plain, &Join32Plain,
              &SplitOpaque32Plain, &JoinOpaque32Plain)
#if defined(__x86_64__) || defined(__i386__)

#define NEET_GAUSS_AVX2 __attribute__((target("avx2")))
#define NEET_GAUSS_AVX2_INLINE __attribute__((target("avx2"), always_inline)) inline

NEET_GAUSS_AVX2_INLINE __m256i LoadAvx2(const uint32_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

NEET_GAUSS_AVX2 void TapsAvx2(uint32_t* dst, const uint32_t* centre, uint32_t w0,
                              const uint32_t* const* a, const uint32_t* const* b, const uint32_t* w,
                              int count, int m) {
    const __m256i c0 = _mm256_set1_epi32(int(w0));
    int j = 0;
    for (; j + 32 <= m; j += 32) {
        __m256i s0 = _mm256_mullo_epi32(c0, LoadAvx2(centre + j));
        __m256i s1 = _mm256_mullo_epi32(c0, LoadAvx2(centre + j + 8));
        __m256i s2 = _mm256_mullo_epi32(c0, LoadAvx2(centre + j + 16));
        __m256i s3 = _mm256_mullo_epi32(c0, LoadAvx2(centre + j + 24));
        for (int i = 0; i < count; ++i) {
            const __m256i wi = _mm256_set1_epi32(int(w[i]));
            const uint32_t* pa = a[i] + j;
            const uint32_t* pb = b[i] + j;
            s0 = _mm256_add_epi32(
                s0, _mm256_mullo_epi32(wi, _mm256_add_epi32(LoadAvx2(pa), LoadAvx2(pb))));
            s1 = _mm256_add_epi32(
                s1, _mm256_mullo_epi32(wi, _mm256_add_epi32(LoadAvx2(pa + 8), LoadAvx2(pb + 8))));
            s2 = _mm256_add_epi32(
                s2, _mm256_mullo_epi32(wi, _mm256_add_epi32(LoadAvx2(pa + 16), LoadAvx2(pb + 16))));
            s3 = _mm256_add_epi32(
                s3, _mm256_mullo_epi32(wi, _mm256_add_epi32(LoadAvx2(pa + 24), LoadAvx2(pb + 24))));
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + j), s0);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + j + 8), s1);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + j + 16), s2);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + j + 24), s3);
    }
    for (; j + 8 <= m; j += 8) {
        __m256i s = _mm256_mullo_epi32(c0, LoadAvx2(centre + j));
        for (int i = 0; i < count; ++i)
            s = _mm256_add_epi32(
                s, _mm256_mullo_epi32(_mm256_set1_epi32(int(w[i])),
                                      _mm256_add_epi32(LoadAvx2(a[i] + j), LoadAvx2(b[i] + j))));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + j), s);
    }
    for (; j < m; ++j) {
        uint32_t s = w0 * centre[j];
        for (int i = 0; i < count; ++i) s += w[i] * (a[i][j] + b[i][j]);
        dst[j] = s;
    }
}

NEET_GAUSS_AVX2 void Split32Avx2(const uint32_t* pixels, uint32_t* const* planes, int m) {
    const __m256i byte = _mm256_set1_epi32(0xFF);
    int i = 0;
    for (; i + 8 <= m; i += 8) {
        const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels + i));
        const __m256i a = _mm256_srli_epi32(p, 24);
        // alpha * channel is below 2^16, so the low halves of 16-bit products are the products.
        const __m256i r = _mm256_mullo_epi16(a, _mm256_and_si256(_mm256_srli_epi32(p, 16), byte));
        const __m256i g = _mm256_mullo_epi16(a, _mm256_and_si256(_mm256_srli_epi32(p, 8), byte));
        const __m256i b = _mm256_mullo_epi16(a, _mm256_and_si256(p, byte));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(planes[0] + i), a);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(planes[1] + i), r);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(planes[2] + i), g);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(planes[3] + i), b);
    }
    for (; i < m; ++i) Split<CImageTile32>(pixels[i], planes, size_t(i));
}

// The quotients of Join in doubles: a quotient q = s / t of the 32-bit depth is at most 255 with
// t below 2^24 (255 * 64 * 601), so s times the rounded reciprocal of t is within 2^-44 of q,
// and a non-whole q lies at least 1 / t >= 2^-24 below the next whole number. Adding 2^-30
// before truncating therefore lifts a whole q that came out just under, and never carries any
// other past its whole part: the truncation is floor(s / t) exactly.
NEET_GAUSS_AVX2_INLINE __m128i QuotientAvx2(__m256d s, __m256d reciprocal, __m256d lift) {
    return _mm256_cvttpd_epi32(_mm256_add_pd(_mm256_mul_pd(s, reciprocal), lift));
}

NEET_GAUSS_AVX2_INLINE __m256d WideAvx2(const uint32_t* p) {
    // Sums of the 32-bit depth stay below 2^31 (65025 * 64 * 601 at the largest radius), so
    // they convert as signed values.
    return _mm256_cvtepi32_pd(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

NEET_GAUSS_AVX2 void Join32Avx2(const uint32_t* const* sums, uint32_t weight, uint32_t* out,
                                int m) {
    if (weight == 0) {
        std::fill_n(out, m, 0u);
        return;
    }
    const __m256d perWeight = _mm256_set1_pd(1.0 / double(weight));
    const __m256d lift = _mm256_set1_pd(0x1p-30);
    const __m256d one = _mm256_set1_pd(1.0);
    int j = 0;
    for (; j + 4 <= m; j += 4) {
        const __m256d t = WideAvx2(sums[0] + j);
        // A zero total gives an infinite reciprocal and a meaningless quotient; such pixels are
        // 0 and are cleared below.
        const __m256d perTotal = _mm256_div_pd(one, t);
        const __m128i a = QuotientAvx2(t, perWeight, lift);
        const __m128i r = QuotientAvx2(WideAvx2(sums[1] + j), perTotal, lift);
        const __m128i g = QuotientAvx2(WideAvx2(sums[2] + j), perTotal, lift);
        const __m128i b = QuotientAvx2(WideAvx2(sums[3] + j), perTotal, lift);
        __m128i p = _mm_or_si128(_mm_or_si128(_mm_slli_epi32(a, 24), _mm_slli_epi32(r, 16)),
                                 _mm_or_si128(_mm_slli_epi32(g, 8), b));
        const __m128i zero = _mm_cmpeq_epi32(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums[0] + j)), _mm_setzero_si128());
        p = _mm_andnot_si128(zero, p);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j), p);
    }
    for (; j < m; ++j)
        out[j] =
            Join<CImageTile32, uint32_t>(sums[0][j], weight, sums[1][j], sums[2][j], sums[3][j]);
}

NEET_GAUSS_AVX2 void SplitOpaque32Avx2(const uint32_t* pixels, uint32_t* const* planes, int m) {
    const __m256i byte = _mm256_set1_epi32(0xFF);
    int i = 0;
    for (; i + 8 <= m; i += 8) {
        const __m256i p = LoadAvx2(pixels + i);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(planes[0] + i),
                            _mm256_and_si256(_mm256_srli_epi32(p, 16), byte));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(planes[1] + i),
                            _mm256_and_si256(_mm256_srli_epi32(p, 8), byte));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(planes[2] + i), _mm256_and_si256(p, byte));
    }
    uint32_t* rest[3] = {planes[0] + i, planes[1] + i, planes[2] + i};
    SplitOpaque32Plain(pixels + i, rest, m - i);
}

NEET_GAUSS_AVX2 void JoinOpaque32Avx2(const uint32_t* const* sums, uint32_t weight, uint32_t* out,
                                      int m) {
    // The quotients are at most 255 over a weight total below 2^16: the reasoning of Join32Avx2.
    const __m256d perWeight = _mm256_set1_pd(1.0 / double(weight));
    const __m256d lift = _mm256_set1_pd(0x1p-30);
    const __m128i alpha = _mm_set1_epi32(int(0xFF000000u));
    int j = 0;
    for (; j + 4 <= m; j += 4) {
        const __m128i r = QuotientAvx2(WideAvx2(sums[0] + j), perWeight, lift);
        const __m128i g = QuotientAvx2(WideAvx2(sums[1] + j), perWeight, lift);
        const __m128i b = QuotientAvx2(WideAvx2(sums[2] + j), perWeight, lift);
        const __m128i p = _mm_or_si128(_mm_or_si128(alpha, _mm_slli_epi32(r, 16)),
                                       _mm_or_si128(_mm_slli_epi32(g, 8), b));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j), p);
    }
    const uint32_t* rest[3] = {sums[0] + j, sums[1] + j, sums[2] + j};
    JoinOpaque32Plain(rest, weight, out + j, m - j);
}

// The quotients of CShortDivider eight at a time: the 64-bit products of the even and of the odd
// lanes, each below 2^50, shifted down to below 256 and packed to bytes.
NEET_GAUSS_AVX2 void Divide8VectorAvx2(const uint32_t* total, uint8_t* out, int m, uint32_t mult,
                                       int shift) {
    const __m256i factor = _mm256_set1_epi64x(int64_t(mult));
    const __m128i count = _mm_cvtsi32_si128(shift);
    int j = 0;
    for (; j + 8 <= m; j += 8) {
        const __m256i t = LoadAvx2(total + j);
        const __m256i even = _mm256_srl_epi64(_mm256_mul_epu32(t, factor), count);
        const __m256i odd =
            _mm256_srl_epi64(_mm256_mul_epu32(_mm256_srli_epi64(t, 32), factor), count);
        const __m256i q = _mm256_or_si256(even, _mm256_slli_epi64(odd, 32));
        const __m128i words =
            _mm_packus_epi32(_mm256_castsi256_si128(q), _mm256_extracti128_si256(q, 1));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + j), _mm_packus_epi16(words, words));
    }
    for (; j < m; ++j) out[j] = uint8_t((uint64_t(total[j]) * mult) >> shift);
}

NEET_MAC_ROWS(Sse41, __attribute__((target("sse4.1"))), &Divide8LoopSse41, &TapsLoopSse41,
              &Split32Plain, &Join32Plain, &SplitOpaque32Plain, &JoinOpaque32Plain)
NEET_MAC_ROWS(Avx2, NEET_GAUSS_AVX2, &Divide8VectorAvx2, &TapsAvx2, &Split32Avx2, &Join32Avx2,
              &SplitOpaque32Avx2, &JoinOpaque32Avx2)

#define NEET_GAUSS_AVX512 __attribute__((target("avx2,avx512f,avx512bw,avx512vl,avx512dq")))
#define NEET_GAUSS_AVX512_INLINE \
    __attribute__((target("avx2,avx512f,avx512bw,avx512vl,avx512dq"), always_inline)) inline

NEET_GAUSS_AVX512_INLINE __m512i Load512(const uint32_t* p) {
    return _mm512_loadu_si512(p);
}

// The taps sixteen positions a vector; the multiplications bound the sums, and a 512-bit vector
// of them costs what a 256-bit one does.
NEET_GAUSS_AVX512 void TapsAvx512(uint32_t* dst, const uint32_t* centre, uint32_t w0,
                                  const uint32_t* const* a, const uint32_t* const* b,
                                  const uint32_t* w, int count, int m) {
    const __m512i c0 = _mm512_set1_epi32(int(w0));
    int j = 0;
    for (; j + 64 <= m; j += 64) {
        __m512i s0 = _mm512_mullo_epi32(c0, Load512(centre + j));
        __m512i s1 = _mm512_mullo_epi32(c0, Load512(centre + j + 16));
        __m512i s2 = _mm512_mullo_epi32(c0, Load512(centre + j + 32));
        __m512i s3 = _mm512_mullo_epi32(c0, Load512(centre + j + 48));
        for (int i = 0; i < count; ++i) {
            const __m512i wi = _mm512_set1_epi32(int(w[i]));
            const uint32_t* pa = a[i] + j;
            const uint32_t* pb = b[i] + j;
            s0 = _mm512_add_epi32(
                s0, _mm512_mullo_epi32(wi, _mm512_add_epi32(Load512(pa), Load512(pb))));
            s1 = _mm512_add_epi32(
                s1, _mm512_mullo_epi32(wi, _mm512_add_epi32(Load512(pa + 16), Load512(pb + 16))));
            s2 = _mm512_add_epi32(
                s2, _mm512_mullo_epi32(wi, _mm512_add_epi32(Load512(pa + 32), Load512(pb + 32))));
            s3 = _mm512_add_epi32(
                s3, _mm512_mullo_epi32(wi, _mm512_add_epi32(Load512(pa + 48), Load512(pb + 48))));
        }
        _mm512_storeu_si512(dst + j, s0);
        _mm512_storeu_si512(dst + j + 16, s1);
        _mm512_storeu_si512(dst + j + 32, s2);
        _mm512_storeu_si512(dst + j + 48, s3);
    }
    for (; j + 16 <= m; j += 16) {
        __m512i s = _mm512_mullo_epi32(c0, Load512(centre + j));
        for (int i = 0; i < count; ++i)
            s = _mm512_add_epi32(
                s, _mm512_mullo_epi32(_mm512_set1_epi32(int(w[i])),
                                      _mm512_add_epi32(Load512(a[i] + j), Load512(b[i] + j))));
        _mm512_storeu_si512(dst + j, s);
    }
    // The rest, under sixteen positions, eight at a time and then one by one.
    for (; j + 8 <= m; j += 8) {
        const __m256i* pc = reinterpret_cast<const __m256i*>(centre + j);
        __m256i s = _mm256_mullo_epi32(_mm256_set1_epi32(int(w0)), _mm256_loadu_si256(pc));
        for (int i = 0; i < count; ++i) {
            const __m256i sum =
                _mm256_add_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(a[i] + j)),
                                 _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b[i] + j)));
            s = _mm256_add_epi32(s, _mm256_mullo_epi32(_mm256_set1_epi32(int(w[i])), sum));
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + j), s);
    }
    for (; j < m; ++j) {
        uint32_t s = w0 * centre[j];
        for (int i = 0; i < count; ++i) s += w[i] * (a[i][j] + b[i][j]);
        dst[j] = s;
    }
}

// Divide8VectorAvx2 sixteen quotients at a time, narrowed to bytes in one instruction.
NEET_GAUSS_AVX512 void Divide8Avx512(const uint32_t* total, uint8_t* out, int m, uint32_t mult,
                                     int shift) {
    const __m512i factor = _mm512_set1_epi64(int64_t(mult));
    const __m128i count = _mm_cvtsi32_si128(shift);
    // The zero-masked forms, all lanes on, are the plain instructions; gcc 12 takes the plain
    // intrinsics' undefined pass-through for an uninitialised read.
    constexpr __mmask8 kAll = 0xFF;
    int j = 0;
    for (; j + 16 <= m; j += 16) {
        const __m512i t = Load512(total + j);
        const __m512i even =
            _mm512_maskz_srl_epi64(kAll, _mm512_maskz_mul_epu32(kAll, t, factor), count);
        const __m512i odd = _mm512_maskz_srl_epi64(
            kAll, _mm512_maskz_mul_epu32(kAll, _mm512_maskz_srli_epi64(kAll, t, 32), factor),
            count);
        const __m512i q = _mm512_or_si512(even, _mm512_maskz_slli_epi64(kAll, odd, 32));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j),
                         _mm512_maskz_cvtepi32_epi8(__mmask16(0xFFFF), q));
    }
    Divide8VectorAvx2(total + j, out + j, m - j, mult, shift);
}

const TMacRows kMacRowsAvx512 = {&Divide8Avx512, &TapsAvx512,        &Split32Avx2,
                                 &Join32Avx2,    &SplitOpaque32Avx2, &JoinOpaque32Avx2};
#undef NEET_GAUSS_AVX512
#undef NEET_GAUSS_AVX512_INLINE
#undef NEET_GAUSS_AVX2
#undef NEET_GAUSS_AVX2_INLINE
CCpuDispatch<const TMacRows*> g_macRows({&kMacRowsSse2, &kMacRowsSse41, &kMacRowsAvx2,
                                         &kMacRowsAvx512});
#else
CCpuDispatch<const TMacRows*> g_macRows({&kMacRowsSse2, nullptr, nullptr, nullptr});
#endif
#undef NEET_MAC_ROWS

// --- Direct convolution --------------------------------------------------------------------------

struct TWeights {
    std::vector<uint32_t> w;       // w[|k|]
    std::vector<uint32_t> prefix;  // prefix[k + n + 1] = sum of w[|j|] for j = -n .. k
    int n = 0;
    bool Make(double radius) {
        std::vector<int> table;
        if (!CGaussBlur::GaussWeights(radius, table)) return false;
        n = static_cast<int>(table.size()) - 1;
        w.assign(table.begin(), table.end());
        prefix.assign(static_cast<size_t>(2 * n + 2), 0);
        for (int k = -n; k <= n; ++k) prefix[k + n + 1] = prefix[k + n] + w[std::abs(k)];
        return true;
    }
    // Sum of the weights of the taps of position i that lie in 0 .. len - 1.
    uint32_t InRange(int i, int len) const {
        const int lo = std::max(-n, -i), hi = std::min(n, len - 1 - i);
        return prefix[hi + n + 1] - prefix[lo + n];
    }
};

// The taps of weight above 0 past the centre, for the all-taps kernel: weights and distances.
struct TTapList {
    std::vector<uint32_t> w;
    std::vector<int> k;
    explicit TTapList(const TWeights& weights) {
        for (int i = 1; i <= weights.n; ++i)
            if (weights.w[i] != 0) {
                w.push_back(weights.w[i]);
                k.push_back(i);
            }
    }
};

// What a row pass over fresh tiles notes per tile row band and column of the clip, for the column
// pass after it: a pixel of the column in the band is not 0, or (colour) not opaque.
constexpr uint8_t kMarkLit = 1;
constexpr uint8_t kMarkTranslucent = 2;

// Tile row bands of a clip: the rows of marks a row pass fills.
inline int BandsOf(const TClip& clip) {
    return clip.Empty() ? 0 : (clip.y1 - 1) / kTile - clip.y0 / kTile + 1;
}

// Where a column job works: columns x0 .. x1 - 1 and rows y0 .. y1 - 1 of the clip, and the marks
// that the row pass which wrote its source left (`bands` rows of clip width), when it has them.
struct TColumnBlock {
    TClip clip;
    int x0 = 0, x1 = 0;
    int y0 = 0, y1 = 0;
    const uint8_t* marks = nullptr;
    int bands = 0;
    void Place(const TClip& c, int left, int right, int top, int bottom, const uint8_t* m) {
        clip = c;
        x0 = left;
        x1 = right;
        y0 = top;
        y1 = bottom;
        marks = m;
        bands = BandsOf(c);
    }
};

// The marks of a run of columns, gathered as the OR and (colour) the AND of the rows written
// there: a column is lit when its OR is not 0, translucent when its AND lacks a bit of alpha.
template <class Img>
struct TColumnMarks {
    using P = PixelOf<Img>;
    std::vector<P> any, every;
    explicit TColumnMarks(int n) : any(size_t(n), P(0)) {
        if constexpr (TDepth<Img>::kPlanes == 4) every.assign(size_t(n), P(~P(0)));
    }
    void Add(const P* row) {
        P* __restrict a = any.data();
        const int n = int(any.size());
        for (int j = 0; j < n; ++j) a[j] |= row[j];
        if constexpr (TDepth<Img>::kPlanes == 4) {
            P* __restrict e = every.data();
            for (int j = 0; j < n; ++j) e[j] &= row[j];
        }
    }
    // A row of 0, which is not opaque.
    void AddZeros() { std::fill(every.begin(), every.end(), P(0)); }
    void Note(uint8_t* marks) const {
        constexpr int alpha = 3 * TDepth<Img>::kShift;
        for (size_t j = 0; j < any.size(); ++j) {
            uint8_t m = any[j] != 0 ? kMarkLit : 0;
            if constexpr (TDepth<Img>::kPlanes == 4)
                m |= (uint64_t(every[j]) >> alpha) != kChannelMask<Img> ? kMarkTranslucent : 0;
            marks[j] |= m;
        }
    }
};

// Rows y0 .. y1 - 1 at columns x0 .. x1 - 1 of the clip. Taps past the clip's sides are missing,
// so a row cut into several jobs sums as it does whole. A row whose pixels in reach of the job's
// columns are all 0 is not written: cut into strips that leaves a part of a row unwritten where
// the whole row would be, so only a destination still all 0 is cut.
template <class Img>
struct TGaussRowsJob {
    using D = TDepth<Img>;
    using Acc = typename D::Acc;
    const Img* source = nullptr;
    Img* destination = nullptr;
    const TWeights* weights = nullptr;
    TClip clip;
    int y0 = 0, y1 = 0;
    int x0 = 0, x1 = 0;
    // When set, the marks of the job's band at column clip.x0 (the job ORs its own columns).
    uint8_t* marks = nullptr;
    bool failed = false;

    void Run() {
        constexpr int kChunk = 256;
        const int n = weights->n;
        const int len = clip.x1 - clip.x0;
        const int width = x1 - x0;
        // The pixels in reach of the job's columns.
        const int lo = std::max(clip.x0, x0 - n), hi = std::min(clip.x1, x1 + n);
        const size_t padded = size_t(width) + 2 * size_t(n);
        std::vector<PixelOf<Img>> line(static_cast<size_t>(hi - lo)),
            out(static_cast<size_t>(width));
        std::vector<Acc> planeStore(padded * D::kPlanes, 0),
            accStore(static_cast<size_t>(kChunk) * D::kPlanes);
        Acc* planes[4] = {};  // column x0
        Acc* reach[4] = {};   // column lo
        Acc* acc[4] = {};
        CExactDivider divider;
        const Acc full = weights->prefix.back();
        CShortDivider fullShort;
        fullShort.Set(uint32_t(full));
        for (int p = 0; p < D::kPlanes; ++p) {
            planes[p] = planeStore.data() + p * padded + n;
            reach[p] = planes[p] + (lo - x0);
            acc[p] = accStore.data() + p * kChunk;
        }
        const TMacRows& kernels = *g_macRows.Get();
        const TTapList taps(*weights);
        const int count = int(taps.k.size());
        std::vector<const uint32_t*> above(taps.k.size()), below(taps.k.size());
        TColumnMarks<Img> written(marks ? width : 0);
        // Failures gather here, not in the job, whose neighbours in the list run beside it.
        bool ok = true;
        // Whole tiles of the fresh destination are made without first being filled: every row
        // of them is written below, rows of 0 included.
        const bool whole = marks && ((x0 | x1 | y0 | y1) & (kTile - 1)) == 0;
        if (whole)
            for (int c = x0 / kTile; c < x1 / kTile; ++c)
                ok &= destination->GetTileForOverwrite(c, y0 / kTile) != nullptr;
        for (int y = y0; y < y1; ++y) {
            ReadRow(*source, y, lo, hi - lo, line.data());
            if (!AnyNonZero(line.data(), hi - lo)) {
                // The row stays 0 in the fresh destination.
                if (marks) written.AddZeros();
                if (whole) {
                    std::fill(out.begin(), out.end(), PixelOf<Img>(0));
                    ok &= WriteRow(*destination, y, x0, width, out.data());
                }
                continue;
            }
            // An opaque line sums its plain channels alone (see TMacRows).
            bool opaque = false;
            if constexpr (std::is_same_v<Img, CImageTile32>) {
                opaque = AllOpaque32(line.data(), hi - lo);
                if (opaque)
                    kernels.splitOpaque32(line.data(), reach + 1, hi - lo);
                else
                    kernels.split32(line.data(), reach, hi - lo);
            } else {
                for (int i = 0; i < hi - lo; ++i) Split<Img>(line[i], reach, size_t(i));
            }
            const int firstPlane = opaque ? 1 : 0;
            for (int i0 = 0; i0 < width; i0 += kChunk) {
                const int m = std::min(kChunk, width - i0);
                // Position of the chunk's first pixel in the clip's row.
                const int g0 = x0 - clip.x0 + i0;
                // Planes are padded by n zeros on both sides, so every tap pairs.
                if constexpr (std::is_same_v<Acc, uint32_t>) {
                    for (int p = firstPlane; p < D::kPlanes; ++p) {
                        for (int i = 0; i < count; ++i) {
                            above[i] = planes[p] + i0 + taps.k[i];
                            below[i] = planes[p] + i0 - taps.k[i];
                        }
                        kernels.taps(acc[p], planes[p] + i0, weights->w[0], above.data(),
                                     below.data(), taps.w.data(), count, m);
                    }
                } else {
                    for (int p = 0; p < D::kPlanes; ++p) std::fill_n(acc[p], m, Acc(0));
                    for (int p = 0; p < D::kPlanes; ++p)
                        MacRowPlain(acc[p], planes[p] + i0, Acc(weights->w[0]), m);
                    for (int k = 1; k <= n; ++k) {
                        const Acc wk = weights->w[k];
                        if (wk == 0) continue;
                        for (int p = 0; p < D::kPlanes; ++p)
                            MacPairPlain(acc[p], planes[p] + i0 + k, planes[p] + i0 - k, wk, m);
                    }
                }
                // Pixels whose taps all lie in the row share the full total.
                int j0 = 0, j1 = 0;
                if constexpr (std::is_same_v<Img, CImageTile8>) {
                    j0 = std::clamp(n - g0, 0, m);
                    j1 = std::clamp(len - n - g0, j0, m);
                    kernels.divide8(acc[0] + j0, out.data() + i0 + j0, j1 - j0, fullShort.mult,
                                    fullShort.shift);
                } else if constexpr (std::is_same_v<Img, CImageTile32>) {
                    j0 = std::clamp(n - g0, 0, m);
                    j1 = std::clamp(len - n - g0, j0, m);
                    const uint32_t* sums[4] = {acc[0] + j0, acc[1] + j0, acc[2] + j0, acc[3] + j0};
                    if (opaque)
                        kernels.joinOpaque32(sums + 1, uint32_t(full), out.data() + i0 + j0,
                                             j1 - j0);
                    else
                        kernels.join32(sums, uint32_t(full), out.data() + i0 + j0, j1 - j0);
                }
                for (int j = 0; j < m; ++j) {
                    if (j == j0 && j1 > j0) {
                        j = j1 - 1;
                        continue;
                    }
                    const int i = g0 + j;
                    const Acc wsum = i >= n && i + n < len ? full : weights->InRange(i, len);
                    if constexpr (std::is_same_v<Img, CImageTile32>) {
                        if (opaque) {
                            const uint32_t* sums[3] = {acc[1] + j, acc[2] + j, acc[3] + j};
                            JoinOpaque32Plain(sums, wsum, out.data() + i0 + j, 1);
                            continue;
                        }
                    }
                    if constexpr (D::kPlanes == 1) {
                        if (wsum != divider.Divisor()) divider.Set(wsum);
                        out[i0 + j] = JoinPlain<Img>(acc[0][j], divider);
                    } else {
                        out[i0 + j] =
                            Join<Img, Acc>(acc[0][j], wsum, acc[1][j], acc[2][j], acc[3][j]);
                    }
                }
            }
            if (marks) written.Add(out.data());
            ok &= WriteRow(*destination, y, x0, width, out.data());
        }
        if (marks) written.Note(marks + (x0 - clip.x0));
        failed = !ok;
    }
};

// Whether tile i holds the same pixels in a and b.
template <class Img>
bool SameTile(const Img& a, const Img& b, int i) {
    using P = PixelOf<Img>;
    constexpr size_t count = size_t(kTile) * kTile;
    const auto* ta = a.tiles[i];
    const auto* tb = b.tiles[i];
    if (!ta && !tb) return a.fills[i] == b.fills[i];
    if (ta && tb) return std::memcmp(ta->pixels, tb->pixels, count * sizeof(P)) == 0;
    const P* block = reinterpret_cast<const P*>((ta ? ta : tb)->pixels);
    const P fill = ta ? b.fills[i] : a.fills[i];
    for (size_t k = 0; k < count; ++k)
        if (block[k] != fill) return false;
    return true;
}

// Rows y0 .. y1 - 1 of columns x0 .. x1 - 1, the taps reaching over the whole clip.
// With marks (see TGaussRowsJob) the job need not read its whole column to learn them.
// Columns whose pixels are all 0 keep the destination's pixels, or with `keep` take keep's: the
// destination then need not hold them beforehand.
template <class Img>
struct TGaussColumnsJob : TColumnBlock {
    using D = TDepth<Img>;
    using Acc = typename D::Acc;
    const Img* source = nullptr;
    Img* destination = nullptr;
    const Img* keep = nullptr;
    const TWeights* weights = nullptr;
    // With readers (one count per tile of the source: the jobs yet to read it), the job frees
    // the source's tiles it was the last to read, so the result's new tiles take their memory.
    Img* release = nullptr;
    std::atomic<int>* readers = nullptr;
    // With original, the job notes in changed[tile] whether each tile it wrote now differs from
    // original's, for a commit that then need not compare tiles after every job is done.
    const Img* original = nullptr;
    uint8_t* changed = nullptr;
    // Off, the marks are read only in the bands of the rows the job reads (NeedsEveryBand false).
    bool everyBand = true;
    bool failed = false;

    // The source rows the job reads: rows y0 - n .. y1 + n - 1 of the clip.
    void RowsRead(int n, int& first, int& end) const {
        first = std::max(clip.y0, y0 - n);
        end = std::min(clip.y1, y1 + n);
    }
    void CountReads(int n, std::atomic<int>* counts) const {
        int first = 0, end = 0;
        RowsRead(n, first, end);
        for (int r = first / kTile; r <= (end - 1) / kTile; ++r)
            counts[x0 / kTile + r * source->columns].fetch_add(1, std::memory_order_relaxed);
    }
    void ReleaseReads(int n) const {
        if (!readers) return;
        int first = 0, end = 0;
        RowsRead(n, first, end);
        const int c = x0 / kTile;
        for (int r = first / kTile; r <= (end - 1) / kTile; ++r)
            if (readers[c + r * source->columns].fetch_sub(1, std::memory_order_acq_rel) == 1)
                release->SetTileValue(c, r, 0);
    }

    // The block's rows of keep into the destination, for a block with nothing to blur.
    void KeepBlock(std::vector<PixelOf<Img>>& line) {
        bool ok = true;
        for (int y = y0; y < y1; ++y) {
            ReadRow(*keep, y, x0, x1 - x0, line.data());
            ok &= WriteRow(*destination, y, x0, x1 - x0, line.data());
        }
        failed = !ok;
    }

    void Run() {
        Blur();
        ReleaseReads(weights->n);
        if (changed && !failed) NoteChanges();
    }

    // The bands of marks (counted from the clip's first) that hold the rows the job reads.
    void NearBands(int& first, int& last) const {
        int reach0 = 0, reach1 = 0;
        RowsRead(weights->n, reach0, reach1);
        const int band0 = clip.y0 / kTile;
        first = reach0 / kTile - band0;
        last = (reach1 - 1) / kTile - band0;
    }

    // Whether a column of the block is 0 in every band the job reads: whether it is then kept
    // or blurred to 0 takes the marks of every band.
    bool NeedsEveryBand() const {
        int near0 = 0, near1 = 0;
        NearBands(near0, near1);
        const size_t stride = size_t(clip.x1 - clip.x0);
        // A block lies in one tile column.
        const int bw = std::min(x1 - x0, kTile);
        uint8_t lit[kTile] = {};
        for (int b = near0; b <= near1; ++b) {
            const uint8_t* mark = marks + size_t(b) * stride + size_t(x0 - clip.x0);
            for (int j = 0; j < bw; ++j) lit[j] |= mark[j];
        }
        for (int j = 0; j < bw; ++j)
            if (!(lit[j] & kMarkLit)) return true;
        return false;
    }

    void NoteChanges() const {
        const int c = x0 / kTile;
        for (int r = y0 / kTile; r <= (y1 - 1) / kTile; ++r) {
            const int i = c + r * destination->columns;
            changed[i] = !SameTile(*original, *destination, i);
        }
    }

    void Blur() {
        const int n = weights->n;
        const int bw = x1 - x0;
        const int len = clip.y1 - clip.y0;
        std::vector<PixelOf<Img>> line(static_cast<size_t>(bw)), out(static_cast<size_t>(bw)),
            joined(static_cast<size_t>(bw));
        // Columns whose pixels in the rectangle are all 0 stay as they are.
        std::vector<char> has(static_cast<size_t>(bw), 0);
        bool any = false, all = true;
        // Pixels in reach that are all opaque sum their plain channels alone (see TMacRows).
        bool opaque = std::is_same_v<Img, CImageTile32>;
        int reach0 = 0, reach1 = 0;
        RowsRead(n, reach0, reach1);
        if (marks) {
            const size_t stride = size_t(clip.x1 - clip.x0);
            int near0 = 0, near1 = 0;
            NearBands(near0, near1);
            // Read only where the row jobs are done: every column is lit there, so lit in all.
            const int first = everyBand ? 0 : near0, last = everyBand ? bands - 1 : near1;
            for (int b = first; b <= last; ++b) {
                const uint8_t* mark = marks + size_t(b) * stride + size_t(x0 - clip.x0);
                uint8_t seen = 0;
                for (int j = 0; j < bw; ++j) {
                    has[j] |= char(mark[j] & kMarkLit);
                    seen |= mark[j];
                }
                if (b >= near0 && b <= near1 && (seen & kMarkTranslucent)) opaque = false;
            }
        } else {
            for (int y = clip.y0; y < clip.y1; ++y) {
                ReadRow(*source, y, x0, bw, line.data());
                for (int j = 0; j < bw; ++j) has[j] |= line[j] != 0;
                if constexpr (std::is_same_v<Img, CImageTile32>)
                    opaque = opaque && AllOpaque32(line.data(), bw);
            }
        }
        const int firstPlane = opaque ? 1 : 0;
        for (int j = 0; j < bw; ++j) {
            any |= has[j] != 0;
            all &= has[j] != 0;
        }
        if (!any) {
            if (keep) KeepBlock(line);
            return;
        }
        // A ring of the split rows in reach of the current one.
        const int ring = 2 * n + 1;
        std::vector<Acc> ringStore(static_cast<size_t>(ring) * D::kPlanes * bw),
            accStore(static_cast<size_t>(D::kPlanes) * bw);
        auto ringRow = [&](int y, int p) {
            return ringStore.data() +
                   (static_cast<size_t>((y - clip.y0) % ring) * D::kPlanes + p) * bw;
        };
        const TMacRows& kernels = *g_macRows.Get();
        auto load = [&](int y) {
            ReadRow(*source, y, x0, bw, line.data());
            Acc* planes[4] = {};
            for (int p = 0; p < D::kPlanes; ++p) planes[p] = ringRow(y, p);
            if constexpr (std::is_same_v<Img, CImageTile32>) {
                if (opaque)
                    kernels.splitOpaque32(line.data(), planes + 1, bw);
                else
                    kernels.split32(line.data(), planes, bw);
            } else {
                for (int j = 0; j < bw; ++j) Split<Img>(line[j], planes, size_t(j));
            }
        };
        // A tap whose mirror lies past the edge pairs with zeros, in every plane.
        const std::vector<Acc> zeros(static_cast<size_t>(D::kPlanes) * bw, Acc(0));
        std::vector<const Acc*> above, below;
        std::vector<uint32_t> tapWeights;
        int loaded = reach0;  // rows below this are in the ring
        bool ok = true;
        for (int y = y0; y < y1; ++y) {
            const int last = std::min(clip.y1 - 1, y + n);
            for (; loaded <= last; ++loaded) load(loaded);
            Acc* acc[4] = {};
            for (int p = 0; p < D::kPlanes; ++p) acc[p] = accStore.data() + size_t(p) * bw;
            const int k0 = std::max(-n, clip.y0 - y), k1 = std::min(n, clip.y1 - 1 - y);
            // Taps with their mirror in range pair; those past the other edge go alone.
            const int both = std::min(-k0, k1);
            if constexpr (std::is_same_v<Acc, uint32_t>) {
                // Plane p of a ring row lies p * bw entries past plane 0.
                above.clear();
                below.clear();
                tapWeights.clear();
                auto add = [&](const Acc* a, const Acc* b, uint32_t w) {
                    if (w == 0) return;
                    above.push_back(a);
                    below.push_back(b);
                    tapWeights.push_back(w);
                };
                for (int k = 1; k <= both; ++k)
                    add(ringRow(y + k, 0), ringRow(y - k, 0), weights->w[k]);
                for (int k = k0; k < -both; ++k)
                    add(ringRow(y + k, 0), zeros.data(), weights->w[-k]);
                for (int k = both + 1; k <= k1; ++k)
                    add(ringRow(y + k, 0), zeros.data(), weights->w[k]);
                const int count = int(tapWeights.size());
                for (int i = 0; i < count; ++i) {
                    above[i] += size_t(firstPlane) * bw;
                    below[i] += size_t(firstPlane) * bw;
                }
                for (int p = firstPlane; p < D::kPlanes; ++p) {
                    kernels.taps(acc[p], ringRow(y, 0) + size_t(p) * bw, weights->w[0],
                                 above.data(), below.data(), tapWeights.data(), count, bw);
                    for (int i = 0; i < count; ++i) {
                        above[i] += bw;
                        below[i] += bw;
                    }
                }
            } else {
                for (int p = 0; p < D::kPlanes; ++p) std::fill_n(acc[p], bw, Acc(0));
                for (int p = 0; p < D::kPlanes; ++p)
                    MacRowPlain(acc[p], ringRow(y, p), Acc(weights->w[0]), bw);
                for (int k = 1; k <= both; ++k) {
                    const Acc wk = weights->w[k];
                    if (wk == 0) continue;
                    for (int p = 0; p < D::kPlanes; ++p)
                        MacPairPlain(acc[p], ringRow(y + k, p), ringRow(y - k, p), wk, bw);
                }
                for (int k = k0; k < -both; ++k) {
                    const Acc wk = weights->w[-k];
                    if (wk == 0) continue;
                    for (int p = 0; p < D::kPlanes; ++p)
                        MacRowPlain(acc[p], ringRow(y + k, p), wk, bw);
                }
                for (int k = both + 1; k <= k1; ++k) {
                    const Acc wk = weights->w[k];
                    if (wk == 0) continue;
                    for (int p = 0; p < D::kPlanes; ++p)
                        MacRowPlain(acc[p], ringRow(y + k, p), wk, bw);
                }
            }
            const Acc wsum = weights->InRange(y - clip.y0, len);
            if (!all) ReadRow(keep ? *keep : *destination, y, x0, bw, out.data());
            if constexpr (std::is_same_v<Img, CImageTile32>) {
                const uint32_t* sums[4] = {acc[0], acc[1], acc[2], acc[3]};
                if (opaque) {
                    kernels.joinOpaque32(sums + 1, wsum, out.data(), bw);
                } else if (all) {
                    kernels.join32(sums, wsum, out.data(), bw);
                } else {
                    kernels.join32(sums, wsum, joined.data(), bw);
                    for (int j = 0; j < bw; ++j)
                        if (has[j]) out[j] = joined[j];
                }
            } else if constexpr (std::is_same_v<Img, CImageTile8>) {
                CShortDivider divider;
                divider.Set(uint32_t(wsum));
                if (all) {
                    kernels.divide8(acc[0], out.data(), bw, divider.mult, divider.shift);
                } else {
                    kernels.divide8(acc[0], joined.data(), bw, divider.mult, divider.shift);
                    for (int j = 0; j < bw; ++j)
                        if (has[j]) out[j] = joined[j];
                }
            } else if constexpr (D::kPlanes == 1) {
                CExactDivider divider;
                divider.Set(wsum);
                for (int j = 0; j < bw; ++j)
                    if (has[j]) out[j] = JoinPlain<Img>(acc[0][j], divider);
            } else {
                for (int j = 0; j < bw; ++j)
                    if (has[j])
                        out[j] = Join<Img, Acc>(acc[0][j], wsum, acc[1][j], acc[2][j], acc[3][j]);
            }
            ok &= WriteRow(*destination, y, x0, bw, out.data());
        }
        failed = !ok;
    }
};

// --- Box passes ----------------------------------------------------------------------------------

// Window sums of a box pass: count, alpha (or value) and three weighted channels.
template <class Img, class S>
struct TBoxSums {
    S count = 0, a = 0, r = 0, g = 0, b = 0;
    void Add(PixelOf<Img> p) {
        ++count;
        Change<true>(p);
    }
    void Remove(PixelOf<Img> p) {
        --count;
        Change<false>(p);
    }
    template <bool kAdd>
    void Change(PixelOf<Img> p) {
        S v[4];
        S* planes[4] = {v, v + 1, v + 2, v + 3};
        Split<Img, S>(p, planes, 0);
        if constexpr (TDepth<Img>::kPlanes == 1) {
            a = kAdd ? a + v[0] : a - v[0];
        } else {
            a = kAdd ? a + v[0] : a - v[0];
            r = kAdd ? r + v[1] : r - v[1];
            g = kAdd ? g + v[2] : g - v[2];
            b = kAdd ? b + v[3] : b - v[3];
        }
    }
    // Alpha is the plain mean, colour the alpha-weighted mean; plain values the mean.
    PixelOf<Img> Mean() const {
        if constexpr (TDepth<Img>::kPlanes == 1)
            return Join<Img, S>(a, count, 0, 0, 0);
        else
            return Join<Img, S>(a, count, r, g, b);
    }
};

// One box blur of radius r along a line: out[i] for i in a .. b - 1 from in[a .. b - 1].
template <class Img, class S>
void BoxLine(const PixelOf<Img>* in, PixelOf<Img>* out, int a, int b, int64_t r) {
    TBoxSums<Img, S> sums;
    const int64_t first = std::min<int64_t>(b - 1, a + r);
    for (int64_t e = a; e <= first; ++e) sums.Add(in[e]);
    for (int i = a; i < b; ++i) {
        out[i] = sums.Mean();
        const int64_t e = i + r + 1;
        if (e < b) sums.Add(in[e]);
        const int64_t l = i - r;
        if (l >= a) sums.Remove(in[l]);
    }
}

// Whether the sums of a window of 2r + 1 pixels fit 32 bits at this depth.
template <class Img>
bool Fits32(int64_t r) {
    const uint64_t most =
        TDepth<Img>::kPlanes == 1 ? kChannelMask<Img> : kChannelMask<Img> * kChannelMask<Img>;
    return uint64_t(2 * r + 1) * most < (uint64_t(1) << 32);
}

template <class Img>
void BoxLineAny(const PixelOf<Img>* in, PixelOf<Img>* out, int a, int b, int64_t r) {
    if (Fits32<Img>(r))
        BoxLine<Img, uint32_t>(in, out, a, b, r);
    else
        BoxLine<Img, uint64_t>(in, out, a, b, r);
}

// Box passes along the rows of one band: `passes` times (1 or 3), alternating between the two
// images as in the public passes.
template <class Img>
struct TBoxRowsJob {
    const Img* once = nullptr;  // the single pass reads this source and leaves it alone
    Img* source = nullptr;
    Img* destination = nullptr;
    TClip clip;
    int r = 0;
    int passes = 3;
    int y0 = 0, y1 = 0;
    // A single pass with this set notes, at column clip.x0 of the band's marks, which columns of
    // the destination hold a pixel that is not 0 in the band's rows once it is done.
    uint8_t* marks = nullptr;
    bool failed = false;

    void Run() {
        const Img& src = once ? *once : *source;
        const int lo = static_cast<int>(std::max<int64_t>(int64_t(clip.x0) - r, 0));
        const int hi = static_cast<int>(std::min<int64_t>(int64_t(clip.x1) + r, src.width - 1));
        const int len = hi - lo + 1;
        const int a = clip.x0 - lo, b = clip.x1 - lo;
        std::vector<PixelOf<Img>> s(static_cast<size_t>(len)), d(static_cast<size_t>(len));
        TColumnMarks<Img> written(marks ? b - a : 0);
        bool ok = true;
        for (int y = y0; y < y1; ++y) {
            ReadRow(src, y, lo, len, s.data());
            // A single pass writes only what it computes; three read back what the first wrote
            // or, when it was skipped, what the destination held.
            if (passes > 1) ReadRow(*destination, y, lo, len, d.data());
            bool wroteS = false, wroteD = false;
            for (int p = 0; p < passes; ++p) {
                const bool toD = (p & 1) == 0;
                const PixelOf<Img>* in = toD ? s.data() : d.data();
                if (!AnyNonZero(in, len)) continue;
                BoxLineAny<Img>(in, toD ? d.data() : s.data(), a, b, r);
                (toD ? wroteD : wroteS) = true;
            }
            if (wroteS) ok &= WriteRow(*source, y, clip.x0, b - a, s.data() + a);
            if (wroteD) ok &= WriteRow(*destination, y, clip.x0, b - a, d.data() + a);
            if (marks) {
                // A line left as it was keeps what an earlier pass wrote there.
                if (!wroteD) ReadRow(*destination, y, clip.x0, b - a, d.data() + a);
                written.Add(d.data() + a);
            }
        }
        if (marks) written.Note(marks);
        failed = !ok;
    }
};

// One box pass down the columns x0 .. x1 - 1 of one tile column at rows y0 .. y1 - 1 of the clip,
// from one image into another. Which columns are all 0 in reach of the clip comes from marks
// (bands rows of clip width, see TBoxRowsJob) when they are given, as when nothing outside the
// clip's rows is lit; otherwise from the column itself.
template <class Img, class S>
bool BoxColumnPass(const Img& from, Img& to, const TClip& clip, int x0, int x1, int y0, int y1,
                   int64_t r, const uint8_t* marks, int bands) {
    const int bw = x1 - x0;
    std::vector<PixelOf<Img>> line(static_cast<size_t>(bw)), out(static_cast<size_t>(bw));
    std::vector<char> has(static_cast<size_t>(bw), 0);
    if (marks) {
        const size_t stride = size_t(clip.x1 - clip.x0);
        for (int b = 0; b < bands; ++b) {
            const uint8_t* mark = marks + size_t(b) * stride + size_t(x0 - clip.x0);
            for (int j = 0; j < bw; ++j) has[j] |= char(mark[j]);
        }
    } else {
        const int lo = static_cast<int>(std::max<int64_t>(clip.y0 - r, 0));
        const int hi = static_cast<int>(std::min<int64_t>(int64_t(clip.y1) + r, from.height - 1));
        for (int y = lo; y <= hi; ++y) {
            ReadRow(from, y, x0, bw, line.data());
            for (int j = 0; j < bw; ++j) has[j] |= line[j] != 0;
        }
    }
    bool any = false, all = true;
    for (int j = 0; j < bw; ++j) {
        any |= has[j] != 0;
        all &= has[j] != 0;
    }
    if (!any) return true;
    std::vector<TBoxSums<Img, S>> sums(static_cast<size_t>(bw));
    auto change = [&](int y, bool add) {
        ReadRow(from, y, x0, bw, line.data());
        if (add)
            for (int j = 0; j < bw; ++j) sums[j].Add(line[j]);
        else
            for (int j = 0; j < bw; ++j) sums[j].Remove(line[j]);
    };
    // The window of row y0: the rows of the clip within r of it.
    const int64_t first = std::max<int64_t>(clip.y0, y0 - r);
    const int64_t last = std::min<int64_t>(clip.y1 - 1, y0 + r);
    for (int64_t y = first; y <= last; ++y) change(static_cast<int>(y), true);
    bool ok = true;
    for (int y = y0; y < y1; ++y) {
        if (!all) ReadRow(to, y, x0, bw, out.data());
        for (int j = 0; j < bw; ++j)
            if (has[j]) out[j] = sums[j].Mean();
        ok &= WriteRow(to, y, x0, bw, out.data());
        if (y + r + 1 < clip.y1) change(static_cast<int>(y + r + 1), true);
        if (y - r >= clip.y0) change(static_cast<int>(y - r), false);
    }
    return ok;
}

// Marks as BoxColumnPass takes them.
template <class Img>
struct TBoxColumnsJob : TColumnBlock {
    const Img* once = nullptr;
    Img* source = nullptr;
    Img* destination = nullptr;
    int r = 0;
    int passes = 3;
    bool failed = false;

    void Run() {
        for (int p = 0; p < passes; ++p) {
            const Img& from = p == 0 && once ? *once : ((p & 1) == 0 ? *source : *destination);
            Img& to = (p & 1) == 0 ? *destination : *source;
            const bool ok =
                Fits32<Img>(r)
                    ? BoxColumnPass<Img, uint32_t>(from, to, clip, x0, x1, y0, y1, r, marks, bands)
                    : BoxColumnPass<Img, uint64_t>(from, to, clip, x0, x1, y0, y1, r, marks, bands);
            failed |= !ok;
        }
    }
};

// --- Mask mix ------------------------------------------------------------------------------------

// One channel of the depth by the filters' shared rule: bytes at 8 bits, words at 16.
template <class Img>
inline uint32_t Mix(uint32_t p, uint32_t q, uint32_t m) {
    return MixAtDepth<TDepth<Img>::kShift>(p, q, m);
}

template <class Img>
PixelOf<Img> MixPixel(PixelOf<Img> t, PixelOf<Img> b, uint32_t m) {
    using P = PixelOf<Img>;
    if constexpr (TDepth<Img>::kPlanes == 1) {
        return P(Mix<Img>(t, b, m));
    } else {
        constexpr int s = TDepth<Img>::kShift;
        constexpr uint64_t mask = kChannelMask<Img>;
        const uint64_t ta = uint64_t(t) >> (3 * s), ba = uint64_t(b) >> (3 * s);
        uint64_t out = uint64_t(Mix<Img>(uint32_t(ta), uint32_t(ba), m)) << (3 * s);
        for (int k = 0; k < 3; ++k) {
            const int shift = k * s;
            const uint64_t tc = (uint64_t(t) >> shift) & mask, bc = (uint64_t(b) >> shift) & mask;
            const uint64_t c =
                ta == 0 ? bc : (tc == bc ? tc : Mix<Img>(uint32_t(tc), uint32_t(bc), m));
            out |= c << shift;
        }
        return P(out);
    }
}

template <class Img>
struct TMixJob {
    const CImageFilter* ctx = nullptr;
    const Img* target = nullptr;
    const Img* blurred = nullptr;
    Img* out = nullptr;  // may be blurred: each row is read before it is written
    TClip clip;
    int y0 = 0, y1 = 0;
    bool failed = false;

    void Run() {
        const int len = clip.x1 - clip.x0;
        std::vector<PixelOf<Img>> t(static_cast<size_t>(len)), b(static_cast<size_t>(len)),
            o(static_cast<size_t>(len));
        std::vector<uint8_t> m(static_cast<size_t>(len));
        bool ok = true;
        for (int y = y0; y < y1; ++y) {
            // Mask pixel (x + offsetX, y + offsetY); far offsets only read outside it.
            const int64_t my = int64_t(y) + ctx->offsetY, mx = int64_t(clip.x0) + ctx->offsetX;
            if (my < 0 || my >= ctx->mask->height || mx >= ctx->mask->width || mx + len <= 0)
                std::fill(m.begin(), m.end(), uint8_t(0));
            else
                ReadRow(*ctx->mask, int(my), int(mx), len, m.data());
            ReadRow(*target, y, clip.x0, len, t.data());
            ReadRow(*blurred, y, clip.x0, len, b.data());
            for (int i = 0; i < len; ++i) {
                const uint32_t mv = m[i];
                o[i] = mv == 0 ? t[i] : (mv == 255 ? b[i] : MixPixel<Img>(t[i], b[i], mv));
            }
            ok &= WriteRow(*out, y, clip.x0, len, o.data());
        }
        failed = !ok;
    }
};

// Rows of blurred over the clip into out, for a mix without a mask.
template <class Img>
bool CopyClip(const TClip& clip, Img& out, const Img& blurred) {
    const int len = clip.x1 - clip.x0;
    std::vector<PixelOf<Img>> row(static_cast<size_t>(len));
    bool ok = true;
    for (int y = clip.y0; y < clip.y1; ++y) {
        ReadRow(blurred, y, clip.x0, len, row.data());
        ok &= WriteRow(out, y, clip.x0, len, row.data());
    }
    return ok;
}

template <class Img>
bool MixMasked(const CImageFilter& ctx, Img& out, const Img& target, const Img& blurred) {
    if (target.width != blurred.width || target.height != blurred.height ||
        out.width != target.width || out.height != target.height)
        return false;
    const TClip clip = ClipOf(ctx.rect, target.width, target.height);
    if (clip.Empty()) return true;
    if (!ctx.mask) return CopyClip(clip, out, blurred);
    auto jobs = BandJobs<TMixJob<Img>>(clip, true, [&](int a, int b) {
        TMixJob<Img> job;
        job.ctx = &ctx;
        job.target = &target;
        job.blurred = &blurred;
        job.out = &out;
        job.clip = clip;
        job.y0 = a;
        job.y1 = b;
        return job;
    });
    return RunJobs(jobs, true);
}

// --- Whole blurs ---------------------------------------------------------------------------------

// The tiles a clip meets, grown by `reach` pixels: first and last columns and rows.
struct TCellRange {
    int c0 = 0, c1 = -1, r0 = 0, r1 = -1;
};

template <class Img>
TCellRange CellsOf(const Img& img, const TClip& clip, int64_t reach) {
    TCellRange cells;
    cells.c0 = int(std::max<int64_t>(clip.x0 - reach, 0) / kTile);
    cells.c1 = int(std::min<int64_t>(clip.x1 + reach, img.width - 1) / kTile);
    cells.r0 = int(std::max<int64_t>(clip.y0 - reach, 0) / kTile);
    cells.r1 = int(std::min<int64_t>(clip.y1 + reach, img.height - 1) / kTile);
    return cells;
}

// Calls cell(c, row) for every tile of cells on the pool, a tile an index; its workers linger,
// so a pass that follows finds them running.
template <class Cell>
void ForEachCell(const TCellRange& cells, Cell& cell) {
    if (cells.c1 < cells.c0 || cells.r1 < cells.r0) return;
    struct TRun {
        Cell* cell;
        TCellRange cells;
    } run{&cell, cells};
    const int64_t columns = cells.c1 - cells.c0 + 1;
    RunIndexQueuePass(
        [](void* context, int64_t k) {
            auto* r = static_cast<TRun*>(context);
            const int64_t columns = r->cells.c1 - r->cells.c0 + 1;
            (*r->cell)(r->cells.c0 + int(k % columns), r->cells.r0 + int(k / columns));
        },
        &run, columns * (cells.r1 - cells.r0 + 1), 0);
}

// The finished result into the image: tiles are exchanged, not copied, so this cannot fail. The
// tiles go to the pool, whose workers still linger after the last pass: comparing a large
// layer's tiles on one thread would keep the others waiting at the end (a layer blurred again
// comes out much as it was, and every tile is then compared to its end).
// With changed (one flag a tile, from the jobs that wrote the result), the tiles are not compared
// again, and the exchanges, a few pointers each, stay on this thread.
template <class Img>
void Commit(Img& image, Img& result, const TCellRange& cells, const uint8_t* changed = nullptr) {
    auto exchange = [&](int c, int row) {
        const int i = c + row * image.columns;
        if (changed ? !changed[i] : SameTile(image, result, i)) return;
        std::swap(image.tiles[i], result.tiles[i]);
        std::swap(image.fills[i], result.fills[i]);
        image.TouchTile(i);
    };
    if (!changed) {
        ForEachCell(cells, exchange);
        return;
    }
    for (int row = cells.r0; row <= cells.r1; ++row)
        for (int c = cells.c0; c <= cells.c1; ++c) exchange(c, row);
}

// A copy of image's tiles over cells into copy (image's size, the other tiles empty), but for
// the tiles wholly inside `rewritten` when given, which the caller writes whole. The cells go to
// the pool, each call making and filling a tile of its own: done on one thread, the copy of a
// large layer would hold every other thread up before the first pass.
template <class Img>
bool CopyCells(const Img& image, Img& copy, const TCellRange& cells,
               const TClip* rewritten = nullptr) {
    if (!copy.Resize(image.width, image.height)) return false;
    auto skipped = [&](int c, int row) {
        return rewritten && c * kTile >= rewritten->x0 && (c + 1) * kTile <= rewritten->x1 &&
               row * kTile >= rewritten->y0 && (row + 1) * kTile <= rewritten->y1;
    };
    // Nothing to copy (a clip of whole tiles): waking the pool for it would only delay the pass.
    if (skipped(cells.c0, cells.r0) && skipped(cells.c1, cells.r1)) return true;
    std::atomic<bool> failed{false};
    auto copyTile = [&](int c, int row) {
        if (skipped(c, row)) return;
        if (!copy.CopyTile(c, row, image)) failed.store(true, std::memory_order_relaxed);
    };
    ForEachCell(cells, copyTile);
    return !failed.load(std::memory_order_relaxed);
}

bool ReportPass(TProgressFunc progress, bool threaded, int done, int total) {
    if (threaded) return ReportProgressCount(progress, done, total);
    return ReportProgressPercent(progress, 100.0 * done / total);
}

// With marks (clip width bytes per band, zeroed), the destination is all 0 and the rows go in
// strips of tiles across a band, noting what they write for the column pass; otherwise whole
// rows of a band.
template <class Img>
std::vector<TGaussRowsJob<Img>> GaussRowJobs(const TClip& clip, Img& destination, const Img& source,
                                             const TWeights& weights, uint8_t* marks) {
    const size_t stride = size_t(clip.Width());
    auto make = [&](int x0, int x1, int y0, int y1) {
        TGaussRowsJob<Img> job;
        job.source = &source;
        job.destination = &destination;
        job.weights = &weights;
        job.clip = clip;
        job.x0 = x0;
        job.x1 = x1;
        job.y0 = y0;
        job.y1 = y1;
        if (marks) job.marks = marks + size_t(y0 / kTile - clip.y0 / kTile) * stride;
        return job;
    };
    // Two tiles a strip fill one chunk of sums, and the pixels read past its sides for the taps
    // stay a small part of what it reads.
    const int across = 2 + 2 * weights.n / kTile;
    return marks ? CellJobs<TGaussRowsJob<Img>>(clip, across, 1, make)
                 : BandJobs<TGaussRowsJob<Img>>(
                       clip, true, [&](int a, int b) { return make(clip.x0, clip.x1, a, b); });
}

template <class Img>
bool GaussRowsImpl(const CImageFilter& ctx, Img& destination, const Img& source,
                   const TWeights& weights, bool parallel) {
    const TClip clip = ClipOf(ctx.rect, source.width, source.height);
    if (clip.Empty()) return true;
    auto jobs = GaussRowJobs(clip, destination, source, weights, nullptr);
    return RunJobs(jobs, parallel);
}

// The jobs of a column pass and the counts of the readers of each source tile they free by.
template <class Img>
struct TGaussColumnPass {
    std::vector<TGaussColumnsJob<Img>> jobs;
    std::unique_ptr<std::atomic<int>[]> readers;
};

// With the marks of the row pass that wrote the source, a job sweeps one block of tiles down a
// column, starting with the rows above it in reach; without, a whole tile column, as it must
// read all of it to learn which columns are 0.
// With `consumed`, the source's tiles are freed as the jobs finish reading them (marks needed,
// as without them every job reads its whole column); the source is then not to be read again.
// With changed, each job notes which of its tiles of the destination differ from keep's.
template <class Img>
void GaussColumnJobs(TGaussColumnPass<Img>& pass, const TClip& clip, Img& destination,
                     const Img& source, const TWeights& weights, const uint8_t* marks,
                     const Img* keep, Img* consumed, uint8_t* changed) {
    auto make = [&](int x0, int x1, int y0, int y1) {
        TGaussColumnsJob<Img> job;
        job.source = &source;
        job.destination = &destination;
        job.keep = keep;
        job.weights = &weights;
        job.original = keep;
        job.changed = keep ? changed : nullptr;
        job.Place(clip, x0, x1, y0, y1, marks);
        return job;
    };
    // Blocks tall enough that the rows loaded above each are not most of its work.
    const int down = 1 + 2 * weights.n / kTile;
    pass.jobs = marks ? CellJobs<TGaussColumnsJob<Img>>(clip, 1, down, make)
                      : BandJobs<TGaussColumnsJob<Img>>(clip, false, [&](int a, int b) {
                            return make(a, b, clip.y0, clip.y1);
                        });
    if (consumed && marks && &source == consumed) {
        const size_t tiles = size_t(source.columns) * size_t(source.rows);
        pass.readers.reset(new (std::nothrow) std::atomic<int>[tiles]);
        // Without the counts the tiles go with their image, as they always may.
        if (pass.readers) {
            for (size_t i = 0; i < tiles; ++i) pass.readers[i].store(0, std::memory_order_relaxed);
            for (const auto& job : pass.jobs) job.CountReads(weights.n, pass.readers.get());
            for (auto& job : pass.jobs) {
                job.release = consumed;
                job.readers = pass.readers.get();
            }
        }
    }
}

template <class Img>
bool GaussColumnsImpl(const CImageFilter& ctx, Img& destination, const Img& source,
                      const TWeights& weights, bool parallel) {
    const TClip clip = ClipOf(ctx.rect, source.width, source.height);
    if (clip.Empty()) return true;
    TGaussColumnPass<Img> pass;
    GaussColumnJobs<Img>(pass, clip, destination, source, weights, nullptr, nullptr, nullptr,
                         nullptr);
    return RunJobs(pass.jobs, parallel);
}

// Pauses a thread that waits for other threads' jobs, briefly.
inline void WaitPause(int step) {
    if (step < 256)
        CpuRelax();
    else
        std::this_thread::yield();
}

// The two passes of a direct blur in one run of the pool, a column job starting once the row jobs
// of the bands it reads are done: no thread waits for the last row job of the layer, nor leaves
// the pool between the passes to be woken again (on a busy machine that can come milliseconds
// late). Jobs go in the order of the bands, each column job `lag` bands of row jobs after the
// last it reads, so its rows were handed out well before it. A column job whose rows are not done
// when its turn comes, or with a column 0 in all its bands (it then needs the marks of every
// band), is put off to the end of the run, after every row job. The first pass's report comes
// from the calling thread once every row job is done; a stop there, or a row job that failed,
// leaves the column jobs not yet started undone. False when a job failed or the report asked to
// stop.
template <class Img>
bool RunRowsThenColumns(std::vector<TGaussRowsJob<Img>>& rows,
                        std::vector<TGaussColumnsJob<Img>>& columns, const TClip& clip,
                        TProgressFunc progress) {
    constexpr int kLag = 2;
    constexpr uint8_t kRan = 1, kPutOff = 2;
    const int band0 = clip.y0 / kTile;
    const size_t r = rows.size(), c = columns.size();
    // Row jobs left in each band.
    std::unique_ptr<std::atomic<int>[]> left(new (std::nothrow) std::atomic<int>[BandsOf(clip)]);
    std::vector<int32_t> order;
    order.reserve(r + c);
    if (!left) return false;
    for (int b = 0; b < BandsOf(clip); ++b) left[b].store(0, std::memory_order_relaxed);
    for (const auto& job : rows)
        left[job.y0 / kTile - band0].fetch_add(1, std::memory_order_relaxed);
    // Both lists run band after band: merged, a column job follows the row jobs of its last band
    // read plus the lag.
    for (size_t i = 0, j = 0; i < r || j < c;) {
        int near0 = 0, near1 = 0;
        if (j < c) columns[j].NearBands(near0, near1);
        if (j == c || (i < r && rows[i].y0 / kTile - band0 <= near1 + kLag))
            order.push_back(int32_t(i++));
        else
            order.push_back(int32_t(r + j++));
    }
    struct TRun {
        std::vector<TGaussRowsJob<Img>>* rows = nullptr;
        std::vector<TGaussColumnsJob<Img>>* columns = nullptr;
        const std::vector<int32_t>* order = nullptr;
        std::atomic<int>* left = nullptr;
        // Per column job: 0 until its place in the order is reached and passed, then kRan or
        // kPutOff.
        std::atomic<uint8_t>* state = nullptr;
        TProgressFunc progress = nullptr;
        std::thread::id caller = std::this_thread::get_id();
        std::atomic<size_t> rowsDone{0};
        std::atomic<bool> rowsFailed{false}, stopped{false};
        bool reported = false;  // the calling thread's alone
        // The first pass's report, on the calling thread.
        void ReportRows() {
            reported = true;
            if (!ReportPass(progress, false, 1, 2)) stopped.store(true, std::memory_order_relaxed);
        }
        bool Halted() const {
            return rowsFailed.load(std::memory_order_relaxed) ||
                   stopped.load(std::memory_order_relaxed);
        }
        void Run(int64_t k) {
            const size_t r = rows->size(), c = columns->size();
            // Only the calling thread reads or writes `reported`: test the thread first.
            if (std::this_thread::get_id() == caller && !reported &&
                rowsDone.load(std::memory_order_acquire) == r &&
                !rowsFailed.load(std::memory_order_relaxed))
                ReportRows();
            if (size_t(k) < r + c) {
                const size_t i = size_t((*order)[size_t(k)]);
                if (i < r) {
                    TGaussRowsJob<Img>& job = (*rows)[i];
                    job.Run();
                    if (job.failed) rowsFailed.store(true, std::memory_order_relaxed);
                    // Release: the column jobs read what the row job wrote once they see the
                    // counts.
                    left[job.y0 / kTile - job.clip.y0 / kTile].fetch_sub(1,
                                                                         std::memory_order_release);
                    rowsDone.fetch_add(1, std::memory_order_release);
                    return;
                }
                // A job whose rows are not done yet (their thread may have lost its processor)
                // is put off rather than waited for: the jobs after it are ready.
                const size_t j = i - r;
                TGaussColumnsJob<Img>& job = (*columns)[j];
                if (Halted()) return;
                if (!RowsReady(job, false) || job.NeedsEveryBand()) {
                    state[j].store(kPutOff, std::memory_order_release);
                    return;
                }
                job.everyBand = false;
                job.Run();
                state[j].store(kRan, std::memory_order_release);
                return;
            }
            // Past the jobs in order: the column jobs put off.
            const size_t j = size_t(k) - r - c;
            for (int step = 0; state[j].load(std::memory_order_acquire) == 0; ++step) {
                if (Halted()) return;
                WaitPause(step);
            }
            if (state[j].load(std::memory_order_relaxed) != kPutOff) return;
            TGaussColumnsJob<Img>& job = (*columns)[j];
            for (int step = 0; !RowsReady(job, false); ++step) {
                if (Halted()) return;
                WaitPause(step);
            }
            job.everyBand = job.NeedsEveryBand();
            for (int step = 0; job.everyBand && !RowsReady(job, true); ++step) {
                if (Halted()) return;
                WaitPause(step);
            }
            if (!Halted()) job.Run();
        }
        // Whether the row jobs of the bands the job reads are done, or (everyBand) all of them.
        bool RowsReady(const TGaussColumnsJob<Img>& job, bool everyBand) const {
            if (everyBand) return rowsDone.load(std::memory_order_acquire) == rows->size();
            int near0 = 0, near1 = 0;
            job.NearBands(near0, near1);
            for (int b = near0; b <= near1; ++b)
                if (left[b].load(std::memory_order_acquire) > 0) return false;
            return true;
        }
    } run;
    run.rows = &rows;
    run.columns = &columns;
    run.order = &order;
    run.left = left.get();
    std::unique_ptr<std::atomic<uint8_t>[]> state(new (std::nothrow) std::atomic<uint8_t>[c]);
    if (!state) return false;
    for (size_t j = 0; j < c; ++j) state[j].store(0, std::memory_order_relaxed);
    run.state = state.get();
    run.progress = progress;
    RunIndexQueuePass([](void* context, int64_t k) { static_cast<TRun*>(context)->Run(k); }, &run,
                      int64_t(r + 2 * c), 0);
    if (run.rowsFailed.load(std::memory_order_relaxed)) return false;
    if (!run.reported) run.ReportRows();
    if (run.stopped.load(std::memory_order_relaxed)) return false;
    for (const auto& job : columns)
        if (job.failed) return false;
    return true;
}

// Box passes: rows (columns) of the clip, `passes` per line, source `once` for a single pass.
// With marks (clip width bytes per band), a single row pass notes what it leaves in the
// destination (zero them first), and a column pass reads what the row pass before it noted of
// its source, which must hold nothing but 0 outside the clip's rows; its jobs then sweep blocks
// of tiles rather than whole tile columns.
template <class Img>
bool BoxImpl(const CImageFilter& ctx, Img& destination, Img* source, const Img* once, int r,
             int passes, bool rows, bool parallel, uint8_t* marks = nullptr) {
    const Img& src = once ? *once : *source;
    if (&src == &destination || src.width != destination.width || src.height != destination.height)
        return false;
    const TClip clip = ClipOf(ctx.rect, src.width, src.height);
    if (clip.Empty() || r < 0) return true;
    // Past the longer side a window already holds the whole line.
    r = std::min(r, std::max(src.width, src.height));
    if (rows) {
        const size_t stride = size_t(clip.Width());
        auto jobs = BandJobs<TBoxRowsJob<Img>>(clip, true, [&](int a, int b) {
            TBoxRowsJob<Img> job;
            job.once = once;
            job.source = source;
            job.destination = &destination;
            job.clip = clip;
            job.r = r;
            job.passes = passes;
            job.y0 = a;
            job.y1 = b;
            if (marks) job.marks = marks + size_t(a / kTile - clip.y0 / kTile) * stride;
            return job;
        });
        return RunJobs(jobs, parallel);
    }
    auto make = [&](int x0, int x1, int y0, int y1) {
        TBoxColumnsJob<Img> job;
        job.once = once;
        job.source = source;
        job.destination = &destination;
        job.r = r;
        job.passes = passes;
        job.Place(clip, x0, x1, y0, y1, marks);
        return job;
    };
    // A block starts by summing the 2r + 1 rows around its first: blocks tall enough that this
    // stays a small part of their work.
    const int down = 1 + static_cast<int>(std::min<int64_t>(4 * int64_t(r) / kTile, 1 << 16));
    auto jobs = marks ? CellJobs<TBoxColumnsJob<Img>>(clip, 1, down, make)
                      : BandJobs<TBoxColumnsJob<Img>>(clip, false, [&](int a, int b) {
                            return make(a, b, clip.y0, clip.y1);
                        });
    return RunJobs(jobs, parallel);
}

// Refuses what cannot be a radius; true in `none` when there is nothing to do.
bool CheckRadius(double radius, bool& none) {
    none = false;
    if (std::isnan(radius) || std::isinf(radius)) return false;
    none = !(radius > 0);
    return true;
}

template <class Img>
bool BlurImpl(const CImageFilter& ctx, Img& image, double radius, bool direct) {
    bool none = false;
    if (!CheckRadius(radius, none)) return false;
    const TClip clip = ClipOf(ctx.rect, image.width, image.height);
    if (none || clip.Empty()) return true;
    const int box = radius >= double(INT_MAX) ? INT_MAX : static_cast<int>(radius);
    direct = direct || box <= kGaussDirectMaxRadius;
    TWeights weights;
    if (direct && !weights.Make(radius)) return false;
    const int reach = direct ? 0 : std::min(box, std::max(image.width, image.height));
    const bool threaded = IsMultiThreaded();
    const TCellRange cells = CellsOf(image, clip, 0);

    // The result is built in `result`, a copy of the image's tiles in reach; the image is only
    // read until it is complete.
    Img result, work, output;
    // Nothing watches the counters of these: column jobs side by side would otherwise count on
    // the same cache lines at every row.
    result.noCount = work.noCount = output.noCount = true;
    const bool masked = ctx.mask != nullptr;
    // The direct blur's column pass writes every pixel of the clip into the result (those it
    // leaves come from the image), so the tiles inside the clip need no copy: the copy of a
    // large layer is memory traffic that eight threads share.
    const bool rewrites = direct && !masked;
    if (!CopyCells(image, result, CellsOf(image, clip, reach), rewrites ? &clip : nullptr))
        return false;
    if (!work.Resize(image.width, image.height)) return false;
    if (masked && !output.Resize(image.width, image.height)) return false;
    // A stop asked for at a pass's report ends the blur there: the image is written only by the
    // commit at the end, so it is left as it was.
    TProgressFunc progress = ctx.progress;
    std::vector<uint8_t> changed;
    if (direct) {
        std::vector<uint8_t> marks(size_t(BandsOf(clip)) * size_t(clip.Width()), 0);
        // The column jobs finish every tile of the clip in the result and compare it with the
        // image's as they go.
        if (rewrites) changed.assign(size_t(image.columns) * size_t(image.rows), 0);
        auto rows = GaussRowJobs(clip, work, image, weights, marks.data());
        TGaussColumnPass<Img> columns;
        GaussColumnJobs(columns, clip, masked ? output : result, work, weights, marks.data(),
                        rewrites ? &image : nullptr, &work, rewrites ? changed.data() : nullptr);
        if (!RunRowsThenColumns(rows, columns.jobs, clip, progress) ||
            !ReportPass(progress, false, 2, 2))
            return false;
        if (masked && !MixMasked(ctx, result, image, output)) return false;
    } else if constexpr (TDepth<Img>::kPlanes == 4) {
        if (!BoxImpl<Img>(ctx, work, &result, nullptr, box, 3, true, true) ||
            !ReportPass(progress, threaded, 1, 2))
            return false;
        if (!BoxImpl<Img>(ctx, result, &work, nullptr, box, 3, false, true) ||
            !ReportPass(progress, threaded, 2, 2))
            return false;
        if (masked && !MixMasked(ctx, result, image, result)) return false;
    } else {
        Img& d = masked ? output : result;
        // The rows always write `work`, which holds nothing outside the clip's rows.
        std::vector<uint8_t> marks(size_t(BandsOf(clip)) * size_t(clip.Width()));
        for (int p = 0; p < 6; ++p) {
            const bool rows = (p & 1) == 0;
            if (rows) std::fill(marks.begin(), marks.end(), uint8_t(0));
            const bool ok =
                rows ? BoxImpl<Img>(ctx, work, nullptr, p == 0 ? &result : &d, box, 1, true, true,
                                    marks.data())
                     : BoxImpl<Img>(ctx, d, nullptr, &work, box, 1, false, true, marks.data());
            if (!ok || !ReportPass(progress, false, p + 1, 6)) return false;
        }
        if (masked && !MixMasked(ctx, result, image, output)) return false;
    }
    Commit(image, result, cells, changed.empty() ? nullptr : changed.data());
    return true;
}

// Rows of source (any depth that widens to Img) over rect into the same place of destination.
template <class Img, class Src>
bool CopyRowsWidened(const Src& source, Img& destination, const TClip& clip) {
    const int len = clip.x1 - clip.x0;
    std::vector<PixelOf<Src>> in(static_cast<size_t>(len));
    std::vector<PixelOf<Img>> out(static_cast<size_t>(len));
    bool ok = true;
    for (int y = clip.y0; y < clip.y1; ++y) {
        ReadRow(source, y, clip.x0, len, in.data());
        for (int i = 0; i < len; ++i) {
            if constexpr (std::is_same<Src, Img>::value)
                out[i] = in[i];
            else
                out[i] = Pixel32To64(in[i]);
        }
        ok &= WriteRow(destination, y, clip.x0, len, out.data());
    }
    return ok;
}

template <class Src>
bool BlurRectImpl(CImageTile64& destination, int x, int y, const Src& source, const TRect& rect,
                  double radius) {
    bool none = false;
    if (!CheckRadius(radius, none)) return false;
    // Both sides are cut to their images; what is left of rect is blurred and written.
    const TClip src = ClipOf(rect, source.width, source.height);
    if (src.Empty()) return true;
    // Source pixel (sx, sy) goes to (sx + dx, sy + dy).
    const int64_t dx = int64_t(x) - rect.x, dy = int64_t(y) - rect.y;
    const int64_t tx0 = std::max<int64_t>(src.x0 + dx, 0);
    const int64_t ty0 = std::max<int64_t>(src.y0 + dy, 0);
    const int64_t tx1 = std::min<int64_t>(src.x1 + dx, destination.width);
    const int64_t ty1 = std::min<int64_t>(src.y1 + dy, destination.height);
    if (tx0 >= tx1 || ty0 >= ty1) return true;
    const TRect target(int(tx0), int(ty0), int(tx1 - tx0), int(ty1 - ty0));
    // The pixels the taps of the rectangle reach: 1 + int(3 radius) on each side.
    const int side = std::max(source.width, source.height);
    const int margin = none ? 0 : 1 + static_cast<int>(3.0 * std::min(radius, double(side)));
    const TClip grown = ClipOf(TRect(src.x0 - margin, src.y0 - margin, src.x1 - src.x0 + 2 * margin,
                                     src.y1 - src.y0 + 2 * margin),
                               source.width, source.height);
    CImageTile64 work;
    if (!work.Resize(source.width, source.height)) return false;
    if (!CopyRowsWidened(source, work, grown)) return false;
    CImageFilter ctx;
    ctx.rect = TRect(grown.x0, grown.y0, grown.x1 - grown.x0, grown.y1 - grown.y0);
    if (!CGaussBlur::Blur64(ctx, work, radius)) return false;
    // Tiles first: once they exist the rows below cannot fail.
    if (!destination.EnsureTilesInRect(target.x, target.y, target.w, target.h)) return false;
    std::vector<uint64_t> row(static_cast<size_t>(target.w));
    for (int k = 0; k < target.h; ++k) {
        ReadRow(work, int(target.y - dy + k), int(target.x - dx), target.w, row.data());
        WriteRow(destination, target.y + k, target.x, target.w, row.data());
    }
    return true;
}

}  // namespace

bool CGaussBlur::GaussWeights(double radius, std::vector<int>& weights) {
    weights.clear();
    if (!(radius > 0) || !(radius <= kDirectRadiusLimit)) return false;
    const int n = static_cast<int>(3 * radius);
    weights.resize(static_cast<size_t>(n) + 1);
    // Set apart: for a radius whose square is below the smallest double, 0 / 0 is not a number.
    weights[0] = 64;
    for (int i = 1; i <= n; ++i)
        weights[i] = static_cast<int>(std::exp(-(i * i) / (radius * 2 * radius)) * 64);
    return true;
}

bool CGaussBlur::Blur8(const CImageFilter& ctx, CImageTile8& image, double radius) {
    return BlurImpl(ctx, image, radius, false);
}
bool CGaussBlur::Blur16(const CImageFilter& ctx, CImageTile16& image, double radius) {
    return BlurImpl(ctx, image, radius, false);
}
bool CGaussBlur::Blur32(const CImageFilter& ctx, CImageTile32& image, double radius) {
    return BlurImpl(ctx, image, radius, false);
}
bool CGaussBlur::Blur64(const CImageFilter& ctx, CImageTile64& image, double radius) {
    return BlurImpl(ctx, image, radius, false);
}

template <class Img>
bool CGaussBlur::BlurDirect(const CImageFilter& ctx, Img& image, double radius) {
    return BlurImpl(ctx, image, radius, true);
}

template <class Img>
bool CGaussBlur::ApplyMasked(const CImageFilter& ctx, Img& target, const Img& blurred) {
    if (!ctx.mask) {
        if (target.width != blurred.width || target.height != blurred.height) return false;
        const TClip clip = ClipOf(ctx.rect, target.width, target.height);
        return clip.Empty() || CopyClip(clip, target, blurred);
    }
    return MixMasked(ctx, target, target, blurred);
}

template <class Img>
bool CGaussBlur::GaussRows(const CImageFilter& ctx, Img& destination, const Img& source,
                           double radius) {
    TWeights weights;
    if (&destination == &source || destination.width != source.width ||
        destination.height != source.height || !weights.Make(radius))
        return false;
    return GaussRowsImpl(ctx, destination, source, weights, false);
}

template <class Img>
bool CGaussBlur::GaussColumns(const CImageFilter& ctx, Img& destination, const Img& source,
                              double radius) {
    TWeights weights;
    if (&destination == &source || destination.width != source.width ||
        destination.height != source.height || !weights.Make(radius))
        return false;
    return GaussColumnsImpl(ctx, destination, source, weights, false);
}

template <class Img>
bool CGaussBlur::BoxRows(const CImageFilter& ctx, Img& destination, Img& source, int r, int pass) {
    const bool ok = BoxImpl<Img>(ctx, destination, &source, nullptr, r, 3, true, false);
    ReportProgressPercent(ctx.progress, 50.0 * (pass + 1));
    return ok;
}

template <class Img>
bool CGaussBlur::BoxColumns(const CImageFilter& ctx, Img& destination, Img& source, int r,
                            int pass) {
    const bool ok = BoxImpl<Img>(ctx, destination, &source, nullptr, r, 3, false, false);
    ReportProgressPercent(ctx.progress, 50.0 * (pass + 1));
    return ok;
}

template <class Img>
bool CGaussBlur::BoxRowsParallel(const CImageFilter& ctx, Img& destination, Img& source, int r,
                                 int pass) {
    const bool ok = BoxImpl<Img>(ctx, destination, &source, nullptr, r, 3, true, true);
    ReportProgressCount(ctx.progress, pass + 1, 2);
    return ok;
}

template <class Img>
bool CGaussBlur::BoxColumnsParallel(const CImageFilter& ctx, Img& destination, Img& source, int r,
                                    int pass) {
    const bool ok = BoxImpl<Img>(ctx, destination, &source, nullptr, r, 3, false, true);
    ReportProgressCount(ctx.progress, pass + 1, 2);
    return ok;
}

template <class Img>
bool CGaussBlur::BoxRowsOnce(const CImageFilter& ctx, Img& destination, const Img& source, int r,
                             int pass) {
    const bool ok = BoxImpl<Img>(ctx, destination, nullptr, &source, r, 1, true, false);
    ReportProgressPercent(ctx.progress, 100.0 * (pass + 1) / 6);
    return ok;
}

template <class Img>
bool CGaussBlur::BoxColumnsOnce(const CImageFilter& ctx, Img& destination, const Img& source, int r,
                                int pass) {
    const bool ok = BoxImpl<Img>(ctx, destination, nullptr, &source, r, 1, false, false);
    ReportProgressPercent(ctx.progress, 100.0 * (pass + 1) / 6);
    return ok;
}

#define BRELVANE_GAUSS_ALL(Img)                                                         \
    template bool CGaussBlur::BlurDirect(const CImageFilter&, Img&, double);            \
    template bool CGaussBlur::ApplyMasked(const CImageFilter&, Img&, const Img&);       \
    template bool CGaussBlur::GaussRows(const CImageFilter&, Img&, const Img&, double); \
    template bool CGaussBlur::GaussColumns(const CImageFilter&, Img&, const Img&, double);
BRELVANE_GAUSS_ALL(CImageTile8)
BRELVANE_GAUSS_ALL(CImageTile16)
BRELVANE_GAUSS_ALL(CImageTile32)
BRELVANE_GAUSS_ALL(CImageTile64)
#undef BRELVANE_GAUSS_ALL

#define BRELVANE_GAUSS_COLOUR(Img)                                                        \
    template bool CGaussBlur::BoxRows(const CImageFilter&, Img&, Img&, int, int);         \
    template bool CGaussBlur::BoxColumns(const CImageFilter&, Img&, Img&, int, int);      \
    template bool CGaussBlur::BoxRowsParallel(const CImageFilter&, Img&, Img&, int, int); \
    template bool CGaussBlur::BoxColumnsParallel(const CImageFilter&, Img&, Img&, int, int);
BRELVANE_GAUSS_COLOUR(CImageTile32)
BRELVANE_GAUSS_COLOUR(CImageTile64)
#undef BRELVANE_GAUSS_COLOUR

#define BRELVANE_GAUSS_GREY(Img)                                                            \
    template bool CGaussBlur::BoxRowsOnce(const CImageFilter&, Img&, const Img&, int, int); \
    template bool CGaussBlur::BoxColumnsOnce(const CImageFilter&, Img&, const Img&, int, int);
BRELVANE_GAUSS_GREY(CImageTile8)
BRELVANE_GAUSS_GREY(CImageTile16)
#undef BRELVANE_GAUSS_GREY

bool BlurRect(CImageTile64& destination, int x, int y, const CImageTile64& source,
              const TRect& rect, double radius) {
    return BlurRectImpl(destination, x, y, source, rect, radius);
}

bool BlurRectFrom32(CImageTile64& destination, int x, int y, const CImageTile32& source,
                    const TRect& rect, double radius) {
    return BlurRectImpl(destination, x, y, source, rect, radius);
}

bool SetGaussBlurKernelLevel(int level) {
    if (level >= 0) return g_macRows.Force(level);
    g_macRows.ForceBest();
    return true;
}

}  // namespace neet
