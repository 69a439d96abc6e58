// The picker model: the plane and strip rendering rules, the ring geometry, picks and the nearest-
// pixel search of setValue, and the shared frame and scroll-range helpers.
#include "ui/widgets/color_picker.h"

#include <gtest/gtest.h>

#include <QScrollBar>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/numeric/pixel_value.h"
#include "image/plain/image_ops.h"
#include "image/plain/pixel_access.h"

namespace color_picker_test {

using neet::GetPixel;

struct PlaneCase {
    int x, y;
    uint32_t expected;
};

// Values worked out by hand from the rule: left column white darkened by int(y / (h - 1) * 255),
// right column the hue darkened alike, bottom row black, and between them the left pixel with the
// right one mixed in at 255 * x / w (w, not w - 1: column 8 of 10 takes 204, not 226).
TEST(ColorPickerPlane, FollowsTheRenderingRule) {
    neet::CImage32 plane(10, 5);
    ColorPicker::renderPlane(0xFF20C060u, plane);
    const PlaneCase cases[] = {
        {0, 0, 0xFFFFFFFFu}, {9, 0, 0xFF20C060u}, {0, 4, 0xFF000000u}, {9, 4, 0xFF000000u},
        {0, 1, 0xFFC0C0C0u}, {0, 2, 0xFF808080u}, {0, 3, 0xFF404040u}, {9, 1, 0xFF189048u},
        {9, 2, 0xFF106030u}, {9, 3, 0xFF083018u}, {5, 4, 0xFF000000u}, {1, 0, 0xFFE9F8EFu},
        {5, 0, 0xFF8FDFAFu}, {8, 0, 0xFF4CCC7Fu}, {8, 2, 0xFF266640u}, {3, 3, 0xFF2F3B34u},
    };
    for (const PlaneCase& c : cases)
        EXPECT_EQ(GetPixel(plane, c.x, c.y), c.expected) << c.x << "," << c.y;
}

// A translucent hue mixes in by its alpha too, and the right column keeps that alpha.
TEST(ColorPickerPlane, TranslucentHueMixesByItsAlpha) {
    neet::CImage32 plane(10, 5);
    ColorPicker::renderPlane(0x8020C060u, plane);
    const PlaneCase cases[] = {
        {9, 0, 0x8020C060u}, {5, 0, 0xFFC7EFD7u}, {8, 2, 0xFF537360u}, {9, 2, 0x80106030u}};
    for (const PlaneCase& c : cases)
        EXPECT_EQ(GetPixel(plane, c.x, c.y), c.expected) << c.x << "," << c.y;
}

TEST(ColorPickerPlane, WholeBottomRowIsBlackAndLeftColumnGrey) {
    neet::CImage32 plane(37, 23);
    ColorPicker::renderPlane(0xFFFF0000u, plane);
    for (int x = 0; x < 37; ++x) EXPECT_EQ(GetPixel(plane, x, 22), 0xFF000000u) << x;
    for (int y = 0; y < 23; ++y) {
        const uint32_t p = GetPixel(plane, 0, y);
        const uint32_t grey = 255u - uint32_t(double(y) / 22 * 255);
        EXPECT_EQ(p, 0xFF000000u | grey * 0x010101u) << y;
    }
}

TEST(ColorPickerPlane, OnePixelWideAndHighPlanes) {
    neet::CImage32 column(1, 3);
    ColorPicker::renderPlane(0xFF00FF00u, column);
    EXPECT_EQ(GetPixel(column, 0, 0), 0xFFFFFFFFu);  // (0, 0) is white last
    EXPECT_EQ(GetPixel(column, 0, 2), 0xFF000000u);
    neet::CImage32 row(4, 1);
    ColorPicker::renderPlane(0xFF00FF00u, row);
    EXPECT_EQ(GetPixel(row, 3, 0), 0xFF000000u);  // the bottom row is the only row
}

// A bar picker 124 wide at UI scale 1: strip 20 wide at x = 104, plane 100 wide.
ColorPicker* barPicker(int width, int height) {
    auto* p = new ColorPicker;
    p->resize(width, height, 1.0);
    return p;
}

TEST(ColorPickerBar, LayoutAndHueStrip) {
    std::unique_ptr<ColorPicker> p(barPicker(124, 120));
    EXPECT_EQ(p->planeRect(), neet::TRect(0, 0, 100, 120));
    EXPECT_EQ(p->hueRect(), neet::TRect(104, 0, 20, 120));
    // Hue 360 - i / h * 360: red at the top, then magenta, blue, cyan, green, yellow.
    const struct {
        int row;
        uint32_t colour;
    } rows[] = {{0, 0xFFFF0000u},  {20, 0xFFFF00FFu}, {40, 0xFF0000FFu},
                {60, 0xFF00FFFFu}, {80, 0xFF00FF00u}, {100, 0xFFFFFF00u}};
    for (const auto& r : rows) {
        EXPECT_EQ(GetPixel(p->hueStrip(), 0, r.row), r.colour) << r.row;
        EXPECT_EQ(GetPixel(p->hueStrip(), 19, r.row), r.colour) << r.row;
    }
}

TEST(ColorPickerBar, FreshPickerSitsOnBlackAndRed) {
    std::unique_ptr<ColorPicker> p(barPicker(124, 120));
    EXPECT_FALSE(p->touched());
    EXPECT_EQ(p->svX(), 0);
    EXPECT_EQ(p->svY(), 119);
    EXPECT_EQ(p->hueY(), 0);
    EXPECT_EQ(GetPixel(p->plane(), 99, 0), 0xFFFF0000u);
    EXPECT_EQ(GetPixel(p->plane(), p->svX(), p->svY()), 0xFF000000u);
}

TEST(ColorPickerBar, HueDragRendersThePlaneFromTheStripRow) {
    std::unique_ptr<ColorPicker> p(barPicker(124, 120));
    p->press(110, 40);
    EXPECT_TRUE(p->isDraggingHue());
    EXPECT_FALSE(p->isDraggingPlane());
    EXPECT_EQ(p->hueY(), 40);
    EXPECT_EQ(GetPixel(p->plane(), 99, 0), 0xFF0000FFu);
    // Dragged above the strip, the row is held to the top.
    p->drag(110, -30);
    EXPECT_EQ(p->hueY(), 0);
    EXPECT_EQ(GetPixel(p->plane(), 99, 0), 0xFFFF0000u);
    p->release();
    EXPECT_FALSE(p->isDragging());
    EXPECT_TRUE(p->touched());
}

// Every pick is the plane pixel under the marker, made opaque, wherever the drag goes.
TEST(ColorPickerBar, PlaneDragPicksThePixelUnderTheMarker) {
    std::unique_ptr<ColorPicker> p(barPicker(124, 120));
    p->press(110, 60);  // cyan
    p->release();
    const struct {
        int x, y, svX, svY;
    } drags[] = {{30, 20, 30, 20},  {99, 0, 99, 0}, {0, 119, 0, 119},
                 {150, 50, 99, 50}, {-5, -5, 0, 0}, {50, 500, 50, 119}};
    p->press(10, 10);
    ASSERT_TRUE(p->isDraggingPlane());
    for (const auto& d : drags) {
        p->drag(d.x, d.y);
        EXPECT_EQ(p->svX(), d.svX);
        EXPECT_EQ(p->svY(), d.svY);
        EXPECT_EQ(p->color(), GetPixel(p->plane(), d.svX, d.svY) | 0xFF000000u);
        EXPECT_EQ(p->color() >> 24, 0xFFu);
    }
    EXPECT_EQ(p->hueY(), 60);  // a plane drag leaves the hue alone
}

TEST(ColorPickerBar, PressBetweenPlaneAndStripDoesNothing) {
    std::unique_ptr<ColorPicker> p(barPicker(124, 120));
    p->setValue(0xFF336699u);
    const uint32_t before = p->color();
    const int x = p->svX(), y = p->svY();
    for (int gap = 100; gap < 104; ++gap) {
        p->press(gap, 50);
        EXPECT_FALSE(p->isDragging()) << gap;
        p->drag(gap + 1, 51);
        p->release();
    }
    EXPECT_EQ(p->color(), before);
    EXPECT_EQ(p->svX(), x);
    EXPECT_EQ(p->svY(), y);
}

// Smallest distance over the plane rendered from one strip row.
int nearestDistance(const ColorPicker& p, int row, uint32_t colour) {
    neet::CImage32 plane(p.plane().Width(), p.plane().Height());
    ColorPicker::renderPlane(GetPixel(p.hueStrip(), 1, row), plane);
    int best = INT32_MAX;
    for (int y = 0; y < plane.Height(); ++y)
        for (int x = 0; x < plane.Width(); ++x)
            best = std::min(best, neet::ColorDistanceSq(GetPixel(plane, x, y), colour));
    return best;
}

// A grey has hue 0: the candidate rows are H - 3, H - 2, H - 1, 0 and 1, all with the same grey
// left column, so the first of them wins and the marker lands on the nearest grey.
TEST(ColorPickerSetValue, GreysLandOnTheFirstCandidateRow) {
    for (uint32_t grey : {0xFF000000u, 0xFFFFFFFFu, 0xFF808080u, 0xFF3A3A3Au}) {
        std::unique_ptr<ColorPicker> p(barPicker(124, 120));
        p->setValue(grey);
        EXPECT_EQ(p->hueY(), 117) << std::hex << grey;
        const uint32_t found = GetPixel(p->plane(), p->svX(), p->svY());
        EXPECT_EQ(neet::ColorDistanceSq(found, grey), nearestDistance(*p, 117, grey));
        EXPECT_EQ(p->color(), grey);
    }
    // Greys the left column holds exactly are found there, the first in row order.
    std::unique_ptr<ColorPicker> p(barPicker(124, 120));
    p->setValue(0xFFFFFFFFu);
    EXPECT_EQ(p->svX(), 0);
    EXPECT_EQ(p->svY(), 0);
    p->setValue(0xFF000000u);
    EXPECT_EQ(p->svX(), 0);
    EXPECT_EQ(p->svY(), 119);
}

TEST(ColorPickerSetValue, PureHuesAreFoundExactly) {
    const struct {
        uint32_t colour;
        int row;
    } hues[] = {{0xFFFF0000u, 0},  {0xFFFF00FFu, 20}, {0xFF0000FFu, 40},
                {0xFF00FFFFu, 60}, {0xFF00FF00u, 80}, {0xFFFFFF00u, 100}};
    for (const auto& h : hues) {
        std::unique_ptr<ColorPicker> p(barPicker(124, 120));
        p->setValue(h.colour);
        EXPECT_EQ(p->hueY(), h.row) << std::hex << h.colour;
        EXPECT_EQ(p->svX(), 99);
        EXPECT_EQ(p->svY(), 0);
        EXPECT_EQ(GetPixel(p->plane(), p->svX(), p->svY()), h.colour);
    }
}

// Hues near 360 have their nominal row at the bottom or top of the strip; the candidates wrap
// round to the other end and the best of the five wins, the earliest on a tie.
TEST(ColorPickerSetValue, WrappedCandidateRows) {
    const struct {
        uint32_t colour;
        std::vector<int> rows;
    } cases[] = {
        {0xFFFF0004u, {118, 119, 0, 1, 2}},    // hue 359.06: nominal row 0
        {0xFFFF0008u, {118, 119, 0, 1, 2}},    // hue 358.1: nominal row 0
        {0xFFFF0800u, {117, 118, 119, 0, 1}},  // hue 1.88: nominal row 119
        {0xFFFF0010u, {119, 0, 1, 2, 3}},      // hue 356.2: nominal row 1
    };
    for (const auto& c : cases) {
        std::unique_ptr<ColorPicker> p(barPicker(124, 120));
        p->setValue(c.colour);
        int best = INT32_MAX, bestRow = -1;
        for (int row : c.rows) {
            const int d = nearestDistance(*p, row, c.colour);
            if (d < best) best = d, bestRow = row;
        }
        EXPECT_EQ(p->hueY(), bestRow) << std::hex << c.colour;
        EXPECT_EQ(neet::ColorDistanceSq(GetPixel(p->plane(), p->svX(), p->svY()), c.colour), best);
    }
}

TEST(ColorPickerSetValue, StoresTheArgumentWithItsAlpha) {
    std::unique_ptr<ColorPicker> p(barPicker(124, 120));
    p->setValue(0x80123456u);
    EXPECT_EQ(p->color(), 0x80123456u);
    EXPECT_TRUE(p->touched());
    EXPECT_EQ(GetPixel(p->plane(), p->svX(), p->svY()) >> 24, 0xFFu);
}

// --- Ring layout ------------------------------------------------------------------------------

ColorPicker* ringPicker(int width, int height) {
    auto* p = new ColorPicker;
    p->setMode(ColorPicker::kRing);
    p->resize(width, height, 1.0);
    return p;
}

struct RingCase {
    int n, ringWidth, s;
    neet::TRect planeRect;
    int lastOff, firstOn;  // radii on either side of the inner edge of the hue band
};

TEST(ColorPickerRing, Geometry) {
    const RingCase cases[] = {
        {100, 18, 44, {28, 28, 44, 44}, 33, 34},
        {200, 20, 111, {45, 45, 111, 111}, 81, 82},
    };
    for (const RingCase& c : cases) {
        std::unique_ptr<ColorPicker> p(ringPicker(c.n, c.n));
        EXPECT_EQ(p->ringSide(), c.n);
        EXPECT_EQ(p->ringWidth(), c.ringWidth);
        EXPECT_EQ(p->planeSide(), c.s);
        EXPECT_EQ(p->planeRect(), c.planeRect);
        EXPECT_EQ(p->plane().Width(), c.s);
        EXPECT_EQ(p->plane().Height(), c.s);
        const int half = c.n / 2;
        // Both ends of the band, to the right and to the left of the centre.
        const struct {
            int r;
            bool hue;
        } radii[] = {{c.lastOff, false}, {c.firstOn, true}, {half, true}, {half + 1, false}};
        for (const auto& r : radii) {
            for (int sign : {1, -1}) {
                p->press(half + sign * r.r, half);
                EXPECT_EQ(p->isDraggingHue(), r.hue) << c.n << " r=" << r.r << " sign " << sign;
                p->release();
            }
        }
    }
}

TEST(ColorPickerRing, FreshRingPlaneIsRedAndMarkerOnBlack) {
    std::unique_ptr<ColorPicker> p(ringPicker(100, 100));
    EXPECT_EQ(p->hueAngle(), 0.0);
    EXPECT_EQ(GetPixel(p->plane(), 43, 0), 0xFFFF0000u);
    EXPECT_EQ(p->svX(), 0);
    EXPECT_EQ(p->svY(), 43);
}

TEST(ColorPickerRing, RingPixelsCarryTheirHueAndTheMaskAsAlpha) {
    std::unique_ptr<ColorPicker> p(ringPicker(100, 100));
    EXPECT_EQ(GetPixel(p->ring(), 95, 50), 0xFFFF0000u);  // angle 0, inside the band
    EXPECT_EQ(GetPixel(p->ring(), 50, 95), 0xFF7FFF00u);  // angle 90 degrees
    EXPECT_EQ(GetPixel(p->ring(), 50, 50), 0u);           // the hole
    EXPECT_EQ(GetPixel(p->ring(), 0, 0), 0u);             // outside the disc
}

TEST(ColorPickerRing, HueDragTurnsThePlane) {
    std::unique_ptr<ColorPicker> p(ringPicker(100, 100));
    p->press(50, 95);  // straight down: 90 degrees
    ASSERT_TRUE(p->isDraggingHue());
    EXPECT_NEAR(p->hueAngle(), 3.14159265358979 / 2, 1e-12);
    EXPECT_EQ(GetPixel(p->plane(), 43, 0), p->hueColourAt(p->hueAngle()));
    EXPECT_EQ(p->hueColourAt(p->hueAngle()), 0xFF7FFF00u);
    p->drag(5, 50);  // left: 180 degrees, cyan
    EXPECT_EQ(GetPixel(p->plane(), 43, 0), 0xFF00FFFFu);
    p->release();
}

TEST(ColorPickerRing, PlaneDragPicksThePixelUnderTheMarker) {
    std::unique_ptr<ColorPicker> p(ringPicker(100, 100));
    p->setValue(0xFF0000FFu);
    p->press(28 + 10, 28 + 5);
    ASSERT_TRUE(p->isDraggingPlane());
    EXPECT_EQ(p->svX(), 10);
    EXPECT_EQ(p->svY(), 5);
    EXPECT_EQ(p->color(), GetPixel(p->plane(), 10, 5) | 0xFF000000u);
    p->drag(0, 1000);
    EXPECT_EQ(p->svX(), 0);
    EXPECT_EQ(p->svY(), 43);
    EXPECT_EQ(p->color(), 0xFF000000u);
}

TEST(ColorPickerRing, SetValueFindsTheHueAndTheNearestPixel) {
    std::unique_ptr<ColorPicker> p(ringPicker(200, 200));
    p->setValue(0xFF808080u);
    EXPECT_EQ(p->hueAngle(), 0.0);
    p->setValue(0xFF00FFFFu);
    EXPECT_NEAR(p->hueAngle(), 3.14159265358979, 1e-6);
    EXPECT_EQ(GetPixel(p->plane(), p->svX(), p->svY()), 0xFF00FFFFu);
    EXPECT_EQ(p->color(), 0xFF00FFFFu);
}

TEST(ColorPickerRing, WideWidgetKeepsTheWheelInItsLeftSquare) {
    std::unique_ptr<ColorPicker> p(ringPicker(300, 100));
    EXPECT_EQ(p->ringSide(), 100);
    EXPECT_EQ(p->planeRect(), neet::TRect(28, 28, 44, 44));
    p->paint(0xFF123456u);
    EXPECT_EQ(GetPixel(p->view(), 250, 50), 0xFF123456u);
    EXPECT_EQ(GetPixel(p->view(), 0, 0), 0xFF123456u);
    EXPECT_EQ(GetPixel(p->view(), 28 + 43, 28), 0xFFFF0000u);  // the plane's top-right
}

// A ring of side 37 has no room for a plane (side 0); 38 has a plane of one pixel.
TEST(ColorPickerRing, TooSmallRingKeepsItsLayout) {
    EXPECT_EQ(ColorPicker::planeSideFor(37), 0);
    EXPECT_EQ(ColorPicker::planeSideFor(38), 1);
    for (int small : {37, 30, 1}) {
        std::unique_ptr<ColorPicker> p(ringPicker(100, 100));
        p->setValue(0xFF0000FFu);
        const int x = p->svX(), y = p->svY();
        p->press(28 + x, 28 + y);
        p->release();
        const uint32_t picked = p->color();
        p->resize(small, 120, 1.0);
        EXPECT_EQ(p->ringSide(), 100) << small;
        EXPECT_EQ(p->planeRect(), neet::TRect(28, 28, 44, 44));
        EXPECT_EQ(p->plane().Width(), 44);
        p->press(28 + x, 28 + y);
        EXPECT_TRUE(p->isDraggingPlane());
        EXPECT_EQ(p->svX(), x);
        EXPECT_EQ(p->svY(), y);
        EXPECT_EQ(p->color(), picked);
    }
    std::unique_ptr<ColorPicker> p(ringPicker(100, 100));
    p->resize(38, 38, 1.0);
    EXPECT_EQ(p->ringSide(), 38);
    EXPECT_EQ(p->planeRect(), neet::TRect(19, 19, 1, 1));
    p->press(19, 19);
    EXPECT_EQ(p->color(), GetPixel(p->plane(), 0, 0) | 0xFF000000u);
}

// A plane narrower than one pixel (width below stripW + 5) keeps the previous layout.
TEST(ColorPickerBar, NarrowWidgetKeepsItsLayout) {
    std::unique_ptr<ColorPicker> p(barPicker(124, 120));
    p->resize(24, 50, 1.0);
    EXPECT_EQ(p->planeRect(), neet::TRect(0, 0, 100, 120));
    p->resize(25, 50, 1.0);
    EXPECT_EQ(p->planeRect(), neet::TRect(0, 0, 1, 50));
    p->resize(0, 50, 1.0);
    EXPECT_EQ(p->planeRect(), neet::TRect(0, 0, 1, 50));
}

TEST(ColorPickerBadInput, ScalesThatAreNotSaneLayOutAsOne) {
    for (double scale : {std::nan(""), 0.0, -2.0, 1e300}) {
        std::unique_ptr<ColorPicker> p(barPicker(10, 10));
        p->resize(124, 120, scale);
        EXPECT_EQ(p->hueRect(), neet::TRect(104, 0, 20, 120)) << scale;
    }
}

// A size whose view cannot be had keeps the whole previous layout, in both layouts.
TEST(ColorPickerBadInput, AbsurdSizesKeepTheLayout) {
    std::unique_ptr<ColorPicker> bar(barPicker(124, 120));
    bar->resize(1 << 20, 1 << 20, 1.0);
    EXPECT_EQ(bar->planeRect(), neet::TRect(0, 0, 100, 120));
    EXPECT_EQ(bar->plane().Width(), 100);
    std::unique_ptr<ColorPicker> ring(ringPicker(100, 100));
    ring->resize(1 << 20, 1 << 20, 1.0);
    EXPECT_EQ(ring->ringSide(), 100);
    EXPECT_EQ(ring->planeRect(), neet::TRect(28, 28, 44, 44));
    ring->press(50, 50);
    EXPECT_EQ(ring->color(), GetPixel(ring->plane(), 22, 22) | 0xFF000000u);
}

TEST(ColorPickerBadInput, UnlaidPickerTakesValuesAndPresses) {
    ColorPicker p;
    p.setValue(0xFF336699u);
    EXPECT_EQ(p.color(), 0xFF336699u);
    p.press(0, 0);
    EXPECT_FALSE(p.isDragging());
    p.paint(0xFF000000u);
    EXPECT_EQ(p.color(), 0xFF336699u);
}

// Switching the layout keeps every marker; resizes of a touched bar picker clamp them.
TEST(ColorPickerLayout, SwitchKeepsTheMarkers) {
    std::unique_ptr<ColorPicker> p(barPicker(224, 200));
    p->setValue(0xFF4080C0u);
    const int hueY = p->hueY(), x = p->svX(), y = p->svY();
    const double angle = p->hueAngle();
    p->setMode(ColorPicker::kRing);
    p->resize(224, 200, 1.0);
    EXPECT_EQ(p->hueY(), hueY);
    EXPECT_EQ(p->svX(), x);
    EXPECT_EQ(p->svY(), y);
    EXPECT_EQ(p->hueAngle(), angle);
    p->setMode(ColorPicker::kBar);
    p->resize(224, 200, 1.0);
    EXPECT_EQ(p->hueY(), hueY);
    EXPECT_EQ(p->svX(), x);
    EXPECT_EQ(p->svY(), y);
    p->resize(40, 30, 1.0);
    EXPECT_EQ(p->svX(), std::min(x, 15));
    EXPECT_EQ(p->svY(), std::min(y, 29));
    EXPECT_EQ(p->hueY(), std::min(hueY, 29));
}

TEST(ColorPickerLayout, SetModeClamps) {
    ColorPicker p;
    for (const auto& c : {std::pair<int, int>{-3, 0}, {0, 0}, {1, 1}, {2, 1}, {99, 1}}) {
        p.setMode(c.first);
        EXPECT_EQ(p.mode(), c.second) << c.first;
    }
}

TEST(ColorPickerPaint, BarViewHoldsPlaneAndStripWithMarkers) {
    std::unique_ptr<ColorPicker> p(barPicker(124, 120));
    p->setValue(0xFF00FF00u);
    p->paint(0xFF202020u);
    EXPECT_EQ(GetPixel(p->view(), 101, 60), 0xFF202020u);  // the gap
    EXPECT_EQ(GetPixel(p->view(), 0, 119), 0xFF000000u);
    EXPECT_EQ(GetPixel(p->view(), 123, 0), 0xFFFF0000u);
    // The marker shows the picked colour at its centre inside a white ring.
    EXPECT_EQ(GetPixel(p->view(), 99, 0), 0xFF00FF00u);
    EXPECT_EQ(GetPixel(p->view(), 94, 2), 0xFFFFFFFFu);
}

// The ring shows over the background it is painted on, through theme changes and resizes,
// including a ring kept by a view too small for a new one: every view pixel of the ring's square
// away from the plane and the markers is the ring pixel over that background.
TEST(ColorPickerPaint, RingViewFollowsTheBackgroundAndTheSize) {
    std::unique_ptr<ColorPicker> p(ringPicker(100, 100));
    const struct {
        int width, height;
        uint32_t background;
    } cases[] = {
        {100, 100, 0xFF202020u}, {100, 100, 0xFFF0F0F0u}, {100, 100, 0xFFF0F0F0u},
        {160, 130, 0xFFF0F0F0u}, {160, 130, 0xFF3C3C3Cu}, {30, 120, 0xFF808080u},
    };
    for (const auto& c : cases) {
        p->resize(c.width, c.height, 1.0);
        p->paint(c.background);
        const neet::CImage32& ring = p->ring();
        const int n = p->ringSide();
        const int half = n / 2;
        const int margin = 7 * p->ringWidth() / 18 + 1;
        const neet::TRect plane = p->planeRect();
        const int hueX = half + int(std::cos(p->hueAngle()) * (half - p->ringWidth() / 2));
        const int hueY = half + int(std::sin(p->hueAngle()) * (half - p->ringWidth() / 2));
        neet::CImage32 expected(n, n);
        neet::Fill(expected, c.background);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) neet::BlendPixel(expected, x, y, GetPixel(ring, x, y), 255);
        int compared = 0;
        for (int y = 0; y < std::min(n, p->view().Height()); ++y) {
            for (int x = 0; x < std::min(n, p->view().Width()); ++x) {
                const bool nearPlane = x >= plane.x - margin && x < plane.x + plane.w + margin &&
                                       y >= plane.y - margin && y < plane.y + plane.h + margin;
                const bool nearHue = std::abs(x - hueX) <= margin && std::abs(y - hueY) <= margin;
                if (nearPlane || nearHue) continue;
                ++compared;
                ASSERT_EQ(GetPixel(p->view(), x, y), GetPixel(expected, x, y))
                    << c.width << "x" << c.height << " at " << x << "," << y;
            }
        }
        EXPECT_GT(compared, n) << c.width;
        // A corner outside the disc shows the background alone, a band pixel its hue alone.
        EXPECT_EQ(GetPixel(p->view(), 0, 0), c.background);
        if (half < p->view().Width())
            EXPECT_EQ(GetPixel(p->view(), half, n - 5), GetPixel(ring, half, n - 5) | 0xFF000000u);
    }
}

