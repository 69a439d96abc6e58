// Plain-image samplers and resampling: sources and destinations over the plain images for the
// shared row renderer of resample.h, and the interface-image helpers built on it.
#include "image/plain/resample.h"

#include <climits>
#include <cmath>

#include "base/system/cpu_dispatch.h"
#include "base/system/ui_scale.h"
#include "image/plain/pixel_access.h"
#include "image/tiles/sample.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace neet {

namespace {

using namespace resample_detail;

template <class Img, class P>
bool SampleFixedT(const Img& img, int x, int y, P& out) {
    out = 0;
    const int x0 = x >> 16, y0 = y >> 16;
    if (x < -65536 || y < -65536 || x0 >= img.width || y0 >= img.height || !img.pixels)
        return false;
    P p[4] = {0, 0, 0, 0};
    const bool left = x0 >= 0, right = x0 + 1 < img.width;
    if (y0 >= 0) {
        const P* r = img.RowPtr(y0);
        if (left) p[0] = r[x0];
        if (right) p[1] = r[x0 + 1];
    }
    if (y0 + 1 < img.height) {
        const P* r = img.RowPtr(y0 + 1);
        if (left) p[2] = r[x0];
        if (right) p[3] = r[x0 + 1];
    }
    out = MixBilinearAt(p, x, y);
    return true;
}

// Reads of a plain image of whole-byte pixels for the row renderer.
template <class Img, class P>
struct TPlainSource {
    using Pixel = P;
    static constexpr bool kBit = false;
    const Img& img;

    int Width() const { return img.width; }
    int Height() const { return img.height; }
    const P* Row(int y) const { return img.RowPtr(y); }
    P At(int x, int y) const { return Row(y)[x]; }
    const P* Span(int y, int x0, int) const { return Row(y) + x0; }
    template <class F>
    void ForRowRuns(int y, int x0, int x1, F&& f) const {
        f(Row(y) + x0, P(0), x1 - x0 + 1);
    }
    bool Uniform(int, int, int, int, P&) const { return false; }
    P Nearest(int64_t x, int64_t y) const {
        if (static_cast<uint64_t>(x) >= static_cast<uint64_t>(img.width) ||
            static_cast<uint64_t>(y) >= static_cast<uint64_t>(img.height))
            return 0;
        return Row(static_cast<int>(y))[x];
    }
    // The plan keeps positions in the int range for these samplers.
    static constexpr bool kWidePositions = false;
    bool Bilinear(int64_t x, int64_t y, P& out) const {
        return SampleFixedT(img, static_cast<int>(x), static_cast<int>(y), out);
    }
    void Bicubic(int64_t x, int64_t y, P& out) const {
        SampleBicubic(img, static_cast<int>(x), static_cast<int>(y), out, false);
    }
};

// Bits as 0/1 for the area sums; the nearest read gives 255 for a set bit, so the resampler's
// nearest path turns bits into grey levels.
struct TBitSource {
    using Pixel = uint8_t;
    static constexpr bool kBit = true;
    const CImage1& img;

    int Width() const { return img.width; }
    int Height() const { return img.height; }
    uint8_t At(int x, int y) const { return GetPixel(img, x, y) & 1; }
    const uint8_t* Span(int, int, int) const { return nullptr; }
    template <class F>
    void ForRow(int y, int x0, int x1, F&& f) const {
        const uint8_t* r = img.RowPtr(y);
        for (int x = x0; x <= x1; ++x) f(uint8_t((r[x >> 3] >> (x & 7)) & 1));
    }
    bool Uniform(int, int, int, int, uint8_t&) const { return false; }
    uint8_t Nearest(int64_t x, int64_t y) const {
        if (static_cast<uint64_t>(x) >= static_cast<uint64_t>(img.width) ||
            static_cast<uint64_t>(y) >= static_cast<uint64_t>(img.height))
            return 0;
        return At(static_cast<int>(x), static_cast<int>(y)) ? 255 : 0;
    }
    // Not reached: the caller asks for nearest or area only.
    static constexpr bool kWidePositions = false;
    bool Bilinear(int64_t x, int64_t y, uint8_t& out) const {
        out = Nearest(x >> 16, y >> 16);
        return true;
    }
    void Bicubic(int64_t x, int64_t y, uint8_t& out) const { out = Nearest(x >> 16, y >> 16); }
};

template <class Img, class P>
bool ResampleT(Img& dst, const Img& src, int x, int y, int width, int height, int mode,
               TProgressFunc progress) {
    if (!src.HasPixels() || !dst.HasPixels()) return false;
    TPlainDest<Img, P> out{dst};
    return RunScale(out, TPlainSource<Img, P>{src}, x, y, width, height, mode, progress);
}

template <class Img, class P>
void SampleAreaPlain(const Img& img, int stepX, int stepY, int column, int row, P& out) {
    out = 0;
    if (!img.HasPixels()) return;
    out = SampleAreaT(TPlainSource<Img, P>{img}, stepX, stepY, column, row);
}

}  // namespace

