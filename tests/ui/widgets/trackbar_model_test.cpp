// The trackbar models: value mapping, knob order, nearest knobs, the breakpoint scale and the step
// cells, and what each renders.
#include "ui/widgets/trackbar_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "base/numeric/pixel_value.h"
#include "image/plain/pixel_access.h"

namespace trackbar_model_test {

using neet::GetPixel;

// A bar at x = 10, 100 pixels wide, over 0..255.
void layoutByte(TrackbarModel& m) {
    m.layout(10, 0, 100, 16);
    m.setRange(0, 255, 255);
}

TEST(TrackbarModel, PressMapsTheBarOntoTheRange) {
    const struct {
        int x;
        double value;
    } cases[] = {{10, 0.0}, {60, 127.5}, {109, 252.45}, {30, 51.0}};
    for (const auto& c : cases) {
        TrackbarModel m;
        layoutByte(m);
        m.addKnob(0);
        m.press(c.x, 5);
        EXPECT_TRUE(m.isDragging());
        EXPECT_NEAR(m.knobAt(0), c.value, 1e-9) << c.x;
    }
}

TEST(TrackbarModel, PressOutsideTheBarOrWithoutKnobsDoesNothing) {
    TrackbarModel m;
    layoutByte(m);
    m.press(50, 5);
    EXPECT_FALSE(m.isDragging());  // no knobs
    m.addKnob(40);
    for (const auto& p : {std::pair<int, int>{9, 5}, {110, 5}, {50, -1}, {50, 16}}) {
        m.press(p.first, p.second);
        EXPECT_FALSE(m.isDragging()) << p.first << "," << p.second;
        EXPECT_EQ(m.knobAt(0), 40);
    }
    m.setEnabled(false);
    m.press(50, 5);
    EXPECT_FALSE(m.isDragging());
}

TEST(TrackbarModel, RangeAndClamping) {
    TrackbarModel m;
    m.setRange(5, 5, 3);  // min = max: nothing changes
    EXPECT_EQ(m.min(), 0);
    EXPECT_EQ(m.max(), 100);
    EXPECT_EQ(m.upper(), 100);
    m.setRange(-50, 300, 255);
    EXPECT_EQ(m.lower(), -50);
    EXPECT_EQ(m.upper(), 255);
    m.addKnob(1000);
    m.addKnob(-1000);
    EXPECT_EQ(m.knobAt(0), 255);
    EXPECT_EQ(m.knobAt(1), -50);
    EXPECT_EQ(m.knobAt(2), 0);   // out of range
    EXPECT_EQ(m.knobAt(-1), 0);  // out of range
    m.setKnob(7, 10);            // ignored
    EXPECT_EQ(m.knobCount(), 2);
}

// Dragged beyond the right edge, a knob stops at upper, not at max.
TEST(TrackbarModel, BeyondTheBarStopsAtUpper) {
    TrackbarModel m;
    m.layout(0, 0, 100, 10);
    m.setRange(0, 300, 255);
    m.addKnob(10);
    m.press(50, 5);
    EXPECT_EQ(m.knobAt(0), 150);
    m.drag(90);
    EXPECT_EQ(m.knobAt(0), 255);  // 270 mapped
    m.drag(5000);
    EXPECT_EQ(m.knobAt(0), 255);
    m.drag(-5000);
    EXPECT_EQ(m.knobAt(0), 0);
    m.release();
    m.drag(50);
    EXPECT_EQ(m.knobAt(0), 0);  // no drag after release
}

TEST(TrackbarModel, KeepOrderHoldsKnobsOrderGapApart) {
    const struct {
        int index;
        double value, gap, expected;
    } cases[] = {
        {1, -5, 1.0, 1},     // below the left neighbour
        {1, 0, 1.0, 1},      // onto it
        {1, 200, 1.0, 199},  // onto the right one
        {1, 250, 1.0, 199},  // past it
        {1, 100, 1.0, 100},  // between: unchanged
        {1, 0, 5.0, 5},      // a wider gap
        {1, 200, 5.0, 195},  // on both sides
        {0, 300, 1.0, 99},   // the first knob has no left neighbour
        {2, 50, 1.0, 101},   // the last none on the right
    };
    for (const auto& c : cases) {
        TrackbarModel m;
        m.setRange(0, 255, 255);
        m.addKnob(0);
        m.addKnob(100);
        m.addKnob(200);
        m.setOrderGap(c.gap);
        m.setKnob(c.index, c.value);
        EXPECT_EQ(m.knobAt(c.index), c.expected) << c.index << " " << c.value;
    }
}

TEST(TrackbarModel, WithoutKeepOrderKnobsPass) {
    TrackbarModel m;
    m.setRange(0, 255, 255);
    m.addKnob(0);
    m.addKnob(100);
    m.setKeepOrder(false);
    m.setKnob(0, 150);
    EXPECT_EQ(m.knobAt(0), 150);
}

TEST(TrackbarModel, MidKnobTakesTheMeanOfItsNeighbours) {
    TrackbarModel m;
    m.setRange(0, 255, 255);
    m.addKnob(20);
    m.addKnob(128);
    m.addKnob(220);
    m.setMidKnob(1);
    EXPECT_EQ(m.knobAt(1), 120);
    m.setMidKnob(0);  // no left neighbour
    m.setMidKnob(2);  // no right neighbour
    EXPECT_EQ(m.knobAt(0), 20);
    EXPECT_EQ(m.knobAt(2), 220);
}

TEST(TrackbarModel, NearestKnobPrefersTheLowerIndexOnATie) {
    TrackbarModel m;
    m.layout(0, 0, 100, 10);
    m.setRange(0, 100, 100);
    EXPECT_EQ(m.nearestKnob(50), -1);
    m.addKnob(20);
    m.addKnob(80);
    const struct {
        double x;
        int index;
    } cases[] = {{50, 0}, {49, 0}, {51, 1}, {0, 0}, {100, 1}};
    for (const auto& c : cases) EXPECT_EQ(m.nearestKnob(c.x), c.index) << c.x;
    m.press(50, 5);
    EXPECT_EQ(m.activeKnob(), 0);
    EXPECT_EQ(m.knobAt(0), 50);
}

TEST(TrackbarModel, OneKnobRendersTheValueBar) {
    TrackbarModel m;
    m.layout(0, 0, 100, 10);
    m.setRange(0, 100, 100);
    m.addKnob(40);
    m.updateImage(1.0);
    EXPECT_EQ(GetPixel(m, 0, 0), 0xFF606060u);  // frame
    EXPECT_EQ(GetPixel(m, 1, 5), 0xFFC7E2F3u);  // light, default mixed in at 2
    EXPECT_EQ(GetPixel(m, 40, 5), neet::UIColorAccent());
    EXPECT_EQ(GetPixel(m, 41, 5), 0xFFFFFFFFu);  // background beyond the knob
    EXPECT_EQ(GetPixel(m, 39, 5), 0xFFACD6F4u);  // 255 * 39 / 100 = 99
    m.setEnabled(false);
    m.updateImage(1.0);
    EXPECT_EQ(GetPixel(m, 40, 5), 0xFFC0C0C0u);
}

TEST(TrackbarModel, KnobsRenderAsTriangles) {
    TrackbarModel m;
    m.layout(0, 0, 200, 20);
    m.setRange(0, 255, 255);
    m.addKnob(0);
    m.addKnob(255);
    m.updateImage(1.0);
    // Knob 0 at x = 0: its triangle's bottom edge runs from x = -3 to 3 at y = 7.
    EXPECT_EQ(GetPixel(m, 1, 5), 0xFF000000u);
    EXPECT_EQ(GetPixel(m, 100, 5), 0xFFFFFFFFu);
    EXPECT_EQ(GetPixel(m, 198, 5), 0xFF000000u);
    EXPECT_EQ(GetPixel(m, 10, 15), 0xFFFFFFFFu);
}

// NaN knobs are refused; a bar laid out with no width maps every drag to NaN or infinity, which
// leaves the knob where it was or at a limit, never NaN.
TEST(TrackbarModel, NaNAndZeroWidthBars) {
    TrackbarModel m;
    m.setRange(0, 255, 255);
    m.addKnob(std::nan(""));
    EXPECT_EQ(m.knobAt(0), 0);
    m.setKnob(0, 40);
    m.setKnob(0, std::nan(""));
    EXPECT_EQ(m.knobAt(0), 40);
    m.layout(0, 0, 100, 10);
    m.press(0, 5);
    m.layout(0, 0, 0, 10);
    for (int x : {0, 5, -5}) {
        m.drag(x);
        EXPECT_FALSE(std::isnan(m.knobAt(0))) << x;
    }
    m.updateImage(1.0);
}

// --- Scale model ------------------------------------------------------------------------------

void sizeScale(TrackbarScaleModel& m) {
    m.layout(10, 0, 200, 16);
    m.addScalePoint(0.0, 0.1);
    m.addScalePoint(0.5, 100);
    m.addScalePoint(1.0, 2000);
}

TEST(TrackbarScaleModel, MinValueHoldsUntilTheOwnerSetsIt) {
    TrackbarScaleModel m;
    sizeScale(m);
    m.setValue(5);
    EXPECT_EQ(m.value(), 999999);
    EXPECT_EQ(m.position(), 200);  // beyond the last breakpoint: the end
    m.setMinValue(0.1);
    const struct {
        double value, stored, position;
    } cases[] = {
        {100, 100, 100}, {0.1, 0.1, 0}, {0.05, 0.1, 0}, {1050, 1050, 150}, {2000, 2000, 200}};
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(m.setValue(c.value), c.position) << c.value;
        EXPECT_DOUBLE_EQ(m.value(), c.stored) << c.value;
    }
}

