/*
 * Drives a CTransform through its setters, starts, undo history and entry list and compares the
 * numbers it reports. Scales, angle and translation are plain values: setting them leaves the
 * corners alone until ResetGeometry lays the box again, and ResetMesh does this for the grid,
 * while GetOutline works straight from the values. Cases with a source rectangle call
 * ResetForCapture first and then a Begin call. PushState goes before an edit, and Undo reports
 * through its argument when just the start state is left.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "image/transform/transform.h"

namespace transform_state_test {

using neet::CTransform;
using neet::TPoint2;
using neet::TRect;

constexpr double kPi = 3.14159265358979323846;

// A transform started from the menu over the source rectangle.
void StartFree(CTransform& t, const TRect& source) {
    t.ResetForCapture(true, source);
    t.BeginFree();
}

// The range is closed at both ends, so 2 pi stays 2 pi while 4 pi folds to 0 and 5 pi to pi.
// Negative input comes up from below, which takes -2 pi to 2 pi and not to 0.
TEST(TransformState, SetAngleKeepsZeroToTwoPi) {
    struct TCase {
        double in;
        double out;
    } cases[] = {
        {-kPi / 2, 3 * kPi / 2},
        {2 * kPi, 2 * kPi},
        {5 * kPi, kPi},
        {-2 * kPi, 2 * kPi},
        {0.0, 0.0},
        {kPi, kPi},
        {-9 * kPi, kPi},
        {2 * kPi + 1e-9, 1e-9},
        {4 * kPi, 0.0},
        {-1e-12, 2 * kPi - 1e-12},
    };
    for (const TCase& c : cases) {
        CTransform t;
        t.SetAngle(c.in);
        EXPECT_NEAR(t.GetAngle(), c.out, 1e-9) << c.in;
        EXPECT_GE(t.GetAngle(), 0.0) << c.in;
        EXPECT_LE(t.GetAngle(), 2 * kPi) << c.in;
    }
    // Far from zero only the range is certain.
    for (double far : {1e9, -1e9, 1e20, -1e300, 1.7e308}) {
        // Doubles near 1e20 lie 16384 apart, so taking off one turn at a time would leave the
        // value unchanged and never end.
        CTransform t;
        t.SetAngle(far);
        EXPECT_GE(t.GetAngle(), 0.0) << far;
        EXPECT_LE(t.GetAngle(), 2 * kPi) << far;
    }
}

TEST(TransformState, SetAngleIgnoresValuesThatAreNotFinite) {
    CTransform t;
    t.SetAngle(1.0);
    for (double bad : {NAN, INFINITY, -INFINITY}) {
        t.SetAngle(bad);
        EXPECT_EQ(t.GetAngle(), 1.0);
    }
}

// With the anchor off, the translation snaps when both scales are exactly 1; one scale of
// 1.0000001 keeps 7.25 on both axes. With it on, the scales do not matter. Halves round up, as
// floor(v + 0.5) does: 2.5 gives 3, -2.5 gives -2.
TEST(TransformState, SnappingFollowsScalesAndAnchor) {
    struct TCase {
        double v;
        double sx;
        double sy;
        bool center;
        double snapped;
    } cases[] = {
        {2.5, 1.0, 1.0, false, 3.0},   {2.5, 1.5, 1.0, false, 2.5},
        {2.5, 1.5, 1.0, true, 3.0},    {2.5, 1.0, 0.5, false, 2.5},
        {-2.5, 1.0, 1.0, false, -2.0}, {2.4999, 1.0, 1.0, true, 2.0},
        {-0.5, 2.0, 2.0, true, 0.0},   {7.25, 1.0, 1.0000001, false, 7.25},
    };
    for (const TCase& c : cases) {
        CTransform t;
        t.SetAnchor(c.center);
        t.SetScaleX(c.sx);
        t.SetScaleY(c.sy);
        t.SetX(c.v);
        t.SetY(c.v);
        EXPECT_EQ(t.GetXSnapped(), c.snapped) << c.v << " " << c.sx << " " << c.center;
        EXPECT_EQ(t.GetYSnapped(), c.snapped) << c.v << " " << c.sx << " " << c.center;
    }
}

// TRect takes x, y, width and height, so the source centre is (300, 150). Scaling comes before the
// turn: corner 0 lies (-100, -200) from the centre, turns to (200, -100) and lands at (510.25,
// 47).
TEST(TransformState, ResetGeometryScalesTurnsAndMovesTheBox) {
    CTransform t;
    StartFree(t, TRect(100, 50, 400, 200));
    t.SetScaleX(0.5);
    t.SetScaleY(2.0);
    t.SetAngle(kPi / 2);
    t.SetX(10.25);  // exact, not snapped
    t.SetY(-3);
    t.ResetGeometry();
    // Centre (310.25, 147); the half sizes 100 x 200 turned a quarter: (px, py) -> (-py, px).
    const TPoint2 expect[4] = {{510.25, 47}, {510.25, 247}, {110.25, 247}, {110.25, 47}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(t.GetCorner(i)->x, expect[i].x, 1e-9) << i;
        EXPECT_NEAR(t.GetCorner(i)->y, expect[i].y, 1e-9) << i;
    }
    double cx = 0, cy = 0;
    t.GetCornerCentroid(cx, cy);
    EXPECT_NEAR(cx, 310.25, 1e-9);
    EXPECT_NEAR(cy, 147, 1e-9);
    // Flips are the renderer's: the corners do not move.
    t.SetFlipX(true);
    t.ResetGeometry();
    EXPECT_NEAR(t.GetCorner(0)->x, 510.25, 1e-9);
}

// Five points span four gaps, so the steps are 400 / 4 = 100 and 200 / 4 = 50. Indices outside the
// grid are clamped, and the last check compares pointers, so it is the same point and not an equal
// copy.
TEST(TransformState, ResetMeshLaysAnEvenGrid) {
    CTransform t;
    StartFree(t, TRect(0, 0, 400, 200));
    t.SetMeshSize(5, 5);
    EXPECT_TRUE(t.IsFreeMode());
    t.ResetMesh();
    for (int j = 0; j < 5; ++j)
        for (int i = 0; i < 5; ++i) {
            EXPECT_DOUBLE_EQ(t.GetMeshPoint(i, j)->x, 100.0 * i) << i << "," << j;
            EXPECT_DOUBLE_EQ(t.GetMeshPoint(i, j)->y, 50.0 * j) << i << "," << j;
        }
    // Column -3, row 99: point (0, 4).
    EXPECT_EQ(t.GetMeshPoint(-3, 99), t.GetMeshPoint(0, 4));
}

// ResetMesh reads the scales and the angle itself; no ResetGeometry is needed before it.
TEST(TransformState, ResetMeshFollowsRotationAndScale) {
    CTransform t;
    StartFree(t, TRect(0, 0, 400, 200));
    t.SetScaleX(0.5);
    t.SetScaleY(0.5);
    t.SetAngle(kPi);
    t.SetMeshSize(3, 2);
    t.ResetMesh();
    // Half size about (200, 100), half a turn: top-left lands at (300, 150).
    EXPECT_NEAR(t.GetMeshPoint(0, 0)->x, 300, 1e-9);
    EXPECT_NEAR(t.GetMeshPoint(0, 0)->y, 150, 1e-9);
    EXPECT_NEAR(t.GetMeshPoint(1, 0)->x, 200, 1e-9);
    EXPECT_NEAR(t.GetMeshPoint(2, 1)->x, 100, 1e-9);
    EXPECT_NEAR(t.GetMeshPoint(2, 1)->y, 50, 1e-9);
    double cx = 0, cy = 0;
    t.GetMeshCentroid(cx, cy);
    EXPECT_NEAR(cx, 200, 1e-9);
    EXPECT_NEAR(cy, 100, 1e-9);
}

TEST(TransformState, TwoByTwoMeshIsTheFourCorners) {
    CTransform t;
    StartFree(t, TRect(10, 20, 30, 40));
    t.SetMeshSize(2, 2);
    for (int i = 0; i < 4; ++i) {
        // Corners run clockwise from the top left, mesh points row by row: corner 2 is column 1,
        // row 1, and corner 3 is column 0, row 1.
        const int col = (i == 1 || i == 2) ? 1 : 0, row = i >= 2 ? 1 : 0;
        EXPECT_EQ(*t.GetMeshPoint(col, row), *t.GetCorner(i)) << i;
    }
}

// Each row edits a fresh start, so one value alone decides the answer. An angle of 2 pi counts
// because SetAngle keeps it instead of folding it to 0, and distort mode counts before a corner
// has moved.
TEST(TransformState, IsModifiedByEachValue) {
    struct TCase {
        const char* name;
        void (*edit)(CTransform&);
        bool modified;
    } cases[] = {
        {"untouched", [](CTransform&) {}, false},
        {"x", [](CTransform& t) { t.SetX(0.1); }, true},
        {"y", [](CTransform& t) { t.SetY(-1); }, true},
        {"angle", [](CTransform& t) { t.SetAngle(0.01); }, true},
        {"angle 2 pi", [](CTransform& t) { t.SetAngle(2 * kPi); }, true},
        {"scale x", [](CTransform& t) { t.SetScaleX(1.001); }, true},
        {"scale y", [](CTransform& t) { t.SetScaleY(0); }, true},
        {"flip x", [](CTransform& t) { t.SetFlipX(true); }, true},
        {"flip y", [](CTransform& t) { t.SetFlipY(true); }, true},
        {"distort", [](CTransform& t) { t.SetDistortMode(); }, true},
        {"anchor", [](CTransform& t) { t.SetAnchor(false); }, false},
        {"move origin", [](CTransform& t) { t.SetMoveOriginX(5); }, false},
    };
    for (const TCase& c : cases) {
        CTransform t;
        StartFree(t, TRect(0, 0, 10, 10));
        c.edit(t);
        EXPECT_EQ(t.IsModified(), c.modified) << c.name;
    }
}

// The history holds the start and one push. The first Undo takes back the corner drag and stays in
// distort mode; the second finds just the start left, so it sets cancel and restores nothing.
TEST(TransformState, DistortAndMeshStartsPushAFreeState) {
    CTransform t;
    t.ResetForCapture(true, TRect(0, 0, 8, 4));
    t.BeginDistort();
    EXPECT_TRUE(t.IsDistortMode());
    EXPECT_TRUE(t.IsModified());
    EXPECT_EQ(*t.GetCorner(2), TPoint2(8, 4));
    t.PushState();
    t.GetCorner(0)->x = -5;
    // Preset to the value Undo must overwrite, so an Undo that leaves its argument alone fails.
    bool cancel = true;
    t.Undo(cancel);
    EXPECT_FALSE(cancel);
    EXPECT_TRUE(t.IsDistortMode());
    EXPECT_EQ(t.GetCorner(0)->x, 0);
    t.Undo(cancel);
    EXPECT_TRUE(cancel);
    // The start state is free mode, but a cancelled undo changes nothing.
    EXPECT_TRUE(t.IsDistortMode());
}

// For n = 2, x goes 0, 1, 3; two undos give 1 and then 0, and the third reports cancel. With n = 0
// the first Undo cancels at once.
TEST(TransformState, NPushesTakeNUndosAndTheNextCancels) {
    for (int n : {0, 1, 2, 5}) {
        CTransform t;
        StartFree(t, TRect(0, 0, 10, 10));
        std::vector<double> before;
        for (int i = 0; i < n; ++i) {
            before.push_back(t.GetX());
            t.PushState();
            t.SetX(t.GetX() + 1 + i);
            t.SetFlipX(!t.GetFlipX());
        }
        for (int i = n - 1; i >= 0; --i) {
            bool cancel = true;
            t.Undo(cancel);
            EXPECT_FALSE(cancel) << n << " " << i;
            EXPECT_EQ(t.GetX(), before[i]) << n << " " << i;
        }
        bool cancel = false;
        t.Undo(cancel);
        EXPECT_TRUE(cancel) << n;
        EXPECT_EQ(t.GetX(), 0) << n;
        EXPECT_FALSE(t.GetFlipX()) << n;
    }
}

TEST(TransformState, MeshLockSurvivesUndo) {
    CTransform t;
    StartFree(t, TRect(0, 0, 10, 10));
    t.PushState();
    t.SetMeshLock(true);
    bool cancel = true;
    t.Undo(cancel);
    EXPECT_TRUE(t.GetMeshLock());
}

TEST(TransformState, NeighboursStayInTheTable) {
    // Corners count clockwise from the top left. Indices are clamped to 0..3 first, so -1 gives
    // the neighbour of corner 0 and 4 that of corner 3.
    const int horizontal[6] = {1, 1, 0, 3, 2, 2};  // for -1 .. 4
    const int vertical[6] = {3, 3, 2, 1, 0, 0};
    for (int i = -1; i <= 4; ++i) {
        EXPECT_EQ(CTransform::GetHorizontalNeighbour(i), horizontal[i + 1]) << i;
        EXPECT_EQ(CTransform::GetVerticalNeighbour(i), vertical[i + 1]) << i;
    }
    EXPECT_EQ(CTransform::GetHorizontalNeighbour(-1000000), 1);
    EXPECT_EQ(CTransform::GetVerticalNeighbour(1000000), 0);
}

// The scale is the box diagonal over the whole-number part of the source diagonal. A 30 x 40
// source has exactly 50, so a halved box gives 0.5; for 1 x 1, sqrt(2) is cut to 1 and a doubled
// box gives about 2.83, not 2.
TEST(TransformState, DiagonalScale) {
    CTransform t;
    EXPECT_EQ(t.GetDiagonalScale(), 1.0);  // empty source
    StartFree(t, TRect(0, 0, 30, 40));
    t.ResetGeometry();
    EXPECT_DOUBLE_EQ(t.GetDiagonalScale(), 1.0);
    t.SetScaleX(0.5);
    t.SetScaleY(0.5);
    t.ResetGeometry();
    EXPECT_DOUBLE_EQ(t.GetDiagonalScale(), 0.5);
    t.SetScaleX(0);
    t.SetScaleY(0);
    t.ResetGeometry();
    EXPECT_EQ(t.GetDiagonalScale(), 1.0);  // a box of no size
    // d is the integer part: a 1 x 1 source has a diagonal of 1.
    StartFree(t, TRect(0, 0, 1, 1));
    t.SetScaleX(2);
    t.SetScaleY(2);
    t.ResetGeometry();
    EXPECT_DOUBLE_EQ(t.GetDiagonalScale(), 2 * std::sqrt(2.0));
}

// The centre is (10, 5) plus the translation (2.4, 0.5) snapped to (2, 1), which is (12, 6). The
// points go clockwise from the top left, corners at even indices and edge midpoints at odd ones.
TEST(TransformState, OutlineUsesTheSnappedCentre) {
    CTransform t;
    StartFree(t, TRect(0, 0, 20, 10));
    t.SetX(2.4);
    t.SetY(0.5);
    std::vector<TPoint2> out;
    t.GetOutline(out);
    ASSERT_EQ(out.size(), 8u);
    const TPoint2 expect[8] = {{2, 1},   {12, 1},  {22, 1}, {22, 6},
                               {22, 11}, {12, 11}, {2, 11}, {2, 6}};
    for (int i = 0; i < 8; ++i) {
        EXPECT_NEAR(out[i].x, expect[i].x, 1e-12) << i;
        EXPECT_NEAR(out[i].y, expect[i].y, 1e-12) << i;
    }
    t.SetAngle(kPi / 2);
    // The vector is used again without clearing: GetOutline must replace its contents, or out[0]
    // would still be (2, 1).
    t.GetOutline(out);
    // Top-left (-10, -5) about (12, 6) turned a quarter: (5, -10).
    EXPECT_NEAR(out[0].x, 17, 1e-9);
    EXPECT_NEAR(out[0].y, -4, 1e-9);
}

// SetX(1) has not touched the corners, so corner 0 goes from (0, 0) to (-10, 5), and the middle
// mesh point from (2, 2) to (-8, 7).
TEST(TransformState, TranslateMovesCornersAndMeshButNotTheTranslation) {
    CTransform t;
    StartFree(t, TRect(0, 0, 4, 4));
    t.SetMeshSize(3, 3);
    t.SetX(1);
    t.Translate(-10, 5);
    EXPECT_EQ(*t.GetCorner(0), TPoint2(-10, 5));
    EXPECT_EQ(*t.GetMeshPoint(1, 1), TPoint2(-8, 7));
    EXPECT_EQ(t.GetX(), 1);
    t.RotateCorners(0, 0, kPi);
    EXPECT_NEAR(t.GetCorner(0)->x, 10, 1e-12);
    EXPECT_NEAR(t.GetCorner(0)->y, -5, 1e-12);
}

// The values set before the capture stand for leftovers of an earlier use: the start must clear x
// and the flip, keep the anchor and open a history of one state.
TEST(TransformState, StartsAndEnd) {
    CTransform t;
    t.SetAnchor(false);
    t.SetX(3);
    t.SetFlipY(true);
    t.ResetForCapture(false, TRect(1, 2, 3, 4));
    t.BeginMove();
    EXPECT_TRUE(t.IsActive());
    EXPECT_TRUE(t.IsStartedByMove());
    EXPECT_FALSE(t.IsCut());
    EXPECT_EQ(t.GetX(), 0);
    EXPECT_FALSE(t.GetFlipY());
    EXPECT_FALSE(t.GetAnchor());  // the anchor choice stays
    EXPECT_EQ(t.HistorySize(), 1);
    EXPECT_EQ(t.GetSourceRect(), TRect(1, 2, 3, 4));
    t.Apply(true);
    EXPECT_TRUE(t.SelectionTravels());
    t.End();
    EXPECT_FALSE(t.IsActive());
    EXPECT_FALSE(t.IsStartedByMove());
    EXPECT_FALSE(t.SelectionTravels());
    EXPECT_EQ(t.EntryCount(), 0);
    t.ResetForCapture(true, TRect(0, 0, 2, 2));
    t.BeginFree();
    EXPECT_FALSE(t.IsStartedByMove());
    EXPECT_EQ(t.HistorySize(), 1);
}

// AddEntry takes ownership and refuses null without changing the count. Two entries share layer 4
// and FindEntry returns the first, so entry 2 has layer index 4 although looking up 4 gives 0.
TEST(TransformState, EntriesAreFoundByLayerPosition) {
    CTransform t;
    for (int index : {4, 2, 4}) {
        auto e = std::make_unique<neet::TTransformEntry>();
        e->layerIndex = index;
        ASSERT_TRUE(t.AddEntry(std::move(e)));
    }
    EXPECT_FALSE(t.AddEntry(nullptr));
    EXPECT_EQ(t.EntryCount(), 3);
    EXPECT_EQ(t.FindEntry(4), 0);
    EXPECT_EQ(t.FindEntry(2), 1);
    EXPECT_EQ(t.FindEntry(3), -1);
    EXPECT_EQ(t.GetEntryLayerIndex(2), 4);
    t.End();
    EXPECT_EQ(t.EntryCount(), 0);
}

}  // namespace transform_state_test
