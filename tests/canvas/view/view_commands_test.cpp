// The view commands: zooming keeps the looked-at point, fit and the wheel give the zooms the
// users expect, rotation and mirror keep the centre, and the marching ants show exactly when
// there is a selection to show and move with the phase.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "base/system/parallel.h"
#include "base/system/ui_scale.h"
#include "canvas/core/manager.h"
#include "canvas/view/view.h"
#include "canvas/view/view_commands.h"
#include "engine/command/controller.h"
#include "engine/document/app_settings.h"
#include "engine/document/document.h"
#include "engine/history/undo.h"
#include "engine/layer/layer.h"
#include "engine/selection/selection.h"
#include "image/plain/image_ops.h"
#include "image/transform/transform.h"

namespace neet {
namespace view_commands_test {

constexpr double kPi = 3.14159265358979323846;

// A document of w x h on a private core, with its view, history and document commands.
struct TViewDoc {
    // The core is declared first, so it is destroyed last: it made the document and holds the
    // settings the view points to.
    CMangaManager core;
    std::unique_ptr<CMangaEngine> doc;
    std::unique_ptr<CMangaView> view;
    std::unique_ptr<CMangaUndo> undo;
    std::unique_ptr<CMangaController> commands;

    TViewDoc(int w, int h, int viewW, int viewH) {
        // Threading and UI scale are set through free functions, not kept in this fixture. The
        // destructor turns threading on again but leaves the scale alone, so each new fixture
        // starts by putting it back to 1.0.
        SetMultiThreaded(false);
        SetUIScale(1.0);
        doc = core.NewEngine();
        // gtest's ASSERT macros return from the function and cannot be used in a constructor, so
        // failures here are reported with EXPECT and the test goes on.
        EXPECT_TRUE(doc->Initialize(w, h, kLayer32bpp));
        view = std::make_unique<CMangaView>(doc.get());
        // The view reads the core's own settings object from here on. That is why a test can
        // change a value through Settings() and have the next view command see it.
        view->settings = core.GetSettings();
        EXPECT_TRUE(view->SetSize(viewW, viewH));
        undo = std::make_unique<CMangaUndo>(doc.get());
        commands = std::make_unique<CMangaController>(view.get(), undo.get());
        // With the rulers off the whole view is usable, which the centre and fit arithmetic of
        // most tests counts on. The ruler tests turn them on themselves.
        Settings().rulerShown = false;
    }
    ~TViewDoc() {
        // The commands were built from the view and the history, and those two from the document,
        // so they go in reverse order. The document and the core follow as members.
        commands.reset();
        undo.reset();
        view.reset();
        SetMultiThreaded(true);
    }
    CMangaSettings& Settings() { return *core.GetSettings(); }
    CMangaViewParam& Param() { return *view->GetParam(); }
    void ToScreen(double x, double y, double& sx, double& sy) const {
        view->DocumentToScreen(x, y, sx, sy);
    }
};

// --- Keeping the point ------------------------------------------------------------------------

struct TZoomCase {
    const char* name;
    double angle;
    bool flip;
    double startZoom;
    // All commands in the table share this signature of view, pointer x and pointer y. The wheel
    // helpers below fix a delta so that WheelZoom fits it too.
    void (*command)(CMangaView&, int, int);
};

// Negative deltas zoom in and positive ones zoom out. Sixty units are half of the 120 that make a
// notch, so this takes the smooth path, where the zoom is multiplied by a factor instead of moving
// to a step.
void WheelHalfIn(CMangaView& v, int x, int y) {
    WheelZoom(v, x, y, -60);
}
void WheelHalfOut(CMangaView& v, int x, int y) {
    WheelZoom(v, x, y, 60);
}
void WheelNotchIn(CMangaView& v, int x, int y) {
    WheelZoom(v, x, y, -120);
}

TEST(ViewCommands, ZoomAtPointerKeepsTheDocumentPointUnderIt) {
    const TZoomCase cases[] = {
        {"in", 0.0, false, 1.0, &ZoomInAt},
        {"out", 0.0, false, 1.0, &ZoomOutAt},
        {"in between steps", 0.0, false, 1.2, &ZoomInAt},
        {"wheel in", 0.0, false, 0.7, &WheelHalfIn},
        {"wheel out", 0.0, false, 3.0, &WheelHalfOut},
        {"notch rotated", 0.6, false, 1.0, &WheelNotchIn},
        {"in rotated and flipped", 2.0, true, 1.0, &ZoomInAt},
        {"out flipped", 0.0, true, 4.0, &ZoomOutAt},
    };
    const int pointers[][2] = {{100, 80}, {137, 41}, {180, 150}};
    for (const TZoomCase& c : cases) {
        for (const auto& p : pointers) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(p[0]) + "," +
                         std::to_string(p[1]));
            TViewDoc t(300, 200, 260, 190);
            t.Param().SetZoom(c.startZoom);
            t.Param().SetAngle(c.angle);
            t.Param().SetFlipX(c.flip);
            t.view->CenterOn(150, 100);
            double dx = 0, dy = 0;
            t.view->ScreenToDocument(p[0], p[1], dx, dy);
            // The pointer has to be over the document here. Outside it the commands hold the
            // nearest edge point instead, as the next test shows, and the check on (dx, dy) would
            // no longer apply.
            ASSERT_TRUE(dx > 0 && dx < 300 && dy > 0 && dy < 200);
            c.command(*t.view, p[0], p[1]);
            // A command that did nothing would also keep the point in place, so the zoom must
            // really have changed.
            EXPECT_NE(t.Param().GetZoom(), c.startZoom);
            double sx = 0, sy = 0;
            t.ToScreen(dx, dy, sx, sy);
            EXPECT_NEAR(sx, p[0], 0.5);
            EXPECT_NEAR(sy, p[1], 0.5);
        }
    }
}

