// Catmull-Rom smoothing of polylines (even resampling, point extension past the ends) and the
// integer disc rows shared by round kernels and disc samplers.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "base/geometry/point.h"

namespace neet {

// Uniform Catmull-Rom value between p1 (t = 0) and p2 (t = 1).
double CatmullRom(double p0, double p1, double p2, double p3, double t);
void CatmullRomPoint(TPoint2& out, const TPoint2& p0, const TPoint2& p1, const TPoint2& p2,
                     const TPoint2& p3, double t);

// (length cos angle, length sin angle).
TPoint2 PolarVector(double length, double angle);

// The point at index, or one a quarter edge beyond either end that continues the turn of the
// last two edges; (0, 0) for an empty list.
TPoint2 GetExtendedPoint(const std::vector<TPoint2>& points, int index);

// Replaces out by a Catmull-Rom curve through the points with samples at most `spacing` apart
// (spacing 0 picks a count from each span's length). Fewer than two points give an empty out.
void ResamplePolyline(const std::vector<TPoint2>& in, std::vector<TPoint2>& out, double spacing,
                      bool closed);

// Rows of the disc of radius r, top to bottom, each as the pairs (-a, row) and (a, row).
using TDiscSpans = std::vector<std::pair<int32_t, int32_t>>;
void MakeDiscSpans(TDiscSpans& spans, int r);

}  // namespace neet