namespace resample_detail {

TPlanResult PlanScale(int dstW, int dstH, int srcW, int srcH, int x, int y, int width, int height,
                      int mode, bool wide, TScalePlan& plan) {
    if (dstW <= 0 || dstH <= 0 || srcW <= 0 || srcH <= 0) return TPlanResult::kFail;
    // The clip in 64 bits: x + width may pass the int range.
    int64_t x0 = x, y0 = y, x1 = int64_t(x) + width, y1 = int64_t(y) + height;
    if (x0 < 0) x0 = 0;
    if (y0 < 0) y0 = 0;
    if (x1 > dstW) x1 = dstW;
    if (y1 > dstH) y1 = dstH;
    if (x1 <= x0 || y1 <= y0) return TPlanResult::kNothing;
    double rx, ry;
    if (dstW % srcW == 0 && dstH % srcH == 0) {
        mode = kResampleNearest;
        rx = double(srcW) / dstW;
        ry = double(srcH) / dstH;
    } else if (mode == kResampleNearest || mode == kResampleArea) {
        rx = double(srcW) / dstW;
        ry = double(srcH) / dstH;
    } else if (mode == kResampleBilinear || mode == kResampleBicubic) {
        // Corner to corner: the last destination pixel samples the last source pixel.
        rx = dstW < 2 ? 0.0 : double(srcW - 1) / (dstW - 1);
        ry = dstH < 2 ? 0.0 : double(srcH - 1) / (dstH - 1);
    } else {
        return TPlanResult::kNothing;
    }
    plan.mode = mode;
    plan.stepX = static_cast<int64_t>(rx * 65536.0);
    plan.stepY = static_cast<int64_t>(ry * 65536.0);
    // The interpolating samplers take int positions, which reach (size - 1) x step.
    if (!wide && (mode == kResampleBilinear || mode == kResampleBicubic) &&
        (int64_t(dstW - 1) * plan.stepX > INT_MAX || int64_t(dstH - 1) * plan.stepY > INT_MAX))
        return TPlanResult::kFail;
    plan.x0 = static_cast<int>(x0);
    plan.y0 = static_cast<int>(y0);
    plan.x1 = static_cast<int>(x1);
    plan.y1 = static_cast<int>(y1);
    return TPlanResult::kDraw;
}

}  // namespace resample_detail

void SampleArea(const CImage8& img, int stepX, int stepY, int column, int row, uint8_t& out) {
    SampleAreaPlain(img, stepX, stepY, column, row, out);
}
void SampleArea(const CImage16& img, int stepX, int stepY, int column, int row, uint16_t& out) {
    SampleAreaPlain(img, stepX, stepY, column, row, out);
}
void SampleArea(const CImage32& img, int stepX, int stepY, int column, int row, uint32_t& out) {
    SampleAreaPlain(img, stepX, stepY, column, row, out);
}
void SampleArea(const CImage64& img, int stepX, int stepY, int column, int row, uint64_t& out) {
    SampleAreaPlain(img, stepX, stepY, column, row, out);
}
void SampleArea8(const CImage1& img, int stepX, int stepY, int column, int row, uint8_t& out) {
    out = 0;
    if (!img.HasPixels()) return;
    out = SampleAreaT(TBitSource{img}, stepX, stepY, column, row);
}

bool SampleFixed(const CImage8& img, int x, int y, uint8_t& out) {
    return SampleFixedT(img, x, y, out);
}
bool SampleFixed(const CImage16& img, int x, int y, uint16_t& out) {
    return SampleFixedT(img, x, y, out);
}
bool SampleFixed(const CImage32& img, int x, int y, uint32_t& out) {
    return SampleFixedT(img, x, y, out);
}
bool SampleFixed(const CImage64& img, int x, int y, uint64_t& out) {
    return SampleFixedT(img, x, y, out);
}

