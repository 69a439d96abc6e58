/*
 * Checks the quad and mesh subdivision routines against values worked out by hand and against each
 * other. A box with four destination corners (x, y) and four source corners (u, v) is cut into a
 * list of smaller boxes, either evenly or by perspective halving, and meshes go through
 * BuildMeshArray, then EvaluateMeshPatch or SplitMeshCells. Three rules recur: neighbouring cells
 * meet without gaps, non-finite corners do not come out, and refused input has a defined effect on
 * the output. That effect differs: the two quad grids append and leave the list as it was on
 * refusal, while SplitMeshCells empties it.
 */
#include "image/transform/quad_subdivide.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "image/transform/transform.h"

namespace quad_subdivide_test {

using neet::CTransform;
using neet::TMeshArray;
using neet::TPatchGrid;
using neet::TPerspectiveMidpoints;
using neet::TPoint2;
using neet::TQuadList;
using neet::TQuadPoint;
using neet::TQuadPoints;
using neet::TSegment;

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();
// Radians in one degree, since std::tan, std::cos and std::sin take radians while the tables below
// are in degrees.
const double kDegree = 3.14159265358979323846 / 180;

// Corners go round the box: top-left, top-right, bottom-right, bottom-left, and get the matching
// corners of a w x h source. The order matters, because the tests address a cell's corners by
// index: 0 is top-left and 2 its opposite.
TQuadPoints Quad(TPoint2 tl, TPoint2 tr, TPoint2 br, TPoint2 bl, double w = 256, double h = 128) {
    TQuadPoints q;
    q.AddPoint(tl.x, tl.y, 0, 0);
    q.AddPoint(tr.x, tr.y, w, 0);
    q.AddPoint(br.x, br.y, w, h);
    q.AddPoint(bl.x, bl.y, 0, h);
    return q;
}

// The destination is 128 x 64, half the default 256 x 128 source, so equal cuts give whole-number
// steps in both spaces and the tests can compare exactly.
TQuadPoints Rectangle() {
    return Quad({10, 20}, {138, 20}, {138, 84}, {10, 84});
}

// The top edge (0, 0)-(100, 100) and the bottom edge (100, 0)-(0, 100) cross at (50, 50), so the
// outline turns both ways and is not convex.
TQuadPoints BowTie() {
    return Quad({0, 0}, {100, 100}, {100, 0}, {0, 100});
}

// Compares exactly, with no tolerance: two cells that round a shared corner differently would
// leave a crack or an overlap between them.
void ExpectSamePoint(const TQuadPoint& a, const TQuadPoint& b) {
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.y, b.y);
    EXPECT_EQ(a.u, b.u);
    EXPECT_EQ(a.v, b.v);
}

// Cells of an n x n list share their corners exactly with their right and lower neighbours.
void ExpectCellsTile(const TQuadList& cells, int n) {
    // The size is asserted first because the loops index by it. A failed ASSERT returns from this
    // helper only, so the calling test carries on after it.
    ASSERT_EQ(cells.size(), size_t(n) * n);
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) {
            // Cells are stored row by row, so column c of row r is at c + r * n.
            const TQuadPoints& q = cells[size_t(c + r * n)];
            ASSERT_EQ(q.count, 4);
            if (c + 1 < n) {
                // This cell's right edge, corners 1 and 2, is the right neighbour's left edge,
                // corners 0 and 3. The last column has no such neighbour and is skipped.
                ExpectSamePoint(q.points[1], cells[size_t(c + 1 + r * n)].points[0]);
                ExpectSamePoint(q.points[2], cells[size_t(c + 1 + r * n)].points[3]);
            }
            if (r + 1 < n) {
                // The bottom edge, corners 3 and 2, is the top edge, corners 0 and 1, of the cell
                // one row down.
                ExpectSamePoint(q.points[3], cells[size_t(c + (r + 1) * n)].points[0]);
                ExpectSamePoint(q.points[2], cells[size_t(c + (r + 1) * n)].points[1]);
            }
        }
}

// --- Bilinear grid -------------------------------------------------------------------------

