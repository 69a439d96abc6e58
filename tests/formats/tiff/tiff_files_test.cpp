// The TIFF reader on the collected real files, on damaged bytes, through the codec table and
// as the texture loader's and the brush tips' TIFF branch.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "brush/model/brush_images.h"
#include "formats/registry/codec_registry.h"
#include "formats/tiff/tiff_codec.h"
#include "formats/tiff/tiff_reader.h"
#include "image/plain/image.h"
#include "image/plain/pixel_access.h"
#include "image/qt/image_load.h"
#include "tests/formats/tiff/tiff_maker.h"

namespace tiff_files_test {

using neet::ECodecStatus;
using tiff_maker::kRational;
using tiff_maker::Picture;
using tiff_maker::Rational;
using tiff_maker::TBytes;

// The build must define BRELVANE_TESTDATA_DIR as a string literal. The trailing slash lets a name
// such as pillow/hopper.png be appended directly.
const std::string kTiffDir = std::string(BRELVANE_TESTDATA_DIR) + "/tiff/";

// A file that cannot be opened comes back as an empty vector, with no failure raised. A test that
// expects a refusal has to check for empty first, or a missing test file would pass as a refused
// one.
TBytes Load(const std::string& path) {
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = f.readAll();
    return TBytes(bytes.begin(), bytes.end());
}

// Every pixel of image equals the reference picture, opaque.
void ExpectEqualsReference(const neet::CImage32& image, const std::string& reference) {
    QImage ref(QString::fromStdString(reference));
    // ASSERT in a void helper returns from the helper only, so the calling test carries on after a
    // failure here. The size checks must precede the loop, which reads image at each position of
    // ref.
    ASSERT_FALSE(ref.isNull()) << reference;
    ref = ref.convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(image.Width(), ref.width());
    ASSERT_EQ(image.Height(), ref.height());
    // Mismatches are counted, so a wrong picture gives one message and not one per pixel. Only the
    // reference has its alpha forced to 0xFF; a pixel of image that is not opaque therefore counts
    // as differing.
    int differing = 0;
    for (int y = 0; y < ref.height(); ++y)
        for (int x = 0; x < ref.width(); ++x)
            differing += neet::GetPixel(image, x, y) != (ref.pixel(x, y) | 0xFF000000u);
    EXPECT_EQ(differing, 0) << reference;
}

TEST(TiffFiles, EveryCollectedFileMatchesItsReferenceOrIsRefused) {
    const struct {
        const char* file;
        const char* reference;  // null: refused
    } cases[] = {
        {"pillow/hopper.iccprofile.tif", "pillow/hopper.png"},
        // Big-endian: the libtiff pairs and the rest of its collection.
        {"libtiff/rgb-3c-8b.tiff", nullptr},
        {"libtiff/rgb-3c-16b.tiff", nullptr},
        {"libtiff/minisblack-1c-8b.tiff", nullptr},
        {"libtiff/miniswhite-1c-1b.tiff", nullptr},
        {"libtiff/minisblack-1c-16b.tiff", nullptr},
        {"libtiff/palette-1c-1b.tiff", nullptr},
        {"libtiff/palette-1c-4b.tiff", nullptr},
        {"libtiff/palette-1c-8b.tiff", nullptr},
        {"pillow/tiff_16bit_RGBa.tiff", nullptr},
        // Directories elsewhere than at 8, compression, tiles, other layouts.
        {"libtiff/32bpp-None.tiff", nullptr},
        {"libtiff/minisblack-2c-8b-alpha.tiff", nullptr},
        {"libtiff/deflate-last-strip-extra-data.tiff", nullptr},
        {"libtiff/logluv-3c-16b.tiff", nullptr},
        {"libtiff/lzw-single-strip.tiff", nullptr},
        {"libtiff/quad-tile.jpg.tiff", nullptr},
        {"libtiff/test_two_ifds.tif", nullptr},
        {"libtiff/test_ifd_loop_to_self.tif", nullptr},
        {"libtiff/test_ifd_loop_to_first.tif", nullptr},
        {"libtiff/test_ifd_loop_subifd.tif", nullptr},
        {"pillow/hopper_bigtiff.tif", nullptr},
        {"pillow/hopper_lzw.tif", nullptr},
        {"pillow/multipage.tiff", nullptr},
        {"pillow/oom-225817ca0f8c663be7ab4b9e717b02c661e66834.tif", nullptr},
        {"pillow/seek_too_large.tif", nullptr},
        {"pillow/tiff_16bit_RGB.tiff", nullptr},
        {"pillow/tiff_adobe_deflate.tif", nullptr},
        {"pillow/tiff_strip_cmyk_jpeg.tif", nullptr},
        {"pillow/tiff_strip_planar_lzw.tiff", nullptr},
        {"pillow/tiff_strip_raw.tif", nullptr},
        {"pillow/tiff_tiled_planar_16bit_RGB.tiff", nullptr},
        {"pillow/tiff_tiled_planar_lzw.tiff", nullptr},
    };
    for (const auto& c : cases) {
        const TBytes file = Load(kTiffDir + c.file);
        // Without this check a file missing from the test data would decode as empty bytes, be
        // refused, and satisfy the null-reference rows.
        ASSERT_FALSE(file.empty()) << c.file;
        // The 1 x 1 image with its marker pixel and the dpi of 600 are set anew for each file, so
        // a refusal that resized, repainted or changed the dpi shows up.
        neet::CImage32 image(1, 1);
        *image.PixelPtr(0, 0) = 0x01020304u;
        int dpi = 600;
        int kind = -1;
        const ECodecStatus status =
            neet::DecodeTIFFAs32(file.data(), file.size(), image, dpi, kind);
        if (!c.reference) {
            // Any status but kOk will do, because the table mixes several reasons for refusal.
            // Unlike the image and the dpi, kind is not required to keep its preset.
            EXPECT_NE(status, ECodecStatus::kOk) << c.file;
            EXPECT_EQ(image.Width(), 1) << c.file;
            EXPECT_EQ(*image.PixelPtr(0, 0), 0x01020304u) << c.file;
            EXPECT_EQ(dpi, 600) << c.file;
            continue;
        }
        ASSERT_EQ(status, ECodecStatus::kOk) << c.file;
        EXPECT_EQ(kind, neet::kTiffRgb);
        // The preset was 600, so 96 must have been written by the call.
        EXPECT_EQ(dpi, 96);
        ExpectEqualsReference(image, kTiffDir + c.reference);
    }
}

// Each strict prefix of a file loses pixels the directory names, so none may read; nothing
// may be touched either.
TEST(TiffFiles, TruncatedAtEveryLengthIsRefused) {
    const TBytes real = Load(kTiffDir + "pillow/hopper.iccprofile.tif");
    // Pixels last, as in the real one.
    const TBytes made = Picture(5, 3, 1, 8, 1, TBytes(15, 7)).Build();
    // Both files need their pixels at the end, or a short cut would lose only trailing data and
    // still read. The made one has 7 entries, so its directory ends at 98 and its pixels fill
    // bytes 98 to 112; a length of 112 lacks just the last pixel.
    for (const TBytes* file : {&real, &made}) {
        ASSERT_FALSE(file->empty());
        for (size_t n = 0; n < file->size(); ++n) {
            neet::CImage32 image(1, 1);
            int dpi = 600;
            int kind = 0;
            // ASSERT stops at the first length that fails, which is printed, and so avoids a
            // message for each later one.
            ASSERT_NE(neet::DecodeTIFFAs32(file->data(), n, image, dpi, kind), ECodecStatus::kOk)
                << n;
            ASSERT_EQ(image.Width(), 1) << n;
            ASSERT_EQ(dpi, 600) << n;
        }
    }
}

// Single flipped bits anywhere in a small file, and in the directory of a real one: no crash,
// and what reads is no larger than its bytes allow.
TEST(TiffFiles, FlippedBitsNeverReadPastTheBytes) {
    // Nine entries put the end of the directory at 8 + 2 + 108 + 4 = 122. The 15 pixels follow,
    // then one padding byte, then the 8-byte rational at 138, which makes 146 bytes, all of them
    // flipped in turn.
    const TBytes made = Picture(5, 3, 1, 8, 1, TBytes(15, 7))
                            .Blob(282, kRational, 1, Rational(300, 1))
                            .Tag(278, tiff_maker::kShort, 1, 2)
                            .Build();
    const TBytes real = Load(kTiffDir + "pillow/hopper.iccprofile.tif");
    ASSERT_FALSE(real.empty());
    const struct {
        const TBytes* file;
        // For the real file this covers the header, the entry count, room for 16 entries and the
        // next-directory offset, 206 bytes in all. The loop indexes bytes without a check, so this
        // number must not exceed the file's size.
        size_t flipped;  // bytes from the start whose bits are flipped
    } cases[] = {{&made, made.size()}, {&real, 8 + 2 + 12 * 16 + 4}};
    int read = 0;
    for (const auto& c : cases) {
        TBytes bytes = *c.file;
        for (size_t at = 0; at < c.flipped; ++at) {
            for (int bit = 0; bit < 8; ++bit) {
                // The same XOR after the decode restores the bit, so each call sees exactly one
                // flipped bit. Leaving out the second one would let the damage pile up.
                bytes[at] ^= uint8_t(1 << bit);
                neet::CImage32 image;
                int dpi = 0;
                int kind = 0;
                if (neet::DecodeTIFFAs32(bytes.data(), bytes.size(), image, dpi, kind) ==
                    ECodecStatus::kOk) {
                    ++read;
                    // kind serves as bits per pixel here, for example 24 for RGB. The cast comes
                    // before the multiplication because damaged sides could overflow an int: 32760
                    // x 32760 x 24 is about 25.8 billion.
                    const int64_t bits = int64_t(image.Width()) * image.Height() * kind;
                    ASSERT_LE(bits, int64_t(bytes.size()) * 8) << at << " " << bit;
                }
                bytes[at] ^= uint8_t(1 << bit);
            }
        }
    }
    EXPECT_GT(read, 0);  // flips in pixels and in unused fields still read
}

TEST(TiffFiles, CodecSniffsBothByteOrdersAndRefusesBigEndianWithAStatus) {
    neet::CCodecRegistry registry;
    registry.Add(neet::MakeTiffCodec());
    const TBytes little = Load(kTiffDir + "pillow/hopper.iccprofile.tif");
    const TBytes big = Load(kTiffDir + "libtiff/rgb-3c-8b.tiff");
    // The returned pointer is the registry's own entry, so the suffix lookups and the second sniff
    // below can be compared with it by address.
    const neet::TCodec* codec = registry.Sniff(little.data(), little.size());
    ASSERT_NE(codec, nullptr);
    EXPECT_EQ(codec->name, "TIFF");
    EXPECT_EQ(codec->write, nullptr);
    EXPECT_EQ(registry.BySuffix("tiff"), codec);
    EXPECT_EQ(registry.BySuffix("TIF"), codec);
    // Big-endian files are claimed by the codec although it cannot read them, so the caller gets
    // kUnsupported from read and not a file of unknown type.
    ASSERT_EQ(registry.Sniff(big.data(), big.size()), codec);
    // The character + is 43, the BigTIFF magic, where classic TIFF has 42. The 3-byte call after
    // it shows that a signature cut short is not matched either.
    const uint8_t notTiff[] = {'I', 'I', '+', 0};
    EXPECT_EQ(registry.Sniff(notTiff, 4), nullptr);
    EXPECT_EQ(registry.Sniff(little.data(), 3), nullptr);

    neet::TDecodedPicture picture;
    picture.dpi = 5;
    EXPECT_EQ(codec->read(big.data(), big.size(), &picture), ECodecStatus::kUnsupported);
    EXPECT_TRUE(picture.frames.empty());
    // The first 100 bytes keep a valid header but lose the pixels, hence kCorrupt here where the
    // big-endian file gave kUnsupported.
    EXPECT_EQ(codec->read(little.data(), 100, &picture), ECodecStatus::kCorrupt);
    EXPECT_TRUE(picture.frames.empty());

    ASSERT_EQ(codec->read(little.data(), little.size(), &picture), ECodecStatus::kOk);
    ASSERT_EQ(picture.frames.size(), 1u);
    EXPECT_FALSE(picture.animated);
    EXPECT_EQ(picture.dpi, 96);
    ExpectEqualsReference(*picture.frames[0].image, kTiffDir + "pillow/hopper.png");

    // A file without a resolution says nothing of its dpi.
    const TBytes plain = Picture(1, 1, 1, 8, 1, {9}).Build();
    ASSERT_EQ(codec->read(plain.data(), plain.size(), &picture), ECodecStatus::kOk);
    // The same picture held 96 from the read before, so 0 shows that read replaces an old dpi and
    // does not leave it standing.
    EXPECT_EQ(picture.dpi, 0);
    EXPECT_EQ(neet::GetPixel(*picture.frames[0].image, 0, 0), 0xFF090909u);
}

// Gives each test a temporary directory and the installed TIFF texture reader. That reader is
// state shared beyond the test, so the previous one is kept in m_saved and put back in TearDown,
// even after a test has set it to null.
class TiffTextureTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        // This must come before the install, or TearDown would put back the reader installed here
        // and not the earlier one.
        m_saved = neet::GetTiffTextureReader();
        neet::InstallTiffTextureReader();
    }
    void TearDown() override { neet::SetTiffTextureReader(m_saved); }

    // The file is closed when f goes out of scope, so its bytes are written out before the caller
    // uses the path. EXPECT is used because ASSERT cannot appear in a function that returns a
    // value.
    std::wstring Write(const std::wstring& name, const TBytes& bytes) const {
        const std::wstring path = m_dir.path().toStdWString() + L"/" + name;
        QFile f(QString::fromStdWString(path));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
        return path;
    }

    QTemporaryDir m_dir;
    neet::TTiffTextureReader m_saved = nullptr;
};

