/*
 * Still pictures are saved as GIF and checked from several sides: raw bytes, block layout,
 * giflib's decoding, Qt's decoding and ImageMagick's identify. Picture supplies the common input,
 * and AsFrame passes it to the reference calculation that yields the expected pixels. The failure
 * tests put an old file in place, make a save fail through a switch for writes or allocations, and
 * compare the file's bytes afterwards. Those switches outlast the call they are meant for, so each
 * test turns them off before it goes on.
 */
#include "formats/gif/still_gif.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "base/io/atomic_file.h"
#include "base/system/alloc_fault.h"
#include "formats/gif/gif_codec.h"
#include "formats/registry/builtin_codecs.h"
#include "formats/registry/codec_registry.h"
#include "image/plain/image.h"
#include "tests/formats/gif/gif_test_util.h"

namespace still_gif_test {

using gif_test::TBytes;
using neet::CImage32;

// A 5 x 3 picture: colours with alpha around the 128 threshold, and one fully clear pixel.
CImage32 Picture() {
    CImage32 image;
    image.Resize(5, 3);
    // Each pixel gets its own red and green pair, so swapped rows or columns would show in a
    // comparison.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            *image.PixelPtr(x, y) =
                0xFF000000u | uint32_t(x * 50) << 16 | uint32_t(y * 100) << 8 | 0x40;
    *image.PixelPtr(1, 0) = 0x7F123456u;  // alpha 127: below the threshold
    *image.PixelPtr(2, 0) = 0x80123456u;  // alpha 128: on it, kept
    *image.PixelPtr(3, 2) = 0x00FFFFFFu;
    return image;
}

gif_test::TRgbaFrame AsFrame(const CImage32& image) {
    gif_test::TRgbaFrame frame;
    frame.width = image.Width();
    frame.height = image.Height();
    // Expected pictures therefore rest on imageToRgbaBytes, whose byte order has its own test
    // below.
    frame.rgba = neet::imageToRgbaBytes(image);
    return frame;
}

TBytes ReadAll(const QString& path) {
    QFile file(path);
    // A file that cannot be opened looks the same as an empty one, so callers that compare old
    // bytes first assert that these are not empty.
    if (!file.open(QIODevice::ReadOnly)) return TBytes();
    const QByteArray bytes = file.readAll();
    return TBytes(bytes.begin(), bytes.end());
}

// A file standing where a save goes; its bytes as read back.
TBytes WriteOldFile(const QString& path) {
    QFile old(path);
    if (!old.open(QIODevice::WriteOnly)) return TBytes();
    old.write("the previous file");
    // Closing flushes the text, which the read below depends on.
    old.close();
    return ReadAll(path);
}

// Qt allows one application object at a time, so an existing one is kept. The arguments are static
// because Qt refers to them for as long as the object lives, and it is never deleted here.
void EnsureGuiApplication() {
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name, nullptr};
    if (!QGuiApplication::instance()) new QGuiApplication(argc, argv);
}

TEST(ImageToRgbaBytes, RowsFromTheTopInTheOrderRedGreenBlueAlpha) {
    CImage32 image;
    ASSERT_TRUE(image.Resize(2, 2));
    *image.PixelPtr(0, 0) = 0x11223344u;
    *image.PixelPtr(1, 0) = 0xAABBCCDDu;
    *image.PixelPtr(0, 1) = 0x00000000u;
    *image.PixelPtr(1, 1) = 0xFF0000FFu;
    // The top byte, alpha, moves to the end of each pixel: 0x11223344 becomes 22 33 44 11. Pixel
    // (1, 0) comes before (0, 1), which fixes the row order.
    EXPECT_EQ(neet::imageToRgbaBytes(image), TBytes({0x22, 0x33, 0x44, 0x11, 0xBB, 0xCC, 0xDD, 0xAA,
                                                     0, 0, 0, 0, 0, 0, 0xFF, 0xFF}));
}

