#include "image/plain/rotator.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "base/geometry/rect.h"
#include "base/system/cpu_dispatch.h"
#include "base/system/parallel.h"
#include "image/plain/bilinear_avx2_internal.h"
#include "image/plain/blit.h"
#include "image/plain/image.h"
#include "image/plain/linear_span.h"
#include "image/tiles/sample.h"

namespace neet {

namespace {

using Wide = TWideFixed;

// Fixed-point terms must stay below this so that a row's start plus its half steps, and one step
// past the last sample, still fit 64 bits.
constexpr double kFixedLimit = 1152921504606846976.0;  // 2^60

// The 16.16 mapping of one draw: U = u0 + dU X + eU Y (the half steps folded into u0), V alike.
struct TMapping {
    int64_t u0 = 0, v0 = 0;
    int64_t dU = 0, dV = 0, eU = 0, eV = 0;
};

bool ToFixed(double value, int64_t& out) {
    const double f = value * 65536.0;
    // Also false for NaN.
    if (!(std::fabs(f) < kFixedLimit)) return false;
    out = static_cast<int64_t>(f);
    return true;
}

// False when nothing is to be drawn: scale 0, a non-finite argument or terms too large to hold.
bool MakeMapping(int width, int height, double angle, double scale, const double* factors,
                 int originX, int originY, TMapping& m) {
    if (scale == 0.0 || !std::isfinite(scale) || !std::isfinite(angle)) return false;
    double fx = 1.0, fy = 1.0;
    if (factors) {
        fx = factors[0];
        fy = factors[1];
        if (!std::isfinite(fx) || !std::isfinite(fy)) return false;
    }
    const double k = 1.0 / scale;
    const double c = std::cos(angle), s = std::sin(angle);
    const double hw = -width / 2.0, hh = -height / 2.0;
    int64_t u0 = 0, v0 = 0;
    if (!ToFixed(c * k * fx, m.dU) || !ToFixed(s * k * fx, m.dV) || !ToFixed(-s * k * fy, m.eU) ||
        !ToFixed(c * k * fy, m.eV) || !ToFixed(originX + k * (c * hw * fx - s * hh * fy), u0) ||
        !ToFixed(originY + k * (c * hh * fy + s * hw * fx), v0))
        return false;
    m.u0 = u0 + m.dU / 2 + m.eU / 2;
    m.v0 = v0 + m.dV / 2 + m.eV / 2;
    return true;
}

// Where the source pixels come from: one block with a stride, or the image's own addressing.
struct TSource {
    const CImage32* image = nullptr;
    const uint32_t* pixels = nullptr;
    ptrdiff_t stride = 0;
};

struct TLinearReader {
    static const uint32_t* At(const TSource& s, int64_t x, int64_t y) {
        return s.pixels + static_cast<ptrdiff_t>(y) * s.stride + static_cast<ptrdiff_t>(x);
    }
    static uint32_t Right(const TSource&, const uint32_t* p, int64_t, int64_t) { return p[1]; }
    static uint32_t Below(const TSource& s, const uint32_t* p, int64_t, int64_t) {
        return p[s.stride];
    }
    static uint32_t BelowRight(const TSource& s, const uint32_t* p, int64_t, int64_t) {
        return p[s.stride + 1];
    }
};

struct TAddressedReader {
    static const uint32_t* At(const TSource& s, int64_t x, int64_t y) {
        return s.image->PixelPtrUnchecked(static_cast<int>(x), static_cast<int>(y));
    }
    static uint32_t Right(const TSource& s, const uint32_t*, int64_t x, int64_t y) {
        return *s.image->PixelPtrUnchecked(static_cast<int>(x + 1), static_cast<int>(y));
    }
    static uint32_t Below(const TSource& s, const uint32_t*, int64_t x, int64_t y) {
        return *s.image->PixelPtrUnchecked(static_cast<int>(x), static_cast<int>(y + 1));
    }
    static uint32_t BelowRight(const TSource& s, const uint32_t*, int64_t x, int64_t y) {
        return *s.image->PixelPtrUnchecked(static_cast<int>(x + 1), static_cast<int>(y + 1));
    }
};

// A row function draws count pixels whose samples all lie inside the source; (u, v) is the
// first sample (already moved back half a pixel for bilinear sampling).
using TRowFunc = void (*)(uint32_t* out, int count, int64_t u, int64_t v, int64_t du, int64_t dv,
                          const TSource& src);

template <class Reader>
void NearestRow(uint32_t* out, int count, int64_t u, int64_t v, int64_t du, int64_t dv,
                const TSource& src) {
    for (int i = 0; i < count; ++i) {
        out[i] = *Reader::At(src, u >> 16, v >> 16);
        u += du;
        v += dv;
    }
}

// The samplers' tap weights, mixed as opaque: blue and red share one multiply, green rides with
// alpha in another; each 16-bit lane holds at most 255 x 255 + 510, so the lanes never carry
// into each other.
inline uint32_t Bilerp(uint32_t p00, uint32_t p10, uint32_t p01, uint32_t p11, uint32_t a,
                       uint32_t b) {
    const TBilinearWeights w = BilinearWeights(a, b);
    const uint32_t w00 = w.w00, w10 = w.w10, w01 = w.w01, w11 = w.w11;
    constexpr uint32_t kLanes = 0x00FF00FFu, kRound = 0x01FE01FEu;
    const uint32_t rb = (p00 & kLanes) * w00 + (p10 & kLanes) * w10 + (p01 & kLanes) * w01 +
                        (p11 & kLanes) * w11 + kRound;
    const uint32_t ag = ((p00 >> 8) & kLanes) * w00 + ((p10 >> 8) & kLanes) * w10 +
                        ((p01 >> 8) & kLanes) * w01 + ((p11 >> 8) & kLanes) * w11 + kRound;
    return 0xFF000000u | (ag & 0x0000FF00u) | ((rb >> 8) & kLanes);
}

template <class Reader>
void BilinearRow(uint32_t* out, int count, int64_t u, int64_t v, int64_t du, int64_t dv,
                 const TSource& src) {
    for (int i = 0; i < count; ++i) {
        const int64_t sx = u >> 16, sy = v >> 16;
        const uint32_t* p = Reader::At(src, sx, sy);
        const uint32_t p00 = p[0];
        const uint32_t p10 = Reader::Right(src, p, sx, sy);
        const uint32_t p01 = Reader::Below(src, p, sx, sy);
        const uint32_t p11 = Reader::BelowRight(src, p, sx, sy);
        const uint32_t mixed = Bilerp(p00, p10, p01, p11, FractionByte(u), FractionByte(v));
        // Four equal taps keep the pixel, alpha included.
        out[i] = (p00 == p10 && p00 == p01 && p00 == p11) ? p00 : mixed;
        u += du;
        v += dv;
    }
}

#if defined(NEET_HAVE_BILINEAR_AVX2)
// Eight pixels at a time of a source read in one block, with Bilerp's lanes in 16-bit lanes; the
// rest as BilinearRow. Inside the span every lane's position and tap index is below 2^31 (the
// source's sides are held to kMaxVectorSide), so the wrapped 32-bit sums are the true ones.
__attribute__((target("avx2"))) void BilinearRowAvx2(uint32_t* out, int count, int64_t u, int64_t v,
                                                     int64_t du, int64_t dv, const TSource& src) {
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i stepU = _mm256_mullo_epi32(lanes, _mm256_set1_epi32(int32_t(uint32_t(du))));
    const __m256i stepV = _mm256_mullo_epi32(lanes, _mm256_set1_epi32(int32_t(uint32_t(dv))));
    const __m256i low = _mm256_set1_epi32(0x00FF00FF), round = _mm256_set1_epi32(0x01FE01FE);
    const __m256i opaque = _mm256_set1_epi32(int32_t(0xFF000000u));
    const __m256i green = _mm256_set1_epi32(0x0000FF00);
    const int sw = static_cast<int>(src.stride);
    int i = 0;
    for (; i + 8 <= count; i += 8, u += 8 * du, v += 8 * dv) {
        const __m256i pu = _mm256_add_epi32(_mm256_set1_epi32(int32_t(uint32_t(u))), stepU);
        const __m256i pv = _mm256_add_epi32(_mm256_set1_epi32(int32_t(uint32_t(v))), stepV);
        __m256i p[4], w[4];
        BilinearTaps8(src.pixels, sw, pu, pv, p);
        BilinearWeights8(pu, pv, w);
        __m256i rb = round, ag = round;
        for (int k = 0; k < 4; ++k) {
            const __m256i w2 = _mm256_or_si256(w[k], _mm256_slli_epi32(w[k], 16));
            rb = _mm256_add_epi16(rb, _mm256_mullo_epi16(_mm256_and_si256(p[k], low), w2));
            ag = _mm256_add_epi16(
                ag, _mm256_mullo_epi16(_mm256_and_si256(_mm256_srli_epi32(p[k], 8), low), w2));
        }
        const __m256i mixed = _mm256_or_si256(_mm256_or_si256(opaque, _mm256_and_si256(ag, green)),
                                              _mm256_and_si256(_mm256_srli_epi32(rb, 8), low));
        const __m256i same = _mm256_and_si256(
            _mm256_cmpeq_epi32(p[0], p[1]),
            _mm256_and_si256(_mm256_cmpeq_epi32(p[0], p[2]), _mm256_cmpeq_epi32(p[0], p[3])));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                            _mm256_blendv_epi8(mixed, p[0], same));
    }
    BilinearRow<TLinearReader>(out + i, count - i, u, v, du, dv, src);
}
#endif

CCpuDispatch<TRowFunc> g_bilinearRow({
    &BilinearRow<TLinearReader>, nullptr,
#if defined(NEET_HAVE_BILINEAR_AVX2)
        &BilinearRowAvx2,
#else
        nullptr,
#endif
        nullptr
});

// The vector row takes sources whose positions and tap indices fit 32-bit lanes.
constexpr int64_t kMaxVectorSide = 32767;

// Everything one draw decides once: the mapping, the row function and the bounds on U and V
// inside which samples are read.
struct TPlan {
    TMapping m;
    TSource src;
    TRowFunc row = nullptr;
    bool clearOutside = false;
    int64_t bias = 0;
    Wide pu = 0, qu = 0, pv = 0, qv = 0;
};

bool MakePlan(const CImage32& dst, const CImage32& src, double angle, double scale, bool bilinear,
              const double* factors, int originX, int originY, TPlan& plan) {
    if (!MakeMapping(dst.Width(), dst.Height(), angle, scale, factors, originX, originY, plan.m))
        return false;
    const bool linear = src.IsLinear();
    int64_t sw = src.Width(), sh = src.Height();
    // A source without pixels has nothing to read.
    if (linear && !src.Pixels()) sw = sh = 0;
    plan.src.image = &src;
    plan.src.pixels = reinterpret_cast<const uint32_t*>(src.Pixels());
    plan.src.stride = static_cast<ptrdiff_t>(sw);
    plan.clearOutside = bilinear;
    if (bilinear) {
        if (!linear)
            plan.row = BilinearRow<TAddressedReader>;
        else if (sw <= kMaxVectorSide && sh <= kMaxVectorSide)
            plan.row = g_bilinearRow.Get();
        else
            plan.row = BilinearRow<TLinearReader>;
        // U - 1/2 must land on a column with a neighbour to its right, likewise V below.
        plan.bias = -32768;
        plan.pu = plan.pv = 32768;
        plan.qu = Wide(sw - 1) * 65536 + 32768;
        plan.qv = Wide(sh - 1) * 65536 + 32768;
    } else {
        plan.row = linear ? NearestRow<TLinearReader> : NearestRow<TAddressedReader>;
        plan.qu = Wide(sw) * 65536;
        plan.qv = Wide(sh) * 65536;
    }
    return true;
}

// Draws rows [y0, y1) of columns [x0, x1), a part of the destination already clipped; each row's
// inside span is worked out exactly, so no pixel tests its own bounds.
void DrawStrip(CImage32& dst, const TPlan& plan, int x0, int x1, int y0, int y1) {
    const TMapping& m = plan.m;
    const int width = x1 - x0;
    for (int y = y0; y < y1; ++y) {
        uint32_t* row = dst.PixelPtr(x0, y);
        if (!row) continue;
        const Wide a = Wide(m.u0) + Wide(m.eU) * y;
        const Wide b = Wide(m.v0) + Wide(m.eV) * y;
        Wide lo = x0, hi = x1;
        NarrowLinearSpan(a, m.dU, plan.pu, plan.qu, lo, hi);
        NarrowLinearSpan(b, m.dV, plan.pv, plan.qv, lo, hi);
        if (lo >= hi) {
            if (plan.clearOutside) std::fill(row, row + width, 0u);
            continue;
        }
        const int first = static_cast<int>(lo) - x0, last = static_cast<int>(hi) - x0;
        if (plan.clearOutside) {
            std::fill(row, row + first, 0u);
            std::fill(row + last, row + width, 0u);
        }
        // Inside the span both coordinates lie within the source, so they fit 64 bits.
        const int64_t u = static_cast<int64_t>(a + Wide(m.dU) * lo) + plan.bias;
        const int64_t v = static_cast<int64_t>(b + Wide(m.dV) * lo) + plan.bias;
        plan.row(row + first, last - first, u, v, m.dU, m.dV, plan.src);
    }
}

// A turned row walks across many source rows, each on pages of its own; strips of this many
// columns keep the source lines and pages of one strip's rows in cache from row to row.
constexpr int kStripColumns = 64;

// Draws rows [y0, y1) of columns [x0, x1) strip by strip; the pixels do not depend on the strips.
void DrawRowRange(CImage32& dst, const TPlan& plan, int x0, int x1, int y0, int y1) {
    for (int x = x0; x < x1;) {
        const int end = x1 - x > kStripColumns ? x + kStripColumns : x1;
        DrawStrip(dst, plan, x, end, y0, y1);
        x = end;
    }
}

// Normalises a negative width or height, then clips to the destination.
bool NormaliseRect(const CImage32& dst, int x, int y, int w, int h, TRect& r) {
    long long nx = x, ny = y, nw = w, nh = h;
    if (nw < 0) {
        nx += nw;
        nw = -nw;
    }
    if (nh < 0) {
        ny += nh;
        nh = -nh;
    }
    // A rectangle reaching past int on the left or top is cut there before the usual clipping.
    const long long lo = -(1LL << 31);
    if (nx < lo) {
        nw -= lo - nx;
        nx = lo;
    }
    if (ny < lo) {
        nh -= lo - ny;
        ny = lo;
    }
    const long long hi = (1LL << 31) - 1;
    r = TRect(static_cast<int>(nx), static_cast<int>(ny), static_cast<int>(std::min(nw, hi)),
              static_cast<int>(std::min(nh, hi)));
    return ClipRect(dst, r);
}

}  // namespace