TEST(ViewCommands, PointerOutsideTheDocumentKeepsTheNearestEdgePoint) {
    // The document covers view x 80..180 and y 70..120 at zoom 0.5; the pointers lie beyond
    // its corners and edges.
    struct TCase {
        int x, y;
        double edgeX, edgeY;
    };
    // The edge values are document coordinates. For the pointer (130, 5), x is (130 - 80) / 0.5 =
    // 100 and y lies above the document, so it is held at 0. The last case lies inside and keeps
    // its own point, (100, 50).
    const TCase cases[] = {
        {10, 10, 0, 0}, {250, 180, 200, 100}, {130, 5, 100, 0}, {5, 95, 0, 50}, {130, 95, 100, 50}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        TViewDoc t(200, 100, 260, 190);
        // At 0.5 the document is 100 x 50 view pixels. Centred in 260 x 190 it starts at (260 -
        // 100) / 2 = 80 and (190 - 50) / 2 = 70.
        t.Param().SetZoom(0.5);
        t.view->CenterOn(100, 50);
        ZoomInAt(*t.view, c.x, c.y);
        EXPECT_EQ(t.Param().GetZoom(), 0.665);
        double sx = 0, sy = 0;
        // The edge point was away from the pointer before the zoom and must be under it
        // afterwards: for the pointer (10, 10) the document's corner moves from (80, 70) to (10,
        // 10).
        t.ToScreen(c.edgeX, c.edgeY, sx, sy);
        EXPECT_NEAR(sx, c.x, 0.5);
        EXPECT_NEAR(sy, c.y, 0.5);
    }
}

TEST(ViewCommands, CentreZoomsKeepTheCentrePoint) {
    TViewDoc t(300, 200, 260, 190);
    t.view->CenterOn(120, 90);
    // The angle is set directly on the parameters after centring. The checks below still expect
    // (120, 90), so turning must not move the centre either.
    t.Param().SetAngle(0.3);
    ZoomIn(*t.view);
    EXPECT_EQ(t.Param().GetZoom(), 1.5);
    double cx = 0, cy = 0;
    t.view->GetCenterInDocument(cx, cy);
    EXPECT_NEAR(cx, 120, 1e-9);
    EXPECT_NEAR(cy, 90, 1e-9);
    // Two steps down from 1.5 pass through 1.0 and end at 0.665.
    ZoomOut(*t.view);
    ZoomOut(*t.view);
    EXPECT_EQ(t.Param().GetZoom(), 0.665);
    SetZoomAtCenter(*t.view, 2.25);
    EXPECT_EQ(t.Param().GetZoom(), 2.25);  // not snapped to a step
    t.view->GetCenterInDocument(cx, cy);
    EXPECT_NEAR(cx, 120, 1e-9);
    EXPECT_NEAR(cy, 90, 1e-9);
    // Zooms out of range are held at the limits, 64 and 1/64 = 0.015625, rather than refused.
    SetZoomAtCenter(*t.view, 1e9);
    EXPECT_EQ(t.Param().GetZoom(), 64.0);
    SetZoomAtCenter(*t.view, 0.0);
    EXPECT_EQ(t.Param().GetZoom(), 0.015625);
    SetZoomAtCenter(*t.view, NAN);
    EXPECT_EQ(t.Param().GetZoom(), 0.015625);
}

