// Line steppers shared by the aliased and anti-aliased drawers, each written once over the major
// and minor axes and handed a writer for the x-major or the y-major case.
#include "image/raster/line.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "base/geometry/rect.h"
#include "image/plain/blit.h"
#include "image/plain/image.h"
#include "image/plain/pixel_access.h"
#include "image/tiles/tile_image.h"

namespace neet {
namespace {

// Minor coordinates are held within this distance of the image. Real lines never come near it
// (sides are at most 2^18); it keeps ends like 1e300 from overflowing the integer conversions.
constexpr double kFar = 1073741824.0;  // 2^30

// A line clipped to the image, in major (a) and minor (b) coordinates, a0 <= a1.
struct TClippedLine {
    double a0 = 0.0;
    double b0 = 0.0;
    double a1 = 0.0;
    double b1 = 0.0;
    bool swapped = false;
    bool xMajor = true;
};

bool AllFinite(double x0, double y0, double x1, double y1) {
    return std::isfinite(x0) && std::isfinite(y0) && std::isfinite(x1) && std::isfinite(y1);
}

bool ClipToImage(int width, int height, double x0, double y0, double x1, double y1,
                 TClippedLine& out) {
    if (width <= 0 || height <= 0 || !AllFinite(x0, y0, x1, y1)) return false;
    bool swapped = false, xMajor = true;
    if (!ClipLine(x0, y0, x1, y1, TRect(0, 0, width, height), swapped, xMajor)) return false;
    // Differences of ends near the range of doubles can overflow inside the clip.
    if (!AllFinite(x0, y0, x1, y1)) return false;
    out.swapped = swapped;
    out.xMajor = xMajor;
    out.a0 = xMajor ? x0 : y0;
    out.a1 = xMajor ? x1 : y1;
    out.b0 = std::clamp(xMajor ? y0 : x0, -kFar, kFar);
    out.b1 = std::clamp(xMajor ? y1 : x1, -kFar, kFar);
    return true;
}

// One pixel per major step: plot(major, minor). The start is trunc(a0), or trunc(a0 + 0.5) with
// kRoundStart; the count runs from trunc(a0) to trunc(a1) either way.
template <bool kRoundStart, class Plot>
void StepAliased(const TClippedLine& l, Plot plot) {
    // At most 1 for any line, since the major axis is the longer; held there so that ends that
    // lost precision in the clip cannot step the minor coordinate out of the int range.
    const double slope = l.a1 != l.a0 ? std::clamp((l.b1 - l.b0) / (l.a1 - l.a0), -1.0, 1.0) : 0.0;
    int a = kRoundStart ? static_cast<int>(l.a0 + 0.5) : static_cast<int>(l.a0);
    const int n = static_cast<int>(l.a1) - static_cast<int>(l.a0) + 1;
    double b = l.b0;
    for (int k = 0; k < n; ++k, ++a, b += slope) plot(a, static_cast<int>(b + 0.5));
}

// Two pixels per major step, split by the top byte of the minor fraction, with the opacity ramp
// from s to e: plot(major, minor, opacity), never with opacity 0 (a zero-opacity paint still
// rewrites a transparent pixel's colour bits).
template <class Plot>
void StepAntialiased(const TClippedLine& l, int s, int e, Plot plot) {
    const int a0 = static_cast<int>(l.a0), a1 = static_cast<int>(l.a1);
    const int64_t b0 = static_cast<int64_t>(l.b0), b1 = static_cast<int64_t>(l.b1);
    const int64_t steps = a1 - a0;
    const int64_t db = steps != 0 ? (b1 - b0) * 65536 / steps : 0;
    const int64_t dop = steps != 0 ? int64_t(e - s) * 65536 / steps : 0;
    int64_t b = b0 * 65536, op = int64_t(s) * 65536;
    for (int a = a0; a <= a1; ++a, b += db, op += dop) {
        const int f = static_cast<int>((b >> 8) & 0xff);
        const int o = static_cast<int>(op >> 16);
        const int minor = static_cast<int>(b >> 16);
        const int nearShare = o * (255 - f) / 255;
        const int farShare = o * f / 255;
        if (nearShare != 0) plot(a, minor, nearShare);
        if (farShare != 0) plot(a, minor + 1, farShare);
    }
}

int ClampOpacity(int v) {
    return std::clamp(v, 0, 255);
}

template <class T, class Pixel>
bool DrawLineAAT(CImageTile<T, 128>& image, double x0, double y0, int startOpacity, double x1,
                 double y1, int endOpacity, Pixel colour) {
    TClippedLine l;
    if (!ClipToImage(image.width, image.height, x0, y0, x1, y1, l)) return false;
    int s = ClampOpacity(startOpacity), e = ClampOpacity(endOpacity);
    // A line that is one point has no direction to say which end comes first: it takes the
    // middle of its ramp, so that it too is the same drawn from either end.
    if (x0 == x1 && y0 == y1) s = e = (s + e + 1) / 2;
    if (l.swapped) std::swap(s, e);
    if (l.xMajor) {
        StepAntialiased(l, s, e, [&](int a, int b, int o) { image.PaintPixel(a, b, colour, o); });
    } else {
        StepAntialiased(l, s, e, [&](int a, int b, int o) { image.PaintPixel(b, a, colour, o); });
    }
    return true;
}

}  // namespace

bool DrawLine(CImageTile<CImage1, 128>& image, double x0, double y0, double x1, double y1,
              int value, int flags) {
    TClippedLine l;
    if (!ClipToImage(image.width, image.height, x0, y0, x1, y1, l)) return false;
    // Without the write bit every step would be a no-op that may still allocate a tile.
    if (!(flags & 0x80)) return true;
    const uint8_t bit = static_cast<uint8_t>(value & 1);
    if (l.xMajor) {
        StepAliased<true>(l, [&](int a, int b) { image.SetPixelMasked(a, b, bit, flags); });
    } else {
        StepAliased<true>(l, [&](int a, int b) { image.SetPixelMasked(b, a, bit, flags); });
    }
    return true;
}

bool DrawLineAA(CImageTile<CImage32, 128>& image, double x0, double y0, int startOpacity, double x1,
                double y1, int endOpacity, uint32_t colour) {
    return DrawLineAAT(image, x0, y0, startOpacity, x1, y1, endOpacity, colour);
}

bool DrawLineAA(CImageTile<CImage8, 128>& image, double x0, double y0, int startOpacity, double x1,
                double y1, int endOpacity, uint8_t value) {
    return DrawLineAAT(image, x0, y0, startOpacity, x1, y1, endOpacity, value);
}

bool DrawLineClipped32(CImage32& image, double x0, double y0, double x1, double y1, uint32_t colour,
                       int opacity) {
    if (opacity <= 0) return false;
    const int c = ClampOpacity(opacity);
    TClippedLine l;
    if (!ClipToImage(image.width, image.height, x0, y0, x1, y1, l)) return false;
    if (l.xMajor) {
        StepAliased<false>(l, [&](int a, int b) { PaintPixel(image, a, b, colour, c); });
    } else {
        StepAliased<false>(l, [&](int a, int b) { PaintPixel(image, b, a, colour, c); });
    }
    return true;
}

bool DrawLineThick32(CImage32& image, double x0, double y0, double x1, double y1, uint32_t colour,
                     int opacity) {
    const bool wide = std::fabs(x1 - x0) > std::fabs(y1 - y0);
    const double dx = wide ? 0.0 : 1.0, dy = wide ? 1.0 : 0.0;
    const bool a = DrawLineClipped32(image, x0, y0, x1, y1, colour, opacity);
    const bool b = DrawLineClipped32(image, x0 + dx, y0 + dy, x1 + dx, y1 + dy, colour, opacity);
    return a || b;
}

bool DrawLineClippedAA32(CImage32& image, double x0, double y0, double x1, double y1,
                         uint32_t colour) {
    TClippedLine l;
    if (!ClipToImage(image.width, image.height, x0, y0, x1, y1, l)) return false;
    if (l.xMajor) {
        StepAntialiased(l, 255, 255,
                        [&](int a, int b, int o) { PaintPixel(image, a, b, colour, o); });
    } else {
        StepAntialiased(l, 255, 255,
                        [&](int a, int b, int o) { PaintPixel(image, b, a, colour, o); });
    }
    return true;
}

bool DrawLineClippedAA32(CImage32& image, const TRect& area, double x0, double y0, double x1,
                         double y1, uint32_t colour) {
    const TRect whole(0, 0, image.width, image.height);
    const TRect clip = area.IsEmpty() ? whole : TRect::Intersect(whole, area);
    if (clip.w <= 0 || clip.h <= 0) return false;
    TClippedLine l;
    if (!ClipToImage(image.width, image.height, x0, y0, x1, y1, l)) return false;
    // A line whose box misses the area has nothing to step through.
    const double aLo = std::min(l.a0, l.a1), aHi = std::max(l.a0, l.a1);
    const double bLo = std::min(l.b0, l.b1), bHi = std::max(l.b0, l.b1);
    const double majorLo = l.xMajor ? clip.x : clip.y, minorLo = l.xMajor ? clip.y : clip.x;
    const double majorHi = l.xMajor ? clip.Right() : clip.Bottom();
    const double minorHi = l.xMajor ? clip.Bottom() : clip.Right();
    // Two pixels of slack: the steps truncate, and each paints the pixel after its minor one.
    if (aHi < majorLo - 2.0 || aLo > majorHi + 2.0 || bHi < minorLo - 2.0 || bLo > minorHi + 2.0)
        return false;
    bool any = false;
    if (l.xMajor) {
        StepAntialiased(l, 255, 255, [&](int a, int b, int o) {
            if (!clip.Contains(a, b)) return;
            PaintPixel(image, a, b, colour, o);
            any = true;
        });
    } else {
        StepAntialiased(l, 255, 255, [&](int a, int b, int o) {
            if (!clip.Contains(b, a)) return;
            PaintPixel(image, b, a, colour, o);
            any = true;
        });
    }
    return any;
}

namespace {

bool DrawLineOnce(CImage32& image, double x0, double y0, double x1, double y1, uint32_t colour,
                  bool antiAlias) {
    return antiAlias ? DrawLineClippedAA32(image, x0, y0, x1, y1, colour)
                     : DrawLineClipped32(image, x0, y0, x1, y1, colour, 255);
}

}  // namespace

bool DrawRect32(CImage32& image, int x, int y, int w, int h, uint32_t colour, bool antiAlias) {
    if (w <= 0 || h <= 0) return false;
    // Far edges in doubles: x + w - 1 near the int limit must not wrap.
    const double x0 = x, y0 = y;
    const double x1 = double(x) + w - 1, y1 = double(y) + h - 1;
    bool any = DrawLineOnce(image, x0, y0, x1, y0, colour, antiAlias);
    if (h > 1) any |= DrawLineOnce(image, x0, y1, x1, y1, colour, antiAlias);
    if (h > 2) {
        any |= DrawLineOnce(image, x0, y0 + 1, x0, y1 - 1, colour, antiAlias);
        if (w > 1) any |= DrawLineOnce(image, x1, y0 + 1, x1, y1 - 1, colour, antiAlias);
    }
    return any;
}

bool DrawRect32(CImage32& image, int x, int y, int w, int h, uint32_t colour, int opacity) {
    // In doubles: a far edge near the int limit must not wrap.
    const double x0 = x, y0 = y;
    const double x1 = x0 + (w < 2 ? 1.0 : double(w) - 1), y1 = y0 + (h < 2 ? 1.0 : double(h) - 1);
    bool any = DrawLineClipped32(image, x0, y0, x1, y0, colour, opacity);
    any |= DrawLineClipped32(image, x0, y1, x1, y1, colour, opacity);
    if (y1 - y0 >= 2) {
        any |= DrawLineClipped32(image, x0, y0 + 1, x0, y1 - 1, colour, opacity);
        any |= DrawLineClipped32(image, x1, y0 + 1, x1, y1 - 1, colour, opacity);
    }
    return any;
}

bool DrawFrame32(CImage32& image, uint32_t colour, bool antiAlias) {
    return DrawRect32(image, 0, 0, image.width, image.height, colour, antiAlias);
}

bool DrawLine32(CImage32& image, double x0, double y0, double x1, double y1, uint32_t colour1,
                uint32_t colour2, bool antiAlias) {
    const bool wide = std::fabs(x1 - x0) > std::fabs(y1 - y0);
    const double dx = wide ? 0.0 : 1.0, dy = wide ? 1.0 : 0.0;
    bool any = DrawLineOnce(image, x0, y0, x1, y1, colour1, antiAlias);
    any |= DrawLineOnce(image, x0 + dx, y0 + dy, x1 + dx, y1 + dy, colour2, antiAlias);
    return any;
}

}  // namespace neet
