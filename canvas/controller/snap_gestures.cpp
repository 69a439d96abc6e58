// Placing and editing the snap ruler on the canvas: presses that add, close and drop curve points
// and place the four perspective points, moves that turn the parallel ruler, carry a one-point
// ruler and lay an ellipse with Ctrl, and the panel and handle drags of a finished curve.
#include "canvas/controller/snap_gestures.h"

#include <algorithm>
#include <cmath>

#include "base/numeric/math_util.h"
#include "base/system/key_state.h"
#include "brush/engine/brush_manager.h"
#include "canvas/controller/dispatch.h"
#include "canvas/view/view.h"
#include "engine/document/app_settings.h"
#include "engine/document/snap_state.h"
#include "engine/document/tool_state.h"

namespace neet {

namespace {

// Bits of the int that the press, move and double-click handlers hand back, so they combine with
// or. The align bit goes with changes to a ruler being placed and with closing a finished one; the
// child bit goes with the panel buttons that close or flip the curve.
constexpr int kFlagAlign = 0x40;
constexpr int kFlagChild = 0x100;

// An empty list gives an all-zero box. Otherwise the box starts from the first point and not from
// the zeros, so points lying between 10 and 20 do not stretch it back to the origin.
void Bounds(const std::vector<TPoint2>& pts, double& x0, double& y0, double& x1, double& y1) {
    x0 = y0 = x1 = y1 = 0.0;
    if (pts.empty()) return;
    x0 = x1 = pts[0].x;
    y0 = y1 = pts[0].y;
    for (const TPoint2& p : pts) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
}

// The middle of the bounding box, not the mean of the points: x values 0, 10 and 100 give 50. The
// rotate and scale drags both turn about this centre.
TPoint2 BoundsCentre(const std::vector<TPoint2>& pts) {
    double x0, y0, x1, y1;
    Bounds(pts, x0, y0, x1, y1);
    return TPoint2((x0 + x1) * 0.5, (y0 + y1) * 0.5);
}

// Distance from the centre to b over the distance to a; 1 when a lies on the centre.
double DistanceRatio(const TPoint2& c, const TPoint2& a, const TPoint2& b) {
    const double d0 = std::hypot(a.x - c.x, a.y - c.y);
    if (d0 == 0.0) return 1.0;
    return std::hypot(b.x - c.x, b.y - c.y) / d0;
}

}  // namespace

double FoldParallelAngle(double a, bool snap) {
    if (!std::isfinite(a)) return 0.0;
    // A line has no direction, so angles half a turn apart are the same ruler: 135 degrees becomes
    // -45.
    a = std::remainder(a, kPi);  // [-pi/2, pi/2]
    // Both ends of the range mean a vertical line; moving the lower one up leaves it a single
    // value.
    if (a <= -kPi / 2) a += kPi;
    if (!snap) return a;
    // A hair added away from zero keeps a whole degree from truncating to the one below.
    const double exact = a * 180.0 / kPi;
    const int degrees = TruncToInt(exact + (exact >= 0 ? 1e-9 : -1e-9));
    // Rounds to the nearest multiple of 15. The 360 keeps the dividend positive, so that integer
    // division rounds down for negative angles too, and the 7 is half a step: 7 gives 374 / 15 *
    // 15 - 360 = 0, 8 gives 15, and -8 gives 345 - 360 = -15.
    const int stepped = (degrees + 367) / 15 * 15 - 360;
    return stepped * kPi / 180.0;
}

// A ruler being edited takes the press as placement and returns early. A finished curve instead
// arms one of the drags that SnapRulerMove carries on and SnapRulerRelease ends. The out parameter
// and snapDrag.consumed are set together, because the moves that follow read the stored one to
// know that the press was the ruler's.
int CVectorEditTool::OnSnapRulerPress(int pressButton, bool& consumed) {
    consumed = false;
    snapDrag.consumed = false;
    CMangaSnapState& s = *links.snapState;
    const CMangaToolState* ts = links.toolState;
    int flags = 0;
    CBrushInfo* brush = links.options->GetCurrentBrush();
    // Setting the base point does not use up the press; it still runs through the ruler code
    // below.
    if (ts->IsBrushFamily() && ts->IsBrush() && brush->options.GetUseBase(brush->kind) &&
        context.ctrlChord && !context.freeTransform) {
        brush->options.baseX = docX;
        brush->options.baseY = docY;
        Ask(TToolRequest(EToolRequest::kRefreshView));
    }
    const bool editable = ts->IsBrushFamilyOrSelectPen();
    const TPoint2 here(docX, docY);

    // A ruler switched off has nothing to place, whatever its editing flag says.
    if (s.editing && s.kind != kSnapOff) {
        // Any other key combination leaves the press unconsumed and the ruler untouched.
        if (!context.noKey && !context.ctrlChord) return flags;
        const bool ctrl = context.ctrlChord;
        bool used = false;
        if (s.IsCurve() && editable && !ctrl) {
            if (pressButton == 1) {
                double fx = 0.0, fy = 0.0;
                if (!s.points.empty())
                    links.view->DocumentToScreen(s.points[0].x, s.points[0].y, fx, fy);
                const double radius = links.settings ? links.settings->handleRadius : 7.0;
                // The distance is measured in view pixels, so the closing zone around the first
                // point keeps its size at any zoom. At least three points are needed, and the
                // closing press adds none of its own.
                if (s.points.size() >= 3 && std::hypot(viewX - fx, viewY - fy) <= radius) {
                    s.close = true;
                    s.editing = false;
                    s.savedPoints = s.points;
                } else if (s.points.empty() || s.points.back().x != here.x ||
                           s.points.back().y != here.y) {
                    // Reached only when the press differs from the last point, so pressing twice
                    // on one spot stores it once.
                    s.points.push_back(here);
                }
            } else if (pressButton == 2 && !s.points.empty()) {
                s.points.pop_back();
            }
            used = true;
        }
        if (ctrl) {
            snapDrag.ctrlAtPress = true;
            // Counting a Ctrl press on a curve as used keeps editing on, which the ellipse request
            // in SnapRulerRelease depends on.
            used |= s.IsCurve();
        }
        if (s.kind == kSnapVanishing) {
            if (pressButton == 1) {
                // A full set leaves the count at 4, so the next round of placing starts over at
                // index 0. The check also keeps the index below within 0 to 3.
                if (s.vanishCount < 0 || s.vanishCount > 3) s.vanishCount = 0;
                s.vanish[s.vanishCount++] = here;
                if (s.vanishCount == 4) s.editing = false;
            } else if (pressButton == 2) {
                s.vanishCount = std::max(0, s.vanishCount - 1);
            }
        } else if (!used) {
            // For the other rulers the moves have already set the angle or centre, so a press only
            // has to end the editing.
            s.editing = false;
        }
        Ask(TToolRequest(EToolRequest::kRefreshView));
        consumed = snapDrag.consumed = true;
        return flags | kFlagAlign;
    }

    if (!s.IsCurve() || !editable || KeyHeld(kVkSpace)) return flags;
    snapDrag.press = snapDrag.previous = here;
    // SnapRulerMove rebuilds the curve from this copy at every step, so rounding does not build up
    // over a long drag.
    snapDrag.pointsAtPress = s.points;
    snapDrag.rotateAngle = 0.0;
    if (KeyHeld(kVkControl) && !s.ellipse) {
        double px = 0.0, py = 0.0;
        links.view->DocumentToScreen(s.cursor.x, s.cursor.y, px, py);
        // The limit shrinks to each closer point found, so the nearest one within 8 pixels wins,
        // and on a tie the lower index: distances 6, 3 and 3 select the second point.
        double best = kRulerPointPickPixels;
        for (size_t i = 0; i < s.points.size(); ++i) {
            double sx = 0.0, sy = 0.0;
            links.view->DocumentToScreen(s.points[i].x, s.points[i].y, sx, sy);
            const double d = std::hypot(sx - px, sy - py);
            if (d < best) {
                best = d;
                s.selectedPoint = int32_t(i);
                s.pointSelected = s.draggingPoint = true;
            }
        }
        // A point dragged by its ruler must not paint as well.
        if (s.draggingPoint) consumed = snapDrag.consumed = true;
    }
    brushPointer.nearCurve = links.brushTool->FindCurveRulerPoint() >= 0;
    const int vx = TruncToInt(viewX), vy = TruncToInt(viewY);
    // The panel is tested before the scale handles and takes every press inside it, even one that
    // hits no button.
    if (s.panel.Contains(vx, vy)) {
        if (s.closeButton.Contains(vx, vy)) {
            s.kind = kSnapOff;
            if (links.view) RedrawDimmedScenes(*links.view);
            flags |= kFlagChild | kFlagAlign;
        } else if (s.flipVButton.Contains(vx, vy)) {
            s.FlipCurveY();
            flags |= kFlagChild;
        } else if (s.flipHButton.Contains(vx, vy)) {
            s.FlipCurveX();
            flags |= kFlagChild;
        } else if (s.rotateButton.Contains(vx, vy)) {
            s.savedPoints = s.points;
            s.rotating = true;
        } else if (vx >= s.flipHButton.Right()) {
            s.savedPoints = s.points;
            s.movingPanel = true;
        }
        Ask(TToolRequest(EToolRequest::kRefreshView));
        consumed = snapDrag.consumed = true;
        return flags;
    }
    // The two arrays match by index, and the first handle that holds the pointer arms its flag
    // alone.
    bool* scales[3] = {&s.scalingX, &s.scalingY, &s.scalingBoth};
    const TRect* handles[3] = {&s.scaleXHandle, &s.scaleYHandle, &s.scaleBothHandle};
    for (int i = 0; i < 3; ++i) {
        if (!handles[i]->Contains(vx, vy)) continue;
        s.savedPoints = s.points;
        *scales[i] = true;
        consumed = snapDrag.consumed = true;
        return flags;
    }
    return flags;
}

// Returns true when the move belonged to the ruler. While editing, the ruler follows the pointer
// even with the pen up, apart from the ellipse, which needs a Ctrl drag; a finished curve moves
// only under a drag that its press armed.
bool CVectorEditTool::SnapRulerMove(int& flags) {
    CMangaSnapState& s = *links.snapState;
    const TPoint2 here(docX, docY);
    if (s.editing && (context.noKey || context.ctrlChord)) {
        switch (s.kind) {
            case kSnapParallel:
                // The angle runs from the ruler's anchor to the pointer, and Ctrl turns on the
                // 15-degree steps.
                s.angle = FoldParallelAngle(std::atan2(here.y - s.parallelY, here.x - s.parallelX),
                                            context.ctrlChord);
                break;
            case kSnapRadial:
            case kSnapCircle:
                s.centreX = TruncToInt(here.x);
                s.centreY = TruncToInt(here.y);
                break;
            case kSnapVanishing:
                break;
            case kSnapCurve:
                if (penDown && context.ctrlChord)
                    AskAtPointer(TToolRequest(EToolRequest::kSetRulerEllipse, {0}, false));
                break;
            case kSnap3D:
                if (links.view) PickRulerSceneObject(*links.view, here.x, here.y);
                break;
            default:
                return false;
        }
        Ask(TToolRequest(EToolRequest::kRefreshView));
        flags |= kFlagAlign;
        return true;
    }
    if (s.editing || !s.IsCurve() || !penDown || (!snapDrag.consumed && !s.draggingPoint))
        return false;
    const std::vector<TPoint2>& saved = snapDrag.pointsAtPress;
    // The steps below pair saved and current points by index, so a count that changed since the
    // press stops the drag.
    if (saved.size() != s.points.size()) return false;
    const double dx = here.x - snapDrag.press.x, dy = here.y - snapDrag.press.y;
    // One drag runs at a time, and the order of these tests decides which: panel, point, rotate,
    // then scale.
    if (s.movingPanel) {
        for (size_t i = 0; i < saved.size(); ++i)
            s.points[i] = TPoint2(saved[i].x + dx, saved[i].y + dy);
    } else if (s.draggingPoint && s.selectedPoint >= 0 && size_t(s.selectedPoint) < saved.size()) {
        const TPoint2& p = saved[size_t(s.selectedPoint)];
        s.points[size_t(s.selectedPoint)] = TPoint2(p.x + dx, p.y + dy);
    } else if (s.rotating) {
        const TPoint2 c = BoundsCentre(saved);
        const double before = std::atan2(snapDrag.previous.y - c.y, snapDrag.previous.x - c.x);
        const double after = std::atan2(here.y - c.y, here.x - c.x);
        // The turn is summed from step to step. Crossing from 179 to -179 degrees adds -358, which
        // sine and cosine treat as the 2 degrees really turned.
        snapDrag.rotateAngle += after - before;
        // A rotate drag also scales by the pointer's distance from the centre, so going from 50 to
        // 100 pixels doubles the curve; holding Ctrl keeps its size.
        const double k = KeyHeld(kVkControl) ? 1.0 : DistanceRatio(c, snapDrag.press, here);
        const double cs = std::cos(snapDrag.rotateAngle) * k,
                     sn = std::sin(snapDrag.rotateAngle) * k;
        for (size_t i = 0; i < saved.size(); ++i) {
            const double x = saved[i].x - c.x, y = saved[i].y - c.y;
            s.points[i] = TPoint2(c.x + x * cs - y * sn, c.y + x * sn + y * cs);
        }
    } else if (s.scalingX || s.scalingY || s.scalingBoth) {
        const TPoint2 c = BoundsCentre(saved);
        const double k = DistanceRatio(c, snapDrag.press, here);
        // Each single-axis handle holds the other axis at 1. The ratio comes from distances and is
        // not negative, so dragging across the centre does not mirror the curve.
        const double kx = s.scalingY ? 1.0 : k, ky = s.scalingX ? 1.0 : k;
        for (size_t i = 0; i < saved.size(); ++i)
            s.points[i] = TPoint2(c.x + (saved[i].x - c.x) * kx, c.y + (saved[i].y - c.y) * ky);
    } else {
        return false;
    }
    snapDrag.previous = here;
    Ask(TToolRequest(EToolRequest::kRefreshView));
    return true;
}

// Ends whichever drags are armed, then returns true only when it has sent the ellipse request for
// a curve still being edited.
bool CVectorEditTool::SnapRulerRelease() {
    CMangaSnapState& s = *links.snapState;
    if (s.movingPanel) s.EndPanelDrag();
    if (s.rotating) s.EndRotate();
    if (s.scalingX || s.scalingY || s.scalingBoth) s.EndScale();
    s.EndPointDrag();
    snapDrag.ctrlAtPress = false;
    if (!s.IsCurve() || !s.editing || !context.ctrlChord) return false;
    // A Ctrl drag lays the ruler as an ellipse when the owner can place it.
    AskAtPointer(TToolRequest(EToolRequest::kSetRulerEllipse, {1}, false));
    return true;
}

// With placed false nothing changes and no flag is returned; otherwise the ellipse is committed
// and the view refreshed.
int CVectorEditTool::SnapRulerEllipse(bool placed) {
    if (!placed) return 0;
    links.snapState->CommitEllipse();
    Ask(TToolRequest(EToolRequest::kRefreshView));
    return kFlagAlign;
}

// Finishes a curve without setting its close flag, unlike a press on the first point.
bool CVectorEditTool::SnapRulerDoubleClick(int& flags) {
    CMangaSnapState& s = *links.snapState;
    if (!s.IsCurve() || !s.editing || !context.noKey) return false;
    s.editing = false;
    s.movingPanel = false;
    if (s.points.size() < 3) {
        // Fewer than three points make no curve, so the points saved earlier come back.
        s.points = s.savedPoints;
    } else {
        s.savedPoints = s.points;
        s.ellipse = false;
        s.createdMs = static_cast<uint64_t>(NowMs());
    }
    Ask(TToolRequest(EToolRequest::kRefreshView));
    flags |= kFlagAlign;
    return true;
}

}  // namespace neet
