// Two-tone guide lines of the overlay list: which side the white line goes, polylines, and the
// process-wide instance.
#include <gtest/gtest.h>

#include <climits>
#include <limits>
#include <string>
#include <vector>

#include "base/geometry/point.h"
#include "image/raster/overlay_segments.h"

namespace overlay_segments_test {

using neet::COutlineSegments;
using neet::TOutlineSegment;
using neet::TPoint2;

std::string Str(const TOutlineSegment& s) {
    return std::to_string(s.x0) + "," + std::to_string(s.y0) + " " + std::to_string(s.x1) + "," +
           std::to_string(s.y1) +
           (s.colour == 0xFFFFFFFFu   ? " white"
            : s.colour == 0xFF000000u ? " black"
                                      : " other");
}

std::vector<std::string> Strs(const COutlineSegments& list) {
    std::vector<std::string> out;
    for (const TOutlineSegment& s : list.segments) out.push_back(Str(s));
    return out;
}

// More horizontal than vertical: the white line one pixel down; more vertical or exactly
// diagonal: one pixel right. The black line is the line itself, after the white one.
TEST(OutlineSegments, TwoToneLineOffsets) {
    struct Case {
        int x0, y0, x1, y1;
        const char* white;
    };
    const Case cases[] = {
        {0, 0, 10, 2, "0,1 10,3 white"}, {0, 0, 2, 10, "1,0 3,10 white"},
        {0, 0, 5, 5, "1,0 6,5 white"},   {0, 0, 5, -5, "1,0 6,-5 white"},
        {0, 0, 5, 4, "0,1 5,5 white"},   {10, 3, 0, 3, "10,4 0,4 white"},
        {7, 7, 7, 7, "8,7 8,7 white"},   {-3, 2, -3, -9, "-2,2 -2,-9 white"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x0) + "," + std::to_string(c.y0) + " " +
                     std::to_string(c.x1) + "," + std::to_string(c.y1));
        COutlineSegments list;
        list.AddLine(c.x0, c.y0, c.x1, c.y1);
        ASSERT_EQ(list.segments.size(), 2u);
        EXPECT_EQ(Str(list.segments[0]), c.white);
        EXPECT_EQ(Str(list.segments[1]), Str(TOutlineSegment{c.x0, c.y0, c.x1, c.y1, 0xFF000000u}));
    }
}

TEST(OutlineSegments, PolylinesAreOpen) {
    COutlineSegments list;
    list.AddPolyline({});
    list.AddPolyline({TPoint2(3, 4)});
    EXPECT_EQ(list.Count(), 0u);

    list.AddPolyline({TPoint2(0.9, 0.2), TPoint2(10.7, 2.9), TPoint2(-1.5, 12.2)});
    const std::vector<std::string> expected = {"0,1 10,3 white", "0,0 10,2 black",
                                               "10,3 -1,13 white", "10,2 -1,12 black"};
    EXPECT_EQ(Strs(list), expected);
}

// Coordinates that are not finite drop the pairs they belong to; huge ones are held far off
// screen instead of overflowing.
TEST(OutlineSegments, BadCoordinates) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    COutlineSegments list;
    list.AddPolyline({TPoint2(0, 0), TPoint2(nan, 1), TPoint2(5, 5), TPoint2(6, inf), TPoint2(7, 7),
                      TPoint2(1e300, -1e300)});
    const std::vector<std::string> got = Strs(list);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], "8,7 1073741825,-1073741824 white");
    EXPECT_EQ(got[1], "7,7 1073741824,-1073741824 black");

    list.Clear();
    list.AddLine(INT_MAX, INT_MIN, INT_MIN, INT_MAX);
    ASSERT_EQ(list.segments.size(), 2u);
    EXPECT_EQ(Str(list.segments[1]), "1073741824,-1073741824 -1073741824,1073741824 black");
    EXPECT_EQ(Str(list.segments[0]), "1073741825,-1073741824 -1073741823,1073741824 white");
}

TEST(OutlineSegments, CountAndClear) {
    COutlineSegments list;
    list.points.push_back({1, 2, 0xFFFF0000u});
    list.ellipses.push_back({1, 2, 3, 4, 0xFF00FF00u});
    list.AddLine(0, 0, 3, 1);
    EXPECT_EQ(list.Count(), 4u);

    // A tool's copy is independent of the list.
    const COutlineSegments copy = list;
    list.Clear();
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_EQ(copy.Count(), 4u);
    EXPECT_EQ(copy.ellipses[0].h, 4);
}

TEST(OutlineSegments, OneInstanceForTheProcess) {
    COutlineSegments& shared = neet::GetOutlineSegments();
    EXPECT_EQ(&shared, &neet::GetOutlineSegments());
    shared.Clear();
    shared.AddLine(0, 0, 10, 2);
    EXPECT_EQ(neet::GetOutlineSegments().Count(), 2u);
    shared.Clear();
    EXPECT_EQ(neet::GetOutlineSegments().Count(), 0u);
}

}  // namespace overlay_segments_test