TEST(QuadSubdivide, BilinearGridOfARectangleStepsEvenly) {
    TQuadList cells;
    ASSERT_TRUE(neet::SubdivideQuadBilinear(4, Rectangle(), cells));
    ExpectCellsTile(cells, 4);
    // Cell (column 1, row 2): destination step (32, 16), source step (64, 32).
    const TQuadPoints& q = cells[1 + 2 * 4];
    // Corner 0 is (10 + 1 x 32, 20 + 2 x 16) = (42, 52), and corner 2 lies one step further both
    // ways at (74, 68). In the source, u = 1 x 64 and the lower v = 3 x 32 = 96.
    EXPECT_EQ(q.points[0].x, 42);
    EXPECT_EQ(q.points[0].y, 52);
    EXPECT_EQ(q.points[2].x, 74);
    EXPECT_EQ(q.points[2].y, 68);
    EXPECT_EQ(q.points[0].u, 64);
    EXPECT_EQ(q.points[2].v, 96);
}

TEST(QuadSubdivide, InterpolateQuadFollowsTheBilinearPatch) {
    const TQuadPoints q = Quad({0, 0}, {100, 0}, {60, 80}, {0, 40});
    // The arguments are the number of cells per side, the box, then column and row. Column and row
    // equal to the cell count give corner 2, and exactly so, which keeps the outer edge of a grid
    // on the box.
    const TQuadPoint corner = neet::InterpolateQuad(10, q, 10, 10);
    EXPECT_EQ(corner.x, 60);
    EXPECT_EQ(corner.y, 80);
    const TQuadPoint centre = neet::InterpolateQuad(2, q, 1, 1);
    // Halfway along both directions the four corners weigh a quarter each: x = 160 / 4 = 40, y =
    // 120 / 4 = 30 and u = 512 / 4 = 128.
    EXPECT_DOUBLE_EQ(centre.x, (0 + 100 + 60 + 0) / 4.0);
    EXPECT_DOUBLE_EQ(centre.y, (0 + 0 + 80 + 40) / 4.0);
    EXPECT_DOUBLE_EQ(centre.u, 128);
    // No cells: corner 0.
    EXPECT_EQ(neet::InterpolateQuad(0, q, 1, 1).x, 0);
}

TEST(QuadSubdivide, BilinearGridRefusesBadInputAndLeavesTheList) {
    // One entry with an unusual count of 3 stands in the list beforehand, so clearing, overwriting
    // or a partial append would all show after the refusals.
    TQuadList cells(1);
    cells[0].count = 3;
    TQuadPoints three = Rectangle();
    three.count = 3;
    TQuadPoints nan = Rectangle();
    nan.points[2].x = kNaN;
    // A non-finite source coordinate is refused just like a non-finite destination one.
    TQuadPoints inf = Rectangle();
    inf.points[1].v = kInf;
    EXPECT_FALSE(neet::SubdivideQuadBilinear(0, Rectangle(), cells));
    EXPECT_FALSE(neet::SubdivideQuadBilinear(-3, Rectangle(), cells));
    EXPECT_FALSE(neet::SubdivideQuadBilinear(neet::kMaxQuadGridCells + 1, Rectangle(), cells));
    EXPECT_FALSE(neet::SubdivideQuadBilinear(4, three, cells));
    EXPECT_FALSE(neet::SubdivideQuadBilinear(4, nan, cells));
    EXPECT_FALSE(neet::SubdivideQuadBilinear(4, inf, cells));
    ASSERT_EQ(cells.size(), 1u);
    EXPECT_EQ(cells[0].count, 3);
    // Appends after what is there.
    EXPECT_TRUE(neet::SubdivideQuadBilinear(1, Rectangle(), cells));
    EXPECT_EQ(cells.size(), 2u);
}

TEST(QuadSubdivide, HugeCornersGiveFiniteCellsOrNone) {
    // These corners are finite, but differences between them are not: big - (-big) overflows to
    // infinity, and infinity times 0 gives NaN. Either outcome is accepted, a refusal or a list of
    // finite cells.
    const double big = std::numeric_limits<double>::max();
    for (const TQuadPoints& q : {Quad({-big, -big}, {big, -big}, {big, big}, {-big, big}),
                                 Quad({big, big}, {big, big}, {big, big}, {big, big}),
                                 Quad({1e300, 0}, {-1e300, 0}, {1e300, 1e300}, {0, 1e300})}) {
        TQuadList a, b;
        if (neet::SubdivideQuadBilinear(8, q, a)) {
            for (const TQuadPoints& c : a)
                for (const TQuadPoint& p : c.points)
                    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
        }
        if (neet::SubdivideQuadPerspective(6, q, b)) {
            for (const TQuadPoints& c : b)
                for (const TQuadPoint& p : c.points)
                    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
        } else {
            // A refusal must not leave behind cells that were appended before the overflow was
            // noticed.
            EXPECT_TRUE(b.empty());
        }
    }
}

