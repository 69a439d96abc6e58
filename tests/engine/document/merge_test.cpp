// Merging layers: a layer into the one below it (offsets, clipping, masks, depths and the kinds
// that are refused), a folder into one layer and the panel selection into one layer, each checked
// against the compositor's picture and the tree's integrity.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_mask.h"
#include "engine/render/drawer.h"
#include "image/plain/image.h"
#include "image/tiles/tile_image.h"
#include "tests/engine/document/tree_fixture.h"
#include "tests/engine/document/tree_integrity.h"

namespace neet {
namespace merge_test {

using tree_fixture::TTreeRow;
using Tiled32 = CImageTile<CImage32, 128>;
using Tiled64 = CImageTile<CImage64, 128>;

constexpr int kSide = tree_fixture::kTreeSide;
// Pixels are packed as 0xAARRGGBB, so shifting right by 24 gives the alpha; kHalfGreen is pure
// green at alpha 0x80.
constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kBlue = 0xFF0000FFu;
constexpr uint32_t kHalfGreen = 0x8000FF00u;

// A document of kSide x kSide from tree rows, its caches ready for the compositor.
std::unique_ptr<CMangaEngine> MakeDoc(const std::vector<TTreeRow>& rows) {
    auto doc = tree_fixture::MakeTree(rows);
    // A failed build comes back as null before the document is touched. Most tests use the result
    // unchecked, so such a failure ends them at their first access.
    if (!doc) return doc;
    EXPECT_TRUE(doc->SetCanvasSize(kSide, kSide));
    doc->UpdateAll(doc->layers.GetCurrent());
    return doc;
}

// A pattern that differs per pixel: opaque and half-transparent colours and empty pixels.
uint32_t Pattern(int x, int y, int seed) {
    // v runs over 0 to 4 and picks the alpha: 0 gives an empty pixel, 1 gives 0x80, 2 gives 0x40,
    // and 3 and 4 are opaque. At (1, 0) with seed 1 the sum is 7 + 31 = 38, so v is 3 and the
    // pixel is 0xFF3D1401; at (0, 0) the sum is 31, v is 1 and the pixel is 0x80321401.
    const int v = (x * 7 + y * 13 + seed * 31) % 5;
    if (v == 0) return 0;
    const uint32_t a = v == 1 ? 0x80u : v == 2 ? 0x40u : 0xFFu;
    const uint32_t r = static_cast<uint32_t>((x * 11 + seed * 50) & 0xFF);
    const uint32_t g = static_cast<uint32_t>((y * 9 + seed * 20) & 0xFF);
    const uint32_t b = static_cast<uint32_t>((x * y + seed) & 0xFF);
    return a << 24 | r << 16 | g << 8 | b;
}

// Fills the kSide square from the image's own origin, whatever the layer's offset. The layer must
// be a 32-bit one, as the pixels go through GetImage32; OnUpdate follows the last write.
void Paint32(CMangaLayer& l, int seed) {
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) l.GetImage32().SetPixel(x, y, Pattern(x, y, seed));
    l.OnUpdate();
}

// Spreads an 8-bit-per-channel pixel to 16 bits per channel, keeping the channel order.
// Multiplying by 257 repeats the byte, so 0 stays 0, 0x80 becomes 0x8080 and 0xFF becomes 0xFFFF,
// the full range at both ends.
uint64_t Widen(uint32_t p) {
    uint64_t out = 0;
    // Starting at the alpha byte and shifting before each addition leaves alpha in the top 16
    // bits: 0x8000FF00 becomes 0x80800000FFFF0000.
    for (int c = 3; c >= 0; --c) out = out << 16 | uint64_t((p >> (c * 8)) & 0xFF) * 257;
    return out;
}

// Paints the same picture as Paint32 does for the same seed, at 16 bits per channel, so tests can
// swap depths without changing the content. The layer must be a 64-bit one.
void Paint64(CMangaLayer& l, int seed) {
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) l.GetImage64().SetPixel(x, y, Widen(Pattern(x, y, seed)));
    l.OnUpdate();
}

// Draws the document into a fresh image of the canvas size, which the tests take as the reference
// picture. Anything beyond the canvas is missing from it, so tests that care about such pixels
// also read the layer's image.
std::unique_ptr<Tiled32> Render(CMangaEngine& doc, bool selectedOnly) {
    auto target = std::make_unique<Tiled32>();
    EXPECT_TRUE(target->Resize(doc.width, doc.height));
    CMangaDrawOption option;
    // A fully transparent background keeps the document's own alpha in the result, so a merge that
    // changes coverage shows up as a difference and not just one that changes colour.
    option.background = 0;
    option.selectedOnly = selectedOnly;
    EXPECT_TRUE(doc.RenderToTiledImage(nullptr, *target, option));
    return target;
}

// Number of pixels whose channels differ by more than tolerance; the first one is reported.
int CountDifferences(const Tiled32& a, const Tiled32& b, int tolerance) {
    // The walk covers a's size, so b must be at least as large, and pixels of b beyond a are not
    // looked at. That allows a canvas-sized render as a and a layer's image as b.
    int n = 0;
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            const uint32_t p = a.GetPixel(x, y);
            const uint32_t q = b.GetPixel(x, y);
            bool differs = false;
            // The steps of 8 bits visit all four channels, alpha included; one channel beyond the
            // tolerance is enough to count the pixel once.
            for (int c = 0; c < 32; c += 8)
                differs =
                    differs || std::abs(int((p >> c) & 0xFF) - int((q >> c) & 0xFF)) > tolerance;
            // n rises for each differing pixel, but the failure message is written just for the
            // first, which keeps a wholly wrong picture from flooding the log. ADD_FAILURE marks
            // the test failed on its own, even before the caller checks the count.
            if (differs && n++ == 0)
                ADD_FAILURE() << "first difference at (" << x << ", " << y << "): " << std::hex << p
                              << " vs " << q;
        }
    }
    return n;
}

// --- Merge Down ------------------------------------------------------------------------------

