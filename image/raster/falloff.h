// The soft radial falloff of round brush tips: the curve itself and the builder of the integer
// weight table that the dab and polygon rasterisers look up per pixel.
#pragma once

#include "image/raster/falloff_table.h"

namespace neet {

// Weight at u = distance / radius: a Gaussian-like bell that fades linearly to 0 between
// u^power = 0.9 and 1. Not clamped: negative beyond the rim.
double BrushFalloff(double u, double power);

// Largest radius a table is built for; beyond it the squared radius would not fit its field.
constexpr double kMaxFalloffRadius = 32768.0;

// Frees the old weights, then fills (max(radius, 0.25) + 5) * 4 entries of amplitude times the
// curve of kind 0 (narrow bell), 1 (wide bell) or any other (linear ramp), power clamped to
// 1..100, and resets the centre. A radius that is negative, not finite or above
// kMaxFalloffRadius, or a failed allocation, leaves the table null: consumers then paint nothing
// weighted.
void BuildFalloffTable(CFalloffTable& table, double radius, int amplitude, int kind, double power);

// Entries of the table built for a radius, 0 for one that gets no table.
int FalloffTableSize(double radius);

// Whether the tables BuildFalloffTable makes for radii a and b (of one amplitude, kind and power)
// hold the same weights: the radius enters them only through the table's length and its
// quarter-pixel steps, so the radii of a stroke whose size changes slowly share them for
// several dabs. False where either gets no table.
bool SameFalloffWeights(double a, double b);
// The fields BuildFalloffTable derives from the radius and power, the weights left as they are.
void SetFalloffTableRadius(CFalloffTable& t, double radius, double power);

// Makes dst an independent copy of src, built for radius; false (dst cleared) when src has no
// weights or the copy cannot be allocated.
bool CopyFalloffTable(CFalloffTable& dst, const CFalloffTable& src, double radius);

}  // namespace neet
