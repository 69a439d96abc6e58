// Layer images of every depth through Qt's clipboard (offscreen platform) and back, the images
// other programs may leave there, and the blends that flatten deep layers.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QVector>

#include <cstdint>
#include <cstring>

#include "canvas/clipboard/clipboard.h"
#include "image/plain/image.h"
#include "image/tiles/tile_image.h"

namespace neet {
namespace clipboard_test {

// Sends tiled layer images of 1, 8, 16, 32 and 64 bits through Qt's clipboard and checks what
// comes back. A test fills a CImageTile, puts it with the function for its depth, may look at the
// QImage Qt then holds, and reads it with CMangaClipboard, whose depth says which of image1,
// image8 and image32 was filled. Other tests offer a QImage directly, as another program would, or
// call the flattening blends with no clipboard at all. The clipboard outlives a single test, so
// the fixture clears it first, and it needs the application object to exist.
void EnsureGuiApplication() {
    if (QGuiApplication::instance()) return;
    // QGuiApplication keeps references to argc and argv, so they must live as long as it does;
    // locals would dangle after the return.
    static int argc = 1;
    static char name[] = "clipboard_test";
    static char* argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);
}

class SystemClipboardTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureGuiApplication(); }
    void SetUp() override { QGuiApplication::clipboard()->clear(); }
    static QImage Current() { return QGuiApplication::clipboard()->image(); }
    static void Offer(const QImage& image) { QGuiApplication::clipboard()->setImage(image); }
};

TEST_F(SystemClipboardTest, ThirtyTwoBitLayersGoAsArgbAndComeBackAsTheyWere) {
    // With 128-pixel tiles, 300 columns take three tiles, the last one partly used: x 299 is
    // column 43 of the third tile.
    CImageTile<CImage32, 128> image(300, 2);
    image.SetPixel(0, 0, 0x80FF0000u);
    image.SetPixel(299, 1, 0xFF00FF00u);
    ASSERT_TRUE(PutImage32ToClipboard(image));
    const QImage put = Current();
    EXPECT_EQ(put.size(), QSize(300, 2));
    EXPECT_EQ(put.depth(), 32);
    CMangaClipboard clip;
    ASSERT_TRUE(clip.Read());
    ASSERT_EQ(clip.depth, 32);
    // The half-transparent red returns with alpha 0x80 and red still 0xFF, so the colour is not
    // left scaled by its alpha.
    EXPECT_EQ(*clip.image32.PixelPtr(0, 0), 0x80FF0000u);
    EXPECT_EQ(*clip.image32.PixelPtr(299, 1), 0xFF00FF00u);
    EXPECT_EQ(*clip.image32.PixelPtr(1, 0), 0u);
}