TEST(TrackbarScaleModel, DragFollowsTheBreakpoints) {
    const struct {
        int x;
        double value, position;
    } cases[] = {
        {10, 0.1, 0},      // left edge
        {60, 50.05, 50},   // halfway to the first breakpoint
        {110, 100, 100},   // on it
        {160, 1050, 150},  // halfway to the last
        {210, 2000, 200},  // right edge
        {400, 2000, 390},  // beyond: the last value
        {0, 0.1, 0},       // left of the bar: position 0
    };
    for (const auto& c : cases) {
        TrackbarScaleModel m;
        sizeScale(m);
        m.press(10, 5);
        ASSERT_TRUE(m.isDragging());
        m.drag(c.x);
        EXPECT_NEAR(m.value(), c.value, 1e-9) << c.x;
        EXPECT_EQ(m.position(), c.position) << c.x;
    }
}

TEST(TrackbarScaleModel, NoDragWithoutPressOrWhenDisabled) {
    TrackbarScaleModel m;
    sizeScale(m);
    m.drag(60);
    EXPECT_EQ(m.value(), 0);
    m.press(5, 5);  // left of the bar
    EXPECT_FALSE(m.isDragging());
    m.setEnabled(false);
    m.press(60, 5);
    EXPECT_FALSE(m.isDragging());
}

