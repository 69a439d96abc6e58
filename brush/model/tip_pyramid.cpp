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

#include "base/numeric/pixel_value.h"
#include "base/system/cpu_dispatch.h"
#include "base/system/parallel.h"
#include "image/pixel/blend.h"
#include "image/plain/resample.h"
#include "image/tiles/sample.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define NEET_TIP_AVX2 1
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

// Level-0 rows read in place, but for one row a band derives on its own: the first row of the
// next band, which that band writes at the same time.
template <class P>
struct TRowsView {
    const uint8_t* pixels = nullptr;
    ptrdiff_t bytesPerRow = 0;
    int width = 0, height = 0;
    int extraY = -1;
    const P* extra = nullptr;
    int Width() const { return width; }
    int Height() const { return height; }
};

inline const uint8_t* RowOf(const TRowsView<uint8_t>& v, int y) {
    return y == v.extraY ? v.extra : v.pixels + static_cast<ptrdiff_t>(y) * v.bytesPerRow;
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
    int rowMask = -1;     // block row by is kept in row by & rowMask: all, or a ring of rows

    size_t Row(int by) const { return size_t(by & rowMask) * size_t(nx); }

    bool Allocate(int x, int y, int side) {
        nx = x;
        ny = y;
        s = side;
        rowMask = -1;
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
    // Room for a ring of `rows` (a power of two) block rows of a level of y rows.
    bool AllocateRing(int x, int y, int side, int rows) {
        if (!Allocate(x, rows, side)) return false;
        ny = y;
        rowMask = rows - 1;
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
        const size_t base = sums.Row(by) + size_t(bx0);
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
        const size_t base = sums.Row(by);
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
void HalveSums(const TLevelSums<N>& a, TLevelSums<N>& b, int y0, int y1) {
    for (int by = y0; by < y1; ++by) {
        for (int bx = 0; bx < b.nx; ++bx) {
            const size_t o = b.Row(by) + bx;
            const size_t i00 = a.Row(2 * by) + 2 * bx, i01 = i00 + 1;
            const size_t i10 = a.Row(2 * by + 1) + 2 * bx, i11 = i10 + 1;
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

#if defined(__SSE2__)
// Colour pixels 0 .. nx - 2 of level row `by` (not the last) from sums whose blocks hold at most
// 64 pixels; see the definition.
void LevelRow32Inner(const TLevelSums<4>& sums, int by, const uint32_t* top, const uint32_t* below,
                     const uint32_t* belowTopA, const uint8_t* belowRange, double invTotal,
                     uint32_t* out);
#endif

// The first-row sums of the block row below a band's last one (row min and max at [2], [3] of
// each block's six range bytes), which the next band gathers at the same time.
template <int N>
struct TNextTop {
    const uint32_t* topA = nullptr;
    const uint8_t* range = nullptr;
};

// Rows y0..y1 (exclusive) of a level from its sums; the picture gives the corner pixels and the
// last row and column, which the sums do not hold. With next set, row y1 - 1 takes the block row
// below from it.
template <class P, class Dst, class Src>
void LevelRows(Dst& dst, const Src& src, const TLevelSums<TTipPixel<P>::kN>& sums,
               const TWeights& wt, int y0, int y1,
               const TNextTop<TTipPixel<P>::kN>* next = nullptr) {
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
        const P* last = cutY ? RowOf(src, h - 1) : nullptr;
        const bool useNext = next && by == y1 - 1;
        const uint32_t* belowTopA = useNext ? next->topA : sums.topA.get() + sums.Row(by + 1) * N;
        const uint8_t* belowRange = useNext ? next->range : sums.range.get() + sums.Row(by + 1) * 6;
        int start = 0;  // the first pixel left to the plain loop
#if defined(__SSE2__)
        if constexpr (sizeof(P) == 4) {
            if (!cutY && s <= 8) {
                LevelRow32Inner(sums, by, top, below, belowTopA, belowRange, wt.inv[0], out);
                start = nx - 1;
            }
        }
#endif
        for (int bx = start; bx < nx; ++bx) {
            const bool cutX = bx == nx - 1;
            const size_t o = sums.Row(by) + bx;
            uint64_t sum[N];
            for (int c = 0; c < N; ++c)
                sum[c] = 255 * sums.blk[o * N + c] - sums.topN[o * N + c] - sums.leftN[o * N + c];
            // The first pixel is on both the first row and the first column.
            T::AddN(sum, top[size_t(bx) * s]);
            const uint8_t* r = &sums.range[o * 6];
            uint32_t lo = r[0], hi = r[1];
            if (!cutY) {
                for (int c = 0; c < N; ++c) sum[c] += belowTopA[size_t(bx) * N + c];
                lo = std::min<uint32_t>(lo, belowRange[size_t(bx) * 6 + 2]);
                hi = std::max<uint32_t>(hi, belowRange[size_t(bx) * 6 + 3]);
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

// Lanes (b, g, r, weight) in the sums' order (weight, b, g, r).
inline __m128i WeightFirst(__m128i v) {
    return _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 1, 0, 3));
}

// The terms a q (and [a >= 2] q) of one colour pixel in 32-bit lanes, weight first as the sums
// keep them.
inline __m128i PixelTermsA(uint32_t p, __m128i& n) {
    const __m128i w = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int32_t(p)), _mm_setzero_si128());
    const __m128i alpha = _mm_shufflelo_epi16(w, 0xFF);
    const __m128i q = _mm_or_si128(_mm_and_si128(w, _mm_set_epi16(0, 0, 0, 0, 0, -1, -1, -1)),
                                   _mm_set_epi16(0, 0, 0, 0, 1, 0, 0, 0));
    n = WeightFirst(Low32(_mm_and_si128(q, _mm_cmpgt_epi16(alpha, _mm_set1_epi16(1)))));
    return WeightFirst(Low32(_mm_mullo_epi16(q, alpha)));
}

// LevelRows' sums for the inner pixels of a row in four 32-bit lanes: with at most 64 pixels a
// block, 255 times its sum stays below 2^31.
void LevelRow32Inner(const TLevelSums<4>& sums, int by, const uint32_t* top, const uint32_t* below,
                     const uint32_t* belowTopA, const uint8_t* belowRange, double invTotal,
                     uint32_t* out) {
    const int s = sums.s, nx = sums.nx;
    const size_t row = sums.Row(by);
    for (int bx = 0; bx + 1 < nx; ++bx) {
        const size_t o = row + size_t(bx);
        const __m128i b01 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&sums.blk[o * 4]));
        const __m128i b23 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&sums.blk[o * 4 + 2]));
        const __m128i blk = _mm_unpacklo_epi64(_mm_shuffle_epi32(b01, _MM_SHUFFLE(3, 1, 2, 0)),
                                               _mm_shuffle_epi32(b23, _MM_SHUFFLE(3, 1, 2, 0)));
        __m128i firstN;
        const uint32_t corner = below[size_t(bx + 1) * s];
        __m128i cornerN;
        const __m128i cornerA = PixelTermsA(corner, cornerN);
        PixelTermsA(top[size_t(bx) * s], firstN);
        const auto load = [](const uint32_t* p) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        };
        __m128i sum = _mm_sub_epi32(_mm_slli_epi32(blk, 8), blk);
        sum = _mm_sub_epi32(sum, _mm_add_epi32(load(&sums.topN[o * 4]), load(&sums.leftN[o * 4])));
        sum = _mm_add_epi32(sum, _mm_add_epi32(firstN, cornerA));
        sum = _mm_add_epi32(
            sum, _mm_add_epi32(load(belowTopA + size_t(bx) * 4), load(&sums.leftA[(o + 1) * 4])));
        const uint8_t* r = &sums.range[o * 6];
        const uint32_t ca = corner >> 24;
        const uint32_t lo = std::min(std::min<uint32_t>(r[0], belowRange[size_t(bx) * 6 + 2]),
                                     std::min<uint32_t>(r[6 + 4], ca));
        const uint32_t hi = std::max(std::max<uint32_t>(r[1], belowRange[size_t(bx) * 6 + 3]),
                                     std::max<uint32_t>(r[6 + 5], ca));
        if (_mm_cvtsi128_si32(sum) == 0) {
            out[bx] = 0;
            continue;
        }
        const uint32_t word =
            ColourOfSums(_mm_shuffle_epi32(sum, _MM_SHUFFLE(0, 3, 2, 1)), invTotal);
        out[bx] = lo == hi ? (word & 0x00FFFFFFu) | lo << 24 : word;
    }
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

// One block's running colour sums: block sum, left a q, left [a >= 2] q, block min, max, left
// min, max.
struct TGatherAcc {
    __m128i v[7];
};

// The level-2 sums of block rows y0..y1 (exclusive) of a colour picture, with room for a row of
// blocks in acc.
void GatherRows32(const CImage32& src, TLevelSums<4>& sums, int y0, int y1, TGatherAcc* acc,
                  int bx0 = 0) {
    const int nx = sums.nx;
    const __m128i zero = _mm_setzero_si128();
    for (int by = y0; by < y1; ++by) {
        const size_t base = sums.Row(by);
        for (int dy = 0; dy < 4; ++dy) {
            const uint32_t* row = RowOf(src, by * 4 + dy);
            for (int bx = bx0; bx < nx; ++bx) {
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
        for (int bx = bx0; bx < nx; ++bx) {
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

#if defined(__SSE2__)
// HalfRow32 in the build the processor runs best.
void HalfRow32Chosen(const uint32_t* t, const uint32_t* c, const uint32_t* b, int n,
                     const TWeights& wt, uint32_t* out);
int HalfRow8Chosen(const uint8_t* t, const uint8_t* c, const uint8_t* b, int w, const TWeights& wt,
                   uint8_t* out);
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
template <class P, class Dst, class Src>
void HalfRows(Dst& dst, const Src& src, const TWeights& wt, int y0, int y1) {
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
            HalfRow32Chosen(t, c, b, nx - 1, wt, out);
            out[nx - 1] = HalfPixel<P>(src, nx - 1, by, nx, ny, wt);
            continue;
        } else {
            start = HalfRow8Chosen(t, c, b, src.Width(), wt, out);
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

void StepJob(TParallelFuncParam* param) {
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
    TParallelFunc(StepJob).Run(items);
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
            std::unique_ptr<TGatherAcc[]> acc(new (std::nothrow) TGatherAcc[size_t(b.sums[2].nx)]);
            if (acc) {
                GatherRows32(*b.levels[0], b.sums[2], y0, y1, acc.get());
                return;
            }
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
    for (int k = 3; k <= count; ++k) HalveSums(b.sums[k - 1], b.sums[k], 0, b.sums[k].ny);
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

// Ink of one pixel: 255 minus the luminance of the pixel laid over opaque white. Over opaque
// white at full strength BlendLayerNormal32 keeps alpha 255 and its divisor is exactly 255 x 255,
// so each channel is Div255(c x a + 255 x (255 - a)); written out so that the loop vectorizes.
inline uint8_t MaskOf(uint32_t p) {
    const int32_t a = int32_t(p >> 24);
    const int32_t white = 255 * (255 - a);
    const int32_t b = Div255(int32_t(p & 0xFF) * a + white);
    const int32_t g = Div255(int32_t((p >> 8) & 0xFF) * a + white);
    const int32_t r = Div255(int32_t((p >> 16) & 0xFF) * a + white);
    return static_cast<uint8_t>(
        255 - GetLuminance32(uint32_t(b) | uint32_t(g) << 8 | uint32_t(r) << 16 | 0xFF000000u));
}

#if defined(__SSE2__)
// The luminance of four pixels laid over white, in 32-bit lanes. Every step fits 16 bits up to
// the weighted sum: c a + 255 (255 - a) is at most 65025, and the division by 255 is Div255's.
// The green weight passes the signed 16-bit range, so madd takes it less 65536 and the 65536 g
// comes back from g's own place in the word.
inline __m128i LumaOverWhite2(__m128i px) {
    const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(px, 0xFF), 0xFF);
    const __m128i k255 = _mm_set1_epi16(255);
    __m128i t = _mm_add_epi16(_mm_mullo_epi16(px, alpha),
                              _mm_mullo_epi16(_mm_sub_epi16(k255, alpha), k255));
    t = _mm_add_epi16(t, _mm_set1_epi16(1));
    t = _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
    t = _mm_or_si128(_mm_and_si128(t, _mm_set_epi16(0, -1, -1, -1, 0, -1, -1, -1)),
                     _mm_set_epi16(1, 0, 0, 0, 1, 0, 0, 0));
    const __m128i weights = _mm_set_epi16(1, int16_t(kLumaWeightR), int16_t(kLumaWeightG - 65536),
                                          int16_t(kLumaWeightB), 1, int16_t(kLumaWeightR),
                                          int16_t(kLumaWeightG - 65536), int16_t(kLumaWeightB));
    const __m128i m = _mm_madd_epi16(t, weights);
    __m128i sum = _mm_add_epi32(_mm_add_epi32(m, _mm_srli_epi64(m, 32)),
                                _mm_and_si128(t, _mm_set1_epi64x(0xFFFF0000)));
    sum = _mm_srli_epi32(_mm_add_epi32(sum, _mm_srli_epi32(sum, 16)), 16);
    return _mm_shuffle_epi32(sum, _MM_SHUFFLE(3, 1, 2, 0));  // the two values in lanes 0, 1
}

// The ink of four pixels in 32-bit lanes.
inline __m128i Ink4(__m128i px) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i lo = LumaOverWhite2(_mm_unpacklo_epi8(px, zero));
    const __m128i hi = LumaOverWhite2(_mm_unpackhi_epi8(px, zero));
    return _mm_sub_epi32(_mm_set1_epi32(255), _mm_unpacklo_epi64(lo, hi));
}
#endif

// One row of the mask; returns the alpha bits that are not set (0 when all are opaque).
uint32_t MaskRowSse2(const uint32_t* src, uint8_t* dst, int w) {
    uint32_t notOpaque = 0;
    {
        int x = 0;
#if defined(__SSE2__)
        __m128i clear = _mm_setzero_si128();
        for (; x + 8 <= w; x += 8) {
            const __m128i p0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x));
            const __m128i p1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x + 4));
            clear = _mm_or_si128(clear, _mm_andnot_si128(_mm_and_si128(p0, p1),
                                                         _mm_set1_epi32(int32_t(0xFF000000u))));
            const __m128i ink = _mm_packs_epi32(Ink4(p0), Ink4(p1));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + x), _mm_packus_epi16(ink, ink));
        }
        clear = _mm_or_si128(clear, _mm_shuffle_epi32(clear, _MM_SHUFFLE(1, 0, 3, 2)));
        clear = _mm_or_si128(clear, _mm_shuffle_epi32(clear, _MM_SHUFFLE(2, 3, 0, 1)));
        notOpaque |= uint32_t(_mm_cvtsi128_si32(clear));
#endif
        for (; x < w; ++x) {
            notOpaque |= ~src[x] & 0xFF000000u;
            dst[x] = MaskOf(src[x]);
        }
    }
    return notOpaque;
}

