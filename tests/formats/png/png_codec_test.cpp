/*
 * Tests the PNG codec through sniff, read and write, with files on disk and pictures made in
 * memory. Most decoding goes through Read, which hands a file's bytes to a fresh codec; the frames
 * are then compared with sample lists, other files or pixel counts. The encoding test goes from an
 * image to bytes and back, with the registry choosing the codec by content. The tests share no
 * state, but those that read files need the test data under kPngDir.
 */
#include "formats/png/png_codec.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QStringList>
#include <cstdlib>
#include <string>
#include <vector>

#include "formats/png/apng_writer.h"
#include "formats/registry/codec_registry.h"
#include "image/plain/image.h"
#include "tests/formats/png/png_test_util.h"

namespace png_codec_test {

using namespace png_test;
using neet::CImage32;
using neet::ECodecStatus;
using neet::TDecodedPicture;
using neet::TEncodeOptions;

const std::string kPngDir = std::string(BRELVANE_TESTDATA_DIR) + "/png/";

ECodecStatus Read(const TBytes& bytes, TDecodedPicture* out) {
    return neet::MakePngCodec().read(bytes.data(), bytes.size(), out);
}

// Collects runs of digits in file order rather than parsing JSON: "[255, 0]" gives 255 and 0, and
// brackets, commas and signs are skipped. strtol leaves end just past the digits, so the loop
// moves on. An empty file gives an empty list, which the caller's size check rejects.
std::vector<long> ReadJsonNumbers(const std::string& path) {
    const TBytes text = ReadFileBytes(path);
    std::vector<long> numbers;
    const std::string s(text.begin(), text.end());
    const char* p = s.c_str();
    while (*p) {
        if (*p >= '0' && *p <= '9') {
            char* end = nullptr;
            numbers.push_back(std::strtol(p, &end, 10));
            p = end;
        } else {
            ++p;
        }
    }
    return numbers;
}

// Names starting with 'x' are the damaged files; corrupt chooses between them and the rest. A
// missing directory gives an empty list, not an error, so the callers check the count before they
// loop.
std::vector<std::string> SuiteFiles(bool corrupt) {
    std::vector<std::string> names;
    const QStringList entries =
        QDir(QString::fromStdString(kPngDir + "pngsuite/png")).entryList({"*.png"}, QDir::Files);
    for (const QString& e : entries)
        if (e.startsWith('x') == corrupt) names.push_back(e.toStdString());
    return names;
}

// PngSuite's valid files decode to the samples of their JSON (16-bit ones through their 8-bit
// reduction, which its makers rounded two ways: within 1; without one, the high bytes).
TEST(PngCodec, PngSuiteValidFilesOpenToTheirSamples) {
    const std::vector<std::string> names = SuiteFiles(false);
    ASSERT_EQ(names.size(), 161u);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const std::string stem = name.substr(0, name.size() - 4);
        const TBytes bytes = ReadFileBytes(kPngDir + "pngsuite/png/" + name);
        TDecodedPicture picture;
        ASSERT_EQ(Read(bytes, &picture), ECodecStatus::kOk);
        ASSERT_EQ(picture.frames.size(), 1u);
        const std::string to8 = kPngDir + "pngsuite/json/" + stem + "_to8.json";
        const bool reduced = QFile::exists(QString::fromStdString(to8));
        const std::vector<long> expected =
            ReadJsonNumbers(reduced ? to8 : kPngDir + "pngsuite/json/" + stem + ".json");
        const CImage32& image = *picture.frames[0].image;
        // The samples are four per pixel, row after row; the indexing below relies on that, so a
        // mismatch must end the test here.
        ASSERT_EQ(expected.size(), size_t(image.Width()) * image.Height() * 4);
        const long tolerance = reduced ? 1 : 0;
        // 16-bit samples without a reduction compare by their high byte.
        const int shift = !reduced && bytes[24] == 16 ? 8 : 0;
        // Mismatches are counted and reported once per file, so a bad decode does not print a
        // failure for each sample.
        int wrong = 0;
        for (int y = 0; y < image.Height(); ++y) {
            for (int x = 0; x < image.Width(); ++x) {
                const uint32_t p = image.RowPtr(y)[x];
                const long* e = &expected[(size_t(y) * image.Width() + x) * 4];
                // Pixels are packed with alpha in the top byte; this puts them in the red, green,
                // blue, alpha order of the sample lists.
                const long got[4] = {long(p >> 16 & 0xFF), long(p >> 8 & 0xFF), long(p & 0xFF),
                                     long(p >> 24)};
                // Colours under alpha 0 are not part of the picture.
                const int channels = e[3] == 0 && got[3] == 0 ? 0 : 4;
                for (int c = 0; c < channels; ++c)
                    if (std::labs(got[c] - (e[c] >> shift)) > tolerance) ++wrong;
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(PngCodec, PngSuiteDamagedFilesAreRefusedAsCorrupt) {
    const std::vector<std::string> names = SuiteFiles(true);
    ASSERT_EQ(names.size(), 14u);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const TBytes bytes = ReadFileBytes(kPngDir + "pngsuite/png/" + name);
        TDecodedPicture picture;
        // EXPECT lets the remaining files run after a failure, where ASSERT would leave the test.
        EXPECT_EQ(Read(bytes, &picture), ECodecStatus::kCorrupt);
        EXPECT_TRUE(picture.frames.empty());
    }
}

int CountTransparent(const CImage32& image) {
    int n = 0;
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x) n += (image.RowPtr(y)[x] >> 24) == 0;
    return n;
}

TEST(PngCodec, PillowFilesMeetTheirExpectations) {
    struct TCase {
        const char* name;
        ECodecStatus status;
        int transparent;  // -1: not checked
        const char* sameAs;
    } cases[] = {
        {"broken", ECodecStatus::kCorrupt, -1, nullptr},
        {"broken_data_stream", ECodecStatus::kCorrupt, -1, nullptr},
        // Every row is there, only IEND is cut: read, as a recording cut short is.
        {"truncated_end_chunk", ECodecStatus::kOk, -1, "hopper"},
        {"unknown_compression_method", ECodecStatus::kOk, -1, nullptr},
        {"padded_idat", ECodecStatus::kOk, -1, "bw_gradient"},
        {"png_decompression_dos", ECodecStatus::kOk, -1, nullptr},
        {"tRNS_null_1x1", ECodecStatus::kOk, 1, nullptr},
        {"1_trns", ECodecStatus::kOk, 1994, nullptr},
        {"l_trns", ECodecStatus::kOk, 559, nullptr},
        {"i_trns", ECodecStatus::kOk, 559, nullptr},
        {"rgb_trns", ECodecStatus::kOk, 876, nullptr},
        {"p_trns_single", ECodecStatus::kOk, 876, nullptr},
        {"icc_profile_none", ECodecStatus::kOk, -1, "icc_profile"},
        {"hopper", ECodecStatus::kOk, 0, nullptr},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TDecodedPicture picture;
        ASSERT_EQ(Read(ReadFileBytes(kPngDir + "pillow/" + c.name + ".png"), &picture), c.status);
        // A refused file has no frames, so the checks below, which use frames[0], must be skipped.
        if (c.status != ECodecStatus::kOk) {
            EXPECT_TRUE(picture.frames.empty());
            continue;
        }
        ASSERT_EQ(picture.frames.size(), 1u);
        EXPECT_FALSE(picture.animated);
        // 0 is a real expectation, as for hopper with no transparent pixel; only a negative value
        // turns the check off.
        if (c.transparent >= 0)
            EXPECT_EQ(CountTransparent(*picture.frames[0].image), c.transparent);
        // The reference goes through the same codec, so this shows that the two files agree, not
        // that either is right.
        if (c.sameAs) {
            TDecodedPicture other;
            ASSERT_EQ(Read(ReadFileBytes(kPngDir + "pillow/" + c.sameAs + ".png"), &other),
                      ECodecStatus::kOk);
            EXPECT_EQ(Pixels(*picture.frames[0].image), Pixels(*other.frames[0].image));
        }
    }
    TDecodedPicture picture;
    ASSERT_EQ(Read(ReadFileBytes(kPngDir + "pillow/icc_profile.png"), &picture), ECodecStatus::kOk);
    EXPECT_FALSE(picture.iccProfile.empty());
}

TEST(PngCodec, WritesStillsOurWayAndTheRegistryFindsItByItsBytes) {
    const neet::TCodec codec = neet::MakePngCodec();
    EXPECT_EQ(codec.name, "PNG");
    EXPECT_EQ(codec.suffixes, (std::vector<std::string>{"png", "apng"}));
    CImage32 image;
    MakePainting(image, 33, 17, 21);
    struct TCase {
        bool keepAlpha;
        int dpi;
    } cases[] = {{true, 0}, {false, 0}, {true, 144}, {false, 350}};
    for (const TCase& c : cases) {
        TEncodeOptions options;
        options.keepAlpha = c.keepAlpha;
        options.dpi = c.dpi;
        // The leading 7 shows that write appends to the buffer instead of replacing it; it must go
        // before the bytes are compared or sniffed.
        TBytes bytes = {7};
        ASSERT_EQ(codec.write(image, options, &bytes), ECodecStatus::kOk);
        ASSERT_EQ(bytes[0], 7);
        bytes.erase(bytes.begin());
        TBytes ours;
        ASSERT_EQ(neet::EncodePNG(image, options, &ours), ECodecStatus::kOk);
        EXPECT_EQ(bytes, ours);
        neet::CCodecRegistry registry;
        registry.Add(neet::MakePngCodec());
        ASSERT_NE(registry.Sniff(bytes.data(), bytes.size()), nullptr);
        TDecodedPicture picture;
        ASSERT_EQ(
            registry.Sniff(bytes.data(), bytes.size())->read(bytes.data(), bytes.size(), &picture),
            ECodecStatus::kOk);
        ASSERT_EQ(picture.frames.size(), 1u);
        EXPECT_FALSE(picture.animated);
        EXPECT_EQ(picture.dpi, c.dpi);
        std::vector<uint32_t> expected = Pixels(image);
        // Dropping alpha keeps the colour and makes the pixel opaque: 0x40102030 is expected back
        // as 0xFF102030.
        if (!c.keepAlpha)
            for (uint32_t& p : expected) p |= 0xFF000000u;
        EXPECT_EQ(Pixels(*picture.frames[0].image), expected);
    }
    // The start of a JPEG, shorter than the 8-byte PNG signature: sniff must decline it, and read,
    // when called regardless, must answer kCorrupt.
    const uint8_t jpeg[] = {0xFF, 0xD8, 0xFF, 0xE0};
    EXPECT_FALSE(codec.sniff(jpeg, sizeof(jpeg)));
    TDecodedPicture picture;
    EXPECT_EQ(codec.read(jpeg, sizeof(jpeg), &picture), ECodecStatus::kCorrupt);
}

}  // namespace png_codec_test