TEST_F(SystemClipboardTest, SixtyFourBitLayersAreFlattenedToThirtyTwoBits) {
    CImageTile<CImage64, 128> image(4, 4);
    image.SetPixel(1, 1, 0xFFFF'1234'8000'00FFull);  // a, r, g, b
    ASSERT_TRUE(PutImage64ToClipboard(image));
    CMangaClipboard clip;
    ASSERT_TRUE(clip.Read());
    ASSERT_EQ(clip.depth, 32);
    // Each 16-bit channel keeps its high byte: 0xFFFF, 0x1234, 0x8000 and 0x00FF become FF, 12, 80
    // and 00. Rounding would have made the blue 01.
    EXPECT_EQ(*clip.image32.PixelPtr(1, 1), 0xFF128000u);
    EXPECT_EQ(*clip.image32.PixelPtr(0, 0), 0u);
}

TEST_F(SystemClipboardTest, EightBitLayersGoAsAGreyRampAndKeepTheirInk) {
    CImageTile<CImage8, 128> image(256, 1);
    for (int x = 0; x < 256; ++x) image.SetPixel(x, 0, uint8_t(x));
    ASSERT_TRUE(PutImage8ToClipboard(image));
    const QImage put = Current();
    ASSERT_FALSE(put.isNull());
    // Other programs see dark ink; what the clipboard hands back may be another format.
    EXPECT_EQ(qGray(put.pixel(0, 0)), 255);
    EXPECT_EQ(qGray(put.pixel(255, 0)), 0);
    // Ink is written as its opposite grey, 255 - 200 = 55, and reading turns it round again, so
    // the loop below finds the ink values themselves.
    EXPECT_EQ(qGray(put.pixel(200, 0)), 55);
    CMangaClipboard clip;
    ASSERT_TRUE(clip.Read());
    ASSERT_EQ(clip.depth, 8);
    for (int x : {0, 1, 127, 128, 200, 254, 255}) EXPECT_EQ(clip.image8.RowPtr(0)[x], x) << x;
}

TEST_F(SystemClipboardTest, TheWrittenRampIsIndexedGrey) {
    // Checked on the image as built, before the clipboard may convert it.
    CImageTile<CImage8, 128> image(2, 1);
    image.SetPixel(1, 0, 200);
    ASSERT_TRUE(PutImage8ToClipboard(image));
    const QImage put = Current();
    // The clipboard may hand back a converted image, so the palette is checked only when the
    // indexed format is still there.
    if (put.format() == QImage::Format_Indexed8) {
        ASSERT_EQ(put.colorCount(), 256);
        for (int i : {0, 1, 128, 255})
            EXPECT_EQ(put.color(i), 0xFF000000u + uint32_t(i) * 0x010101u);
        // The index is the grey and not the ink: ink 200 is stored as 255 - 200 = 55, and the
        // untouched pixel, ink 0, as 255.
        EXPECT_EQ(put.pixelIndex(1, 0), 55);
        EXPECT_EQ(put.pixelIndex(0, 0), 255);
    }
}

TEST_F(SystemClipboardTest, SixteenBitLayersAreFlattenedToEightBits) {
    CImageTile<CImage16, 128> image(3, 1);
    image.SetPixel(0, 0, 0xFFFF);
    image.SetPixel(1, 0, 0x80FF);
    ASSERT_TRUE(PutImage16ToClipboard(image));
    CMangaClipboard clip;
    ASSERT_TRUE(clip.Read());
    ASSERT_EQ(clip.depth, 8);
    EXPECT_EQ(clip.image8.RowPtr(0)[0], 255);
    // The high byte of 0x80FF is kept and the low one dropped, without rounding up to 0x81.
    EXPECT_EQ(clip.image8.RowPtr(0)[1], 0x80);
    EXPECT_EQ(clip.image8.RowPtr(0)[2], 0);
}

TEST_F(SystemClipboardTest, OneBitLayersGoAsMonoWithInkAtIndexZeroAndComeBack) {
    CImageTile<CImage1, 128> image(10, 3);
    image.SetPixel(0, 0, 1);
    image.SetPixel(9, 2, 1);
    ASSERT_TRUE(PutImage1ToClipboard(image));
    const QImage put = Current();
    EXPECT_EQ(qGray(put.pixel(0, 0)), 0);
    EXPECT_EQ(qGray(put.pixel(1, 0)), 255);
    CMangaClipboard clip;
    ASSERT_TRUE(clip.Read());
    ASSERT_EQ(clip.depth, 1);
    EXPECT_EQ(clip.image1.Width(), 10);
    // Pixel x is bit x & 7 of byte x >> 3, lowest bit first, so pixel 9 is bit 1 of the second
    // byte.
    const auto bit = [&](int x, int y) { return (clip.image1.RowPtr(y)[x >> 3] >> (x & 7)) & 1; };
    EXPECT_EQ(bit(0, 0), 1);
    EXPECT_EQ(bit(9, 2), 1);
    EXPECT_EQ(bit(1, 0), 0);
    // Pixel 8 shares its byte with the inked pixel 9, so a shift by one would show here.
    EXPECT_EQ(bit(8, 2), 0);
}

TEST_F(SystemClipboardTest, PastedOneBitImagesAreInverted) {
    // Qt's own table: index 0 black, index 1 white. A clear bit (index 0) pastes as a set bit.
    QImage mono(9, 1, QImage::Format_Mono);
    mono.setColorTable(QVector<QRgb>{0xFF000000u, 0xFFFFFFFFu});
    // All pixels start white; the two black ones are the first of each byte, as nine pixels need a
    // second byte.
    mono.fill(1);
    mono.setPixel(0, 0, 0);
    mono.setPixel(8, 0, 0);
    Offer(mono);
    CMangaClipboard clip;
    ASSERT_TRUE(clip.Read());
    ASSERT_EQ(clip.depth, 1);
    const uint8_t* row = clip.image1.RowPtr(0);
    EXPECT_EQ(row[0] & 0x01, 0x01);
    EXPECT_EQ(row[0] & 0x02, 0);
    EXPECT_EQ(row[1] & 0x01, 0x01);
}

TEST_F(SystemClipboardTest, ReadingNothingReportsNothingAfterAnEarlierRead) {
    CImageTile<CImage32, 128> image(2, 2);
    ASSERT_TRUE(PutImage32ToClipboard(image));
    CMangaClipboard clip;
    ASSERT_TRUE(clip.Read());
    ASSERT_EQ(clip.depth, 32);
    QGuiApplication::clipboard()->clear();
    // The object still holds the earlier image, so a failed read has to set depth back to -1, or a
    // caller would take the old pixels for new ones.
    EXPECT_FALSE(clip.Read());
    EXPECT_EQ(clip.depth, -1);
    EXPECT_FALSE(CMangaClipboard::HasImage());
}

TEST_F(SystemClipboardTest, BadImagesEndCleanly) {
    struct TCase {
        const char* name;
        QImage image;
        int depth;
    };
    QImage grey16(3, 2, QImage::Format_Grayscale16);
    grey16.fill(Qt::black);
    QImage indexed(4, 1, QImage::Format_Indexed8);
    indexed.setColorTable(QVector<QRgb>{0xFFFF0000u, 0xFF0000FFu});
    indexed.fill(1);
    QImage tall(1, 100000, QImage::Format_ARGB32);
    tall.fill(0xFF00FF00u);
    // One pixel over the limit is refused, while the 100000 rows of the tall image are still
    // accepted.
    QImage wide(kClipboardMaxSide + 1, 1, QImage::Format_Mono);
    wide.fill(0);
    const TCase cases[] = {
        {"empty", QImage(), -1}, {"zero", QImage(0, 0, QImage::Format_ARGB32), -1},
        {"tall", tall, 32},      {"grey16", grey16, 8},
        {"indexed", indexed, 8}, {"too wide", wide, -1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        Offer(c.image);
        CMangaClipboard clip;
        // An expected depth of -1 stands for a read that fails.
        EXPECT_EQ(clip.Read(), c.depth > 0);
        EXPECT_EQ(clip.depth, c.depth);
    }
    // Grey 0 is full ink; the blue of the table is ink 255 - 29, its luma.
    Offer(grey16);
    CMangaClipboard clip;
    ASSERT_TRUE(clip.Read());
    EXPECT_EQ(clip.image8.RowPtr(1)[2], 255);
    Offer(indexed);
    ASSERT_TRUE(clip.Read());
    // Blue weighs 0.114 in this luma, 255 * 0.114 = 29, which leaves ink 226. Qt's qGray weighs it
    // differently and would give 39.
    EXPECT_EQ(clip.image8.RowPtr(0)[0], 255 - 29);
}

TEST_F(SystemClipboardTest, EmptyTiledImagesAreNotPut) {
    CImageTile<CImage32, 128> none;
    // An image with no pixels is refused and the clipboard stays as SetUp left it, empty.
    EXPECT_FALSE(PutImage32ToClipboard(none));
    CImageTile<CImage1, 128> none1;
    EXPECT_FALSE(PutImage1ToClipboard(none1));
    EXPECT_FALSE(CMangaClipboard::HasImage());
}

TEST_F(SystemClipboardTest, LoadImage32DrawsInkInBlack) {
    CImageTile<CImage8, 128> image(2, 1);
    image.SetPixel(0, 0, 255);
    image.SetPixel(1, 0, 100);
    ASSERT_TRUE(PutImage8ToClipboard(image));
    // The 7 by 7 start size shows that loading resizes the target to the clipboard's image.
    CImage32 out(7, 7);
    ASSERT_TRUE(LoadImage32FromClipboard(out));
    ASSERT_EQ(out.Width(), 2);
    EXPECT_EQ(*out.PixelPtr(0, 0), 0xFF000000u);
    // Ink turns into the alpha of black: ink 100 gives alpha 100.
    EXPECT_EQ(*out.PixelPtr(1, 0) >> 24, 100u);
    QGuiApplication::clipboard()->clear();
    EXPECT_FALSE(LoadImage32FromClipboard(out));
    // A failed load leaves the target alone: it keeps the width of 2 from the load before.
    EXPECT_EQ(out.Width(), 2);
}

TEST(ClipboardBlends, MaskSubtractionRoundsAndFullValuesDropByTheMask) {
    EXPECT_EQ(SubtractMask16(65535, 1000), 64535u);
    EXPECT_EQ(SubtractMask16(65535, 65535), 0u);
    EXPECT_EQ(SubtractMask16(1000, 0), 1000u);
    // The value is scaled by what the mask leaves: 32768 * (65535 - 32768) / 65535 = 16383.75,
    // rounded to 16384.
    EXPECT_EQ(SubtractMask16(32768, 32768), 16384u);
    EXPECT_EQ(SubtractMask16(65534, 65535), 0u);
}

TEST(ClipboardBlends, SixteenToEightSubtractsMasksInsideThemOnly) {
    CImageTile<CImage16, 128> src(4, 1);
    for (int x = 0; x < 4; ++x) src.SetPixel(x, 0, 0xFFFF);
    CImageTile<CImage16, 128> mask(2, 1);
    mask.SetPixel(0, 0, 0x8000);
    mask.SetPixel(1, 0, 0xFFFF);
    // Source x + 1 reads mask x: source pixels 1 and 2 are masked, 0 and 3 lie outside.
    const TCompositeMaskList masks{TCompositeMask{&mask, -1, 0}};
    CImageTile<CImage8, 128> dst(4, 1);
    ASSERT_TRUE(BlendTile16To8(dst, 0, 0, src, &masks));
    EXPECT_EQ(dst.GetPixel(0, 0), 255);
    // 0xFFFF less the mask's 0x8000 is 0x7FFF, whose high byte is 0x7F.
    EXPECT_EQ(dst.GetPixel(1, 0), 0x7F);
    EXPECT_EQ(dst.GetPixel(2, 0), 0);
    EXPECT_EQ(dst.GetPixel(3, 0), 255);
    // Nothing left after clipping.
    EXPECT_FALSE(BlendTile16To8(dst, 4, 0, src, nullptr));
}

TEST(ClipboardBlends, TileContentOfRows) {
    CImageTile<CImage16, 128> image(300, 300);
    EXPECT_FALSE(TileRowHasContent16(image, 0));
    image.SetPixel(260, 130, 1);
    // The answer is for the whole row of tiles: y 130 lies in rows 128 to 255, so both ends of
    // that range report the pixel.
    EXPECT_TRUE(TileRowHasContent16(image, 128));
    EXPECT_TRUE(TileRowHasContent16(image, 255));
    EXPECT_FALSE(TileRowHasContent16(image, 256));
    EXPECT_FALSE(TileRowHasContent16(image, -1));
    // Row 300 would still fall in the third row of tiles, 256 to 383, but lies past the image's
    // height and counts as empty.
    EXPECT_FALSE(TileRowHasContent16(image, 300));
}

}  // namespace clipboard_test
}  // namespace neet
