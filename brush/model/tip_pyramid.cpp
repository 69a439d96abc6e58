// Exact halvings by sums. With a step of exactly s = 2^k source pixels, the area of level-k
// pixel (X, Y) starts on pixel (Xs, Ys) with full weight and ends one pixel into the next block
// with weight 0, which the area sums raise to 255. So the area is the s x s block plus a strip
// (column (X+1)s and row (Y+1)s), and each pixel of alpha (or value) a and channels q adds:
//   inside the block, 255 a q; on its first row or column, 255 a q - [a >= 2] q (the border
//   rounding of a full weight loses one unit there); on the strip, a q.
// On the last column (row) the area is cut back to the image: there is no strip and the last
// column (row) of the block counts as a border too. Every term is a block sum or a line sum
// along a row or column at a multiple of s, and those are built level from level; the quotients
// and the "one alpha" rule are then taken as the area sums take them.
#include "brush/model/tip_pyramid.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

#include "base/system/parallel.h"
#include "image/plain/resample.h"
#include "image/tiles/sample.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace neet {

namespace {

using resample_detail::AreaSpan;
using resample_detail::RaiseWeight;
using resample_detail::TAreaSpan;

// What a pixel brings: its weighting value a (alpha, or the mask value) and its quantities q
// (1 then the colour channels).
template <class P>
struct TTipPixel;

template <>
struct TTipPixel<uint32_t> {
    static constexpr int kN = 4;
    static uint32_t Value(uint32_t p) { return p >> 24; }
    template <class T>
    static void AddA(T* acc, uint32_t p) {
        const uint32_t a = p >> 24;
        acc[0] += a;
        acc[1] += a * (p & 255);
        acc[2] += a * ((p >> 8) & 255);
        acc[3] += a * ((p >> 16) & 255);
    }
    template <class T>
    static void AddN(T* acc, uint32_t p) {
        const uint32_t n = (p >> 24) >= 2 ? 1 : 0;
        acc[0] += n;
        acc[1] += n * (p & 255);
        acc[2] += n * ((p >> 8) & 255);
        acc[3] += n * ((p >> 16) & 255);
    }
    template <class T>
    static void SubN(T* acc, uint32_t p) {
        const uint32_t n = (p >> 24) >= 2 ? 1 : 0;
        acc[0] -= n;
        acc[1] -= n * (p & 255);
        acc[2] -= n * ((p >> 8) & 255);
        acc[3] -= n * ((p >> 16) & 255);
    }
    // The area sums' result: clear without weight, the one alpha when all agree.
    static uint32_t Result(const uint64_t* s, bool uniform, uint32_t value, uint64_t total,
                           double invTotal) {
        if (s[0] == 0) return 0;
        // floor(n / d) as (n + 1/2) / d truncated, exact for sums below 2^40 (see ColourOfSums).
        (void)total;
        // Signed conversions: the unsigned ones cost a branch each without AVX-512.
        const double inv = 1.0 / static_cast<double>(static_cast<int64_t>(s[0]));
        const auto quotient = [](uint64_t n, double r) {
            return static_cast<uint64_t>(
                static_cast<int64_t>((static_cast<double>(static_cast<int64_t>(n)) + 0.5) * r));
        };
        const uint64_t a = uniform ? value : quotient(s[0] * 255, invTotal);
        return static_cast<uint32_t>(quotient(s[1], inv) | quotient(s[2], inv) << 8 |
                                     quotient(s[3], inv) << 16 | a << 24);
    }
};

template <>
struct TTipPixel<uint8_t> {
    static constexpr int kN = 1;
    static uint32_t Value(uint8_t p) { return p; }
    template <class T>
    static void AddA(T* acc, uint8_t p) {
        acc[0] += p;
    }
    template <class T>
    static void AddN(T* acc, uint8_t p) {
        acc[0] += p >= 2 ? 1 : 0;
    }
    template <class T>
    static void SubN(T* acc, uint8_t p) {
        acc[0] -= p >= 2 ? 1 : 0;
    }
    static uint8_t Result(const uint64_t* s, bool uniform, uint32_t value, uint64_t total,
                          double invTotal) {
        if (s[0] == 0) return 0;
        return static_cast<uint8_t>(uniform ? value : DivByReciprocal(s[0] * 255, total, invTotal));
    }
};

// The total weight the area sums give an area, as their rows add it up.
uint64_t RowWeight(const TAreaSpan& cx, uint64_t wy, bool borderRow) {
    if (cx.first == cx.last) return RaiseWeight(cx.one * wy);
    const uint64_t wm = borderRow ? RaiseWeight(255 * wy) : 65025;
    return RaiseWeight(cx.head * wy) + RaiseWeight(cx.tail * wy) +
           wm * static_cast<uint64_t>(cx.last - cx.first - 1);
}

uint64_t AreaWeight(const TAreaSpan& cx, const TAreaSpan& cy) {
    if (cy.first == cy.last) return RowWeight(cx, cy.one, true);
    return RowWeight(cx, cy.head, true) +
           RowWeight(cx, 255, false) * static_cast<uint64_t>(cy.last - cy.first - 1) +
           RowWeight(cx, cy.tail, true);
}

// The step the resampling plans for a level of the given size, or 0 when it would not average.
int64_t PlannedStep(int dstW, int dstH, int srcW, int srcH, bool horizontal) {
    resample_detail::TScalePlan plan;
    if (resample_detail::PlanScale(dstW, dstH, srcW, srcH, 0, 0, dstW, dstH, kResampleArea, false,
                                   plan) != resample_detail::TPlanResult::kDraw ||
        plan.mode != kResampleArea)
        return 0;
    return horizontal ? plan.stepX : plan.stepY;
}

// Checks that the spans of blocks 0 and n - 1 along a side are as the sums assume: a block and
// a strip pixel for the inner ones, the block alone (cut) for the last.
bool SideIsExact(int size, int n, int s, int64_t step, TAreaSpan& inner, TAreaSpan& last) {
    if (step != (int64_t(s) << 16) || int64_t(n) * s != size) return false;
    if (!AreaSpan(int64_t(n - 1) * step, step, size, last) || last.first != (n - 1) * s ||
        last.last != size - 1 || last.head != 255 || last.tail != 255)
        return false;
    if (n == 1) return true;
    return AreaSpan(0, step, size, inner) && inner.first == 0 && inner.last == s &&
           inner.head == 255 && inner.tail == 0;
}

// The area weights of a level by class, [cutX + 2 cutY], and their reciprocals.
struct TWeights {
    uint64_t total[4] = {};
    double inv[4] = {};
};

// False when the level is not exact.
bool LevelWeights(int w, int h, int k, TWeights& weights) {
    uint64_t* total = weights.total;
    const int s = 1 << k;
    const int nx = (w + s - 1) >> k, ny = (h + s - 1) >> k;
    TAreaSpan ix, lx, iy, ly;
    if (!SideIsExact(w, nx, s, PlannedStep(nx, ny, w, h, true), ix, lx) ||
        !SideIsExact(h, ny, s, PlannedStep(nx, ny, w, h, false), iy, ly))
        return false;
    total[0] = AreaWeight(ix, iy);
    total[1] = AreaWeight(lx, iy);
    total[2] = AreaWeight(ix, ly);
    total[3] = AreaWeight(lx, ly);
    for (int i = 0; i < 4; ++i) weights.inv[i] = 1.0 / static_cast<double>(total[i]);
    return true;
}

// Rows are read unchecked: every caller stays inside sizes checked once per build.
template <class Img>
auto RowOf(Img& img, int y) {
    using P = typename std::remove_pointer<decltype(img.RowPtr(0))>::type;
    return reinterpret_cast<P*>(img.pixels + static_cast<ptrdiff_t>(y) * img.bytesPerRow);
}

// One level's sums per block (X, Y): the block's a q (64 bits: the largest blocks pass 2^32),
// its first row's and first column's a q and [a >= 2] q, and the least and greatest a of the
// block, the row and the column.
template <int N>
struct TLevelSums {
    int nx = 0, ny = 0, s = 0;
    std::unique_ptr<uint64_t[]> blk;
    std::unique_ptr<uint32_t[]> topA, topN, leftA, leftN;
    std::unique_ptr<uint8_t[]> range;  // block min, max, row min, max, column min, max