TEST(MergeDown, OffsetsBlitAtTheirDifference) {
    auto doc = MakeDoc({{kLayer32bpp, -1, ""}, {kLayer32bpp, -1, "a"}});
    CMangaLayer* lower = doc->GetLayer(0);
    CMangaLayer* upper = doc->GetLayer(1);
    // The upper image's (0, 0) lies at canvas (10, 5), which is (10 - 3, 5 - 2) = (7, 3) in the
    // lower image. The empty neighbours checked below catch a blit that is off by a pixel or that
    // smears.
    lower->SetOffset(3, 2);
    upper->SetOffset(10, 5);
    upper->GetImage32().SetPixel(0, 0, kRed);
    upper->OnUpdate();
    const int32_t lowerId = lower->GetId();

    ASSERT_TRUE(doc->MergeDown(1));
    ASSERT_EQ(doc->layers.GetCount(), 1);
    const CMangaLayer* merged = doc->GetLayer(0);
    // The merge happens in the lower layer: it keeps its id and its offset, and the upper one goes
    // away.
    EXPECT_EQ(merged->GetId(), lowerId);
    EXPECT_EQ(merged->GetImage32().GetPixel(7, 3), kRed);
    EXPECT_EQ(merged->GetImage32().GetPixel(6, 3), 0u);
    EXPECT_EQ(merged->GetImage32().GetPixel(7, 2), 0u);
    EXPECT_EQ(merged->GetImage32().GetPixel(8, 4), 0u);
    EXPECT_EQ(merged->GetOffsetX(), 3);
    EXPECT_EQ(merged->GetOffsetY(), 2);
    ExpectTreeIntegrity(*doc);
}

// Pixels of the upper layer beyond the lower one's image (off the canvas) are kept: the lower
// image grows, leftward and upward in whole tiles with its offset following.
TEST(MergeDown, UpperPixelsBeyondTheLowerImageAreKept) {
    struct TCase {
        int upperX, upperY;  // the upper layer's offset; its pixel sits at its image's (1, 2)
        int growLeft, growTop;
    };
    // The growth follows the upper image's edge, not the painted pixel. With an offset of -3 one
    // tile of 128 is enough; with -130 two tiles are added, although the pixel's row, -130 + 2 =
    // -128, would fit in one. An offset of -1 still costs a whole tile.
    const TCase cases[] = {
        {40, 0, 0, 0}, {0, 31, 0, 0}, {-3, 0, 128, 0}, {0, -130, 0, 256}, {-129, -1, 256, 128},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "upper at " << c.upperX << ", " << c.upperY);
        auto doc = MakeDoc({{kLayer32bpp, -1, ""}, {kLayer32bpp, -1, "a"}});
        CMangaLayer* lower = doc->GetLayer(0);
        CMangaLayer* upper = doc->GetLayer(1);
        lower->GetImage32().SetPixel(5, 5, kBlue);
        upper->SetOffset(c.upperX, c.upperY);
        upper->GetImage32().SetPixel(1, 2, kRed);
        doc->UpdateAll(1);
        const auto before = Render(*doc, false);
        ASSERT_TRUE(doc->MergeDown(1));
        // The offset moves by exactly what was added on the left and top, so the old pixels stay
        // where they were on the canvas.
        EXPECT_EQ(lower->GetOffsetX(), -c.growLeft);
        EXPECT_EQ(lower->GetOffsetY(), -c.growTop);
        const auto& image = lower->GetImage32();
        // The pixel's canvas position plus the growth gives its place in the grown image: an upper
        // offset of (-129, -1) with growth (256, 128) puts it at (128, 129).
        EXPECT_EQ(image.GetPixel(c.upperX + 1 + c.growLeft, c.upperY + 2 + c.growTop), kRed);
        EXPECT_EQ(image.GetPixel(5 + c.growLeft, 5 + c.growTop), kBlue);
        // Growth to the right is left open, so the width is held to a lower bound and not to an
        // exact value.
        EXPECT_GE(image.width, kSide + c.growLeft);
        // The render sees just the canvas, so this shows that nothing visible moved; the pixels
        // beyond the canvas are covered by the reads above.
        EXPECT_EQ(CountDifferences(*before, *Render(*doc, false), 0), 0);
        ExpectTreeIntegrity(*doc);
    }
}

// The extremes would overflow when an image size is added or the offset is negated, while 200000
// stays well inside the integer range and must still be refused. One document serves all three
// offsets, so a refusal that left a trace would also upset the next round.
TEST(MergeDown, OffsetsTooFarApartAreRefusedKeepingBothLayers) {
    auto doc = MakeDoc({{kLayer32bpp, -1, ""}, {kLayer32bpp, -1, "a"}});
    CMangaLayer* lower = doc->GetLayer(0);
    CMangaLayer* upper = doc->GetLayer(1);
    upper->GetImage32().SetPixel(0, 0, kRed);
    for (const int offset : {INT32_MAX, INT32_MIN, 200000}) {
        upper->SetOffset(offset, 0);
        EXPECT_FALSE(doc->MergeDown(1)) << offset;
        ASSERT_EQ(doc->layers.GetCount(), 2);
        EXPECT_EQ(lower->GetOffsetX(), 0);
        EXPECT_EQ(lower->GetWidth(), kSide);
        EXPECT_EQ(upper->GetImage32().GetPixel(0, 0), kRed);
    }
}

// Normal blends at every pairing of the colour depths: the document looks as it did.
TEST(MergeDown, NormalBlendsEqualTheCompositor) {
    struct TCase {
        int32_t lowerKind, upperKind;
        int opacity;
        int tolerance;  // 64-bit pixels drawn into the 32-bit render round once more
    };
    // A tolerance of 0 asks for the compositor's exact result and 1 allows a single step of
    // rounding per channel. Opacity 0 is included because the merge must then leave the lower
    // pixels as they are.
    const TCase cases[] = {
        {kLayer32bpp, kLayer32bpp, 255, 0}, {kLayer32bpp, kLayer32bpp, 128, 0},
        {kLayer32bpp, kLayer32bpp, 0, 0},   {kLayer64bpp, kLayer64bpp, 200, 1},
        {kLayer64bpp, kLayer32bpp, 255, 1}, {kLayer32bpp, kLayer64bpp, 100, 1},
        {kLayer32bpp, kLayer8bpp, 180, 1},  {kLayer32bpp, kLayer1bpp, 255, 0},
        {kLayer64bpp, kLayer8bpp, 255, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "lower " << c.lowerKind << " upper " << c.upperKind
                                        << " opacity " << c.opacity);
        auto doc = MakeDoc({{c.lowerKind, -1, ""}, {c.upperKind, -1, "a"}});
        CMangaLayer* lower = doc->GetLayer(0);
        CMangaLayer* upper = doc->GetLayer(1);
        // The table's lower layers are 64-bit or 32-bit, so the else branch is enough here; a new
        // lower kind in the table would need its own painting.
        if (lower->Is64bpp())
            Paint64(*lower, 1);
        else
            Paint32(*lower, 1);
        if (upper->Is64bpp()) Paint64(*upper, 2);
        if (upper->Is32bpp()) Paint32(*upper, 2);
        if (upper->Is8bpp() || upper->Is1bpp()) {
            // 8-bit and 1-bit layers store no colour per pixel; what they draw takes the layer's
            // colour, so one with three different channels reveals swapped channels.
            upper->SetColor(0xFF3080C0u);
            for (int y = 0; y < kSide; ++y) {
                for (int x = 0; x < kSide; ++x) {
                    // The pattern's alpha serves as the density: 0, 0x40, 0x80 or 0xFF. The 1-bit
                    // layer sets its pixel from 0x80 up, so 0x40 gives an empty pixel and 0x80 a
                    // set one.
                    const int v = int(Pattern(x, y, 3) >> 24);
                    if (upper->Is8bpp()) upper->GetImage8().SetPixel(x, y, uint8_t(v));
                    if (upper->Is1bpp()) upper->GetImage1().SetPixel(x, y, v >= 0x80 ? 1 : 0);
                }
            }
            upper->OnUpdate();
        }
        upper->SetAlpha(c.opacity);
        // The offset puts the upper image's first three rows above the canvas and shifts the
        // columns by 5, so the blend runs with unaligned source and target positions.
        upper->SetOffset(5, -3);
        doc->UpdateAll(1);
        const auto before = Render(*doc, false);
        ASSERT_TRUE(doc->MergeDown(1));
        // The lower layer decides the depth of the result, also when the upper one has more bits.
        EXPECT_EQ(doc->GetLayer(0)->GetKind(), c.lowerKind);
        const auto after = Render(*doc, false);
        EXPECT_EQ(CountDifferences(*before, *after, c.tolerance), 0);
        ExpectTreeIntegrity(*doc);
    }
}

