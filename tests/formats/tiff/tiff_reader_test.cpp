/*
 * Feeds small TIFF files built in memory to neet::DecodeTIFF and checks the status, kind, dpi and
 * pixels that come back. Many tests are tables of cases, each decoded into a fresh TTargets whose
 * markers reveal any write made by a refused call. Grey and bilevel results hold ink, not light,
 * so a stored 200 where black is zero is expected as 55. Several cases append a second entry for a
 * tag already present and rely on the later one counting. The last two tests go through ReadTIFF,
 * which takes a path, and DecodeTIFFAs32, which turns ink back into visible colours.
 */
#include "formats/tiff/tiff_reader.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "formats/tiff/tiff_codec.h"
#include "image/plain/image.h"
#include "image/plain/pixel_access.h"
#include "tests/formats/tiff/tiff_maker.h"

namespace tiff_reader_test {

using neet::ECodecStatus;
using tiff_maker::CTiffMaker;
using tiff_maker::kLong;
using tiff_maker::kRational;
using tiff_maker::kShort;
using tiff_maker::Picture;
using tiff_maker::Rational;
using tiff_maker::Shorts;
using tiff_maker::TBytes;

// Targets of every kind, each preset to a 1 x 1 marker so that a refusal that touched one shows.
struct TTargets {
    // 0x5A fills the whole first byte of the bilevel row although the image is one pixel wide, so
    // a write to the unused bits shows as well.
    TTargets() {
        *rgb.PixelPtr(0, 0) = 0x12345678u;
        *grey.PixelPtr(0, 0) = 77;
        *bilevel.RowPtr(0) = 0x5A;
    }
    // Covers the three images only. dpi has to be checked separately, and kind may change on a
    // refusal, as SampleLayoutsDecideTheKind expects.
    bool Untouched() const {
        return rgb.Width() == 1 && rgb.Height() == 1 && *rgb.PixelPtr(0, 0) == 0x12345678u &&
               grey.Width() == 1 && grey.Height() == 1 && *grey.PixelPtr(0, 0) == 77 &&
               bilevel.Width() == 1 && bilevel.Height() == 1 && *bilevel.RowPtr(0) == 0x5A;
    }
    // Offers all three targets, so the file alone decides which one is filled.
    // MissingTargetForTheKindRefuses calls the decoder directly because it has to leave one out.
    ECodecStatus Decode(const TBytes& file) {
        return neet::DecodeTIFF(file.data(), file.size(), &rgb, &grey, &bilevel, dpi, kind);
    }

