// The canvas widget's input rules as tables: button kinds, the wheel clamp, pen pressure
// transitions, the cursor table and the brush outline's odd diameter.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <vector>

#include "ui/canvas/widget_canvas.h"

namespace canvas_widget_test {
namespace widget_canvas_rules_test {

// Right and middle are the only buttons with a kind of their own. Back, forward and no button at
// all expect 3, the same as left, so a button without its own kind counts as the left one.
TEST(CanvasWidgetRules, ButtonKinds) {
    const struct {
        Qt::MouseButton button;
        int kind;
    } cases[] = {
        {Qt::LeftButton, 3}, {Qt::RightButton, 5},   {Qt::MiddleButton, 4},
        {Qt::BackButton, 3}, {Qt::ForwardButton, 3}, {Qt::NoButton, 3},
    };
    // The checks are EXPECT, so a failing row does not stop the rows after it, and the trace tells
    // which row failed.
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.button));
        EXPECT_EQ(WidgetCanvas::buttonKind(c.button), c.kind);
    }
}

// The expected delta is the angle with its sign turned and held to -120..120; invert turns the
// sign once more. An angle of 240 gives -120, or 120 inverted, while 60 stays a part of a notch at
// -60. INT_MIN has no positive counterpart in an int, so it has to be limited before its sign is
// turned.
TEST(CanvasWidgetRules, WheelDeltaIsHeldToOneNotch) {
    const struct {
        int angle;
        bool invert;
        int delta;
    } cases[] = {
        // Forward (a positive angle) is negative: it zooms in.
        {0, false, 0},          {60, false, -60},      {119, false, -119},    {120, false, -120},
        {121, false, -120},     {240, false, -120},    {-120, false, 120},    {-121, false, 120},
        {-240, false, 120},     {60, true, 60},        {240, true, 120},      {-240, true, -120},
        {INT_MAX, false, -120}, {INT_MIN, false, 120}, {INT_MIN, true, -120},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.angle << " " << c.invert);
        EXPECT_EQ(WidgetCanvas::wheelDelta(c.angle, c.invert), c.delta);
    }
}

TEST(CanvasWidgetRules, PenPressureTransitions) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        bool downBefore;
        double pressure;
        int action;  // 0 press, 1 move, 2 release
        bool downAfter;
    } cases[] = {
        {false, 0.0, 1, false},                           // hovering pen
        {false, 1e-9, 0, true},                           // the smallest pressure touches
        {false, 0.5, 0, true},  {false, -0.1, 1, false},  // below 0 never presses
        {false, nan, 1, false}, {true, 0.5, 1, true},
        {true, 1e-9, 1, true},  // only exactly 0 lifts the pen
        {true, 0.0, 2, false},  {true, -0.0, 2, false},
        {true, -0.1, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.downBefore << " " << c.pressure);
        // penTransition updates the flag it is given, so each row starts from its own copy, and
        // the flag is checked after the call.
        bool down = c.downBefore;
        EXPECT_EQ(WidgetCanvas::penTransition(down, c.pressure), c.action);
        EXPECT_EQ(down, c.downAfter);
    }
}

TEST(CanvasWidgetRules, PenSequenceStartsAtFirstPressureAndEndsAtZero) {
    // A tablet press carries pressure 0: the stroke starts at the first sample above 0.
    const std::vector<double> pressures = {0.0, 0.0, 0.2, 0.6, 0.3, 0.0, 0.0, 0.4, 0.0};
    // Two strokes: 0.2 presses, 0.6 and 0.3 move, and the 0.0 after them releases. The next 0.0
    // finds the pen already up and is a move again, then 0.4 presses and the last 0.0 releases.
    const std::vector<int> expected = {1, 1, 0, 1, 1, 2, 1, 0, 2};
    // The flag is carried from sample to sample; the same pressure of 0.0 gives 1 or 2 depending
    // on it.
    bool down = false;
    std::vector<int> actions;
    for (double p : pressures) actions.push_back(WidgetCanvas::penTransition(down, p));
    EXPECT_EQ(actions, expected);
    EXPECT_FALSE(down);
}

// Loaded cursors are returned as -1 - index into the table.
constexpr int Loaded(int index) {
    // The extra -1 keeps index 0 apart from Qt::ArrowCursor, which is 0: Loaded(0) is -1 and
    // Loaded(4) is -5, so loaded cursors are negative and Qt shapes are not.
    return -1 - index;
}

