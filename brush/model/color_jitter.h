// Fixed colour offsets and random colour jitter of brush strokes in HCL or HSL, acting on 64-bit
// colours (four 16-bit channels, alpha in the top bits), and the luminance helpers of erasers.
#pragma once

#include <cstdint>

// Brushes mix four 32-bit pixels with CubicInterpolate32, which lives with the cubic samplers.
#include "image/plain/pixel_access.h"

namespace neet {

// Colour spaces of offsets and jitter ("uCS").
enum : int32_t { kColorSpaceHcl = 0, kColorSpaceHsl = 1 };

struct TColorOffset {
    int32_t cs = 0;     // "uCS"
    int32_t hue = 0;    // "uHue", degrees
    int32_t light = 0;  // "uLight", percent -100..100
    int32_t sat = 0;    // "uSat", percent -100..100

    bool IsZero() const;
    void Apply(uint64_t& colour) const;
};

struct TColorJitter {
    int32_t cs = 0;     // "uCS"
    int32_t hue = 0;    // "uHue", percent of a full turn
    int32_t light = 0;  // "uLight", window in percent
    int32_t sat = 0;    // "uSat", window in percent
    int32_t alpha = 0;  // "uAlpha", window in percent

    bool IsZero() const;
    // r1, r2, r3 are random numbers in 0..1. A colour space other than HCL or HSL changes nothing.
    void Apply(uint64_t& colour, double r1, double r2, double r3) const;
    void ApplyHcl(uint64_t& colour, double r1, double r2, double r3) const;
    void ApplyHsl(uint64_t& colour, double r1, double r2, double r3) const;
    // Jitters a 16-bit alpha (0..65535) with the random number r in 0..1.
    void ApplyAlpha(int32_t& alpha16, double r) const;
};

// Moves v (0..1) toward 1 for p > 0 and toward 0 for p < 0 by p percent of the way.
double ShiftTowardBound(double v, double percent);
// A value drawn with r (0..1) from a window of `percent` width around v, moved (not cut) at the
// bounds of 0..1; the result always lies in 0..1.
double DrawFromWindow(double v, double percent, double r);

// Erase strength of an eraser colour: 0xFFFF for black, else (255 - mean) * 256.
int32_t EraseMaskValue16(uint32_t colour);
bool IsDarkColor(uint32_t colour);
int32_t InverseLuminance(uint32_t colour);

}  // namespace neet