#if defined(NEET_TIP_AVX2)
#define NEET_AVX2 __attribute__((target("avx2")))

// LumaOverWhite2 on two pairs of pixels, one pair per 128-bit lane.
NEET_AVX2 inline __m256i LumaOverWhite4Avx2(__m256i px) {
    const __m256i alpha = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(px, 0xFF), 0xFF);
    const __m256i k255 = _mm256_set1_epi16(255);
    __m256i t = _mm256_add_epi16(_mm256_mullo_epi16(px, alpha),
                                 _mm256_mullo_epi16(_mm256_sub_epi16(k255, alpha), k255));
    t = _mm256_add_epi16(t, _mm256_set1_epi16(1));
    t = _mm256_srli_epi16(_mm256_add_epi16(t, _mm256_srli_epi16(t, 8)), 8);
    t = _mm256_or_si256(_mm256_and_si256(t, _mm256_set_epi16(0, -1, -1, -1, 0, -1, -1, -1, 0, -1,
                                                             -1, -1, 0, -1, -1, -1)),
                        _mm256_set_epi16(1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0));
    const int16_t wr = int16_t(kLumaWeightR), wg = int16_t(kLumaWeightG - 65536),
                  wb = int16_t(kLumaWeightB);
    const __m256i weights =
        _mm256_set_epi16(1, wr, wg, wb, 1, wr, wg, wb, 1, wr, wg, wb, 1, wr, wg, wb);
    const __m256i m = _mm256_madd_epi16(t, weights);
    __m256i sum = _mm256_add_epi32(_mm256_add_epi32(m, _mm256_srli_epi64(m, 32)),
                                   _mm256_and_si256(t, _mm256_set1_epi64x(0xFFFF0000)));
    sum = _mm256_srli_epi32(_mm256_add_epi32(sum, _mm256_srli_epi32(sum, 16)), 16);
    return _mm256_shuffle_epi32(sum, _MM_SHUFFLE(3, 1, 2, 0));
}

