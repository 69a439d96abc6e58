/*
 * Turns a quad's edges into horizontal pixel spans with fixed-point source positions. The
 * constructor keeps its own copy of the corners, hands their edges to the filler and works out the
 * row range once; Row then cuts those edges with one row's centre line. A quad that is turned down
 * leaves the range at 0 to -1, so a loop over it runs no times.
 */
#include "image/transform/quad_scan.h"

#include <algorithm>
#include <cmath>

#include "image/transform/quad_mapper.h"

namespace neet {

namespace {

// A row whose source moves further than this per destination pixel is skipped.
constexpr double kMaxStep = 1000.0;

}  // namespace

CQuadScan::CQuadScan(const TQuadPoints& quad, int width, int height, bool halfShift)
    : width_(width), height_(height), halfShift_(halfShift) {
    if (quad.count < 3 || quad.count > 4 || !IsQuadMappable(quad) || width <= 0 || height <= 0)
        return;
    corners_ = quad;
    for (int i = 0; i < corners_.count; ++i)
        filler_.AddEdge(&corners_.points[i], &corners_.points[(i + 1) % corners_.count]);
    double ymin = corners_.points[0].y, ymax = ymin;
    for (int i = 1; i < corners_.count; ++i) {
        ymin = std::min(ymin, corners_.points[i].y);
        ymax = std::max(ymax, corners_.points[i].y);
    }
    const double t0 = std::trunc(ymin), t1 = std::trunc(ymax);
    // Row r counts when r + 0.5 lies in [ymin, ymax]: 2.5 to 5.4 gives rows 2 to 4, and a ymin of
    // 2.6 moves the first to 3.
    firstRow_ = static_cast<int>(t0) + (ymin - t0 > 0.5 ? 1 : 0);
    lastRow_ = static_cast<int>(t1) - (ymax - t1 < 0.5 ? 1 : 0);
    firstRow_ = std::max(firstRow_, 0);
    lastRow_ = std::min(lastRow_, height_ - 1);
}

bool CQuadScan::Row(int r, TQuadRow& out) const {
    const double y = r + 0.5;
    double x[2], u[2], v[2];
    int n = 0;
    for (int i = 0; i < filler_.count && n < 2; ++i) {
        double cx, cu, cv;
        if (!filler_.Interpolate(i, y, cx, cu, cv)) continue;
        // The line through a corner shared by two edges crosses once.
        if (n == 1 && cx == x[0]) continue;
        x[n] = cx;
        u[n] = cu;
        v[n] = cv;
        ++n;
    }
    if (n < 2) return false;
    const double w = width_;
    if ((x[0] <= 0.0 && x[1] <= 0.0) || (x[0] >= w && x[1] >= w)) return false;
    const int l = x[0] < x[1] ? 0 : 1, rt = 1 - l;
    double xl = x[l], ul = u[l], vl = v[l], xr = x[rt];
    const double du = (u[rt] - ul) / (xr - xl), dv = (v[rt] - vl) / (xr - xl);
    // Written as a negated test so that a NaN step is turned down too.
    if (!(std::fabs(du) <= kMaxStep && std::fabs(dv) <= kMaxStep)) return false;
    // Clipped at the left, the source position moves on as if the row had started there.
    if (xl < 0.0) {
        ul += -xl * du;
        vl += -xl * dv;
        xl = 0.0;
    }
    if (xr > w) xr = w;
    const double tr = std::trunc(xr);
    // A centre on the right crossing is left out while one on the left is kept, so spans meeting
    // there share no column.
    int e = static_cast<int>(tr) + (xr - tr > 0.5 ? 1 : 0);
    const double tl = std::trunc(xl), phi = xl - tl;
    const int s = static_cast<int>(tl) + (phi > 0.5 ? 1 : 0);
    // Distance from the left crossing to the centre of column s: xl = 2.7 gives s = 3 and c = 0.8,
    // which is 3.5 - 2.7.
    const double c = phi <= 0.5 ? 0.5 - phi : 1.5 - phi;
    ul += c * du;
    vl += c * dv;
    e = std::min(e, width_);
    if (s >= e) return false;
    out.s = s;
    out.e = e;
    out.u = static_cast<int64_t>(ul * 65536.0);
    out.v = static_cast<int64_t>(vl * 65536.0);
    out.du = static_cast<int64_t>(du * 65536.0);
    out.dv = static_cast<int64_t>(dv * 65536.0);
    if (halfShift_) {
        out.u -= 0x8000;
        out.v -= 0x8000;
    }
    return true;
}

}  // namespace neet