TEST(ViewCommands, ZoomStepsGoToTheNeighbourInTheAskedDirection) {
    struct TCase {
        double from;
        bool in;
        double to;
    };
    // A zoom between two steps goes to the nearer end in the asked direction: 1.2 gives 1.5 going
    // in and 1.0 going out. At the first and last step the zoom stays where it is.
    const TCase cases[] = {{1.0, true, 1.5},
                           {1.0, false, 0.665},
                           {1.2, true, 1.5},
                           {1.2, false, 1.0},
                           {64.0, true, 64.0},
                           {48.0, true, 64.0},
                           {0.015625, false, 0.015625},
                           {0.02078125, false, 0.015625}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + (c.in ? " in" : " out"));
        TViewDoc t(64, 64, 100, 100);
        t.Param().SetZoom(c.from);
        c.in ? ZoomIn(*t.view) : ZoomOut(*t.view);
        EXPECT_EQ(t.Param().GetZoom(), c.to);
        // The start zoom is set again so that the pointer variant is measured from the same value.
        // Without this, the case 1.0 in would start from 1.5.
        t.Param().SetZoom(c.from);
        c.in ? ZoomInAt(*t.view, 10, 10) : ZoomOutAt(*t.view, 10, 10);
        EXPECT_EQ(t.Param().GetZoom(), c.to);
    }
}

// --- Wheel --------------------------------------------------------------------------------------

TEST(ViewCommands, WheelGivesStepsForNotchesAndFactorsBelow) {
    struct TCase {
        int delta;
        int sensitivity;
        double from;
        double to;
    };
    // Below a notch the factor is 1 + |delta| / 120 * sensitivity / 100 going in, and 1 - delta /
    // 240 * sensitivity / 100 going out. So -60 at 200 gives 2.0, and 60 at 30 gives 1 - 0.075.
    // From 120 units on, one step is taken however large the delta is, and the sensitivity plays
    // no part. INT_MIN is included because its negation does not fit an int.
    const TCase cases[] = {
        {-60, 100, 1.0, 1.5},
        {60, 100, 1.0, 0.75},
        {120, 100, 1.0, 0.665},
        {-120, 100, 1.0, 1.5},
        {-60, 200, 1.0, 2.0},
        {60, 30, 2.0, 2.0 * (1 - 0.075)},
        {0, 100, 1.7, 1.7},
        {-30, 100, 64.0, 64.0},
        {1000, 100, 1.0, 0.665},
        {INT_MIN, 100, 1.0, 1.5},
        {INT_MAX, 100, 1.5, 1.0},
        // 119 units at twice the sensitivity ask for a factor of 0.00833: held at a hundredth.
        {119, 200, 4.0, 0.04},
        {108, 200, 4.0, 4.0 * (1 - 0.9)},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.delta) + " at " + std::to_string(c.sensitivity));
        TViewDoc t(300, 200, 260, 190);
        t.Settings().wheelSmoothSens = c.sensitivity;
        t.Param().SetZoom(c.from);
        t.view->CenterOn(150, 100);
        double dx = 0, dy = 0;
        // All start zooms are at least 1.0, so the centred 300 x 200 document covers the whole 260
        // x 190 view and the pointer is over it in each case.
        t.view->ScreenToDocument(70, 60, dx, dy);
        WheelZoom(*t.view, 70, 60, c.delta);
        EXPECT_NEAR(t.Param().GetZoom(), c.to, 1e-12);
        double sx = 0, sy = 0;
        t.ToScreen(dx, dy, sx, sy);
        EXPECT_NEAR(sx, 70, 0.5);
        EXPECT_NEAR(sy, 60, 0.5);
    }
}

