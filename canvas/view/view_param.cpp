// The view transform.
#include "canvas/view/view_param.h"

#include <cmath>

#include "base/numeric/math_util.h"
#include "canvas/view/view.h"
#include "canvas/view/view_settings.h"

namespace neet {

// Each level covers a halving, with the upper bound included. Zoom 0.3 passes 0.25 at i = 1,
// giving level 1, scale 0.5 and remainder 0.6; zoom 0.5 also lands on level 1, with remainder 1.
// Below level 0 the remainder therefore stays above 0.5 and up to 1.
TMipLevel MipLevelForZoom(double zoom) {
    TMipLevel m;
    if (zoom > 0.5) {
        m.remainder = zoom;
        return m;
    }
    for (int i = 0; i <= 9; ++i) {
        const double b = std::pow(0.5, i + 1);
        if (zoom > b) {
            m.level = i;
            m.scale = 2 * b;
            m.remainder = zoom / (2 * b);
            return m;
        }
    }
    // Reached at 1/1024 or less, and for NaN, which fails every comparison; scale and remainder
    // keep their 1.0 defaults.
    m.level = -1;
    return m;
}

const std::vector<double>& DefaultZoomSteps() {
    // Must stay in ascending order: SetZoom takes the ends as its limits and the step methods
    // search upward.
    static const std::vector<double> steps = {
        0.015625, 0.02078125, 0.03125, 0.0415625, 0.0625, 0.083125, 0.125, 0.16625, 0.25,
        0.3325,   0.5,        0.665,   1.0,       1.5,    2.0,      3.0,   4.0,     6.0,
        8.0,      12.0,       16.0,    24.0,      32.0,   48.0,     64.0};
    return steps;
}

CMangaViewParam::CMangaViewParam(CMangaView* ownerView) : owner(ownerView) {}

namespace {

// NaN would pass through both comparisons unchanged, so SetScroll tests for finite values first.
double ClampScroll(double v) {
    const double m = CMangaViewParam::kMaxScroll;
    return v < -m ? -m : v > m ? m : v;
}

}  // namespace

bool CMangaViewParam::SetScroll(double x, double y) {
    // Both values are tested before either is stored, so a refusal never leaves half a move
    // behind.
    if (!std::isfinite(x) || !std::isfinite(y)) return false;
    scrollX = ClampScroll(x);
    scrollY = ClampScroll(y);
    return true;
}

bool CMangaViewParam::ScrollBy(double dx, double dy) {
    return SetScroll(scrollX + dx, scrollY + dy);
}

bool CMangaViewParam::ScrollByRotated(double dx, double dy) {
    // Mirror first, then rotate, the order ScreenToDocumentRotated uses, since the scroll is held
    // in unrotated axes. At a quarter turn without mirroring, (10, 0) adds 10 to scrollY.
    const double a = dx * flipX;
    const double b = dy * flipY;
    const double c = std::cos(angle), s = std::sin(angle);
    return ScrollBy(c * a - s * b, s * a + c * b);
}

void CMangaViewParam::SnapScroll() {
    if (zoom >= 1.0) return;
    // The offsets are held inside the int range, so truncating in doubles equals the 32-bit cut.
    scrollX = std::trunc(scrollX);
    scrollY = std::trunc(scrollY);
}

const std::vector<double>& CMangaViewParam::ZoomSteps() const {
    const std::vector<double>* steps = owner ? ZoomStepsOf(owner->Settings()) : nullptr;
    // An empty table also gives way to the default, because the callers read its first and last
    // entries unchecked.
    return steps && !steps->empty() ? *steps : DefaultZoomSteps();
}

bool CMangaViewParam::SetZoom(double z) {
    // Only NaN is refused; an infinite zoom clamps to an end of the table. Values between steps
    // are kept as they are.
    if (std::isnan(z)) return false;
    const std::vector<double>& t = ZoomSteps();
    zoom = z < t.front() ? t.front() : z > t.back() ? t.back() : z;
    return true;
}

void CMangaViewParam::ZoomInStep() {
    const std::vector<double>& t = ZoomSteps();
    const int n = int(t.size());
    int k = 0;
    // Finds the last step not above the zoom, then moves one past it: from 0.7, k rests on 0.665
    // and the result is 1.0. At the last step the zoom stays.
    for (int i = 0; i < n; ++i) {
        if (t[i] == zoom) {
            k = i;
            break;
        }
        if (zoom > t[i]) k = i;
    }
    zoom = t[k + 1 < n ? k + 1 : n - 1];
}

void CMangaViewParam::ZoomOutStep() {
    const std::vector<double>& t = ZoomSteps();
    const int n = int(t.size());
    // Starts at -1 so that a zoom on the first step stays there. Between steps the next lower one
    // is taken, 0.7 going to 0.665, while an exact 0.665 goes to 0.5.
    int k = -1;
    for (int i = 0; i < n; ++i) {
        if (t[i] == zoom) {
            k = i - 1;
            break;
        }
        if (zoom > t[i]) k = i;
    }
    zoom = k < 0 ? t[0] : t[k < n ? k : n - 1];
}

bool CMangaViewParam::SetAngle(double radians) {
    if (!std::isfinite(radians)) return false;
    double x = radians;
    // Whole turns counted in doubles: the same as a 32-bit count wherever that one fits, and
    // still defined for angles past it.
    if (x < 0) x = (1 - std::trunc(-x / -kTwoPi)) * kTwoPi + x;
    // For 7 radians the truncated quotient is 0, so one turn comes off and about 0.717 remains.
    if (x > kTwoPi) x = x - (1 - std::trunc((x - kTwoPi) / -kTwoPi)) * kTwoPi;
    // Rounding on a huge angle can leave the result a hair outside the turn.
    if (!(x >= 0)) x = 0;
    if (x > kTwoPi) x = kTwoPi;
    angle = x;
    return true;
}

void CMangaViewParam::ScreenToDocument(const TViewFrame& f, double sx, double sy, double& dx,
                                       double& dy) const {
    // The document's centre sits at the view's centre plus the scroll. With view width 800,
    // document width 1000, zoom 2 and no scroll, sx = 600 gives 200 / 2 + 500 = 600.
    dx = (sx - f.w * 0.5 - scrollX) / zoom + f.dw * 0.5;
    dy = (sy - f.h * 0.5 - scrollY) / zoom + f.dh * 0.5;
}

void CMangaViewParam::DocumentToScreen(const TViewFrame& f, double dx, double dy, double& sx,
                                       double& sy) const {
    sx = (dx - f.dw * 0.5) * zoom + (f.w * 0.5 + scrollX);
    sy = (dy - f.dh * 0.5) * zoom + (f.h * 0.5 + scrollY);
}

void CMangaViewParam::ScreenToDocumentRotated(const TViewFrame& f, double sx, double sy, double& dx,
                                              double& dy) const {
    if (!IsTransformed()) return ScreenToDocument(f, sx, sy, dx, dy);
    const double a = (sx - f.w * 0.5) * flipX;
    const double b = (sy - f.h * 0.5) * flipY;
    const double c = std::cos(angle), s = std::sin(angle);
    // The scroll comes off after the rotation; DocumentToScreenRotated undoes these steps in
    // reverse order, so the two must change together.
    const double u = c * a - s * b;
    const double v = c * b + s * a;
    dx = f.dw * 0.5 + (u - scrollX) / zoom;
    dy = f.dh * 0.5 + (v - scrollY) / zoom;
}

void CMangaViewParam::DocumentToScreenRotated(const TViewFrame& f, double dx, double dy, double& sx,
                                              double& sy) const {
    if (!IsTransformed()) return DocumentToScreen(f, dx, dy, sx, sy);
    const double e = (dx - f.dw * 0.5) * zoom + scrollX;
    const double g = (dy - f.dh * 0.5) * zoom + scrollY;
    const double c = std::cos(-angle), s = std::sin(-angle);
    sx = f.w * 0.5 + (c * e - s * g) * flipX;
    sy = f.h * 0.5 + (c * g + s * e) * flipY;
}

void CMangaViewParam::GetScaledExtent(double x, double y, double w, double h, double& ew,
                                      double& eh) const {
    ew = w * zoom;
    eh = h * zoom;
    // x is already in scaled pixels: x = -30 with w = 100 at zoom 2 leaves 170. A positive x cuts
    // nothing.
    if (x < 0) ew += x;
    if (y < 0) eh += y;
}

void SnapAngle45(double x0, double y0, double& x1, double& y1) {
    const double deg = RadToDeg(SafeAtan2(y1 - y0, x1 - x0));
    const double sq = (x1 - x0) * (x1 - x0) + (y1 - y0) * (y1 - y0);
    const double d = sq > 0 ? std::sqrt(sq) : 0.0;
    for (int off = -360; off <= 360; off += 45) {
        // Candidates lie 45 degrees apart, so at most one is within 5. From the origin, (100, 5)
        // at about 2.9 degrees becomes (100.12, 0), while (100, 10) at about 5.7 stays.
        if (std::fabs(deg - off) < 5.0) {
            const double r = DegToRad(off);
            x1 = x0 + std::cos(r) * d;
            y1 = y0 + std::sin(r) * d;
            return;
        }
    }
}

}  // namespace neet
