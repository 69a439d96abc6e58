// HLS and HSV conversions of packed pixels.
#include "image/pixel/color_space.h"

#include <cmath>

#include "image/pixel/blend_color.h"

namespace neet {
namespace {

// Hue of r, g, b with maximum mx and spread d > 0; ties go to red, then green.
float HueOf(float r, float g, float b, float mx, float d) {
    float h;
    if (r == mx) {
        h = (g - b) / d;
    } else if (g == mx) {
        h = 2.0f + (b - r) / d;
    } else {
        h = 4.0f + (r - g) / d;
    }
    h *= 60.0f;
    if (h < 0.0f) h += 360.0f;
    return h;
}

void RgbToHls(float r, float g, float b, float& hue, float& lightness, float& saturation) {
    const float mx = std::fmax(r, std::fmax(g, b));
    const float mn = std::fmin(r, std::fmin(g, b));
    const float l = (mx + mn) * 0.5f;
    lightness = l;
    if (mx == mn) {
        saturation = 0.0f;
        hue = 0.0f;
        return;
    }
    const float d = mx - mn;
    saturation = l <= 0.5f ? d / (mx + mn) : d / (2.0f - mx - mn);
    hue = HueOf(r, g, b, mx, d);
}

// HLS to red, green and blue in 0..1.
void HlsToUnit(float hue, float l, float s, float& r, float& g, float& b) {
    // The undefined hue has no colour to give; it is taken as grey.
    if (s == 0.0f || hue == -1.0f) {
        r = g = b = l;
        return;
    }
    // l + s(1 - l) rather than l + s - ls: equal in exact arithmetic, and exactly 1 at full
    // lightness, where the other form can fall an ulp short and truncate white to 65534.
    const float m2 = l <= 0.5f ? l * (1.0f + s) : l + s * (1.0f - l);
    const float m1 = 2.0f * l - m2;
    r = float(HlsValue(m1, m2, hue + 120.0f));
    g = float(HlsValue(m1, m2, hue));
    b = float(HlsValue(m1, m2, hue - 120.0f));
}

template <typename Record, typename Channel, uint32_t Full>
void StoreUnit(float r, float g, float b, Record& out) {
    out.r = Channel(blend_detail::ScaleUnit(r, Full));
    out.g = Channel(blend_detail::ScaleUnit(g, Full));
    out.b = Channel(blend_detail::ScaleUnit(b, Full));
}

}  // namespace

bool Pixel32ToHLS(const TPixel32& p, float& hue, float& lightness, float& saturation) {
    RgbToHls(p.r / 255.0f, p.g / 255.0f, p.b / 255.0f, hue, lightness, saturation);
    return true;
}

bool Pixel64ToHLS(const TPixel64& p, float& hue, float& lightness, float& saturation) {
    RgbToHls(p.r / 65535.0f, p.g / 65535.0f, p.b / 65535.0f, hue, lightness, saturation);
    return true;
}

bool Pixel64ToHSV(const TPixel64& p, float& hue, float& saturation, float& value) {
    const float r = p.r / 65535.0f, g = p.g / 65535.0f, b = p.b / 65535.0f;
    const float mx = std::fmax(r, std::fmax(g, b));
    const float mn = std::fmin(r, std::fmin(g, b));
    const float d = mx - mn;
    value = mx;
    saturation = mx != 0.0f ? d / mx : 0.0f;
    hue = saturation == 0.0f ? 0.0f : HueOf(r, g, b, mx, d);
    return true;
}

bool HLSToRGB(float hue, float lightness, float saturation, TRgb8& out) {
    float r, g, b;
    HlsToUnit(hue, lightness, saturation, r, g, b);
    StoreUnit<TRgb8, uint8_t, 255>(r, g, b, out);
    return true;
}

bool HLSToRGB16(float hue, float lightness, float saturation, TRgb16& out) {
    float r, g, b;
    HlsToUnit(hue, lightness, saturation, r, g, b);
    StoreUnit<TRgb16, uint16_t, 65535>(r, g, b, out);
    return true;
}

void HsvToUnit(float hue, float saturation, float value, float& r, float& g, float& b) {
    if (saturation == 0.0f) {
        r = g = b = value;
    } else {
        if (hue == 360.0f) hue = 0.0f;
        const float x = hue / 60.0f;
        // Checked before the cast: a hue outside 0..360 (or NaN) is black, not undefined.
        const int i = x >= 0.0f && x < 6.0f ? int(std::floor(x)) : -1;
        const float f = x - float(i);
        const float p = value * (1.0f - saturation);
        const float q = value * (1.0f - saturation * f);
        const float t = value * (1.0f - saturation * (1.0f - f));
        switch (i) {
            case 0:
                r = value, g = t, b = p;
                break;
            case 1:
                r = q, g = value, b = p;
                break;
            case 2:
                r = p, g = value, b = t;
                break;
            case 3:
                r = p, g = q, b = value;
                break;
            case 4:
                r = t, g = p, b = value;
                break;
            case 5:
                r = value, g = p, b = q;
                break;
            default:
                r = g = b = 0.0f;
                break;
        }
    }
}

bool HSVToRGB16(float hue, float saturation, float value, TRgb16& out) {
    float r, g, b;
    HsvToUnit(hue, saturation, value, r, g, b);
    StoreUnit<TRgb16, uint16_t, 65535>(r, g, b, out);
    return true;
}

}  // namespace neet