// The ink of eight pixels in 32-bit lanes, in order.
NEET_AVX2 inline __m256i Ink8Avx2(__m256i px) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i lo = LumaOverWhite4Avx2(_mm256_unpacklo_epi8(px, zero));  // 0 1 | 4 5
    const __m256i hi = LumaOverWhite4Avx2(_mm256_unpackhi_epi8(px, zero));  // 2 3 | 6 7
    return _mm256_sub_epi32(_mm256_set1_epi32(255), _mm256_unpacklo_epi64(lo, hi));
}

NEET_AVX2 uint32_t MaskRowAvx2(const uint32_t* src, uint8_t* dst, int w) {
    __m256i clear = _mm256_setzero_si256();
    const __m256i alphaBits = _mm256_set1_epi32(int32_t(0xFF000000u));
    int x = 0;
    for (; x + 16 <= w; x += 16) {
        const __m256i p0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + x));
        const __m256i p1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + x + 8));
        clear = _mm256_or_si256(clear, _mm256_andnot_si256(_mm256_and_si256(p0, p1), alphaBits));
        const __m256i ink = _mm256_permute4x64_epi64(_mm256_packs_epi32(Ink8Avx2(p0), Ink8Avx2(p1)),
                                                     _MM_SHUFFLE(3, 1, 2, 0));
        const __m256i bytes =
            _mm256_permute4x64_epi64(_mm256_packus_epi16(ink, ink), _MM_SHUFFLE(3, 1, 2, 0));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), _mm256_castsi256_si128(bytes));
    }
    __m128i c = _mm_or_si128(_mm256_castsi256_si128(clear), _mm256_extracti128_si256(clear, 1));
    c = _mm_or_si128(c, _mm_shuffle_epi32(c, _MM_SHUFFLE(1, 0, 3, 2)));
    c = _mm_or_si128(c, _mm_shuffle_epi32(c, _MM_SHUFFLE(2, 3, 0, 1)));
    return uint32_t(_mm_cvtsi128_si32(c)) | MaskRowSse2(src + x, dst + x, w - x);
}

// a q and [a >= 2] q of four colour pixels in 16-bit lanes, two per 128-bit lane (see
// PairTerms).
struct TQuadTerms {
    __m256i a, n;
};

NEET_AVX2 inline TQuadTerms QuadTerms(const uint32_t* p) {
    const __m256i w = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    const __m256i alpha = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(w, 0xFF), 0xFF);
    const __m256i channels =
        _mm256_set_epi16(0, -1, -1, -1, 0, -1, -1, -1, 0, -1, -1, -1, 0, -1, -1, -1);
    const __m256i one = _mm256_set_epi16(1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0);
    const __m256i q = _mm256_or_si256(_mm256_and_si256(w, channels), one);
    TQuadTerms t;
    t.a = _mm256_mullo_epi16(q, alpha);
    t.n = _mm256_and_si256(q, _mm256_cmpgt_epi16(alpha, _mm256_set1_epi16(1)));
    return t;
}

NEET_AVX2 inline __m256i Low32Avx2(__m256i v) {
    return _mm256_unpacklo_epi16(v, _mm256_setzero_si256());
}
NEET_AVX2 inline __m256i High32Avx2(__m256i v) {
    return _mm256_unpackhi_epi16(v, _mm256_setzero_si256());
}

