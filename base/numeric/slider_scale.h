// Piecewise-linear maps between a slider's position and the value it sets, so one slider can
// cover a wide range with more resolution where it matters (blur radius 0.5 to 500, say).
#pragma once

#include <vector>

namespace neet {

class CSliderScale {
public:
    CSliderScale() = default;

    // Owners add their breakpoints once, in ascending position order.
    void Add(double position, double value);
    void Clear();

    // The value shown at pos on a slider whose range is scale; pos itself with no breakpoints.
    // Positions outside the table give its end values; a zero scale or a NaN position gives the
    // first value.
    double PosToValue(double pos, double scale) const;
    // The slider position (0..scale) that shows value; needs ascending values. A NaN value gives
    // the first position.
    double ValueToPos(double value, double scale) const;

    const std::vector<double>& Positions() const { return positions_; }
    const std::vector<double>& Values() const { return values_; }

private:
    std::vector<double> positions_;
    std::vector<double> values_;
};

}  // namespace neet
