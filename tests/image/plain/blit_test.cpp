/*
 * Runs the clipping functions for block copies, rectangles, scaled copies and lines on small cases
 * with known answers. Those functions take their record or coordinates by reference and cut them
 * down in place, so the tests pass a copy or a local, then check the returned flag and what the
 * argument holds afterwards. Tables list the edge cases by hand, and one test compares ClipBlt
 * with a pixel-by-pixel count over a range of inputs.
 */
#include "image/plain/blit.h"

#include <gtest/gtest.h>

#include <climits>
#include <ostream>

#include "image/plain/image.h"

namespace neet {
// Googletest finds PrintTo by argument-dependent lookup, so both overloads have to stay in the
// namespace of BltRect and TRect. Moved out of it, they would be passed over and a failed
// comparison would fall back to the default printing.
void PrintTo(const BltRect& b, std::ostream* os) {
    *os << "{src " << b.srcX << "," << b.srcY << " size " << b.width << "x" << b.height << " dst "
        << b.dstX << "," << b.dstY << "}";
}
void PrintTo(const TRect& r, std::ostream* os) {
    *os << "{" << r.x << ", " << r.y << ", " << r.w << ", " << r.h << "}";
}
}  // namespace neet

namespace blit_test {

using neet::BltRect;
using neet::TRect;
using neet::TScaledBlt;

// One ClipBlt row: source size, destination size, the record passed in and the record expected
// back. The record is compared for refused rows too, so the table also fixes what a refusal leaves
// behind.
struct BltCase {
    const char* name;
    int sw, sh, dw, dh;
    BltRect in;
    bool ok;
    BltRect out;
};

TEST(ClipBltTest, Table) {
    // Records read as source x, y, width, height, destination x, y. Cutting one side moves the
    // other by the same amount: in "both origins negative" x starts as source -2, destination -3,
    // width 6; the source cut gives 0, -1, 4 and the destination cut then gives 1, 0, 3. In the
    // last row INT_MIN + INT_MAX is -1, so the source ends before 0 and the record comes back
    // unchanged.
    const BltCase cases[] = {
        {"negative source origin",
         10,
         10,
         10,
         10,
         {-3, 0, 10, 10, 0, 0},
         true,
         {0, 0, 7, 10, 3, 0}},
        {"destination ends at 0", 10, 10, 10, 10, {0, 0, 4, 4, -4, 0}, false, {0, 0, 4, 4, -4, 0}},
        {"ends at source edge", 10, 10, 10, 10, {6, 0, 4, 4, 0, 0}, true, {6, 0, 4, 4, 0, 0}},
        {"negative destination", 10, 10, 10, 10, {0, 0, 5, 5, -2, -3}, true, {2, 3, 3, 2, 0, 0}},
        {"past destination", 10, 10, 10, 10, {0, 0, 8, 8, 5, 5}, true, {0, 0, 5, 5, 5, 5}},
        {"zero width", 10, 10, 10, 10, {0, 0, 0, 5, 0, 0}, false, {0, 0, 0, 5, 0, 0}},
        {"zero height", 10, 10, 10, 10, {0, 0, 5, 0, 0, 0}, false, {0, 0, 5, 0, 0, 0}},
        {"source start past width",
         10,
         10,
         10,
         10,
         {10, 0, 5, 5, 0, 0},
         false,
         {10, 0, 5, 5, 0, 0}},
        {"destination start past", 10, 10, 10, 10, {0, 0, 5, 5, 0, 10}, false, {0, 0, 5, 5, 0, 10}},
        {"source left of image", 10, 10, 10, 10, {-6, 0, 5, 5, 0, 0}, false, {-6, 0, 5, 5, 0, 0}},
        // Source ending exactly at 0 passes the first tests and is clipped down to nothing.
        {"source ends at 0", 10, 10, 10, 10, {-5, 0, 5, 5, 0, 0}, false, {0, 0, 0, 5, 5, 0}},
        {"both origins negative", 10, 10, 10, 10, {-2, -2, 6, 6, -3, -1}, true, {1, 0, 3, 4, 0, 1}},
        {"small source", 4, 4, 100, 100, {0, 0, 10, 10, 50, 50}, true, {0, 0, 4, 4, 50, 50}},
        {"empty destination", 10, 10, 0, 0, {0, 0, 5, 5, 0, 0}, false, {0, 0, 5, 5, 0, 0}},
        {"huge block", 10, 10, 10, 10, {0, 0, INT_MAX, INT_MAX, 0, 0}, true, {0, 0, 10, 10, 0, 0}},
        {"extreme origins",
         10,
         10,
         10,
         10,
         {INT_MIN, 0, INT_MAX, 5, 0, 0},
         false,
         {INT_MIN, 0, INT_MAX, 5, 0, 0}},
    };
    for (const auto& c : cases) {
        BltRect b = c.in;
        EXPECT_EQ(neet::ClipBlt(c.sw, c.sh, c.dw, c.dh, b), c.ok) << c.name;
        EXPECT_EQ(b, c.out) << c.name;
    }
}

// The first record ends at destination 4 (INT_MIN + 5 + INT_MAX), so it does overlap the
// destination, but the source column for destination 0 would be 2147483643, far past the 10 there
// are. In the second, source start plus width does not fit in an int, so a plain int sum would
// overflow.
TEST(ClipBltTest, ExtremeDestinationDoesNotOverflow) {
    BltRect b(0, 0, INT_MAX, INT_MAX, INT_MIN + 5, INT_MIN + 5);
    EXPECT_FALSE(neet::ClipBlt(10, 10, 10, 10, b));
    BltRect c(INT_MAX - 1, 0, INT_MAX, 1, 0, 0);
    EXPECT_FALSE(neet::ClipBlt(10, 10, 10, 10, c));
}

// Every pixel that the clipped record copies must map to the same source pixel as the original
// record, lie in both images, and every such pixel must be copied: checked on one axis over a
// range of origins and widths (the rules are the same on both axes).
TEST(ClipBltTest, MatchesPerPixelModel) {
    // The two sizes differ, so mixing up the source and destination limits gives a wrong answer.
    // The origins run from well before 0 to past the far ends, and the widths from 0 to more than
    // either size.
    const int S = 8, D = 10;
    for (int sx = -12; sx <= 12; ++sx) {
        for (int dx = -12; dx <= 14; ++dx) {
            for (int w = 0; w <= 14; ++w) {
                // The offsets k that survive are the overlap of two ranges, so they are
                // contiguous, and first and count describe them fully. With sx = -2, dx = -3, w =
                // 6 the offsets 3, 4 and 5 survive: the record has to become source 1, destination
                // 0, width 3.
                int first = -1, count = 0;
                for (int k = 0; k < w; ++k) {
                    if (sx + k >= 0 && sx + k < S && dx + k >= 0 && dx + k < D) {
                        if (first < 0) first = k;
                        ++count;
                    }
                }
                // The same numbers go through x in one record and y in the other. The remaining
                // axis is one pixel at 0 in images one pixel deep, so it needs no cut and cannot
                // change the outcome.
                BltRect bx(sx, 0, w, 1, dx, 0);
                BltRect by(0, sx, 1, w, 0, dx);
                const bool okx = neet::ClipBlt(S, 1, D, 1, bx);
                const bool oky = neet::ClipBlt(1, S, 1, D, by);
                SCOPED_TRACE(testing::Message() << "sx=" << sx << " dx=" << dx << " w=" << w);
                ASSERT_EQ(okx, count > 0);
                ASSERT_EQ(oky, count > 0);
                // A refused record may already be partly cut, as in the "source ends at 0" row of
                // the table, so its fields are not compared here.
                if (count == 0) continue;
                EXPECT_EQ(bx.width, count);
                EXPECT_EQ(bx.srcX, sx + first);
                EXPECT_EQ(bx.dstX, dx + first);
                EXPECT_EQ(by.height, count);
                EXPECT_EQ(by.srcY, sx + first);
                EXPECT_EQ(by.dstY, dx + first);
            }
        }
    }
}

// The limits come from the two images, whose pixel types may differ. Starting at destination 1, a
// 3-pixel side has room for 2 of the 4 pixels.
TEST(ClipBltTest, ImageOverload) {
    neet::CImage32 src(4, 4);
    neet::CImage8 dst(3, 3);
    BltRect b(0, 0, 4, 4, 1, 1);
    EXPECT_TRUE(neet::ClipBlt(src, dst, b));
    EXPECT_EQ(b, BltRect(0, 0, 2, 2, 1, 1));
}

// Rectangles are x, y, width, height against 100 x 100. {-5, 10, 200, 3} spans x from -5 to 195,
// so it is cut on both sides to 0 and 100. The row starting at INT_MAX - 1 has a right end that
// does not fit in an int. Refused rows expect the rectangle back unchanged.
TEST(ClipRectTest, Table) {
    const struct {
        TRect in;
        bool ok;
        TRect out;
    } cases[] = {
        {{-5, -5, 10, 10}, true, {0, 0, 5, 5}},
        {{100, 0, 1, 1}, false, {100, 0, 1, 1}},
        {{0, 100, 1, 1}, false, {0, 100, 1, 1}},
        {{0, 0, 0, 5}, false, {0, 0, 0, 5}},
        {{0, 0, 5, -1}, false, {0, 0, 5, -1}},
        {{-10, 0, 10, 5}, false, {-10, 0, 10, 5}},  // ends at 0
        {{99, 99, 5, 5}, true, {99, 99, 1, 1}},
        {{-5, 10, 200, 3}, true, {0, 10, 100, 3}},
        {{10, 10, 5, 5}, true, {10, 10, 5, 5}},
        {{0, 0, 100, 100}, true, {0, 0, 100, 100}},
        {{INT_MAX - 1, 0, 10, 10}, false, {INT_MAX - 1, 0, 10, 10}},
        {{INT_MIN, 0, INT_MAX, 5}, false, {INT_MIN, 0, INT_MAX, 5}},
        {{-1, -1, INT_MAX, INT_MAX}, true, {0, 0, 100, 100}},
    };
    for (const auto& c : cases) {
        TRect r = c.in;
        EXPECT_EQ(neet::ClipRect(100, 100, r), c.ok) << testing::PrintToString(c.in);
        EXPECT_EQ(r, c.out) << testing::PrintToString(c.in);
    }
    neet::CImage16 img(3, 2);
    TRect r(-1, -1, 10, 10);
    EXPECT_TRUE(neet::ClipRect(img, r));
    EXPECT_EQ(r, TRect(0, 0, 3, 2));
    neet::CImage16 empty(0, 0);
    TRect e(0, 0, 1, 1);
    EXPECT_FALSE(neet::ClipRect(empty, e));
}

// A rectangle starting before an image without rows (or columns) used to clip down to a zero
// height and report success, so fills and dabs on a 300 x 0 image claimed to paint.
TEST(ClipRectTest, ImageWithoutPixelsKeepsNothing) {
    const struct {
        int width, height;
        TRect in;
        bool ok;
    } cases[] = {
        {300, 0, {-5, -5, 20, 20}, false},
        {300, 0, {0, 0, 300, 10}, false},
        {0, 300, {-5, -5, 20, 20}, false},
        {0, 0, {-1, -1, 5, 5}, false},
        {-4, 10, {-1, -1, 5, 5}, false},
        {300, 1, {-5, -5, 20, 20}, true},  // one row: the smallest image that keeps something
        {1, 300, {-5, -5, 20, 20}, true},
    };
    for (const auto& c : cases) {
        TRect r = c.in;
        EXPECT_EQ(neet::ClipRect(c.width, c.height, r), c.ok)
            << c.width << "x" << c.height << " " << testing::PrintToString(c.in);
        // An accepted rectangle has to keep some area, and a refused one has to come back as it
        // went in, not cut part of the way.
        if (c.ok) {
            EXPECT_GT(r.w, 0);
            EXPECT_GT(r.h, 0);
        } else {
            EXPECT_EQ(r, c.in);
        }
    }
}

// Sets the eight position and size fields. The scale fields are left to ClipScaledBlt, and the
// tests read them after a call that returned true.
TScaledBlt Scaled(double sx, double sy, double sw, double sh, double dx, double dy, double dw,
                  double dh) {
    TScaledBlt b;
    b.srcX = sx;
    b.srcY = sy;
    b.srcW = sw;
    b.srcH = sh;
    b.dstX = dx;
    b.dstY = dy;
    b.dstW = dw;
    b.dstH = dh;
    return b;
}

// The scale is 100 / 200 = 0.5 source pixels per destination pixel. Dropping 50 destination pixels
// moves the source by 25 and leaves 75 of it; the destination width falls to 150 and is then
// limited to 100. The source width stays 75, although 100 destination pixels use just 50 of it.
TEST(ClipScaledBltTest, NegativeDestinationShiftsSource) {
    TScaledBlt b = Scaled(0, 0, 100, 100, -50, 0, 200, 200);
    ASSERT_TRUE(neet::ClipScaledBlt(100, 100, 100, 100, b));
    EXPECT_DOUBLE_EQ(b.dstX, 0);
    EXPECT_DOUBLE_EQ(b.dstW, 100);
    EXPECT_DOUBLE_EQ(b.srcX, 25);
    EXPECT_DOUBLE_EQ(b.srcW, 75);
    EXPECT_DOUBLE_EQ(b.scaleX, 0.5);
    EXPECT_DOUBLE_EQ(b.scaleY, 0.5);
    EXPECT_DOUBLE_EQ(b.dstH, 100);
}

// At 0.5 source pixels per destination pixel, the 10 missing source pixels are worth 20
// destination pixels. The width goes from 200 to 180, then to the 80 that fit from x = 20.
TEST(ClipScaledBltTest, NegativeSourceShiftsDestination) {
    TScaledBlt b = Scaled(-10, 0, 100, 100, 0, 0, 200, 200);
    ASSERT_TRUE(neet::ClipScaledBlt(100, 100, 100, 100, b));
    EXPECT_DOUBLE_EQ(b.srcX, 0);
    EXPECT_DOUBLE_EQ(b.dstX, 20);
    EXPECT_DOUBLE_EQ(b.dstW, 80);
}

TEST(ClipScaledBltTest, SourceEdgeLimitsDestination) {
    // 2 source pixels per destination pixel from x = 60: only 20 destination pixels have source.
    TScaledBlt b = Scaled(60, 0, 200, 100, 0, 0, 100, 50);
    ASSERT_TRUE(neet::ClipScaledBlt(100, 100, 100, 100, b));
    EXPECT_DOUBLE_EQ(b.dstW, 20);
    // The scale follows from the requested sizes, 200 / 100, and must not change when the record
    // is cut.
    EXPECT_DOUBLE_EQ(b.scaleX, 2);
}

TEST(ClipScaledBltTest, FractionalDestinationStartMovesSourceBack) {
    TScaledBlt b = Scaled(10, 0, 100, 100, 0.5, 0, 50, 50);
    ASSERT_TRUE(neet::ClipScaledBlt(100, 100, 100, 100, b));
    EXPECT_DOUBLE_EQ(b.srcX, 9);  // 10 - 0.5 x 2
    TScaledBlt c = Scaled(0, 0, 100, 100, 0.5, 0, 50, 50);
    ASSERT_TRUE(neet::ClipScaledBlt(100, 100, 100, 100, c));
    EXPECT_DOUBLE_EQ(c.srcX, 0);  // raised back to 0
}

TEST(ClipScaledBltTest, RejectsTable) {
    const TScaledBlt cases[] = {
        Scaled(0, 0, 10, 10, 0, 0, 0, 10),     // no destination width
        Scaled(0, 0, 10, 10, 0, 0, 10, -1),    // negative destination height
        Scaled(0, 0, 10, 10, 100, 0, 10, 10),  // destination start at the far edge
        Scaled(0, 0, 10, 10, -20, 0, 10, 10),  // destination ends before 0
        Scaled(0, 0, 0, 10, 0, 0, 10, 10),     // empty source
        Scaled(0, 0, 10, 10, 0, 0, 10, 10),    // zero-size destination image (below)
    };
    // The loop stops before the last row, because that record is valid on a 100 x 100 destination
    // and is refused only with an empty one. A new row goes before it, and the index 5 below has
    // to follow.
    for (size_t i = 0; i + 1 < sizeof(cases) / sizeof(cases[0]); ++i) {
        TScaledBlt b = cases[i];
        EXPECT_FALSE(neet::ClipScaledBlt(100, 100, 100, 100, b)) << "case " << i;
    }
    TScaledBlt b = cases[5];
    EXPECT_FALSE(neet::ClipScaledBlt(100, 100, 0, 0, b));
}

struct LineCase {
    const char* name;
    double x0, y0, x1, y1;
    bool ok;
    double ex0, ey0, ex1, ey1;
    bool swapped, xMajor;
};

// Accepted lines come back with the major coordinate rising, and swapped tells that the ends were
// exchanged for it. Equal extents count as y-major. The far edge is included, so x = 10 is
// accepted. Only the major axis is cut: in the row of that name the slope is 15 / 30, so at x = 0
// y is -8 + 5 = -3, which stays outside the rectangle.
TEST(ClipLineTest, Table) {
    const TRect r(0, 0, 10, 10);
    const LineCase cases[] = {
        {"horizontal", -10, 5, 20, 5, true, 0, 5, 10, 5, false, true},
        {"horizontal reversed", 20, 5, -10, 5, true, 0, 5, 10, 5, true, true},
        {"vertical", 5, -5, 5, 50, true, 5, 0, 5, 10, false, false},
        {"vertical reversed", 5, 50, 5, -5, true, 5, 0, 5, 10, true, false},
        {"diagonal is y-major", -5, -5, 15, 15, true, 0, 0, 10, 10, false, false},
        {"x-major slope", -10, -5, 20, 10, true, 0, 0, 10, 5, false, true},
        {"only major axis clipped", -10, -8, 20, 7, true, 0, -3, 10, 2, false, true},
        {"inside", 2, 3, 7, 4, true, 2, 3, 7, 4, false, true},
        {"on far edge", 10, 0, 10, 5, true, 10, 0, 10, 5, false, false},
        {"point", 3, 3, 3, 3, true, 3, 3, 3, 3, false, false},
        {"left", -5, 0, -1, 9, false, -5, 0, -1, 9, false, true},
        {"above", 0, -5, 9, -1, false, 0, -5, 9, -1, false, true},
        {"right", 11, 0, 15, 9, false, 11, 0, 15, 9, false, true},
        {"below", 0, 11, 9, 15, false, 0, 11, 9, 15, false, true},
    };
    for (const auto& c : cases) {
        double x0 = c.x0, y0 = c.y0, x1 = c.x1, y1 = c.y1;
        // Both flags start as the opposite of what the refused rows expect, so the test fails
        // unless ClipLine writes them on refusal too. Those rows expect xMajor true whatever the
        // slope, as in "left", which is 4 wide and 9 high.
        bool swapped = true, xMajor = false;
        EXPECT_EQ(neet::ClipLine(x0, y0, x1, y1, r, swapped, xMajor), c.ok) << c.name;
        EXPECT_DOUBLE_EQ(x0, c.ex0) << c.name;
        EXPECT_DOUBLE_EQ(y0, c.ey0) << c.name;
        EXPECT_DOUBLE_EQ(x1, c.ex1) << c.name;
        EXPECT_DOUBLE_EQ(y1, c.ey1) << c.name;
        EXPECT_EQ(swapped, c.swapped) << c.name;
        EXPECT_EQ(xMajor, c.xMajor) << c.name;
    }
}

// The far edge is 20 + 30 = 50, not the width 30, which a rectangle at the origin could not tell
// apart.
TEST(ClipLineTest, OffsetRectangle) {
    double x0 = 0, y0 = 25, x1 = 100, y1 = 25;
    bool swapped, xMajor;
    ASSERT_TRUE(neet::ClipLine(x0, y0, x1, y1, TRect(20, 20, 30, 10), swapped, xMajor));
    EXPECT_DOUBLE_EQ(x0, 20);
    EXPECT_DOUBLE_EQ(x1, 50);
}

struct SegCase {
    const char* name;
    double x0, y0, x1, y1;
    bool ok;
    double ex0, ey0, ex1, ey1;
};

// False does not mean untouched ends here: a segment that is cut and then merely runs along an
// edge or touches a corner returns false with its ends already moved. Ends keep their order, so
// "vertical through" still runs from y = 10 to y = 0. In "one end inside" the slope is 0.5, which
// gives y = 7.5 at x = 10.
TEST(ClipSegmentToRectTest, Table) {
    const TRect r(0, 0, 10, 10);
    const SegCase cases[] = {
        {"on the left edge, reaching out", 0, -5, 0, 15, false, 0, 0, 0, 10},
        {"on the right edge", 10, -5, 10, 15, false, 10, 0, 10, 10},
        {"on the top edge", -5, 0, 15, 0, false, 0, 0, 10, 0},
        {"both inside: unchanged", 2, 2, 8, 7, true, 2, 2, 8, 7},
        {"on the left edge, inside", 0, 2, 0, 8, true, 0, 2, 0, 8},
        {"horizontal through", -5, 5, 15, 5, true, 0, 5, 10, 5},
        {"vertical through", 5, 15, 5, -5, true, 5, 10, 5, 0},
        {"diagonal through", -5, -5, 15, 15, true, 0, 0, 10, 10},
        {"one end inside", 5, 5, 15, 10, true, 5, 5, 10, 7.5},
        {"touches a corner", -5, 5, 5, -5, false, 0, 0, 0, 0},
        {"all left", -5, 0, -1, 9, false, -5, 0, -1, 9},
        {"all below", 0, 11, 9, 15, false, 0, 11, 9, 15},
    };
    for (const auto& c : cases) {
        double x0 = c.x0, y0 = c.y0, x1 = c.x1, y1 = c.y1;
        EXPECT_EQ(neet::ClipSegmentToRect(x0, y0, x1, y1, r), c.ok) << c.name;
        EXPECT_DOUBLE_EQ(x0, c.ex0) << c.name;
        EXPECT_DOUBLE_EQ(y0, c.ey0) << c.name;
        EXPECT_DOUBLE_EQ(x1, c.ex1) << c.name;
        EXPECT_DOUBLE_EQ(y1, c.ey1) << c.name;
    }
}

}  // namespace blit_test
