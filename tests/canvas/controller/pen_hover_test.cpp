// The operation tool's pen overlay through the controller's pointer entries: the stroke under
// the pointer lit red below seven view pixels and not at seven, redrawn only around the strokes
// that gained or lost the light, the centre lines of every stroke shown while strokes are
// dragged, and the hover forgotten under another tool.
#include <cmath>
#include <limits>
#include <vector>

#include "brush/pen/pen_strokes.h"
#include "canvas/view/view_param.h"
#include "image/plain/pixel_access.h"
#include "tests/brush/pen/pen_test_strokes.h"
#include "tests/canvas/controller/controller_fixture.h"

namespace neet {
namespace controller_test {
namespace pen_hover_test {

constexpr uint32_t kBlue = 0xFF3060C0u;
constexpr uint32_t kGreen = 0xFF208020u;
constexpr uint32_t kRed = 0xFFFF0000u;

// A pen layer over the document's first layer, current, with a blue stroke at y 60 and a green
// one at y 120, each from x 20 to 220 with points every 10 pixels; the operation tool is on.
struct TPenDoc : TControllerDoc {
    CMangaLayer* layer = nullptr;
    CPenStrokeList* list = nullptr;

    TPenDoc() {
        int32_t index = -1;
        layer = doc->AddPenLayer(&index, false, false);
        EXPECT_NE(layer, nullptr);
        doc->SetActiveLayer(index);
        using pen_test_strokes::AddStroke;
        using pen_test_strokes::Line;
        EXPECT_TRUE(AddStroke(layer->GetPen(), Line({20, 60}, {220, 60}, 20), kBlue));
        EXPECT_TRUE(AddStroke(layer->GetPen(), Line({20, 120}, {220, 120}, 20), kGreen));
        list = CPenStrokeList::Find(layer->GetPen());
        EXPECT_TRUE(list && list->GetCount() == 2);
        Tools().tool = kToolOperation;
        Tools().operationMode = 0;
        view->RedrawOverlays();
    }
    const CImage32& Overlay() { return *view->GetOverlayImage(); }
    // The overlay at a document point.
    uint32_t At(double x, double y) {
        double sx = 0, sy = 0;
        view->DocumentToScreen(x, y, sx, sy);
        return GetPixel(Overlay(), int(sx), int(sy));
    }
    std::vector<uint32_t> Pixels() {
        std::vector<uint32_t> out;
        for (int y = 0; y < Overlay().height; ++y)
            for (int x = 0; x < Overlay().width; ++x) out.push_back(GetPixel(Overlay(), x, y));
        return out;
    }
    // The overlay as it is equals a full redraw of it (which then stays).
    bool EqualsFullRedraw() {
        const std::vector<uint32_t> before = Pixels();
        view->RedrawOverlays();
        return before == Pixels();
    }
};

TEST(PenHover, TheStrokeUnderThePointerLightsBelowSevenViewPixelsAndNotAtSeven) {
    struct Case {
        double zoom;
        double x, y;    // document point of the stroke the pointer is measured from
        double dx, dy;  // view pixels away from it
        int stroke;
    };
    const Case cases[] = {
        {1.0, 120, 120, 0, -6.999, 1}, {1.0, 120, 120, 0, -7.0, -1}, {1.0, 120, 120, 0, 6.5, 1},
        {1.0, 120, 120, 0, 7.0, -1},   {1.0, 220, 120, 6.9, 0, 1},   {1.0, 220, 120, 7.0, 0, -1},
        {1.0, 50, 60, 0, 0, 0},        {1.0, 120, 90, 0, 0, -1},     {2.0, 120, 120, 0, 6.999, 1},
        {2.0, 120, 120, 0, 7.0, -1},   {0.5, 120, 60, 0, -6.999, 0}, {0.5, 120, 60, 0, -7.0, -1},
    };
    for (const Case& c : cases) {
        TPenDoc d;
        d.view->GetParam()->SetZoom(c.zoom);
        d.view->CenterDocument();
        d.view->RedrawOverlays();
        double vx = 0, vy = 0;
        d.view->DocumentToScreen(c.x, c.y, vx, vy);
        d.ctl->OnMove(vx + c.dx, vy + c.dy);
        EXPECT_EQ(d.ctl->penOperation.hovered, c.stroke) << c.zoom << " " << c.dx << "," << c.dy;
        EXPECT_EQ(d.view->penMarks.hoverStroke, c.stroke) << c.zoom << " " << c.dy;
        // The lit stroke's line shows in red between its handles; an unlit one shows nothing.
        for (int s = 0; s < 2; ++s)
            EXPECT_EQ(d.At(125, s ? 120 : 60), s == c.stroke ? kRed : 0u) << c.zoom << " " << s;
    }
}

// A change of the lit stroke draws the overlay again only around the stroke that lost the light
// and the one that took it; a move that keeps the same stroke draws nothing.
TEST(PenHover, OnlyTheStrokesThatGainOrLoseTheLightAreDrawnAgain) {
    TPenDoc d;
    CImage32& overlay = *d.view->GetOverlayImage();
    // Marks no redraw of these places would keep: far from the strokes (in the top ruler), and
    // beside stroke 1.
    const uint32_t underMark = GetPixel(overlay, 250, 5);
    SetPixel(overlay, 250, 5, 0x80123456u);
    d.ctl->OnMove(120, 122);
    ASSERT_EQ(d.ctl->penOperation.hovered, 1);
    EXPECT_EQ(d.At(125, 120), kRed);
    EXPECT_EQ(GetPixel(overlay, 250, 5), 0x80123456u);
    // Presented: the screen shows the red line.
    EXPECT_EQ(GetPixel(*d.view->GetScreenImage(), 125, 120) & 0xFFFFFFu, kRed & 0xFFFFFFu);
    SetPixel(overlay, 125, 126, 0x80123456u);
    d.ctl->OnMove(150, 118);
    EXPECT_EQ(GetPixel(overlay, 125, 126), 0x80123456u);
    SetPixel(overlay, 125, 126, 0u);

    d.ctl->OnMove(120, 63);
    ASSERT_EQ(d.ctl->penOperation.hovered, 0);
    EXPECT_EQ(d.At(125, 60), kRed);
    EXPECT_EQ(d.At(125, 120), 0u);
    d.ctl->OnMove(120, 90);
    ASSERT_EQ(d.ctl->penOperation.hovered, -1);
    EXPECT_EQ(d.At(125, 60), 0u);
    EXPECT_EQ(GetPixel(overlay, 250, 5), 0x80123456u);
    SetPixel(overlay, 250, 5, underMark);
    EXPECT_TRUE(d.EqualsFullRedraw());
}

// Pressing inside the selected strokes' box shows the centre line of every stroke in its colour
// while they are dragged; each step's partial redraw equals a full one; the release hides them
// and records one step.
TEST(PenHover, DraggedStrokesShowEveryCentreLineUntilTheRelease) {
    TPenDoc d;
    d.list->SelectInRect(0, 110, 256, 20, 0);
    ASSERT_EQ(d.list->GetSelectedIndices(), std::vector<int>{1});
    d.view->RedrawOverlays();
    EXPECT_EQ(d.At(45, 60), 0u);
    const size_t steps = d.Labels().size();
    // Away from the box's handles (the top middle one lies at (120.5, 115)).
    d.ctl->OnPress(1, 60, 120, 1.0);
    ASSERT_TRUE(d.ctl->penOperation.moving);
    EXPECT_EQ(d.At(45, 60), kBlue);
    EXPECT_EQ(d.At(45, 120), kRed);  // the stroke under the press keeps its light
    for (int step = 1; step <= 3; ++step) {
        FakeNow() += 8;
        d.ctl->OnMove(60, 120 + 10 * step);
        d.ctl->OnDrag(1, 60, 120 + 10 * step, 1.0);
        EXPECT_EQ(d.At(45, 120 + 10 * step), kRed) << step;
        EXPECT_EQ(d.At(45, 120 + 10 * (step - 1)), 0u) << step;
        EXPECT_EQ(d.At(45, 60), kBlue) << step;
        EXPECT_TRUE(d.EqualsFullRedraw()) << step;
    }
    FakeNow() += 8;
    d.ctl->OnRelease(1, 60, 150, 1.0);
    EXPECT_EQ(d.At(45, 60), 0u);
    EXPECT_EQ(d.Labels().size(), steps + 1);
    EXPECT_TRUE(d.EqualsFullRedraw());
}

// Another tool forgets the lit stroke, so the Operation tool's return lights nothing until the
// pointer finds a stroke again.
TEST(PenHover, AnotherToolForgetsTheLitStroke) {
    TPenDoc d;
    d.ctl->OnMove(120, 121);
    ASSERT_EQ(d.view->penMarks.hoverStroke, 1);
    d.Tools().tool = kToolBrush;
    d.ctl->OnMove(10, 10);
    EXPECT_EQ(d.ctl->penOperation.hovered, -1);
    EXPECT_EQ(d.view->penMarks.hoverStroke, -1);
    d.Tools().tool = kToolOperation;
    d.view->RedrawOverlays();
    EXPECT_EQ(d.At(125, 120), 0u);
}

// Pointer positions that are no numbers are passed over and leave the light as it was; absurdly
// far ones light nothing; neither breaks anything.
TEST(PenHover, AbsurdPointerPositionsLightNothing) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    TPenDoc d;
    d.ctl->OnMove(120, 121);
    for (const TPoint2& p : std::vector<TPoint2>{{nan, 120}, {120, nan}, {inf, -inf}}) {
        d.ctl->OnMove(p.x, p.y);
        EXPECT_EQ(d.ctl->penOperation.hovered, 1) << p.x << "," << p.y;
        EXPECT_EQ(d.At(125, 120), kRed) << p.x << "," << p.y;
    }
    for (const TPoint2& p : std::vector<TPoint2>{{1e300, 1e300}, {-1e300, 120}, {120, 1e18}}) {
        d.ctl->OnMove(p.x, p.y);
        EXPECT_EQ(d.ctl->penOperation.hovered, -1) << p.x << "," << p.y;
        EXPECT_EQ(d.At(125, 120), 0u) << p.x << "," << p.y;
        d.ctl->OnMove(120, 121);
        EXPECT_EQ(d.At(125, 120), kRed);
    }
    EXPECT_TRUE(d.EqualsFullRedraw());
}

}  // namespace pen_hover_test
}  // namespace controller_test
}  // namespace neet
