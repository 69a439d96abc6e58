// The overlay painter's primitives: two-tone lines and their companion side, thick runs,
// polylines, square and round handles, turned lines and the clip rectangle, the draw area,
// canvas buttons and their hit test, material images, labels, and absurd input.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "base/numeric/math_util.h"
#include "image/plain/image_ops.h"
#include "image/qt/text_renderer.h"
#include "overlay_fixture.h"
#include "overlay_reference.h"

namespace neet {
namespace overlay_painter_test {

using overlay_test::CountVisible;
using overlay_test::Scene;

constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;

uint32_t At(const CImage32& image, int x, int y) {
    return GetPixel(image, x, y);
}

CImage32 Clear(int w, int h) {
    CImage32 image(w, h);
    Fill(image, 0);
    return image;
}

TEST(OverlayLines, CompanionBelowWideLinesAndRightOfSteepOnes) {
    const struct {
        double x0, y0, x1, y1;
        int cx, cy;  // a pixel of the line; its companion lies one step away
        int dx, dy;
    } cases[] = {
        {2, 5, 17, 5, 9, 5, 0, 1},   // horizontal: below
        {4, 2, 4, 17, 4, 9, 1, 0},   // vertical: right
        {2, 2, 12, 12, 7, 7, 1, 0},  // exactly diagonal: right
        {2, 3, 17, 9, 2, 3, 0, 1},   // wider than tall: below
        {3, 2, 9, 17, 3, 2, 1, 0},   // taller than wide: right
    };
    for (const auto& c : cases) {
        CImage32 image = Clear(20, 20);
        EXPECT_TRUE(DrawTwoToneLine(image, c.x0, c.y0, c.x1, c.y1, kRed, kWhite, 255));
        EXPECT_EQ(At(image, c.cx, c.cy), kRed) << c.x0 << "," << c.y0;
        EXPECT_EQ(At(image, c.cx + c.dx, c.cy + c.dy), kWhite) << c.x0 << "," << c.y0;
    }
}

TEST(OverlayLines, AreaKeepsTheSamePixelsPieceByPiece) {
    // The same line drawn in two halves of the image equals the line drawn at once.
    CImage32 whole = Clear(64, 48), pieces = Clear(64, 48);
    DrawTwoToneLineInArea(whole, TRect(), 3.3, 40.7, 61.2, 2.9, kRed, kWhite, 200);
    DrawTwoToneLineInArea(pieces, TRect(0, 0, 29, 48), 3.3, 40.7, 61.2, 2.9, kRed, kWhite, 200);
    DrawTwoToneLineInArea(pieces, TRect(29, 0, 35, 48), 3.3, 40.7, 61.2, 2.9, kRed, kWhite, 200);
    EXPECT_TRUE(Equals(whole, pieces));
    // Nothing outside the area.
    CImage32 part = Clear(64, 48);
    DrawLineInArea(part, TRect(10, 10, 5, 5), 0, 12, 63, 12, kRed, 255);
    EXPECT_EQ(CountVisible(part), 5);
    EXPECT_EQ(At(part, 10, 12), kRed);
    EXPECT_EQ(At(part, 14, 12), kRed);
}

TEST(OverlayLines, RefusesWhatCannotBeDrawn) {
    CImage32 image = Clear(16, 16);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(DrawTwoToneLine(image, nan, 1, 5, 5, kRed, kWhite, 255));
    EXPECT_FALSE(DrawTwoToneLine(image, 1, 1, inf, 5, kRed, kWhite, 255));
    EXPECT_FALSE(DrawTwoToneLine(image, 1, 1, 5, 5, kRed, kWhite, 0));
    EXPECT_FALSE(DrawTwoToneLine(image, 100, 100, 200, 300, kRed, kWhite, 255));
    EXPECT_EQ(CountVisible(image), 0);
    // Ends far beyond the image still draw the part inside.
    EXPECT_TRUE(DrawTwoToneLine(image, -1e12, 8, 1e12, 8, kRed, kWhite, 255));
    EXPECT_EQ(CountVisible(image), 32);
}

TEST(OverlayLines, ThickRunsCentredOrNot) {
    CImage32 image = Clear(20, 20);
    EXPECT_TRUE(HLineThick(image, 9, 3, 10, 4, true, kRed, 255));
    // Centred: rows 10 - 2 .. 10 + 1, columns 3 .. 9 inclusive.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            EXPECT_EQ(At(image, x, y), (y >= 8 && y <= 11 && x >= 3 && x <= 9) ? kRed : 0u)
                << x << "," << y;
    Fill(image, 0);
    EXPECT_TRUE(VLineThick(image, 5, 2, 4, 3, false, kRed, 255));
    EXPECT_EQ(CountVisible(image), 9);
    EXPECT_EQ(At(image, 7, 4), kRed);
    EXPECT_EQ(At(image, 8, 4), 0u);
    // Runs wholly outside, no runs, or a huge count paint nothing beyond the image.
    EXPECT_FALSE(HLineThick(image, 0, 19, 25, 2, false, kRed, 255));
    EXPECT_FALSE(HLineThick(image, 0, 19, 5, 0, false, kRed, 255));
    Fill(image, 0);
    EXPECT_TRUE(HLineThick(image, -1000000000, 1000000000, 0, 2000000000, true, kRed, 255));
    EXPECT_EQ(CountVisible(image), 400);
}

class PainterTest : public ::testing::Test {
protected:
    PainterTest() : scene(100, 80, 100, 80), overlay(100, 80) { Fill(overlay, 0); }
    CMangaViewPainter& P() { return scene.Painter(); }
    Scene scene;
    CImage32 overlay;
};

TEST_F(PainterTest, DocumentPointsLandAtTheirScreenPositions) {
    // Zoom 1, centred, same size: document and screen pixels coincide.
    double x = 0, y = 0;
    scene.view->DocumentToScreen(10, 20, x, y);
    ASSERT_DOUBLE_EQ(x, 10);
    ASSERT_DOUBLE_EQ(y, 20);
    P().DrawDocumentLine(overlay, TPoint2(10, 20), TPoint2(40, 20), kRed, 255);
    EXPECT_EQ(At(overlay, 10, 20), kRed);
    EXPECT_EQ(At(overlay, 40, 20), kRed);
    EXPECT_EQ(At(overlay, 25, 21), kWhite);
    EXPECT_EQ(CountVisible(overlay), 62);
}

TEST_F(PainterTest, DimLineIsHalfOpaqueBlack) {
    P().DrawDocumentLineDim(overlay, TPoint2(10, 20), TPoint2(10, 60));
    EXPECT_EQ(At(overlay, 10, 30) >> 24, 128u);
    EXPECT_EQ(At(overlay, 10, 30) & 0xFFFFFFu, 0u);
    EXPECT_EQ(At(overlay, 11, 30), 0x80FFFFFFu);
}

TEST_F(PainterTest, RectangleEdgesRunAround) {
    P().DrawDocumentRect(overlay, TRect(10, 10, 20, 30), kRed);
    // Top and bottom edges with white rows below, left and right with white columns right.
    EXPECT_EQ(At(overlay, 20, 10) & 0xFFFFFFu, 0xFF0000u);
    EXPECT_EQ(At(overlay, 20, 40) & 0xFFFFFFu, 0xFF0000u);
    EXPECT_EQ(At(overlay, 20, 41) & 0xFFFFFFu, 0xFFFFFFu);
    EXPECT_EQ(At(overlay, 30, 25) & 0xFFFFFFu, 0xFF0000u);
    EXPECT_EQ(At(overlay, 31, 25) & 0xFFFFFFu, 0xFFFFFFu);
    EXPECT_EQ(At(overlay, 20, 25), 0u);
}

TEST_F(PainterTest, PolylineOfOneTwoAndMorePoints) {
    P().DrawDocumentPolyline(overlay, {TPoint2(5, 5)}, 255);
    EXPECT_EQ(CountVisible(overlay), 0);
    // Two points: one two-tone line, no smoothing, black.
    CImage32 line = Clear(100, 80);
    P().DrawDocumentLine(line, TPoint2(5, 5), TPoint2(50, 30), 0xFF000000u, 255);
    P().DrawDocumentPolyline(overlay, {TPoint2(5, 5), TPoint2(50, 30)}, 255);
    EXPECT_TRUE(Equals(overlay, line));
}

// Black pixels with a white pixel right of them, and white pixels in the box.
void CountSides(const CImage32& image, const TRect& box, int& blackWhitePairs, int& white) {
    blackWhitePairs = white = 0;
    for (int y = box.y; y < box.Bottom(); ++y)
        for (int x = box.x; x < box.Right(); ++x) {
            white += GetPixel(image, x, y) == kWhite;
            blackWhitePairs +=
                GetPixel(image, x, y) == 0xFF000000u && GetPixel(image, x + 1, y) == kWhite;
        }
}

TEST_F(PainterTest, PolylineCompanionSideComesFromItsEnds) {
    // The same steep first leg: with the ends wider apart than tall the whole curve's companion
    // goes below (covering a steep leg's own pixels), else right of it.
    const TRect leg(5, 25, 15, 30);
    int pairs = 0, white = 0;
    P().DrawDocumentPolyline(
        overlay, {TPoint2(10, 10), TPoint2(12, 40), TPoint2(14, 70), TPoint2(80, 12)}, 255);
    CountSides(overlay, leg, pairs, white);
    EXPECT_LE(pairs, 3);  // only where the leg steps sideways
    EXPECT_GT(white, 20);
    Fill(overlay, 0);
    P().DrawDocumentPolyline(
        overlay, {TPoint2(10, 10), TPoint2(12, 40), TPoint2(14, 70), TPoint2(30, 78)}, 255);
    CountSides(overlay, leg, pairs, white);
    EXPECT_GT(pairs, 20);
}

TEST_F(PainterTest, SquareHandleSizes) {
    const struct {
        double size;
        int outer, inner;
    } cases[] = {{7.0, 8, 4}, {6.0, 6, 4}, {6.1, 8, 4}, {10.0, 10, 8}, {1.0, 2, 0}, {3.0, 4, 2}};
    for (const auto& c : cases) {
        scene.Settings().handleRadius = c.size;
        Fill(overlay, 0);
        P().DrawSquareHandle(overlay, TPoint2(40.7, 30.2), false);
        // Centre truncated to (40, 30); squares from centre - side / 2.
        int black = 0, light = 0;
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 100; ++x) {
                const uint32_t p = At(overlay, x, y);
                const bool inOuter = x >= 40 - c.outer / 2 && x < 40 - c.outer / 2 + c.outer &&
                                     y >= 30 - c.outer / 2 && y < 30 - c.outer / 2 + c.outer;
                const bool inInner = x >= 40 - c.inner / 2 && x < 40 - c.inner / 2 + c.inner &&
                                     y >= 30 - c.inner / 2 && y < 30 - c.inner / 2 + c.inner;
                EXPECT_EQ(p, inInner   ? 0xFFF0F0F0u
                             : inOuter ? 0xFF000000u
                                       : 0u)
                    << c.size << " at " << x << "," << y;
                black += p == 0xFF000000u;
                light += p == 0xFFF0F0F0u;
            }
        EXPECT_EQ(black + light, c.outer * c.outer) << c.size;
        EXPECT_EQ(light, c.inner * c.inner) << c.size;
    }
}

TEST_F(PainterTest, HighlightedSquareHandleSwapsColours) {
    P().DrawSquareHandle(overlay, TPoint2(20, 20), true);
    EXPECT_EQ(At(overlay, 16, 16), 0xFFF0F0F0u);
    EXPECT_EQ(At(overlay, 20, 20), 0xFF000000u);
}

TEST_F(PainterTest, AbsurdHandleSizesStayBounded) {
    for (double size : {0.0, -5.0, 1e300, std::numeric_limits<double>::quiet_NaN()}) {
        scene.Settings().handleRadius = size;
        Fill(overlay, 0);
        P().DrawSquareHandle(overlay, TPoint2(20, 20), false);
        P().DrawHandleDot(overlay, TPoint2(20, 20), 0xFF000000u, kWhite, 1.0);
    }
    scene.Settings().handleRadius = 7.0;
    Fill(overlay, 0);
    P().DrawSquareHandle(overlay, TPoint2(std::nan(""), 1e300), false);
    P().DrawHandleDot(overlay, TPoint2(std::nan(""), 1e300), 0xFF000000u, kWhite, 1.0);
    P().DrawDocumentLine(overlay, TPoint2(std::nan(""), 0), TPoint2(3, 4), kRed, 255);
    SUCCEED();
}

TEST_F(PainterTest, HandleDotIsARingOfTwoDiscs) {
    // Default size 7: outer radius 7 x 1.2 / 2 = 4.2, inner 4.2 x 0.6 = 2.52, centred on the
    // truncated screen position.
    P().DrawHandleDot(overlay, TPoint2(30.9, 30.9), 0xFF000000u, kWhite, 1.0);
    EXPECT_EQ(At(overlay, 29, 29), kWhite);
    EXPECT_EQ(At(overlay, 30, 30), kWhite);
    EXPECT_EQ(At(overlay, 26, 29), 0xFF000000u);
    EXPECT_EQ(At(overlay, 33, 29), 0xFF000000u);
    EXPECT_EQ(At(overlay, 30, 35), 0u);
    EXPECT_EQ(At(overlay, 25, 29), 0u);
    CImage32 big = Clear(100, 80);
    P().DrawHandleDot(big, TPoint2(30, 30), 0xFF000000u, kWhite, 1.5);
    EXPECT_GT(CountVisible(big), CountVisible(overlay));
}

TEST_F(PainterTest, RotatedLineTurnsAboutTheDocumentCentre) {
    // A quarter turn: the point 20 pixels right of the centre moves 20 pixels up (the view's
    // angle is negated), then each coordinate is rounded up and less one.
    scene.view->GetParam()->SetAngle(kPi / 2);
    scene.view->CenterDocument();
    double cx = 0, cy = 0;
    scene.view->DocumentToScreen(50, 40, cx, cy);
    P().DrawRotatedLine(overlay, TPoint2(cx, cy), TPoint2(cx + 20, cy), kRed, 255, false);
    const int x = int(std::ceil(cx)) - 1, y0 = int(std::ceil(cy)) - 1;
    EXPECT_EQ(At(overlay, x, y0), kRed);
    EXPECT_EQ(At(overlay, x, y0 - 20), kRed);
    EXPECT_EQ(At(overlay, x + 10, y0), 0u);
    // Thick: a second column beside it.
    Fill(overlay, 0);
    P().DrawRotatedLine(overlay, TPoint2(cx, cy), TPoint2(cx + 20, cy), kRed, 255, true);
    EXPECT_EQ(At(overlay, x + 1, y0 - 10), kRed);
}

TEST_F(PainterTest, ClipRectangleSkipsOnlyLinesBeyondOneEdge) {
    // No clip: never skipped.
    P().DrawRotatedLine(overlay, TPoint2(2, 2), TPoint2(8, 2), kRed, 255, false);
    EXPECT_GT(CountVisible(overlay), 0);
    P().SetClipRect(TRect(40, 30, 20, 20));
    const struct {
        TPoint2 a, b;
        bool drawn;
    } cases[] = {
        {TPoint2(2, 2), TPoint2(8, 2), false},      // both left (and above)
        {TPoint2(45, 2), TPoint2(55, 5), false},    // both above
        {TPoint2(80, 35), TPoint2(90, 45), false},  // both right
        {TPoint2(45, 70), TPoint2(55, 75), false},  // both below
        {TPoint2(5, 40), TPoint2(95, 41), true},    // across, ends on different sides
        {TPoint2(45, 35), TPoint2(50, 40), true},   // inside
    };
    for (const auto& c : cases) {
        Fill(overlay, 0);
        P().DrawRotatedLine(overlay, c.a, c.b, kRed, 255, false);
        EXPECT_EQ(CountVisible(overlay) > 0, c.drawn) << c.a.x << "," << c.a.y;
    }
}

TEST_F(PainterTest, RectListFillsInsideTheScreenCorners) {
    P().DrawRectList(overlay, {TRect(10, 10, 10, 5), TRect(50, 50, 2, 2)}, 0xFF00FF00u);
    // (floor(10) + 1, floor(10) + 1) with 10 - 2 by 5 - 2; the 2 x 2 one is empty.
    EXPECT_EQ(CountVisible(overlay), 8 * 3);
    EXPECT_EQ(At(overlay, 11, 11) >> 24, 64u);
    EXPECT_EQ(At(overlay, 10, 10), 0u);
}

TEST_F(PainterTest, DrawAreaConfinesEveryPrimitive) {
    P().SetDrawArea(TRect(0, 0, 30, 30));
    P().DrawDocumentLine(overlay, TPoint2(0, 20), TPoint2(99, 20), kRed, 255);
    P().DrawSquareHandle(overlay, TPoint2(29, 29), false);
    P().DrawRectList(overlay, {TRect(0, 0, 100, 80)}, kRed);
    P().SetDrawArea(TRect());
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 100; ++x)
            if (x >= 30 || y >= 30) ASSERT_EQ(At(overlay, x, y), 0u) << x << "," << y;
}