    size_t capacity = 0;  // blocks the arrays hold; kept from one build to the next

    bool Allocate(int x, int y, int side) {
        nx = x;
        ny = y;
        s = side;
        const size_t n = size_t(nx) * size_t(ny);
        if (n <= capacity) return true;
        capacity = 0;
        blk.reset(new (std::nothrow) uint64_t[n * N]);
        topA.reset(new (std::nothrow) uint32_t[n * N]);
        topN.reset(new (std::nothrow) uint32_t[n * N]);
        leftA.reset(new (std::nothrow) uint32_t[n * N]);
        leftN.reset(new (std::nothrow) uint32_t[n * N]);
        range.reset(new (std::nothrow) uint8_t[n * 6]);
        if (!(blk && topA && topN && leftA && leftN && range)) return false;
        capacity = n;
        return true;
    }
};

// The sums of block rows y0..y1 (exclusive), blocks bx0 on, of a level straight from the picture.
template <class P, class Img>
void GatherRows(const Img& src, TLevelSums<TTipPixel<P>::kN>& sums, int y0, int y1, int bx0 = 0) {
    using T = TTipPixel<P>;
    constexpr int N = T::kN;
    const int s = sums.s, nx = sums.nx, m = nx - bx0;
    for (int by = y0; by < y1; ++by) {
        const size_t base = size_t(by) * size_t(nx) + size_t(bx0);
        uint64_t* blk = sums.blk.get() + base * N;
        uint32_t* topA = sums.topA.get() + base * N;
        uint32_t* topN = sums.topN.get() + base * N;
        uint32_t* leftA = sums.leftA.get() + base * N;
        uint32_t* leftN = sums.leftN.get() + base * N;
        uint8_t* range = sums.range.get() + base * 6;
        std::fill(blk, blk + size_t(m) * N, 0);
        std::fill(topA, topA + size_t(m) * N, 0u);
        std::fill(topN, topN + size_t(m) * N, 0u);
        std::fill(leftA, leftA + size_t(m) * N, 0u);
        std::fill(leftN, leftN + size_t(m) * N, 0u);
        for (int bx = 0; bx < m; ++bx) {
            uint8_t* r = range + size_t(bx) * 6;
            r[0] = r[2] = r[4] = 255;
            r[1] = r[3] = r[5] = 0;
        }
        for (int dy = 0; dy < s; ++dy) {
            const P* row = RowOf(src, by * s + dy);
            for (int bx = 0; bx < m; ++bx) {
                const P* p = row + size_t(bx0 + bx) * s;
                uint32_t acc[N] = {};
                uint32_t lo = 255, hi = 0;
                for (int i = 0; i < s; ++i) {
                    T::AddA(acc, p[i]);
                    const uint32_t v = T::Value(p[i]);
                    lo = std::min(lo, v);
                    hi = std::max(hi, v);
                }
                uint8_t* r = range + size_t(bx) * 6;
                for (int c = 0; c < N; ++c) blk[size_t(bx) * N + c] += acc[c];
                r[0] = uint8_t(std::min<uint32_t>(r[0], lo));
                r[1] = uint8_t(std::max<uint32_t>(r[1], hi));
                if (dy == 0) {
                    for (int c = 0; c < N; ++c) topA[size_t(bx) * N + c] = acc[c];
                    for (int i = 0; i < s; ++i) T::AddN(topN + size_t(bx) * N, p[i]);
                    r[2] = uint8_t(lo);
                    r[3] = uint8_t(hi);
                }
                T::AddA(leftA + size_t(bx) * N, p[0]);
                T::AddN(leftN + size_t(bx) * N, p[0]);
                const uint32_t v = T::Value(p[0]);
                r[4] = uint8_t(std::min<uint32_t>(r[4], v));
                r[5] = uint8_t(std::max<uint32_t>(r[5], v));
            }
        }
    }
}

#if defined(__SSE2__)
// Sums of the 4-value groups in 32-bit lanes of values in 16-bit lanes.
inline __m128i GroupSums(__m128i pairs) {
    return _mm_madd_epi16(pairs, _mm_set1_epi16(1));
}

// Byte 0 of each 32-bit lane: the least (greatest) of the lane's four bytes.
inline __m128i LaneMin(__m128i v) {
    v = _mm_min_epu8(v, _mm_srli_epi32(v, 8));
    return _mm_min_epu8(v, _mm_srli_epi32(v, 16));
}
inline __m128i LaneMax(__m128i v) {
    v = _mm_max_epu8(v, _mm_srli_epi32(v, 8));
    return _mm_max_epu8(v, _mm_srli_epi32(v, 16));
}

// The level-2 sums of block rows y0..y1 (exclusive) of a mask, four blocks at a time.
void GatherRows8(const CImage8& src, TLevelSums<1>& sums, int y0, int y1) {
    const int nx = sums.nx, vx = nx & ~3;
    const __m128i low = _mm_set1_epi16(0xFF), two = _mm_set1_epi8(2), one = _mm_set1_epi8(1);
    const __m128i byte0 = _mm_set1_epi32(0xFF), zero = _mm_setzero_si128();
    for (int by = y0; by < y1; ++by) {
        const uint8_t* rows[4];
        for (int dy = 0; dy < 4; ++dy) rows[dy] = RowOf(src, by * 4 + dy);
        const size_t base = size_t(by) * size_t(nx);
        for (int bx = 0; bx < vx; bx += 4) {
            __m128i pairs = zero, leftA = zero, leftN = zero, topA = zero, topN = zero;
            __m128i lo = _mm_set1_epi8(-1), hi = zero, leftLo = lo, leftHi = zero;
            for (int dy = 0; dy < 4; ++dy) {
                const __m128i v =
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[dy] + 4 * bx));
                const __m128i big = _mm_and_si128(_mm_cmpeq_epi8(_mm_max_epu8(v, two), v), one);
                const __m128i p = _mm_add_epi16(_mm_and_si128(v, low), _mm_srli_epi16(v, 8));
                pairs = _mm_add_epi16(pairs, p);
                leftA = _mm_add_epi32(leftA, _mm_and_si128(v, byte0));
                leftN = _mm_add_epi32(leftN, _mm_and_si128(big, byte0));
                lo = _mm_min_epu8(lo, v);
                hi = _mm_max_epu8(hi, v);
                leftLo = _mm_min_epu8(leftLo, v);
                leftHi = _mm_max_epu8(leftHi, v);
                if (dy == 0) {
                    topA = GroupSums(p);
                    topN =
                        GroupSums(_mm_add_epi16(_mm_and_si128(big, low), _mm_srli_epi16(big, 8)));
                    const __m128i rowLo = LaneMin(v), rowHi = LaneMax(v);
                    alignas(16) uint32_t l[4], h[4];
                    _mm_store_si128(reinterpret_cast<__m128i*>(l), rowLo);
                    _mm_store_si128(reinterpret_cast<__m128i*>(h), rowHi);
                    for (int i = 0; i < 4; ++i) {
                        uint8_t* r = &sums.range[(base + bx + i) * 6];
                        r[2] = uint8_t(l[i]);
                        r[3] = uint8_t(h[i]);
                    }
                }
            }
            const size_t o = base + bx;
            const __m128i blk = GroupSums(pairs);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(&sums.blk[o]),
                             _mm_unpacklo_epi32(blk, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(&sums.blk[o + 2]),
                             _mm_unpackhi_epi32(blk, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(&sums.topA[o]), topA);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(&sums.topN[o]), topN);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(&sums.leftA[o]), leftA);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(&sums.leftN[o]), leftN);
            alignas(16) uint32_t bl[4], bh[4], ll[4], lh[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(bl), LaneMin(lo));
            _mm_store_si128(reinterpret_cast<__m128i*>(bh), LaneMax(hi));
            _mm_store_si128(reinterpret_cast<__m128i*>(ll), leftLo);
            _mm_store_si128(reinterpret_cast<__m128i*>(lh), leftHi);
            for (int i = 0; i < 4; ++i) {
                uint8_t* r = &sums.range[(o + i) * 6];
                r[0] = uint8_t(bl[i]);
                r[1] = uint8_t(bh[i]);
                r[4] = uint8_t(ll[i]);
                r[5] = uint8_t(lh[i]);
            }
        }
    }
    if (vx < nx) GatherRows<uint8_t>(src, sums, y0, y1, vx);
}
#endif

