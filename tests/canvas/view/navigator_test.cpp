// The navigator: the picture's size and place in the panel, panel points mapped to document
// points, scroll and zoom drags steering the canvas, the view frame straight and turned, and
// panels and documents of no size doing no harm.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "base/system/parallel.h"
#include "base/system/ui_scale.h"
#include "canvas/view/navigator.h"
#include "canvas/view/view.h"
#include "image/plain/image_ops.h"
#include "image/qt/screen_image.h"
#include "image/raster/line.h"
#include "tests/canvas/controller/controller_fixture.h"

namespace neet {
namespace navigator_test {

using controller_test::HeldKeys;
using controller_test::QueryKey;

constexpr double kPi = 3.14159265358979323846;
// The three colour channels all differ, so a picture with swapped channels would fail the
// comparisons. Its red is just 0x20, which also keeps isRed in the rotated test from taking the
// paper for the frame.
constexpr uint32_t kPaper = 0xFF2040C0u;

// A document of w x h in one colour, its view and canvas controller, and a navigator.
struct TNaviDoc {
    // Members are destroyed in reverse order of declaration, so the controller goes before the
    // undo, view and document it was built from, and the core goes last. Keep this order when
    // adding members.
    CMangaManager core;
    std::unique_ptr<CMangaEngine> doc;
    std::unique_ptr<CMangaView> view;
    std::unique_ptr<CMangaUndo> undo;
    std::unique_ptr<CMangaCanvasController> ctl;
    CMangaNavigator navi;

