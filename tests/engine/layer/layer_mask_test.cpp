// The layer mask: adding and resizing, the edit-target rule, removing, and baking the mask into
// the pixels of every raster depth with the compositor's own reduction.
#include "engine/layer/layer_mask.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "engine/layer/layer.h"
#include "image/tiles/mip.h"
#include "tests/engine/layer/layer_test_util.h"

namespace neet {
namespace layer_mask_test {

// Exercises a layer's mask through the layer that owns it, or as a standalone mask where only its
// image, levels and offset matter. A typical test sizes the 16-bit mask image, paints it (higher
// values hide more), runs one command, then reads back pixels, size, offset and edit target. The
// reduced levels do not follow a direct paint: ResizeMipChain comes after a resize, and UpdateRect
// or OnUpdate after painting. Commands that are refused or fail are checked to leave the earlier
// mask as it was. ApplyMask discards the mask when it succeeds, so pointers from AddMask are not
// used past that point.
TEST(LayerMask, NewMaskDefaults) {
    CMangaLayerMask mask;
    EXPECT_TRUE(mask.IsEnabled());
    EXPECT_TRUE(mask.HasNoOffset());
    EXPECT_EQ(mask.engine, nullptr);
    EXPECT_EQ(mask.owner, nullptr);
    EXPECT_EQ(mask.levels.base, &mask.image);
}

// With no arguments AddMask yields a mask of 300 x 200 and makes it the edit target: target 1 is
// the mask, target 0 the layer's own pixels.
TEST(LayerMask, AddMaskSetsOwnerSizeAndTarget) {
    auto doc = MakeTestDocument(300, 200);
    CMangaLayer layer;
    ASSERT_TRUE(layer.Init(kLayer32bpp, 300, 200, doc.get()));
    CMangaLayerMask* mask = layer.AddMask();
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(mask->owner, &layer);
    EXPECT_EQ(mask->engine, doc.get());
    EXPECT_EQ(mask->GetWidth(), 300);
    EXPECT_EQ(mask->GetHeight(), 200);
    // A new mask holds no tiles of content, yet its level chain already exists, with level 1 at
    // half the width: 300 / 2 = 150.
    EXPECT_FALSE(mask->image.HasContent());
    ASSERT_NE(mask->levels.GetLevel(1), nullptr);
    EXPECT_EQ(mask->levels.GetLevel(1)->width, 150);
    EXPECT_EQ(layer.GetEditTarget(), 1);
    EXPECT_TRUE(layer.IsMaskActive());
    EXPECT_FALSE(layer.IsLayerActive());
    EXPECT_TRUE(layer.IsRasterTarget());

    // A second call with target 0 keeps the mask and moves the target.
    EXPECT_EQ(layer.AddMask(0), mask);
    EXPECT_EQ(layer.GetEditTarget(), 0);
    EXPECT_TRUE(layer.IsLayerActive());
}

// Target 1 is only accepted while the mask is enabled. Both ways of asking for it, the last
// argument of AddMask and SetEditTarget, leave the target at 0 on a disabled mask, and the AddMask
// call still returns the existing mask.
TEST(LayerMask, AddMaskOnADisabledMaskKeepsTheTargetOnThePixels) {
    CMangaLayer layer;
    ASSERT_TRUE(layer.Init(kLayer32bpp, 100, 100, nullptr));
    CMangaLayerMask* mask = layer.AddMask(100, 100, 0);
    ASSERT_NE(mask, nullptr);
    mask->SetEnabled(false);
    EXPECT_EQ(layer.AddMask(100, 100, 1), mask);
    EXPECT_EQ(layer.GetEditTarget(), 0);
    layer.SetEditTarget(1);
    EXPECT_EQ(layer.GetEditTarget(), 0);
    mask->SetEnabled(true);
    layer.SetEditTarget(1);
    EXPECT_EQ(layer.GetEditTarget(), 1);
}

// AddMask on a layer that already has a mask returns the same object in each case. An equal size
// keeps the painted 40000, while 200 x 100 empties the image, so the pixel reads 0, and lays the
// levels out again with level 1 at 200 / 2 = 100.
TEST(LayerMask, SameSizeKeepsContentOtherSizeClearsIt) {
    CMangaLayer layer;
    ASSERT_TRUE(layer.Init(kLayer32bpp, 100, 100, nullptr));
    CMangaLayerMask* mask = layer.AddMask(100, 100);
    ASSERT_NE(mask, nullptr);
    mask->image.SetPixel(10, 10, 40000);
    ASSERT_EQ(layer.AddMask(100, 100), mask);
    EXPECT_EQ(mask->image.GetPixel(10, 10), 40000);
    ASSERT_EQ(layer.AddMask(200, 100), mask);
    EXPECT_EQ(mask->GetWidth(), 200);
    EXPECT_EQ(mask->image.GetPixel(10, 10), 0);
    EXPECT_EQ(mask->levels.GetLevel(1)->width, 100);
}

// A side of 0, a negative side or one above kMaxSide makes AddMask return null. The first half
// checks that no mask appears and the target stays 0, the second that a mask already present
// survives the refusal.
TEST(LayerMask, AbsurdMaskSizesAreRefusedAndChangeNothing) {
    CMangaLayer layer;
    ASSERT_TRUE(layer.Init(kLayer32bpp, 100, 100, nullptr));
    const int big = CImageTile16::kMaxSide + 1;
    // Only the first element names std::pair; the list's type is deduced from it, which lets the
    // others be plain braces.
    for (auto [w, h] : {std::pair{0, 10}, {10, 0}, {-1, -1}, {big, 10}, {10, big}}) {
        EXPECT_EQ(layer.AddMask(w, h, 1), nullptr) << w << " " << h;
        EXPECT_FALSE(layer.HasMask());
        EXPECT_EQ(layer.GetEditTarget(), 0);
    }
    CMangaLayerMask* mask = layer.AddMask(64, 64);
    ASSERT_NE(mask, nullptr);
    mask->image.SetPixel(1, 1, 7);
    // Null here means that the resize was refused, not that the layer has no mask: the 64 x 64
    // mask and its pixel are still in place.
    EXPECT_EQ(layer.AddMask(big, 64), nullptr);
    EXPECT_EQ(layer.GetMask(), mask);
    EXPECT_EQ(mask->GetWidth(), 64);
    EXPECT_EQ(mask->image.GetPixel(1, 1), 7);
}

// RemoveMask reports whether there was a mask to remove, so it returns false both before one is
// added and after it has gone. Removal also brings the edit target back from 1 to 0, since target
// 1 would name a mask that no longer exists.
TEST(LayerMask, RemoveMask) {
    CMangaLayer layer;
    ASSERT_TRUE(layer.Init(kLayer32bpp, 100, 100, nullptr));
    EXPECT_FALSE(layer.RemoveMask());
    ASSERT_NE(layer.AddMask(100, 100), nullptr);
    EXPECT_EQ(layer.GetEditTarget(), 1);
    EXPECT_TRUE(layer.RemoveMask());
    EXPECT_FALSE(layer.HasMask());
    EXPECT_EQ(layer.GetEditTarget(), 0);
    EXPECT_FALSE(layer.RemoveMask());
}

TEST(LayerMask, CopyFromCopiesImageLevelsAndSettings) {
    CMangaLayerMask a, b;
    ASSERT_TRUE(a.image.Resize(256, 256));
    // The levels take their sizes from the image, so they are laid out after the image has its 256
    // x 256.
    a.ResizeMipChain();
    a.image.FillRect(0, 0, 128, 128, 65535);
    a.SetOffset(-128, 256);
    a.SetEnabled(false);
    ASSERT_TRUE(b.CopyFrom(a));
    EXPECT_EQ(b.GetWidth(), 256);
    EXPECT_EQ(b.image.GetPixel(5, 5), 65535);
    // The source's levels were never refreshed after its fill, so a 65535 here shows that the
    // copy's levels match the image and not the stale source levels. The 128-pixel square halves
    // to 64, which puts (5, 5) inside it and (100, 100) outside.
    EXPECT_EQ(b.levels.GetLevel(1)->GetPixel(5, 5), 65535);
    EXPECT_EQ(b.levels.GetLevel(1)->GetPixel(100, 100), 0);
    EXPECT_FALSE(b.IsEnabled());
    EXPECT_EQ(b.GetOffsetX(), -128);
    EXPECT_EQ(b.GetOffsetY(), 256);

    // Reset empties the image and its levels but keeps the size, so the mask can be painted again
    // without another resize.
    b.Reset();
    EXPECT_FALSE(b.image.HasContent());
    EXPECT_FALSE(b.levels.GetLevel(1)->HasContent());
    EXPECT_EQ(b.GetWidth(), 256);
}

// The panel shows the preview: after a reset it is drawn from the cleared mask, not left
// showing the content that was there.
TEST(LayerMask, ResetClearsThePreviewWithTheMask) {
    CMangaLayerMask mask;
    ASSERT_TRUE(mask.image.Resize(512, 384));
    ASSERT_TRUE(mask.ResizeMipChain());
    ASSERT_TRUE(mask.image.FillRect(0, 0, 512, 384, 65535));
    // OnUpdate is what draws the preview from the image; without it there would be no
    // full-coverage preview for the reset to clear.
    mask.OnUpdate();
    const CImage16& preview = mask.preview;
    ASSERT_GT(preview.width, 0);
    ASSERT_GT(preview.height, 0);
    ASSERT_EQ(preview.PixelPtr(0, 0)[0], 65535);
    // The size is taken before the reset, because the preview is expected to be redrawn at the
    // same size, not dropped.
    const int w = preview.width, h = preview.height;

    mask.Reset();
    EXPECT_FALSE(mask.image.HasContent());
    EXPECT_EQ(preview.width, w);
    EXPECT_EQ(preview.height, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) ASSERT_EQ(preview.PixelPtr(0, y)[x], 0) << x << ", " << y;
}

TEST(LayerMask, LevelsFollowTheImage) {
    CMangaLayerMask mask;
    ASSERT_TRUE(mask.image.Resize(512, 512));
    ASSERT_TRUE(mask.ResizeMipChain());
    ASSERT_TRUE(mask.image.FillRect(300, 300, 2, 2, 65535));
    // The 2 x 2 square at (300, 300) fills exactly one level 1 pixel, 300 / 2 = 150, which
    // therefore stays at 65535. On level 2 that pixel is one of the four behind (75, 75), the
    // other three being 0, so the expected value comes from the reduction itself.
    mask.UpdateRect(300, 300, 2, 2);
    EXPECT_EQ(mask.levels.GetLevel(1)->GetPixel(150, 150), 65535);
    EXPECT_EQ(mask.levels.GetLevel(2)->GetPixel(75, 75), MipReduce16(65535, 0, 0, 0));
    // Only the tiles the rectangle reaches are rebuilt.
    ASSERT_TRUE(mask.image.FillRect(0, 0, 2, 2, 65535));
    // The new square lies at (0, 0) but the update still names (300, 300), so level 1 keeps its
    // old 0 there until OnUpdate brings the rest up to date. A caller has to pass the rectangle it
    // really painted.
    mask.UpdateRect(300, 300, 2, 2);
    EXPECT_EQ(mask.levels.GetLevel(1)->GetPixel(0, 0), 0);
    mask.OnUpdate();
    EXPECT_EQ(mask.levels.GetLevel(1)->GetPixel(0, 0), 65535);
    // Uniform level tiles are folded back into fills.
    ASSERT_TRUE(mask.image.FillRect(0, 0, 2, 2, 0));
    mask.OnUpdate();
    // Erasing the square makes the level tile all 0 again, and the update gives its pixels back
    // instead of keeping an allocated tile of zeros.
    EXPECT_FALSE(mask.levels.GetLevel(1)->IsTileAllocated(0, 0));
}

// --- ApplyMask ---------------------------------------------------------------------------------

// A layer of one depth filled with full coverage over 300 x 200, a mask whose pixels (i, 0) take
// the values below, and the pixel each value leaves.
struct TBakeCase {
    // The mask value, from 0, which hides nothing, to 65535, which hides everything. For 32767 the
    // high byte is 127, so 8-bit coverage is left with 255 - 127 = 128, while 16-bit coverage is
    // left with 65535 - 32767 = 32768.
    uint16_t mask;
    // The pixel left at each depth. All are held in 64 bits so that one table serves every depth.
    uint64_t left1, left8, left16, left32, left64;
};
// 255 - (255 x m8 / 255 rounded) for 8-bit coverage and 32-bit alpha (only the mask's high byte
// counts); 65535 - (65535 x m / 65535 rounded) for 16-bit coverage and 64-bit alpha; bits are
// cleared from half coverage on; a colour pixel left fully transparent becomes 0.
const TBakeCase kBakeCases[] = {
    {0, 1, 255, 65535, 0xFF336699u, 0xFFFF333366669999ull},
    {255, 1, 255, 65280, 0xFF336699u, 0xFF00333366669999ull},
    {256, 1, 254, 65279, 0xFE336699u, 0xFEFF333366669999ull},
    {32767, 1, 128, 32768, 0x80336699u, 0x8000333366669999ull},
    {32768, 0, 127, 32767, 0x7F336699u, 0x7FFF333366669999ull},
    {65535, 0, 0, 0, 0, 0},
};

// The value's type comes from Img::Pixel, which takes no part in deduction, so a plain literal
// converts to the image's pixel type. The function returns void because ASSERT_TRUE needs it to; a
// failed fill ends only this helper, not the calling test.
template <class Img>
void FillLayer(Img& image, typename Img::Pixel value) {
    ASSERT_TRUE(image.FillRect(0, 0, image.width, image.height, value));
}

// An 8-bit layer of w x h filled with value, with a mask of its size; null when either fails.
CMangaLayerMask* FilledLayerWithMask8(CMangaLayer& layer, int w, int h, uint8_t value) {
    // Init has to come first: it sets up the 8-bit image that the fill writes to, and the || stops
    // before the fill when Init fails.
    if (!layer.Init(kLayer8bpp, w, h, nullptr) || !layer.GetImage8().FillRect(0, 0, w, h, value))
        return nullptr;
    return layer.AddMask(w, h);
}

// Each depth starts from full coverage, gets the table's mask values along row 0 and is baked
// once. All the values share a single layer, so column i of the result always answers to entry i
// of the table.
TEST(LayerMask, ApplyMaskBakesEveryRasterDepth) {
    const int32_t kinds[] = {kLayer1bpp, kLayer8bpp, kLayer16bpp, kLayer32bpp, kLayer64bpp};
    for (int32_t kind : kinds) {
        CMangaLayer layer;
        ASSERT_TRUE(layer.Init(kind, 300, 200, nullptr));
        switch (kind) {
            case kLayer1bpp:
                FillLayer(layer.GetImage1(), 1);
                break;
            case kLayer8bpp:
                FillLayer(layer.GetImage8(), 255);
                break;
            case kLayer16bpp:
                FillLayer(layer.GetImage16(), 65535);
                break;
            case kLayer32bpp:
                FillLayer(layer.GetImage32(), 0xFF336699u);
                break;
            default:
                FillLayer(layer.GetImage64(), 0xFFFF333366669999ull);
                break;
        }
        // The size is given outright because these layers have no document.
        CMangaLayerMask* mask = layer.AddMask(300, 200);
        ASSERT_NE(mask, nullptr);
        const int n = int(sizeof(kBakeCases) / sizeof(kBakeCases[0]));
        for (int i = 0; i < n; ++i) mask->image.SetPixel(i, 0, kBakeCases[i].mask);

        // A successful bake also removes the mask and returns the target to the pixels, so the
        // mask pointer must not be used below this line.
        EXPECT_TRUE(layer.ApplyMask()) << kind;
        EXPECT_FALSE(layer.HasMask());
        EXPECT_EQ(layer.GetEditTarget(), 0);
        for (int i = 0; i < n; ++i) {
            const TBakeCase& c = kBakeCases[i];
            switch (kind) {
                case kLayer1bpp:
                    EXPECT_EQ(layer.GetImage1().GetPixel(i, 0), c.left1) << c.mask;
                    break;
                case kLayer8bpp:
                    EXPECT_EQ(layer.GetImage8().GetPixel(i, 0), c.left8) << c.mask;
                    break;
                case kLayer16bpp:
                    EXPECT_EQ(layer.GetImage16().GetPixel(i, 0), c.left16) << c.mask;
                    break;
                case kLayer32bpp:
                    EXPECT_EQ(layer.GetImage32().GetPixel(i, 0), c.left32) << c.mask;
                    break;
                default:
                    EXPECT_EQ(layer.GetImage64().GetPixel(i, 0), c.left64) << c.mask;
                    break;
            }
        }
        // Pixels outside the mask's content keep full coverage.
        switch (kind) {
            case kLayer1bpp:
                EXPECT_EQ(layer.GetImage1().GetPixel(299, 199), 1);
                break;
            case kLayer8bpp:
                EXPECT_EQ(layer.GetImage8().GetPixel(299, 199), 255);
                break;
            case kLayer16bpp:
                EXPECT_EQ(layer.GetImage16().GetPixel(299, 199), 65535);
                break;
            case kLayer32bpp:
                EXPECT_EQ(layer.GetImage32().GetPixel(299, 199), 0xFF336699u);
                break;
            default:
                EXPECT_EQ(layer.GetImage64().GetPixel(299, 199), 0xFFFF333366669999ull);
                break;
        }
    }
}

// A disabled mask hides nothing on screen, yet applying it still bakes it: it is a command on
// the mask itself, and removing it alone would lose what it holds.
TEST(LayerMask, ApplyingADisabledMaskStillErasesWhatItCovers) {
    CMangaLayer layer;
    CMangaLayerMask* mask = FilledLayerWithMask8(layer, 256, 128, 255);
    ASSERT_NE(mask, nullptr);
    mask->image.SetPixel(10, 10, 65535);
    mask->image.SetPixel(11, 10, 32768);
    mask->SetEnabled(false);
    // The request is refused while the mask is disabled, so the bake runs with the target on the
    // pixels and must still find the mask.
    layer.SetEditTarget(1);
    EXPECT_EQ(layer.GetEditTarget(), 0);
    ASSERT_TRUE(layer.ApplyMask());
    EXPECT_FALSE(layer.HasMask());
    EXPECT_EQ(layer.GetImage8().GetPixel(10, 10), 0);
    // 32768 has the high byte 128, which leaves 255 - 128 = 127, the same result an enabled mask
    // gives.
    EXPECT_EQ(layer.GetImage8().GetPixel(11, 10), 127);
    EXPECT_EQ(layer.GetImage8().GetPixel(12, 10), 255);
}

// Layer and mask offsets are both document positions, so the mask's place on the layer is the
// difference of the two: 128 - (-128) = 256.
TEST(LayerMask, ApplyMaskFollowsBothOffsets) {
    CMangaLayer layer;
    ASSERT_TRUE(layer.Init(kLayer32bpp, 512, 256, nullptr));
    layer.SetOffset(-128, 0);
    FillLayer(layer.GetImage32(), 0xFF000000u);
    CMangaLayerMask* mask = layer.AddMask(256, 256);
    ASSERT_NE(mask, nullptr);
    mask->SetOffset(128, 0);
    mask->image.SetPixel(0, 3, 65535);  // document (128, 3): layer pixel (256, 3)
    ASSERT_TRUE(layer.ApplyMask());
    EXPECT_EQ(layer.GetImage32().GetPixel(256, 3), 0x00000000u);
    // Column 0 is where the mark would land if both offsets were ignored, and column 128 where it
    // would land if just one were.
    EXPECT_EQ(layer.GetImage32().GetPixel(0, 3), 0xFF000000u);
    EXPECT_EQ(layer.GetImage32().GetPixel(128, 3), 0xFF000000u);
    EXPECT_EQ(layer.GetImage32().GetPixel(257, 3), 0xFF000000u);
}

TEST(LayerMask, ApplyMaskFarAwayOnlyRemovesTheMask) {
    CMangaLayer layer;
    CMangaLayerMask* mask = FilledLayerWithMask8(layer, 128, 128, 200);
    ASSERT_NE(mask, nullptr);
    mask->image.FillRect(0, 0, 128, 128, 65535);
    // The mask now starts INT32_MAX - INT32_MIN = 4294967295 columns right of the layer, which no
    // 32-bit int can hold. Wrapped, it would be -1, and the fully painted mask would erase pixel
    // (5, 5). With no overlap the layer keeps its 200 and the mask is still removed.
    layer.SetOffset(INT32_MIN, INT32_MIN);
    mask->SetOffset(INT32_MAX, INT32_MAX);
    EXPECT_TRUE(layer.ApplyMask());
    EXPECT_FALSE(layer.HasMask());
    EXPECT_EQ(layer.GetImage8().GetPixel(5, 5), 200);
}

TEST(LayerMask, ANewMaskHidesNothing) {
    CMangaLayer layer;
    ASSERT_TRUE(layer.Init(kLayer32bpp, 200, 200, nullptr));
    layer.GetImage32().SetPixel(150, 150, 0x80FF0000u);
    ASSERT_NE(layer.AddMask(200, 200), nullptr);
    ASSERT_TRUE(layer.ApplyMask());
    EXPECT_EQ(layer.GetImage32().GetPixel(150, 150), 0x80FF0000u);
    // Only the tile around (150, 150) was ever painted. The bake must not allocate tiles where
    // there is nothing to hide.
    EXPECT_EQ(layer.GetImage32().CountAllocatedTiles(), 1);
}

// A vector layer has no pixels to bake into, and dropping the mask would change what is shown, so
// the call fails and leaves both mask and target alone.
TEST(LayerMask, ApplyMaskOnAVectorLayerKeepsTheMask) {
    CMangaLayer layer;
    ASSERT_TRUE(layer.Init(kLayerVector, 100, 100, nullptr));
    CMangaLayerMask* mask = layer.AddMask(100, 100);
    ASSERT_NE(mask, nullptr);
    EXPECT_FALSE(layer.ApplyMask());
    EXPECT_EQ(layer.GetMask(), mask);
    EXPECT_EQ(layer.GetEditTarget(), 1);
}

// Unlike a vector layer, these kinds simply lose the mask, and the call counts as a success.
TEST(LayerMask, ApplyMaskOfLayersWithoutPixelsRemovesIt) {
    for (int32_t kind : {kLayerFolder, kLayerText, kLayerPen}) {
        CMangaLayer layer;
        ASSERT_TRUE(layer.Init(kind, 100, 100, nullptr));
        ASSERT_NE(layer.AddMask(100, 100), nullptr);
        EXPECT_TRUE(layer.ApplyMask()) << kind;
        EXPECT_FALSE(layer.HasMask());
    }
    // Without a mask there is nothing to apply, which is reported as false.
    CMangaLayer none;
    EXPECT_FALSE(none.ApplyMask());
}

}  // namespace layer_mask_test
}  // namespace neet

