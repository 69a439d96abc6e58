/*
 * Drives a path object through its SVG parser, its drawing calls, its transforms and its
 * flattening into points, and compares the outcome with hand-computed values. A path stores cubic
 * segments, one flag per segment for the start of a figure, and a start and a current point; the
 * parser and the drawing calls fill these, while transforms touch the segments alone. Expected
 * segments are built by small helpers and compared exactly, coordinate by coordinate. The later
 * tests follow the segments into point lists and bounds, with tolerances where rounding enters and
 * with NaN, infinite and huge coordinates as input.
 */
#include "base/geometry/vector_path.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "base/geometry/svg_path_parse.h"

namespace vector_path_test {

using neet::CVectorPath;
using neet::TPoint2;
using neet::TRectD;
using neet::TSegment;

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// One expected segment, split by axis. Each TSegment holds four values of a single coordinate, in
// the order start, first control, second control, end, so the member names mislead: in the x part,
// y1 is the x of the first control point and y2 the x of the end.
struct TCubic {
    TSegment x, y;
};

// A straight line is a cubic whose control points sit on its ends: Line(0, 0, 10, 5) gives x {0,
// 0, 10, 10} and y {0, 0, 5, 5}. The second control on the end matters for smooth commands,
// because reflecting it about the end gives the end itself.
TCubic Line(double x0, double y0, double x, double y) {
    return {TSegment(x0, x0, x, x), TSegment(y0, y0, y, y)};
}

// Arguments come as points and are regrouped by axis. A quadratic is expected with its one control
// point given twice, not converted to true cubic controls: "Q1 1 2 0" from the origin is Curve(0,
// 0, 1, 1, 1, 1, 2, 0).
TCubic Curve(double x0, double y0, double x1, double y1, double x2, double y2, double x, double y) {
    return {TSegment(x0, x1, x2, x), TSegment(y0, y1, y2, y)};
}

// Exact equality, so it suits only inputs whose results carry no rounding, and a NaN member makes
// it false even against itself.
bool SameSegment(const TSegment& a, const TSegment& b) {
    return a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2;
}

std::string Describe(const TSegment& s) {
    return "{" + std::to_string(s.x1) + ", " + std::to_string(s.y1) + ", " + std::to_string(s.x2) +
           ", " + std::to_string(s.y2) + "}";
}

// Compares a whole path with the expected list. The text in what names the table row in the
// failure message, since many rows share this code.
void ExpectSegments(const CVectorPath& path, const std::vector<TCubic>& expected,
                    const std::string& what) {
    // The count must match before the loop, as expected is indexed by the path's own count. A
    // mismatch leaves this helper only; the calling test goes on with its next check.
    ASSERT_EQ(path.GetSegmentCount(), static_cast<int>(expected.size())) << what;
    for (int i = 0; i < path.GetSegmentCount(); ++i) {
        const TCubic& e = expected[static_cast<size_t>(i)];
        EXPECT_TRUE(SameSegment(*path.GetSegmentX(i), e.x))
            << what << " segment " << i << " x " << Describe(*path.GetSegmentX(i));
        EXPECT_TRUE(SameSegment(*path.GetSegmentY(i), e.y))
            << what << " segment " << i << " y " << Describe(*path.GetSegmentY(i));
    }
}

// One parser input with its full outcome. The segments and the current point are checked for
// failing texts too, because a failed parse keeps what was drawn before the bad token.
struct TSvgCase {
    std::string text;
    bool ok;
    std::vector<TCubic> segments;
    TPoint2 current;
};

// Smooth commands mirror the last second control about the current point. For "s1 1 2 2" at (5, 6)
// after control (3, 4) that is 2 × (5, 6) − (3, 4) = (7, 8), with the offsets then added to (5,
// 6). T does the same: (1, 1) about (2, 0) gives (3, -1), used for both controls. A move changes
// the point but not the remembered segment, so S at (5, 5) after a line to (1, 1) starts with
// control (9, 9).
TEST(VectorPathSvgTest, TokenizerTable) {
    // The rows with a NUL pass an explicit length, since a plain literal would end at the NUL: "M1
    // 1", the NUL and "L2 2" make 4 + 1 + 4 = 9 characters.
    const TSvgCase cases[] = {
        // Pairs after a move are implicit lines; a first relative move starts from the origin.
        {"M 10 20 30 40 50 60", true, {Line(10, 20, 30, 40), Line(30, 40, 50, 60)}, {50, 60}},
        {"m 10 20 30 40", true, {Line(10, 20, 40, 60)}, {40, 60}},
        // Numbers split at a second point and at a minus.
        {"M0.5.5", true, {}, {0.5, 0.5}},
        {"M0-1", true, {}, {0, -1}},
        {"M-.5-.5", true, {}, {-0.5, -0.5}},
        {"M10-5L0 0", true, {Line(10, -5, 0, 0)}, {0, 0}},
        {"M--5 3", true, {}, {0, -5}},  // a lone "-" counts as 0
        {"M . 3", true, {}, {0, 3}},
        {"M+1,+2", true, {}, {1, 2}},                       // plus signs and commas only separate
        {"M5 5 L6 6 7", true, {Line(5, 5, 6, 6)}, {6, 6}},  // a pending number is dropped
        // Z draws back to the start at once, even from there.
        {"M0 0L10 0Z", true, {Line(0, 0, 10, 0), Line(10, 0, 0, 0)}, {0, 0}},
        {"M0 0 H5 V5 Z z",
         true,
         {Line(0, 0, 5, 0), Line(5, 0, 5, 5), Line(5, 5, 0, 0), Line(0, 0, 0, 0)},
         {0, 0}},
        // Numbers before every letter or after a Z wait for the next command.
        {"1 2 L 3 4", true, {Line(0, 0, 1, 2)}, {1, 2}},
        {"M0 0 L5 0 Z 7 8 L 1 1",
         true,
         {Line(0, 0, 5, 0), Line(5, 0, 0, 0), Line(0, 0, 7, 8)},
         {7, 8}},
        {"M1 2 l3 4 h5 v-6", true, {Line(1, 2, 4, 6), Line(4, 6, 9, 6), Line(9, 6, 9, 0)}, {9, 0}},
        {"M0 0 C1 2 3 4 5 6", true, {Curve(0, 0, 1, 2, 3, 4, 5, 6)}, {5, 6}},
        {"M0 0 c1 2 3 4 5 6 s1 1 2 2",
         true,
         {Curve(0, 0, 1, 2, 3, 4, 5, 6), Curve(5, 6, 7, 8, 6, 7, 7, 8)},
         {7, 8}},
        {"M0 0 Q1 1 2 0 T4 0",
         true,
         {Curve(0, 0, 1, 1, 1, 1, 2, 0), Curve(2, 0, 3, -1, 3, -1, 4, 0)},
         {4, 0}},
        {"M0 0 q1 1 2 0 t2 0",
         true,
         {Curve(0, 0, 1, 1, 1, 1, 2, 0), Curve(2, 0, 3, -1, 3, -1, 4, 0)},
         {4, 0}},
        // After a move the smooth commands reflect the previous figure's last segment.
        {"M0 0 L1 1 M5 5 S6 6 7 7",
         true,
         {Line(0, 0, 1, 1), Curve(5, 5, 9, 9, 6, 6, 7, 7)},
         {7, 7}},
        // Arcs, exponents and unknown letters fail, keeping what came before.
        {"M0,0 A 5 5 0 0 1 10 10", false, {}, {0, 0}},
        {"M0 0 L1 1 a 5 5 0 0 1 10 10", false, {Line(0, 0, 1, 1)}, {1, 1}},
        {"M0 0 L1e2 0", false, {}, {0, 0}},
        {"M0 0 L1 1 X", false, {Line(0, 0, 1, 1)}, {1, 1}},
        // No token at all.
        {"", false, {}, {0, 0}},
        {" ,\t\n+ ,", false, {}, {0, 0}},
        // Scanning stops at a NUL character.
        {std::string("M1 1\0L2 2", 9), true, {}, {1, 1}},
        {std::string("\0M1 1", 5), false, {}, {0, 0}},
    };
    for (const TSvgCase& c : cases) {
        CVectorPath path;
        // Leaves both the start and the current point away from the origin, so rows that expect
        // (0, 0) after a failed parse prove that the points are reset along with the segments.
        path.MoveTo(100, 100);
        path.LineTo(200, 200);  // replaced by every parse, even a failed one
        EXPECT_EQ(path.ParseSvg(c.text), c.ok) << c.text;
        ExpectSegments(path, c.segments, c.text);
        EXPECT_EQ(path.GetCurrentPoint(), c.current) << c.text;
    }
}

// Flags run parallel to the segments, with 1 on a segment that opens a figure. Here the two moves
// lead to 1, 0 for the first figure and 1 for the line from (5, 5); the start point is that of the
// latest move.
TEST(VectorPathSvgTest, FiguresFromMoves) {
    CVectorPath path;
    ASSERT_TRUE(path.ParseSvg("M0 0 L1 0 L1 1 M5 5 L6 5"));
    EXPECT_EQ(path.GetFigureFlags(), (std::vector<int32_t>{1, 0, 1}));
    EXPECT_TRUE(path.HasSeveralFigures());
    EXPECT_EQ(path.GetStartPoint(), TPoint2(5, 5));

    // A move at the end leaves the next segment to start a figure.
    ASSERT_TRUE(path.ParseSvg("M0 0 L1 0 M3 4"));
    // Figures are counted by segments, not by moves: the trailing move has no segment yet, so
    // there is still one figure although the next segment will open another.
    EXPECT_FALSE(path.HasSeveralFigures());
    EXPECT_TRUE(path.IsNewFigure());
    EXPECT_EQ(path.GetStartPoint(), TPoint2(3, 4));
}

// Numbers the parser cannot use are not errors: both texts here still parse successfully.
TEST(VectorPathSvgTest, HugeAndEndlessNumbers) {
    CVectorPath path;
    // Digits beyond the range of double do not convert and count as 0.
    EXPECT_TRUE(path.ParseSvg("M" + std::string(400, '9') + " 1"));
    // The unusable number still takes its place as x, so the 1 after it remains the y.
    EXPECT_EQ(path.GetCurrentPoint(), TPoint2(0, 1));
    // A long run of numbers with no command to take them stores nothing.
    std::string many;
    // All 20000 numbers come before the first letter. The L then uses the first pair, (1, 1), and
    // neither the remaining ones nor the 7 8 add a segment.
    for (int i = 0; i < 20000; ++i) many += "1 ";
    EXPECT_TRUE(path.ParseSvg(many + "L 7 8"));
    ExpectSegments(path, {Line(0, 0, 1, 1)}, "many");
}

// The value counts only when ok is true; for a refused text the output must stay as it was.
struct TDoubleCase {
    const char* text;
    bool ok;
    double value;
};

// The whole text has to be one decimal number: spaces, hex, a second sign, names such as nan and
// values out of range are refused. Empty text is the exception that succeeds, with 0.
TEST(ParseDoubleTest, Table) {
    const TDoubleCase cases[] = {
        {"", true, 0.0},     {"1.5", true, 1.5},   {"-2", true, -2.0},    {"+3", true, 3.0},
        {".5", true, 0.5},   {"5.", true, 5.0},    {"1e3", true, 1000.0}, {"1E-2", true, 0.01},
        {"-0", true, -0.0},  {" 1", false, 0},     {"1 ", false, 0},      {"abc", false, 0},
        {"-", false, 0},     {".", false, 0},      {"+", false, 0},       {"1e", false, 0},
        {"1,5", false, 0},   {"0x10", false, 0},   {"+-1", false, 0},     {"++1", false, 0},
        {"1.2.3", false, 0}, {"nan", false, 0},    {"inf", false, 0},     {"-infinity", false, 0},
        {"1e400", false, 0}, {"-1e400", false, 0},
    };
    for (const TDoubleCase& c : cases) {
        // 42 appears nowhere in the table, so any write on a failed conversion shows up.
        double v = 42.0;
        EXPECT_EQ(neet::ParseDouble(c.text, &v), c.ok) << c.text;
        EXPECT_EQ(v, c.ok ? c.value : 42.0) << c.text;  // untouched on failure
    }
    // Trailing bytes after a NUL are part of the text, not an end.
    double v = 42.0;
    // The literal is split because "\02" would be read as a single octal escape; apart, the pieces
    // give the three characters 1, NUL and 2.
    EXPECT_FALSE(neet::ParseDouble(std::string("1\0"
                                               "2",
                                               3),
                                   &v));
    // A null output is allowed, which lets a caller test the text without wanting the value.
    EXPECT_TRUE(neet::ParseDouble("7", nullptr));
}

// Checks each drawing call by the last segment it leaves. Relative calls measure every point from
// the current point, not from the point before: at (1, 2) the offsets (1, 1), (2, 2), (3, 3) give
// (2, 3), (3, 4), (4, 5). CurveToV puts the first control on the current point, CurveToY the
// second on the end.
TEST(VectorPathTest, DrawingCallsTable) {
    struct TCase {
        const char* name;
        // The lambdas capture nothing and so convert to a plain function pointer, which keeps the
        // table a simple array.
        void (*draw)(CVectorPath&);
        // Only the last segment; earlier ones drawn by the same case merely set up the reflection.
        TCubic expected;
    };
    // Every case starts at (1, 2) after a line from (0, 0), whose second control point is (1, 2).
    const TCase cases[] = {
        {"LineTo", [](CVectorPath& p) { p.LineTo(5, 6); }, Line(1, 2, 5, 6)},
        {"CurveTo", [](CVectorPath& p) { p.CurveTo(3, 4, 5, 6, 7, 8); },
         Curve(1, 2, 3, 4, 5, 6, 7, 8)},
        {"CurveToV", [](CVectorPath& p) { p.CurveToV(5, 6, 7, 8); }, Curve(1, 2, 1, 2, 5, 6, 7, 8)},
        {"CurveToY", [](CVectorPath& p) { p.CurveToY(3, 4, 7, 8); }, Curve(1, 2, 3, 4, 7, 8, 7, 8)},
        {"CurveToRel", [](CVectorPath& p) { p.CurveToRel(1, 1, 2, 2, 3, 3); },
         Curve(1, 2, 2, 3, 3, 4, 4, 5)},
        {"SmoothCurveTo after a line", [](CVectorPath& p) { p.SmoothCurveTo(5, 6, 7, 8); },
         Curve(1, 2, 1, 2, 5, 6, 7, 8)},
        {"SmoothCurveTo after a curve",
         [](CVectorPath& p) {
             // Sets the second control to (3, 3) and the end to (4, 4), so the next smooth curve
             // must begin with control 2 × 4 − 3 = 5 on both axes.
             p.CurveTo(0, 0, 3, 3, 4, 4);
             p.SmoothCurveTo(6, 6, 7, 7);
         },
         Curve(4, 4, 5, 5, 6, 6, 7, 7)},
        {"SmoothCurveToRel",
         [](CVectorPath& p) {
             // Same set-up as above. Only the given points are offsets from (4, 4): (2, 2) becomes
             // (6, 6) and (3, 3) becomes (7, 7), while the reflected control stays (5, 5).
             p.CurveTo(0, 0, 3, 3, 4, 4);
             p.SmoothCurveToRel(2, 2, 3, 3);
         },
         Curve(4, 4, 5, 5, 6, 6, 7, 7)},
        {"SmoothQuadTo",
         [](CVectorPath& p) {
             // Uneven on purpose in x and y: (2, 3) mirrored about (4, 4) is (6, 5), so swapped
             // axes would be noticed. The result serves as both controls.
             p.CurveTo(2, 3, 2, 3, 4, 4);
             p.SmoothQuadTo(8, 8);
         },
         Curve(4, 4, 6, 5, 6, 5, 8, 8)},
    };
    for (const TCase& c : cases) {
        CVectorPath path;
        path.LineTo(1, 2);
        c.draw(path);
        const int last = path.GetSegmentCount() - 1;
        EXPECT_TRUE(SameSegment(*path.GetSegmentX(last), c.expected.x)) << c.name;
        EXPECT_TRUE(SameSegment(*path.GetSegmentY(last), c.expected.y)) << c.name;
        EXPECT_EQ(path.GetCurrentPoint(), TPoint2(c.expected.x.y2, c.expected.y.y2)) << c.name;
        // The first line opened the figure, so whatever follows without a move must carry 0.
        EXPECT_EQ(path.GetFigureFlags()[static_cast<size_t>(last)], 0) << c.name;
    }
    // With no segment at all the reflection is the current point.
    CVectorPath fresh;
    fresh.MoveTo(1, 1);
    fresh.SmoothQuadTo(3, 3);
    ExpectSegments(fresh, {Curve(1, 1, 1, 1, 1, 1, 3, 3)}, "fresh");
    EXPECT_EQ(fresh.GetFigureFlags(), std::vector<int32_t>{1});
}

// An index outside the stored segments gives a null pointer, below zero as well as at the count,
// so callers can probe without checking the range first.
TEST(VectorPathTest, ResetClearAndLookup) {
    CVectorPath path;
    EXPECT_TRUE(path.IsNewFigure());
    path.MoveTo(3, 4);
    path.LineTo(5, 6);
    EXPECT_EQ(path.GetSegmentX(-1), nullptr);
    EXPECT_EQ(path.GetSegmentX(1), nullptr);
    EXPECT_EQ(path.GetSegmentY(1), nullptr);
    ASSERT_NE(path.GetSegmentX(0), nullptr);
    EXPECT_FALSE(path.IsNewFigure());

    // Reset drops segments and flags and also takes both points back to the origin, so the line
    // that follows starts at (0, 0).
    path.Reset();
    EXPECT_EQ(path.GetSegmentCount(), 0);
    EXPECT_TRUE(path.GetFigureFlags().empty());
    EXPECT_TRUE(path.IsNewFigure());
    EXPECT_EQ(path.GetCurrentPoint(), TPoint2(0, 0));
    EXPECT_EQ(path.GetStartPoint(), TPoint2(0, 0));
    path.LineTo(1, 1);
    path.Clear();
    EXPECT_EQ(path.GetSegmentCount(), 0);
    EXPECT_EQ(path.GetSegmentX(0), nullptr);
    EXPECT_TRUE(path.IsNewFigure());
}

// FlattenSegment appends to what the list already holds, here the marker (-1, -1), and for a
// straight segment adds the end only. The start is left to the caller; ToPoints supplies it when
// its list is empty.
TEST(VectorPathFlattenTest, StraightSegmentAddsItsEnd) {
    std::vector<TPoint2> out = {{-1, -1}};
    const TCubic line = Line(0, 0, 10, 5);
    neet::FlattenSegment(line.x, line.y, out);
    EXPECT_EQ(out, (std::vector<TPoint2>{{-1, -1}, {10, 5}}));

    CVectorPath path;
    path.LineTo(10, 0);
    std::vector<TPoint2> points;
    path.ToPoints(points);
    EXPECT_EQ(points, (std::vector<TPoint2>{{0, 0}, {10, 0}}));
}

// The number of steps is the whole part of the estimated length but at least 10: 37.9 gives 37,
// while 3.0 and 0.001 both give 10.
TEST(VectorPathFlattenTest, StepsFollowTheEstimatedLength) {
    // x(t) = length × t and y = 0: the estimate is the length and points lie length / n apart.
    const struct {
        double length;
        int steps;
    } cases[] = {{3.0, 10}, {37.9, 37}, {10.5, 10}, {12.5, 12}, {0.001, 10}};
    for (const auto& c : cases) {
        const double L = c.length;
        // Controls at one and two thirds make x grow evenly with t, yet they do not sit on the
        // ends, so the segment is stepped like a curve and not reduced to its end.
        const TSegment xs(0, L / 3, 2 * L / 3, L);
        const TSegment ys(0, 0, 0, 0);
        std::vector<TPoint2> out;
        neet::FlattenSegment(xs, ys, out);
        const double step = L / c.steps;
        // The start, then t = 1/n, 2/n, ... below 1, which may reach the end through rounding.
        ASSERT_GE(out.size(), static_cast<size_t>(c.steps)) << L;
        // Steps at t = 0, 1/n, ... (n - 1)/n make n points; one more appears if the summed t lands
        // just under 1.
        ASSERT_LE(out.size(), static_cast<size_t>(c.steps) + 1) << L;
        // Unlike a straight segment, a stepped curve puts out its own start.
        EXPECT_EQ(out[0], TPoint2(0, 0));
        for (size_t i = 1; i < out.size(); ++i)
            EXPECT_NEAR(out[i].x - out[i - 1].x, step, 1e-9 * (1 + L)) << L << " point " << i;
        EXPECT_LE(out.back().x, L + 1e-9) << L;
    }
}

// Contrasts the two outputs: ToPoints makes one running list, Flatten one list per figure, each
// beginning with that figure's start.
TEST(VectorPathFlattenTest, FiguresKeptApartByFlatten) {
    CVectorPath path;
    ASSERT_TRUE(path.ParseSvg("M0 0 L10 0 M20 20 L30 20 L30 30"));
    // The list is not empty, so even the first start, (0, 0), is left out of the result.
    std::vector<TPoint2> joined = {{-5, -5}};
    path.ToPoints(joined);  // appends, figures run together, later starts not added
    EXPECT_EQ(joined, (std::vector<TPoint2>{{-5, -5}, {10, 0}, {30, 20}, {30, 30}}));

    // The old entry must vanish: Flatten replaces its output where ToPoints appends.
    std::vector<std::vector<TPoint2>> lines = {{{1, 1}}};
    path.Flatten(lines);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], (std::vector<TPoint2>{{0, 0}, {10, 0}}));
    EXPECT_EQ(lines[1], (std::vector<TPoint2>{{20, 20}, {30, 20}, {30, 30}}));

    // The bounds span both figures, x and y each from 0 to 30, with w and h as sizes and not as
    // the far corner.
    const TRectD b = path.GetBounds();
    EXPECT_EQ(b.x, 0);
    EXPECT_EQ(b.y, 0);
    EXPECT_EQ(b.w, 30);
    EXPECT_EQ(b.h, 30);
    EXPECT_TRUE(CVectorPath().GetBounds().IsEmpty());
}

