// The live ruler: editing steps, canvas moves and scales, and grid snapping of points.
#include "engine/document/snap_state.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "base/numeric/math_util.h"
#include "base/system/clock.h"
#include "engine/document/ruler_geometry_internal.h"

namespace neet {
namespace {

// Positions beyond this many pixels are refused by the grid snapping: the thousandths it works
// in must stay well inside 64 bits.
constexpr double kMaxSnapCoordinate = 1e15;

// Seeds both bounds from points[0], so the list must not be empty. The flips meet this by
// returning early below two points.
void MinMax(const std::vector<TPoint2>& points, bool useX, double& lo, double& hi) {
    lo = hi = useX ? points[0].x : points[0].y;
    for (const TPoint2& p : points) {
        const double v = useX ? p.x : p.y;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
}

// Visits the saved curve along with the edited one, so a RevertCurve after a canvas move brings
// back a curve that has moved too. All four vanish entries are visited whatever vanishCount says.
template <class F>
void ForEachPoint(CMangaSnapState& s, F f) {
    for (TPoint2& p : s.points) f(p);
    for (TPoint2& p : s.savedPoints) f(p);
    for (TPoint2& p : s.extraPoints) f(p);
    for (TPoint2& p : s.polyline) f(p);
    for (TPoint2& p : s.vanish) f(p);
}

// v on a grid of step s: thousandths truncated, ties and negative remainders toward zero.
double SnapCoordinate(double v, double s) {
    // A step below a thousandth of a pixel has no thousandths to divide by; one beyond 64 bits
    // of thousandths has nothing to snap to.
    if (!(s * 1000.0 >= 1.0) || !(s * 1000.0 < 9.0e18)) return v;
    const int64_t step = static_cast<int64_t>(s * 1000.0);
    const int64_t c = static_cast<int64_t>(v * 1000.0);
    // With a step of 2.5, 6.5 gives c 6500, q 2 and r 1500, which is above 1250, so the result is
    // 7.5. 6.25 leaves r at exactly 1250 and gives 5. For -6.5, r is -1500, never above half a
    // step, so the result is -5.
    const int64_t q = c / step;
    const int64_t r = c % step;
    return static_cast<double>(r > step / 2 ? (q + 1) * step : q * step) / 1000.0;
}

}  // namespace

// Both sizes equal 1 by the time the conversion runs, so it measures one centimetre on screen. A
// size of 1.01 keeps the centimetre grid at any zoom.
bool CMangaGridSetting::UseMillimetreSubGrid(double zoom, int dpi) const {
    return cmX == 1.0 && cmY == 1.0 && CmToPixels(std::min(cmX, cmY), dpi) * zoom >= 100.0;
}

namespace {

// Infinities clamp to the nearer limit. Not-a-number needs its own test because it would pass
// through both std::max and std::min unchanged.
double ClampFinite(double v, double lo, double hi, double old) {
    return std::isnan(v) ? old : std::min(std::max(v, lo), hi);
}

}  // namespace

void CMangaGridSetting::SetPixelX(int32_t v) {
    pixelX = std::clamp(v, kPixelMin, kPixelMax);
}
void CMangaGridSetting::SetPixelY(int32_t v) {
    pixelY = std::clamp(v, kPixelMin, kPixelMax);
}
void CMangaGridSetting::SetCmX(double v) {
    cmX = ClampFinite(v, kCmMin, kCmMax, cmX);
}
void CMangaGridSetting::SetCmY(double v) {
    cmY = ClampFinite(v, kCmMin, kCmMax, cmY);
}
void CMangaGridSetting::SetMmX(double v) {
    mmX = ClampFinite(v, kMmMin, kMmMax, mmX);
}
void CMangaGridSetting::SetMmY(double v) {
    mmY = ClampFinite(v, kMmMin, kMmMax, mmY);
}
void CMangaGridSetting::SetDivX(int32_t v) {
    divX = std::clamp(v, kDivMin, kDivMax);
}
void CMangaGridSetting::SetDivY(int32_t v) {
    divY = std::clamp(v, kDivMin, kDivMax);
}
void CMangaGridSetting::SetSubdivisions(int32_t v) {
    subdivisions = std::clamp(v, kSubMin, kSubMax);
}

// Sizes of the other units are left in place, so returning to one of them finds its old values.
// SetPixels(2, 5000) stores 5 and 1000.
void CMangaGridSetting::SetPixels(int32_t x, int32_t y) {
    SetPixelX(x);
    SetPixelY(y);
    unit = kGridPixels;
}
// The unit changes even when a size is not a number and its old value is kept.
void CMangaGridSetting::SetCm(double x, double y) {
    SetCmX(x);
    SetCmY(y);
    unit = kGridCentimetres;
}
void CMangaGridSetting::SetMm(double x, double y) {
    SetMmX(x);
    SetMmY(y);
    unit = kGridMillimetres;
}
void CMangaGridSetting::SetDivisions(int32_t x, int32_t y) {
    SetDivX(x);
    SetDivY(y);
    unit = kGridDivisions;
}

// The file's numbering swaps millimetres and divisions; the swap is its own inverse.
int32_t CMangaGridSetting::UnitFromFile(int32_t stored) {
    if (stored == 2) return kGridDivisions;
    if (stored == 3) return kGridMillimetres;
    return stored;
}
int32_t CMangaGridSetting::UnitToFile(int32_t u) {
    return UnitFromFile(u);
}

// This initialiser takes precedence over the 0.0 in the class, so a new ruler starts at 45
// degrees.
CMangaSnapState::CMangaSnapState() : angle(kPi / 4) {}

// Leaves points, savedPoints and savedEllipse alone, so RevertCurve can still restore the last
// snapshot.
void CMangaSnapState::BeginEdit() {
    editing = true;
    editFlag = false;
    ellipse = false;
    draggingPoint = false;
}

bool CMangaSnapState::MakeEllipseCurve(double cx, double cy, double rx, double ry) {
    if (!std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(rx) || !std::isfinite(ry))
        return false;
    constexpr int kSteps = 64;
    points.clear();
    points.reserve(kSteps + 1);
    for (int i = 0; i < kSteps; ++i) {
        const double t = 2.0 * kPi * i / kSteps;
        // Starts at (cx, cy + ry) and heads towards larger x: step 16 of 64 is a quarter turn and
        // gives (cx + rx, cy).
        points.emplace_back(cx + std::sin(t) * rx, cy + std::cos(t) * ry);
    }
    // Closed exactly, whatever sin(2 pi) rounds to.
    points.push_back(points.front());
    savedPoints = points;
    ellipse = true;
    return true;
}

// Makes the current points, flagged as an ellipse, the state that RevertCurve returns to, and
// stamps the time of creation.
void CMangaSnapState::CommitEllipse() {
    editing = false;
    movingPanel = false;
    savedPoints = points;
    createdMs = static_cast<uint64_t>(GetTimeMs());
    close = false;
    ellipse = true;
    savedEllipse = true;
}

// Copies the snapshot rather than moving it out, so the curve can be reverted again after further
// changes.
void CMangaSnapState::RevertCurve() {
    points = savedPoints;
    ellipse = savedEllipse;
}

void CMangaSnapState::FlipCurveX() {
    if (points.size() < 2) return;
    double lo = 0.0, hi = 0.0;
    MinMax(points, true, lo, hi);
    // Subtracting from lo + hi swaps the two extremes and keeps the extent: 10, 30 and 40 become
    // 40, 20 and 10. The bounds must be found before the loop starts changing points.
    for (TPoint2& p : points) p.x = lo + hi - p.x;
    savedPoints = points;
}

void CMangaSnapState::FlipCurveY() {
    if (points.size() < 2) return;
    double lo = 0.0, hi = 0.0;
    MinMax(points, false, lo, hi);
    for (TPoint2& p : points) p.y = lo + hi - p.y;
    // The flip joins the snapshot, so a later RevertCurve keeps it.
    savedPoints = points;
}

void CMangaSnapState::EndPanelDrag() {
    movingPanel = false;
    savedPoints = points;
}

void CMangaSnapState::EndRotate() {
    rotating = false;
    rotateStart = 0;
    savedPoints = points;
}

void CMangaSnapState::EndScale() {
    scalingX = scalingY = scalingBoth = false;
    savedPoints = points;
}

// Clears the selection only. savedPoints is not refreshed here as it is in the other drag endings,
// so RevertCurve still goes back to the earlier snapshot.
void CMangaSnapState::EndPointDrag() {
    pointSelected = false;
    selectedPoint = -1;
    draggingPoint = false;
}

void CMangaSnapState::ResetHover() {
    std::fill(std::begin(hover), std::end(hover), -1);
}

void CMangaSnapState::ResetVanishing() {
    vanishCount = 0;
    vanishX = vanishY = 0;
}

// Tells whether a drag is under way. The editing flag set by BeginEdit and a merely selected point
// do not count.
bool CMangaSnapState::IsEditing() const {
    return movingPanel || draggingPoint || rotating || scalingX || scalingY || scalingBoth;
}

bool CMangaSnapState::HitTest(int x, int y) const {
    return panel.Contains(x, y) || scaleXHandle.Contains(x, y) || scaleYHandle.Contains(x, y) ||
           scaleBothHandle.Contains(x, y);
}

void CMangaSnapState::Offset(int dx, int dy) {
    OffsetRuler(centreX, centreY, dx, dy, [&](auto f) { ForEachPoint(*this, f); });
}

// Truncation makes the centre lose fractions that the points keep: scaled by 0.5 and then by 2, a
// centre at 15 becomes 7 and then 14, while a point at 15 returns to 15.
bool CMangaSnapState::Scale(double sx, double sy) {
    return ScaleRuler(centreX, centreY, sx, sy, [&](auto f) { ForEachPoint(*this, f); });
}

// For a quarter turn with xx 0, xy -1, yx 1 and yy 0, a point (x, y) goes to (-y + tx, x + ty) and
// an angle of 45 degrees becomes 135.
bool CMangaSnapState::Transform(double xx, double xy, double yx, double yy, double tx, double ty) {
    return TransformRuler(centreX, centreY, angle, xx, xy, yx, yy, tx, ty,
                          [&](auto f) { ForEachPoint(*this, f); });
}

bool SnapToGrid(const CMangaGridSetting* grid, double zoom, int docWidth, int docHeight, int dpi,
                double x, double y, double& outX, double& outY) {
    if (!grid) return false;
    // Written as a negated comparison so that not-a-number, which fails every comparison, is
    // refused along with infinities.
    if (!(std::fabs(x) <= kMaxSnapCoordinate) || !(std::fabs(y) <= kMaxSnapCoordinate))
        return false;
    // A step of 0 (no subdivisions, no divisions) is no step: SnapCoordinate leaves it alone.
    auto per = [](double size, int count) { return count > 0 ? size / count : 0.0; };
    // An unknown unit keeps these zero steps, so the position comes out unchanged and the call
    // still returns true.
    double sx = 0.0, sy = 0.0;
    switch (grid->unit) {
        case 0:
            // 100 pixels in 3 subdivisions make a step of 33.333 once cut to thousandths, so x =
            // 90 snaps to 99.999, not 100. SnapPoint's rounding then gives 100.
            sx = per(grid->pixelX, grid->subdivisions);
            sy = per(grid->pixelY, grid->subdivisions);
            break;
        case 1: {
            // A tenth of the centimetre size is one millimetre, since the sub-grid applies only
            // when both sizes are 1.
            const double f = grid->UseMillimetreSubGrid(zoom, dpi) ? 0.1 : 1.0;
            sx = CmToPixels(grid->cmX * f, dpi);
            sy = CmToPixels(grid->cmY * f, dpi);
            break;
        }
        case 2:
            sx = MmToPixels(grid->mmX, dpi);
            sy = MmToPixels(grid->mmY, dpi);
            break;
        case 3:
            sx = per(docWidth, grid->divX);
            sy = per(docHeight, grid->divY);
            break;
        default:
            break;
    }
    outX = SnapCoordinate(x, sx);
    outY = SnapCoordinate(y, sy);
    return true;
}

bool SnapPoint(const CMangaSnapState& state, const CMangaGridSetting* grid, double zoom,
               int docWidth, int docHeight, int dpi, double x, double y, double& outX,
               double& outY) {
    if (!grid) return false;
    if (!(std::fabs(x) <= kMaxSnapCoordinate) || !(std::fabs(y) <= kMaxSnapCoordinate))
        return false;
    double sx = x, sy = y;
    // The result can be ignored: null settings and out-of-range positions, the only reasons for a
    // refusal, were turned away above.
    if (grid->IsGridShown() && state.gridSnap == 1)
        SnapToGrid(grid, zoom, docWidth, docHeight, dpi, x, y, sx, sy);
    // Halves go up on both sides of zero: 2.5 becomes 3 and -2.5 becomes -2. Rounding comes after
    // snapping because grid lines may fall between pixels.
    outX = std::floor(sx + 0.5);
    outY = std::floor(sy + 0.5);
    return true;
}

}  // namespace neet