bool ResampleImage8(CImage8& dst, const CImage8& src, int x, int y, int width, int height, int mode,
                    TProgressFunc progress) {
    return ResampleT<CImage8, uint8_t>(dst, src, x, y, width, height, mode, progress);
}
bool ResampleImage16(CImage16& dst, const CImage16& src, int x, int y, int width, int height,
                     int mode, TProgressFunc progress) {
    return ResampleT<CImage16, uint16_t>(dst, src, x, y, width, height, mode, progress);
}
bool ResampleImage32(CImage32& dst, const CImage32& src, int x, int y, int width, int height,
                     int mode, TProgressFunc progress) {
    return ResampleT<CImage32, uint32_t>(dst, src, x, y, width, height, mode, progress);
}
bool ResampleImage64(CImage64& dst, const CImage64& src, int x, int y, int width, int height,
                     int mode, TProgressFunc progress) {
    return ResampleT<CImage64, uint64_t>(dst, src, x, y, width, height, mode, progress);
}
bool ResampleImage1To8(CImage8& dst, const CImage1& src, int x, int y, int width, int height,
                       int mode, TProgressFunc progress) {
    if (!src.HasPixels() || !dst.HasPixels()) return false;
    TPlainDest<CImage8, uint8_t> out{dst};
    return RunScale(out, TBitSource{src}, x, y, width, height,
                    mode == kResampleArea ? kResampleArea : kResampleNearest, progress);
}

bool ScaleImage32(CImage32* image, double factor) {
    if (!image) return false;
    const double s = GetUIScale();
    if (s == 1.0 && factor == 1.0) return true;
    if (!image->HasPixels() || !std::isfinite(factor) || !(factor > 0.0)) return false;
    const double w = std::ceil(image->width * s * factor);
    const double h = std::ceil(image->height * s * factor);
    // A plain image addresses at most INT_MAX pixels.
    if (!(w >= 1.0 && h >= 1.0 && w * h <= double(INT_MAX))) return false;
    const int nw = static_cast<int>(w), nh = static_cast<int>(h);
    CImage32 scaled(nw, nh);
    if (scaled.width != nw || scaled.height != nh) return false;
    ResampleImage32(scaled, *image, 0, 0, nw, nh, kResampleArea);
    if (!image->Resize(nw, nh) || image->width != nw || image->height != nh) return false;
    for (int y = 0; y < nh; ++y) {
        const uint32_t* from = scaled.RowPtr(y);
        uint32_t* to = image->RowPtr(y);
        if (from && to)
            for (int x = 0; x < nw; ++x) to[x] = from[x];
    }
    return true;
}

void TintIconForTheme(CImage32& image) {
    if (!image.HasPixels()) return;
    const uint32_t grey = IsDarkTheme() ? 220u : 128u;
    const uint32_t colour = grey | grey << 8 | grey << 16;
    for (int y = 0; y < image.height; ++y) {
        uint32_t* r = image.RowPtr(y);
        if (!r) continue;
        for (int x = 0; x < image.width; ++x) r[x] = (r[x] & 0xFF000000u) | colour;
    }
}

