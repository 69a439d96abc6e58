// Brush-tip falloff curve and weight tables.
#include "image/raster/falloff.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "image/plain/image.h"

namespace neet {

namespace {

// The bell's divisors: kind 0 is the narrow tip, kind 1 the wider one.
constexpr double kNarrowBell = -0.1458;
constexpr double kWideBell = -0.22217778;

double Bell(double u, double power, double divisor) {
    const double up = power != 1.0 ? std::pow(u, power) : u;
    double v = std::exp(up * up / divisor);
    if (up >= 0.9) v *= (1.0 - up) * 10.0;
    return v;
}

}  // namespace

double BrushFalloff(double u, double power) {
    return Bell(u, power, kNarrowBell);
}

int FalloffTableSize(double radius) {
    if (!(radius >= 0) || radius > kMaxFalloffRadius) return 0;  // also NaN
    // Radius 10 gives 60 entries: 40 up to the rim and 20 beyond it.
    return static_cast<int>((std::max(radius, 0.25) + 5) * 4);
}

// The length is recomputed from radius, as the record stores none, so a radius larger than the one
// src was built for would read past its weights. dst must not be src, whose weights the first step
// would free.
bool CopyFalloffTable(CFalloffTable& dst, const CFalloffTable& src, double radius) {
    dst.Clear();
    const int size = FalloffTableSize(radius);
    if (!src.table || size == 0) return false;
    auto* entries = static_cast<uint64_t*>(AllocFlagged(sizeof(uint64_t) * size));
    if (!entries) return false;
    std::memcpy(entries, src.table, sizeof(uint64_t) * size);
    dst.table = entries;
    dst.centerX = src.centerX;
    dst.centerY = src.centerY;
    dst.centerXi = src.centerXi;
    dst.centerYi = src.centerYi;
    dst.radius = src.radius;
    dst.radiusInt = src.radiusInt;
    dst.radiusSq = src.radiusSq;
    dst.indexScale = src.indexScale;
    dst.power = src.power;
    return true;
}

void BuildFalloffTable(CFalloffTable& t, double radius, int amplitude, int kind, double power) {
    t.Clear();
    const int size = FalloffTableSize(radius);
    if (size == 0) return;
    const double rt = std::max(radius, 0.25);
    // Entry e falls on the rim, and the 0.25 floor keeps e at 1 or more for the division below.
    // For radius 10, e is 40 and entry 10 has u = 0.5; the narrow bell is about 0.18 there, so
    // amplitude 255 stores 45.
    const int e = static_cast<int>(rt * 4);
    const double pw = std::isnan(power) ? 1.0 : std::clamp(power, 1.0, 100.0);
    uint64_t* entries = static_cast<uint64_t*>(AllocFlagged(sizeof(uint64_t) * size));
    if (entries) {
        for (int i = 0; i < size; ++i) {
            const double u = std::sqrt(static_cast<double>(i) / e);
            double v;
            if (kind == 0)
                v = Bell(u, pw, kNarrowBell);
            else if (kind == 1)
                v = Bell(u, pw, kWideBell);
            else
                v = u;
            // Past the rim the bell is negative, which must not reach the unsigned conversion, and
            // the ramp exceeds 1.
            v = std::clamp(v, 0.0, 1.0);
            entries[i] = static_cast<uint64_t>(std::max(amplitude, 0) * v);
        }
    }
    t.table = entries;
    SetFalloffTableRadius(t, radius, power);
}

bool SameFalloffWeights(double a, double b) {
    const int size = FalloffTableSize(a);
    if (size == 0 || size != FalloffTableSize(b)) return false;
    // Radii 10.1 and 10.2 both give 40 steps and match; 10.25 gives 41.
    return static_cast<int>(std::max(a, 0.25) * 4) == static_cast<int>(std::max(b, 0.25) * 4);
}

void SetFalloffTableRadius(CFalloffTable& t, double radius, double power) {
    t.power = power;
    t.indexScale = static_cast<int32_t>(4 * radius);
    // The floor of 1 keeps radiusInt from being 0 as the divisor in table look-ups.
    t.radius = std::max(radius, 1.0);
    t.radiusInt = static_cast<int32_t>(t.radius);
    t.radiusSq = t.radiusInt * t.radiusInt;
}

}  // namespace neet
