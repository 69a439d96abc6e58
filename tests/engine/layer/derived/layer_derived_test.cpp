// Derived images of a layer: whole and rectangle refreshes of the levels of every depth, level
// choice, level reads and rebuilds from other images, resets after a clear, the 1-bit coverage
// level, level copies and the depth reduction of one-colour layers.
#include "engine/layer/derived/layer_derived.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <random>

#include "engine/layer/layer.h"
#include "engine/layer/layer_mask.h"
#include "image/plain/image.h"
#include "image/tiles/mip.h"
#include "image/tiles/tile_image.h"
#include "tests/engine/layer/layer_test_util.h"

namespace neet {
namespace layer_derived_test {

// Every pixel and every tile's form (allocated or fill, and which fill) of two images.
template <class Img>
void ExpectSameImage(const Img& a, const Img& b, const char* what) {
    // An ASSERT failure here returns from this helper only, not from the calling test. The sizes
    // have to agree first, because the loops below take their limits from a and use them to index
    // b as well.
    ASSERT_EQ(a.width, b.width) << what;
    ASSERT_EQ(a.height, b.height) << what;
    for (int r = 0; r < a.rows; ++r)
        for (int c = 0; c < a.columns; ++c) {
            ASSERT_EQ(a.IsTileAllocated(c, r), b.IsTileAllocated(c, r))
                << what << " " << c << "," << r;
            // The fill value is compared only for tiles that have no storage; an allocated tile is
            // covered by the pixel loop below. Checking the form too catches a rebuild that gives
            // the right pixels but leaves a uniform tile allocated.
            if (!a.IsTileAllocated(c, r)) {
                ASSERT_EQ(a.GetTileFill(c, r), b.GetTileFill(c, r));
            }
        }
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            ASSERT_EQ(uint64_t(a.GetPixel(x, y)), uint64_t(b.GetPixel(x, y)))
                << what << " at " << x << "," << y;
}

// Compares two chains level by level with ExpectSameImage. The null checks come first since both
// pointers are dereferenced, and a mismatch in one level does not stop the loop, so the later
// levels are still reported.
template <class B, class L>
void ExpectSameLevels(const CImageTileMip<B, L>& a, const CImageTileMip<B, L>& b) {
    for (int i = 0; i < kMipLevelCount; ++i) {
        ASSERT_NE(a.levels[i], nullptr);
        ASSERT_NE(b.levels[i], nullptr);
        ExpectSameImage(*a.levels[i], *b.levels[i], "level");
    }
}

// A random pixel of the depth: a few values only, so blocks that come out uniform occur.
template <class Img>
typename Img::Pixel RandomPixel(std::mt19937& rng) {
    using P = typename Img::Pixel;
    // The 1-bit case uses only the low bit of pick, so 0 and 1 are equally likely there; the other
    // depths use pick as an index into four values.
    const int pick = int(rng() % 4);
    if constexpr (Img::kBitsPerPixel == 1) {
        return P(pick & 1);
    } else if constexpr (Img::kBitsPerPixel == 8) {
        static const uint8_t v[4] = {0, 255, 7, 128};
        return v[pick];
    } else if constexpr (Img::kBitsPerPixel == 16) {
        static const uint16_t v[4] = {0, 65535, 300, 32768};
        return v[pick];
    } else if constexpr (Img::kBitsPerPixel == 32) {
        // The top byte is the alpha, so the set holds a fully transparent zero, an opaque colour,
        // a half transparent one, and a transparent pixel whose colour bits are not zero.
        static const uint32_t v[4] = {0, 0xFFFF0000u, 0x80102030u, 0x00FFFFFFu};
        return v[pick];
    } else {
        static const uint64_t v[4] = {0, 0xFFFF123456789ABCull, 0x8000FFFF00000000ull, 7};
        return v[pick];
    }
}

// Paints r with random pixels and a uniform block (so some level tiles become fills again).
template <class Img>
void Paint(Img& image, const TRect& r, uint32_t seed) {
    // The generator is seeded on each call, so the same rectangle and seed give the same pixels in
    // every image of that depth. CheckRectEqualsWhole depends on this to give two layers equal
    // content.
    std::mt19937 rng(seed);
    for (int y = r.y; y < r.y + r.h; ++y)
        for (int x = r.x; x < r.x + r.w; ++x)
            if (rng() % 3 == 0) image.SetPixel(x, y, RandomPixel<Img>(rng));
    // The block sits at the top left corner of r and is at most 140 pixels a side, enough to cover
    // a whole 128-pixel tile when r starts on a tile corner. The "| 1" keeps the value from being
    // 0, so the block always differs from an empty image.
    image.FillRect(r.x, r.y, std::min(r.w, 140), std::min(r.h, 140), RandomPixel<Img>(rng) | 1);
}

// Gives two layers the same two paints. One is refreshed in full after the first paint and then
// only over the changed rectangle, the other is refreshed in full once at the end, and both chains
// must come out equal. The member pointers pick the image and the chain that belong to the kind.
template <class Img, class Mip>
void CheckRectEqualsWhole(int32_t kind, Img& (CMangaLayer::*image)() const,
                          Mip& (CMangaLayer::*chain)() const) {
    auto doc = MakeTestDocument(700, 500);
    CMangaLayer partial, whole;
    ASSERT_TRUE(partial.Init(kind, 700, 500, doc.get()));
    ASSERT_TRUE(whole.Init(kind, 700, 500, doc.get()));
    // The change ends off the halving grid: 130 + 261 = 391, so its last column is 390, and the 2
    // x 2 block of columns 390 and 391 also reads a pixel outside the rectangle. Row 300 does the
    // same with row 301. The rectangle also crosses the tile borders at 256 and 384.
    const TRect first(0, 0, 700, 500), change(130, 70, 261, 231);
    for (CMangaLayer* l : {&partial, &whole}) Paint((l->*image)(), first, 1);
    // The levels must already hold the first paint here, because the later UpdateCache covers only
    // the change; without this refresh the area around it would still be empty and the comparison
    // would fail.
    partial.RefreshAll(false);
    for (CMangaLayer* l : {&partial, &whole}) Paint((l->*image)(), change, 2);
    partial.UpdateCache(change.x, change.y, change.w, change.h, false);
    whole.RefreshAll(false);
    ExpectSameLevels((partial.*chain)(), (whole.*chain)());
}

TEST(LayerDerived, RectangleUpdateEqualsWholeRefreshAtEveryDepth) {
    {
        // Each trace lives until the end of its own braces, so a failure inside the shared helper
        // names just the depth being run.
        SCOPED_TRACE("1-bit");
        CheckRectEqualsWhole(kLayer1bpp, &CMangaLayer::GetImage1, &CMangaLayer::GetMip1);
    }
    {
        SCOPED_TRACE("8-bit");
        CheckRectEqualsWhole(kLayer8bpp, &CMangaLayer::GetImage8, &CMangaLayer::GetMip8);
    }
    {
        SCOPED_TRACE("16-bit");
        CheckRectEqualsWhole(kLayer16bpp, &CMangaLayer::GetImage16, &CMangaLayer::GetMip16);
    }
    {
        SCOPED_TRACE("32-bit");
        CheckRectEqualsWhole(kLayer32bpp, &CMangaLayer::GetImage32, &CMangaLayer::GetMip32);
    }
    {
        SCOPED_TRACE("64-bit");
        CheckRectEqualsWhole(kLayer64bpp, &CMangaLayer::GetImage64, &CMangaLayer::GetMip64);
    }
    {
        SCOPED_TRACE("pen");
        // A pen layer keeps its pixels in the 32-bit image and chain, so it is checked through the
        // same getters as the 32-bit kind.
        CheckRectEqualsWhole(kLayerPen, &CMangaLayer::GetImage32, &CMangaLayer::GetMip32);
    }
}

TEST(LayerDerived, RectangleUpdateLeavesLevelsOutsideItAlone) {
    auto doc = MakeTestDocument(512, 512);
    CMangaLayer layer;
    ASSERT_TRUE(layer.Init(kLayer32bpp, 512, 512, doc.get()));
    // Builds the levels from the still empty image, so that a level pixel other than 0 further
    // down can only come from the rectangle update.
    layer.RefreshAll(false);
    layer.GetImage32().SetPixel(400, 400, 0xFF0000FFu);
    layer.GetImage32().SetPixel(10, 10, 0xFF0000FFu);
    // Puts the changed state back before the update under test; otherwise the IsChanged check
    // below could not tell whether UpdateCache had set it.
    layer.SetChanged(0);
    const uint64_t stamp = layer.GetChangeStamp();
    EXPECT_GT(stamp, 0u);
    layer.UpdateCache(0, 0, 128, 128, true);
    // Refreshing derived images is not a change of the layer.
    EXPECT_FALSE(layer.IsChanged());
    EXPECT_FALSE(layer.TakePendingRefresh());
    EXPECT_EQ(layer.GetChangeStamp(), stamp);
    // levels[0] is half the size of the image, so base pixel (10, 10) lands in (5, 5) and (400,
    // 400) in (200, 200). Only the first lies in the 128 x 128 rectangle.
    CImageTile32& level1 = *layer.GetMip32().levels[0];
    EXPECT_NE(level1.GetPixel(5, 5), 0u);
    EXPECT_EQ(level1.GetPixel(200, 200), 0u);  // not in the rectangle: still the old level
    // The bounds are in whole tiles and are not limited to the rectangle: pixel 400 lies in the
    // tile from 384 to 511, which puts the right and bottom edges at 512.
    EXPECT_EQ(layer.GetCachedTileBounds(), TRect(0, 0, 512, 512));
}

TEST(LayerDerived, LevelRectangleUpdateRebuildsOnlyTheLevelsAsked) {
    auto doc = MakeTestDocument(600, 400);
    CMangaLayer layer;
    ASSERT_TRUE(layer.Init(kLayer32bpp, 600, 400, doc.get()));
    layer.RefreshAll(false);
    const TRect change(100, 60, 300, 200);
    // The two layers are painted only inside change, so everything outside it is 0. That is why
    // levels that were reset and then rebuilt over this rectangle alone can equal those of a whole
    // refresh.
    Paint(layer.GetImage32(), change, 5);
    CMangaLayer whole;
    ASSERT_TRUE(whole.Init(kLayer32bpp, 600, 400, doc.get()));
    Paint(whole.GetImage32(), change, 5);
    whole.RefreshAll(false);
    // Level counts past the chain mean every level; none and negative counts mean none.
    const struct {
        // asked is the count passed to UpdateLevelsRect, and rebuilt is how many levels, counted
        // from the largest, must then match the whole refresh. The levels after those must still
        // be empty.
        int asked;
        int rebuilt;
    } cases[] = {{-3, 0}, {0, 0}, {1, 1}, {4, 4}, {kMipLevelCount, kMipLevelCount}, {99, 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        // Empties the levels before each case, so that levels built by the case before cannot make
        // this one pass.
        layer.ResetTargetDerived();
        layer.UpdateLevelsRect(change, c.asked);
        for (int i = 0; i < kMipLevelCount; ++i) {
            const CImageTile32& level = *layer.GetMip32().levels[i];
            if (i < c.rebuilt) {
                ExpectSameImage(level, *whole.GetMip32().levels[i], "rebuilt level");
            } else {
                // The point a third of the way in lies in the painted uniform block: in the first
                // level it is (100, 66), which is base pixel (200, 132). A level rebuilt by
                // mistake would therefore show a value other than 0 here.
                EXPECT_EQ(level.GetPixel(level.width / 3, level.height / 3), 0u) << i;
                EXPECT_FALSE(level.IsTileAllocated(0, 0)) << i;
            }
        }
    }
    // Then the rest of the levels over the same rectangle: the same as one rebuild of all.
    layer.ResetTargetDerived();
    layer.UpdateLevelsRect(change, 2);
    layer.UpdateRect(change);
    ExpectSameLevels(layer.GetMip32(), whole.GetMip32());
}

TEST(LayerDerived, BadRectanglesChangeNothing) {
    auto doc = MakeTestDocument(300, 200);
    CMangaLayer layer;
    ASSERT_TRUE(layer.Init(kLayer32bpp, 300, 200, doc.get()));
    // The image is filled but not refreshed, so the levels stay at 0 until some call builds them,
    // and any bad rectangle that is not rejected shows up as a coloured pixel.
    layer.GetImage32().FillRect(0, 0, 300, 200, 0xFF00FF00u);
    // Empty, beside the image, or ending just before it (INT_MIN + INT_MAX is -1).
    const struct {
        // The extreme values also test the edge arithmetic: INT_MAX + INT_MAX does not fit an int,
        // so x + w cannot be formed in plain int for these cases.
        int x, y, w, h;
    } cases[] = {{0, 0, 0, 10},
                 {0, 0, 10, -5},
                 {300, 0, 10, 10},
                 {-10, -10, 10, 10},
                 {INT_MAX, INT_MAX, INT_MAX, INT_MAX},
                 {INT_MIN, INT_MIN, INT_MAX, INT_MAX},
                 {0, 0, INT_MIN, INT_MIN}};
    for (const auto& c : cases) {
        layer.UpdateCache(c.x, c.y, c.w, c.h, true);
        layer.UpdateRect(c.x, c.y, c.w, c.h);
        EXPECT_EQ(layer.GetMip32().levels[0]->GetPixel(0, 0), 0u) << c.x << "," << c.w;
    }
    // A rectangle reaching past every edge is the whole image.
    layer.UpdateCache(-1000, -1000, 5000, 5000, false);
    EXPECT_EQ(layer.GetMip32().levels[0]->GetPixel(0, 0), 0xFF00FF00u);
    // levels[3] is a sixteenth of the size, so its pixel (17, 11) stands for base columns 272 to
    // 287 and rows 176 to 191, close to the far corner of the 300 x 200 image.
    EXPECT_EQ(layer.GetMip32().levels[3]->GetPixel(17, 11), 0xFF00FF00u);
}

TEST(LayerDerived, TextLevelsFollowOnlyWholeRefreshes) {
    auto doc = MakeTestDocument(256, 256);
    CMangaLayer text;
    ASSERT_TRUE(text.Init(kLayerText, 256, 256, doc.get()));
    text.GetImage32().FillRect(0, 0, 256, 256, 0xFF112233u);
    // Both rectangle updates cover the whole image and must still leave the levels at 0. After
    // changing the pixels of a text layer, a caller has to use RefreshAll to see them in the
    // levels.
    text.UpdateCache(0, 0, 256, 256, false);
    text.UpdateRect(0, 0, 256, 256);
    EXPECT_EQ(text.GetMip32().levels[0]->GetPixel(3, 3), 0u);
    text.RefreshAll(false);
    EXPECT_EQ(text.GetMip32().levels[0]->GetPixel(3, 3), 0xFF112233u);
    EXPECT_EQ(text.GetMip32().levels[4]->GetPixel(7, 7), 0xFF112233u);
}

TEST(LayerDerived, RefreshOfLayersWithoutPixelsOrNeverSized) {
    auto doc = MakeTestDocument(64, 64);
    // unsized never gets Init, so the calls in the loop must also cope with a layer that has no
    // kind or size set up. Apart from ReduceDepth returning false, they only have to return.
    CMangaLayer folder, vector, unsized;
    ASSERT_TRUE(folder.Init(kLayerFolder, 64, 64, doc.get()));
    ASSERT_TRUE(vector.Init(kLayerVector, 64, 64, doc.get()));
    for (CMangaLayer* l : {&folder, &vector, &unsized}) {
        l->RefreshAll(true);
        l->UpdateCache(0, 0, 64, 64, true);
        l->ResetTargetDerived();
        l->Optimize();
        EXPECT_FALSE(l->ReduceDepth());
    }
    EXPECT_EQ(folder.GetCachedTileBounds(), TRect(0, 0, 64, 64));
    // Kind set after sizing: the 8-bit image was never sized, nothing is read or written.
    CMangaLayer late;
    ASSERT_TRUE(late.Init(kLayer32bpp, 64, 64, doc.get()));
    ASSERT_TRUE(late.SetKind(kLayer8bpp));
    late.RefreshAll(true);
    late.UpdateCache(0, 0, 64, 64, true);
    EXPECT_FALSE(late.ReduceDepth());
}

TEST(LayerDerived, ChooseMipLevel) {
    const struct {
        // bw and bh are the base size, ww and wh the target. The results follow the smallest n for
        // which the base is at most the target times 2^(n+1) on both sides, held to 10. For 1000 x
        // 500 into 36 x 18, 36 * 16 = 576 is too small and 36 * 32 = 1152 is enough, so n + 1 = 5
        // and n = 4.
        int bw, bh, ww, wh, level;
    } cases[] = {
        {1000, 800, 500, 400, 0},  // exactly one halving
        {1001, 800, 500, 400, 1},  // one pixel over
        {1000, 801, 500, 400, 1},
        {1000, 800, 1, 1, 9},
        {1024, 1024, 1, 1, 9},  // ten halvings land exactly on 1 x 1
        {1025, 1024, 1, 1, 10},
        {2048, 2048, 1, 1, 10},
        {100, 100, 200, 200, 0},
        {1000, 500, 36, 18, 4},
        {100, 100, 0, 10, 10},  // nothing fits an empty target
        {100, 100, -5, 10, 10},
        {0, 0, 1, 1, 0},
        {INT_MAX, INT_MAX, INT_MAX, INT_MAX, 0},
        {INT_MAX, 1, 1, 1, 10},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChooseMipLevel(c.bw, c.bh, c.ww, c.wh), c.level)
            << c.bw << "x" << c.bh << " into " << c.ww << "x" << c.wh;

    CImageTile32 base(1000, 800);
    CImageTileMip32 chain;
    EXPECT_EQ(ChooseMipLevel(chain, 500, 400), 10);  // no base
    ASSERT_TRUE(chain.AttachBase(&base));
    EXPECT_EQ(ChooseMipLevel(chain, 500, 400), 0);
    EXPECT_EQ(ChooseMipLevel(chain, 1, 1), 9);
}

TEST(LayerDerived, MipLevelReads) {
    auto doc = MakeTestDocument(300, 300);
    CMangaLayer layer;
    ASSERT_TRUE(layer.Init(kLayer32bpp, 300, 300, doc.get()));
    // Prepares the 64-bit depth beside the layer's own 32-bit one, so that both getters can be
    // read on a single layer.
    ASSERT_TRUE(layer.PrepareDepth(64));
    EXPECT_EQ(layer.GetMipLevel32(0), &layer.GetImage32());
    EXPECT_EQ(layer.GetMipLevel64(0), &layer.GetImage64());
    for (int i = 1; i <= 10; ++i) {
        // Level 0 is the image itself, so the numbers are shifted by one against the chain's
        // array: level 1 is levels[0] and level 10 is levels[9].
        EXPECT_EQ(layer.GetMipLevel32(i), layer.GetMip32().levels[i - 1]);
        EXPECT_EQ(layer.GetMipLevel64(i), layer.GetMip64().levels[i - 1]);
    }
    for (int bad : {-1, 11, INT_MIN, INT_MAX}) {
        EXPECT_EQ(layer.GetMipLevel32(bad), nullptr) << bad;
        EXPECT_EQ(layer.GetMipLevel64(bad), nullptr) << bad;
    }
}

TEST(LayerDerived, RebuildFromAnotherImageKeepsTheLayerAsBase) {
    auto doc = MakeTestDocument(256, 256);
    CMangaLayer layer;
    ASSERT_TRUE(layer.Init(kLayer32bpp, 256, 256, doc.get()));
    ASSERT_TRUE(layer.PrepareDepth(64));
    CImageTile32 preview(256, 256);
    preview.FillRect(0, 0, 256, 256, 0xFFABCDEFu);
    EXPECT_TRUE(layer.RebuildMipFrom32(preview));
    // The levels now show the preview, yet the chain's base must point at the layer's own image
    // again; a base left on preview would dangle once that local image is gone.
    EXPECT_EQ(layer.GetMip32().base, &layer.GetImage32());
    EXPECT_EQ(layer.GetMip32().levels[2]->GetPixel(1, 1), 0xFFABCDEFu);
    // A later refresh reads the layer again.
    layer.RefreshAll(false);
    // The layer's own image was never painted, so a refresh that really reads it turns the preview
    // colour back into 0.
    EXPECT_EQ(layer.GetMip32().levels[2]->GetPixel(1, 1), 0u);

    CImageTile64 preview64(256, 256);
    preview64.FillRect(0, 0, 256, 256, 0xFFFF000000000000ull);
    EXPECT_TRUE(layer.RebuildMipFrom64(preview64));
    EXPECT_EQ(layer.GetMip64().base, &layer.GetImage64());
    EXPECT_EQ(layer.GetMip64().levels[0]->GetPixel(5, 5), 0xFFFF000000000000ull);

    // Levels sized for the layer cannot show an image of another size.
    CImageTile32 other(100, 256);
    other.FillRect(0, 0, 100, 256, 0xFF000001u);
    EXPECT_FALSE(layer.RebuildMipFrom32(other));
    EXPECT_EQ(layer.GetMip32().base, &layer.GetImage32());
    // The refused call must leave the chain as it was: the width stays 256 / 2 = 128 rather than
    // 50, and the pixel keeps the 0 from the last refresh.
    EXPECT_EQ(layer.GetMip32().levels[0]->width, 128);
    EXPECT_EQ(layer.GetMip32().levels[0]->GetPixel(1, 1), 0u);
}

TEST(LayerDerived, ResetAfterClearFollowsTheEditTarget) {
    auto doc = MakeTestDocument(256, 256);
    CMangaLayer layer;
    ASSERT_TRUE(layer.Init(kLayer32bpp, 256, 256, doc.get()));
    layer.GetImage32().FillRect(0, 0, 256, 256, 0xFF0000FFu);
    // Levels and thumbnail have to hold the colour first, otherwise the reset checks below would
    // pass without anything having been cleared.
    layer.RefreshAll(true);
    // Adding the mask also makes it the edit target, which the IsMaskActive assertion below
    // confirms before the first reset relies on it.
    CMangaLayerMask* mask = layer.AddMask(256, 256, 1);
    ASSERT_NE(mask, nullptr);
    mask->image.FillRect(0, 0, 256, 256, 65535);
    mask->OnUpdate();
    ASSERT_EQ(mask->levels.levels[0]->GetPixel(0, 0), 65535);
    ASSERT_TRUE(layer.IsMaskActive());

    // The mask is the target: only the mask's levels go.
    layer.ResetTargetDerived();
    EXPECT_EQ(mask->levels.levels[0]->GetPixel(0, 0), 0);
    EXPECT_EQ(layer.GetMip32().levels[0]->GetPixel(0, 0), 0xFF0000FFu);
    EXPECT_EQ(*layer.GetThumb32().PixelPtr(0, 0), 0xFF0000FFu);

    // Moves the edit target from the mask back to the layer. The mask's levels were emptied by the
    // first reset, so OnUpdate rebuilds them; only then can the last check show that the second
    // reset leaves them alone.
    layer.SetEditTarget(0);
    mask->OnUpdate();
    layer.ResetTargetDerived();
    EXPECT_EQ(layer.GetMip32().levels[0]->GetPixel(0, 0), 0u);
    EXPECT_EQ(layer.GetMip32().levels[0]->CountAllocatedTiles(), 0);
    EXPECT_EQ(*layer.GetThumb32().PixelPtr(0, 0), 0u);
    EXPECT_EQ(mask->levels.levels[0]->GetPixel(0, 0), 65535);
}

TEST(LayerDerived, OptimizeFoldsUniformTilesOfTheKind) {
    auto doc = MakeTestDocument(300, 300);
    CMangaLayer layer;
    ASSERT_TRUE(layer.Init(kLayer16bpp, 300, 300, doc.get()));
    CImageTile16& img = layer.GetImage16();
    // Writing pixel by pixel leaves the tile allocated even though it ends up uniform. The
    // assertion below checks that, as Optimize would otherwise have nothing to fold.
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) img.SetPixel(x, y, 900);
    img.SetPixel(200, 200, 5);
    ASSERT_TRUE(img.IsTileAllocated(0, 0));
    layer.Optimize();
    EXPECT_FALSE(img.IsTileAllocated(0, 0));
    EXPECT_EQ(img.GetTileFill(0, 0), 900);
    EXPECT_TRUE(img.IsTileAllocated(1, 1));
    EXPECT_EQ(img.GetPixel(200, 200), 5);
}

TEST(LayerDerived, CoverageLevelOfOneBitImage) {
    CImageTile1 bits(300, 300);
    CImageTile8 level(150, 150);
    // A 3 x 1 rectangle is worked as 3 x 2: the row below counts.
    bits.SetPixel(0, 1, 1);
    BuildLevel1From1bpp(level, bits, 0, 0, 3, 1);
    // A level pixel grows with the number of set bits in its 2 x 2 block: one bit gives 64 and
    // three give 192, while a full block gives 255, not 256, which would not fit 8 bits.
    EXPECT_EQ(level.GetPixel(0, 0), 64);
    bits.SetPixel(1, 1, 1);
    bits.SetPixel(0, 0, 1);
    // The 1 x 1 rectangle is widened to the whole 2 x 2 block, so the bits at (0, 1) and (1, 1)
    // outside it count along with (0, 0), which makes three.
    BuildLevel1From1bpp(level, bits, 0, 0, 1, 1);
    EXPECT_EQ(level.GetPixel(0, 0), 192);
    // Outside the image: nothing.
    BuildLevel1From1bpp(level, bits, 400, 400, 10, 10);
    // Here x + w does not fit an int. The level is not read after these calls; they only have to
    // return without touching memory out of range.
    BuildLevel1From1bpp(level, bits, INT_MAX, INT_MAX, INT_MAX, INT_MAX);
    BuildLevel1From1bpp(level, bits, INT_MIN, 0, 1, 1);

    // The tile-by-tile path (width + height of 256 and more) gives the chain's first level,
    // with a whole set tile as a fill and an odd edge.
    std::mt19937 rng(5);
    for (int i = 0; i < 4000; ++i) bits.SetPixel(int(rng() % 300), int(rng() % 300), 1);
    bits.SetTileValue(1, 1, 1);
    // The chain's own full rebuild serves as the reference for both paths of BuildLevel1From1bpp.
    CImageTileMip1 chain;
    ASSERT_TRUE(chain.AttachBase(&bits));
    ASSERT_TRUE(chain.RebuildFull());
    CImageTile8 built(150, 150);
    BuildLevel1From1bpp(built, bits, 0, 0, 300, 300);
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 150; ++x)
            ASSERT_EQ(built.GetPixel(x, y), chain.levels[0]->GetPixel(x, y)) << x << "," << y;
    // The small path over a part agrees too.
    CImageTile8 part(150, 150);
    // 60 + 41 = 101 is below 256, so this takes the small path. Columns 17 to 76 widen to 16 to
    // 77, giving level columns 8 to 38, and rows 33 to 73 widen to 32 to 73, giving level rows 16
    // to 36; the loops below cover exactly these.
    BuildLevel1From1bpp(part, bits, 17, 33, 60, 41);
    for (int y = 16; y < 37; ++y)
        for (int x = 8; x < 39; ++x)
            ASSERT_EQ(part.GetPixel(x, y), chain.levels[0]->GetPixel(x, y)) << x << "," << y;
}

TEST(LayerDerived, CopyMipLevelsTakesSizesAndTiles) {
    // The two bases differ in size on purpose, so the copy has to give dst's levels the sizes of
    // src's before the tiles can match.
    CImageTile32 a(700, 300), b(10, 10);
    a.FillRect(0, 0, 300, 300, 0xFF102030u);
    a.SetPixel(650, 290, 0xFFFFFFFFu);
    CImageTileMip32 src, dst;
    ASSERT_TRUE(src.AttachBase(&a));
    ASSERT_TRUE(dst.AttachBase(&b));
    ASSERT_TRUE(src.RebuildFull());
    EXPECT_TRUE(CopyMipLevels(dst, src));
    ExpectSameLevels(dst, src);
    // Copying a chain onto itself must be accepted and report success.
    EXPECT_TRUE(CopyMipLevels(dst, dst));
}

// --- Depth reduction --------------------------------------------------------------------------

TEST(LayerDerived, ReduceTranslucentOneColourLayerToEightBit) {
    auto doc = MakeTestDocument(300, 200);
    CMangaLayer layer;
    ASSERT_TRUE(layer.Init(kLayer32bpp, 300, 200, doc.get()));
    // Clears the changed state, so that the IsChanged check after the reduction reports what
    // ReduceDepth did.
    layer.SetChanged(0);
    layer.GetImage32().SetPixel(150, 100, 0x80FF0000u);
    layer.GetImage32().SetPixel(10, 10, 0x000000FFu);  // transparent: its colour does not count
    EXPECT_TRUE(layer.ReduceDepth());
    EXPECT_EQ(layer.GetKind(), kLayer8bpp);
    // The colour moves to the layer with full alpha, and the pixel's own alpha 0x80 becomes the
    // 8-bit value 128, so the two together still describe the same translucent red.
    EXPECT_EQ(layer.GetColor(), 0xFFFF0000u);
    EXPECT_EQ(layer.GetImage8().GetPixel(150, 100), 128);
    EXPECT_EQ(layer.GetImage8().GetPixel(10, 10), 0);
    // The transparent pixel had allocated tile (0, 0) in the 32-bit image, but it reduces to 0 and
    // needs no 8-bit tile. Only tile (1, 0), which holds (150, 100), is left.
    EXPECT_EQ(layer.GetImage8().CountAllocatedTiles(), 1);
    EXPECT_EQ(layer.GetImage32().CountAllocatedTiles(), 0);
    EXPECT_EQ(layer.GetMip32().levels[0]->CountAllocatedTiles(), 0);
    // One pixel of 128 among four averages to 128 / 4 = 32.
    EXPECT_EQ(layer.GetMip8().levels[0]->GetPixel(75, 50), 32);  // the levels follow
    EXPECT_TRUE(layer.IsChanged());
    EXPECT_TRUE(layer.TakePendingRefresh());
    EXPECT_EQ(layer.GetCachedTileBounds(), TRect(128, 0, 128, 128));
}

TEST(LayerDerived, ReduceOpaqueOneColourLayerToOneBit) {
    auto doc = MakeTestDocument(300, 300);
    CMangaLayer layer;
    ASSERT_TRUE(layer.Init(kLayer32bpp, 300, 300, doc.get()));
    CImageTile32& img = layer.GetImage32();
    img.SetPixel(0, 0, 0xFF123456u);
    // This pixel lies in the last tile, which the image edge cuts to 44 x 44 pixels, so the
    // conversion has to handle partial tiles.
    img.SetPixel(299, 299, 0xFF123456u);
    img.SetPixel(5, 0, 0x00ABCDEFu);
    img.SetTileValue(1, 1, 0xFF123456u);  // a whole tile of the colour as a fill
    EXPECT_TRUE(layer.ReduceDepth());
    EXPECT_EQ(layer.GetKind(), kLayer1bpp);
    EXPECT_EQ(layer.GetColor(), 0xFF123456u);
    CImageTile1& bits = layer.GetImage1();
    EXPECT_EQ(bits.GetPixel(0, 0), 1);
    EXPECT_EQ(bits.GetPixel(299, 299), 1);
    EXPECT_EQ(bits.GetPixel(5, 0), 0);
    EXPECT_EQ(bits.GetPixel(1, 0), 0);
    // A uniform tile must pass over as a fill of 1, without storage, and still read as set at
    // (200, 200) and in the level below.
    EXPECT_FALSE(bits.IsTileAllocated(1, 1));
    EXPECT_EQ(bits.GetTileFill(1, 1), 1);
    EXPECT_EQ(bits.GetPixel(200, 200), 1);
    EXPECT_EQ(layer.GetMip1().levels[0]->GetPixel(100, 100), 255);
}

TEST(LayerDerived, ReduceChoosesOneBitOnlyWhenEveryPixelIsOpaque) {
    auto doc = MakeTestDocument(64, 64);
    const struct {
        uint32_t second;
        // The alphas of second are fully opaque, one step below opaque, and one step above
        // transparent, so a single pixel at either limit decides between 1-bit and 8-bit.
        int32_t kind;
    } cases[] = {{0xFF00FF00u, kLayer1bpp}, {0xFE00FF00u, kLayer8bpp}, {0x0100FF00u, kLayer8bpp}};
    for (const auto& c : cases) {
        CMangaLayer layer;
        ASSERT_TRUE(layer.Init(kLayer32bpp, 64, 64, doc.get()));
        layer.GetImage32().SetPixel(1, 1, 0xFF00FF00u);
        layer.GetImage32().SetPixel(2, 1, c.second);
        EXPECT_TRUE(layer.ReduceDepth());
        EXPECT_EQ(layer.GetKind(), c.kind) << std::hex << c.second;
        EXPECT_EQ(layer.GetColor(), 0xFF00FF00u);
        if (c.kind == kLayer8bpp) {
            EXPECT_EQ(layer.GetImage8().GetPixel(1, 1), 255);
            // The 8-bit value is the alpha unchanged, 0xFE giving 254 and 0x01 giving 1.
            EXPECT_EQ(layer.GetImage8().GetPixel(2, 1), c.second >> 24);
        } else {
            EXPECT_EQ(layer.GetImage1().GetPixel(2, 1), 1);
        }
    }
}

TEST(LayerDerived, ReduceRefusalsKeepTheLayer) {
    auto doc = MakeTestDocument(200, 200);
    // Two colours: nothing to reduce.
    CMangaLayer twoColours;
    ASSERT_TRUE(twoColours.Init(kLayer32bpp, 200, 200, doc.get()));
    twoColours.GetImage32().SetPixel(1, 1, 0xFFFF0000u);
    // The second colour lies in another tile than the first, so the search has to carry the colour
    // it found from tile to tile.
    twoColours.GetImage32().SetPixel(150, 150, 0xFF0000FFu);
    twoColours.SetChanged(0);
    EXPECT_FALSE(twoColours.ReduceDepth());
    EXPECT_EQ(twoColours.GetKind(), kLayer32bpp);
    EXPECT_EQ(twoColours.GetImage32().GetPixel(150, 150), 0xFF0000FFu);
    EXPECT_FALSE(twoColours.IsChanged());

    // An 8-bit layer with a value other than 0 and 255 stays 8-bit.
    CMangaLayer grey;
    ASSERT_TRUE(grey.Init(kLayer8bpp, 200, 200, doc.get()));
    grey.GetImage8().FillRect(0, 0, 200, 200, 255);
    // The odd value is in the very last pixel, so stopping the scan early would wrongly accept the
    // layer.
    grey.GetImage8().SetPixel(199, 199, 1);
    EXPECT_FALSE(grey.ReduceDepth());
    EXPECT_EQ(grey.GetKind(), kLayer8bpp);
    grey.GetImage8().FillRect(0, 0, 200, 200, 0);
    grey.GetImage8().SetTileValue(1, 1, 254);  // a fill counts as well
    EXPECT_FALSE(grey.ReduceDepth());

    // These layers are all empty, and an empty 32-bit layer does reduce, so the refusal here
    // depends on the kind and not on the content.
    for (int32_t kind : {kLayer16bpp, kLayer64bpp, kLayerText, kLayerPen, kLayerFolder}) {
        CMangaLayer other;
        ASSERT_TRUE(other.Init(kind, 200, 200, doc.get()));
        EXPECT_FALSE(other.ReduceDepth()) << kind;
        EXPECT_EQ(other.GetKind(), kind);
    }
}

TEST(LayerDerived, ReduceBinaryEightBitLayerToOneBitKeepsItsColour) {
    auto doc = MakeTestDocument(260, 130);
    CMangaLayer layer;
    ASSERT_TRUE(layer.Init(kLayer8bpp, 260, 130, doc.get()));
    layer.SetColor(0xFF00AA00u);
    layer.GetImage8().SetPixel(3, 4, 255);
    // Tile (2, 0) is cut by the right edge to columns 256 to 259 and covers rows 0 to 127. So
    // (259, 127) is set below, while (259, 129) belongs to the next tile row and stays 0.
    layer.GetImage8().SetTileValue(2, 0, 255);
    EXPECT_TRUE(layer.ReduceDepth());
    EXPECT_EQ(layer.GetKind(), kLayer1bpp);
    EXPECT_EQ(layer.GetColor(), 0xFF00AA00u);
    EXPECT_EQ(layer.GetImage1().GetPixel(3, 4), 1);
    EXPECT_EQ(layer.GetImage1().GetPixel(4, 4), 0);
    EXPECT_EQ(layer.GetImage1().GetPixel(259, 127), 1);
    EXPECT_EQ(layer.GetImage1().GetPixel(259, 129), 0);
    EXPECT_EQ(layer.GetImage8().CountAllocatedTiles(), 0);
    EXPECT_FALSE(layer.GetImage8().HasContent());
}

TEST(LayerDerived, EmptyLayerReducesToBlackOneBit) {
    auto doc = MakeTestDocument(100, 100);
    CMangaLayer layer;
    ASSERT_TRUE(layer.Init(kLayer32bpp, 100, 100, doc.get()));
    // With no visible pixel there is no colour to take over, so the reduction replaces this one
    // with opaque black. An 8-bit layer, in contrast, keeps the colour it was given.
    layer.SetColor(0xFF445566u);
    EXPECT_TRUE(layer.ReduceDepth());
    EXPECT_EQ(layer.GetKind(), kLayer1bpp);
    EXPECT_EQ(layer.GetColor(), 0xFF000000u);
    EXPECT_FALSE(layer.GetImage1().HasContent());
}

TEST(LayerDerived, ReduceThatCannotHaveATileLosesNothing) {
    auto doc = MakeTestDocument(200, 200);
    // The opaque colour leads to the 1-bit reduction and the one with alpha 0x40 to the 8-bit one,
    // so the failure is tried on both.
    for (uint32_t colour : {0xFFFF0000u, 0x40FF0000u}) {
        CMangaLayer layer;
        ASSERT_TRUE(layer.Init(kLayer32bpp, 200, 200, doc.get()));
        // Both target images are prepared in advance, so that the simulated failure hits the
        // allocation of their tiles and not their sizing.
        ASSERT_TRUE(layer.PrepareDepth(1));
        ASSERT_TRUE(layer.PrepareDepth(8));
        layer.GetImage32().SetPixel(150, 20, colour);
        layer.SetChanged(0);
        layer.GetImage1().SimulateAllocationFailure(true);
        layer.GetImage8().SimulateAllocationFailure(true);
        // The 32-bit pixels may be released only once the new image is complete. On failure the
        // kind, the pixels and the changed state stay as they were, and the half-built target is
        // left empty.
        EXPECT_FALSE(layer.ReduceDepth());
        EXPECT_EQ(layer.GetKind(), kLayer32bpp);
        EXPECT_EQ(layer.GetImage32().GetPixel(150, 20), colour);
        EXPECT_FALSE(layer.GetImage1().HasContent());
        EXPECT_FALSE(layer.GetImage8().HasContent());
        EXPECT_FALSE(layer.IsChanged());
    }
}

}  // namespace layer_derived_test
}  // namespace neet