// HalfRow32 two pixels at a time, one per 128-bit lane; the sums and quotients are the same.
// The quotients of four level-1 pixels from their sums (b, g, r, weight), held pixel after pixel
// in sums: one division for the four weights. uniform and alpha are each pixel's "one alpha"
// mask and that alpha's bits.
NEET_AVX2 inline __m128i QuotientsOf4(const int32_t* sums, __m128i uniform, __m128i alpha,
                                      __m256d total) {
    const __m256d half = _mm256_set1_pd(0.5);
    const __m256d scale = _mm256_set_pd(255.0, 1.0, 1.0, 1.0);
    const __m256i s01 = _mm256_load_si256(reinterpret_cast<const __m256i*>(sums));
    const __m256i s23 = _mm256_load_si256(reinterpret_cast<const __m256i*>(sums + 8));
    // The interleave's lanes 2 and 3 hold (w0, w2) in its low half and (w1, w3) in its high.
    const __m128i wv = _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(
        _mm256_unpackhi_epi32(s01, s23), _mm256_set_epi32(7, 3, 7, 3, 7, 3, 6, 2)));
    // A clear area divides by zero here; its pixel is set to 0 below.
    const __m256d inv = _mm256_div_pd(_mm256_set1_pd(1.0), _mm256_cvtepi32_pd(wv));
    const __m256d i0 = _mm256_blend_pd(_mm256_permute4x64_pd(inv, 0x00), total, 0x8);
    const __m256d i1 = _mm256_blend_pd(_mm256_permute4x64_pd(inv, 0x55), total, 0x8);
    const __m256d i2 = _mm256_blend_pd(_mm256_permute4x64_pd(inv, 0xAA), total, 0x8);
    const __m256d i3 = _mm256_blend_pd(_mm256_permute4x64_pd(inv, 0xFF), total, 0x8);
    const __m128i q0 = _mm256_cvttpd_epi32(_mm256_mul_pd(
        _mm256_add_pd(_mm256_mul_pd(_mm256_cvtepi32_pd(_mm256_castsi256_si128(s01)), scale), half),
        i0));
    const __m128i q1 = _mm256_cvttpd_epi32(_mm256_mul_pd(
        _mm256_add_pd(_mm256_mul_pd(_mm256_cvtepi32_pd(_mm256_extracti128_si256(s01, 1)), scale),
                      half),
        i1));
    const __m128i q2 = _mm256_cvttpd_epi32(_mm256_mul_pd(
        _mm256_add_pd(_mm256_mul_pd(_mm256_cvtepi32_pd(_mm256_castsi256_si128(s23)), scale), half),
        i2));
    const __m128i q3 = _mm256_cvttpd_epi32(_mm256_mul_pd(
        _mm256_add_pd(_mm256_mul_pd(_mm256_cvtepi32_pd(_mm256_extracti128_si256(s23, 1)), scale),
                      half),
        i3));
    const __m128i words = _mm_packus_epi16(_mm_packs_epi32(q0, q1), _mm_packs_epi32(q2, q3));
    const __m128i alphaBits = _mm_set1_epi32(int32_t(0xFF000000u));
    const __m128i kept = _mm_or_si128(_mm_andnot_si128(alphaBits, words), alpha);
    const __m128i result =
        _mm_or_si128(_mm_and_si128(uniform, kept), _mm_andnot_si128(uniform, words));
    return _mm_andnot_si128(_mm_cmpeq_epi32(wv, _mm_setzero_si128()), result);
}

// HalfRow32 two sums at a time, one pixel per 128-bit lane, into a stretch of sums whose
// quotients are then taken four at a time; the sums and quotients are the same.
NEET_AVX2 void HalfRow32Avx2(const uint32_t* t, const uint32_t* c, const uint32_t* b, int n,
                             const TWeights& wt, uint32_t* out) {
    constexpr int kStretch = 128;
    alignas(32) int32_t sums[(kStretch + 2) * 4];
    alignas(16) uint32_t uniform[kStretch + 2], alpha[kStretch + 2];
    const __m256d total = _mm256_set1_pd(wt.inv[0]);
    const __m128i alphaBits = _mm_set1_epi32(int32_t(0xFF000000u));
    int i = 0;
    // Pixels 2i .. 2i + 3 of each row, and the next four, whose first pixel is the strip's
    // column of the second area; the loads reach 2i + 7, inside the 2n + 2 pixels while i + 3
    // <= n.
    TQuadTerms pt = QuadTerms(t), pc = QuadTerms(c), pb = QuadTerms(b);
    while (i + 3 <= n) {
        const int i0 = i;
        int m = 0;
        for (; i + 3 <= n && m < kStretch; i += 2, m += 2) {
            const TQuadTerms nt = QuadTerms(t + 2 * i + 4), nc = QuadTerms(c + 2 * i + 4),
                             nb = QuadTerms(b + 2 * i + 4);
            const __m256i block =
                _mm256_add_epi32(_mm256_add_epi32(Low32Avx2(pt.a), High32Avx2(pt.a)),
                                 _mm256_add_epi32(Low32Avx2(pc.a), High32Avx2(pc.a)));
            const __m256i n16 =
                _mm256_add_epi16(_mm256_add_epi16(pt.n, _mm256_srli_si256(pt.n, 8)), pc.n);
            // The strip's column: pixel 2i + 2 (lane 1 of these terms) and 2i + 4 (lane 0 of
            // the next).
            const __m256i column = _mm256_add_epi32(
                _mm256_add_epi32(Low32Avx2(pt.a), Low32Avx2(pc.a)), Low32Avx2(pb.a));
            const __m256i nextColumn = _mm256_add_epi32(
                _mm256_add_epi32(Low32Avx2(nt.a), Low32Avx2(nc.a)), Low32Avx2(nb.a));
            const __m256i strip =
                _mm256_add_epi32(_mm256_add_epi32(Low32Avx2(pb.a), High32Avx2(pb.a)),
                                 _mm256_permute2x128_si256(column, nextColumn, 0x21));
            const __m256i sum = _mm256_add_epi32(
                _mm256_sub_epi32(_mm256_sub_epi32(_mm256_slli_epi32(block, 8), block),
                                 Low32Avx2(n16)),
                strip);
            _mm256_store_si256(reinterpret_cast<__m256i*>(sums + 4 * m), sum);
            // The least and greatest alpha of each area (bytes 3 of words 0 and 2): pixels 0,
            // 1 and 2 of each row for the first pixel, 2, 3 and 4 for the second.
            __m128i lo = _mm_set1_epi8(-1), hi = _mm_setzero_si128();
            for (const uint32_t* row : {t, c, b}) {
                const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 2 * i));
                const __m128i y =
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 2 * i + 2));
                const __m128i x1 = _mm_srli_epi64(x, 32);
                lo = _mm_min_epu8(lo, _mm_min_epu8(_mm_min_epu8(x, x1), y));
                hi = _mm_max_epu8(hi, _mm_max_epu8(_mm_max_epu8(x, x1), y));
            }
            lo = _mm_and_si128(_mm_shuffle_epi32(lo, _MM_SHUFFLE(3, 3, 2, 0)), alphaBits);
            hi = _mm_and_si128(_mm_shuffle_epi32(hi, _MM_SHUFFLE(3, 3, 2, 0)), alphaBits);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(uniform + m), _mm_cmpeq_epi32(lo, hi));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(alpha + m), hi);
            pt = nt;
            pc = nc;
            pb = nb;
        }
        if (m % 4 != 0) {
            // Two sums short of four: clear ones, whose pixels are not stored.
            std::memset(sums + 4 * m, 0, 8 * sizeof(int32_t));
            uniform[m] = uniform[m + 1] = alpha[m] = alpha[m + 1] = 0;
        }
        for (int j = 0; j < m; j += 4) {
            const __m128i words = QuotientsOf4(
                sums + 4 * j, _mm_load_si128(reinterpret_cast<const __m128i*>(uniform + j)),
                _mm_load_si128(reinterpret_cast<const __m128i*>(alpha + j)), total);
            if (j + 4 <= m) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i0 + j), words);
            } else {
                _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i0 + j), words);
            }
        }
    }
    if (i < n) HalfRow32(t + 2 * i, c + 2 * i, b + 2 * i, n - i, wt, out + i);
}
// Times255Low, Times255High and DivideByTotal on each 128-bit lane.
NEET_AVX2 inline __m256i Times255LowAvx2(__m256i x, __m256i n) {
    const __m256i v = _mm256_unpacklo_epi16(x, _mm256_setzero_si256());
    return _mm256_add_epi32(_mm256_sub_epi32(_mm256_slli_epi32(v, 8), v),
                            _mm256_srai_epi32(_mm256_unpacklo_epi16(n, n), 16));
}
NEET_AVX2 inline __m256i Times255HighAvx2(__m256i x, __m256i n) {
    const __m256i v = _mm256_unpackhi_epi16(x, _mm256_setzero_si256());
    return _mm256_add_epi32(_mm256_sub_epi32(_mm256_slli_epi32(v, 8), v),
                            _mm256_srai_epi32(_mm256_unpackhi_epi16(n, n), 16));
}
NEET_AVX2 inline __m256i DivideByTotalAvx2(__m256i x, double inv) {
    const __m256d half = _mm256_set1_pd(0.5), scale = _mm256_set1_pd(inv);
    const __m128i lo = _mm256_cvttpd_epi32(
        _mm256_mul_pd(_mm256_add_pd(_mm256_cvtepi32_pd(_mm256_castsi256_si128(x)), half), scale));
    const __m128i hi = _mm256_cvttpd_epi32(_mm256_mul_pd(
        _mm256_add_pd(_mm256_cvtepi32_pd(_mm256_extracti128_si256(x, 1)), half), scale));
    return _mm256_set_m128i(hi, lo);
}

