// Mip-map chains: level sizing, the 2 x 2 reduction kernels per depth, and the rebuilds. Every
// rebuild runs through one planner that walks destination tiles: a tile whose four source tiles
// are absent with one reduced value becomes a fill without touching pixels; any other gets its
// quadrants reduced (here or on the thread pool), and comes back to a fill when it turned out
// uniform, so partial and whole rebuilds keep level tiles in the same form.
#include "image/tiles/mip.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/system/index_queue.h"
#include "base/system/parallel.h"
#include "image/plain/image.h"
#include "image/tiles/cell_range_internal.h"
#include "image/tiles/tile_image.h"

namespace neet {

namespace {

constexpr int kTile = 128;
constexpr int kQuad = kTile / 2;

// Reciprocals that make the alpha-weighted divisions exact multiplications. 32-bit rule:
// ceil(2^31 / s) for s in 1..1020; a numerator n is at most 255 s and the rounding error e of
// the reciprocal below s, so n e < 255 * 1020^2 < 2^31 and the quotient is exact (0 for s = 0).
// 64-bit rule: ceil(2^48 / c) for c in 1..65535, numerators below 65535 c, n e < 2^48.
const uint32_t* Reciprocals32() {
    static const auto table = [] {
        static uint32_t t[1021];
        t[0] = 0;
        for (uint64_t s = 1; s <= 1020; ++s) t[s] = uint32_t(((uint64_t(1) << 31) + s - 1) / s);
        return t;
    }();
    return table;
}

const uint64_t* Reciprocals64() {
    static const auto table = [] {
        static uint64_t t[65536];
        t[0] = 0;
        for (uint64_t c = 1; c <= 65535; ++c) t[c] = ((uint64_t(1) << 48) + c - 1) / c;
        return t;
    }();
    return table;
}

inline uint32_t Div32(uint32_t n, const uint32_t* recip, uint32_t s) {
    return uint32_t((uint64_t(n) * recip[s]) >> 31);
}

inline uint64_t Div64(uint64_t n, const uint64_t* recip, uint64_t c) {
    return uint64_t((static_cast<unsigned __int128>(n) * recip[c]) >> 48);
}

inline uint32_t Reduce32With(uint32_t p0, uint32_t p1, uint32_t p2, uint32_t p3,
                             const uint32_t* recip) {
    if (((p0 ^ p1) | (p0 ^ p2) | (p0 ^ p3)) < 0x01000000u) {
        // Equal alphas: the weighted mean is the plain one; two channels per 16-bit lane.
        if (p0 < 0x01000000u) return 0;
        const uint32_t rb =
            (((p0 & 0xFF00FFu) + (p1 & 0xFF00FFu) + (p2 & 0xFF00FFu) + (p3 & 0xFF00FFu)) >> 2) &
            0xFF00FFu;
        const uint32_t ga = ((((p0 >> 8) & 0xFF00FFu) + ((p1 >> 8) & 0xFF00FFu) +
                              ((p2 >> 8) & 0xFF00FFu) + ((p3 >> 8) & 0xFF00FFu)) >>
                             2) &
                            0xFF00FFu;
        return rb | (ga << 8);
    }
    const uint32_t a0 = p0 >> 24, a1 = p1 >> 24, a2 = p2 >> 24, a3 = p3 >> 24;
    const uint32_t s = a0 + a1 + a2 + a3;
    // An alpha that comes out 0 keeps no colour, as in 64 bits: levels then never hold colour
    // under alpha 0 and need no clean-up pass after a rebuild.
    if (s < 4) return 0;
    auto ch = [&](int shift) {
        const uint32_t n = ((p0 >> shift) & 0xFF) * a0 + ((p1 >> shift) & 0xFF) * a1 +
                           ((p2 >> shift) & 0xFF) * a2 + ((p3 >> shift) & 0xFF) * a3;
        return Div32(n, recip, s);
    };
    return ch(0) | (ch(8) << 8) | (ch(16) << 16) | ((s >> 2) << 24);
}

inline uint64_t Reduce64With(uint64_t p0, uint64_t p1, uint64_t p2, uint64_t p3,
                             const uint64_t* recip) {
    const uint64_t a0 = p0 >> 48, a1 = p1 >> 48, a2 = p2 >> 48, a3 = p3 >> 48;
    if (a0 == a1 && a0 == a2 && a0 == a3) {
        if (a0 == 0) return 0;
        auto mean = [&](int shift) {
            return (((p0 >> shift) & 0xFFFF) + ((p1 >> shift) & 0xFFFF) + ((p2 >> shift) & 0xFFFF) +
                    ((p3 >> shift) & 0xFFFF)) >>
                   2;
        };
        return mean(0) | (mean(16) << 16) | (mean(32) << 32) | (a0 << 48);
    }
    // Quartered alphas weigh the channels and their quartered sum divides.
    const uint64_t c = (a0 + a1 + a2 + a3) >> 2;
    if (c == 0) return 0;
    const uint64_t w0 = a0 >> 2, w1 = a1 >> 2, w2 = a2 >> 2, w3 = a3 >> 2;
    auto ch = [&](int shift) {
        const uint64_t n = ((p0 >> shift) & 0xFFFF) * w0 + ((p1 >> shift) & 0xFFFF) * w1 +
                           ((p2 >> shift) & 0xFFFF) * w2 + ((p3 >> shift) & 0xFFFF) * w3;
        return Div64(n, recip, c);
    };
    return ch(0) | (ch(16) << 16) | (ch(32) << 32) | (c << 48);
}

// What one pixel of a uniform (or absent) source tile reduces to: four equal pixels.
inline uint64_t UniformOf32(uint64_t v) {
    return (v >> 24) & 0xFF ? v & 0xFFFFFFFFu : 0;
}
inline uint64_t UniformOf64(uint64_t v) {
    return (v >> 48) ? v : 0;
}

// Whether the n values from p all equal v: compared a block of 128 bytes at a time without a
// branch inside the block, which the compiler vectorises (a value at a time, an early exit per
// value, was a quarter of a stroke's level rebuild), leaving at the first block that differs.
template <class P>
bool RunEquals(const P* p, size_t n, P v) {
    constexpr size_t kBlock = 128 / sizeof(P);
    size_t i = 0;
    for (; i + kBlock <= n; i += kBlock) {
        P diff = 0;
        for (size_t k = 0; k < kBlock; ++k) diff |= static_cast<P>(p[i + k] ^ v);
        if (diff != 0) return false;
    }
    for (; i < n; ++i)
        if (p[i] != v) return false;
    return true;
}

template <class P>
bool AllEqual(const P* p, size_t n, P& value) {
    const P v = p[0];
    if (!RunEquals(p, n, v)) return false;
    value = v;
    return true;
}

template <class P>
void FillQuadrant(P* q, P v) {
    for (int y = 0; y < kQuad; ++y) std::fill_n(q + y * kTile, kQuad, v);
}

template <class P>
bool QuadrantUniform(const P* q, uint64_t& value) {
    const P v = q[0];
    for (int y = 0; y < kQuad; ++y)
        if (!RunEquals(q + y * kTile, kQuad, v)) return false;
    value = v;
    return true;
}

// A whole-pixel source tile (8, 16, 32 or 64 bits) into a quadrant; Row reduces one output
// row from two source rows, Uniform maps a uniform source value to its reduction.
template <class P, class Row, class Uniform>
bool ReduceWords(const P* source, P* quadrant, uint64_t fill, uint64_t& value, Row row,
                 Uniform uniform) {
    P v;
    if (source && AllEqual(source, size_t(kTile) * kTile, v)) {
        fill = v;
        source = nullptr;
    }
    if (!source) {
        const P u = static_cast<P>(uniform(fill));
        FillQuadrant(quadrant, u);
        value = u;
        return true;
    }
    for (int y = 0; y < kQuad; ++y)
        row(source + 2 * y * kTile, source + (2 * y + 1) * kTile, quadrant + y * kTile);
    return QuadrantUniform(quadrant, value);
}

template <class P>
void PlainMeanRow(const P* s0, const P* s1, P* d) {
    for (int x = 0; x < kQuad; ++x)
        d[x] =
            static_cast<P>((uint32_t(s0[2 * x]) + s0[2 * x + 1] + s1[2 * x] + s1[2 * x + 1]) >> 2);
}

// Set pixels per 2-bit pair of a byte, one count (0..2) per output byte.
struct TPairCounts {
    uint32_t counts[256];
    TPairCounts() {
        for (int b = 0; b < 256; ++b) {
            uint32_t packed = 0;
            for (int j = 0; j < 4; ++j)
                packed |= uint32_t(((b >> (2 * j)) & 1) + ((b >> (2 * j + 1)) & 1)) << (8 * j);
            counts[b] = packed;
        }
    }
};

constexpr uint8_t kCoverage[5] = {0, 64, 128, 192, 255};

}  // namespace

// --- Sizes and single blocks -----------------------------------------------------------------

int MipLevelSide(int baseSide, int level) {
    if (baseSide < 0) baseSide = 0;
    if (level < 1) return baseSide;
    if (level > 64) level = 64;  // every int side is below 1 by then
    double f = 1.0;
    for (int k = 0; k < level; ++k) f *= 0.5;
    int side = static_cast<int>(baseSide * f);
    if (side & 1) ++side;
    return side < 1 ? 1 : side;
}

uint8_t MipReduce8(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
    return uint8_t((uint32_t(a) + b + c + d) >> 2);
}

uint16_t MipReduce16(uint16_t a, uint16_t b, uint16_t c, uint16_t d) {
    return uint16_t((uint32_t(a) + b + c + d) >> 2);
}

uint32_t MipReduce32(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    return Reduce32With(a, b, c, d, Reciprocals32());
}

uint64_t MipReduce64(uint64_t a, uint64_t b, uint64_t c, uint64_t d) {
    return Reduce64With(a, b, c, d, Reciprocals64());
}

uint8_t MipCoverage1(int setCount) {
    return setCount <= 0 ? 0 : kCoverage[setCount > 4 ? 4 : setCount];
}

// --- Quadrant kernels ------------------------------------------------------------------------

bool ReduceTile8(const uint8_t* source, uint8_t* quadrant, uint64_t fill, uint64_t& value) {
    return ReduceWords<uint8_t>(source, quadrant, fill, value, PlainMeanRow<uint8_t>,
                                [](uint64_t v) { return v & 0xFF; });
}

bool ReduceTile16(const uint16_t* source, uint16_t* quadrant, uint64_t fill, uint64_t& value) {
    return ReduceWords<uint16_t>(source, quadrant, fill, value, PlainMeanRow<uint16_t>,
                                 [](uint64_t v) { return v & 0xFFFF; });
}

namespace {

#if defined(__SSE2__)
// Sums of the 2 x 2 blocks of four source pixels per row (two blocks), 16 bits per channel.
inline __m128i BlockSums(__m128i top, __m128i bottom) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i lo = _mm_add_epi16(_mm_unpacklo_epi8(top, zero), _mm_unpacklo_epi8(bottom, zero));
    const __m128i hi = _mm_add_epi16(_mm_unpackhi_epi8(top, zero), _mm_unpackhi_epi8(bottom, zero));
    return _mm_unpacklo_epi64(_mm_add_epi16(lo, _mm_srli_si128(lo, 8)),
                              _mm_add_epi16(hi, _mm_srli_si128(hi, 8)));
}

// Each of the two blocks held in four source pixels per row has four equal alphas.
inline bool BlocksHaveEqualAlphas(__m128i top, __m128i bottom, __m128i alphaMask) {
    const __m128i at = _mm_and_si128(top, alphaMask), ab = _mm_and_si128(bottom, alphaMask);
    const int vertical = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(at, ab)));
    const int across =
        _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(at, _mm_srli_si128(at, 4))));
    return vertical == 0xF && (across & 0x5) == 0x5;
}
#endif

