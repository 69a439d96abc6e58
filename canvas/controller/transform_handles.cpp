/*
 * Turns pointer events into changes of a running transform, which is a free box, a distorted
 * quadrilateral or a mesh. A hit test sorts the pointer into handle, inside or outside and writes
 * that to the shared hover state; a press arms one gesture from the answer, and drag steps change
 * the transform until the release disarms it. Handles are measured in view pixels, while most
 * edits are made in document pixels. What a handle number means depends on the mode, so a drag
 * must run in the mode the press left behind.
 */
#include "canvas/controller/transform_handles.h"

#include <cmath>
#include <vector>

#include "base/geometry/outline.h"
#include "image/transform/transform.h"

namespace neet {

namespace {

// Distances at or beyond this are no hit, whatever the radius.
constexpr double kFarAway = 99999999.0;

bool Near(double d, double radius) {
    return d < radius && d < kFarAway;
}

// Measured after projection to the view, so a handle's reach is the same number of screen pixels
// at any zoom.
double ViewDistance(const TTransformViewInfo& view, const TPoint2& doc, double vx, double vy) {
    double sx = 0.0, sy = 0.0;
    view.toView(doc.x, doc.y, sx, sy);
    return std::hypot(sx - vx, sy - vy);
}

// The source rectangle's centre plus the exact translation: the box centre the scales act on.
TPoint2 BoxCentre(const CTransform& t) {
    const TRect& r = t.GetSourceRect();
    return TPoint2(r.x + r.w * 0.5 + t.GetX(), r.y + r.h * 0.5 + t.GetY());
}

// p taken into the frame of a box turned by a about centre c, and back.
TPoint2 ToBoxFrame(const TPoint2& p, const TPoint2& c, double a) {
    // Turns by -a: at a quarter turn about the origin, the document point (0, 5) becomes (5, 0),
    // five along the box's own x axis.
    const double dx = p.x - c.x, dy = p.y - c.y;
    const double cs = std::cos(a), sn = std::sin(a);
    return TPoint2(dx * cs + dy * sn, dy * cs - dx * sn);
}
// Takes a vector, not a point: the caller adds the fixed point it is measured from.
TPoint2 FromBoxFrame(const TPoint2& u, double a) {
    const double cs = std::cos(a), sn = std::sin(a);
    return TPoint2(u.x * cs - u.y * sn, u.y * cs + u.x * sn);
}

// The box centre becomes c: the translation follows.
void MoveCentreTo(CTransform& t, const TPoint2& c) {
    const TRect& r = t.GetSourceRect();
    t.SetX(c.x - (r.x + r.w * 0.5));
    t.SetY(c.y - (r.y + r.h * 0.5));
}

// Expects state.handle at -1, as HitTestTransform leaves it, since a number that is no longer
// negative counts as a hit.
int HitFree(CTransform& t, const TTransformViewInfo& view, const TTransformPointer& p, bool press,
            TTransformHover& state) {
    std::vector<TPoint2> outline;
    t.GetOutline(outline);
    if (outline.size() != 8) return -1;
    // Kept even when no handle is hit, because ScaleAboutOpposite measures from the box as it
    // stood at the press, not from the box it is changing.
    if (press)
        for (int i = 0; i < 8; ++i) state.pressPoints[i] = outline[i];
    if (!t.IsStartedByMove()) {
        // No early exit: where several handles lie within the radius, the highest number wins, not
        // the nearest.
        for (int i = 0; i < 8; ++i) {
            if (!Near(ViewDistance(view, outline[i], p.viewX, p.viewY), view.radius)) continue;
            state.handle = i;
            state.value1 = static_cast<int32_t>(p.viewX);
            state.value2 = static_cast<int32_t>(p.viewY);
        }
        if (state.handle >= 0) return 0;
    }
    // Any pointer position counts as inside here, so the gesture is a move and cannot become a
    // rotation.
    if (t.IsStartedByMove()) return 1;
    CPolygon box;
    for (const TPoint2& q : outline) {
        double sx = 0.0, sy = 0.0;
        view.toView(q.x, q.y, sx, sy);
        box.points.emplace_back(sx, sy);
    }
    return box.ContainsPoint(p.viewX, p.viewY) == 1 ? 1 : 2;
}

// Edge handle 4 + j lies between corners j and (j + 1) % 4, so 7 is between 3 and 0. Edges are
// tested last and replace a corner that is also in reach.
int HitCorners(CTransform& t, const TTransformViewInfo& view, const TTransformPointer& p,
               TTransformHover& state) {
    int result = -1;
    for (int i = 0; i < 4; ++i)
        if (Near(ViewDistance(view, *t.GetCorner(i), p.viewX, p.viewY), view.radius)) {
            state.handle = i;
            result = 0;
        }
    for (int j = 0; j < 4; ++j) {
        const TPoint2& a = *t.GetCorner(j);
        const TPoint2& b = *t.GetCorner((j + 1) % 4);
        const TPoint2 mid((a.x + b.x) * 0.5, (a.y + b.y) * 0.5);
        if (Near(ViewDistance(view, mid, p.viewX, p.viewY), view.radius)) {
            state.handle = 4 + j;
            result = 0;
        }
    }
    if (result >= 0) return result;
    CPolygon box;
    for (int i = 0; i < 4; ++i) box.points.push_back(*t.GetCorner(i));
    return box.ContainsPoint(p.docX, p.docY) == 1 ? 1 : 2;
}

// Points are numbered row by row: column 2 of row 1 in a mesh four columns wide is 2 + 1 * 4 = 6.
// DragTransform takes the number apart again with % and /.
int HitMesh(CTransform& t, const TTransformViewInfo& view, const TTransformPointer& p,
            TTransformHover& state) {
    const int columns = t.GetMeshColumns(), rows = t.GetMeshRows();
    int result = -1;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            if (Near(ViewDistance(view, *t.GetMeshPoint(c, r), p.viewX, p.viewY), view.radius)) {
                state.handle = c + r * columns;
                result = 0;
            }
    if (result >= 0) return result;
    // The body is tested cell by cell, so it follows the warp. The four points go round the cell
    // in order; listed row by row they would form a crossed shape.
    CPolygon cell;
    cell.points.resize(4);
    for (int r = 0; r + 1 < rows; ++r)
        for (int c = 0; c + 1 < columns; ++c) {
            cell.points[0] = *t.GetMeshPoint(c, r);
            cell.points[1] = *t.GetMeshPoint(c + 1, r);
            cell.points[2] = *t.GetMeshPoint(c + 1, r + 1);
            cell.points[3] = *t.GetMeshPoint(c, r + 1);
            if (cell.ContainsPoint(p.docX, p.docY) == 1) return 1;
        }
    return 2;
}

// "Fix Center": the handle follows the pointer about the fixed centre. Corners scale both axes
// alike and never mirror; an edge dragged across the centre mirrors its axis.
void ScaleAboutCentre(CTransform& t, int handle, const TPoint2& pointer) {
    const TRect& r = t.GetSourceRect();
    const double hw = r.w * 0.5, hh = r.h * 0.5;
    if (hw <= 0.0 || hh <= 0.0) return;
    std::vector<TPoint2> outline;
    t.GetOutline(outline);
    // Points 0 and 4 are opposite corners, so their midpoint is the centre at any angle.
    const TPoint2 centre((outline[0].x + outline[4].x) * 0.5, (outline[0].y + outline[4].y) * 0.5);
    const TPoint2 u = ToBoxFrame(pointer, centre, t.GetAngle());
    // Scales are relative to the source: with a source 100 wide, a pointer 75 from the centre
    // along the box's x axis gives 75 / 50 = 1.5. A corner takes the mean of both axes, so 1.5 and
    // 0.5 give 1.
    const double sx = std::fabs(u.x) / hw, sy = std::fabs(u.y) / hh;
    switch (handle) {
        case kFreeTopLeft:
        case kFreeTopRight:
        case kFreeBottomRight:
        case kFreeBottomLeft:
            t.SetScaleX((sx + sy) * 0.5);
            t.SetScaleY((sx + sy) * 0.5);
            break;
        case kFreeRight:
            t.SetScaleX(u.x < 0 ? -sx : sx);
            break;
        case kFreeLeft:
            t.SetScaleX(u.x > 0 ? -sx : sx);
            break;
        case kFreeBottom:
            t.SetScaleY(u.y < 0 ? -sy : sy);
            break;
        case kFreeTop:
            t.SetScaleY(u.y > 0 ? -sy : sy);
            break;
        default:
            break;
    }
}

// "Fix Diagonal": the opposite corner or edge middle, as it was at the press, stays put.
void ScaleAboutOpposite(CTransform& t, int handle, const TPoint2& pointer,
                        const TTransformHover& state) {
    const TRect& r = t.GetSourceRect();
    const double a = t.GetAngle();
    const TPoint2* h = state.pressPoints;
    const auto mid = [](const TPoint2& p, const TPoint2& q) {
        return TPoint2((p.x + q.x) * 0.5, (p.y + q.y) * 0.5);
    };
    // Even numbers are corners, and four further round the outline is the opposite one: the top
    // right, 2, turns about the bottom left, 6.
    if (handle % 2 == 0) {
        // Signs of the dragged corner's side: top-left, top-right, bottom-right, bottom-left.
        static const int kSigns[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        const int corner = handle / 2;
        const TPoint2 fixed = h[(handle + 4) % 8];
        const double d = std::trunc(std::sqrt(double(r.w) * r.w + double(r.h) * r.h));
        TPoint2 moved = pointer;
        if (d > 0.0) {
            // The pointer's distance from the fixed corner counts, not its direction. For a 30 by
            // 40 source d is 50, so a pointer 100 away gives scale 2, and the moved corner lands
            // 60 and 80 along the box's axes, on its diagonal.
            const double k = std::hypot(pointer.x - fixed.x, pointer.y - fixed.y);
            const TPoint2 e = FromBoxFrame(
                TPoint2(kSigns[corner][0] * r.w * k / d, kSigns[corner][1] * r.h * k / d), a);
            moved = TPoint2(fixed.x + e.x, fixed.y + e.y);
            t.SetScaleX(k / d);
            t.SetScaleY(k / d);
        } else {
            const TPoint2 e = ToBoxFrame(pointer, fixed, a);
            if (r.w > 0) t.SetScaleX(std::fabs(e.x) / r.w);
            if (r.h > 0) t.SetScaleY(std::fabs(e.y) / r.h);
        }
        // The scales act about the centre, so the translation has to follow or the fixed corner
        // would drift.
        MoveCentreTo(t, mid(fixed, moved));
        return;
    }
    TPoint2 fixed;
    // The fixed point is the middle of the edge facing the dragged one, taken from that edge's two
    // corners at the press.
    switch (handle) {
        case kFreeBottom:
            fixed = mid(h[0], h[2]);
            break;
        case kFreeTop:
            fixed = mid(h[4], h[6]);
            break;
        case kFreeRight:
            fixed = mid(h[0], h[6]);
            break;
        default:
            fixed = mid(h[2], h[4]);
            break;  // left
    }
    const TPoint2 u = ToBoxFrame(pointer, fixed, a);
    TPoint2 half;
    // Only the coordinate across the dragged edge is used. The left handle of a source 100 wide at
    // u.x = -150 gives scale 1.5 and a centre 75 from the fixed edge. Crossing the fixed edge
    // makes the scale negative, which mirrors the box.
    if (handle == kFreeRight || handle == kFreeLeft) {
        if (r.w <= 0) return;
        t.SetScaleX(handle == kFreeLeft ? -u.x / r.w : u.x / r.w);
        half = FromBoxFrame(TPoint2(u.x * 0.5, 0.0), a);
    } else {
        if (r.h <= 0) return;
        t.SetScaleY(handle == kFreeTop ? -u.y / r.h : u.y / r.h);
        half = FromBoxFrame(TPoint2(0.0, u.y * 0.5), a);
    }
    MoveCentreTo(t, TPoint2(fixed.x + half.x, fixed.y + half.y));
}

// The mirrored partners of a dragged mesh point follow it about the mesh centroid.
void MirrorMeshPoint(CTransform& t, int column, int row) {
    const int columns = t.GetMeshColumns(), rows = t.GetMeshRows();
    const bool a = t.GetOptionA(), b = t.GetOptionB();
    if (!a && !b) return;
    double cx = 0.0, cy = 0.0;
    // DragTransform has already moved the dragged point, so this centroid includes the new
    // position.
    t.GetMeshCentroid(cx, cy);
    const TPoint2 p = *t.GetMeshPoint(column, row);
    // In a mesh of five columns, column 1 pairs with 3 and column 2 with itself. A point that is
    // its own partner is skipped, or it would be thrown across the centroid.
    const int mc = columns - 1 - column, mr = rows - 1 - row;
    if (a && mc != column) *t.GetMeshPoint(mc, row) = TPoint2(2 * cx - p.x, p.y);
    if (b && mr != row) *t.GetMeshPoint(column, mr) = TPoint2(p.x, 2 * cy - p.y);
    if (a && b && mc != column && mr != row)
        *t.GetMeshPoint(mc, mr) = TPoint2(2 * cx - p.x, 2 * cy - p.y);
}

}  // namespace

void TTransformHover::Reset() {
    handle = -1;
    handleGrabbed = insideGrabbed = outsideGrabbed = false;
}

// Clears the armed gesture along with the handle, so a call in the middle of a drag ends it: the
// next DragTransform answers false.
int HitTestTransform(CTransform& t, const TTransformViewInfo& view, const TTransformPointer& p,
                     bool ctrl, bool press, TTransformHover& state) {
    state.handleGrabbed = state.insideGrabbed = state.outsideGrabbed = false;
    state.handle = -1;
    int hit = -1;
    if (view.toView) {
        if (t.IsMeshMode()) {
            hit = HitMesh(t, view, p, state);
        } else if (t.IsDistortMode() || ctrl) {
            // A free box's corners follow its values; they are what a Ctrl press grabs.
            if (t.IsFreeMode()) t.ResetGeometry();
            hit = HitCorners(t, view, p, state);
        } else {
            hit = HitFree(t, view, p, press, state);
        }
    }
    state.hitPart = hit;
    // Pushed whatever was hit, and before PressTransform can switch the mode, so the undo state
    // still holds the free box.
    if (press) t.PushState();
    return hit;
}

int PressTransform(CTransform& t, const TTransformViewInfo& view, const TTransformPointer& p,
                   bool ctrl, TTransformHover& state) {
    const int hit = HitTestTransform(t, view, p, ctrl, true, state);
    if (hit == 0) {
        state.handleGrabbed = true;
        // The handle came from HitCorners, whose numbering is the one the distort branch of the
        // drag reads.
        if (ctrl && t.IsFreeMode()) t.SetDistortMode();
    } else if (hit == 1) {
        state.insideGrabbed = true;
    } else if (hit == 2) {
        state.outsideGrabbed = true;
    }
    return hit;
}

bool DragTransform(CTransform& t, const TTransformViewInfo& view, const TTransformPointer& p,
                   bool shift, TTransformHover& state) {
    if (!state.IsDragging()) return false;
    const double ddx = p.docX - p.prevDocX, ddy = p.docY - p.prevDocY;
    if (!std::isfinite(ddx) || !std::isfinite(ddy)) return false;
    const TPoint2 pointer(p.docX, p.docY);
    if (state.insideGrabbed) {
        if (t.IsFreeMode()) {
            // Shift works from the press and the stored origin instead of adding up steps, so the
            // held axis can change during the drag. At zoom 2, a pointer moved by 60 and 20 view
            // pixels gives 30 and 10: x becomes its origin plus 30 and y goes back to its origin.
            // A tie moves vertically.
            if (t.IsStartedByMove() && shift && view.zoom > 0.0) {
                double ox = (p.viewX - p.pressViewX) / view.zoom;
                const double oy = (p.viewY - p.pressViewY) / view.zoom;
                if (view.mirrored) ox = -ox;
                if (std::fabs(oy) >= std::fabs(ox)) {
                    t.SetX(t.GetMoveOriginX());
                    t.SetY(t.GetMoveOriginY() + oy);
                } else {
                    t.SetX(t.GetMoveOriginX() + ox);
                    t.SetY(t.GetMoveOriginY());
                }
            } else {
                t.SetX(t.GetX() + ddx);
                t.SetY(t.GetY() + ddy);
            }
        } else if (t.IsDistortMode()) {
            for (int i = 0; i < 4; ++i) {
                t.GetCorner(i)->x += ddx;
                t.GetCorner(i)->y += ddy;
            }
        } else if (!t.GetMeshLock()) {
            t.TranslateMesh(ddx, ddy);
        }
        return true;
    }
    if (state.outsideGrabbed) {
        TPoint2 pivot;
        if (t.IsFreeMode()) {
            pivot = BoxCentre(t);
        } else if (t.IsDistortMode()) {
            t.GetCornerCentroid(pivot.x, pivot.y);
        } else {
            if (t.GetMeshLock()) return true;
            t.GetMeshCentroid(pivot.x, pivot.y);
        }
        // Measured in the document, the sense already follows a mirrored view.
        const double change = std::atan2(p.docY - pivot.y, p.docX - pivot.x) -
                              std::atan2(p.prevDocY - pivot.y, p.prevDocX - pivot.x);
        // atan2 jumps at half a turn: from 179 to -179 degrees the change is -358, which turns the
        // box to the same place as +2.
        if (!std::isfinite(change)) return true;
        if (t.IsFreeMode()) {
            t.SetAngle(t.GetAngle() + change);
        } else if (t.IsDistortMode()) {
            t.RotateCorners(pivot.x, pivot.y, change);
        } else {
            t.RotateMesh(pivot.x, pivot.y, change);
        }
        return true;
    }
    const int handle = state.handle;
    if (t.IsFreeMode()) {
        if (handle < 0 || handle > 7) return true;
        if (t.GetAnchor()) {
            ScaleAboutCentre(t, handle, pointer);
        } else {
            ScaleAboutOpposite(t, handle, pointer, state);
        }
    } else if (t.IsDistortMode()) {
        if (handle < 0 || handle > 7) return true;
        // A corner moves alone, an edge takes both its ends: handle 5 moves corners 1 and 2,
        // handle 7 moves 3 and 0. The -1 marks that there is no second corner.
        for (int i : {handle < 4 ? handle : handle - 4, handle < 4 ? -1 : (handle - 3) % 4}) {
            if (i < 0) continue;
            t.GetCorner(i)->x += ddx;
            t.GetCorner(i)->y += ddy;
        }
    } else {
        const int columns = t.GetMeshColumns();
        // The mesh lock is not asked here: it holds back moving and turning the whole mesh, not
        // dragging a single point.
        if (handle < 0 || handle >= columns * t.GetMeshRows()) return true;
        TPoint2* q = t.GetMeshPoint(handle % columns, handle / columns);
        q->x += ddx;
        q->y += ddy;
        MirrorMeshPoint(t, handle % columns, handle / columns);
    }
    return true;
}

void ReleaseTransform(CTransform& t, TTransformHover& state) {
    // Drags held to one axis start from this origin; without the update the next one would jump
    // back to where the last move began.
    if (t.IsStartedByMove()) {
        t.SetMoveOriginX(t.GetX());
        t.SetMoveOriginY(t.GetY());
    }
    state.Reset();
}

}  // namespace neet