int RecordingAction(CMangaViewButton* button, double x, double y) {
    return int(x) * 1000 + int(y);
}

int UserAction(void* user, double x, double y) {
    *static_cast<int*>(user) += 1;
    return 7;
}

TEST_F(PainterTest, ButtonsHitTestAndInvoke) {
    std::vector<CMangaViewButton>& buttons = P().Buttons();
    buttons.resize(3);
    buttons[0].rect = TRect(10, 10, 20, 10);
    buttons[0].visible = true;
    buttons[0].action = RecordingAction;
    int calls = 0;
    buttons[1].rect = TRect(15, 12, 20, 20);
    buttons[1].visible = true;
    buttons[1].userAction = UserAction;
    buttons[1].user = &calls;
    buttons[2].rect = TRect(60, 60, 10, 10);
    buttons[2].visible = false;
    // Overlap: the first in the list answers.
    EXPECT_EQ(FindHandle(buttons, 16, 13), &buttons[0]);
    EXPECT_EQ(FindHandle(buttons, 29, 19), &buttons[0]);
    // Right and bottom edges are outside.
    EXPECT_EQ(FindHandle(buttons, 30, 15), &buttons[1]);
    EXPECT_EQ(FindHandle(buttons, 35, 20), nullptr);
    EXPECT_EQ(FindHandle(buttons, 20, 32), nullptr);
    EXPECT_EQ(FindHandle(buttons, 9, 10), nullptr);
    // Hidden never matches.
    EXPECT_EQ(FindHandle(buttons, 65, 65), nullptr);
    EXPECT_EQ(buttons[0].Invoke(3, 4), 3004);
    EXPECT_EQ(buttons[1].Invoke(0, 0), 7);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(buttons[2].HasAction());
    EXPECT_EQ(buttons[2].Invoke(1, 1), 0);
    EXPECT_TRUE(buttons[1].HasAction());
    // A fresh button: 1 x 1 image, zero rectangle, hidden.
    const CMangaViewButton fresh;
    EXPECT_EQ(fresh.image.width, 1);
    EXPECT_EQ(fresh.rect, TRect());
    EXPECT_FALSE(fresh.visible);
}

