// Units, angles and small numeric decisions shared by dialogs, rulers, file headers and the
// raster code: lengths at a resolution, degrees and radians, the 0-100 percentage scale against
// 0-255, a safe arctangent, rounding, positive modulo, tile alignment and bitmap row sizes.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace neet {

constexpr double kPi = 3.14159265358979323846;

// Integer part of x saturated to the int range (NaN gives 0), so absurd lengths cannot overflow.
inline int TruncToInt(double x) {
    if (!(x == x)) return 0;
    if (x <= double(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    if (x >= double(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    return int(x);
}

// Half away from zero.
inline double RoundHalfAway(double x) {
    const double t = std::trunc(x);
    const double f = x - t;
    if (x >= 0 && f >= 0.5) return t + 1;
    if (x < 0 && f <= -0.5) return t - 1;
    return t;
}

// Lengths at an integer resolution in dots per inch.
inline double CmToPixels(double cm, int dpi) {
    return dpi * cm / 2.54;
}
inline int CmToPixelsInt(double cm, int dpi) {
    return TruncToInt(CmToPixels(cm, dpi));
}
inline double MmToPixels(double mm, int dpi) {
    return dpi * mm / 25.4;
}
inline double InchesToPixels(double inches, int dpi) {
    return dpi * inches;
}
inline int InchesToPixelsInt(double inches, int dpi) {
    return TruncToInt(InchesToPixels(inches, dpi));
}
inline double PixelsToCm(double px, int dpi) {
    return dpi == 0 ? 0.0 : px * 2.54 / dpi;
}
inline double PixelsToMm(double px, int dpi) {
    return dpi == 0 ? 0.0 : px * 25.4 / dpi;
}
inline double SafeDivide(double x, double n) {
    return n == 0 ? 0.0 : x / n;
}
// Resolution field of BMP and ICO headers: 350 dpi gives 13780.
inline int DpiToDotsPerMeter(int dpi) {
    return TruncToInt(RoundHalfAway(dpi * 100.0 / 2.54));
}

// Row size of a device-independent bitmap: whole bytes rounded up to a multiple of 4. The pad
// is the number of unused bits up to the next 32-bit boundary. Non-positive widths give 0.
inline int DibRowBytes(int bitsPerRow, int* outBytes, int* outPadBits) {
    int bytes = 0;
    int pad = 0;
    if (bitsPerRow > 0) {
        const int64_t words = (int64_t(bitsPerRow) + 31) / 32;
        bytes = int(words * 4);
        pad = bitsPerRow % 32 == 0 ? 0 : 32 - bitsPerRow % 32;
    }
    if (outBytes) *outBytes = bytes;
    if (outPadBits) *outPadBits = pad;
    return bytes;
}

// Angles in radians unless named otherwise; positive angles turn from +x toward +y.
inline double RadToDeg(double r) {
    return r / (2 * kPi) * 360;
}
inline double DegToRad(double d) {
    return d / 360 * 2 * kPi;
}
// Angle of step i of n equal steps round the circle; 0 when n is 0.
inline double StepAngle(int i, int n) {
    return n == 0 ? 0.0 : i * 2 * kPi / n;
}
// atan2 with the directions along the y axis made explicit and 0 for the origin.
inline double SafeAtan2(double y, double x) {
    if (x == 0) {
        if (y > 0) return kPi / 2;
        if (y < 0) return -kPi / 2;
        return 0.0;
    }
    return std::atan2(y, x);
}

// The interface's 0-100 percentages against 0-255 values, rounded half away from zero and
// clamped (NaN gives 0).
inline int PercentToByte(double percent) {
    const double v = RoundHalfAway(percent * 255 / 100);
    return v >= 255 ? 255 : v > 0 ? int(v) : 0;
}
inline int ByteToPercent(double value) {
    const double v = RoundHalfAway(value * 100 / 255);
    return v >= 100 ? 100 : v > 0 ? int(v) : 0;
}

// Nearest multiple of 0.5 by magnitude: fractions below 0.25 round down, above 0.75 up, and
// everything between (both ends included) to .5; the sign is kept.
inline double RoundToHalf(double x) {
    const double m = std::fabs(x);
    const double n = std::trunc(m);
    const double f = m - n;
    const double r = f < 0.25 ? n : f > 0.75 ? n + 1 : n + 0.5;
    return x < 0 ? -r : r;
}

// a mod b in 0..b-1 also for negative a (-1 mod 128 is 127); 0 when b is not positive.
constexpr int PositiveMod(int a, int b) {
    if (b <= 0) return 0;
    const int m = a % b;
    return m < 0 ? m + b : m;
}

// Both offsets whole multiples of the 128-pixel tile, of either sign.
constexpr bool IsTileAligned(int a, int b) {
    return a % 128 == 0 && b % 128 == 0;
}

// Zero or a power of two.
constexpr bool HasSingleBit(uint64_t v) {
    return (v & (v - 1)) == 0;
}

}  // namespace neet
