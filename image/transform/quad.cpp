/*
 * Keeps up to four corners, each pairing a destination with a source position, and interpolates
 * both along the edges joining them. Corners are appended in order, then mirrored or moved in
 * place. Edges hold pointers to corners, so a corner moved later moves its edges too.
 */
#include "image/transform/quad.h"

#include <cmath>
#include <utility>

namespace neet {

bool TQuadPoints::AddPoint(double x, double y, double u, double v) {
    // count is a public field, so a negative value is refused here before it can index the array.
    if (count < 0 || count >= 4) return false;
    TQuadPoint& p = points[count];
    p.x = x;
    p.y = y;
    p.u = u;
    p.v = v;
    ++count;
    return true;
}

void TQuadPoints::GetXY(double& x, double& y, int i) const {
    if (!InStore(i)) {
        x = y = 0.0;
        return;
    }
    x = points[i].x;
    y = points[i].y;
}

void TQuadPoints::CopyPoint(TQuadPoint& out, int i) const {
    out = InStore(i) ? points[i] : TQuadPoint();
}

namespace {

void SwapSource(TQuadPoint& a, TQuadPoint& b) {
    std::swap(a.u, b.u);
    std::swap(a.v, b.v);
}

}  // namespace

void TQuadPoints::MirrorH() {
    SwapSource(points[0], points[1]);
    SwapSource(points[2], points[3]);
}

void TQuadPoints::MirrorV() {
    SwapSource(points[0], points[3]);
    SwapSource(points[1], points[2]);
}

void TQuadPoints::OffsetAndScale(double scale, double dx, double dy) {
    // A count outside 0..4 is clamped: 9 moves four points, -1 none.
    const int n = count < 0 ? 0 : (count > 4 ? 4 : count);
    for (int i = 0; i < n; ++i) {
        // The offset is added before scaling: x 10 with dx 5 and scale 2 gives 30.
        points[i].x = (points[i].x + dx) * scale;
        points[i].y = (points[i].y + dy) * scale;
    }
}

double Length2(const TPoint2& vector) {
    const double s = vector.x * vector.x + vector.y * vector.y;
    if (s == 0.0) return 0.0;
    return std::sqrt(s);
}

bool CQuadFiller::AddEdge(const TQuadPoint* a, const TQuadPoint* b) {
    if (!a || !b || count < 0 || count >= 4) return false;
    edges[count].a = a;
    edges[count].b = b;
    ++count;
    return true;
}

bool CQuadFiller::Interpolate(int i, double y, double& x, double& u, double& v) const {
    if (i < 0 || i >= count || i >= 4) return false;
    const TQuadPoint* top = edges[i].a;
    const TQuadPoint* bottom = edges[i].b;
    if (!top || !bottom || top->y == bottom->y) return false;
    // Only the local pointers swap, so an edge may be added in either direction.
    if (bottom->y < top->y) std::swap(top, bottom);
    // Written so that a NaN y (or NaN end) fails too.
    if (!(y >= top->y && y < bottom->y)) return false;
    if (y == top->y) {
        x = top->x;
        u = top->u;
        v = top->v;
        return true;
    }
    // Equal heights were refused above, so the divisor is never zero. From y 2 to 6, scanline 3
    // gives t 0.25, and u running 0 to 8 gives 2.
    const double t = (y - top->y) / (bottom->y - top->y);
    x = top->x + (bottom->x - top->x) * t;
    u = top->u + (bottom->u - top->u) * t;
    v = top->v + (bottom->v - top->v) * t;
    return true;
}

}  // namespace neet
