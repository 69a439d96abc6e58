// Rectangle outlines, image frames and the two-colour guide line on plain 32-bit images.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "image/plain/image.h"
#include "image/plain/image_ops.h"
#include "image/raster/line.h"

namespace neet {
namespace line_shapes_test {

int CountPixels(const CImage32& im, uint32_t v) {
    int n = 0;
    for (int y = 0; y < im.height; ++y)
        for (int x = 0; x < im.width; ++x) n += im.RowPtr(y)[x] == v;
    return n;
}

uint32_t At(const CImage32& im, int x, int y) {
    return im.RowPtr(y)[x];
}

TEST(LineShapesTest, RectOutlinePaintsEachPixelOnce) {
    // A translucent colour shows a pixel painted twice as a different value.
    const uint32_t colour = 0x80FF0000u;
    for (bool aa : {false, true}) {
        CImage32 im(20, 20);
        Fill(im, 0u);
        ASSERT_TRUE(DrawRect32(im, 2, 3, 6, 5, colour, aa));
        CImage32 once(1, 1);
        Fill(once, 0u);
        ASSERT_TRUE(DrawRect32(once, 0, 0, 1, 1, colour, aa));
        const uint32_t painted = At(once, 0, 0);
        ASSERT_NE(painted, 0u);
        // 6 x 5 outline: 2 * 6 + 2 * 3 pixels, all of one value.
        EXPECT_EQ(CountPixels(im, painted), 18) << aa;
        EXPECT_EQ(CountPixels(im, 0u), 400 - 18) << aa;
        EXPECT_EQ(At(im, 2, 3), painted);
        EXPECT_EQ(At(im, 7, 7), painted);
        EXPECT_EQ(At(im, 3, 4), 0u);
    }
}

TEST(LineShapesTest, ThinRectanglesAndTheFrame) {
    // (w, h, pixels of the outline)
    const struct {
        int w, h, n;
    } cases[] = {{1, 1, 1}, {5, 1, 5}, {1, 5, 5}, {2, 2, 4}, {5, 2, 10}, {2, 5, 10}, {3, 3, 8}};
    for (const auto& c : cases) {
        CImage32 im(8, 8);
        Fill(im, 0u);
        ASSERT_TRUE(DrawRect32(im, 1, 1, c.w, c.h, 0x80FFFFFFu, false));
        EXPECT_EQ(CountPixels(im, 0u), 64 - c.n) << c.w << " x " << c.h;
    }
    CImage32 frame(7, 4);
    Fill(frame, 0u);
    ASSERT_TRUE(DrawFrame32(frame, 0xFF00FF00u, false));
    EXPECT_EQ(CountPixels(frame, 0xFF00FF00u), 18);
    EXPECT_EQ(At(frame, 6, 3), 0xFF00FF00u);
    EXPECT_EQ(At(frame, 1, 1), 0u);
}

TEST(LineShapesTest, RectBadInputWritesNothing) {
    CImage32 im(8, 8);
    Fill(im, 0u);
    EXPECT_FALSE(DrawRect32(im, 1, 1, 0, 4, 0xFFFFFFFFu, false));
    EXPECT_FALSE(DrawRect32(im, 1, 1, 4, -3, 0xFFFFFFFFu, true));
    EXPECT_FALSE(DrawRect32(im, 20, 20, 4, 4, 0xFFFFFFFFu, false));
    // Far edges past the int range stay in doubles.
    EXPECT_FALSE(DrawRect32(im, INT32_MAX - 1, 0, INT32_MAX, 4, 0xFFFFFFFFu, false));
    EXPECT_EQ(CountPixels(im, 0u), 64);
    // An outline around the whole image never crosses it.
    EXPECT_FALSE(
        DrawRect32(im, -1000000000, -1000000000, 2000000010, 2000000010, 0xFFFFFFFFu, true));
    EXPECT_FALSE(DrawRect32(im, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, 0xFFFFFFFFu, false));
    EXPECT_EQ(CountPixels(im, 0u), 64);
}

TEST(LineShapesTest, GuideLineShiftsAcrossItsMainDirection) {
    const uint32_t a = 0xFF000000u, b = 0xFFFFFFFFu;
    // (x1, y1 from (2, 2), where the second line lies relative to the first)
    const struct {
        double x1, y1;
        int dx, dy;
    } cases[] = {
        {9, 2, 0, 1},  // wider than tall: down
        {2, 9, 1, 0},  // taller than wide: right
        {9, 9, 1, 0},  // equal extents are not wider: right
        {9, 8, 0, 1},  // one more across: down
    };
    for (const auto& c : cases) {
        CImage32 im(16, 16);
        Fill(im, 0u);
        ASSERT_TRUE(DrawLine32(im, 2, 2, c.x1, c.y1, a, b, false));
        EXPECT_EQ(At(im, 2, 2), a) << c.x1 << ", " << c.y1;
        EXPECT_EQ(At(im, 2 + c.dx, 2 + c.dy), b) << c.x1 << ", " << c.y1;
        EXPECT_EQ(At(im, int(c.x1) + c.dx, int(c.y1) + c.dy), b) << c.x1 << ", " << c.y1;
    }
}

TEST(LineShapesTest, AntiAliasedLineSplitsBetweenTwoRows) {
    CImage32 im(10, 10);
    Fill(im, 0u);
    ASSERT_TRUE(DrawLineClippedAA32(im, 0, 4, 9, 5, 0xFF0000FFu));
    // Near half way between rows 4 and 5: both get a share, neither the whole colour.
    const uint32_t upper = At(im, 4, 4), lower = At(im, 4, 5);
    EXPECT_NE(upper >> 24, 0u);
    EXPECT_NE(lower >> 24, 0u);
    EXPECT_LT(upper >> 24, 0xFFu);
    EXPECT_LT(lower >> 24, 0xFFu);
    // On a whole row it is the aliased line.
    CImage32 aa(10, 10), plain(10, 10);
    Fill(aa, 0u);
    Fill(plain, 0u);
    ASSERT_TRUE(DrawLine32(aa, 0, 3, 9, 3, 0xFF0000FFu, 0xFFFF0000u, true));
    ASSERT_TRUE(DrawLine32(plain, 0, 3, 9, 3, 0xFF0000FFu, 0xFFFF0000u, false));
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) ASSERT_EQ(At(aa, x, y), At(plain, x, y)) << x << ", " << y;
}

TEST(LineShapesTest, GuideLineBadInputWritesNothing) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    CImage32 im(8, 8);
    Fill(im, 0u);
    EXPECT_FALSE(DrawLine32(im, nan, 0, 5, 5, 0xFFFFFFFFu, 0xFF000000u, false));
    EXPECT_FALSE(DrawLine32(im, 0, 0, inf, 5, 0xFFFFFFFFu, 0xFF000000u, true));
    EXPECT_FALSE(DrawLine32(im, 30, 30, 40, 40, 0xFFFFFFFFu, 0xFF000000u, true));
    EXPECT_FALSE(DrawLineClippedAA32(im, 0, nan, 5, 5, 0xFFFFFFFFu));
    EXPECT_EQ(CountPixels(im, 0u), 64);
    // Ends far out are clipped, not overflowed.
    EXPECT_TRUE(DrawLine32(im, -1e300, 3, 1e300, 3, 0xFFFFFFFFu, 0xFF000000u, true));
    EXPECT_EQ(At(im, 0, 3), 0xFFFFFFFFu);
    EXPECT_EQ(At(im, 7, 4), 0xFF000000u);
}

}  // namespace line_shapes_test
}  // namespace neet
