// The gradient list's plain model and the anchor bar: drag reordering with its third-of-a-row
// threshold and its drop rows, the rendered-row cache and its least-recently-shown replacement,
// clear rows over the checkerboard, anchor hits on the radius, and anchor drags held between their
// neighbours with pinned ends.
#include <gtest/gtest.h>

#include <QScrollBar>
#include <cmath>
#include <string>
#include <vector>

#include "base/system/ui_scale.h"
#include "image/plain/gradient.h"
#include "tests/ui/widgets/grad_test_lists.h"
#include "ui/widgets/grad_list_view.h"

namespace grad_list_view_test {

using neet::CGradient;

using grad_test_lists::Named;
using grad_test_lists::Order;

class GradListViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        neet::SetUIScale(1.0);
        list = Named(5);
        view.attach(&list, &bar);
        view.resize(200, 300);
        r = view.rowHeight();
    }
    // Press in the middle of row `from`, move and release at y.
    bool Drag(int from, int y) {
        view.mousePress(5, from * r + r / 2);
        view.mouseMove(5, y);
        return view.mouseRelease(5, y);
    }

    std::vector<CGradient> list;
    QScrollBar bar{Qt::Vertical};
    GradListView view;
    int r = 0;
};

TEST_F(GradListViewTest, DropPlacesTheGradientAboveTheRowItLandsOn) {
    const struct {
        int from;
        int toRow;
        const wchar_t* order;
        int current;
    } cases[] = {
        {1, 3, L"02134", 2},  // down: just above the former index 3
        {3, 1, L"03124", 1},  // up
        {1, 1, L"01234", 1},  // onto itself: nothing moves
    };
    for (const auto& c : cases) {
        list = Named(5);
        view.setCurrentIndex(0);
        const bool changed = Drag(c.from, c.toRow * r + r / 2);
        EXPECT_EQ(Order(list), c.order) << c.from << "->" << c.toRow;
        EXPECT_EQ(changed, c.from != c.toRow);
        EXPECT_EQ(view.currentIndex(), c.current);
        EXPECT_EQ(view.dragIndex(), -1);
        EXPECT_FALSE(view.dragMoved());
    }
}

TEST_F(GradListViewTest, ADragUnderAThirdOfARowIsAClick) {
    ASSERT_EQ(r, 30);
    const int pressY = r / 2;
    view.mousePress(5, pressY);
    view.mouseMove(5, pressY + r / 3 - 1);
    EXPECT_FALSE(view.dragMoved());
    view.mouseMove(5, pressY + r / 3);
    EXPECT_TRUE(view.dragMoved());  // exactly a third counts
    view.mouseMove(5, pressY + r / 3 - 1);
    EXPECT_FALSE(view.dragMoved());
    EXPECT_FALSE(view.mouseRelease(5, pressY + r / 3 - 1));
    EXPECT_EQ(Order(list), L"01234");
    EXPECT_EQ(view.currentIndex(), 0);
}

TEST_F(GradListViewTest, APressBelowTheLastRowDragsTheCurrentGradient) {
    view.setCurrentIndex(3);
    view.mousePress(5, 5 * r + 10);  // no row there
    EXPECT_EQ(view.currentIndex(), 3);
    EXPECT_EQ(view.dragIndex(), 3);
    view.mouseMove(5, r / 2);
    EXPECT_TRUE(view.mouseRelease(5, r / 2));
    EXPECT_EQ(Order(list), L"30124");
    EXPECT_EQ(view.currentIndex(), 0);
}

TEST_F(GradListViewTest, DropRowsAboveAndBelowTheList) {
    const struct {
        int y;
        int row;
        const wchar_t* order;
    } cases[] = {
        {5 * r + 1, -1, L"01234"},  // below the last row
        {-(r - 1), 0, L"20134"},    // less than a row above the top: row 0
        {-r, -1, L"01234"},         // a whole row above: nothing
    };
    for (const auto& c : cases) {
        list = Named(5);
        view.mousePress(5, 2 * r + r / 2);
        view.mouseMove(5, c.y);
        EXPECT_EQ(view.rowAtPointer(), c.row) << c.y;
        view.mouseRelease(5, c.y);
        EXPECT_EQ(Order(list), c.order) << c.y;
    }
}

