// Quad scan: the rows and 16.16 source positions it hands its drawers, and quads it refuses.
#include "image/transform/quad_scan.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace neet {
namespace quad_scan_test {

// Only u is given by the caller; v runs from 0 to 8 down the box, whatever its height.
TQuadPoints Box(double x0, double y0, double x1, double y1, double u0, double u1) {
    TQuadPoints q;
    q.AddPoint(x0, y0, u0, 0);
    q.AddPoint(x1, y0, u1, 0);
    q.AddPoint(x1, y1, u1, 8);
    q.AddPoint(x0, y1, u0, 8);
    return q;
}

TEST(QuadScan, RowGivesColumnsAndTheSourcePositionOfTheFirstCentre) {
    // Columns 2..5 map onto u 0..8: two source pixels per column, centre of column 2 at u = 1.
    const TQuadPoints q = Box(2, 1, 6, 5, 0, 8);
    for (bool half : {false, true}) {
        // With half set, positions are moved back half a source pixel, or 32768 in 16.16.
        const CQuadScan scan(q, 16, 16, half);
        EXPECT_EQ(scan.FirstRow(), 1);
        // LastRow is inclusive: row 4 has its centre at 4.5, inside 1 .. 5. The column end e is
        // exclusive.
        EXPECT_EQ(scan.LastRow(), 4);
        TQuadRow row;
        ASSERT_TRUE(scan.Row(2, row));
        EXPECT_EQ(row.s, 2);
        EXPECT_EQ(row.e, 6);
        EXPECT_EQ(row.u, 65536 - (half ? 32768 : 0));
        EXPECT_EQ(row.du, 2 * 65536);
        EXPECT_EQ(row.v, 3 * 65536 - (half ? 32768 : 0));  // row centre 2.5 of 1..5 over 0..8
        // The box is upright, so v does not change along a row.
        EXPECT_EQ(row.dv, 0);
    }
}

TEST(QuadScan, RowsAreHeldToTheDestination) {
    const CQuadScan scan(Box(-50, -50, 50, 50, 0, 8), 10, 7, false);
    EXPECT_EQ(scan.FirstRow(), 0);
    EXPECT_EQ(scan.LastRow(), 6);
    TQuadRow row;
    ASSERT_TRUE(scan.Row(3, row));
    EXPECT_EQ(row.s, 0);
    EXPECT_EQ(row.e, 10);
    // Column 0 has its centre 50.5 pixels into the box, so u starts at 4.04, or 264765 after the
    // cast cuts the fraction.
    EXPECT_EQ(row.u, static_cast<int64_t>((50.5 * 8.0 / 100.0) * 65536.0));
}

TEST(QuadScan, QuadsThatCannotBeScannedHaveNoRows) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<TQuadPoints> bad;
    TQuadPoints q = Box(0, 0, 8, 8, 0, 8);
    q.points[2].y = nan;
    bad.push_back(q);
    q = Box(0, 0, 8, 8, 0, 8);
    q.points[1].u = 1e300;
    bad.push_back(q);
    q = Box(0, 0, 8, 8, 0, 8);
    q.count = 5;
    bad.push_back(q);
    // The corners are still good; only the count is wrong, first too high and now too low.
    q.count = 2;
    bad.push_back(q);
    for (const TQuadPoints& b : bad) {
        const CQuadScan scan(b, 16, 16, true);
        // No rows is expressed as last below first, so a loop from one to the other does not run.
        EXPECT_LT(scan.LastRow(), scan.FirstRow());
    }
    // A good quad on a destination without pixels ends the same way.
    const CQuadScan empty(Box(0, 0, 8, 8, 0, 8), 0, 0, false);
    EXPECT_LT(empty.LastRow(), empty.FirstRow());
}

}  // namespace quad_scan_test
}  // namespace neet
