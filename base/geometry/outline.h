// Polygon point lists and the shapes built from them: rectangles, ellipses, rounded boxes,
// tapered quads, wedges, spindles and stroke or band outlines, with the queries run on such lists
// (orientation, convexity, containment, nearest vertex, bounds).
#pragma once

#include <vector>

#include "base/geometry/point.h"
#include "base/geometry/rect.h"

namespace neet {

// A closed polygon unless an operation says otherwise: the last point connects to the first.
// Generators empty the list (keeping storage) before they append. A shape that cannot be
// expressed in finite doubles (non-finite input or overflow) comes back as an empty list, and a
// segment of zero length, which has no direction, is skipped rather than turned into NaN points.
class CPolygon {
public:
    CPolygon() = default;

    // Editing.
    void AddPoint(double x, double y) { points.emplace_back(x, y); }
    void AddPoint(const TPoint2& p) { points.push_back(p); }
    void Clear() { points.clear(); }
    int GetCount() const { return static_cast<int>(points.size()); }
    // Appends a copy of the first point unless the list is empty.
    void Close();
    // Turns every point about (cx, cy); a non-finite angle or centre leaves the points as they are.
    void Rotate(double cx, double cy, double angle);
    // Keeps the first and last point and each point between at least minDistance from the last
    // one kept; fewer than 3 points are left alone.
    void Thin(double minDistance);

    // Shapes centred on (cx, cy); w and h are full sizes, angles in radians.
    void MakeRect(double cx, double cy, double w, double h, double angle);
    // Corners and edge midpoints, clockwise on the screen from the top-left corner.
    void MakeBox8(double cx, double cy, double w, double h, double angle);
    // One point per 8 pixels of the larger circle's circumference, 32 to 512 points.
    void MakeEllipse(double cx, double cy, double w, double h, double angle);
    // 512 points of |x/a|^e + |y/b|^e = 1; exponent 2 is the ellipse.
    void MakeSuperellipse(double cx, double cy, double w, double h, double exponent, double angle);
    // Roundness 0..1 scales the corner radius against half the shorter side.
    void MakeRoundRect(double cx, double cy, double w, double h, double roundness);
    void MakeRoundRectRotated(double cx, double cy, double w, double h, double angle,
                              double roundness);
    // Quad from half-width r1 at (x1, y1) to half-width r2 at (x2, y2).
    void MakeTaperQuad(double x1, double y1, double r1, double x2, double y2, double r2);
    // Triangle with base half-width r at (x1, y1) and its tip at (x2, y2).
    void MakeWedge(double x1, double y1, double x2, double y2, double r);
    // Six points along the segment, widest (half-width r) over the fraction `length` of it
    // centred on the fraction `centre`, shifted to stay inside the segment.
    void MakeSpindle(double x1, double y1, double x2, double y2, double r, double centre,
                     double length);

    // Closed outline of an open polyline widened by width/2 on each side, with square butt ends
    // and mitred joins: one side out, the other back. Repeated points are skipped; fewer than two
    // distinct points give an empty outline.
    void MakeStrokeOutline(const std::vector<TPoint2>& polyline, double width);
    // The same for a ring whose last point repeats its first (at least three distinct points);
    // every vertex is mitred.
    void MakeClosedStrokeOutline(const std::vector<TPoint2>& ring, double width);
    // The two boundaries of a band along the closed polygon: centred on it (distance wide) or,
    // with inside, from the polygon itself (list 1) to a line distance inside it (list 0). The
    // output always holds two lists; both stay empty for fewer than two distinct points.
    static void MakeOffsetOutline(std::vector<std::vector<TPoint2>>& output,
                                  const std::vector<TPoint2>& polygon, double distance,
                                  bool inside);
    // Moves every edge away from the centroid: mostly horizontal edges by dy, mostly vertical
    // ones by dx. False when two neighbouring moved edges are parallel, when there are fewer than
    // three distinct points or a coordinate is not finite.
    bool MakeAxisOffset(CPolygon& output, int dx, int dy) const;

    // -1 clockwise on the screen, 1 anticlockwise, 0 undecided or fewer than 3 points.
    int GetOrientation() const;
    // 1 convex, -1 turns of both signs, 0 all points collinear or fewer than 3 points. A point
    // that is not finite gives 0.
    int GetConvexity() const;
    // 1 inside (edges included), -1 outside, 0 for fewer than 3 points; decides for convex
    // polygons. A point or vertex that is not finite is outside.
    int ContainsPoint(double x, double y) const;
    // Index of the nearest point (the first on ties; 0 for an empty list) and its distance.
    int NearestVertex(double x, double y, double& distance) const;
    // Index of the first point exactly equal to p, -1 for none.
    int FindPoint(const TPoint2& p) const;
    // Mean of the points; (0, 0) for an empty list.
    void GetCentroid(double& x, double& y) const;
    static TRectD GetBounds(const std::vector<TPoint2>& pts);
    TRectD GetBounds() const { return GetBounds(points); }

    std::vector<TPoint2> points;
    TRect rect;  // zeroed by the constructor; kept for callers that stash an integer box here
};

// The two rings of an inside band (CPolygon::MakeOffsetOutline with inside): an inward offset
// wider than the shape allows turns edges of the inner ring (ring 0) around; then the band covers
// the whole shape, and the inner ring is dropped rather than filled inside out.
void DropInvertedInnerRing(std::vector<std::vector<TPoint2>>& rings);

// Makes a dragged box's width and height non-negative by moving its origin.
void NormalizeRectD(double& x, double& y, double& w, double& h);
// NormalizeRectD, then the four values truncated toward zero and the box clipped to
// {0, 0, width, height}. When something is left, its integers are written back and the result
// is true; otherwise (nothing left, or a value that is not finite) x, y, w, h stay as the sign
// fix left them and the result is false.
bool NormalizeClipRectD(int width, int height, double& x, double& y, double& w, double& h);

}  // namespace neet