// --- Shared helpers -----------------------------------------------------------------------------

TEST(FrameHelpers, ThicknessByScale) {
    const struct {
        double scale;
        int t;
    } cases[] = {{1.0, 1}, {1.99, 1}, {2.0, 2}, {3.99, 2}, {4.0, 4}, {6.0, 4}};
    for (const auto& c : cases) EXPECT_EQ(swatchFrameThickness(c.scale), c.t) << c.scale;
}

TEST(FrameHelpers, FilledFrameDarkensTheEdgeOnly) {
    for (double scale : {1.0, 2.0, 4.0}) {
        const int t = swatchFrameThickness(scale);
        neet::CImage32 image(20, 20);
        drawFilledFrame(image, 0xFFFFFFFFu, scale);
        EXPECT_EQ(GetPixel(image, t - 1, 10), 0xFF7F7F7Fu) << scale;
        EXPECT_EQ(GetPixel(image, 19 - (t - 1), 10), 0xFF7F7F7Fu) << scale;
        EXPECT_EQ(GetPixel(image, 10, t - 1), 0xFF7F7F7Fu) << scale;
        EXPECT_EQ(GetPixel(image, t, 10), 0xFFFFFFFFu) << scale;
        EXPECT_EQ(GetPixel(image, 10, 10), 0xFFFFFFFFu) << scale;
    }
}

