#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/geometry/outline.h"

namespace normalize_clip_rect_test {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A 100 x 80 canvas; the values after the call, and the result.
TEST(NormalizeClipRectDTest, SignFixTruncateAndClip) {
    const struct {
        double x, y, w, h;
        bool ok;
        double ex, ey, ew, eh;
    } cases[] = {
        // Fractions are truncated value by value, not at the far edge.
        {10.7, 20.2, 30.9, 40.5, true, 10, 20, 30, 40},
        // A negative size moves the origin first.
        {40.5, 60.2, -30.9, -40.5, true, 9, 19, 30, 40},
        // Clipped on every side.
        {-5, -6, 200, 300, true, 0, 0, 100, 80},
        // Touching the right edge from inside keeps one column; starting on it leaves nothing.
        {99, 0, 5, 5, true, 99, 0, 1, 5},
        {100, 0, 5, 5, false, 100, 0, 5, 5},
        // Wholly outside: the sign-fixed values stay.
        {-10, -10, -40, -40, false, -50, -50, 40, 40},
        // A width under one pixel truncates to nothing.
        {10, 10, 0.9, 5, false, 10, 10, 0.9, 5},
        // Far outside the int range.
        {-1e300, -1e300, 2e300, 2e300, true, 0, 0, 100, 80},
        {1e300, 0, 1, 1, false, 1e300, 0, 1, 1},
    };
    for (const auto& c : cases) {
        double x = c.x, y = c.y, w = c.w, h = c.h;
        SCOPED_TRACE(testing::Message() << c.x << " " << c.y << " " << c.w << " " << c.h);
        EXPECT_EQ(neet::NormalizeClipRectD(100, 80, x, y, w, h), c.ok);
        EXPECT_EQ(x, c.ex);
        EXPECT_EQ(y, c.ey);
        EXPECT_EQ(w, c.ew);
        EXPECT_EQ(h, c.eh);
    }
}

TEST(NormalizeClipRectDTest, NonFiniteValuesAndEmptyCanvasesAreRefused) {
    for (const double bad : {kNaN, kInf, -kInf}) {
        double x = bad, y = 0, w = 10, h = 10;
        EXPECT_FALSE(neet::NormalizeClipRectD(100, 80, x, y, w, h));
        x = 0;
        w = bad;
        EXPECT_FALSE(neet::NormalizeClipRectD(100, 80, x, y, w, h));
        EXPECT_EQ(y, 0);
        EXPECT_EQ(h, 10);
    }
    double x = 0, y = 0, w = 10, h = 10;
    EXPECT_FALSE(neet::NormalizeClipRectD(0, 80, x, y, w, h));
    EXPECT_FALSE(neet::NormalizeClipRectD(100, -1, x, y, w, h));
    EXPECT_EQ(w, 10);
}

}  // namespace normalize_clip_rect_test
