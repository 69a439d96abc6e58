// Ruler snapping of stroke points: the plain projections, the direction decision after 15
// screen pixels, each ruler kind's projection of the accepted points, and the repaint of what
// was drawn before the direction was fixed.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "canvas/tools/ruler_snap.h"
#include "engine/document/drawing_aids.h"
#include "engine/layer/layer_mask.h"
#include "tests/canvas/tools/tool_fixture.h"

namespace neet {
namespace ruler_snap_test {

using tool_test::TToolDoc;

constexpr double kPi = 3.14159265358979323846;

// A stroke from the press along the angle (degrees), a point every two pixels.
std::vector<TPoint2> Ray(double x, double y, double degrees, double length) {
    // The loop includes both ends when the length is even: 40 gives t = 0, 2, ... 40, which is 21
    // points. An odd length stops one pixel short of its end.
    std::vector<TPoint2> out;
    const double a = degrees * kPi / 180.0;
    for (double t = 0; t <= length; t += 2)
        out.emplace_back(x + t * std::cos(a), y + t * std::sin(a));
    return out;
}

// An empty list must fail here, because the loop alone would pass without checking a point. The
// assertion leaves only this helper, so the calling test carries on after a failure.
void ExpectAllX(const std::vector<TStrokePoint>& points, double x) {
    ASSERT_FALSE(points.empty());
    for (const TStrokePoint& p : points) EXPECT_NEAR(p.x, x, 1e-9);
}

void ExpectAllY(const std::vector<TStrokePoint>& points, double y) {
    ASSERT_FALSE(points.empty());
    for (const TStrokePoint& p : points) EXPECT_NEAR(p.y, y, 1e-9);
}

TEST(RulerSnapMath, FaceAngleAwayTurnsTowardThePoint) {
    struct TCase {
        double dx, dy, angle, length, turned;
    };
    // The angle gains half a turn only when its dot product with (dx, dy) is positive. In the last
    // row (1, 1) points along 45 degrees, the dot product is about 1.41, and the angle becomes 225
    // degrees. A dot product of zero leaves the angle alone, both for a perpendicular and for an
    // empty vector.
    const TCase cases[] = {
        {1, 0, 0, 1, kPi},    // (dx, dy) along the angle: turned half round
        {-2, 0, 0, 2, 0},     // against it: kept
        {0, 3, 0, 3, 0},      // perpendicular (dot exactly 0): kept
        {0, 0, 1.0, 0, 1.0},  // no vector: kept
        {1, 1, kPi / 4, std::sqrt(2.0), kPi / 4 + kPi},
    };
    for (const TCase& c : cases) {
        // FaceAngleAway returns the length and changes the angle in place, so it works on a copy
        // and the row keeps its starting value.
        double a = c.angle;
        EXPECT_NEAR(FaceAngleAway(c.dx, c.dy, a), c.length, 1e-12);
        EXPECT_NEAR(a, c.turned, 1e-12);
    }
}

TEST(RulerSnapMath, ProjectionsKeepTheirDistances) {
    // The point's distance from the start is kept, not its perpendicular foot: the offset (3, 4)
    // has length 5, so x becomes 10 + 5 = 15 where the foot would be 13.
    double x = 13, y = 4;  // distance 5 from (10, 0), on the right side of the start
    ProjectAlongAngle(10, 0, 0.0, x, y);
    EXPECT_NEAR(x, 15, 1e-12);
    EXPECT_NEAR(y, 0, 1e-12);
    // The offset is now (-3, 4), again 5 long, but it points against the angle, so the result is
    // 10 - 5 = 5.
    x = 7, y = 4;  // on the left: stays on its own side
    ProjectAlongAngle(10, 0, 0.0, x, y);
    EXPECT_NEAR(x, 5, 1e-12);
    x = 0, y = 10;  // 10 from the centre, projected on the ray through (5, 0)
    ProjectThroughCentre(0, 0, 5, 0, x, y);
    EXPECT_NEAR(x, 10, 1e-12);
    EXPECT_NEAR(y, 0, 1e-12);
    // Orientation 0 fixes y and 1 fixes x, the same numbering that snapChoice.orientation uses for
    // horizontal and vertical.
    x = 3, y = 4;
    ProjectOnAxis(0, 9, x, y);
    EXPECT_EQ(y, 9);
    ProjectOnAxis(1, 2, x, y);
    EXPECT_EQ(x, 2);
    EXPECT_TRUE(IsDirectionalSnapKind(kSnapParallel));
    EXPECT_TRUE(IsDirectionalSnapKind(kSnapGuide));
    EXPECT_FALSE(IsDirectionalSnapKind(kSnapRadial));
    EXPECT_FALSE(IsDirectionalSnapKind(kSnapCurve));
}

TEST(RulerSnap, ParallelRulerChoosesItsLineOrThePerpendicular) {
    struct TCase {
        double degrees;
        bool allowPerpendicular;
        bool vertical;
    };
    // The angle is compared as an undirected line, so -110 degrees counts like 70 against a ruler
    // at 0 and also takes the perpendicular. Both possible lines run through the press at (100,
    // 100), hence the single expected coordinate.
    const TCase cases[] = {
        {70, true, true},    // 60..120 degrees away: the perpendicular
        {50, true, false},   // nearer the ruler: the ruler's own line
        {70, false, false},  // no perpendicular allowed
        {-110, true, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.degrees << " " << c.allowPerpendicular);
        // A new document for each case keeps an earlier ruler choice from leaking in and makes the
        // count of one undo step exact.
        TToolDoc d;
        d.Snap().kind = kSnapParallel;
        d.Snap().angle = 0.0;
        d.tool->snapChoice.allowPerpendicular = c.allowPerpendicular;
        d.Stroke(Ray(100, 100, c.degrees, 40));
        EXPECT_EQ(d.Steps(), 1);
        if (c.vertical)
            ExpectAllX(d.tool->GetAccepted(), 100);
        else
            ExpectAllY(d.tool->GetAccepted(), 100);
    }
}

TEST(RulerSnap, CrisscrossTakesTheMainAxisAndADiagonalGoesVertical) {
    // A 1 in the second column means the chosen orientation itself is checked: horizontal for 10
    // degrees, vertical for the others, including the exact diagonals. With a 0 the test only
    // requires the points to agree with whatever orientation was chosen.
    const double cases[][2] = {{30, 0}, {10, 1}, {45, 1}, {-45, 1}, {80, 1}, {170, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c[0]);
        TToolDoc d;
        d.Snap().kind = kSnapCrisscross;
        d.Stroke(Ray(100, 100, c[0], 40));
        if (c[1] == 1) {
            EXPECT_EQ(d.tool->snapChoice.orientation, c[0] == 10 ? 0 : 1);
        }
        if (d.tool->snapChoice.orientation == 1)
            ExpectAllX(d.tool->GetAccepted(), 100);
        else
            ExpectAllY(d.tool->GetAccepted(), 100);
    }
}

TEST(RulerSnap, TheDirectionIsFixedAtFifteenScreenPixels) {
    struct TCase {
        double zoom;
        double before;  // last document step that leaves it open
        double at;      // the step that reaches 15 screen pixels exactly
    };
    // The document distance is 15 divided by the zoom: 7.5 at zoom 2 and 30 at zoom 0.5. One step
    // earlier, 29 document pixels at zoom 0.5 are only 14.5 on screen.
    const TCase cases[] = {{1.0, 14.0, 15.0}, {2.0, 7.0, 7.5}, {0.5, 29.0, 30.0}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.zoom);
        TToolDoc d;
        d.view->GetParam()->SetZoom(c.zoom);
        d.Snap().kind = kSnapCrisscross;
        d.Press(60, 60);
        // This halfway point is needed because two points never settle the direction. With it, the
        // next drag is already the third point, so only the distance can be what holds the
        // decision back.
        d.Drag(60 + c.before / 2, 60);
        d.Drag(60 + c.before, 60);
        EXPECT_FALSE(d.tool->IsDirectionFixed());
        d.Drag(60 + c.at, 60);
        EXPECT_TRUE(d.tool->IsDirectionFixed());
        d.Release(60 + c.at, 60);
    }
}

TEST(RulerSnap, TwoPointsDoNotFixTheDirectionButTheReleaseDoes) {
    TToolDoc d;
    d.Snap().kind = kSnapCrisscross;
    d.Press(60, 60);
    d.Drag(90, 62);  // far enough, but only the second point
    EXPECT_FALSE(d.tool->IsDirectionFixed());
    // The release settles the direction from what there is: 30 across against 2 down gives
    // horizontal, and the points land on the press's y of 60.
    d.Release(90, 62);
    ExpectAllY(d.tool->GetAccepted(), 60);
}

TEST(RulerSnap, WhatWasDrawnBeforeTheDecisionIsRedrawnOnTheRuler) {
    TToolDoc d;
    d.Snap().kind = kSnapCrisscross;
    const std::vector<uint32_t> empty = tool_test::Pixels32(*d.Layer());
    // A wobbly start well off the final line, then a run to the right.
    d.Press(50, 100);
    d.Drag(53, 105);
    d.Drag(56, 95);
    // This point is still only about 11.2 pixels from the press, since the offset is (10, 5). The
    // next one, 20 pixels away, is the first to pass 15, so the wobble has been painted freely by
    // then.
    d.Drag(60, 105);
    d.Drag(70, 100);
    d.Drag(90, 100);
    d.Drag(120, 100);
    d.Release(140, 100);
    ExpectAllY(d.tool->GetAccepted(), 100);
    const CImageTile<CImage32, 128>& image = d.Layer()->GetImage32();
    // The start is painted again on the line, the wobble is gone.
    EXPECT_EQ(image.GetPixel(50, 100) >> 24, 255u);
    EXPECT_EQ(image.GetPixel(55, 100) >> 24, 255u);
    // The brush is 8 pixels wide, so paint on the line reaches about 4 pixels to each side; 6
    // leaves room for soft edges while still catching the wobble at y 95 and 105.
    for (int y = 0; y < tool_test::kH; ++y)
        for (int x = 0; x < tool_test::kW; ++x)
            if (std::abs(y - 100) > 6) ASSERT_EQ(image.GetPixel(x, y), 0u) << x << "," << y;
    EXPECT_EQ(d.Steps(), 1);
    // One undo has to bring back the untouched pixels, which shows that the redraw belongs to the
    // stroke's own history step.
    ASSERT_TRUE(d.Undo());
    EXPECT_EQ(tool_test::Pixels32(*d.Layer()), empty);
}

TEST(RulerSnap, VanishingAndRadialRulersProjectFromTheFirstPoint) {
    for (const int kind : {kSnapVanishing, kSnapRadial}) {
        SCOPED_TRACE(kind);
        TToolDoc d;
        d.Snap().kind = kind;
        // Both pairs of coordinates get the same point, so one test body serves either kind. The
        // press at (60, 60) and the point (20, 20) define the line y = x.
        d.Snap().vanishX = 20;
        d.Snap().vanishY = 20;
        d.Snap().centreX = 20;
        d.Snap().centreY = 20;
        d.Stroke({{60, 60}, {100, 70}, {140, 150}});
        const std::vector<TStrokePoint>& a = d.tool->GetAccepted();
        ASSERT_GE(a.size(), 3u);
        for (const TStrokePoint& p : a) EXPECT_NEAR(p.x, p.y, 1e-9);  // on the line y = x
        EXPECT_NEAR(a[0].x, 60, 1e-9);
        // Each point keeps its distance from the centre: (100, 70) lies about 94.3 away and moves
        // to roughly (86.7, 86.7).
        EXPECT_NEAR(std::hypot(a[1].x - 20, a[1].y - 20), std::hypot(80.0, 50.0), 1e-9);
    }
}

TEST(RulerSnap, GuideRulerFollowsTheNearestShownGuide) {
    struct TCase {
        bool shown;
        bool vertical;
        double coordinate;
    };
    // The vertical guide at x = 52 is 2 pixels from the press, the horizontal one at y = 170 is 70
    // away. Nearness decides, not the stroke's direction, so a stroke to the right collapses onto
    // x = 52. With guides hidden the stroke keeps its own y of 100.
    const TCase cases[] = {{true, true, 52}, {false, false, 100}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.shown);
        TToolDoc d;
        d.Snap().kind = kSnapGuide;
        d.Settings().guidesShown = c.shown;
        CMangaGuide vertical;
        vertical.direction = 0;
        vertical.position = 52;
        CMangaGuide horizontal;
        horizontal.direction = 1;
        horizontal.position = 170;
        d.doc->guides = {vertical, horizontal};
        d.Stroke(Ray(50, 100, 0, 40));
        if (c.vertical)
            ExpectAllX(d.tool->GetAccepted(), c.coordinate);
        else
            ExpectAllY(d.tool->GetAccepted(), c.coordinate);
    }
}