// --- Perspective grid ----------------------------------------------------------------------

TEST(QuadSubdivide, ConvexityOfBoxes) {
    EXPECT_TRUE(neet::IsQuadConvex(Rectangle()));
    EXPECT_TRUE(neet::IsQuadConvex(Quad({30, 0}, {70, 0}, {100, 100}, {0, 100})));
    // Listed the other way round.
    EXPECT_TRUE(neet::IsQuadConvex(Quad({0, 0}, {0, 10}, {10, 10}, {10, 0})));
    // The crossing edges make the outline turn one way at some corners and the other way at
    // others.
    EXPECT_FALSE(neet::IsQuadConvex(BowTie()));
    // Corner (20, 20) lies inside the triangle of the other three, on the near side of the line x
    // + y = 100, so the outline bends inwards there.
    EXPECT_FALSE(neet::IsQuadConvex(Quad({0, 0}, {100, 0}, {20, 20}, {0, 100})));  // dart
    // With all corners on one line there is no turn at any corner and no area, which does not
    // count as convex.
    EXPECT_FALSE(neet::IsQuadConvex(Quad({0, 0}, {1, 1}, {2, 2}, {3, 3})));        // collinear
    TQuadPoints nan = Rectangle();
    nan.points[0].y = kNaN;
    EXPECT_FALSE(neet::IsQuadConvex(nan));
    TQuadPoints three = Rectangle();
    three.count = 3;
    EXPECT_FALSE(neet::IsQuadConvex(three));
}

TEST(QuadSubdivide, RectanglePerspectiveGridEqualsItsBilinearGrid) {
    // A rectangle has no foreshortening, so perspective halving must land on the even grid. The
    // second box uses fractions that binary cannot hold exactly, to bring rounding into play.
    for (const TQuadPoints& box :
         {Rectangle(), Quad({0.3, 1.7}, {1000.9, 1.7}, {1000.9, 333.1}, {0.3, 333.1}, 777, 55)}) {
        for (int steps : {0, 1, 3, 6}) {
            TQuadList perspective, bilinear;
            ASSERT_TRUE(neet::SubdivideQuadPerspective(steps, box, perspective));
            // The perspective grid counts halvings, not cells: s steps give 2^s cells per side, so
            // 0 steps give the whole box and 6 steps give 64 x 64 cells.
            ASSERT_TRUE(neet::SubdivideQuadBilinear(1 << steps, box, bilinear));
            ASSERT_EQ(perspective.size(), bilinear.size());
            for (size_t i = 0; i < bilinear.size(); ++i)
                for (int k = 0; k < 4; ++k) {
                    const TQuadPoint& p = perspective[i].points[k];
                    const TQuadPoint& b = bilinear[i].points[k];
                    // The two grids reach the same point by different arithmetic, so the last few
                    // bits may differ. EXPECT_DOUBLE_EQ allows 4 units in the last place.
                    EXPECT_DOUBLE_EQ(p.x, b.x);
                    EXPECT_DOUBLE_EQ(p.y, b.y);
                    EXPECT_DOUBLE_EQ(p.u, b.u);
                    EXPECT_DOUBLE_EQ(p.v, b.v);
                }
        }
    }
}

TEST(QuadSubdivide, PerspectiveGridFollowsAProjectiveMap) {
    // A homography of the 256 x 128 source; its grid points must be its images of the source
    // grid.
    auto map = [](double u, double v) {
        // The divisor grows from 1 at (0, 0) to 0.384 + 0.256 + 1 = 1.64 at (256, 128). It stays
        // positive over the whole source, so the mapped box is a proper convex quad.
        const double w = 0.0015 * u + 0.002 * v + 1;
        return TPoint2((1.2 * u + 0.1 * v + 30) / w, (0.05 * u + 0.9 * v + 10) / w);
    };
    const TQuadPoints box = Quad(map(0, 0), map(256, 0), map(256, 128), map(0, 128));
    TQuadList cells;
    ASSERT_TRUE(neet::SubdivideQuadPerspective(4, box, cells));
    ExpectCellsTile(cells, 16);
    for (const TQuadPoints& c : cells)
        for (const TQuadPoint& p : c.points) {
            // Each corner's own (u, v) goes through the map and must land on its (x, y), so a
            // correct position paired with the wrong source point fails too.
            const TPoint2 m = map(p.u, p.v);
            EXPECT_NEAR(p.x, m.x, 1e-7);
            EXPECT_NEAR(p.y, m.y, 1e-7);
        }
    EXPECT_EQ(cells[0].points[0].u, 0);
    // 4 halvings make 16 cells per side, so the source step is 256 / 16 = 16 across and 128 / 16 =
    // 8 down. cells[1] is the next column and cells[16] the next row.
    EXPECT_EQ(cells[1].points[0].u, 16);
    EXPECT_EQ(cells[16].points[0].v, 8);
}