// Channel and alpha sums of one block as 32-bit lanes B, G, R, A: the two pixels of each row,
// 16 bits per channel, multiplied by their alphas (the alpha lane by 1, giving the alpha sum).
inline __m128i WeightedBlockSums(__m128i top, __m128i bottom) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i alphaOne = _mm_set_epi16(1, 0, 0, 0, 1, 0, 0, 0);
    const __m128i keepColour = _mm_set_epi16(0, -1, -1, -1, 0, -1, -1, -1);
    auto weigh = [&](__m128i px) {
        const __m128i alphas = _mm_shufflehi_epi16(_mm_shufflelo_epi16(px, 0xFF), 0xFF);
        return _mm_mullo_epi16(px, _mm_or_si128(_mm_and_si128(alphas, keepColour), alphaOne));
    };
    const __m128i t = weigh(top), b = weigh(bottom);
    const __m128i first = _mm_add_epi32(_mm_unpacklo_epi16(t, zero), _mm_unpacklo_epi16(b, zero));
    const __m128i second = _mm_add_epi32(_mm_unpackhi_epi16(t, zero), _mm_unpackhi_epi16(b, zero));
    return _mm_add_epi32(first, second);
}

// The sums of one block divided by their alpha sum through the reciprocal table, as 32-bit
// lanes B, G, R and the alpha sum / 4.
inline __m128i DivideBlock(__m128i sums, const uint32_t* recip) {
    const uint32_t s = uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(sums, 12)));
    const __m128i m = _mm_set1_epi32(int(recip[s]));
    const __m128i even = _mm_srli_epi64(_mm_mul_epu32(sums, m), 31);                     // B, R
    const __m128i odd = _mm_srli_epi64(_mm_mul_epu32(_mm_srli_epi64(sums, 32), m), 31);  // G
    const __m128i bgr = _mm_or_si128(even, _mm_slli_epi64(odd, 32));
    const __m128i alphaLane = _mm_set_epi32(-1, 0, 0, 0);
    return _mm_or_si128(_mm_andnot_si128(alphaLane, bgr),
                        _mm_and_si128(alphaLane, _mm_srli_epi32(sums, 2)));
}

