#include "base/geometry/outline.h"

#include <algorithm>
#include <cmath>

#include "base/numeric/math_util.h"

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

int OrientationOf(const std::vector<TPoint2>& pts) {
    const size_t n = pts.size();
    if (n < 3 || !AllFinite(pts)) return 0;
    int sum = 0;
    for (size_t i = 0; i < n; ++i) sum += TurnSign(pts[i], pts[(i + 1) % n], pts[(i + 2) % n]);
    return sum > 0 ? -1 : (sum < 0 ? 1 : 0);
}

// A shape with a coordinate that is not finite would reach the filler as garbage; drop it whole.
void KeepIfFinite(std::vector<TPoint2>& pts) {
    if (!AllFinite(pts)) pts.clear();
}

void RotatePoints(std::vector<TPoint2>& pts, double cx, double cy, double angle) {
    // Exactly the identity, where cx + (x - cx) would not always give x back.
    if (angle == 0.0) return;
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    for (TPoint2& p : pts) {
        const double x = p.x - cx;
        const double y = p.y - cy;
        p = TPoint2(cx + (x * c - y * s), cy + (y * c + x * s));
    }
}

// The unit vector of (dx, dy) turned by angle, as the rotation formula gives it (a quarter turn
// leaves a term of about 6e-17 in each component). False for a zero-length or non-finite
// direction, which has no normal.
bool TurnedUnit(double dx, double dy, double angle, TPoint2& out) {
    const double len = std::hypot(dx, dy);
    if (!(len > 0.0) || !std::isfinite(len)) return false;
    const double ux = dx / len;
    const double uy = dy / len;
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    out = TPoint2(ux * c - uy * s, uy * c + ux * s);
    return true;
}

bool LeftNormal(const TPoint2& a, const TPoint2& b, TPoint2& out) {
    return TurnedUnit(b.x - a.x, b.y - a.y, kPi / 2, out);
}

// The points without consecutive repeats, whose edges would have no direction; cyclic also
// drops trailing copies of the first point.
std::vector<TPoint2> WithoutRepeats(const std::vector<TPoint2>& pts, bool cyclic) {
    std::vector<TPoint2> out;
    out.reserve(pts.size());
    for (const TPoint2& p : pts) {
        if (out.empty() || p != out.back()) out.push_back(p);
    }
    if (cyclic) {
        while (out.size() > 1 && out.back() == out.front()) out.pop_back();
    }
    return out;
}

TPoint2 Moved(const TPoint2& p, const TPoint2& dir, double by) {
    return TPoint2(p.x + dir.x * by, p.y + dir.y * by);
}

TPoint2 Diff(const TPoint2& a, const TPoint2& b) {
    return TPoint2(a.x - b.x, a.y - b.y);
}

// Where the line through v + sIn along dIn meets the line through v + sOut along dOut. Worked out
// from the shifts around the vertex rather than from the lines' slopes: for a nearly straight
// join the slopes differ only by rounding, and their meeting point could land anywhere along the
// line. False when the lines are parallel to within rounding or meet beyond the doubles.
bool MeetNear(const TPoint2& v, const TPoint2& sIn, const TPoint2& dIn, const TPoint2& sOut,
              const TPoint2& dOut, TPoint2& out) {
    const double cross = dIn.x * dOut.y - dIn.y * dOut.x;
    const double scale = std::hypot(dIn.x, dIn.y) * std::hypot(dOut.x, dOut.y);
    if (!(std::fabs(cross) > 1e-12 * scale)) return false;
    const TPoint2 w = Diff(sOut, sIn);
    const double t = (w.x * dOut.y - w.y * dOut.x) / cross;
    const TPoint2 p(v.x + sIn.x + t * dIn.x, v.y + sIn.y + t * dIn.y);
    if (!IsFinitePoint(p)) return false;
    out = p;
    return true;
}

// The mitred join of two offset edges at v, or v moved by the incoming shift when the edges run
// straight on or straight back.
TPoint2 Join(const TPoint2& v, const TPoint2& sIn, const TPoint2& dIn, const TPoint2& sOut,
             const TPoint2& dOut) {
    TPoint2 p(v.x + sIn.x, v.y + sIn.y);
    MeetNear(v, sIn, dIn, sOut, dOut, p);
    return p;
}

}  // namespace

