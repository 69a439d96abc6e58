// Converting layers between depths: the pixel rule of every pair of depths on its thresholds
// (luma 127/128, alpha 128, the 64-bit mid-grey line), halftoned 8-bit layers, text layers,
// refused kinds that would lose pixels, the stamp and state after a conversion, the list a
// "to bits" command converts and the black-or-white thresholds.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "base/numeric/pixel_value.h"
#include "base/system/clock.h"
#include "base/system/progress.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_parts.h"
#include "image/raster/halftone.h"
#include "image/tiles/depth_convert.h"
#include "image/tiles/tile_image.h"
#include "tests/base/system/jumping_clock.h"
#include "tests/engine/document/tree_fixture.h"
#include "tests/engine/document/tree_integrity.h"

namespace neet {
namespace depth_convert_test {

using tree_fixture::MakeTree;

// Odd sizes: the second tile column and row are partial.
constexpr int kW = 300;
// With 128-pixel tiles, 300 x 130 makes three tile columns and two tile rows. The last column is
// 44 pixels wide and the last row 2 pixels high, so (299, 129) is the far corner of the last tile.
constexpr int kH = 130;

// Builds a document with one sized layer of the given kind. The document owns the layer, so the
// pointer a test takes from GetLayer(0) lives only as long as the returned document. The checks
// are EXPECT because ASSERT cannot be used in a function that returns a value.
std::unique_ptr<CMangaEngine> MakeDoc(int32_t kind) {
    auto doc = std::make_unique<CMangaEngine>();
    EXPECT_TRUE(doc->SetCanvasSize(kW, kH));
    int32_t index = -1;
    CMangaLayer* l = doc->layers.Append(&index);
    EXPECT_TRUE(l->Init(kind, kW, kH, doc.get()));
    l->SetId(1);
    l->SetName(L"L");
    doc->RebuildParentIndices();
    return doc;
}

// Gives the depth whose image holds the pixels of a kind. Text, vector and pen layers land in the
// default, since the tests below read and write them through the 32-bit image. Folders land there
// too, so callers have to skip them before touching pixels.
int BitsOfKind(int32_t kind) {
    switch (kind) {
        case kLayer1bpp:
            return 1;
        case kLayer8bpp:
            return 8;
        case kLayer16bpp:
            return 16;
        case kLayer64bpp:
            return 64;
        default:
            return 32;
    }
}

// Writes to the image of the named depth, whatever kind the layer has, and narrows the value to
// that depth's pixel type. Any number other than 1, 8, 16 or 32 goes to the 64-bit image.
void SetPixel(CMangaLayer& l, int bits, int x, int y, uint64_t v) {
    switch (bits) {
        case 1:
            l.GetImage1().SetPixel(x, y, uint8_t(v));
            break;
        case 8:
            l.GetImage8().SetPixel(x, y, uint8_t(v));
            break;
        case 16:
            l.GetImage16().SetPixel(x, y, uint16_t(v));
            break;
        case 32:
            l.GetImage32().SetPixel(x, y, uint32_t(v));
            break;
        default:
            l.GetImage64().SetPixel(x, y, v);
            break;
    }
}

// Widens every depth to 64 bits so that one comparison serves them all. It picks the image by
// depth and not by the layer's kind, which lets a test look into the old depth after a conversion.
uint64_t GetPixel(const CMangaLayer& l, int bits, int x, int y) {
    switch (bits) {
        case 1:
            return l.GetImage1().GetPixel(x, y);
        case 8:
            return l.GetImage8().GetPixel(x, y);
        case 16:
            return l.GetImage16().GetPixel(x, y);
        case 32:
            return l.GetImage32().GetPixel(x, y);
        default:
            return l.GetImage64().GetPixel(x, y);
    }
}

// Picks the conversion by target depth. Only the 8-bit call takes densityFromColour; the others
// ignore it. There is no case for 16, which would run the 64-bit conversion.
bool Convert(CMangaEngine& doc, CMangaLayer* l, int bits, bool densityFromColour = false,
             TProgressFunc progress = nullptr) {
    switch (bits) {
        case 1:
            return doc.ConvertTo1bpp(l, progress);
        case 8:
            return doc.ConvertTo8bpp(l, densityFromColour, progress);
        case 32:
            return doc.ConvertTo32bpp(l, progress);
        default:
            return doc.ConvertTo64bpp(l, progress);
    }
}

// The reverse of BitsOfKind for the four depths a layer can be converted to. Like Convert, it
// treats any other number as 64.
int32_t KindOfBits(int bits) {
    return bits == 1 ? kLayer1bpp : bits == 8 ? kLayer8bpp : bits == 32 ? kLayer32bpp : kLayer64bpp;
}

// Mid-greys and their 16-bit luma.
constexpr uint32_t Grey32(uint32_t g) {
    // Opaque, with the three colour channels equal, so the luma is g itself; the pair test asserts
    // this for 0x7F and 0x80. g must stay within 0 to 255 or it spills into the next channel.
    return 0xFF000000u | g << 16 | g << 8 | g;
}
// Alpha sits in the top 16 bits. With equal colour channels the result does not depend on their
// order, and g and a must each fit in 16 bits.
constexpr uint64_t Grey64(uint64_t g, uint64_t a = 0xFFFF) {
    return a << 48 | g << 32 | g << 16 | g;
}

// --- One table for every pair of depths --------------------------------------------------------

struct TRuleCase {
    const char* label;
    int32_t fromKind;
    uint64_t source;  // the one pixel written
    // Matters for 1-bit and 8-bit sources, whose pixels hold only ink or density. Rows that start
    // from 32 or 64 bits carry their colour in the pixel and pass 0 here.
    uint32_t colour;  // layer colour
    int toBits;
    uint64_t expected;
};

// Worked rows: black at alpha 128 over white leaves 255 - 128 = 127, below 128, so it is ink; at
// alpha 127 it leaves 128 and is not. For 64->32 the high bytes of 1234, 5678, ABCD and EF01 give
// 0x1256ABEF. For 8->64 density 128 is repeated in both alpha bytes as 0x8080.
const TRuleCase kRuleCases[] = {
    // 8 -> 1 without a screen: 128 is the first density that sets.
    {"8->1 d127", kLayer8bpp, 127, 0xFF000000u, 1, 0},
    {"8->1 d128", kLayer8bpp, 128, 0xFF000000u, 1, 1},
    {"8->1 d255", kLayer8bpp, 255, 0xFF000000u, 1, 1},
    // 32 -> 1: ink below luma 128, over white.
    {"32->1 luma128", kLayer32bpp, Grey32(0x80), 0, 1, 0},
    {"32->1 luma127", kLayer32bpp, Grey32(0x7F), 0, 1, 1},
    {"32->1 transparent colour", kLayer32bpp, 0x00000000u | 0x00000001u, 0, 1, 0},
    {"32->1 black a128", kLayer32bpp, 0x80000000u, 0, 1, 1},
    {"32->1 black a127", kLayer32bpp, 0x7F000000u, 0, 1, 0},
    // 64 -> 1: the mid-grey line itself is ink, as the threshold draws it black.
    {"64->1 g7FFF", kLayer64bpp, Grey64(0x7FFF), 0, 1, 1},
    {"64->1 g8000", kLayer64bpp, Grey64(0x8000), 0, 1, 0},
    {"64->1 transparent", kLayer64bpp, Grey64(0, 0), 0, 1, 0},
    // 1 -> 8: full density in the kept colour.
    {"1->8", kLayer1bpp, 1, 0xFF123456u, 8, 255},
    // 32 -> 8: 255 - luma, weighted by alpha, truncating.
    {"32->8 white", kLayer32bpp, 0xFFFFFFFFu, 0, 8, 0},
    {"32->8 black", kLayer32bpp, 0xFF000000u, 0, 8, 255},
    {"32->8 black a128", kLayer32bpp, 0x80000000u, 0, 8, 128},
    {"32->8 luma128", kLayer32bpp, Grey32(0x80), 0, 8, 127},
    {"32->8 luma127", kLayer32bpp, Grey32(0x7F), 0, 8, 128},
    // 64 -> 8: the high bytes of luma and alpha.
    {"64->8 black", kLayer64bpp, Grey64(0), 0, 8, 255},
    {"64->8 black a0x80FF", kLayer64bpp, Grey64(0, 0x80FF), 0, 8, 128},
    {"64->8 black a0x00FF", kLayer64bpp, Grey64(0, 0x00FF), 0, 8, 0},
    {"64->8 white", kLayer64bpp, Grey64(0xFFFF), 0, 8, 0},
    {"64->8 g0x7F00", kLayer64bpp, Grey64(0x7F00), 0, 8, 128},
    // 1 -> 32 and 8 -> 32: the layer colour, painted with the density.
    {"1->32", kLayer1bpp, 1, 0xFF123456u, 32, 0xFF123456u},
    {"8->32 d255", kLayer8bpp, 255, 0xFF123456u, 32, 0xFF123456u},
    {"8->32 d128", kLayer8bpp, 128, 0xFFFF0000u, 32, 0x80FF0000u},
    // 64 -> 32: high bytes.
    {"64->32", kLayer64bpp, 0x12345678ABCDEF01ull, 0, 32, 0x1256ABEFu},
    // 1 -> 64, 8 -> 64: the colour widened; density 255 is fully opaque.
    {"1->64", kLayer1bpp, 1, 0xFF123456u, 64, Pixel32To64(0xFF123456u)},
    {"8->64 d255", kLayer8bpp, 255, 0xFF123456u, 64, Pixel32To64(0xFF123456u)},
    {"8->64 d128", kLayer8bpp, 128, 0xFF000000u, 64, 0x8080000000000000ull},
    // 32 -> 64: widened; a transparent pixel with colour bits stays empty.
    {"32->64", kLayer32bpp, 0x80FF4000u, 0, 64, Pixel32To64(0x80FF4000u)},
    {"32->64 transparent colour", kLayer32bpp, 0x00FFFFFFu, 0, 64, 0},
};

TEST(DepthConvert, EveryPairOfDepthsFollowsItsRuleOnItsThresholds) {
    // The greys the 64-bit cases stand on.
    ASSERT_EQ(GetLuminance64(Grey64(0x7FFF)), 0x7FFF);
    // Rows that name a luma are only meaningful if the helper greys really have it, so the luma
    // functions are checked before the table runs.
    ASSERT_EQ(GetLuminance64(Grey64(0x8000)), 0x8000);
    ASSERT_EQ(GetLuminance32(Grey32(0x80)), 128);
    ASSERT_EQ(GetLuminance32(Grey32(0x7F)), 127);
    for (const TRuleCase& c : kRuleCases) {
        SCOPED_TRACE(c.label);
        // A new document for each row keeps the rows independent: no pixel, colour or kind carries
        // over from the row before.
        auto doc = MakeDoc(c.fromKind);
        CMangaLayer* l = doc->GetLayer(0);
        l->SetColor(c.colour);
        const int from = BitsOfKind(c.fromKind);
        // One pixel in the first tile, one in the partial corner tile.
        SetPixel(*l, from, 5, 3, c.source);
        // The same value has to come out in both places, so a loop that mishandles the cut-off
        // tiles at the right and bottom edge fails here.
        SetPixel(*l, from, 299, 129, c.source);
        ASSERT_TRUE(Convert(*doc, l, c.toBits));
        EXPECT_EQ(l->GetKind(), KindOfBits(c.toBits));
        EXPECT_EQ(GetPixel(*l, c.toBits, 5, 3), c.expected);
        EXPECT_EQ(GetPixel(*l, c.toBits, 299, 129), c.expected);
        // Everything else stays empty.
        EXPECT_EQ(GetPixel(*l, c.toBits, 6, 3), 0u);
        // (6, 3) shares a tile with a painted pixel, while (200, 60) lies in the second tile
        // column, where nothing was painted.
        EXPECT_EQ(GetPixel(*l, c.toBits, 200, 60), 0u);
        EXPECT_EQ(l->GetWidth(), kW);
        EXPECT_EQ(l->GetHeight(), kH);
        // A conversion that did its work leaves the flag off. The same-kind test further down
        // relies on this to tell an early return from a real conversion.
        EXPECT_FALSE(doc->working);
        // The old depth is emptied.
        EXPECT_EQ(GetPixel(*l, from, 5, 3), 0u);
    }
}

// Every grey around the 16-bit mid line: a pixel becomes ink exactly where the threshold
// draws black.
TEST(DepthConvert, SixtyFourBitToOneBitAgreesWithTheThresholdAtEveryGrey) {
    auto doc = MakeDoc(kLayer64bpp);
    CMangaLayer* l = doc->GetLayer(0);
    // Lays 33 greys side by side in row 0, so grey g stands at x = g - 0x7FF0: 0x7FF0 at x 0,
    // 0x8000 at x 16 and 0x8010 at x 32.
    for (int g = 0x7FF0; g <= 0x8010; ++g) SetPixel(*l, 64, g - 0x7FF0, 0, Grey64(uint64_t(g)));
    ASSERT_TRUE(doc->ConvertTo1bpp(l, nullptr));
    for (int g = 0x7FF0; g <= 0x8010; ++g) {
        // The expected bit comes from the threshold function itself, not from a constant, so the
        // two rules cannot drift apart unnoticed. Opaque black is the one result that counts as
        // ink.
        const bool black = ThresholdToMono64(Grey64(uint64_t(g))) == 0xFFFF000000000000ull;
        EXPECT_EQ(GetPixel(*l, 1, g - 0x7FF0, 0), black ? 1u : 0u) << std::hex << g;
    }
}

TEST(DepthConvert, DensityFromColourTakesTheLumaAndMakesTheColourBlack) {
    auto doc = MakeDoc(kLayer1bpp);
    CMangaLayer* l = doc->GetLayer(0);
    l->SetColor(Grey32(0x80));  // luma 128
    SetPixel(*l, 1, 7, 7, 1);
    ASSERT_TRUE(doc->ConvertTo8bpp(l, true, nullptr));
    // Density is 255 - luma, so grey 128 becomes 255 - 128 = 127. The grey now lives in the
    // density, which is why the layer colour has to turn black: keeping it would apply the grey
    // twice.
    EXPECT_EQ(GetPixel(*l, 8, 7, 7), 127u);
    EXPECT_EQ(l->GetColor(), 0xFF000000u);

    // The same layer with the flag off: the set bit becomes full density 255 and the grey stays in
    // the layer colour.
    auto menu = MakeDoc(kLayer1bpp);
    CMangaLayer* m = menu->GetLayer(0);
    m->SetColor(Grey32(0x80));
    SetPixel(*m, 1, 7, 7, 1);
    ASSERT_TRUE(menu->ConvertTo8bpp(m, false, nullptr));
    EXPECT_EQ(GetPixel(*m, 8, 7, 7), 255u);
    EXPECT_EQ(m->GetColor(), Grey32(0x80));
}

TEST(DepthConvert, OneAndEightBitTargetsDropTheTransparencyLock) {
    // The 64-bit target is the counter-case: its pixels still have an alpha of their own, so the
    // lock must come through.
    for (int bits : {1, 8, 64}) {
        SCOPED_TRACE(bits);
        auto doc = MakeDoc(kLayer32bpp);
        CMangaLayer* l = doc->GetLayer(0);
        l->SetProtectAlpha(1);
        ASSERT_TRUE(Convert(*doc, l, bits));
        EXPECT_EQ(l->GetProtectAlpha(), bits == 64 ? 1 : 0);
    }
}

// White gives density 0, which is never written, and a tile of one density folds into a fill.
TEST(DepthConvert, WhiteIsNotWrittenAndUniformTilesFold) {
    auto doc = MakeDoc(kLayer32bpp);
    CMangaLayer* l = doc->GetLayer(0);
    ASSERT_TRUE(l->GetImage32().FillRect(0, 0, 128, 128, 0xFFFFFFFFu));
    // Each rectangle covers exactly one tile: the white one tile (0, 0), the black one tile (1,
    // 0). Uniform tiles are what lets the converted image fold them.
    ASSERT_TRUE(l->GetImage32().FillRect(128, 0, 128, 128, 0xFF000000u));
    ASSERT_TRUE(doc->ConvertTo8bpp(l, false, nullptr));
    const CMangaLayer::Image8& image = l->GetImage8();
    // Neither tile may keep a pixel buffer: the white one was never written and has fill 0, the
    // black one was folded to fill 255. Reading (200, 100) below then has to answer from the fill
    // of tile (1, 0).
    EXPECT_EQ(image.CountAllocatedTiles(), 0);
    EXPECT_EQ(image.GetTileFill(0, 0), 0);
    EXPECT_EQ(image.GetTileFill(1, 0), 255);
    EXPECT_EQ(image.GetPixel(200, 100), 255);
}

// --- Halftoned 8-bit layers --------------------------------------------------------------------

TEST(DepthConvert, HalftonedEightBitLayerFollowsItsScreenInDocumentSpace) {
    for (int bits : {1, 32, 64}) {
        SCOPED_TRACE(bits);
        auto doc = MakeDoc(kLayer8bpp);
        CMangaLayer* l = doc->GetLayer(0);
        l->SetColor(0xFF0000FFu);
        ASSERT_TRUE(l->SetHalftone(kHalftoneCircle, 20, true));
        // Moves the layer so that its pixel x stands at document x - 128. A conversion that tested
        // the screen at layer coordinates would be asking about other positions than the expected
        // bits below.
        l->SetOffset(-128, 0);
        const CHalftoneScreen& screen = l->GetHalftoneScreen();
        ASSERT_NE(screen.Type(), kHalftoneNone);
        // Density rises with x from 0 in column 0 to 252 in column 63, so the block runs through
        // nearly the whole range of densities.
        for (int x = 0; x < 64; ++x)
            for (int y = 0; y < 64; ++y) SetPixel(*l, 8, x, y, uint8_t(x * 4));
        // The expected bits, read before the conversion drops the screen's layer kind.
        std::vector<int> ink;
        // The answers are pushed column by column, so the bit for (x, y) is at x * 64 + y. The
        // comparison loop below has to use the same order.
        for (int x = 0; x < 64; ++x)
            for (int y = 0; y < 64; ++y) ink.push_back(screen.Test(x - 128, y, x * 4) ? 1 : 0);
        ASSERT_TRUE(Convert(*doc, l, bits));
        // A pixel the screen sets takes the full layer colour in 32 and 64 bits; there is no
        // partial alpha from the density, unlike an 8-bit layer without a screen.
        const uint64_t on = bits == 1 ? 1 : bits == 32 ? 0xFF0000FFu : Pixel32To64(0xFF0000FFu);
        int set = 0;
        for (int x = 0; x < 64; ++x) {
            for (int y = 0; y < 64; ++y) {
                const int want = ink[size_t(x * 64 + y)];
                set += want;
                ASSERT_EQ(GetPixel(*l, bits, x, y), want ? on : 0u) << x << "," << y;
            }
        }
        // The screen makes a pattern, neither nothing nor everything.
        EXPECT_GT(set, 0);
        // Column 0 has density 0 and accounts for 64 pixels, so the limit is the 4032 pixels of
        // the other columns; the screen must leave some of those clear too.
        EXPECT_LT(set, 64 * 64 - 64);
    }
}

// --- Text, vector and pen layers; refused kinds ------------------------------------------------

TEST(DepthConvert, TextLayerLandsAtItsTextOffsetInADocumentSizedImage) {
    auto doc = MakeDoc(kLayerText);
    CMangaLayer* l = doc->GetLayer(0);
    // A text box image smaller than the document.
    ASSERT_TRUE(l->SetSize(40, 20));
    // The offset puts the box across document x 130 to 169 and y 7 to 26. Its first pixel
    // therefore lands at (130, 7) and its last, (39, 19), at (130 + 39, 7 + 19) = (169, 26).
    l->GetText().offsetX = 130;
    l->GetText().offsetY = 7;
    l->GetImage32().SetPixel(0, 0, 0xFF102030u);
    l->GetImage32().SetPixel(39, 19, 0x80FFFFFFu);
    ASSERT_TRUE(doc->ConvertTo32bpp(l, nullptr));
    EXPECT_EQ(l->GetKind(), kLayer32bpp);
    EXPECT_EQ(l->GetImage32().width, kW);
    EXPECT_EQ(l->GetImage32().height, kH);
    EXPECT_EQ(GetPixel(*l, 32, 130, 7), 0xFF102030u);
    // The half-transparent white arrives bit for bit, so the text pixels are copied and not
    // blended onto a background.
    EXPECT_EQ(GetPixel(*l, 32, 169, 26), 0x80FFFFFFu);
    EXPECT_EQ(GetPixel(*l, 32, 0, 0), 0u);
}

TEST(DepthConvert, VectorAndPenLayersKeepTheirDrawnPixelsAsThirtyTwoBit) {
    for (int32_t kind : {kLayerVector, kLayerPen}) {
        SCOPED_TRACE(kind);
        auto doc = MakeDoc(kind);
        CMangaLayer* l = doc->GetLayer(0);
        // The 32-bit image must exist before a pixel can be put into it, so the depth is prepared
        // explicitly for these two kinds.
        ASSERT_TRUE(l->PrepareDepth(32));
        l->GetImage32().SetPixel(9, 9, 0xFF00FF00u);
        ASSERT_TRUE(doc->ConvertTo32bpp(l, nullptr));
        EXPECT_EQ(l->GetKind(), kLayer32bpp);
        EXPECT_EQ(GetPixel(*l, 32, 9, 9), 0xFF00FF00u);
    }
}

// Kinds without a pixel rule would change kind and leave their pixels behind: refused, with the
// layer and the document as they were.
TEST(DepthConvert, KindsWithoutARuleAreRefusedWithNothingChanged) {
    struct TRefusal {
        int32_t kind;
        int bits;
    };
    // The 16-bit rows cover every target. Text, vector and pen layers appear with targets other
    // than 32, the one depth they can be converted to, and a folder has no pixels to convert at
    // all.
    const TRefusal cases[] = {
        {kLayer16bpp, 1},  {kLayer16bpp, 8},   {kLayer16bpp, 32}, {kLayer16bpp, 64},
        {kLayerText, 64},  {kLayerVector, 64}, {kLayerPen, 64},   {kLayerText, 1},
        {kLayerText, 8},   {kLayerPen, 1},     {kLayerVector, 8}, {kLayerFolder, 32},
        {kLayerFolder, 1},
    };
    for (const TRefusal& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " to " << c.bits);
        auto doc = MakeDoc(c.kind);
        CMangaLayer* l = doc->GetLayer(0);
        const int own = BitsOfKind(c.kind);
        if (c.kind != kLayerFolder) {
            ASSERT_TRUE(l->PrepareDepth(own));
            // The test value has to fit the layer's own depth, hence the shorter one for 16 bits.
            // It is read back at the end to show that the refusal left the pixels alone.
            SetPixel(*l, own, 3, 4, own == 16 ? 0x1234 : 0xFF112233u);
        }
        // Taken after the pixel is written, so a different stamp later can only come from the
        // refused conversion.
        const uint64_t stamp = l->GetChangeStamp();
        EXPECT_FALSE(Convert(*doc, l, c.bits));
        EXPECT_EQ(l->GetKind(), c.kind);
        // A refusal must not leave the document marked as working.
        EXPECT_FALSE(doc->working);
        EXPECT_EQ(l->GetChangeStamp(), stamp);
        if (c.kind != kLayerFolder) {
            EXPECT_EQ(GetPixel(*l, own, 3, 4), own == 16 ? 0x1234u : 0xFF112233u);
        }
    }
}

TEST(DepthConvert, NullOrForeignLayerIsRefused) {
    auto doc = MakeDoc(kLayer32bpp);
    auto other = MakeDoc(kLayer32bpp);
    // A valid, sized layer of a convertible kind, so the only ground for refusing it is that it
    // belongs to another document.
    CMangaLayer* foreign = other->GetLayer(0);
    EXPECT_FALSE(doc->ConvertTo1bpp(nullptr, nullptr));
    EXPECT_FALSE(doc->ConvertTo64bpp(foreign, nullptr));
    EXPECT_EQ(foreign->GetKind(), kLayer32bpp);
}

// A layer, or a depth, that was never sized has no image to convert: refused, the layer as
// it was.
TEST(DepthConvert, UnsizedLayerIsRefused) {
    for (int bits : {1, 8, 64}) {
        SCOPED_TRACE(bits);
        auto doc = std::make_unique<CMangaEngine>();
        ASSERT_TRUE(doc->SetCanvasSize(16, 16));
        // Appended but never given a size through Init. It already reports kLayer32bpp, which is
        // why 32 is not among the targets: that would be a same-kind request.
        CMangaLayer* l = doc->layers.Append(nullptr);
        ASSERT_NE(l, nullptr);
        EXPECT_FALSE(Convert(*doc, l, bits));
        EXPECT_EQ(l->GetKind(), kLayer32bpp);
        EXPECT_FALSE(doc->working);
    }
    // A sized layer whose kind names a depth it never sized.
    for (int bits : {1, 32, 64}) {
        SCOPED_TRACE(bits);
        auto doc = MakeDoc(kLayer32bpp);
        CMangaLayer* l = doc->GetLayer(0);
        // SetKind changes the kind without creating the 8-bit image, as the next check confirms.
        // The layer has a size and a 32-bit image, yet the depth its kind names is missing, so
        // there is nothing to convert from.
        ASSERT_TRUE(l->SetKind(kLayer8bpp));
        ASSERT_FALSE(l->IsDepthPrepared(8));
        EXPECT_FALSE(Convert(*doc, l, bits));
        EXPECT_EQ(l->GetKind(), kLayer8bpp);
    }
}

// --- State after a conversion ---------------------------------------------------------------

TEST(DepthConvert, SameKindChangesNothingNotEvenWorking) {
    for (int bits : {1, 8, 32, 64}) {
        SCOPED_TRACE(bits);
        auto doc = MakeDoc(KindOfBits(bits));
        CMangaLayer* l = doc->GetLayer(0);
        SetPixel(*l, bits, 1, 1, 1);
        const uint64_t stamp = l->GetChangeStamp();
        // Set by hand as a marker. A real conversion ends with the flag off, so finding it still
        // on shows that the call returned before touching the document's state.
        doc->working = true;
        EXPECT_TRUE(Convert(*doc, l, bits));
        EXPECT_TRUE(doc->working);
        EXPECT_EQ(l->GetChangeStamp(), stamp);
        EXPECT_EQ(GetPixel(*l, bits, 1, 1), 1u);
    }
}

TEST(DepthConvert, NewImageCountsAsNewerThanTheOldStampAndTheLayerIsChanged) {
    auto doc = MakeDoc(kLayer32bpp);
    CMangaLayer* l = doc->GetLayer(0);
    for (int i = 0; i < 5; ++i) SetPixel(*l, 32, i, 0, 0xFF000000u);
    const uint64_t stamp = l->GetChangeStamp();
    ASSERT_GT(stamp, 0u);
    // Painting may have set the flag, so it is cleared first; a set flag afterwards must then come
    // from the conversion.
    l->SetChanged(0);
    const std::wstring name = l->GetName();
    l->SetAlpha(77);
    l->SetBlendMode(3);
    ASSERT_TRUE(doc->ConvertTo8bpp(l, false, nullptr));
    const CMangaLayer::Image8& image = l->GetImage8();
    // Covers all six tiles, also those nothing was painted in. Had a new image started its
    // counters from zero, anything comparing them with the old stamp would take the converted
    // pixels for old ones.
    for (int r = 0; r < image.rows; ++r)
        for (int c = 0; c < image.columns; ++c) EXPECT_EQ(image.GetCounter(c, r), stamp + 1);
    EXPECT_TRUE(l->IsChanged());
    EXPECT_EQ(l->GetName(), name);
    EXPECT_EQ(l->GetAlpha(), 77);
    EXPECT_EQ(l->GetBlendMode(), 3);
    EXPECT_EQ(l->GetId(), 1);
}

// The callback leaves its findings in these globals. Resetting the count is enough before a run,
// because the first report overwrites the percentage.
int g_reports = 0;
// Starts at a value no progress can have, so a callback that never ran is not mistaken for a
// report of 0 percent.
double g_firstPercent = -1.0;
bool CountAndCancel(TProgressInfo* info) {
    if (g_reports++ == 0) g_firstPercent = info->percent;
    return false;
}

TEST(DepthConvert, ProgressIsReportedAndACancelAnswerDoesNotStopAConversion) {
    auto doc = MakeDoc(kLayer32bpp);
    CMangaLayer* l = doc->GetLayer(0);
    // The very last pixel of the layer: a conversion that obeyed the cancel answer after the first
    // row would never reach it.
    SetPixel(*l, 32, 299, 129, 0xFF000000u);
    g_reports = 0;
    // Every report passes the throttle, so the first row's report reaches the callback.
    TJumpingClockScope clock;
    ASSERT_TRUE(doc->ConvertTo64bpp(l, CountAndCancel));
    EXPECT_GE(g_reports, 1);
    // Row 0 of 130.
    EXPECT_DOUBLE_EQ(g_firstPercent, 0.0);
    EXPECT_EQ(GetPixel(*l, 64, 299, 129), Pixel32To64(0xFF000000u));
}

// A round trip through every depth keeps an opaque black dot and clear ground.
TEST(DepthConvert, BlackInkSurvivesEveryChainOfDepths) {
    // The twelve steps visit each ordered pair of the four depths exactly once, on the same layer,
    // so damage done by one step is carried into the next.
    const int chain[] = {32, 1, 64, 8, 32, 8, 1, 32, 64, 1, 8, 64, 32};
    auto doc = MakeDoc(kLayer32bpp);
    CMangaLayer* l = doc->GetLayer(0);
    // The 1-bit and 8-bit steps store no colour, so the way back to 32 or 64 bits paints with the
    // layer colour. Black here is what makes the dot come back black.
    l->SetColor(0xFF000000u);
    SetPixel(*l, 32, 150, 100, 0xFF000000u);
    for (size_t i = 1; i < sizeof chain / sizeof chain[0]; ++i) {
        SCOPED_TRACE(testing::Message() << chain[i - 1] << "->" << chain[i]);
        ASSERT_TRUE(Convert(*doc, l, chain[i]));
        const int b = chain[i];
        const uint64_t ink = b == 1 ? 1 : b == 8 ? 255 : b == 32 ? 0xFF000000u : Grey64(0);
        EXPECT_EQ(GetPixel(*l, b, 150, 100), ink);
        EXPECT_EQ(GetPixel(*l, b, 151, 100), 0u);
    }
}

// --- Layers a command converts -----------------------------------------------------------------

TEST(DepthConvert, LayersToConvertSkipWhatTheCommandMayNotTouch) {
    // rows: 0 1-bit, 1 8-bit, 2 16-bit, 3 32-bit, 4 64-bit, 5 hidden 32, 6 locked 1,
    // 7 masking 8, 8 text, 9 vector, 10 pen, 11 folder, 12 unselected 1-bit; all but 12 selected.
    auto doc = MakeTree({{kLayer1bpp, -1, "s"},
                         {kLayer8bpp, -1, "s"},
                         {kLayer16bpp, -1, "s"},
                         {kLayer32bpp, -1, "s"},
                         {kLayer64bpp, -1, "s"},
                         {kLayer32bpp, -1, "sh"},
                         {kLayer1bpp, -1, "sl"},
                         {kLayer8bpp, -1, "sm"},
                         {kLayerText, -1, "s"},
                         {kLayerVector, -1, "s"},
                         {kLayerPen, -1, "s"},
                         {kLayerFolder, -1, "s"},
                         {kLayer1bpp, -1, "a"}});
    ASSERT_NE(doc, nullptr);
    // Row 12 would otherwise qualify for 8 and 32 bits just as row 0 does, so its absence from
    // those lists is due to the selection alone.
    doc->layers.SetSelected(12, false);
    doc->layers.SetCurrent(0);
    // Row 0 is already 1-bit and row 2 has no rule for 16 bits. The hidden, locked and masking
    // rows drop out for their state, and text, vector, pen and folder rows for their kind.
    EXPECT_EQ(doc->GetLayersToConvert(1), std::vector<int32_t>({1, 3, 4}));
    EXPECT_EQ(doc->GetLayersToConvert(8), std::vector<int32_t>({0, 3, 4}));
    // Narrower than what ConvertTo32bpp accepts: the text layer is listed, but the vector, pen and
    // 64-bit rows are not, although each of them converts when called directly.
    EXPECT_EQ(doc->GetLayersToConvert(32), std::vector<int32_t>({0, 1, 8}));
    // No list is offered for 64 bits even though ConvertTo64bpp works on several of these rows; 0,
    // which is no depth, also gives an empty list.
    EXPECT_TRUE(doc->GetLayersToConvert(64).empty());
    EXPECT_TRUE(doc->GetLayersToConvert(0).empty());
    // Every listed layer converts.
    for (int bits : {1, 8, 32})
        for (int32_t i : doc->GetLayersToConvert(bits)) {
            // Converts a fresh layer of the same kind instead of the listed one. Converting in
            // place would change the kinds in the tree and with them the lists for the next
            // depths.
            auto copy = MakeDoc(doc->GetLayer(i)->GetKind());
            EXPECT_TRUE(Convert(*copy, copy->GetLayer(0), bits)) << bits << " " << i;
        }
}

TEST(DepthConvert, ColouredMonoLayersAreOnlyThoseNotBlackOrWhite) {
    auto doc = MakeTree({{kLayer1bpp, -1, ""}, {kLayer8bpp, -1, ""}, {kLayer32bpp, -1, ""}});
    ASSERT_NE(doc, nullptr);
    doc->GetLayer(0)->SetColor(0xFF000000u);
    doc->GetLayer(1)->SetColor(0xFFFFFFFFu);
    // A colour on a 32-bit layer does not count, so the first answer is still false.
    doc->GetLayer(2)->SetColor(0xFF123456u);
    EXPECT_FALSE(doc->HasColouredMonoLayers());
    // White with alpha 0xFE is not white: the whole 32-bit value is compared, alpha included.
    doc->GetLayer(1)->SetColor(0xFEFFFFFFu);
    EXPECT_TRUE(doc->HasColouredMonoLayers());
    // Back to white first, so that the next answer depends on layer 0 alone, whose colour differs
    // from black by a single blue step.
    doc->GetLayer(1)->SetColor(0xFFFFFFFFu);
    doc->GetLayer(0)->SetColor(0xFF000001u);
    EXPECT_TRUE(doc->HasColouredMonoLayers());
}

TEST(DepthConvert, ThresholdsToBlackOrWhite) {
    EXPECT_EQ(ThresholdToMono32(Grey32(0x7F)), 0xFF000000u);
    EXPECT_EQ(ThresholdToMono32(Grey32(0x80)), 0xFFFFFFFFu);
    // A fully transparent pixel becomes opaque white, so the result of the threshold has no
    // transparency left.
    EXPECT_EQ(ThresholdToMono32(0x00FFFFFFu), 0xFFFFFFFFu);
    EXPECT_EQ(ThresholdToMono64(Grey64(0x7FFF)), 0xFFFF000000000000ull);
    EXPECT_EQ(ThresholdToMono64(Grey64(0x8000)), ~uint64_t(0));
}

TEST(DepthConvert, ConversionKeepsTheTreeWhole) {
    // Row 0 is a child of the folder in row 1, and row 2 stands at the top level, so one
    // conversion runs inside a folder and one outside.
    auto doc = MakeTree({{kLayer32bpp, 1, ""}, {kLayerFolder, -1, ""}, {kLayer8bpp, -1, "a"}});
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(doc->ConvertTo1bpp(doc->GetLayer(0), nullptr));
    ASSERT_TRUE(doc->ConvertTo64bpp(doc->GetLayer(2), nullptr));
    // The link is held as the folder's id, 2 here, and not as its row. Changing the depth of the
    // child must leave that id alone.
    EXPECT_EQ(doc->GetLayer(0)->GetParentId(), 2);
    ExpectTreeIntegrity(*doc);
}

}  // namespace depth_convert_test
}  // namespace neet
