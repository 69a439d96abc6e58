// Shape thumbnails and the 1-bit to 8-bit resampling.
#include <gtest/gtest.h>

#include "base/system/ui_scale.h"
#include "engine/vector/shape_object.h"

namespace neet {
namespace shape_thumbnail_test {

using Tile1 = CImageTile<CImage1, 128>;

TEST(ShapeThumbnail, RectangleFitsTheBoxFromGrownBounds) {
    ASSERT_EQ(ScaleUI(40), 40);
    CShapeObject o;
    o.SetRect(0, 0, 100, 25);
    o.PrepareThumbnail();
    EXPECT_EQ(o.thumb32.width, 40);
    EXPECT_EQ(o.thumb32.height, 10);
    EXPECT_EQ(o.thumb8.width, 40);
    o.Refresh();
    // Bounds grown by 12 and 3: the rectangle spans 12..112 of 124 columns (3.87..36.1 of 40,
    // drawn from column 3 for 33) and 3..28 of 31 rows (0.97..9.03 of 10, rows 0 to 8).
    EXPECT_EQ(*o.thumb32.PixelPtr(20, 5), 0xff000000u);
    EXPECT_EQ(*o.thumb32.PixelPtr(2, 5), 0u);
    EXPECT_EQ(*o.thumb32.PixelPtr(3, 5), 0xff000000u);
    EXPECT_EQ(*o.thumb32.PixelPtr(35, 5), 0xff000000u);
    EXPECT_EQ(*o.thumb32.PixelPtr(36, 5), 0u);
    EXPECT_EQ(*o.thumb32.PixelPtr(20, 8), 0xff000000u);
    EXPECT_EQ(*o.thumb32.PixelPtr(20, 9), 0u);
}

TEST(ShapeThumbnail, OneBitBitmapThumbnail) {
    Tile1 image(80, 80);
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 40; ++x) image.SetPixel(x, y, 1);
    CShapeObject o;
    ASSERT_TRUE(o.SetBitmap1FromTile(image, kShapeBitmap));
    ASSERT_EQ(o.thumb8.width, 40);
    EXPECT_EQ(*o.thumb8.PixelPtr(5, 5), 255);
    EXPECT_EQ(*o.thumb8.PixelPtr(35, 5), 0);
}

TEST(Resample1To8, WholeMultiplesSampleNearest) {
    Tile1 src(4, 4);
    src.SetPixel(0, 0, 1);
    src.SetPixel(3, 3, 1);
    CImage8 dst(8, 8);
    ASSERT_TRUE(ResampleTile1To8(dst, src, 0, 0, 8, 8, 3));
    EXPECT_EQ(*dst.PixelPtr(0, 0), 255);
    EXPECT_EQ(*dst.PixelPtr(1, 1), 255);
    EXPECT_EQ(*dst.PixelPtr(2, 2), 0);
    EXPECT_EQ(*dst.PixelPtr(7, 7), 255);
}

TEST(Resample1To8, BoxAverageAndClipping) {
    Tile1 src(2, 2);
    src.SetPixel(0, 0, 1);
    src.SetPixel(0, 1, 1);
    CImage8 dst(1, 1);
    ASSERT_TRUE(ResampleTile1To8(dst, src, 0, 0, 1, 1, 3));
    // The box's first row and column weigh 255 x 255, the others 255: the set left column
    // weighs 65280 of 65790.
    EXPECT_EQ(*dst.PixelPtr(0, 0), 253);
    // A rectangle wholly outside writes nothing.
    *dst.PixelPtr(0, 0) = 9;
    EXPECT_FALSE(ResampleTile1To8(dst, src, -5, 0, 3, 1, 3));
    EXPECT_FALSE(ResampleTile1To8(dst, src, 1, 0, 3, 1, 3));
    EXPECT_EQ(*dst.PixelPtr(0, 0), 9);
}

TEST(Resample1To8, EmptySourceIsRefused) {
    Tile1 empty;
    CImage8 dst(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) *dst.PixelPtr(x, y) = 7;
    EXPECT_FALSE(ResampleTile1To8(dst, empty, 0, 0, 4, 4, 3));
    EXPECT_FALSE(ResampleTile1To8(dst, empty, 0, 0, 4, 4, 0));
    EXPECT_EQ(*dst.PixelPtr(2, 2), 0);
    EXPECT_EQ(SampleTile1Box(empty, 0, 65536, 0, 65536), 0);
    // A shape holding an empty 1-bit image still gets its (blank) thumbnail.
    CShapeObject o;
    ASSERT_TRUE(o.SetBitmap1FromTile(empty, kShapeBitmap));
    EXPECT_EQ(o.thumb8.width, 40);
}

TEST(Resample1To8, WideBoxesDoNotOverflow) {
    // 8000 x 40 set pixels into a 40 x 1 thumbnail: each box covers 8000 pixels.
    Tile1 src(8000, 40);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 8000; ++x) src.SetPixel(x, y, 1);
    CImage8 dst(40, 1);
    ASSERT_TRUE(ResampleTile1To8(dst, src, 0, 0, 40, 1, 3));
    for (int x = 0; x < 40; ++x) EXPECT_EQ(*dst.PixelPtr(x, 0), 255) << x;
}

}  // namespace shape_thumbnail_test
}  // namespace neet
