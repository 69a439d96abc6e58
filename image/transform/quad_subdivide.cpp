/*
 * Cuts a mapped quad or a warp mesh into small four-cornered quads that carry both destination and
 * source positions. The bilinear grid evaluates each point directly, the perspective grid halves
 * cells again and again from the corners inwards, and the mesh path pads its nodes with
 * extrapolated ones and evaluates a Catmull-Rom patch per cell. Emitted corners run round the
 * cell: top left, top right, bottom right, bottom left. The two grid subdividers append to the
 * output list, and only after every point has proved finite; SplitMeshCells clears the list first
 * and empties it again on failure.
 */
#include "image/transform/quad_subdivide.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "base/geometry/outline.h"
#include "base/geometry/polyline.h"
#include "base/numeric/math_util.h"
#include "image/transform/transform.h"

namespace neet {

namespace {

// Directions closer than this many degrees count as the same.
constexpr double kAngleTolerance = 0.05;

bool Finite(const TQuadPoint& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.u) && std::isfinite(p.v);
}

bool Finite(const TQuadPoints& quad) {
    for (int i = 0; i < 4; ++i)
        if (!Finite(quad.points[i])) return false;
    return true;
}

bool Finite(const TPoint2& p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}

// Direction of (x1 - x2, y1 - y2) in degrees, in [0, 360); 0 for a zero-length segment.
double DirectionDegrees(const TSegment& s) {
    double a = std::atan2(s.y1 - s.y2, s.x1 - s.x2);
    if (a < 0) a += 2 * kPi;
    return a * (180.0 / kPi);
}

TPoint2 Mid(const TPoint2& a, const TPoint2& b) {
    return TPoint2((a.x + b.x) / 2, (a.y + b.y) / 2);
}

// Meeting point of the infinite lines through a and b; false when they are parallel or a segment
// has no length. Solved along a's direction rather than through slopes, which for a line within
// a hair of vertical are huge and cancel away every digit of the result.
bool IntersectLines(const TSegment& a, const TSegment& b, TPoint2& out) {
    const double rx = a.x2 - a.x1, ry = a.y2 - a.y1;
    const double sx = b.x2 - b.x1, sy = b.y2 - b.y1;
    const double d = rx * sy - ry * sx;
    // d is the cross product of the two directions; one that has overflowed is turned down like a
    // zero.
    if (d == 0 || !std::isfinite(d)) return false;
    // t is not held to [0, 1], so the point may lie beyond both segments. For a from (0, 0) to (4,
    // 4) and b from (4, 0) to (0, 4), d = 32 and t = 16 / 32, giving (2, 2).
    const double t = ((b.x1 - a.x1) * sy - (b.y1 - a.y1) * sx) / d;
    out = TPoint2(a.x1 + t * rx, a.y1 + t * ry);
    return true;
}

// Vanishing point of two opposite edges, or, when they are parallel, a point away from the centre
// along their summed directions d1 and d2 (taken from the corners, not the snapped segments).
bool VanishingPoint(const TSegment& a, const TSegment& b, const TPoint2& centre, const TPoint2& d1,
                    const TPoint2& d2, TPoint2& out) {
    if (SegmentsParallel(a, b)) {
        // Stands in for a vanishing point at infinity: the caller only joins it to the centre by a
        // line, so its direction matters and its distance does not.
        out = TPoint2(centre.x + d1.x + d2.x, centre.y + d1.y + d2.y);
        return true;
    }
    return IntersectLines(a, b, out);
}

TPoint2 Sub(const TPoint2& a, const TPoint2& b) {
    return TPoint2(a.x - b.x, a.y - b.y);
}

TQuadPoint MakePoint(const TPoint2& dst, const TPoint2& src) {
    TQuadPoint p;
    p.x = dst.x;
    p.y = dst.y;
    p.u = src.x;
    p.v = src.y;
    return p;
}

int Clamp(int v, int lo, int hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

// Node (column, row) with both indexes clamped into the mesh; the mesh must not be empty and
// its rows not empty.
const TQuadPoint& NodeClamped(const TMeshArray& mesh, int column, int row) {
    const auto& line = mesh[static_cast<size_t>(Clamp(row, 0, static_cast<int>(mesh.size()) - 1))];
    return line[static_cast<size_t>(Clamp(column, 0, static_cast<int>(line.size()) - 1))];
}

// NodeClamped has nothing to return for an empty mesh or row, so this is tested before it is
// reached. Rows may still differ in length.
bool MeshUsable(const TMeshArray& mesh) {
    if (mesh.empty()) return false;
    for (const auto& line : mesh)
        if (line.empty()) return false;
    return true;
}

}  // namespace

// --- Bilinear grid ---------------------------------------------------------------------------

TQuadPoint InterpolateQuad(int cells, const TQuadPoints& quad, int column, int row) {
    // Keeps the divisions below from dividing by zero.
    if (cells < 1) return quad.points[0];
    const double s = static_cast<double>(column) / cells;
    const double t = static_cast<double>(row) / cells;
    const TQuadPoint* p = quad.points;
    // Blends one field along the top edge (p[0] to p[1]) and the bottom edge (p[3] to p[2]), then
    // between the two. With cells = 4, column 1 and row 2 give s = 0.25 and t = 0.5, so p[0] and
    // p[3] weigh 0.375 each and p[1] and p[2] 0.125 each.
    auto mix = [&](double TQuadPoint::*f) {
        return (1 - t) * ((1 - s) * (p[0].*f) + s * (p[1].*f)) +
               t * ((1 - s) * (p[3].*f) + s * (p[2].*f));
    };
    TQuadPoint out;
    out.x = mix(&TQuadPoint::x);
    out.y = mix(&TQuadPoint::y);
    out.u = mix(&TQuadPoint::u);
    out.v = mix(&TQuadPoint::v);
    return out;
}

// Tabulates the whole grid before appending cells x cells quads row by row, so out is untouched
// when the result is false.
bool SubdivideQuadBilinear(int cells, const TQuadPoints& quad, TQuadList& out) {
    if (quad.count != 4 || cells < 1 || cells > kMaxQuadGridCells || !Finite(quad)) return false;
    // Each grid point once, so neighbouring cells share their corners exactly.
    const size_t b = static_cast<size_t>(cells) + 1;
    std::vector<TQuadPoint> grid(b * b);
    for (int i = 0; i <= cells; ++i)
        for (int j = 0; j <= cells; ++j) {
            const TQuadPoint p = InterpolateQuad(cells, quad, j, i);
            if (!Finite(p)) return false;
            grid[static_cast<size_t>(j) + static_cast<size_t>(i) * b] = p;
        }
    out.reserve(out.size() + static_cast<size_t>(cells) * static_cast<size_t>(cells));
    for (int i = 0; i < cells; ++i)
        for (int j = 0; j < cells; ++j) {
            // With cells = 2, b is 3 and the last cell has k = 4, taking points 4, 5, 8 and 7.
            const size_t k = static_cast<size_t>(j) + static_cast<size_t>(i) * b;
            TQuadPoints cell;
            cell.count = 4;
            cell.points[0] = grid[k];
            cell.points[1] = grid[k + 1];
            cell.points[2] = grid[k + b + 1];
            cell.points[3] = grid[k + b];
            out.push_back(cell);
        }
    return true;
}

// --- Perspective grid ------------------------------------------------------------------------

bool IsQuadConvex(const TQuadPoints& quad) {
    if (quad.count != 4) return false;
    CPolygon polygon;
    for (int i = 0; i < 4; ++i) polygon.AddPoint(quad.points[i].x, quad.points[i].y);
    return polygon.GetConvexity() == 1;
}

// Compares directions, not slopes, so both segments must run the same way: opposite ones differ by
// 180 and do not count. Directions of 359.98 and 0.01 differ by 359.97, which folds to 0.03 and
// does count.
bool SegmentsParallel(const TSegment& a, const TSegment& b) {
    double d = std::fabs(DirectionDegrees(a) - DirectionDegrees(b));
    // Directions just either side of 0 degrees are as close as any others.
    if (d > 180) d = 360 - d;
    return d < kAngleTolerance;
}

// Accepts a segment running either way along the vertical, at 90 or at 270 degrees.
bool IsSegmentVertical(const TSegment& segment) {
    const double a = DirectionDegrees(segment);
    return std::fabs(a - 90) <= kAngleTolerance || std::fabs(a - 270) <= kAngleTolerance;
}

// Moves only the first end of a nearly vertical segment, by less than one pixel per thousand of
// length, so that its x difference is exactly zero and IntersectLines returns points with exactly
// that x when the segment is its first argument. PerspectiveMidpoints passes local segments, so
// the corners themselves stay put.
void SnapVerticalSegments(TSegment& a, TSegment& b) {
    if (IsSegmentVertical(a)) a.x1 = a.x2;
    if (IsSegmentVertical(b)) b.x1 = b.x2;
}

// Finds where the centre and edge midpoints of a square land when the square is seen in
// perspective as this quad. The diagonals cross at the centre, and lines from there to the two
// vanishing points cut the edges at their projected midpoints. For tl (2, 0), tr (4, 0), bl (0, 4)
// and br (6, 4) the centre is (3, 1) and the left point (1.5, 1), not halfway down at y = 2. On
// false, out may be partly filled.
bool PerspectiveMidpoints(const TPoint2& tl, const TPoint2& tr, const TPoint2& bl,
                          const TPoint2& br, TPerspectiveMidpoints& out) {
    TSegment diagonal1(tl, br), diagonal2(tr, bl);
    SnapVerticalSegments(diagonal1, diagonal2);
    if (!IntersectLines(diagonal1, diagonal2, out.centre)) return false;

    // Opposite edges are built running the same way, left and right from top to bottom and top and
    // bottom from left to right, as SegmentsParallel needs to recognise them as parallel.
    TSegment left(tl, bl), right(tr, br);
    SnapVerticalSegments(left, right);
    TSegment top(tl, tr), bottom(bl, br);
    SnapVerticalSegments(top, bottom);

    // Each midpoint is solved along its edge, so it lies on an exactly vertical or horizontal
    // edge exactly.
    TPoint2 vertical;
    if (!VanishingPoint(left, right, out.centre, Sub(tl, bl), Sub(tr, br), vertical)) return false;
    const TSegment throughV(out.centre, vertical);
    if (!IntersectLines(top, throughV, out.top) || !IntersectLines(bottom, throughV, out.bottom))
        return false;

    TPoint2 horizontal;
    if (!VanishingPoint(top, bottom, out.centre, Sub(tl, tr), Sub(bl, br), horizontal))
        return false;
    const TSegment throughH(out.centre, horizontal);
    return IntersectLines(left, throughH, out.left) && IntersectLines(right, throughH, out.right);
}

// Fills the five points between the corners of the cell centred on (column, row). Those corners
// lie half grid steps away and must already be set in both arrays; stride is the number of points
// per grid row. On false the source points have been written but dst has not.
bool SubdivideCellPerspective(TPoint2* dst, TPoint2* src, int stride, int column, int row,
                              int half) {
    auto at = [&](int c, int r) {
        return static_cast<ptrdiff_t>(c) + static_cast<ptrdiff_t>(r) * stride;
    };
    const ptrdiff_t tl = at(column - half, row - half), tr = at(column + half, row - half);
    const ptrdiff_t bl = at(column - half, row + half), br = at(column + half, row + half);
    const ptrdiff_t centre = at(column, row);
    const ptrdiff_t top = at(column, row - half), bottom = at(column, row + half);
    const ptrdiff_t left = at(column - half, row), right = at(column + half, row);

    // Source positions advance evenly, so plain midpoints do; the uneven spacing of perspective is
    // all in dst.
    src[top] = Mid(src[tl], src[tr]);
    src[bottom] = Mid(src[bl], src[br]);
    src[left] = Mid(src[tl], src[bl]);
    src[right] = Mid(src[tr], src[br]);
    // The top edge gives x and the left edge y, which is the middle of an upright source
    // rectangle.
    src[centre] = TPoint2((src[tl].x + src[tr].x) / 2, (src[tl].y + src[bl].y) / 2);

    TPerspectiveMidpoints m;
    if (!PerspectiveMidpoints(dst[tl], dst[tr], dst[bl], dst[br], m)) return false;
    dst[centre] = m.centre;
    dst[top] = m.top;
    dst[bottom] = m.bottom;
    dst[left] = m.left;
    dst[right] = m.right;
    return true;
}

// Appends 4^steps quads, with steps = 0 the quad itself, and leaves out untouched on false. Only
// convex quads are taken.
bool SubdivideQuadPerspective(int steps, const TQuadPoints& quad, TQuadList& out) {
    if (steps < 0 || steps > kMaxPerspectiveSteps || !Finite(quad) || !IsQuadConvex(quad))
        return false;
    // a is the number of cells along a side, b the number of points.
    const int a = 1 << steps, b = a + 1;
    const size_t points = static_cast<size_t>(b) * static_cast<size_t>(b);
    std::vector<TPoint2> dst(points), src(points);
    const TQuadPoint* q = quad.points;
    // Grid indexes in the quad's own order, which runs round it: with steps = 2, a = 4 and b = 5,
    // so they are 0, 4, 24 and 20.
    const size_t corner[4] = {0, static_cast<size_t>(a), points - 1,
                              static_cast<size_t>(b) * static_cast<size_t>(a)};
    for (int i = 0; i < 4; ++i) {
        dst[corner[i]] = TPoint2(q[i].x, q[i].y);
        src[corner[i]] = TPoint2(q[i].u, q[i].v);
    }
    int c = a;
    for (int s = 0; s < steps; ++s) {
        c /= 2;
        // Pass s splits n x n cells, each 2c grid steps wide, whose corners earlier passes have
        // set, so the coarse passes must come first. With a = 4 the first pass centres on (2, 2)
        // with c = 2, the second on columns and rows 1 and 3 with c = 1. A midpoint on an edge
        // between two cells is written by both.
        const int n = 1 << s;
        for (int r = 0; r < n; ++r)
            for (int k = 0; k < n; ++k)
                if (!SubdivideCellPerspective(dst.data(), src.data(), b, c + 2 * c * k,
                                              c + 2 * c * r, c))
                    return false;
    }
    // Near-parallel edges can put a vanishing point, and so a midpoint, beyond the doubles.
    for (size_t i = 0; i < points; ++i)
        if (!Finite(dst[i]) || !Finite(src[i])) return false;

    out.reserve(out.size() + static_cast<size_t>(a) * static_cast<size_t>(a));
    for (int r = 0; r < a; ++r)
        for (int k = 0; k < a; ++k) {
            const size_t i = static_cast<size_t>(k) + static_cast<size_t>(r) * b;
            TQuadPoints cell;
            cell.count = 4;
            cell.points[0] = MakePoint(dst[i], src[i]);
            cell.points[1] = MakePoint(dst[i + 1], src[i + 1]);
            cell.points[2] = MakePoint(dst[i + b + 1], src[i + b + 1]);
            cell.points[3] = MakePoint(dst[i + b], src[i + b]);
            out.push_back(cell);
        }
    return true;
}

// --- Mesh ------------------------------------------------------------------------------------

void BuildMeshArray(const CTransform& transform, int width, int height, TMeshArray& out) {
    // Destination positions come from the transform, source positions from an even grid over the
    // image. Three columns on a width of 100 give u = 0, 50 and 100, so the last node sits on the
    // image's far edge, not on its last pixel.
    const int columns = transform.GetMeshColumns(), rows = transform.GetMeshRows();
    // A single column or row spans nothing: its source position is 0, not 0 x infinity.
    const double du = columns > 1 ? static_cast<double>(width) / (columns - 1) : 0.0;
    const double dv = rows > 1 ? static_cast<double>(height) / (rows - 1) : 0.0;
    out.assign(static_cast<size_t>(rows), std::vector<TQuadPoint>(static_cast<size_t>(columns)));
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < columns; ++j) {
            const TPoint2* p = transform.GetMeshPoint(j, i);
            TQuadPoint& node = out[static_cast<size_t>(i)][static_cast<size_t>(j)];
            node.x = p->x;
            node.y = p->y;
            node.u = du * j;
            node.v = dv * i;
        }
}

