// The pen layer's overlay marks: every stroke's centre line in its own colour, the stroke under
// the pointer as a red line with its handles, both kept by the view for its current pen layer,
// partial redraws equal to full ones, the view area each mark can touch, and the green boxes
// over the tiles still waiting for their redraw.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <vector>

#include "base/numeric/math_util.h"
#include "brush/pen/pen_strokes.h"
#include "canvas/overlay/overlay_painter.h"
#include "engine/layer/layer_pen_render.h"
#include "image/plain/image_ops.h"
#include "image/transform/transform.h"
#include "overlay_fixture.h"
#include "tests/brush/pen/pen_test_strokes.h"

namespace neet {
namespace overlay_test {
namespace pen_overlay_test {

constexpr uint32_t kBlue = 0xFF3060C0u;
constexpr uint32_t kGreen = 0xFF208020u;
constexpr uint32_t kRed = 0xFFFF0000u;

// Two level strokes across a pen layer (blue at y 40, green at y 100), points every 10 pixels
// from x 20 to 180, and a stroke of one point at (100, 130); the Operation tool is current.
struct TPenScene : Scene {
    CMangaLayer* layer = nullptr;
    CPenStrokeList* list = nullptr;

    explicit TPenScene(double zoom = 1.0) : Scene(200, 150, 200, 150, zoom) {
        int32_t index = -1;
        layer = doc.AddPenLayer(&index, false, false);
        EXPECT_NE(layer, nullptr);
        doc.SetActiveLayer(index);
        using pen_test_strokes::AddStroke;
        using pen_test_strokes::Line;
        EXPECT_TRUE(AddStroke(layer->GetPen(), Line({20, 40}, {180, 40}, 16), kBlue));
        EXPECT_TRUE(AddStroke(layer->GetPen(), Line({20, 100}, {180, 100}, 16), kGreen));
        EXPECT_TRUE(AddStroke(layer->GetPen(), Line({100, 130}, {100, 130}, 0), kBlue));
        list = CPenStrokeList::Find(layer->GetPen());
        EXPECT_TRUE(list && list->GetCount() == 3);
        tools.tool = kToolOperation;
    }
    void Mark(bool lines, int hover) {
        view->penMarks = TPenOverlayMarks{layer->GetId(), lines, hover};
    }
    const CImage32& Overlay() { return *view->GetOverlayImage(); }
    const CImage32& DrawAll(const TViewUpdateOptions& options = TViewUpdateOptions()) {
        view->DrawOverlays(TRect(0, 0, 200, 150), options);
        return Overlay();
    }
    TPoint2 Screen(double x, double y) {
        TPoint2 s;
        view->DocumentToScreen(x, y, s.x, s.y);
        return s;
    }
};

std::vector<uint32_t> Pixels(const CImage32& image) {
    std::vector<uint32_t> out;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) out.push_back(GetPixel(image, x, y));
    return out;
}

// The visible pixels of the image that lie outside the rectangle.
int CountVisibleOutside(const CImage32& image, const TRect& r) {
    int n = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            n += (GetPixel(image, x, y) >> 24) != 0 && !r.Contains(x, y);
    return n;
}

// The column of a level line at document (x, y): the two pixels the anti-aliased step paints
// carry the colour and share full coverage; the pixels beyond them are untouched.
void ExpectLevelLine(const CImage32& image, const TPoint2& screen, uint32_t colour) {
    const int x = int(screen.x), y = int(screen.y);
    const uint32_t a = GetPixel(image, x, y), b = GetPixel(image, x, y + 1);
    EXPECT_NEAR(double((a >> 24) + (b >> 24)), 255.0, 2.0) << x << "," << y;
    EXPECT_EQ(a & 0xFFFFFFu, colour & 0xFFFFFFu) << x << "," << y;
    if (b >> 24) {
        EXPECT_EQ(b & 0xFFFFFFu, colour & 0xFFFFFFu) << x << "," << y;
    }
    EXPECT_EQ(GetPixel(image, x, y - 1), 0u) << x << "," << y;
    EXPECT_EQ(GetPixel(image, x, y + 2), 0u) << x << "," << y;
}

TEST(PenOverlay, TheHoveredStrokeIsARedLineWithHandlesAndNothingElse) {
    TPenScene s;
    TViewUpdateOptions options;
    options.penHoverStroke = 1;
    const CImage32& overlay = s.DrawAll(options);
    // Between the handles (at x 20, 40, ... 180: the points are 10 pixels apart, handles 15).
    for (double x : {30.0, 50.0, 110.0, 170.0}) ExpectLevelLine(overlay, s.Screen(x, 100), kRed);
    // A handle's light centre on the line, none at the skipped point between.
    const TPoint2 handle = s.Screen(40, 100);
    EXPECT_EQ(GetPixel(overlay, int(handle.x), int(handle.y)), 0xFFF0F0F0u);
    // The other strokes show nothing, and nothing lies beyond the hovered stroke's area.
    const TPoint2 other = s.Screen(100, 40);
    EXPECT_EQ(GetPixel(overlay, int(other.x), int(other.y)), 0u);
    const TRect area = s.Painter().PenStrokeArea(s.layer, TSymmetry(), 1);
    EXPECT_FALSE(area.IsEmpty());
    EXPECT_EQ(CountVisibleOutside(overlay, area), 0);
    EXPECT_GT(CountVisible(overlay), 160);
}

TEST(PenOverlay, StrokeLinesShowEveryStrokeInItsOwnColourOnlyWhenAsked) {
    TPenScene s;
    EXPECT_EQ(CountVisible(s.DrawAll()), 0);  // no selection, no hover, no lines
    TViewUpdateOptions options;
    options.penStrokes = true;
    const CImage32& overlay = s.DrawAll(options);
    for (double x : {20.0, 30.0, 95.0, 179.0}) {
        ExpectLevelLine(overlay, s.Screen(x, 40), kBlue);
        ExpectLevelLine(overlay, s.Screen(x, 100), kGreen);
    }
    // Lines without handles: between the rows nothing; a one-point stroke has no line.
    const TPoint2 between = s.Screen(100, 70), single = s.Screen(100, 130);
    EXPECT_EQ(GetPixel(overlay, int(between.x), int(between.y)), 0u);
    EXPECT_EQ(GetPixel(overlay, int(single.x), int(single.y)), 0u);
    EXPECT_EQ(CountVisibleOutside(overlay, s.Painter().PenStrokesArea(s.layer, TSymmetry())), 0);
}

// A stroke's colour whose alpha is 0 still shows its line, at full strength.
TEST(PenOverlay, AStrokeColourWithoutAlphaStillShowsItsLine) {
    TPenScene s;
    s.list->GetStroke(0)->colour.foreground = 0x003060C0u;
    s.Mark(true, -1);
    ExpectLevelLine(s.DrawAll(), s.Screen(30, 40), kBlue);
}

// The view's marks show under the Operation tool on their own layer only, and not while a free
// transform is open; the update options win over them.
TEST(PenOverlay, TheViewsMarksShowOnlyForTheirLayerUnderTheOperationTool) {
    TPenScene s;
    const TPoint2 line = s.Screen(30, 100);
    auto at = [&] { return GetPixel(s.DrawAll(), int(line.x), int(line.y)); };
    s.Mark(false, 1);
    EXPECT_EQ(at(), kRed);
    s.Mark(true, -1);
    EXPECT_EQ(at(), kGreen);
    s.Mark(true, 1);
    EXPECT_EQ(at(), kRed);  // the highlight over the line
    s.view->penMarks.layerId = s.layer->GetId() + 1;
    EXPECT_EQ(at(), 0u);
    s.Mark(false, 1);
    s.tools.tool = kToolBrush;
    EXPECT_EQ(at(), 0u);
    s.tools.tool = kToolOperation;
    TViewUpdateOptions options;
    options.penHoverStroke = 0;
    const CImage32& overlay = s.DrawAll(options);
    EXPECT_EQ(GetPixel(overlay, int(line.x), int(line.y)), 0u);
    ExpectLevelLine(overlay, s.Screen(30, 40), kRed);
    s.view->GetTransform()->inProgress = true;
    EXPECT_EQ(at(), 0u);
    s.view->GetTransform()->inProgress = false;
}

// Hover indices that name no stroke draw nothing and have no area.
TEST(PenOverlay, IndicesOutsideTheListDrawNothing) {
    TPenScene s;
    for (int index : {-5, 3, 1000, INT_MIN, INT_MAX}) {
        s.Mark(false, index);
        EXPECT_EQ(CountVisible(s.DrawAll()), 0) << index;
        EXPECT_TRUE(s.Painter().PenStrokeArea(s.layer, TSymmetry(), index).IsEmpty()) << index;
        EXPECT_TRUE(s.view->PenStrokeOverlayArea(index).IsEmpty()) << index;
    }
    // No pen layer: no area at all.
    EXPECT_TRUE(s.Painter().PenStrokesArea(nullptr, TSymmetry()).IsEmpty());
}

// Redrawing the overlays area by area, after the marks changed, ends with the picture a full
// redraw gives: no line or handle depends on the area it is drawn in.
TEST(PenOverlay, APartialRedrawDrawsWhatAFullOneDraws) {
    for (double zoom : {1.0, 0.75, 2.5}) {
        TPenScene s(zoom);
        s.view->GetParam()->SetAngle(zoom == 0.75 ? 0.4 : 0.0);
        s.list->SelectInRect(0, 90, 200, 20, 0);
        s.Mark(false, -1);
        s.DrawAll();
        s.Mark(true, 0);
        for (int y = 0; y < 150; y += 23)
            for (int x = 0; x < 200; x += 37) s.view->DrawOverlays(TRect(x, y, 37, 23), {});
        const std::vector<uint32_t> pieces = Pixels(s.Overlay());
        EXPECT_EQ(pieces, Pixels(s.DrawAll())) << zoom;
        EXPECT_GT(CountVisible(s.Overlay()), 300) << zoom;
    }
}

// Every pixel the marks of a stroke touch lies in its area, at any zoom and turn; the area of all
// strokes covers the lines of all of them.
TEST(PenOverlay, TheAreasCoverEveryPixelTheMarksTouch) {
    for (double zoom : {0.5, 1.0, 3.0}) {
        for (double angle : {0.0, 0.7}) {
            TPenScene s(zoom);
            s.view->GetParam()->SetAngle(angle);
            for (int index = 0; index < 3; ++index) {
                s.Mark(false, index);
                const TRect area = s.view->PenStrokeOverlayArea(index);
                EXPECT_EQ(CountVisibleOutside(s.DrawAll(), area), 0) << zoom << " " << index;
            }
            s.Mark(true, -1);
            EXPECT_EQ(CountVisibleOutside(s.DrawAll(), s.view->PenStrokesOverlayArea()), 0)
                << zoom << " " << angle;
        }
    }
}

// Points far beyond the view are clipped, and a point the screen cannot place makes the stroke's
// area the whole view; nothing crashes or paints beyond the image.
TEST(PenOverlay, FarAndNonFinitePointsAreClippedOrCoverTheView) {
    TPenScene s;
    CPenStroke* far = s.list->GetStroke(0);
    far->input.points[1].x = 1e300;  // the first segment runs off to the right
    far->input.points[2].x = -1e300;
    s.Mark(true, -1);
    const CImage32& overlay = s.DrawAll();
    ExpectLevelLine(overlay, s.Screen(150, 40), kBlue);
    // The area reaches across the view along the line, no further.
    const TRect area = s.view->PenStrokeOverlayArea(0);
    const TPoint2 row = s.Screen(0, 40);
    EXPECT_EQ(area.x, 0);
    EXPECT_EQ(area.w, 200);
    EXPECT_TRUE(area.Contains(0, int(row.y)) && area.Contains(199, int(row.y) + 1));
    EXPECT_LT(area.h, 30);
    EXPECT_EQ(CountVisibleOutside(overlay, s.view->PenStrokesOverlayArea()), 0);
    far->input.points[3].y = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(s.view->PenStrokeOverlayArea(0), TRect(0, 0, 200, 150));
    s.Mark(true, 0);
    s.DrawAll();  // no line through the point, the rest drawn
    ExpectLevelLine(s.Overlay(), s.Screen(30, 100), kGreen);
}

// A waiting tile's box: the green at a quarter strength over the clear overlay.
constexpr uint32_t kWaiting = 0x4000FF00u;

// A redraw of every stroke begun, and its first tile, (0, 0), drawn: the two other tiles that
// hold strokes, (1, 0) and (0, 1), wait; (1, 1) holds none.
void StartRedraw(TPenScene& s) {
    s.layer->GetPen().GetContent()->MarkAllChanged();
    BeginPenRender(*s.layer);
    TRect changed;
    bool done = false;
    s.layer->RenderPendingPen(0, changed, done);
    ASSERT_FALSE(done);
    std::vector<TRect> pending;
    s.list->PendingTiles().GetDirtyRects(pending);
    ASSERT_EQ(pending, (std::vector<TRect>{TRect(128, 0, 128, 128), TRect(0, 128, 128, 128)}));
}

// The waiting tiles' parts of the 200 x 150 page.
const TRect kWaitingTiles[] = {TRect(128, 0, 72, 128), TRect(0, 128, 128, 22)};

// Each waiting tile is a box one pixel inside its part of the page, and nothing else shows; the
// boxes go as the tiles are drawn, and a free transform hides the strokes' marks but not them.
TEST(PenOverlay, TilesWaitingForTheirRedrawShowAsGreenBoxesUntilDrawn) {
    TPenScene s;
    ASSERT_EQ(s.Screen(0, 0), TPoint2(0, 0));
    ASSERT_EQ(s.Screen(200, 150), TPoint2(200, 150));
    StartRedraw(s);
    const TRect boxes[] = {TRect(129, 1, 70, 126), TRect(1, 129, 126, 20)};
    int wrong = 0;
    const CImage32& overlay = s.DrawAll();
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 200; ++x) {
            const bool in = boxes[0].Contains(x, y) || boxes[1].Contains(x, y);
            wrong += GetPixel(overlay, x, y) != (in ? kWaiting : 0u);
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(CountVisible(overlay), 70 * 126 + 126 * 20);
    // Under a free transform selected strokes add nothing to the picture; the boxes stay.
    s.view->GetTransform()->inProgress = true;
    const std::vector<uint32_t> unselected = Pixels(s.DrawAll());
    s.list->SelectInRect(0, 90, 200, 20, 0);
    EXPECT_EQ(Pixels(s.DrawAll()), unselected);
    EXPECT_EQ(GetPixel(s.Overlay(), 150, 60), kWaiting);
    s.view->GetTransform()->inProgress = false;
    EXPECT_GT(CountVisible(s.DrawAll()), 70 * 126 + 126 * 20);
    s.list->ClearSelection();
    // A tile a call: the first box goes, then the second.
    for (int left = 1; left >= 0; --left) {
        TRect changed;
        bool done = false;
        s.layer->RenderPendingPen(0, changed, done);
        s.DrawAll();
        EXPECT_EQ(GetPixel(s.Overlay(), 150, 60), 0u) << left;
        EXPECT_EQ(GetPixel(s.Overlay(), 60, 140), left ? kWaiting : 0u) << left;
    }
    // The call after the last tile finds nothing left and ends the redraw.
    TRect changed;
    bool done = false;
    s.layer->RenderPendingPen(0, changed, done);
    EXPECT_TRUE(done);
    EXPECT_FALSE(s.layer->HasPendingPenWork());
    EXPECT_EQ(CountVisible(s.DrawAll()), 0);
    // Another tool shows no boxes.
    StartRedraw(s);
    EXPECT_GT(CountVisible(s.DrawAll()), 0);
    s.tools.tool = kToolBrush;
    EXPECT_EQ(CountVisible(s.DrawAll()), 0);
}

// Mirrored, turned and zoomed views show a box inside every waiting tile and nothing over the
// drawn one; all of it lies in the view area the view redraws for the waiting tiles.
TEST(PenOverlay, WaitingTilesShowInMirroredTurnedAndZoomedViews) {
    const struct {
        double zoom;
        double angle;
        bool mirror;
    } cases[] = {{1.0, 0.0, true},  {1.0, kPi / 2, false}, {1.0, kPi, true},
                 {0.5, 0.0, false}, {1.25, 0.0, false},    {0.75, -kPi / 2, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.zoom << " " << c.angle << " " << c.mirror);
        TPenScene s(c.zoom);
        s.view->GetParam()->SetAngle(c.angle);
        s.view->GetParam()->SetFlipX(c.mirror);
        StartRedraw(s);
        const CImage32& overlay = s.DrawAll();
        // Pixels four view pixels inside a waiting tile are green; every visible pixel is green
        // and inside one.
        const double margin = 4.0 / c.zoom;
        int outside = 0, missing = 0, inner = 0;
        for (int y = 0; y < 150; ++y)
            for (int x = 0; x < 200; ++x) {
                double dx = 0.0, dy = 0.0;
                s.view->ScreenToDocument(x + 0.5, y + 0.5, dx, dy);
                bool in = false, deep = false;
                for (const TRect& t : kWaitingTiles) {
                    in = in || (dx > t.x && dx < t.x + t.w && dy > t.y && dy < t.y + t.h);
                    deep = deep || (dx > t.x + margin && dx < t.x + t.w - margin &&
                                    dy > t.y + margin && dy < t.y + t.h - margin);
                }
                const uint32_t p = GetPixel(overlay, x, y);
                outside += p != 0 && (p != kWaiting || !in);
                missing += deep && p != kWaiting;
                inner += deep;
            }
        EXPECT_EQ(outside, 0);
        EXPECT_EQ(missing, 0);
        EXPECT_GT(inner, 500);
        EXPECT_EQ(CountVisibleOutside(overlay, s.view->PenPendingOverlayArea()), 0);
    }
}

}  // namespace pen_overlay_test
}  // namespace overlay_test
}  // namespace neet
