/*
 * Converts pictures between QImage and the engine's plain and tiled images and checks pixel
 * values, resolution and what stays untouched. The 8-bit and 1-bit engine images hold ink, where a
 * high value is dark, while QImage holds brightness, so those conversions invert in both
 * directions. The round-trip tests paint a tiled image with Paint, write it into a QImage, read
 * that back into a plain image and compare it with the tiled source. Targets are often filled with
 * a telling value first, so that a pixel which was skipped or wrongly written can be seen.
 */
#include "image/qt/qt_image.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QVector>
#include <climits>
#include <cstring>
#include <vector>

#include "image/plain/image.h"
#include "image/plain/image_ops.h"
#include "image/plain/pixel_access.h"
#include "image/tiles/tile_image.h"

namespace qt_image_test {

// Maps index i to grey i, so that an indexed image reads the same as a greyscale one.
QVector<QRgb> GreyTable() {
    QVector<QRgb> t(256);
    for (int i = 0; i < 256; ++i) t[i] = qRgb(i, i, i);
    return t;
}

// Copies the whole buffer, row padding included. constBits is used because bits() would detach a
// shared QImage and spoil the sharing check in the mono test.
std::vector<uint8_t> Bytes(const QImage& q) {
    return std::vector<uint8_t>(q.constBits(), q.constBits() + q.sizeInBytes());
}

// Dots per metre are dpi / 0.0254 rounded to the nearest integer: 350 gives 13779.5 and so 13780,
// 1 gives 39.37 and so 39. INT_MAX would exceed the int range and is clamped to INT_MAX.
TEST(QtImageTest, SetImageDpiSetsBothAxesOnlyForPositiveDpi) {
    const struct {
        int dpi;
        int dots;
    } cases[] = {{350, 13780}, {72, 2835}, {600, 23622}, {96, 3780}, {1, 39}, {INT_MAX, INT_MAX}};
    for (const auto& c : cases) {
        QImage q(4, 4, QImage::Format_ARGB32);
        neet::SetImageDpi(q, c.dpi);
        EXPECT_EQ(q.dotsPerMeterX(), c.dots) << c.dpi;
        EXPECT_EQ(q.dotsPerMeterY(), c.dots) << c.dpi;
    }
    QImage q(4, 4, QImage::Format_ARGB32);
    // Sets a known resolution first, so that the calls with zero or negative dpi can be seen to
    // change nothing.
    neet::SetImageDpi(q, 350);
    for (int dpi : {0, -1, INT_MIN}) {
        neet::SetImageDpi(q, dpi);
        EXPECT_EQ(q.dotsPerMeterX(), 13780) << dpi;
        EXPECT_EQ(q.dotsPerMeterY(), 13780) << dpi;
    }
}

// --- QImage to image ---------------------------------------------------------------------------

TEST(QtImageTest, EightBitQImagesBecomeOpaqueGreyWithoutTheirTable) {
    QImage grey(3, 2, QImage::Format_Grayscale8);
    QImage indexed(3, 2, QImage::Format_Indexed8);
    indexed.setColorTable(QVector<QRgb>(256, qRgb(255, 0, 0)));  // never consulted
    // The stored byte itself becomes the grey level. Pixel (2, 1) holds 0x40 + 2 + 16 = 0x52 and
    // must come out as 0xFF525252; had the all-red table been applied, the result would be red.
    for (QImage* q : {&grey, &indexed}) {
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) q->scanLine(y)[x] = static_cast<uchar>(0x40 + x + 16 * y);
        neet::CImage32 img(3, 2);
        ASSERT_TRUE(neet::QImageToImage32(*q, img));
        ASSERT_EQ(img.width, 3);
        ASSERT_EQ(img.height, 2);
        EXPECT_EQ(neet::GetPixel(img, 0, 0), 0xFF404040u);
        EXPECT_EQ(neet::GetPixel(img, 2, 1), 0xFF525252u);
    }
}

