// The geometry of a gradient line: the per-pixel position along it, and the 16-bit table index
// that linear, radial and conic gradients with pad, repeat and reflect spreads give a pixel.
#pragma once

#include <cstdint>

#include "image/plain/gradient.h"

namespace neet {

// Derived from a request's line; plain values.
struct TGradientGeometry {
    double startX = 0.0;
    double startY = 0.0;
    double endX = 0.0;
    double endY = 0.0;
    // Linear position a * x + b * y + c: 0 at the start, 1 at the end, constant across the line.
    double a = 0.0;
    double b = 0.0;
    double c = 0.0;
    double length2 = 0.0;
    double length = 0.0;
    double inverseLength = 0.0;
    double angle = 0.0;  // radians
};

// Spreads and types of a gradient request.
enum : int32_t { kGradientLinear = 0, kGradientRadial = 1, kGradientConic = 2 };
enum : int32_t { kSpreadPad = 0, kSpreadRepeat = 1, kSpreadReflect = 2 };

// False for a zero-length line (the coordinates and the angle are written all the same).
bool MakeGradientGeometry(TGradientGeometry& out, const TGradientParam& request);

// The table index 0..65535 of the point (x, y); the integer form takes the pixel's corner, no
// half-pixel offset. An unknown type gives 0, an unknown spread the raw value.
int LookupGradientIndexF(const TGradientParam& request, const TGradientGeometry& geometry, double x,
                         double y);
inline int LookupGradientIndex(const TGradientParam& request, const TGradientGeometry& geometry,
                               int x, int y) {
    return LookupGradientIndexF(request, geometry, double(x), double(y));
}

}  // namespace neet