TEST(QuadSubdivide, NonConvexBoxesFallBackWithTheListUntouched) {
    // Two entries, the second marked with a count of 2, show that a refusal neither clears the
    // list nor appends to it. A caller can therefore pass the same list on to the bilinear grid.
    TQuadList cells(2);
    cells[1].count = 2;
    TQuadPoints nan = Rectangle();
    nan.points[3].u = kNaN;
    TQuadPoints inf = Rectangle();
    inf.points[1].x = kInf;
    const TQuadPoints flat = Quad({0, 0}, {10, 0}, {20, 0}, {30, 0});
    for (const TQuadPoints& q : {BowTie(), flat, nan, inf})
        EXPECT_FALSE(neet::SubdivideQuadPerspective(6, q, cells));
    EXPECT_FALSE(neet::SubdivideQuadPerspective(-1, Rectangle(), cells));
    EXPECT_FALSE(
        neet::SubdivideQuadPerspective(neet::kMaxPerspectiveSteps + 1, Rectangle(), cells));
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(cells[1].count, 2);
    // The bilinear grid still cuts the bow-tie.
    EXPECT_TRUE(neet::SubdivideQuadBilinear(10, BowTie(), cells));
    // The 2 entries from the start plus 10 x 10 new cells; the refused perspective calls added
    // none.
    EXPECT_EQ(cells.size(), 102u);
}

TEST(QuadSubdivide, TrapezoidMidpoints) {
    // Short top edge: the diagonals cross above mid-height, and the side midpoints sit at the
    // centre's height, nearer the short edge than the plain midpoints (at y = 50).
    TPerspectiveMidpoints m;
    // The corners are given row by row here: top-left, top-right, bottom-left, bottom-right.
    // Quad() goes round the box instead, so the last two are the other way about.
    ASSERT_TRUE(neet::PerspectiveMidpoints({30, 0}, {70, 0}, {0, 100}, {100, 100}, m));
    // The diagonals are x = 30 + 0.7 y and x = 70 - 0.7 y. They meet where 1.4 y = 40, so y = 200
    // / 7, about 28.57.
    const double cy = 200.0 / 7;
    EXPECT_NEAR(m.centre.x, 50, 1e-12);
    EXPECT_NEAR(m.centre.y, cy, 1e-12);
    EXPECT_NEAR(m.top.x, 50, 1e-12);
    EXPECT_NEAR(m.top.y, 0, 1e-12);
    EXPECT_NEAR(m.bottom.x, 50, 1e-12);
    EXPECT_NEAR(m.bottom.y, 100, 1e-12);
    // The left side runs from (30, 0) to (0, 100) and loses 0.3 in x per unit of y, so at the
    // centre's height x is about 21.43. The right side mirrors it.
    EXPECT_NEAR(m.left.x, 30 - 0.3 * cy, 1e-12);
    EXPECT_NEAR(m.left.y, cy, 1e-12);
    EXPECT_NEAR(m.right.x, 70 + 0.3 * cy, 1e-12);
    EXPECT_NEAR(m.right.y, cy, 1e-12);
}

TEST(QuadSubdivide, ParallelogramMidpointsArePlain) {
    TPerspectiveMidpoints m;
    // Opposite sides are parallel and have no crossing point to project through, so each midpoint
    // must be the plain average of its two corners, for example top = ((10 + 50) / 2, (0 + 10) /
    // 2) = (30, 5).
    ASSERT_TRUE(neet::PerspectiveMidpoints({10, 0}, {50, 10}, {0, 40}, {40, 50}, m));
    EXPECT_NEAR(m.centre.x, 25, 1e-12);
    EXPECT_NEAR(m.centre.y, 25, 1e-12);
    EXPECT_NEAR(m.top.x, 30, 1e-12);
    EXPECT_NEAR(m.top.y, 5, 1e-12);
    EXPECT_NEAR(m.bottom.x, 20, 1e-12);
    EXPECT_NEAR(m.bottom.y, 45, 1e-12);
    EXPECT_NEAR(m.left.x, 5, 1e-12);
    EXPECT_NEAR(m.left.y, 20, 1e-12);
    EXPECT_NEAR(m.right.x, 45, 1e-12);
    EXPECT_NEAR(m.right.y, 30, 1e-12);
    // Collinear corners: the diagonals do not cross.
    EXPECT_FALSE(neet::PerspectiveMidpoints({0, 0}, {1, 0}, {2, 0}, {3, 0}, m));
}