// The next level's sums from this level's: four blocks, two row pieces, two column pieces.
template <int N>
void HalveSums(const TLevelSums<N>& a, TLevelSums<N>& b) {
    for (int by = 0; by < b.ny; ++by) {
        for (int bx = 0; bx < b.nx; ++bx) {
            const size_t o = size_t(by) * b.nx + bx;
            const size_t i00 = size_t(2 * by) * a.nx + 2 * bx, i01 = i00 + 1;
            const size_t i10 = i00 + size_t(a.nx), i11 = i10 + 1;
            for (int c = 0; c < N; ++c) {
                b.blk[o * N + c] = a.blk[i00 * N + c] + a.blk[i01 * N + c] + a.blk[i10 * N + c] +
                                   a.blk[i11 * N + c];
                b.topA[o * N + c] = a.topA[i00 * N + c] + a.topA[i01 * N + c];
                b.topN[o * N + c] = a.topN[i00 * N + c] + a.topN[i01 * N + c];
                b.leftA[o * N + c] = a.leftA[i00 * N + c] + a.leftA[i10 * N + c];
                b.leftN[o * N + c] = a.leftN[i00 * N + c] + a.leftN[i10 * N + c];
            }
            const uint8_t* r00 = &a.range[i00 * 6];
            const uint8_t* r01 = &a.range[i01 * 6];
            const uint8_t* r10 = &a.range[i10 * 6];
            const uint8_t* r11 = &a.range[i11 * 6];
            uint8_t* r = &b.range[o * 6];
            r[0] = std::min(std::min(r00[0], r01[0]), std::min(r10[0], r11[0]));
            r[1] = std::max(std::max(r00[1], r01[1]), std::max(r10[1], r11[1]));
            r[2] = std::min(r00[2], r01[2]);
            r[3] = std::max(r00[3], r01[3]);
            r[4] = std::min(r00[4], r10[4]);
            r[5] = std::max(r00[5], r10[5]);
        }
    }
}