TEST(QtImageTest, ThirtyTwoBitQImagesCopyAsTheyAre) {
    QImage q(2, 1, QImage::Format_ARGB32);
    q.setPixel(0, 0, 0x80FF0000u);
    // A fully transparent pixel keeps its colour bits, so the copy must neither premultiply nor
    // clear it.
    q.setPixel(1, 0, 0x00123456u);
    neet::CImage32 img;
    ASSERT_TRUE(neet::QImageToImage32(q, img));
    EXPECT_EQ(neet::GetPixel(img, 0, 0), 0x80FF0000u);
    EXPECT_EQ(neet::GetPixel(img, 1, 0), 0x00123456u);

    QImage rgb(1, 1, QImage::Format_RGB32);
    // Format_RGB32 has no alpha and its top byte carries no meaning, so the converter has to force
    // it to 0xFF. Writing through the scan line puts a zero there.
    reinterpret_cast<uint32_t*>(rgb.scanLine(0))[0] = 0x00123456u;  // stray alpha byte
    ASSERT_TRUE(neet::QImageToImage32(rgb, img));
    EXPECT_EQ(neet::GetPixel(img, 0, 0), 0xFF123456u);
}

TEST(QtImageTest, OtherDepthsAreConvertedNotLeftUndefined) {
    struct Case {
        QImage::Format format;
        QRgb written;   // through QImage::setPixel
        uint32_t want;  // straight 0xAARRGGBB
    };
    // The premultiplied case stores red 0x80 at alpha 0x80, which is full red once the alpha is
    // divided out: 0x80 * 255 / 0x80 = 0xFF. The 16-bit case uses white because other colours
    // would lose low bits in five or six bits per channel.
    const Case cases[] = {
        {QImage::Format_RGB888, qRgb(0x12, 0x34, 0x56), 0xFF123456u},
        {QImage::Format_RGBA8888, qRgba(0x12, 0x34, 0x56, 0x78), 0x78123456u},
        {QImage::Format_ARGB32_Premultiplied, qRgba(0x80, 0, 0, 0x80), 0x80FF0000u},
        {QImage::Format_RGB16, qRgb(0xFF, 0xFF, 0xFF), 0xFFFFFFFFu},
        {QImage::Format_RGBA64, qRgba(0x20, 0x40, 0x60, 0xFF), 0xFF204060u},
    };
    for (const Case& c : cases) {
        QImage q(3, 2, c.format);
        q.fill(Qt::black);
        q.setPixel(1, 1, c.written);
        neet::CImage32 img(3, 2);
        neet::Fill(img, 0xDEADBEEFu);  // what a skipped conversion would leave
        ASSERT_TRUE(neet::QImageToImage32(q, img)) << c.format;
        EXPECT_EQ(neet::GetPixel(img, 1, 1), c.want) << c.format;
        EXPECT_EQ(neet::GetPixel(img, 0, 0), 0xFF000000u) << c.format;
    }
    // Nine pixels need a second byte, and the black one is the first bit of that byte.
    QImage mono(9, 1, QImage::Format_Mono);
    mono.fill(1);
    mono.setPixel(8, 0, 0);
    neet::CImage32 img(9, 1);
    neet::Fill(img, 0xDEADBEEFu);
    ASSERT_TRUE(neet::QImageToImage32(mono, img));
    EXPECT_EQ(neet::GetPixel(img, 0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(neet::GetPixel(img, 8, 0), 0xFF000000u);
}

// The three converters return false before resizing or writing, so size and pixels both survive.
TEST(QtImageTest, NullQImageIsRefusedAndTheImageKept) {
    neet::CImage32 img32(2, 2);
    neet::Fill(img32, 0x11223344u);
    neet::CImage8 img8(2, 2);
    neet::Fill(img8, 7);
    neet::CImage1 img1(2, 2);
    neet::Fill(img1, 1);
    EXPECT_FALSE(neet::QImageToImage32(QImage(), img32));
    EXPECT_FALSE(neet::QImageToImage8(QImage(), img8));
    EXPECT_FALSE(neet::QImageToImage1(QImage(), img1));
    EXPECT_EQ(img32.width, 2);
    EXPECT_EQ(neet::GetPixel(img32, 1, 1), 0x11223344u);
    EXPECT_EQ(neet::GetPixel(img8, 1, 1), 7);
    EXPECT_EQ(neet::GetPixel(img1, 1, 1), 1);
}

TEST(QtImageTest, ImageToImage8InksTheTableColours) {
    QImage q(5, 1, QImage::Format_Indexed8);
    q.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255), qRgb(255, 0, 0), qRgb(0x40, 0x40, 0x40)});
    // Ink is 255 minus the brightness of the table colour, so black gives 255 and white 0. An
    // index with no table entry counts as no ink instead of reading beyond the table.
    const uchar indices[5] = {0, 1, 2, 3, 200};  // 200 lies past the table
    std::memcpy(q.scanLine(0), indices, 5);
    neet::CImage8 img;
    ASSERT_TRUE(neet::QImageToImage8(q, img));
    ASSERT_EQ(img.width, 5);
    EXPECT_EQ(neet::GetPixel(img, 0, 0), 255);
    EXPECT_EQ(neet::GetPixel(img, 1, 0), 0);
    // The luma is 0.299 * 255 = 76.2 for red. Qt's qGray weighs red by 11/32 and would give 87, so
    // it cannot stand in here.
    EXPECT_EQ(neet::GetPixel(img, 2, 0), 255 - 76);  // luma of pure red
    EXPECT_EQ(neet::GetPixel(img, 3, 0), 255 - 0x40);
    EXPECT_EQ(neet::GetPixel(img, 4, 0), 0);

    QImage grey(2, 1, QImage::Format_Grayscale8);
    grey.scanLine(0)[0] = 0;
    grey.scanLine(0)[1] = 0xC0;
    ASSERT_TRUE(neet::QImageToImage8(grey, img));
    EXPECT_EQ(neet::GetPixel(img, 0, 0), 255);
    EXPECT_EQ(neet::GetPixel(img, 1, 0), 0x3F);

    // The 8-bit converter accepts no 32-bit source, unlike the 32-bit and 1-bit ones, which
    // convert other formats. The image must still hold the result of the grey conversion above,
    // 255 - 0xC0 = 0x3F.
    QImage wrong(2, 1, QImage::Format_ARGB32);
    wrong.fill(0);
    EXPECT_FALSE(neet::QImageToImage8(wrong, img));
    EXPECT_EQ(img.width, 2);
    EXPECT_EQ(neet::GetPixel(img, 1, 0), 0x3F);
}