void CPolygon::Close() {
    if (!points.empty()) points.push_back(points.front());
}

void CPolygon::Rotate(double cx, double cy, double angle) {
    if (!std::isfinite(angle) || !std::isfinite(cx) || !std::isfinite(cy)) return;
    // Points that would leave the range of doubles stay where they are.
    std::vector<TPoint2> turned = points;
    RotatePoints(turned, cx, cy, angle);
    if (AllFinite(turned)) points.swap(turned);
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
    return OrientationOf(points);
}

int CPolygon::GetConvexity() const {
    if (points.size() < 3 || !AllFinite(points)) return 0;
    // Repeated points (the closing copy of the first, a doubled vertex) have no direction: left
    // in, they would turn the turn at their vertex into two turns of nothing and hide it.
    std::vector<TPoint2> ring;
    ring.reserve(points.size());
    for (const TPoint2& p : points)
        if (ring.empty() || p != ring.back()) ring.push_back(p);
    while (ring.size() > 1 && ring.back() == ring.front()) ring.pop_back();
    const size_t n = ring.size();
    if (n < 3) return 0;
    int seen = 0;
    double turning = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const TPoint2& a = ring[i];
        const TPoint2& b = ring[(i + 1) % n];
        const TPoint2& c = ring[(i + 2) % n];
        const int s = TurnSign(a, b, c);
        if (s == 0) continue;
        if (seen != 0 && s != seen) return -1;
        seen = s;
        const double cross = (b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x);
        const double dot = (b.x - a.x) * (c.x - b.x) + (b.y - a.y) * (c.y - b.y);
        turning += std::atan2(cross, dot);
    }
    // Turns of one sign that go round twice or more draw a star, not a convex shape. A simple
    // loop turns by one full turn (less any straight reversals, which count as no turn).
    if (std::fabs(turning) > 3.5 * kPi) return -1;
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

void CPolygon::MakeRect(double cx, double cy, double w, double h, double angle) {
    const double hw = w / 2;
    const double hh = h / 2;
    points.clear();
    points.emplace_back(cx - hw, cy - hh);
    points.emplace_back(cx + hw, cy - hh);
    points.emplace_back(cx + hw, cy + hh);
    points.emplace_back(cx - hw, cy + hh);
    RotatePoints(points, cx, cy, angle);
    KeepIfFinite(points);
}

void CPolygon::MakeBox8(double cx, double cy, double w, double h, double angle) {
    const double hw = w / 2;
    const double hh = h / 2;
    points.clear();
    points.emplace_back(cx - hw, cy - hh);
    points.emplace_back(cx, cy - hh);
    points.emplace_back(cx + hw, cy - hh);
    points.emplace_back(cx + hw, cy);
    points.emplace_back(cx + hw, cy + hh);
    points.emplace_back(cx, cy + hh);
    points.emplace_back(cx - hw, cy + hh);
    points.emplace_back(cx - hw, cy);
    RotatePoints(points, cx, cy, angle);
    KeepIfFinite(points);
}

void CPolygon::MakeEllipse(double cx, double cy, double w, double h, double angle) {
    const double rx = w * 0.5;
    const double ry = h * 0.5;
    const double m = rx > ry ? rx : ry;
    int n = TruncToInt(m * 2 * kPi * 0.125);
    n = n < 32 ? 32 : (n > 512 ? 512 : n);
    const double ca = std::cos(angle);
    const double sa = std::sin(angle);
    points.clear();
    points.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double t = (static_cast<double>(i) / n) * 2 * kPi;
        const double u = std::cos(t) * rx;
        const double v = std::sin(t) * ry;
        points.emplace_back(cx + ca * u - sa * v, cy + sa * u + ca * v);
    }
    KeepIfFinite(points);
}