TEST_F(TiffTextureTest, LoadImageByExtensionReadsTiffWithItsDpiAndDepth) {
    const std::wstring withDpi =
        Write(L"grey.tif",
              Picture(2, 1, 1, 8, 1, {200, 0}).Blob(282, kRational, 1, Rational(300, 1)).Build());
    const std::wstring bilevel = Write(L"ink.tiff", Picture(2, 1, 1, 1, 0, {0x40}).Build());
    const std::wstring big = Write(L"big.tif", Load(kTiffDir + "libtiff/rgb-3c-8b.tiff"));
    const struct {
        std::wstring path;
        const wchar_t* extension;
        bool read;
        int dpi;
        int depth;
        uint32_t first;
    } cases[] = {
        {withDpi, L".tif", true, 300, 8, 0xFFC8C8C8u},
        {bilevel, L".tiff", true, 600, 1, 0xFFFFFFFFu},
        {big, L".tif", false, 600, -1, 0x01020304u},
        {withDpi + L".missing", L".tif", false, 600, -1, 0x01020304u},
    };
    for (const auto& c : cases) {
        neet::CImage32 image(1, 1);
        *image.PixelPtr(0, 0) = 0x01020304u;
        // Starting from 0 shows that the 600 expected for a file without a resolution, and for a
        // refused one, is set by LoadImageByExtension. depth, in contrast, keeps its -1 on
        // refusal.
        int dpi = 0;
        int depth = -1;
        EXPECT_EQ(neet::LoadImageByExtension(image, c.path, c.extension, dpi, depth), c.read);
        EXPECT_EQ(dpi, c.dpi);
        EXPECT_EQ(depth, c.depth);
        EXPECT_EQ(neet::GetPixel(image, 0, 0), c.first);
    }
    // Without the reader installed the branch reads nothing.
    neet::SetTiffTextureReader(nullptr);
    neet::CImage32 image(1, 1);
    int dpi = 0;
    int depth = -1;
    // The first case read this same path, so only the missing reader can explain the failure.
    EXPECT_FALSE(neet::LoadImageByExtension(image, withDpi, L".tif", dpi, depth));
    EXPECT_EQ(image.Width(), 1);
}

