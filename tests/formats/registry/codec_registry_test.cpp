/*
 * Checks the codec table and the picture readers and writers behind it. The first tests fill a
 * registry of their own with toy codecs to pin down lookup by bytes, name and suffix. Next come
 * the limit on picture size against bytes present, and Qt's reader on pictures encoded in memory.
 * The last tests use the shared built-in table with real files: bytes or a name pick a codec,
 * WritePictureFile and ReadPictureFile use it, and the status and the files left on disk are
 * compared. Tests that work with picture files make sure a QGuiApplication exists first.
 */
#include "formats/registry/codec_registry.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <cstring>
#include <string>
#include <vector>

#include "base/io/atomic_file.h"
#include "formats/registry/builtin_codecs.h"
#include "formats/registry/qt_picture.h"
#include "image/plain/image.h"

namespace codec_registry_test {

using neet::CCodecRegistry;
using neet::ECodecStatus;
using neet::TCodec;
using TBytes = std::vector<uint8_t>;

// The length is tested before the bytes are touched, so a short or empty head gives false instead
// of a read past its end.
bool StartsAB(const uint8_t* head, size_t n) {
    return n >= 2 && head[0] == 'A' && head[1] == 'B';
}
bool StartsA(const uint8_t* head, size_t n) {
    return n >= 1 && head[0] == 'A';
}

// Sets just what lookup needs. Reader and writer keep their defaults, so such an entry can be
// found but is not meant to decode or encode.
TCodec Codec(const char* name, std::vector<std::string> suffixes, neet::SniffFunction sniff) {
    TCodec c;
    c.name = name;
    c.suffixes = std::move(suffixes);
    c.sniff = sniff;
    return c;
}

TEST(CodecRegistry, SniffTakesTheFirstMatchInOrderAddedAndNothingForNoBytes) {
    CCodecRegistry registry;
    // The longer signature goes in first on purpose: StartsA also accepts 'A', 'B', 'C', so in the
    // opposite order the first match would be "A".
    registry.Add(Codec("AB", {"ab"}, StartsAB));
    registry.Add(Codec("A", {"a", "aa"}, StartsA));
    const uint8_t ab[] = {'A', 'B', 'C'};
    const uint8_t ax[] = {'A', 'X'};
    const uint8_t zz[] = {'Z', 'Z'};
    EXPECT_EQ(registry.Sniff(ab, 3)->name, "AB");
    // One byte is too short for the longer signature: the shorter one answers.
    EXPECT_EQ(registry.Sniff(ab, 1)->name, "A");
    EXPECT_EQ(registry.Sniff(ax, 2)->name, "A");
    EXPECT_EQ(registry.Sniff(zz, 2), nullptr);
    EXPECT_EQ(registry.Sniff(ab, 0), nullptr);
    // The registry has to turn a null head away itself: with a length of 5 both sniffers would go
    // on to read head[0].
    EXPECT_EQ(registry.Sniff(nullptr, 5), nullptr);
}

TEST(CodecRegistry, NamesAndSuffixesIgnoreCaseAndASecondAddReplacesInPlace) {
    CCodecRegistry registry;
    registry.Add(Codec("PNG", {"png", "apng"}, StartsAB));
    registry.Add(Codec("JPEG", {"jpg", "jpeg", "jpe"}, StartsA));
    EXPECT_EQ(registry.BySuffix("APNG")->name, "PNG");
    EXPECT_EQ(registry.BySuffix("Jpe")->name, "JPEG");
    EXPECT_EQ(registry.BySuffix("gif"), nullptr);
    EXPECT_EQ(registry.ByName("jpeg")->suffixes.front(), "jpg");
    // "png" equals "PNG" when case is ignored, so this takes over slot 0 instead of adding a third
    // entry. The old suffix list goes with the old entry, which is why "apng" no longer finds
    // anything.
    registry.Add(Codec("png", {"png"}, StartsA));
    ASSERT_EQ(registry.Codecs().size(), 2u);
    EXPECT_EQ(registry.Codecs()[0].name, "png");
    EXPECT_EQ(registry.BySuffix("apng"), nullptr);
}

TEST(PictureFitsBytes, TheBoundIs1032TimesTheBytesPresentExactly) {
    // 1000 bytes may hold 1032000 bytes of samples: 258000 RGBA pixels, not one more.
    EXPECT_TRUE(neet::PictureFitsBytes(258000, 1, 32, 1000));
    // 258001 pixels of 4 bytes need 1032004 bytes, 4 more than 1000 * 1032.
    EXPECT_FALSE(neet::PictureFitsBytes(258001, 1, 32, 1000));
    // The bound counts bits, not whole bytes per pixel: 1000 * 8256 pixels of 1 bit are 8256000
    // bits, or exactly 1032000 bytes.
    EXPECT_TRUE(neet::PictureFitsBytes(1000, 8256, 1, 1000));
    EXPECT_FALSE(neet::PictureFitsBytes(1001, 8256, 1, 1000));
    // 40000000000 bytes of samples against a bound of 1048576 * 1032 = 1082130432.
    EXPECT_FALSE(neet::PictureFitsBytes(100000, 100000, 32, 1u << 20));
    EXPECT_FALSE(neet::PictureFitsBytes(0, 1, 32, 1000));
    EXPECT_FALSE(neet::PictureFitsBytes(1, -1, 32, 1000));
    EXPECT_FALSE(neet::PictureFitsBytes(1, 1, 0, 1000));
    // Sides past 2^20 are refused whatever the bytes.
    EXPECT_TRUE(neet::PictureFitsBytes(1 << 20, 1, 1, 1u << 20));
    // At 1 bit per pixel this row needs only about 128 KiB, far below the byte bound, so it is the
    // limit on the side alone that refuses it.
    EXPECT_FALSE(neet::PictureFitsBytes((1 << 20) + 1, 1, 1, 1u << 20));
    EXPECT_FALSE(neet::PictureFitsBytes(1, 1, 32, 0));
}

// QBuffer writes straight into the byte array, so the encoded picture never touches the disk.
TBytes Encode(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return TBytes(bytes.begin(), bytes.end());
}

TEST(ReadPictureWithQt, ReadsPixelsAndDpiAndRefusesGarbageAndLyingSizes) {
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    static QGuiApplication* app =
        QGuiApplication::instance() ? nullptr : new QGuiApplication(argc, argv);
    (void)app;
    QImage image(3, 2, QImage::Format_ARGB32);
    // Half transparent on purpose: the reader must hand back straight alpha. Premultiplied, the
    // red 0x11 would come back as about 0x09.
    image.fill(0x80112233u);
    image.setPixel(2, 1, 0xFF00FF00u);
    image.setDotsPerMeterX(11811);  // 300 dpi
    image.setDotsPerMeterY(11811);
    const TBytes png = Encode(image, "png");
    neet::TDecodedPicture picture;
    ASSERT_EQ(neet::ReadPictureWithQt(png.data(), png.size(), &picture), ECodecStatus::kOk);
    ASSERT_EQ(picture.frames.size(), 1u);
    const neet::CImage32& got = *picture.frames[0].image;
    ASSERT_EQ(got.Width(), 3);
    ASSERT_EQ(got.Height(), 2);
    EXPECT_EQ(*got.PixelPtr(0, 0), 0x80112233u);
    EXPECT_EQ(*got.PixelPtr(2, 1), 0xFF00FF00u);
    // 11811 dots per metre * 0.0254 is 299.9994, so the reader has to round; cutting off the
    // fraction would give 299.
    EXPECT_EQ(picture.dpi, 300);

    const TBytes garbage = {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'};
    EXPECT_EQ(neet::ReadPictureWithQt(garbage.data(), garbage.size(), &picture),
              ECodecStatus::kUnsupported);
    // The picture still held the frame of the PNG read above, so this shows that a refusal clears
    // an earlier result.
    EXPECT_TRUE(picture.frames.empty());

    // The IHDR claims 100000 x 100000: refused from the header, before any pixel is decoded.
    TBytes huge = png;
    // 100000 as a big-endian 32-bit number. In a PNG the width is at byte 16 and the height at
    // byte 20, after the 8-byte signature and the first chunk's length and type.
    const uint8_t side[] = {0x00, 0x01, 0x86, 0xA0};
    std::memcpy(&huge[16], side, 4);
    std::memcpy(&huge[20], side, 4);
    EXPECT_EQ(neet::ReadPictureWithQt(huge.data(), huge.size(), &picture), ECodecStatus::kTooLarge);
    EXPECT_TRUE(picture.frames.empty());
}

// Palette and grey pictures keep their colours, in every format Qt writes them in.
TEST(ReadPictureWithQt, PalettePicturesKeepTheirColours) {
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    static QGuiApplication* app =
        QGuiApplication::instance() ? nullptr : new QGuiApplication(argc, argv);
    (void)app;
    QImage indexed(4, 1, QImage::Format_Indexed8);
    indexed.setColorTable({0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFF804020u});
    // On an indexed image setPixel takes a palette index, not a colour, so pixel x shows entry x
    // of the table.
    for (int x = 0; x < 4; ++x) indexed.setPixel(x, 0, uint(x));
    QImage grey(2, 1, QImage::Format_Grayscale8);
    grey.scanLine(0)[0] = 0x20;
    grey.scanLine(0)[1] = 0xE0;
    struct TCase {
        const QImage* image;
        const char* format;
        std::vector<uint32_t> pixels;
    } cases[] = {
        {&indexed, "png", {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFF804020u}},
        {&indexed, "bmp", {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFF804020u}},
        {&grey, "png", {0xFF202020u, 0xFFE0E0E0u}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.format);
        const TBytes bytes = Encode(*c.image, c.format);
        neet::TDecodedPicture picture;
        ASSERT_EQ(neet::ReadPictureWithQt(bytes.data(), bytes.size(), &picture), ECodecStatus::kOk);
        const neet::CImage32& got = *picture.frames[0].image;
        // The width must match before the loop, since x also indexes the expected pixels.
        ASSERT_EQ(size_t(got.Width()), c.pixels.size());
        for (int x = 0; x < got.Width(); ++x) EXPECT_EQ(*got.PixelPtr(x, 0), c.pixels[size_t(x)]);
    }
}

// argc and argv are static because QGuiApplication keeps using them for as long as it lives. The
// instance check lets tests call this in whatever order they run.
void EnsureApp() {
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name, nullptr};
    if (!QGuiApplication::instance()) new QGuiApplication(argc, argv);
}

// A file that cannot be opened gives the same empty result as an empty file, so callers compare
// the content they expect.
TBytes FileBytes(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return TBytes();
    const QByteArray all = f.readAll();
    return TBytes(all.begin(), all.end());
}

TEST(BuiltinCodecs, EachSignatureNamesItsCodec) {
    // Near misses sit beside the real signatures: 7 of PNG's 8 bytes, 2 of the 3 JPEG needs, and a
    // GIF version that does not exist. They must name no codec.
    const struct {
        TBytes head;
        const char* codec;  // null: none
    } cases[] = {
        {{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, "PNG"},
        {{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A}, nullptr},
        {{0xFF, 0xD8, 0xFF, 0xE0}, "JPEG"},
        {{0xFF, 0xD8}, nullptr},
        {{'B', 'M', 0, 0}, "BMP"},
        {{'G', 'I', 'F', '8', '9', 'a'}, "GIF"},
        {{'G', 'I', 'F', '8', '8', 'a'}, nullptr},
        {{'r', 'e', 'z', 'o', 'r', 'i', 'd', 0, 0, 0}, "MDP"},
        {{'x', 'y', 'z'}, nullptr},
    };
    for (const auto& c : cases) {
        const TCodec* codec = neet::BuiltinCodecs().Sniff(c.head.data(), c.head.size());
        if (c.codec) {
            ASSERT_NE(codec, nullptr) << c.codec;
            EXPECT_EQ(codec->name, c.codec);
        } else {
            EXPECT_EQ(codec, nullptr) << c.head.size();
        }
    }
    EXPECT_TRUE(neet::BuiltinCodecs().ByName("MDP")->opensAsDocument);
}

// A save of ".mdp" (any case) finds the document entry, which the document window writes itself:
// the picture writer refuses it and leaves no file.
TEST(BuiltinCodecs, TheMdpSuffixNamesTheDocumentEntryThatNoPictureWriterTakes) {
    EnsureApp();
    for (const char* suffix : {"mdp", "MDP", "Mdp"}) {
        const TCodec* codec = neet::BuiltinCodecs().BySuffix(suffix);
        ASSERT_NE(codec, nullptr) << suffix;
        EXPECT_EQ(codec->name, "MDP");
        EXPECT_TRUE(codec->opensAsDocument);
        // With no writer in the entry, WritePictureFile below can only answer kUnsupported.
        EXPECT_EQ(codec->write, nullptr);
    }
    QTemporaryDir dir;
    const QString path = dir.filePath("doc.mdp");
    neet::CImage32 image(4, 4);
    EXPECT_EQ(neet::WritePictureFile(path.toStdWString(), *neet::BuiltinCodecs().ByName("MDP"),
                                     image, neet::TEncodeOptions()),
              ECodecStatus::kUnsupported);
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST(BuiltinCodecs, AJpegWrittenThroughTheRegistryReadsBackByContentWhateverItsName) {
    EnsureApp();
    QTemporaryDir dir;
    // One flat grey, because JPEG is lossy: without edges or colour the values come back almost
    // unchanged, and the check below can allow a difference of just 2.
    neet::CImage32 image(16, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) *image.PixelPtr(x, y) = 0xFF808080u;
    // Named .png on purpose: the reader goes by the bytes.
    const QString path = dir.filePath("photo.png");
    neet::TEncodeOptions options;
    options.quality = 95;
    options.dpi = 350;
    const TCodec* jpeg = neet::BuiltinCodecs().ByName("JPEG");
    ASSERT_EQ(neet::WritePictureFile(path.toStdWString(), *jpeg, image, options),
              ECodecStatus::kOk);
    neet::TDecodedPicture picture;
    const TCodec* found = nullptr;
    // The third argument receives the codec the bytes named; a caller that does not need it passes
    // null, as the next test does.
    ASSERT_EQ(neet::ReadPictureFile(path.toStdWString(), &picture, &found), ECodecStatus::kOk);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->name, "JPEG");
    ASSERT_EQ(picture.frames.size(), 1u);
    EXPECT_EQ(picture.frames[0].image->Width(), 16);
    EXPECT_EQ(picture.dpi, 350);
    const uint32_t p = *picture.frames[0].image->PixelPtr(5, 5);
    EXPECT_NEAR(int(p & 0xFF), 0x80, 2);
    // JPEG stores no alpha, so the reader has to supply the opaque 0xFF.
    EXPECT_EQ(p >> 24, 0xFFu);
}

TEST(BuiltinCodecs, AFailedWriteLeavesThePreviousFileAndUnknownBytesAreRefused) {
    EnsureApp();
    QTemporaryDir dir;
    const QString path = dir.filePath("keep.jpg");
    {
        // The inner block closes the file, so its text is flushed to disk before the write under
        // test starts.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("previous bytes");
    }
    neet::CImage32 image(4, 4);
    const TCodec* jpeg = neet::BuiltinCodecs().ByName("JPEG");
    // The status is kept and the switch turned off before anything is checked, so no later write
    // runs with the failure still armed.
    neet::ArmAtomicWriteFailure(true);
    const ECodecStatus status =
        neet::WritePictureFile(path.toStdWString(), *jpeg, image, neet::TEncodeOptions());
    neet::ArmAtomicWriteFailure(false);
    EXPECT_EQ(status, ECodecStatus::kWriteFailed);
    const TBytes kept = FileBytes(path);
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "previous bytes");
    // keep.jpg is the only file listed: the failed write left no temporary file beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);

    neet::TDecodedPicture picture;
    // The file still holds plain text, so its .jpg name does not help: no signature matches. A
    // missing file is reported differently, as kCorrupt.
    EXPECT_EQ(neet::ReadPictureFile(path.toStdWString(), &picture, nullptr),
              ECodecStatus::kUnsupported);
    EXPECT_EQ(neet::ReadPictureFile(dir.filePath("missing.png").toStdWString(), &picture, nullptr),
              ECodecStatus::kCorrupt);
    // A codec without a writer (read only) refuses to write rather than pretend.
    neet::TCodec readOnly = *neet::BuiltinCodecs().ByName("JPEG");
    // This changes a copy, so the shared table keeps its JPEG writer for other tests.
    readOnly.write = nullptr;
    EXPECT_EQ(neet::WritePictureFile(path.toStdWString(), readOnly, image, neet::TEncodeOptions()),
              ECodecStatus::kUnsupported);
}

}  // namespace codec_registry_test