TEST(QuadSubdivide, AlmostVerticalSegmentsAreSnapped) {
    struct Case {
        double angleOff;  // degrees from vertical
        bool vertical;
    };
    // The table brackets the tolerance from both sides: 0.0499 degrees still counts as vertical
    // and 0.0501 no longer does, whichever way the segment leans.
    for (const Case& k : {Case{0, true}, Case{0.0499, true}, Case{-0.0499, true},
                          Case{0.0501, false}, Case{-0.0501, false}, Case{1, false}}) {
        // The segment is 100 tall, so this sideways shift gives it exactly the wanted lean; 1
        // degree is about 1.75.
        const double dx = std::tan(k.angleOff * kDegree) * 100;
        // Pointing up (270 degrees) and down (90 degrees).
        EXPECT_EQ(neet::IsSegmentVertical(TSegment(dx, 0, 0, 100)), k.vertical) << k.angleOff;
        EXPECT_EQ(neet::IsSegmentVertical(TSegment(0, 100, dx, 0)), k.vertical) << k.angleOff;
    }
    // A segment without length has no direction, and a NaN coordinate gives none either, so
    // neither may be taken for vertical.
    EXPECT_FALSE(neet::IsSegmentVertical(TSegment(0, 0, 0, 0)));
    EXPECT_FALSE(neet::IsSegmentVertical(TSegment(0, kNaN, 0, 1)));

    TSegment a(0.05, 0, 0, 100), b(0.1, 0, 0, 100);
    // Each segment is judged on its own. Snapping moves the first end's x onto the second end's,
    // so a.x1 becomes 0, while b leans about 0.057 degrees and keeps its 0.1.
    neet::SnapVerticalSegments(a, b);
    EXPECT_EQ(a.x1, 0);  // 0.029 degrees off: snapped
    EXPECT_EQ(b.x1, 0.1);

    // A box whose left side leans 0.029 degrees: the left midpoint lies on the snapped, exactly
    // vertical side through the bottom-left corner.
    TPerspectiveMidpoints m;
    ASSERT_TRUE(neet::PerspectiveMidpoints({0, 0}, {100, 0}, {0.05, 100}, {100, 100}, m));
    EXPECT_EQ(m.left.x, 0.05);
    EXPECT_EQ(m.right.x, 100);
}

TEST(QuadSubdivide, ParallelSegmentsTable) {
    struct Case {
        double degrees;  // direction of the second segment against the first, which points +x
        bool parallel;
    };
    for (const Case& k : {Case{0, true}, Case{0.0499, true}, Case{-0.0499, true},
                          Case{0.0501, false}, Case{-0.0501, false}, Case{180, false}}) {
        const double a = k.degrees * kDegree;
        // Both directions lie either side of 0 degrees for the negative cases, so this also
        // checks that the comparison wraps round.
        const TSegment first(10, 0, 0, 0);
        // A segment's direction runs from its second end to its first, so the first end is placed
        // 10 units from (20, 5) at angle a. The shift away from the origin shows that position
        // plays no part.
        const TSegment second(20 + 10 * std::cos(a), 5 + 10 * std::sin(a), 20, 5);
        EXPECT_EQ(neet::SegmentsParallel(first, second), k.parallel) << k.degrees;
        // Swapping the arguments must not change the answer.
        EXPECT_EQ(neet::SegmentsParallel(second, first), k.parallel) << k.degrees;
    }
    // Vertical and not quite vertical; opposite directions are not parallel.
    EXPECT_TRUE(neet::SegmentsParallel(TSegment(0, 0, 0, 10), TSegment(5, 0, 5.001, 10)));
    EXPECT_FALSE(neet::SegmentsParallel(TSegment(0, 0, 0, 10), TSegment(5, 10, 5, 0)));
    // A zero-length segment has direction 0.
    EXPECT_TRUE(neet::SegmentsParallel(TSegment(1, 1, 1, 1), TSegment(10, 0, 0, 0)));
}

// --- Mesh ----------------------------------------------------------------------------------

