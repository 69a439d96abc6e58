// The cubic Bézier path: figures of cubic segments filled by drawing calls or SVG path data, and
// flattened into polylines for the polygon filler.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/geometry/point.h"
#include "base/geometry/rect.h"
#include "base/geometry/segment.h"

namespace neet {

// Every segment is a cubic. Segment i keeps its x coordinates in xs[i] and its y coordinates in
// ys[i], each as (start, first control, second control, end) in the fields x1, y1, x2, y2. A
// straight segment is stored with the first control at its start and the second at its end;
// flattening recognises it by exactly that pattern.
class CVectorPath {
public:
    // A curve never flattens into more steps than this, whatever its coordinates, so a script
    // that scales a path by 1e300 cannot make the filler walk billions of points.
    static constexpr int kMaxCurveSteps = 65536;

    CVectorPath() = default;

    // Empties the path and keeps the arrays' storage.
    void Reset();
    // Empties the path and releases the storage.
    void Clear();

    int GetSegmentCount() const { return static_cast<int>(xs_.size()); }
    // Null for an index outside the path.
    const TSegment* GetSegmentX(int i) const;
    const TSegment* GetSegmentY(int i) const;
    // One entry per segment: 1 where a figure starts, 0 elsewhere.
    const std::vector<int32_t>& GetFigureFlags() const { return figureFlags_; }
    bool HasSeveralFigures() const;

    bool IsNewFigure() const { return newFigure_; }
    TPoint2 GetStartPoint() const { return TPoint2(startX_, startY_); }
    TPoint2 GetCurrentPoint() const { return TPoint2(curX_, curY_); }

    void MoveTo(double x, double y);
    void LineTo(double x, double y);
    void CurveTo(double x1, double y1, double x2, double y2, double x, double y);
    // First control point at the current point.
    void CurveToV(double x2, double y2, double x, double y);
    // Second control point at the end point.
    void CurveToY(double x1, double y1, double x, double y);
    void CurveToRel(double x1, double y1, double x2, double y2, double x, double y);
    // The first control point mirrors the last segment's second one through the current point.
    void SmoothCurveTo(double x2, double y2, double x, double y);
    void SmoothCurveToRel(double x2, double y2, double x, double y);
    void SmoothQuadTo(double x, double y);

    // Replaces the path by SVG path data (M L H V C S Q T Z, upper and lower case; numbers without
    // exponents). False for a text without tokens and at the first unsupported letter (arcs,
    // exponents), keeping the segments read before it.
    bool ParseSvg(const std::string& text);

    // Appends the flattened segments to out as one polyline, figures run together.
    void ToPoints(std::vector<TPoint2>& out) const;
    // Replaces out by one polyline per figure.
    void Flatten(std::vector<std::vector<TPoint2>>& out) const;
    // Bounds of the flattened points; empty {0, 0, -1, -1} when there are none.
    TRectD GetBounds() const;

    // These change the segments only: the start and current points stay.
    void Move(double dx, double dy);
    void Scale(double sx, double sy);
    // About the origin; a positive angle turns +x toward +y.
    void Rotate(double angle);
    // Moves the mean of all control and end points to the origin.
    void MoveCenterToOrigin();
    // Uniform scale of the bounds into w x h, centred on (cx, cy); a path with flat or no bounds,
    // or a scale that is not finite, stays as it is.
    void FitInto(double cx, double cy, double w, double h);

    // Replaces the segments by a smooth closed curve through three or more points (fewer: nothing
    // happens), as one figure. The start and current points stay.
    void FromPolylineSmooth(const std::vector<TPoint2>& points, double tension);

private:
    void AppendSegment(const TSegment& x, const TSegment& y);
    // Second control point of the last segment, or the current point without segments.
    TPoint2 LastSecondControl() const;

    bool newFigure_ = true;
    double startX_ = 0.0;
    double startY_ = 0.0;
    double curX_ = 0.0;
    double curY_ = 0.0;
    std::vector<TSegment> xs_;
    std::vector<TSegment> ys_;
    std::vector<int32_t> figureFlags_;
};

// Flattens one cubic into out: its start point when out is empty, then its end for a straight
// segment, or points every 1/n of the parameter with n = max(10, estimated length) up to
// kMaxCurveSteps. A segment with a coordinate that is not finite adds nothing, and points that
// overflow on the way are dropped.
void FlattenSegment(const TSegment& xs, const TSegment& ys, std::vector<TPoint2>& out);

}  // namespace neet