TEST(MergeDown, ClippingOntoItsBaseKeepsTheBaseAlpha) {
    // Rows: base, clipping layer on it.
    auto doc = MakeDoc({{kLayer32bpp, -1, ""}, {kLayer32bpp, -1, "ca"}});
    CMangaLayer* base = doc->GetLayer(0);
    CMangaLayer* clip = doc->GetLayer(1);
    base->GetImage32().SetPixel(0, 0, kBlue);
    base->GetImage32().SetPixel(1, 0, kHalfGreen);
    base->OnUpdate();
    // Red goes over an opaque, a half-transparent and an empty base pixel, one of each, so the
    // checks below cover full, part and no coverage by the base.
    for (int x = 0; x < 3; ++x) clip->GetImage32().SetPixel(x, 0, kRed);
    clip->OnUpdate();
    doc->UpdateAll(1);
    const auto before = Render(*doc, false);

    ASSERT_TRUE(doc->MergeDown(1));
    const CMangaLayer* merged = doc->GetLayer(0);
    EXPECT_EQ(merged->GetImage32().GetPixel(0, 0), kRed);
    EXPECT_EQ(merged->GetImage32().GetPixel(1, 0) >> 24, 0x80u);  // the base's alpha, exactly
    EXPECT_EQ(merged->GetImage32().GetPixel(2, 0), 0u);           // transparent stays so
    EXPECT_EQ(CountDifferences(*before, *Render(*doc, false), 0), 0);
}

// The lower layer is itself clipping and empty where the upper one has red. Keeping the lower
// alpha, as is done for a base, would lose that pixel; here it must land, and the merged layer
// goes on clipping to the row below.
TEST(MergeDown, ClippingOntoAClippingLayerUsesThePlainOp) {
    auto doc = MakeDoc({{kLayer32bpp, -1, ""}, {kLayer32bpp, -1, "c"}, {kLayer32bpp, -1, "ca"}});
    CMangaLayer* lower = doc->GetLayer(1);
    CMangaLayer* upper = doc->GetLayer(2);
    upper->GetImage32().SetPixel(2, 0, kRed);
    upper->OnUpdate();
    ASSERT_TRUE(doc->MergeDown(2));
    EXPECT_EQ(lower->GetImage32().GetPixel(2, 0), kRed);
    EXPECT_TRUE(lower->GetClipping());
    ExpectTreeIntegrity(*doc);
}

// The same rule at 16 bits per channel: the base alpha 0x80 is widened to 0x8080 and must come
// back unchanged in the top 16 bits, and an empty base pixel stays wholly zero.
TEST(MergeDown, SixtyFourBitClippingKeepsTheBaseAlpha) {
    auto doc = MakeDoc({{kLayer64bpp, -1, ""}, {kLayer64bpp, -1, "ca"}});
    CMangaLayer* base = doc->GetLayer(0);
    base->GetImage64().SetPixel(0, 0, Widen(kHalfGreen));
    doc->GetLayer(1)->GetImage64().SetPixel(0, 0, Widen(kRed));
    doc->GetLayer(1)->GetImage64().SetPixel(1, 0, Widen(kRed));
    ASSERT_TRUE(doc->MergeDown(1));
    EXPECT_EQ(base->GetImage64().GetPixel(0, 0) >> 48, 0x8080u);
    EXPECT_EQ(base->GetImage64().GetPixel(1, 0), 0u);
}

// A mask layer erases the layer below where it has pixels, a stencil layer where it has none.
TEST(MergeDown, MaskingLayersEraseAsTheCompositorMasks) {
    // Type 0 is the mask and type 1 the stencil. The upper layer has an opaque pixel at x = 0, a
    // half-transparent one at x = 1 and none at x = 2 and 3.
    for (const int type : {0, 1}) {
        SCOPED_TRACE(type);
        auto doc = MakeDoc({{kLayer32bpp, -1, ""}, {kLayer32bpp, -1, "ma"}});
        CMangaLayer* lower = doc->GetLayer(0);
        CMangaLayer* upper = doc->GetLayer(1);
        ASSERT_TRUE(upper->SetMaskingType(type));
        for (int x = 0; x < 4; ++x) lower->GetImage32().SetPixel(x, 0, kBlue);
        upper->GetImage32().SetPixel(0, 0, kRed);
        upper->GetImage32().SetPixel(1, 0, 0x80FF0000u);
        lower->OnUpdate();
        upper->OnUpdate();
        doc->UpdateAll(1);
        const auto before = Render(*doc, false);
        ASSERT_TRUE(doc->MergeDown(1));
        // The mask erases x = 0 and leaves x = 2 alone; the stencil does the reverse. The
        // half-transparent x = 1 has no fixed value here and is held to the compositor's picture,
        // give or take one step.
        EXPECT_EQ(lower->GetImage32().GetPixel(type == 0 ? 0 : 2, 0) >> 24, 0u);
        EXPECT_EQ(lower->GetImage32().GetPixel(type == 0 ? 2 : 0, 0), kBlue);
        EXPECT_EQ(CountDifferences(*before, *Render(*doc, false), 1), 0);
    }
}