bool SetImageRotatorCpuLevel(int level) {
    if (level >= 0) return g_bilinearRow.Force(level);
    g_bilinearRow.ForceBest();
    return true;
}

void CImageRotator::Draw(CImage32& dst, const CImage32& src, double angle, double scale,
                         bool bilinear, const double* factors, int originX, int originY) {
    DrawRect(dst, src, angle, scale, bilinear, factors, 0, 0, dst.Width(), dst.Height(), originX,
             originY);
}

void CImageRotator::DrawRect(CImage32& dst, const CImage32& src, double angle, double scale,
                             bool bilinear, const double* factors, int x, int y, int w, int h,
                             int originX, int originY) {
    TRect r;
    if (!NormaliseRect(dst, x, y, w, h, r)) return;
    TPlan plan;
    if (!MakePlan(dst, src, angle, scale, bilinear, factors, originX, originY, plan)) return;
    DrawRowRange(dst, plan, r.x, r.x + r.w, r.y, r.y + r.h);
}

void CImageRotator::DrawParallel(CImage32& dst, const CImage32& src, double angle, double scale,
                                 bool bilinear, const double* factors, int originX, int originY) {
    DrawRectParallel(dst, src, angle, scale, bilinear, factors, 0, 0, dst.Width(), dst.Height(),
                     originX, originY);
}

