/*
 * Encodes small pictures with known pixels to BMP at 1, 8, 24 and 32 bits and checks the bytes
 * field by field and row by row. A fixture struct fills the pictures and encodes them at 600 dpi,
 * and the layout, ImageMagick and dump tests compare against its buffers. Other tests cover the
 * dpi conversion, unallocated tiles, the 32-bit file size limit, failed saves that must keep the
 * previous file, and the registered codec. The atomic-write failure switch and the dump settings
 * are global state, so the tests that change them put them back for later tests.
 */
#include "formats/bmp/bmp_writer.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "base/io/atomic_file.h"
#include "formats/bmp/bmp_codec.h"
#include "formats/registry/codec_registry.h"
#include "image/plain/image.h"
#include "image/plain/pixel_access.h"
#include "image/qt/debug_dump.h"
#include "image/tiles/tile_image.h"

namespace bmp_writer_test {

using neet::ECodecStatus;
using TBytes = std::vector<uint8_t>;
using Tiled1 = neet::CImageTile<neet::CImage1, 128>;
using Tiled8 = neet::CImageTile<neet::CImage8, 128>;

// Reads a little-endian number of up to 4 bytes by starting at the highest byte and shifting down
// to the lowest, so the bytes 42 4D give 0x4D42. It does not check bounds, so the caller must know
// that at + size stays within the buffer.
uint32_t Le(const TBytes& b, size_t at, int size) {
    uint32_t v = 0;
    for (int i = size - 1; i >= 0; --i) v = v << 8 | b[at + size_t(i)];
    return v;
}

// 10 x 3 ink with pixel (0, 0) and the whole bottom row set.
void Ink1(Tiled1& image) {
    // ASSERT macros return from the enclosing function without a value, which is why this helper
    // is void and fills a reference. A failure here ends the helper but not its caller.
    ASSERT_TRUE(image.Resize(10, 3));
    image.SetPixel(0, 0, 1);
    for (int x = 0; x < 10; ++x) image.SetPixel(x, 2, 1);
}

// 5 x 3 densities v = 10 x + 50 y.
void Ink8(Tiled8& image) {
    // The 15 densities run from 0 to 10 x 4 + 50 x 2 = 140 and are all different, so a swapped row
    // or column shows up as a wrong value.
    ASSERT_TRUE(image.Resize(5, 3));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) image.SetPixel(x, y, uint8_t(10 * x + 50 * y));
}

// 5 x 3 colours with alpha: 0xA0 + y in alpha, x and y in the colours.
void Colours(neet::CImage32& image) {
    // The largest channel values are 4 x 40 = 160 and 2 x 90 = 180, so no field spills into its
    // neighbour. Alpha differs from row to row, which exposes rows written in the wrong order even
    // in that channel.
    ASSERT_TRUE(image.Resize(5, 3));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            *image.PixelPtr(x, y) = uint32_t(0xA0 + y) << 24 | uint32_t(x * 40) << 16 |
                                    uint32_t(y * 90) << 8 | uint32_t(255 - x);
}

// Source pictures together with their encoded files. The 24-bit and 32-bit files come from the
// same colours, so they differ in alpha and row padding but not in picture content.
struct TFiles {
    TFiles() {
        Ink1(ink1);
        Ink8(ink8);
        Colours(colours);
        // A constructor cannot use ASSERT macros, which need a plain void function, so a failed
        // encoding is reported here and the test carries on with whatever the buffer holds.
        EXPECT_EQ(neet::EncodeBMP1(ink1, 600, &bmp1), ECodecStatus::kOk);
        EXPECT_EQ(neet::EncodeBMP8(ink8, 600, &bmp8), ECodecStatus::kOk);
        EXPECT_EQ(neet::EncodeBMP24(colours, 600, &bmp24), ECodecStatus::kOk);
        EXPECT_EQ(neet::EncodeBMP32(colours, 600, &bmp32), ECodecStatus::kOk);
    }
    Tiled1 ink1;
    Tiled8 ink8;
    neet::CImage32 colours;
    TBytes bmp1, bmp8, bmp24, bmp32;
};