TEST(VectorPathFlattenTest, BoundsHoldEveryFlattenedPoint) {
    // Thousands of curve points: a width grown point by point drifted here by 3e-12, more than
    // the two roundings of one subtraction and one sum allow.
    CVectorPath path;
    // The negative tension and the repeated corner make long curves with many points, which gives
    // rounding errors a chance to add up.
    path.FromPolylineSmooth({{318, -402},
                             {376, 314},
                             {-12, -169},
                             {-500, -500},
                             {-500, -500},
                             {-500, -500},
                             {-500, -500}},
                            -2.0);
    const TRectD b = path.GetBounds();
    std::vector<TPoint2> points;
    path.ToPoints(points);
    // Makes sure the curves were really stepped; a handful of end points would prove little.
    ASSERT_GT(points.size(), 100u);
    // Doubles between 512 and 1024 lie 2^-43 apart, about 1.14e-13, so two of them come to
    // 2.27e-13, just under this value.
    const double slack = 2.5e-13;  // two ulps at 1000
    for (const TPoint2& p : points) {
        // No slack on the left and top, which are compared as stored; the far edges are rebuilt by
        // a sum that may round.
        EXPECT_GE(p.x, b.x);
        EXPECT_GE(p.y, b.y);
        EXPECT_LE(p.x, b.x + b.w + slack);
        EXPECT_LE(p.y, b.y + b.h + slack);
    }
}

