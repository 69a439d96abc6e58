/*
 * Keeps an editable response curve as an unchanging shape and turns it into lookup tables. Edits
 * work on a copy of the control points and pass it through MakeShape, which builds samples and
 * identity flag together, so the three cannot drift apart. BuildTable fills the runs at both ends,
 * scales the samples to table units and lets PlotPolyline write the stretch between. Hit tests
 * measure against the samples or the control points through free helpers that hold no state.
 */
#include "base/geometry/curve.h"

#include <cmath>
#include <cstddef>
#include <iterator>
#include <utility>

#include "base/geometry/polyline.h"
#include "base/geometry/segment.h"
#include "base/numeric/math_util.h"

namespace neet {

namespace {

// Sample spacing of the smoothed curve: at least one sample per step of an 8-bit table.
constexpr double kCurveSpacing = 1.0 / 256;

double Clamp01(double v) {
    return v > 1 ? 1.0 : v > 0 ? v : 0.0;  // NaN becomes 0
}

// 0, 1, 2, ... as doubles: the identity table is written in one pass instead of being zeroed
// first, which halves the memory traffic of building it.
struct TCountingIterator {
    using iterator_category = std::forward_iterator_tag;
    using value_type = double;
    using difference_type = std::ptrdiff_t;
    using pointer = const double*;
    using reference = double;