    neet::CImage32 rgb{1, 1};
    neet::CImage8 grey{1, 1};
    neet::CImage1 bilevel{1, 1};
    // A file without a usable resolution must leave this value as it is, so 600 in an expectation
    // means that nothing was written.
    int dpi = 600;
    int kind = -1;
};

// A 2 x 1 grey file with the pixel values 200 and 0.
TBytes Grey(int photometric) {
    // 200 and 0 become 55 and 255 when inverted, so the four values tell inverted and plain
    // results apart.
    return Picture(2, 1, 1, 8, photometric, {200, 0}).Build();
}

TEST(TiffReader, HeaderAcceptsOnlyLittleEndianWithTheDirectoryAtEight) {
    const TBytes good = Grey(1);
    TBytes bigEndian = good;
    // Only the header is turned to big-endian; the directory stays little-endian. That is enough
    // because the byte order mark alone must cause the refusal.
    bigEndian[0] = bigEndian[1] = 'M';
    bigEndian[2] = 0;
    bigEndian[3] = 42;
    TBytes magic43 = good;
    magic43[2] = 43;
    // A valid TIFF may put its directory anywhere; only offset 8 is taken here.
    TBytes movedDirectory = good;
    // Byte 4 is the low byte of the directory offset, so this changes 8 to 10 and leaves the
    // directory where it was.
    movedDirectory[4] = 10;
    TBytes notTiff = good;
    notTiff[0] = 'X';
    // A cut after a good signature is kCorrupt: 6 bytes lose half the directory offset, and 9
    // bytes lose half the entry count. With no bytes there is no signature to recognise, so the
    // empty file is kUnsupported.
    const struct {
        const char* name;
        TBytes file;
        ECodecStatus status;
    } cases[] = {
        {"II at 8", good, ECodecStatus::kOk},
        {"MM", bigEndian, ECodecStatus::kUnsupported},
        {"magic 43", magic43, ECodecStatus::kUnsupported},
        {"directory at 10", movedDirectory, ECodecStatus::kUnsupported},
        {"not TIFF", notTiff, ECodecStatus::kUnsupported},
        {"header cut at 6", TBytes(good.begin(), good.begin() + 6), ECodecStatus::kCorrupt},
        {"no directory", TBytes(good.begin(), good.begin() + 9), ECodecStatus::kCorrupt},
        {"empty", TBytes(), ECodecStatus::kUnsupported},
    };
    for (const auto& c : cases) {
        TTargets t;
        EXPECT_EQ(t.Decode(c.file), c.status) << c.name;
        if (c.status != ECodecStatus::kOk) {
            EXPECT_TRUE(t.Untouched()) << c.name;
            EXPECT_EQ(t.dpi, 600) << c.name;
        }
    }
}

TEST(TiffReader, GreyIsInkInvertedOnlyForBlackIsZero) {
    // Ink is 255 minus the value only for photometric 1, so 200 gives 55 and 0 gives 255. The
    // zeros in the refused rows are never compared.
    const struct {
        int photometric;
        ECodecStatus status;
        uint8_t first;
        uint8_t second;
    } cases[] = {
        {1, ECodecStatus::kOk, 55, 255},  // black is zero: 200 is light grey, little ink
        {0, ECodecStatus::kOk, 200, 0},   // white is zero: the value is the ink
        {-1, ECodecStatus::kOk, 200, 0},  // absent counts as 0
        {2, ECodecStatus::kOk, 200, 0},
        {3, ECodecStatus::kUnsupported, 0, 0},  // palette indices are not grey
        {5, ECodecStatus::kUnsupported, 0, 0},
    };
    for (const auto& c : cases) {
        TTargets t;
        ASSERT_EQ(t.Decode(Grey(c.photometric)), c.status) << c.photometric;
        if (c.status != ECodecStatus::kOk) {
            EXPECT_TRUE(t.Untouched());
            continue;
        }
        EXPECT_EQ(t.kind, neet::kTiffGrey);
        // Checked with ASSERT because the pixel at x = 1 would lie outside the 1 x 1 preset.
        ASSERT_EQ(t.grey.Width(), 2);
        EXPECT_EQ(*t.grey.PixelPtr(0, 0), c.first) << c.photometric;
        EXPECT_EQ(*t.grey.PixelPtr(1, 0), c.second) << c.photometric;
        EXPECT_EQ(t.rgb.Width(), 1);  // only the target of the kind is written
    }
}

TEST(TiffReader, BilevelBytesAreBitReversedAndInvertedForBlackIsZero) {
    // 10 pixels a row: 2 bytes. 0x80 sets the leftmost pixel; 0xC1 pixels 0, 1 and 7; the
    // second byte's bits past the width (its low 6 bits) are junk to be dropped.
    const TBytes rows = {0x80, 0xFF, 0xC1, 0x40};
    // The targets keep the leftmost pixel in the lowest bit: 0xC1 becomes 0x83, and the top two
    // bits of 0x40 become 0x02. Inversion must not set bits past the width: 0x03 inverted is 0xFC,
    // and masking to the two pixels in use leaves the 0x00 expected in the second table row.
    const struct {
        int photometric;
        uint8_t row0[2];
        uint8_t row1[2];
    } cases[] = {
        {0, {0x01, 0x03}, {0x83, 0x02}},
        {1, {0xFE, 0x00}, {0x7C, 0x01}},
    };
    for (const auto& c : cases) {
        TTargets t;
        ASSERT_EQ(t.Decode(Picture(10, 2, 1, 1, c.photometric, rows).Build()), ECodecStatus::kOk);
        EXPECT_EQ(t.kind, neet::kTiffBilevel);
        ASSERT_EQ(t.bilevel.Width(), 10);
        ASSERT_EQ(t.bilevel.Height(), 2);
        EXPECT_EQ(t.bilevel.RowPtr(0)[0], c.row0[0]) << c.photometric;
        EXPECT_EQ(t.bilevel.RowPtr(0)[1], c.row0[1]) << c.photometric;
        EXPECT_EQ(t.bilevel.RowPtr(1)[0], c.row1[0]) << c.photometric;
        EXPECT_EQ(t.bilevel.RowPtr(1)[1], c.row1[1]) << c.photometric;
    }
}

TEST(TiffReader, RgbIsKind24WithOpaquePixels) {
    TTargets t;
    // The bytes differ within each pixel, so swapped channels would show: 0x11, 0x22, 0x33 in file
    // order must give 0xFF112233.
    const TBytes pixels = {0x11, 0x22, 0x33, 0xFF, 0x00, 0x80};
    ASSERT_EQ(t.Decode(Picture(2, 1, 3, 8, 2, pixels).Build()), ECodecStatus::kOk);
    EXPECT_EQ(t.kind, neet::kTiffRgb);
    ASSERT_EQ(t.rgb.Width(), 2);
    EXPECT_EQ(neet::GetPixel(t.rgb, 0, 0), 0xFF112233u);
    EXPECT_EQ(neet::GetPixel(t.rgb, 1, 0), 0xFFFF0080u);
    EXPECT_EQ(t.grey.Width(), 1);
}

TEST(TiffReader, SampleLayoutsDecideTheKind) {
    // The 8, 8, 16 case is caught only if the widths after the first are looked at too. A single
    // width given for three samples stands for all of them and still reads as RGB.
    const struct {
        const char* name;
        CTiffMaker maker;
        int kind;
    } cases[] = {
        {"one sample of 4 bits", Picture(2, 1, 1, 4, 1, {0, 0}), neet::kTiffUnreadable},
        {"one sample of 16 bits", Picture(1, 1, 1, 16, 1, {0, 0}), neet::kTiffUnreadable},
        {"three of 16 bits", Picture(1, 1, 3, 16, 2, TBytes(6)), neet::kTiffUnreadable},
        {"three of 8, 8, 16",
         CTiffMaker()
             .Tag(256, kShort, 1, 1)
             .Tag(257, kShort, 1, 1)
             .Blob(258, kShort, 3, Shorts({8, 8, 16}))
             .Tag(262, kShort, 1, 2)
             .Strips({TBytes(4)})
             .Tag(277, kShort, 1, 3),
         neet::kTiffUnreadable},
        {"grey and alpha", Picture(1, 1, 2, 8, 1, {0, 0}), neet::kTiffUnreadable},
        {"three samples listed once",
         CTiffMaker()
             .Tag(256, kShort, 1, 1)
             .Tag(257, kShort, 1, 1)
             .Tag(258, kShort, 1, 8)
             .Tag(262, kShort, 1, 2)
             .Strips({TBytes{1, 2, 3}})
             .Tag(277, kShort, 1, 3),
         neet::kTiffRgb},
        // The TIFF defaults: one sample of one bit.
        {"no samples or bits tags",
         CTiffMaker().Tag(256, kShort, 1, 8).Tag(257, kShort, 1, 1).Strips({TBytes{0x80}}),
         neet::kTiffBilevel},
    };
    for (const auto& c : cases) {
        TTargets t;
        const ECodecStatus status = t.Decode(c.maker.Build());
        EXPECT_EQ(t.kind, c.kind) << c.name;
        // Status and kind have to agree: a file is read exactly when its kind is not
        // kTiffUnreadable.
        EXPECT_EQ(status == ECodecStatus::kOk, c.kind != neet::kTiffUnreadable) << c.name;
        if (status != ECodecStatus::kOk) EXPECT_TRUE(t.Untouched()) << c.name;
    }
}

TEST(TiffReader, UnreadVariantsAreRefused) {
    const TBytes pixels = {1, 2, 3, 4, 5, 6};
    // Picture already writes compression 1, so the LZW and PackBits rows hold two entries for tag
    // 259, and the appended one must count. The tiles row keeps its valid strips, so the presence
    // of tag 324 is enough to refuse it.
    const struct {
        const char* name;
        CTiffMaker maker;
    } cases[] = {
        {"LZW", Picture(2, 1, 3, 8, 2, pixels).Tag(259, kShort, 1, 5)},
        {"PackBits", Picture(2, 1, 3, 8, 2, pixels).Tag(259, kShort, 1, 32773)},
        {"planes apart", Picture(2, 1, 3, 8, 2, pixels).Tag(284, kShort, 1, 2)},
        {"tiles", Picture(2, 1, 3, 8, 2, pixels).Tag(324, kLong, 1, 8)},
        {"lowest bit first", Picture(8, 1, 1, 1, 0, {0x80}).Tag(266, kShort, 1, 2)},
        {"no strips",
         CTiffMaker().Tag(256, kShort, 1, 1).Tag(257, kShort, 1, 1).Tag(258, kShort, 1, 8)},
    };
    for (const auto& c : cases) {
        TTargets t;
        EXPECT_EQ(t.Decode(c.maker.Build()), ECodecStatus::kUnsupported) << c.name;
        EXPECT_TRUE(t.Untouched()) << c.name;
    }
}

TEST(TiffReader, MissingTargetForTheKindRefuses) {
    const TBytes files[] = {Picture(8, 1, 1, 1, 0, {0x80}).Build(), Grey(1),
                            Picture(1, 1, 3, 8, 2, {1, 2, 3}).Build()};
    // The index pairs each file with the target withheld below: 0 is bilevel, 1 is grey and 2 is
    // RGB. Reordering files means changing the null arguments as well.
    for (int i = 0; i < 3; ++i) {
        TTargets t;
        int dpi = 0;
        int kind = 0;
        const TBytes& f = files[i];
        // Every target but the one the file needs.
        const ECodecStatus status =
            neet::DecodeTIFF(f.data(), f.size(), i == 2 ? nullptr : &t.rgb,
                             i == 1 ? nullptr : &t.grey, i == 0 ? nullptr : &t.bilevel, dpi, kind);
        EXPECT_EQ(status, ECodecStatus::kUnsupported) << i;
        EXPECT_TRUE(t.Untouched()) << i;
    }
}

TEST(TiffReader, ResolutionSetsDpiFromTheLaterEntry) {
    // 11811/100 per centimetre times 2.54 is 299.9994, and 300 is expected, so cutting off the
    // fraction of that product would give 299. Unit 1 makes the number meaningless as a dpi, so
    // the preset 600 stays.
    const struct {
        const char* name;
        TBytes first;   // the entry that comes first in the directory
        TBytes second;  // tag 283, or none
        int unit;       // -1: no ResolutionUnit tag
        int dpi;
    } cases[] = {
        {"300/1", Rational(300, 1), {}, -1, 300},
        {"integer division", Rational(1000, 3), {}, -1, 333},
        {"denominator 0", Rational(300, 0), {}, -1, 600},
        {"zero", Rational(0, 1), {}, -1, 600},
        {"later wins", Rational(300, 1), Rational(200, 1), -1, 200},
        {"later without a value", Rational(300, 1), Rational(5, 0), -1, 300},
        {"inches", Rational(72, 1), {}, 2, 72},
        {"centimetres", Rational(11811, 100), {}, 3, 300},
        {"no unit", Rational(72, 1), {}, 1, 600},
    };
    for (const auto& c : cases) {
        CTiffMaker m = Picture(1, 1, 1, 8, 1, {0});
        m.Blob(282, kRational, 1, c.first);
        if (!c.second.empty()) m.Blob(283, kRational, 1, c.second);
        // The unit comes after both resolutions in the directory, so it has to affect values that
        // were met before it.
        if (c.unit >= 0) m.Tag(296, kShort, 1, uint32_t(c.unit));
        TTargets t;
        ASSERT_EQ(t.Decode(m.Build()), ECodecStatus::kOk) << c.name;
        EXPECT_EQ(t.dpi, c.dpi) << c.name;
    }
    // The y entry first and x later: x wins.
    CTiffMaker m = Picture(1, 1, 1, 8, 1, {0});
    // Together with the "later wins" row this shows that position in the directory decides, not
    // the tag number.
    m.Blob(283, kRational, 1, Rational(150, 1)).Blob(282, kRational, 1, Rational(75, 1));
    TTargets t;
    ASSERT_EQ(t.Decode(m.Build()), ECodecStatus::kOk);
    EXPECT_EQ(t.dpi, 75);
    // A rational past the end of the file gives nothing.
    TBytes cut = Picture(1, 1, 1, 8, 1, {0}).Tag(282, kRational, 1, 4000).Build();
    TTargets u;
    // The file is only 111 bytes long, so offset 4000 leads nowhere. Resolution is optional, so
    // the pixels still read, whereas a bad strip offset makes the file corrupt.
    ASSERT_EQ(u.Decode(cut), ECodecStatus::kOk);
    EXPECT_EQ(u.dpi, 600);
}

TEST(TiffReader, StripsAreReadOneByOneWhereverTheyLie) {
    // 3 x 5 grey in strips of 2 rows: 2, 2 and 1 rows, stored last strip first.
    const std::vector<TBytes> strips = {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}, {13, 14, 15}};
    // The strips land at 98, 102 and 108 for strips 2, 0 and 1, with a padding byte after the
    // first, and the file ends at 114. Reading 15 bytes straight on from strip 0 would run past
    // the end, so each offset has to be followed.
    CTiffMaker m;
    m.Tag(256, kShort, 1, 3).Tag(257, kShort, 1, 5).Tag(258, kShort, 1, 8).Tag(262, kShort, 1, 0);
    m.Tag(278, kShort, 1, 2).Strips(strips, {2, 0, 1});
    TTargets t;
    ASSERT_EQ(t.Decode(m.Build()), ECodecStatus::kOk);
    ASSERT_EQ(t.grey.Height(), 5);
    // The expected value counts up in picture order: x = 2, y = 4 gives 1 + 2 + 12 = 15, the last
    // byte of the strip stored first.
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(*t.grey.PixelPtr(x, y), 1 + x + 3 * y);
}