// True for an empty list as well, so callers that need points must check for them separately.
bool AllFinite(const std::vector<TPoint2>& points) {
    for (const TPoint2& p : points)
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
    return true;
}

// Two promises are checked for each path: the number of points stays capped whatever the length,
// and no NaN or infinity reaches the output. A segment with a non-finite coordinate gives no
// points, not even its start.
TEST(VectorPathFlattenTest, HugeOrNonFiniteCoordinatesStayBounded) {
    // Rounding can turn n steps into n + 1 points, as the step test allows; this leaves room for
    // one more.
    const size_t most = CVectorPath::kMaxCurveSteps + 2;
    // The row near the double limit uses 1.7e308, which is finite, but adding two such values
    // passes the maximum of about 1.8e308. Points must still come out, and all finite.
    const struct {
        const char* name;
        void (*draw)(CVectorPath&);
        bool empty;
    } cases[] = {
        {"NaN line", [](CVectorPath& p) { p.LineTo(kNaN, 0); }, true},
        {"infinite line", [](CVectorPath& p) { p.LineTo(kInf, kInf); }, true},
        {"NaN control", [](CVectorPath& p) { p.CurveTo(kNaN, 0, 1, 1, 2, 2); }, true},
        {"infinite end", [](CVectorPath& p) { p.CurveTo(1, 1, 2, 2, -kInf, 3); }, true},
        // A length that fits an int: without a cap, a billion points.
        {"length 1e9", [](CVectorPath& p) { p.CurveTo(0, 1e9, 1e9, 1e9, 1e9, 0); }, false},
        {"length 1e300", [](CVectorPath& p) { p.CurveTo(0, 1e300, 1e300, 1e300, 1e300, 0); },
         false},
        // Finite controls whose curve points overflow on the way.
        {"near the double limit",
         [](CVectorPath& p) { p.CurveTo(1.7e308, 1.7e308, 1.7e308, 1.7e308, 1.7e308, 0); }, false},
        {"scaled by 1e300",
         [](CVectorPath& p) {
             p.CurveTo(0, 10, 10, 10, 10, 0);
             // Takes 10 to 1e301, still a valid double, so this path must keep its points.
             p.Scale(1e300, 1e300);
         },
         false},
        {"scaled to infinity",
         [](CVectorPath& p) {
             p.CurveTo(0, 10, 10, 10, 10, 0);
             p.Scale(1e300, 1e300);
             // The second scaling takes 1e301 past the range of double to infinity, which must
             // empty the output.
             p.Scale(1e300, 1e300);
         },
         true},
        {"moved by NaN",
         [](CVectorPath& p) {
             p.LineTo(1, 1);
             // Only the x values become NaN; one bad axis is enough to drop the segment.
             p.Move(kNaN, 0);
         },
         true},
    };
    for (const auto& c : cases) {
        CVectorPath path;
        c.draw(path);
        std::vector<TPoint2> points;
        path.ToPoints(points);
        EXPECT_LE(points.size(), most) << c.name;
        EXPECT_EQ(points.empty(), c.empty) << c.name;
        EXPECT_TRUE(AllFinite(points)) << c.name;
        std::vector<std::vector<TPoint2>> lines;
        path.Flatten(lines);
        // A figure keeps its entry even when all its points were dropped, so the list inside may
        // be empty.
        ASSERT_EQ(lines.size(), 1u) << c.name;
        EXPECT_LE(lines[0].size(), most) << c.name;
        const TRectD b = path.GetBounds();
        EXPECT_TRUE(b.IsEmpty() || (std::isfinite(b.x) && std::isfinite(b.y))) << c.name;
        path.FitInto(0, 0, 1, 1);  // must not turn anything into NaN
        // ToPoints appends, so without this the points from before the fit would be checked again.
        points.clear();
        path.ToPoints(points);
        EXPECT_TRUE(AllFinite(points)) << c.name;
    }
}

