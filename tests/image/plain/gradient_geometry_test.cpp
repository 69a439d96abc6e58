#include "image/plain/gradient_geometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace gradient_geometry_test {

using namespace neet;

TGradientParam Line(double x0, double y0, double x1, double y1, int type, int spread) {
    TGradientParam r;
    r.Set(x0, y0, x1, y1, type, spread);
    return r;
}

TEST(GradientGeometryTest, LinearPositionIsZeroAtStartAndOneAtEnd) {
    TGradientGeometry g;
    ASSERT_TRUE(MakeGradientGeometry(g, Line(10, 20, 40, 60, 0, 0)));
    EXPECT_DOUBLE_EQ(g.length2, 2500.0);
    EXPECT_DOUBLE_EQ(g.length, 50.0);
    EXPECT_DOUBLE_EQ(g.inverseLength, 0.02);
    EXPECT_NEAR(g.a * 10 + g.b * 20 + g.c, 0.0, 1e-12);
    EXPECT_NEAR(g.a * 40 + g.b * 60 + g.c, 1.0, 1e-12);
    // Constant across the line: a step perpendicular to it keeps the position.
    EXPECT_NEAR(g.a * (10 + 40) + g.b * (20 - 30) + g.c, 0.0, 1e-12);
}

TEST(GradientGeometryTest, ZeroLengthFailsButKeepsTheLine) {
    TGradientGeometry g;
    EXPECT_FALSE(MakeGradientGeometry(g, Line(5, 7, 5, 7, 0, 0)));
    EXPECT_EQ(g.startX, 5);
    EXPECT_EQ(g.endY, 7);
    EXPECT_EQ(g.angle, 0.0);
    EXPECT_EQ(g.length, 0.0);
}

struct TIndexCase {
    int type, spread;
    double x0, y0, x1, y1;
    int px, py;
    int index;
};

// Three types, three spreads, each on its own side of the line.
TEST(GradientGeometryTest, IndexTable) {
    const TIndexCase cases[] = {
        // Linear along x over 100 px.
        {0, 0, 0, 0, 100, 0, 50, 7, 32767},
        {0, 0, 0, 0, 100, 0, -10, 0, 0},
        {0, 1, 0, 0, 100, 0, -10, 0, 58983},
        {0, 2, 0, 0, 100, 0, -10, 0, 6553},
        {0, 0, 0, 0, 100, 0, 100, 3, 65535},
        {0, 0, 0, 0, 100, 0, 150, 0, 65535},
        {0, 1, 0, 0, 100, 0, 150, 0, 98302 & 0xFFFF},
        {0, 2, 0, 0, 100, 0, 150, 0, 65535 - (98302 & 0xFFFF)},
        {0, 2, 0, 0, 100, 0, 250, 0, 163837 & 0xFFFF},
        // Radial of radius 10.
        {1, 0, 0, 0, 0, 10, 0, 0, 0},
        {1, 0, 0, 0, 0, 10, 6, 8, 65535},
        {1, 0, 0, 0, 0, 10, 0, 15, 65535},
        {1, 1, 0, 0, 0, 10, 0, 15, 32766},
        {1, 2, 0, 0, 0, 10, 0, 15, 32769},
        {1, 0, 0, 0, 0, 10, 0, 5, 32767},
        // Conic round (0, 0) from the x axis.
        {2, 0, 0, 0, 10, 0, 0, 10, 16383},
        {2, 0, 0, 0, 10, 0, 0, -10, 49151},
        {2, 0, 0, 0, 10, 0, 0, 0, 0},
        {2, 1, 0, 0, 10, 0, -10, 0, 32767},
        {2, 2, 0, 0, 0, 10, 10, 0, 49151},
        // Unknown type: 0; unknown spread: the raw value.
        {7, 0, 0, 0, 100, 0, 50, 0, 0},
        {0, 9, 0, 0, 100, 0, -10, 0, -6553},
    };
    for (const TIndexCase& c : cases) {
        const TGradientParam r = Line(c.x0, c.y0, c.x1, c.y1, c.type, c.spread);
        TGradientGeometry g;
        ASSERT_TRUE(MakeGradientGeometry(g, r));
        EXPECT_EQ(LookupGradientIndex(r, g, c.px, c.py), c.index)
            << "type " << c.type << " spread " << c.spread << " at " << c.px << "," << c.py;
    }
}

TEST(GradientGeometryTest, FractionalLookupTakesThePointAsGiven) {
    const TGradientParam r = Line(0, 0, 100, 0, 0, 0);
    TGradientGeometry g;
    ASSERT_TRUE(MakeGradientGeometry(g, r));
    EXPECT_EQ(LookupGradientIndexF(r, g, 50.5, 0.0), int(0.505 * 65535.0));
    EXPECT_EQ(LookupGradientIndexF(r, g, 50.0, 99.0), LookupGradientIndex(r, g, 50, 0));
}

TEST(GradientGeometryTest, FarPointsStayInRange) {
    // A one-pixel line seen from the far side of a huge canvas: the raw value is held, not
    // wrapped, so pad and reflect still answer from the right side.
    const TGradientParam pad = Line(0, 0, 1, 0, 0, 0);
    TGradientGeometry g;
    ASSERT_TRUE(MakeGradientGeometry(g, pad));
    EXPECT_EQ(LookupGradientIndex(pad, g, 2000000, 0), 65535);
    EXPECT_EQ(LookupGradientIndex(pad, g, -2000000, 0), 0);
    const TGradientParam nan = Line(0, 0, 1, 0, 0, 0);
    EXPECT_EQ(LookupGradientIndexF(nan, g, std::nan(""), 0.0), 0);
}

// Repeat and reflect keep their period however many line lengths away a point lies: the raw
// value n x 65535 is reduced whole, not held at the int range (past 32768 lengths that gave
// 65535 for repeat and 0 for reflect everywhere).
TEST(GradientGeometryTest, RepeatAndReflectKeepTheirPeriodFarFromTheLine) {
    struct TFar {
        int lengths;
        int repeat, reflect;
    };
    // n x 65535 = (n - 1) x 65536 + (65536 - n): repeat keeps 65536 - n; reflect mirrors it when
    // n - 1 is odd.
    const TFar cases[] = {
        {32767, 32769, 32769},
        {32768, 32768, 32767},
        {40000, 25536, 39999},
    };
    for (const TFar& c : cases) {
        for (int type : {int(kGradientLinear), int(kGradientRadial)}) {
            SCOPED_TRACE(testing::Message() << c.lengths << " lengths, type " << type);
            const TGradientParam repeat = Line(0, 0, 1, 0, type, kSpreadRepeat);
            const TGradientParam reflect = Line(0, 0, 1, 0, type, kSpreadReflect);
            TGradientGeometry g;
            ASSERT_TRUE(MakeGradientGeometry(g, repeat));
            EXPECT_EQ(LookupGradientIndex(repeat, g, c.lengths, 0), c.repeat);
            EXPECT_EQ(LookupGradientIndex(reflect, g, c.lengths, 0), c.reflect);
            // The far side of the start: linear repeat wraps the negative value, reflect and
            // radial are symmetric.
            const int behindRepeat = type == kGradientLinear ? 65536 - c.repeat : c.repeat;
            EXPECT_EQ(LookupGradientIndex(repeat, g, -c.lengths, 0), behindRepeat);
            EXPECT_EQ(LookupGradientIndex(reflect, g, -c.lengths, 0), c.reflect);
        }
    }
}

}  // namespace gradient_geometry_test