// The alpha-weighted rule for the two blocks of four source pixels per row, as eight 16-bit
// channels (the weighted mean equals the plain one where alphas are equal, and is 0 where all
// four are 0, whose reciprocal is 0).
inline __m128i WeightedMeans(__m128i top, __m128i bottom, const uint32_t* recip) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i t0 = _mm_unpacklo_epi8(top, zero), t1 = _mm_unpackhi_epi8(top, zero);
    const __m128i b0 = _mm_unpacklo_epi8(bottom, zero), b1 = _mm_unpackhi_epi8(bottom, zero);
    const __m128i first = DivideBlock(WeightedBlockSums(t0, b0), recip);
    const __m128i second = DivideBlock(WeightedBlockSums(t1, b1), recip);
    return _mm_packs_epi32(first, second);
}

// Four outputs at a time take plain means when every block has equal alphas (opaque paint is
// the common case); other groups take the weighted rule; outputs of alpha 0 are cleared.
#if defined(__SSE2__)
// Streamed past the cache when the row is 16-byte aligned (tile rows are): a level is read back
// only after the whole level is written.
template <bool kStream>
inline void Store4(uint32_t* d, __m128i v) {
    if constexpr (kStream)
        _mm_stream_si128(reinterpret_cast<__m128i*>(d), v);
    else
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), v);
}
#endif

template <bool kStream>
void Reduce32Row(const uint32_t* s0, const uint32_t* s1, uint32_t* d, const uint32_t* recip) {
    static_assert(kQuad % 4 == 0, "whole groups of four outputs");
    int x = 0;
#if defined(__SSE2__)
    const __m128i alphaMask = _mm_set1_epi32(int(0xFF000000u));
    const __m128i zero = _mm_setzero_si128();
    for (; x + 4 <= kQuad; x += 4) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s0 + 2 * x));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s0 + 2 * x + 4));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s1 + 2 * x));
        const __m128i e = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s1 + 2 * x + 4));
        // Transparent groups, most of a stroke's tiles, come out 0 at once.
        const __m128i any = _mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, e));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(any, zero)) == 0xFFFF) {
            Store4<kStream>(d + x, zero);
        } else if (BlocksHaveEqualAlphas(a, c, alphaMask) &&
                   BlocksHaveEqualAlphas(b, e, alphaMask)) {
            const __m128i means = _mm_packus_epi16(_mm_srli_epi16(BlockSums(a, c), 2),
                                                   _mm_srli_epi16(BlockSums(b, e), 2));
            const __m128i clear = _mm_cmpeq_epi32(_mm_and_si128(means, alphaMask), zero);
            Store4<kStream>(d + x, _mm_andnot_si128(clear, means));
        } else {
            const __m128i lo = WeightedMeans(a, c, recip), hi = WeightedMeans(b, e, recip);
            const __m128i means = _mm_packus_epi16(lo, hi);
            const __m128i clear = _mm_cmpeq_epi32(_mm_and_si128(means, alphaMask), zero);
            Store4<kStream>(d + x, _mm_andnot_si128(clear, means));
        }
    }
#else
    for (; x < kQuad; ++x)
        d[x] = Reduce32With(s0[2 * x], s0[2 * x + 1], s1[2 * x], s1[2 * x + 1], recip);
#endif
}

}  // namespace

