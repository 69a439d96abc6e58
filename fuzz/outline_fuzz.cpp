// Polygon outlines: the shape generators and the queries on point lists, driven by sequences of
// operations with numbers from the input (NaN, infinities and values near the double limit
// included). What must hold: a generator gives finite points or an empty list, and nothing at
// all from non-finite input; the point counts are the ones promised; queries answer within
// their ranges and agree with the points.
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "base/geometry/outline.h"
#include "fuzz/fuzz_input.h"

namespace outline_fuzz {

using neet::CPolygon;
using neet::TPoint2;
using neet::TRectD;

// One selector byte decides the source. Values 0 to 10 give extremes or special scales that ignore
// lo and hi, 11 to 127 a quarter-step grid, and 128 to 255 a fine fraction of the range. Callers
// therefore cannot count on a result within lo and hi, nor on a finite one.
double Number(TFuzzInput& in, double lo, double hi) {
    const uint8_t kind = in.Byte();
    const double inf = std::numeric_limits<double>::infinity();
    switch (kind) {
        case 0:
            return std::numeric_limits<double>::quiet_NaN();
        case 1:
            return inf;
        case 2:
            return -inf;
        case 3:
            return DBL_MAX;
        case 4:
            return -DBL_MAX;
        case 5:
            return 1e300;
        case 6:
            return 1e154;  // squares near the double limit
        // The smallest positive double: multiplying it by anything of magnitude below one half
        // rounds to zero.
        case 7:
            return 4.9e-324;
        case 8:
            return in.Double();
        case 9:
            return 1e-9 * in.Range(-100, 100);
        case 10:
            return 1e9 * in.Range(-100, 100);
        default:
            break;
    }
    // Quarters are exact in binary, so equal coordinates, collinear points and zero sizes turn up
    // often. With lo = -500 and hi = 500 the step runs from 0 to 4000, and step 2 gives -499.5.
    if (kind < 128) return lo + in.Range(0, int((hi - lo) * 4)) * 0.25;
    // Dividing by 65535 lets the largest 16-bit value reach hi itself, while 0 gives lo.
    return lo + (hi - lo) * (in.U16() / 65535.0);
}

// True for an empty list, which is why an empty generator result passes the finiteness checks.
bool AllFinite(const std::vector<TPoint2>& pts) {
    for (const TPoint2& p : pts)
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
    return true;
}

// Looks at the first n values only. The operations below pass the count of leading arguments that
// the tested call takes, so an unused NaN further on does not matter.
bool AllFinite(const double* v, int n) {
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(v[i])) return false;
    return true;
}

// Some vertex where the outline turns straight back (repeated points passed over).
bool HasReversal(const std::vector<TPoint2>& pts) {
    // Repeated points must go first: an edge of zero length makes both cross and dot zero, which
    // would hide a reversal at that spot. Points with NaN never compare equal, so they stay.
    std::vector<TPoint2> ring;
    for (const TPoint2& p : pts)
        if (ring.empty() || p != ring.back()) ring.push_back(p);
    while (ring.size() > 1 && ring.back() == ring.front()) ring.pop_back();
    const size_t n = ring.size();
    // Indices wrap round, so the corners at the closing edge are tested too. Fewer than three
    // distinct neighbours give no corner and the answer is false.
    for (size_t i = 0; i < n && n >= 3; ++i) {
        const TPoint2& a = ring[i];
        const TPoint2& b = ring[(i + 1) % n];
        const TPoint2& c = ring[(i + 2) % n];
        const double cross = (b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x);
        const double dot = (b.x - a.x) * (c.x - b.x) + (b.y - a.y) * (c.y - b.y);
        // Only an exact reversal counts. For a = (0,0), b = (4,0), c = (1,0) cross is 0 and dot is
        // 4 * -3 = -12, so it is one; with c = (6,0) dot is 8 and the line merely goes on.
        if (cross == 0 && dot < 0) return true;
    }
    return false;
}

// Replaces the list with 0 to 24 points, so an empty stroke and a single point are ordinary
// results, and the coordinates may be non-finite.
void ReadPoints(TFuzzInput& in, std::vector<TPoint2>& pts) {
    pts.clear();
    const int n = in.Range(0, 24);
    // Repeated points are common in strokes: some are copies of the one before.
    for (int i = 0; i < n; ++i) {
        // About one point in four repeats its predecessor and takes no coordinate bytes from the
        // input. The first point cannot, as back() needs a non-empty list.
        if (!pts.empty() && in.Range(0, 3) == 0) {
            pts.push_back(pts.back());
            continue;
        }
        const double x = Number(in, -500, 500), y = Number(in, -500, 500);
        pts.emplace_back(x, y);
    }
}

