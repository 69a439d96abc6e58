// The BMP and GIF entries of the codec table on whole and damaged files made here: top-down
// bitmaps open, pixels the file does not hold are refused rather than shown, and a GIF's first
// frame must be whole; pictures our writers and other programs made still open.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <random>
#include <string>
#include <vector>

#include "formats/gif/gif_check.h"
#include "formats/gif/still_gif.h"
#include "formats/registry/builtin_codecs.h"
#include "image/plain/image.h"
#include "tests/formats/registry/picture_maker.h"

namespace picture_readers_test {

using neet::ECodecStatus;
using picture_maker::TBytes;
using picture_maker::TGifFrame;

void EnsureApp() {
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name, nullptr};
    if (!QGuiApplication::instance()) new QGuiApplication(argc, argv);
}

// Reads through the codec the bytes name, as File > Open does; a refusal must hand back nothing.
ECodecStatus Read(const TBytes& bytes, neet::TDecodedPicture& picture) {
    EnsureApp();
    const neet::TCodec* codec = neet::BuiltinCodecs().Sniff(bytes.data(), bytes.size());
    EXPECT_NE(codec, nullptr);
    if (!codec) return ECodecStatus::kUnsupported;
    const ECodecStatus status = codec->read(bytes.data(), bytes.size(), &picture);
    if (status != ECodecStatus::kOk) EXPECT_TRUE(picture.frames.empty());
    return status;
}

std::vector<uint32_t> Pixels(const neet::CImage32& image) {
    std::vector<uint32_t> out;
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x) out.push_back(*image.PixelPtr(x, y));
    return out;
}

const std::vector<uint32_t> kBmpPixels = {0x102030, 0x405060, 0x708090,
                                          0xA0B0C0, 0xD0E0F0, 0x0F1F2F};

std::vector<uint32_t> Opaque(std::vector<uint32_t> pixels) {
    for (uint32_t& p : pixels) p |= 0xFF000000u;
    return pixels;
}

// --- BMP -----------------------------------------------------------------------------------------

// A negative height stores the rows top first; the picture is the same as the bottom-up file's.
TEST(BmpReader, ATopDownBitmapOpensWithItsRowsInOrder) {
    for (bool topDown : {false, true}) {
        SCOPED_TRACE(topDown ? "top-down" : "bottom-up");
        const TBytes file = picture_maker::Bmp24(3, 2, kBmpPixels, topDown);
        neet::TDecodedPicture picture;
        ASSERT_EQ(Read(file, picture), ECodecStatus::kOk);
        ASSERT_EQ(picture.frames.size(), 1u);
        const neet::CImage32& image = *picture.frames[0].image;
        ASSERT_EQ(image.Width(), 3);
        ASSERT_EQ(image.Height(), 2);
        EXPECT_EQ(Pixels(image), Opaque(kBmpPixels));
    }
}

// The pixel data offset must lie in the file and, for plain rows, leave room for every row with
// its padding (Qt's reader reads rows whole); one byte short is refused, not shown as whatever
// the reader's buffer held.
TEST(BmpReader, PixelsThatLieOutsideTheFileAreRefused) {
    const TBytes whole = picture_maker::Bmp24(3, 2, kBmpPixels, false);
    ASSERT_EQ(whole.size(), 54u + 2 * 12);
    struct TCase {
        const char* what;
        uint32_t offset;
        size_t size;
        ECodecStatus status;
    };
    const TCase cases[] = {
        {"whole", 54, whole.size(), ECodecStatus::kOk},
        {"last row's padding one byte short", 54, whole.size() - 1, ECodecStatus::kCorrupt},
        {"last row without its padding", 54, whole.size() - 3, ECodecStatus::kCorrupt},
        {"offset at the end", uint32_t(whole.size()), whole.size(), ECodecStatus::kCorrupt},
        {"offset past the end", 4000, whole.size(), ECodecStatus::kCorrupt},
        {"offset at 2^32 - 1", 0xFFFFFFFFu, whole.size(), ECodecStatus::kCorrupt},
        {"rows starting 1 byte on", 55, whole.size(), ECodecStatus::kCorrupt},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        TBytes file(whole.begin(), whole.begin() + long(c.size));
        picture_maker::Set32(file, 10, c.offset);
        neet::TDecodedPicture picture;
        EXPECT_EQ(Read(file, picture), c.status);
        if (c.status == ECodecStatus::kOk)
            EXPECT_EQ(Pixels(*picture.frames[0].image), Opaque(kBmpPixels));
    }
}

