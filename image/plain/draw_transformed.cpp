// Rotated and scaled drawing of 8- and 32-bit images, one template for both depths.
#include "image/plain/draw_transformed.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "base/system/cpu_dispatch.h"
#include "image/plain/bilinear_avx2_internal.h"
#include "image/plain/bilinear_taps.h"
#include "image/plain/image.h"
#include "image/plain/pixel_access.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define NEET_TRANSFORM_AVX2 1
#endif

namespace neet {

namespace {

// Positions and steps are clamped before they become integers: anything this far out lies
// outside every image, and the sums of a whole row stay far inside 64 bits.
constexpr double kMaxPosition = 1125899906842624.0;  // 2^50
constexpr double kMaxStep = 1099511627776.0;         // 2^40
// The bicubic samplers take int positions, three pixels past the source included.
constexpr int kMaxBicubicSide = 32000;

int64_t ToFixed(double v, double limit) {
    return static_cast<int64_t>(std::clamp(v * 65536.0, -limit, limit));
}

// A row of bilinear colour samples: out[i] is the sample at (u + i * du, v + i * dv).
using TBilinearRow32 = void (*)(uint32_t* out, int n, const uint32_t* pixels, int sw, int sh,
                                int64_t u, int64_t v, int64_t du, int64_t dv);

void BilinearRow32(uint32_t* out, int n, const uint32_t* pixels, int sw, int sh, int64_t u,
                   int64_t v, int64_t du, int64_t dv) {
    for (int i = 0; i < n; ++i, u += du, v += dv) out[i] = BilinearAt(pixels, sw, sh, u, v);
}

#if defined(NEET_TRANSFORM_AVX2)
#define NEET_AVX2 __attribute__((target("avx2")))

// The vector row takes sources whose 16.16 positions and tap indices fit 32-bit lanes.
constexpr int kMaxVectorSide = 32767;

// Eight pixels at a time where the first and the eighth position have all their taps inside
// (the positions between lie on the segment, so theirs are inside too); the scalar sample
// elsewhere.
NEET_AVX2 void BilinearRow32Avx2(uint32_t* out, int n, const uint32_t* pixels, int sw, int sh,
                                 int64_t u, int64_t v, int64_t du, int64_t dv) {
    const int64_t uMax = int64_t(sw - 1) << 16, vMax = int64_t(sh - 1) << 16;
    auto inside = [&](int64_t pu, int64_t pv) {
        return pu >= 0 && pu < uMax && pv >= 0 && pv < vMax;
    };
    // Lane offsets in wrapping 32-bit arithmetic: inside the source every lane's true position
    // is below 2^31, so the wrapped sum is that position.
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i stepU = _mm256_mullo_epi32(lanes, _mm256_set1_epi32(int32_t(uint32_t(du))));
    const __m256i stepV = _mm256_mullo_epi32(lanes, _mm256_set1_epi32(int32_t(uint32_t(dv))));
    int i = 0;
    for (; i + 8 <= n; i += 8, u += 8 * du, v += 8 * dv) {
        if (inside(u, v) && inside(u + 7 * du, v + 7 * dv)) {
            const __m256i pu = _mm256_add_epi32(_mm256_set1_epi32(int32_t(u)), stepU);
            const __m256i pv = _mm256_add_epi32(_mm256_set1_epi32(int32_t(v)), stepV);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                                BilinearInside8(pixels, sw, pu, pv));
        } else {
            BilinearRow32(out + i, 8, pixels, sw, sh, u, v, du, dv);
        }
    }
    BilinearRow32(out + i, n - i, pixels, sw, sh, u, v, du, dv);
}

#undef NEET_AVX2
#endif

CCpuDispatch<TBilinearRow32> g_bilinearRow32({
    &BilinearRow32, nullptr,
#if defined(NEET_TRANSFORM_AVX2)
        &BilinearRow32Avx2,
#else
        nullptr,
#endif
        nullptr
});

// The row of this call: the vector rows need sources whose positions fit their lanes.
TBilinearRow32 ChooseBilinearRow32(int sw, int sh) {
#if defined(NEET_TRANSFORM_AVX2)
    if (sw <= kMaxVectorSide && sh <= kMaxVectorSide) return g_bilinearRow32.Get();
#else
    (void)sw, (void)sh;
#endif
    return &BilinearRow32;
}

template <class Img, class P>
void DrawTransformedT(Img& dst, const Img& src, double angle, double scale, int sampling,
                      const double* axis, int x, int y, int w, int h, double anchorX,
                      double anchorY, double offsetX, double offsetY) {
    const double fx = axis ? axis[0] : 1.0;
    const double fy = axis ? axis[1] : 1.0;
    if (!std::isfinite(angle) || !std::isfinite(scale) || !std::isfinite(fx) ||
        !std::isfinite(fy) || !std::isfinite(anchorX) || !std::isfinite(anchorY) ||
        !std::isfinite(offsetX) || !std::isfinite(offsetY))
        return;
    if (scale == 0 || sampling < kTransformNearest || sampling > kTransformBicubic) return;
    if (!dst.HasPixels() || !src.HasPixels()) return;
    if (sampling == kTransformBicubic &&
        (src.width > kMaxBicubicSide || src.height > kMaxBicubicSide))
        return;
    if (!ClipTransformRect(dst.width, dst.height, x, y, w, h)) return;

    const double c = std::cos(angle), s = std::sin(angle), a = 1.0 / scale;
    const double ax = a * fx, ay = a * fy;
    // Destination pixel (0, 0), centred on the destination's integer centre.
    const double X = -(dst.width / 2) * fx * a;
    const double Y = -(dst.height / 2) * fy * a;
    int64_t u00 = ToFixed(anchorX + 0.5 + c * offsetX - s * offsetY, kMaxPosition) +
                  ToFixed(c * X - s * Y, kMaxPosition);
    int64_t v00 = ToFixed(anchorY + 0.5 + s * offsetX + c * offsetY, kMaxPosition) +
                  ToFixed(s * X + c * Y, kMaxPosition);
    const int64_t dux = ToFixed(c * ax, kMaxStep), dvx = ToFixed(s * ax, kMaxStep);
    const int64_t duy = ToFixed(-s * ay, kMaxStep), dvy = ToFixed(c * ay, kMaxStep);

    // Bilinear and bicubic taps sit on pixel centres: their samples are taken half a pixel
    // back, so they agree with nearest sampling and an unscaled draw copies the pixels.
    if (sampling != kTransformNearest) {
        u00 -= 32768;
        v00 -= 32768;
    }
    const int sw = src.width, sh = src.height;
    const P* spix = reinterpret_cast<const P*>(src.pixels);
    TBilinearRow32 row32 = nullptr;
    if constexpr (sizeof(P) == 4) row32 = ChooseBilinearRow32(sw, sh);
    for (int row = y; row < y + h; ++row) {
        int64_t u = u00 + x * dux + row * duy;
        int64_t v = v00 + x * dvx + row * dvy;
        P* out = reinterpret_cast<P*>(dst.pixels) + (static_cast<ptrdiff_t>(row) * dst.width + x);
        switch (sampling) {
            case kTransformNearest:
                for (int i = 0; i < w; ++i, u += dux, v += dvx) {
                    const int64_t ix = u >> 16, iy = v >> 16;
                    if (static_cast<uint64_t>(ix) < static_cast<uint64_t>(sw) &&
                        static_cast<uint64_t>(iy) < static_cast<uint64_t>(sh))
                        out[i] = spix[iy * sw + ix];
                }
                break;
            case kTransformBilinear:
                if constexpr (sizeof(P) == 4) {
                    row32(out, w, spix, sw, sh, u, v, dux, dvx);
                } else {
                    for (int i = 0; i < w; ++i, u += dux, v += dvx)
                        out[i] = BilinearAt(spix, sw, sh, u, v);
                }
                break;
            default:
                for (int i = 0; i < w; ++i, u += dux, v += dvx) {
                    // Every tap of a position this far out lies outside: the sample is 0.
                    const int64_t ix = u >> 16, iy = v >> 16;
                    P p = 0;
                    if (ix >= -3 && iy >= -3 && ix <= sw + 2 && iy <= sh + 2)
                        SampleBicubic(src, static_cast<int>(u), static_cast<int>(v), p, false);
                    out[i] = p;
                }
                break;
        }
    }
}

}  // namespace