TEST(BmpWriter, HeadersFollowTheTable) {
    // Pixel data starts at 14 + 40 = 54 bytes plus the colour table: 2 entries of 4 bytes give 62,
    // 256 entries give 1078. The image size field at offset 34 holds 0 in the 1-bit file and the
    // data size in the others.
    TFiles f;
    // Data sizes: 1-bit 4 x 3, 8-bit 8 x 3, 24-bit 16 x 3, 32-bit 20 x 3.
    const struct {
        // A row names a header field by byte offset and width, then its expected value in the 1,
        // 8, 24 and 32-bit file.
        size_t offset;
        int size;
        uint32_t v1, v8, v24, v32;
    } rows[] = {
        {0, 2, 0x4D42, 0x4D42, 0x4D42, 0x4D42},
        {2, 4, 62 + 12, 1078 + 24, 54 + 48, 54 + 60},
        {6, 4, 0, 0, 0, 0},
        {10, 4, 62, 1078, 54, 54},
        {14, 4, 40, 40, 40, 40},
        {18, 4, 10, 5, 5, 5},
        {22, 4, 3, 3, 3, 3},
        {26, 2, 1, 1, 1, 1},
        {28, 2, 1, 8, 24, 32},
        {30, 4, 0, 0, 0, 0},
        {34, 4, 0, 24, 48, 60},
        {38, 4, 23622, 23622, 23622, 23622},
        {42, 4, 23622, 23622, 23622, 23622},
        {46, 4, 2, 256, 0, 0},
        {50, 4, 2, 256, 0, 0},
    };
    // The totals are checked with ASSERT before the fields because Le reads without a bounds
    // check. They are header plus data, for example 62 + 12 = 74 and 1078 + 24 = 1102.
    ASSERT_EQ(f.bmp1.size(), 74u);
    ASSERT_EQ(f.bmp8.size(), 1102u);
    ASSERT_EQ(f.bmp24.size(), 102u);
    ASSERT_EQ(f.bmp32.size(), 114u);
    for (const auto& r : rows) {
        EXPECT_EQ(Le(f.bmp1, r.offset, r.size), r.v1) << r.offset;
        EXPECT_EQ(Le(f.bmp8, r.offset, r.size), r.v8) << r.offset;
        EXPECT_EQ(Le(f.bmp24, r.offset, r.size), r.v24) << r.offset;
        EXPECT_EQ(Le(f.bmp32, r.offset, r.size), r.v32) << r.offset;
    }
    // Colour tables: black and white; 256 greys from black up.
    EXPECT_EQ(Le(f.bmp1, 54, 4), 0x00000000u);
    EXPECT_EQ(Le(f.bmp1, 58, 4), 0x00FFFFFFu);
    // Multiplying by 0x010101 copies the grey level into blue, green and red and leaves the fourth
    // byte 0, so entry 255 is 0x00FFFFFF.
    for (uint32_t i = 0; i < 256; ++i) EXPECT_EQ(Le(f.bmp8, 54 + 4 * i, 4), i * 0x010101u);
}

// The conversion is dpi / 0.0254 rounded to the nearest integer: 350 gives 13779.53 and becomes
// 13780, while 1 gives 39.37 and becomes 39. Zero and negative dpi are written as 0.
TEST(BmpWriter, DpiBecomesPixelsPerMetre) {
    const struct {
        int dpi;
        uint32_t perMetre;
    } cases[] = {{600, 23622}, {350, 13780}, {72, 2835}, {1, 39}, {0, 0}, {-5, 0}};
    neet::CImage32 image(1, 1);
    for (const auto& c : cases) {
        TBytes out;
        ASSERT_EQ(neet::EncodeBMP24(image, c.dpi, &out), ECodecStatus::kOk);
        // Offsets 38 and 42 are the horizontal and vertical resolution; one dpi value feeds both.
        EXPECT_EQ(Le(out, 38, 4), c.perMetre) << c.dpi;
        EXPECT_EQ(Le(out, 42, 4), c.perMetre) << c.dpi;
    }
}

