// Rotated and scaled drawing between tiled images: one row of samples at a time (the bilinear
// rows through the sampler's own row walk), then the non-zero samples written tile run by tile
// run, with the pixel writer's allocation rule and counting.
#include "image/tiles/rotate_scale.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "image/pixel/blend.h"
#include "image/plain/blit.h"
#include "image/plain/pixel_access.h"
#include "image/tiles/tile_image.h"

namespace neet {

namespace {

constexpr int kSide = 128;

template <class T>
using Tiled = CImageTile<T, kSide>;

// Fixed-point steps are refused beyond 2^40 (2^24 pixels between neighbouring samples), and
// start positions are held within 2^61: a row of at most 2^18 steps then stays inside 64 bits,
// and a start held back at the limit is still too far out for any step to bring it back into an
// image, so the held value draws what the exact one would. NaN lands outside.
constexpr double kPositionLimit = 2305843009213693952.0;  // 2^61
constexpr double kStepLimit = 1099511627776.0;            // 2^40

int64_t ToFixed(double v, double limit) {
    if (!(v > -limit)) return static_cast<int64_t>(-limit);
    if (v > limit) return static_cast<int64_t>(limit);
    return static_cast<int64_t>(v);  // truncation toward zero
}

// How each depth puts a non-zero sample over a destination pixel.
template <class T>
struct TRotateWrite;
template <>
struct TRotateWrite<CImage8> {
    static uint8_t Apply(uint8_t d, uint8_t v) { return PaintValue8(d, v, 255); }
};
template <>
struct TRotateWrite<CImage16> {
    static uint16_t Apply(uint16_t, uint16_t v) { return v; }
};
template <>
struct TRotateWrite<CImage32> {
    static uint32_t Apply(uint32_t d, uint32_t v) { return PaintPixelValue32(d, v, 255); }
};
template <>
struct TRotateWrite<CImage64> {
    static uint64_t Apply(uint64_t d, uint64_t v) {
        TPixel64 p = TPixel64::FromWord(d);
        BlendLayerNormal64(p, TPixel64::FromWord(v), 0xFFFF);
        return p.ToWord();
    }
};
template <>
struct TRotateWrite<CImage1> {
    static uint8_t Apply(uint8_t, uint8_t) { return 1; }
};

// Writes samples[0 .. n) at (x0 .., y), skipping zeros. A tile without a block gets one only at
// the first sample that changes its fill; each write on a block counts once on the tile, as the
// single-pixel writers count.
template <class T>
void WriteRow(Tiled<T>& dst, int x0, int y, const typename Tiled<T>::Pixel* samples, int n) {
    using Pixel = typename Tiled<T>::Pixel;
    using W = TRotateWrite<T>;
    const int row = y / kSide, ty = y & (kSide - 1);
    for (int i = 0; i < n;) {
        const int x = x0 + i;
        const int col = x / kSide;
        const int end = std::min(n, (col + 1) * kSide - x0);
        const int index = col + row * dst.columns;
        T* tile = dst.tiles[index];
        int k = i;
        if (!tile) {
            const Pixel fill = dst.fills[index];
            while (k < end && (samples[k] == 0 || W::Apply(fill, samples[k]) == fill)) ++k;
            if (k < end) tile = dst.GetTileNoCheck(col, row);
            if (!tile) {  // nothing changes the fill, or the block could not be had
                i = end;
                continue;
            }
        }
        uint64_t writes = 0;
        if constexpr (Tiled<T>::kBitsPerPixel == 1) {
            uint8_t* bits = tile->pixels + ty * (kSide / 8);
            for (; k < end; ++k) {
                if (samples[k] == 0) continue;
                const int tx = (x0 + k) & (kSide - 1);
                bits[tx >> 3] = uint8_t(bits[tx >> 3] | (1u << (tx & 7)));
                ++writes;
            }
        } else {
            Pixel* pixels = reinterpret_cast<Pixel*>(tile->pixels) + ty * kSide;
            for (; k < end; ++k) {
                const Pixel v = samples[k];
                if (v == 0) continue;
                Pixel& d = pixels[(x0 + k) & (kSide - 1)];
                d = W::Apply(d, v);
                ++writes;
            }
        }
        if (!dst.noCount && writes)
            __atomic_fetch_add(&dst.records[index].changeCounter, writes, __ATOMIC_RELAXED);
        i = end;
    }
}

// One destination row of samples from (sx, sy) stepping (dx, dy).
template <class T, int Mode>
void SampleRow(const Tiled<T>& src, int64_t sx, int64_t sy, int64_t dx, int64_t dy, int n,
               typename Tiled<T>::Pixel* out) {
    using Pixel = typename Tiled<T>::Pixel;
    if constexpr (Mode == kRotateBilinear) {
        src.SampleBilinearRow(sx, sy, dx, dy, n, out);
    } else {
        // Unsigned steps: the sums stay far from the 64-bit limits, and wrap if they did not.
        uint64_t ux = static_cast<uint64_t>(sx), uy = static_cast<uint64_t>(sy);
        for (int i = 0; i < n;
             ++i, ux += static_cast<uint64_t>(dx), uy += static_cast<uint64_t>(dy)) {
            Pixel v = 0;
            if constexpr (Mode == kRotateNearest)
                src.SampleNearest(static_cast<int64_t>(ux), static_cast<int64_t>(uy), v);
            else
                src.SampleBicubic(static_cast<int64_t>(ux), static_cast<int64_t>(uy), v, false);
            out[i] = v;
        }
    }
}

template <class T, int Mode>
void DrawRows(Tiled<T>& dst, const Tiled<T>& src, const TRect& r, double c, double s, double k,
              double ax, double ay, double centreX, double centreY, double offsetX, double offsetY,
              int64_t stepX, int64_t stepY, TProgressFunc progress) {
    const double ox = c * offsetX - s * offsetY, oy = s * offsetX + c * offsetY;
    std::vector<typename Tiled<T>::Pixel> samples(static_cast<size_t>(r.w));
    const double dx = static_cast<double>(r.x - dst.width / 2) * ax;
    for (int y = r.y; y < r.y + r.h; ++y) {
        const double dy = static_cast<double>(y - dst.height / 2) * ay;
        const int64_t sx =
            ToFixed(65536.0 * ((c * dx - s * dy) * k + centreX + 0.5 + ox), kPositionLimit);
        const int64_t sy =
            ToFixed(65536.0 * ((s * dx + c * dy) * k + centreY + 0.5 + oy), kPositionLimit);
        SampleRow<T, Mode>(src, sx, sy, stepX, stepY, r.w, samples.data());
        WriteRow<T>(dst, r.x, y, samples.data(), r.w);
        ReportProgress(progress, y - r.y, r.h);
    }
}

}  // namespace

template <class T>
bool RotateScaleTile(Tiled<T>& destination, const Tiled<T>& source, double angle, double scale,
                     int sampling, const double* aspect, int x, int y, int width, int height,
                     double centreX, double centreY, double offsetX, double offsetY,
                     TProgressFunc progress) {
    if (&destination == &source || !destination.tiles) return false;
    const double ax = aspect ? aspect[0] : 1.0, ay = aspect ? aspect[1] : 1.0;
    const double k = 1.0 / scale;
    // A zero scale would divide by zero; NaN or infinite settings would reach the fixed-point
    // conversions, whose result would be undefined.
    if (scale == 0.0 || !std::isfinite(k) || !std::isfinite(scale) || !std::isfinite(angle) ||
        !std::isfinite(ax) || !std::isfinite(ay) || !std::isfinite(centreX) ||
        !std::isfinite(centreY) || !std::isfinite(offsetX) || !std::isfinite(offsetY))
        return false;
    if (sampling < kRotateNearest || sampling > kRotateBicubic) return false;

    // The rectangle normalised and clipped in 64 bits, so extreme corners cannot overflow.
    int64_t rx = x, ry = y, rw = width, rh = height;
    if (rw < 0) rx += rw, rw = -rw;
    if (rh < 0) ry += rh, rh = -rh;
    const int64_t x0 = std::max<int64_t>(rx, 0), y0 = std::max<int64_t>(ry, 0);
    const int64_t x1 = std::min<int64_t>(rx + rw, destination.width);
    const int64_t y1 = std::min<int64_t>(ry + rh, destination.height);
    if (x1 <= x0 || y1 <= y0) return false;
    const TRect r(static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0),
                  static_cast<int>(y1 - y0));