TEST(ViewCommands, WheelCapHoldsExactlyAtOneHundredth) {
    // 118.8 units at sensitivity 200 would give exactly 0.99; 119 lies past it, 118 below.
    TViewDoc t(300, 200, 260, 190);
    t.Settings().wheelSmoothSens = 200;
    t.Param().SetZoom(10.0);
    WheelZoom(*t.view, 10, 10, 118);
    EXPECT_NEAR(t.Param().GetZoom(), 10.0 * (1 - 118.0 / 120.0), 1e-12);
    // The zoom is set back to 10.0 so that both deltas are measured from the same start. The
    // factor for 119 would be 0.00833; held at 0.01 it gives 0.1.
    t.Param().SetZoom(10.0);
    WheelZoom(*t.view, 10, 10, 119);
    EXPECT_NEAR(t.Param().GetZoom(), 0.1, 1e-12);
}

// --- Fit ----------------------------------------------------------------------------------------

TEST(ViewCommands, FitUsesTheViewLessTheRulers) {
    TViewDoc t(1000, 500, 800, 600);
    ASSERT_TRUE(ZoomToFit(*t.view));
    // The tighter side decides: 800 / 1000 = 0.8 against 600 / 500 = 1.2. The fit then leaves a
    // margin of one percent, 0.99 * 0.8 = 0.792.
    EXPECT_NEAR(t.Param().GetZoom(), 0.792, 1e-12);
    double sx = 0, sy = 0;
    t.ToScreen(500, 250, sx, sy);
    EXPECT_NEAR(sx, 400, 1e-9);
    EXPECT_NEAR(sy, 300, 1e-9);

    t.Settings().rulerShown = true;
    ASSERT_TRUE(ZoomToFit(*t.view));
    // The rulers take 35 pixels from the width and 20 from the height, so the zoom is 0.99 * 765 /
    // 1000. The document is centred in what remains, which moves its middle by 35 / 2 = 17 and 20
    // / 2 = 10 in whole pixels.
    EXPECT_NEAR(t.Param().GetZoom(), 0.75735, 1e-12);
    t.ToScreen(500, 250, sx, sy);
    EXPECT_NEAR(sx, 417, 1e-9);
    EXPECT_NEAR(sy, 310, 1e-9);

    // At UI scale 1.5 the margins are 53 and 30, scrolled by their truncated halves.
    SetUIScale(1.5);
    ASSERT_TRUE(ZoomToFit(*t.view));
    EXPECT_NEAR(t.Param().GetZoom(), 0.99 * 747.0 / 1000.0, 1e-12);
    t.ToScreen(500, 250, sx, sy);
    EXPECT_NEAR(sx, 426, 1e-9);
    EXPECT_NEAR(sy, 315, 1e-9);
    // The fixture's destructor does not restore the scale, so it is put back here.
    SetUIScale(1.0);
}

TEST(ViewCommands, FitOfARotatedViewUsesTheTurnedExtentPlusOne) {
    TViewDoc t(1000, 500, 800, 600);
    t.Param().SetAngle(kPi / 2);
    ASSERT_TRUE(ZoomToFit(*t.view));
    // After a quarter turn the 1000 x 500 document is 500 wide and 1000 high, and a turned extent
    // gets one pixel more. The height decides: 0.99 * 600 / 1001 is about 0.593.
    EXPECT_NEAR(t.Param().GetZoom(), 0.99 * std::min(800.0 / 501.0, 600.0 / 1001.0), 1e-12);
    double cx = 0, cy = 0;
    t.view->GetCenterInDocument(cx, cy);
    EXPECT_NEAR(cx, 500, 1e-9);
    EXPECT_NEAR(cy, 250, 1e-9);

    t.Param().SetAngle(kPi / 4);
    ASSERT_TRUE(ZoomToFit(*t.view));
    // At 45 degrees both extents are (1000 + 500) / sqrt(2) = 1060.66. Adding one and cutting the
    // fraction gives 1061, and the view's shorter side, 600, decides the zoom.
    const double e = std::trunc(1500 / std::sqrt(2.0) + 1);  // 1061 on either side
    EXPECT_NEAR(t.Param().GetZoom(), 0.99 * 600.0 / e, 1e-12);
}

