// AVX-512 builds of the soft dabs' row kernels. Sixteen pixels are split into four channels of
// 32-bit lanes, every case of DabComposite64 (PaintPixelValue32 for 32-bit pixels) is worked out
// and each lane's own kept by mask, the same integer steps as the portable row kernels; the row's
// ends are masked loads and stores.
#include "image/raster/dab_avx512_internal.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

// GCC 12's unmasked AVX-512 intrinsics start from an undefined vector, which it then reports as
// maybe used uninitialised.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#define NEET_AVX512 __attribute__((target("avx2,avx512f,avx512bw,avx512vl,avx512dq")))
// Every helper must fold into its kernel; a call would pass vectors through memory.
#define NEET_AVX512_INLINE __attribute__((always_inline)) inline NEET_AVX512

namespace neet {

namespace {

// ((x + 1) + ((x + 1) >> 16)) >> 16 in wrapping 32-bit lanes: x / 65535 rounded, as Div65535U.
NEET_AVX512_INLINE __m512i Div65535(__m512i x) {
    const __m512i x1 = _mm512_add_epi32(x, _mm512_set1_epi32(1));
    return _mm512_srli_epi32(_mm512_add_epi32(x1, _mm512_srli_epi32(x1, 16)), 16);
}

// n / g for lanes whose quotient is below 2^17 (1 <= g <= 65535): the float estimate is within
// 0.03 of it, so its truncation is off by at most one, and the remainder (which then fits an int)
// corrects it exactly. Other lanes get some value, without fault.
NEET_AVX512_INLINE __m512i DivExact(__m512i n, __m512i g, __m512 inverse) {
    __m512i q = _mm512_cvttps_epu32(_mm512_mul_ps(_mm512_cvtepu32_ps(n), inverse));
    const __m512i rem = _mm512_sub_epi32(n, _mm512_mullo_epi32(q, g));
    const __m512i one = _mm512_set1_epi32(1);
    q = _mm512_mask_sub_epi32(q, _mm512_cmplt_epi32_mask(rem, _mm512_setzero_si512()), q, one);
    return _mm512_mask_add_epi32(q, _mm512_cmpge_epi32_mask(rem, g), q, one);
}

// The colour, split once per row.
struct TColourLanes {
    __m512i sb, sg, sr, ca;
    bool caFull;
};

NEET_AVX512_INLINE TColourLanes SplitColour(uint32_t colour) {
    TColourLanes c;
    c.sb = _mm512_set1_epi32(static_cast<int>(colour & 0xFF));
    c.sg = _mm512_set1_epi32(static_cast<int>((colour >> 8) & 0xFF));
    c.sr = _mm512_set1_epi32(static_cast<int>((colour >> 16) & 0xFF));
    c.ca = _mm512_set1_epi32(static_cast<int>(colour >> 24));
    c.caFull = (colour >> 24) == 0xFF;
    return c;
}

NEET_AVX512_INLINE TColourLanes SplitColour(uint64_t colour) {
    TColourLanes c;
    c.sb = _mm512_set1_epi32(static_cast<int>(colour & 0xFFFF));
    c.sg = _mm512_set1_epi32(static_cast<int>((colour >> 16) & 0xFFFF));
    c.sr = _mm512_set1_epi32(static_cast<int>((colour >> 32) & 0xFFFF));
    c.ca = _mm512_set1_epi32(static_cast<int>(colour >> 48));
    c.caFull = (colour >> 48) == 0xFFFF;
    return c;
}

// One colour channel of the layer blend and of the opaque mix, each lane's case chosen by mask.
NEET_AVX512_INLINE __m512i Channel(__m512i oc, __m512i sc, __m512i k, __m512i keep, __m512i g,
                                   __m512 inverse, bool blend, __mmask16 opaque, __mmask16 toSource,
                                   __mmask16 keepOld) {
    const __m512i sum = _mm512_add_epi32(_mm512_mullo_epi32(oc, keep), _mm512_mullo_epi32(sc, k));
    __m512i r = Div65535(sum);
    if (blend) {
        const __m512i q = _mm512_min_epu32(DivExact(sum, g, inverse), _mm512_set1_epi32(65535));
        r = _mm512_mask_mov_epi32(q, opaque, r);
    }
    r = _mm512_mask_mov_epi32(r, toSource, sc);
    return _mm512_mask_mov_epi32(r, keepOld, oc);
}

// Eight pixels, masked only where some are not there: a store-forwarding stall waits on masked
// stores, and a stroke's next dab reads back what this one wrote.
NEET_AVX512_INLINE __m512i LoadHalf(const uint64_t* p, __mmask8 m) {
    return m == 0xFF ? _mm512_loadu_si512(p) : _mm512_maskz_loadu_epi64(m, p);
}
NEET_AVX512_INLINE void StoreHalf(uint64_t* p, __mmask8 m, __m512i v) {
    if (m == 0xFF)
        _mm512_storeu_si512(p, v);
    else
        _mm512_mask_storeu_epi64(p, m, v);
}

// Sixteen pixels from d (the lanes of live only), composited with values sv (below 0: left
// alone), stored back to the live lanes.
NEET_AVX512_INLINE void Composite16(uint64_t* d, __m512i sv, __mmask16 live,
                                    const TColourLanes& c) {
    const __mmask8 liveLo = static_cast<__mmask8>(live), liveHi = static_cast<__mmask8>(live >> 8);
    const __m512i lo = LoadHalf(d, liveLo);
    const __m512i hi = LoadHalf(d + 8, liveHi);
    const __m512i even =
        _mm512_set_epi32(30, 28, 26, 24, 22, 20, 18, 16, 14, 12, 10, 8, 6, 4, 2, 0);
    const __m512i odd = _mm512_set_epi32(31, 29, 27, 25, 23, 21, 19, 17, 15, 13, 11, 9, 7, 5, 3, 1);
    const __m512i bg = _mm512_permutex2var_epi32(lo, even, hi);
    const __m512i ra = _mm512_permutex2var_epi32(lo, odd, hi);
    const __m512i low16 = _mm512_set1_epi32(0xFFFF);
    const __m512i ob = _mm512_and_si512(bg, low16), og = _mm512_srli_epi32(bg, 16);
    const __m512i orr = _mm512_and_si512(ra, low16), oa = _mm512_srli_epi32(ra, 16);

    const __m512i t = _mm512_mullo_epi32(c.ca, sv);
    const __m512i k = Div65535(t);
    // oa * 65535 + t - oa * k, the united alpha's numerator, is the kept part plus t.
    const __m512i kept = _mm512_mullo_epi32(_mm512_sub_epi32(low16, k), oa);
    const __m512i keep = Div65535(kept);
    const __m512i g = Div65535(_mm512_add_epi32(kept, t));

    // The cases in the order DabComposite64 tests them, as in the portable kernel.
    const __mmask16 skip =
        static_cast<__mmask16>(~live | _mm512_cmplt_epi32_mask(sv, _mm512_setzero_si512()));
    const __mmask16 clear = _mm512_mask_cmpeq_epi32_mask(~skip, oa, _mm512_setzero_si512());
    const __mmask16 full = _mm512_cmpge_epu32_mask(sv, low16);
    const __mmask16 same = c.caFull ? static_cast<__mmask16>(full & ~skip & ~clear) : 0;
    const __mmask16 opaque =
        _mm512_mask_cmpeq_epi32_mask(static_cast<__mmask16>(~skip & ~clear & ~same), oa, low16);
    const __mmask16 gZero = _mm512_cmpeq_epi32_mask(g, _mm512_setzero_si512());
    const __mmask16 keepOld = static_cast<__mmask16>(skip | (gZero & ~clear & ~same & ~opaque));
    const __mmask16 toColour = static_cast<__mmask16>(same | (clear & full));
    const __mmask16 toClear = static_cast<__mmask16>(clear & ~full);
    const __mmask16 toSource = static_cast<__mmask16>(toColour | toClear);
    // Lanes that take the layer blend's division; blocks without one (clear or opaque pixels,
    // left alone) skip it.
    const __mmask16 blendLanes = static_cast<__mmask16>(~(keepOld | toSource | opaque));
    const bool blend = blendLanes != 0;
    const __m512i one = _mm512_set1_epi32(1);
    const __m512i gs = _mm512_mask_mov_epi32(g, gZero, one);
    __m512 inverse = _mm512_setzero_ps();
    if (blend) inverse = _mm512_div_ps(_mm512_set1_ps(1.0f), _mm512_cvtepi32_ps(gs));

    const __m512i b = Channel(ob, c.sb, k, keep, gs, inverse, blend, opaque, toSource, keepOld);
    const __m512i gg = Channel(og, c.sg, k, keep, gs, inverse, blend, opaque, toSource, keepOld);
    const __m512i r = Channel(orr, c.sr, k, keep, gs, inverse, blend, opaque, toSource, keepOld);
    __m512i a = _mm512_mask_mov_epi32(g, opaque, low16);
    a = _mm512_mask_mov_epi32(a, toColour, c.ca);
    a = _mm512_mask_mov_epi32(a, toClear, k);
    a = _mm512_mask_mov_epi32(a, keepOld, oa);

    const __m512i outBg = _mm512_or_si512(b, _mm512_slli_epi32(gg, 16));
    const __m512i outRa = _mm512_or_si512(r, _mm512_slli_epi32(a, 16));
    const __m512i first = _mm512_set_epi32(23, 7, 22, 6, 21, 5, 20, 4, 19, 3, 18, 2, 17, 1, 16, 0);
    const __m512i second =
        _mm512_set_epi32(31, 15, 30, 14, 29, 13, 28, 12, 27, 11, 26, 10, 25, 9, 24, 8);
    StoreHalf(d, liveLo, _mm512_permutex2var_epi32(outBg, first, outRa));
    StoreHalf(d + 8, liveHi, _mm512_permutex2var_epi32(outBg, second, outRa));
}

// x / 255 truncated, as Div255 gives it for x up to 65789, in 32-bit lanes.
NEET_AVX512_INLINE __m512i Div255(__m512i x) {
    const __m512i x1 = _mm512_add_epi32(x, _mm512_set1_epi32(1));
    return _mm512_srli_epi32(_mm512_add_epi32(x1, _mm512_srli_epi32(x1, 8)), 8);
}

// The same for sixteen 32-bit pixels, PaintPixelValue32 of each as the portable 32-bit row gives
// it: with p = v * ca, w = Div255(p) and t = p + (255 - w) * a, the alpha is Div255(t) in every
// case; the channels mix by w on an opaque pixel, take the colour on a clear one and the quotient
// of the layer blend on the rest.
NEET_AVX512_INLINE void Composite16(uint32_t* d, __m512i sv, __mmask16 live,
                                    const TColourLanes& c) {
    const __m512i old = live == 0xFFFF ? _mm512_loadu_si512(d) : _mm512_maskz_loadu_epi32(live, d);
    const __m512i byte = _mm512_set1_epi32(0xFF);
    const __mmask16 skip =
        static_cast<__mmask16>(~live | _mm512_cmplt_epi32_mask(sv, _mm512_setzero_si512()));
    const __m512i v = _mm512_maskz_mov_epi32(static_cast<__mmask16>(~skip), sv);
    const __m512i oa = _mm512_srli_epi32(old, 24);
    const __m512i p = _mm512_mullo_epi32(c.ca, v);
    const __m512i w = Div255(p);
    const __m512i k = _mm512_sub_epi32(byte, w);
    const __m512i keep = _mm512_mullo_epi32(k, oa);
    const __m512i t = _mm512_add_epi32(p, keep);
    const __mmask16 opaque = _mm512_cmpeq_epi32_mask(oa, byte);
    const __mmask16 clear = _mm512_cmpeq_epi32_mask(oa, _mm512_setzero_si512());
    const bool blend = static_cast<__mmask16>(~(skip | opaque | clear)) != 0;
    const bool mix = static_cast<__mmask16>(opaque & ~skip) != 0;
    const __m512i ts = _mm512_max_epi32(t, _mm512_set1_epi32(1));
    __m512 inverse = _mm512_setzero_ps();
    if (blend) inverse = _mm512_div_ps(_mm512_set1_ps(1.0f), _mm512_cvtepi32_ps(ts));
    __m512i out = _mm512_slli_epi32(Div255(t), 24);
    const __m512i sc[3] = {c.sb, c.sg, c.sr};
    for (int ch = 0; ch < 3; ++ch) {
        const __m512i oc = _mm512_and_si512(_mm512_srli_epi32(old, unsigned(8 * ch)), byte);
        __m512i r = sc[ch];
        if (blend) {
            const __m512i n =
                _mm512_add_epi32(_mm512_mullo_epi32(sc[ch], p), _mm512_mullo_epi32(oc, keep));
            r = _mm512_mask_mov_epi32(DivExact(n, ts, inverse), clear, sc[ch]);
        }
        if (mix) {
            const __m512i m =
                Div255(_mm512_add_epi32(_mm512_mullo_epi32(sc[ch], w), _mm512_mullo_epi32(oc, k)));
            r = _mm512_mask_mov_epi32(r, opaque, m);
        }
        out = _mm512_or_si512(out, _mm512_slli_epi32(r, unsigned(8 * ch)));
    }
    out = _mm512_mask_mov_epi32(out, skip, old);
    if (live == 0xFFFF)
        _mm512_storeu_si512(d, out);
    else
        _mm512_mask_storeu_epi32(d, live, out);
}

NEET_AVX512_INLINE __mmask16 LiveLanes(int left) {
    if (left <= 0) return 0;
    return left >= 16 ? __mmask16(0xFFFF) : static_cast<__mmask16>((1u << left) - 1);
}

}  // namespace

NEET_AVX512 void DabDivideAvx512(const uint32_t* n, const uint32_t* g, uint32_t* q, int count) {
    for (int i = 0; i < count; i += 16) {
        const __mmask16 live = LiveLanes(count - i);
        // Dead lanes divide by 1.
        const __m512i gs = _mm512_mask_loadu_epi32(_mm512_set1_epi32(1), live, g + i);
        const __m512 inverse = _mm512_div_ps(_mm512_set1_ps(1.0f), _mm512_cvtepi32_ps(gs));
        const __m512i nn = _mm512_maskz_loadu_epi32(live, n + i);
        _mm512_mask_storeu_epi32(q + i, live, DivExact(nn, gs, inverse));
    }
}

namespace {

template <class Pixel>
NEET_AVX512_INLINE void CompositeRow(Pixel* d, const int32_t* vals, int32_t v, Pixel colour,
                                     int n) {
    const TColourLanes c = SplitColour(colour);
    if (!vals) {
        const __m512i sv = _mm512_set1_epi32(v);
        for (int i = 0; i < n; i += 16) Composite16(d + i, sv, LiveLanes(n - i), c);
        return;
    }
    for (int i = 0; i < n; i += 16) {
        const __mmask16 live = LiveLanes(n - i);
        Composite16(d + i, _mm512_maskz_loadu_epi32(live, vals + i), live, c);
    }
}

}  // namespace

NEET_AVX512 void DabCompositeRowAvx512(uint64_t* d, const int32_t* vals, int32_t v, uint64_t colour,
                                       int n) {
    CompositeRow(d, vals, v, colour, n);
}
NEET_AVX512 void DabCompositeRow32Avx512(uint32_t* d, const int32_t* vals, int32_t v,
                                         uint32_t colour, int n) {
    CompositeRow(d, vals, v, colour, n);
}

namespace {

// Weights of keys below kReg16Keys held in four registers: looked up by word permutes, two
// tables of 64 at a time, instead of a gather, which this kind of processor runs slowly.
struct TRegisterTable {
    __m512i t0, t1, t2, t3;
};

template <bool Registers, class Pixel>
NEET_AVX512_INLINE void KeyedRow(Pixel* d, const TKeyedRun& run, Pixel colour, int n) {
    const TColourLanes c = SplitColour(colour);
    const __m512i steps =
        _mm512_set_epi32(120, 112, 104, 96, 88, 80, 72, 64, 56, 48, 40, 32, 24, 16, 8, 0);
    const __m512i dy2 = _mm512_set1_epi32(run.dy2), outer2 = _mm512_set1_epi32(run.outer2);
    const __m512i last = _mm512_set1_epi32(run.outer2 - 1);
    const __m128i shift = _mm_cvtsi32_si128(run.shift);
    __m512i dx = _mm512_sub_epi32(_mm512_set1_epi32(run.dx0), steps);
    const __m512i stride = _mm512_set1_epi32(8 * 16);
    const __m512i none = _mm512_set1_epi32(-1);
    TRegisterTable table{};
    if constexpr (Registers) {
        table.t0 = _mm512_loadu_si512(run.byKey16);
        table.t1 = _mm512_loadu_si512(run.byKey16 + 32);
        table.t2 = _mm512_loadu_si512(run.byKey16 + 64);
        table.t3 = _mm512_loadu_si512(run.byKey16 + 96);
    }
    for (int i = 0; i < n; i += 16, dx = _mm512_sub_epi32(dx, stride)) {
        const __mmask16 live = LiveLanes(n - i);
        const __m512i d2 = _mm512_add_epi32(_mm512_mullo_epi32(dx, dx), dy2);
        const __mmask16 inside = _mm512_mask_cmplt_epi32_mask(live, d2, outer2);
        const __m512i key = _mm512_srl_epi32(_mm512_min_epi32(d2, last), shift);
        __m512i sv;
        if constexpr (Registers) {
            // Each key's word lands in the low half of its lane (the high half picks word 0).
            const __m512i low = _mm512_permutex2var_epi16(table.t0, key, table.t1);
            const __m512i high = _mm512_permutex2var_epi16(table.t2, key, table.t3);
            const __mmask16 upper = _mm512_test_epi32_mask(key, _mm512_set1_epi32(64));
            const __m512i w = _mm512_and_si512(_mm512_mask_mov_epi32(low, upper, high),
                                               _mm512_set1_epi32(0xFFFF));
            const __mmask16 painted = _mm512_mask_test_epi32_mask(inside, w, w);
            sv = _mm512_mask_mov_epi32(none, painted, w);
        } else {
            sv = _mm512_mask_i32gather_epi32(none, inside, key, run.byKey, 4);
        }
        Composite16(d + i, sv, live, c);
    }
}

}  // namespace

NEET_AVX512 void DabKeyedRowAvx512(uint64_t* d, const TKeyedRun& run, uint64_t colour, int n) {
    if (run.byKey16)
        KeyedRow<true>(d, run, colour, n);
    else
        KeyedRow<false>(d, run, colour, n);
}
NEET_AVX512 void DabKeyedRow32Avx512(uint32_t* d, const TKeyedRun& run, uint32_t colour, int n) {
    if (run.byKey16)
        KeyedRow<true>(d, run, colour, n);
    else
        KeyedRow<false>(d, run, colour, n);
}

namespace {

template <bool AntiAlias, class Pixel>
NEET_AVX512_INLINE void SmallRow(Pixel* d, const TSmallRun& run, Pixel colour, int n) {
    const TColourLanes c = SplitColour(colour);
    const __m512i lanes = _mm512_set_epi32(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
    const __m512i dy2 = _mm512_set1_epi32(run.dy2), outer2 = _mm512_set1_epi32(run.outer2);
    const __m512i last = _mm512_set1_epi32(run.outer2 - 1);
    const __m512i scale = _mm512_set1_epi32(run.tableScale);
    const __m512 outerF = _mm512_set1_ps(static_cast<float>(run.outer2));
    const __m512 samplesF = _mm512_set1_ps(static_cast<float>(run.samples));
    const __m512i e = _mm512_set1_epi32(run.e), eLess = _mm512_set1_epi32(run.e - 1);
    const __mmask16 lowTable = LiveLanes(run.tableSize);
    const __mmask16 highTable = LiveLanes(run.tableSize - 16);
    const __m512i t0 = _mm512_maskz_loadu_epi32(lowTable, run.table);
    const __m512i t1 = _mm512_maskz_loadu_epi32(highTable, run.table + 16);
    const __m512i none = _mm512_set1_epi32(-1), zero = _mm512_setzero_si512();
    // Blocks start on the tile row's eighth pixels, so that the next dab's loads meet whole
    // stores of this one; the pixels around the run go through unchanged.
    Pixel* const base = d - run.align;
    for (int i = 0; i < n + run.align; i += 16) {
        const __mmask16 live = LiveLanes(run.room + run.align - i);
        const __mmask16 run16 =
            static_cast<__mmask16>(LiveLanes(n + run.align - i) & ~LiveLanes(run.align - i));
        const __m512i x = _mm512_add_epi32(lanes, _mm512_set1_epi32(i - run.align));
        const __m512i dx = _mm512_sub_epi32(_mm512_set1_epi32(run.dx0), _mm512_slli_epi32(x, 3));
        const __m512i d2 = _mm512_add_epi32(_mm512_mullo_epi32(dx, dx), dy2);
        const __mmask16 inside = _mm512_mask_cmplt_epi32_mask(run16, d2, outer2);
        // Every operand is exact in a float and the quotient below 2^5: the rounded quotient
        // truncates to the true one.
        const __m512i num = _mm512_mullo_epi32(scale, _mm512_min_epi32(d2, last));
        const __m512i index = _mm512_cvttps_epi32(_mm512_div_ps(_mm512_cvtepi32_ps(num), outerF));
        const __m512i w = _mm512_permutex2var_epi32(t0, index, t1);
        // Sub-samples inside per pixel, sub-row by sub-row.
        const __m512i sxa = _mm512_add_epi32(_mm512_set1_epi32(run.sx0), _mm512_mullo_epi32(x, e));
        const __m512i sxb = _mm512_add_epi32(sxa, eLess);
        __m512i hits = zero;
        for (int j = 0; j < run.reachRows; ++j) {
            const __m512i m = _mm512_set1_epi32(run.reach[j]);
            const __m512i span = _mm512_sub_epi32(_mm512_min_epi32(sxb, m),
                                                  _mm512_max_epi32(sxa, _mm512_sub_epi32(zero, m)));
            hits = _mm512_add_epi32(
                hits, _mm512_max_epi32(_mm512_add_epi32(span, _mm512_set1_epi32(1)), zero));
        }
        // hits * 255 / samples: at most 255, so the rounded float quotient truncates exactly.
        __m512i cov = _mm512_cvttps_epi32(_mm512_div_ps(
            _mm512_cvtepi32_ps(_mm512_mullo_epi32(hits, _mm512_set1_epi32(255))), samplesF));
        __mmask16 painted = _mm512_mask_test_epi32_mask(inside, w, w);
        if constexpr (!AntiAlias) {
            painted = _mm512_mask_cmpge_epi32_mask(painted, cov, _mm512_set1_epi32(128));
            cov = _mm512_set1_epi32(255);
        }
        // Div255 of the weight times the coverage, below 2^24.
        const __m512i x1 = _mm512_add_epi32(_mm512_mullo_epi32(w, cov), _mm512_set1_epi32(1));
        const __m512i v = _mm512_srli_epi32(_mm512_add_epi32(x1, _mm512_srli_epi32(x1, 8)), 8);
        Composite16(base + i, _mm512_mask_mov_epi32(none, painted, v), live, c);
    }
}

}  // namespace

NEET_AVX512 void DabSmallRowAvx512(uint64_t* d, const TSmallRun& run, uint64_t colour, int n) {
    if (run.antiAlias)
        SmallRow<true>(d, run, colour, n);
    else
        SmallRow<false>(d, run, colour, n);
}
NEET_AVX512 void DabSmallRow32Avx512(uint32_t* d, const TSmallRun& run, uint32_t colour, int n) {
    if (run.antiAlias)
        SmallRow<true>(d, run, colour, n);
    else
        SmallRow<false>(d, run, colour, n);
}

}  // namespace neet

#endif