// HalfRow8 sixteen values at a time, eight per 128-bit lane; the sums and quotients are the
// same. Returns how many it wrote, the last few by HalfRow8.
NEET_AVX2 int HalfRow8Avx2(const uint8_t* t, const uint8_t* c, const uint8_t* b, int w,
                           const TWeights& wt, uint8_t* out) {
    const __m256i low = _mm256_set1_epi16(0xFF), one = _mm256_set1_epi16(1),
                  zero = _mm256_setzero_si256();
    int i = 0;
    for (; 2 * i + 34 <= w; i += 16) {
        const __m256i rt = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t + 2 * i));
        const __m256i rc = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(c + 2 * i));
        const __m256i rb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + 2 * i));
        const __m256i t0 = _mm256_and_si256(rt, low), t1 = _mm256_srli_epi16(rt, 8);
        const __m256i c0 = _mm256_and_si256(rc, low), c1 = _mm256_srli_epi16(rc, 8);
        const __m256i b0 = _mm256_and_si256(rb, low), b1 = _mm256_srli_epi16(rb, 8);
        const __m256i t2 = _mm256_and_si256(
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t + 2 * i + 2)), low);
        const __m256i c2 = _mm256_and_si256(
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(c + 2 * i + 2)), low);
        const __m256i b2 = _mm256_and_si256(
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + 2 * i + 2)), low);
        const __m256i blk = _mm256_add_epi16(_mm256_add_epi16(t0, t1), _mm256_add_epi16(c0, c1));
        const __m256i strip = _mm256_add_epi16(_mm256_add_epi16(_mm256_add_epi16(t2, c2), b2),
                                               _mm256_add_epi16(b0, b1));
        const __m256i border = _mm256_add_epi16(
            _mm256_add_epi16(_mm256_cmpgt_epi16(t0, one), _mm256_cmpgt_epi16(t1, one)),
            _mm256_cmpgt_epi16(c0, one));
        const __m256i sumLo =
            _mm256_add_epi32(Times255LowAvx2(blk, border), _mm256_unpacklo_epi16(strip, zero));
        const __m256i sumHi =
            _mm256_add_epi32(Times255HighAvx2(blk, border), _mm256_unpackhi_epi16(strip, zero));
        const __m256i qLo =
            DivideByTotalAvx2(_mm256_sub_epi32(_mm256_slli_epi32(sumLo, 8), sumLo), wt.inv[0]);
        const __m256i qHi =
            DivideByTotalAvx2(_mm256_sub_epi32(_mm256_slli_epi32(sumHi, 8), sumHi), wt.inv[0]);
        const __m256i none =
            _mm256_packs_epi32(_mm256_cmpeq_epi32(sumLo, zero), _mm256_cmpeq_epi32(sumHi, zero));
        const __m256i diff = _mm256_or_si256(
            _mm256_or_si256(_mm256_or_si256(_mm256_xor_si256(t1, t0), _mm256_xor_si256(t2, t0)),
                            _mm256_or_si256(_mm256_xor_si256(c0, t0), _mm256_xor_si256(c1, t0))),
            _mm256_or_si256(_mm256_or_si256(_mm256_xor_si256(c2, t0), _mm256_xor_si256(b0, t0)),
                            _mm256_or_si256(_mm256_xor_si256(b1, t0), _mm256_xor_si256(b2, t0))));
        const __m256i same = _mm256_cmpeq_epi16(diff, zero);
        __m256i r = _mm256_andnot_si256(none, _mm256_packs_epi32(qLo, qHi));
        r = _mm256_or_si256(_mm256_and_si256(same, t0), _mm256_andnot_si256(same, r));
        // The loads reach 2 i + 33 < w, so all sixteen values are inner ones (n = w / 2 - 1).
        const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(r, r), 0x08);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm256_castsi256_si128(bytes));
    }
    return i + HalfRow8(t + 2 * i, c + 2 * i, b + 2 * i, w - 2 * i, wt, out + i);
}

// The colour pixel terms of two blocks' rows: 8-bit pixels 0..3 of each block in one 128-bit
// lane each, widened to pairs (0, 1) and (2, 3) as PairTerms takes them.
struct TBlockTerms {
    __m256i a, n, alpha;
};

NEET_AVX2 inline TBlockTerms BlockTerms(__m256i w) {
    const __m256i channels =
        _mm256_set_epi16(0, -1, -1, -1, 0, -1, -1, -1, 0, -1, -1, -1, 0, -1, -1, -1);
    const __m256i one = _mm256_set_epi16(1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0);
    TBlockTerms t;
    t.alpha = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(w, 0xFF), 0xFF);
    const __m256i q = _mm256_or_si256(_mm256_and_si256(w, channels), one);
    t.a = _mm256_mullo_epi16(q, t.alpha);
    t.n = _mm256_and_si256(q, _mm256_cmpgt_epi16(t.alpha, _mm256_set1_epi16(1)));
    return t;
}

// Stores one block's sums, each part in the order of the sums (weight first).
NEET_AVX2 inline void StoreBlockSums(TLevelSums<4>& sums, size_t block, __m128i blk, __m128i topA,
                                     __m128i topN, __m128i leftA, __m128i leftN,
                                     const uint8_t (&range)[6]) {
    const size_t o = block * 4;
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(&sums.blk[o]), _mm256_cvtepu32_epi64(blk));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&sums.topA[o]), topA);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&sums.topN[o]), topN);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&sums.leftA[o]), leftA);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&sums.leftN[o]), leftN);
    std::memcpy(&sums.range[block * 6], range, 6);
}

NEET_AVX2 inline __m256i WeightFirstAvx2(__m256i v) {
    return _mm256_shuffle_epi32(v, _MM_SHUFFLE(2, 1, 0, 3));
}

