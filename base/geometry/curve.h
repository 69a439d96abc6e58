// The editable response curve in the unit square (control points smoothed into a sampled
// spline, turned into 8- and 16-bit lookup tables) and the point-list helpers the curve and the
// vector editors share: distance to a polyline, nearest point, plotting a polyline into a table.
#pragma once

#include <memory>
#include <vector>

#include "base/geometry/point.h"

namespace neet {

// Distance from (x, y) to the nearest edge whose perpendicular band holds the point, with that
// edge's index and the foot of the perpendicular. A closed list also has the edge back to point
// 0. No such edge: 0 with segment -1 (the foot is left alone).
double PolylineDistance(const std::vector<TPoint2>& points, bool closed, double x, double y,
                        int& segment, double& footX, double& footY);

// Distance to the nearest point and its index (the first on ties); 0 and index 0 when empty.
double NearestPoint(const std::vector<TPoint2>& points, double x, double y, int& index);

// Writes the polyline into values[0..size) indexed by x: every integer x that an edge running
// to the right covers gets the edge's height there (with keepMax, only where that is higher).
// Edges that run left or leave 0..size, and non-finite ones, are skipped.
void PlotPolyline(const std::vector<TPoint2>& points, double* values, int size, bool keepMax);

class CEditCurve {
public:
    CEditCurve();

    // Back to the straight line (0, 0)-(1, 1).
    void Reset();
    // Fewer than two points reset; otherwise the points are clamped into the unit square.
    void SetPoints(const std::vector<TPoint2>& points);
    // The editor's drags, without clamping. An index out of range changes nothing and gives
    // false (InsertPoint accepts the count, which appends).
    bool InsertPoint(double x, double y, int index);
    bool RemovePoint(int index);
    bool SetPoint(int index, double x, double y);
    // Only inner points may be removed; the two ends always stay.
    bool IsInnerPoint(int index) const;
    void FlipVertical();
    // Turns the curve upside down (y -> 1 - y); the identity becomes the falling line.
    void Invert() { FlipVertical(); }

    double DistanceToCurve(double x, double y, int& segment) const;
    double NearestControlPoint(double x, double y, int& index) const;

    // The curve as a lookup table of 256 entries in 0..255 or 65536 in 0..65535, left to the
    // caller to round; inputs before the first and after the last control point take its height.
    void BuildTable8(std::vector<double>& values) const;
    void BuildTable16(std::vector<double>& values) const;

    bool IsIdentity() const { return shape_->identity; }
    const std::vector<TPoint2>& Samples() const { return shape_->samples; }
    const std::vector<TPoint2>& ControlPoints() const { return shape_->controlPoints; }
    // True when both curves hold the very same shape (a copy not edited since), which then
    // need not be compared point by point.
    bool SharesShape(const CEditCurve& other) const { return shape_ == other.shape_; }

private:
    struct TShape {
        bool identity = true;
        std::vector<TPoint2> samples;
        std::vector<TPoint2> controlPoints;
    };

    // The shape of the points: the straight and the falling line come from one shared shape
    // each, any other is sampled afresh.
    static std::shared_ptr<const TShape> MakeShape(std::vector<TPoint2> points);
    void SetShape(std::vector<TPoint2> points) { shape_ = MakeShape(std::move(points)); }
    void BuildTable(std::vector<double>& values, int size) const;

    // Never changed once built, so copies share it: a brush carries over a hundred controls'
    // curves, and a copy then costs a pointer per curve instead of its samples. Edits build a
    // new shape; the old one lives on in the copies that hold it.
    std::shared_ptr<const TShape> shape_;
};

}  // namespace neet
