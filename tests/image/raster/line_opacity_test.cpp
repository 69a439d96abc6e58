// The two-pixel line and the rectangle outline at an opacity on plain 32-bit images.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "image/plain/image.h"
#include "image/plain/image_ops.h"
#include "image/raster/line.h"

namespace neet {
namespace line_opacity_test {

int Painted(const CImage32& im, uint32_t background) {
    int n = 0;
    for (int y = 0; y < im.height; ++y)
        for (int x = 0; x < im.width; ++x) n += im.RowPtr(y)[x] != background;
    return n;
}

TEST(LineOpacityTest, ThickLinesAreTwoPixelsAcrossTheirMainDirection) {
    CImage32 im(20, 20);
    FillRect(im, 0, 0, 20, 20, 0xffffffffu);
    ASSERT_TRUE(DrawLineThick32(im, 2, 5, 12, 5, 0xff000000u, 255));
    EXPECT_EQ(Painted(im, 0xffffffffu), 22);  // 11 wide, rows 5 and 6
    EXPECT_EQ(im.RowPtr(6)[12], 0xff000000u);
    FillRect(im, 0, 0, 20, 20, 0xffffffffu);
    ASSERT_TRUE(DrawLineThick32(im, 5, 2, 7, 12, 0xff000000u, 255));
    EXPECT_EQ(Painted(im, 0xffffffffu), 22);  // taller than wide: the copy sits one to the right
    // A translucent line blends, and opacity 0 draws nothing.
    FillRect(im, 0, 0, 20, 20, 0xffffffffu);
    ASSERT_TRUE(DrawLineThick32(im, 2, 5, 12, 5, 0xff000000u, 96));
    const uint32_t blended = im.RowPtr(5)[4];
    EXPECT_NE(blended, 0xffffffffu);
    EXPECT_NE(blended, 0xff000000u);
    EXPECT_EQ(im.RowPtr(6)[4], blended);
    FillRect(im, 0, 0, 20, 20, 0xffffffffu);
    EXPECT_FALSE(DrawLineThick32(im, 2, 5, 12, 5, 0xff000000u, 0));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(DrawLineThick32(im, nan, 5, 12, 5, 0xff000000u, 255));
    EXPECT_FALSE(DrawLineThick32(im, -50, -50, -40, -45, 0xff000000u, 255));
    EXPECT_TRUE(DrawLineThick32(im, -1e300, 3, 1e300, 3, 0xff000000u, 255));
    EXPECT_EQ(Painted(im, 0xffffffffu), 40);
}

TEST(LineOpacityTest, RectangleOutlinesAtAnOpacity) {
    struct Case {
        int w, h, painted;
    };
    // Sides under 2 still show both edges: 1 wide is two columns.
    const Case cases[] = {
        {6, 5, 2 * 6 + 2 * 3}, {1, 5, 2 * 2 + 2 * 3}, {1, 1, 4}, {0, 0, 4}, {2, 2, 4}, {3, 3, 8}};
    for (const Case& c : cases) {
        CImage32 im(20, 20);
        FillRect(im, 0, 0, 20, 20, 0xffffffffu);
        ASSERT_TRUE(DrawRect32(im, 4, 4, c.w, c.h, 0x80000000u, 255)) << c.w << "x" << c.h;
        EXPECT_EQ(Painted(im, 0xffffffffu), c.painted) << c.w << "x" << c.h;
        // No pixel painted twice: every painted pixel has the same value.
        const uint32_t corner = im.RowPtr(4)[4];
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x)
                if (im.RowPtr(y)[x] != 0xffffffffu) EXPECT_EQ(im.RowPtr(y)[x], corner);
    }
    CImage32 im(20, 20);
    FillRect(im, 0, 0, 20, 20, 0xffffffffu);
    EXPECT_FALSE(DrawRect32(im, 4, 4, 5, 5, 0xff000000u, 0));
    EXPECT_FALSE(DrawRect32(im, 40, 40, 5, 5, 0xff000000u, 255));
    EXPECT_FALSE(
        DrawRect32(im, -1000000000, -1000000000, 2000000000, 2000000000, 0xff000000u, 255));
    EXPECT_FALSE(DrawRect32(im, 2147483000, 3, 1000000000, 5, 0xff000000u, 255));
    EXPECT_EQ(Painted(im, 0xffffffffu), 0);  // the huge frame lies outside the image
}

}  // namespace line_opacity_test
}  // namespace neet
