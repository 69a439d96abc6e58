// A brush control: four pen inputs (pressure, speed, altitude, azimuth) with on/off flags, editable
// response curves and their 65536-entry lookup tables, evaluated to one factor 0..1 per dab.
#pragma once

#include <cstdint>
#include <vector>

#include "base/geometry/curve.h"

namespace neet {

enum : int {
    kControlPressure = 0,
    kControlSpeed = 1,
    kControlAltitude = 2,
    kControlAzimuth = 3,
    kControlInputCount = 4
};

class CBrushControl {
public:
    static constexpr int kTableSize = 65536;

    uint8_t inputs[kControlInputCount] = {0, 0, 0, 0};
    CEditCurve curves[kControlInputCount];
    std::vector<double> tables[kControlInputCount];  // values 0..65535, empty until built

    CBrushControl() = default;

    // The factor for one dab. A non-finite or out-of-range input leaves its factor at 1; an
    // empty pressure table makes the control follow the raw pressure.
    double Evaluate(double pressure, double speed) const;

    // Builds the table of every input whose flag is set; the others are left as they are.
    void BuildTables();
    // Empties every table, keeping its storage.
    void ReleaseTables();
    bool HasInput(int input) const { return input >= 0 && input < 4 && inputs[input] != 0; }
    bool UsesPressureOrSpeed() const {
        return inputs[kControlPressure] != 0 || inputs[kControlSpeed] != 0;
    }
};

}  // namespace neet
