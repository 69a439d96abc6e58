// Catmull-Rom polyline resampling and disc rows.
#include "base/geometry/polyline.h"

#include <cmath>

#include "base/geometry/rect.h"

namespace neet {

namespace {

// A span never emits more samples than this, whatever spacing it is asked for.
constexpr double kMaxSamplesPerSpan = 1 << 20;

double Distance(const TPoint2& a, const TPoint2& b) {
    return std::hypot(b.x - a.x, b.y - a.y);
}

}  // namespace

// Hermite cubic whose slope at p1 and p2 is half the difference of the points on either side,
// which makes neighbouring spans meet without a kink. For the values 0, 1, 2, 3 both slopes are 1,
// the square and cube terms cancel, and t = 0.5 gives 1.5.
double CatmullRom(double p0, double p1, double p2, double p3, double t) {
    const double m1 = (p2 - p0) * 0.5;
    const double m2 = (p3 - p1) * 0.5;
    return ((2 * p1 - 2 * p2 + m1 + m2) * t + (3 * p2 - 3 * p1 - 2 * m1 - m2)) * t * t + m1 * t +
           p1;
}

void CatmullRomPoint(TPoint2& out, const TPoint2& p0, const TPoint2& p1, const TPoint2& p2,
                     const TPoint2& p3, double t) {
    out.x = CatmullRom(p0.x, p1.x, p2.x, p3.x, t);
    out.y = CatmullRom(p0.y, p1.y, p2.y, p3.y, t);
}

TPoint2 PolarVector(double length, double angle) {
    return TPoint2(length * std::cos(angle), length * std::sin(angle));
}

// Every index past the same end gives the same point, and with one or two points the end point
// itself is returned, since there is no turn to continue. For (0,0), (4,0), (4,4) and index -1 the
// angles are pi and -pi/2, so the new edge has length 1 and direction pi/2, giving (0,1).
TPoint2 GetExtendedPoint(const std::vector<TPoint2>& points, int index) {
    const int n = static_cast<int>(points.size());
    if (n == 0) return TPoint2();
    if (index >= 0 && index < n) return points[index];
    if (index < 0) {
        if (n <= 2) return points[0];
        const TPoint2& p0 = points[0];
        const double a0 = PointAngle(p0, points[1]);
        const double a1 = PointAngle(points[1], points[2]);
        const TPoint2 v = PolarVector(0.25 * Distance(p0, points[1]), a0 + (a0 - a1));
        return TPoint2(p0.x + v.x, p0.y + v.y);
    }
    if (n < 3) return points[n - 1];
    const TPoint2& pa = points[n - 3];
    const TPoint2& pb = points[n - 2];
    const TPoint2& pc = points[n - 1];
    const double a0 = PointAngle(pc, pb);
    const double a1 = PointAngle(pb, pa);
    const TPoint2 v = PolarVector(0.25 * Distance(pb, pc), a0 + (a0 - a1));
    return TPoint2(pc.x + v.x, pc.y + v.y);
}

void ResamplePolyline(const std::vector<TPoint2>& in, std::vector<TPoint2>& out, double spacing,
                      bool closed) {
    // Clearing comes before the first read of the input, so in and out must be different vectors.
    out.clear();
    const int n = static_cast<int>(in.size());
    if (n < 2) return;
    const int spans = closed ? n : n - 1;
    TPoint2 q[4];
    for (int k = 0; k < spans; ++k) {
        for (int j = 0; j < 4; ++j) {
            // Span k runs from point k to k + 1 and needs one neighbour on each side. A closed
            // line wraps the index (-1 becomes n - 1), an open one extends past its ends.
            const int i = k - 1 + j;
            q[j] = closed ? in[((i % n) + n) % n] : GetExtendedPoint(in, i);
        }
        // Length estimated from five chords of the span.
        double length = 0.0;
        TPoint2 prev = q[1];
        for (int j = 1; j <= 5; ++j) {
            TPoint2 p;
            CatmullRomPoint(p, q[0], q[1], q[2], q[3], j * 0.2);
            length += Distance(prev, p);
            prev = p;
        }
        if (!(length > 0.0)) continue;  // also a span of non-finite points
        double count;
        // With a spacing, length 12 and spacing 5 give 3 samples. With spacing 0, length 40 gives
        // 8, length 20 gives 10 and length 10 gives 5.
        if (spacing != 0.0)
            count = std::trunc(length / spacing) + 1;
        else if (length > 30)
            count = std::trunc(length / 5);
        else if (length > 15)
            count = std::trunc(length * 0.5);
        else if (length < 2)
            count = 1;
        else
            count = 5;
        // Negative, absurdly fine or non-finite spacings must not stall or exhaust memory.
        if (!(count >= 1)) count = 1;
        // The cap must precede the conversion to int, which is undefined for a double outside the
        // int range.
        if (count > kMaxSamplesPerSpan) count = kMaxSamplesPerSpan;
        const int c = static_cast<int>(count);
        const double step = 1.0 / c;
        // Samples are even in t, not in distance, and stop short of t = 1, because the next span
        // starts with that point. The last span has no successor, so its end is appended after the
        // loop.
        for (int j = 0; j < c; ++j) {
            TPoint2 p;
            CatmullRomPoint(p, q[0], q[1], q[2], q[3], j * step);
            out.push_back(p);
        }
    }
    out.push_back(closed ? in[0] : in[n - 1]);
}

// Appends without clearing, and a negative radius adds nothing. Half-widths are truncated: radius
// 2 gives 0, 1, 2, 1, 0 for rows -2 to 2, ten pairs in all.
void MakeDiscSpans(TDiscSpans& spans, int r) {
    if (r < 0) return;
    for (int i = -r; i <= r; ++i) {
        const int64_t d = int64_t(r) * r - int64_t(i) * i;
        const int32_t a = d == 0 ? 0 : static_cast<int32_t>(std::sqrt(static_cast<double>(d)));
        spans.emplace_back(-a, i);
        spans.emplace_back(a, i);
    }
}

}  // namespace neet