    // The forward tag lets vector::assign count the range before filling it, so copies must step
    // through the same values on a second pass.
    int i;
    double operator*() const { return i; }
    TCountingIterator& operator++() {
        ++i;
        return *this;
    }
    TCountingIterator operator++(int) {
        TCountingIterator old = *this;
        ++i;
        return old;
    }
    bool operator==(const TCountingIterator& o) const { return i == o.i; }
    bool operator!=(const TCountingIterator& o) const { return i != o.i; }
};

}  // namespace

// Callers must look at segment before trusting a returned 0: it can mean a point on the line or,
// with segment -1, no edge beside the point. Ties keep the earlier edge.
double PolylineDistance(const std::vector<TPoint2>& points, bool closed, double x, double y,
                        int& segment, double& footX, double& footY) {
    segment = -1;
    double best = 0.0;
    const int n = static_cast<int>(points.size());
    if (n < 2) return best;
    const int edges = closed ? n : n - 1;
    const TPoint2 p(x, y);
    for (int i = 0; i < edges; ++i) {
        const TSegment edge(points[i], points[i + 1 < n ? i + 1 : 0]);
        if (!edge.HitTest(p)) continue;
        TPoint2 foot;
        const double d = edge.ProjectPoint(p, foot);
        // best starts at 0, which no distance beats, so the first edge that qualifies gets in
        // through segment < 0.
        if (segment < 0 || d < best) {
            best = d;
            segment = i;
            footX = foot.x;
            footY = foot.y;
        }
    }
    return best;
}

double NearestPoint(const std::vector<TPoint2>& points, double x, double y, int& index) {
    index = 0;
    if (points.empty()) return 0.0;
    double best = std::hypot(points[0].x - x, points[0].y - y);
    for (size_t i = 1; i < points.size(); ++i) {
        const double d = std::hypot(points[i].x - x, points[i].y - y);
        if (d < best) {
            best = d;
            index = static_cast<int>(i);
        }
    }
    return best;
}

void PlotPolyline(const std::vector<TPoint2>& points, double* values, int size, bool keepMax) {
    if (!values || size <= 0) return;
    for (size_t k = 1; k < points.size(); ++k) {
        double x1 = points[k - 1].x;
        const double x2 = points[k].x;
        // Written so that NaN fails every test and skips the edge.
        if (!(x1 < x2) || !(x1 >= 0) || !(x2 < size)) continue;
        double y = points[k - 1].y;
        if (!std::isfinite(y) || !std::isfinite(points[k].y)) continue;
        // The tests above leave x2 - x1 greater than zero, so this never divides by zero, and x2
        // below size, so the last column written lies inside values.
        const double slope = (points[k].y - y) / (x2 - x1);
        const double whole = std::trunc(x1);
        // Moves the start to the next whole column and the height with it. An edge from (1.5, 10)
        // to (4, 15) has slope 2: y becomes 11 at x = 2, and columns 2, 3 and 4 get 11, 13 and 15.
        if (x1 != whole) {
            // First integer column inside the edge.
            y += (1 - (x1 - whole)) * slope;
            x1 = whole + 1;
            if (x1 >= x2) continue;
        }
        const int last = static_cast<int>(x2);
        for (int x = static_cast<int>(x1); x <= last; ++x) {
            if (!keepMax || y > values[x]) values[x] = y;
            y += slope;
        }
    }
}

CEditCurve::CEditCurve() {
    Reset();
}

// Only the exact two points (0, 0) and (1, 1) count as the identity; a third point on the same
// line makes an ordinary sampled curve. The identity keeps its two ends as samples, enough for hit
// tests, since BuildTable does not read them.
std::shared_ptr<const CEditCurve::TShape> CEditCurve::MakeShape(std::vector<TPoint2> points) {
    const auto build = [](std::vector<TPoint2> p) {
        auto shape = std::make_shared<TShape>();
        shape->identity = p.size() == 2 && p[0] == TPoint2(0, 0) && p[1] == TPoint2(1, 1);
        if (shape->identity)
            shape->samples = p;
        else
            ResamplePolyline(p, shape->samples, kCurveSpacing, false);
        shape->controlPoints = std::move(p);
        return std::shared_ptr<const TShape>(std::move(shape));
    };
    // Every new brush resets dozens of curves to these two; they are sampled once per process.
    static const std::shared_ptr<const TShape> straight = build({TPoint2(0, 0), TPoint2(1, 1)});
    static const std::shared_ptr<const TShape> falling = build({TPoint2(0, 1), TPoint2(1, 0)});
    if (points == straight->controlPoints) return straight;
    if (points == falling->controlPoints) return falling;
    return build(std::move(points));
}

void CEditCurve::Reset() {
    SetShape({TPoint2(0, 0), TPoint2(1, 1)});
}

void CEditCurve::SetPoints(const std::vector<TPoint2>& points) {
    if (points.size() < 2) {
        Reset();
        return;
    }
    std::vector<TPoint2> clamped;
    clamped.reserve(points.size());
    for (const TPoint2& p : points) clamped.emplace_back(Clamp01(p.x), Clamp01(p.y));
    SetShape(std::move(clamped));
}

bool CEditCurve::InsertPoint(double x, double y, int index) {
    std::vector<TPoint2> points = ControlPoints();
    if (index < 0 || static_cast<size_t>(index) > points.size()) return false;
    points.insert(points.begin() + index, TPoint2(x, y));
    SetShape(std::move(points));
    return true;
}

// Checks the range only, so an end point would go as well; callers ask IsInnerPoint first.
bool CEditCurve::RemovePoint(int index) {
    std::vector<TPoint2> points = ControlPoints();
    if (index < 0 || static_cast<size_t>(index) >= points.size()) return false;
    points.erase(points.begin() + index);
    SetShape(std::move(points));
    return true;
}

// The point may pass its neighbours, as no order by x is enforced. Stretches of the curve that
// then run left are skipped by PlotPolyline.
bool CEditCurve::SetPoint(int index, double x, double y) {
    std::vector<TPoint2> points = ControlPoints();
    if (index < 0 || static_cast<size_t>(index) >= points.size()) return false;
    points[index] = TPoint2(x, y);
    SetShape(std::move(points));
    return true;
}

// Adding 1 to the index instead of taking 1 from the count keeps an empty list from wrapping
// around.
bool CEditCurve::IsInnerPoint(int index) const {
    return index > 0 && static_cast<size_t>(index) + 1 < ControlPoints().size();
}

// Flipping the straight line gives exactly the falling line's points and back, so both directions
// reuse the shared shapes without sampling.
void CEditCurve::FlipVertical() {
    std::vector<TPoint2> points = ControlPoints();
    for (TPoint2& p : points) p.y = 1 - p.y;
    SetShape(std::move(points));
}

// segment counts edges between samples, not between control points, so it is no index for
// InsertPoint.
double CEditCurve::DistanceToCurve(double x, double y, int& segment) const {
    double footX = 0.0;
    double footY = 0.0;
    return PolylineDistance(Samples(), false, x, y, segment, footX, footY);
}

double CEditCurve::NearestControlPoint(double x, double y, int& index) const {
    return NearestPoint(ControlPoints(), x, y, index);
}

void CEditCurve::BuildTable8(std::vector<double>& values) const {
    BuildTable(values, 256);
}

void CEditCurve::BuildTable16(std::vector<double>& values) const {
    BuildTable(values, 65536);
}

void CEditCurve::BuildTable(std::vector<double>& values, int size) const {
    if (IsIdentity()) {
        values.assign(TCountingIterator{0}, TCountingIterator{size});
        return;
    }
    values.assign(size, 0.0);
    const int lastIndex = size - 1;
    const double top = lastIndex;
    // Inputs outside the control points hold the height of the nearer end point. Points the
    // editor dragged outside the square only shorten these runs, never run past the table.
    if (!ControlPoints().empty()) {
        const TPoint2& first = ControlPoints().front();
        const TPoint2& last = ControlPoints().back();
        if (std::isfinite(first.x)) {
            // With 256 entries, a first point at (0.25, 0.5) scales to 63.75 and 127.5, so entries
            // 0 to 63 hold 127.
            const int to = TruncToInt(first.x * top);
            const double v = std::trunc(first.y * top);
            for (int i = 0; i <= to && i <= lastIndex; ++i) values[i] = v;
        }
        if (std::isfinite(last.x)) {
            const int from = TruncToInt(last.x * top);
            const double v = std::trunc(last.y * top);
            if (from <= lastIndex)
                for (int i = from < 0 ? 0 : from; i <= lastIndex; ++i) values[i] = v;
        }
    }
    // Scaled in a copy, because the shape may be shared with other curves.
    std::vector<TPoint2> scaled(Samples());
    for (TPoint2& p : scaled) {
        p.x *= top;
        p.y *= top;
    }
    // keepMax leaves the runs written above in place wherever the curve is lower, so this must
    // come after them.
    PlotPolyline(scaled, values.data(), size, true);
    // Dragged points are not clamped, so heights can leave the range here; NaN fails both tests
    // and becomes 0.
    for (double& v : values) v = v > top ? top : v > 0 ? v : 0.0;
}

}  // namespace neet
