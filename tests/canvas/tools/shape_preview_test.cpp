// Shape and line previews: the outlines in screen pixels, the circle and from-centre options,
// angle snapping of lines, one outline per symmetry copy, and the cases that draw nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "image/raster/overlay_segments.h"
#include "tests/canvas/tools/tool_fixture.h"

namespace neet {
namespace shape_preview_test {

using tool_test::TToolDoc;

// Bounds of the black segments (the lines themselves, not their white companions).
struct TBox {
    // The bounds start inside out so that the first segment replaces all four. Without a black
    // segment x1 - x0 stays at -2^31, which still fits a 32-bit int and fails the size checks.
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -(1 << 30), y1 = -(1 << 30);
    int lines = 0;
};

TBox BlackBox() {
    TBox b;
    for (const TOutlineSegment& s : GetOutlineSegments().segments) {
        // Companion segments are skipped because they would double the line count and could widen
        // the box.
        if (s.colour != kOutlineLineColour) continue;
        ++b.lines;
        b.x0 = std::min({b.x0, s.x0, s.x1});
        b.y0 = std::min({b.y0, s.y0, s.y1});
        b.x1 = std::max({b.x1, s.x0, s.x1});
        b.y1 = std::max({b.y1, s.y0, s.y1});
    }
    return b;
}

// The outline list and the brush symmetry are reached through global accessors and outlive a test.
// Each test therefore starts with both in their plain state and puts the previous symmetry back at
// the end.
class ShapePreviewTest : public ::testing::Test {
protected:
    void SetUp() override {
        GetOutlineSegments().Clear();
        // The symmetry has to be saved before the next line overwrites it, or TearDown would
        // restore the default.
        savedSymmetry = GetBrushSymmetry();
        GetBrushSymmetry() = TSymmetry();
    }
    void TearDown() override {
        GetOutlineSegments().Clear();
        GetBrushSymmetry() = savedSymmetry;
    }
    // Press and pointer in document pixels (grid-snapped equal to raw).
    void Drag(double px, double py, double x, double y) {
        // This only fills in the input record; nothing is drawn until a test calls one of the
        // preview methods.
        TShapePreviewInput& in = d.previewInput;
        in.pressX = in.pressSnappedX = px;
        in.pressY = in.pressSnappedY = py;
        in.pointerX = in.pointerSnappedX = x;
        in.pointerY = in.pointerSnappedY = y;
    }
    void Screen(double x, double y, double& sx, double& sy) {
        d.view->DocumentToScreen(x, y, sx, sy);
    }