// FitInto scales both axes by the smaller ratio, keeping proportions, and centres the result on
// the given point. For bounds of 20 x 10 and a 1 x 1 box the ratios are 0.05 and 0.1; 0.05 gives 1
// x 0.5, centred on the origin and so starting at (-0.5, -0.25).
TEST(VectorPathTest, FitInto) {
    CVectorPath path;
    ASSERT_TRUE(path.ParseSvg("M10 10 L30 10 L30 20"));  // bounds 20 x 10
    path.FitInto(0, 0, 1, 1);
    const TRectD b = path.GetBounds();
    EXPECT_DOUBLE_EQ(b.w, 1.0);  // 20 × 0.05
    EXPECT_DOUBLE_EQ(b.h, 0.5);
    EXPECT_DOUBLE_EQ(b.x, -0.5);
    EXPECT_DOUBLE_EQ(b.y, -0.25);

    // The bounds are now 1 x 0.5, so the ratios are 4 and 8; the smaller fills the width of 4.
    path.FitInto(5, 7, 4, 4);  // centred on (5, 7)
    const TRectD c = path.GetBounds();
    EXPECT_DOUBLE_EQ(c.x + c.w / 2, 5);
    EXPECT_DOUBLE_EQ(c.y + c.h / 2, 7);
    EXPECT_DOUBLE_EQ(c.w, 4);

    // Flat bounds, no bounds and a scale that is not finite leave the path alone.
    const struct {
        const char* svg;
        double w, h;
    } unchanged[] = {
        {"M0 0 L10 0", 1, 1}, {"M3 0 L3 10", 1, 1}, {"M0 0 L2 2", kNaN, kNaN}, {"", 1, 1}};
    for (const auto& u : unchanged) {
        CVectorPath p;
        // The result is ignored because the empty text fails to parse and simply leaves a path
        // with no segments.
        p.ParseSvg(u.svg);
        std::vector<TPoint2> before, after;
        p.ToPoints(before);
        p.FitInto(0, 0, u.w, u.h);
        p.ToPoints(after);
        EXPECT_EQ(before, after) << u.svg;
    }
}