// Rows y0..y1 (exclusive) of a level from its sums; the picture gives the corner pixels and the
// last row and column, which the sums do not hold.
template <class P, class Img>
void LevelRows(Img& dst, const Img& src, const TLevelSums<TTipPixel<P>::kN>& sums,
               const TWeights& wt, int y0, int y1) {
    using T = TTipPixel<P>;
    constexpr int N = T::kN;
    const int s = sums.s, nx = sums.nx, ny = sums.ny;
    const int w = src.Width(), h = src.Height();
    for (int by = y0; by < y1; ++by) {
        const bool cutY = by == ny - 1;
        P* out = RowOf(dst, by);
        const P* top = RowOf(src, by * s);
        const P* below = cutY ? nullptr : RowOf(src, (by + 1) * s);
        // The last column's [a >= 2] q, less its first pixel, which the first row holds.
        uint64_t right[N] = {};
        for (int y = by * s + 1; y < by * s + s; ++y) T::AddN(right, RowOf(src, y)[w - 1]);
        const P* last = RowOf(src, h - 1);
        for (int bx = 0; bx < nx; ++bx) {
            const bool cutX = bx == nx - 1;
            const size_t o = size_t(by) * nx + bx;
            uint64_t sum[N];
            for (int c = 0; c < N; ++c)
                sum[c] = 255 * sums.blk[o * N + c] - sums.topN[o * N + c] - sums.leftN[o * N + c];
            // The first pixel is on both the first row and the first column.
            T::AddN(sum, top[size_t(bx) * s]);
            const uint8_t* r = &sums.range[o * 6];
            uint32_t lo = r[0], hi = r[1];
            if (!cutY) {
                const size_t b = o + size_t(nx);
                for (int c = 0; c < N; ++c) sum[c] += sums.topA[b * N + c];
                lo = std::min<uint32_t>(lo, sums.range[b * 6 + 2]);
                hi = std::max<uint32_t>(hi, sums.range[b * 6 + 3]);
            } else {
                // The last row is a border too, less its first pixel (on the first column) and,
                // at the corner, its last (on the last column).
                const int end = bx * s + s - (cutX ? 1 : 0);
                for (int x = bx * s + 1; x < end; ++x) T::SubN(sum, last[x]);
            }
            if (!cutX) {
                const size_t b = o + 1;
                for (int c = 0; c < N; ++c) sum[c] += sums.leftA[b * N + c];
                lo = std::min<uint32_t>(lo, sums.range[b * 6 + 4]);
                hi = std::max<uint32_t>(hi, sums.range[b * 6 + 5]);
            } else {
                for (int c = 0; c < N; ++c) sum[c] -= right[c];
            }
            if (!cutX && !cutY) {
                const P corner = below[size_t(bx + 1) * s];
                T::AddA(sum, corner);
                lo = std::min(lo, T::Value(corner));
                hi = std::max(hi, T::Value(corner));
            }
            out[bx] = T::Result(sum, lo == hi, lo, wt.total[(cutX ? 1 : 0) + (cutY ? 2 : 0)],
                                wt.inv[(cutX ? 1 : 0) + (cutY ? 2 : 0)]);
        }
    }
}

#if defined(__SSE2__)
// a q and [a >= 2] q of two neighbouring colour pixels in 16-bit lanes (b, g, r, 1 times the
// weight; a q stays below 2^16), and their alphas spread over each pixel's lanes.
struct TPairTerms {
    __m128i a, n, alpha;
};

inline TPairTerms PairTerms(const uint32_t* p) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i w = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), zero);
    TPairTerms t;
    t.alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(w, 0xFF), 0xFF);
    const __m128i channels = _mm_set_epi16(0, -1, -1, -1, 0, -1, -1, -1);
    const __m128i one = _mm_set_epi16(1, 0, 0, 0, 1, 0, 0, 0);
    const __m128i q = _mm_or_si128(_mm_and_si128(w, channels), one);
    t.a = _mm_mullo_epi16(q, t.alpha);
    t.n = _mm_and_si128(q, _mm_cmpgt_epi16(t.alpha, _mm_set1_epi16(1)));
    return t;
}

inline __m128i Low32(__m128i v) {
    return _mm_unpacklo_epi16(v, _mm_setzero_si128());
}
inline __m128i High32(__m128i v) {
    return _mm_unpackhi_epi16(v, _mm_setzero_si128());
}