// Ink pattern of a 1-bit image row as a string of '0' and '1'.
std::string Row1(const neet::CImage1& img, int y) {
    std::string s;
    for (int x = 0; x < img.width; ++x) s += neet::GetPixel(img, x, y) ? '1' : '0';
    return s;
}

TEST(QtImageTest, MonoBitOrderWithoutChangingTheCallersQImage) {
    // Qt's table: index 0 black (ink), index 1 white.
    QImage q(11, 2, QImage::Format_Mono);
    q.fill(1);
    // Eleven pixels spill into a second byte. Format_Mono keeps the leftmost pixel in the highest
    // bit and the engine in the lowest, so each byte has to be reversed. The first eight,
    // 10110000, have ink at columns 0, 2 and 3, which gives 1 + 4 + 8 = 0x0D.
    const std::string ink0 = "10110000101";
    for (int x = 0; x < 11; ++x)
        if (ink0[x] == '1') q.setPixel(x, 0, 0);
    q.setPixel(10, 1, 0);
    // QImage shares its bits between copies, so a converter that reversed them in place would
    // either alter this handle too or force q to detach. The byte and pointer comparisons below
    // catch both.
    const QImage shared = q;  // a second handle on the same bits
    const std::vector<uint8_t> before = Bytes(q);

    neet::CImage1 img;
    ASSERT_TRUE(neet::QImageToImage1(q, img));
    EXPECT_EQ(Row1(img, 0), ink0);
    EXPECT_EQ(Row1(img, 1), "00000000001");
    EXPECT_EQ(Bytes(q), before);
    EXPECT_EQ(Bytes(shared), before);
    EXPECT_EQ(q.constBits(), shared.constBits());  // not even detached
    // Converting twice gives the same result: nothing was reversed in place.
    neet::CImage1 again;
    ASSERT_TRUE(neet::QImageToImage1(q, again));
    EXPECT_EQ(Row1(again, 0), ink0);
    // Lowest bit leftmost in the engine's rows; bits past the width stay clear.
    EXPECT_EQ(img.RowPtr(0)[0], 0x0Du);
    // Columns 8 to 10 are 101, which is 1 + 4 = 5; the five unused bits above them are zero.
    EXPECT_EQ(img.RowPtr(0)[1], 0x05u);
}