TEST(BmpWriter, RowsRunBottomUpPaddedWithZeros) {
    // The expected 1-bit rows start with the image's bottom row. Its 10 ink pixels clear the first
    // byte and the top two bits of the second, giving 00 3F; the top row has ink at x = 0 alone,
    // giving 7F FF.
    TFiles f;
    // 1-bit: 10 pixels in 2 bytes + 2 padding; ink is index 0, past the width is white.
    const TBytes rows1 = {0x00, 0x3F, 0, 0, 0xFF, 0xFF, 0, 0, 0x7F, 0xFF, 0, 0};
    EXPECT_EQ(TBytes(f.bmp1.begin() + 62, f.bmp1.end()), rows1);
    // 8-bit: 5 pixels + 3 padding, density v written as 255 - v.
    for (int r = 0; r < 3; ++r) {
        // File row r holds image row 2 - r, because the bottom row is stored first.
        const int y = 2 - r;
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(f.bmp8[1078 + 8 * size_t(r) + size_t(x)], 255 - (10 * x + 50 * y));
        for (int p = 5; p < 8; ++p) EXPECT_EQ(f.bmp8[1078 + 8 * size_t(r) + size_t(p)], 0);
    }
    // 24-bit: blue, green, red, 15 bytes + 1 padding; 32-bit: the words as they are.
    for (int r = 0; r < 3; ++r) {
        const int y = 2 - r;
        for (int x = 0; x < 5; ++x) {
            const uint32_t p = neet::GetPixel(f.colours, x, y);
            const size_t at24 = 54 + 16 * size_t(r) + 3 * size_t(x);
            // Blue is the lowest byte of the pixel word and comes first in the file, so three
            // bytes read little-endian equal the word without its alpha.
            EXPECT_EQ(Le(f.bmp24, at24, 3), p & 0xFFFFFFu);
            EXPECT_EQ(Le(f.bmp32, 54 + 20 * size_t(r) + 4 * size_t(x), 4), p);
        }
        // Five pixels take bytes 0 to 14 of the 16-byte row, so byte 15 is the padding.
        EXPECT_EQ(f.bmp24[54 + 16 * size_t(r) + 15], 0);
    }
}

// Tiles are 128 pixels wide, so a width of 130 puts 128 pixels in the first tile and 2 in the
// second. The encoder has to take the pixels of a tile without storage from the tile's single
// value.
TEST(BmpWriter, UnallocatedTilesWriteTheirFill) {
    Tiled1 ink;
    ASSERT_TRUE(ink.Resize(130, 1));
    ink.SetTileValue(1, 0, 1);  // the second tile all ink, never allocated
    Tiled8 density;
    ASSERT_TRUE(density.Resize(130, 1));
    density.SetTileValue(0, 0, 200);
    TBytes out1, out8;
    ASSERT_EQ(neet::EncodeBMP1(ink, 0, &out1), ECodecStatus::kOk);
    ASSERT_EQ(neet::EncodeBMP8(density, 0, &out8), ECodecStatus::kOk);
    // Encoding must read the tile values without allocating storage for them in the source image.
    EXPECT_EQ(ink.CountAllocatedTiles(), 0);
    // 130 pixels: 17 bytes (20 with padding); pixels 128 and 129 are ink, the 6 after white.
    EXPECT_EQ(out1[62 + 15], 0xFF);
    // The two ink pixels clear the top bits of byte 16 and the six positions past the width stay
    // set, which gives 0011 1111.
    EXPECT_EQ(out1[62 + 16], 0x3F);
    // The first tile's density 200 is written as 255 - 200 = 55. The second tile was left at
    // density 0 and comes out as 255.
    EXPECT_EQ(out8[1078 + 0], 55);
    EXPECT_EQ(out8[1078 + 129], 255);
}