bool SetDrawTransformedCpuLevel(int level) {
    if (level >= 0) return g_bilinearRow32.Force(level);
    g_bilinearRow32.ForceBest();
    return true;
}

bool ClipTransformRect(int imageW, int imageH, int& x, int& y, int& w, int& h) {
    int64_t x0 = x, y0 = y, x1 = int64_t(x) + w, y1 = int64_t(y) + h;
    if (x1 < x0) std::swap(x0, x1);
    if (y1 < y0) std::swap(y0, y1);
    x0 = std::max<int64_t>(x0, 0);
    y0 = std::max<int64_t>(y0, 0);
    x1 = std::min<int64_t>(x1, imageW);
    y1 = std::min<int64_t>(y1, imageH);
    if (x1 <= x0 || y1 <= y0) return false;
    x = static_cast<int>(x0);
    y = static_cast<int>(y0);
    w = static_cast<int>(x1 - x0);
    h = static_cast<int>(y1 - y0);
    return true;
}

void DrawTransformed(CImage8& dst, const CImage8& src, double angle, double scale, int sampling,
                     const double* axis, int x, int y, int w, int h, double anchorX, double anchorY,
                     double offsetX, double offsetY) {
    DrawTransformedT<CImage8, uint8_t>(dst, src, angle, scale, sampling, axis, x, y, w, h, anchorX,
                                       anchorY, offsetX, offsetY);
}

void DrawTransformed(CImage32& dst, const CImage32& src, double angle, double scale, int sampling,
                     const double* axis, int x, int y, int w, int h, double anchorX, double anchorY,
                     double offsetX, double offsetY) {
    DrawTransformedT<CImage32, uint32_t>(dst, src, angle, scale, sampling, axis, x, y, w, h,
                                         anchorX, anchorY, offsetX, offsetY);
}

}  // namespace neet