namespace {

// Node (column, row) of a row inside the mesh, extrapolated along the row when column is outside.
TPoint2 NodeAlongRow(const TMeshArray& mesh, int column, int row) {
    const int columns = static_cast<int>(mesh[static_cast<size_t>(row)].size());
    const int c = Clamp(column, 0, columns - 1);
    const TQuadPoint& e = NodeClamped(mesh, c, row);
    if (c == column) return TPoint2(e.x, e.y);
    const TQuadPoint& n = NodeClamped(mesh, c == 0 ? 1 : c - 1, row);
    // Reflects the inner neighbour through the border node: nodes at x = 10 and 30 give -10 for
    // column -1, and the same for columns further out. In a one-column row the neighbour clamps to
    // the border node, so that node itself comes back.
    return TPoint2(2 * e.x - n.x, 2 * e.y - n.y);
}

}  // namespace

// Continues the mesh in a straight line past its border, first along the row and then across rows,
// so that patches at the border have the outer nodes they need. An unusable mesh gives a default
// point.
TPoint2 GetMeshNodeExtrapolated(const TMeshArray& mesh, int column, int row) {
    if (!MeshUsable(mesh)) return TPoint2();
    const int rows = static_cast<int>(mesh.size());
    const int r = Clamp(row, 0, rows - 1);
    const TPoint2 e = NodeAlongRow(mesh, column, r);
    if (r == row) return e;
    // A corner continues the column of extrapolated nodes, not the corner node's own neighbours,
    // so that the outer ring stays linear in both directions and a one-cell mesh is exactly
    // its bilinear patch.
    const TPoint2 n = NodeAlongRow(mesh, column, Clamp(r == 0 ? 1 : r - 1, 0, rows - 1));
    return TPoint2(2 * e.x - n.x, 2 * e.y - n.y);
}