TEST(RulerSnap, ObjectRulerWithoutObjectsLeavesThePoints) {
    TToolDoc d;
    d.Snap().kind = kSnap3D;
    const std::vector<TPoint2> ray = Ray(40, 40, 30, 40);
    d.Stroke(ray);
    const std::vector<TStrokePoint>& a = d.tool->GetAccepted();
    // The tool may accept more points than the ray has, as the release repeats the last one, so
    // only the ray's own points are compared.
    ASSERT_GE(a.size(), ray.size());
    for (size_t i = 0; i < ray.size(); ++i) {
        EXPECT_NEAR(a[i].x, ray[i].x, 1e-9);
        EXPECT_NEAR(a[i].y, ray[i].y, 1e-9);
    }
    EXPECT_EQ(d.tool->snapChoice.objectMarker, -1);
}

TEST(RulerSnap, ObjectRulerChoosesTheBestMatchingPart) {
    TToolDoc d;
    d.Snap().kind = kSnap3D;
    TRulerObjectShape shape;
    shape.layerIndex = 0;
    shape.shapeIndex = 2;
    shape.x = 0;
    shape.y = 0;
    shape.w = tool_test::kW;
    shape.h = tool_test::kH;
    shape.vanishing = {{40, 400}};  // straight below the press
    shape.angles = {0.0};
    // The fixture document holds no vector scene, so the shape is handed in directly, and
    // keepObjects keeps that list in use for both strokes.
    d.tool->snapChoice.objects = {shape};
    d.tool->snapChoice.keepObjects = true;
    // A stroke going down follows the vanishing point's line.
    d.Stroke(Ray(40, 40, 85, 40));
    EXPECT_EQ(d.tool->snapChoice.vanishIndex, 0);
    ExpectAllX(d.tool->GetAccepted(), 40);
    // A stroke going right takes the direction.
    d.Stroke(Ray(40, 60, 5, 40));
    // The second stroke is 5 degrees off the shape's direction of 0 but about 85 off the line to
    // the vanishing point. Only one of the two indices is set, so the earlier vanishing choice
    // must be reset to -1.
    EXPECT_EQ(d.tool->snapChoice.directionIndex, 0);
    EXPECT_EQ(d.tool->snapChoice.vanishIndex, -1);
    ExpectAllY(d.tool->GetAccepted(), 60);
}