TEST(VectorPathTest, MoveScaleRotateKeepStartAndCurrent) {
    CVectorPath path;
    path.MoveTo(1, 0);
    path.CurveTo(1, 2, 3, 4, 5, 6);
    // A quarter turn maps (x, y) to (-y, x), so the end (5, 6) goes to (-6, 5).
    path.Rotate(M_PI / 2);
    const TSegment& x = *path.GetSegmentX(0);
    const TSegment& y = *path.GetSegmentY(0);
    EXPECT_NEAR(x.x1, 0.0, 1e-15);  // (1, 0) -> (0, 1), about 6e-17 off through the cosine
    EXPECT_EQ(y.x1, 1.0);
    EXPECT_NEAR(x.y2, -6.0, 1e-14);
    EXPECT_NEAR(y.y2, 5.0, 1e-14);
    // Transforms rewrite the stored segments only; the start and current points keep their old
    // coordinates, and callers must not expect them to follow.
    EXPECT_EQ(path.GetStartPoint(), TPoint2(1, 0));
    EXPECT_EQ(path.GetCurrentPoint(), TPoint2(5, 6));

    CVectorPath p;
    p.CurveTo(1, 2, 3, 4, 5, 6);
    // The order shows in the result: the end (5, 6) moves to (6, 5) and then scales to (12, 15).
    // Scaling is about the origin, so the earlier shift is scaled too.
    p.Move(1, -1);
    p.Scale(2, 3);
    ExpectSegments(p, {Curve(2, -3, 4, 3, 8, 9, 12, 15)}, "move and scale");
    EXPECT_EQ(p.GetCurrentPoint(), TPoint2(5, 6));

    // Mean of all control and end points, shared ends counted twice.
    CVectorPath q;
    q.MoveTo(0, 0);
    q.LineTo(4, 0);
    q.LineTo(4, 8);
    // The sums are 24 and 16 over 8 values, so the mean is (3, 2) and everything shifts by (-3,
    // -2).
    q.MoveCenterToOrigin();  // x values 0 0 4 4 4 4 4 4, y 0 0 0 0 0 0 8 8
    ExpectSegments(q, {Line(-3, -2, 1, -2), Line(1, -2, 1, 6)}, "centre");

    CVectorPath empty;
    // With no points there is no mean to take; both calls must leave the path empty.
    empty.MoveCenterToOrigin();
    empty.Rotate(1.0);
    EXPECT_EQ(empty.GetSegmentCount(), 0);
}