TEST(TrackbarScaleModel, NaNValueTakesTheFloor) {
    TrackbarScaleModel m;
    sizeScale(m);
    m.setMinValue(0.1);
    EXPECT_EQ(m.setValue(std::nan("")), 0);
    EXPECT_EQ(m.value(), 0.1);
}

TEST(TrackbarScaleModel, RepositionAfterResize) {
    TrackbarScaleModel m;
    sizeScale(m);
    m.setMinValue(0.1);
    m.setValue(100);
    m.layout(0, 0, 400, 16);
    m.reposition();
    EXPECT_EQ(m.position(), 200);
}

// --- Step model -------------------------------------------------------------------------------

// 0..4 on 100 pixels: five cells of 20.
TEST(TrackbarStepModel, CellsMapPositionsToValues) {
    const struct {
        int x, value;
    } cases[] = {{0, 0}, {19, 0}, {20, 1}, {39, 1}, {40, 2}, {99, 4}, {100, 4}, {500, 4}, {-30, 0}};
    for (const auto& c : cases) {
        TrackbarStepModel m;
        m.layout(0, 0, 100, 16);
        m.setRange(0, 4, 0);
        EXPECT_EQ(m.cellWidth(), 20);
        m.press(0, 5);
        m.drag(c.x);
        EXPECT_EQ(m.value(), c.value) << c.x;
    }
}