namespace {

bool ReduceTile32Stored(const uint32_t* source, uint32_t* quadrant, uint64_t fill, uint64_t& value,
                        bool stream) {
    const uint32_t* recip = Reciprocals32();
    const bool streamed = stream && (reinterpret_cast<uintptr_t>(quadrant) & 15) == 0;
    const bool uniform = ReduceWords<uint32_t>(
        source, quadrant, fill, value,
        [recip, streamed](const uint32_t* s0, const uint32_t* s1, uint32_t* d) {
            if (streamed)
                Reduce32Row<true>(s0, s1, d, recip);
            else
                Reduce32Row<false>(s0, s1, d, recip);
        },
        UniformOf32);
#if defined(__SSE2__)
    // The streamed rows are seen by other threads (and the next level) only after this.
    if (streamed) _mm_sfence();
#endif
    return uniform;
}

}  // namespace

bool ReduceTile32(const uint32_t* source, uint32_t* quadrant, uint64_t fill, uint64_t& value) {
    return ReduceTile32Stored(source, quadrant, fill, value, true);
}

bool ReduceTile64(const uint64_t* source, uint64_t* quadrant, uint64_t fill, uint64_t& value) {
    const uint64_t* recip = Reciprocals64();
    return ReduceWords<uint64_t>(
        source, quadrant, fill, value,
        [recip](const uint64_t* s0, const uint64_t* s1, uint64_t* d) {
            for (int x = 0; x < kQuad; ++x)
                d[x] = Reduce64With(s0[2 * x], s0[2 * x + 1], s1[2 * x], s1[2 * x + 1], recip);
        },
        UniformOf64);
}

bool ReduceTile1(const uint8_t* source, uint8_t* quadrant, uint64_t fill, uint64_t& value) {
    constexpr int kRowBytes = kTile / 8;
    uint8_t v;
    if (source && AllEqual(source, size_t(kRowBytes) * kTile, v) && (v == 0 || v == 0xFF)) {
        fill = v & 1;
        source = nullptr;
    }
    if (!source) {
        const uint8_t u = (fill & 1) ? 255 : 0;
        FillQuadrant(quadrant, u);
        value = u;
        return true;
    }
    static const TPairCounts pairs;
    for (int y = 0; y < kQuad; ++y) {
        const uint8_t* r0 = source + 2 * y * kRowBytes;
        const uint8_t* r1 = r0 + kRowBytes;
        uint8_t* d = quadrant + y * kTile;
        // Eight source pixels of two rows give four outputs; counts of at most 4 add per byte.
        for (int k = 0; k < kRowBytes; ++k) {
            const uint32_t n = pairs.counts[r0[k]] + pairs.counts[r1[k]];
            d[4 * k + 0] = kCoverage[n & 0xFF];
            d[4 * k + 1] = kCoverage[(n >> 8) & 0xFF];
            d[4 * k + 2] = kCoverage[(n >> 16) & 0xFF];
            d[4 * k + 3] = kCoverage[n >> 24];
        }
    }
    return QuadrantUniform(quadrant, value);
}

// --- Reduce jobs -----------------------------------------------------------------------------

std::vector<std::vector<int>> GroupMipRecords(int recordCount, int workers) {
    std::vector<std::vector<int>> groups;
    if (recordCount <= 0) return groups;
    if (workers < 1) workers = 1;
    if (recordCount <= workers) {
        groups.resize(static_cast<size_t>(recordCount));
        for (int j = 0; j < recordCount; ++j) groups[static_cast<size_t>(j)].push_back(j);
        return groups;
    }
    groups.resize(static_cast<size_t>(workers));
    for (int j = 0; j < recordCount; ++j) groups[static_cast<size_t>(j % workers)].push_back(j);
    return groups;
}

namespace {

struct TMipJobGroup {
    TMipReduceRecord* records = nullptr;
    const std::vector<int>* indices = nullptr;
    TMipReduceKernel kernel = nullptr;
};

inline void RunRecord(TMipReduceRecord& r, TMipReduceKernel kernel) {
    r.uniform = kernel(r.source, r.quadrant, r.fill, r.value);
}

void MipReduceGroupJob(TParallelFuncParam* param) {
    auto* group = static_cast<TMipJobGroup*>(param->item);
    for (int j : *group->indices) RunRecord(group->records[j], group->kernel);
}

}  // namespace

namespace {
uint64_t mipJobRuns = 0;
}  // namespace

uint64_t CountMipJobRuns() {
    return __atomic_load_n(&mipJobRuns, __ATOMIC_RELAXED);
}

void RunMipReduceJobs(std::vector<TMipReduceRecord>& records, TMipReduceKernel kernel,
                      int requestedThreads) {
    if (records.empty() || !kernel) return;
    const int workers = GetThreadCount(requestedThreads);
    const std::vector<std::vector<int>> groups =
        GroupMipRecords(static_cast<int>(records.size()), workers);
    std::vector<TMipJobGroup> items(groups.size());
    std::vector<void*> pointers(groups.size());
    for (size_t g = 0; g < groups.size(); ++g) {
        items[g] = TMipJobGroup{records.data(), &groups[g], kernel};
        pointers[g] = &items[g];
    }
    TParallelFunc run(&MipReduceGroupJob);
    run.threads = records.size() <= static_cast<size_t>(workers) ? 0 : requestedThreads;
    run.Run(pointers);
}

// --- The planner -----------------------------------------------------------------------------