// The pixel of sums (b, g, r, weight) in 32-bit lanes: channels over the weight and the alpha as
// weight x 255 over the area's total (invTotal its reciprocal). Each floor(n / d) is taken as
// (n + 1/2) x (1 / d) truncated: that quotient lies at least 1/(2d) from any integer, far beyond
// the rounding of doubles for sums below 2^40, so one division serves all four.
inline uint32_t ColourOfSums(__m128i sum, double invTotal) {
    const __m128d half = _mm_set1_pd(0.5);
    const __m128d bg = _mm_cvtepi32_pd(sum);
    const __m128d rs = _mm_cvtepi32_pd(_mm_srli_si128(sum, 8));
    const __m128d weight = _mm_unpackhi_pd(rs, rs);
    const __m128d inv = _mm_div_pd(_mm_set1_pd(1.0), weight);
    const __m128d qbg = _mm_mul_pd(_mm_add_pd(bg, half), inv);
    const __m128d qra = _mm_mul_pd(_mm_add_pd(_mm_mul_pd(rs, _mm_set_pd(255.0, 1.0)), half),
                                   _mm_unpacklo_pd(inv, _mm_set1_pd(invTotal)));
    const __m128i q = _mm_unpacklo_epi64(_mm_cvttpd_epi32(qbg), _mm_cvttpd_epi32(qra));
    const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(q, q), q);
    return static_cast<uint32_t>(_mm_cvtsi128_si32(packed));
}

// Inner level-1 pixels 0..n-1 of one row from source rows t, c and b (2n + 2 pixels each).
void HalfRow32(const uint32_t* t, const uint32_t* c, const uint32_t* b, int n, const TWeights& wt,
               uint32_t* out) {
    const double invTotal = wt.inv[0];
    TPairTerms pt = PairTerms(t), pc = PairTerms(c), pb = PairTerms(b);
    for (int i = 0; i < n; ++i) {
        const TPairTerms nt = PairTerms(t + 2 * i + 2), nc = PairTerms(c + 2 * i + 2),
                         nb = PairTerms(b + 2 * i + 2);
        const __m128i block = _mm_add_epi32(_mm_add_epi32(Low32(pt.a), High32(pt.a)),
                                            _mm_add_epi32(Low32(pc.a), High32(pc.a)));
        // The three border pixels' [a >= 2] q: t0 + t1 + c0, in 16 bits.
        const __m128i n16 = _mm_add_epi16(_mm_add_epi16(pt.n, _mm_srli_si128(pt.n, 8)), pc.n);
        const __m128i strip =
            _mm_add_epi32(_mm_add_epi32(Low32(pb.a), High32(pb.a)),
                          _mm_add_epi32(_mm_add_epi32(Low32(nt.a), Low32(nc.a)), Low32(nb.a)));
        const __m128i sum = _mm_add_epi32(
            _mm_sub_epi32(_mm_sub_epi32(_mm_slli_epi32(block, 8), block), Low32(n16)), strip);
        const uint32_t* p = t + 2 * i;
        const uint32_t* q = c + 2 * i;
        const uint32_t* r = b + 2 * i;
        const uint32_t first = p[0];
        const uint32_t diff = (p[1] ^ first) | (p[2] ^ first) | (q[0] ^ first) | (q[1] ^ first) |
                              (q[2] ^ first) | (r[0] ^ first) | (r[1] ^ first) | (r[2] ^ first);
        if (_mm_cvtsi128_si32(_mm_srli_si128(sum, 12)) == 0) {
            out[i] = 0;
        } else {
            const uint32_t word = ColourOfSums(sum, invTotal);
            out[i] = diff >> 24 ? word : (word & 0x00FFFFFFu) | (first & 0xFF000000u);
        }
        pt = nt;
        pc = nc;
        pb = nb;
    }
}

// floor(x / t) of four non-negative 32-bit x below 2^31 in one vector, given inv = 1 / t: the
// quotient of x + 1/2 lies at least 1/(2t) from any integer, far beyond the rounding of doubles.
inline __m128i DivideByTotal(__m128i x, double inv) {
    const __m128d half = _mm_set1_pd(0.5), scale = _mm_set1_pd(inv);
    const __m128i lo = _mm_cvttpd_epi32(_mm_mul_pd(_mm_add_pd(_mm_cvtepi32_pd(x), half), scale));
    const __m128i hi = _mm_cvttpd_epi32(
        _mm_mul_pd(_mm_add_pd(_mm_cvtepi32_pd(_mm_srli_si128(x, 8)), half), scale));
    return _mm_unpacklo_epi64(lo, hi);
}

// 255 x + n, with n in -3..0 in 16-bit lanes, of the low (high) four 16-bit lanes of x.
inline __m128i Times255Low(__m128i x, __m128i n) {
    const __m128i v = _mm_unpacklo_epi16(x, _mm_setzero_si128());
    return _mm_add_epi32(_mm_sub_epi32(_mm_slli_epi32(v, 8), v),
                         _mm_srai_epi32(_mm_unpacklo_epi16(n, n), 16));
}
inline __m128i Times255High(__m128i x, __m128i n) {
    const __m128i v = _mm_unpackhi_epi16(x, _mm_setzero_si128());
    return _mm_add_epi32(_mm_sub_epi32(_mm_slli_epi32(v, 8), v),
                         _mm_srai_epi32(_mm_unpackhi_epi16(n, n), 16));
}

