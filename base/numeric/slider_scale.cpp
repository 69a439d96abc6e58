#include "base/numeric/slider_scale.h"

#include <cstddef>

namespace neet {

namespace {

// Linear interpolation from breakpoint i toward i + 1 of `to`, at `at` along `from`.
double Interpolate(const std::vector<double>& from, const std::vector<double>& to, double at) {
    const size_t n = from.size();
    if (!(at == at) || at < from.front()) return to.front();
    if (at >= from.back()) return to.back();
    // Largest breakpoint below the last one that `at` has reached; the end tests above make one
    // exist for ascending tables, and the fallback covers tables that are not.
    size_t i = n - 1;
    while (i > 0) {
        --i;
        if (at >= from[i]) {
            const double span = from[i + 1] - from[i];
            if (span == 0) return to[i];
            return to[i] + (at - from[i]) / span * (to[i + 1] - to[i]);
        }
    }
    return to.front();
}

}  // namespace

void CSliderScale::Add(double position, double value) {
    positions_.push_back(position);
    values_.push_back(value);
}

void CSliderScale::Clear() {
    positions_.clear();
    values_.clear();
}

double CSliderScale::PosToValue(double pos, double scale) const {
    if (positions_.empty()) return pos;
    // A slider without range has only its start.
    if (scale == 0) return values_.front();
    return Interpolate(positions_, values_, pos / scale);
}

double CSliderScale::ValueToPos(double value, double scale) const {
    if (positions_.empty()) return value;
    return scale * Interpolate(values_, positions_, value);
}

}  // namespace neet
