// Plain-image samplers and resampling: sources and destinations over the plain images for the
// shared row renderer of resample.h, and the interface-image helpers built on it.
#include "image/plain/resample.h"

#include <climits>
#include <cmath>

#include "base/system/ui_scale.h"
#include "image/plain/pixel_access.h"
#include "image/tiles/sample.h"

#if defined(__SSE2__)
#include <emmintrin.h>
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

}  // namespace resample_detail

}  // namespace neet