TEST(ViewCommands, FitIgnoresViewsBelowTenPixels) {
    struct TCase {
        int w, h;
        bool rulers;
        bool fits;
    };
    // The limit applies to the space left after the rulers. A height of 29 leaves 29 - 20 = 9 and
    // is refused, 30 leaves 10 and fits; likewise a width of 44 leaves 9 and 45 leaves 10.
    const TCase cases[] = {{800, 9, false, false}, {800, 10, false, true}, {9, 600, false, false},
                           {10, 600, false, true}, {800, 29, true, false}, {800, 30, true, true},
                           {44, 600, true, false}, {45, 600, true, true}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        TViewDoc t(1000, 500, c.w, c.h);
        t.Settings().rulerShown = c.rulers;
        t.Param().SetZoom(3.0);
        // An unusual zoom and scroll are set beforehand so that a refused fit can be seen to leave
        // both untouched.
        t.Param().SetScroll(7, 9);
        EXPECT_EQ(ZoomToFit(*t.view), c.fits);
        if (!c.fits) {
            EXPECT_EQ(t.Param().GetZoom(), 3.0);
            EXPECT_EQ(t.Param().GetScrollX(), 7);
            EXPECT_EQ(t.Param().GetScrollY(), 9);
        } else {
            EXPECT_LT(t.Param().GetZoom(), 3.0);
        }
    }
}

TEST(ViewCommands, FitOfATinyDocumentStopsAtTheLastStep) {
    TViewDoc t(1, 1, 800, 600);
    ASSERT_TRUE(ZoomToFit(*t.view));
    // The plain fit would be 0.99 * 600 = 594, far above the largest zoom, so it is held at 64.
    // The call still reports success.
    EXPECT_EQ(t.Param().GetZoom(), 64.0);
}

// --- Scroll, rotation, mirror
// ---------------------------------------------------------------------

TEST(ViewCommands, ScrollCommandsPlaceTheDocumentPoint) {
    TViewDoc t(300, 200, 260, 190);
    t.Param().SetZoom(2.0);
    t.Param().SetAngle(0.5);
    ScrollToCenter(*t.view, 40.5, 70.25);
    double cx = 0, cy = 0;
    t.view->GetCenterInDocument(cx, cy);
    EXPECT_NEAR(cx, 40.5, 1e-9);
    EXPECT_NEAR(cy, 70.25, 1e-9);
    // The first pair is the document point, the second the view position it has to land on. The
    // zoom of 2 and the angle set above still apply.
    ScrollPointTo(*t.view, 200, 150, 30, 20);
    double sx = 0, sy = 0;
    t.ToScreen(200, 150, sx, sy);
    EXPECT_NEAR(sx, 30, 1e-9);
    EXPECT_NEAR(sy, 20, 1e-9);
    // One coordinate that is not finite refuses the whole call: the valid one beside it must not
    // be applied, so both scroll values are compared exactly.
    const double keptX = t.Param().GetScrollX(), keptY = t.Param().GetScrollY();
    ScrollToCenter(*t.view, NAN, 1);
    ScrollPointTo(*t.view, 1, INFINITY, 0, 0);
    EXPECT_EQ(t.Param().GetScrollX(), keptX);
    EXPECT_EQ(t.Param().GetScrollY(), keptY);
}

TEST(ViewCommands, RotationIsStoredWithinOneTurnAndKeepsTheCentre) {
    struct TCase {
        double set;
        double stored;
    };
    // The stored angle lies from 0 up to, but not including, a full turn: -pi/2 becomes 3pi/2 and
    // 3pi becomes pi. A full turn either way has to come out as 0, since a result just under 2pi
    // would fail the comparison.
    const TCase cases[] = {{-kPi / 2, 3 * kPi / 2}, {2 * kPi, 0.0}, {kPi, kPi}, {0.0, 0.0},
                           {-2 * kPi, 0.0},         {3 * kPi, kPi}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.set);
        TViewDoc t(300, 200, 260, 190);
        t.view->CenterOn(80, 60);
        SetRotation(*t.view, c.set);
        EXPECT_NEAR(t.Param().GetAngle(), c.stored, 1e-12);
        double cx = 0, cy = 0;
        t.view->GetCenterInDocument(cx, cy);
        EXPECT_NEAR(cx, 80, 1e-9);
        EXPECT_NEAR(cy, 60, 1e-9);
    }
    TViewDoc t(300, 200, 260, 190);
    SetRotation(*t.view, 1.0);
    // An angle that is not a number is ignored, and the earlier 1.0 stays.
    SetRotation(*t.view, NAN);
    EXPECT_EQ(t.Param().GetAngle(), 1.0);
}