// The least (greatest) of the two pixel halves of each lane, in 16-bit lanes 0 and 8.
NEET_AVX2 inline __m256i HalvesMin(__m256i v) {
    return _mm256_min_epi16(v, _mm256_srli_si256(v, 8));
}
NEET_AVX2 inline __m256i HalvesMax(__m256i v) {
    return _mm256_max_epi16(v, _mm256_srli_si256(v, 8));
}

NEET_AVX2 inline __m128i LaneOf(__m256i v, int lane) {
    return lane == 0 ? _mm256_castsi256_si128(v) : _mm256_extracti128_si256(v, 1);
}

// GatherRows32 two blocks at a time, one per 128-bit lane, each block's four rows summed in
// registers.
NEET_AVX2 void GatherRows32Avx2(const CImage32& src, TLevelSums<4>& sums, int y0, int y1,
                                TGatherAcc* acc) {
    const int nx = sums.nx, vx = nx & ~1;
    const __m256i zero = _mm256_setzero_si256();
    for (int by = y0; by < y1; ++by) {
        const uint32_t* rows[4];
        for (int dy = 0; dy < 4; ++dy) rows[dy] = RowOf(src, by * 4 + dy);
        const size_t base = sums.Row(by);
        for (int bx = 0; bx < vx; bx += 2) {
            __m256i blk = zero, leftA = zero, leftN = zero, topA = zero, topN = zero;
            __m256i lo = _mm256_set1_epi16(255), hi = zero, leftLo = lo, leftHi = zero;
            __m256i rowLo = lo, rowHi = zero;
            for (int dy = 0; dy < 4; ++dy) {
                const __m256i x =
                    _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[dy] + 4 * bx));
                const TBlockTerms l = BlockTerms(_mm256_unpacklo_epi8(x, zero));
                const TBlockTerms h = BlockTerms(_mm256_unpackhi_epi8(x, zero));
                const __m256i rowSum =
                    _mm256_add_epi32(_mm256_add_epi32(Low32Avx2(l.a), High32Avx2(l.a)),
                                     _mm256_add_epi32(Low32Avx2(h.a), High32Avx2(h.a)));
                const __m256i mn = _mm256_min_epi16(l.alpha, h.alpha);
                const __m256i mx = _mm256_max_epi16(l.alpha, h.alpha);
                blk = _mm256_add_epi32(blk, rowSum);
                leftA = _mm256_add_epi32(leftA, Low32Avx2(l.a));
                leftN = _mm256_add_epi32(leftN, Low32Avx2(l.n));
                lo = _mm256_min_epi16(lo, mn);
                hi = _mm256_max_epi16(hi, mx);
                leftLo = _mm256_min_epi16(leftLo, l.alpha);
                leftHi = _mm256_max_epi16(leftHi, l.alpha);
                if (dy == 0) {
                    const __m256i n = _mm256_add_epi16(l.n, h.n);
                    topA = rowSum;
                    topN = _mm256_add_epi32(Low32Avx2(n), High32Avx2(n));
                    rowLo = mn;
                    rowHi = mx;
                }
            }
            blk = WeightFirstAvx2(blk);
            topA = WeightFirstAvx2(topA);
            topN = WeightFirstAvx2(topN);
            leftA = WeightFirstAvx2(leftA);
            leftN = WeightFirstAvx2(leftN);
            lo = HalvesMin(lo);
            hi = HalvesMax(hi);
            rowLo = HalvesMin(rowLo);
            rowHi = HalvesMax(rowHi);
            alignas(32) uint16_t ranges[6][16];
            const __m256i rangeRegs[6] = {lo, hi, rowLo, rowHi, leftLo, leftHi};
            for (int i = 0; i < 6; ++i)
                _mm256_store_si256(reinterpret_cast<__m256i*>(ranges[i]), rangeRegs[i]);
            for (int lane = 0; lane < 2; ++lane) {
                uint8_t range[6];
                for (int i = 0; i < 6; ++i) range[i] = uint8_t(ranges[i][8 * lane]);
                StoreBlockSums(sums, base + size_t(bx + lane), LaneOf(blk, lane),
                               LaneOf(topA, lane), LaneOf(topN, lane), LaneOf(leftA, lane),
                               LaneOf(leftN, lane), range);
            }
        }
    }
    if (vx < nx) GatherRows32(src, sums, y0, y1, acc, vx);
}
#undef NEET_AVX2
#endif

// The builds of the decode's hot rows for one instruction-set level.
struct TTipKernels {
    uint32_t (*maskRow)(const uint32_t* src, uint8_t* dst, int w);
    void (*halfRow32)(const uint32_t* t, const uint32_t* c, const uint32_t* b, int n,
                      const TWeights& wt, uint32_t* out);
    void (*gatherRows32)(const CImage32& src, TLevelSums<4>& sums, int y0, int y1, TGatherAcc* acc);
    int (*halfRow8)(const uint8_t* t, const uint8_t* c, const uint8_t* b, int w, const TWeights& wt,
                    uint8_t* out);
};

void GatherRows32Sse2(const CImage32& src, TLevelSums<4>& sums, int y0, int y1, TGatherAcc* acc) {
    GatherRows32(src, sums, y0, y1, acc);
}

constexpr TTipKernels kSse2TipKernels{&MaskRowSse2, &HalfRow32, &GatherRows32Sse2, &HalfRow8};
#if defined(NEET_TIP_AVX2)
constexpr TTipKernels kAvx2TipKernels{&MaskRowAvx2, &HalfRow32Avx2, &GatherRows32Avx2,
                                      &HalfRow8Avx2};
#endif

// Chosen at the first decode; the test hook swaps them between decodes.
CCpuDispatch<const TTipKernels*> g_tipKernels({
    &kSse2TipKernels, nullptr,
#if defined(NEET_TIP_AVX2)
        &kAvx2TipKernels,
#else
        nullptr,
#endif
        nullptr
});

uint32_t MaskRow(const uint32_t* src, uint8_t* dst, int w) {
    return g_tipKernels.Get()->maskRow(src, dst, w);
}

void HalfRow32Chosen(const uint32_t* t, const uint32_t* c, const uint32_t* b, int n,
                     const TWeights& wt, uint32_t* out) {
    g_tipKernels.Get()->halfRow32(t, c, b, n, wt, out);
}

int HalfRow8Chosen(const uint8_t* t, const uint8_t* c, const uint8_t* b, int w, const TWeights& wt,
                   uint8_t* out) {
    return g_tipKernels.Get()->halfRow8(t, c, b, w, wt, out);
}

// ---- The whole decode in one pass over row bands ----

// A scratch array kept from one decode to the next.
template <class T>
struct TBuffer {
    std::unique_ptr<T[]> data;
    size_t size = 0;
    bool Reserve(size_t n) {
        if (n <= size) return true;
        size = 0;
        data.reset(new (std::nothrow) T[n]);
        if (!data) return false;
        size = n;
        return true;
    }
    T* get() const { return data.get(); }
};

struct TPyramidBuild;