// The first inner level-1 mask values from source rows t, c and b, eight at a time while the
// loads stay inside the rows of w values; returns how many it wrote.
int HalfRow8(const uint8_t* t, const uint8_t* c, const uint8_t* b, int w, const TWeights& wt,
             uint8_t* out) {
    const __m128i low = _mm_set1_epi16(0xFF), one = _mm_set1_epi16(1), zero = _mm_setzero_si128();
    int i = 0;
    for (; 2 * i + 18 <= w; i += 8) {
        const __m128i rt = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + 2 * i));
        const __m128i rc = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + 2 * i));
        const __m128i rb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 2 * i));
        const __m128i t0 = _mm_and_si128(rt, low), t1 = _mm_srli_epi16(rt, 8);
        const __m128i c0 = _mm_and_si128(rc, low), c1 = _mm_srli_epi16(rc, 8);
        const __m128i b0 = _mm_and_si128(rb, low), b1 = _mm_srli_epi16(rb, 8);
        const __m128i t2 =
            _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t + 2 * i + 2)), low);
        const __m128i c2 =
            _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(c + 2 * i + 2)), low);
        const __m128i b2 =
            _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 2 * i + 2)), low);
        const __m128i blk = _mm_add_epi16(_mm_add_epi16(t0, t1), _mm_add_epi16(c0, c1));
        const __m128i strip =
            _mm_add_epi16(_mm_add_epi16(_mm_add_epi16(t2, c2), b2), _mm_add_epi16(b0, b1));
        const __m128i border =
            _mm_add_epi16(_mm_add_epi16(_mm_cmpgt_epi16(t0, one), _mm_cmpgt_epi16(t1, one)),
                          _mm_cmpgt_epi16(c0, one));
        const __m128i sumLo =
            _mm_add_epi32(Times255Low(blk, border), _mm_unpacklo_epi16(strip, zero));
        const __m128i sumHi =
            _mm_add_epi32(Times255High(blk, border), _mm_unpackhi_epi16(strip, zero));
        const __m128i qLo =
            DivideByTotal(_mm_sub_epi32(_mm_slli_epi32(sumLo, 8), sumLo), wt.inv[0]);
        const __m128i qHi =
            DivideByTotal(_mm_sub_epi32(_mm_slli_epi32(sumHi, 8), sumHi), wt.inv[0]);
        const __m128i none =
            _mm_packs_epi32(_mm_cmpeq_epi32(sumLo, zero), _mm_cmpeq_epi32(sumHi, zero));
        const __m128i diff =
            _mm_or_si128(_mm_or_si128(_mm_or_si128(_mm_xor_si128(t1, t0), _mm_xor_si128(t2, t0)),
                                      _mm_or_si128(_mm_xor_si128(c0, t0), _mm_xor_si128(c1, t0))),
                         _mm_or_si128(_mm_or_si128(_mm_xor_si128(c2, t0), _mm_xor_si128(b0, t0)),
                                      _mm_or_si128(_mm_xor_si128(b1, t0), _mm_xor_si128(b2, t0))));
        const __m128i same = _mm_cmpeq_epi16(diff, zero);
        __m128i r = _mm_andnot_si128(none, _mm_packs_epi32(qLo, qHi));
        r = _mm_or_si128(_mm_and_si128(same, t0), _mm_andnot_si128(same, r));
        // The loads reach 2 i + 17 < w, so all eight values are inner ones (n = w / 2 - 1).
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(r, r));
    }
    return i;
}

// Lanes (b, g, r, weight) in the sums' order (weight, b, g, r).
inline __m128i WeightFirst(__m128i v) {
    return _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 1, 0, 3));
}

// The level-2 sums of block rows y0..y1 (exclusive) of a colour picture.
void GatherRows32(const CImage32& src, TLevelSums<4>& sums, int y0, int y1) {
    const int nx = sums.nx;
    const __m128i zero = _mm_setzero_si128();
    // a: block sum, left a q, left [a >= 2] q, block min, max, left min, max.
    struct TAcc {
        __m128i v[7];
    };
    std::unique_ptr<TAcc[]> acc(new (std::nothrow) TAcc[size_t(nx)]);
    if (!acc) {
        GatherRows<uint32_t>(src, sums, y0, y1);
        return;
    }
    for (int by = y0; by < y1; ++by) {
        const size_t base = size_t(by) * size_t(nx);
        for (int dy = 0; dy < 4; ++dy) {
            const uint32_t* row = RowOf(src, by * 4 + dy);
            for (int bx = 0; bx < nx; ++bx) {
                const TPairTerms l = PairTerms(row + 4 * bx), h = PairTerms(row + 4 * bx + 2);
                const __m128i rowSum = _mm_add_epi32(_mm_add_epi32(Low32(l.a), High32(l.a)),
                                                     _mm_add_epi32(Low32(h.a), High32(h.a)));
                const __m128i lo = _mm_min_epi16(l.alpha, h.alpha);
                const __m128i hi = _mm_max_epi16(l.alpha, h.alpha);
                __m128i* a = acc[bx].v;
                if (dy == 0) {
                    const size_t o = (base + bx) * 4;
                    const __m128i n = _mm_add_epi16(l.n, h.n);
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(&sums.topA[o]),
                                     WeightFirst(rowSum));
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(&sums.topN[o]),
                                     WeightFirst(_mm_add_epi32(Low32(n), High32(n))));
                    uint8_t* r = &sums.range[(base + bx) * 6];
                    const __m128i mn = _mm_min_epi16(lo, _mm_srli_si128(lo, 8));
                    const __m128i mx = _mm_max_epi16(hi, _mm_srli_si128(hi, 8));
                    r[2] = static_cast<uint8_t>(_mm_cvtsi128_si32(mn));
                    r[3] = static_cast<uint8_t>(_mm_cvtsi128_si32(mx));
                    a[0] = rowSum;
                    a[1] = Low32(l.a);
                    a[2] = Low32(l.n);
                    a[3] = lo;
                    a[4] = hi;
                    a[5] = l.alpha;
                    a[6] = l.alpha;
                } else {
                    a[0] = _mm_add_epi32(a[0], rowSum);
                    a[1] = _mm_add_epi32(a[1], Low32(l.a));
                    a[2] = _mm_add_epi32(a[2], Low32(l.n));
                    a[3] = _mm_min_epi16(a[3], lo);
                    a[4] = _mm_max_epi16(a[4], hi);
                    a[5] = _mm_min_epi16(a[5], l.alpha);
                    a[6] = _mm_max_epi16(a[6], l.alpha);
                }
            }
        }
        for (int bx = 0; bx < nx; ++bx) {
            const __m128i* a = acc[bx].v;
            const size_t o = (base + bx) * 4;
            _mm_storeu_si128(reinterpret_cast<__m128i*>(&sums.blk[o]),
                             _mm_unpacklo_epi32(WeightFirst(a[0]), zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(&sums.blk[o + 2]),
                             _mm_unpackhi_epi32(WeightFirst(a[0]), zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(&sums.leftA[o]), WeightFirst(a[1]));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(&sums.leftN[o]), WeightFirst(a[2]));
            uint8_t* r = &sums.range[(base + bx) * 6];
            r[0] = static_cast<uint8_t>(
                _mm_cvtsi128_si32(_mm_min_epi16(a[3], _mm_srli_si128(a[3], 8))));
            r[1] = static_cast<uint8_t>(
                _mm_cvtsi128_si32(_mm_max_epi16(a[4], _mm_srli_si128(a[4], 8))));
            r[4] = static_cast<uint8_t>(_mm_cvtsi128_si32(a[5]));
            r[5] = static_cast<uint8_t>(_mm_cvtsi128_si32(a[6]));
        }
    }
}
#endif