// Each of the two table colours is judged on its own: up to 127 is dark and gives ink, from 128 it
// is light. The bit value alone says nothing, so two dark colours make the whole row ink and two
// light ones leave it blank.
TEST(QtImageTest, MonoInkFollowsTheColourTable) {
    struct Case {
        QRgb colour0;
        QRgb colour1;
        const char* want;  // for bits 0, 1, 1, 0
    };
    const Case cases[] = {
        {qRgb(0, 0, 0), qRgb(255, 255, 255), "1001"},
        {qRgb(255, 255, 255), qRgb(0, 0, 0), "0110"},
        {qRgb(127, 127, 127), qRgb(128, 128, 128), "1001"},  // the dark threshold, both sides
        {qRgb(128, 128, 128), qRgb(127, 127, 127), "0110"},
        {qRgb(0, 0, 0), qRgb(10, 10, 10), "1111"},
        {qRgb(200, 200, 200), qRgb(255, 255, 255), "0000"},
    };
    for (const Case& c : cases) {
        QImage q(4, 1, QImage::Format_Mono);
        q.setColorTable({c.colour0, c.colour1});
        q.scanLine(0)[0] = 0x60;  // bits 0110 from the left
        neet::CImage1 img;
        ASSERT_TRUE(neet::QImageToImage1(q, img));
        EXPECT_EQ(Row1(img, 0), c.want) << std::hex << c.colour0 << " " << c.colour1;
    }
}

TEST(QtImageTest, MonoLsbAndColourQImagesBecomeOneBit) {
    // The low-bit-first format already has the engine's bit order, so it must not be reversed.
    // setPixel hides the order, and the expected row therefore reads as it would for Format_Mono.
    QImage lsb(10, 1, QImage::Format_MonoLSB);
    lsb.fill(1);
    lsb.setPixel(0, 0, 0);
    lsb.setPixel(9, 0, 0);
    neet::CImage1 img;
    ASSERT_TRUE(neet::QImageToImage1(lsb, img));
    EXPECT_EQ(Row1(img, 0), "1000000001");

    QImage colour(3, 1, QImage::Format_ARGB32);
    colour.setPixel(0, 0, 0xFF000000u);
    colour.setPixel(1, 0, 0xFFFFFFFFu);
    colour.setPixel(2, 0, 0xFF101010u);
    ASSERT_TRUE(neet::QImageToImage1(colour, img));
    EXPECT_EQ(Row1(img, 0), "101");
    // The colour source is converted through a copy; the caller's image keeps its format.
    EXPECT_EQ(colour.format(), QImage::Format_ARGB32);
}

// --- Image to QImage ---------------------------------------------------------------------------

TEST(QtImageTest, CopyToQImageOnlyWhenTheSizesMatch) {
    neet::CImage32 img(3, 2);
    neet::Fill(img, 0x80102030u);
    QImage other(3, 3, QImage::Format_ARGB32);
    other.fill(0);
    // A resolution that 350 dpi would not produce, so the check below shows that a size mismatch
    // skips the dpi as well as the pixels.
    other.setDotsPerMeterX(1000);
    other.setDotsPerMeterY(1000);
    neet::CopyToQImage(img, other, 350);
    EXPECT_EQ(other.pixel(0, 0), 0u);
    EXPECT_EQ(other.dotsPerMeterX(), 1000);

    QImage same(3, 2, QImage::Format_ARGB32);
    neet::CopyToQImage(img, same, 350);
    EXPECT_EQ(same.pixel(2, 1), 0x80102030u);
    EXPECT_EQ(same.dotsPerMeterX(), 13780);
}

