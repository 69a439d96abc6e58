// The radial falloff record of soft round brush tips as the span functions read it: a centre, an
// integer radius and a table of weights indexed by the squared distance from the centre.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace neet {

// Entry i holds the weight at the normalised distance sqrt(i / (4 * radiusInt)); a pixel at
// squared distance d2 < radiusSq reads entry (4 * d2) / radiusInt, anything farther weighs 0.
// Weights run 0..255 or 0..65535 by the amplitude the table was built for.
class CFalloffTable {
public:
    CFalloffTable() = default;
    ~CFalloffTable() { Clear(); }
    CFalloffTable(const CFalloffTable&) = delete;
    CFalloffTable& operator=(const CFalloffTable&) = delete;

    // Frees the weights and resets the geometry to a unit radius at the origin.
    void Clear() {
        std::free(table);
        table = nullptr;
        centerX = centerY = 0.0;
        centerXi = centerYi = 0;
        radius = 1.0;
        radiusInt = 1;
        radiusSq = 1;
        power = 1.0;
    }
    // False, the centre left as it was, for a coordinate that is not finite or lies beyond
    // +-kMaxCenter, where its integer part would not fit the pixel arithmetic.
    bool SetCenter(double x, double y) {
        if (!(std::fabs(x) <= kMaxCenter) || !(std::fabs(y) <= kMaxCenter)) return false;
        centerX = x;
        centerY = y;
        centerXi = static_cast<int32_t>(x);
        centerYi = static_cast<int32_t>(y);
        return true;
    }

    static constexpr double kMaxCenter = 1 << 30;

    double centerX = 0.0;
    double centerY = 0.0;
    int32_t centerXi = 0;
    int32_t centerYi = 0;
    double radius = 1.0;
    int32_t radiusInt = 1;
    int32_t radiusSq = 1;
    uint64_t* table = nullptr;  // malloc'ed, owned
    int32_t indexScale = 0;
    double power = 1.0;
};

}  // namespace neet