TEST(ViewCommands, MirrorAndResetKeepTheCentreAndTheVerticalFactor) {
    TViewDoc t(300, 200, 260, 190);
    t.view->CenterOn(80, 60);
    ToggleFlipX(*t.view);
    EXPECT_EQ(t.Param().GetFlipX(), -1.0);
    double cx = 0, cy = 0;
    t.view->GetCenterInDocument(cx, cy);
    EXPECT_NEAR(cx, 80, 1e-9);
    EXPECT_NEAR(cy, 60, 1e-9);
    SetRotation(*t.view, 1.2);
    // The vertical factor is written straight into the field so that the reset has something to
    // leave alone: it clears the angle and the horizontal mirror only.
    t.Param().flipY = -1.0;
    ResetRotationAndFlip(*t.view);
    EXPECT_EQ(t.Param().GetAngle(), 0.0);
    EXPECT_EQ(t.Param().GetFlipX(), 1.0);
    EXPECT_EQ(t.Param().GetFlipY(), -1.0);
    ToggleFlipX(*t.view);
    ToggleFlipX(*t.view);
    EXPECT_EQ(t.Param().GetFlipX(), 1.0);
}

TEST(ViewCommands, ResizeRefusesBadSizes) {
    TViewDoc t(300, 200, 260, 190);
    EXPECT_TRUE(ResizeView(*t.view, 320, 240));
    EXPECT_EQ(t.view->GetWidth(), 320);
    EXPECT_FALSE(ResizeView(*t.view, 0, 240));
    // Only the height is out of range here, yet the valid width of 100 must not be taken over
    // either. The checks below still find 320 x 240.
    EXPECT_FALSE(ResizeView(*t.view, 100, CMangaView::kMaxViewSide + 1));
    EXPECT_EQ(t.view->GetWidth(), 320);
    EXPECT_EQ(t.view->GetHeight(), 240);
}

TEST(ViewCommands, DragStateKeepsThePosition) {
    TViewDoc t(30, 20, 26, 19);
    CMangaViewDragState drag(t.view.get());
    EXPECT_EQ(drag.owner, t.view.get());
    EXPECT_EQ(drag.objectDragActive, 0);
    // Positions left of or above the view are kept as given, not clamped to 0.
    drag.SetPosition(-4, 9);
    EXPECT_EQ(drag.dragX, -4);
    EXPECT_EQ(drag.dragY, 9);
}

// --- Marching ants ------------------------------------------------------------------------------

constexpr uint32_t kMarker = 0x12345678u;

struct TAntsDoc : TViewDoc {
    // Document and view have the same size, so at the initial transform a document point and its
    // view pixel share coordinates. The edge checks in the tests rely on that.
    TAntsDoc() : TViewDoc(256, 192, 256, 192) {
        // This selects 100 x 60 pixels from (40, 30), so the outline runs to (140, 90).
        commands->SelectRect(40, 30, 100, 60, 100, 60, 0);
        EXPECT_TRUE(doc->HasSelection());
        // Mode 1 shows the outline, 2 the highlight and 3 both, while 0 shows neither. The ants
        // belong to the outline modes.
        Settings().selectHighlight = 1;
        Settings().selectToolActive = false;
        Settings().selectionAntsShown = true;
    }
    CImage32& Overlay() { return *view->GetOverlayImage(); }
    uint32_t At(int x, int y) { return *Overlay().PixelPtr(x, y); }

    // Draws the ants and keeps only what they added to the other overlays (0 elsewhere).
    bool DrawAnts(int phase, int docX, int docY, bool force) {
        // The baseline is taken after a full redraw of the overlays and right before the ants are
        // drawn, so each difference found below comes from DrawSelectionAnts alone.
        view->DrawOverlayFull();
        std::vector<uint32_t> before;
        for (int y = 0; y < 192; ++y)
            for (int x = 0; x < 256; ++x) before.push_back(At(x, y));
        const bool drew = DrawSelectionAnts(*view, phase, docX, docY, force);
        // Zero can stand for "no ant" because the ants' colours, opaque white and opaque black,
        // are both non-zero. The index is y * 256 + x, which ties this to the view size set in the
        // constructor.
        ants.assign(before.size(), 0);
        for (int y = 0; y < 192; ++y)
            for (int x = 0; x < 256; ++x)
                if (At(x, y) != before[y * 256 + x]) ants[y * 256 + x] = At(x, y);
        return drew;
    }
    uint32_t Ant(int x, int y) const { return ants[y * 256 + x]; }
    int CountAnts() const {
        int n = 0;
        for (uint32_t p : ants) n += p != 0;
        return n;
    }