namespace {

template <class T>
struct TDepth;
template <>
struct TDepth<CImage1> {
    static uint64_t Uniform(uint64_t fill) { return (fill & 1) ? 255 : 0; }
    static bool Kernel(const void* s, void* q, uint64_t fill, uint64_t& value) {
        return ReduceTile1(static_cast<const uint8_t*>(s), static_cast<uint8_t*>(q), fill, value);
    }
};
template <>
struct TDepth<CImage8> {
    static uint64_t Uniform(uint64_t fill) { return fill & 0xFF; }
    static bool Kernel(const void* s, void* q, uint64_t fill, uint64_t& value) {
        return ReduceTile8(static_cast<const uint8_t*>(s), static_cast<uint8_t*>(q), fill, value);
    }
};
template <>
struct TDepth<CImage16> {
    static uint64_t Uniform(uint64_t fill) { return fill & 0xFFFF; }
    static bool Kernel(const void* s, void* q, uint64_t fill, uint64_t& value) {
        return ReduceTile16(static_cast<const uint16_t*>(s), static_cast<uint16_t*>(q), fill,
                            value);
    }
};
template <>
struct TDepth<CImage32> {
    static uint64_t Uniform(uint64_t fill) { return UniformOf32(fill); }
    static bool Kernel(const void* s, void* q, uint64_t fill, uint64_t& value) {
        return ReduceTile32(static_cast<const uint32_t*>(s), static_cast<uint32_t*>(q), fill,
                            value);
    }
    // Written through the cache; the other depths never stream.
    static bool CachedKernel(const void* s, void* q, uint64_t fill, uint64_t& value) {
        return ReduceTile32Stored(static_cast<const uint32_t*>(s), static_cast<uint32_t*>(q), fill,
                                  value, false);
    }
};
template <>
struct TDepth<CImage64> {
    static uint64_t Uniform(uint64_t fill) { return UniformOf64(fill); }
    static bool Kernel(const void* s, void* q, uint64_t fill, uint64_t& value) {
        return ReduceTile64(static_cast<const uint64_t*>(s), static_cast<uint64_t*>(q), fill,
                            value);
    }
};

// Whether an allocated source tile holds one value, and which (the bit for 1-bit tiles).
template <class S>
bool SourceTileUniform(const uint8_t* pixels, uint64_t& value) {
    using P = typename CImageTile<S, 128>::Pixel;
    if constexpr (CImageTile<S, 128>::kBitsPerPixel == 1) {
        uint8_t v;
        if (!AllEqual(pixels, size_t(CImageTile<S, 128>::kTileRowBytes) * kTile, v) ||
            (v != 0 && v != 0xFF))
            return false;
        value = v & 1;
        return true;
    } else {
        P v;
        if (!AllEqual(reinterpret_cast<const P*>(pixels), size_t(kTile) * kTile, v)) return false;
        value = v;
        return true;
    }
}

// Source tiles [c0, c1) x [r0, r1) of one level, in its tile units.
struct TTileRange {
    int64_t c0 = 0, c1 = 0, r0 = 0, r1 = 0;
    bool Contains(int64_t c, int64_t r) const { return c >= c0 && c < c1 && r >= r0 && r < r1; }
};

// A destination tile being rebuilt: its records, and the quadrants it keeps as they were.
struct TDestTask {
    int col = 0;
    int row = 0;
    int count = 0;
    int keptMask = 0;
    void* pixels = nullptr;
};

// Folds a rebuilt tile back into a fill when it came out one value; records are the task's own.
template <class D>
void FinishTask(CImageTile<D, 128>& dst, const TDestTask& task, const TMipReduceRecord* records) {
    using DP = typename CImageTile<D, 128>::Pixel;
    if (task.count == 0) return;
    uint64_t u = 0;
    for (int k = 0; k < task.count; ++k) {
        const TMipReduceRecord& r = records[k];
        if (!r.uniform || (k > 0 && r.value != u)) return;
        u = r.value;
    }
    const DP* px = static_cast<const DP*>(task.pixels);
    for (int q = 0; q < 4; ++q) {
        if (!(task.keptMask & (1 << q))) continue;
        uint64_t v = 0;
        if (!QuadrantUniform(px + (q >> 1) * kQuad * kTile + (q & 1) * kQuad, v) || v != u) return;
    }
    dst.SetTileValue(task.col, task.row, static_cast<DP>(u));
}

// Plans destination tile (dc, dr) from the source tiles of the range that feed it. A tile whose
// four quadrants are known to be one value becomes that fill; otherwise its tile is had (made
// when absent) and one record per quadrant to reduce goes to records (room for four), counted
// in task.count. False when nothing is left to reduce. Touches only this tile's slot, so
// distinct tiles may be planned on many threads at once. Quadrants outside the source grid
// always read as 0, so every form computes the same tiles.
template <class S, class D>
bool PlanDestTile(CImageTile<D, 128>& dst, const CImageTile<S, 128>& src, bool srcOk,
                  const TTileRange& range, int dc, int dr, TMipReduceRecord* records,
                  TDestTask& task) {
    using DP = typename CImageTile<D, 128>::Pixel;
    const int di = dc + dr * dst.columns;
    const bool dstAllocated = dst.tiles[di] != nullptr;
    bool inRange[4], known[4];
    uint64_t value[4], fill[4];
    const void* source[4];
    for (int q = 0; q < 4; ++q) {
        const int sc = 2 * dc + (q & 1), sr = 2 * dr + (q >> 1);
        source[q] = nullptr;
        fill[q] = 0;
        if (!srcOk || !src.InGrid(sc, sr)) {
            inRange[q] = true;
        } else if (range.Contains(sc, sr)) {
            inRange[q] = true;
            const int si = sc + sr * src.columns;
            fill[q] = src.fills[si];
            // A uniform tile counts as its value, so four alike make a fill here
            // without a tile being made and freed again.
            if (src.tiles[si] && !SourceTileUniform<S>(src.tiles[si]->pixels, fill[q]))
                source[q] = src.tiles[si]->pixels;
        } else {
            inRange[q] = false;
        }
        if (inRange[q]) {
            known[q] = source[q] == nullptr;
            value[q] = TDepth<S>::Uniform(fill[q]);
        } else {
            known[q] = !dstAllocated;
            value[q] = dst.fills[di];
        }
    }
    if (known[0] && known[1] && known[2] && known[3] && value[0] == value[1] &&
        value[0] == value[2] && value[0] == value[3]) {
        dst.SetTileValue(dc, dr, static_cast<DP>(value[0]));
        return false;
    }
    // Every quadrant is reduced anew unless one is kept, so only a kept quadrant of a tile made
    // here takes the fill: the others are written once, by their reductions.
    const DP keptFill = static_cast<DP>(dst.fills[di]);
    D* tile = dst.GetTileForOverwrite(dc, dr);
    if (!tile) return false;  // counted by the image; the rest of the level goes on
    DP* px = reinterpret_cast<DP*>(tile->pixels);
    task.col = dc;
    task.row = dr;
    task.count = 0;
    task.keptMask = 0;
    task.pixels = px;
    for (int q = 0; q < 4; ++q) {
        DP* quadrant = px + (q >> 1) * kQuad * kTile + (q & 1) * kQuad;
        if (!inRange[q]) {
            task.keptMask |= 1 << q;
            if (!dstAllocated) FillQuadrant(quadrant, keptFill);
            continue;
        }
        TMipReduceRecord& r = records[task.count++];
        r = TMipReduceRecord();
        r.source = source[q];
        r.quadrant = quadrant;
        r.fill = fill[q];
    }
    return true;
}

// The destination tiles that source tiles of the range feed, clipped to the destination grid.
struct TDestSpan {
    int c0 = 0, c1 = 0, r0 = 0, r1 = 0;
    bool Empty() const { return c0 >= c1 || r0 >= r1; }
};

template <class D>
TDestSpan DestSpanOf(const CImageTile<D, 128>& dst, const TTileRange& range) {
    TDestSpan d;
    if (!dst.tiles || !dst.fills || dst.columns <= 0 || dst.rows <= 0) return d;
    if (range.c0 >= range.c1 || range.r0 >= range.r1) return d;
    d.c0 = static_cast<int>(std::max<int64_t>(range.c0 >> 1, 0));
    d.c1 = static_cast<int>(std::min<int64_t>((range.c1 + 1) >> 1, dst.columns));
    d.r0 = static_cast<int>(std::max<int64_t>(range.r0 >> 1, 0));
    d.r1 = static_cast<int>(std::min<int64_t>((range.r1 + 1) >> 1, dst.rows));
    return d;
}

// The base cells a first level's pass copies into another image on its way: a destination
// tile's thread copies the source tiles of the cells that it reduces, while they are at hand.
template <class S>
struct TBaseCopy {
    CImageTile<S, 128>* image = nullptr;
    TTileRange cells;  // the cells to copy, inside the grid
    // The pass's source range and destination span, once it ran.
    TTileRange range;
    TDestSpan span;
    bool passed = false;
    std::atomic<bool> failed{false};