// The upper layer's mask hides only its own pixels; the lower layer keeps its pixels and mask.
TEST(MergeDown, UpperMaskIsBakedIntoTheUpperPixelsOnly) {
    for (const bool lowerHasMask : {false, true}) {
        SCOPED_TRACE(lowerHasMask ? "lower with a mask" : "lower without a mask");
        auto doc = MakeDoc({{kLayer32bpp, -1, ""}, {kLayer32bpp, -1, "a"}});
        CMangaLayer* lower = doc->GetLayer(0);
        CMangaLayer* upper = doc->GetLayer(1);
        // Both layers are filled at the same four pixels, so each result tells which layer won:
        // blue where the mask hid the upper one, red where it did not.
        for (int x = 0; x < 4; ++x) {
            lower->GetImage32().SetPixel(x, 0, kBlue);
            upper->GetImage32().SetPixel(x, 0, kRed);
        }
        lower->OnUpdate();
        upper->OnUpdate();
        CMangaLayerMask* mask = upper->AddMask(0);
        ASSERT_NE(mask, nullptr);
        // Mask values count how much is hidden: 0 shows the pixel and 65535 hides it. The value
        // just below the maximum tests that near-hidden pixels are scaled and rounded as the
        // compositor does it.
        mask->image.SetPixel(0, 0, 65535);  // hidden
        mask->image.SetPixel(1, 0, 32768);  // half
        mask->image.SetPixel(2, 0, 65534);  // all but hidden
        mask->OnUpdate();
        if (lowerHasMask) {
            CMangaLayerMask* own = lower->AddMask(0);
            ASSERT_NE(own, nullptr);
            // The lower mask hides x = 3, where the upper layer is unmasked, so the two masks can
            // be told apart after the merge.
            own->image.SetPixel(3, 0, 65535);
            own->OnUpdate();
        }
        doc->UpdateAll(1);
        const auto before = Render(*doc, false);

        ASSERT_TRUE(doc->MergeDown(1));
        EXPECT_EQ(lower->GetImage32().GetPixel(0, 0), kBlue);
        // The red lands in the lower image even when the lower mask hides that spot, because the
        // merge writes pixels without looking at the lower mask.
        EXPECT_EQ(lower->GetImage32().GetPixel(3, 0), kRed);
        ASSERT_EQ(lower->HasMask(), lowerHasMask);
        if (lowerHasMask) {
            EXPECT_EQ(lower->GetMask()->image.GetPixel(3, 0), 65535);
            // The upper mask was 65535 and 32768 at these two places; zeros here prove that it was
            // not copied or added into the lower one.
            EXPECT_EQ(lower->GetMask()->image.GetPixel(0, 0), 0);
            EXPECT_EQ(lower->GetMask()->image.GetPixel(1, 0), 0);
        }
        // The lower layer's own mask goes on hiding what lands under it.
        if (!lowerHasMask) {
            // With a lower mask the pictures differ rightly: the red at x = 3 shows before the
            // merge and is hidden after it. That is why the comparison is made just in the other
            // case.
            EXPECT_EQ(CountDifferences(*before, *Render(*doc, false), 1), 0);
        }
    }
}

TEST(MergeDown, DisabledUpperMaskHidesNothing) {
    auto doc = MakeDoc({{kLayer32bpp, -1, ""}, {kLayer32bpp, -1, "a"}});
    CMangaLayer* lower = doc->GetLayer(0);
    CMangaLayer* upper = doc->GetLayer(1);
    upper->GetImage32().SetPixel(0, 0, kRed);
    upper->OnUpdate();
    CMangaLayerMask* mask = upper->AddMask(0);
    ASSERT_NE(mask, nullptr);
    // Enabled, this value would hide the red pixel. Switched off, the mask must neither hide it
    // nor pass to the lower layer.
    mask->image.SetPixel(0, 0, 65535);
    mask->SetEnabled(false);
    doc->UpdateAll(1);
    const auto before = Render(*doc, false);
    ASSERT_TRUE(doc->MergeDown(1));
    EXPECT_EQ(lower->GetImage32().GetPixel(0, 0), kRed);
    EXPECT_FALSE(lower->HasMask());
    EXPECT_EQ(CountDifferences(*before, *Render(*doc, false), 0), 0);
}

TEST(MergeDown, EightBitLayersBlendAsNormalWhateverTheMode) {
    // Slot 0 keeps the overlap's density for mode 1 and slot 1 the one for mode 3, so that the two
    // runs can be compared after the loop.
    uint8_t results[2] = {};
    for (const int mode : {1, 3}) {  // normal, multiply
        auto doc = MakeDoc({{kLayer8bpp, -1, ""}, {kLayer8bpp, -1, "a"}});
        doc->GetLayer(0)->GetImage8().SetPixel(0, 0, 100);
        doc->GetLayer(1)->GetImage8().SetPixel(0, 0, 100);
        doc->GetLayer(1)->GetImage8().SetPixel(1, 0, 255);
        doc->GetLayer(1)->SetBlendMode(mode);
        ASSERT_TRUE(doc->MergeDown(1));
        results[mode == 1 ? 0 : 1] = doc->GetLayer(0)->GetImage8().GetPixel(0, 0);
        EXPECT_EQ(doc->GetLayer(0)->GetImage8().GetPixel(1, 0), 255);
    }
    // Density 100 over 100 must come out above 100, which rules out both dropping the upper pixel
    // and plain replacement. The equality after it shows that the mode made no difference.
    EXPECT_GT(results[0], 100);
    EXPECT_EQ(results[0], results[1]);
}

TEST(MergeDown, ColouredOneBitOntoEightBitGivesDensityFromLuma) {
    auto doc = MakeDoc({{kLayer8bpp, -1, ""}, {kLayer1bpp, -1, "a"}});
    CMangaLayer* upper = doc->GetLayer(1);
    upper->SetColor(0xFF404040u);  // luma 64 whatever the weights
    upper->GetImage1().SetPixel(4, 4, 1);
    ASSERT_TRUE(doc->MergeDown(1));
    // The result is 255 minus the luma, so the grey of 64 gives a density of 191; a dark colour
    // gives more density than a light one. The unset neighbour stays at 0, so the colour is
    // applied just where a bit is set.
    EXPECT_EQ(doc->GetLayer(0)->GetImage8().GetPixel(4, 4), 255 - 64);
    EXPECT_EQ(doc->GetLayer(0)->GetImage8().GetPixel(5, 4), 0);
}