// The area of level-1 pixel (bx, by) pixel by pixel, for the last row and column.
template <class P, class Img>
P HalfPixel(const Img& src, int bx, int by, int nx, int ny, const TWeights& wt) {
    using T = TTipPixel<P>;
    constexpr int N = T::kN;
    const bool cutX = bx == nx - 1, cutY = by == ny - 1;
    const int c0 = 2 * bx, r0 = 2 * by;
    const int c1 = cutX ? src.Width() - 1 : c0 + 2, r1 = cutY ? src.Height() - 1 : r0 + 2;
    uint64_t sum[N] = {}, a[N];
    uint32_t lo = 255, hi = 0;
    for (int y = r0; y <= r1; ++y) {
        const P* row = RowOf(src, y);
        for (int x = c0; x <= c1; ++x) {
            const P p = row[x];
            lo = std::min(lo, T::Value(p));
            hi = std::max(hi, T::Value(p));
            for (int c = 0; c < N; ++c) a[c] = 0;
            T::AddA(a, p);
            const bool strip = (!cutX && x == c1) || (!cutY && y == r1);
            for (int c = 0; c < N; ++c) sum[c] += strip ? a[c] : 255 * a[c];
            if (!strip && (y == r0 || x == c0 || x == c1 || y == r1)) T::SubN(sum, p);
        }
    }
    return T::Result(sum, lo == hi, lo, wt.total[(cutX ? 1 : 0) + (cutY ? 2 : 0)],
                     wt.inv[(cutX ? 1 : 0) + (cutY ? 2 : 0)]);
}

// Rows y0..y1 (exclusive) of level 1: inner pixels from their 3 x 3 areas, where the first two
// rows and columns are borders but for the inner pixel and the third row and column the strip.
template <class P, class Img>
void HalfRows(Img& dst, const Img& src, const TWeights& wt, int y0, int y1) {
    using T = TTipPixel<P>;
    constexpr int N = T::kN;
    const int nx = dst.Width(), ny = dst.Height();
    for (int by = y0; by < y1; ++by) {
        P* out = RowOf(dst, by);
        if (by == ny - 1) {
            for (int bx = 0; bx < nx; ++bx) out[bx] = HalfPixel<P>(src, bx, by, nx, ny, wt);
            continue;
        }
        const P* t = RowOf(src, 2 * by);
        const P* c = RowOf(src, 2 * by + 1);
        const P* b = RowOf(src, 2 * by + 2);
        int start = 0;  // the first pixel left to the plain loop
#if defined(__SSE2__)
        if constexpr (sizeof(P) == 4) {
            HalfRow32(t, c, b, nx - 1, wt, out);
            out[nx - 1] = HalfPixel<P>(src, nx - 1, by, nx, ny, wt);
            continue;
        } else {
            start = HalfRow8(t, c, b, src.Width(), wt, out);
        }
#endif
        t += 2 * start;
        c += 2 * start;
        b += 2 * start;
        for (int bx = start; bx < nx - 1; ++bx, t += 2, c += 2, b += 2) {
            uint64_t blk[N] = {}, strip[N] = {}, sum[N];
            T::AddA(blk, t[0]);
            T::AddA(blk, t[1]);
            T::AddA(blk, c[0]);
            T::AddA(blk, c[1]);
            T::AddA(strip, t[2]);
            T::AddA(strip, c[2]);
            T::AddA(strip, b[0]);
            T::AddA(strip, b[1]);
            T::AddA(strip, b[2]);
            for (int k = 0; k < N; ++k) sum[k] = 255 * blk[k] + strip[k];
            T::SubN(sum, t[0]);
            T::SubN(sum, t[1]);
            T::SubN(sum, c[0]);
            const uint32_t v = T::Value(t[0]);
            const bool uniform = T::Value(t[1]) == v && T::Value(t[2]) == v &&
                                 T::Value(c[0]) == v && T::Value(c[1]) == v &&
                                 T::Value(c[2]) == v && T::Value(b[0]) == v &&
                                 T::Value(b[1]) == v && T::Value(b[2]) == v;
            out[bx] = T::Result(sum, uniform, v, wt.total[0], wt.inv[0]);
        }
        out[nx - 1] = HalfPixel<P>(src, nx - 1, by, nx, ny, wt);
    }
}