CTransform RegularMesh(int columns, int rows) {
    CTransform t;
    t.SetMeshSize(columns, rows);
    // The node in column j and row i is at (10 + 20 j, 5 + 30 i). GetMeshPoint takes the column
    // first, whereas the mesh array built from it is indexed [row][column].
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < columns; ++j) *t.GetMeshPoint(j, i) = TPoint2(10 + 20 * j, 5 + 30 * i);
    return t;
}

TEST(QuadSubdivide, MeshArrayHoldsPointsAndAnEvenSourceGrid) {
    TMeshArray mesh;
    neet::BuildMeshArray(RegularMesh(5, 4), 100, 60, mesh);
    ASSERT_EQ(mesh.size(), 4u);
    ASSERT_EQ(mesh[0].size(), 5u);
    // Row 2, column 3 is at (10 + 60, 5 + 60). The source is spread over the gaps, not the nodes:
    // 4 gaps over 100 give steps of 25, so u = 75, and 3 gaps over 60 give steps of 20, so v = 40.
    EXPECT_EQ(mesh[2][3].x, 70);
    EXPECT_EQ(mesh[2][3].y, 65);
    EXPECT_EQ(mesh[2][3].u, 75);
    EXPECT_EQ(mesh[2][3].v, 40);
    EXPECT_EQ(mesh[3][4].u, 100);
    EXPECT_EQ(mesh[3][4].v, 60);
}

TEST(QuadSubdivide, SingleColumnMeshHasFiniteSourcePositions) {
    // w / (columns - 1) with one column is infinite, and 0 x infinity NaN.
    TMeshArray mesh;
    neet::BuildMeshArray(RegularMesh(1, 3), 100, 60, mesh);
    ASSERT_EQ(mesh.size(), 3u);
    ASSERT_EQ(mesh[0].size(), 1u);
    EXPECT_EQ(mesh[1][0].u, 0);
    EXPECT_EQ(mesh[2][0].v, 60);
    TQuadList quads;
    // One column of nodes encloses no cell. That counts as success with nothing to draw, not as
    // bad input.
    EXPECT_TRUE(neet::SplitMeshCells(4, mesh, quads));
    EXPECT_TRUE(quads.empty());
}

TEST(QuadSubdivide, MeshNodesExtrapolateThroughTheEdge) {
    TMeshArray mesh;
    CTransform t = RegularMesh(3, 3);
    *t.GetMeshPoint(0, 0) = TPoint2(0, 0);
    *t.GetMeshPoint(1, 0) = TPoint2(7, 1);
    *t.GetMeshPoint(0, 1) = TPoint2(2, 9);
    neet::BuildMeshArray(t, 30, 30, mesh);
    const TPoint2 inside = neet::GetMeshNodeExtrapolated(mesh, 1, 0);
    EXPECT_EQ(inside, TPoint2(7, 1));
    // A node just outside the mesh is the edge node moved on by the last step, 2 node(0) -
    // node(1), so here 2 (0, 0) - (7, 1).
    EXPECT_EQ(neet::GetMeshNodeExtrapolated(mesh, -1, 0), TPoint2(-7, -1));
    EXPECT_EQ(neet::GetMeshNodeExtrapolated(mesh, 0, -1), TPoint2(-2, -9));
    // A corner continues the extrapolated row above: 2 node(0, -1) - node(1, -1), where
    // node(1, -1) = 2 (7, 1) - (30, 35).
    EXPECT_EQ(neet::GetMeshNodeExtrapolated(mesh, -1, -1), TPoint2(-4 + 16, -18 + 33));
    // Right and bottom edges: node(3) = 2 node(2) - node(1).
    EXPECT_EQ(neet::GetMeshNodeExtrapolated(mesh, 3, 2), TPoint2(2 * 50 - 30, 65));
    EXPECT_EQ(neet::GetMeshNodeExtrapolated(mesh, 2, 3), TPoint2(50, 2 * 65 - 35));
    // An empty mesh has nothing to extrapolate from and gives the origin.
    EXPECT_EQ(neet::GetMeshNodeExtrapolated(TMeshArray(), 0, 0), TPoint2(0, 0));
    // One node: no neighbour to move away from.
    TMeshArray one(1, std::vector<TQuadPoint>(1));
    one[0][0].x = 4;
    EXPECT_EQ(neet::GetMeshNodeExtrapolated(one, -1, 1), TPoint2(4, 0));
}