TEST(BmpWriter, FileSizeLimitIsExactlyTheLargest32BitSize) {
    // 10 x 4 x 107374181 + 54 is 2 below 2^32, while the next line's size is 2 above it. The
    // function returns the true size in both cases; the comparison with the limit is left to the
    // caller.
    EXPECT_EQ(neet::BmpFileBytes(10, 107374181, 32), 4294967294ll);
    EXPECT_EQ(neet::BmpFileBytes(1, 1073741811, 32), 4294967298ll);
    // 1-bit rows of 2^18 pixels are 32768 bytes: 131071 rows fit, 131072 do not.
    EXPECT_LE(neet::BmpFileBytes(1 << 18, 131071, 1), neet::kMaxBmpFileBytes);
    // 32768 x 131072 is exactly 2^32 before the 62 header bytes are added; with one row fewer the
    // headers still fit.
    EXPECT_GT(neet::BmpFileBytes(1 << 18, 131072, 1), neet::kMaxBmpFileBytes);
    // 8-bit: 1078 + 65536 x 65535 = 2^32 - 65536 + 1078 fits.
    EXPECT_EQ(neet::BmpFileBytes(65536, 65535, 8), 4294902838ll);
    // An empty width or height and a depth of 16 bits give -1 instead of a size.
    EXPECT_EQ(neet::BmpFileBytes(0, 5, 8), -1);
    EXPECT_EQ(neet::BmpFileBytes(5, 0, 8), -1);
    EXPECT_EQ(neet::BmpFileBytes(5, 5, 16), -1);
    // The ll suffix makes the expected product 64-bit, since 4 x 32760 x 32760 = 4292870400 does
    // not fit an int.
    EXPECT_EQ(neet::BmpFileBytes(32760, 32760, 32), 54 + 4ll * 32760 * 32760);
    // Rows with more bits than an int holds.
    EXPECT_EQ(neet::BmpFileBytes(100000000, 1, 24), 54 + 300000000ll);
    // 100000001 x 32 is 3200000032 bits, above the int maximum of 2147483647, so the row size has
    // to be computed in a wider type.
    EXPECT_EQ(neet::BmpFileBytes(100000001, 1, 32), 54 + 400000004ll);
}

TEST(BmpWriter, FilesOver4GiBAreRefusedAndNothingIsWritten) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::wstring path = dir.path().toStdWString() + L"/huge.bmp";
    {
        // The inner scope destroys the QFile, which flushes and closes it before the save
        // functions are tried on the same path.
        QFile previous(QString::fromStdWString(path));
        ASSERT_TRUE(previous.open(QIODevice::WriteOnly));
        previous.write("old");
    }
    Tiled1 huge1;
    ASSERT_TRUE(huge1.Resize(1 << 18, 131072));
    Tiled8 huge8;
    // One byte per pixel makes 65536 x 65537 = 2^32 + 65536 bytes, over the limit even without
    // headers.
    ASSERT_TRUE(huge8.Resize(65536, 65537));
    // The two marker bytes show that a refused encoding leaves the caller's buffer as it was, not
    // merely empty.
    TBytes out = {1, 2};
    EXPECT_EQ(neet::EncodeBMP1(huge1, 600, &out), ECodecStatus::kTooLarge);
    EXPECT_EQ(neet::EncodeBMP8(huge8, 600, &out), ECodecStatus::kTooLarge);
    EXPECT_EQ(out, (TBytes{1, 2}));
    EXPECT_FALSE(neet::SaveBMP1(huge1, path, 600));
    EXPECT_FALSE(neet::SaveBMP8(huge8, path, 600));
    QFile kept(QString::fromStdWString(path));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("old"));
}

TEST(BmpWriter, EmptyImagesAndFailedWritesAreReported) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::wstring path = dir.path().toStdWString() + L"/pic.bmp";
    // Images that were never resized have no pixels; encoding them reports kUnsupported and adds
    // nothing to the buffer.
    Tiled1 empty1;
    Tiled8 empty8;
    neet::CImage32 image(2, 2);
    TBytes out;
    EXPECT_EQ(neet::EncodeBMP1(empty1, 0, &out), ECodecStatus::kUnsupported);
    EXPECT_EQ(neet::EncodeBMP8(empty8, 0, &out), ECodecStatus::kUnsupported);
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(neet::SaveBMP32(image, dir.path().toStdWString() + L"/no/such/folder.bmp", 0));

    ASSERT_TRUE(neet::SaveBMP32(image, path, 72));
    TBytes expected;
    ASSERT_EQ(neet::EncodeBMP32(image, 72, &expected), ECodecStatus::kOk);
    // The switch makes the next atomic write fail. It is cleared straight after the save, with no
    // ASSERT in between that could leave the test early and keep it set.
    neet::ArmAtomicWriteFailure(true);
    // The second picture has another size and depth than the saved one, so even a partial
    // replacement would differ from the expected bytes.
    neet::CImage32 other(3, 3);
    EXPECT_FALSE(neet::SaveBMP24(other, path, 72));
    neet::ArmAtomicWriteFailure(false);
    QFile kept(QString::fromStdWString(path));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    const QByteArray bytes = kept.readAll();
    EXPECT_EQ(TBytes(bytes.begin(), bytes.end()), expected);
}

