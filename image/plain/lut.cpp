#include "image/plain/lut.h"

namespace neet {

namespace {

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

}  // namespace neet