    bool Reached(int64_t c, int64_t r) const {
        return passed && range.Contains(c, r) && (c >> 1) >= span.c0 && (c >> 1) < span.c1 &&
               (r >> 1) >= span.r0 && (r >> 1) < span.r1;
    }
    void Copy(const CImageTile<S, 128>& source, int c, int r) {
        if (!image->CopyCellFrom(source, c, r)) failed.store(true, std::memory_order_relaxed);
    }
};

// The cells meeting rect, clipped to a grid of columns x rows.
TTileRange CellsMeeting(const TRect& rect, int columns, int rows) {
    int c0, c1, r0, r1;
    CellRange<kTile>(rect, 0, columns, rows, c0, c1, r0, r1);
    TTileRange r;
    r.c0 = c0, r.c1 = c1, r.r0 = r0, r.r1 = r1;
    return r;
}

// A level rebuilt tile by tile over the destination tiles of the span, in row-major order. Each
// tile is planned, made, reduced and folded by the thread that takes it, so a fresh tile's pages
// are first touched by the thread that fills it, and threads own distinct tile slots.
template <class S, class D>
struct TLevelRebuild {
    CImageTile<D, 128>* dst = nullptr;
    const CImageTile<S, 128>* src = nullptr;
    const TTileRange* range = nullptr;
    TDestSpan span;
    bool srcOk = false;
    TBaseCopy<S>* copy = nullptr;  // the first level's pass of RebuildRectCopying
    // Rows streamed past the cache: only for a level too large to stay there until the next
    // level reads it; a stroke's few tiles are read back at once (their uniformity, then the
    // next level), and streamed they came back from memory.
    bool stream = false;
};

template <class S, class D>
void RebuildDestTile(const TLevelRebuild<S, D>& level, int64_t i) {
    const int cols = level.span.c1 - level.span.c0;
    const int dc = level.span.c0 + static_cast<int>(i % cols);
    const int dr = level.span.r0 + static_cast<int>(i / cols);
    if (level.copy)
        for (int q = 0; q < 4; ++q) {
            const int sc = 2 * dc + (q & 1), sr = 2 * dr + (q >> 1);
            if (level.copy->cells.Contains(sc, sr) && level.range->Contains(sc, sr))
                level.copy->Copy(*level.src, sc, sr);
        }
    TMipReduceRecord records[4];
    TDestTask task;
    if (!PlanDestTile(*level.dst, *level.src, level.srcOk, *level.range, dc, dr, records, task))
        return;
    TMipReduceKernel kernel = TDepth<S>::Kernel;
    if constexpr (std::is_same_v<S, CImage32>)
        if (!level.stream) kernel = TDepth<S>::CachedKernel;
    for (int k = 0; k < task.count; ++k) RunRecord(records[k], kernel);
    FinishTask(*level.dst, task, records);
}

template <class S, class D>
void RebuildDestTileJob(void* context, int64_t i) {
    RebuildDestTile(*static_cast<const TLevelRebuild<S, D>*>(context), i);
}

// Destination tiles (8 MiB at 32 bits) from which a level pass streams its rows past the cache.
constexpr int64_t kStreamedTiles = 128;

// Rebuilds the destination tiles that source tiles of the range feed: pooled, the tiles go to
// the calling thread and the workers as each takes the next (no thread waits for a worker the
// system has yet to run), once the range reaches 16 source tiles; below that, and unpooled, all
// on the calling thread. The workers linger for the next level's pass, which follows at once.
template <class S, class D>
void RebuildRange(CImageTile<D, 128>& dst, const CImageTile<S, 128>& src, const TTileRange& range,
                  bool pooled, TBaseCopy<S>* copy = nullptr) {
    const TDestSpan span = DestSpanOf(dst, range);
    if (span.Empty()) return;
    TLevelRebuild<S, D> level;
    if (copy) {
        copy->range = range;
        copy->span = span;
        copy->passed = true;
        level.copy = copy;
    }
    level.dst = &dst;
    level.src = &src;
    level.range = &range;
    level.span = span;
    level.srcOk = src.tiles != nullptr && src.fills != nullptr;
    const int64_t sc0 = std::max<int64_t>(range.c0, 0), sr0 = std::max<int64_t>(range.r0, 0);
    const int64_t sc1 = std::min<int64_t>(range.c1, src.columns);
    const int64_t sr1 = std::min<int64_t>(range.r1, src.rows);
    const int64_t sourceTiles = (sc1 > sc0 && sr1 > sr0) ? (sc1 - sc0) * (sr1 - sr0) : 0;
    const int64_t destTiles = int64_t(span.c1 - span.c0) * (span.r1 - span.r0);
    level.stream = destTiles >= kStreamedTiles;
    if (!pooled || sourceTiles < 16 || destTiles < 2 || GetThreadCount(0) < 2 ||
        !IsMultiThreaded()) {
        for (int64_t i = 0; i < destTiles; ++i) RebuildDestTile(level, i);
        return;
    }
    __atomic_fetch_add(&mipJobRuns, 1, __ATOMIC_RELAXED);
    RunIndexQueueLingering(&RebuildDestTileJob<S, D>, &level, destTiles, 0);
}

template <class S>
TTileRange WholeRange(const CImageTile<S, 128>& src) {
    // Every destination tile, so tiles past the source grid are rewritten as well.
    (void)src;
    TTileRange r;
    r.c1 = r.r1 = int64_t(1) << 30;  // clipped to the destination grid
    return r;
}

// The source tiles of level `level` that the base rectangle [x0, x1) x [y0, y1) reaches: the
// rectangle aligned outward to whole 2 x 2 blocks of that level, then to its tile grid.
TTileRange LevelRange(int64_t x0, int64_t y0, int64_t x1, int64_t y1, int level) {
    const int64_t step = int64_t(1) << (level + 1);
    auto floorTo = [step](int64_t v) { return (v / step) * step; };
    auto ceilTo = [step](int64_t v) { return ((v + step - 1) / step) * step; };
    const int64_t lx0 = floorTo(x0) >> level, lx1 = ceilTo(x1) >> level;
    const int64_t ly0 = floorTo(y0) >> level, ly1 = ceilTo(y1) >> level;
    TTileRange r;
    r.c0 = lx0 / kTile;
    r.c1 = (lx1 + kTile - 1) / kTile;
    r.r0 = ly0 / kTile;
    r.r1 = (ly1 + kTile - 1) / kTile;
    return r;
}

}  // namespace