// Each layer brings one pixel that the other lacks, so a merge that copied the upper image over
// the lower one would lose (0, 0).
TEST(MergeDown, OneBitLayersUnite) {
    auto doc = MakeDoc({{kLayer1bpp, -1, ""}, {kLayer1bpp, -1, "a"}});
    doc->GetLayer(0)->GetImage1().SetPixel(0, 0, 1);
    doc->GetLayer(1)->GetImage1().SetPixel(1, 0, 1);
    ASSERT_TRUE(doc->MergeDown(1));
    const auto& image = doc->GetLayer(0)->GetImage1();
    EXPECT_EQ(image.GetPixel(0, 0), 1);
    EXPECT_EQ(image.GetPixel(1, 0), 1);
    EXPECT_EQ(image.GetPixel(2, 0), 0);
}

// No layer pair without a pixel path loses the upper layer: refused, nothing changed.
TEST(MergeDown, PairsWithoutAPixelPathAreRefused) {
    struct TCase {
        int32_t lowerKind, upperKind;
    };
    // A 16-bit layer is refused on either side, as are folder, text, vector and pen layers below
    // and a folder above. A vector layer above is missing from the table because it is rasterised
    // and merged.
    const TCase cases[] = {
        {kLayer16bpp, kLayer32bpp},  {kLayerFolder, kLayer32bpp}, {kLayerText, kLayer32bpp},
        {kLayerVector, kLayer32bpp}, {kLayerPen, kLayer32bpp},    {kLayer32bpp, kLayer16bpp},
        {kLayer64bpp, kLayer16bpp},  {kLayer1bpp, kLayer16bpp},   {kLayer32bpp, kLayerFolder},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "lower " << c.lowerKind << " upper " << c.upperKind);
        auto doc = MakeDoc({{c.lowerKind, -1, ""}, {c.upperKind, -1, "a"}});
        CMangaLayer* upper = doc->GetLayer(1);
        // A real pixel goes in first, so a refusal that had already cleared or moved the upper
        // image would be noticed.
        if (upper->Is16bpp()) upper->GetImage16().SetPixel(0, 0, 40000);
        if (upper->Is32bpp()) upper->GetImage32().SetPixel(0, 0, kRed);
        const int32_t upperId = upper->GetId();
        EXPECT_FALSE(doc->MergeDown(1));
        ASSERT_EQ(doc->layers.GetCount(), 2);
        // The pointer is compared as well as the id and the kind, so replacing the layer with a
        // converted copy would count as a change.
        EXPECT_EQ(doc->GetLayer(1), upper);
        EXPECT_EQ(upper->GetId(), upperId);
        EXPECT_EQ(upper->GetKind(), c.upperKind);
        if (upper->Is16bpp()) {
            EXPECT_EQ(upper->GetImage16().GetPixel(0, 0), 40000);
        }
        if (upper->Is32bpp()) {
            EXPECT_EQ(upper->GetImage32().GetPixel(0, 0), kRed);
        }
        ExpectTreeIntegrity(*doc);
    }
}

TEST(MergeDown, MissingLayersAreRefused) {
    auto doc = MakeDoc({{kLayer32bpp, -1, ""}, {kLayer32bpp, -1, "a"}});
    // Index 0 exists but has nothing below it, and 2 is one past the last of the two rows. For
    // INT32_MIN even working out index - 1 would overflow, so the range has to be checked first.
    for (const int index : {-1, 0, 2, 1000, INT32_MIN, INT32_MAX}) {
        EXPECT_FALSE(doc->MergeDown(index)) << index;
        EXPECT_EQ(doc->layers.GetCount(), 2);
    }
    // Checked after all six attempts: a refused merge must not mark the document as changed.
    EXPECT_FALSE(doc->IsModified());
}

TEST(MergeDown, MergedLayerEndsActiveAndAloneSelected) {
    // Rows: a folder holding two layers, and a layer above it selected too.
    auto doc = MakeDoc({{kLayer32bpp, 2, ""},
                        {kLayer32bpp, 2, "as"},
                        {kLayerFolder, -1, ""},
                        {kLayer32bpp, -1, "s"}});
    CMangaLayer* lower = doc->GetLayer(0);
    ASSERT_TRUE(doc->MergeDown(1));
    // The upper row goes away, so the folder moves from index 2 to index 1 and the lower layer
    // stays at 0.
    EXPECT_EQ(doc->layers.GetCount(), 3);
    EXPECT_EQ(doc->layers.GetCurrentItem(), lower);
    // The layer on top was selected before and must have been dropped from the selection, leaving
    // the merged one alone.
    EXPECT_EQ(doc->layers.GetSelectedIndices(), std::vector<int32_t>{0});
    EXPECT_EQ(lower->GetParentId(), doc->GetLayer(1)->GetId());
    EXPECT_TRUE(doc->IsModified());
    ExpectTreeIntegrity(*doc);
}

TEST(MergeDown, VectorLayerIsRasterisedOntoTheLayerBelow) {
    auto doc = MakeDoc({{kLayer32bpp, -1, ""}, {kLayerVector, -1, "a"}});
    ASSERT_TRUE(doc->MergeDown(1));
    EXPECT_EQ(doc->layers.GetCount(), 1);
    EXPECT_TRUE(doc->GetLayer(0)->Is32bpp());
    ExpectTreeIntegrity(*doc);
}

// --- Merge Folder ----------------------------------------------------------------------------

// Rows: a layer below, a folder with two layers (one clipping, offsets), a layer above.
std::unique_ptr<CMangaEngine> MakeFolderDoc(const char* folderFlags) {
    // Parent 3 is a row index, and a folder's children come before it in the list. Ids are counted
    // from 1, so the folder's id is 4 and the next new layer gets 6.
    auto doc = MakeDoc({{kLayer32bpp, -1, ""},
                        {kLayer32bpp, 3, ""},
                        {kLayer32bpp, 3, "c"},
                        {kLayerFolder, -1, folderFlags},
                        {kLayer32bpp, -1, ""}});
    if (!doc) return doc;
    // A different seed for each layer gives each its own picture, so a layer that is missing,
    // doubled or drawn in the wrong order changes the result.
    Paint32(*doc->GetLayer(0), 1);
    Paint32(*doc->GetLayer(1), 2);
    Paint32(*doc->GetLayer(2), 3);
    Paint32(*doc->GetLayer(4), 4);
    doc->GetLayer(1)->SetOffset(4, 6);
    doc->GetLayer(2)->SetAlpha(150);
    doc->GetLayer(3)->SetName(L"Faces");
    // MergeFolder takes no index and works on the active layer, so the folder is made both active
    // and selected here, whatever flags the caller passed for it.
    doc->layers.SetCurrent(3);
    doc->layers.SelectOnly(3);
    doc->UpdateAll(3);
    return doc;
}

