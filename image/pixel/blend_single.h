// Blends of single-channel values (8-bit masks, 16-bit coverage) and small averaging helpers.
// The 2x2 pixel averages are members of TPixel32 and TPixel64 (image/blend.h).
#pragma once

#include <cstdint>

#include "image/pixel/blend.h"

namespace neet {

// d = s*w + d*(255 - w), rounded.
inline void BlendValue8(uint8_t& d, uint8_t s, uint8_t w) {
    d = uint8_t(Div255(int32_t(s) * w + int32_t(d) * (255 - w)));
}

// Truncating mix; full weight stores s exactly.
inline void BlendValue16(uint16_t& d, uint16_t s, uint16_t w) {
    if (w == 0) return;
    if (w == 65535) {
        d = s;
        return;
    }
    d = uint16_t(((65535 - uint64_t(w)) * d + uint64_t(w) * s) >> 16);
}

// Mixes towards s but never lowers the value.
inline void BlendMaxValue16(uint16_t& d, uint16_t s, uint16_t w) {
    if (w == 65535) {
        if (s > d) d = s;
        return;
    }
    const uint64_t m = Div65535(uint64_t(s) * w + uint64_t(d) * (65535 - uint64_t(w)));
    if (m > d) d = uint16_t(m);
}

inline void AddValue8(uint8_t& d, uint8_t s, uint8_t w) {
    const int32_t v = d + Div255(int32_t(s) * w);
    d = uint8_t(v > 255 ? 255 : v);
}

inline void SubValue8(uint8_t& d, uint8_t s, uint8_t w) {
    const int32_t v = d - Div255(int32_t(s) * w);
    d = uint8_t(v < 0 ? 0 : v);
}

// Plain mean of the 2x2 block at p (stride in values).
inline uint8_t Average2x2Value8(const uint8_t* p, int stride) {
    return uint8_t((uint32_t(p[0]) + p[1] + p[stride] + p[stride + 1]) >> 2);
}

inline uint16_t Average2x2Value16(const uint16_t* p, int stride) {
    return uint16_t((uint32_t(p[0]) + p[1] + p[stride] + p[stride + 1]) >> 2);
}

// True when R, G and B of a 0xAARRGGBB word are all zero.
inline bool IsBlackRGB(uint32_t colour) {
    return (colour & 0x00FFFFFFu) == 0;
}

}  // namespace neet
