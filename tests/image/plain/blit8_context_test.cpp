#include "image/plain/blit8_context.h"

#include <climits>

#include <gtest/gtest.h>

#include "image/plain/image.h"
#include "image/plain/image_ops.h"
#include "image/plain/pixel_access.h"
#include "image/spans/paint.h"

namespace neet {
namespace blit8_context_test {

// Source pixel (x, y) holds 10 * y + x + 1.
void Number(CImage8& img) {
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) SetPixel(img, x, y, uint8_t(10 * y + x + 1));
}

TEST(Blit8ContextTest, CopiesRowsAndRecordsThem) {
    CImage8 src(4, 3);
    Number(src);
    CImage8 dst(8, 8);
    Fill(dst, 0);
    TPaintContext8 ctx;
    ctx.op = kOpReplace;
    EXPECT_TRUE(BlitImage8(ctx, dst, 2, 3, src, 1, 1, 3, 2));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const bool inside = x >= 2 && x < 5 && y >= 3 && y < 5;
            EXPECT_EQ(GetPixel(dst, x, y), inside ? GetPixel(src, x - 1, y - 2) : 0)
                << x << "," << y;
        }
    // The span position of the last row; the rectangle reaches two past each row's end.
    EXPECT_EQ(ctx.x, 2);
    EXPECT_EQ(ctx.y, 4);
    EXPECT_EQ(ctx.dirty, TRect(2, 3, 5, 2));
}

TEST(Blit8ContextTest, GoesThroughTheContextsSpan) {
    // Subtract: destination - coverage x opacity, not below 0.
    CImage8 src(3, 1);
    SetPixel(src, 0, 0, 50);
    SetPixel(src, 1, 0, 255);
    SetPixel(src, 2, 0, 0);
    CImage8 dst(3, 1);
    Fill(dst, 200);
    TPaintContext8 ctx;
    ctx.op = kOpSubKeepAlpha;
    EXPECT_TRUE(BlitImage8(ctx, dst, 0, 0, src, 0, 0, 3, 1));
    EXPECT_EQ(GetPixel(dst, 0, 0), 150);
    EXPECT_EQ(GetPixel(dst, 1, 0), 0);
    EXPECT_EQ(GetPixel(dst, 2, 0), 200);
}

TEST(Blit8ContextTest, NegativeOriginIsClippedOnBothSides) {
    // Destination narrower than the source and the origin off its top-left: the block is cut on
    // the left and top by the origin and on the right and bottom by the destination.
    CImage8 src(6, 6);
    Number(src);
    CImage8 dst(3, 3);
    Fill(dst, 0);
    TPaintContext8 ctx;
    EXPECT_TRUE(BlitImage8(ctx, dst, -1, -2, src, 0, 0, 6, 6));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(GetPixel(dst, x, y), GetPixel(src, x + 1, y + 2));
    EXPECT_EQ(ctx.dirty, TRect(0, 0, 5, 3));
}

TEST(Blit8ContextTest, NothingLeftWritesNothing) {
    CImage8 src(4, 4);
    Number(src);
    struct Case {
        int dstX, dstY, srcX, srcY, w, h;
    } cases[] = {
        {8, 0, 0, 0, 4, 4},
        {-4, 0, 0, 0, 4, 4},
        {0, 0, 4, 0, 4, 4},
        {0, 0, 0, -4, 4, 4},
        {0, 0, 0, 0, 0, 4},
        {0, 0, 0, 0, 4, -3},
        {INT_MIN, 0, 0, 0, 4, 4},
        {0, 0, INT_MAX, 0, 4, 4},
        {INT_MAX, INT_MAX, 0, 0, INT_MAX, INT_MAX},
        {0, 0, INT_MIN, INT_MIN, 3, 3},
    };
    for (const Case& c : cases) {
        CImage8 dst(8, 8);
        Fill(dst, 9);
        TPaintContext8 ctx;
        EXPECT_FALSE(BlitImage8(ctx, dst, c.dstX, c.dstY, src, c.srcX, c.srcY, c.w, c.h))
            << c.dstX << " " << c.srcX << " " << c.w;
        EXPECT_TRUE(IsAll(dst, 9));
        EXPECT_TRUE(ctx.dirty.IsEmpty());
    }
    // Huge sizes from a sound origin are cut to the images.
    CImage8 dst(8, 8);
    Fill(dst, 9);
    TPaintContext8 ctx;
    EXPECT_TRUE(BlitImage8(ctx, dst, 6, 6, src, 0, 0, INT_MAX, INT_MAX));
    EXPECT_EQ(GetPixel(dst, 7, 7), GetPixel(src, 1, 1));
    EXPECT_EQ(GetPixel(dst, 5, 5), 9);
}

}  // namespace blit8_context_test
}  // namespace neet