namespace resample_detail {

namespace {

// The opaque halving's weights as the area sums give them (see RenderHalfRun): 65024 for the
// first two pixels of the first row and the first of the second, 65025 for the inner pixel, 255
// for the raised last row and column.
constexpr uint64_t kHalfTotal = 3 * 65024 + 65025 + 5 * 255;
// Channel sums stay below 2^27; q = sum x kHalfMul >> kHalfShift is their exact quotient since
// the multiplier's excess over 2^kHalfShift / total stays within 2^(kHalfShift - 27).
constexpr int kHalfShift = 49;
constexpr uint64_t kHalfMul = ((uint64_t(1) << kHalfShift) + kHalfTotal - 1) / kHalfTotal;
static_assert(kHalfMul < (uint64_t(1) << 32), "multiplier must fit 32 bits");
static_assert(kHalfMul * kHalfTotal - (uint64_t(1) << kHalfShift) <=
                  (uint64_t(1) << (kHalfShift - 27)),
              "quotients must be exact");
static_assert(255 * kHalfTotal < (uint64_t(1) << 27), "sums must stay below 2^27");

// sum = 65025 (a + m) - a + 255 b for the first-pixel, inner and last-row-or-column sums.
inline uint32_t HalfChannel(uint32_t a, uint32_t m, uint32_t b) {
    const uint64_t sum = uint64_t(65025) * (a + m) - a + uint64_t(255) * b;
    return static_cast<uint32_t>((sum * kHalfMul) >> kHalfShift);
}

}  // namespace

void HalveOpaqueRows32(const uint32_t* r0, const uint32_t* r1, const uint32_t* r2, int n,
                       uint32_t* out) {
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i mul = _mm_set1_epi32(static_cast<int>(kHalfMul));
    auto widen = [&](const uint32_t* p) {
        return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(*p)), zero),
                                  zero);
    };
    for (; i < n; ++i) {
        const uint32_t* t = r0 + 2 * i;
        const uint32_t* c = r1 + 2 * i;
        const uint32_t* b = r2 + 2 * i;
        const __m128i a = _mm_add_epi32(_mm_add_epi32(widen(t), widen(t + 1)), widen(c));
        const __m128i m = widen(c + 1);
        const __m128i l = _mm_add_epi32(_mm_add_epi32(_mm_add_epi32(widen(t + 2), widen(c + 2)),
                                                      _mm_add_epi32(widen(b), widen(b + 1))),
                                        widen(b + 2));
        // 65025 x = (x << 16) - (x << 9) + x and 255 x = (x << 8) - x, in 32-bit lanes.
        const __m128i am = _mm_add_epi32(a, m);
        __m128i sum =
            _mm_add_epi32(_mm_sub_epi32(_mm_slli_epi32(am, 16), _mm_slli_epi32(am, 9)), am);
        sum = _mm_sub_epi32(sum, a);
        sum = _mm_add_epi32(sum, _mm_sub_epi32(_mm_slli_epi32(l, 8), l));
        const __m128i q02 = _mm_srli_epi64(_mm_mul_epu32(sum, mul), kHalfShift);
        const __m128i q13 = _mm_srli_epi64(_mm_mul_epu32(_mm_srli_epi64(sum, 32), mul), kHalfShift);
        const __m128i q = _mm_or_si128(q02, _mm_slli_epi64(q13, 32));
        const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(q, zero), zero);
        out[i] = static_cast<uint32_t>(_mm_cvtsi128_si32(packed)) | 0xFF000000u;
    }
#endif
    for (; i < n; ++i) {
        const uint32_t* t = r0 + 2 * i;
        const uint32_t* c = r1 + 2 * i;
        const uint32_t* b = r2 + 2 * i;
        uint32_t word = 0xFF000000u;
        for (int sh = 0; sh < 24; sh += 8) {
            auto v = [&](uint32_t p) { return (p >> sh) & 255; };
            word |= HalfChannel(v(t[0]) + v(t[1]) + v(c[0]), v(c[1]),
                                v(t[2]) + v(c[2]) + v(b[0]) + v(b[1]) + v(b[2]))
                    << sh;
        }
        out[i] = word;
    }
}