TEST(TiffReader, StripsThatCannotHoldTheRowsAreCorrupt) {
    // Returns the maker by value, so each row extends its own copy. Photometric and sample count
    // are left out, which the reader takes as 0 and 1.
    const auto grey3x4 = [](uint32_t rowsPerStrip) {
        CTiffMaker m;
        m.Tag(256, kShort, 1, 3).Tag(257, kShort, 1, 4).Tag(258, kShort, 1, 8);
        m.Tag(278, kShort, 1, rowsPerStrip);
        return m;
    };
    const TBytes six(6, 9);
    // Two rows of three pixels need 6 bytes a strip, and four rows need two strips. Two SHORT
    // counts share one 4-byte field, the first in the low half, so 6 | 5 << 16 means 6 and 5. In
    // "strip past the end" the 5-byte strip is the last thing in the file, so its sixth byte is
    // missing.
    const struct {
        const char* name;
        CTiffMaker maker;
        ECodecStatus status;
    } cases[] = {
        {"exact", grey3x4(2).Strips({six, six}), ECodecStatus::kOk},
        {"a strip too few", grey3x4(2).Strips({six}), ECodecStatus::kCorrupt},
        {"rows per strip 0", grey3x4(0).Strips({six, six}), ECodecStatus::kCorrupt},
        {"counts give enough", grey3x4(2).Strips({six, six}).Tag(279, kShort, 2, 6 | 6 << 16),
         ECodecStatus::kOk},
        {"counts short by one", grey3x4(2).Strips({six, six}).Tag(279, kShort, 2, 6 | 5 << 16),
         ECodecStatus::kCorrupt},
        {"strip past the end", grey3x4(2).Strips({six, TBytes(5, 9)}), ECodecStatus::kCorrupt},
        {"offsets array past the end", grey3x4(2).Tag(273, kLong, 2, 100000),
         ECodecStatus::kCorrupt},
        {"offsets of another type", grey3x4(4).Tag(273, kRational, 1, 8), ECodecStatus::kCorrupt},
    };
    for (const auto& c : cases) {
        TTargets t;
        EXPECT_EQ(t.Decode(c.maker.Build()), c.status) << c.name;
        if (c.status != ECodecStatus::kOk) EXPECT_TRUE(t.Untouched()) << c.name;
    }
}

