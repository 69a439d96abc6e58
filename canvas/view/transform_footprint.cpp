// Where a floating transform's preview lies. A mesh cell's patch is drawn from the 4 x 4 mesh
// points around it (the outer ring extrapolated from the two nearest), so a point moved changes
// only the cells within one of it and two beyond; the box's corners and the mesh lines between
// points lie inside the bounds of the cells that meet at them.
#include "canvas/view/transform_footprint.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "image/transform/transform.h"

namespace neet {

// Writes the corners in the order top left, top right, bottom right, bottom left of the unturned
// box: each is scaled about the box's centre, turned, then moved to the centre plus the
// translation. A 10 x 20 box at the origin with scale 2, no turn and no translation gives (-5,
// -10) first and (15, 30) third.
void FreeBoxCorners(const CTransform& t, TPoint2 out[4]) {
    const TRect& box = t.GetSourceRect();
    const double w = box.w, h = box.h;
    const double px[4] = {-w / 2, w / 2, w / 2, -w / 2};
    const double py[4] = {-h / 2, -h / 2, h / 2, h / 2};
    const double a = t.GetAngle(), c = std::cos(a), s = std::sin(a);
    const double mx = box.x + w / 2 + t.GetX(), my = box.y + h / 2 + t.GetY();
    for (int i = 0; i < 4; ++i) {
        const double sx = px[i] * t.GetScaleX(), sy = py[i] * t.GetScaleY();
        out[i] = TPoint2(sx * c - sy * s + mx, sy * c + sx * s + my);
    }
}

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// Inverted infinite bounds are the neutral start of a union: the first min and max against them
// give the other operand unchanged.
TQuadBounds EmptyBounds() {
    TQuadBounds b;
    b.x0 = b.y0 = kInf;
    b.x1 = b.y1 = -kInf;
    return b;
}

// A point that is not a number could lie anywhere.
void AddPoint(TQuadBounds& b, const TPoint2& p) {
    if (p.x != p.x || p.y != p.y) {
        // Once widened like this the bounds stay infinite, since a later min with -kInf or max
        // with kInf keeps them.
        b.x0 = b.y0 = -kInf;
        b.x1 = b.y1 = kInf;
        return;
    }
    b.x0 = std::min(b.x0, p.x);
    b.y0 = std::min(b.y0, p.y);
    b.x1 = std::max(b.x1, p.x);
    b.y1 = std::max(b.y1, p.y);
}

// Exact comparison, with no tolerance. A coordinate that is not a number is unequal even to
// itself, so such a point counts as moved at each comparison.
bool SamePoint(const TPoint2& a, const TPoint2& b) {
    return a.x == b.x && a.y == b.y;
}

}  // namespace

// The tests come before std::min and std::max because those return their first argument when a
// comparison with a NaN is false, so a NaN in b alone would be dropped unnoticed.
TQuadBounds UniteBounds(const TQuadBounds& a, const TQuadBounds& b) {
    TQuadBounds u;
    // Written so that a bound that is not a number spreads to the whole plane.
    u.x0 = a.x0 != a.x0 || b.x0 != b.x0 ? -kInf : std::min(a.x0, b.x0);
    u.y0 = a.y0 != a.y0 || b.y0 != b.y0 ? -kInf : std::min(a.y0, b.y0);
    u.x1 = a.x1 != a.x1 || b.x1 != b.x1 ? kInf : std::max(a.x1, b.x1);
    u.y1 = a.y1 != a.y1 || b.y1 != b.y1 ? kInf : std::max(a.y1, b.y1);
    return u;
}

