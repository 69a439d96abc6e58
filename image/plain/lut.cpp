// Building the look-up tables of the colour filters.
#include "image/plain/lut.h"

#include <algorithm>
#include <cmath>

namespace neet {

namespace {

// Both slopes meet at 1 for contrast 0: -50 gives 0.5 and 50 gives 2.5, while the ends give 0
// (every entry the middle) and 4.
double ContrastFactor(int contrast) {
    if (contrast < -100) contrast = -100;
    if (contrast > 100) contrast = 100;
    if (contrast == 0) return 1.0;
    if (contrast < 0) return (contrast + 100) / 100.0;
    return contrast / 100.0 * 3.0 + 1.0;
}

// One family for both depths: middle is half the range, step the brightness unit.
template <typename T>
void MakeBrightnessContrastTable(int brightness, int contrast, T* table, int count, double middle,
                                 double unit) {
    const double k = ContrastFactor(contrast);
    const double top = count - 1;
    const double lift = brightness * unit;
    for (int i = 0; i < count; ++i) {
        // Truncated toward zero before the brightness is added.
        double v = lift + static_cast<double>(static_cast<long long>((i - middle) * k + middle));
        // With brightness 10 and contrast 50 in the 8-bit table, entry 100 becomes 58 + 10 = 68,
        // while entry 200 reaches 308 + 10 and is held to 255 before the cast.
        if (v < 0.0) v = 0.0;
        if (v > top) v = top;
        table[i] = static_cast<T>(v);
    }
}

}  // namespace

void MakeBrightnessContrastTable8(int brightness, int contrast, uint8_t table[256]) {
    MakeBrightnessContrastTable(brightness, contrast, table, 256, 128.0, 1.0);
}

void MakeBrightnessContrastTable16(int brightness, int contrast, uint16_t table[65536]) {
    MakeBrightnessContrastTable(brightness, contrast, table, 65536, 32768.0, 256.0);
}

namespace {

bool IsFraction(double v) {
    return v >= 0.0 && v <= 1.0;  // false for NaN too
}

// The record must have passed IsValidLevelParam: equal inputs would make range 0, and a gamma of 0
// would divide by zero.
template <typename T>
void MakeLevelTable(const TLevelParam& p, T* table, int count) {
    const double top = count - 1;
    const double range = p.inputHigh - p.inputLow;
    const double outRange = p.outputHigh - p.outputLow;
    const double power = 1.0 / p.gamma;
    for (int i = 0; i < count; ++i) {
        double x = i / top;
        if (x < p.inputLow) x = p.inputLow;
        if (x > p.inputHigh) x = p.inputHigh;
        // x was held to the input range, so the base stays within 0..1 and is never negative. With
        // gamma 2 and the other fields neutral, entry 64 gives sqrt(0.251) = 0.501, stored as 127.
        const double y = std::pow((x - p.inputLow) / range, power);
        double v = (y * outRange + p.outputLow) * top;
        if (v < 0.0) v = 0.0;
        if (v > top) v = top;
        table[i] = static_cast<T>(v);
    }
}

// Needs n of at least 2, since out divides by n - 1.
template <typename T>
void MakePosterizeTable(int n, T* table, int count) {
    const double top = count - 1;
    const double step = top / n;
    const double out = top / (n - 1);
    for (int i = 0; i < count; ++i) {
        // With n = 4 in the 8-bit table, step is 63.75 and out is 85, so entry 100 falls in band 1
        // and gives 85. Entry 255 lands in band 4, one past the last, and the min brings its 340
        // back to 255.
        const double v = std::min(top, out * std::trunc(i / step));
        table[i] = static_cast<T>(v);
    }
}

template <typename T>
bool CurveToTable(const double* curve, size_t count, T* table, int size, int stride,
                  double divisor) {
    if (!curve || count < 65536) return false;
    // The whole curve is searched before the first write, so a refusal leaves the table untouched.
    // A NaN would pass both clamps below and reach the integer cast, while infinities are caught
    // by them.
    for (size_t i = 0; i < 65536; ++i)
        if (std::isnan(curve[i])) return false;
    const double top = size - 1;
    for (int i = 0; i < size; ++i) {
        double v = std::trunc(curve[size_t(i) * size_t(stride)] / divisor);
        if (v < 0.0) v = 0.0;
        if (v > top) v = top;
        table[i] = static_cast<T>(v);
    }
    return true;
}

}  // namespace

// The output ends may come in either order: low 1 and high 0 give a falling table.
bool IsValidLevelParam(const TLevelParam& p) {
    return IsFraction(p.inputLow) && IsFraction(p.inputHigh) && IsFraction(p.outputLow) &&
           IsFraction(p.outputHigh) && std::isfinite(p.inputMiddle) && p.inputHigh > p.inputLow &&
           p.gamma > 0.0 && std::isfinite(p.gamma);
}

bool MakeLevelTable8(const TLevelParam& p, uint8_t table[256]) {
    if (!IsValidLevelParam(p)) return false;
    MakeLevelTable(p, table, 256);
    return true;
}

bool MakeLevelTable16(const TLevelParam& p, uint16_t table[65536]) {
    if (!IsValidLevelParam(p)) return false;
    MakeLevelTable(p, table, 65536);
    return true;
}

bool MakePosterizeTable8(int n, uint8_t table[256]) {
    if (n < 2) return false;
    MakePosterizeTable(n, table, 256);
    return true;
}

bool MakePosterizeTable16(int n, uint16_t table[65536]) {
    if (n < 2) return false;
    MakePosterizeTable(n, table, 65536);
    return true;
}

void MakeInvertTable8(uint8_t table[256]) {
    for (int i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(255 - i);
}

void MakeInvertTable16(uint16_t table[65536]) {
    for (int i = 0; i < 65536; ++i) table[i] = static_cast<uint16_t>(65535 - i);
}

bool CurveToTable8(const double* curve, size_t count, uint8_t table[256]) {
    return CurveToTable(curve, count, table, 256, 256, 256.0);
}

bool CurveToTable16(const double* curve, size_t count, uint16_t table[65536]) {
    return CurveToTable(curve, count, table, 65536, 1, 1.0);
}

}  // namespace neet
