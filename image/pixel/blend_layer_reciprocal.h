// The layer-normal blend of 32-bit pixels with one reciprocal in place of three divisions, for
// per-pixel loops where the divisions dominate (the rotated sprite kernels).
#pragma once

#include <cstdint>

#include "image/pixel/blend.h"

namespace neet {

// BlendLayerNormal32, bit for bit. T = P + keep, so a numerator n is at most 255 T (below
// 2^24), and (n + 0.5) / T lies at least 0.5 / T (over 7e-6) from every integer: far beyond the
// double rounding, so truncating it gives n / T exactly.
inline void BlendLayerNormal32Reciprocal(TPixel32& d, const TPixel32& s, uint8_t w) {
    const int32_t ad = d.a;
    const int32_t p = int32_t(w) * s.a;
    const int32_t t = 255 * ad + p - ad * Div255(p);
    if (t == 0) return;
    const int32_t keep = (255 - Div255(p)) * ad;
    const double inv = 1.0 / static_cast<double>(t);
    const auto ch = [inv](int32_t n) {
        return uint8_t(static_cast<int32_t>((static_cast<double>(n) + 0.5) * inv));
    };
    d = TPixel32{ch(s.b * p + d.b * keep), ch(s.g * p + d.g * keep), ch(s.r * p + d.r * keep),
                 uint8_t(Div255(t))};
}

}  // namespace neet