TEST(CanvasWidgetRules, CursorTable) {
    const struct {
        int id;
        // Varied only for id 56. Handles 0 to 7 run through four resize shapes twice, so handles 0
        // and 4 share one; a handle outside that range gives the arrow.
        int handle;
        bool dragged;
        int cursor;
    } cases[] = {
        {0, -1, false, Qt::ArrowCursor},
        {1, -1, false, Qt::ForbiddenCursor},
        {2, -1, false, Qt::ArrowCursor},
        {3, -1, false, Loaded(4)},   // cursor_null
        {4, -1, false, Loaded(2)},   // cursor_eraser
        {5, -1, false, Loaded(8)},   // cursor_move
        {46, -1, false, Loaded(8)},  // cursor_move
        {7, -1, false, Qt::IBeamCursor},
        {13, -1, false, Loaded(6)},  // cursor_cross
        {14, -1, false, Loaded(0)},  // cursor_brush
        {15, -1, false, Loaded(1)},
        {16, -1, false, Loaded(1)},
        {17, -1, false, Loaded(3)},
        {18, -1, false, Qt::OpenHandCursor},
        {18, -1, true, Qt::ClosedHandCursor},
        {19, -1, true, Qt::ClosedHandCursor},
        {22, -1, false, Loaded(15)},  // cursor_select
        {23, -1, false, Loaded(31)},  // cursor_select_move
        {24, -1, false, Loaded(16)},
        {26, -1, false, Loaded(18)},  // cursor_select_and
        {27, -1, false, Loaded(32)},  // cursor_wand
        {30, -1, false, Loaded(35)},
        {31, -1, false, Loaded(27)},  // cursor_srope
        {35, -1, false, Loaded(23)},  // cursor_spolygon
        {39, -1, false, Loaded(19)},  // cursor_sellipse
        {42, -1, false, Loaded(22)},
        {43, -1, false, Qt::ArrowCursor},
        {47, -1, false, Loaded(9)},
        {50, -1, false, Qt::SizeAllCursor},
        {54, -1, false, Qt::SizeHorCursor},
        {55, -1, false, Qt::SizeVerCursor},
        {56, 0, false, Qt::SizeFDiagCursor},
        {56, 1, false, Qt::SizeVerCursor},
        {56, 2, false, Qt::SizeBDiagCursor},
        {56, 3, false, Qt::SizeHorCursor},
        {56, 4, false, Qt::SizeFDiagCursor},
        {56, 5, false, Qt::SizeVerCursor},
        {56, 6, false, Qt::SizeBDiagCursor},
        {56, 7, false, Qt::SizeHorCursor},
        {56, 8, false, Qt::ArrowCursor},
        {56, 9, false, Qt::ArrowCursor},
        {56, -1, false, Qt::ArrowCursor},
        {59, -1, false, Loaded(10)},
        {61, -1, false, Loaded(12)},
        {62, -1, false, Qt::ArrowCursor},
        {-5, -1, false, Qt::ArrowCursor},
        {INT_MAX, -1, false, Qt::ArrowCursor},
    };
    // Ids the table does not know, negative or as large as INT_MAX, must come back as the arrow.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << " handle " << c.handle);
        EXPECT_EQ(WidgetCanvas::cursorForId(c.id, c.handle, c.dragged), c.cursor);
    }
}

// The diameter is rounded first and an even result is then raised by one: 10.4 becomes 10 and then
// 11, while 11.5 becomes 12 and then 13. Zero ends at 1. An odd negative stays as it is, though -3
// % 2 is -1 in C++, so a check for a remainder of 1 would miss it.
TEST(CanvasWidgetRules, OutlineDiameterIsRoundedAndOdd) {
    const struct {
        double diameter;
        int odd;
    } cases[] = {
        {10.0, 11}, {11.0, 11}, {10.4, 11}, {10.5, 11}, {11.5, 13}, {9.49, 9},
        {0.0, 1},   {0.4, 1},   {1.0, 1},   {2.5, 3},   {-3.0, -3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.diameter);
        EXPECT_EQ(WidgetCanvas::OddDiameter(c.diameter), c.odd);
    }
    // NaN and infinity cannot be converted to an integer, so they give 0, an even value that no
    // rounded diameter can take.
    EXPECT_EQ(WidgetCanvas::OddDiameter(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(WidgetCanvas::OddDiameter(std::numeric_limits<double>::infinity()), 0);
    // A finite diameter too large for an integer must still come out positive; the exact value is
    // left open.
    EXPECT_GT(WidgetCanvas::OddDiameter(1e300), 0);
}

}  // namespace widget_canvas_rules_test
}  // namespace canvas_widget_test
