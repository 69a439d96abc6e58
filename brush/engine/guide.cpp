// The stroke guide: the circle, curve or polyline of the snapping ruler as a dense point list,
// and the walk along it that turns each pen point into the stroke points it reaches.
#include <cmath>
#include <limits>

#include "base/geometry/polyline.h"
#include "brush/engine/brush_engine.h"
#include "brush/model/stroke_input.h"
#include "engine/document/snap_state.h"

namespace neet {

namespace {

constexpr double kTwoPi = 6.283185307179586;
// A circle of radius 80 000 pixels still gets two points per pixel; beyond that the points thin
// out instead of the list growing without bound.
constexpr double kMaxCirclePoints = 1 << 20;
// Curves and polylines are walked every half pixel.
constexpr double kGuideSpacing = 0.5;
constexpr double kMaxSpanPoints = 1 << 20;

bool IsFinitePoint(const TPoint2& p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}

double SquaredDistance(const TPoint2& p, double x, double y) {
    const double dx = p.x - x, dy = p.y - y;
    return dx * dx + dy * dy;
}

bool IsGuideKind(const CMangaSnapState* state) {
    return state && (state->kind == kSnapCircle || state->kind == kSnapCurve ||
                     state->kind == kSnapPolyline);
}

// Points of the ruler that cannot be placed would poison every distance of the walk.
void DropNonFinite(std::vector<TPoint2>& points) {
    size_t k = 0;
    for (const TPoint2& p : points)
        if (IsFinitePoint(p)) points[k++] = p;
    points.resize(k);
}

void BuildCircle(std::vector<TPoint2>& out, const CMangaSnapState& state, double x, double y) {
    // (x, y) and the centre are both document pixels here; the guide itself is in target pixels.
    const double cx = state.centreX, cy = state.centreY;
    const double r = std::hypot(x - cx, y - cy);
    if (!std::isfinite(r)) return;
    double n = std::trunc(r * kTwoPi * 2.0);
    if (n < 10) n = n * 10 + 10;
    if (n > kMaxCirclePoints) n = kMaxCirclePoints;
    const int count = static_cast<int>(n);
    out.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const double a = kTwoPi * i / count;
        out.emplace_back(cx + r * std::cos(a), cy + r * std::sin(a));
    }
}

// The straight edges of the polyline, walked every half pixel.
void BuildPolyline(std::vector<TPoint2>& out, const std::vector<TPoint2>& in) {
    std::vector<TPoint2> points = in;
    DropNonFinite(points);
    if (points.empty()) return;
    out.push_back(points[0]);
    for (size_t i = 1; i < points.size(); ++i) {
        const TPoint2 a = points[i - 1], b = points[i];
        const double length = std::hypot(b.x - a.x, b.y - a.y);
        if (!(length > 0.0)) continue;
        if (!std::isfinite(length)) {
            out.push_back(b);
            continue;
        }
        double steps = std::ceil(length / kGuideSpacing);
        if (!(steps <= kMaxSpanPoints)) steps = kMaxSpanPoints;
        const int count = static_cast<int>(steps);
        for (int j = 1; j < count; ++j) {
            const double t = static_cast<double>(j) / count;
            out.emplace_back(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t);
        }
        out.push_back(b);
    }
}

}  // namespace

bool CBrushEngine::GuideNeedsClosing(const CMangaSnapState* state) const {
    if (!state) return false;
    if (state->kind == kSnapCircle) return true;
    if (state->kind != kSnapCurve && state->kind != kSnapPolyline) return false;
    const std::vector<TPoint2>& p = guide.points;
    if (p.size() < 2) return false;
    const double dx = p.front().x - p.back().x, dy = p.front().y - p.back().y;
    return std::sqrt(dx * dx + dy * dy) < 1.0;
}