// Samples the surface over the cell whose top left node is (column, row), at (k + 1) x (k + 1)
// points. grid is indexed down first, then across, and is left as it was on false.
bool EvaluateMeshPatch(int k, TPatchGrid& grid, const TMeshArray& mesh, int column, int row) {
    if (k < 1 || k > kMaxMeshSubdivisions || !MeshUsable(mesh)) return false;
    TPoint2 nodes[4][4];
    // The cell's own corners land in the middle, at indexes 1 and 2 both ways, the stretch a
    // Catmull-Rom curve covers; the outer nodes only shape its bend.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            nodes[r][c] = GetMeshNodeExtrapolated(mesh, column - 1 + c, row - 1 + r);
    const size_t side = static_cast<size_t>(k) + 1;
    grid.assign(side, std::vector<TPoint2>(side));
    const double step = 1.0 / k;
    for (int q = 0; q <= k; ++q) {
        // Four curves across, one per node row, give the points that one curve down then passes
        // through. They do not depend on a, so they are worked out once per q.
        TPoint2 across[4];
        for (int r = 0; r < 4; ++r)
            CatmullRomPoint(across[r], nodes[r][0], nodes[r][1], nodes[r][2], nodes[r][3],
                            q * step);
        for (int a = 0; a <= k; ++a)
            CatmullRomPoint(grid[static_cast<size_t>(a)][static_cast<size_t>(q)], across[0],
                            across[1], across[2], across[3], a * step);
    }
    return true;
}