TEST(FrameHelpers, TransparentSwatch) {
    neet::CImage32 image(40, 40);
    neet::Fill(image, 0xFF000000u);
    drawTransparentSwatch(image, 3, true, 1.0);
    EXPECT_EQ(GetPixel(image, 0, 0), 0xFFFF0000u);  // selected: red 2 pixels
    EXPECT_EQ(GetPixel(image, 1, 20), 0xFFFF0000u);
    EXPECT_EQ(GetPixel(image, 2, 20), 0xFF000000u);
    EXPECT_EQ(GetPixel(image, 3, 20), 0xFF808080u);  // the swatch's own frame
    EXPECT_EQ(GetPixel(image, 4, 4), 0xFFFFFFFFu);   // first cell, 8 pixels from the corner
    EXPECT_EQ(GetPixel(image, 10, 4), 0xFFFFFFFFu);
    EXPECT_EQ(GetPixel(image, 11, 4), 0xFFE0E0E0u);
    EXPECT_EQ(GetPixel(image, 11, 11), 0xFFFFFFFFu);
    neet::CImage32 plain(16, 16);
    neet::Fill(plain, 0xFF000000u);
    drawTransparentSwatchPlain(plain, 1.0);
    EXPECT_EQ(GetPixel(plain, 0, 0), 0xFF808080u);
    EXPECT_EQ(GetPixel(plain, 1, 1), 0xFFFFFFFFu);
    EXPECT_EQ(GetPixel(plain, 8, 1), 0xFFE0E0E0u);
}