TEST(TiffReader, SidesAreCheckedBeforeAnythingIsAllocated) {
    // The number of pixel bytes is independent of the sides, so a row can claim far more than its
    // file holds.
    const auto greyRow = [](uint32_t width, uint32_t height, size_t bytes) {
        return Picture(width, height, 1, 8, 1, TBytes(bytes, 0)).Build();
    };
    // 32760 is the largest side accepted. The 30000 x 30000 bilevel picture keeps within it and is
    // still expected to be kTooLarge, while 100 x 100 with 9999 bytes, one too few, is kCorrupt.
    const struct {
        const char* name;
        TBytes file;
        ECodecStatus status;
    } cases[] = {
        {"32760 wide", greyRow(32760, 1, 32760), ECodecStatus::kOk},
        {"32761 wide", greyRow(32761, 1, 32761), ECodecStatus::kTooLarge},
        {"32761 high", Picture(1, 32761, 1, 1, 0, TBytes(32761)).Build(), ECodecStatus::kTooLarge},
        {"100000 x 100000 grey", greyRow(100000, 100000, 4), ECodecStatus::kTooLarge},
        // 30000 x 30000 one-bit is 112 MB of pixels from a file of 100 bytes.
        {"30000 x 30000 bilevel", Picture(30000, 30000, 1, 1, 0, {0}).Build(),
         ECodecStatus::kTooLarge},
        {"rows beyond the bytes", greyRow(100, 100, 9999), ECodecStatus::kCorrupt},
        {"width 0", greyRow(0, 1, 1), ECodecStatus::kCorrupt},
        {"height 0", greyRow(1, 0, 1), ECodecStatus::kCorrupt},
    };
    for (const auto& c : cases) {
        TTargets t;
        EXPECT_EQ(t.Decode(c.file), c.status) << c.name;
        if (c.status != ECodecStatus::kOk) EXPECT_TRUE(t.Untouched()) << c.name;
    }
}