TEST(QuadSubdivide, RegularMeshReproducesItsGrid) {
    TMeshArray mesh;
    neet::BuildMeshArray(RegularMesh(4, 3), 120, 60, mesh);
    const int k = 4;
    TPatchGrid grid;
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 3; ++j) {
            // The patch of the cell in column j and row i is a grid of k + 1 by k + 1 points,
            // indexed [row][column], with both ends of the cell included.
            ASSERT_TRUE(neet::EvaluateMeshPatch(k, grid, mesh, j, i));
            ASSERT_EQ(grid.size(), size_t(k + 1));
            for (int a = 0; a <= k; ++a)
                for (int q = 0; q <= k; ++q) {
                    // Evenly spaced nodes must give evenly spaced points. The steps are 5 across
                    // and 7.5 down, which binary holds exactly, so the comparison needs no
                    // tolerance.
                    EXPECT_EQ(grid[a][q].x, 10 + 20 * (j + q / 4.0));
                    EXPECT_EQ(grid[a][q].y, 5 + 30 * (i + a / 4.0));
                }
        }
    TQuadList quads;
    ASSERT_TRUE(neet::SplitMeshCells(k, mesh, quads));
    ASSERT_EQ(quads.size(), size_t(3 * 2 * k * k));
    // Cell (1, 1), sub-quad (column 2, row 3).
    const TQuadPoints& q = quads[size_t((1 * 3 + 1) * k * k + 3 * k + 2)];
    EXPECT_EQ(q.points[0].x, 10 + 20 * 1.5);
    EXPECT_EQ(q.points[0].y, 5 + 30 * 1.75);
    EXPECT_EQ(q.points[2].x, 10 + 20 * 1.75);
    EXPECT_EQ(q.points[2].y, 5 + 30 * 2.0);
    // A mesh cell covers 40 x 30 of the source, so cell (1, 1) starts at (40, 30) and its
    // sub-quads step by 10 and 7.5.
    EXPECT_EQ(q.points[0].u, 40 + 10 * 2);
    EXPECT_EQ(q.points[0].v, 30 + 7.5 * 3);
    EXPECT_EQ(q.points[2].u, 40 + 10 * 3);
    EXPECT_EQ(q.points[2].v, 60);
}

TEST(QuadSubdivide, PatchesPassThroughTheirNodesAndShareEdges) {
    CTransform t;
    t.SetMeshSize(3, 3);
    // The nodes are listed row by row and deliberately uneven, so mixing up rows and columns or
    // left and right cannot pass by symmetry.
    const double xs[9] = {0, 52, 98, -6, 47, 110, 4, 61, 95};
    const double ys[9] = {0, 9, -3, 48, 55, 41, 102, 97, 120};
    for (int i = 0; i < 9; ++i) *t.GetMeshPoint(i % 3, i / 3) = TPoint2(xs[i], ys[i]);
    TMeshArray mesh;
    neet::BuildMeshArray(t, 90, 90, mesh);
    const int k = 6;
    TPatchGrid grids[2][2];
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) {
            TPatchGrid& g = grids[i][j];
            ASSERT_TRUE(neet::EvaluateMeshPatch(k, g, mesh, j, i));
            for (int a = 0; a < 2; ++a)
                for (int b = 0; b < 2; ++b) {
                    const TQuadPoint& node = mesh[size_t(i + a)][size_t(j + b)];
                    // Grid indexes 0 and k are the cell's own corners. The surface must go through
                    // the mesh nodes, not merely near them, or a dragged node would not carry the
                    // image with it.
                    EXPECT_NEAR(g[size_t(a * k)][size_t(b * k)].x, node.x, 1e-12);
                    EXPECT_NEAR(g[size_t(a * k)][size_t(b * k)].y, node.y, 1e-12);
                }
        }
    for (int a = 0; a <= k; ++a) {
        // Left and right cells share their common column, upper and lower cells their row.
        EXPECT_NEAR(grids[0][0][a][k].x, grids[0][1][a][0].x, 1e-12);
        EXPECT_NEAR(grids[0][0][a][k].y, grids[0][1][a][0].y, 1e-12);
        EXPECT_NEAR(grids[0][1][k][a].x, grids[1][1][0][a].x, 1e-12);
        EXPECT_NEAR(grids[0][1][k][a].y, grids[1][1][0][a].y, 1e-12);
    }

    // A grid of the wrong size gives no quads.
    TQuadList quads;
    // The grid has k + 1 = 7 points per side. Asking for 7 cells would need 8, so nothing is
    // built, and the same goes for 0 cells.
    neet::BuildMeshCellQuads(k + 1, grids[0][0], mesh, 0, 0, quads);
    neet::BuildMeshCellQuads(0, grids[0][0], mesh, 0, 0, quads);
    EXPECT_TRUE(quads.empty());
    neet::BuildMeshCellQuads(k, grids[0][0], mesh, 0, 0, quads);
    ASSERT_EQ(quads.size(), size_t(k * k));
    // The last sub-quad ends at the far corner of its mesh cell, which is 90 / 2 = 45 in both
    // source directions.
    EXPECT_EQ(quads.back().points[2].u, 45);
    EXPECT_EQ(quads.back().points[2].v, 45);
    EXPECT_EQ(quads.back().points[2].x, grids[0][0][k][k].x);
}