// --- The chain -------------------------------------------------------------------------------

template <class B, class L>
CImageTileMip<B, L>::CImageTileMip() {
    for (LevelImage*& level : levels) level = new (std::nothrow) LevelImage();
}

template <class B, class L>
CImageTileMip<B, L>::~CImageTileMip() {
    DestroyLevels();
}

template <class B, class L>
bool CImageTileMip<B, L>::AttachBase(BaseImage* image) {
    base = image;
    return image != nullptr && ResizeLevels();
}

template <class B, class L>
void CImageTileMip<B, L>::DestroyLevels() {
    for (LevelImage*& level : levels) {
        delete level;
        level = nullptr;
    }
}

template <class B, class L>
bool CImageTileMip<B, L>::ResizeLevels() {
    if (!base) return false;
    for (int n = 1; n <= kMipLevelCount; ++n) {
        LevelImage* level = levels[n - 1];
        // A level that cannot be had stays empty; the others are still sized.
        if (level) level->Resize(MipLevelSide(base->width, n), MipLevelSide(base->height, n));
    }
    return true;
}

template <class B, class L>
void CImageTileMip<B, L>::ClearLevels() {
    for (LevelImage* level : levels)
        if (level) level->ClearToDefault();
}

template <class B, class L>
typename CImageTileMip<B, L>::LevelImage* CImageTileMip<B, L>::GetLevel(int n) const {
    if (n >= 1 && n <= kMipLevelCount) return levels[n - 1];
    if constexpr (std::is_same<B, L>::value) {
        if (n == 0) return base;
    }
    return nullptr;
}

template <class B, class L>
template <class S>
void CImageTileMip<B, L>::ReduceLevel(LevelImage* destination, const CImageTile<S, 128>* source) {
    if (!destination || !source) return;
    RebuildRange(*destination, *source, WholeRange(*source), false);
}

template <class B, class L>
bool CImageTileMip<B, L>::RebuildLevel(int n) {
    if (!base || n < 0 || n >= kMipLevelCount) return false;
    if (n == 0)
        ReduceLevel(levels[0], base);
    else
        ReduceLevel(levels[n], levels[n - 1]);
    return true;
}

template <class B, class L>
bool CImageTileMip<B, L>::RebuildLevels() {
    if (!base) return false;
    for (int n = 0; n < kMipLevelCount; ++n) RebuildLevel(n);
    return true;
}

template <class B, class L>
bool CImageTileMip<B, L>::RebuildAll() {
    return ResizeLevels() && RebuildFull();
}