// A generator's output: finite or empty, and empty whenever an argument was not finite.
void CheckShape(const CPolygon& poly, bool finiteInput) {
    FUZZ_CHECK(AllFinite(poly.points));
    // The reverse is not demanded: a generator may also return an empty list for finite arguments,
    // such as sizes it does not accept.
    if (!finiteInput) FUZZ_CHECK(poly.points.empty());
}

// Runs after every operation on whatever polygon is left, so it assumes nothing about the points:
// each check first narrows to the counts and finite values for which its claim holds.
void CheckQueries(TFuzzInput& in, const CPolygon& poly) {
    const int n = poly.GetCount();
    const int orientation = poly.GetOrientation();
    FUZZ_CHECK(orientation >= -1 && orientation <= 1);
    if (n < 3) FUZZ_CHECK(orientation == 0);
    const int convexity = poly.GetConvexity();
    FUZZ_CHECK(convexity >= -1 && convexity <= 1);
    // Convexity must be 0 when a point is not finite. For the orientation only the range and the
    // short-list case are required.
    if (n < 3 || !AllFinite(poly.points)) FUZZ_CHECK(convexity == 0);

    // The probe range is wider than the ±500 of the points, so that some probes fall outside the
    // shape.
    const double x = Number(in, -600, 600), y = Number(in, -600, 600);
    const int inside = poly.ContainsPoint(x, y);
    FUZZ_CHECK(inside >= -1 && inside <= 1);
    if (n < 3) FUZZ_CHECK(inside == 0);
    // Too few points takes precedence over bad numbers: two points and a NaN probe answer 0, three
    // points and a NaN probe answer -1.
    if (n >= 3 && (!std::isfinite(x) || !std::isfinite(y) || !AllFinite(poly.points)))
        FUZZ_CHECK(inside == -1);
    // The mean of a convex polygon's vertices lies inside it. Slivers are left out, where the
    // turns and sides are rounding, and so are outlines that go straight back on themselves
    // somewhere (a spike, a stroke of negative width): a reversal counts as no turn, so the rest
    // may look convex. (A vertex itself is no good probe: beside collinear edge midpoints its
    // side of the neighbouring edges is rounding too.)
    if (convexity == 1 && n >= 3) {
        const TRectD box = poly.GetBounds();
        const TPoint2& o = poly.points[0];
        double area = 0;
        for (int i = 1; i + 1 < n; ++i) {
            const TPoint2& a = poly.points[i];
            const TPoint2& b = poly.points[i + 1];
            // A fan of triangles from the first vertex, summed with sign and not halved, so this
            // is twice the area: a 10 by 10 square gives 200.
            area += (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
        }
        // As area is doubled, the limit means the shape must fill more than a twentieth of its
        // box. For a 10 by 10 box the sum must exceed 10.
        bool tame = box.w > 1e-3 && box.h > 1e-3 && std::fabs(area) > 0.1 * box.w * box.h &&
                    !HasReversal(poly.points);
        // Far from the origin the rounding of the mean and of the side tests grows with the
        // coordinates, so large shapes are left out as well.
        for (const TPoint2& p : poly.points)
            tame = tame && std::fabs(p.x) < 1e6 && std::fabs(p.y) < 1e6;
        double mx = 0, my = 0;
        // Called for shapes that are not tame too; only the claim about its answer is limited to
        // tame ones.
        poly.GetCentroid(mx, my);
        if (tame) FUZZ_CHECK(poly.ContainsPoint(mx, my) == 1);
    }

    double distance = -1;
    const int nearest = poly.NearestVertex(x, y, distance);
    // An empty polygon also answers 0, so callers must look at the count before they use the
    // index.
    FUZZ_CHECK(n == 0 ? nearest == 0 : (nearest >= 0 && nearest < n));
    if (n > 0) {
        const TPoint2 probe = poly.points[in.Range(0, n - 1)];
        // With repeated points the index found may differ from the one drawn, so the point at that
        // index is compared and not the index.
        const int found = poly.FindPoint(probe);
        // NaN never equals itself, so such a point cannot be found.
        if (probe == probe) FUZZ_CHECK(found >= 0 && found < n && poly.points[found] == probe);
    }
    // Starting from 1 shows that an empty polygon writes zeros instead of leaving the outputs
    // alone.
    double cx = 1, cy = 1;
    poly.GetCentroid(cx, cy);
    if (n == 0) FUZZ_CHECK(cx == 0 && cy == 0);

    const TRectD bounds = poly.GetBounds();
    if (n > 0 && AllFinite(poly.points)) {
        // Holds even for a single point or a straight line, whose extent is zero in some
        // direction: the box must still not count as empty.
        FUZZ_CHECK(!bounds.IsEmpty());
        for (const TPoint2& p : poly.points) {
            // The near edges have to hold exactly; only the far ones, which are sums, get slack.
            FUZZ_CHECK(p.x >= bounds.x && p.y >= bounds.y);
            // The far edge is x + w; each move of the near edge rounds the width once more.
            const double slackX = (std::fabs(bounds.x) + std::fabs(bounds.w)) * 1e-12;
            const double slackY = (std::fabs(bounds.y) + std::fabs(bounds.h)) * 1e-12;
            // With coordinates near DBL_MAX the sum can overflow to infinity, and then there is no
            // far edge to compare with. For x = -500 and w = 1000 the slack is 1.5e-9.
            if (std::isfinite(bounds.x + bounds.w)) FUZZ_CHECK(p.x <= bounds.x + bounds.w + slackX);
            if (std::isfinite(bounds.y + bounds.h)) FUZZ_CHECK(p.y <= bounds.y + bounds.h + slackY);
        }
    }
    if (n == 0) FUZZ_CHECK(bounds.IsEmpty());
}

}  // namespace outline_fuzz

