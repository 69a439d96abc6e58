// Colour offsets and jitter of strokes, and the brush model's small pixel helpers.
#include "brush/model/color_jitter.h"

#include <algorithm>
#include <cmath>

#include "base/numeric/pixel_value.h"
#include "image/pixel/blend.h"
#include "image/pixel/blend_color.h"
#include "image/pixel/color_space.h"

namespace neet {
namespace {

template <typename T>
T Clamp01(T v) {
    return v < T(0) ? T(0) : v > T(1) ? T(1) : v;
}

// Brings a hue into 0 <= h < 360. Every turn is removed, not just one: a hue of 360 or more
// would otherwise fall outside the sectors of the back-conversion and turn the colour black.
float WrapHue(float h) {
    if (h >= 0.0f && h < 360.0f) return h;
    h = std::fmod(h, 360.0f);
    if (h < 0.0f) h += 360.0f;
    // A tiny negative remainder plus 360 rounds to 360 itself in floats.
    return h >= 360.0f ? 0.0f : h;
}

// The window draw in the precision of its caller; see DrawFromWindow.
template <typename T>
T WindowDraw(T v, T percent, T r) {
    if (!std::isfinite(v)) return T(0);
    if (!std::isfinite(percent) || !std::isfinite(r)) return Clamp01(v);
    r = Clamp01(r);
    const T half = percent / T(100) * T(0.5);
    T lo = v - half;
    T hi = v + half;
    if (lo < T(0)) {
        hi += -lo;
        lo = T(0);
    }
    if (hi > T(1)) {
        lo -= hi - T(1);
        hi = T(1);
    }
    // Written as a blend so that r = 0 and r = 1 give the window's ends exactly. A window wider
    // than 0..1 still reaches past 0 after the moves, hence the clamp.
    return Clamp01(lo * (T(1) - r) + hi * r);
}

// A grey has no hue in HCL (-1): it stays grey whatever is done to hue and chroma.
bool HasHue(float hue) {
    return hue >= 0.0f;
}

}  // namespace

double ShiftTowardBound(double v, double percent) {
    if (!std::isfinite(v) || !std::isfinite(percent)) return v;
    const double p = std::min(100.0, std::max(-100.0, percent));
    if (p > 0.0) return v + (1.0 - v) * p / 100.0;
    if (p < 0.0) return v * (1.0 + p / 100.0);
    return v;
}

double DrawFromWindow(double v, double percent, double r) {
    return WindowDraw<double>(v, percent, r);
}

bool TColorOffset::IsZero() const {
    return cs == 0 && hue == 0 && light == 0 && sat == 0;
}

void TColorOffset::Apply(uint64_t& colour) const {
    if (hue == 0 && light == 0 && sat == 0) return;
    TPixel64 p = TPixel64::FromWord(colour);
    if (cs == kColorSpaceHcl) {
        float h, c, y;
        Pixel64ToHcy(p, h, c, y);
        if (HasHue(h)) h = WrapHue(h + float(hue));
        c = float(ShiftTowardBound(c, sat));
        y = float(ShiftTowardBound(y, light));
        HcyToPixel64(h, c, y, p);
    } else if (cs == kColorSpaceHsl) {
        float h, l, s;
        Pixel64ToHLS(p, h, l, s);
        h = WrapHue(h + float(hue));
        l = float(ShiftTowardBound(l, light));
        s = float(ShiftTowardBound(s, sat));
        TRgb16 rgb;
        HLSToRGB16(h, l, s, rgb);
        StoreRgb(rgb, p);
    } else {
        return;
    }
    colour = p.ToWord();
}

bool TColorJitter::IsZero() const {
    return cs == 0 && hue == 0 && light == 0 && sat == 0 && alpha == 0;
}

void TColorJitter::Apply(uint64_t& colour, double r1, double r2, double r3) const {
    if (cs == kColorSpaceHcl) {
        ApplyHcl(colour, r1, r2, r3);
    } else if (cs == kColorSpaceHsl) {
        ApplyHsl(colour, r1, r2, r3);
    }
}

void TColorJitter::ApplyHcl(uint64_t& colour, double r1, double r2, double r3) const {
    TPixel64 p = TPixel64::FromWord(colour);
    float h, c, y;
    if (hue != 0 && std::isfinite(r1)) {
        Pixel64ToHcy(p, h, c, y);
        // A grey is left untouched rather than sent through a round trip that may shift it.
        if (HasHue(h)) {
            h = WrapHue(h + float((r1 - 0.5) * (hue / 100.0) * 360.0));
            HcyToPixel64(h, c, y, p);
        }
    }
    if (light > 0 || sat > 0) {
        Pixel64ToHcy(p, h, c, y);
        if (light > 0) y = float(DrawFromWindow(y, light, r2));
        if (sat > 0) c = float(DrawFromWindow(c, sat, r3));
        HcyToPixel64(h, c, y, p);
    }
    colour = p.ToWord();
}

void TColorJitter::ApplyHsl(uint64_t& colour, double r1, double r2, double r3) const {
    TPixel64 p = TPixel64::FromWord(colour);
    float h, l, s;
    TRgb16 rgb;
    // Any non-zero hue jitters, a negative one included: the sign only mirrors the draw.
    if (hue != 0 && std::isfinite(r1)) {
        Pixel64ToHLS(p, h, l, s);
        h = WrapHue(h + float((r1 - 0.5) * (hue / 100.0) * 360.0));
        HLSToRGB16(h, l, s, rgb);
        StoreRgb(rgb, p);
    }
    if (light > 0 || sat > 0) {
        Pixel64ToHLS(p, h, l, s);
        if (light > 0) l = float(DrawFromWindow(l, light, r2));
        if (sat > 0) s = float(DrawFromWindow(s, sat, r3));
        HLSToRGB16(h, l, s, rgb);
        StoreRgb(rgb, p);
    }
    colour = p.ToWord();
}

void TColorJitter::ApplyAlpha(int32_t& alpha16, double r) const {
    if (alpha == 0) return;
    const float v = Clamp01(float(alpha16) / 65535.0f);
    const float a = WindowDraw<float>(v, float(alpha), float(r));
    alpha16 = int32_t(a * 65535.0f);
}

int32_t EraseMaskValue16(uint32_t colour) {
    return Widen8To16(uint8_t(255 - GetAverage32(colour)));
}

bool IsDarkColor(uint32_t colour) {
    return GetAverage32(colour) < 128;
}

int32_t InverseLuminance(uint32_t colour) {
    return 255 - GetAverage32(colour);
}

}  // namespace neet