namespace neet {
namespace layer_mask_test {

// --- Moving and growing --------------------------------------------------------------------------

struct TMoveCase {
    int contentW;  // content from x 0, 50 high, in a 1000 x 800 document
    int dx;
    // The expected offset: the content's new left edge taken down to a multiple of 128, but not
    // above 0. A left edge of -10 gives -128, and 960 gives 0.
    int ofsx;
    // The expected width, from the offset to the farther of the mask's old right edge and the
    // moved content's end. For {50, 960} that is 960 + 50 = 1010; for {1100, -10} the old edge
    // 1100 wins over 1090, giving 1100 + 128 = 1228.
    int width;
    int contentAt;  // image x of the content's first column
};
// The last two rows sit on either side of a tile boundary: a move of -128 needs one more tile,
// while -129 needs two and leaves 256 - 129 = 127 blank columns before the content.
const TMoveCase kMoveCases[] = {
    {50, -10, -128, 1128, 118},
    {50, 960, 0, 1010, 960},
    {1100, -10, -128, 1228, 118},
    {50, 0, 0, 1000, 0},
    {50, -128, -128, 1128, 0},  // exactly one tile to the left: no
                                // padding
    {50, -129, -256, 1256, 127},
};

TEST(LayerMask, MoveMaskReLaysTheImageOut) {
    auto doc = MakeTestDocument(1000, 800);
    for (const TMoveCase& c : kMoveCases) {
        CMangaLayer layer;
        ASSERT_TRUE(layer.Init(kLayer32bpp, 1000, 800, doc.get()));
        // The mask has to be at least as wide as its content, which in one row is wider than the
        // document.
        CMangaLayerMask* mask = layer.AddMask(std::max(1000, c.contentW), 800);
        ASSERT_NE(mask, nullptr);
        ASSERT_TRUE(mask->image.FillRect(0, 0, c.contentW, 50, 65535));
        ASSERT_TRUE(layer.MoveMask(c.dx, 0)) << c.dx;
        EXPECT_EQ(mask->GetOffsetX(), c.ofsx) << c.contentW << " " << c.dx;
        EXPECT_EQ(mask->GetOffsetY(), 0);
        EXPECT_EQ(mask->GetWidth(), c.width) << c.contentW << " " << c.dx;
        EXPECT_EQ(mask->GetHeight(), 800);
        EXPECT_EQ(mask->image.GetContentBounds(), TRect(c.contentAt, 0, c.contentW, 50));
        // The content stays where the move put it in the document.
        EXPECT_EQ(mask->GetOffsetX() + c.contentAt, c.dx);
        ASSERT_NE(mask->levels.GetLevel(1), nullptr);
        EXPECT_EQ(mask->levels.GetLevel(1)->width, MipLevelSide(c.width, 1));
    }
}

// With no content there is nothing to move, so the distance is ignored: the mask goes back to the
// document's 1000 x 800 at offset 0, shedding the extra tiles, and the call succeeds.
TEST(LayerMask, MovingAnEmptyMaskResetsIt) {
    auto doc = MakeTestDocument(1000, 800);
    CMangaLayer layer;
    ASSERT_TRUE(layer.Init(kLayer32bpp, 1000, 800, doc.get()));
    CMangaLayerMask* mask = layer.AddMask(1256, 928);
    ASSERT_NE(mask, nullptr);
    mask->SetOffset(-256, -128);
    ASSERT_TRUE(layer.MoveMask(-77, 5));
    EXPECT_TRUE(mask->HasNoOffset());
    EXPECT_EQ(mask->GetWidth(), 1000);
    EXPECT_EQ(mask->GetHeight(), 800);

    CMangaLayer none;
    EXPECT_FALSE(none.MoveMask(1, 1));
}

TEST(LayerMask, AMoveBeyondReachChangesNothing) {
    auto doc = MakeTestDocument(1000, 800);
    CMangaLayer layer;
    ASSERT_TRUE(layer.Init(kLayer32bpp, 1000, 800, doc.get()));
    CMangaLayerMask* mask = layer.AddMask(1000, 800);
    ASSERT_NE(mask, nullptr);
    // One painted pixel is needed here, because an empty mask would be reset and the move would
    // succeed.
    mask->image.SetPixel(500, 400, 9);
    // The extremes would overflow a 32-bit position once added to the content's, and kMaxSide
    // alone already pushes column 500 past the largest side an image may have.
    for (int dx : {INT32_MAX, INT32_MIN, CImageTile16::kMaxSide}) {
        EXPECT_FALSE(layer.MoveMask(dx, 0)) << dx;
        EXPECT_TRUE(mask->HasNoOffset());
        EXPECT_EQ(mask->GetWidth(), 1000);
        EXPECT_EQ(mask->image.GetPixel(500, 400), 9);
    }
}

// The moved mask is built beside the old one, so tiles the mask's own image can no longer get do
// not cost its content: the move is made in the new image, or not at all.
TEST(LayerMask, AMoveKeepsTheContentWhenTheMaskCannotGetTiles) {
    auto doc = MakeTestDocument(1000, 800);
    CMangaLayer layer;
    ASSERT_TRUE(layer.Init(kLayer32bpp, 1000, 800, doc.get()));
    CMangaLayerMask* mask = layer.AddMask(1000, 800);
    ASSERT_NE(mask, nullptr);
    ASSERT_TRUE(mask->image.FillRect(0, 0, 50, 50, 900));
    mask->image.SimulateAllocationFailure(true);
    // The result is kept and the simulated failure switched off before anything is checked, so the
    // checks read the mask under normal conditions. Either outcome is accepted, as long as it is
    // complete.
    const bool moved = layer.MoveMask(-10, 0);
    mask->image.SimulateAllocationFailure(false);
    if (moved) {
        EXPECT_EQ(mask->GetOffsetX(), -128);
        EXPECT_EQ(mask->image.GetContentBounds(), TRect(118, 0, 50, 50));
        EXPECT_EQ(mask->image.GetPixel(118, 0), 900);
    } else {
        EXPECT_TRUE(mask->HasNoOffset());
        EXPECT_EQ(mask->image.GetContentBounds(), TRect(0, 0, 50, 50));
    }
}

TEST(LayerMask, ExpandCanvasGrowsAndCropsKeepingTheOffset) {
    CMangaLayerMask mask;
    ASSERT_TRUE(mask.image.Resize(200, 100));
    mask.ResizeMipChain();
    mask.SetOffset(-128, 0);
    mask.image.SetPixel(10, 20, 500);
    // The counter stands in for any write to the image: a call with four zeros must leave it as it
    // is.
    const uint64_t before = mask.image.MaxCounter();
    ASSERT_TRUE(mask.ExpandCanvas(0, 0, 0, 0));
    EXPECT_EQ(mask.image.MaxCounter(), before);  // nothing at all

    // The arguments run top, bottom, left, right. The width grows by 7 + 8 to 215 and the height
    // by 5 + 6 to 111, and pixel (10, 20) moves to (10 + 7, 20 + 5) = (17, 25). Level 1 rounds up,
    // 215 / 2 giving 108.
    ASSERT_TRUE(mask.ExpandCanvas(5, 6, 7, 8));
    EXPECT_EQ(mask.GetWidth(), 215);
    EXPECT_EQ(mask.GetHeight(), 111);
    EXPECT_EQ(mask.image.GetPixel(17, 25), 500);
    EXPECT_EQ(mask.GetOffsetX(), -128);
    EXPECT_EQ(mask.levels.GetLevel(1)->width, 108);

    // Negative margins crop: 25 rows off the top and 17 columns off the left bring pixel (17, 25)
    // to (0, 0) and the width to 215 - 17 = 198.
    ASSERT_TRUE(mask.ExpandCanvas(-25, 0, -17, 0));
    EXPECT_EQ(mask.GetWidth(), 198);
    EXPECT_EQ(mask.image.GetPixel(0, 0), 500);

    // A left margin of -198 would leave a width of 0, and the two extremes no usable width at all.
    // Each is refused before the image is touched.
    for (auto m : {-198, INT32_MAX, INT32_MIN}) {
        EXPECT_FALSE(mask.ExpandCanvas(0, 0, m, 0)) << m;
        EXPECT_EQ(mask.GetWidth(), 198);
        EXPECT_EQ(mask.image.GetPixel(0, 0), 500);
    }
}

TEST(LayerMask, CroppingToTheLastColumnKeepsItAndPastItLeavesAnEmptyMask) {
    CMangaLayerMask mask;
    ASSERT_TRUE(mask.image.Resize(200, 100));
    mask.ResizeMipChain();
    mask.image.SetPixel(199, 20, 500);
    // Cropping 199 of 200 columns is the most that can be taken off: column 199 becomes column 0.
    ASSERT_TRUE(mask.ExpandCanvas(0, 0, -199, 0));
    EXPECT_EQ(mask.GetWidth(), 1);
    EXPECT_EQ(mask.image.GetPixel(0, 20), 500);
    // The old column lands just left of the new one: nothing of it is left, which is no failure.
    ASSERT_TRUE(mask.ExpandCanvas(0, 0, -1, 1));
    EXPECT_EQ(mask.GetWidth(), 1);
    EXPECT_EQ(mask.image.GetContentBounds().w, 0);
}

TEST(LayerMask, AGrowthThatCannotBeCompletedLeavesTheMaskAsItWas) {
    CMangaLayerMask mask;
    ASSERT_TRUE(mask.image.Resize(200, 100));
    mask.ResizeMipChain();
    ASSERT_TRUE(mask.image.FillRect(10, 20, 30, 40, 700));
    // Drops the buffers made so far, so the next blit has to allocate one.
    ASSERT_TRUE(mask.image.AllocRowBuffers(CImageTile16::kRowBufferSlots));
    mask.image.SimulateAllocationFailure(true);
    // Had it worked, the mask would be 209 x 108. The checks after it show that neither the size
    // nor the content was changed before the failure came up.
    const bool grown = mask.ExpandCanvas(0, 8, 0, 9);
    mask.image.SimulateAllocationFailure(false);
    EXPECT_FALSE(grown);
    EXPECT_EQ(mask.GetWidth(), 200);
    EXPECT_EQ(mask.GetHeight(), 100);
    EXPECT_EQ(mask.image.GetContentBounds(), TRect(10, 20, 30, 40));
    EXPECT_EQ(mask.image.GetPixel(10, 20), 700);
}

}  // namespace layer_mask_test
}  // namespace neet
