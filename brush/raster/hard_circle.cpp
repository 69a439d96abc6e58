// The hard round dab of 16-bit work images: whole spans through the 16-bit span fillers, with no
// coverage computed per pixel.
#include <algorithm>
#include <cmath>

#include "brush/raster/round_dab.h"
#include "image/plain/blit.h"
#include "image/raster/polygon.h"

namespace neet {

bool TRoundDab16::FillCircle(CImageTile16& target, const TCircle& c) const {
    // Only the geometry counts: the disc reads no sub-sample grid and no falloff.
    if (!(c.r > 0) || c.r > kMaxDabRadius) return false;  // also NaN
    if (!(std::fabs(c.x) <= kMaxDabCoordinate) || !(std::fabs(c.y) <= kMaxDabCoordinate))
        return false;
    TRect box = CircleBounds(c);
    if (!ClipRect(target.width, target.height, box) || box.w <= 0 || box.h <= 0) return false;
    const double r2 = c.r * c.r;
    const int lastColumn = target.width - 1;
    auto fill = maxMode ? HLineMax : HLineBlend;
    for (int y = box.y; y < box.y + box.h; ++y) {
        const double dy = double(y) - c.y;
        const double h2 = r2 - dy * dy;
        if (h2 <= 0) continue;
        const double s = std::sqrt(h2);
        // The dab limits keep both ends far inside the int range.
        const int left = static_cast<int>(c.x - s);
        const int right = static_cast<int>(c.x + s);
        if (right < 0 || left > lastColumn) continue;
        fill(target, std::max(left, 0), std::min(right, lastColumn), y, colour, opacity);
    }
    return true;
}

}  // namespace neet
