#include "base/numeric/correction_scale.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace neet {

namespace {

constexpr int64_t kFineEnd = 40;  // last value listed one by one
constexpr int64_t kStep = 10;

// Indices and values arrive from settings files: held to the int range instead of overflowing.
int Saturate(int64_t v) {
    return static_cast<int>(std::clamp<int64_t>(v, INT_MIN, INT_MAX));
}

}  // namespace

int CorrectionIndexToValue(int index) {
    const int64_t i = index;
    return Saturate(i <= kFineEnd ? i : (i - (kFineEnd - 4)) * kStep);
}

int CorrectionValueToIndex(int value) {
    const int64_t v = value;
    return Saturate(v <= kFineEnd ? v : (v - kFineEnd) / kStep + kFineEnd);
}

int StabilizerIndexToValue(int index) {
    const int64_t i = index;
    return Saturate(i <= kFineEnd + 1 ? i - 1 : (i - (kFineEnd - 3)) * kStep);
}

int StabilizerValueToIndex(int value) {
    const int64_t v = value;
    return Saturate(v <= kFineEnd ? v + 1 : (v - kFineEnd) / kStep + kFineEnd + 1);
}

}  // namespace neet
