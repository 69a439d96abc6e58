// The limits every round dab of brush/raster/ checks before it touches an image. Internal to the
// folder.
#pragma once

#include <cmath>

#include "image/raster/dab.h"
#include "image/raster/falloff.h"

namespace neet {

// A positive radius and a centre the renderers' fixed-point geometry holds, a sub-sample grid of
// 1..256 with strides of at least 1, and a soft edge only where its table can be built.
template <class Style>
bool RoundDabFits(const Style& dab, const TCircle& c) {
    if (!(c.r > 0) || c.r > kMaxDabRadius) return false;  // also NaN
    if (!(std::fabs(c.x) <= kMaxDabCoordinate) || !(std::fabs(c.y) <= kMaxDabCoordinate))
        return false;
    if (dab.supersample < 1 || dab.supersample > 256 || dab.stepX < 1 || dab.stepY < 1)
        return false;
    return !(dab.falloff && c.r > kMaxFalloffRadius);
}

}  // namespace neet