// One band of picture rows and what it keeps to itself: the next band's first mask row, the
// first-row sums of the block row below its last one on each level, and the colour gather's
// running sums.
struct TBandWork {
    TPyramidBuild* build = nullptr;
    int y0 = 0, y1 = 0;
    uint32_t notOpaque = 0;
    TBuffer<uint8_t> maskRow;
    TBuffer<uint32_t> top32[kMaxLevels], top8[kMaxLevels];
    TBuffer<uint8_t> range32[kMaxLevels], range8[kMaxLevels];
#if defined(__SSE2__)
    TBuffer<TGatherAcc> acc;
#endif
    // Each level's sums as the band writes them: its own ring of the last few block rows, which
    // stays in the cache, or the build's whole level where the small levels are halved from it.
    TLevelSums<4> ring32[kMaxLevels];
    TLevelSums<1> ring8[kMaxLevels];
    TLevelSums<4>* sums32[kMaxLevels] = {};
    TLevelSums<1>* sums8[kMaxLevels] = {};
};

struct TPyramidBuild {
    const CImage32* picture = nullptr;  // the rows read: the picture, or level 0 in place
    CImage32* const* levels32 = nullptr;
    CImage8* const* levels8 = nullptr;
    bool copy = false;
    int w = 0, h = 0;
    int count = 0;   // levels built
    int inBand = 0;  // levels whose rows the bands build; the rest are built after them
    TWeights total[kMaxLevels];
    TLevelSums<4> sums32[kMaxLevels];  // from level 2
    TLevelSums<1> sums8[kMaxLevels];
    TBuffer<TBandWork> bands;
};

// Both pyramids' rows j0..j1 (exclusive) of level k >= 2 from its sums.
void BothLevelRows(TPyramidBuild& b, const TLevelSums<4>& sums32, const TLevelSums<1>& sums8, int k,
                   int j0, int j1) {
    LevelRows<uint32_t>(*b.levels32[k], *b.picture, sums32, b.total[k], j0, j1);
    LevelRows<uint8_t>(*b.levels8[k], *b.levels8[0], sums8, b.total[k], j0, j1);
}

// Block row j of level k has its sums: the row above it can be built, and every second row
// completes a block row of the level below.
void BlockRowDone(TBandWork& band, int k, int j) {
    TPyramidBuild& b = *band.build;
    if (j > (band.y0 >> k)) BothLevelRows(b, *band.sums32[k], *band.sums8[k], k, j - 1, j);
    if (k < b.inBand && (j & 1) != 0) {
        HalveSums(*band.sums32[k], *band.sums32[k + 1], j >> 1, (j >> 1) + 1);
        HalveSums(*band.sums8[k], *band.sums8[k + 1], j >> 1, (j >> 1) + 1);
        BlockRowDone(band, k + 1, j >> 1);
    }
}

// The first-row sums of level-2 blocks along one row of a picture (or mask).
template <class P>
void TopSums(const P* row, int nx, uint32_t* topA, uint8_t* range) {
    using T = TTipPixel<P>;
    constexpr int N = T::kN;
    for (int bx = 0; bx < nx; ++bx) {
        uint32_t acc[N] = {};
        uint32_t lo = 255, hi = 0;
        for (int i = 0; i < 4; ++i) {
            const P p = row[4 * bx + i];
            T::AddA(acc, p);
            lo = std::min(lo, T::Value(p));
            hi = std::max(hi, T::Value(p));
        }
        for (int c = 0; c < N; ++c) topA[size_t(bx) * N + c] = acc[c];
        range[size_t(bx) * 6 + 2] = uint8_t(lo);
        range[size_t(bx) * 6 + 3] = uint8_t(hi);
    }
}

// The same sums for blocks twice as wide.
template <int N>
void HalveTopSums(const uint32_t* topA, const uint8_t* range, int nx, uint32_t* outA,
                  uint8_t* outRange) {
    for (int bx = 0; bx < nx; ++bx) {
        for (int c = 0; c < N; ++c)
            outA[size_t(bx) * N + c] =
                topA[size_t(2 * bx) * N + c] + topA[size_t(2 * bx + 1) * N + c];
        const uint8_t* r0 = range + size_t(2 * bx) * 6;
        const uint8_t* r1 = r0 + 6;
        outRange[size_t(bx) * 6 + 2] = std::min(r0[2], r1[2]);
        outRange[size_t(bx) * 6 + 3] = std::max(r0[3], r1[3]);
    }
}

// Copies, masks and gathers the band four rows (one level-2 block row) at a time, so that each
// row is read from memory once; each level's rows follow as soon as the block row below them
// is in. The band's last row of each level needs the next band's first picture row, which it
// reads (and masks) on its own.
void RunBand(TBandWork& band) {
    TPyramidBuild& b = *band.build;
    const int y0 = band.y0, y1 = band.y1, w = b.w, h = b.h, count = b.count;
    const int group = count >= 2 ? 4 : count == 1 ? 2 : 1;
    const CImage32& src = *b.picture;
    CImage8& mask = *b.levels8[0];
    band.notOpaque = 0;
    for (int y = y0; y < y1; y += group) {
        for (int i = 0; i < group; ++i) {
            const uint32_t* row = RowOf(src, y + i);
            if (b.copy)
                std::memcpy(RowOf(*b.levels32[0], y + i), row, size_t(w) * sizeof(uint32_t));
            band.notOpaque |= MaskRow(row, RowOf(mask, y + i), w);
        }
        if (count >= 1) {
            const int r = y >> 1, r0 = y > y0 ? r - 1 : r, r1 = r + (group >> 1) - 1;
            if (r1 > r0) {
                HalfRows<uint32_t>(*b.levels32[1], src, b.total[1], r0, r1);
                HalfRows<uint8_t>(*b.levels8[1], mask, b.total[1], r0, r1);
            }
        }
        if (count >= 2) {
            const int j = y >> 2;
#if defined(__SSE2__)
            g_tipKernels.Get()->gatherRows32(src, *band.sums32[2], j, j + 1, band.acc.get());
            GatherRows8(mask, *band.sums8[2], j, j + 1);
#else
            GatherRows<uint32_t>(src, *band.sums32[2], j, j + 1);
            GatherRows<uint8_t>(mask, *band.sums8[2], j, j + 1);
#endif
            BlockRowDone(band, 2, j);
        }
    }
    if (count < 1) return;
    TRowsView<uint8_t> maskView;
    maskView.pixels = mask.pixels;
    maskView.bytesPerRow = mask.bytesPerRow;
    maskView.width = w;
    maskView.height = h;
    const bool last = y1 == h;
    if (!last) {
        MaskRow(RowOf(src, y1), band.maskRow.get(), w);
        maskView.extraY = y1;
        maskView.extra = band.maskRow.get();
    }
    const int r = (y1 >> 1) - 1;
    HalfRows<uint32_t>(*b.levels32[1], src, b.total[1], r, r + 1);
    HalfRows<uint8_t>(*b.levels8[1], maskView, b.total[1], r, r + 1);
    for (int k = 2; k <= b.inBand; ++k) {
        const int j = (y1 >> k) - 1;
        if (last) {
            BothLevelRows(b, *band.sums32[k], *band.sums8[k], k, j, j + 1);
            continue;
        }
        const int nx = w >> k;
        if (k == 2) {
            TopSums(RowOf(src, y1), nx, band.top32[k].get(), band.range32[k].get());
            TopSums(band.maskRow.get(), nx, band.top8[k].get(), band.range8[k].get());
        } else {
            HalveTopSums<4>(band.top32[k - 1].get(), band.range32[k - 1].get(), nx,
                            band.top32[k].get(), band.range32[k].get());
            HalveTopSums<1>(band.top8[k - 1].get(), band.range8[k - 1].get(), nx,
                            band.top8[k].get(), band.range8[k].get());
        }
        TNextTop<4> next32;
        next32.topA = band.top32[k].get();
        next32.range = band.range32[k].get();
        TNextTop<1> next8;
        next8.topA = band.top8[k].get();
        next8.range = band.range8[k].get();
        LevelRows<uint32_t>(*b.levels32[k], src, *band.sums32[k], b.total[k], j, j + 1, &next32);
        LevelRows<uint8_t>(*b.levels8[k], maskView, *band.sums8[k], b.total[k], j, j + 1, &next8);
    }
}