std::string TestData(const std::string& relative) {
    return std::string(BRELVANE_TESTDATA_DIR) + "/" + relative;
}

TBytes FileBytes(const std::string& path) {
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly)) return TBytes();
    const QByteArray all = f.readAll();
    return TBytes(all.begin(), all.end());
}

// The checks turn away no bitmap other programs wrote whole (the good ones of the suite and the
// two questionable ones Qt reads) and refuse the truncated one; the other bad ones never crash.
TEST(BmpReader, BitmapsOfOtherProgramsStillOpenAndTheShortOneIsRefused) {
    QStringList good =
        QDir(QString::fromStdString(TestData("bmp/bmpsuite/g"))).entryList({"*.bmp"}, QDir::Files);
    ASSERT_FALSE(good.isEmpty());
    for (QString& name : good) name.prepend("g/");
    good << "q/rgba32.bmp"
         << "q/rgb32fakealpha.bmp";
    for (const QString& name : good) {
        const TBytes file = FileBytes(TestData("bmp/bmpsuite/" + name.toStdString()));
        ASSERT_FALSE(file.empty()) << name.toStdString();
        neet::TDecodedPicture picture;
        EXPECT_EQ(Read(file, picture), ECodecStatus::kOk) << name.toStdString();
    }
    neet::TDecodedPicture picture;
    EXPECT_EQ(Read(FileBytes(TestData("bmp/bmpsuite/b/shortfile.bmp")), picture),
              ECodecStatus::kCorrupt);
    for (const char* bad : {"badbitcount", "badheadersize", "badrle"}) {
        const TBytes file = FileBytes(TestData(std::string("bmp/bmpsuite/b/") + bad + ".bmp"));
        ASSERT_FALSE(file.empty()) << bad;
        Read(file, picture);
    }
}

// --- GIF -----------------------------------------------------------------------------------------

TEST(GifReader, AWholeFrameOpensWithItsColours) {
    neet::TDecodedPicture picture;
    ASSERT_EQ(Read(picture_maker::Gif({TGifFrame()}), picture), ECodecStatus::kOk);
    const neet::CImage32& image = *picture.frames[0].image;
    ASSERT_EQ(image.Width(), 2);
    ASSERT_EQ(image.Height(), 2);
    const uint32_t* c = picture_maker::kGifColours;
    EXPECT_EQ(Pixels(image), (std::vector<uint32_t>{c[0], c[1], c[1], c[0]}));
}

// Frames whose pixel data ends early, in the codes or in the file, are refused.
TEST(GifReader, AFirstFrameCutShortIsRefused) {
    TGifFrame f;
    f.width = 4;
    f.height = 3;
    f.indices = {0, 1, 2, 3, 3, 2, 1, 0, 0, 0, 1, 1};
    {
        SCOPED_TRACE("end code after 11 of 12 pixels");
        TGifFrame shortFrame = f;
        shortFrame.codedPixels = 11;
        neet::TDecodedPicture picture;
        EXPECT_EQ(Read(picture_maker::Gif({shortFrame}), picture), ECodecStatus::kCorrupt);
        shortFrame.codedPixels = 12;
        EXPECT_EQ(Read(picture_maker::Gif({shortFrame}), picture), ECodecStatus::kOk);
    }
    const TBytes whole = picture_maker::Gif({f});
    // 13 header and screen bytes, 12 of table, 10 of image descriptor, the code size and the
    // sub-block's length; then 12 x 2 codes of 3 bits and the end code (10 bytes), the
    // terminator and the trailer.
    const size_t dataStart = 13 + 12 + 10 + 1 + 1;
    ASSERT_EQ(whole.size(), dataStart + 10 + 2);
    for (size_t cut : {size_t(13), dataStart - 1, dataStart + 5, dataStart + 8}) {
        SCOPED_TRACE(testing::Message() << "file cut at " << cut);
        neet::TDecodedPicture picture;
        EXPECT_EQ(Read(TBytes(whole.begin(), whole.begin() + long(cut)), picture),
                  ECodecStatus::kCorrupt);
    }
    // Cut after the last pixel's code: the end code, the terminator and the trailer are missing,
    // but nothing of the picture is.
    neet::TDecodedPicture picture;
    EXPECT_EQ(Read(TBytes(whole.begin(), whole.begin() + long(dataStart + 9)), picture),
              ECodecStatus::kOk);
}