TEST(BmpWriter, CodecWritesThirtyTwoBitsWithAlphaElseTwentyFour) {
    neet::CCodecRegistry registry;
    registry.Add(neet::MakeBmpCodec());
    const neet::TCodec* codec = registry.BySuffix("BMP");
    ASSERT_NE(codec, nullptr);
    EXPECT_EQ(codec->name, "BMP");
    const uint8_t bm[] = {'B', 'M', 0};
    // The same pointer must come back by suffix and by content. The two letters BM are enough to
    // recognise the format, while one byte is not.
    EXPECT_EQ(registry.Sniff(bm, 3), codec);
    EXPECT_EQ(registry.Sniff(bm, 1), nullptr);

    neet::CImage32 image;
    Colours(image);
    for (bool keepAlpha : {true, false}) {
        neet::TEncodeOptions options;
        options.keepAlpha = keepAlpha;
        options.dpi = 350;
        TBytes out;
        ASSERT_EQ(codec->write(image, options, &out), ECodecStatus::kOk);
        // Offset 28 holds the bits per pixel, so the depth shows which of the two encoders the
        // option chose.
        EXPECT_EQ(Le(out, 28, 2), keepAlpha ? 32u : 24u);
        EXPECT_EQ(Le(out, 38, 4), 13780u);

        // Read back through the codec: colours kept; alpha only as written.
        neet::TDecodedPicture picture;
        ASSERT_EQ(codec->read(out.data(), out.size(), &picture), ECodecStatus::kOk);
        ASSERT_EQ(picture.frames.size(), 1u);
        // This refers to an image held by picture, so it is valid only while picture lives.
        const neet::CImage32& back = *picture.frames[0].image;
        ASSERT_EQ(back.Width(), 5);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x)
                EXPECT_EQ(neet::GetPixel(back, x, y) & 0xFFFFFFu,
                          neet::GetPixel(image, x, y) & 0xFFFFFFu);
    }
}