void BandJob(TParallelFuncParam* param) {
    RunBand(*static_cast<TBandWork*>(GetParallelParam(param, nullptr, nullptr, nullptr)));
}

// The scratch of a build with the given levels and bands; false when memory runs out.
bool ReserveBuild(TPyramidBuild& b, int bandCount) {
    const int w = b.w, h = b.h;
    if (!b.bands.Reserve(size_t(bandCount))) return false;
    // Whole levels only from the last level in the bands on, when levels above it remain.
    const int whole = b.count > b.inBand ? b.inBand : b.count + 1;
    for (int k = std::max(2, whole); k <= b.count; ++k)
        if (!b.sums32[k].Allocate(w >> k, h >> k, 1 << k) ||
            !b.sums8[k].Allocate(w >> k, h >> k, 1 << k))
            return false;
    for (int i = 0; i < bandCount; ++i) {
        TBandWork& band = b.bands.get()[i];
        if (b.count >= 1 && !band.maskRow.Reserve(size_t(w))) return false;
#if defined(__SSE2__)
        if (b.count >= 2 && !band.acc.Reserve(size_t(w >> 2))) return false;
#endif
        for (int k = 2; k <= b.inBand; ++k) {
            // A block row is read while the next is written and halved once its pair is in:
            // two rows would do, four leave room.
            if (k < whole) {
                if (!band.ring32[k].AllocateRing(w >> k, h >> k, 1 << k, 4) ||
                    !band.ring8[k].AllocateRing(w >> k, h >> k, 1 << k, 4))
                    return false;
                band.sums32[k] = &band.ring32[k];
                band.sums8[k] = &band.ring8[k];
            } else {
                band.sums32[k] = &b.sums32[k];
                band.sums8[k] = &b.sums8[k];
            }
            const size_t nx = size_t(w >> k);
            if (!band.top32[k].Reserve(nx * 4) || !band.top8[k].Reserve(nx) ||
                !band.range32[k].Reserve(nx * 6) || !band.range8[k].Reserve(nx * 6))
                return false;
        }
    }
    return true;
}

// More bands than this only cost scratch.
constexpr int kMaxBands = 1024;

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

bool SetTipPyramidCpuLevel(int level) {
    if (level >= 0) return g_tipKernels.Force(level);
    g_tipKernels.ForceBest();
    return true;
}

int BuildTipPyramids(const CImage32& picture, CImage32* const* levels32, CImage8* const* levels8,
                     int count, int threads, int bands, bool& notOpaque) {
    notOpaque = false;
    if (!levels32 || !levels8 || !levels32[0] || !levels8[0] || !picture.HasPixels() ||
        !levels32[0]->HasPixels() || !levels8[0]->HasPixels())
        return -1;
    const int w = picture.Width(), h = picture.Height();
    if (levels32[0]->Width() != w || levels32[0]->Height() != h || levels8[0]->Width() != w ||
        levels8[0]->Height() != h || w >= (1 << 24) || h >= (1 << 24))
        return -1;
    // The scratch outlives the call, as BuildExact's sums do: decoding tip after tip reuses it.
    // Each calling thread keeps its own.
    thread_local std::unique_ptr<TPyramidBuild> kept;
    if (!kept) kept.reset(new (std::nothrow) TPyramidBuild);
    std::unique_ptr<TPyramidBuild> once;
    if (!kept) once.reset(new (std::nothrow) TPyramidBuild);
    if (!kept && !once) return -1;
    TPyramidBuild& b = kept ? *kept : *once;
    b.picture = &picture;
    b.levels32 = levels32;
    b.levels8 = levels8;
    b.copy = levels32[0] != &picture;
    b.w = w;
    b.h = h;
    // Levels that do not fit are left to the caller; so is everything when scratch is short.
    count = std::max(0, std::min(count, kMaxLevels - 1));
    for (int k = 1; k <= count; ++k) {
        const CImage32* l32 = levels32[k];
        const CImage8* l8 = levels8[k];
        if (!l32 || !l8 || !l32->HasPixels() || !l8->HasPixels() || l32->Width() != (w >> k) ||
            l32->Height() != (h >> k) || l8->Width() != (w >> k) || l8->Height() != (h >> k) ||
            !LevelWeights(w, h, k, b.total[k])) {
            count = k - 1;
            break;
        }
    }
    // Bands are whole units of 2^inBand rows; fewer levels inside the bands leave room for more
    // bands, down to the level-2 block rows the bands gather.
    const int least = std::min(count, 2);
    // One band a thread: every band is one job of one round on the pool.
    const int wanted = std::min(kMaxBands, bands > 0 ? bands : threads > 1 ? threads : 1);
    int inBand = count;
    while (inBand > least && (h >> inBand) < wanted) --inBand;
    int bandCount = std::max(1, std::min(wanted, h >> inBand));
    b.count = count;
    b.inBand = inBand;
    if (!ReserveBuild(b, bandCount)) {
        b.count = count = 0;
        b.inBand = inBand = 0;
        bandCount = std::max(1, std::min(wanted, h));
        if (!b.bands.Reserve(size_t(bandCount))) bandCount = 0;
    }
    std::vector<void*> items;
    uint32_t bits = 0;
    if (bandCount == 0) {
        // Not even the band records: copy and mask on this thread.
        TBandWork band;
        band.build = &b;
        band.y0 = 0;
        band.y1 = h;
        RunBand(band);
        bits = band.notOpaque;
    } else {
        const int units = h >> inBand;
        for (int i = 0; i < bandCount; ++i) {
            TBandWork& band = b.bands.get()[i];
            band.build = &b;
            band.y0 = int(int64_t(units) * i / bandCount) << inBand;
            band.y1 = int(int64_t(units) * (i + 1) / bandCount) << inBand;
            items.push_back(&band);
        }
        if (threads > 1 && bandCount > 1) {
            TParallelFunc(BandJob).Run(items);
        } else {
            for (void* item : items) RunBand(*static_cast<TBandWork*>(item));
        }
        for (int i = 0; i < bandCount; ++i) bits |= b.bands.get()[i].notOpaque;
    }
    // The small levels above the bands, from the sums of the levels below.
    for (int k = inBand + 1; k <= count; ++k) {
        HalveSums(b.sums32[k - 1], b.sums32[k], 0, b.sums32[k].ny);
        HalveSums(b.sums8[k - 1], b.sums8[k], 0, b.sums8[k].ny);
        BothLevelRows(b, b.sums32[k], b.sums8[k], k, 0, h >> k);
    }
    notOpaque = bits != 0;
    return count;
}

}  // namespace neet
