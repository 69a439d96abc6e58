// The view transform: angle, zoom-step and display-level tables, the mappings both ways at any
// angle, zoom and mirror, snapping, the visible rectangle, the scroll bars and refused input.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "canvas/view/view.h"
#include "canvas/view/view_param.h"
#include "engine/document/app_settings.h"
#include "engine/document/document.h"

namespace neet {
namespace view_param_test {

// Checks how a view's angle, zoom, mirror and scroll define the mapping between document and
// screen. Rules that need no view run on a CMangaViewParam made with a null pointer; whatever
// depends on view or document size runs in the fixture. There a test writes through
// view->GetParam() and reads the effect back from the view, with no refresh call in between for
// the mappings. The scroll bars are the exception: they get new values when UpdateScrollRange
// runs, and OnScrollBarsMoved carries them back into the scroll.
constexpr double kTwoPi = CMangaViewParam::kTwoPi;

// Stands in for a real scroll bar by storing what the view writes, without clamping a value to the
// range. SetValue alone raises sets, so a test can tell a skipped write from a write of the same
// number.
struct TFakeBar : CViewScrollBar {
    int minimum = 0, maximum = 0, page = 0, value = 0, sets = 0;
    int GetMaximum() const override { return maximum; }
    int GetValue() const override { return value; }
    void SetRange(int lo, int hi) override {
        minimum = lo;
        maximum = hi;
    }
    void SetPageStep(int s) override { page = s; }
    void SetValue(int v) override {
        value = v;
        ++sets;
    }
};

class ViewParamTest : public ::testing::Test {
protected:
    // At zoom 1 and scroll 0 the document centre (500, 350) lies on the view centre (400, 300), so
    // document x = 100 and y = 50 meet the view's top left corner. The numbers expected below rest
    // on these sizes.
    void SetUp() override {
        ASSERT_TRUE(doc.Reset(1000, 700));
        view.reset(new CMangaView(&doc));
        ASSERT_TRUE(view->SetSize(800, 600));
    }
    CMangaEngine doc;
    // Declared after doc, so it is destroyed before the document it points to.
    std::unique_ptr<CMangaView> view;
};

// An angle from 0 to one full turn is kept, both ends included, so kTwoPi does not fold to 0.
// Above that the remainder is taken, and a negative angle gets its remainder plus one turn: 2 *
// kTwoPi gives 0, while -3 * kTwoPi has remainder 0 and ends at kTwoPi.
TEST(ViewParam, AngleNormalisation) {
    const struct {
        double in, out;
    } cases[] = {{-kTwoPi, kTwoPi},    {kTwoPi, kTwoPi},      {2 * kTwoPi, 0.0},
                 {-0.5, kTwoPi - 0.5}, {kTwoPi + 0.5, 0.5},   {0.0, 0.0},
                 {3 * kTwoPi, 0.0},    {-3 * kTwoPi, kTwoPi}, {1.0, 1.0}};
    for (const auto& c : cases) {
        CMangaViewParam p(nullptr);
        ASSERT_TRUE(p.SetAngle(c.in));
        EXPECT_NEAR(p.GetAngle(), c.out, 1e-12) << c.in;
    }
    CMangaViewParam p(nullptr);
    p.SetAngle(1.0);
    // 1.0 plus a turn lies past the kept range, so it is reduced to 1.0 again.
    EXPECT_TRUE(p.RotateBy(kTwoPi));
    EXPECT_NEAR(p.GetAngle(), 1.0, 1e-12);
}

TEST(ViewParam, NonFiniteAndHugeInputAreRefusedOrHeld) {
    CMangaViewParam p(nullptr);
    // Known values other than the defaults go in first, so that a refused call can be seen to
    // leave the old state alone.
    p.SetAngle(1.0);
    p.SetScroll(3, 4);
    p.SetZoom(2.0);
    const double bad[] = {std::nan(""), std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity()};
    for (double b : bad) {
        EXPECT_FALSE(p.SetAngle(b));
        EXPECT_FALSE(p.SetScroll(b, 0));
        EXPECT_FALSE(p.ScrollBy(0, b));
        EXPECT_EQ(p.GetAngle(), 1.0);
        EXPECT_EQ(p.GetScrollX(), 3.0);
        EXPECT_EQ(p.GetScrollY(), 4.0);
    }
    EXPECT_FALSE(p.SetZoom(std::nan("")));
    EXPECT_EQ(p.GetZoom(), 2.0);
    // Infinity is refused as an angle or a scroll, but as a zoom it is just a large number held to
    // the upper limit of 64. NaN cannot be ordered against the limits and is refused.
    EXPECT_TRUE(p.SetZoom(std::numeric_limits<double>::infinity()));
    EXPECT_EQ(p.GetZoom(), 64.0);
    // Angles far past a 32-bit count of turns still land inside one turn.
    ASSERT_TRUE(p.SetAngle(1e15));
    EXPECT_GE(p.GetAngle(), 0.0);
    EXPECT_LE(p.GetAngle(), kTwoPi);
    ASSERT_TRUE(p.SetAngle(-1e300));
    EXPECT_GE(p.GetAngle(), 0.0);
    EXPECT_LE(p.GetAngle(), kTwoPi);
    // Huge scrolls are held, so SnapScroll's truncation stays defined.
    ASSERT_TRUE(p.SetScroll(1e300, -1e300));
    EXPECT_EQ(p.GetScrollX(), CMangaViewParam::kMaxScroll);
    EXPECT_EQ(p.GetScrollY(), -CMangaViewParam::kMaxScroll);
    // The zoom has to be below 1 here, because at zoom 1 SnapScroll leaves the scroll as it is and
    // the truncation would not be reached.
    p.SetZoom(0.5);
    p.SnapScroll();
    EXPECT_EQ(p.GetScrollX(), CMangaViewParam::kMaxScroll);
}

// A zoom splits into the scale of a stored level and a remainder to draw it with, where scale *
// remainder == zoom. The level taken is the smallest picture not smaller than the zoom asks for:
// 0.3 uses level 1 at 0.5 with remainder 0.6, and 0.5000001 still needs level 0. Zooms above 1
// stay on level 0. At 0.5^10 the chain has ended, and level -1 comes with scale and remainder both
// 1.
TEST(ViewParam, MipLevelTable) {
    const struct {
        double zoom;
        int level;
        double scale, remainder;
    } cases[] = {{0.75, 0, 1.0, 0.75},
                 {0.5, 1, 0.5, 1.0},
                 {0.5000001, 0, 1.0, 0.5000001},
                 {0.3, 1, 0.5, 0.6},
                 {0.25, 2, 0.25, 1.0},
                 {0.015625, 6, 0.015625, 1.0},
                 {3.0, 0, 1.0, 3.0},
                 {std::pow(0.5, 10), -1, 1.0, 1.0},
                 {std::pow(0.5, 10) * 1.01, 9, std::pow(0.5, 9), 0.505}};
    for (const auto& c : cases) {
        const TMipLevel m = MipLevelForZoom(c.zoom);
        EXPECT_EQ(m.level, c.level) << c.zoom;
        EXPECT_DOUBLE_EQ(m.scale, c.scale) << c.zoom;
        EXPECT_NEAR(m.remainder, c.remainder, 1e-12) << c.zoom;
    }
}

// A step goes to the next table entry in its direction, so 1.2 leads to 1.5 or 1.0, and at either
// end the zoom stays put. From 0.0001 a step in passes the lowest entry 0.015625 and lands on
// 0.02078125.
TEST(ViewParam, ZoomStepsAndClamp) {
    const struct {
        double from;
        bool in;
        double to;
    } cases[] = {{1.0, true, 1.5},
                 {1.2, true, 1.5},
                 {64.0, true, 64.0},
                 {0.0001, true, 0.02078125},
                 {1.0, false, 0.665},
                 {1.2, false, 1.0},
                 {0.015625, false, 0.015625},
                 {100.0, false, 64.0}};
    for (const auto& c : cases) {
        CMangaViewParam p(nullptr);
        // Written to the field directly because SetZoom would hold 0.0001 and 100.0 to the limits
        // before the step is tried.
        p.zoom = c.from;
        if (c.in)
            p.ZoomInStep();
        else
            p.ZoomOutStep();
        EXPECT_EQ(p.GetZoom(), c.to) << c.from << (c.in ? " in" : " out");
    }
    CMangaViewParam p(nullptr);
    p.SetZoom(100);
    EXPECT_EQ(p.GetZoom(), 64.0);
    p.SetZoom(0.001);
    EXPECT_EQ(p.GetZoom(), 0.015625);
    p.SetZoom(0.015625);
    EXPECT_EQ(p.GetZoom(), 0.015625);
}

TEST(ViewParam, SnapScroll) {
    CMangaViewParam p(nullptr);
    p.SetZoom(0.5);
    p.SetScroll(10.7, -3.9);
    p.SnapScroll();
    // Truncation goes towards zero on both sides, so -3.9 becomes -3 and not -4.
    EXPECT_EQ(p.GetScrollX(), 10.0);
    EXPECT_EQ(p.GetScrollY(), -3.0);
    p.SetZoom(1.0);
    p.SetScroll(10.7, -3.9);
    p.SnapScroll();
    EXPECT_EQ(p.GetScrollX(), 10.7);
    EXPECT_EQ(p.GetScrollY(), -3.9);
}

TEST_F(ViewParamTest, RoundTripAtAnyAngleZoomAndMirror) {
    const double angles[] = {0, 0.3, 1.5707963267948966, 2.5, 3.14159, 4.7, 6.2, kTwoPi};
    const double zooms[] = {0.015625, 0.3, 1.0, 3.0, 64.0};
    for (double a : angles)
        for (double z : zooms)
            for (bool flip : {false, true}) {
                CMangaViewParam& p = *view->GetParam();
                p.SetAngle(a);
                p.SetZoom(z);
                p.SetFlipX(flip);
                // A scroll off centre on both axes makes an error in the order of scroll, turn and
                // mirror show up. The points include some outside the document, which must map
                // back just as exactly.
                p.SetScroll(37.25, -81.5);
                for (double x : {-50.0, 0.0, 123.4, 999.0})
                    for (double y : {-7.0, 350.5, 700.0}) {
                        double sx = 0, sy = 0, dx = 0, dy = 0;
                        view->DocumentToScreen(x, y, sx, sy);
                        view->ScreenToDocument(sx, sy, dx, dy);
                        EXPECT_NEAR(dx, x, 1e-9) << a << " " << z << " " << flip;
                        EXPECT_NEAR(dy, y, 1e-9) << a << " " << z << " " << flip;
                    }
            }
}

TEST_F(ViewParamTest, ScrollZeroCentresTheDocumentAndMirrorFlipsAboutTheViewCentre) {
    double sx = 0, sy = 0;
    view->DocumentToScreen(500, 350, sx, sy);
    EXPECT_DOUBLE_EQ(sx, 400);
    EXPECT_DOUBLE_EQ(sy, 300);
    // Scroll is added in screen pixels: 400 + 10 and 300 + 20.
    view->GetParam()->SetScroll(10, 20);
    view->DocumentToScreen(500, 350, sx, sy);
    EXPECT_DOUBLE_EQ(sx, 410);
    EXPECT_DOUBLE_EQ(sy, 320);
    view->GetParam()->SetScroll(0, 0);
    view->DocumentToScreen(600, 350, sx, sy);
    EXPECT_DOUBLE_EQ(sx, 500);
    // The point lies 100 pixels right of the centre, at screen x 500. Mirrored it lies as far to
    // the left, at 300, and y does not change.
    view->GetParam()->SetFlipX(true);
    view->DocumentToScreen(600, 350, sx, sy);
    EXPECT_DOUBLE_EQ(sx, 300);
    EXPECT_DOUBLE_EQ(sy, 300);
}

TEST_F(ViewParamTest, CenterOnAndPlaceDocumentPoint) {
    CMangaViewParam& p = *view->GetParam();
    p.SetZoom(2.0);
    view->CenterOn(100, 200);
    double x = 0, y = 0;
    view->GetCenterInDocument(x, y);
    EXPECT_NEAR(x, 100, 1e-9);
    EXPECT_NEAR(y, 200, 1e-9);
    for (double a : {0.0, 0.7, 4.0})
        for (bool flip : {false, true}) {
            p.SetAngle(a);
            p.SetFlipX(flip);
            // Moves the scroll so that the document point falls on screen position (100, 500)
            // under the current angle, mirror and zoom 2.
            view->PlaceDocumentPoint(321.5, 45.25, 100, 500);
            double sx = 0, sy = 0;
            view->DocumentToScreen(321.5, 45.25, sx, sy);
            EXPECT_NEAR(sx, 100, 1e-9) << a << flip;
            EXPECT_NEAR(sy, 500, 1e-9) << a << flip;
        }
    // The last pass left the view turned and mirrored; centring still means scroll 0 on both axes.
    view->CenterDocument();
    EXPECT_EQ(p.GetScrollX(), 0.0);
    EXPECT_EQ(p.GetScrollY(), 0.0);
}

TEST_F(ViewParamTest, VisibleDocumentRect) {
    CMangaViewParam& p = *view->GetParam();
    // 800 x 600 view over a 1000 x 700 document at zoom 1: x from 100, y from 50.
    EXPECT_EQ(view->GetVisibleDocumentRect(), TRect(100, 50, 800, 600));
    const TRect plain = view->GetVisibleDocumentRect();
    // With scroll 0 the view centre is also the document centre, so mirroring swaps the left and
    // right halves of the same rectangle.
    p.SetFlipX(true);
    EXPECT_EQ(view->GetVisibleDocumentRect(), plain);
    p.SetFlipX(false);
    // At half size the view spans 1600 x 1200 document pixels from (-300, -250), more than the
    // document on each side.
    p.SetZoom(0.5);
    // Left of and above the document the rectangle starts at 0; width and height are held to
    // the document.
    EXPECT_EQ(view->GetVisibleDocumentRect(), TRect(0, 0, 1000, 700));
    p.SetZoom(1.0);
    // Half the turned view's extent is (400 + 300) * cos 45 = 494.97, so x starts at 500 - 494.97
    // = 5.03, cut to 5.
    p.SetAngle(kTwoPi / 8);
    // The 800 x 600 view turned by 45 degrees spans 989.95 pixels each way around (500, 350);
    // the part above the document is cut and the height held to the document's.
    EXPECT_EQ(view->GetVisibleDocumentRect(), TRect(5, 0, 989, 700));
}

TEST_F(ViewParamTest, SnapScreenAngle) {
    // (100, 4) is about 2.3 degrees off the horizontal and snaps to it with its length kept, hence
    // hypot(100, 4) for x1.
    double x0 = 0, y0 = 0, x1 = 100, y1 = 4;
    SnapAngle45(x0, y0, x1, y1);
    EXPECT_NEAR(x1, std::hypot(100, 4), 1e-9);
    EXPECT_NEAR(y1, 0, 1e-9);
    // 20 degrees is too far from both 0 and 45 to snap, so the end point must come back bit for
    // bit.
    x1 = 100 * std::cos(20 * kTwoPi / 360);
    y1 = 100 * std::sin(20 * kTwoPi / 360);
    const double keepX = x1, keepY = y1;
    SnapAngle45(x0, y0, x1, y1);
    EXPECT_EQ(x1, keepX);
    EXPECT_EQ(y1, keepY);
    // In the view, a line that looks horizontal on a turned view snaps on screen.
    view->GetParam()->SetAngle(0.5);
    double a = 100, b = 100, c = 0, d = 0;
    double sx = 0, sy = 0;
    view->DocumentToScreen(100, 100, sx, sy);
    // The end point is built on screen, 200 right and 5 down of the start, which is about 1.4
    // degrees off the horizontal there though the document line is steeply turned.
    view->ScreenToDocument(sx + 200, sy + 5, c, d);
    view->SnapScreenAngle(a, b, c, d);
    double ex = 0, ey = 0;
    view->DocumentToScreen(c, d, ex, ey);
    EXPECT_NEAR(ey, sy, 1e-9);
    int ix = 0, iy = 0;
    ix = int(c) + 1;
    iy = int(d);
    const int keptX = ix;
    view->SnapScreenAngleInt(true, 100, 100, ix, iy);
    EXPECT_EQ(ix, keptX);
}

TEST_F(ViewParamTest, ScrollBarsRoundTripTheScroll) {
    TFakeBar h, v;
    view->SetScrollBars(&h, &v);
    CMangaViewParam& p = *view->GetParam();
    for (double a : {0.0, 0.9, 3.5})
        for (bool flip : {false, true}) {
            p.SetAngle(a);
            p.SetFlipX(flip);
            p.SetZoom(1.5);
            p.SetScroll(-120, 75);
            view->UpdateScrollRange();
            EXPECT_EQ(h.page, 800);
            EXPECT_EQ(v.page, 600);
            EXPECT_GT(h.maximum, 1600);
            // SetScroll does not touch the bars, so they still hold the old position and the
            // scroll read back next can come from nowhere else.
            p.SetScroll(0, 0);
            view->OnScrollBarsMoved();
            // Whole bar values, and an odd maximum mirrored, cost up to two pixels per axis.
            EXPECT_NEAR(p.GetScrollX(), -120, 2.9) << a << flip;
            EXPECT_NEAR(p.GetScrollY(), 75, 2.9) << a << flip;
        }
    // The middle of each bar is the centred document.
    p.SetAngle(0);
    p.SetFlipX(false);
    p.SetScroll(0, 0);
    view->UpdateScrollRange();
    EXPECT_EQ(h.value, h.maximum / 2);
    EXPECT_EQ(v.value, v.maximum / 2);
    // Values are written only when they change.
    const int sets = h.sets;
    view->SyncScrollBars();
    EXPECT_EQ(h.sets, sets);
    // Without both bars nothing happens.
    view->SetScrollBars(&h, nullptr);
    // The remaining bar still stands at its middle, which would pull the scroll back to about 0 if
    // it were read.
    p.SetScroll(5, 5);
    view->OnScrollBarsMoved();
    EXPECT_EQ(p.GetScrollX(), 5.0);
}

TEST_F(ViewParamTest, ZoomTableComesFromTheViewsSettings) {
    // A view without settings steps through the default table.
    EXPECT_EQ(view->GetParam()->ZoomSteps().size(), 25u);
    EXPECT_EQ(view->GetParam()->ZoomSteps().front(), 0.015625);
    EXPECT_EQ(view->GetParam()->ZoomSteps().back(), 64.0);
    CMangaSettings settings;
    settings.zoomSteps = {0.5, 1.0, 2.0};
    // The view keeps a pointer and the table is looked up on each call, so later edits to settings
    // show without another assignment.
    view->settings = &settings;
    EXPECT_EQ(view->GetParam()->ZoomSteps(), settings.zoomSteps);
    // An emptied table falls back to the default one.
    settings.zoomSteps.clear();
    EXPECT_EQ(view->GetParam()->ZoomSteps().size(), 25u);
    // settings is a local and dies before the fixture's view, so the pointer is taken back first.
    view->settings = nullptr;
}

}  // namespace view_param_test
}  // namespace neet