TEST(TrackbarStepModel, RangeOffsetAndSetValue) {
    TrackbarStepModel m;
    m.layout(5, 0, 90, 16);
    m.setRange(3, 5, 7);  // stored unchanged
    EXPECT_EQ(m.value(), 7);
    EXPECT_EQ(m.cellWidth(), 30);
    m.press(5 + 45, 5);
    EXPECT_EQ(m.value(), 4);
    m.setValue(-2);
    EXPECT_EQ(m.value(), 3);
    m.setValue(9);
    EXPECT_EQ(m.value(), 5);
}

// More values than pixels: cells of width 0, so a drag has nothing to land in and changes
// nothing, and only the grey background is drawn.
TEST(TrackbarStepModel, ZeroWidthCellsIgnoreDrags) {
    TrackbarStepModel m;
    m.layout(0, 0, 100, 16);
    m.setRange(0, 100, 5);  // 101 values on 100 pixels
    EXPECT_EQ(m.cellWidth(), 0);
    m.press(50, 5);
    m.drag(70);
    EXPECT_EQ(m.value(), 5);
    m.paint();
    for (int x : {0, 1, 50, 99}) EXPECT_EQ(GetPixel(m, x, 8), 0xFF808080u) << x;
    m.setRange(0, 99, 5);  // 100 values: cells of one pixel
    EXPECT_EQ(m.cellWidth(), 1);
    m.press(50, 5);
    EXPECT_EQ(m.value(), 50);
}

// The whole int range: no cell, no wrap, and painting does not walk four billion values.
TEST(TrackbarStepModel, WholeIntRange) {
    TrackbarStepModel m;
    m.layout(0, 0, 100, 16);
    m.setRange(INT32_MIN, INT32_MAX, 0);
    EXPECT_EQ(m.cellWidth(), 0);
    m.press(50, 5);
    EXPECT_EQ(m.value(), 0);
    m.paint();
    EXPECT_EQ(GetPixel(m, 50, 8), 0xFF808080u);
    // At the top of the range, the last cells still map without wrapping.
    m.setRange(INT32_MAX - 4, INT32_MAX, INT32_MAX - 4);
    m.press(99, 5);
    EXPECT_EQ(m.value(), INT32_MAX);
    m.paint();
    EXPECT_EQ(GetPixel(m, 81, 8), 0xFFA3D3F5u);
}

TEST(TrackbarStepModel, PaintLightsCellsUpToTheValue) {
    TrackbarStepModel m;
    m.layout(0, 0, 100, 16);
    m.setRange(0, 4, 2);
    m.paint();
    const uint32_t lit = 0xFFA3D3F5u;  // light with default mixed in at 128
    const struct {
        int x, y;
        uint32_t colour;
    } cases[] = {{0, 8, 0xFF808080u},  {1, 8, lit},          {18, 8, lit},
                 {19, 8, 0xFF808080u}, {20, 8, 0xFF808080u}, {21, 8, lit},
                 {41, 8, lit},         {61, 8, 0xFFFFFFFFu}, {81, 8, 0xFFFFFFFFu},
                 {5, 0, 0xFF808080u},  {5, 15, 0xFF808080u}};
    for (const auto& c : cases) EXPECT_EQ(GetPixel(m, c.x, c.y), c.colour) << c.x << "," << c.y;
    m.setEnabled(false);
    m.paint();
    EXPECT_EQ(GetPixel(m, 1, 8), 0xFFC0C0C0u);
}

}  // namespace trackbar_model_test
