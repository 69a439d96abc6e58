// The line-segment record and its geometry: band hit test, line intersection, perpendicular foot
// and distance, mirroring, parallel shift; the same four doubles also hold one cubic coordinate.
#pragma once

#include "base/geometry/point.h"

namespace neet {

struct TSegment {
    double x1 = 0.0;
    double y1 = 0.0;
    double x2 = 0.0;
    double y2 = 0.0;

    TSegment() = default;
    TSegment(double ax, double ay, double bx, double by) : x1(ax), y1(ay), x2(bx), y2(by) {}
    TSegment(const TPoint2& a, const TPoint2& b) : x1(a.x), y1(a.y), x2(b.x), y2(b.y) {}

    void Set(double ax, double ay, double bx, double by) {
        x1 = ax;
        y1 = ay;
        x2 = bx;
        y2 = by;
    }
    void SetPoints(double ax, double ay, double bx, double by) { Set(ax, ay, bx, by); }

    // True inside the band between the perpendiculars through both ends (ends included); a
    // zero-length segment accepts every point.
    bool HitTest(const TPoint2& p) const;
    // Meeting point of the two infinite lines; false (point untouched) when they are parallel.
    bool Intersect(const TSegment& other, TPoint2& point) const;
    // Intersect, and the point must lie in band's perpendicular band.
    bool IntersectInBand(const TSegment& other, const TSegment& band, TPoint2& point) const;
    // Foot of the perpendicular from p to the line and the distance to it; for a zero-length
    // segment the foot is its point and the distance the largest double (there is no line).
    double ProjectPoint(const TPoint2& p, TPoint2& foot) const;
    // Mirror image of p across the line.
    void Reflect(const TPoint2& p, TPoint2& mirrored) const;
    // Moves both ends by distance along the left normal (-dy, dx) of the unit direction.
    void Offset(double distance);

    // The four fields read as start, control 1, control 2 and end of one cubic coordinate.
    double BezierAt(double t) const;
    // The pattern a straight path segment is stored with: x1 == y1 and x2 == y2.
    bool IsStraight() const { return x1 == y1 && x2 == y2; }
    void AddToAll(double d) {
        x1 += d;
        y1 += d;
        x2 += d;
        y2 += d;
    }
};

// Length of the cubic whose x and y coordinates are xs and ys, summed over n chords; 0 for n <= 0.
double BezierChordLength(const TSegment& xs, const TSegment& ys, int n);

}  // namespace neet