constexpr int kW = 300;  // three tile columns, the last one partly outside
// 128 + 12 rows, so there are two tile rows and the lower one is partly outside.
constexpr int kH = 140;

// Resizes t and gives it the cases a converter has to handle: tile (0, 0) with a pattern, tile (1,
// 0) as a bare fill value with no pixel memory, and single pixels in two tiles of the lower row.
// The pattern sets (0, 0) but not (1, 0), since 0 % 5 is below 2 and 7 % 5 is not; later tests
// rely on that. A failed ASSERT here only leaves Paint, and the calling test goes on.
template <class T>
void Paint(neet::CImageTile<T, 128>& t, typename neet::CImageTile<T, 128>::Pixel a,
           typename neet::CImageTile<T, 128>::Pixel b, typename neet::CImageTile<T, 128>::Pixel c) {
    ASSERT_TRUE(t.Resize(kW, kH));
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x)
            if ((x * 7 + y * 3) % 5 < 2) t.SetPixel(x, y, a);
    t.SetTileValue(1, 0, b);  // an unwritten tile with a fill
    t.SetPixel(299, 139, c);  // the last pixel, in a partial tile
    t.SetPixel(129, 130, a);
    ASSERT_FALSE(t.IsTileAllocated(1, 0));
}

// The colours have differing alpha, down to 0x01, so a conversion that premultiplied on the way
// would lose precision and fail the comparison.
TEST(QtImageTest, Tiled32RoundTrip) {
    neet::CImageTile32 t;
    Paint(t, 0x80FF8040u, 0xFF00FF00u, 0x01020304u);
    QImage q(kW, kH, QImage::Format_ARGB32);
    neet::TiledToQImage32(t, q, 350);
    EXPECT_EQ(q.dotsPerMeterX(), 13780);
    neet::CImage32 back;
    ASSERT_TRUE(neet::QImageToImage32(q, back));
    ASSERT_EQ(back.width, kW);
    ASSERT_EQ(back.height, kH);
    // ASSERT stops at the first wrong pixel; EXPECT could report as many as 300 * 140 = 42000.
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            ASSERT_EQ(neet::GetPixel(back, x, y), t.GetPixel(x, y)) << x << "," << y;

    neet::CImage32 flat;
    ASSERT_TRUE(neet::CopyTiledToImage(t, flat));
    ASSERT_EQ(flat.width, kW);
    EXPECT_TRUE(neet::Equals(flat, back));
}

TEST(QtImageTest, Tiled8RoundTripThroughIndexedAndGrey) {
    neet::CImageTile8 t;
    Paint<neet::CImage8>(t, 200, 77, 1);
    QImage indexed(kW, kH, QImage::Format_Indexed8);
    // Reading back goes through the colour table, so the grey table is needed. Without it the
    // indices would have no entry and come back as 0.
    indexed.setColorTable(GreyTable());
    QImage grey(kW, kH, QImage::Format_Grayscale8);
    for (QImage* q : {&indexed, &grey}) {
        neet::TiledToQImage8(t, *q, 72);
        EXPECT_EQ(q->dotsPerMeterY(), 2835);
        // Written inverted, so coverage 200 is stored as 55, and reading it back gives 255 - 55 =
        // 200.
        EXPECT_EQ(q->constScanLine(0)[0], 255 - 200);
        neet::CImage8 back;
        ASSERT_TRUE(neet::QImageToImage8(*q, back));
        ASSERT_EQ(back.width, kW);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                ASSERT_EQ(neet::GetPixel(back, x, y), t.GetPixel(x, y)) << x << "," << y;
    }
}

