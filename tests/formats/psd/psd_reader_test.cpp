// The PSD reader on files built byte by byte: channels mapped by colour mode and id, offsets,
// masks, merged-only files of every mode, ZIP rows, resources, profiles, and bad input of every
// kind refused with the document left as it was.
#include "formats/psd/psd_reader.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "engine/color/icc_profiles.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_mask.h"
#include "formats/psd/psd_codec.h"
#include "formats/psd/psd_layout.h"
#include "image/pixel/blend.h"
#include "image/plain/image.h"
#include "image/qt/image_load.h"
#include "tests/formats/psd/psd_test_util.h"

namespace psd_reader_test {

using neet::CImage32;
using neet::CMangaEngine;
using neet::CMangaLayer;
using neet::CPSDReader;
using psd_test_util::CPsdMaker;
using psd_test_util::LayerPixel;
using psd_test_util::MakePsd;
using psd_test_util::ResourceBlock;
using psd_test_util::TBytes;
using psd_test_util::TMakeFile;
using psd_test_util::TMakeLayer;

// The bytes go to the reader straight from memory, so a test needs no file on disk. The reader
// stays with the caller, who can ask it for the error code, the log or the profile use afterwards.
bool Open(const TBytes& bytes, CMangaEngine* doc, CPSDReader* reader) {
    return reader->OpenPSDFromMemory(bytes.data(), bytes.size(), doc, nullptr);
}

// A document that a refused file must leave exactly so: 7 x 9, one layer named "Marker".
void MakeMarker(CMangaEngine* doc) {
    // A failed ASSERT here ends only this helper and marks the test as failed; the calling test
    // still runs on.
    ASSERT_TRUE(doc->Initialize(7, 9, neet::kLayer32bpp));
    doc->GetLayer(0)->SetName(L"Marker");
}

// Compares the size, the layer count and the name set by MakeMarker. A reader that resized the
// document, added a layer or renamed one before refusing the file would be caught here.
bool IsMarker(const CMangaEngine& doc) {
    return doc.GetWidth() == 7 && doc.GetHeight() == 9 && doc.GetLayers()->GetCount() == 1 &&
           doc.GetLayer(0)->GetName() == L"Marker";
}

// The rectangle comes in the order of a PSD layer record: top, left, bottom, right, with bottom
// and right exclusive, so (0, 0, 1, 1) is one pixel. planes[i] holds the samples of channel
// ids[i], row by row; the plane of a mask (id -2) has the size of the mask's rectangle, not the
// layer's.
TMakeLayer Layer(int top, int left, int bottom, int right, std::vector<int> ids,
                 std::vector<TBytes> planes) {
    TMakeLayer l;
    l.top = top, l.left = left, l.bottom = bottom, l.right = right;
    l.ids = std::move(ids);
    l.planes = std::move(planes);
    return l;
}

// Each case is a file of one pixel, so the expected colour can be read off its planes. Ids from 0
// up are colour channels, -1 is transparency and -2 the layer mask; the order in the file must not
// matter, and a mask must not be taken for alpha.
TEST(PsdReader, ChannelsAreMappedByModeAndId) {
    struct TCase {
        const char* what;
        int mode;
        int channels;
        std::vector<int> ids;
        std::vector<TBytes> planes;
        uint32_t expect;
        bool mask;
    };
    // The expected value is 0xAARRGGBB. CMYK samples are stored inverted, 255 meaning no ink,
    // which is why four planes of 0xFF give white and a black plane of 0x00 gives black.
    const TCase cases[] = {
        {"RGBA in file order -1 0 1 2",
         3,
         3,
         {-1, 0, 1, 2},
         {{0x80}, {0x11}, {0x22}, {0x33}},
         0x80112233u,
         false},
        {"RGB without -1 is opaque", 3, 3, {0, 1, 2}, {{0x11}, {0x22}, {0x33}}, 0xFF112233u, false},
        {"RGB with a mask but no -1 stays visible",
         3,
         3,
         {2, 1, 0, -2},
         {{0x33}, {0x22}, {0x11}, {0xFF}},
         0xFF112233u,
         true},
        {"grey with -1 and a mask stays grey",
         1,
         1,
         {-1, 0, -2},
         {{0x40}, {0x90}, {0xFF}},
         0x40909090u,
         true},
        {"RGB extra and spot channels ignored",
         3,
         3,
         {0, 1, 2, -1, 3, 4},
         {{0x11}, {0x22}, {0x33}, {0xC0}, {0x99}, {0x98}},
         0xC0112233u,
         false},
        {"CMYK without a profile: no ink is white",
         4,
         4,
         {0, 1, 2, 3},
         {{0xFF}, {0xFF}, {0xFF}, {0xFF}},
         0xFFFFFFFFu,
         false},
        {"CMYK without a profile: black ink only is black",
         4,
         4,
         {0, 1, 2, 3, -1},
         {{0xFF}, {0xFF}, {0xFF}, {0x00}, {0xFF}},
         0xFF000000u,
         false},
    };
    for (const TCase& c : cases) {
        TMakeFile f;
        f.width = 1, f.height = 1, f.mode = c.mode, f.channels = c.channels;
        TMakeLayer l = Layer(0, 0, 1, 1, c.ids, c.planes);
        if (c.mask) {
            l.hasMask = true;
            // Bottom and right become 1, so the mask covers the one pixel and its plane is a
            // single byte.
            l.maskRect[2] = 1, l.maskRect[3] = 1;
        }
        f.layers = {l};
        CMangaEngine doc;
        CPSDReader reader;
        ASSERT_TRUE(Open(MakePsd(f), &doc, &reader)) << c.what;
        ASSERT_EQ(doc.GetLayers()->GetCount(), 1) << c.what;
        EXPECT_EQ(LayerPixel(*doc.GetLayer(0), 0, 0), c.expect) << c.what;
        EXPECT_EQ(doc.GetLayer(0)->HasMask(), c.mask) << c.what;
    }
}

// The first layer checks placement outside the canvas; the other two share one mask plane and
// differ only in the default colour and the flags.
TEST(PsdReader, NegativeRectanglesBecomeOffsetsAndMasksFollowTheirDefault) {
    TMakeFile f;
    f.width = 8, f.height = 6;
    TBytes red(12 * 20);
    // 240 samples counting 0 to 239 never wrap in a byte, so each pixel has its own red value and
    // a shifted row or column shows up at once.
    for (size_t i = 0; i < red.size(); ++i) red[i] = uint8_t(i);
    // Rectangle (-10, -20)-(2, 0): 20 wide, 12 high; only its last two rows reach the canvas.
    TMakeLayer off = Layer(-10, -20, 2, 0, {0, 1, 2}, {red, TBytes(240, 5), TBytes(240, 6)});
    TMakeLayer hidden = Layer(0, 0, 6, 8, {0, 1, 2, -2},
                              {TBytes(48, 1), TBytes(48, 2), TBytes(48, 3), {255, 0, 128, 7}});
    hidden.hasMask = true;
    // Top 2, left 3, bottom 4, right 5: the four mask bytes stand at (3,2), (4,2), (3,3) and
    // (4,3), in canvas coordinates.
    hidden.maskRect[0] = 2, hidden.maskRect[1] = 3, hidden.maskRect[2] = 4, hidden.maskRect[3] = 5;
    hidden.maskColor = 0;
    hidden.maskFlags = 1 | 2;  // not linked, disabled
    TMakeLayer shown = hidden;
    shown.maskColor = 255;
    shown.maskFlags = 0;
    f.layers = {off, hidden, shown};
    CMangaEngine doc;
    CPSDReader reader;
    ASSERT_TRUE(Open(MakePsd(f), &doc, &reader));
    const CMangaLayer& layer = *doc.GetLayer(0);
    // The layer's storage may begin further left or higher than the file's rectangle, so the
    // offsets have only an upper bound. The two pixel checks below pin the exact place.
    EXPECT_LE(layer.GetOffsetX(), -20);
    EXPECT_LE(layer.GetOffsetY(), -10);
    EXPECT_EQ(LayerPixel(layer, -20, -10), 0xFF000506u);
    // (-1, 1) is the last pixel of the rectangle, column 19 of row 11: sample 11 * 20 + 19 = 239 =
    // 0xEF, so the colour is 0xFFEF0506.
    EXPECT_EQ(LayerPixel(layer, -1, 1), 0xFF000000u | uint32_t(11 * 20 + 19) << 16 | 0x0506u);

    const CMangaLayer& a = *doc.GetLayer(1);
    ASSERT_TRUE(a.HasMask());
    // The engine's mask runs against the file's: 16 bits deep, 0 shows and 0xFFFF hides. A file
    // value v becomes (255 - v) * 257, and the factor 257 takes 255 to exactly 65535.
    const auto& mask = a.GetMask()->image;
    EXPECT_EQ(mask.GetPixel(0, 0), 0xFFFF);  // default colour 0: hidden outside
    EXPECT_EQ(mask.GetPixel(3, 2), 0);       // 255 in the file shows
    EXPECT_EQ(mask.GetPixel(4, 2), 0xFFFF);  // 0 hides
    // A half tone proves the scaling as well as the inversion: 255 - 128 = 127, and 127 * 257 =
    // 32639.
    EXPECT_EQ(mask.GetPixel(3, 3), (255 - 128) * 257);
    EXPECT_FALSE(a.GetMask()->IsEnabled());
    EXPECT_EQ(a.GetMaskLink(), 0);
    const CMangaLayer& b = *doc.GetLayer(2);
    ASSERT_TRUE(b.HasMask());
    EXPECT_EQ(b.GetMask()->image.GetPixel(0, 0), 0);  // default colour 255: shown outside
    EXPECT_TRUE(b.GetMask()->IsEnabled());
    EXPECT_EQ(b.GetMaskLink(), 1);
}

// The values 0 to 3 are the format's raw, RLE, ZIP and ZIP with prediction. The same picture goes
// through each one and must come out alike, pixel by pixel.
TEST(PsdReader, EveryCompressionDecodes) {
    TBytes plane(7 * 5);
    // 251 is prime, so the 35 samples all differ. Swapped rows, a wrong stride or a prediction
    // carried over from one row to the next cannot pass unseen.
    for (size_t i = 0; i < plane.size(); ++i) plane[i] = uint8_t(i * 37 % 251);
    for (int compression = 0; compression <= 3; ++compression) {
        TMakeFile f;
        f.width = 7, f.height = 5;
        // The same plane serves red, green and blue, so pixel i must be the opaque grey plane[i] *
        // 0x010101.
        TMakeLayer l = Layer(0, 0, 5, 7, {0, 1, 2, -1}, {plane, plane, plane, TBytes(35, 255)});
        l.compression = compression;
        f.layers = {l};
        CMangaEngine doc;
        CPSDReader reader;
        ASSERT_TRUE(Open(MakePsd(f), &doc, &reader)) << compression;
        for (int i = 0; i < 35; ++i)
            ASSERT_EQ(LayerPixel(*doc.GetLayer(0), i % 7, i / 7),
                      0xFF000000u | plane[i] * 0x010101u)
                << compression << " " << i;
    }
}

// With no layer records the reader builds one layer from the merged picture, and the colour mode
// decides that layer's depth: 8 bits for grey, 1 bit for bitmap, 32 bits for the others here.
TEST(PsdReader, MergedOnlyFilesOfEveryMode) {
    // Grey: an 8-bit layer of ink density.
    {
        TMakeFile f;
        f.width = 2, f.height = 1, f.mode = neet::kPsdModeGray, f.channels = 1;
        f.merged = {{0, 200}};
        CMangaEngine doc;
        CPSDReader reader;
        ASSERT_TRUE(Open(MakePsd(f), &doc, &reader));
        ASSERT_TRUE(doc.GetLayer(0)->Is8bpp());
        // Density is the inverse of brightness: file value 0 (black) becomes 255, and 200 becomes
        // 255 - 200 = 55.
        EXPECT_EQ(doc.GetLayer(0)->GetImage8().GetPixel(0, 0), 255);
        EXPECT_EQ(doc.GetLayer(0)->GetImage8().GetPixel(1, 0), 55);
    }
    // Indexed: value v is palette entry v.
    {
        TMakeFile f;
        f.width = 2, f.height = 1, f.mode = neet::kPsdModeIndexed, f.channels = 1;
        f.merged = {{0, 255}};
        TBytes bytes = MakePsd(f);
        // Colour mode data: 768 bytes after the header.
        TBytes palette(768);
        // The palette is planar: 256 reds, then 256 greens, then 256 blues. Entry 0 is therefore
        // (0, 255, 7) and entry 255 is (255, 0, 7), the two colours expected below.
        for (int i = 0; i < 256; ++i) {
            palette[i] = uint8_t(i);
            palette[256 + i] = uint8_t(255 - i);
            palette[512 + i] = 7;
        }
        // The big-endian length stands at bytes 26 to 29, right behind the 26-byte header. Setting
        // its third byte to 3 gives 0x00000300 = 768, and the palette must then go in at byte 30
        // for the later sections to stay in step.
        bytes[26 + 2] = 0x03;  // length 768
        bytes.insert(bytes.begin() + 30, palette.begin(), palette.end());
        CMangaEngine doc;
        CPSDReader reader;
        ASSERT_TRUE(Open(bytes, &doc, &reader));
        EXPECT_EQ(LayerPixel(*doc.GetLayer(0), 0, 0), 0xFF00FF07u);
        EXPECT_EQ(LayerPixel(*doc.GetLayer(0), 1, 0), 0xFFFF0007u);
    }
    // Bitmap, 1 bit deep: a 1-bit layer, leftmost pixel in the highest bit, 1 black.
    {
        TMakeFile f;
        f.width = 10, f.height = 1, f.mode = neet::kPsdModeBitmap, f.channels = 1, f.depth = 1;
        // Ten pixels take two bytes: 0xA0 is 1010 0000 and sets pixels 0 and 2, while the highest
        // two bits of 0x40 are 0 and 1 and set pixel 9. The last six bits are padding.
        f.merged = {{0xA0, 0x40}};
        CMangaEngine doc;
        CPSDReader reader;
        ASSERT_TRUE(Open(MakePsd(f), &doc, &reader));
        ASSERT_TRUE(doc.GetLayer(0)->Is1bpp());
        const auto& image = doc.GetLayer(0)->GetImage1();
        const int expect[10] = {1, 0, 1, 0, 0, 0, 0, 0, 0, 1};
        for (int x = 0; x < 10; ++x) EXPECT_EQ(image.GetPixel(x, 0) != 0, expect[x] != 0) << x;
        CImage32 merged;
        const TBytes bytes = MakePsd(f);
        // The merged-image path gives 32-bit pixels instead of a 1-bit layer, so the same bits
        // have to arrive as opaque black and opaque white.
        ASSERT_EQ(neet::DecodePSDMergedImage(bytes.data(), bytes.size(), &merged, nullptr),
                  neet::ECodecStatus::kOk);
        EXPECT_EQ(merged.RowPtr(0)[0], 0xFF000000u);
        EXPECT_EQ(merged.RowPtr(0)[1], 0xFFFFFFFFu);
    }
    // 16-bit RGB, raw: the high byte of each sample.
    {
        TMakeFile f;
        f.width = 1, f.height = 1, f.depth = 16;
        // Samples are big-endian, two bytes each: red 0x1234 keeps 0x12, green 0x56, blue 0x9A.
        f.merged = {{0x12, 0x34}, {0x56, 0x78}, {0x9A, 0xBC}};
        CMangaEngine doc;
        CPSDReader reader;
        ASSERT_TRUE(Open(MakePsd(f), &doc, &reader));
        EXPECT_EQ(LayerPixel(*doc.GetLayer(0), 0, 0), 0xFF12569Au);
    }
}

TEST(PsdReader, ResourcesResolutionGuidesAndTarget) {
    TBytes resolution;
    CPsdMaker r;
    // Resolutions are 16.16 fixed point, hence the shift. The horizontal and vertical values
    // differ on purpose: the document has a single dpi, and the test expects their mean, (350 +
    // 352) / 2 = 351.
    r.U32(350u << 16).U16(1).U16(2).U32(352u << 16).U16(1).U16(2);
    // Three guides promised, the bytes hold two.
    CPsdMaker g;
    // Each guide is a signed 32-bit position in 1/32 pixel and a direction byte: 48 / 32 = 1.5 and
    // -64 / 32 = -2.0. The count of 3 goes beyond the data, so the reader must stop at the end of
    // the block and keep the two whole guides.
    g.U32(1).U32(576).U32(576).U32(3).U32(48).U8(1).U32(uint32_t(-64)).U8(0);
    // With two layers, 0 and 1 are valid indexes, 2 is the first one past the end and 1024 lies
    // far outside.
    for (int target : {0, 1, 2, 1024}) {
        TMakeFile f = {};
        f.layers = {Layer(0, 0, 1, 1, {0, 1, 2}, {{1}, {2}, {3}}),
                    Layer(0, 0, 1, 1, {0, 1, 2}, {{1}, {2}, {3}})};
        CPsdMaker t;
        t.U16(target);
        f.resources = ResourceBlock(neet::kPsdResourceResolution, r.Data());
        const TBytes guides = ResourceBlock(neet::kPsdResourceGuides, g.Data());
        const TBytes targetBlock = ResourceBlock(neet::kPsdResourceTargetLayer, t.Data());
        // The resource section is simply the blocks one after another, so the three are joined in
        // one byte array.
        f.resources.insert(f.resources.end(), guides.begin(), guides.end());
        f.resources.insert(f.resources.end(), targetBlock.begin(), targetBlock.end());
        CMangaEngine doc;
        CPSDReader reader;
        ASSERT_TRUE(Open(MakePsd(f), &doc, &reader)) << target;
        EXPECT_EQ(doc.GetDpi(), 351);
        ASSERT_EQ(doc.guides.size(), 2u);
        EXPECT_EQ(doc.guides[0].direction, 1);
        EXPECT_DOUBLE_EQ(doc.guides[0].position, 1.5);
        EXPECT_DOUBLE_EQ(doc.guides[1].position, -2.0);
        // An index past the list names no layer: the top one is current.
        EXPECT_EQ(doc.GetLayers()->GetCurrent(), target <= 1 ? target : 1) << target;
    }
}

// A profile that cannot be opened must not make the file fail: the picture still opens and is
// treated as if it had none. The good profile at the end is the counter-check that profiles are
// read at all.
TEST(PsdReader, ProfilesLittleCmsCannotOpenAreNotUsed) {
    const TBytes good = psd_test_util::LoadFile(
        psd_test_util::TestDataPath("icc/debian-icc-profiles-free/sRGB.icc"));
    ASSERT_FALSE(good.empty());
    for (const char* bad : {"icc/lcms2-testbed/bad.icc", "icc/lcms2-testbed/toosmall.icc"}) {
        const TBytes profile = psd_test_util::LoadFile(psd_test_util::TestDataPath(bad));
        ASSERT_FALSE(profile.empty()) << bad;
        // RGB: the document keeps no profile and colour management stays off.
        TMakeFile rgb;
        rgb.width = rgb.height = 1;
        rgb.resources = ResourceBlock(neet::kPsdResourceIccProfile, profile);
        CMangaEngine doc;
        CPSDReader reader;
        ASSERT_TRUE(Open(MakePsd(rgb), &doc, &reader)) << bad;
        EXPECT_FALSE(doc.GetICCProfiles()->HasRgbProfile()) << bad;
        EXPECT_FALSE(doc.GetICCProfiles()->GetEnabled()) << bad;
        // CMYK: the plain formula converts, no CMYK profile is taken.
        TMakeFile cmyk = rgb;
        cmyk.mode = neet::kPsdModeCMYK, cmyk.channels = 4;
        // 255 is no ink, so only the black plate is printed and the pixel must be pure black.
        cmyk.merged = {{255}, {255}, {255}, {0}};
        CMangaEngine doc2;
        CPSDReader reader2;
        ASSERT_TRUE(Open(MakePsd(cmyk), &doc2, &reader2)) << bad;
        EXPECT_FALSE(reader2.UsedCmykProfile()) << bad;
        EXPECT_FALSE(doc2.GetICCProfiles()->HasCmykProfile()) << bad;
        EXPECT_EQ(LayerPixel(*doc2.GetLayer(0), 0, 0), 0xFF000000u) << bad;
    }
    // A good RGB profile becomes the document's, colour management on.
    TMakeFile rgb;
    rgb.width = rgb.height = 1;
    rgb.resources = ResourceBlock(neet::kPsdResourceIccProfile, good);
    CMangaEngine doc;
    CPSDReader reader;
    ASSERT_TRUE(Open(MakePsd(rgb), &doc, &reader));
    EXPECT_TRUE(doc.GetICCProfiles()->HasRgbProfile());
    EXPECT_TRUE(doc.GetICCProfiles()->GetEnabled());
}

TEST(PsdReader, NamesSectionsAndBlendKeys) {
    TMakeFile f;
    f.width = f.height = 1;
    TMakeLayer a = Layer(0, 0, 1, 1, {0, 1, 2}, {{1}, {2}, {3}});
    // The second bytes of these characters are also ASCII letters (0x65, 0x58, 0x67), so the name
    // comes out right only when the bytes are decoded in pairs.
    a.name = "\x83\x65\x83\x58\x83\x67";  // "テスト" in Shift-JIS
    // "lddg" is the format's key for linear dodge, which is the engine's add mode.
    a.blend = "lddg";
    a.opacity = 100;
    a.clipping = 1;
    // Bit 0 of the record's flags is the transparency lock, read back below through
    // GetProtectAlpha.
    a.flags = 1;
    TMakeLayer b = a;
    b.name = "x";
    b.blend = "diss";  // no mode of ours: stays normal
    b.clipping = 0;
    b.flags = 0;
    f.layers = {a, b};
    CMangaEngine doc;
    CPSDReader reader;
    ASSERT_TRUE(Open(MakePsd(f), &doc, &reader));
    EXPECT_EQ(doc.GetLayer(0)->GetName(), L"\u30c6\u30b9\u30c8");
    EXPECT_EQ(doc.GetLayer(0)->GetBlendMode(), neet::kBlendAdd);
    EXPECT_EQ(doc.GetLayer(0)->GetAlpha(), 100);
    EXPECT_EQ(doc.GetLayer(0)->GetClipping(), 1);
    EXPECT_EQ(doc.GetLayer(0)->GetProtectAlpha(), 1);
    EXPECT_EQ(doc.GetLayer(1)->GetBlendMode(), neet::kBlendNormal);
    EXPECT_EQ(doc.GetLayer(1)->GetClipping(), 0);
}

// Each proper prefix of a valid file, from no bytes to all but the last, goes through both the
// document reader and the merged-image decoder. Neither may accept it or leave anything half done.
TEST(PsdReader, TruncatedAtEveryLengthIsRefusedAndChangesNothing) {
    const TBytes good = psd_test_util::SmallLayeredPsd();
    {
        // The whole file has to open first; otherwise the refusals below would prove nothing about
        // the cut.
        CMangaEngine doc;
        CPSDReader reader;
        ASSERT_TRUE(Open(good, &doc, &reader));
    }
    for (size_t n = 0; n < good.size(); ++n) {
        const TBytes cut(good.begin(), good.begin() + long(n));
        CMangaEngine doc;
        MakeMarker(&doc);
        CPSDReader reader;
        ASSERT_FALSE(Open(cut, &doc, &reader)) << n;
        EXPECT_EQ(reader.GetErrorCode(), neet::kPsdErrorInvalid) << n;
        ASSERT_TRUE(IsMarker(doc)) << n;
        // A 1 x 1 image stands in as the marker for the decoder: its width shows whether the
        // refused decode resized it.
        CImage32 merged(1, 1);
        EXPECT_NE(neet::DecodePSDMergedImage(cut.data(), cut.size(), &merged, nullptr),
                  neet::ECodecStatus::kOk)
            << n;
        EXPECT_EQ(merged.Width(), 1) << n;
    }
}

// A damaged file may open or be refused, and both are fine. What must hold is that an opened
// document has a sensible number of layers and that a refusal gives an error code and leaves the
// marker document alone.
TEST(PsdReader, BitFlipsNeverCrashAndRefusalsChangeNothing) {
    const TBytes good = psd_test_util::SmallLayeredPsd();
    int refused = 0, opened = 0;
    // One bit of every byte, the bit moving along: header, resources, records and pixels.
    for (size_t i = 0; i < good.size(); ++i) {
        for (int bit : {int(i % 8)}) {
            TBytes bytes = good;
            // XOR turns exactly one bit: byte 10, for example, gets bit 10 % 8 = 2, a change of
            // 0x04.
            bytes[i] ^= uint8_t(1 << bit);
            CMangaEngine doc;
            MakeMarker(&doc);
            CPSDReader reader;
            if (Open(bytes, &doc, &reader)) {
                ++opened;
                EXPECT_GE(doc.GetLayers()->GetCount(), 1);
                EXPECT_LE(doc.GetLayers()->GetCount(), 5);
            } else {
                ++refused;
                EXPECT_GE(reader.GetErrorCode(), 1);
                ASSERT_TRUE(IsMarker(doc)) << i << " " << bit << " " << reader.GetLog().back();
            }
        }
    }
    // Flips in sizes and counts are caught; those in pixels and names still open.
    EXPECT_GT(refused, 40);
    // Together the two lower bounds make sure that the loop really went down both branches, and
    // not just one of them.
    EXPECT_GT(opened, 40);
}

// Sizes are tested at two levels: first in the file header, then in the rectangle of a layer whose
// file header is fine.
TEST(PsdReader, AbsurdSizesAreRefusedBeforeAnythingIsMade) {
    TBytes header(neet::kPsdHeaderSize);
    struct TCase {
        const char* what;
        uint32_t w, h;
        uint16_t channels;
    } cases[] = {
        {"100000 x 100000", 100000, 100000, 3},
        {"65535 channels", 10, 10, 65535},
        {"30001 wide", 30001, 1, 3},
    };
    for (const TCase& c : cases) {
        neet::TPsdHeader h;
        h.columns = c.w, h.rows = c.h, h.channels = c.channels;
        neet::WritePsdHeader(h, header.data());
        TBytes bytes = header;
        // The zeros read as empty lengths for the three sections behind the header, so parsing
        // does not stop merely because those fields are absent.
        bytes.resize(bytes.size() + 20, 0);
        CMangaEngine doc;
        MakeMarker(&doc);
        CPSDReader reader;
        EXPECT_FALSE(Open(bytes, &doc, &reader)) << c.what;
        EXPECT_EQ(reader.GetErrorCode(), neet::kPsdErrorInvalid) << c.what;
        EXPECT_TRUE(IsMarker(doc)) << c.what;
    }
    // Layer rectangles at +-2^31 and a huge one whose data the file cannot hold.
    for (int which = 0; which < 3; ++which) {
        TMakeFile f;
        TMakeLayer l = Layer(0, 0, 1, 1, {0}, {{1}});
        // The height is 2^32 - 1, which does not fit a signed 32-bit integer; bottom - top has to
        // be worked out in a wider type.
        if (which == 0) l.top = INT32_MIN, l.bottom = INT32_MAX;
        // The width is 5 + 2^31 - 1 = 2^31 + 4, again just too large for a signed 32-bit integer.
        if (which == 1) l.left = INT32_MIN + 1, l.right = 5;
        // 60000 x 60000 raw with one byte of data: the bytes cannot fill it.
        if (which == 2) l = Layer(-30000, -30000, 30000, 30000, {0}, {{1}});
        f.layers = {l};
        const TBytes bytes = MakePsd(f);
        CMangaEngine doc;
        MakeMarker(&doc);
        CPSDReader reader;
        EXPECT_FALSE(Open(bytes, &doc, &reader)) << which;
        EXPECT_TRUE(IsMarker(doc)) << which;
    }
}

// Both files carry a wrong length, at different levels. In the first the block itself is whole and
// only the count inside it is wrong, so the block can be passed over; in the second the block's
// own length runs out of the record, and the file is refused.
TEST(PsdReader, BadAdditionalBlocksNeverLoop) {
    // "luni" counting 2^31 units in a 10-byte block, and a block longer than its record.
    for (int which = 0; which < 2; ++which) {
        CPsdMaker m;
        // A complete header by hand: 1 x 1 pixel, three channels, 8 bits, RGB, followed by the
        // empty colour mode and resource sections.
        m.Tag("8BPS").U16(1).U16(0).U32(0).U16(3).U32(1).U32(1).U16(8).U16(3).U32(0).U32(0);
        const size_t section = m.Open();
        const size_t info = m.Open();
        // One layer with the rectangle (0, 0)-(1, 1) and no channels, so no pixel data follows the
        // record.
        m.U16(1).U32(0).U32(0).U32(1).U32(1).U16(0);
        m.Tag("8BIM").Tag("norm").U8(255).U8(0).U8(0).U8(0);
        const size_t extra = m.Open();
        // Empty mask data, empty blending ranges, then the name with its length byte. "abc" takes
        // 4 bytes in all, already a multiple of four, so no padding comes before the additional
        // blocks.
        m.U32(0).U32(0).U8(3).U8('a').U8('b').U8('c');
        // The data is 4 + 4 + 2 = 10 bytes, as stated. At two bytes a unit, 2^31 units make 2^32
        // bytes, which wraps to 0 in 32 bits; a check done in that width would let the count
        // through.
        if (which == 0) m.Tag("8BIM").Tag("luni").U32(10).U32(0x80000000u).U32(0).U16(0);
        if (which == 1) m.Tag("8BIM").Tag("lsct").U32(1000).U32(1);
        // Lengths are closed from the innermost outwards, since each must cover what was written
        // inside it. The zero between info and section is the empty global mask block, and the
        // last two bytes mark the merged picture as raw.
        m.Close(extra).Close(info).U32(0).Close(section).U16(0);
        m.Bytes(TBytes(3, 0));
        CMangaEngine doc;
        MakeMarker(&doc);
        CPSDReader reader;
        const bool ok = Open(m.Data(), &doc, &reader);
        if (which == 0) {
            ASSERT_TRUE(ok) << reader.GetLog().back();
            EXPECT_EQ(doc.GetLayer(0)->GetName(), L"abc");  // the bad "luni" is not used
        } else {
            EXPECT_FALSE(ok);
            EXPECT_TRUE(IsMarker(doc));
        }
    }
}

TEST(PsdReader, PillowsRejectFilesAreRefusedQuickly) {
    const struct {
        const char* file;
        bool opens;
    } cases[] = {
        {"combined_larger_than_size.psd", false},
        {"psd-oob-write-overflow.psd", false},
        {"psd-oob-write-x.psd", false},
        {"psd-oob-write-y.psd", false},
        {"timeout-1ee28a249896e05b83840ae8140622de8e648ba9.psd", false},
        // Its one layer reaches past the top-left corner with all its data present: the layer
        // keeps its off-canvas part, as layers here may.
        {"psd-oob-write.psd", true},
    };
    for (const auto& c : cases) {
        const TBytes bytes = psd_test_util::LoadFile(
            psd_test_util::TestDataPath(std::string("psd/pillow/") + c.file));
        ASSERT_FALSE(bytes.empty()) << c.file;
        CMangaEngine doc;
        MakeMarker(&doc);
        CPSDReader reader;
        EXPECT_EQ(Open(bytes, &doc, &reader), c.opens) << c.file;
        // Only a refusal must keep the marker; the file that opens replaces the document's
        // contents.
        if (!c.opens) {
            EXPECT_EQ(reader.GetErrorCode(), neet::kPsdErrorInvalid) << c.file;
            EXPECT_TRUE(IsMarker(doc)) << c.file;
        }
    }
}

// The merged picture is reached by two further routes, the codec table and the texture loader, and
// both must give the same pixels and dpi from the same bytes.
TEST(PsdReader, TextureLoaderAndCodecTableReadTheMergedPicture) {
    TMakeFile f;
    f.width = 2, f.height = 1;
    f.merged = {{10, 20}, {30, 40}, {50, 60}};
    CPsdMaker r;
    r.U32(144u << 16).U16(1).U16(2).U32(144u << 16).U16(1).U16(2);
    f.resources = ResourceBlock(neet::kPsdResourceResolution, r.Data());
    const TBytes bytes = MakePsd(f);

    const neet::TCodec codec = neet::MakePsdCodec();
    EXPECT_TRUE(codec.opensAsDocument);
    EXPECT_TRUE(codec.sniff(bytes.data(), bytes.size()));
    // Starting one byte later takes away the first letter of the signature, so the format must not
    // be recognised.
    EXPECT_FALSE(codec.sniff(bytes.data() + 1, bytes.size() - 1));
    neet::TDecodedPicture picture;
    ASSERT_EQ(codec.read(bytes.data(), bytes.size(), &picture), neet::ECodecStatus::kOk);
    ASSERT_EQ(picture.frames.size(), 1u);
    EXPECT_EQ(picture.dpi, 144);
    // The second pixel takes the second sample of each plane: 20, 40, 60 = 0x14, 0x28, 0x3C.
    EXPECT_EQ(picture.frames[0].image->RowPtr(0)[1], 0xFF14283Cu);

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("texture.psd");
    // Opening with WriteOnly truncates, so the second call replaces the first file completely. The
    // QFile closes when the lambda ends, which puts the bytes on disk before the loader opens the
    // path.
    auto write = [&](const TBytes& b) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(reinterpret_cast<const char*>(b.data()), qint64(b.size()));
    };
    write(bytes);
    const std::wstring wpath = path.toStdWString();
    // The loader reads PSD files through a hook for the whole program. It has to be set before the
    // first load, and the last line of the test takes it out again for the tests that follow.
    neet::InstallPsdTextureReader();
    CImage32 image(1, 1);
    int dpi = 0, depth = 0;
    ASSERT_TRUE(neet::LoadImageByExtension(image, wpath, L".psd", dpi, depth));
    EXPECT_EQ(dpi, 144);
    // The first pixel is 10, 30, 50 = 0x0A, 0x1E, 0x32.
    EXPECT_EQ(image.RowPtr(0)[0], 0xFF0A1E32u);
    // A file the reader refuses leaves the image as it was.
    const TBytes cut(bytes.begin(), bytes.end() - 1);
    write(cut);
    EXPECT_FALSE(neet::LoadImageByExtension(image, wpath, L".psd", dpi, depth));
    EXPECT_EQ(image.RowPtr(0)[0], 0xFF0A1E32u);
    neet::SetPsdTextureReader(nullptr);
}

}  // namespace psd_reader_test
