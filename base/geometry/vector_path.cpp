/*
 * Collects cubic segments in two parallel arrays, one for x and one for y, and turns them into
 * polylines by stepping along each curve. The drawing calls go through AppendSegment, which keeps
 * both arrays and the figure flags equally long and moves the current point on. Flatten reads the
 * flags to split figures, and GetBounds and FitInto work from its result, so they measure the
 * curve and not its control points. The transforms rewrite the stored coordinates in place, which
 * moves the curve exactly because a cubic follows its control points under such maps.
 */
#include "base/geometry/vector_path.h"

#include <algorithm>
#include <cmath>

namespace neet {

namespace {

bool IsFinite(const TSegment& s) {
    return std::isfinite(s.x1) && std::isfinite(s.y1) && std::isfinite(s.x2) && std::isfinite(s.y2);
}

void ScaleSegment(TSegment& s, double f) {
    s.x1 *= f;
    s.y1 *= f;
    s.x2 *= f;
    s.y2 *= f;
}

double SumOf(const TSegment& s) {
    return s.x1 + s.y1 + s.x2 + s.y2;
}

// (x, y) scaled to length r; a zero vector stays zero.
TPoint2 WithLength(double x, double y, double r) {
    const double d = std::hypot(x, y);
    // Without this a zero vector would divide 0 by 0 and put NaN into the control points.
    if (d == 0.0) return TPoint2();
    return TPoint2(x / d * r, y / d * r);
}

}  // namespace

void FlattenSegment(const TSegment& xs, const TSegment& ys, std::vector<TPoint2>& out) {
    // NaN or infinite coordinates would make the step count undefined; nothing sensible can be
    // drawn from them anyway.
    if (!IsFinite(xs) || !IsFinite(ys)) return;
    // Only the first segment of a polyline adds its start; a later one starts where the one before
    // it ended, and adding that point again would double it.
    if (out.empty()) out.emplace_back(xs.x1, ys.x1);
    if (xs.IsStraight() && ys.IsStraight()) {
        out.emplace_back(xs.y2, ys.y2);
        return;
    }
    const double length = BezierChordLength(xs, ys, 5);
    // Also catches a length that overflowed to infinity or NaN between huge finite points.
    const int cap = CVectorPath::kMaxCurveSteps;
    // One step per unit of estimated length, at least 10: a length of 4 gives 10 steps, 250.9
    // gives 250. The comparison is false for NaN, which therefore takes the cap and never reaches
    // the cast.
    const int steps = length < cap ? std::max(10, static_cast<int>(length)) : cap;
    const double step = 1.0 / steps;
    for (double t = step; t < 1.0; t += step) {
        const double x = xs.BezierAt(t);
        const double y = ys.BezierAt(t);
        if (std::isfinite(x) && std::isfinite(y)) out.emplace_back(x, y);
    }
}

void CVectorPath::Reset() {
    newFigure_ = true;
    startX_ = startY_ = curX_ = curY_ = 0.0;
    xs_.clear();
    ys_.clear();
    figureFlags_.clear();
}

void CVectorPath::Clear() {
    Reset();
    // clear() in Reset leaves the capacity allocated; swapping with an empty temporary hands the
    // storage over to be freed.
    std::vector<TSegment>().swap(xs_);
    std::vector<TSegment>().swap(ys_);
    std::vector<int32_t>().swap(figureFlags_);
}

// The pointer goes into the array, so it is valid only until a call adds or removes segments.
const TSegment* CVectorPath::GetSegmentX(int i) const {
    if (i < 0 || i >= GetSegmentCount()) return nullptr;
    return &xs_[static_cast<size_t>(i)];
}

const TSegment* CVectorPath::GetSegmentY(int i) const {
    if (i < 0 || i >= GetSegmentCount()) return nullptr;
    return &ys_[static_cast<size_t>(i)];
}

bool CVectorPath::HasSeveralFigures() const {
    return std::count(figureFlags_.begin(), figureFlags_.end(), 1) >= 2;
}

// The first segment after a MoveTo takes the figure flag and clears it, so several MoveTo calls in
// a row leave no empty figures behind.
void CVectorPath::AppendSegment(const TSegment& x, const TSegment& y) {
    figureFlags_.push_back(newFigure_ ? 1 : 0);
    newFigure_ = false;
    xs_.push_back(x);
    ys_.push_back(y);
    // The field y2 holds the end coordinate in both records, so x.y2 is an x value.
    curX_ = x.y2;
    curY_ = y.y2;
}

TPoint2 CVectorPath::LastSecondControl() const {
    if (xs_.empty()) return TPoint2(curX_, curY_);
    return TPoint2(xs_.back().x2, ys_.back().x2);
}

void CVectorPath::MoveTo(double x, double y) {
    startX_ = curX_ = x;
    startY_ = curY_ = y;
    newFigure_ = true;
}

void CVectorPath::LineTo(double x, double y) {
    AppendSegment(TSegment(curX_, curX_, x, x), TSegment(curY_, curY_, y, y));
}

void CVectorPath::CurveTo(double x1, double y1, double x2, double y2, double x, double y) {
    AppendSegment(TSegment(curX_, x1, x2, x), TSegment(curY_, y1, y2, y));
}

void CVectorPath::CurveToV(double x2, double y2, double x, double y) {
    AppendSegment(TSegment(curX_, curX_, x2, x), TSegment(curY_, curY_, y2, y));
}

void CVectorPath::CurveToY(double x1, double y1, double x, double y) {
    AppendSegment(TSegment(curX_, x1, x, x), TSegment(curY_, y1, y, y));
}

void CVectorPath::CurveToRel(double x1, double y1, double x2, double y2, double x, double y) {
    // The offsets all count from the current point as it was before the call; the sums are formed
    // before CurveTo moves it.
    CurveTo(curX_ + x1, curY_ + y1, curX_ + x2, curY_ + y2, curX_ + x, curY_ + y);
}

void CVectorPath::SmoothCurveTo(double x2, double y2, double x, double y) {
    const TPoint2 r = LastSecondControl();
    // With the current point at (10, 0) and the last second control at (8, 3), the first control
    // becomes (12, -3). Directly after a LineTo the second control is the current point itself, so
    // the mirrored point is too.
    CurveTo(2.0 * curX_ - r.x, 2.0 * curY_ - r.y, x2, y2, x, y);
}

void CVectorPath::SmoothCurveToRel(double x2, double y2, double x, double y) {
    SmoothCurveTo(curX_ + x2, curY_ + y2, curX_ + x, curY_ + y);
}

// The mirrored point serves as both controls of the cubic, so a following smooth call mirrors this
// same point again.
void CVectorPath::SmoothQuadTo(double x, double y) {
    const TPoint2 r = LastSecondControl();
    const double cx = 2.0 * curX_ - r.x;
    const double cy = 2.0 * curY_ - r.y;
    CurveTo(cx, cy, cx, cy, x, y);
}

void CVectorPath::ToPoints(std::vector<TPoint2>& out) const {
    for (size_t i = 0; i < xs_.size(); ++i) FlattenSegment(xs_[i], ys_[i], out);
}

void CVectorPath::Flatten(std::vector<std::vector<TPoint2>>& out) const {
    out.clear();
    for (size_t i = 0; i < xs_.size(); ++i) {
        // A path whose first segment lost its flag still gets a polyline to write into.
        if (figureFlags_[i] == 1 || out.empty()) out.emplace_back();
        FlattenSegment(xs_[i], ys_[i], out.back());
    }
}

TRectD CVectorPath::GetBounds() const {
    std::vector<std::vector<TPoint2>> lines;
    Flatten(lines);
    // Extremes first and one subtraction at the end: growing a rectangle point by point rounds
    // its width at every step, and the rounding piles up over thousands of curve points.
    const TPoint2* first = nullptr;
    // A figure whose segments were all skipped as not finite leaves an empty polyline, so the
    // first one may have no point to start from.
    for (const auto& line : lines) {
        if (!line.empty()) {
            first = &line.front();
            break;
        }
    }
    if (!first) return TRectD();
    double x0 = first->x, x1 = first->x, y0 = first->y, y1 = first->y;
    for (const auto& line : lines) {
        for (const TPoint2& p : line) {
            x0 = std::min(x0, p.x);
            x1 = std::max(x1, p.x);
            y0 = std::min(y0, p.y);
            y1 = std::max(y1, p.y);
        }
    }
    return TRectD(x0, y0, x1 - x0, y1 - y0);
}

void CVectorPath::Move(double dx, double dy) {
    for (TSegment& s : xs_) s.AddToAll(dx);
    for (TSegment& s : ys_) s.AddToAll(dy);
}

void CVectorPath::Scale(double sx, double sy) {
    for (TSegment& s : xs_) ScaleSegment(s, sx);
    for (TSegment& s : ys_) ScaleSegment(s, sy);
}

// Start and first control go through the same arithmetic, as do second control and end. Equal
// inputs stay equal, so a straight segment is still recognised as straight afterwards.
void CVectorPath::Rotate(double angle) {
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    auto turn = [c, s](double& x, double& y) {
        // y still needs the old x, so the new x waits in nx.
        const double nx = x * c - y * s;
        y = y * c + x * s;
        x = nx;
    };
    for (size_t i = 0; i < xs_.size(); ++i) {
        TSegment& x = xs_[i];
        TSegment& y = ys_[i];
        turn(x.x1, y.x1);
        turn(x.y1, y.y1);
        turn(x.x2, y.x2);
        turn(x.y2, y.y2);
    }
}

void CVectorPath::MoveCenterToOrigin() {
    if (xs_.empty()) return;
    double sx = 0.0;
    double sy = 0.0;
    for (const TSegment& s : xs_) sx += SumOf(s);
    for (const TSegment& s : ys_) sy += SumOf(s);
    // Four values per segment, so a point joining two segments counts twice. One line from x = 0
    // to x = 10 is stored as 0, 0, 10, 10, with sum 20 and mean 5.
    const double count = 4.0 * static_cast<double>(xs_.size());
    Move(-sx / count, -sy / count);
}

void CVectorPath::FitInto(double cx, double cy, double w, double h) {
    const TRectD b = GetBounds();
    if (b.IsEmpty() || b.w * b.h == 0.0) return;
    // The smaller ratio keeps both sides within the box: bounds of 200 x 50 in a box of 100 x 100
    // give min(0.5, 2) = 0.5, a result of 100 x 25.
    const double s = std::min(w / b.w, h / b.h);
    if (!std::isfinite(s)) return;
    // Scale works about the origin, so the centre of the bounds has to be there first; scaling
    // before this move would shift the path as well.
    Move(-(b.x + b.w / 2.0), -(b.y + b.h / 2.0));
    Scale(s, s);
    Move(cx, cy);
}

// Segment k runs from point k to point k + 1, and the last one returns to point 0. At each point
// the incoming and outgoing tangents both follow the line between its two neighbours, which is
// what makes the joint smooth. A tension of 0 puts the controls on the end points and gives the
// plain polygon.
void CVectorPath::FromPolylineSmooth(const std::vector<TPoint2>& points, double tension) {
    const size_t n = points.size();
    if (n < 3) return;
    xs_.resize(n);
    ys_.resize(n);
    // One closed figure, so Flatten and GetBounds read it like any other path.
    figureFlags_.assign(n, 0);
    figureFlags_[0] = 1;
    const double f = 0.7 * tension;
    for (size_t k = 0; k < n; ++k) {
        // Adding n before subtracting keeps the unsigned index from wrapping below zero at k = 0.
        const TPoint2& prev = points[(k + n - 1) % n];
        const TPoint2& from = points[k];
        const TPoint2& to = points[(k + 1) % n];
        const TPoint2& next = points[(k + 2) % n];
        // Half the edge length scales both tangents: an edge of length 10 with tension 1 places
        // each control 0.7 * 5 = 3.5 from its end. Coincident points skip the tangents and give a
        // segment of no length.
        const double r = std::hypot(to.x - from.x, to.y - from.y) / 2.0;
        TPoint2 t0, t1;
        if (r != 0.0) {
            t0 = WithLength(to.x - prev.x, to.y - prev.y, r);
            t1 = WithLength(next.x - from.x, next.y - from.y, r);
        }
        xs_[k] = TSegment(from.x, from.x + f * t0.x, to.x - f * t1.x, to.x);
        ys_[k] = TSegment(from.y, from.y + f * t0.y, to.y - f * t1.y, to.y);
    }
}

}  // namespace neet
