// Quad lists cut down to a target window: the quads of a list that can touch any pixel of a
// w x h target once moved and scaled into it, and a transform's mesh quads kept in document
// pixels with what they were built from, so that a view builds them once and each of its tiles
// only moves the few that reach it.
#pragma once

#include <vector>

#include "base/geometry/point.h"
#include "image/transform/quad_subdivide.h"

namespace neet {

class CTransform;

// Least and greatest corner x and y of a quad or a run of quads.
struct TQuadBounds {
    double x0 = 0.0;
    double y0 = 0.0;
    double x1 = 0.0;
    double y1 = 0.0;
};

TQuadBounds BoundsOf(const TQuadPoints& quad);

// A list in runs of `run` consecutive quads (the last run may be shorter), each run with its
// bounds, so that whole runs (a mesh cell's patch) are passed over at once.
struct TGroupedQuads {
    TQuadList quads;
    std::vector<TQuadBounds> runs;
    int run = 1;

    void Clear();
    // Takes the list and works out the bounds of its runs; a run below 1 counts as 1. The
    // list given gets the old quads' storage back, empty, for the next build to fill.
    void Assign(TQuadList&& list, int runLength);
};

// Appends the quads of the list that can touch a pixel of [0, w) x [0, h) once every corner is
// made ((x + dx) * scale, (y + dy) * scale), moved so. A quad left out has all its corners at
// least a pixel beyond one side of the window, where the mapper draws nothing; a quad with a
// corner that is not a number is kept for the mapper to refuse.
void CutQuadsToWindow(const TGroupedQuads& list, double scale, double dx, double dy, int w, int h,
                      TQuadList& out);
// The same for a list already in target pixels, in place.
void DropQuadsOutsideWindow(TQuadList& list, int w, int h);

// A transform's mesh cut into its patch quads for a source of w x h pixels, the destination in
// the transform's document pixels, with the mesh it came from.
class CMeshQuadCache {
public:
    // The quads were built with k x k quads per cell from the transform's mesh as it is now, for
    // that source size.
    bool Fits(const CTransform& transform, int w, int h, int k) const;
    // Rebuilds from the transform's mesh, k x k quads per cell; a mesh the cut refuses (a point
    // that is not finite, k out of range) gives no quads.
    void Build(const CTransform& transform, int w, int h, int k);
    void Clear();
    const TGroupedQuads& Quads() const { return quads_; }
    // False when the last build's cut was refused (no quads then).
    bool IsCut() const { return cut_; }

private:
    bool built_ = false;
    bool cut_ = false;
    int w_ = 0;
    int h_ = 0;
    int k_ = 0;
    int columns_ = 0;
    int rows_ = 0;
    std::vector<TPoint2> points_;
    TGroupedQuads quads_;
    // Kept between builds, so that a drag rebuilding every step reuses their storage.
    TMeshArray mesh_;
    TQuadList spare_;
};

}  // namespace neet