// A stretch of rows of one step, run as one job.
struct TBand {
    void (*run)(void* context, int y0, int y1) = nullptr;
    void* context = nullptr;
    int y0 = 0, y1 = 0;
};

void BandJob(TParallelFuncParam* param) {
    TBand& band = *static_cast<TBand*>(GetParallelParam(param, nullptr, nullptr, nullptr));
    band.run(band.context, band.y0, band.y1);
}

void RunBands(std::vector<TBand>& bands, int threads) {
    if (threads < 2 || bands.size() < 2) {
        for (TBand& b : bands) b.run(b.context, b.y0, b.y1);
        return;
    }
    std::vector<TBand*> items;
    for (TBand& b : bands) items.push_back(&b);
    TParallelFunc(BandJob).Run(items);
}

// Adds the bands of rows 0..rows of one step, about `pieces` of them.
void AddBands(std::vector<TBand>& bands, void (*run)(void*, int, int), void* context, int rows,
              int pieces) {
    const int count = std::max(1, std::min(rows, pieces));
    for (int i = 0; i < count; ++i) {
        TBand b;
        b.run = run;
        b.context = context;
        b.y0 = int(int64_t(rows) * i / count);
        b.y1 = int(int64_t(rows) * (i + 1) / count);
        if (b.y1 > b.y0) bands.push_back(b);
    }
}

constexpr int kMaxLevels = 16;

template <class P, class Img>
struct TBuild {
    static constexpr int N = TTipPixel<P>::kN;
    Img* const* levels = nullptr;
    int count = 0;
    TWeights total[kMaxLevels];
    TLevelSums<N> sums[kMaxLevels];  // from level 2

    static void Half(void* self, int y0, int y1) {
        TBuild& b = *static_cast<TBuild*>(self);
        HalfRows<P>(*b.levels[1], *b.levels[0], b.total[1], y0, y1);
    }
    static void Gather(void* self, int y0, int y1) {
        TBuild& b = *static_cast<TBuild*>(self);
#if defined(__SSE2__)
        if constexpr (sizeof(P) == 4) {
            GatherRows32(*b.levels[0], b.sums[2], y0, y1);
            return;
        }
        if constexpr (sizeof(P) == 1) {
            GatherRows8(*b.levels[0], b.sums[2], y0, y1);
            return;
        }
#endif
        GatherRows<P>(*b.levels[0], b.sums[2], y0, y1);
    }
    static void LevelAny(void* self, int y0, int y1) {
        // The level is packed in the high bits of the band's rows by AddLevelBands.
        TBuild& b = *static_cast<TBuild*>(self);
        const int k = y0 >> 24;
        LevelRows<P>(*b.levels[k], *b.levels[0], b.sums[k], b.total[k], y0 & 0xFFFFFF,
                     y1 & 0xFFFFFF);
    }
};

template <class P, class Img>
bool BuildExact(Img* const* levels, int count, int threads) {
    if (count < 1 || count >= kMaxLevels || !levels || !levels[0] || !levels[0]->HasPixels())
        return false;
    const Img& src = *levels[0];
    const int w = src.Width(), h = src.Height();
    if (w >= (1 << 24) || h >= (1 << 24)) return false;
    // The sums outlive the call: decoding tip after tip reuses them instead of faulting in
    // megabytes of fresh pages each time. Each calling thread keeps its own.
    thread_local std::unique_ptr<TBuild<P, Img>> build;
    if (!build) build.reset(new (std::nothrow) TBuild<P, Img>);
    if (!build) return false;
    TBuild<P, Img>& b = *build;
    b.levels = levels;
    b.count = count;
    for (int k = 1; k <= count; ++k) {
        const Img* l = levels[k];
        if (!l || !l->HasPixels() || l->Width() != (w >> k) || l->Height() != (h >> k) ||
            !LevelWeights(w, h, k, b.total[k]))
            return false;
    }
    for (int k = 2; k <= count; ++k)
        if (!b.sums[k].Allocate(w >> k, h >> k, 1 << k)) return false;
    const int pieces = threads < 2 ? 1 : 2 * threads;
    std::vector<TBand> bands;
    AddBands(bands, &TBuild<P, Img>::Half, &b, h >> 1, pieces);
    if (count >= 2) AddBands(bands, &TBuild<P, Img>::Gather, &b, h >> 2, pieces);
    RunBands(bands, threads);
    for (int k = 3; k <= count; ++k) HalveSums(b.sums[k - 1], b.sums[k]);
    bands.clear();
    for (int k = 2; k <= count; ++k) {
        std::vector<TBand> level;
        AddBands(level, &TBuild<P, Img>::LevelAny, &b, h >> k, k == 2 ? pieces : 1);
        for (TBand& band : level) {
            band.y0 |= k << 24;
            band.y1 |= k << 24;
            bands.push_back(band);
        }
    }
    RunBands(bands, threads);
    return true;
}

}  // namespace

int CountExactTipLevels(int w, int h, int maxLevel) {
    if (w < 1 || h < 1) return 0;
    int k = 0;
    TWeights total;
    while (k < maxLevel && k + 1 < kMaxLevels && LevelWeights(w, h, k + 1, total)) ++k;
    return k;
}

bool BuildExactTipLevels32(CImage32* const* levels, int count, int threads) {
    return BuildExact<uint32_t>(levels, count, threads);
}

bool BuildExactTipLevels8(CImage8* const* levels, int count, int threads) {
    return BuildExact<uint8_t>(levels, count, threads);
}

}  // namespace neet
