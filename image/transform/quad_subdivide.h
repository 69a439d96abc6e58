// Cutting non-affine mappings into lists of small quads that the quad mapper draws affinely: the
// bilinear grid and the perspective grid of a four-corner box, and the Catmull-Rom patches of a
// transform mesh, with the mesh node and segment helpers they share.
#pragma once

#include <vector>

#include "base/geometry/point.h"
#include "base/geometry/segment.h"
#include "image/transform/quad.h"

namespace neet {

class CTransform;

// Cell quads, row by row from the top, each row from the left; corners top-left, top-right,
// bottom-right, bottom-left.
using TQuadList = std::vector<TQuadPoints>;
// One array per mesh row; a node is destination (x, y) and source (u, v).
using TMeshArray = std::vector<std::vector<TQuadPoint>>;
// Destination points of one mesh cell's patch, one array per row: grid[row][column].
using TPatchGrid = std::vector<std::vector<TPoint2>>;

// Largest cell count of the bilinear grid, halving steps of the perspective grid and
// subdivisions of a mesh cell: beyond them a list would hold tens of millions of quads.
constexpr int kMaxQuadGridCells = 4096;
constexpr int kMaxPerspectiveSteps = 10;
constexpr int kMaxMeshSubdivisions = 1024;

// Appends the cells x cells quads of the bilinear patch of the quad. False, appending nothing,
// for a quad without four corners, a count outside 1..kMaxQuadGridCells, or a corner or cell
// that is not finite.
bool SubdivideQuadBilinear(int cells, const TQuadPoints& quad, TQuadList& out);
// The point (x, y, u, v) of the quad's bilinear patch at s = column / cells, t = row / cells;
// corner 0 for cells below 1.
TQuadPoint InterpolateQuad(int cells, const TQuadPoints& quad, int column, int row);

// The four destination corners form a convex polygon (one turning direction, not collinear).
bool IsQuadConvex(const TQuadPoints& quad);
// Appends the 2^steps x 2^steps cells of the quad read as the perspective image of its source
// rectangle. False, appending nothing, when the quad is not convex, a halving finds no
// intersection, a point comes out not finite, or steps lies outside 0..kMaxPerspectiveSteps;
// the caller then uses the bilinear grid.
bool SubdivideQuadPerspective(int steps, const TQuadPoints& quad, TQuadList& out);
// Fills the centre and edge midpoints of the cell centred on (column, row) with half size half,
// in both grids (index column + row x stride): linearly in the source, in perspective in the
// destination. False when a perspective midpoint does not exist.
bool SubdivideCellPerspective(TPoint2* dst, TPoint2* src, int stride, int column, int row,
                              int half);

struct TPerspectiveMidpoints {
    TPoint2 centre;
    TPoint2 top;
    TPoint2 bottom;
    TPoint2 left;
    TPoint2 right;
};
// Centre and edge midpoints of the box tl, tr, bl, br under the perspective map; false when an
// intersection is missing (out is then partly written).
bool PerspectiveMidpoints(const TPoint2& tl, const TPoint2& tr, const TPoint2& bl,
                          const TPoint2& br, TPerspectiveMidpoints& out);

// Directions (x1 - x2, y1 - y2) less than 0.05 degrees apart; opposite directions are not
// parallel.
bool SegmentsParallel(const TSegment& a, const TSegment& b);
// Direction within 0.05 degrees of 90 or 270.
bool IsSegmentVertical(const TSegment& segment);
// Makes each of the two segments that IsSegmentVertical accepts exactly vertical (x1 = x2).
void SnapVerticalSegments(TSegment& a, TSegment& b);

// Nodes (transform mesh point, source position on the regular grid over width x height).
void BuildMeshArray(const CTransform& transform, int width, int height, TMeshArray& out);
// Destination of node (column, row); outside the mesh, the edge node moved away from its inward
// neighbour once per axis out of range (node(-1) = 2 node(0) - node(1)); (0, 0) for an empty
// mesh.
TPoint2 GetMeshNodeExtrapolated(const TMeshArray& mesh, int column, int row);
// Fills grid with the (k + 1) x (k + 1) Catmull-Rom patch of cell (column, row). False, grid
// untouched, for k outside 1..kMaxMeshSubdivisions or an empty mesh.
bool EvaluateMeshPatch(int k, TPatchGrid& grid, const TMeshArray& mesh, int column, int row);
// Appends the k x k quads of a cell whose patch is grid, the source stepped evenly from node
// (column, row) toward its right and lower neighbours.
void BuildMeshCellQuads(int k, const TPatchGrid& grid, const TMeshArray& mesh, int column, int row,
                        TQuadList& out);
// Replaces out with the k x k quads of every cell. False with out empty for a k outside
// 1..kMaxMeshSubdivisions or a cell point that is not finite; true with out empty for a mesh of
// fewer than two rows or columns.
bool SplitMeshCells(int k, const TMeshArray& mesh, TQuadList& out);

}  // namespace neet
