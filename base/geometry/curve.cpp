#include "base/geometry/curve.h"

#include <cmath>
#include <cstddef>
#include <iterator>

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
        const double slope = (points[k].y - y) / (x2 - x1);
        const double whole = std::trunc(x1);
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

void CEditCurve::Reset() {
    controlPoints_.assign({TPoint2(0, 0), TPoint2(1, 1)});
    Update();
}

void CEditCurve::Update() {
    identity_ = controlPoints_.size() == 2 && controlPoints_[0] == TPoint2(0, 0) &&
                controlPoints_[1] == TPoint2(1, 1);
    samples_.clear();
    if (identity_)
        samples_.assign({TPoint2(0, 0), TPoint2(1, 1)});
    else
        ResamplePolyline(controlPoints_, samples_, kCurveSpacing, false);
}

void CEditCurve::SetPoints(const std::vector<TPoint2>& points) {
    if (points.size() < 2) {
        Reset();
        return;
    }
    controlPoints_.clear();
    controlPoints_.reserve(points.size());
    for (const TPoint2& p : points) controlPoints_.emplace_back(Clamp01(p.x), Clamp01(p.y));
    Update();
}

bool CEditCurve::InsertPoint(double x, double y, int index) {
    if (index < 0 || static_cast<size_t>(index) > controlPoints_.size()) return false;
    controlPoints_.insert(controlPoints_.begin() + index, TPoint2(x, y));
    Update();
    return true;
}

bool CEditCurve::RemovePoint(int index) {
    if (index < 0 || static_cast<size_t>(index) >= controlPoints_.size()) return false;
    controlPoints_.erase(controlPoints_.begin() + index);
    Update();
    return true;
}

bool CEditCurve::SetPoint(int index, double x, double y) {
    if (index < 0 || static_cast<size_t>(index) >= controlPoints_.size()) return false;
    controlPoints_[index] = TPoint2(x, y);
    Update();
    return true;
}

bool CEditCurve::IsInnerPoint(int index) const {
    return index > 0 && static_cast<size_t>(index) + 1 < controlPoints_.size();
}

void CEditCurve::FlipVertical() {
    for (TPoint2& p : controlPoints_) p.y = 1 - p.y;
    Update();
}

double CEditCurve::DistanceToCurve(double x, double y, int& segment) const {
    double footX = 0.0;
    double footY = 0.0;
    return PolylineDistance(samples_, false, x, y, segment, footX, footY);
}

double CEditCurve::NearestControlPoint(double x, double y, int& index) const {
    return NearestPoint(controlPoints_, x, y, index);
}

void CEditCurve::BuildTable8(std::vector<double>& values) const {
    BuildTable(values, 256);
}

void CEditCurve::BuildTable16(std::vector<double>& values) const {
    BuildTable(values, 65536);
}

void CEditCurve::BuildTable(std::vector<double>& values, int size) const {
    if (identity_) {
        values.assign(TCountingIterator{0}, TCountingIterator{size});
        return;
    }
    values.assign(size, 0.0);
    const int lastIndex = size - 1;
    const double top = lastIndex;
    // Inputs outside the control points hold the height of the nearer end point. Points the
    // editor dragged outside the square only shorten these runs, never run past the table.
    if (!controlPoints_.empty()) {
        const TPoint2& first = controlPoints_.front();
        const TPoint2& last = controlPoints_.back();
        if (std::isfinite(first.x)) {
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
    std::vector<TPoint2> scaled(samples_);
    for (TPoint2& p : scaled) {
        p.x *= top;
        p.y *= top;
    }
    PlotPolyline(scaled, values.data(), size, true);
    for (double& v : values) v = v > top ? top : v > 0 ? v : 0.0;
}

}  // namespace neet
