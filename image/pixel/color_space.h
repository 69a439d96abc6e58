// Conversions between packed pixels and the hue-based models of the hue filters and brush colour
// jitter: hue, lightness, saturation (HLS) for 8- and 16-bit channels and hue, saturation, value
// (HSV) for 16-bit channels. Single-precision arithmetic; back-conversions truncate.
#pragma once

#include <cstdint>

#include "image/pixel/blend.h"

namespace neet {

// Three channels in pixel order, so that the record can overlay the low part of a pixel and
// leave its alpha alone.
struct TRgb8 {
    uint8_t b, g, r;
};
struct TRgb16 {
    uint16_t b, g, r;
};

// Hue in degrees 0 <= h < 360 (a grey gets 0), lightness and saturation 0..1. Always true.
bool Pixel32ToHLS(const TPixel32& p, float& hue, float& lightness, float& saturation);
bool Pixel64ToHLS(const TPixel64& p, float& hue, float& lightness, float& saturation);
// Hue 0 <= h < 360 (0 for a grey), saturation and value 0..1. Always true.
bool Pixel64ToHSV(const TPixel64& p, float& hue, float& saturation, float& value);

// Back to channels, scaled by 255 or 65535 and truncated. Values outside 0..1 (and NaN) are held
// at the nearest end of the channel instead of wrapping. Always true.
bool HLSToRGB(float hue, float lightness, float saturation, TRgb8& out);
bool HLSToRGB16(float hue, float lightness, float saturation, TRgb16& out);
// A hue of exactly 360 counts as 0; any other hue outside 0..360 gives black.
bool HSVToRGB16(float hue, float saturation, float value, TRgb16& out);
// Red, green and blue in 0..1 of an HSV colour, shared by the 8- and 16-bit converters: a hue of
// exactly 360 counts as 0, a hue outside 0..360 (NaN included) gives black.
void HsvToUnit(float hue, float saturation, float value, float& r, float& g, float& b);

// Writes the three colour channels of p; its alpha is kept.
inline void StoreRgb(const TRgb16& c, TPixel64& p) {
    p.b = c.b;
    p.g = c.g;
    p.r = c.r;
}
inline void StoreRgb(const TRgb8& c, TPixel32& p) {
    p.b = c.b;
    p.g = c.g;
    p.r = c.r;
}

}  // namespace neet
