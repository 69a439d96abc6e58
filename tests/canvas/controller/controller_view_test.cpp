// View steps of the controller and the view drags of the dispatcher: rotation steps, hand and
// zoom drags, wheel zoom and the navigator.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/canvas/controller/controller_fixture.h"

namespace neet {
namespace controller_test {
namespace controller_view_test {

constexpr double kPi = 3.14159265358979323846;

double Degrees(const CMangaView& v) {
    return v.GetParam()->GetAngle() * 180.0 / kPi;
}

TEST(ControllerView, RotateViewStepTurnsToTheNeighbouringMultiple) {
    struct {
        double from;
        bool direction;
        bool flip;
        double to;
    } cases[] = {
        {0, false, false, 15},     {20, false, false, 30}, {30, false, false, 45},
        {20, true, false, 15},     {15, true, false, 0},   {0, true, false, 345},
        {20, false, true, 15},     {20, true, true, 30},   {14.6, false, false, 30},
        {359.6, false, false, 15},
    };
    for (const auto& c : cases) {
        TControllerDoc t;
        t.view->GetParam()->SetFlipX(c.flip);
        t.view->GetParam()->SetAngle(c.from * kPi / 180.0);
        SCOPED_TRACE(testing::Message() << c.from << " " << c.direction << " " << c.flip);
        EXPECT_EQ(t.ctl->RotateViewStep(c.direction, 15), kRefreshNavi);
        EXPECT_NEAR(Degrees(*t.view), c.to, 1e-9);
    }
}

TEST(ControllerView, RotateViewStepRefusesAStepBelowOne) {
    TControllerDoc t;
    t.view->GetParam()->SetAngle(0.3);
    EXPECT_EQ(t.ctl->RotateViewStep(false, 0), 0);
    EXPECT_EQ(t.ctl->RotateViewStep(true, -5), 0);
    EXPECT_DOUBLE_EQ(t.view->GetParam()->GetAngle(), 0.3);
}

TEST(ControllerView, RotationKeepsTheDocumentCentre) {
    TControllerDoc t;
    t.view->GetParam()->SetScroll(30, -12);
    double cx = 0, cy = 0;
    t.view->GetCenterInDocument(cx, cy);
    t.ctl->RotateViewStep(false, 30);
    double nx = 0, ny = 0;
    t.view->GetCenterInDocument(nx, ny);
    EXPECT_NEAR(nx, cx, 1e-6);
    EXPECT_NEAR(ny, cy, 1e-6);
}

// The hand drag keeps the document point under the pointer.
TEST(ControllerView, HandDragScrollsWithThePointer) {
    for (bool middle : {false, true}) {
        TControllerDoc t;
        int button = 1;
        if (middle)
            button = 4;
        else
            t.Tools().SetHand();
        double dx0 = 0, dy0 = 0;
        t.view->ScreenToDocument(50, 60, dx0, dy0);
        const int flags = t.Gesture(button, {{50, 60}, {70, 65}, {90, 100}});
        EXPECT_EQ(flags & kRefreshNavi, kRefreshNavi);
        double sx = 0, sy = 0;
        t.view->DocumentToScreen(dx0, dy0, sx, sy);
        EXPECT_NEAR(sx, 90, 1e-9);
        EXPECT_NEAR(sy, 100, 1e-9);
    }
}

TEST(ControllerView, SpaceTurnsAnyToolIntoTheHand) {
    TControllerDoc t;
    t.Press(kSpace);
    t.Gesture(1, {{50, 60}, {80, 60}});
    EXPECT_DOUBLE_EQ(t.view->GetParam()->GetScrollX(), 30.0);
    EXPECT_TRUE(t.Labels().empty());
}

TEST(ControllerView, RotateToolTurnsByThePointersAngle) {
    TControllerDoc t;
    t.Tools().SetHand();
    t.Tools().viewMode = kViewRotate;
    // A quarter turn about the view centre (128, 96), clockwise on screen.
    t.Gesture(1, {{228, 96}, {128 + 70.71, 96 + 70.71}, {128, 196}});
    EXPECT_NEAR(t.view->GetParam()->GetAngle(), 1.5 * kPi, 1e-3);
}

// With the zoom drag in steps, 60 pixels along the axis do nothing, 61 zoom one step during the
// drag; a drag without a step zooms at the release point.
TEST(ControllerView, ZoomDragStepsAtSixtyPixels) {
    for (double distance : {59.0, 60.0, 61.0}) {
        TControllerDoc t;
        t.Press(kSpace);
        t.Press(kCtrl);
        ASSERT_EQ(t.ctl->GetTempMode(), kTempZoomIn);
        t.ctl->OnPress(1, 100, 50, 1.0);
        t.ctl->OnDrag(1, 100, 50 + distance, 1.0);
        const double during = t.view->GetParam()->GetZoom();
        t.ctl->OnRelease(1, 100, 50 + distance, 1.0);
        const double after = t.view->GetParam()->GetZoom();
        SCOPED_TRACE(distance);
        if (distance > 60) {
            EXPECT_GT(during, 1.0);
            EXPECT_EQ(after, during);
        } else {
            EXPECT_EQ(during, 1.0);
            EXPECT_GT(after, 1.0);
        }
    }
}

TEST(ControllerView, ZoomOutClickKeepsThePointUnderThePointer) {
    TControllerDoc t;
    t.Press(kSpace);
    t.Press(kCtrl);
    t.Press(kAlt);
    ASSERT_EQ(t.ctl->GetTempMode(), kTempZoomOut);
    double dx = 0, dy = 0;
    t.view->ScreenToDocument(40, 30, dx, dy);
    t.Gesture(1, {{40, 30}});
    EXPECT_LT(t.view->GetParam()->GetZoom(), 1.0);
    double sx = 0, sy = 0;
    t.view->DocumentToScreen(dx, dy, sx, sy);
    EXPECT_NEAR(sx, 40, 1.0);
    EXPECT_NEAR(sy, 30, 1.0);
}

TEST(ControllerView, ContinuousZoomDragFollowsTheFormula) {
    TControllerDoc t;
    t.Settings().zoomType = 1;
    t.Press(kSpace);
    t.Press(kCtrl);
    t.ctl->OnPress(1, 100, 50, 1.0);
    t.ctl->OnDrag(1, 100, 65, 1.0);  // 15 pixels: not yet
    EXPECT_EQ(t.view->GetParam()->GetZoom(), 1.0);
    t.ctl->OnDrag(1, 100, 75, 1.0);
    EXPECT_NEAR(t.view->GetParam()->GetZoom(), 1.0 + 25.0 / 125.0, 1e-9);
    t.ctl->OnRelease(1, 100, 75, 1.0);
    EXPECT_NEAR(t.view->GetParam()->GetZoom(), 1.2, 1e-9);
}

// A long drag would multiply the zoom by zero or less: the view stops at its smallest step and
// keeps mapping points, and dragging back restores the starting zoom.
TEST(ControllerView, ContinuousZoomDragNeverReachesZeroOrBelow) {
    TControllerDoc t;
    t.Settings().zoomType = 1;
    t.Press(kSpace);
    t.Press(kCtrl);
    t.ctl->OnPress(1, 100, 180, 1.0);
    for (const int y : {180 - 125, 180 - 126, 180 - 250}) {  // factors 0, just below 0, -1
        t.ctl->OnDrag(1, 100, y, 1.0);
        EXPECT_DOUBLE_EQ(t.view->GetParam()->GetZoom(), 0.015625) << y;
        double sx = 0, sy = 0;
        t.view->DocumentToScreen(10, 10, sx, sy);
        EXPECT_TRUE(std::isfinite(sx) && std::isfinite(sy)) << y;
    }
    t.ctl->OnDrag(1, 100, 180, 1.0);
    EXPECT_DOUBLE_EQ(t.view->GetParam()->GetZoom(), 1.0);
    t.ctl->OnRelease(1, 100, 180, 1.0);
}

TEST(ControllerView, WheelZoomStepsAndRefusesBadInput) {
    TControllerDoc t;
    EXPECT_EQ(t.ctl->WheelZoomAt(10, 10, 120), kRefreshView);
    EXPECT_GT(t.view->GetParam()->GetZoom(), 1.0);
    const double z = t.view->GetParam()->GetZoom();
    EXPECT_EQ(t.ctl->WheelZoomAt(NAN, 10, 120), 0);
    EXPECT_EQ(t.ctl->WheelZoomAt(10, 10, NAN), kRefreshView);
    EXPECT_EQ(t.view->GetParam()->GetZoom(), z);
    t.ctl->WheelZoomAt(10, 10, -120);
    EXPECT_DOUBLE_EQ(t.view->GetParam()->GetZoom(), 1.0);
    t.Settings().wheelReverse = true;
    t.ctl->WheelZoomAt(10, 10, 120);
    EXPECT_LT(t.view->GetParam()->GetZoom(), 1.0);
}

TEST(ControllerView, NavigatorCentresAndZooms) {
    TControllerDoc t;
    t.ctl->NavigatorScrollTo(40, 50);
    double cx = 0, cy = 0;
    t.view->GetCenterInDocument(cx, cy);
    EXPECT_NEAR(cx, 40, 1e-9);
    EXPECT_NEAR(cy, 50, 1e-9);
    t.ctl->NavigatorZoomBy(40, 50, -100);
    EXPECT_DOUBLE_EQ(t.view->GetParam()->GetZoom(), 2.0);
    t.ctl->NavigatorScrollTo(INFINITY, 0);
    t.view->GetCenterInDocument(cx, cy);
    EXPECT_NEAR(cx, 40, 1e-9);
}

// One navigator move scales the zoom by 1 - d/100, held to half and double: a quick flick of 100
// pixels or more no longer reaches zero and drops the view to the smallest zoom.
TEST(ControllerView, NavigatorZoomStepIsHeldBetweenHalfAndDouble) {
    const struct {
        double amount;
        double zoom;
    } cases[] = {
        {20, 0.8},   {49, 0.51},  {50, 0.5},   {51, 0.5},   {100, 0.5}, {250, 0.5},
        {-99, 1.99}, {-100, 2.0}, {-101, 2.0}, {-400, 2.0}, {0, 1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.amount);
        TControllerDoc t;
        ASSERT_EQ(t.view->GetParam()->GetZoom(), 1.0);
        t.ctl->NavigatorZoomBy(40, 50, c.amount);
        EXPECT_NEAR(t.view->GetParam()->GetZoom(), c.zoom, 1e-12);
    }
}

}  // namespace controller_view_test
}  // namespace controller_test
}  // namespace neet

namespace neet {
namespace controller_test {
namespace controller_view_test {

// A double click with the rotate tool resets the rotation, and for 500 ms no drag turns it.
TEST(ControllerView, DoubleClickResetsRotationAndHoldsItBriefly) {
    TControllerDoc t;
    t.Tools().SetHand();
    t.Tools().viewMode = kViewRotate;
    t.view->GetParam()->SetAngle(1.0);
    t.ctl->OnPress(1, 228, 96, 1.0);
    EXPECT_EQ(t.ctl->OnDoubleClick() & kRefreshNavi, kRefreshNavi);
    EXPECT_EQ(t.view->GetParam()->GetAngle(), 0.0);
    FakeNow() += 499;
    t.ctl->OnDrag(1, 128, 196, 1.0);
    EXPECT_EQ(t.view->GetParam()->GetAngle(), 0.0);
    FakeNow() += 1;
    t.ctl->OnDrag(1, 28, 96, 1.0);
    EXPECT_NE(t.view->GetParam()->GetAngle(), 0.0);
    t.ctl->OnRelease(1, 28, 96, 1.0);
}

}  // namespace controller_view_test
}  // namespace controller_test
}  // namespace neet