TEST(TiffReader, DirectoryWalkReadsExactlyTheCountedEntries) {
    // A photometric entry after the counted ones is not read: 200 stays 200.
    TBytes file = Picture(1, 1, 1, 8, -1, {200}).Tag(262, kShort, 1, 1).DeclaredCount(6).Build();
    // The photometric entry is the seventh and the count says 6. Had it been read, the pixel would
    // be 55.
    TTargets t;
    ASSERT_EQ(t.Decode(file), ECodecStatus::kOk);
    EXPECT_EQ(*t.grey.PixelPtr(0, 0), 200);

    // A count far past the end stops at the end of the bytes; the entries there still count.
    TBytes many = Picture(1, 1, 1, 8, 1, {200}).DeclaredCount(65535).Build();
    // 65535 entries would take 786420 bytes, and the file has 99. The result of 55 shows that the
    // real photometric entry was applied before the walk stopped.
    TTargets u;
    ASSERT_EQ(u.Decode(many), ECodecStatus::kOk);
    EXPECT_EQ(*u.grey.PixelPtr(0, 0), 55);

    // No entries at all, and a directory cut after two of its entries.
    TBytes none = Picture(1, 1, 1, 8, 1, {200}).DeclaredCount(0).Build();
    TTargets v;
    // With no entries there is no width or height, which gives the same status as a side of 0.
    EXPECT_EQ(v.Decode(none), ECodecStatus::kCorrupt);
    // The 34 bytes are the header, the entry count and two 12-byte entries, so only width and
    // height survive. Only a refusal is asked for, not a particular status.
    TBytes cut = TBytes(file.begin(), file.begin() + 10 + 24);
    TTargets w;
    EXPECT_NE(w.Decode(cut), ECodecStatus::kOk);
    EXPECT_TRUE(w.Untouched());
}