TEST_F(TiffTextureTest, BrushTipsReadTiffByTheirExtensionInAnyCase) {
    // With photometric 0 the stored value is ink, so 0 shows as white and 255 as black.
    const TBytes grey = Picture(2, 1, 1, 8, 0, {0, 255}).Build();
    for (const wchar_t* name : {L"tip.tif", L"tip.TIFF"}) {
        neet::CImage32 picture;
        ASSERT_TRUE(neet::ReadBrushPicture(Write(name, grey), picture)) << name;
        ASSERT_EQ(picture.Width(), 2);
        EXPECT_EQ(neet::GetPixel(picture, 0, 0), 0xFFFFFFFFu);
        EXPECT_EQ(neet::GetPixel(picture, 1, 0), 0xFF000000u);
    }
    // Past the tips' side limit, and refused files, leave the picture alone.
    const int side = neet::kMaxBrushPictureSide + 1;
    // The file carries one byte for each pixel, so it is complete and its width is what gets it
    // refused.
    const std::wstring wide =
        Write(L"wide.tif", Picture(uint32_t(side), 1, 1, 8, 0, TBytes(size_t(side))).Build());
    const std::wstring big = Write(L"big.tif", Load(kTiffDir + "libtiff/rgb-3c-8b.tiff"));
    for (const std::wstring& path : {wide, big}) {
        neet::CImage32 picture(1, 1);
        *picture.PixelPtr(0, 0) = 7;
        EXPECT_FALSE(neet::ReadBrushPicture(path, picture));
        EXPECT_EQ(picture.Width(), 1);
        EXPECT_EQ(*picture.PixelPtr(0, 0), 7u);
    }
}

}  // namespace tiff_files_test