TEST(FrameHelpers, NestedOutlinesNeverCollapse) {
    neet::CImage32 image(10, 10);
    neet::Fill(image, 0u);
    drawRectFrame(image, 2, 2, 3, 3, 0xFFFFFFFFu, 255, 3);
    // Outline 2 of a 3 x 3 rectangle still spans two pixels: (4, 4) to (5, 5).
    EXPECT_EQ(GetPixel(image, 5, 5), 0xFFFFFFFFu);
    EXPECT_EQ(GetPixel(image, 2, 2), 0xFFFFFFFFu);
    EXPECT_EQ(GetPixel(image, 6, 6), 0u);
}

TEST(SliderRange, TotalsBelowThePageGiveAnEmptyRange) {
    QScrollBar bar;
    const struct { int total, page, max; } cases[] = {{100, 30, 70}, {30, 30, 0}, {10, 30, 0}};
    for (const auto& c : cases) {
        setupSliderRange(&bar, c.total, c.page);
        EXPECT_EQ(bar.minimum(), 0);
        EXPECT_EQ(bar.maximum(), c.max);
        EXPECT_EQ(bar.pageStep(), c.page);
        EXPECT_EQ(bar.singleStep(), 10);
    }
    setupSliderRangeStep(&bar, 12, 25, 100);
    EXPECT_EQ(bar.maximum(), 200);
    EXPECT_EQ(bar.singleStep(), 25);
    setupSliderRangeStep(&bar, 4, 25, 100);
    EXPECT_EQ(bar.maximum(), 0);
}

}  // namespace color_picker_test
