/*
 * Finds the bounds of quads and uses them to leave out those that cannot reach a w x h window.
 * Assign stores one bounding box per run; CutQuadsToWindow tests that box first and looks at
 * single quads only when the run may touch the window. CMeshQuadCache supplies such a grouped
 * list: Fits tells whether the stored quads still match, and Build replaces them.
 */
#include "image/transform/quad_window.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <utility>

#include "image/transform/transform.h"

namespace neet {

namespace {

// Moved bounds wholly beyond a side of the window by at least a pixel: the mapper's crossings lie
// between the corners, so every span is then empty, and so is the row range.
bool Misses(double x0, double y0, double x1, double y1, int w, int h) {
    // For w = 100, a right side at -1 or a left side at 101 misses, while -0.5 or 100.5 is kept.
    return x1 <= -1.0 || y1 <= -1.0 || x0 >= w + 1.0 || y0 >= h + 1.0;
}

}  // namespace

TQuadBounds BoundsOf(const TQuadPoints& quad) {
    TQuadBounds b;
    const int n = std::min(std::max(quad.count, 0), 4);
    if (n == 0) return b;
    b.x0 = b.x1 = quad.points[0].x;
    b.y0 = b.y1 = quad.points[0].y;
    bool nan = false;
    for (int i = 0; i < n; ++i) {
        const TQuadPoint& p = quad.points[i];
        // Only a NaN differs from itself. std::min and std::max would keep a NaN from corner 0 but
        // skip one from a later corner, so it is noted separately.
        nan = nan || p.x != p.x || p.y != p.y;
        b.x0 = std::min(b.x0, p.x);
        b.y0 = std::min(b.y0, p.y);
        b.x1 = std::max(b.x1, p.x);
        b.y1 = std::max(b.y1, p.y);
    }
    // A corner that is not a number reaches every side, so the quad is never cut away.
    if (nan) {
        const double inf = std::numeric_limits<double>::infinity();
        b.x0 = b.y0 = -inf;
        b.x1 = b.y1 = inf;
    }
    return b;
}

void TGroupedQuads::Clear() {
    quads.clear();
    runs.clear();
}

void TGroupedQuads::Assign(TQuadList&& list, int runLength) {
    quads.swap(list);
    list.clear();
    run = std::max(runLength, 1);
    runs.clear();
    const size_t step = static_cast<size_t>(run);
    // Rounds up for a short last run: 10 quads in runs of 4 need 3 bounds.
    runs.reserve((quads.size() + step - 1) / step);
    for (size_t first = 0; first < quads.size(); first += step) {
        // Starts from the run's first quad, since zeroed bounds would stretch the box to the
        // origin.
        TQuadBounds b = BoundsOf(quads[first]);
        for (size_t i = first + 1; i < std::min(quads.size(), first + step); ++i) {
            const TQuadBounds q = BoundsOf(quads[i]);
            b.x0 = std::min(b.x0, q.x0);
            b.y0 = std::min(b.y0, q.y0);
            b.x1 = std::max(b.x1, q.x1);
            b.y1 = std::max(b.y1, q.y1);
        }
        runs.push_back(b);
    }
}

void CutQuadsToWindow(const TGroupedQuads& list, double scale, double dx, double dy, int w, int h,
                      TQuadList& out) {
    const size_t step = static_cast<size_t>(std::max(list.run, 1));
    for (size_t r = 0; r < list.runs.size(); ++r) {
        // Moving and scaling never reorders coordinates, so the moved bounds of a run are the
        // bounds of its moved quads.
        const TQuadBounds& b = list.runs[r];
        // Only a positive scale keeps x0 below x1; otherwise each quad is tested by its own moved
        // corners.
        if (scale > 0 && Misses((b.x0 + dx) * scale, (b.y0 + dy) * scale, (b.x1 + dx) * scale,
                                (b.y1 + dy) * scale, w, h))
            continue;
        const size_t end = std::min(list.quads.size(), (r + 1) * step);
        for (size_t i = r * step; i < end; ++i) {
            TQuadPoints moved = list.quads[i];
            moved.OffsetAndScale(scale, dx, dy);
            const TQuadBounds m = BoundsOf(moved);
            if (!Misses(m.x0, m.y0, m.x1, m.y1, w, h)) out.push_back(moved);
        }
    }
}

void DropQuadsOutsideWindow(TQuadList& list, int w, int h) {
    list.erase(std::remove_if(list.begin(), list.end(),
                              [w, h](const TQuadPoints& q) {
                                  const TQuadBounds b = BoundsOf(q);
                                  return Misses(b.x0, b.y0, b.x1, b.y1, w, h);
                              }),
               list.end());
}

bool CMeshQuadCache::Fits(const CTransform& transform, int w, int h, int k) const {
    // A refused cut also fits, so it is not tried again until the mesh, size or k changes.
    return built_ && w == w_ && h == h_ && k == k_ && transform.GetMeshColumns() == columns_ &&
           transform.GetMeshRows() == rows_ && transform.GetMeshPoints() == points_;
}

void CMeshQuadCache::Build(const CTransform& transform, int w, int h, int k) {
    BuildMeshArray(transform, w, h, mesh_);
    cut_ = SplitMeshCells(k, mesh_, spare_);
    if (!cut_) spare_.clear();
    // One run is one mesh cell, 16 quads for k = 4. Assign swaps, so spare_ comes back empty with
    // the former list's storage.
    quads_.Assign(std::move(spare_), k * k);
    built_ = true;
    w_ = w;
    h_ = h;
    k_ = k;
    columns_ = transform.GetMeshColumns();
    rows_ = transform.GetMeshRows();
    points_ = transform.GetMeshPoints();
}

void CMeshQuadCache::Clear() {
    built_ = false;
    cut_ = false;
    quads_.Clear();
    points_.clear();
    mesh_.clear();
    // clear() would keep the capacity; swapping with a temporary releases it.
    TQuadList().swap(spare_);
}

}  // namespace neet
