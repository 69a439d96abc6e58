// Where a floating transform's preview lies on the document, kept from one drawn state to the
// next, so that a drag step redraws only the part of the view it changed: the free or distort
// box's corners, or a mesh's cells, each with the bounds of every state the view may still show.
#pragma once

#include <cstdint>
#include <vector>

#include "base/geometry/point.h"
#include "base/geometry/rect.h"
#include "image/transform/quad_window.h"

namespace neet {

class CTransform;

// A free box's corners from its values (exact translation; flips are the renderer's), as its
// stored corners hold them only once reset: a drag changes the values alone, and the box drawn
// meanwhile must follow them.
void FreeBoxCorners(const CTransform& t, TPoint2 out[4]);

class CTransformFootprint {
public:
    // Adds the transform's state as it is now to what the view may show: every update calls it
    // before it renders a tile, so the record covers whatever tiles were drawn from. cells are
    // the mesh's patch bounds by cell, row by row, in document pixels (mesh mode; null or empty
    // when the mesh could not be cut).
    void Note(const CTransform& t, const std::vector<TQuadBounds>* cells);
    // The document area (bounds, not yet grown) whose preview, box or handles differ between
    // everything the view may show and the transform as it is now; the record then holds the
    // current state alone. False when nothing is recorded (the whole view is needed); true with
    // an empty area when nothing moved.
    bool Step(const CTransform& t, const std::vector<TQuadBounds>* cells, TQuadBounds& area,
              bool& changed);
    void Clear();

private:
    // What decides the preview's geometry apart from the corners or mesh points.
    struct TShape {
        int mode = -1;
        TRect source;
        bool flipX = false;
        bool flipY = false;
        bool perspective = false;
        int columns = 0;
        int rows = 0;
        size_t cellCount = 0;
        bool operator==(const TShape& o) const {
            return mode == o.mode && source == o.source && flipX == o.flipX && flipY == o.flipY &&
                   perspective == o.perspective && columns == o.columns && rows == o.rows &&
                   cellCount == o.cellCount;
        }
    };
    // The transform's shape, its points (free: the preview quad's corners then the box's
    // corners; distort: the corners; mesh: the mesh points) and their bounds.
    void Read(const CTransform& t, const std::vector<TQuadBounds>* cells, TShape& shape,
              std::vector<TPoint2>& points, TQuadBounds& bounds) const;
    void Record(const TShape& shape, const std::vector<TQuadBounds>* cells, TQuadBounds bounds);

    bool recorded = false;
    TShape shape_;
    // Some state other than the recorded points was drawn with another shape: any step then
    // redraws everything the record covers.
    bool shapeUnsettled = false;
    std::vector<TPoint2> points_;
    // Points drawn at more than one place since the last step.
    std::vector<uint8_t> pointUnsettled_;
    // The union of every drawn state's bounds, and by mesh cell.
    TQuadBounds bounds_;
    std::vector<TQuadBounds> cells_;
    // Scratch of Note and Step, kept so that a step allocates nothing.
    std::vector<TPoint2> scratchPoints_;
    std::vector<uint8_t> cellTouched_;
};

// The union of two bounds.
TQuadBounds UniteBounds(const TQuadBounds& a, const TQuadBounds& b);

}  // namespace neet