namespace {

// Runs one pass per level over the base rectangle, pooled or all on the calling thread; false
// when there is nothing to do.
template <class B, class L>
bool RebuildRectLevels(CImageTile<B, 128>* base, CImageTile<L, 128>* const* levels,
                       const TRect& rect, int levelCount, bool pooled, int firstLevel = 1,
                       TBaseCopy<B>* copy = nullptr) {
    if (!base || rect.w <= 0 || rect.h <= 0) return false;
    levelCount = std::min(levelCount, kMipLevelCount);
    const int64_t x0 = std::max<int64_t>(rect.x, 0), y0 = std::max<int64_t>(rect.y, 0);
    const int64_t x1 = std::min<int64_t>(int64_t(rect.x) + rect.w, base->width);
    const int64_t y1 = std::min<int64_t>(int64_t(rect.y) + rect.h, base->height);
    if (x0 >= x1 || y0 >= y1) return false;
    for (int i = std::max(firstLevel, 1) - 1; i < levelCount; ++i) {
        CImageTile<L, 128>* dst = levels[i];
        if (!dst) break;  // each level comes from the one above
        const TTileRange range = LevelRange(x0, y0, x1, y1, i);
        if (i == 0)
            RebuildRange(*dst, *base, range, pooled, copy);
        else if (levels[i - 1])
            RebuildRange(*dst, *levels[i - 1], range, pooled);
    }
    return true;
}

}  // namespace

template <class B, class L>
bool CImageTileMip<B, L>::RebuildFull() {
    if (!base) return false;
    // An empty base has no rectangle to rebuild over; its levels still become zeros.
    if (base->width <= 0 || base->height <= 0) return RebuildLevels();
    RebuildRectLevels(base, levels, TRect(0, 0, base->width, base->height), kMipLevelCount, true);
    return true;
}

template <class B, class L>
bool CImageTileMip<B, L>::RebuildRectSerial(const TRect& rect, int levelCount) {
    return RebuildRectLevels(base, levels, rect, levelCount, false);
}

template <class B, class L>
bool CImageTileMip<B, L>::RebuildRect(const TRect& rect, int levelCount, int firstLevel) {
    return RebuildRectLevels(base, levels, rect, levelCount, true, firstLevel);
}

template <class B, class L>
bool CImageTileMip<B, L>::RebuildRectCopying(const TRect& rect, int levelCount, BaseImage& copy,
                                             const TRect& copyRect) {
    if (!base || &copy == base || copy.width != base->width || copy.height != base->height)
        return false;
    TBaseCopy<B> job;
    job.image = &copy;
    job.cells = CellsMeeting(copyRect, base->columns, base->rows);
    RebuildRectLevels(base, levels, rect, levelCount, true, 1, &job);
    if (job.cells.c0 >= job.cells.c1 || job.cells.r0 >= job.cells.r1) return true;
    // Without a first level's pass the copy shares its tiles among the pool's workers itself.
    if (!job.passed) return copy.CopyTilesFrom(*base, copyRect);
    for (int64_t r = job.cells.r0; r < job.cells.r1; ++r)
        for (int64_t c = job.cells.c0; c < job.cells.c1; ++c)
            if (!job.Reached(c, r)) job.Copy(*base, int(c), int(r));
    return !job.failed.load(std::memory_order_relaxed);
}

template <class B, class L>
void CImageTileMip<B, L>::OptimizeRect(const TRect& rect, int levelCount, int firstLevel) {
    if (!base || rect.w <= 0 || rect.h <= 0) return;
    const int64_t x0 = std::max<int64_t>(rect.x, 0), y0 = std::max<int64_t>(rect.y, 0);
    const int64_t x1 = std::min<int64_t>(int64_t(rect.x) + rect.w, base->width);
    const int64_t y1 = std::min<int64_t>(int64_t(rect.y) + rect.h, base->height);
    if (x0 >= x1 || y0 >= y1) return;
    const int last = std::min(levelCount, kMipLevelCount);
    for (int n = std::max(firstLevel, 1); n <= last; ++n) {
        LevelImage* level = levels[n - 1];
        if (!level) continue;
        const int64_t lx0 = x0 >> n, ly0 = y0 >> n;
        const int64_t lx1 = (x1 + (int64_t(1) << n) - 1) >> n;
        const int64_t ly1 = (y1 + (int64_t(1) << n) - 1) >> n;
        level->OptimizeRect(TRect(int(lx0), int(ly0), int(lx1 - lx0), int(ly1 - ly0)));
    }
}

template <class B, class L>
size_t CImageTileMip<B, L>::LevelBytes() const {
    size_t bytes = 0;
    for (const LevelImage* level : levels)
        if (level) bytes += level->GetMemorySize();
    return bytes;
}

template class CImageTileMip<CImage1, CImage8>;
template class CImageTileMip<CImage8>;
template class CImageTileMip<CImage16>;
template class CImageTileMip<CImage32>;
template class CImageTileMip<CImage64>;

template void CImageTileMip<CImage1, CImage8>::ReduceLevel<CImage1>(
    CImageTile<CImage8, 128>*, const CImageTile<CImage1, 128>*);
template void CImageTileMip<CImage1, CImage8>::ReduceLevel<CImage8>(
    CImageTile<CImage8, 128>*, const CImageTile<CImage8, 128>*);
template void CImageTileMip<CImage8>::ReduceLevel<CImage8>(CImageTile<CImage8, 128>*,
                                                           const CImageTile<CImage8, 128>*);
template void CImageTileMip<CImage16>::ReduceLevel<CImage16>(CImageTile<CImage16, 128>*,
                                                             const CImageTile<CImage16, 128>*);
template void CImageTileMip<CImage32>::ReduceLevel<CImage32>(CImageTile<CImage32, 128>*,
                                                             const CImageTile<CImage32, 128>*);
template void CImageTileMip<CImage64>::ReduceLevel<CImage64>(CImageTile<CImage64, 128>*,
                                                             const CImageTile<CImage64, 128>*);

}  // namespace neet