namespace {

// The contribution of an opaque pixel whose column and row weigh wx and wy.
inline uint32_t EdgeContribution(uint32_t wx, uint32_t wy) {
    return uint32_t(Contribution(255, RaiseWeight(uint64_t(wx) * wy)));
}

// Areas from `from` on, one at a time.
void TinyAreaRowsScalar(const uint32_t* const* rows, int rowCount, uint32_t firstWeight,
                        uint32_t lastWeight, const TTinyAreaColumns& c, int from, int n,
                        uint32_t* out, uint8_t* translucent) {
    for (int i = from; i < n; ++i) {
        uint32_t sb = 0, sg = 0, sr = 0, alpha = 0xFFFFFFFFu;
        int32_t total = 0;
        for (int j = 0; j < 3; ++j) {
            if (!c.present[j][i]) continue;
            const int k = c.first[i] + j;
            for (int r = 0; r < rowCount; ++r) {
                const uint32_t coef = rowCount == 3 && r == 1
                                          ? uint32_t(c.middle[j][i])
                                          : EdgeContribution(uint32_t(c.weight[j][i]),
                                                             r == 0 ? firstWeight : lastWeight);
                const uint32_t v = rows[r][k];
                alpha &= v;
                sb += coef * (v & 255);
                sg += coef * ((v >> 8) & 255);
                sr += coef * ((v >> 16) & 255);
                total += int32_t(coef);
            }
        }
        translucent[i] = (alpha >> 24) != 255;
        if (translucent[i]) continue;
        const double inv = SmallReciprocal(total);
        out[i] = 0xFF000000u | SmallQuotient(sr, inv) << 16 | SmallQuotient(sg, inv) << 8 |
                 SmallQuotient(sb, inv);
    }
}

void TinyAreaRowsSse2(const uint32_t* const* rows, int rowCount, uint32_t firstWeight,
                      uint32_t lastWeight, const TTinyAreaColumns& c, int n, uint32_t* out,
                      uint8_t* translucent) {
    TinyAreaRowsScalar(rows, rowCount, firstWeight, lastWeight, c, 0, n, out, translucent);
}

#if defined(__x86_64__)
#define NEET_AVX2_INLINE __attribute__((target("avx2"), always_inline)) inline

NEET_AVX2_INLINE __m256i LoadLanes(const int32_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// floor(s x inv) per lane, s below 2^31, inv per half.
NEET_AVX2_INLINE __m256i LaneQuotients(__m256i s, __m256d invLo, __m256d invHi) {
    const __m128i lo =
        _mm256_cvttpd_epi32(_mm256_mul_pd(_mm256_cvtepi32_pd(_mm256_castsi256_si128(s)), invLo));
    const __m128i hi = _mm256_cvttpd_epi32(
        _mm256_mul_pd(_mm256_cvtepi32_pd(_mm256_extracti128_si256(s, 1)), invHi));
    return _mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1);
}

// Eight areas at a time: each column slot's pixels gathered per row, the weights turned into
// contributions in the lanes (255 w + 1 plus its 256th, over 256), and the quotients taken from
// the same double reciprocal as the scalar areas.
__attribute__((target("avx2"))) void TinyAreaRowsAvx2(const uint32_t* const* rows, int rowCount,
                                                      uint32_t firstWeight, uint32_t lastWeight,
                                                      const TTinyAreaColumns& c, int n,
                                                      uint32_t* out, uint8_t* translucent) {
    const __m256i byte = _mm256_set1_epi32(255);
    const __m256i one = _mm256_set1_epi32(1);
    const __m256i ones = _mm256_set1_epi32(-1);
    const __m256d raise = _mm256_set1_pd(1.0 + 0x1p-40);
    const __m256d unit = _mm256_set1_pd(1.0);
    const __m256i alphaWord = _mm256_set1_epi32(int(0xFF000000u));
    const __m256i rowWeight[3] = {
        _mm256_set1_epi32(int(firstWeight)),
        _mm256_set1_epi32(int(lastWeight)),
        _mm256_set1_epi32(int(lastWeight)),
    };
    const __m256i seven = _mm256_set1_epi32(7);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i first = LoadLanes(c.first + i);
        // The eight areas' columns from the first one's on: when they lie within 16 pixels
        // (always so for steps below a pixel and a half), one or two loads and permutes
        // replace the gathers; the rows are readable kTinyRowPad past the last column.
        const int base = c.first[i];
        const int reach = c.first[i + 7] + 2 - base;
        const int32_t* const window[3] = {
            reinterpret_cast<const int32_t*>(rows[0]) + base,
            reinterpret_cast<const int32_t*>(rows[rowCount > 1 ? 1 : 0]) + base,
            reinterpret_cast<const int32_t*>(rows[rowCount > 2 ? 2 : 0]) + base,
        };
        const __m256i offset = _mm256_sub_epi32(first, _mm256_set1_epi32(base));
        __m256i sb = _mm256_setzero_si256(), sg = sb, sr = sb, total = sb, alpha = ones;
        for (int j = 0; j < 3; ++j) {
            const __m256i present = LoadLanes(c.present[j] + i);
            if (_mm256_testz_si256(present, present)) continue;
            const __m256i index = _mm256_add_epi32(first, _mm256_set1_epi32(j));
            const __m256i local = _mm256_add_epi32(offset, _mm256_set1_epi32(j));
            const __m256i wx = LoadLanes(c.weight[j] + i);
            const __m256i absent = _mm256_andnot_si256(present, ones);
            for (int r = 0; r < rowCount; ++r) {
                __m256i coef;
                if (rowCount == 3 && r == 1) {
                    coef = LoadLanes(c.middle[j] + i);
                } else {
                    const __m256i w = _mm256_max_epu32(_mm256_mullo_epi32(wx, rowWeight[r]), byte);
                    const __m256i t =
                        _mm256_add_epi32(_mm256_sub_epi32(_mm256_slli_epi32(w, 8), w), one);
                    coef = _mm256_and_si256(
                        _mm256_srli_epi32(_mm256_add_epi32(t, _mm256_srli_epi32(t, 8)), 8),
                        present);
                }
                __m256i v;
                if (reach < 8) {
                    v = _mm256_permutevar8x32_epi32(LoadLanes(window[r]), local);
                } else if (reach < 16) {
                    // The permute takes the low three bits of each index: the second eight
                    // pixels are picked alike and kept where the index is past the first.
                    const __m256i lo = _mm256_permutevar8x32_epi32(LoadLanes(window[r]), local);
                    const __m256i hi = _mm256_permutevar8x32_epi32(LoadLanes(window[r] + 8), local);
                    v = _mm256_blendv_epi8(lo, hi, _mm256_cmpgt_epi32(local, seven));
                } else {
                    v = _mm256_i32gather_epi32(reinterpret_cast<const int*>(rows[r]), index, 4);
                }
                alpha = _mm256_and_si256(alpha, _mm256_or_si256(v, absent));
                sb = _mm256_add_epi32(sb, _mm256_mullo_epi32(coef, _mm256_and_si256(v, byte)));
                sg = _mm256_add_epi32(
                    sg, _mm256_mullo_epi32(coef, _mm256_and_si256(_mm256_srli_epi32(v, 8), byte)));
                sr = _mm256_add_epi32(
                    sr, _mm256_mullo_epi32(coef, _mm256_and_si256(_mm256_srli_epi32(v, 16), byte)));
                total = _mm256_add_epi32(total, coef);
            }
        }
        const __m256i opaque = _mm256_cmpeq_epi32(_mm256_srli_epi32(alpha, 24), byte);
        const int opaqueLanes = _mm256_movemask_ps(_mm256_castsi256_ps(opaque));
        for (int k = 0; k < 8; ++k) translucent[i + k] = !((opaqueLanes >> k) & 1);
        // Translucent lanes may sum to nothing: their quotients are not stored.
        const __m256i safe = _mm256_max_epi32(total, one);
        const __m256d invLo = _mm256_mul_pd(
            _mm256_div_pd(unit, _mm256_cvtepi32_pd(_mm256_castsi256_si128(safe))), raise);
        const __m256d invHi = _mm256_mul_pd(
            _mm256_div_pd(unit, _mm256_cvtepi32_pd(_mm256_extracti128_si256(safe, 1))), raise);
        const __m256i word =
            _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi32(LaneQuotients(sr, invLo, invHi), 16),
                                            _mm256_slli_epi32(LaneQuotients(sg, invLo, invHi), 8)),
                            _mm256_or_si256(LaneQuotients(sb, invLo, invHi), alphaWord));
        _mm256_maskstore_epi32(reinterpret_cast<int*>(out + i), opaque, word);
    }
    TinyAreaRowsScalar(rows, rowCount, firstWeight, lastWeight, c, i, n, out, translucent);
}
#endif

using TTinyAreaRowsFn = void (*)(const uint32_t* const*, int, uint32_t, uint32_t,
                                 const TTinyAreaColumns&, int, uint32_t*, uint8_t*);

CCpuDispatch<TTinyAreaRowsFn>& TinyAreaRowsBuilds() {
    static CCpuDispatch<TTinyAreaRowsFn> builds({
        TinyAreaRowsSse2, nullptr,
#if defined(__x86_64__)
            TinyAreaRowsAvx2,
#else
            nullptr,
#endif
            nullptr,
    });
    return builds;
}

}  // namespace

void TinyAreaRows32(const uint32_t* const* rows, int rowCount, uint32_t firstWeight,
                    uint32_t lastWeight, const TTinyAreaColumns& columns, int n, uint32_t* out,
                    uint8_t* translucent) {
    TinyAreaRowsBuilds().Get()(rows, rowCount, firstWeight, lastWeight, columns, n, out,
                               translucent);
}

bool ForceTinyAreaLevel(int level) {
    if (level < 0) {
        TinyAreaRowsBuilds().ForceBest();
        return true;
    }
    return TinyAreaRowsBuilds().Force(level);
}

}  // namespace resample_detail

}  // namespace neet
