// The transform box's pointer gestures on a plain mapping (view = document x 2 + (10, 20)): hits,
// the one state each press pushes, moves, rotations, both scale anchors, the Ctrl distort, edge
// and corner drags, mesh symmetry and lock, and move-started boxes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "base/geometry/rect.h"
#include "canvas/controller/transform_handles.h"
#include "image/transform/transform.h"

namespace neet {
namespace {

constexpr double kZoom = 2.0;
constexpr double kOffX = 10.0, kOffY = 20.0;

TTransformViewInfo View() {
    TTransformViewInfo v;
    v.toView = [](double dx, double dy, double& vx, double& vy) {
        vx = dx * kZoom + kOffX;
        vy = dy * kZoom + kOffY;
    };
    v.zoom = kZoom;
    v.radius = 7.0;
    return v;
}

// A pointer at document (x, y), coming from (px, py), pressed at document (sx, sy).
TTransformPointer At(double x, double y, double px, double py, double sx, double sy) {
    TTransformPointer p;
    p.docX = x;
    p.docY = y;
    p.viewX = x * kZoom + kOffX;
    p.viewY = y * kZoom + kOffY;
    p.prevDocX = px;
    p.prevDocY = py;
    p.pressViewX = sx * kZoom + kOffX;
    p.pressViewY = sy * kZoom + kOffY;
    return p;
}
TTransformPointer At(double x, double y) {
    return At(x, y, x, y, x, y);
}

// A 200 x 100 source at (100, 50): centre (200, 100).
struct TBox {
    CTransform t;
    TTransformHover state;
    TTransformViewInfo view = View();