TEST_F(PainterTest, ButtonsDrawInOrderLaterOnTop) {
    std::vector<CMangaViewButton>& buttons = P().Buttons();
    buttons.resize(3);
    const uint32_t colours[3] = {0xFFFF0000u, 0xFF0000FFu, 0xFF00FF00u};
    for (int i = 0; i < 3; ++i) {
        buttons[size_t(i)].image.Resize(10, 10);
        Fill(buttons[size_t(i)].image, colours[i]);
        buttons[size_t(i)].rect = TRect(10 + 5 * i, 10, 10, 10);
        buttons[size_t(i)].visible = i != 2;
    }
    P().DrawButtons(overlay);
    EXPECT_EQ(At(overlay, 12, 12), colours[0]);
    EXPECT_EQ(At(overlay, 17, 12), colours[1]);
    EXPECT_EQ(At(overlay, 24, 12), colours[1]);
    EXPECT_EQ(At(overlay, 27, 12), 0u);  // hidden third
}

TEST_F(PainterTest, MaterialImagesOnlyForTheirIndices) {
    CImage32 source(3, 2);
    Fill(source, kRed);
    for (int index : {-1, 5, 1000}) P().SetMaterialButtonImage(index, source);
    for (int i = 0; i < CMangaViewPainter::kMaterialImages; ++i) {
        EXPECT_EQ(P().GetMaterialButtonImage(i).width, 1);
        EXPECT_EQ(P().GetMaterialButtonImage(i).height, 1);
    }
    P().SetMaterialButtonImage(4, source);
    EXPECT_EQ(P().GetMaterialButtonImage(4).width, 3);
    EXPECT_EQ(At(P().GetMaterialButtonImage(4), 2, 1), kRed);
    EXPECT_EQ(P().GetMaterialButtonImage(3).width, 1);
}

