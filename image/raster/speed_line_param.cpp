// Layout helpers of the speed-line parameter record.
#include "image/raster/speed_line_param.h"

#include <algorithm>
#include <cstdint>

#include "image/tiles/tile_image.h"

namespace neet {

int TSpeedLineParams::CountLines(double extent) const {
    if (!(spacing > 0.0)) return 1;
    // With the default spacing of 10 and density of 0.5, an extent of 1000 gives 1000 / 10 * 0.5 =
    // 50 lines.
    const double n = extent / spacing * density;
    if (!(n >= 1.0)) return 1;  // also NaN
    // Compared as a double before the cast, since converting a value beyond int's range is
    // undefined.
    if (n >= kMaxSpeedLines) return kMaxSpeedLines;
    return static_cast<int>(n);
}

TRect TSpeedLineParams::LayoutRegion(const TRect& requested) const {
    return mask ? mask->GetContentBounds() : requested;
}

TRect TSpeedLineParams::ClipArea() const {
    if (area.IsEmpty()) return area;
    TRect r = area;
    // Subtracted in 64 bits and then clamped, because the difference can leave int's range: x =
    // -2147483648 with originX = 1 stays at -2147483648. Width and height are kept.
    r.x = static_cast<int>(
        std::max<long long>(INT32_MIN, std::min<long long>(INT32_MAX, 1LL * area.x - originX)));
    r.y = static_cast<int>(
        std::max<long long>(INT32_MIN, std::min<long long>(INT32_MAX, 1LL * area.y - originY)));
    return r;
}

}  // namespace neet
