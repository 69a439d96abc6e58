// Snapping a moved shape to the grid or the guides.
#include "engine/vector/shape_snap.h"

#include <cmath>

#include "engine/document/drawing_aids.h"
#include "engine/document/snap_state.h"
#include "engine/vector/shape_object.h"

namespace neet {

namespace {

// Beyond this a snapped place no longer fits a box's int coordinates.
constexpr double kMaxPlace = 1e9;

// The guide across the given direction nearest to v; v itself when none is.
double NearestGuide(const std::vector<CMangaGuide>& guides, int direction, double v) {
    double best = -1.0, out = v;
    for (const CMangaGuide& g : guides) {
        if (g.direction != direction || !std::isfinite(g.position)) continue;
        const double d = std::fabs(g.position - v);
        if (best < 0.0 || d < best) {
            best = d;
            out = g.position;
        }
    }
    return out;
}

// The point a snapped move puts on the ruler: a box's corner, a polyline's first point. False
// for curves, page guides and empty point lists, which a snap leaves where the move put them.
bool ReferencePoint(const CShapeObject& shape, double& x, double& y) {
    if (IsPositionKind(shape.style.kind)) {
        x = shape.box.x;
        y = shape.box.y;
        return true;
    }
    if (IsPolylineKind(shape.style.kind) && !shape.points.empty()) {
        x = shape.points.front().x;
        y = shape.points.front().y;
        return true;
    }
    return false;
}

}  // namespace

bool SnapsMovedPoints(const TMoveSnap& snap) {
    if (!snap.state) return false;
    if (snap.state->kind == kSnapGrid) return snap.grid != nullptr;
    return snap.state->kind == kSnapGuide && snap.guides && snap.guidesShown;
}

bool SnapMovePoint(const TMoveSnap& snap, double x, double y, double& outX, double& outY) {
    if (!SnapsMovedPoints(snap) || !(std::fabs(x) <= kMaxPlace) || !(std::fabs(y) <= kMaxPlace))
        return false;
    double sx = x, sy = y;
    if (snap.state->kind == kSnapGrid) {
        if (!SnapToGrid(snap.grid, snap.zoom, snap.docWidth, snap.docHeight, snap.dpi, x, y, sx,
                        sy))
            return false;
    } else {
        // A vertical guide (direction 0) stands at an x, a horizontal one at a y.
        sx = NearestGuide(*snap.guides, 0, x);
        sy = NearestGuide(*snap.guides, 1, y);
    }
    sx = std::floor(sx + 0.5);
    sy = std::floor(sy + 0.5);
    if (!(std::fabs(sx) <= kMaxPlace) || !(std::fabs(sy) <= kMaxPlace)) return false;
    outX = sx;
    outY = sy;
    return true;
}

bool CShapeObject::MoveTo(const TMoveSnap& snap) {
    double x = 0.0, y = 0.0, sx = 0.0, sy = 0.0;
    if (!ReferencePoint(*this, x, y) || !SnapMovePoint(snap, x, y, sx, sy)) return false;
    // The whole shape goes by the reference point's step, so it keeps its form; snapping every
    // point on its own would pull a polygon's corners onto the grid one by one.
    const double dx = sx - x, dy = sy - y;
    if (dx == 0.0 && dy == 0.0) return false;
    if (IsPositionKind(style.kind)) {
        box.x = int(sx);
        box.y = int(sy);
        KeepScenePictureInView();
        return true;
    }
    for (TPoint2& p : points) {
        p.x += dx;
        p.y += dy;
    }
    return true;
}

}  // namespace neet
