/*
 * Works out segment geometry by treating sloped, vertical and horizontal lines apart, since the
 * slope formulas would divide by zero on axis-aligned ones. IntersectInBand runs the line
 * intersection and then the band test, and Reflect builds on the foot that ProjectPoint finds.
 * BezierChordLength reads two segments as the x and y cubics of one curve and samples both at the
 * same t.
 */
#include "base/geometry/segment.h"

#include <cfloat>
#include <cmath>

namespace neet {

namespace {
constexpr double kQuarterTurn = 1.57079632679489661923;
}

// Each dot product is positive when p lies on the inner side of that end. For (0,0)-(10,0) and p =
// (3,50) they are 30 and 70, so distance from the line plays no part.
bool TSegment::HitTest(const TPoint2& p) const {
    const double dx = x2 - x1;
    const double dy = y2 - y1;
    const double fromA = dx * (p.x - x1) + dy * (p.y - y1);
    const double fromB = -dx * (p.x - x2) - dy * (p.y - y2);
    return fromA >= 0.0 && fromB >= 0.0;
}

bool TSegment::Intersect(const TSegment& o, TPoint2& point) const {
    // A zero-length other sets both flags. Each branch below first tests the flag that yields a
    // point, so such a segment never counts as parallel.
    const bool otherHorizontal = o.y1 == o.y2;
    const bool otherVertical = o.x1 == o.x2;
    if (y1 != y2 && x1 != x2) {
        const double m = (y2 - y1) / (x2 - x1);
        const double k = y1 - x1 * m;
        if (otherHorizontal) {
            point = TPoint2((o.y1 - y1) / m + x1, o.y1);
        } else if (otherVertical) {
            point = TPoint2(o.x1, (o.x1 - x1) * m + y1);
        } else {
            const double n = (o.y2 - o.y1) / (o.x2 - o.x1);
            if (m == n) return false;
            // Equates both line equations: (0,0)-(2,2) and (0,4)-(4,0) give m = 1, k = 0, n = -1,
            // hence x = 4 / 2 = 2 and y = 2.
            const double x = (o.y1 - o.x1 * n - k) / (m - n);
            point = TPoint2(x, k + x * m);
        }
        return true;
    }
    if (y1 != y2) {  // vertical
        if (otherHorizontal) {
            point = TPoint2(x1, o.y1);
        } else if (otherVertical) {
            return false;
        } else {
            point = TPoint2(x1, (o.y2 - o.y1) / (o.x2 - o.x1) * (x1 - o.x1) + o.y1);
        }
        return true;
    }
    // Horizontal, zero-length included.
    if (otherVertical) {
        point = TPoint2(o.x1, y1);
    } else if (otherHorizontal) {
        return false;
    } else {
        point = TPoint2((y1 - o.y1) / ((o.y2 - o.y1) / (o.x2 - o.x1)) + o.x1, y1);
    }
    return true;
}

bool TSegment::IntersectInBand(const TSegment& other, const TSegment& band, TPoint2& point) const {
    // When only the band test fails, point has already been overwritten with the meeting point.
    return Intersect(other, point) && band.HitTest(point);
}

double TSegment::ProjectPoint(const TPoint2& p, TPoint2& foot) const {
    if (x1 != x2 && y1 == y2) {
        foot = TPoint2(p.x, y1);
        return std::fabs(y1 - p.y);
    }
    if (x1 != x2) {
        const double m = (y2 - y1) / (x2 - x1);
        const double e = -1.0 / m;
        const double c = y1 - x1 * m;
        // Meets the line with its perpendicular through p: for (0,0)-(2,2) and p = (0,2), m = 1
        // and e = -1 put the foot at (1,1).
        foot.x = (p.y - e * p.x - c) / (m - e);
        foot.y = foot.x * m + c;
        const double dx = p.x - foot.x;
        const double dy = p.y - foot.y;
        const double sq = dx * dx + dy * dy;
        return sq > 0.0 ? std::sqrt(sq) : 0.0;
    }
    if (y1 != y2) {
        foot = TPoint2(x1, p.y);
        return std::fabs(x1 - p.x);
    }
    foot = TPoint2(x1, y1);
    return DBL_MAX;
}

void TSegment::Reflect(const TPoint2& p, TPoint2& mirrored) const {
    TPoint2 foot;
    // The returned distance is ignored, so a zero-length segment mirrors p through its single
    // point.
    ProjectPoint(p, foot);
    mirrored = TPoint2(2.0 * foot.x - p.x, 2.0 * foot.y - p.y);
}

void TSegment::Offset(double distance) {
    const double dx = x2 - x1;
    const double dy = y2 - y1;
    const double len = std::sqrt(dx * dx + dy * dy);
    // Without a direction there is no normal; this also stops a NaN length from reaching the ends.
    if (!(len > 0.0)) return;
    const double ux = dx / len;
    const double uy = dy / len;
    // The unit direction turned by a quarter turn, as the rotation formula gives it.
    const double c = std::cos(kQuarterTurn);
    const double s = std::sin(kQuarterTurn);
    const double nx = ux * c - uy * s;
    const double ny = uy * c + ux * s;
    x1 += nx * distance;
    y1 += ny * distance;
    x2 += nx * distance;
    y2 += ny * distance;
}

double TSegment::BezierAt(double t) const {
    const double u = 1.0 - t;
    return u * u * u * x1 + 3.0 * t * u * u * y1 + 3.0 * t * t * u * x2 + t * t * t * y2;
}

double BezierChordLength(const TSegment& xs, const TSegment& ys, int n) {
    if (n <= 0) return 0.0;
    const double step = 1.0 / n;
    double t = 0.0;
    double px = xs.BezierAt(0.0);
    double py = ys.BezierAt(0.0);
    double total = 0.0;
    for (int i = 0; i < n; ++i) {
        // The step is added up, so for some n the last sample misses t = 1 by rounding.
        t += step;
        const double qx = xs.BezierAt(t);
        const double qy = ys.BezierAt(t);
        total += std::hypot(qx - px, qy - py);
        px = qx;
        py = qy;
    }
    return total;
}

}  // namespace neet