    const double c = std::cos(angle), s = std::sin(angle);
    const double fx = 65536.0 * c * k * ax, fy = 65536.0 * s * k * ax;
    if (!(std::fabs(fx) <= kStepLimit) || !(std::fabs(fy) <= kStepLimit)) return false;
    const int64_t stepX = static_cast<int64_t>(fx), stepY = static_cast<int64_t>(fy);
    if constexpr (Tiled<T>::kBitsPerPixel == 1) {
        DrawRows<T, kRotateNearest>(destination, source, r, c, s, k, ax, ay, centreX, centreY,
                                    offsetX, offsetY, stepX, stepY, progress);
    } else {
        switch (sampling) {
            case kRotateNearest:
                DrawRows<T, kRotateNearest>(destination, source, r, c, s, k, ax, ay, centreX,
                                            centreY, offsetX, offsetY, stepX, stepY, progress);
                break;
            case kRotateBilinear:
                DrawRows<T, kRotateBilinear>(destination, source, r, c, s, k, ax, ay, centreX,
                                             centreY, offsetX, offsetY, stepX, stepY, progress);
                break;
            default:
                DrawRows<T, kRotateBicubic>(destination, source, r, c, s, k, ax, ay, centreX,
                                            centreY, offsetX, offsetY, stepX, stepY, progress);
                break;
        }
    }
    return true;
}

#define NEET_ROTATE_SCALE(T, Name)                                                                \
    template bool RotateScaleTile(Tiled<T>&, const Tiled<T>&, double, double, int, const double*, \
                                  int, int, int, int, double, double, double, double,             \
                                  TProgressFunc);                                                 \
    bool Name(Tiled<T>& destination, const Tiled<T>& source, double angle, double scale,          \
              int sampling, const double* aspect, int x, int y, int width, int height,            \
              double centreX, double centreY, double offsetX, double offsetY,                     \
              TProgressFunc progress) {                                                           \
        return RotateScaleTile(destination, source, angle, scale, sampling, aspect, x, y, width,  \
                               height, centreX, centreY, offsetX, offsetY, progress);             \
    }

NEET_ROTATE_SCALE(CImage1, RotateScaleTile1)
NEET_ROTATE_SCALE(CImage8, RotateScaleTile8)
NEET_ROTATE_SCALE(CImage16, RotateScaleTile16)
NEET_ROTATE_SCALE(CImage32, RotateScaleTile32)
NEET_ROTATE_SCALE(CImage64, RotateScaleTile64)

#undef NEET_ROTATE_SCALE

}  // namespace neet