TEST(MergeFolder, NormalFolderEqualsTheCompositor) {
    for (const int opacity : {255, 128}) {
        SCOPED_TRACE(opacity);
        auto doc = MakeFolderDoc("");
        doc->GetLayer(3)->SetAlpha(opacity);
        const auto before = Render(*doc, false);
        ASSERT_TRUE(doc->MergeFolder());
        // The folder and its two children become one layer, so 5 - 3 + 1 = 3 remain, and it takes
        // the block's place between the lower and the upper layer.
        ASSERT_EQ(doc->layers.GetCount(), 3);
        const CMangaLayer* merged = doc->GetLayer(1);
        EXPECT_TRUE(merged->Is32bpp());
        EXPECT_EQ(doc->layers.GetCurrentItem(), merged);
        EXPECT_EQ(merged->GetName(), L"Faces");
        EXPECT_EQ(merged->GetBlendMode(), 1);
        // Five rows used the ids 1 to 5, so 6 shows that the result is a new layer and not the
        // folder or one of its children.
        EXPECT_EQ(merged->GetId(), 6);
        // A folder at part opacity is drawn into the merged pixels, which round once more.
        EXPECT_EQ(CountDifferences(*before, *Render(*doc, false), opacity == 255 ? 0 : 1), 0);
        ExpectTreeIntegrity(*doc);
    }
}

TEST(MergeFolder, FolderMaskIsDrawnIntoTheMergedLayer) {
    auto doc = MakeFolderDoc("");
    CMangaLayerMask* mask = doc->GetLayer(3)->AddMask(0);
    ASSERT_NE(mask, nullptr);
    // Hides the whole of row 8. The mask holds just 0 and 65535, so no pixel is hidden in part and
    // the pictures can be compared without a tolerance.
    for (int x = 0; x < kSide; ++x) mask->image.SetPixel(x, 8, 65535);
    mask->OnUpdate();
    doc->UpdateAll(3);
    const auto before = Render(*doc, false);
    ASSERT_TRUE(doc->MergeFolder());
    const CMangaLayer* merged = doc->layers.GetCurrentItem();
    EXPECT_FALSE(merged->HasMask());
    EXPECT_EQ(merged->GetImage32().GetPixel(10, 8), 0u);
    EXPECT_EQ(CountDifferences(*before, *Render(*doc, false), 0), 0);
}

// A folder inside a hidden folder still gives its pixels, not an empty layer.
TEST(MergeFolder, FolderUnderAHiddenParentKeepsItsPixels) {
    auto doc = MakeDoc({{kLayer32bpp, 1, ""},
                        {kLayerFolder, 3, "a"},
                        {kLayer32bpp, 3, ""},
                        {kLayerFolder, -1, "h"}});
    doc->GetLayer(0)->GetImage32().SetPixel(3, 3, kRed);
    doc->UpdateAll(1);
    ASSERT_TRUE(doc->MergeFolder());
    const CMangaLayer* merged = doc->layers.GetCurrentItem();
    // The merged layer stays in the hidden outer folder, row 3 with id 4. That folder hides it
    // from a render of the document, so the pixel is read from the layer's own image.
    EXPECT_EQ(merged->GetParentId(), 4);
    EXPECT_EQ(merged->GetImage32().GetPixel(3, 3), kRed);
    ExpectTreeIntegrity(*doc);
}

TEST(MergeFolder, PassThroughFolderBecomesNormal) {
    auto doc = MakeFolderDoc("t");
    ASSERT_TRUE(doc->MergeFolder());
    // Pass-through has a meaning for folders; the raster layer that replaces one gets mode 1,
    // normal.
    EXPECT_EQ(doc->layers.GetCurrentItem()->GetBlendMode(), 1);
    ExpectTreeIntegrity(*doc);
}

TEST(MergeFolder, FlagsOfTheFolderCarryOver) {
    auto doc = MakeFolderDoc("hc");
    ASSERT_TRUE(doc->MergeFolder());
    const CMangaLayer* merged = doc->layers.GetCurrentItem();
    EXPECT_FALSE(merged->GetVisible());
    EXPECT_TRUE(merged->GetClipping());
    // The folder had no masking flag, so the result must have none either: the flags are taken
    // from the folder, not switched on as a group.
    EXPECT_FALSE(merged->GetMasking());
    // Drawn while hidden: the merged pixels are the folder's, not empty.
    EXPECT_TRUE(merged->GetImage32().HasContent());
}

// A folder inside another folder is replaced in place: the merged layer stays in the outer one.
TEST(MergeFolder, NestedFolderStaysInItsParent) {
    // Rows: outer folder (4) holding a layer and the folder (3) of two layers; a layer on top.
    auto doc = MakeDoc({{kLayer32bpp, 4, ""},
                        {kLayer32bpp, 3, ""},
                        {kLayer32bpp, 3, ""},
                        {kLayerFolder, 4, "a"},
                        {kLayerFolder, -1, ""},
                        {kLayer32bpp, -1, ""}});
    // One painted child is enough, as the test is about the position in the tree: the pixels just
    // need to be there for the comparison at the end.
    Paint32(*doc->GetLayer(1), 5);
    doc->UpdateAll(3);
    const auto before = Render(*doc, false);
    ASSERT_TRUE(doc->MergeFolder());
    ASSERT_EQ(doc->layers.GetCount(), 4);
    const CMangaLayer* merged = doc->layers.GetCurrentItem();
    // The inner block at rows 1 to 3 shrinks to index 1, above the outer folder's other layer.
    // Parent id 5 is that outer folder, which was row 4.
    EXPECT_EQ(doc->layers.GetCurrent(), 1);
    EXPECT_EQ(merged->GetParentId(), 5);
    ExpectTreeIntegrity(*doc);
    EXPECT_EQ(CountDifferences(*before, *Render(*doc, false), 0), 0);
}

