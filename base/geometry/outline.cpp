#include "base/geometry/outline.h"

#include <cmath>

namespace neet {

namespace {

bool IsFinitePoint(const TPoint2& p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}

bool AllFinite(const std::vector<TPoint2>& pts) {
    for (const TPoint2& p : pts) {
        if (!IsFinitePoint(p)) return false;
    }
    return true;
}

// Sign of the turn from edge a->b to edge b->c; NaN (from overflow) counts as no turn.
int TurnSign(const TPoint2& a, const TPoint2& b, const TPoint2& c) {
    const double cross = (b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x);
    return cross > 0.0 ? 1 : (cross < 0.0 ? -1 : 0);
}

}  // namespace

void CPolygon::Close() {
    if (!points.empty()) points.push_back(points.front());
}

void CPolygon::Rotate(double cx, double cy, double angle) {
    if (points.empty() || !std::isfinite(angle) || !std::isfinite(cx) || !std::isfinite(cy)) {
        return;
    }
    // Exactly the identity, where cx + (x - cx) would not always give x back.
    if (angle == 0.0) return;
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    for (TPoint2& p : points) {
        const double x = p.x - cx;
        const double y = p.y - cy;
        p = TPoint2(cx + (x * c - y * s), cy + (y * c + x * s));
    }
}

void CPolygon::Thin(double minDistance) {
    const size_t n = points.size();
    if (n < 3) return;
    std::vector<TPoint2> kept;
    kept.reserve(n);
    kept.push_back(points[0]);
    for (size_t i = 1; i + 1 < n; ++i) {
        const TPoint2& last = kept.back();
        if (std::hypot(points[i].x - last.x, points[i].y - last.y) >= minDistance) {
            kept.push_back(points[i]);
        }
    }
    kept.push_back(points[n - 1]);
    points.swap(kept);
}

int CPolygon::GetOrientation() const {
    const size_t n = points.size();
    if (n < 3) return 0;
    int sum = 0;
    for (size_t i = 0; i < n; ++i) {
        sum += TurnSign(points[i], points[(i + 1) % n], points[(i + 2) % n]);
    }
    return sum > 0 ? -1 : (sum < 0 ? 1 : 0);
}

int CPolygon::GetConvexity() const {
    const size_t n = points.size();
    if (n < 3 || !AllFinite(points)) return 0;
    int seen = 0;
    for (size_t i = 0; i < n; ++i) {
        const int s = TurnSign(points[i], points[(i + 1) % n], points[(i + 2) % n]);
        if (s == 0) continue;
        if (seen != 0 && s != seen) return -1;
        seen = s;
    }
    return seen != 0 ? 1 : 0;
}

int CPolygon::ContainsPoint(double x, double y) const {
    const size_t n = points.size();
    if (n < 3) return 0;
    if (!std::isfinite(x) || !std::isfinite(y) || !AllFinite(points)) return -1;
    // Every edge must see the point on the same side. Comparing each side with the last
    // non-zero one, not only with the neighbouring edge's, keeps a point on the extension of one
    // edge from bridging an inside edge and an outside edge.
    int seen = 0;
    for (size_t i = 0; i < n; ++i) {
        const TPoint2& a = points[i];
        const TPoint2& b = points[(i + 1) % n];
        const double d = (y - b.y) * (b.x - a.x) - (x - b.x) * (b.y - a.y);
        const int s = d > 0.0 ? 1 : (d < 0.0 ? -1 : 0);
        if (s == 0) continue;
        if (seen != 0 && s != seen) return -1;
        seen = s;
    }
    return 1;
}

int CPolygon::NearestVertex(double x, double y, double& distance) const {
    distance = 0.0;
    int best = 0;
    double bestSq = 0.0;
    for (size_t i = 0; i < points.size(); ++i) {
        const double dx = points[i].x - x;
        const double dy = points[i].y - y;
        const double sq = dx * dx + dy * dy;
        // NaN distances never win, so a bad point cannot hide a good one.
        if (i == 0 || sq < bestSq || (bestSq != bestSq && sq == sq)) {
            best = static_cast<int>(i);
            bestSq = sq;
        }
    }
    if (!points.empty()) distance = std::sqrt(bestSq);
    return best;
}

int CPolygon::FindPoint(const TPoint2& p) const {
    for (size_t i = 0; i < points.size(); ++i) {
        if (points[i] == p) return static_cast<int>(i);
    }
    return -1;
}

void CPolygon::GetCentroid(double& x, double& y) const {
    x = 0.0;
    y = 0.0;
    if (points.empty()) return;
    double sx = 0.0;
    double sy = 0.0;
    for (const TPoint2& p : points) {
        sx += p.x;
        sy += p.y;
    }
    const double n = static_cast<double>(points.size());
    x = sx / n;
    y = sy / n;
}

TRectD CPolygon::GetBounds(const std::vector<TPoint2>& pts) {
    TRectD r;
    for (const TPoint2& p : pts) r.AddPoint(p);
    return r;
}

void NormalizeRectD(double& x, double& y, double& w, double& h) {
    if (w < 0.0) {
        x += w;
        w = -w;
    }
    if (h < 0.0) {
        y += h;
        h = -h;
    }
}

}  // namespace neet