// Fills only what the caller passes in. Note and Step hand it scratchPoints_, so points_ still
// holds the previous state to compare with.
void CTransformFootprint::Read(const CTransform& t, const std::vector<TQuadBounds>* cells,
                               TShape& shape, std::vector<TPoint2>& points,
                               TQuadBounds& bounds) const {
    shape.mode = t.mode;
    shape.source = t.GetSourceRect();
    shape.flipX = t.GetFlipX();
    shape.flipY = t.GetFlipY();
    shape.perspective = t.perspective;
    points.clear();
    bounds = EmptyBounds();
    if (t.IsMeshMode()) {
        shape.columns = t.GetMeshColumns();
        shape.rows = t.GetMeshRows();
        shape.cellCount = cells ? cells->size() : 0;
        // The patch bounds are united as well as the points, because the handles sit on the points
        // themselves. Without cells the points alone make the bounds.
        points.assign(t.GetMeshPoints().begin(), t.GetMeshPoints().end());
        if (cells)
            for (const TQuadBounds& c : *cells) bounds = UniteBounds(bounds, c);
    } else if (t.IsFreeMode()) {
        // The preview's quad, as the renderer lays it at level 0, then the box the overlay
        // draws.
        const TRect& box = t.GetSourceRect();
        // The quad takes the snapped translation while FreeBoxCorners takes the exact one, so the
        // two can lie slightly apart. Both sets go into the list, eight points in all, and the
        // bounds cover both.
        const double cx = box.x + box.w * 0.5 + t.GetXSnapped();
        const double cy = box.y + box.h * 0.5 + t.GetYSnapped();
        const double a = t.GetAngle(), c = std::cos(a), n = std::sin(a);
        const double sx = t.GetScaleX(), sy = t.GetScaleY();
        const double u[4] = {-box.w * 0.5, box.w * 0.5, box.w * 0.5, -box.w * 0.5};
        const double v[4] = {-box.h * 0.5, -box.h * 0.5, box.h * 0.5, box.h * 0.5};
        for (int i = 0; i < 4; ++i)
            points.emplace_back(cx + sx * u[i] * c - sy * v[i] * n,
                                cy + sy * v[i] * c + sx * u[i] * n);
        TPoint2 outline[4];
        FreeBoxCorners(t, outline);
        for (const TPoint2& p : outline) points.push_back(p);
    } else {
        for (const TPoint2& p : t.corners) points.push_back(p);
    }
    for (const TPoint2& p : points) AddPoint(bounds, p);
}

// Needs scratchPoints_ freshly filled by Read: the swap makes it the recorded state and leaves the
// old buffer as scratch. Flags and bounds start again from this one state, forgetting the earlier
// ones.
void CTransformFootprint::Record(const TShape& shape, const std::vector<TQuadBounds>* cells,
                                 TQuadBounds bounds) {
    recorded = true;
    shape_ = shape;
    shapeUnsettled = false;
    points_.swap(scratchPoints_);
    pointUnsettled_.assign(points_.size(), 0);
    bounds_ = bounds;
    if (cells)
        cells_.assign(cells->begin(), cells->end());
    else
        cells_.clear();
}

// shape_ keeps its old value, which does no harm because Note and Step overwrite it through Record
// before comparing while recorded is false.
void CTransformFootprint::Clear() {
    recorded = false;
    shapeUnsettled = false;
    points_.clear();
    pointUnsettled_.clear();
    cells_.clear();
    bounds_ = EmptyBounds();
}

void CTransformFootprint::Note(const CTransform& t, const std::vector<TQuadBounds>* cells) {
    if (t.IsIdle()) {
        Clear();
        return;
    }
    TShape shape;
    TQuadBounds now;
    Read(t, cells, shape, scratchPoints_, now);
    if (!recorded) {
        Record(shape, cells, now);
        return;
    }
    // Widened before the shapes are compared, so the earlier states stay covered on both paths
    // below.
    bounds_ = UniteBounds(bounds_, now);
    if (!(shape == shape_) || scratchPoints_.size() != points_.size()) {
        // The per-point record no longer lines up: the union of everything stands for it.
        shapeUnsettled = true;
        shape_ = shape;
        points_.swap(scratchPoints_);
        // The flags can start at zero here because shapeUnsettled makes the next Step redraw
        // everything, whatever they say.
        pointUnsettled_.assign(points_.size(), 0);
        if (cells)
            cells_.assign(cells->begin(), cells->end());
        else
            cells_.clear();
        return;
    }
    for (size_t i = 0; i < points_.size(); ++i) {
        if (SamePoint(points_[i], scratchPoints_[i])) continue;
        // The flag outlasts the move: a point that goes from A to B and back to A equals its
        // record again, yet tiles may have been drawn with it at B.
        pointUnsettled_[i] = 1;
        points_[i] = scratchPoints_[i];
    }
    // Outside mesh mode the shape's cell count stays 0 whatever cells holds, so the size test is
    // what keeps the indexes in range.
    if (cells && cells->size() == cells_.size())
        for (size_t c = 0; c < cells_.size(); ++c) cells_[c] = UniteBounds(cells_[c], (*cells)[c]);
}