void BuildMeshCellQuads(int k, const TPatchGrid& grid, const TMeshArray& mesh, int column, int row,
                        TQuadList& out) {
    // k must be the one the grid was evaluated with; a grid of another size appends nothing.
    const size_t side = static_cast<size_t>(k) + 1;
    if (k < 1 || !MeshUsable(mesh) || grid.size() != side) return;
    for (const auto& line : grid)
        if (line.size() != side) return;
    const TQuadPoint& base = NodeClamped(mesh, column, row);
    const double ub = base.u, vb = base.v;
    // Source positions are spread evenly from the base node to its right and lower neighbours,
    // while the destination follows the curved grid. A u from 50 to 100 with k = 4 steps by 12.5.
    const double du = (NodeClamped(mesh, column + 1, row).u - ub) / k;
    const double dv = (NodeClamped(mesh, column, row + 1).v - vb) / k;
    out.reserve(out.size() + static_cast<size_t>(k) * static_cast<size_t>(k));
    for (int e = 0; e < k; ++e) {
        const auto& upper = grid[static_cast<size_t>(e)];
        const auto& lower = grid[static_cast<size_t>(e) + 1];
        // The lower and right values use the same expressions as the next cell's upper and left
        // ones, so neighbouring quads meet exactly in the source.
        const double v0 = vb + e * dv, v1 = vb + (e + 1) * dv;
        for (int q = 0; q < k; ++q) {
            const double u0 = ub + q * du, u1 = ub + (q + 1) * du;
            const size_t j = static_cast<size_t>(q);
            TQuadPoints cell;
            cell.count = 4;
            cell.points[0] = MakePoint(upper[j], TPoint2(u0, v0));
            cell.points[1] = MakePoint(upper[j + 1], TPoint2(u1, v0));
            cell.points[2] = MakePoint(lower[j + 1], TPoint2(u1, v1));
            cell.points[3] = MakePoint(lower[j], TPoint2(u0, v1));
            out.push_back(cell);
        }
    }
}