TEST(RulerSnap, GridRulerWithTheDotBrushLandsOnPixelCentres) {
    TToolDoc d;
    d.Snap().kind = kSnapGrid;
    d.Tools().SetDotBrush();
    d.Settings().grid.SetPixels(10, 10);
    d.Stroke(Ray(53.3, 47.2, 3, 40));
    const std::vector<TStrokePoint>& a = d.tool->GetAccepted();
    ASSERT_FALSE(a.empty());
    const double y = a[0].y;
    // One half is exact in binary, so equality without a tolerance is right here. The next check
    // keeps the row within one 10 pixel cell of the press.
    EXPECT_EQ(y - std::floor(y), 0.5);
    EXPECT_LT(std::fabs(y - 47.2), 10.0);
    ExpectAllY(a, y);
}

TEST(RulerSnap, CustomProjectionMovesEveryPoint) {
    TToolDoc d;
    d.Snap().kind = kSnapCustom;
    d.tool->snapChoice.custom = [](double* x, double* y, void* user) {
        *y = *static_cast<double*>(user);
    };
    // The callback reads this variable through customUser during the stroke, so it must stay alive
    // until the stroke has ended.
    double line = 33;
    d.tool->snapChoice.customUser = &line;
    d.Stroke({{10, 10}, {50, 60}, {90, 20}});
    ExpectAllY(d.tool->GetAccepted(), 33);
}

TEST(RulerSnap, MaskTargetPointsMoveAndItsPaintIsRedrawnToo) {
    TToolDoc d;
    ASSERT_NE(d.Layer()->AddMask(), nullptr);
    // The fixture backed up the layer before this mask existed, so the mask needs its own backup
    // before the first point.
    d.doc->BackupActiveMask();
    d.Snap().kind = kSnapCrisscross;
    d.Press(50, 100);
    d.Drag(55, 105);
    d.Drag(60, 95);
    d.Drag(90, 100);
    d.Release(130, 100);
    ExpectAllY(d.tool->GetAccepted(), 100);
    const CImageTile<CImage16, 128>& mask = d.Layer()->GetMask()->image;
    for (int y = 0; y < tool_test::kH; ++y)
        for (int x = 0; x < tool_test::kW; ++x)
            if (std::abs(y - 100) > 6) ASSERT_EQ(mask.GetPixel(x, y), 0) << x << "," << y;
    EXPECT_EQ(d.Steps(), 1);
}

}  // namespace ruler_snap_test
}  // namespace neet