bool CTransformFootprint::Step(const CTransform& t, const std::vector<TQuadBounds>* cells,
                               TQuadBounds& area, bool& changed) {
    area = EmptyBounds();
    changed = false;
    if (t.IsIdle()) {
        Clear();
        return true;
    }
    TShape shape;
    TQuadBounds now;
    Read(t, cells, shape, scratchPoints_, now);
    if (!recorded) {
        Record(shape, cells, now);
        return false;
    }
    const size_t n = points_.size();
    // An unsettled shape counts as a different one even if the current shape equals the last
    // noted, since some state in between was drawn otherwise.
    const bool sameShape = shape == shape_ && !shapeUnsettled && scratchPoints_.size() == n;
    const size_t cellCount = cells ? cells->size() : 0;
    const int columns = shape.columns, rows = shape.rows;
    // Going cell by cell needs counts that fit the grid: 4 x 3 points must come with 3 x 2 = 6
    // cells. Otherwise the indexes below would not match, and the whole bounds are used instead.
    const bool byCell = sameShape && t.IsMeshMode() && cellCount > 0 &&
                        cells_.size() == cellCount && columns >= 2 && rows >= 2 &&
                        cellCount == size_t(columns - 1) * size_t(rows - 1) &&
                        n == size_t(columns) * size_t(rows);
    if (!sameShape) {
        // Both the old places and the new one need redrawing: the first to remove the preview, the
        // second to show it.
        area = UniteBounds(bounds_, now);
        changed = true;
    } else if (!byCell) {
        // One moved point is enough, as the area is then the whole union anyway.
        for (size_t i = 0; i < n && !changed; ++i)
            changed = pointUnsettled_[i] || !SamePoint(points_[i], scratchPoints_[i]);
        if (changed) area = UniteBounds(bounds_, now);
    } else {
        cellTouched_.assign(cellCount, 0);
        const int cellColumns = columns - 1;
        for (int row = 0; row < rows; ++row)
            for (int column = 0; column < columns; ++column) {
                const size_t i = size_t(column) + size_t(row) * size_t(columns);
                if (!pointUnsettled_[i] && SamePoint(points_[i], scratchPoints_[i])) continue;
                // The cells whose patch reads this point: one before it to two after.
                const int c0 = std::max(column - 2, 0), c1 = std::min(column + 1, columns - 2);
                // With 6 rows there are cell rows 0 to 4: point row 3 touches 1 to 4, point row 0
                // touches 0 and 1, and point row 5 touches 3 and 4.
                const int r0 = std::max(row - 2, 0), r1 = std::min(row + 1, rows - 2);
                for (int r = r0; r <= r1; ++r)
                    for (int c = c0; c <= c1; ++c)
                        cellTouched_[size_t(c) + size_t(r) * size_t(cellColumns)] = 1;
            }
        for (size_t c = 0; c < cellCount; ++c) {
            if (!cellTouched_[c]) continue;
            // cells_ holds the union of this cell's bounds over the drawn states, the argument its
            // bounds now.
            area = UniteBounds(area, UniteBounds(cells_[c], (*cells)[c]));
            changed = true;
        }
    }
    // Must come after the comparisons, as it swaps the point lists and resets the flags, cells and
    // bounds they read.
    Record(shape, cells, now);
    return true;
}

}  // namespace neet