void CBrushEngine::BuildLine(const CMangaSnapState* state, double x, double y, int32_t originX,
                             int32_t originY) {
    guide.Clear();
    if (!state) return;
    std::vector<TPoint2>& out = guide.points;
    switch (state->kind) {
        case kSnapCircle:
            BuildCircle(out, *state, x, y);
            break;
        case kSnapCurve:
            if (state->points.size() >= 2) {
                std::vector<TPoint2> control = state->points;
                DropNonFinite(control);
                // A closed ruler that repeats its first point would make a loop at the seam.
                if (state->close)
                    while (control.size() > 2 && control.back() == control.front())
                        control.pop_back();
                // The curve's samples are even in its parameter, not in length: walking their
                // chords again keeps every step within half a pixel.
                std::vector<TPoint2> curve;
                ResamplePolyline(control, curve, kGuideSpacing, state->close);
                BuildPolyline(out, curve);
                // A closed curve ends on its first point; the walk wraps there by itself, and a
                // repeated point would be a step that never comes nearer.
                if (state->close)
                    while (out.size() > 2 && out.back() == out.front()) out.pop_back();
            }
            break;
        case kSnapPolyline:
            BuildPolyline(out, state->polyline);
            break;
        default:
            return;
    }
    DropNonFinite(out);
    // The ruler lives in document pixels, the stroke in target pixels.
    for (TPoint2& p : out) {
        p.x -= originX;
        p.y -= originY;
    }
}

bool CBrushEngine::StepGuide(TPoint2& out, double x, double y, bool closed) {
    const std::vector<TPoint2>& p = guide.points;
    const int n = static_cast<int>(p.size());
    if (n == 0) return false;
    if (guide.index < 0 || guide.index >= n) {
        // Earliest point wins a tie; a position that is not a number keeps the first point.
        int best = 0;
        double bestD = std::numeric_limits<double>::infinity();
        for (int i = 0; i < n; ++i) {
            const double d = SquaredDistance(p[i], x, y);
            if (d < bestD) {
                bestD = d;
                best = i;
            }
        }
        guide.index = best;
        out = p[best];
        return true;
    }
    const int i = guide.index;
    const int prev = i > 0 ? i - 1 : (closed ? n - 1 : 0);
    const int next = i < n - 1 ? i + 1 : (closed ? 0 : n - 1);
    guide.index = SquaredDistance(p[prev], x, y) < SquaredDistance(p[next], x, y) ? prev : next;
    out = p[guide.index];
    return true;
}

void CBrushEngine::BuildPoints(std::vector<TStrokePoint>& out, const CMangaSnapState* state,
                               const TStrokePoint& current, const TStrokePoint& previous) {
    out.clear();
    if (!IsGuideKind(state) || guide.points.empty() || !std::isfinite(current.x) ||
        !std::isfinite(current.y)) {
        out.push_back(current);
        return;
    }
    const bool closed = GuideNeedsClosing(state);
    const double x = current.x, y = current.y;
    TPoint2 reached;
    if (guide.index < 0 || guide.index >= static_cast<int>(guide.points.size())) {
        StepGuide(reached, x, y, closed);
    } else {
        // A step that does not bring the guide nearer the pen is not taken: the stroke would
        // otherwise run one guide point ahead of a pen that stands still.
        const int start = guide.index;
        reached = guide.points[static_cast<size_t>(start)];
        const double here = SquaredDistance(reached, x, y);
        TPoint2 stepped;
        StepGuide(stepped, x, y, closed);
        if (SquaredDistance(stepped, x, y) < here)
            reached = stepped;
        else
            guide.index = start;
    }
    TStrokePoint first = current;
    first.x = reached.x;
    first.y = reached.y;
    out.push_back(first);

    double best = SquaredDistance(reached, x, y);
    // Each step comes strictly nearer, so the walk cannot pass a point twice.
    const size_t limit = guide.points.size();
    for (size_t k = 0; k < limit; ++k) {
        const int keep = guide.index;
        TPoint2 next;
        StepGuide(next, x, y, closed);
        const double d = SquaredDistance(next, x, y);
        if (!(d < best)) {
            guide.index = keep;
            break;
        }
        best = d;
        TStrokePoint sp = current;
        sp.x = next.x;
        sp.y = next.y;
        out.push_back(sp);
    }

    const size_t count = out.size();
    if (count < 2) return;
    for (size_t j = 1; j <= count; ++j) {
        const double t = static_cast<double>(j) / static_cast<double>(count);
        TStrokePoint& sp = out[j - 1];
        sp.pen.pressure =
            previous.pen.pressure + (current.pen.pressure - previous.pen.pressure) * t;
        sp.pen.altitude =
            previous.pen.altitude + (current.pen.altitude - previous.pen.altitude) * t;
        sp.pen.aux = previous.pen.aux + (current.pen.aux - previous.pen.aux) * t;
        sp.speed = previous.speed + (current.speed - previous.speed) * t;
        sp.pen.azimuth = InterpolateHue(previous.pen.azimuth, current.pen.azimuth, t);
    }
}

}  // namespace neet
