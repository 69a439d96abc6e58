// Aliased lines into 32-bit tiled images: clip along the major axis, then one pixel per step.
#include "image/tiles/tile_line.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "base/geometry/rect.h"
#include "image/plain/blit.h"
#include "image/plain/image.h"
#include "image/tiles/tile_image.h"

namespace neet {
namespace {

// Minor coordinates are held within this distance of the image: far beyond any real line, and
// it keeps ends like 1e300 from overflowing the integer conversions.
constexpr double kFar = 1073741824.0;  // 2^30

bool AllFinite(double x0, double y0, double x1, double y1) {
    return std::isfinite(x0) && std::isfinite(y0) && std::isfinite(x1) && std::isfinite(y1);
}

}  // namespace

bool DrawLine(CImageTile<CImage32, 128>& image, double x0, double y0, double x1, double y1,
              uint32_t colour, int opacity) {
    if (opacity <= 0 || image.width <= 0 || image.height <= 0) return false;
    if (!AllFinite(x0, y0, x1, y1)) return false;
    bool swapped = false, xMajor = true;
    if (!ClipLine(x0, y0, x1, y1, TRect(0, 0, image.width, image.height), swapped, xMajor))
        return false;
    // Differences of ends near the range of doubles can overflow inside the clip.
    if (!AllFinite(x0, y0, x1, y1)) return false;
    const int o = std::min(opacity, 255);
    // After the clip both major ends lie within the image's side, so they convert safely.
    const double a0 = xMajor ? x0 : y0;
    const double a1 = xMajor ? x1 : y1;
    const double b0 = std::clamp(xMajor ? y0 : x0, -kFar, kFar);
    const double b1 = std::clamp(xMajor ? y1 : x1, -kFar, kFar);
    // At most 1 in size since the major axis is the longer; held there so that ends that lost
    // precision in the clip cannot walk the minor coordinate out of range.
    const double slope = a1 != a0 ? std::clamp((b1 - b0) / (a1 - a0), -1.0, 1.0) : 0.0;
    int a = static_cast<int>(a0 + 0.5);
    const int n = static_cast<int>(a1) - static_cast<int>(a0) + 1;
    double b = b0;
    if (xMajor) {
        for (int k = 0; k < n; ++k, ++a, b += slope)
            image.PaintPixel(a, static_cast<int>(b + 0.5), colour, o);
    } else {
        for (int k = 0; k < n; ++k, ++a, b += slope)
            image.PaintPixel(static_cast<int>(b + 0.5), a, colour, o);
    }
    return true;
}

bool DrawLine2px(CImageTile<CImage32, 128>& image, double x0, double y0, double x1, double y1,
                 uint32_t colour, int opacity) {
    const bool wide = std::fabs(x0 - x1) > std::fabs(y0 - y1);
    const double dx = wide ? 0.0 : 1.0;
    const double dy = wide ? 1.0 : 0.0;
    const bool first = DrawLine(image, x0, y0, x1, y1, colour, opacity);
    const bool second = DrawLine(image, x0 + dx, y0 + dy, x1 + dx, y1 + dy, colour, opacity);
    return first || second;
}

}  // namespace neet