TEST(QuadSubdivide, TwoByTwoMeshGivesTheBilinearPatch) {
    CTransform t;
    t.SetMeshSize(2, 2);
    *t.GetMeshPoint(0, 0) = TPoint2(3, 7);
    *t.GetMeshPoint(1, 0) = TPoint2(101, -4);
    *t.GetMeshPoint(0, 1) = TPoint2(-12, 95);
    *t.GetMeshPoint(1, 1) = TPoint2(130, 140);
    TMeshArray mesh;
    neet::BuildMeshArray(t, 64, 32, mesh);
    TQuadList quads;
    const int k = 8;
    ASSERT_TRUE(neet::SplitMeshCells(k, mesh, quads));
    TQuadList bilinear;
    // The mesh was filled row by row and the box goes round, so the two bottom corners change
    // places. With four nodes there is no further node to bend the surface, and the patch must
    // equal the plain bilinear one.
    const TQuadPoints box = Quad({3, 7}, {101, -4}, {130, 140}, {-12, 95}, 64, 32);
    ASSERT_TRUE(neet::SubdivideQuadBilinear(k, box, bilinear));
    ASSERT_EQ(quads.size(), bilinear.size());
    for (size_t i = 0; i < quads.size(); ++i)
        for (int c = 0; c < 4; ++c) {
            EXPECT_NEAR(quads[i].points[c].x, bilinear[i].points[c].x, 1e-12);
            EXPECT_NEAR(quads[i].points[c].y, bilinear[i].points[c].y, 1e-12);
            EXPECT_DOUBLE_EQ(quads[i].points[c].u, bilinear[i].points[c].u);
            EXPECT_DOUBLE_EQ(quads[i].points[c].v, bilinear[i].points[c].v);
        }
}

TEST(QuadSubdivide, MeshBadInputGivesAnEmptyList) {
    TMeshArray mesh;
    neet::BuildMeshArray(RegularMesh(3, 3), 60, 60, mesh);
    // Filled beforehand, so an empty list afterwards proves that a refusal clears it. This is
    // unlike the quad grids, which leave their list alone.
    TQuadList quads(5);
    EXPECT_FALSE(neet::SplitMeshCells(0, mesh, quads));
    EXPECT_TRUE(quads.empty());
    EXPECT_FALSE(neet::SplitMeshCells(neet::kMaxMeshSubdivisions + 1, mesh, quads));
    TPatchGrid grid(1);
    EXPECT_FALSE(neet::EvaluateMeshPatch(-1, grid, mesh, 0, 0));
    EXPECT_FALSE(neet::EvaluateMeshPatch(4, grid, TMeshArray(), 0, 0));
    // EvaluateMeshPatch, unlike SplitMeshCells, leaves its output untouched when it refuses.
    EXPECT_EQ(grid.size(), 1u);

    // Non-finite or huge points: no quad with a non-finite corner comes out.
    for (double bad : {kNaN, kInf, std::numeric_limits<double>::max()}) {
        CTransform t = RegularMesh(3, 3);
        // The middle node of a 3 x 3 mesh is a corner of all four cells. The largest double is
        // finite itself but overflows once it is scaled or added during evaluation.
        t.GetMeshPoint(1, 1)->x = bad;
        neet::BuildMeshArray(t, 60, 60, mesh);
        quads.assign(3, TQuadPoints());
        EXPECT_FALSE(neet::SplitMeshCells(8, mesh, quads));
        EXPECT_TRUE(quads.empty());
    }

    // A single row spans no cell.
    neet::BuildMeshArray(RegularMesh(4, 1), 60, 60, mesh);
    // Stale entries must go on success as well, even when there are no cells to put in their
    // place.
    quads.assign(2, TQuadPoints());
    EXPECT_TRUE(neet::SplitMeshCells(8, mesh, quads));
    EXPECT_TRUE(quads.empty());
}

}  // namespace quad_subdivide_test
