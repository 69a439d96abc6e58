/*
 * Checks two image classes that hold their pixels in a QImage, and a list that gathers changed
 * rectangles per image. Pixels written through the plain image functions are read back through the
 * QImage, and the other way round, to show that both sides see the same memory. The two classes
 * answer a bad size differently: CImageView refuses it and keeps what it had, while
 * CImageViewWin32 raises small sizes to 1 and falls back to a single inline pixel when allocation
 * fails. The list tests rely on the order in which images were first marked.
 */
#include "image/qt/screen_image.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <climits>

#include "image/plain/image_ops.h"
#include "image/plain/pixel_access.h"

namespace screen_image_test {

using namespace neet;

// Gives each pixel a value made from its own position, so a moved or lost pixel shows up in a
// comparison: (3, 1) becomes 0xFF000103. Values stay distinct only up to a width of 256. The alpha
// is opaque because QImage::pixel reports 0xFF alpha for RGB32.
void FillPattern(CImage32& img) {
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            *img.PixelPtr(x, y) = 0xFF000000u | static_cast<uint32_t>(y * 256 + x);
}

TEST(ImageViewTest, DefaultIsEightByEightOverAQImage) {
    CImageView view;
    EXPECT_EQ(view.width, 8);
    EXPECT_EQ(view.height, 8);
    EXPECT_EQ(view.bytesPerRow, 32);
    EXPECT_TRUE(view.isPow2);
    // This class offers no linear block, so code must reach rows through PixelPtr or RowPtr and
    // not compute addresses from pixels and bytesPerRow.
    EXPECT_EQ(view.pixels, nullptr);
    EXPECT_FALSE(view.IsLinear());
    // An ASSERT, because the lines below dereference the pointer.
    ASSERT_NE(view.Image(), nullptr);
    EXPECT_EQ(view.Image()->format(), QImage::Format_RGB32);
    EXPECT_EQ(view.Image()->size(), QSize(8, 8));
    // (7, 7) is the last pixel of the QImage's last row.
    EXPECT_EQ(reinterpret_cast<uchar*>(view.PixelPtr(7, 7)), view.Image()->scanLine(7) + 28);
    EXPECT_EQ(view.PixelPtrUnchecked(7, 7), view.PixelPtr(7, 7));
    const CImageView& cview = view;
    EXPECT_EQ(cview.PixelPtr(7, 7), view.PixelPtr(7, 7));
    EXPECT_EQ(cview.PixelPtrUnchecked(0, 3), view.PixelPtr(0, 3));
}

TEST(ImageViewTest, PixelPtrOutsideIsNull) {
    CImageView view(5, 3);
    // One step past each side, then the extremes of int, where an address worked out before the
    // range check would already have overflowed.
    const int outside[][2] = {{-1, 0}, {0, -1}, {5, 0}, {0, 3}, {INT_MIN, 0}, {0, INT_MAX}};
    for (const auto& p : outside) EXPECT_EQ(view.PixelPtr(p[0], p[1]), nullptr);
    EXPECT_NE(view.PixelPtr(4, 2), nullptr);
    EXPECT_EQ(view.RowPtr(3), nullptr);
    EXPECT_EQ(view.RowPtr(2), view.PixelPtr(0, 2));
}

TEST(ImageViewTest, ResizeToTheSameSizeKeepsThePixels) {
    CImageView view(6, 4);
    FillPattern(view);
    // Both the QImage object and a pixel address are remembered: a resize to the same size must
    // leave pointers held by callers valid.
    const QImage* before = view.Image();
    const uint32_t* pixel = view.PixelPtr(5, 3);
    EXPECT_TRUE(view.Resize(6, 4));
    EXPECT_EQ(view.Image(), before);
    EXPECT_EQ(view.PixelPtr(5, 3), pixel);
    // Row 3, column 5 of the pattern: 3 * 256 + 5 = 0x305.
    EXPECT_EQ(*view.PixelPtr(5, 3), 0xFF000305u);
}

TEST(ImageViewTest, ResizeToANewSize) {
    CImageView view;
    ASSERT_TRUE(view.Resize(12, 3));
    EXPECT_EQ(view.width, 12);
    EXPECT_EQ(view.height, 3);
    // 12 pixels of 4 bytes each. Neither 12 nor 3 is a power of two, hence the false isPow2 below.
    EXPECT_EQ(view.bytesPerRow, 48);
    EXPECT_FALSE(view.isPow2);
    EXPECT_EQ(view.pixels, nullptr);
    EXPECT_EQ(view.Image()->size(), QSize(12, 3));
    EXPECT_NE(view.PixelPtr(11, 2), nullptr);
    EXPECT_EQ(view.PixelPtr(12, 2), nullptr);
}

// A size of 0 or below used to leave a null QImage behind a true result, and the next pixel
// access read through it; now it is refused and the image keeps what it had.
TEST(ImageViewTest, SizeZeroOrBelowIsRefusedAndTheImageStaysUsable) {
    const int sizes[][2] = {{0, 5}, {5, 0}, {0, 0}, {-1, 4}, {4, -1}, {INT_MIN, INT_MIN}};
    for (const auto& s : sizes) {
        // A fresh view for each size, so one refusal cannot hide the effects of another.
        CImageView view(4, 2);
        FillPattern(view);
        EXPECT_FALSE(view.Resize(s[0], s[1])) << s[0] << " x " << s[1];
        EXPECT_EQ(view.width, 4);
        EXPECT_EQ(view.height, 2);
        ASSERT_NE(view.Image(), nullptr);
        EXPECT_EQ(view.Image()->size(), QSize(4, 2));
        // 1 * 256 + 3 = 0x103: the refused call neither cleared nor replaced the pixels.
        EXPECT_EQ(*view.PixelPtr(3, 1), 0xFF000103u);
        // Writing after the refusal shows that the size fields still describe memory that exists.
        EXPECT_TRUE(FillRect(view, 0, 0, 4, 2, 0xFF123456u));
        EXPECT_EQ(*view.PixelPtr(3, 1), 0xFF123456u);
    }
}

// A QImage that cannot be had used to be reported as success; now it is refused and the old
// pixels stay. Sizes past what int geometry addresses are refused the same way.
TEST(ImageViewTest, FailedAllocationIsRefusedAndTheImageStaysUsable) {
    // 46341 squared is 2147488281, just above INT_MAX, while 46340 squared still fits. 536870912
    // pixels of 4 bytes make a row of exactly 2^31 bytes, one more than an int holds, although the
    // pixel count itself fits.
    const int sizes[][2] = {{50000, 50000}, {46341, 46341},     {INT_MAX, 2},
                            {2, INT_MAX},   {INT_MAX, INT_MAX}, {536870912, 1}};
    for (const auto& s : sizes) {
        CImageView view(3, 3);
        FillPattern(view);
        EXPECT_FALSE(view.Resize(s[0], s[1])) << s[0] << " x " << s[1];
        EXPECT_EQ(view.width, 3);
        EXPECT_EQ(view.height, 3);
        ASSERT_NE(view.Image(), nullptr);
        EXPECT_EQ(view.Image()->size(), QSize(3, 3));
        EXPECT_EQ(*view.PixelPtr(2, 2), 0xFF000202u);
        // And the next size that can be had is taken.
        EXPECT_TRUE(view.Resize(16, 16));
        EXPECT_NE(view.PixelPtr(15, 15), nullptr);
    }
}

// The constructor has no earlier image to fall back on, so here a bad size gives 0 x 0 without a
// QImage, and callers have to expect null from Image().
TEST(ImageViewTest, ConstructedWithABadSizeIsEmptyButSafe) {
    CImageView view(0, -3);
    EXPECT_EQ(view.width, 0);
    EXPECT_EQ(view.height, 0);
    EXPECT_EQ(view.Image(), nullptr);
    EXPECT_EQ(view.PixelPtr(0, 0), nullptr);
    EXPECT_EQ(view.RowPtr(0), nullptr);
    EXPECT_FALSE(FillRect(view, 0, 0, 4, 4, 0xFFFFFFFFu));
    QImage target(4, 4, QImage::Format_RGB32);
    // A known colour in the target would reveal any paint left by the two draw calls of the empty
    // view.
    target.fill(0xFF010203u);
    QPainter painter(&target);
    view.DrawAtOrigin(&painter);
    view.DrawRect(&painter, TRect(0, 0, 4, 4));
    painter.end();
    EXPECT_EQ(target.pixel(0, 0), 0xFF010203u);
    EXPECT_TRUE(view.Resize(2, 2));
    EXPECT_NE(view.PixelPtr(1, 1), nullptr);
}

TEST(ImageViewTest, FreePixelsLeavesAnEmptyImageThatResizesAgain) {
    CImageView view(4, 4);
    view.FreePixels();
    EXPECT_EQ(view.Image(), nullptr);
    EXPECT_EQ(view.pixels, nullptr);
    // The size goes to 0 together with the QImage. Had it stayed at 4, the Resize below would
    // match the current size and could return without allocating.
    EXPECT_EQ(view.width, 0);
    EXPECT_EQ(view.PixelPtr(0, 0), nullptr);
    // The old size is not "the same size" any more: a real QImage comes back.
    EXPECT_TRUE(view.Resize(4, 4));
    ASSERT_NE(view.Image(), nullptr);
    EXPECT_NE(view.PixelPtr(3, 3), nullptr);
}

TEST(ImageViewTest, PlainImageOperationsReachTheQImage) {
    CImageView view(10, 6);
    Fill(view, 0xFF000000u);
    // The rectangle is x, y, width, height, so it covers columns 2 to 4 and rows 1 to 2. (4, 2) is
    // its last pixel and (5, 2) the first one beyond it.
    EXPECT_TRUE(FillRect(view, 2, 1, 3, 2, 0xFFFF0000u));
    // At strength 255 the opaque white replaces the black completely.
    EXPECT_TRUE(BlendRect(view, 0, 5, 10, 1, 0xFFFFFFFFu, 255));
    const QImage& q = *view.Image();
    EXPECT_EQ(q.pixel(2, 1), 0xFFFF0000u);
    EXPECT_EQ(q.pixel(4, 2), 0xFFFF0000u);
    EXPECT_EQ(q.pixel(5, 2), 0xFF000000u);
    EXPECT_EQ(q.pixel(9, 5), 0xFFFFFFFFu);
    // q refers to the view's own QImage and was taken before this write, so seeing the new value
    // through it shows that no second QImage is involved.
    SetPixel(view, 9, 0, 0xFF00FF00u);
    EXPECT_EQ(q.pixel(9, 0), 0xFF00FF00u);
    EXPECT_EQ(GetPixel(view, 9, 0), 0xFF00FF00u);
    // A copy reads through the view's rows.
    CImage32 copy(view);
    ASSERT_EQ(copy.width, 10);
    EXPECT_EQ(*copy.PixelPtr(3, 2), 0xFFFF0000u);
    EXPECT_EQ(*copy.PixelPtr(9, 0), 0xFF00FF00u);
}

TEST(ImageViewTest, AQImageCopyTakenByACallerKeepsItsPixels) {
    CImageView view(2, 2);
    Fill(view, 0xFF111111u);
    // QImage copies share their pixels until one of them is detached. The write through PixelPtr
    // below must therefore detach the view first, or the snapshot would change with it.
    const QImage snapshot = *view.Image();
    *view.PixelPtr(0, 0) = 0xFF222222u;
    EXPECT_EQ(snapshot.pixel(0, 0), 0xFF111111u);
    EXPECT_EQ(view.Image()->pixel(0, 0), 0xFF222222u);
}

TEST(ImageViewTest, DrawPutsTheImageWhereAsked) {
    CImageView view(4, 3);
    FillPattern(view);
    QImage target(10, 8, QImage::Format_RGB32);

    target.fill(0xFF808080u);
    {
        // The inner scope ends the painter before the target is read and filled again; the blocks
        // below do the same.
        QPainter painter(&target);
        view.DrawAtOrigin(&painter);
    }
    EXPECT_EQ(target.pixel(0, 0), 0xFF000000u);
    // The last pixel of the 4 x 3 image, 2 * 256 + 3 = 0x203. The next two checks look just right
    // of the image and just below it.
    EXPECT_EQ(target.pixel(3, 2), 0xFF000203u);
    EXPECT_EQ(target.pixel(4, 0), 0xFF808080u);
    EXPECT_EQ(target.pixel(0, 3), 0xFF808080u);

    target.fill(0xFF808080u);
    {
        QPainter painter(&target);
        view.Draw(&painter, 5, 4);
    }
    EXPECT_EQ(target.pixel(5, 4), 0xFF000000u);
    // Image pixel (3, 2) moved by (5, 4) lands on (8, 6); (4, 4) and (9, 7) lie just outside the
    // drawn area.
    EXPECT_EQ(target.pixel(8, 6), 0xFF000203u);
    EXPECT_EQ(target.pixel(4, 4), 0xFF808080u);
    EXPECT_EQ(target.pixel(9, 7), 0xFF808080u);

    // Only the part: (1, 1) .. (2, 1) at the same place.
    target.fill(0xFF808080u);
    {
        QPainter painter(&target);
        // Width 2 and height 1, so only (1, 1) and (2, 1) are painted. The rectangle picks the
        // source part and the place on the target alike.
        view.DrawRect(&painter, TRect(1, 1, 2, 1));
        view.DrawRect(&painter, TRect(0, 0, 0, 3));  // empty: nothing
    }
    EXPECT_EQ(target.pixel(1, 1), 0xFF000101u);
    EXPECT_EQ(target.pixel(2, 1), 0xFF000102u);
    EXPECT_EQ(target.pixel(0, 0), 0xFF808080u);
    EXPECT_EQ(target.pixel(3, 1), 0xFF808080u);
    EXPECT_EQ(target.pixel(1, 2), 0xFF808080u);

    // A part reaching past the image draws only what the image has.
    target.fill(0xFF808080u);
    {
        QPainter painter(&target);
        view.DrawRect(&painter, TRect(-2, -2, 100, 100));
        // INT_MIN + INT_MAX is -1, so this rectangle ends before column 0 and row 0. It misses the
        // image and must leave the result of the previous call alone.
        view.DrawRect(&painter, TRect(INT_MIN, INT_MIN, INT_MAX, INT_MAX));
    }
    EXPECT_EQ(target.pixel(0, 0), 0xFF000000u);
    EXPECT_EQ(target.pixel(3, 2), 0xFF000203u);
    EXPECT_EQ(target.pixel(4, 2), 0xFF808080u);
    EXPECT_EQ(target.pixel(3, 3), 0xFF808080u);

    // Far off the target, nothing is drawn and nothing overflows.
    target.fill(0xFF808080u);
    {
        QPainter painter(&target);
        // Adding the image's width of 4 to INT_MAX would overflow an int, so the far edge cannot
        // simply be computed in that type.
        view.Draw(&painter, INT_MAX, INT_MAX);
        view.Draw(&painter, INT_MIN, INT_MIN);
    }
    EXPECT_EQ(target.pixel(0, 0), 0xFF808080u);

    // A null painter does nothing.
    view.DrawAtOrigin(nullptr);
    view.Draw(nullptr, 1, 1);
    view.DrawRect(nullptr, TRect(0, 0, 1, 1));
}

TEST(ImageViewWin32Test, DefaultIsALinearEightByEightBlockUnderAQImage) {
    CImageViewWin32 view;
    EXPECT_EQ(view.width, 8);
    EXPECT_EQ(view.height, 8);
    EXPECT_TRUE(view.IsLinear());
    ASSERT_NE(view.pixels, nullptr);
    EXPECT_FALSE(view.UsesInlineBuffer());
    EXPECT_EQ(view.bytesPerRow, 32);
    // Row 7 starts at byte 224 and column 7 adds 28, giving 252, the last pixel of a 256-byte
    // block.
    EXPECT_EQ(reinterpret_cast<uint8_t*>(view.PixelPtr(7, 7)), view.pixels + 7 * 32 + 28);
    ASSERT_NE(view.Image(), nullptr);
    EXPECT_EQ(view.Image()->format(), QImage::Format_ARGB32);
    // The QImage wraps the block instead of copying it. constBits is used because the non-const
    // bits may detach and return another address.
    EXPECT_EQ(view.Image()->constBits(), view.pixels);
    // The row lengths must agree, or every row after the first would be read from the wrong place.
    EXPECT_EQ(view.Image()->bytesPerLine(), 32);
}

TEST(ImageViewWin32Test, SizesBelowOneCountAsOne) {
    CImageViewWin32 view;
    // Each side is raised to 1 separately and the call still succeeds: 0 x 5 becomes 1 x 5.
    // CImageView refuses the same request.
    EXPECT_TRUE(view.Resize(0, 5));
    EXPECT_EQ(view.width, 1);
    EXPECT_EQ(view.height, 5);
    EXPECT_EQ(view.Image()->size(), QSize(1, 5));
    EXPECT_TRUE(view.Resize(-7, INT_MIN));
    EXPECT_EQ(view.width, 1);
    EXPECT_EQ(view.height, 1);
    ASSERT_NE(view.PixelPtr(0, 0), nullptr);
    *view.PixelPtr(0, 0) = 0x80FF0000u;
    // The half-transparent alpha comes back unchanged, since ARGB32 stores it and does not
    // premultiply the colour.
    EXPECT_EQ(view.Image()->pixel(0, 0), 0x80FF0000u);
}

TEST(ImageViewWin32Test, FailedAllocationLeavesAUsableOnePixelImage) {
    CImageViewWin32 view;
    // The former 8 x 8 image is not kept here. The false result tells the caller that the size is
    // now 1 x 1, held in the inline buffer.
    EXPECT_FALSE(view.Resize(50000, 50000));
    EXPECT_EQ(view.width, 1);
    EXPECT_EQ(view.height, 1);
    EXPECT_TRUE(view.UsesInlineBuffer());
    ASSERT_NE(view.Image(), nullptr);
    EXPECT_EQ(view.Image()->size(), QSize(1, 1));
    // The fill is clipped to the one pixel there is and still counts as done.
    EXPECT_TRUE(FillRect(view, 0, 0, 100, 100, 0xFF00FF00u));
    EXPECT_EQ(*view.PixelPtr(0, 0), 0xFF00FF00u);
    EXPECT_EQ(view.PixelPtr(1, 0), nullptr);
    {
        // Painting through the QImage must reach the inline buffer too, so the QImage has to be
        // rebuilt over it on failure.
        QPainter painter(view.Image());
        painter.fillRect(0, 0, 5, 5, QColor(0, 0, 255));
    }
    EXPECT_EQ(*view.PixelPtr(0, 0), 0xFF0000FFu);
    // A later success moves the pixels off the inline buffer again.
    EXPECT_TRUE(view.Resize(3, 3));
    EXPECT_FALSE(view.UsesInlineBuffer());
    EXPECT_EQ(view.Image()->size(), QSize(3, 3));
}

TEST(ImageViewWin32Test, QPainterDrawsIntoThePixels) {
    CImageViewWin32 view;
    ASSERT_TRUE(view.Resize(6, 4));
    Fill(view, 0xFF000000u);
    {
        QPainter painter(view.Image());
        painter.fillRect(2, 1, 2, 2, QColor(255, 0, 0));
    }
    EXPECT_EQ(*view.PixelPtr(2, 1), 0xFFFF0000u);
    EXPECT_EQ(*view.PixelPtr(3, 2), 0xFFFF0000u);
    EXPECT_EQ(*view.PixelPtr(4, 2), 0xFF000000u);
    // Resizing to the same size keeps the block and its QImage.
    const uint8_t* block = view.pixels;
    const QImage* image = view.Image();
    EXPECT_TRUE(view.Resize(6, 4));
    EXPECT_EQ(view.pixels, block);
    EXPECT_EQ(view.Image(), image);
}

TEST(DirtyImageListTest, MarkingCreatesOneEntryPerImage) {
    CImageView a(300, 200);
    CImageView b(64, 64);
    CDirtyImageList list;
    EXPECT_EQ(list.Size(), 0);
    EXPECT_EQ(list.FirstImage(), nullptr);
    EXPECT_EQ(list.BoundsOfFirst(), TRect(0, 0, 0, 0));
    EXPECT_EQ(list.At(0), nullptr);

    // A width or height of 0 or below and a null image must not create an entry.
    list.MarkDirty(&a, 10, 10, 0, 5);  // nothing
    list.MarkDirty(&a, 10, 10, 5, -1);
    list.MarkDirty(nullptr, 0, 0, 5, 5);
    EXPECT_EQ(list.Size(), 0);

    // b is marked first and so stays first in the list; the second mark of a joins the entry that
    // a already has.
    list.MarkDirty(&b, 1, 2, 3, 4);
    list.MarkDirty(&a, 10, 20, 5, 5);
    list.MarkDirty(&a, 250, 150, 10, 10);
    ASSERT_EQ(list.Size(), 2);
    EXPECT_EQ(list.FirstImage(), &b);
    EXPECT_EQ(list.At(0)->target, &b);
    EXPECT_EQ(list.At(1)->target, &a);
    EXPECT_EQ(list.At(2), nullptr);
    EXPECT_EQ(list.At(-1), nullptr);
    EXPECT_EQ(list.At(1)->grid.Width(), 300);
    EXPECT_EQ(list.At(1)->grid.Height(), 200);
    EXPECT_EQ(list.At(1)->grid.TileSize(), 128);
    // The union runs from (10, 20) to (260, 160), so its size is 250 x 140. Bounds are exact to
    // the pixel and not rounded out to the 128-pixel tiles.
    EXPECT_EQ(list.BoundsFor(&a), TRect(10, 20, 250, 140));
    EXPECT_EQ(list.BoundsOfFirst(), TRect(1, 2, 3, 4));
    EXPECT_EQ(list.BoundsFor(nullptr), TRect(0, 0, 0, 0));

    // Parts outside the image are clipped away by the grid.
    list.MarkDirty(&b, 60, 60, 1000, 1000);
    // b is 64 x 64, so the union from (1, 2) to the image's corner measures 63 x 62.
    EXPECT_EQ(list.BoundsFor(&b), TRect(1, 2, 63, 62));
    // Start plus size overflows an int here. The rectangle begins beyond the image, so the bounds
    // must stay as they are.
    list.MarkDirty(&b, INT_MAX - 1, INT_MAX - 1, INT_MAX, INT_MAX);
    EXPECT_EQ(list.BoundsFor(&b), TRect(1, 2, 63, 62));

    list.Clear();
    EXPECT_EQ(list.Size(), 0);
    EXPECT_EQ(list.BoundsFor(&a), TRect(0, 0, 0, 0));
    EXPECT_EQ(list.FirstImage(), nullptr);
}

}  // namespace screen_image_test