// GIF codes are at most 12 bits, so a minimum code size of 12 or more (first codes of 13 bits)
// cannot be decoded; 11 is the largest that can, and 0 none.
TEST(GifReader, MinimumCodeSizesOutsideOneToElevenAreRefused) {
    const struct {
        int bits;
        ECodecStatus status;
    } cases[] = {{0, ECodecStatus::kCorrupt}, {1, ECodecStatus::kOk},  {2, ECodecStatus::kOk},
                 {8, ECodecStatus::kOk},      {11, ECodecStatus::kOk}, {12, ECodecStatus::kCorrupt},
                 {13, ECodecStatus::kCorrupt}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "minimum code size " << c.bits);
        TGifFrame f;
        f.indices = {0, 1, 1, 0};
        f.minimumCodeBits = c.bits;
        const TBytes file = picture_maker::Gif({f});
        neet::TDecodedPicture picture;
        EXPECT_EQ(Read(file, picture), c.status);
        if (c.status == ECodecStatus::kOk) {
            const uint32_t* k = picture_maker::kGifColours;
            EXPECT_EQ(Pixels(*picture.frames[0].image),
                      (std::vector<uint32_t>{k[0], k[1], k[1], k[0]}));
        }
    }
}

// Only the first frame is shown, so damage after it loses nothing: a file whose second frame is
// cut short still opens on its first.
TEST(GifReader, AWholeFirstFrameOpensWhateverFollowsIt) {
    TGifFrame second;
    second.indices = {2, 3, 3, 2};
    second.codedPixels = 1;
    const TBytes file = picture_maker::Gif({TGifFrame(), second});
    neet::TDecodedPicture picture;
    ASSERT_EQ(Read(file, picture), ECodecStatus::kOk);
    const uint32_t* k = picture_maker::kGifColours;
    EXPECT_EQ(Pixels(*picture.frames[0].image), (std::vector<uint32_t>{k[0], k[1], k[1], k[0]}));
    // Cut in the middle of the second frame's codes.
    const TBytes cut(file.begin(), file.end() - 4);
    ASSERT_EQ(Read(cut, picture), ECodecStatus::kOk);
    EXPECT_EQ(Pixels(*picture.frames[0].image), (std::vector<uint32_t>{k[0], k[1], k[1], k[0]}));
}

// Real LZW streams, whose code width grows to 12 bits and whose table fills: our encoder's on a
// noisy picture, and the GIFs other programs wrote.
TEST(GifReader, GifsOfOurEncoderAndOtherProgramsPassTheCheck) {
    neet::CImage32 noise(300, 200);
    std::mt19937 rng(3);
    for (int y = 0; y < noise.Height(); ++y)
        for (int x = 0; x < noise.Width(); ++x) *noise.PixelPtr(x, y) = rng() | 0xFF000000u;
    std::vector<uint8_t> encoded;
    ASSERT_TRUE(neet::EncodeStillGif(noise, false, &encoded));
    EXPECT_EQ(neet::CheckGifFirstFrame(encoded.data(), encoded.size()), ECodecStatus::kOk);
    neet::TDecodedPicture picture;
    EXPECT_EQ(Read(encoded, picture), ECodecStatus::kOk);
    // The same stream one byte short of its codes is caught.
    TBytes cut(encoded.begin(), encoded.begin() + long(encoded.size() / 2));
    EXPECT_EQ(neet::CheckGifFirstFrame(cut.data(), cut.size()), ECodecStatus::kCorrupt);

    const QDir dir(QString::fromStdString(TestData("gif/pillow")));
    const QStringList names = dir.entryList({"*.gif"}, QDir::Files);
    ASSERT_FALSE(names.isEmpty());
    for (const QString& name : names) {
        const TBytes file = FileBytes(dir.filePath(name).toStdString());
        EXPECT_EQ(neet::CheckGifFirstFrame(file.data(), file.size()), ECodecStatus::kOk)
            << name.toStdString();
        EXPECT_EQ(Read(file, picture), ECodecStatus::kOk) << name.toStdString();
    }
}

TEST(GifReader, BytesThatAreNoGifAreNotTakenForOne) {
    const TBytes cases[] = {{}, {'G', 'I', 'F'}, {'G', 'I', 'F', '8', '8', 'a', 0, 0}};
    for (const TBytes& c : cases)
        EXPECT_EQ(neet::CheckGifFirstFrame(c.data(), c.size()), ECodecStatus::kUnsupported);
    EXPECT_EQ(neet::CheckGifFirstFrame(nullptr, 20), ECodecStatus::kUnsupported);
    // A header and screen with no image before the trailer.
    const TBytes empty = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, 0x3B};
    EXPECT_EQ(neet::CheckGifFirstFrame(empty.data(), empty.size()), ECodecStatus::kCorrupt);
}

}  // namespace picture_readers_test