TEST_F(PainterTest, LabelsAreCachedAndDrawnInTheirColour) {
    overlay_test::EnsureGuiApplication();
    if (!IsTextRenderingAvailable()) GTEST_SKIP() << "no font engine";
    CTextRenderer font;
    font.SetSize(12);
    // Labels keep the target's alpha: they are drawn on opaque strips and boxes.
    Fill(overlay, kWhite);
    P().DrawLabel(overlay, font, 5, 5, kRed, L"42");
    EXPECT_EQ(P().LabelCache().Count(), 1);
    int red = 0;
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 100; ++x) {
            const uint32_t p = At(overlay, x, y);
            red += p == kRed;
            // Only mixes of white and red, and only right of and below (5, 5).
            EXPECT_EQ(p & 0xFF0000u, 0xFF0000u);
            EXPECT_EQ((p >> 8) & 0xFF, p & 0xFF);
            if (x < 5 || y < 5) EXPECT_EQ(p, kWhite);
        }
    EXPECT_GT(red, 0);
    P().DrawLabel(overlay, font, 40, 5, kRed, L"42");
    EXPECT_EQ(P().LabelCache().Count(), 1);
    EXPECT_EQ(P().LabelCache().Capacity(), CMangaViewPainter::kLabelCacheSize);
    // Off the image: nothing, no crash.
    P().DrawLabel(overlay, font, -100000, 2000000000, kRed, L"42");
}

}  // namespace overlay_painter_test
}  // namespace neet