    explicit TBox(int mode = CTransform::kModeFree, bool byMove = false) {
        t.ResetForCapture(true, TRect(100, 50, 200, 100));
        if (byMove) {
            t.BeginMove();
        } else if (mode == CTransform::kModeDistort) {
            t.BeginDistort();
        } else if (mode == CTransform::kModeMesh) {
            t.SetMeshSize(5, 5);
            t.BeginMesh();
        } else {
            t.BeginFree();
        }
    }
    // Press at (x, y), drag to (tx, ty) in steps, release.
    int Drag(double x, double y, double tx, double ty, bool ctrl = false, bool shift = false,
             int steps = 4) {
        const int hit = PressTransform(t, view, At(x, y), ctrl, state);
        double px = x, py = y;
        for (int i = 1; i <= steps; ++i) {
            const double nx = x + (tx - x) * i / steps, ny = y + (ty - y) * i / steps;
            DragTransform(t, view, At(nx, ny, px, py, x, y), shift, state);
            px = nx;
            py = ny;
        }
        ReleaseTransform(t, state);
        return hit;
    }
    TPoint2 Outline(int i) const {
        std::vector<TPoint2> o;
        t.GetOutline(o);
        return o[i];
    }
};

TEST(TransformHandles, HitsByPlaceAndTheRadiusIsExclusive) {
    TBox b;
    struct TCase {
        double x, y;  // document
        int hit, handle;
    };
    // Radius 7 view pixels is 3.5 document pixels at zoom 2.
    const TCase cases[] = {
        {100, 50, 0, kFreeTopLeft},
        {200, 50, 0, kFreeTop},
        {300, 50, 0, kFreeTopRight},
        {300, 100, 0, kFreeRight},
        {300, 150, 0, kFreeBottomRight},
        {200, 150, 0, kFreeBottom},
        {100, 150, 0, kFreeBottomLeft},
        {100, 100, 0, kFreeLeft},
        {103.4, 50, 0, kFreeTopLeft},
        {103.5, 50, 1, -1},  // exactly on the radius: no handle
        {200, 100, 1, -1},
        {96.5, 50, 2, -1},
        {50, 100, 2, -1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        EXPECT_EQ(HitTestTransform(b.t, b.view, At(c.x, c.y), false, false, b.state), c.hit);
        EXPECT_EQ(b.state.handle, c.handle);
        EXPECT_EQ(b.state.hitPart, c.hit);
    }
    // Hovering pushes nothing; each press pushes exactly one state.
    EXPECT_EQ(b.t.HistorySize(), 1);
    for (int n = 1; n <= 3; ++n) {
        b.Drag(200, 100, 200 + n, 100);
        EXPECT_EQ(b.t.HistorySize(), 1 + n);
    }
    // n presses take n undos; the next cancels.
    bool cancel = false;
    for (int n = 0; n < 3; ++n) {
        b.t.Undo(cancel);
        EXPECT_FALSE(cancel);
    }
    EXPECT_EQ(b.t.GetX(), 0.0);
    b.t.Undo(cancel);
    EXPECT_TRUE(cancel);
}

TEST(TransformHandles, InsideMovesOutsideRotates) {
    TBox b;
    EXPECT_EQ(b.Drag(200, 100, 230, 90), 1);
    EXPECT_DOUBLE_EQ(b.t.GetX(), 30.0);
    EXPECT_DOUBLE_EQ(b.t.GetY(), -10.0);
    // Outside, a quarter turn about the box centre (230, 90): from its right to below it.
    EXPECT_EQ(b.Drag(430, 90, 230, 290, false, false, 1), 2);
    EXPECT_NEAR(b.t.GetAngle(), M_PI / 2, 1e-12);
    EXPECT_DOUBLE_EQ(b.t.GetX(), 30.0);
}

TEST(TransformHandles, FixCenterCornersNeverMirrorEdgesDo) {
    TBox b;
    // Bottom-right corner to twice the half extents: scale 2 both ways.
    b.Drag(300, 150, 400, 200);
    EXPECT_DOUBLE_EQ(b.t.GetScaleX(), 2.0);
    EXPECT_DOUBLE_EQ(b.t.GetScaleY(), 2.0);
    // Now across the centre to the far top-left: still positive.
    b.Drag(400, 200, 100, 50);
    EXPECT_DOUBLE_EQ(b.t.GetScaleX(), 1.0);
    EXPECT_DOUBLE_EQ(b.t.GetScaleY(), 1.0);
    // The left edge dragged across the centre to x = 250: mirrored at half width.
    b.Drag(100, 100, 250, 100);
    EXPECT_DOUBLE_EQ(b.t.GetScaleX(), -0.5);
    EXPECT_DOUBLE_EQ(b.t.GetScaleY(), 1.0);
    // The top edge across the centre: scaleY negative; the bottom edge back: positive.
    b.Drag(200, 50, 200, 125);
    EXPECT_DOUBLE_EQ(b.t.GetScaleY(), -0.5);
    EXPECT_EQ(b.t.GetX(), 0.0);
}

TEST(TransformHandles, FixDiagonalKeepsTheOppositeCornerAndTheSourceRatio) {
    TBox b;
    b.t.SetAnchor(false);
    const TPoint2 fixed = b.Outline(0);
    // The bottom-right corner dragged off the diagonal, then an edge changes the ratio.
    const double d = std::trunc(std::sqrt(200.0 * 200 + 100.0 * 100));
    b.Drag(300, 150, 380, 150);
    const double k = std::hypot(380 - 100, 150 - 50);
    EXPECT_DOUBLE_EQ(b.t.GetScaleX(), k / d);
    EXPECT_DOUBLE_EQ(b.t.GetScaleY(), k / d);
    EXPECT_NEAR(b.Outline(0).x, fixed.x, 1e-9);
    EXPECT_NEAR(b.Outline(0).y, fixed.y, 1e-9);

    // The right edge: only scaleX changes, the left edge stays.
    const TPoint2 left = b.Outline(kFreeLeft);
    const TPoint2 right = b.Outline(kFreeRight);
    b.Drag(right.x, right.y, right.x + 40, right.y + 7);
    EXPECT_NEAR(b.t.GetScaleX(), (right.x + 40 - left.x) / 200, 1e-9);
    EXPECT_DOUBLE_EQ(b.t.GetScaleY(), k / d);
    EXPECT_NEAR(b.Outline(kFreeLeft).x, left.x, 1e-9);

    // A corner dragged towards and past the fixed corner: equal scales, never negative.
    const TPoint2 br = b.Outline(kFreeBottomRight);
    b.Drag(br.x, br.y, fixed.x - 30, fixed.y - 60);
    EXPECT_GT(b.t.GetScaleX(), 0.0);
    EXPECT_DOUBLE_EQ(b.t.GetScaleX(), b.t.GetScaleY());
    EXPECT_NEAR(b.Outline(0).x, fixed.x, 1e-9);
}

TEST(TransformHandles, CtrlCornerTurnsFreeIntoDistort) {
    TBox b;
    EXPECT_EQ(b.Drag(300, 150, 320, 170, true), 0);
    EXPECT_TRUE(b.t.IsDistortMode());
    EXPECT_EQ(*b.t.GetCorner(2), TPoint2(320, 170));
    EXPECT_EQ(*b.t.GetCorner(0), TPoint2(100, 50));
    // A distort edge middle moves both its corners; inside moves all four.
    EXPECT_EQ(b.Drag(200, 50, 200, 40), 0);
    EXPECT_EQ(*b.t.GetCorner(0), TPoint2(100, 40));
    EXPECT_EQ(*b.t.GetCorner(1), TPoint2(300, 40));
    EXPECT_EQ(*b.t.GetCorner(2), TPoint2(320, 170));
    EXPECT_EQ(b.Drag(200, 100, 205, 100), 1);
    EXPECT_EQ(*b.t.GetCorner(3), TPoint2(105, 150));
}

TEST(TransformHandles, MeshPointsFollowTheSymmetryOptionsAndTheLock) {
    struct TCase {
        bool a, b;
        int col, row;
        // Points expected to move away from their grid place.
        std::vector<std::pair<int, int>> moved;
    };
    const TCase cases[] = {
        {false, false, 1, 1, {{1, 1}}},        {true, false, 1, 1, {{1, 1}, {3, 1}}},
        {false, true, 1, 1, {{1, 1}, {1, 3}}}, {true, true, 1, 1, {{1, 1}, {3, 1}, {1, 3}, {3, 3}}},
        {true, true, 2, 2, {{2, 2}}},  // the centre is its own mirror both ways
        {true, true, 2, 1, {{2, 1}, {2, 3}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << c.b << " " << c.col << "," << c.row);
        TBox b(CTransform::kModeMesh);
        b.t.SetOptionA(c.a);
        b.t.SetOptionB(c.b);
        std::vector<TPoint2> before = b.t.GetMeshPoints();
        const TPoint2 p = *b.t.GetMeshPoint(c.col, c.row);
        EXPECT_EQ(b.Drag(p.x, p.y, p.x + 6, p.y + 4), 0);
        int movedCount = 0;
        for (int r = 0; r < 5; ++r)
            for (int col = 0; col < 5; ++col)
                if (*b.t.GetMeshPoint(col, r) != before[col + 5 * r]) ++movedCount;
        EXPECT_EQ(movedCount, int(c.moved.size()));
        for (auto [col, r] : c.moved) EXPECT_NE(*b.t.GetMeshPoint(col, r), before[col + 5 * r]);
    }
    // Locked: presses inside neither move nor rotate; points still move.
    TBox b(CTransform::kModeMesh);
    b.t.SetMeshLock(true);
    const std::vector<TPoint2> before = b.t.GetMeshPoints();
    EXPECT_EQ(b.Drag(180, 90, 220, 120), 1);
    EXPECT_EQ(b.Drag(500, 100, 500, 300), 2);
    EXPECT_EQ(b.t.GetMeshPoints(), before);
    EXPECT_EQ(b.Drag(100, 50, 90, 40), 0);
    EXPECT_EQ(*b.t.GetMeshPoint(0, 0), TPoint2(90, 40));
}

TEST(TransformHandles, MoveStartedBoxesHaveNoHandlesAndShiftHoldsAnAxis) {
    TBox b(CTransform::kModeFree, true);
    // On a corner and far outside alike, a press moves.
    EXPECT_EQ(b.Drag(300, 150, 310, 153), 1);
    EXPECT_DOUBLE_EQ(b.t.GetX(), 10.0);
    EXPECT_DOUBLE_EQ(b.t.GetMoveOriginX(), 10.0);
    EXPECT_EQ(b.Drag(900, 900, 904, 930, false, true), 1);
    // Mostly vertical: x stays at the last move's end.
    EXPECT_DOUBLE_EQ(b.t.GetX(), 10.0);
    EXPECT_DOUBLE_EQ(b.t.GetY(), 3.0 + 30.0);
    // Exactly diagonal counts as vertical; mostly horizontal keeps y.
    EXPECT_EQ(b.Drag(0, 0, 20, -20, false, true), 1);
    EXPECT_DOUBLE_EQ(b.t.GetX(), 10.0);
    EXPECT_DOUBLE_EQ(b.t.GetY(), 13.0);
    EXPECT_EQ(b.Drag(0, 0, 25, 5, false, true), 1);
    EXPECT_DOUBLE_EQ(b.t.GetX(), 35.0);
    EXPECT_DOUBLE_EQ(b.t.GetY(), 13.0);
}

TEST(TransformHandles, DegenerateBoxesAndPointersChangeNothingBadly) {
    // An empty source: handles overlap at one point, scaling is refused, nothing crashes.
    CTransform t;
    t.ResetForCapture(true, TRect(10, 10, 0, 0));
    t.BeginFree();
    TTransformHover state;
    const TTransformViewInfo view = View();
    EXPECT_EQ(PressTransform(t, view, At(10, 10), false, state), 0);
    EXPECT_TRUE(DragTransform(t, view, At(40, 40, 10, 10, 10, 10), false, state));
    EXPECT_EQ(t.GetScaleX(), 1.0);
    ReleaseTransform(t, state);
    // A pointer that is not finite moves nothing.
    TBox b;
    PressTransform(b.t, b.view, At(200, 100), false, b.state);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(DragTransform(b.t, b.view, At(nan, 100, 200, 100, 200, 100), false, b.state));
    EXPECT_EQ(b.t.GetX(), 0.0);
    // Nothing armed: no drag.
    ReleaseTransform(b.t, b.state);
    EXPECT_FALSE(DragTransform(b.t, b.view, At(300, 100, 200, 100, 200, 100), false, b.state));
    // Corners on one line enclose nothing: a press off the line and its handles rotates.
    TBox line(CTransform::kModeDistort);
    for (int i = 0; i < 4; ++i) *line.t.GetCorner(i) = TPoint2(100 + 50 * i, 100);
    EXPECT_EQ(line.Drag(180, 130, 180, 160), 2);
    // Corners at 1e9: a pointer there still hits, a move keeps them finite.
    TBox far(CTransform::kModeDistort);
    *far.t.GetCorner(2) = TPoint2(1e9, 1e9);
    EXPECT_EQ(far.Drag(1e9, 1e9, 1e9 + 5, 1e9), 0);
    EXPECT_EQ(far.t.GetCorner(2)->x, 1e9 + 5);
}

}  // namespace
}  // namespace neet
