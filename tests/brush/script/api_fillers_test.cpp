// The rasterisers the script shapes use: the hard 1-bit disc and the polygon-list fills of 1-
// and 32-bit tiled images.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "image/raster/polygon.h"

namespace neet {
namespace api_fillers_test {

using Tile1 = CImageTile<CImage1, 128>;
using Tile32 = CImageTile<CImage32, 128>;

// A 1-bit image reads back 0 or 1 for a pixel, so the sum is the number of set pixels; a full row
// of a 40 wide image gives 40.
int RowCount(const Tile1& image, int y) {
    int n = 0;
    for (int x = 0; x < image.width; ++x) n += image.GetPixel(x, y);
    return n;
}

TEST(FillCircle1Test, RowsMeasuredAtTheirTopEdge) {
    Tile1 image(40, 30);
    ASSERT_TRUE(FillCircle1(1, image, 10.0, 10.0, 3.0));
    // Row 7 has d = 0 and is skipped; row 10 spans trunc(7) .. trunc(13).
    EXPECT_EQ(RowCount(image, 7), 0);
    // Row 10 passes through the centre, so its half-width is the whole radius: 10 - 3 = 7 to 10 +
    // 3 = 13, both ends set. The neighbours 6 and 14 pin the span from outside.
    EXPECT_EQ(image.GetPixel(6, 10), 0);
    EXPECT_EQ(image.GetPixel(7, 10), 1);
    EXPECT_EQ(image.GetPixel(13, 10), 1);
    EXPECT_EQ(image.GetPixel(14, 10), 0);
    // h = sqrt(5) on rows 8 and 12: pixels 7 .. 12.
    EXPECT_EQ(RowCount(image, 8), 6);
    EXPECT_EQ(RowCount(image, 12), 6);
    // Row 13 lies 3 below the centre, so 9 - 9 leaves nothing and it stays empty like row 7.
    EXPECT_EQ(RowCount(image, 13), 0);
    // Value 0 clears what it covers.
    ASSERT_TRUE(FillCircle1(0, image, 10.0, 10.0, 3.0));
    for (int y = 0; y < 30; ++y) EXPECT_EQ(RowCount(image, y), 0);
}

TEST(FillCircle1Test, ClipsAtEveryEdgeAndRefusesBadCircles) {
    Tile1 image(40, 30);
    EXPECT_TRUE(FillCircle1(1, image, 0.0, 0.0, 5.0));
    EXPECT_EQ(image.GetPixel(0, 0), 1);
    // The centre is one past the last pixel in both directions, yet the disc still reaches (39,
    // 29).
    EXPECT_TRUE(FillCircle1(1, image, 40.0, 30.0, 5.0));
    EXPECT_EQ(image.GetPixel(39, 29), 1);
    EXPECT_TRUE(FillCircle1(1, image, 20.0, 15.0, 1000.0));
    for (int y = 0; y < 30; ++y) EXPECT_EQ(RowCount(image, y), 40);
    // The image above is full by now, so a wrongly drawn pixel would not show in it.
    Tile1 clean(40, 30);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Refused are radii that are not positive, values that are not finite, and discs wholly
    // outside: 44 - 3.5 = 40.5 lies just past the right edge at 40. A radius of 1e9 is refused
    // too, although 1000 is accepted above.
    const double bad[][3] = {{10, 10, 0},   {10, 10, -1},   {10, 10, nan}, {nan, 10, 3},
                             {10, inf, 3},  {10, 10, inf},  {-50, 10, 3},  {10, 40, 3},
                             {10, 10, 1e9}, {1e300, 10, 3}, {44, 10, 3.5}};
    for (const auto& c : bad) EXPECT_FALSE(FillCircle1(1, clean, c[0], c[1], c[2]));
    EXPECT_FALSE(clean.HasContent());
}

TEST(FillPolygonsTiledTest, SeveralPolylinesFillAsOneShape) {
    // Both rectangles run the same way round, so a winding count would be 2 at (15, 10) and fill
    // it. The hole expected there shows that the overlap cancels out.
    const TPolygonList lines = {
        {{2, 2}, {30, 2}, {30, 20}, {2, 20}},
        {{10, 6}, {20, 6}, {20, 14}, {10, 14}},
        {{0, 0}, {5, 5}},  // fewer than three points: left out
    };
    Tile1 bits(40, 30);
    CPolygonFiller filler(false);
    ASSERT_TRUE(filler.FillPolygonsTiled1(&bits, lines, 1, 255));
    EXPECT_EQ(bits.GetPixel(5, 10), 1);
    EXPECT_EQ(bits.GetPixel(15, 10), 0);
    EXPECT_EQ(bits.GetPixel(35, 10), 0);
    Tile32 colour(40, 30);
    ASSERT_TRUE(filler.FillPolygonsTiled2(&colour, lines, 0xFF336699u, 255));
    EXPECT_EQ(colour.GetPixel(5, 10), 0xFF336699u);
    EXPECT_EQ(colour.GetPixel(15, 10) >> 24, 0u);
    CImageTile<CImage8, 128> grey(40, 30);
    ASSERT_TRUE(filler.FillPolygonsTiled(&grey, lines, 200, 255));
    EXPECT_EQ(grey.GetPixel(5, 10), 200);
    EXPECT_EQ(grey.GetPixel(15, 10), 0);
}

TEST(FillPolygonsTiledTest, OutsideNonFiniteAndNullTargets) {
    Tile32 colour(40, 30);
    CPolygonFiller filler(true);
    // Wholly above the image: nothing drawn, still a successful fill.
    EXPECT_TRUE(
        filler.FillPolygonsTiled2(&colour, {{{1, -20}, {9, -20}, {5, -10}}}, 0xFF000000u, 255));
    EXPECT_FALSE(colour.HasContent());
    EXPECT_TRUE(filler.FillPolygonsTiled2(&colour, {}, 0xFF000000u, 255));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // One NaN coordinate refuses the whole list and leaves nothing drawn, although the other two
    // points lie inside the image.
    EXPECT_FALSE(
        filler.FillPolygonsTiled2(&colour, {{{1, 1}, {nan, 9}, {5, 5}}}, 0xFF000000u, 255));
    EXPECT_FALSE(colour.HasContent());
    // Far coordinates draw within the image only.
    EXPECT_TRUE(filler.FillPolygonsTiled2(
        &colour, {{{-1e300, -1e300}, {1e300, -1e300}, {0, 1e300}}}, 0xFF000000u, 255));
    EXPECT_EQ(colour.GetPixel(20, 15), 0xFF000000u);
    EXPECT_FALSE(filler.FillPolygonsTiled2(nullptr, {{{1, 1}, {9, 1}, {5, 5}}}, 0, 255));
    EXPECT_FALSE(filler.FillPolygonsTiled1(nullptr, {{{1, 1}, {9, 1}, {5, 5}}}, 1, 255));
    Tile1 bits(40, 30);
    EXPECT_FALSE(filler.FillPolygonsTiled1(&bits, {{{1, 1}, {nan, 9}, {5, 5}}}, 1, 255));
    EXPECT_FALSE(bits.HasContent());
}

}  // namespace api_fillers_test
}  // namespace neet