// A count larger than the directory would read the next-directory offset and the pixels after
// it as entries. Pixel bytes that spell a width of 2 or a photometric of 1 must not replace the
// real entries: the walk ends where the pixels the directory points to begin.
TBytes StrayEntryInPixels(uint16_t tag, uint32_t value) {
    // The second entry past the real ones is pixel bytes 8 to 19 (the first holds the zero
    // next-directory offset and pixel bytes 0 to 7).
    TBytes pixels(20);
    // Consecutive values identify each pixel by its index. Bytes 8 to 19 are then overwritten by
    // the entry, so tests may rely on the first eight only, 100 to 107.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(100 + i);
    const TBytes entry = {uint8_t(tag),   uint8_t(tag >> 8),   kShort, 0, 1, 0, 0, 0,
                          uint8_t(value), uint8_t(value >> 8), 0,      0};
    std::copy(entry.begin(), entry.end(), pixels.begin() + 8);
    // Seven real entries end at 94, and each further one takes 12 bytes: the eighth covers 94 to
    // 105 and the ninth 106 to 117. Pixels start at 98, so the ninth falls exactly on pixel bytes
    // 8 to 19.
    return Picture(5, 4, 1, 8, 0, pixels).DeclaredCount(7 + 2).Build();
}

TEST(TiffReader, AnInflatedCountDoesNotLetPixelBytesReplaceRealEntries) {
    {
        SCOPED_TRACE("width");
        TTargets t;
        // A width of 2 would need only 8 of the 20 bytes and still decode, so kOk proves little
        // here; the width and pixel checks below carry the test.
        ASSERT_EQ(t.Decode(StrayEntryInPixels(256, 2)), ECodecStatus::kOk);
        ASSERT_EQ(t.grey.Width(), 5);
        ASSERT_EQ(t.grey.Height(), 4);
        EXPECT_EQ(*t.grey.PixelPtr(0, 0), 100);
        // Index 2 + 5 x 1 = 7 is the last pixel before the planted entry, and it depends on a row
        // being 5 wide.
        EXPECT_EQ(*t.grey.PixelPtr(2, 1), 107);
    }
    {
        SCOPED_TRACE("photometric");
        TTargets t;
        ASSERT_EQ(t.Decode(StrayEntryInPixels(262, 1)), ECodecStatus::kOk);
        // White is zero, as the real entry says: 100 stays 100, not 155.
        EXPECT_EQ(*t.grey.PixelPtr(0, 0), 100);
        EXPECT_EQ(*t.grey.PixelPtr(1, 0), 101);
    }
}

