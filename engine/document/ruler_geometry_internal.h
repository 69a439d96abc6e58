// Moves, scales and maps of a ruler's centre, points and angle, shared by the live ruler and the
// stored ones. forEach(f) calls f on every point the ruler holds.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "base/geometry/point.h"
#include "base/numeric/math_util.h"

namespace neet {

// Centres saturate at the int range instead of wrapping.
template <class ForEach>
void OffsetRuler(int32_t& cx, int32_t& cy, int dx, int dy, ForEach forEach) {
    auto add = [](int32_t v, int d) {
        return static_cast<int32_t>(std::clamp<int64_t>(int64_t(v) + d,
                                                        std::numeric_limits<int32_t>::min(),
                                                        std::numeric_limits<int32_t>::max()));
    };
    cx = add(cx, dx);
    cy = add(cy, dy);
    forEach([&](TPoint2& p) {
        p.x += dx;
        p.y += dy;
    });
}

// Scaled centres truncate; non-finite factors change nothing.
template <class ForEach>
bool ScaleRuler(int32_t& cx, int32_t& cy, double sx, double sy, ForEach forEach) {
    if (!std::isfinite(sx) || !std::isfinite(sy)) return false;
    cx = TruncToInt(cx * sx);
    cy = TruncToInt(cy * sy);
    forEach([&](TPoint2& p) {
        p.x *= sx;
        p.y *= sy;
    });
    return true;
}

// p becomes (xx p.x + xy p.y + tx, yx p.x + yy p.y + ty); the centre is rounded to the nearest
// pixel and the angle, a direction, turns with the linear part.
template <class ForEach>
bool TransformRuler(int32_t& cx, int32_t& cy, double& angle, double xx, double xy, double yx,
                    double yy, double tx, double ty, ForEach forEach) {
    for (double v : {xx, xy, yx, yy, tx, ty})
        if (!std::isfinite(v)) return false;
    const double x0 = cx, y0 = cy;
    cx = TruncToInt(std::floor(xx * x0 + xy * y0 + tx + 0.5));
    cy = TruncToInt(std::floor(yx * x0 + yy * y0 + ty + 0.5));
    forEach([&](TPoint2& p) {
        const double px = p.x, py = p.y;
        p.x = xx * px + xy * py + tx;
        p.y = yx * px + yy * py + ty;
    });
    const double c = std::cos(angle), s = std::sin(angle);
    angle = std::atan2(yx * c + yy * s, xx * c + xy * s);
    return true;
}

}  // namespace neet