    // Checks in here are EXPECT and not ASSERT, because ASSERT returns from the function and
    // cannot be used in a constructor. A failed set-up is therefore reported, but the test body
    // still runs.
    TNaviDoc(int w, int h, int viewW = 300, int viewH = 200) {
        // Threading, scale, theme and held keys live outside the fixture, so each is set to a
        // known state here. The destructor turns threading back on whatever it was before.
        SetMultiThreaded(false);
        SetUIScale(1.0);
        SetDarkTheme(true);
        HeldKeys().clear();
        doc = core.NewEngine();
        EXPECT_TRUE(doc->Initialize(w, h, kLayer32bpp));
        doc->checkerBG = false;
        CMangaLayer* layer = doc->GetLayer(0);
        layer->GetImage32().FillRect(0, 0, w, h, kPaper);
        // The fill writes straight into the layer's image, so the cache is brought up to date over
        // the same rectangle before a test draws anything.
        layer->UpdateCache(0, 0, w, h, false);
        view = std::make_unique<CMangaView>(doc.get());
        EXPECT_TRUE(view->SetSize(viewW, viewH));
        undo = std::make_unique<CMangaUndo>(doc.get());
        ctl = std::make_unique<CMangaCanvasController>(view.get(), undo.get(), core);
        // The controller asks QueryKey for the keyboard, so a test can hold down a key by putting
        // its code into HeldKeys().
        ctl->SetKeyQuery(&QueryKey);
    }
    ~TNaviDoc() {
        ctl.reset();
        HeldKeys().clear();
        SetMultiThreaded(true);
    }
    CMangaViewParam& Param() { return *view->GetParam(); }
    // Sets the alpha bits so that comparisons look at colour alone. There is no range check: the
    // point must lie inside the panel image made by the last UpdateImage.
    uint32_t Panel(int x, int y) { return *navi.GetPanelImage().PixelPtr(x, y) | 0xFF000000u; }
    void Centre(double& x, double& y) { view->GetCenterInDocument(x, y); }
};

TEST(Navigator, PictureFitsThePanelAtItsCentre) {
    TNaviDoc t(3000, 1000);
    t.navi.UpdateImage(t.view.get(), 200, 200, 1, false);
    ASSERT_NE(t.doc->naviImage, nullptr);
    // The width limits the fit: 200 / 3000 turns 1000 rows into 66.67, cut to 66. The reduced
    // picture is the document at 0.125, 375 x 125; one more halving would be narrower than the 200
    // columns needed.
    EXPECT_EQ(t.doc->naviImage->width, 200);
    EXPECT_EQ(t.doc->naviImage->height, 66);
    EXPECT_EQ(t.doc->reducedImage->width, 375);
    EXPECT_EQ(t.doc->reducedImage->height, 125);
    EXPECT_EQ(t.doc->reducedScale, 0.125);
    // Starting from -1 tells a written 0 from an offset that was never set. The expected 67 is
    // half of the 200 - 66 rows left over.
    int ox = -1, oy = -1;
    t.navi.PictureOffset(t.view.get(), ox, oy);
    EXPECT_EQ(ox, 0);
    EXPECT_EQ(oy, 67);

    // Zoomed out so that the frame lies outside the picture's rows 67 and 132.
    t.Param().SetZoom(0.015625);
    // At zoom 1/64 the 300 x 200 view spans 19200 x 12800 document pixels, about 1280 x 844 on the
    // panel, so no frame line can colour the pixels checked below.
    t.navi.Paint(nullptr, t.view.get());
    // Rows 66 and 133 are the first ones outside the picture, which takes up rows 67 to 67 + 66 -
    // 1 = 132.
    EXPECT_EQ(t.Panel(100, 66), 0xFF4A4747u);
    EXPECT_EQ(t.Panel(100, 133), 0xFF4A4747u);
    EXPECT_EQ(t.Panel(5, 67), kPaper);
    EXPECT_EQ(t.Panel(195, 132), kPaper);
}

TEST(Navigator, MapsPanelPointsToDocumentPoints) {
    TNaviDoc t(3000, 1000);
    t.navi.UpdateImage(t.view.get(), 200, 200, 1, false);
    double x = 0, y = 0;
    // Each axis has its own scale: (100 - 0) * 3000 / 200 = 1500 and (100 - 67) * 1000 / 66 = 500.
    // Using the width's scale for the rows too would give 495.
    t.navi.ToDocument(t.view.get(), 100, 100, x, y);
    EXPECT_NEAR(x, 1500, 1e-9);
    EXPECT_NEAR(y, 500, 1e-9);
    t.navi.ToDocument(t.view.get(), 0, 67, x, y);
    EXPECT_NEAR(x, 0, 1e-9);
    EXPECT_NEAR(y, 0, 1e-9);
    // Column 200 and row 133 are one past the picture's last pixel, so they map to the document's
    // far edges and not to its last pixel.
    t.navi.ToDocument(t.view.get(), 200, 133, x, y);
    EXPECT_NEAR(x, 3000, 1e-9);
    EXPECT_NEAR(y, 1000, 1e-9);
    // x and y still hold 3000 and 1000 from the call before, so the zeros must have been written
    // by this one.
    t.navi.ToDocument(nullptr, 100, 100, x, y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
}

TEST(Navigator, LeftClickScrollsThePointToTheViewCentre) {
    // With 12 rows reserved at the top, the panel is made 12 rows taller and the pointer moves
    // down by the same amount, so both rounds must reach the same document points.
    for (int top : {0, 12}) {
        SCOPED_TRACE(top);
        TNaviDoc t(3000, 1000);
        t.navi.top = top;
        t.navi.UpdateImage(t.view.get(), 200, 200 + top, 1, false);
        t.navi.OnPress(t.ctl.get(), 100, 100 + top, kNaviButtonLeft);
        EXPECT_TRUE(t.navi.IsPressed());
        double cx = 0, cy = 0;
        t.Centre(cx, cy);
        EXPECT_NEAR(cx, 1500, 1e-9);
        EXPECT_NEAR(cy, 500, 1e-9);
        // Dragging keeps scrolling; positions are truncated document pixels.
        t.navi.OnMove(t.ctl.get(), 10, 70 + top, kNaviButtonLeft);
        t.Centre(cx, cy);
        EXPECT_NEAR(cx, 150, 1e-9);
        EXPECT_NEAR(cy, 45, 1e-9);  // 3 / 0.066 = 45.45
        t.navi.OnRelease(t.ctl.get());
        EXPECT_FALSE(t.navi.IsPressed());
        // Moves after the release do nothing.
        t.navi.OnMove(t.ctl.get(), 150, 100 + top, kNaviButtonLeft);
        t.Centre(cx, cy);
        // Column 150 would have centred the canvas on 2250. The pointer position is still
        // recorded, as the next check shows, although the drag has ended.
        EXPECT_NEAR(cx, 150, 1e-9);
        EXPECT_EQ(t.navi.pointerX, 150);
    }
}

// The left drag centres the canvas on the document point under the pointer to within half a
// pixel: 1000 rows over a 67-row picture put most rows between two document pixels.
TEST(Navigator, LeftDragCentresWithinHalfAPixelOfThePointer) {
    TNaviDoc t(3000, 1000);
    t.navi.UpdateImage(t.view.get(), 200, 200, 1, false);
    const CImage32& navi = *t.doc->naviImage;
    int ox = 0, oy = 0;
    t.navi.PictureOffset(t.view.get(), ox, oy);
    ASSERT_EQ(navi.width, 200);
    t.navi.OnPress(t.ctl.get(), 0, oy, kNaviButtonLeft);
    for (int y = oy; y < oy + navi.height; ++y) {
        // 7 and 200 have no common factor, so the 66 rows meet 66 different columns without a
        // second loop.
        const int x = (y * 7) % 200;
        t.navi.OnMove(t.ctl.get(), x, y, kNaviButtonLeft);
        double cx = 0, cy = 0;
        t.Centre(cx, cy);
        EXPECT_NEAR(cx, (x - ox) * 3000.0 / navi.width, 0.5) << x;
        // Cutting off the fraction would not pass: the fourth row below the picture's top stands
        // for 4 * 1000 / 66 = 60.61, and 60 is more than half a pixel away.
        EXPECT_NEAR(cy, (y - oy) * 1000.0 / navi.height, 0.5) << y;
    }
    t.navi.OnRelease(t.ctl.get());
}

TEST(Navigator, ZoomDragScalesByATenthPerTenPixels) {
    struct TCase {
        const char* name;
        int kind;
        bool ctrlSpace;
        int zoomDir;
        int dx, dy;
        // The expected zoom change is 1 + d / 100, with d the pixels moved along the axis that
        // zoomDir picks: dy for 0, dx for 1. Several cases also move along the other axis, which
        // must not count.
        double factor;
    };
    const TCase cases[] = {
        {"right button down", kNaviButtonRight, false, 0, 0, 10, 1.1},
        {"right button up", kNaviButtonRight, false, 0, 0, -10, 0.9},
        {"middle button down", kNaviButtonMiddle, false, 0, 3, 10, 1.1},
        {"left with ctrl and space", kNaviButtonLeft, true, 0, 0, -10, 0.9},
        {"sideways ignored", kNaviButtonRight, false, 0, 40, 0, 1.0},
        {"zoom direction right", kNaviButtonRight, false, 1, 10, 0, 1.1},
        {"zoom direction left", kNaviButtonRight, false, 1, -10, 25, 0.9},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TNaviDoc t(3000, 1000);
        t.core.GetSettings()->zoomDir = c.zoomDir;
        t.navi.UpdateImage(t.view.get(), 200, 200, 1, false);
        t.Param().SetZoom(0.5);
        // The fractional centre makes the rounding visible: 700.7 has to become 700 below, where
        // rounding to nearest would give 701.
        t.view->CenterOn(700.7, 300.2);
        // The keys are held before the press, and they turn the left button's drag, which
        // otherwise scrolls, into a zoom.
        if (c.ctrlSpace) {
            HeldKeys().insert(17);
            HeldKeys().insert(32);
        }
        t.navi.OnPress(t.ctl.get(), 60, 90, c.kind);
        EXPECT_EQ(t.Param().GetZoom(), 0.5);  // the press itself moves nothing
        t.navi.OnMove(t.ctl.get(), 60 + c.dx, 90 + c.dy, c.kind);
        EXPECT_NEAR(t.Param().GetZoom(), 0.5 * c.factor, 1e-12);
        // About the point at the view centre at the press, truncated.
        double cx = 0, cy = 0;
        t.Centre(cx, cy);
        EXPECT_NEAR(cx, 700, 1e-9);
        EXPECT_NEAR(cy, 300, 1e-9);
        // Each step measures from the last one.
        t.navi.OnMove(t.ctl.get(), 60 + c.dx, 90 + c.dy, c.kind);
        // The pointer has not moved since the last step, so the zoom stays. Measuring from the
        // press would apply the factor again, 0.5 * 1.1 * 1.1 = 0.605 in the first case.
        EXPECT_NEAR(t.Param().GetZoom(), 0.5 * c.factor, 1e-12);
        t.navi.OnRelease(t.ctl.get());
    }
}

TEST(Navigator, StraightViewShowsTwoRedOutlinesAndAFaintInnerOne) {
    TNaviDoc t(3000, 1000, 300, 200);
    t.navi.UpdateImage(t.view.get(), 200, 200, 1, false);
    t.Param().SetZoom(1.0);
    t.view->CenterOn(1500, 500);
    t.navi.Paint(nullptr, t.view.get());
    // The view shows document x 1350..1650, y 400..600: panel x 90, y 67 + 26, 20 x 13.
    const int x = int(1350 * (200.0 / 3000)), y = int(400 * 0.066) + 67;
    const int w = int(300 * (200.0 / 3000)), h = int(200 * 0.066);
    ASSERT_EQ(x, 90);
    ASSERT_EQ(y, 93);
    const int my = y + h / 2;
    // The two outlines lie one inside the other, each a pixel wide: columns 90 and 91 on the left,
    // 109 and 108 on the right.
    EXPECT_EQ(t.Panel(x, my), 0xFFFF0000u);
    EXPECT_EQ(t.Panel(x + 1, my), 0xFFFF0000u);
    EXPECT_EQ(t.Panel(x + w - 1, my), 0xFFFF0000u);
    EXPECT_EQ(t.Panel(x + w - 2, my), 0xFFFF0000u);
    EXPECT_EQ(t.Panel(x + w / 2, y), 0xFFFF0000u);
    EXPECT_EQ(t.Panel(x + w / 2, y + h - 1), 0xFFFF0000u);
    // White at 96 over the picture, then the picture itself.
    const uint32_t inner = t.Panel(x + 2, my);
    const auto channel = [](uint32_t c, int s) { return int((c >> s) & 255); };
    for (int s : {0, 8, 16}) {
        // Each channel moves towards white by 96 / 255 of what it lacks. For red that is 32 + 223
        // * 96 / 255 = 32 + 83 = 115. The tolerance of 2 leaves room for the blend's rounding.
        const int expect = channel(kPaper, s) + (255 - channel(kPaper, s)) * 96 / 255;
        EXPECT_NEAR(channel(inner, s), expect, 2) << s;
    }
    EXPECT_EQ(t.Panel(x + 3, my), kPaper);
    EXPECT_EQ(t.Panel(x - 1, my), kPaper);
}

TEST(Navigator, RotatedViewShowsATurnedFrame) {
    TNaviDoc t(3000, 1000, 600, 300);
    t.navi.UpdateImage(t.view.get(), 200, 200, 1, false);
    t.Param().SetZoom(1.0);
    t.Param().SetAngle(kPi / 6);
    t.view->CenterOn(1500, 500);
    t.navi.Paint(nullptr, t.view.get());
    const double sx = 200.0 / 3000, sy = 0.066;
    const double c = std::cos(kPi / 6), s = std::sin(kPi / 6);
    // Corners relative to the view centre, listed in order round the frame so that corner i and
    // corner (i + 1) % 4 share an edge.
    const double corners[4][2] = {{-300, -150}, {300, -150}, {300, 150}, {-300, 150}};
    double px[4], py[4];
    for (int i = 0; i < 4; ++i) {
        // The corner is turned in document pixels before it is scaled, because the two axes have
        // slightly different scales. The first one, (-300, -150), turns to (-184.8, -279.9) and
        // lands near panel point (87.7, 81.5).
        px[i] = (c * corners[i][0] - s * corners[i][1] + 1500) * sx;
        py[i] = (c * corners[i][1] + s * corners[i][0] + 500) * sy + 67;
    }
    // Loose limits let slightly blended edge pixels count as red. The paper, with red 0x20, and
    // the faint inner line, with red near 115, stay below the limit of 200.
    const auto isRed = [&](int x, int y) {
        const uint32_t p = t.Panel(x, y);
        return ((p >> 16) & 255) > 200 && ((p >> 8) & 255) < 120;
    };
    // Along every edge the red line passes within a pixel of its exact course.
    for (int i = 0; i < 4; ++i) {
        const int j = (i + 1) % 4;
        for (double f : {0.25, 0.5, 0.75}) {
            const double ex = px[i] + (px[j] - px[i]) * f, ey = py[i] + (py[j] - py[i]) * f;
            bool found = false;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) found = found || isRed(int(ex) + dx, int(ey) + dy);
            EXPECT_TRUE(found) << "edge " << i << " at " << f;
        }
    }
    // Where a straight frame would have its corners there is nothing red.
    const int left = int(1200 * sx), top = int(350 * sy) + 67;
    // An unturned 600 x 300 view would have its upper corners at document points (1200, 350) and
    // (1800, 350). The last check, at the view centre, shows that the frame is not filled.
    EXPECT_FALSE(isRed(left, top));
    EXPECT_FALSE(isRed(int(1800 * sx), top));
    EXPECT_FALSE(isRed(int(1500 * sx), int(500 * sy) + 67));
}

TEST(Navigator, ThickLineOnePixelRowCase) {
    CImage32 image;
    ASSERT_TRUE(image.Resize(16, 4));
    Fill(image, 0);
    ASSERT_TRUE(DrawLineClippedAA32(image, 0.5, 0.5, 10.5, 0.5, 0xFFFF0000u));
    for (int x = 0; x < 16; ++x) {
        // The thin line covers columns 0 to 10, both ends included, and leaves row 1 alone. The
        // thick line below, with the same end points, must add exactly one row beneath it.
        EXPECT_EQ(*image.PixelPtr(x, 0), x <= 10 ? 0xFFFF0000u : 0u) << x;
        EXPECT_EQ(*image.PixelPtr(x, 1), 0u) << x;
    }
    Fill(image, 0);
    ASSERT_TRUE(DrawLineAAThick(image, 0.5, 0.5, 10.5, 0.5, 0xFFFF0000u));
    for (int x = 0; x <= 10; ++x) {
        EXPECT_EQ(*image.PixelPtr(x, 0), 0xFFFF0000u);
        EXPECT_EQ(*image.PixelPtr(x, 1), 0xFFFF0000u);
        EXPECT_EQ(*image.PixelPtr(x, 2), 0u);
    }
    // A steep line doubles to the right.
    Fill(image, 0);
    ASSERT_TRUE(DrawLineAAThick(image, 3.0, 0.0, 3.0, 3.0, 0xFFFF0000u));
    for (int y = 0; y < 4; ++y) {
        EXPECT_EQ(*image.PixelPtr(3, y), 0xFFFF0000u);
        EXPECT_EQ(*image.PixelPtr(4, y), 0xFFFF0000u);
        EXPECT_EQ(*image.PixelPtr(5, y), 0u);
    }
    Fill(image, 0);
    // A line wholly outside the 16 x 4 image and one with a NaN coordinate are both refused. The
    // image was cleared just before, so the loop at the end proves that neither wrote a pixel.
    EXPECT_FALSE(DrawLineAAThick(image, 20, 10, 40, 12, 0xFFFF0000u));
    EXPECT_FALSE(DrawLineAAThick(image, NAN, 0, 4, 2, 0xFFFF0000u));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 16; ++x) EXPECT_EQ(*image.PixelPtr(x, y), 0u);
}

TEST(Navigator, RedrawsThePictureOnlyWhenSomethingChanged) {
    TNaviDoc t(400, 300);
    t.navi.UpdateImage(t.view.get(), 120, 120, 5, false);
    CImage32& reduced = *t.doc->reducedImage;
    EXPECT_EQ(*reduced.PixelPtr(3, 3), kPaper);
    // Spoils one pixel, updates, and returns true if the spoiled pixel survived, which means
    // nothing was redrawn. The image is looked up through the document each time, since an update
    // may replace it.
    const auto marked = [&](uint64_t count, bool force) {
        *t.doc->reducedImage->PixelPtr(3, 3) = 0xFF00FF00u;
        t.navi.UpdateImage(t.view.get(), 120, 120, count, force);
        return *t.doc->reducedImage->PixelPtr(3, 3) == 0xFF00FF00u;
    };
    EXPECT_TRUE(marked(5, false));
    EXPECT_FALSE(marked(5, true));
    EXPECT_FALSE(marked(6, false));
    // Another view of the same document.
    CMangaView other(t.doc.get());
    ASSERT_TRUE(other.SetSize(50, 50));
    *t.doc->reducedImage->PixelPtr(3, 3) = 0xFF00FF00u;
    // Count, panel size and force flag match the last update, so the different view alone must
    // cause this redraw.
    t.navi.UpdateImage(&other, 120, 120, 6, false);
    EXPECT_EQ(*t.doc->reducedImage->PixelPtr(3, 3), kPaper);
    // A new panel size gives new images, drawn at once.
    t.navi.UpdateImage(&other, 90, 90, 6, false);
    EXPECT_EQ(t.doc->naviImage->width, 90);
    EXPECT_EQ(*t.doc->reducedImage->PixelPtr(3, 3), kPaper);
    EXPECT_EQ(*t.doc->naviImage->PixelPtr(45, 30), kPaper);
}

TEST(Navigator, EmptyPanelsAndMissingCanvasesAreHarmless) {
    // One document serves all nine panel sizes, so a NaN that got into the scroll position in one
    // round would still be there in the later ones.
    TNaviDoc t(1, 1);
    for (int w : {0, -5, 1}) {
        for (int h : {0, -3, 1}) {
            SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
            t.navi.UpdateImage(t.view.get(), w, h, 1, true);
            t.navi.Paint(nullptr, t.view.get());
            double x = 0, y = 0;
            t.navi.ToDocument(t.view.get(), 0, 0, x, y);
            // A panel with no columns or rows gives a picture with no size to scale by; the
            // mapping must still not yield an infinity or NaN.
            EXPECT_TRUE(std::isfinite(x) && std::isfinite(y));
            t.navi.OnPress(t.ctl.get(), 0, 0, kNaviButtonLeft);
            // The button differs from the one pressed, so a drag whose button changes midway is
            // covered too.
            t.navi.OnMove(t.ctl.get(), 5, 5, kNaviButtonRight);
            t.navi.OnRelease(t.ctl.get());
            EXPECT_TRUE(std::isfinite(t.Param().GetScrollX()));
        }
    }
    // A top below the panel leaves no rows.
    t.navi.top = 50;
    t.navi.UpdateImage(t.view.get(), 40, 20, 2, false);
    t.navi.Paint(nullptr, t.view.get());

    // Without a canvas only the grey panel shows, and the pointer does nothing.
    CMangaNavigator bare;
    bare.UpdateImage(nullptr, 30, 20, 0, true);
    EXPECT_EQ(bare.GetPanelImage().width, 30);
    bare.Paint(nullptr, nullptr);
    // The last pixel of the 30 x 20 panel shows that the grey reaches the far corner.
    EXPECT_EQ(*bare.GetPanelImage().PixelPtr(29, 19) | 0xFF000000u, 0xFF4A4747u);
    bare.OnPress(nullptr, 3, 3, kNaviButtonLeft);
    bare.OnMove(nullptr, 4, 4, kNaviButtonLeft);
    EXPECT_EQ(bare.pointerX, 4);
    bare.OnRelease(nullptr);
    bare.OnWheel(nullptr, -120, false);
}

TEST(Navigator, WheelStepsTheZoomFollowingTheReversal) {
    TNaviDoc t(300, 200);
    // A negative delta zooms in. The same delta with the reversal flag then returns exactly to
    // 1.0, and a delta of 0 must not count as a step either way.
    t.navi.OnWheel(t.view.get(), -120, false);
    EXPECT_EQ(t.Param().GetZoom(), 1.5);
    t.navi.OnWheel(t.view.get(), -120, true);
    EXPECT_EQ(t.Param().GetZoom(), 1.0);
    t.navi.OnWheel(t.view.get(), 120, false);
    EXPECT_EQ(t.Param().GetZoom(), 0.665);
    t.navi.OnWheel(t.view.get(), 0, false);
    EXPECT_EQ(t.Param().GetZoom(), 0.665);
}

}  // namespace navigator_test
}  // namespace neet