TEST(SaveStillGif, TransparentOnlyBelowAlpha128AndPlainAllOpaqueOneFrameLoopedOnce) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const CImage32 image = Picture();
    for (bool transparent : {true, false}) {
        const QString path = dir.filePath(transparent ? "clear.gif" : "plain.gif");
        ASSERT_TRUE(neet::SaveStillGif(image, path.toStdWString(), transparent));
        const TBytes file = ReadAll(path);
        // Loop count 1 in the looping block, delay 1 s.
        ASSERT_GE(file.size(), 32u);
        // The loop count is stored low byte first, so bytes 1 and 0 mean 1. The size check above
        // guards both reads.
        EXPECT_EQ(file[29], 1);
        EXPECT_EQ(file[30], 0);
        const gif_test::TWalkedFile walked = gif_test::WalkGif(file);
        ASSERT_TRUE(walked.ok);
        ASSERT_EQ(walked.frames.size(), 1u);
        // GIF counts delays in hundredths of a second.
        EXPECT_EQ(walked.frames[0].delay, 100);

        const gif_test::TGiflibFile decoded = gif_test::DecodeWithGiflib(file);
        ASSERT_TRUE(decoded.ok) << decoded.error;
        ASSERT_EQ(decoded.images.size(), 1u);
        // Fifteen pixels give at most 15 codes, well under 256, so depth 16 is never lowered.
        // Threshold 0 stands for the plain save, where even alpha 0 comes out opaque.
        const std::vector<uint32_t> want =
            gif_test::ReferenceShown(AsFrame(image), 16, transparent ? 128 : 0);
        EXPECT_EQ(decoded.images[0].shown, want);
        // Index 1 is pixel (1, 0) with alpha 127: clear in the transparent save, opaque in the
        // plain one. Index 2, with alpha 128, is visible in both.
        EXPECT_EQ(decoded.images[0].shown[1] == 0, transparent);
        EXPECT_NE(decoded.images[0].shown[2], 0u);
        // Row 2, column 3 is index 13, the fully clear pixel.
        EXPECT_EQ(decoded.images[0].shown[2 * 5 + 3] == 0, transparent);
        std::string output;
        // With this option identify exits with an error for mere warnings too. The shell also
        // returns a nonzero status when the program is not installed, so the test needs
        // ImageMagick.
        EXPECT_EQ(
            gif_test::RunCommand("identify -regard-warnings '" + path.toStdString() + "'", &output),
            0)
            << output;
    }
}

TEST(SaveStillGif, AFailedWriteOrARefusedSizeKeepsThePreviousFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("kept.gif");
    const TBytes before = WriteOldFile(path);
    ASSERT_FALSE(before.empty());

    // The result is kept and the switch turned off before anything is checked, so later saves meet
    // only their own causes of failure.
    neet::ArmAtomicWriteFailure(true);
    const bool armed = neet::SaveStillGif(Picture(), path.toStdWString(), false);
    neet::ArmAtomicWriteFailure(false);
    EXPECT_FALSE(armed);
    EXPECT_EQ(ReadAll(path), before);

    CImage32 wide;
    // One more than 65535, the largest width GIF's 16-bit field can hold.
    ASSERT_TRUE(wide.Resize(65536, 1));
    EXPECT_FALSE(neet::SaveStillGif(wide, path.toStdWString(), false));
    EXPECT_EQ(ReadAll(path), before);

    EXPECT_FALSE(
        neet::SaveStillGif(Picture(), dir.filePath("missing/x.gif").toStdWString(), false));
    // The failed saves must leave no other listed file behind, such as a partly written one.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files) == QStringList({"kept.gif"}));
}

TEST(SaveStillGif, MemoryRunningOutAtAnyAllocationKeepsThePreviousFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("kept.gif");
    const TBytes before = WriteOldFile(path);
    ASSERT_FALSE(before.empty());
    // Memory running out at each of the encoder's allocations.
    const CImage32 picture = Picture();
    // Each round fails one allocation later than the last. The first round in which the failure
    // never fires has passed the final allocation, so that save must succeed and the loop ends.
    // The picture is built beforehand to keep its own allocations out of the count.
    for (int64_t n = 1;; ++n) {
        neet::ArmAllocationFailure(n);
        const bool saved = neet::SaveStillGif(picture, path.toStdWString(), false);
        const bool fired = neet::AllocationFailureFired();
        // Disarmed before the checks, so that reading the file back cannot trigger the failure.
        neet::DisarmAllocationFailure();
        if (!fired) {
            EXPECT_TRUE(saved);
            // If the first round never fired, no failure would have been tested at all.
            EXPECT_GT(n, 1);
            break;
        }
        EXPECT_FALSE(saved) << n;
        ASSERT_EQ(ReadAll(path), before) << n;
    }
}

TEST(GifCodec, SniffsBothVersionsOnly) {
    const neet::TCodec codec = neet::MakeGifCodec();
    EXPECT_EQ(codec.name, "GIF");
    EXPECT_EQ(codec.suffixes, std::vector<std::string>({"gif"}));
    // The size is passed separately, so a head cut to five bytes is refused and bytes after the
    // signature do no harm. Letter case matters.
    struct TCase {
        const char* head;
        size_t size;
        bool gif;
    } cases[] = {{"GIF89a", 6, true}, {"GIF87a..", 8, true}, {"GIF88a", 6, false},
                 {"GIF89", 5, false}, {"gif89a", 6, false},  {"", 0, false}};
    for (const TCase& c : cases)
        EXPECT_EQ(codec.sniff(reinterpret_cast<const uint8_t*>(c.head), c.size), c.gif) << c.head;
    EXPECT_FALSE(codec.sniff(nullptr, 6));
}

