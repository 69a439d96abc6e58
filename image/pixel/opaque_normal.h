// The normal blend of one colour over opaque pixels, worked out once for a whole line of them:
// two channels a word, for the view's grid lines and solid runs.
#pragma once

#include <cstdint>

#include "image/pixel/blend.h"

namespace neet {

// BlendNormal32 of one colour at one weight over opaque pixels, worked out once for many: each
// word holds two channels in 16-bit fields (blue and red, green and alpha), whose mixes stay
// below 65536, so a multiply and the Div255 steps serve both at once. The alpha field mixes 255
// with 255 and stays 255, as BlendNormal32 leaves an opaque pixel's alpha.
struct TOpaqueNormal32 {
    uint32_t keep = 255;      // 255 - the colour's weight
    uint32_t blueRed = 0;     // the colour's weighted blue and red fields, each + 1 for Div255
    uint32_t greenAlpha = 0;  // the same for green and for an alpha of 255

    TOpaqueNormal32() = default;
    TOpaqueNormal32(const TPixel32& s, uint8_t w) {
        const uint32_t a = uint32_t(Div255(int32_t(w) * s.a));
        keep = 255 - a;
        blueRed = (s.b * a + 1) | (s.r * a + 1) << 16;
        greenAlpha = (s.g * a + 1) | (255 * a + 1) << 16;
    }
    // The blend over d, whose alpha must be 255.
    uint32_t Over(uint32_t d) const {
        uint32_t br = (d & 0x00FF00FFu) * keep + blueRed;
        uint32_t ga = (d >> 8 & 0x00FF00FFu) * keep + greenAlpha;
        br = (br + (br >> 8 & 0x00FF00FFu)) >> 8 & 0x00FF00FFu;
        ga = (ga + (ga >> 8 & 0x00FF00FFu)) & 0xFF00FF00u;
        return br | ga;
    }
};

}  // namespace neet