// ImageMagick takes every file without a warning and reads it back to our pixels, the 32-bit
// one with its alpha (skipped where ImageMagick is not installed).
TEST(BmpWriter, ImageMagickReadsTheFilesBackEqual) {
    const QString convert = QStandardPaths::findExecutable(QStringLiteral("convert"));
    const QString identify = QStandardPaths::findExecutable(QStringLiteral("identify"));
    if (convert.isEmpty() || identify.isEmpty()) GTEST_SKIP() << "ImageMagick is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TFiles f;
    const struct {
        const char* name;
        // The pointer serves as the file's identity too: comparing it with the fixture's buffers
        // further down picks the expected pixels.
        const TBytes* file;
        int width;
    } cases[] = {{"ink1.bmp", &f.bmp1, 10},
                 {"ink8.bmp", &f.bmp8, 5},
                 {"rgb24.bmp", &f.bmp24, 5},
                 {"argb32.bmp", &f.bmp32, 5}};
    for (const auto& c : cases) {
        const QString path = dir.path() + "/" + c.name;
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(reinterpret_cast<const char*>(c.file->data()), qint64(c.file->size()));
        // Closing flushes the buffered bytes to disk before another process opens the file.
        out.close();
        QProcess check;
        // With this option ImageMagick turns warnings into a failing exit code, so a header it
        // merely dislikes fails the test as well.
        check.start(identify, {QStringLiteral("-regard-warnings"), path});
        ASSERT_TRUE(check.waitForFinished(-1)) << c.name;
        EXPECT_EQ(check.exitCode(), 0) << c.name << check.readAllStandardError().toStdString();

        const bool alpha = c.file == &f.bmp32;
        const int channels = alpha ? 4 : 3;
        QProcess magick;
        // Raw output on standard output has no header, just one byte per channel in the order red,
        // green, blue and, for the 32-bit file, alpha.
        magick.start(convert, {path, QStringLiteral("-depth"), QStringLiteral("8"),
                               alpha ? QStringLiteral("rgba:-") : QStringLiteral("rgb:-")});
        ASSERT_TRUE(magick.waitForFinished(-1)) << c.name;
        ASSERT_EQ(magick.exitCode(), 0) << c.name << magick.readAllStandardError().toStdString();
        const QByteArray bytes = magick.readAllStandardOutput();
        // The 1-bit picture gives 10 x 3 x 3 = 90 bytes and the 32-bit one 5 x 3 x 4 = 60.
        // Checking this first keeps the indexing below in range.
        ASSERT_EQ(bytes.size(), c.width * 3 * channels) << c.name;
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < c.width; ++x) {
                uint32_t expected = 0;
                if (c.file == &f.bmp1) {
                    expected = f.ink1.GetPixel(x, y) ? 0xFF000000u : 0xFFFFFFFFu;
                } else if (c.file == &f.bmp8) {
                    expected = 0xFF000000u | (255u - f.ink8.GetPixel(x, y)) * 0x010101u;
                } else {
                    // The 24-bit file has no alpha, so the expected word is made opaque to match
                    // the 0xFF that is filled in below.
                    expected = neet::GetPixel(f.colours, x, y) | (alpha ? 0u : 0xFF000000u);
                }
                // The raw pixels come top row first, so y needs no flipping here although the file
                // stores the rows bottom-up.
                const int at = channels * (y * c.width + x);
                // char may be signed, so the bytes pass through uint8_t first; otherwise a value
                // such as 0xA0 would be sign-extended over the higher channels.
                const uint32_t got = (alpha ? uint32_t(uint8_t(bytes[at + 3])) : 0xFFu) << 24 |
                                     uint32_t(uint8_t(bytes[at])) << 16 |
                                     uint32_t(uint8_t(bytes[at + 1])) << 8 | uint8_t(bytes[at + 2]);
                EXPECT_EQ(got, expected) << c.name << " " << x << "," << y;
            }
        }
    }
}

TEST(BmpWriter, DebugDumpsWriteThroughTheInstalledWriters) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Writers, folder, enabled flag and counter are shared by the whole process. The writers are
    // saved here and restored once the dumps are done.
    const neet::TDumpBmpWriters saved = neet::GetDumpBmpWriters();
    neet::InstallBmpDumpWriters();
    neet::SetDumpFolder(dir.path().toStdWString() + L"/");
    neet::SetDumpEnabled(true);
    // File names begin with the counter in four digits, so starting from 0 makes the names 0000,
    // 0001 and 0002 predictable.
    neet::SetDumpCounter(0);
    TFiles f;
    neet::CImage32 opaque;
    ASSERT_TRUE(opaque.Resize(2, 1));
    *opaque.PixelPtr(0, 0) = 0xFF102030u;
    *opaque.PixelPtr(1, 0) = 0xFF405060u;
    EXPECT_TRUE(neet::DumpTile1(f.ink1, "one"));
    EXPECT_TRUE(neet::DumpTile8(f.ink8, "eight"));
    EXPECT_TRUE(neet::DumpImage32(opaque, "wide"));
    neet::SetDumpEnabled(false);
    neet::SetDumpFolder(std::wstring());
    neet::SetDumpBmpWriters(saved);

    // EXPECT is used because the lambda returns a value; a file that cannot be opened yields an
    // empty buffer and fails the comparison too.
    const auto read = [&](const char* name) {
        QFile in(dir.path() + "/" + name);
        EXPECT_TRUE(in.open(QIODevice::ReadOnly)) << name;
        const QByteArray bytes = in.readAll();
        return TBytes(bytes.begin(), bytes.end());
    };
    // The fixture encoded at 600 dpi, so equality also fixes the resolution that the dumps write.
    EXPECT_EQ(read("0000_one.bmp"), f.bmp1);
    EXPECT_EQ(read("0001_eight.bmp"), f.bmp8);
    TBytes expected;
    ASSERT_EQ(neet::EncodeBMP32(opaque, 600, &expected), ECodecStatus::kOk);
    EXPECT_EQ(read("0002_wide.bmp"), expected);
}

}  // namespace bmp_writer_test