void CPolygon::MakeSuperellipse(double cx, double cy, double w, double h, double exponent,
                                double angle) {
    constexpr int kCount = 512;
    const double p = 2 / exponent;
    const double ca = std::cos(angle);
    const double sa = std::sin(angle);
    // A zero sign means a zero coordinate, also where the power alone would be infinite.
    const auto axis = [p](double c, double half) {
        if (c == 0.0) return 0.0;
        const double m = std::pow(std::fabs(c), p) * half;
        return c > 0.0 ? m : -m;
    };
    points.clear();
    points.reserve(kCount);
    for (int i = 0; i < kCount; ++i) {
        const double t = i * (1.0 / kCount) * 2 * kPi;
        const double u = axis(std::cos(t), w / 2);
        const double v = axis(std::sin(t), h / 2);
        points.emplace_back(cx + ca * u - sa * v, cy + sa * u + ca * v);
    }
    KeepIfFinite(points);
}

void CPolygon::MakeRoundRect(double cx, double cy, double w, double h, double roundness) {
    const double hw = w / 2;
    const double hh = h / 2;
    const double r = (hw < hh ? hw : hh) * roundness;
    int n = TruncToInt(r * 2 * kPi * 0.25 * 0.125);
    n = n < 16 ? 16 : (n > 256 ? 256 : n);
    const double left = cx - hw;
    const double right = cx + hw;
    const double top = cy - hh;
    const double bottom = cy + hh;
    std::vector<double> sn(static_cast<size_t>(n));
    std::vector<double> cs(static_cast<size_t>(n));
    for (int i = 1; i < n; ++i) {
        const double a = (static_cast<double>(i) / n) * (kPi / 2);
        sn[static_cast<size_t>(i)] = std::sin(a) * r;
        cs[static_cast<size_t>(i)] = std::cos(a) * r;
    }
    points.clear();
    points.reserve(static_cast<size_t>(8 + 4 * (n - 1)));
    points.emplace_back(left + r, top);
    points.emplace_back(right - r, top);
    for (int i = 1; i < n; ++i) points.emplace_back(right - r + sn[i], top + r - cs[i]);
    points.emplace_back(right, top + r);
    points.emplace_back(right, bottom - r);
    for (int i = 1; i < n; ++i) points.emplace_back(right - r + cs[i], bottom - r + sn[i]);
    points.emplace_back(right - r, bottom);
    points.emplace_back(left + r, bottom);
    for (int i = 1; i < n; ++i) points.emplace_back(left + r - sn[i], bottom - r + cs[i]);
    points.emplace_back(left, bottom - r);
    points.emplace_back(left, top + r);
    for (int i = 1; i < n; ++i) points.emplace_back(left + r - cs[i], top + r - sn[i]);
    KeepIfFinite(points);
}

void CPolygon::MakeRoundRectRotated(double cx, double cy, double w, double h, double angle,
                                    double roundness) {
    MakeRoundRect(cx, cy, w, h, roundness);
    RotatePoints(points, cx, cy, angle);
    KeepIfFinite(points);
}

void CPolygon::MakeTaperQuad(double x1, double y1, double r1, double x2, double y2, double r2) {
    points.clear();
    const TPoint2 a(x1, y1);
    const TPoint2 b(x2, y2);
    TPoint2 nrm;
    if (!LeftNormal(a, b, nrm)) return;
    points.push_back(Moved(a, nrm, r1));
    points.push_back(Moved(a, nrm, -r1));
    points.push_back(Moved(b, nrm, -r2));
    points.push_back(Moved(b, nrm, r2));
    KeepIfFinite(points);
}

void CPolygon::MakeWedge(double x1, double y1, double x2, double y2, double r) {
    points.clear();
    const TPoint2 a(x1, y1);
    const TPoint2 b(x2, y2);
    TPoint2 nrm;
    if (!LeftNormal(a, b, nrm)) return;
    points.push_back(Moved(a, nrm, r));
    points.push_back(Moved(a, nrm, -r));
    points.push_back(b);
    KeepIfFinite(points);
}