void CImageRotator::DrawRectParallel(CImage32& dst, const CImage32& src, double angle, double scale,
                                     bool bilinear, const double* factors, int x, int y, int w,
                                     int h, int originX, int originY) {
    TRect r;
    if (!NormaliseRect(dst, x, y, w, h, r)) return;
    TPlan plan;
    if (!MakePlan(dst, src, angle, scale, bilinear, factors, originX, originY, plan)) return;
    const int n = GetThreadLimit();
    // Blocks split the clipped height, so a rectangle mostly off the image still keeps every
    // thread busy; each job clips the rectangle as passed to the same rows.
    const int rowsPerJob = static_cast<int>((static_cast<long long>(r.h) + n - 1) / n);
    std::vector<TRotatorJob> jobs(static_cast<size_t>(n));
    std::vector<void*> items(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        TRotatorJob& job = jobs[static_cast<size_t>(i)];
        job.destination = &dst;
        job.source = &src;
        job.rowsPerJob = rowsPerJob;
        job.jobIndex = i;
        job.angle = angle;
        job.scale = scale;
        job.bilinear = bilinear;
        job.factors = factors;
        job.rectX = x;
        job.rectY = y;
        job.rectW = w;
        job.rectH = h;
        job.originX = originX;
        job.originY = originY;
        items[static_cast<size_t>(i)] = &job;
    }
    TParallelFunc func(&CImageRotator::DrawRows);
    func.Run(items);
}

void CImageRotator::DrawRows(TParallelFuncParam* param) {
    const auto* job = static_cast<const TRotatorJob*>(TParallelFuncParam::GetItem(param));
    if (!job || !job->destination || !job->source || job->scale == 0.0) return;
    CImage32& dst = *job->destination;
    TRect r;
    if (!NormaliseRect(dst, job->rectX, job->rectY, job->rectW, job->rectH, r)) return;
    TPlan plan;
    if (!MakePlan(dst, *job->source, job->angle, job->scale, job->bilinear, job->factors,
                  job->originX, job->originY, plan))
        return;
    const long long start =
        static_cast<long long>(r.y) + static_cast<long long>(job->jobIndex) * job->rowsPerJob;
    const long long end = std::min(start + job->rowsPerJob, static_cast<long long>(r.y) + r.h);
    if (job->rowsPerJob <= 0 || job->jobIndex < 0 || start >= end) return;
    DrawRowRange(dst, plan, r.x, r.x + r.w, static_cast<int>(start), static_cast<int>(end));
}

}  // namespace neet