TEST(TiffReader, ReadTiffFromAFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The name has characters outside ASCII, so a path narrowed to a single-byte encoding on the
    // way would not find the file.
    const std::wstring path = dir.path().toStdWString() + L"/グレー.tif";
    const TBytes file =
        Picture(2, 1, 1, 8, 1, {200, 0}).Blob(282, kRational, 1, Rational(96, 1)).Build();
    QFile f(QString::fromStdWString(path));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(reinterpret_cast<const char*>(file.data()), qint64(file.size()));
    // QFile buffers what it writes, and f stays in scope, so without closing it the reader could
    // find the file empty or short.
    f.close();

    neet::CImage8 grey;
    int dpi = 600;
    int kind = -1;
    ASSERT_TRUE(neet::ReadTIFF(nullptr, &grey, nullptr, dpi, kind, path));
    EXPECT_EQ(kind, neet::kTiffGrey);
    EXPECT_EQ(dpi, 96);
    EXPECT_EQ(*grey.PixelPtr(0, 0), 55);

    // With no target for grey the call fails, yet kind still says what the file is. For a missing
    // file below, the old kind must be replaced by kTiffUnreadable.
    EXPECT_FALSE(neet::ReadTIFF(nullptr, nullptr, nullptr, dpi, kind, path));
    EXPECT_EQ(kind, neet::kTiffGrey);
    EXPECT_FALSE(neet::ReadTIFF(nullptr, &grey, nullptr, dpi, kind, path + L".missing"));
    EXPECT_EQ(kind, neet::kTiffUnreadable);
}

TEST(TiffReader, As32ShowsInkAsBlackOnWhite) {
    // Ink is inverted on the way to 32 bits: grey 200 is stored as ink 55 and shown as 200 again,
    // 0xC8. A set bilevel pixel is full ink and becomes black, while RGB passes through unchanged.
    const struct {
        const char* name;
        TBytes file;
        int kind;
        uint32_t first;
        uint32_t second;
    } cases[] = {
        {"grey", Grey(1), neet::kTiffGrey, 0xFFC8C8C8u, 0xFF000000u},
        {"bilevel", Picture(2, 1, 1, 1, 0, {0x80}).Build(), neet::kTiffBilevel, 0xFF000000u,
         0xFFFFFFFFu},
        {"rgb", Picture(2, 1, 3, 8, 2, {1, 2, 3, 4, 5, 6}).Build(), neet::kTiffRgb, 0xFF010203u,
         0xFF040506u},
    };
    for (const auto& c : cases) {
        neet::CImage32 image;
        int dpi = 0;
        int kind = 0;
        ASSERT_EQ(neet::DecodeTIFFAs32(c.file.data(), c.file.size(), image, dpi, kind),
                  ECodecStatus::kOk)
            << c.name;
        EXPECT_EQ(kind, c.kind) << c.name;
        ASSERT_EQ(image.Width(), 2) << c.name;
        EXPECT_EQ(neet::GetPixel(image, 0, 0), c.first) << c.name;
        EXPECT_EQ(neet::GetPixel(image, 1, 0), c.second) << c.name;
    }
}

}  // namespace tiff_reader_test
