#include "base/geometry/outline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using neet::CPolygon;
using neet::TPoint2;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

CPolygon Poly(const std::vector<TPoint2>& pts) {
    CPolygon p;
    for (const TPoint2& q : pts) p.AddPoint(q);
    return p;
}

struct ShapeCase {
    const char* name;
    std::vector<TPoint2> pts;
    int expected;
};

TEST(OutlineTest, NewPolygonIsEmptyWithZeroRect) {
    const CPolygon p;
    EXPECT_EQ(p.GetCount(), 0);
    EXPECT_EQ(p.rect.x, 0);
    EXPECT_EQ(p.rect.y, 0);
    EXPECT_EQ(p.rect.w, 0);
    EXPECT_EQ(p.rect.h, 0);
}

TEST(OutlineTest, OrientationTable) {
    // y points down: a screen-clockwise square has positive turns and reports -1.
    const ShapeCase cases[] = {
        {"clockwise square", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, -1},
        {"anticlockwise square", {{0, 0}, {0, 10}, {10, 10}, {10, 0}}, 1},
        {"clockwise triangle", {{0, 0}, {10, 0}, {0, 10}}, -1},
        {"two points", {{0, 0}, {10, 0}}, 0},
        {"empty", {}, 0},
        {"collinear", {{0, 0}, {5, 0}, {10, 0}}, 0},
        // Two positive and two negative turns cancel.
        {"bow tie", {{0, 0}, {10, 10}, {10, 0}, {0, 10}}, 0},
        // Concave arrow: three positive turns, one negative.
        {"clockwise arrow", {{0, 0}, {10, 5}, {0, 10}, {3, 5}}, -1},
        {"repeated point", {{0, 0}, {10, 0}, {10, 0}, {10, 10}, {0, 10}}, -1},
    };
    for (const auto& c : cases) EXPECT_EQ(Poly(c.pts).GetOrientation(), c.expected) << c.name;
}

TEST(OutlineTest, ConvexityTable) {
    const ShapeCase cases[] = {
        {"square", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 1},
        {"square anticlockwise", {{0, 0}, {0, 10}, {10, 10}, {10, 0}}, 1},
        {"arrow", {{0, 0}, {10, 5}, {0, 10}, {3, 5}}, -1},
        {"three collinear", {{0, 0}, {5, 0}, {10, 0}}, 0},
        {"two points", {{0, 0}, {1, 1}}, 0},
        {"bow tie", {{0, 0}, {10, 10}, {10, 0}, {0, 10}}, -1},
        // A straight angle is no turn and does not break convexity.
        {"midpoint on an edge", {{0, 0}, {5, 0}, {10, 0}, {10, 10}, {0, 10}}, 1},
        {"repeated corner", {{0, 0}, {10, 0}, {10, 0}, {10, 10}, {0, 10}}, 1},
        // A point that is not finite is never a convex quad.
        {"NaN corner", {{0, 0}, {10, 0}, {kNaN, 10}, {0, 10}}, 0},
        {"infinite corner", {{0, 0}, {10, 0}, {kInf, 10}, {0, 10}}, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(Poly(c.pts).GetConvexity(), c.expected) << c.name;
}

TEST(OutlineTest, ContainsPointTable) {
    const CPolygon tri = Poly({{0, 0}, {30, 0}, {0, 30}});
    const CPolygon square = Poly({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    const struct {
        const char* name;
        const CPolygon& poly;
        TPoint2 p;
        int expected;
    } cases[] = {
        {"triangle centroid", tri, {10, 10}, 1},
        {"triangle far point", tri, {100, 100}, -1},
        {"triangle vertex", tri, {0, 0}, 1},
        {"triangle on the long edge", tri, {15, 15}, 1},
        {"just past the long edge", tri, {15, 15.000001}, -1},
        {"square inside", square, {5, 5}, 1},
        {"square on the left edge", square, {0, 5}, 1},
        {"square past the right edge", square, {10.5, 5}, -1},
        {"square corner region", square, {-1, -1}, -1},
        // On the line of the long edge but beyond its end: outside one edge, inside another.
        {"on an edge's extension", tri, {40, -10}, -1},
        {"NaN point", square, {kNaN, 5}, -1},
        {"infinite point", square, {kInf, 5}, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.poly.ContainsPoint(c.p.x, c.p.y), c.expected) << c.name;
    }
    EXPECT_EQ(Poly({{0, 0}, {10, 0}}).ContainsPoint(5, 0), 0);
    EXPECT_EQ(Poly({{0, 0}, {10, 0}, {kNaN, 10}}).ContainsPoint(1, 1), -1);
}

}  // namespace