// The polygon lives through all steps, so operations build on each other: an ellipse may be
// rotated, thinned and closed before the queries see it. All state is local, so an input gives the
// same run each time.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace outline_fuzz;
    TFuzzInput in(data, size);
    CPolygon poly;
    std::vector<TPoint2> line;
    int steps = 0;
    // The step limit bounds the time one input can take.
    while (!in.Empty() && steps++ < 24) {
        const int op = in.Range(0, 19);
        // All seven numbers are read before the operation is looked at, even by operations that
        // use none of them.
        double v[7];
        v[0] = Number(in, -500, 500);
        v[1] = Number(in, -500, 500);
        v[2] = Number(in, -600, 600);
        v[3] = Number(in, -600, 600);
        // Slightly more than a full turn either way when used as an angle; several cases scale it
        // by 5 and use it as a width, negative ones included.
        v[4] = Number(in, -7, 7);
        // Reaches below 0 and above 1 on purpose, so that values outside a unit range are tried as
        // well.
        v[5] = Number(in, -2, 3);
        v[6] = Number(in, -2, 3);
        switch (op) {
            case 0:
                poly.MakeRect(v[0], v[1], v[2], v[3], v[4]);
                CheckShape(poly, AllFinite(v, 5));
                FUZZ_CHECK(poly.points.empty() || poly.GetCount() == 4);
                break;
            case 1:
                poly.MakeBox8(v[0], v[1], v[2], v[3], v[4]);
                CheckShape(poly, AllFinite(v, 5));
                FUZZ_CHECK(poly.points.empty() || poly.GetCount() == 8);
                break;
            case 2:
                poly.MakeEllipse(v[0], v[1], v[2], v[3], v[4]);
                CheckShape(poly, AllFinite(v, 5));
                FUZZ_CHECK(poly.points.empty() ||
                           (poly.GetCount() >= 32 && poly.GetCount() <= 512));
                break;
            case 3: {
                // Gives -8 to 12 for ordinary input, and infinity when v[5] is near the double
                // limit. That is why the shape check here covers only the first five numbers.
                const double e = v[5] * 4;
                poly.MakeSuperellipse(v[0], v[1], v[2], v[3], e, v[4]);
                // An infinite exponent still has a finite shape (a cross or a box).
                CheckShape(poly, AllFinite(v, 5));
                FUZZ_CHECK(poly.points.empty() || poly.GetCount() == 512);
                break;
            }
            case 4:
                poly.MakeRoundRect(v[0], v[1], v[2], v[3], v[5]);
                // v[4] is not passed to this shape, so it must not take part in the finite test;
                // hence the separate look at v[5].
                CheckShape(poly, AllFinite(v, 4) && std::isfinite(v[5]));
                break;
            case 5:
                poly.MakeRoundRectRotated(v[0], v[1], v[2], v[3], v[4], v[5]);
                CheckShape(poly, AllFinite(v, 6));
                break;
            case 6:
                poly.MakeTaperQuad(v[0], v[1], v[5] * 20, v[2], v[3], v[6] * 20);
                // v[5] * 20 can overflow although v[5] is finite. The check then asks only for
                // finite points, not for an empty list.
                CheckShape(poly, AllFinite(v, 4) && std::isfinite(v[5]) && std::isfinite(v[6]));
                break;
            case 7:
                poly.MakeWedge(v[0], v[1], v[2], v[3], v[5] * 20);
                CheckShape(poly, AllFinite(v, 4) && std::isfinite(v[5]));
                break;
            case 8:
                poly.MakeSpindle(v[0], v[1], v[2], v[3], v[4] * 5, v[5], v[6]);
                CheckShape(poly, AllFinite(v, 7));
                FUZZ_CHECK(poly.points.empty() || poly.GetCount() == 6);
                break;
            case 9:
                ReadPoints(in, line);
                poly.MakeStrokeOutline(line, v[4] * 5);
                CheckShape(poly, AllFinite(line) && std::isfinite(v[4]));
                break;
            case 10:
                ReadPoints(in, line);
                // Half the time the start is repeated at the end, so closed strokes come both with
                // and without an explicit closing point.
                if (!line.empty() && in.Bool()) line.push_back(line.front());
                poly.MakeClosedStrokeOutline(line, v[4] * 5);
                CheckShape(poly, AllFinite(line) && std::isfinite(v[4]));
                break;
            case 11: {
                ReadPoints(in, line);
                // Starts with 0 to 3 lists, so the call has to bring the count to exactly two
                // whatever it was given.
                std::vector<std::vector<TPoint2>> out(in.Range(0, 3));
                CPolygon::MakeOffsetOutline(out, line, v[4] * 5, in.Bool());
                FUZZ_CHECK(out.size() == 2);
                FUZZ_CHECK(AllFinite(out[0]) && AllFinite(out[1]));
                if (!AllFinite(line) || !std::isfinite(v[4]))
                    FUZZ_CHECK(out[0].empty() && out[1].empty());
                break;
            }
            case 12: {
                CPolygon out;
                // Small offsets give usable shapes, while full 32-bit ones try the extremes.
                const int dx = in.Bool() ? in.Range(-50, 50) : in.I32();
                const int dy = in.Bool() ? in.Range(-50, 50) : in.I32();
                const bool ok = poly.MakeAxisOffset(out, dx, dy);
                if (ok) FUZZ_CHECK(AllFinite(out.points));
                if (!AllFinite(poly.points)) FUZZ_CHECK(!ok);
                // The result is built apart and taken over only on success, so a refused offset
                // leaves the polygon for the next step.
                if (ok) poly.points = out.points;
                break;
            }
            case 13: {
                const std::vector<TPoint2> before = poly.points;
                poly.Rotate(v[0], v[1], v[4]);
                if (!AllFinite(v, 2) || !std::isfinite(v[4])) {
                    FUZZ_CHECK(poly.points.size() == before.size());
                    // Compared as bytes because a NaN point is never equal to itself; a rotation
                    // by non-finite numbers must leave every bit alone.
                    for (size_t i = 0; i < before.size(); ++i)
                        FUZZ_CHECK(std::memcmp(&before[i], &poly.points[i], sizeof(TPoint2)) == 0);
                }
                FUZZ_CHECK(poly.points.size() == before.size());
                break;
            }
            case 14: {
                const std::vector<TPoint2> before = poly.points;
                poly.Thin(v[5] * 30);
                FUZZ_CHECK(poly.points.size() <= before.size());
                // Nothing can be dropped from one or two points, since both ends are kept.
                if (before.size() < 3) FUZZ_CHECK(poly.points.size() == before.size());
                if (!before.empty() && !poly.points.empty()) {
                    // The ends must survive bit for bit, whatever the tolerance, even a negative
                    // or non-finite one.
                    FUZZ_CHECK(
                        std::memcmp(&before.front(), &poly.points.front(), sizeof(TPoint2)) == 0);
                    FUZZ_CHECK(std::memcmp(&before.back(), &poly.points.back(), sizeof(TPoint2)) ==
                               0);
                }
                break;
            }
            case 15: {
                const size_t before = poly.points.size();
                poly.Close();
                // A point is added even if the outline is closed already: 4 points become 5, and a
                // second call makes 6. An empty one stays empty.
                FUZZ_CHECK(poly.points.size() == (before == 0 ? 0 : before + 1));
                break;
            }
            case 16: {
                // The limit also keeps shapes of 512 points from growing further.
                if (poly.points.size() < 64) poly.AddPoint(v[0], v[1]);
                break;
            }
            case 17: {
                double x = v[0], y = v[1], w = v[2], h = v[3];
                // Works on copies, so v still holds the original rectangle for the comparison.
                neet::NormalizeRectD(x, y, w, h);
                if (AllFinite(v, 4)) {
                    FUZZ_CHECK(w >= 0 && h >= 0);
                    // The left edge must stay put. For x = 10, w = -4 it is 6 before, and after
                    // normalizing to x = 6, w = 4 it is 6 again. Sums that overflow are passed
                    // over.
                    FUZZ_CHECK(std::fmin(x, x + w) == std::fmin(v[0], v[0] + v[2]) ||
                               !std::isfinite(v[0] + v[2]));
                }
                break;
            }
            case 18:
                poly.Clear();
                FUZZ_CHECK(poly.GetCount() == 0);
                break;
            default:
                break;
        }
        // Takes further bytes of the same input for its probes, so the queries also shift what the
        // next operation reads.
        CheckQueries(in, poly);
    }
    return 0;
}