// A damaged tree (a folder naming itself as its parent) ends the walk and keeps its flags.
TEST(MergeFolder, FolderThatNamesItselfAsParentEndsTheWalk) {
    auto doc = MakeDoc({{kLayer32bpp, -1, ""}, {kLayer32bpp, 2, ""}, {kLayerFolder, -1, "ha"}});
    CMangaLayer* folder = doc->GetLayer(2);
    // Following parent ids from this folder comes back to itself each time, so a walk without a
    // stop would hang the test.
    folder->SetParentId(folder->GetId());
    doc->GetLayer(1)->GetImage32().SetPixel(2, 2, kRed);
    const CMangaLayer* bottom = doc->GetLayer(0);
    EXPECT_TRUE(doc->MergeFolder());
    // How many layers remain is left open for a tree this broken. What must hold is that the
    // unrelated bottom layer survives and that the active layer is a hidden raster one.
    ASSERT_GE(doc->layers.GetCount(), 1);
    EXPECT_EQ(doc->GetLayer(0), bottom);
    const CMangaLayer* merged = doc->layers.GetCurrentItem();
    ASSERT_NE(merged, nullptr);
    EXPECT_FALSE(merged->IsFolder());
    EXPECT_FALSE(merged->GetVisible());
}

TEST(MergeFolder, FullListIsRefusedBeforeAnythingChanges) {
    // The folder is hidden because merging draws its content all the same; a refusal that came
    // after switching it to visible would show in the check below.
    auto doc = MakeFolderDoc("h");
    while (doc->layers.GetCount() < kDocumentMaxLayers)
        ASSERT_NE(tree_fixture::AppendLayer(*doc, kLayer32bpp), nullptr);
    // The rows added above must not decide what is merged, so the folder is made active and
    // selected again.
    doc->layers.SetCurrent(3);
    doc->layers.SelectOnly(3);
    const CMangaLayer* folder = doc->GetLayer(3);
    // The merge would end with fewer layers, yet it is refused: the new layer needs a free place
    // while the old rows are still in the list.
    EXPECT_FALSE(doc->MergeFolder());
    EXPECT_EQ(doc->layers.GetCount(), kDocumentMaxLayers);
    EXPECT_EQ(doc->GetLayer(3), folder);
    EXPECT_FALSE(folder->GetVisible());
    EXPECT_EQ(doc->layers.GetCurrent(), 3);
    EXPECT_FALSE(doc->IsModified());
    ExpectTreeIntegrity(*doc);
    // One place short of full is enough.
    doc->layers.RemoveAt(kDocumentMaxLayers - 1);
    doc->layers.SetCurrent(3);
    doc->layers.SelectOnly(3);
    EXPECT_TRUE(doc->MergeFolder());
    ExpectTreeIntegrity(*doc);
}

// The compositor does not draw 16-bit layers: a folder or selection holding one with pixels is
// refused rather than merged without them; an empty one is no loss.
TEST(MergeFolder, SixteenBitPixelsInsideAreRefused) {
    for (const bool withPixels : {true, false}) {
        SCOPED_TRACE(withPixels);
        auto doc = MakeDoc({{kLayer32bpp, 2, ""}, {kLayer16bpp, 2, ""}, {kLayerFolder, -1, "a"}});
        // A value of 1 out of 65535 is the faintest pixel there is; it must already count as
        // content.
        if (withPixels) doc->GetLayer(1)->GetImage16().SetPixel(1, 1, 1);
        EXPECT_EQ(doc->MergeFolder(), !withPixels);
        // Refused, all three rows stay; merged, the folder and its two children become one layer.
        EXPECT_EQ(doc->layers.GetCount(), withPixels ? 3 : 1);
        ExpectTreeIntegrity(*doc);
    }
}

TEST(MergeSelected, SixteenBitPixelsAreRefused) {
    for (const bool withPixels : {true, false}) {
        SCOPED_TRACE(withPixels);
        auto doc = MakeDoc({{kLayer32bpp, -1, "s"}, {kLayer16bpp, -1, "sa"}});
        if (withPixels) doc->GetLayer(1)->GetImage16().SetPixel(1, 1, 1);
        EXPECT_EQ(doc->MergeSelected(), !withPixels);
        EXPECT_EQ(doc->layers.GetCount(), withPixels ? 2 : 1);
        // The modified flag must agree with the return value: set by a merge, untouched by a
        // refusal.
        EXPECT_EQ(doc->IsModified(), !withPixels);
        ExpectTreeIntegrity(*doc);
    }
}

TEST(MergeFolder, ActiveLayerThatIsNoFolderIsRefused) {
    auto doc = MakeFolderDoc("");
    // Row 4 is the raster layer on top. Its neighbour below is a folder, which must not be taken
    // in its place.
    doc->layers.SetCurrent(4);
    doc->layers.SelectOnly(4);
    EXPECT_FALSE(doc->MergeFolder());
    EXPECT_EQ(doc->layers.GetCount(), 5);
    // A document that was never initialised has no active layer at all, which must give false and
    // not a crash.
    CMangaEngine empty;
    EXPECT_FALSE(empty.MergeFolder());
}

// --- Merge Selected --------------------------------------------------------------------------

TEST(MergeSelected, EqualsTheCompositorOfTheSelectedLayers) {
    auto doc = MakeDoc({{kLayer32bpp, -1, ""},
                        {kLayer32bpp, -1, "s"},
                        {kLayer64bpp, -1, "s"},
                        {kLayer32bpp, -1, "sa"},
                        {kLayer32bpp, -1, ""}});
    Paint32(*doc->GetLayer(0), 1);
    Paint32(*doc->GetLayer(1), 2);
    Paint64(*doc->GetLayer(2), 3);
    Paint32(*doc->GetLayer(3), 4);
    Paint32(*doc->GetLayer(4), 5);
    // An offset, a part opacity and a 64-bit layer in the middle make the selection depend on each
    // step of the drawing.
    doc->GetLayer(2)->SetOffset(-3, 7);
    doc->GetLayer(3)->SetAlpha(90);
    doc->UpdateAll(3);
    // The expected picture has to be rendered before the merge, as the selected layers are gone
    // afterwards.
    const auto selected = Render(*doc, true);
    const CMangaLayer* bottom = doc->GetLayer(0);
    const CMangaLayer* top = doc->GetLayer(4);

    ASSERT_TRUE(doc->MergeSelected());
    ASSERT_EQ(doc->layers.GetCount(), 3);
    EXPECT_EQ(doc->GetLayer(0), bottom);
    EXPECT_EQ(doc->GetLayer(2), top);
    const CMangaLayer* merged = doc->GetLayer(1);
    EXPECT_EQ(doc->layers.GetCurrentItem(), merged);
    EXPECT_EQ(doc->layers.GetSelectedIndices(), std::vector<int32_t>{1});
    // One of the sources is 64-bit, yet the result is 32-bit: the depth comes from the document's
    // highDepth setting, not from the layers.
    EXPECT_TRUE(merged->Is32bpp());
    EXPECT_EQ(merged->GetId(), 6);
    // The canvas-sized render is compared straight with the layer's image, so this also requires
    // the merged image to start at the canvas origin.
    EXPECT_EQ(CountDifferences(*selected, merged->GetImage32(), 0), 0);
    ExpectTreeIntegrity(*doc);
}

