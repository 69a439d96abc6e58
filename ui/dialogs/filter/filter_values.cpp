/*
 * Converts between slider positions and filter values and writes the values as label texts. The
 * two radius scales are built from breakpoints by ScaleOf, and radiusAt and radiusPosition then
 * read whichever scale they are handed.
 */
#include "ui/dialogs/filter/filter_values.h"

#include <cmath>
#include <initializer_list>

QString signedValueText(int value) {
    return value > 0 ? "+" + QString::number(value) : QString::number(value);
}

namespace {

struct TBreakpoint {
    double position;
    double value;
};

neet::CSliderScale ScaleOf(std::initializer_list<TBreakpoint> points) {
    neet::CSliderScale scale;
    for (const TBreakpoint& p : points) scale.Add(p.position, p.value);
    return scale;
}

}  // namespace

neet::CSliderScale gaussRadiusScale() {
    // Positions are fractions of the slider's travel: 80 of 200 is 0.4 and gives radius 10.
    return ScaleOf({{0, 0.5}, {0.4, 10}, {0.6, 50}, {0.85, 150}, {1, 500}});
}

neet::CSliderScale unsharpRadiusScale() {
    return ScaleOf({{0, 0.5}, {0.4, 10}, {0.6, 50}, {0.85, 100}, {1, 300}});
}

double radiusAt(const neet::CSliderScale& scale, int position) {
    return scale.PosToValue(position, kRadiusSliderMax);
}

int radiusPosition(const neet::CSliderScale& scale, double radius) {
    return int(std::trunc(scale.ValueToPos(radius, kRadiusSliderMax)));
}

QString radiusText(double radius) {
    // Rounding comes after the test, so 9.999 shows as "10.00".
    if (radius < 10) return QString::number(radius, 'f', 2);
    return QString::number(static_cast<long long>(std::trunc(radius)));
}

double noiseAmount(int strength) {
    return strength / 255.0;
}