void CPolygon::MakeSpindle(double x1, double y1, double x2, double y2, double r, double centre,
                           double length) {
    points.clear();
    const TPoint2 a(x1, y1);
    const TPoint2 b(x2, y2);
    TPoint2 nrm;
    if (!LeftNormal(a, b, nrm)) return;
    const TPoint2 d(x2 - x1, y2 - y1);
    double u0 = centre - length / 2;
    double u1 = centre + length / 2;
    if (u0 < 0) {
        u1 -= u0;
        u0 = 0;
    }
    if (u1 > 1) {
        u0 -= u1 - 1;
        u1 = 1;
    }
    const TPoint2 p0 = Moved(a, d, u0);
    const TPoint2 p1 = Moved(a, d, u1);
    points.push_back(a);
    points.push_back(Moved(p0, nrm, r));
    points.push_back(Moved(p1, nrm, r));
    points.push_back(b);
    points.push_back(Moved(p1, nrm, -r));
    points.push_back(Moved(p0, nrm, -r));
    KeepIfFinite(points);
}

void CPolygon::MakeStrokeOutline(const std::vector<TPoint2>& polyline, double width) {
    points.clear();
    if (!AllFinite(polyline)) return;
    const std::vector<TPoint2> v = WithoutRepeats(polyline, false);
    const size_t n = v.size();
    if (n < 2) return;
    std::vector<TPoint2> normals(n - 1);
    for (size_t e = 0; e + 1 < n; ++e) {
        if (!LeftNormal(v[e], v[e + 1], normals[e])) return;  // overflowing length
    }
    const double half = width / 2;
    points.resize(2 * n);
    for (int side = 0; side < 2; ++side) {
        const double o = side == 0 ? half : -half;
        for (size_t i = 0; i < n; ++i) {
            TPoint2 p;
            if (i == 0) {
                p = Moved(v[0], normals[0], o);
            } else if (i == n - 1) {
                p = Moved(v[i], normals[i - 1], o);
            } else {
                const TPoint2& in = normals[i - 1];
                const TPoint2& out = normals[i];
                p = Join(v[i], TPoint2(in.x * o, in.y * o), Diff(v[i], v[i - 1]),
                         TPoint2(out.x * o, out.y * o), Diff(v[i + 1], v[i]));
            }
            points[side == 0 ? i : 2 * n - 1 - i] = p;
        }
    }
    KeepIfFinite(points);
}

void CPolygon::MakeClosedStrokeOutline(const std::vector<TPoint2>& ring, double width) {
    points.clear();
    if (!AllFinite(ring)) return;
    const std::vector<TPoint2> v = WithoutRepeats(ring, false);
    const size_t n = v.size();
    if (n < 4 || v.back() != v.front()) return;
    // Edge e runs from v[e] to v[e + 1]; the closing point shares edge 0 and edge n - 2.
    std::vector<TPoint2> normals(n - 1);
    for (size_t e = 0; e + 1 < n; ++e) {
        if (!LeftNormal(v[e], v[e + 1], normals[e])) return;
    }
    const double half = width / 2;
    points.resize(2 * n);
    for (int side = 0; side < 2; ++side) {
        const double o = side == 0 ? half : -half;
        for (size_t i = 0; i < n; ++i) {
            const size_t ein = i == 0 ? n - 2 : i - 1;
            const size_t eout = i == n - 1 ? 0 : i;
            const TPoint2& in = normals[ein];
            const TPoint2& out = normals[eout];
            points[side == 0 ? i : 2 * n - 1 - i] =
                Join(v[i], TPoint2(in.x * o, in.y * o), Diff(v[ein + 1], v[ein]),
                     TPoint2(out.x * o, out.y * o), Diff(v[eout + 1], v[eout]));
        }
    }
    KeepIfFinite(points);
}