TEST(MergeSelected, HighDepthDocumentGivesASixtyFourBitLayer) {
    auto doc = MakeDoc({{kLayer32bpp, -1, "s"}, {kLayer32bpp, -1, "sa"}});
    Paint32(*doc->GetLayer(0), 1);
    Paint32(*doc->GetLayer(1), 2);
    // Both sources are 32-bit, so the 64-bit result can come from this setting alone.
    doc->highDepth = 1;
    doc->UpdateAll(1);
    ASSERT_TRUE(doc->MergeSelected());
    ASSERT_EQ(doc->layers.GetCount(), 1);
    EXPECT_TRUE(doc->GetLayer(0)->Is64bpp());
    EXPECT_TRUE(doc->GetLayer(0)->GetImage64().HasContent());
    ExpectTreeIntegrity(*doc);
}

TEST(MergeSelected, FewerThanTwoLayersAreRefused) {
    auto doc = MakeDoc({{kLayer32bpp, -1, ""}, {kLayer32bpp, -1, "a"}});
    // Nothing besides the active layer is marked, and one raster layer alone is no merge.
    EXPECT_FALSE(doc->MergeSelected());
    EXPECT_EQ(doc->layers.GetCount(), 2);
    EXPECT_FALSE(doc->IsModified());
    CMangaEngine empty;
    EXPECT_FALSE(empty.MergeSelected());
}

TEST(MergeSelected, LowestClippingMakesTheResultClipping) {
    auto doc = MakeDoc({{kLayer32bpp, -1, ""}, {kLayer32bpp, -1, "cs"}, {kLayer32bpp, -1, "csa"}});
    Paint32(*doc->GetLayer(1), 2);
    ASSERT_TRUE(doc->MergeSelected());
    ASSERT_EQ(doc->layers.GetCount(), 2);
    // The lowest of the selected layers clipped to row 0, and the result takes its place right
    // above that row, so it must clip as well.
    EXPECT_TRUE(doc->GetLayer(1)->GetClipping());
    EXPECT_TRUE(doc->GetLayer(1)->GetImage32().HasContent());
}

TEST(MergeSelected, SingleFolderKeepsItsClippingAndVisibility) {
    auto doc = MakeDoc({{kLayer32bpp, -1, ""},
                        {kLayer32bpp, 2, ""},
                        {kLayerFolder, -1, "hcsa"},
                        {kLayer32bpp, -1, ""}});
    Paint32(*doc->GetLayer(1), 3);
    // One selected row is enough when it is a folder, since its child belongs to it: the two rows
    // become one layer at index 1.
    ASSERT_TRUE(doc->MergeSelected());
    ASSERT_EQ(doc->layers.GetCount(), 3);
    const CMangaLayer* merged = doc->GetLayer(1);
    EXPECT_TRUE(merged->GetClipping());
    EXPECT_FALSE(merged->GetVisible());
    EXPECT_TRUE(merged->IsTopLevel());
    // The folder was hidden and still gives its pixels, so drawing for the merge cannot depend on
    // its visibility.
    EXPECT_TRUE(merged->GetImage32().HasContent());
    ExpectTreeIntegrity(*doc);
}

// Layers picked from different folders: the result must still sit inside its parent's block.
TEST(MergeSelected, LayersFromDifferentFoldersKeepTheTreeWhole) {
    // Rows: outer folder R (3) holding b and folder P (2) with one layer; a top layer T.
    auto doc = MakeDoc({{kLayer32bpp, 3, ""},
                        {kLayer32bpp, 2, "s"},
                        {kLayerFolder, 3, ""},
                        {kLayerFolder, -1, ""},
                        {kLayer32bpp, -1, "sa"}});
    Paint32(*doc->GetLayer(1), 1);
    Paint32(*doc->GetLayer(4), 2);
    doc->UpdateAll(4);
    ASSERT_TRUE(doc->MergeSelected());
    // Two picked layers become one, so 5 - 2 + 1 = 4 remain. Folder P has lost its single layer
    // and is kept, empty. The exact place of the result is left open; the integrity check requires
    // it to be a valid one.
    EXPECT_EQ(doc->layers.GetCount(), 4);
    ExpectTreeIntegrity(*doc);
}

// Layers merged out of a hidden folder keep their pixels; the folder stays hidden.
TEST(MergeSelected, LayersInAHiddenFolderKeepTheirPixels) {
    auto doc = MakeDoc({{kLayer32bpp, 2, "s"}, {kLayer32bpp, 2, "sa"}, {kLayerFolder, -1, "h"}});
    doc->GetLayer(0)->GetImage32().SetPixel(3, 3, kRed);
    doc->GetLayer(1)->GetImage32().SetPixel(4, 3, kBlue);
    doc->UpdateAll(1);
    ASSERT_TRUE(doc->MergeSelected());
    ASSERT_EQ(doc->layers.GetCount(), 2);
    const CMangaLayer* merged = doc->GetLayer(0);
    // Id 3 is the hidden folder in row 2. Both pixels are read from the image itself, because the
    // hidden folder keeps them out of a normal render.
    EXPECT_EQ(merged->GetParentId(), 3);
    EXPECT_EQ(merged->GetImage32().GetPixel(3, 3), kRed);
    EXPECT_EQ(merged->GetImage32().GetPixel(4, 3), kBlue);
    EXPECT_FALSE(doc->GetLayer(1)->GetVisible());
    ExpectTreeIntegrity(*doc);
}

TEST(MergeSelected, SiblingsInAFolderStayInIt) {
    auto doc = MakeDoc({{kLayer32bpp, 3, ""},
                        {kLayer32bpp, 3, "s"},
                        {kLayer32bpp, 3, "sa"},
                        {kLayerFolder, -1, ""}});
    ASSERT_TRUE(doc->MergeSelected());
    ASSERT_EQ(doc->layers.GetCount(), 3);
    // The unselected layer stays at index 0, the result follows at 1, and the folder, id 4, moves
    // down from row 3 to 2.
    EXPECT_EQ(doc->GetLayer(1)->GetParentId(), 4);
    ExpectTreeIntegrity(*doc);
}

}  // namespace merge_test
}  // namespace neet