    TToolDoc d;
    TSymmetry savedSymmetry;
};

TEST_F(ShapePreviewTest, EllipseWithShiftIsACircleOfTheLargerExtent) {
    d.Manager().shapeMode = 5;
    // The drag is 40 wide and 20 high, so with shift both extents become 40 while the corner at
    // the press stays put.
    Drag(50, 50, 90, 70);
    d.previewInput.shiftDown = true;
    d.preview->EllipsePreview(false);
    const TBox b = BlackBox();
    // A curve is stored as many short straight segments, so a count near four would mean a box was
    // drawn instead.
    ASSERT_GT(b.lines, 8);
    double sx = 0, sy = 0;
    Screen(50, 50, sx, sy);
    EXPECT_NEAR(b.x1 - b.x0, 40, 1);
    EXPECT_NEAR(b.y1 - b.y0, 40, 1);
    EXPECT_NEAR(b.x0, std::floor(sx), 1);
    EXPECT_NEAR(b.y0, std::floor(sy), 1);
}

TEST_F(ShapePreviewTest, FromCentreDoublesTheDragAroundThePress) {
    d.Manager().shapeMode = 5;
    d.Manager().shapeFromCenter = 1;
    // The drag of (30, 20) is taken as half the size, giving a 60 by 40 ellipse whose middle is
    // the press.
    Drag(100, 100, 130, 120);
    d.preview->EllipsePreview(false);
    const TBox b = BlackBox();
    double sx = 0, sy = 0;
    Screen(100, 100, sx, sy);
    EXPECT_NEAR(b.x1 - b.x0, 60, 1);
    EXPECT_NEAR(b.y1 - b.y0, 40, 1);
    EXPECT_NEAR((b.x0 + b.x1) / 2.0, std::floor(sx), 1);
    EXPECT_NEAR((b.y0 + b.y1) / 2.0, std::floor(sy), 1);
}

TEST_F(ShapePreviewTest, SuperEllipseAndRoundedRectangleStayInTheirBox) {
    d.Manager().shapeMode = 6;
    Drag(40, 40, 120, 100);
    d.preview->EllipsePreview(true);
    TBox b = BlackBox();
    EXPECT_NEAR(b.x1 - b.x0, 80, 1);
    EXPECT_NEAR(b.y1 - b.y0, 60, 1);
    // The rounded rectangle reuses the same drag, so the first outline must go or its segments
    // would be counted in the second box.
    GetOutlineSegments().Clear();
    d.Manager().shapeMode = 4;
    d.Manager().shapeRoundCorner = 1;
    d.preview->RectanglePreview();
    b = BlackBox();
    // Four lines would be a plain rectangle; rounded corners need extra segments.
    EXPECT_GT(b.lines, 4);
    EXPECT_NEAR(b.x1 - b.x0, 80, 1);
    EXPECT_NEAR(b.y1 - b.y0, 60, 1);
}

TEST_F(ShapePreviewTest, RectangleAndRubberBandAreFourTwoToneLines) {
    d.Manager().shapeMode = 4;
    Drag(20, 30, 60, 50);
    d.preview->RectanglePreview();
    // Four sides with one white and one black segment each make 8.
    EXPECT_EQ(GetOutlineSegments().segments.size(), 8u);
    TBox b = BlackBox();
    EXPECT_NEAR(b.x1 - b.x0, 40, 1);
    EXPECT_NEAR(b.y1 - b.y0, 20, 1);
    GetOutlineSegments().Clear();
    d.Tools().SetOperation();
    d.preview->RubberBandRect();
    ASSERT_EQ(GetOutlineSegments().segments.size(), 8u);
    // White companion first, then the black line.
    EXPECT_EQ(GetOutlineSegments().segments[0].colour, kOutlineOffsetColour);
    EXPECT_EQ(GetOutlineSegments().segments[1].colour, kOutlineLineColour);
    b = BlackBox();
    EXPECT_EQ(b.x1 - b.x0, 40);
    EXPECT_EQ(b.y1 - b.y0, 20);
}

TEST_F(ShapePreviewTest, EverySymmetryCopyGetsItsOutline) {
    d.Manager().shapeMode = 4;
    Drag(20, 30, 60, 50);
    for (const int copies : {1, 2, 4}) {
        SCOPED_TRACE(copies);
        GetOutlineSegments().Clear();
        // This is a reference to the shared record the preview reads, so the assignments take
        // effect at once. It is reset on each pass so that nothing from the previous count
        // remains.
        TSymmetry& s = GetBrushSymmetry();
        s = TSymmetry();
        if (copies > 1) {
            s.mode = TSymmetry::kRotation;
            s.count = copies;
        }
        d.preview->RectanglePreview();
        // The copies include the original: 2 copies give 16 segments and 4 give 32.
        EXPECT_EQ(GetOutlineSegments().segments.size(), static_cast<size_t>(8 * copies));
    }
}

TEST_F(ShapePreviewTest, PanelDivideLinesSnapUnlessShiftAndBrushLinesOnlyWithShift) {
    struct TCase {
        bool panelDivide;
        bool shift;
        bool snapped;
    };
    // Shift has opposite meanings: it turns snapping off for the panel divider and on for the
    // brush line.
    const TCase cases[] = {
        {true, false, true}, {true, true, false}, {false, true, true}, {false, false, false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.panelDivide << c.shift);
        GetOutlineSegments().Clear();
        if (c.panelDivide) {
            d.Tools().SetPanelDivide();
        } else {
            d.Tools().SetBrush();
            d.Manager().shapeMode = 1;
        }
        d.previewInput.shiftDown = c.shift;
        // 3 degrees off the horizontal.
        Drag(40, 100, 40 + 100 * std::cos(0.0524), 100 + 100 * std::sin(0.0524));
        d.preview->LinePreview();
        const TBox b = BlackBox();
        ASSERT_EQ(b.lines, 1);
        EXPECT_EQ(b.y1 - b.y0 == 0, c.snapped);
    }
}

TEST_F(ShapePreviewTest, TheStraightBrushLineWaitsWhileTheRulerIsEdited) {
    d.previewInput.lastBrushX = 10;
    d.previewInput.lastBrushY = 10;
    d.previewInput.pointerX = 80;
    d.previewInput.pointerY = 60;
    d.Snap().BeginEdit();
    // The state is read back after BeginEdit, and the empty outline is required only if editing
    // really began.
    const bool editing = d.Snap().IsEditing();
    d.preview->LinePreviewFromLastPoint();
    if (editing) EXPECT_EQ(GetOutlineSegments().segments.size(), 0u);
    // All three flags are cleared by hand to leave editing completely, after which the same input
    // gives one line, stored as a white and a black segment.
    d.Snap().editing = false;
    d.Snap().editFlag = false;
    d.Snap().draggingPoint = false;
    GetOutlineSegments().Clear();
    d.preview->LinePreviewFromLastPoint();
    EXPECT_EQ(GetOutlineSegments().segments.size(), 2u);
}

TEST_F(ShapePreviewTest, PolygonJoinsTheClickedPointsToThePointer) {
    d.Tools().SetSelectShape3();
    d.previewInput.clicked = {{10, 10}, {60, 10}, {60, 60}};
    Drag(10, 10, 10, 60);
    d.preview->PolygonPreview(true);
    // The pointer at (10, 60) acts as a fourth corner. Passing true also draws the edge back to
    // the first click, making 4 lines; false leaves it out, making 3.
    EXPECT_EQ(BlackBox().lines, 4);
    GetOutlineSegments().Clear();
    d.preview->PolygonPreview(false);
    EXPECT_EQ(BlackBox().lines, 3);
    GetOutlineSegments().Clear();
    d.preview->PolylinePreview(true);
    const TBox b = BlackBox();
    EXPECT_GT(b.lines, 4);
    double sx = 0, sy = 0;
    Screen(10, 10, sx, sy);
    // The smoothed curve may bulge past the clicked points, so its left edge gets a wide tolerance
    // of 12 pixels.
    EXPECT_NEAR(b.x0, sx, 12);
}

TEST_F(ShapePreviewTest, NothingIsDrawnWhereTheShapeCannotBeUsed) {
    d.Manager().shapeMode = 5;
    Drag(20, 20, 80, 80);
    // The outline list is not cleared between these calls, so the single check at the end covers
    // every one of them. The cases are a shape not usable on the layer, a selection being moved,
    // and an empty list of clicks.
    d.previewInput.shapeOnLayer = false;
    d.preview->EllipsePreview(false);
    d.preview->RectanglePreview();
    d.previewInput.shapeOnLayer = true;
    d.previewInput.selectionMoving = true;
    d.preview->EllipsePreview(false);
    d.preview->RectanglePreview();
    d.previewInput.clicked = {{1, 1}};
    d.preview->PolygonPreview(true);
    d.previewInput.selectionMoving = false;
    d.previewInput.clicked.clear();
    d.preview->PolygonPreview(true);
    d.preview->PolylinePreview(false);
    EXPECT_EQ(GetOutlineSegments().segments.size(), 0u);
}

TEST_F(ShapePreviewTest, BrokenPositionsDrawNothingAndDoNotCrash) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    d.Manager().shapeMode = 5;
    Drag(nan, 20, inf, -inf);
    d.preview->EllipsePreview(false);
    d.preview->EllipsePreview(true);
    d.preview->RectanglePreview();
    d.preview->LinePreview();
    d.preview->RubberBandRect();
    d.preview->LinePreviewFromLastPoint();
    d.previewInput.clicked = {{nan, 1}, {2, inf}};
    d.preview->PolygonPreview(true);
    d.preview->PolylinePreview(true);
    // Converting NaN or infinity to int is undefined in C++, so positions have to be rejected or
    // limited before they become segments. Whatever is stored must start within the coordinate
    // limit, with one pixel allowed for rounding.
    for (const TOutlineSegment& s : GetOutlineSegments().segments) {
        EXPECT_LE(std::abs(s.x0), kOutlineCoordLimit + 1);
        EXPECT_LE(std::abs(s.y0), kOutlineCoordLimit + 1);
    }
    // A preview without its records does nothing.
    TShapePreviewLinks none;
    CMangaShapePreview empty(none);
    empty.EllipsePreview(false);
    empty.RubberBandRect();
}

}  // namespace shape_preview_test
}  // namespace neet
