// Stroke records: the length of a stroke along its dabs and the dab nearest a point.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "brush/engine/brush_engine.h"

namespace neet {
namespace records_test {

TDabContext Dab(double x, double y, double distance) {
    TDabContext d;
    d.x = x;
    d.y = y;
    d.distance = distance;
    return d;
}

TEST(StrokeRecords, EmptyListHasNoLengthAndNoNearestDab) {
    CBrushEngine engine;
    EXPECT_TRUE(engine.GetStrokeRecords(0).empty());
    EXPECT_EQ(engine.GetStrokeLength(0), 0.0);
    EXPECT_EQ(engine.GetStrokeLengthFrom(0), 0.0);
    EXPECT_EQ(engine.FindNearestDab(0, TPoint2(1, 1)), -1);
}

TEST(StrokeRecords, OneRecordHasNoLength) {
    CBrushEngine engine;
    engine.strokeRecords[1].push_back(Dab(5, 5, 7.0));
    EXPECT_EQ(engine.GetStrokeLength(1), 0.0);
    EXPECT_EQ(engine.GetStrokeLengthFrom(1), 0.0);
    EXPECT_EQ(engine.FindNearestDab(1, TPoint2(100, -100)), 0);
}

TEST(StrokeRecords, LengthRunsThroughTheCentresInListOrder) {
    CBrushEngine engine;
    engine.strokeRecords[0] = {Dab(0, 0, 0.0), Dab(3, 4, 5.0), Dab(3, 8, 4.0)};
    EXPECT_DOUBLE_EQ(engine.GetStrokeLength(0), 9.0);
    EXPECT_DOUBLE_EQ(engine.GetStrokeLengthFrom(0), 9.0);
    // The distance fields are summed as they stand, not measured again.
    engine.strokeRecords[0][2].distance = 10.0;
    EXPECT_DOUBLE_EQ(engine.GetStrokeLength(0), 9.0);
    EXPECT_DOUBLE_EQ(engine.GetStrokeLengthFrom(0), 15.0);
    // Each set keeps its own list.
    EXPECT_EQ(engine.GetStrokeLength(2), 0.0);
}

TEST(StrokeRecords, NearestDabTakesTheEarliestOnATie) {
    CBrushEngine engine;
    engine.strokeRecords[0] = {Dab(4, 0, 1), Dab(0, 0, 1), Dab(2, 2, 1), Dab(0, 0, 1)};
    // (2, 0) is 2 from records 0, 1 and 2.
    EXPECT_EQ(engine.FindNearestDab(0, TPoint2(2, 0)), 0);
    // Records 1 and 3 share a position.
    EXPECT_EQ(engine.FindNearestDab(0, TPoint2(-1, 0)), 1);
    EXPECT_EQ(engine.FindNearestDab(0, TPoint2(2, 1.9)), 2);
}

TEST(StrokeRecords, BadSetsAndPointsFindNothing) {
    CBrushEngine engine;
    engine.strokeRecords[0] = {Dab(0, 0, 1), Dab(1, 1, 1)};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (int set : {-1, 3, 1000000}) {
        EXPECT_TRUE(engine.GetStrokeRecords(set).empty()) << set;
        EXPECT_EQ(engine.GetStrokeLength(set), 0.0) << set;
        EXPECT_EQ(engine.GetStrokeLengthFrom(set), 0.0) << set;
        EXPECT_EQ(engine.FindNearestDab(set, TPoint2(0, 0)), -1) << set;
    }
    EXPECT_EQ(engine.FindNearestDab(0, TPoint2(nan, 0)), -1);
    EXPECT_EQ(engine.FindNearestDab(0, TPoint2(0, inf)), -1);
    // Huge but finite points overflow the squared distance: still an answer, the earliest.
    EXPECT_EQ(engine.FindNearestDab(0, TPoint2(1e308, 1e308)), 0);
    EXPECT_EQ(engine.FindNearestDab(0, TPoint2(-1e200, 5)), 0);
}

}  // namespace records_test
}  // namespace neet