// Turns a polygon into a closed ring of curves, one per corner, in place of whatever the path
// held.
TEST(VectorPathTest, FromPolylineSmoothIsOneFigure) {
    CVectorPath path;
    // Two figures beforehand, so leftover segments or flags would break the checks below; the last
    // move and line also fix the points expected at (70, 70) and (90, 90).
    path.ParseSvg("M50 50 L60 60 M70 70 L80 80 L90 90");
    const std::vector<TPoint2> square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    path.FromPolylineSmooth(square, 1.0);
    ASSERT_EQ(path.GetSegmentCount(), 4);
    EXPECT_EQ(path.GetFigureFlags(), (std::vector<int32_t>{1, 0, 0, 0}));
    EXPECT_FALSE(path.HasSeveralFigures());
    EXPECT_EQ(path.GetCurrentPoint(), TPoint2(90, 90));  // unchanged
    EXPECT_EQ(path.GetStartPoint(), TPoint2(70, 70));

    // Segment 0 runs (0,0) -> (10,0); r = 5; tangents along (10,0)-(0,10) and (10,10)-(0,0).
    const double f = 0.7 * 5 / std::sqrt(200.0);
    const TSegment& x0 = *path.GetSegmentX(0);
    const TSegment& y0 = *path.GetSegmentY(0);
    EXPECT_DOUBLE_EQ(x0.y1, 10 * f);
    EXPECT_DOUBLE_EQ(y0.y1, -10 * f);
    EXPECT_DOUBLE_EQ(x0.x2, 10 - 10 * f);
    EXPECT_DOUBLE_EQ(y0.x2, -10 * f);

    std::vector<std::vector<TPoint2>> lines;
    path.Flatten(lines);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].front(), TPoint2(0, 0));
    EXPECT_FALSE(path.GetBounds().IsEmpty());

    // Tension 0 gives the polygon itself, closed.
    path.FromPolylineSmooth(square, 0.0);
    std::vector<TPoint2> points;
    path.ToPoints(points);
    // The controls fall on the ends, so each segment adds just its end point; the fifth point is
    // the closing return to the first corner.
    EXPECT_EQ(points, (std::vector<TPoint2>{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}));

    // Fewer than three points change nothing; repeated points give zero tangents, not NaN.
    path.FromPolylineSmooth({{1, 1}, {2, 2}}, 1.0);
    // Still the four segments of the square from the call before.
    EXPECT_EQ(path.GetSegmentCount(), 4);
    path.FromPolylineSmooth({{1, 1}, {1, 1}, {5, 1}}, 1.0);
    ASSERT_EQ(path.GetSegmentCount(), 3);
    EXPECT_EQ(path.GetFigureFlags(), (std::vector<int32_t>{1, 0, 0}));
    points.clear();
    path.ToPoints(points);
    EXPECT_TRUE(AllFinite(points));
    EXPECT_EQ(points.front(), TPoint2(1, 1));
}

}  // namespace vector_path_test