TEST_F(GradListViewTest, SetCurrentIndexIgnoresIndexesOutsideTheList) {
    for (int n : {-1, 5, 100}) {
        view.setCurrentIndex(2);
        view.setCurrentIndex(n);
        EXPECT_EQ(view.currentIndex(), 2) << n;
    }
    view.setCurrentIndex(4);
    EXPECT_EQ(view.currentIndex(), 4);
}

TEST_F(GradListViewTest, ScrollRangeFollowsTheRowCount) {
    list = Named(100);
    view.resize(200, 8 * r);
    EXPECT_EQ(bar.maximum(), 100 * r - 8 * r);
    EXPECT_EQ(bar.pageStep(), 8 * r);
    EXPECT_EQ(bar.singleStep(), r);
    list = Named(3);
    view.resize(200, 8 * r);
    EXPECT_EQ(bar.maximum(), 0);
}

TEST_F(GradListViewTest, CacheKeepsTwoScreensAndReplacesTheRowShownLeastRecently) {
    list = Named(100);
    view.resize(200, 8 * r);
    EXPECT_EQ(view.cacheCapacity(), 16);
    view.paint(0xFF000000u, 0xFFFFFFFFu);
    EXPECT_EQ(view.cachedRowCount(), 8);
    bar.setValue(8 * r);
    view.paint(0xFF000000u, 0xFFFFFFFFu);
    EXPECT_EQ(view.cachedRowCount(), 16);
    bar.setValue(16 * r);
    view.paint(0xFF000000u, 0xFFFFFFFFu);
    EXPECT_EQ(view.cachedRowCount(), 16);
    for (int i = 0; i < 8; ++i) EXPECT_FALSE(view.isCached(i)) << i;
    for (int i = 8; i < 24; ++i) EXPECT_TRUE(view.isCached(i)) << i;
    // A view shorter than a row still keeps one row.
    view.resize(200, r / 2);
    EXPECT_EQ(view.cacheCapacity(), 1);
}

TEST_F(GradListViewTest, ChangedStopsShowOnlyOnceTheCacheIsDropped) {
    view.paint(0xFF000000u, 0xFFFFFFFFu);
    // Left end of row 0, inside the frames: the first stop's colour.
    const int x = 6, y = r / 2;
    const uint32_t before = view.image().PixelPtr(x, y)[0];
    for (neet::TGradientStop& stop : list[0].stops) {
        stop.colourType = neet::TGradientStop::kOwnColour;
        stop.colour = 0xFFFF0000u;
    }
    view.paint(0xFF000000u, 0xFFFFFFFFu);
    EXPECT_EQ(view.image().PixelPtr(x, y)[0], before);
    view.invalidateCache();
    view.paint(0xFF000000u, 0xFFFFFFFFu);
    EXPECT_NE(view.image().PixelPtr(x, y)[0], before);
    EXPECT_EQ(view.image().PixelPtr(x, y)[0] & 0xFFFFFFu, 0xFF0000u);
}

// The row image is reused from row to row: a row whose stops are clear shows the checkerboard,
// not the row drawn before it, whichever order the rows are drawn in.
TEST_F(GradListViewTest, AClearRowShowsTheCheckerboardNotTheRowDrawnBeforeIt) {
    for (neet::TGradientStop& stop : list[0].stops) {
        stop.colourType = neet::TGradientStop::kOwnColour;
        stop.colour = 0xFFFF0000u;
    }
    for (int clear : {1, 3})
        for (neet::TGradientStop& stop : list[size_t(clear)].stops) stop.alpha = 0.0;
    view.paint(0xFF000000u, 0xFFFFFFFFu);
    for (int clear : {1, 3})
        for (int y = clear * r + 4; y < (clear + 1) * r - 4; ++y)
            for (int x = 6; x < 190; ++x) {
                const uint32_t p = view.image().PixelPtr(x, y)[0];
                ASSERT_TRUE(p == 0xFFFFFFFFu || p == 0xFFD0D0D0u)
                    << std::hex << p << std::dec << " at " << x << "," << y;
            }
}

class GradEditBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        neet::SetUIScale(1.0);
        bar.resize(220, 40);  // a strip of 200
        g.Reset(L"g", 0, 0);
        g.AddStop(neet::TGradientStop::kForeground, 1.0, neet::TGradientStop::kLinear, 0.0);
        g.AddSpecStop(0xFF00FF00u, 1.0, neet::TGradientStop::kLinear, 0.5);
        g.AddStop(neet::TGradientStop::kBackground, 1.0, neet::TGradientStop::kLinear, 1.0);
    }
    GradEditBar bar;
    CGradient g;
};

TEST_F(GradEditBarTest, AnchorsAreHitWithinTheirRadius) {
    const int radius = int(neet::ScaleUIf(7));
    const int cx = bar.anchorX(0.5), cy = 20;
    EXPECT_EQ(cx, 110);
    EXPECT_EQ(bar.findAnchor(g, cx + radius, cy), 1);
    EXPECT_EQ(bar.findAnchor(g, cx + radius + 1, cy), -1);
    EXPECT_EQ(bar.findAnchor(g, cx, cy - radius), 1);
    // 5, 5 lies 7.07 away, truncated to 7: still a hit.
    EXPECT_EQ(bar.findAnchor(g, cx + 5, cy + 5), 1);
    EXPECT_EQ(bar.findAnchor(g, 10, cy), 0);
    EXPECT_EQ(bar.findAnchor(g, 210, cy), 2);
    int over = 99;
    EXPECT_FALSE(bar.anchorAt(g, 60, cy, over));
    EXPECT_EQ(over, -1);
}

TEST_F(GradEditBarTest, PressSelectsAndDragsOnlyAnAnchor) {
    EXPECT_EQ(bar.mousePress(g, 60, 20), -1);
    EXPECT_EQ(bar.selectedAnchor(), 0);
    EXPECT_EQ(bar.draggedAnchor(), -1);
    EXPECT_FALSE(bar.mouseMove(g, 80));
    EXPECT_EQ(bar.mousePress(g, 110, 20), 1);
    EXPECT_EQ(bar.selectedAnchor(), 1);
    EXPECT_EQ(bar.draggedAnchor(), 1);
    bar.mouseRelease();
    EXPECT_EQ(bar.draggedAnchor(), -1);
    EXPECT_EQ(bar.selectedAnchor(), 1);
}

TEST_F(GradEditBarTest, DraggedAnchorsStayBetweenNeighboursAndEndsStayPinned) {
    const struct {
        int anchor;
        int x;
        double position;
    } cases[] = {
        {1, 60, 0.25},    // free move
        {1, 10, 0.5},     // onto the first stop: refused
        {1, 210, 0.5},    // onto the last stop: refused
        {1, 0, 0.5},      // clamped to 0, still on the first stop
        {1, 209, 0.995},  // just before the last stop
        {0, 100, 0.0},    // the first end stays at 0
        {2, 50, 1.0},     // the last end stays at 1
    };
    for (const auto& c : cases) {
        g.stops[1].position = 0.5;
        bar.mousePress(g, bar.anchorX(g.stops[size_t(c.anchor)].position), 20);
        ASSERT_EQ(bar.draggedAnchor(), c.anchor);
        bar.mouseMove(g, c.x);
        bar.mouseRelease();
        EXPECT_DOUBLE_EQ(g.stops[size_t(c.anchor)].position, c.position) << c.anchor << " " << c.x;
        EXPECT_EQ(g.stops.front().position, 0.0);
        EXPECT_EQ(g.stops.back().position, 1.0);
    }
}

TEST_F(GradEditBarTest, PaintShowsTheSelectedAnchorInTheAccentColour) {
    bar.setSelectedAnchor(1);
    bar.paint(nullptr, 0xFF000000u, 0xFFFFFFFFu, g, 0xFFEEEEEEu, 0, 0);
    const neet::CImage32& img = bar.image();
    EXPECT_EQ(img.PixelPtr(110, 20)[0] & 0xFFFFFFu, 0x3399FFu);
    EXPECT_EQ(img.PixelPtr(10, 20)[0] & 0xFFFFFFu, 0xFFFFFFu);
    // The black rim of an anchor, the background colour beside the strip.
    EXPECT_EQ(img.PixelPtr(110 - 4, 20)[0] & 0xFFFFFFu, 0u);
    EXPECT_EQ(img.PixelPtr(0, 2)[0] & 0xFFFFFFu, 0xEEEEEEu);
}

}  // namespace grad_list_view_test
