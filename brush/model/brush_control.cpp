#include "brush/model/brush_control.h"

#include <cstddef>

namespace neet {

namespace {

constexpr double kTableTop = CBrushControl::kTableSize - 1;

// One input's factor; written so that NaN fails the range test and leaves the factor at 1.
double InputFactor(double value, const CEditCurve& curve, const std::vector<double>& table) {
    if (!(value >= 0.0 && value <= 1.0)) return 1.0;
    if (curve.IsIdentity()) return value;
    const size_t index = static_cast<size_t>(value * kTableTop);
    // A table not built by BuildTables may be short; it is ignored rather than read past.
    if (index >= table.size()) return 1.0;
    return table[index] / kTableTop;
}

}  // namespace

double CBrushControl::Evaluate(double pressure, double speed) const {
    double result = 1.0;
    if (inputs[kControlPressure] != 0) {
        const std::vector<double>& table = tables[kControlPressure];
        // Without a table the raw pressure stands for the whole control.
        if (table.empty()) return pressure >= 0.0 && pressure <= 1.0 ? pressure : 1.0;
        result *= InputFactor(pressure, curves[kControlPressure], table);
    }
    if (inputs[kControlSpeed] != 0 && !tables[kControlSpeed].empty())
        result *= InputFactor(speed, curves[kControlSpeed], tables[kControlSpeed]);
    // Altitude and azimuth are kept with the brush but do not shape the factor.
    return result;
}

void CBrushControl::BuildTables() {
    for (int i = 0; i < kControlInputCount; ++i)
        if (inputs[i] != 0) curves[i].BuildTable16(tables[i]);
}

void CBrushControl::ReleaseTables() {
    for (std::vector<double>& table : tables) table.clear();
}

}  // namespace neet