    std::vector<uint32_t> ants;
};

TEST(ViewCommands, AntsShowExactlyWhenThereIsASelectionToShow) {
    struct TCase {
        const char* name;
        void (*setup)(TAntsDoc&);
        bool force;
        bool drawn;
    };
    // Forcing overrides the highlight-only mode and nothing else tested here: with the ants
    // switched off, the selection pen active, an empty or missing selection or a transform under
    // way, a forced call still draws nothing.
    const TCase cases[] = {
        {"outline mode", [](TAntsDoc&) {}, false, true},
        {"outline and highlight", [](TAntsDoc& t) { t.Settings().selectHighlight = 3; }, false,
         true},
        {"highlight only", [](TAntsDoc& t) { t.Settings().selectHighlight = 2; }, false, false},
        {"highlight only, forced", [](TAntsDoc& t) { t.Settings().selectHighlight = 2; }, true,
         true},
        {"mode 0", [](TAntsDoc& t) { t.Settings().selectHighlight = 0; }, false, false},
        {"ants switched off", [](TAntsDoc& t) { t.Settings().selectionAntsShown = false; }, true,
         false},
        {"selection pen", [](TAntsDoc& t) { t.Settings().selectToolActive = true; }, true, false},
        {"empty selection", [](TAntsDoc& t) { t.commands->SelectClear(); }, true, false},
        {"transform under way", [](TAntsDoc& t) { t.view->GetTransform()->inProgress = true; },
         true, false},
        {"transform applied",
         [](TAntsDoc& t) {
             t.view->GetTransform()->inProgress = true;
             // An applied transform no longer holds the ants back, even though inProgress is still
             // set.
             t.view->GetTransform()->applied = true;
         },
         false, true},
        {"no selection slot", [](TAntsDoc& t) { t.doc->currentSelection = 99; }, true, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TAntsDoc t;
        c.setup(t);
        if (!c.drawn) {
            // When nothing is to be drawn, the call must leave the overlay as it was, not merely
            // return false. The marker is checked at a corner and at (90, 30), which lies on the
            // outline's top edge.
            Fill(t.Overlay(), kMarker);
            EXPECT_FALSE(DrawSelectionAnts(*t.view, 0, 0, 0, c.force));
            EXPECT_EQ(t.At(0, 0), kMarker);
            EXPECT_EQ(t.At(90, 30), kMarker);
            continue;
        }
        ASSERT_TRUE(t.DrawAnts(0, 0, 0, c.force));
        // Only the outline of the box (40, 30)-(140, 90) is drawn, in white and black.
        int white = 0, black = 0;
        for (int y = 0; y < 192; ++y) {
            for (int x = 0; x < 256; ++x) {
                const uint32_t p = t.Ant(x, y);
                if (p == 0) continue;
                white += p == 0xFFFFFFFFu;
                black += p == 0xFF000000u;
                // The box's border runs between two pixels, so the pixel on either side is
                // accepted, 39 or 40 for the left edge. The second half of the condition keeps the
                // lines from running on past the corners.
                const bool onEdge = ((x >= 39 && x <= 40) || (x >= 139 && x <= 140) ||
                                     (y >= 29 && y <= 30) || (y >= 89 && y <= 90)) &&
                                    x >= 39 && x <= 140 && y >= 29 && y <= 90;
                ASSERT_TRUE(onEdge) << x << "," << y;
            }
        }
        // The outline is 2 * (100 + 60) = 320 pixels long and its dashes are split evenly, about
        // 160 of each colour, so 100 leaves room for the corners.
        EXPECT_GT(white, 100);
        EXPECT_GT(black, 100);
    }
}

// The top edge's row of the ants.
std::vector<uint32_t> TopEdge(TAntsDoc& t, int phase, int row) {
    EXPECT_TRUE(t.DrawAnts(phase, 0, 0, false));
    std::vector<uint32_t> out;
    for (int x = 0; x < 256; ++x) out.push_back(t.Ant(x, row));
    return out;
}

TEST(ViewCommands, AntsMarchOnePixelPerPhaseAndFollowTheMoveOffset) {
    TAntsDoc t;
    ASSERT_TRUE(t.DrawAnts(0, 0, 0, false));
    // The top edge may fall on row 29 or 30, so the row is looked up at x = 90, the middle of the
    // edge, far from the vertical sides.
    int row = -1;
    for (int y = 25; y < 35 && row < 0; ++y)
        if (t.Ant(90, y) != 0) row = y;
    ASSERT_GE(row, 0);
    const std::vector<uint32_t> a = TopEdge(t, 0, row);
    const std::vector<uint32_t> b = TopEdge(t, 1, row);
    const std::vector<uint32_t> c = TopEdge(t, 4, row);
    // Dashes of four: phase 4 swaps the colours, phase 1 moves them by one pixel.
    int shift = 0;
    // Either marching direction is accepted. White and black dashes of four repeat every eight
    // pixels, so a shift of one cannot match both ways. The range 50 to 129 stays clear of the
    // corners at 40 and 140, also when x + s is read.
    for (int s : {-1, 1}) {
        bool same = true;
        for (int x = 50; x < 130; ++x) same = same && b[x] == a[x + s];
        if (same) shift = s;
    }
    EXPECT_NE(shift, 0);
    EXPECT_NE(a, b);
    for (int x = 50; x < 130; ++x) EXPECT_NE(c[x], a[x]) << x;

    // A selection being moved by (10, 7) is drawn there.
    ASSERT_TRUE(t.DrawAnts(0, 10, 7, false));
    // The old place on the top edge is now empty, and the same outline point is found 10 pixels to
    // the right and 7 down.
    EXPECT_EQ(t.Ant(90, row), 0u);
    EXPECT_NE(t.Ant(100, row + 7), 0u);
}

TEST(ViewCommands, AntsStayOutOfTheRulers) {
    TAntsDoc t;
    // This selection starts at the document's corner, so its left and top edges fall under the
    // rulers, which cover 35 columns and 20 rows.
    t.commands->SelectRect(0, 0, 200, 150, 200, 150, 0);
    t.Settings().rulerShown = true;
    ASSERT_TRUE(t.DrawAnts(0, 0, 0, false));
    for (int y = 0; y < 192; ++y) {
        for (int x = 0; x < 256; ++x) {
            if (x < 35 || y < 20) {
                ASSERT_EQ(t.Ant(x, y), 0u) << x << "," << y;
            }
        }
    }
    // What remains is about 130 pixels of the right edge and 165 of the bottom edge, so the count
    // shows that the ants were cut at the rulers and not dropped altogether.
    EXPECT_GT(t.CountAnts(), 200);
}

TEST(ViewCommands, AntsFollowARotatedAndMirroredView) {
    TAntsDoc t;
    // (90, 60) is the middle of the selected box. Turning and mirroring keep the centre, so the
    // box stays in the middle of the view, now 60 wide and 100 high.
    t.view->CenterOn(90, 60);
    SetRotation(*t.view, kPi / 2);
    ToggleFlipX(*t.view);
    ASSERT_TRUE(t.DrawAnts(3, 0, 0, false));
    // Every drawn pixel lies on the turned box's outline.
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    t.ToScreen(40, 30, x0, y0);
    t.ToScreen(140, 90, x1, y1);
    // The turn and the mirror can swap which corner is left or upper, so the two mapped corners
    // are sorted. Two are enough because a quarter turn keeps the sides level and upright.
    const double l = std::min(x0, x1), r = std::max(x0, x1);
    const double top = std::min(y0, y1), bottom = std::max(y0, y1);
    for (int y = 0; y < 192; ++y) {
        for (int x = 0; x < 256; ++x) {
            if (t.Ant(x, y) == 0) continue;
            const bool nearSide = std::fabs(x - l) <= 2 || std::fabs(x - r) <= 2 ||
                                  std::fabs(y - top) <= 2 || std::fabs(y - bottom) <= 2;
            ASSERT_TRUE(nearSide) << x << "," << y;
        }
    }
    EXPECT_GT(t.CountAnts(), 200);
}

}  // namespace view_commands_test
}  // namespace neet
