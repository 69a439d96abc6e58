// Colour models of the blend modes and filters: hue/chroma/luma (HCY) conversions, the kernels
// of the hue, saturation, color and luminosity modes, integer HSV and the HLS hue sector.
#pragma once

#include <cmath>
#include <cstdint>

#include "image/pixel/blend.h"

namespace neet {

// Luma weights of R, G and B; the complements are kept as constants of their own so that the
// gamut correction reproduces the same float results.
constexpr float kLumaR = 0.3f;
constexpr float kLumaG = 0.59f;
constexpr float kLumaB = 0.11f;
constexpr float kLumaNotR = 0.7f;
constexpr float kLumaNotG = 0.41f;

// R, G, B in 0..1 to hue (degrees, -1 for a grey), chroma and luma.
inline void RgbToHcy(float r, float g, float b, float& hue, float& chroma, float& luma) {
    if (r == 1.0f && g == 1.0f && b == 1.0f) {
        luma = 1.0f;
        chroma = 0.0f;
        hue = -1.0f;
        return;
    }
    if (r == 0.0f && g == 0.0f && b == 0.0f) {
        luma = 0.0f;
        chroma = 0.0f;
        hue = -1.0f;
        return;
    }
    luma = kLumaR * r + kLumaG * g + kLumaB * b;
    const float mx = r > g ? (r > b ? r : b) : (g > b ? g : b);
    const float mn = r < g ? (r < b ? r : b) : (g < b ? g : b);
    if (mx == mn) {
        chroma = 0.0f;
        hue = -1.0f;
        return;
    }
    const float cr = mx - mn;
    chroma = cr;
    float h;
    if (r == mx) {
        h = (g - b) * 60.0f / cr;
    } else if (g == mx) {
        h = (b - r) * 60.0f / cr + 120.0f;
    } else {
        h = (r - g) * 60.0f / cr + 240.0f;
    }
    if (h < 0.0f) h += 360.0f;
    hue = h;
}

inline void Pixel32ToHcy(const TPixel32& p, float& hue, float& chroma, float& luma) {
    RgbToHcy(p.r / 255.0f, p.g / 255.0f, p.b / 255.0f, hue, chroma, luma);
}

inline void Pixel64ToHcy(const TPixel64& p, float& hue, float& chroma, float& luma) {
    RgbToHcy(p.r / 65535.0f, p.g / 65535.0f, p.b / 65535.0f, hue, chroma, luma);
}

namespace blend_detail {

inline uint32_t ScaleUnit(float v, uint32_t full) {
    const float x = float(full) * v;
    // Float error may put a value a hair outside 0..1; never let it wrap.
    if (!(x > 0.0f)) return 0;
    if (x >= float(full)) return full;
    return uint32_t(x);
}

}  // namespace blend_detail

// Hue, chroma, luma back to R, G, B scaled to full (255 or 65535). Colours outside the gamut
// keep hue and luma and lose chroma.
inline void HcyToRgb(float hue, float chroma, float luma, uint32_t& r, uint32_t& g, uint32_t& b,
                     uint32_t full) {
    if (chroma == 0.0f || hue == -1.0f) {
        r = g = b = blend_detail::ScaleUnit(luma, full);
        return;
    }
    const float hs = hue / 60.0f;
    // Sectors 0..5 only; anything else (NaN and huge values included) is black.
    if (!(hs > -1.0f && hs < 6.0f)) {
        r = g = b = 0;
        return;
    }
    const int k = int(hs);
    const float x = 1.0f - std::fabs(hs - float(2 * (k / 2)) - 1.0f);
    float wmax, wmid;
    switch (k) {
        case 0:
            wmax = kLumaR, wmid = kLumaG;
            break;
        case 1:
            wmax = kLumaG, wmid = kLumaR;
            break;
        case 2:
            wmax = kLumaG, wmid = kLumaB;
            break;
        case 3:
            wmax = kLumaB, wmid = kLumaG;
            break;
        case 4:
            wmax = kLumaB, wmid = kLumaR;
            break;
        case 5:
            wmax = kLumaR, wmid = kLumaB;
            break;
        default:
            r = g = b = 0;
            return;
    }
    float hi, mid, lo;
    const float m = luma - (wmax * chroma + wmid * x * chroma);
    if (m < 0.0f) {
        const float c = chroma + m / (wmax + wmid * x);
        hi = c;
        mid = x * c;
        lo = 0.0f;
    } else {
        hi = m + chroma;
        mid = x * chroma + m;
        lo = m;
        if (hi > 1.0f) {
            float den;
            switch (k) {
                case 0:
                    den = kLumaNotR - kLumaG * x;
                    break;
                case 1:
                    den = 1.0f - kLumaR * x - kLumaG;
                    break;
                case 2:
                    den = kLumaNotG - kLumaB * x;
                    break;
                case 3:
                    den = 1.0f - kLumaG * x - kLumaB;
                    break;
                case 4:
                    den = 1.0f - kLumaR * x - kLumaB;
                    break;
                default:
                    den = kLumaNotR - kLumaB * x;
                    break;
            }
            const float c = (1.0f - luma) / den;
            lo = luma - (wmax * c + wmid * x * c);
            mid = x * c + lo;
            hi = lo + c;
        }
    }
    const uint32_t vh = blend_detail::ScaleUnit(hi, full);
    const uint32_t vm = blend_detail::ScaleUnit(mid, full);
    const uint32_t vl = blend_detail::ScaleUnit(lo, full);
    switch (k) {
        case 0:
            r = vh, g = vm, b = vl;
            break;
        case 1:
            g = vh, r = vm, b = vl;
            break;
        case 2:
            g = vh, b = vm, r = vl;
            break;
        case 3:
            b = vh, g = vm, r = vl;
            break;
        case 4:
            b = vh, r = vm, g = vl;
            break;
        default:
            r = vh, b = vm, g = vl;
            break;
    }
}

// Writes R, G and B of p; the alpha is left alone.
inline void HcyToPixel64(float hue, float chroma, float luma, TPixel64& p) {
    uint32_t r, g, b;
    HcyToRgb(hue, chroma, luma, r, g, b, 65535);
    p.r = uint16_t(r);
    p.g = uint16_t(g);
    p.b = uint16_t(b);
}

// Integer HSV: hue in tenths of a degree, saturation in thousandths, value 0..255.
bool RgbToHsvInt(uint32_t colour, int& hue, int& saturation, int& value);
// Writes B, G and R of p from integer HSV; the alpha byte keeps its value.
bool HsvIntToRgb(int hue, int saturation, int value, TPixel32& p);
// HLS helper: the channel value of hue h (degrees) between m1 and m2.
double HlsValue(float m1, float m2, float h);

namespace blend_detail {

inline void PixelToHcy(const TPixel32& p, float& h, float& c, float& y) {
    Pixel32ToHcy(p, h, c, y);
}
inline void PixelToHcy(const TPixel64& p, float& h, float& c, float& y) {
    Pixel64ToHcy(p, h, c, y);
}

enum EHcyTake { kTakeHue, kTakeSaturation, kTakeColor, kTakeLuminosity };

// Non-separable modes: components are taken from source or destination in HCY space. With
// kGreyKeeps a destination without hue is left as it is.
template <EHcyTake kTake, bool kGreyKeeps>
struct TOpHcy {
    template <class P, class C>
    static inline bool Compute(const P& d, const P& s, C a, C x[3]) {
        using Tr = TBlendTraits<P>;
        float dh, dc, dy, sh, sc, sy;
        PixelToHcy(d, dh, dc, dy);
        if (kGreyKeeps && dh == -1.0f) return false;
        PixelToHcy(s, sh, sc, sy);
        float h = dh, c = dc, y = dy;
        if (kTake == kTakeHue) {
            h = sh;
        } else if (kTake == kTakeSaturation) {
            c = sc;
        } else if (kTake == kTakeColor) {
            h = sh;
            c = sc;
        } else {
            y = sy;
        }
        uint32_t r, g, b;
        HcyToRgb(h, c, y, r, g, b, uint32_t(Tr::kFull));
        x[0] = Mix<Tr>(C(b), d.b, a);
        x[1] = Mix<Tr>(C(g), d.g, a);
        x[2] = Mix<Tr>(C(r), d.r, a);
        return true;
    }
};

}  // namespace blend_detail

inline void BlendHue32(TPixel32& d, const TPixel32& s, uint8_t w) {
    blend_detail::KeepAlpha<blend_detail::TOpHcy<blend_detail::kTakeHue, true>>(d, s, w);
}
inline void BlendHue64(TPixel64& d, const TPixel64& s, uint16_t w) {
    blend_detail::KeepAlpha<blend_detail::TOpHcy<blend_detail::kTakeHue, true>>(d, s, w);
}
// The 32-bit layer form composites grey destinations too (they get their own grey back).
inline void BlendLayerHue32(TPixel32& d, const TPixel32& s, uint8_t w) {
    blend_detail::Layer32<blend_detail::TOpHcy<blend_detail::kTakeHue, false>>(d, s, w);
}
inline void BlendLayerHue64(TPixel64& d, const TPixel64& s, uint16_t w) {
    blend_detail::Layer64<blend_detail::TOpHcy<blend_detail::kTakeHue, true>>(d, s, w);
}

#define NEET_BLEND_HCY_KERNELS(Word, Take)                                                 \
    inline void Blend##Word##32(TPixel32 & d, const TPixel32& s, uint8_t w) {              \
        blend_detail::KeepAlpha<blend_detail::TOpHcy<blend_detail::Take, false>>(d, s, w); \
    }                                                                                      \
    inline void Blend##Word##64(TPixel64 & d, const TPixel64& s, uint16_t w) {             \
        blend_detail::KeepAlpha<blend_detail::TOpHcy<blend_detail::Take, false>>(d, s, w); \
    }                                                                                      \
    inline void BlendLayer##Word##32(TPixel32 & d, const TPixel32& s, uint8_t w) {         \
        blend_detail::Layer32<blend_detail::TOpHcy<blend_detail::Take, false>>(d, s, w);   \
    }                                                                                      \
    inline void BlendLayer##Word##64(TPixel64 & d, const TPixel64& s, uint16_t w) {        \
        blend_detail::Layer64<blend_detail::TOpHcy<blend_detail::Take, false>>(d, s, w);   \
    }

NEET_BLEND_HCY_KERNELS(Saturation, kTakeSaturation)
NEET_BLEND_HCY_KERNELS(Color, kTakeColor)
NEET_BLEND_HCY_KERNELS(Luminosity, kTakeLuminosity)

#undef NEET_BLEND_HCY_KERNELS

}  // namespace neet