TEST(QtImageTest, Tiled1RoundTripThroughMono) {
    neet::CImageTile1 t;
    Paint<neet::CImage1>(t, 1, 1, 1);
    QImage q(kW, kH, QImage::Format_Mono);  // Qt's table: ink shows black
    // Starts with index 0 everywhere, which is ink, so the blank pixels come out right only if the
    // converter really writes the ones.
    q.fill(0);
    neet::TiledToQImage1(t, q, 600);
    EXPECT_EQ(q.pixelIndex(0, 0), 0);    // ink, index 1 - v
    EXPECT_EQ(q.pixelIndex(1, 0), 1);    // no ink
    EXPECT_EQ(q.pixelIndex(200, 5), 0);  // the filled tile
    neet::CImage1 back;
    ASSERT_TRUE(neet::QImageToImage1(q, back));
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            ASSERT_EQ(neet::GetPixel(back, x, y), t.GetPixel(x, y)) << x << "," << y;
}

// The area written is the smaller of the two widths and heights, and the rest of the target keeps
// its content. A dpi of 0 leaves the resolution alone.
TEST(QtImageTest, TiledToQImageWritesOnlyTheOverlap) {
    neet::CImageTile32 t(200, 100);
    t.Clear(0xFF112233u);
    QImage small(50, 20, QImage::Format_ARGB32);
    small.fill(0);
    neet::TiledToQImage32(t, small, 0);
    EXPECT_EQ(small.pixel(49, 19), 0xFF112233u);

    QImage big(260, 110, QImage::Format_ARGB32);
    big.fill(0);
    neet::TiledToQImage32(t, big, 0);
    EXPECT_EQ(big.pixel(199, 99), 0xFF112233u);
    EXPECT_EQ(big.pixel(200, 0), 0u);
    EXPECT_EQ(big.pixel(0, 100), 0u);

    neet::CImageTile1 ones(12, 3);
    ones.Clear(1);
    QImage mono(10, 3, QImage::Format_Mono);
    mono.fill(1);
    const QImage untouched = mono.copy();
    // The 12 columns of the source end in the middle of the second byte, which holds columns 8 to
    // 15. Its last four bits belong to pixels outside the source, so the byte has to be merged and
    // not overwritten.
    QImage wide(16, 3, QImage::Format_Mono);
    wide.fill(1);
    neet::TiledToQImage1(ones, wide, 0);
    EXPECT_EQ(wide.pixelIndex(11, 2), 0);
    EXPECT_EQ(wide.pixelIndex(12, 2), 1);  // past the tiled image in the same byte

    neet::CImageTile8 empty;
    neet::TiledToQImage8(empty, mono, 0);  // nothing to read, nothing written
    EXPECT_EQ(mono, untouched);
    // A null target offers nothing to write to, and the call must leave it null even with a
    // positive dpi.
    QImage null;
    neet::TiledToQImage32(t, null, 350);
    EXPECT_TRUE(null.isNull());
}

// The target is neither 8-bit nor mono here, so ink is written as opaque black and its absence as
// white.
TEST(QtImageTest, TiledToQImageOfOtherFormats) {
    neet::CImageTile8 t8(2, 1);
    t8.SetPixel(0, 0, 255);
    neet::CImageTile1 t1(2, 1);
    t1.SetPixel(0, 0, 1);
    QImage q(2, 1, QImage::Format_RGB32);
    neet::TiledToQImage8(t8, q, 0);
    EXPECT_EQ(q.pixel(0, 0), 0xFF000000u);
    EXPECT_EQ(q.pixel(1, 0), 0xFFFFFFFFu);
    // Both calls expect the same two colours, so mid-grey wipes the first result; otherwise a
    // second call that wrote nothing would pass.
    q.fill(0xFF808080u);
    neet::TiledToQImage1(t1, q, 0);
    EXPECT_EQ(q.pixel(0, 0), 0xFF000000u);
    EXPECT_EQ(q.pixel(1, 0), 0xFFFFFFFFu);
}

// A default-constructed tiled image has no pixels. The copy reports failure and leaves the
// target's size and content alone, so the caller must check the result before using the image.
TEST(QtImageTest, CopyTiledToImageRefusesAnEmptyTiledImage) {
    neet::CImageTile32 empty;
    neet::CImage32 img(2, 2);
    neet::Fill(img, 5);
    EXPECT_FALSE(neet::CopyTiledToImage(empty, img));
    EXPECT_EQ(img.width, 2);
    EXPECT_EQ(neet::GetPixel(img, 1, 1), 5u);
}

}  // namespace qt_image_test