TEST(GifCodec, WritesOneFrameThatQtReadsBackAndFindsItByContent) {
    EnsureGuiApplication();
    neet::CCodecRegistry registry;
    registry.Add(neet::MakeGifCodec());
    // The codec calls itself "GIF", yet the lower-case name must find it.
    const neet::TCodec* codec = registry.ByName("gif");
    ASSERT_NE(codec, nullptr);
    const CImage32 image = Picture();
    for (bool transparent : {false, true}) {
        neet::TEncodeOptions options;
        options.transparent = transparent;
        TBytes bytes = {0xAB};  // written after what is already there
        ASSERT_EQ(codec->write(image, options, &bytes), neet::ECodecStatus::kOk);
        ASSERT_EQ(bytes[0], 0xAB);
        // The marker byte is dropped, so what follows must be a complete GIF by itself.
        const TBytes file(bytes.begin() + 1, bytes.end());
        // Comparing pointers shows that both lookups lead to the same registered entry.
        EXPECT_EQ(registry.Sniff(file.data(), file.size()), codec);

        neet::TDecodedPicture picture;
        ASSERT_EQ(codec->read(file.data(), file.size(), &picture), neet::ECodecStatus::kOk);
        ASSERT_EQ(picture.frames.size(), 1u);
        const CImage32& got = *picture.frames[0].image;
        ASSERT_EQ(got.Width(), 5);
        ASSERT_EQ(got.Height(), 3);
        const std::vector<uint32_t> want =
            gif_test::ReferenceShown(AsFrame(image), 16, transparent ? 128 : 0);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x) {
                const uint32_t w = want[size_t(y * 5 + x)];
                // Where 0 is expected only the alpha is compared; elsewhere all four channels must
                // match.
                const uint32_t g = *got.PixelPtr(x, y);
                // Qt gives the transparent entry's colour with alpha 0.
                EXPECT_EQ(w == 0 ? g >> 24 : g, w) << x << "," << y;
            }
    }
}

TEST(GifCodec, RefusesWhatTheEncoderCannotTakeAndLeavesTheOutputAlone) {
    const neet::TCodec codec = neet::MakeGifCodec();
    CImage32 wide;
    ASSERT_TRUE(wide.Resize(65536, 1));
    TBytes bytes = {1, 2, 3};
    EXPECT_EQ(codec.write(wide, neet::TEncodeOptions(), &bytes), neet::ECodecStatus::kTooLarge);
    // The refusal must come before anything is appended.
    EXPECT_EQ(bytes, TBytes({1, 2, 3}));

    // Through the registry's writer: the previous file stays.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("a.gif");
    ASSERT_EQ(neet::WritePictureFile(path.toStdWString(), codec, Picture(), neet::TEncodeOptions()),
              neet::ECodecStatus::kOk);
    const TBytes before = ReadAll(path);
    EXPECT_EQ(neet::WritePictureFile(path.toStdWString(), codec, wide, neet::TEncodeOptions()),
              neet::ECodecStatus::kTooLarge);
    EXPECT_EQ(ReadAll(path), before);
}

TEST(GifCodec, QtRefusesDamagedOrLyingFilesWithoutCrashing) {
    EnsureGuiApplication();
    const neet::TCodec codec = neet::MakeGifCodec();
    TBytes file;
    ASSERT_TRUE(neet::EncodeStillGif(Picture(), false, &file));
    // Cut at every length: refused or read, never a crash.
    for (size_t n = 0; n < file.size(); ++n) {
        neet::TDecodedPicture picture;
        const neet::ECodecStatus status = codec.read(file.data(), n, &picture);
        // A cut file may still decode, but a refused one must not hand back frames.
        EXPECT_TRUE(status == neet::ECodecStatus::kOk || picture.frames.empty()) << n;
    }
    // A header claiming 65535 x 65535 over a few bytes is refused before decoding.
    TBytes lying = file;
    // Offsets 6 to 9 are the screen's width and height. The image descriptor starts at 32 + 8 =
    // 40, after the control block, and its bytes 5 to 8 are the image's own width and height.
    for (size_t at : {6, 7, 8, 9, 32 + 8 + 5, 32 + 8 + 6, 32 + 8 + 7, 32 + 8 + 8}) lying[at] = 0xFF;
    neet::TDecodedPicture picture;
    EXPECT_EQ(codec.read(lying.data(), lying.size(), &picture), neet::ECodecStatus::kTooLarge);
    EXPECT_TRUE(picture.frames.empty());
}

}  // namespace still_gif_test
