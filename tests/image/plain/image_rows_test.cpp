// A window on rows of a plain image: it addresses exactly its rows, writes land in the image,
// clipping at both ends, empty windows, and leaving the image's block alone when it goes.
#include "image/plain/image_rows.h"

#include <gtest/gtest.h>

#include <string>

#include "image/plain/image_ops.h"

namespace neet {
namespace image_rows_test {

// An image that does not keep its rows in one block, as screen images may not.
class CScattered : public CImage32 {
public:
    CScattered() : CImage32(8, 8) {}
    bool IsLinear() const override { return false; }
};

// Pixel (x, y) of the image holds y * 1000 + x.
void Number(CImage32& image) {
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) image.RowPtr(y)[x] = uint32_t(y * 1000 + x);
}

TEST(ImageRows, AWindowAddressesItsRowsAndWritesIntoTheImage) {
    CImage32 image(7, 10);
    Number(image);
    {
        CImage32Rows rows(image, 3, 4);
        ASSERT_TRUE(rows.HasPixels());
        EXPECT_EQ(rows.Width(), 7);
        EXPECT_EQ(rows.Height(), 4);
        EXPECT_TRUE(rows.IsLinear());
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 7; ++x)
                ASSERT_EQ(*rows.PixelPtr(x, y), uint32_t((y + 3) * 1000 + x)) << x << "," << y;
        EXPECT_EQ(rows.PixelPtr(0, 4), nullptr);
        Fill(rows, 0xABCDEF01u);
        // Its own size only.
        EXPECT_TRUE(rows.Resize(7, 4));
        EXPECT_FALSE(rows.Resize(7, 5));
        rows.FreePixels();
        EXPECT_TRUE(rows.HasPixels());
    }
    // The window is gone; the image keeps its block and the written rows.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 7; ++x) {
            const uint32_t want = y >= 3 && y < 7 ? 0xABCDEF01u : uint32_t(y * 1000 + x);
            ASSERT_EQ(image.RowPtr(y)[x], want) << x << "," << y;
        }
}

TEST(ImageRows, WindowsAreClippedToTheImageOrEmpty) {
    CImage32 image(5, 6);
    Number(image);
    const struct {
        int top, rows, first, height;  // height 0: empty
    } cases[] = {
        {-2, 4, 0, 2},         {4, 10, 4, 2},
        {0, 6, 0, 6},          {5, 1, 5, 1},
        {6, 3, 0, 0},          {-9, 3, 0, 0},
        {2, 0, 0, 0},          {2, -4, 0, 0},
        {2147483647, 5, 0, 0}, {-2147483647 - 1, 2147483647, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.top) + " + " + std::to_string(c.rows));
        CImage32Rows rows(image, c.top, c.rows);
        if (c.height == 0) {
            EXPECT_FALSE(rows.HasPixels());
            EXPECT_EQ(rows.RowPtr(0), nullptr);
            continue;
        }
        ASSERT_TRUE(rows.HasPixels());
        EXPECT_EQ(rows.Height(), c.height);
        EXPECT_EQ(rows.RowPtr(0)[1], uint32_t(c.first * 1000 + 1));
        EXPECT_EQ(rows.RowPtr(c.height - 1)[4], uint32_t((c.first + c.height - 1) * 1000 + 4));
    }
}

TEST(ImageRows, AnImageWithoutOneBlockOfRowsGivesAnEmptyWindow) {
    CScattered scattered;
    CImage32Rows rows(scattered, 0, 4);
    EXPECT_FALSE(rows.HasPixels());
    // Nor does an empty window give rows of its own.
    CImage32Rows ofNothing(rows, 0, 1);
    EXPECT_FALSE(ofNothing.HasPixels());
}

}  // namespace image_rows_test
}  // namespace neet
