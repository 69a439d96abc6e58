// The 3D view controller: step tables at their bounds, slider angles and resets, camera orbit,
// pan and zoom drags, object moves along the camera's yaw, picking on press, and what it draws.
// Held keys come from an injected query, so no test needs a key held on the machine.
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <limits>
#include <set>

#include "base/system/key_state.h"
#include "engine/scene3d/view3d.h"
#include "image/qt/screen_image.h"

namespace view3d_test {

using neet::C3DObject;
using neet::C3DObjectList;
using neet::C3DScene;
using neet::C3DView;
using neet::TPoint3;
using neet::TRect;

constexpr double kPi = 3.14159265358979323846;

struct Fixture {
    C3DObjectList list;
    C3DScene scene;
    C3DView view{&scene, 1.0};
    std::set<int> held;
    C3DObject* ground = nullptr;
    C3DObject* box = nullptr;

    Fixture() {
        ground = list.AddPlane(neet::Default3DGroundColor);
        ground->SetPlane(2000, 2000, 1, 1);
        ground->stage = true;
        box = list.AddBox(neet::Default3DBoxColor);
        scene.SetObjectList(&list);
        view.SetKeyQuery([this](int vk) { return held.count(vk) > 0; });
        view.Resize(nullptr, 640, 480);
    }
    // A press, one move by (dx, dy), a release; the move's result.
    int Drag(int x, int y, int dx, int dy, int button = 1) {
        view.MousePress(nullptr, x, y, button);
        const int r = view.MouseMove(nullptr, x + dx, y + dy);
        view.MouseRelease();
        return r;
    }
    uint32_t DisplayPixel(int x, int y) const { return view.GetDisplay().Image()->pixel(x, y); }
};

TEST(View3D, StepTablesChangeExactlyAtTheirBounds) {
    struct Row {
        double d, zoom, pan, move;
    };
    const Row rows[] = {
        {9, 1, 0.1, 0.25},  {10, 2, 0.25, 0.25}, {29, 2, 0.25, 0.25}, {30, 5, 0.5, 0.25},
        {99, 5, 0.5, 0.25}, {100, 10, 1, 0.25},  {299, 10, 1, 0.25},  {300, 10, 1, 1},
        {399, 10, 1, 1},    {400, 15, 1, 1},     {499, 15, 1, 1},     {500, 15, 2, 1},
        {599, 15, 2, 1},    {600, 20, 2, 1},     {799, 20, 2, 1},     {800, 40, 2, 1},
        {999, 40, 2, 1},    {1000, 40, 5, 2},    {1999, 40, 5, 2},    {2000, 100, 5, 2},
        {2999, 100, 5, 2},  {3000, 100, 5, 5},   {-600, 20, 2, 1},    {-599, 15, 2, 1},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(neet::ZoomStep3D(r.d), r.zoom) << r.d;
        EXPECT_EQ(neet::PanFactor3D(r.d), r.pan) << r.d;
        EXPECT_EQ(neet::MoveFactor3D(r.d), r.move) << r.d;
    }
    // Not a number falls through to the largest step rather than to anything undefined.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(neet::ZoomStep3D(nan), 100);
}

TEST(View3D, TheWheelStepsByTheDistanceTable) {
    Fixture f;
    f.scene.distance = 600;
    f.view.ZoomIn(nullptr);
    EXPECT_EQ(f.scene.distance, 580);
    f.scene.distance = 599;
    f.view.ZoomIn(nullptr);
    EXPECT_EQ(f.scene.distance, 584);
    f.view.ZoomOut(nullptr);
    EXPECT_EQ(f.scene.distance, 599);
    EXPECT_TRUE(f.view.IsModified());
}

TEST(View3D, SliderAnglesRunFromMinusToPlusHalfTurnAndClamp) {
    EXPECT_EQ(neet::SliderAngle3D(100 + 90, 100, 180), 0.0);
    EXPECT_DOUBLE_EQ(neet::SliderAngle3D(100, 100, 180), -kPi);
    EXPECT_DOUBLE_EQ(neet::SliderAngle3D(100 + 135, 100, 180), kPi / 2);
    EXPECT_DOUBLE_EQ(neet::SliderAngle3D(100 + 180, 100, 180), kPi);
    EXPECT_DOUBLE_EQ(neet::SliderAngle3D(100 + 181, 100, 180), kPi);
    EXPECT_DOUBLE_EQ(neet::SliderAngle3D(-5000, 100, 180), -kPi);
    // Length halves are integer halves: 181 / 2 is 90.
    EXPECT_EQ(neet::SliderAngle3D(190, 100, 181), 0.0);
}

TEST(View3D, SliderRectanglesFollowTheDisplayAndTheScale) {
    Fixture f;
    EXPECT_EQ(f.view.SliderRect(C3DView::kSliderYaw), TRect(640 - 20 - 180 - 10, 10, 180, 20));
    EXPECT_EQ(f.view.SliderRect(C3DView::kSliderPitch), TRect(640 - 20 - 10, 30, 20, 180));
    EXPECT_EQ(f.view.SliderRect(C3DView::kSliderRoll), TRect(10, 480 - 20 - 10, 180, 20));
    C3DView scaled(&f.scene, 1.5);
    scaled.Resize(nullptr, 640, 480);
    EXPECT_EQ(scaled.SliderRect(C3DView::kSliderYaw), TRect(640 - 30 - 270 - 15, 15, 270, 30));
}

TEST(View3D, SliderDragsTurnTheCurrentBoxAndTheMarkFollowsTheMouse) {
    Fixture f;
    f.view.SetToolMode(C3DView::kToolRotate);
    const TRect yaw = f.view.SliderRect(C3DView::kSliderYaw);
    f.view.MousePress(nullptr, yaw.x + 90, yaw.y + 5, 1);
    EXPECT_TRUE(f.view.IsSliderDragged(C3DView::kSliderYaw));
    EXPECT_EQ(f.view.MouseMove(nullptr, yaw.x + 135, yaw.y + 5), C3DView::kMoveAngle);
    EXPECT_DOUBLE_EQ(f.box->ry, -kPi / 2);
    // The red mark stands under the mouse at scale 1.
    EXPECT_EQ(f.DisplayPixel(yaw.x + 135, yaw.y + 10) & 0xffffffu, 0xff0000u);
    f.view.MouseRelease();
    EXPECT_FALSE(f.view.IsSliderDragged(C3DView::kSliderYaw));

    const TRect pitch = f.view.SliderRect(C3DView::kSliderPitch);
    EXPECT_EQ(f.Drag(pitch.x + 5, pitch.y + 90, 0, 45), C3DView::kMoveAngle);
    EXPECT_DOUBLE_EQ(f.box->rx, kPi / 2);
    EXPECT_EQ(f.DisplayPixel(pitch.x + 10, pitch.y + 135) & 0xffffffu, 0xff0000u);
    const TRect roll = f.view.SliderRect(C3DView::kSliderRoll);
    EXPECT_EQ(f.Drag(roll.x + 90, roll.y + 5, -45, 0), C3DView::kMoveAngle);
    EXPECT_DOUBLE_EQ(f.box->rz, -kPi / 2);
    EXPECT_EQ(f.DisplayPixel(roll.x + 45, roll.y + 10) & 0xffffffu, 0xff0000u);

    // A right press resets the angle of the slider under it.
    f.view.MousePress(nullptr, pitch.x + 5, pitch.y + 100, 2);
    f.view.MouseRelease();
    EXPECT_EQ(f.box->rx, 0.0);
    EXPECT_DOUBLE_EQ(f.box->rz, -kPi / 2);
}

TEST(View3D, RightPressResetsEvenTheGroundWhoseSlidersAreHidden) {
    Fixture f;
    f.view.SetToolMode(C3DView::kToolRotate);
    f.list.SetCurrent(0);
    f.list.SelectOnly(0);
    f.ground->rx = 0.5;
    f.view.Render(nullptr);
    const TRect pitch = f.view.SliderRect(C3DView::kSliderPitch);
    // Hidden: no black frame where the slider would be; the box shows one there.
    EXPECT_NE(f.DisplayPixel(pitch.x, pitch.y + 90) & 0xffffffu, 0u);
    f.list.SetCurrent(1);
    f.view.Render(nullptr);
    EXPECT_EQ(f.DisplayPixel(pitch.x, pitch.y + 90) & 0xffffffu, 0u);
    f.list.SetCurrent(0);
    f.list.SelectOnly(0);
    f.view.MousePress(nullptr, pitch.x + 5, pitch.y + 5, 2);
    f.view.MouseRelease();
    EXPECT_EQ(f.ground->rx, 0.0);
    // Dragging it is refused and turns nothing.
    f.ground->rx = 0.25;
    EXPECT_EQ(f.Drag(pitch.x + 5, pitch.y + 5, 0, 30), C3DView::kMoveRefused);
    EXPECT_EQ(f.ground->rx, 0.25);
}

TEST(View3D, BillboardYawIsRefusedAndItsSliderGreyedWithoutAMark) {
    Fixture f;
    f.view.SetToolMode(C3DView::kToolRotate);
    f.box->billboard = true;
    f.box->ry = 0;
    f.view.Render(nullptr);
    const TRect yaw = f.view.SliderRect(C3DView::kSliderYaw);
    // White darkened at opacity 64, and no red mark in the middle.
    const uint32_t mid = f.DisplayPixel(yaw.x + yaw.w / 2, yaw.y + 10) & 0xffffffu;
    EXPECT_EQ(mid, f.DisplayPixel(yaw.x + 20, yaw.y + 10) & 0xffffffu);
    EXPECT_LT(mid & 0xffu, 0xffu);
    EXPECT_EQ(f.Drag(yaw.x + 90, yaw.y + 5, 30, 0), C3DView::kMoveRefused);
    EXPECT_EQ(f.box->ry, 0.0);
    // The pitch slider still turns a billboard.
    const TRect pitch = f.view.SliderRect(C3DView::kSliderPitch);
    EXPECT_EQ(f.Drag(pitch.x + 5, pitch.y + 90, 0, 9), C3DView::kMoveAngle);
    EXPECT_DOUBLE_EQ(f.box->rx, kPi / 10);
}

TEST(View3D, CameraModeOrbitsWithTheLeftButtonAndPansWithTheRight) {
    Fixture f;
    f.view.SetCameraMode(true);
    const double rx = f.scene.rx, ry = f.scene.ry;
    f.Drag(100, 100, 10, 5);
    EXPECT_DOUBLE_EQ(f.scene.rx, rx - 0.05);
    EXPECT_DOUBLE_EQ(f.scene.ry, ry - 0.10);
    EXPECT_TRUE(f.view.IsModified());

    // Panning at distance 600 moves the target 2 units per pixel, along the turned axes.
    f.scene.rx = 0;
    f.scene.ry = 0;
    f.scene.distance = 600;
    f.scene.target = TPoint3();
    f.Drag(100, 100, 3, 0, 2);
    EXPECT_DOUBLE_EQ(f.scene.target.x, -6);
    EXPECT_DOUBLE_EQ(f.scene.target.y, 0);
    f.Drag(100, 100, 0, 4, 2);
    EXPECT_DOUBLE_EQ(f.scene.target.y, 8);
    // Turned a quarter about y, "left" runs along z.
    f.scene.target = TPoint3();
    f.scene.ry = kPi / 2;
    f.Drag(100, 100, 1, 0, 2);
    EXPECT_NEAR(f.scene.target.x, 0, 1e-12);
    EXPECT_NEAR(std::fabs(f.scene.target.z), 2, 1e-12);
}

TEST(View3D, HeldKeysChooseBetweenOrbitAndZoom) {
    Fixture f;
    EXPECT_FALSE(f.view.IsCameraDrag());
    f.held = {neet::kVkSpace};
    EXPECT_TRUE(f.view.IsCameraDrag());
    EXPECT_FALSE(f.view.IsZoomDrag());
    f.held = {neet::kVkAlt};
    EXPECT_TRUE(f.view.IsCameraDrag());
    f.held = {neet::kVkSpace, neet::kVkControl};
    EXPECT_FALSE(f.view.IsCameraDrag());
    EXPECT_TRUE(f.view.IsZoomDrag());
    f.held = {neet::kVkAlt, neet::kVkControl};
    EXPECT_TRUE(f.view.IsZoomDrag());
    f.held = {neet::kVkControl};
    f.view.SetCameraMode(true);
    EXPECT_FALSE(f.view.IsCameraDrag());
    EXPECT_FALSE(f.view.IsZoomDrag());

    // Dragging down zooms in by half a step per move event, however far it moved.
    f.held = {neet::kVkSpace, neet::kVkControl};
    f.scene.distance = 600;
    const double rx = f.scene.rx;
    f.Drag(100, 100, 0, 50);
    EXPECT_EQ(f.scene.distance, 590);
    // Up zooms out by half the step of the distance now, 590.
    f.Drag(100, 100, 0, -1);
    EXPECT_EQ(f.scene.distance, 597.5);
    f.Drag(100, 100, 7, 0);
    EXPECT_EQ(f.scene.distance, 597.5);
    EXPECT_EQ(f.scene.rx, rx);
}

TEST(View3D, MoveModeMovesAlongTheCameraYaw) {
    Fixture f;
    f.view.SetToolMode(C3DView::kToolMove);
    f.scene.distance = 600;  // one unit per pixel
    const double r = 0.3;
    f.scene.ry = r;
    const TPoint3 p = f.box->Position();
    EXPECT_EQ(f.Drag(5, 5, 3, -4), C3DView::kMoveMoved);
    EXPECT_DOUBLE_EQ(f.box->px, p.x + std::cos(r) * 3 + std::sin(r) * -4);
    EXPECT_DOUBLE_EQ(f.box->pz, p.z + std::sin(r) * 3 - std::cos(r) * -4);
    EXPECT_EQ(f.box->py, p.y);
    // Up with the right button raises it: a quarter unit per pixel below 300, one from 300.
    f.scene.distance = 299;
    EXPECT_EQ(f.Drag(5, 5, 0, -8, 2), C3DView::kMoveMoved);
    EXPECT_DOUBLE_EQ(f.box->py, p.y + 2);
    f.scene.distance = 300;
    f.Drag(5, 5, 0, -8, 2);
    EXPECT_DOUBLE_EQ(f.box->py, p.y + 10);

    // The ground does not move.
    f.list.SetCurrent(0);
    f.list.SelectOnly(0);
    EXPECT_EQ(f.Drag(5, 5, 10, 10), C3DView::kMoveRefused);
    EXPECT_EQ(f.ground->Position(), TPoint3());
}

TEST(View3D, APressInSelectModePicksAndEmptySpaceGivesTheGround) {
    Fixture f;
    f.view.SetModified(false);
    f.scene.target = TPoint3(0, 50, 0);
    f.scene.rx = 0;
    f.view.Render(nullptr);
    // Box current after adding; the sky above the horizon is empty space.
    EXPECT_EQ(f.list.GetCurrent(), 1);
    EXPECT_EQ(f.view.MousePress(nullptr, 320, 20, 1), C3DView::kMoveNone);
    f.view.MouseRelease();
    EXPECT_EQ(f.list.GetCurrent(), 0);
    EXPECT_TRUE(f.list.IsSelected(0));
    EXPECT_FALSE(f.list.IsSelected(1));
    f.view.MousePress(nullptr, 320, 240, 1);
    f.view.MouseRelease();
    EXPECT_EQ(f.list.GetCurrent(), 1);
    EXPECT_TRUE(f.list.IsSelected(1));
    EXPECT_FALSE(f.view.IsModified());
    // With a modifier held nothing is picked.
    f.held = {neet::kVkControl};
    f.view.MousePress(nullptr, 320, 20, 1);
    f.view.MouseRelease();
    EXPECT_EQ(f.list.GetCurrent(), 1);
    // Moves without a press do nothing.
    EXPECT_EQ(f.view.MouseMove(nullptr, 10, 10), C3DView::kMoveNone);
}

TEST(View3D, TheRenderCentresTheFramedSceneOnTheCheckerboard) {
    Fixture f;
    f.view.SetRenderFrame(200, 100);
    f.view.Resize(nullptr, 640, 480);
    EXPECT_EQ(f.view.RenderWidth(), 640);
    EXPECT_EQ(f.view.RenderHeight(), 320);
    EXPECT_EQ(f.view.MapToImage(300, 300), TRect(0, 0, 300, 150));
    // Checker above the framed area, its frame line at its top edge.
    const uint32_t top = f.DisplayPixel(5, 5) & 0xffffffu;
    EXPECT_TRUE(top == 0xd0d0d0u || top == 0xe8e8e8u);
    EXPECT_NE(f.DisplayPixel(5, 80) & 0xffffffu, top);
    // Below it the board goes on in the same squares.
    EXPECT_EQ(f.DisplayPixel(5, 405) & 0xffffffu,
              (top == 0xd0d0d0u) == ((405 / 8) % 2 == 0) ? 0xd0d0d0u : 0xe8e8e8u);
    // Picking maps the display point into the render image.
    EXPECT_EQ(f.view.PickAt(320, 240), f.scene.Pick(TRect(0, 0, 640, 320), 320, 160));
}

// A list emptied (or read without a current object) is still drawn, and the camera still turns
// over it; a view left as it was would show objects no longer there.
TEST(View3D, AnEmptyListIsStillDrawnAndTheCameraStillTurns) {
    Fixture f;
    // The box stands in the middle of the view.
    f.scene.rx = 0;  // level: the horizon crosses the view
    f.view.Render(nullptr);
    const uint32_t boxed = f.DisplayPixel(320, 240);
    f.list.Clear();
    f.view.Render(nullptr);
    const QImage empty = f.view.GetDisplay().Image()->copy();
    EXPECT_NE(f.DisplayPixel(320, 240), boxed) << "the deleted box is gone from the view";
    // The camera orbits: the horizon moves.
    f.view.SetCameraMode(true);
    const double ry = f.scene.ry, rx = f.scene.rx;
    EXPECT_EQ(f.Drag(100, 100, 0, 20), C3DView::kMoveNone);
    EXPECT_EQ(f.scene.ry, ry);
    EXPECT_DOUBLE_EQ(f.scene.rx, rx - 0.2);
    EXPECT_TRUE(f.view.IsModified());
    EXPECT_NE(*f.view.GetDisplay().Image(), empty) << "the view follows the camera";
    // Object edits have nothing to act on and say so by doing nothing.
    f.view.SetCameraMode(false);
    for (const int mode : {C3DView::kToolSelect, C3DView::kToolMove, C3DView::kToolRotate}) {
        f.view.SetToolMode(mode);
        const TRect yaw = f.view.SliderRect(C3DView::kSliderYaw);
        EXPECT_EQ(f.Drag(yaw.x + 5, yaw.y + 5, 10, 0),
                  mode == C3DView::kToolRotate ? C3DView::kMoveRefused : C3DView::kMoveNone)
            << mode;
        EXPECT_EQ(f.Drag(300, 300, 10, 10, 2), C3DView::kMoveNone) << mode;
    }
    EXPECT_EQ(f.list.GetCount(), 0);
}

TEST(View3D, AbsurdSizesFramesAndAnglesFailSafely) {
    Fixture f;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    f.view.SetRenderFrame(0, 0);
    f.view.Resize(nullptr, 0, -4);
    EXPECT_GE(f.view.RenderWidth(), 1);
    f.view.SetRenderFrame(1000000000, 1);
    f.view.Resize(nullptr, 64, 48);
    EXPECT_LE(f.view.RenderHeight(), 48);
    EXPECT_GE(f.view.RenderHeight(), 1);
    f.view.SetRenderFrame(640, 480);
    f.view.Resize(nullptr, 64, 48);
    f.view.SetToolMode(C3DView::kToolRotate);
    for (double v : {nan, inf, -inf, 1e300}) {
        f.box->rx = f.box->ry = f.box->rz = v;
        f.scene.distance = v;
        f.view.Render(nullptr);
        f.view.ZoomIn(nullptr);
        f.Drag(30, 30, 2, 2);
    }
    f.view.SetCameraMode(true);
    f.scene.distance = nan;
    f.Drag(30, 30, 2, 2, 2);
    SUCCEED();
}

}  // namespace view3d_test