void CPolygon::MakeOffsetOutline(std::vector<std::vector<TPoint2>>& output,
                                 const std::vector<TPoint2>& polygon, double distance,
                                 bool inside) {
    output.clear();
    output.resize(2);
    if (!AllFinite(polygon)) return;
    const std::vector<TPoint2> v = WithoutRepeats(polygon, true);
    const size_t n = v.size();
    if (n < 2) return;
    const int orientation = OrientationOf(v);
    for (size_t i = 0; i < n; ++i) {
        const TPoint2& prev = v[(i + n - 1) % n];
        const TPoint2& cur = v[i];
        const TPoint2& next = v[(i + 1) % n];
        for (int k = 0; k < 2; ++k) {
            double b;
            double turn = kPi / 2;
            if (!inside) {
                b = k == 0 ? distance / 2 : -distance / 2;
            } else {
                b = k == 0 ? distance : 0.0;
                if (orientation == 1) turn = -kPi / 2;
            }
            TPoint2 p = cur;
            // With no offset both lines pass through the vertex: keep it exactly.
            if (b != 0.0) {
                TPoint2 in;
                TPoint2 out;
                if (!TurnedUnit(cur.x - prev.x, cur.y - prev.y, turn, in) ||
                    !TurnedUnit(next.x - cur.x, next.y - cur.y, turn, out)) {
                    output[0].clear();  // edges longer than the doubles reach
                    output[1].clear();
                    return;
                }
                p = Join(cur, TPoint2(in.x * b, in.y * b), Diff(cur, prev),
                         TPoint2(out.x * b, out.y * b), Diff(next, cur));
            }
            output[static_cast<size_t>(k)].push_back(p);
        }
    }
    if (!AllFinite(output[0]) || !AllFinite(output[1])) {
        output[0].clear();
        output[1].clear();
    }
}

bool CPolygon::MakeAxisOffset(CPolygon& output, int dx, int dy) const {
    const std::vector<TPoint2> v =
        AllFinite(points) ? WithoutRepeats(points, true) : std::vector<TPoint2>();
    const size_t n = v.size();
    if (n < 3) {
        output.points.clear();
        return false;
    }
    double cx = 0.0;
    double cy = 0.0;
    for (const TPoint2& p : v) {
        cx += p.x;
        cy += p.y;
    }
    cx /= static_cast<double>(n);
    cy /= static_cast<double>(n);
    // The shift of each edge, negated in doubles: the lowest int has no int negation.
    const double sx = dx;
    const double sy = dy;
    std::vector<TPoint2> shifts(n);
    for (size_t i = 0; i < n; ++i) {
        const TPoint2& a = v[i];
        const TPoint2& b = v[(i + 1) % n];
        if (std::fabs(b.x - a.x) >= std::fabs(b.y - a.y)) {
            shifts[i] = TPoint2(0.0, cy > (a.y + b.y) / 2 ? -sy : sy);
        } else {
            shifts[i] = TPoint2(cx > (a.x + b.x) / 2 ? -sx : sx, 0.0);
        }
    }
    output.points.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const size_t j = (i + 1) % n;
        const TPoint2& corner = v[j];
        if (!MeetNear(corner, shifts[i], Diff(corner, v[i]), shifts[j],
                      Diff(v[(j + 1) % n], corner), output.points[i])) {
            return false;
        }
    }
    return true;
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

void DropInvertedInnerRing(std::vector<std::vector<TPoint2>>& rings) {
    if (rings.size() != 2) return;
    const std::vector<TPoint2>& inner = rings[0];
    const std::vector<TPoint2>& outer = rings[1];
    if (inner.size() != outer.size() || inner.size() < 3) return;
    const size_t n = inner.size();
    for (size_t i = 0; i < n; ++i) {
        const TPoint2& a = outer[i];
        const TPoint2& b = outer[(i + 1) % n];
        const TPoint2& c = inner[i];
        const TPoint2& d = inner[(i + 1) % n];
        const double dot = (b.x - a.x) * (d.x - c.x) + (b.y - a.y) * (d.y - c.y);
        if (dot < 0) {
            rings[0].clear();
            return;
        }
    }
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

bool NormalizeClipRectD(int width, int height, double& x, double& y, double& w, double& h) {
    NormalizeRectD(x, y, w, h);
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(w) || !std::isfinite(h))
        return false;
    // Clipped in doubles, so that values far outside the int range are cut before converting.
    const double tx = std::trunc(x), ty = std::trunc(y);
    const double left = std::max(tx, 0.0), top = std::max(ty, 0.0);
    const double right = std::min(tx + std::trunc(w), double(width));
    const double bottom = std::min(ty + std::trunc(h), double(height));
    if (!(right > left) || !(bottom > top)) return false;
    x = left;
    y = top;
    w = right - left;
    h = bottom - top;
    return true;
}

}  // namespace neet