// All or nothing: one quad that is not finite empties out and gives false. A mesh with fewer than
// two rows, or with an empty row anywhere, gives true and no quads.
bool SplitMeshCells(int k, const TMeshArray& mesh, TQuadList& out) {
    out.clear();
    if (k < 1 || k > kMaxMeshSubdivisions) return false;
    TPatchGrid grid;
    // Written as i + 1 < size because size - 1 would wrap round for an empty mesh.
    for (size_t i = 0; i + 1 < mesh.size(); ++i) {
        // Where two rows differ in length, the shorter one limits the cells between them.
        const size_t columns = std::min(mesh[i].size(), mesh[i + 1].size());
        for (size_t j = 0; j + 1 < columns; ++j) {
            const size_t first = out.size();
            // The result needs no test: k has been checked above, and a mesh that is unusable here
            // makes BuildMeshCellQuads append nothing either.
            EvaluateMeshPatch(k, grid, mesh, static_cast<int>(j), static_cast<int>(i));
            BuildMeshCellQuads(k, grid, mesh, static_cast<int>(j), static_cast<int>(i), out);
            for (size_t n = first; n < out.size(); ++n)
                if (!Finite(out[n])) {
                    out.clear();
                    return false;
                }
        }
    }
    return true;
}

}  // namespace neet
