/*
 * Composites small tiled images into tiled or plain ones and compares pixels, dirty rectangles and
 * returned flags with values worked out by hand. The source supplies coverage or pixels, the paint
 * context carries the operation and collects the dirty rectangle, and the destination is read back
 * afterwards. Where an expected pixel comes from the context's own single-pixel call, the tile
 * walk is being held to that call. One context may serve several calls and its state carries over,
 * so the order of steps inside a test matters.
 */
#include "image/tiles/composite_low_depth.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>

#include "image/plain/image.h"
#include "image/plain/pixel_access.h"
#include "image/spans/paint.h"
#include "image/spans/paint_init.h"
#include "image/tiles/masked_blit.h"
#include "image/tiles/tile_image.h"

namespace composite_low_depth_test {

using neet::CImage1;
using neet::CImage16;
using neet::CImage32;
using neet::CImage64;
using neet::TCompositeMask;
using neet::TCompositeMaskList;
using neet::TRect;
using Tile1 = neet::CImageTile<CImage1, 128>;
using Tile16 = neet::CImageTile<CImage16, 128>;
using Tile32 = neet::CImageTile<CImage32, 128>;
using Tile64 = neet::CImageTile<CImage64, 128>;

// Coverage of the mask columns in the tests that bake a mask.
const uint16_t kCoverage[] = {0, 1, 0x7FFF, 0x8000, 40000, 0xFFFF};
// Must equal the number of entries in kCoverage, because the loops index that array by column.
constexpr int kColumns = 6;

// --- A mask baked into layers of 1, 32 and 64 bits ---------------------------------------------

TEST(CompositeLowDepthTest, MaskBakedIntoA1BitLayerClearsFromHalfCoverage) {
    Tile16 mask(kColumns, 2);
    for (int x = 0; x < kColumns; ++x) mask.FillRect(x, 0, 1, 2, kCoverage[x]);
    Tile1 layer(kColumns, 2);
    layer.FillRect(0, 0, kColumns, 2, 1);
    neet::TPaintContext1 ctx;
    neet::InitPaintContext8From1(ctx, neet::kOpSubKeepAlpha);
    ASSERT_TRUE(neet::Composite(ctx, layer, 0, 0, mask, 0, 0, kColumns, 2));
    // The bit falls once the coverage has its top bit set: 0x7FFF (32767) in column 2 keeps it,
    // 0x8000 (32768) in column 3 clears it.
    const int kept[] = {1, 1, 1, 0, 0, 0};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < kColumns; ++x) EXPECT_EQ(layer.GetPixel(x, y), kept[x]) << x;
    // The marked width is two more than the six columns painted, so it reaches past the layer's
    // own right edge.
    EXPECT_EQ(ctx.dirty, TRect(0, 0, kColumns + 2, 2));
}

// Expects a fill with every alpha bit set, since the half-coverage check compares against the
// alpha of that fill. The expected pixels come from PaintPixelCoverage16, which alone would let an
// error shared by both paths through; the fixed checks on the first, last and middle columns do
// not depend on it.
template <class Tile, class Ctx>
void CheckProportionalErase(typename Tile::Pixel opaque) {
    Tile16 mask(kColumns, 3);
    for (int x = 0; x < kColumns; ++x) mask.FillRect(x, 0, 1, 3, kCoverage[x]);
    Tile layer(kColumns, 3);
    layer.FillRect(0, 0, kColumns, 3, opaque);
    Ctx ctx{};
    ctx.op = neet::kOpEraseProportional;
    ASSERT_TRUE(neet::Composite(ctx, layer, 0, 0, mask, 0, 0, kColumns, 3));
    using Elem = typename Ctx::Colour;
    for (int x = 0; x < kColumns; ++x) {
        const Elem before = Elem::FromWord(opaque);
        const Elem want = ctx.PaintPixelCoverage16(&before, &kCoverage[x]);
        EXPECT_EQ(layer.GetPixel(x, 2), want.ToWord()) << x;
    }
    // The ends exactly: no coverage keeps the pixel, full coverage erases it.
    EXPECT_EQ(layer.GetPixel(0, 1), opaque);
    // The shift works out as six bits per byte of pixel, 24 for 32-bit and 48 for 64-bit, which
    // leaves the alpha alone. Colour bits under an erased pixel are not checked.
    EXPECT_EQ(layer.GetPixel(kColumns - 1, 1) >> (sizeof(opaque) * 8 - sizeof(opaque) * 2), 0u);
    // Half coverage leaves about half the alpha.
    const uint64_t half = layer.GetPixel(3, 0) >> (sizeof(opaque) * 6);
    const uint64_t full = uint64_t(opaque) >> (sizeof(opaque) * 6);
    // For 32 bits the full alpha is 255, so 127 and 128 both pass around 127.5; for 64 bits 32767
    // and 32768 do. The tolerance leaves the rounding direction open.
    EXPECT_NEAR(double(half), double(full) / 2.0, 1.0);
}

TEST(CompositeLowDepthTest, MaskBakedIntoA32BitLayerErasesInProportion) {
    CheckProportionalErase<Tile32, neet::TPaintContext32>(0xFF336699u);
}

TEST(CompositeLowDepthTest, MaskBakedIntoA64BitLayerErasesInProportion) {
    CheckProportionalErase<Tile64, neet::TPaintContext64>(0xFFFF333366669999ull);
}

TEST(CompositeLowDepthTest, MasksReduceTheSourceCoverageFirst) {
    Tile16 coverage(4, 1);
    coverage.FillRect(0, 0, 4, 1, 0xFFFF);
    Tile16 mask(4, 1);
    mask.SetPixel(0, 0, 0xFFFF);  // removes the coverage: the pixel survives
    mask.SetPixel(1, 0, 0);       // leaves it: the pixel is erased
    Tile32 layer(4, 1);
    layer.FillRect(0, 0, 4, 1, 0xFF102030u);
    // The list entry is built from the mask's address, so the mask has to outlive the composite.
    TCompositeMaskList list{TCompositeMask{&mask, 0, 0}};
    neet::TPaintContext32 ctx;
    neet::InitPaintContext32(ctx, neet::kOpEraseProportional);
    ASSERT_TRUE(neet::Composite(ctx, layer, 0, 0, coverage, 0, 0, 4, 1, &list));
    EXPECT_EQ(layer.GetPixel(0, 0), 0xFF102030u);
    EXPECT_EQ(layer.GetPixel(1, 0) >> 24, 0u);
    // A mask placed with a negative offset leaves the pixels before its origin alone.
    layer.FillRect(0, 0, 4, 1, 0xFF102030u);
    // The offset is added to the layer's x to find the mask column: layer x = 2 reads mask x = 0,
    // which holds 0xFFFF, and layer x = 0 falls before the mask.
    TCompositeMaskList shifted{TCompositeMask{&mask, -2, 0}};
    ASSERT_TRUE(neet::Composite(ctx, layer, 0, 0, coverage, 0, 0, 4, 1, &shifted));
    EXPECT_EQ(layer.GetPixel(0, 0) >> 24, 0u);     // mask x = -2: untouched coverage, erased
    EXPECT_EQ(layer.GetPixel(2, 0), 0xFF102030u);  // mask x = 0: coverage removed
}

TEST(CompositeLowDepthTest, EmptySourceRowsSkipOnlyForOperationsThatNeedCoverage) {
    Tile16 empty(8, 4);
    Tile32 layer(8, 4);
    layer.FillRect(0, 0, 8, 4, 0xFF102030u);
    neet::TPaintContext32 ctx;
    neet::InitPaintContext32(ctx, neet::kOpEraseProportional);
    // Success means that an area was left after clipping, not that a pixel was painted: this call
    // returns true and still marks nothing.
    ASSERT_TRUE(neet::Composite(ctx, layer, 0, 0, empty, 0, 0, 8, 4));
    EXPECT_TRUE(ctx.dirty.IsEmpty());
    EXPECT_EQ(layer.GetPixel(3, 3), 0xFF102030u);

    // Replace paints under zero coverage: every row is written and counted.
    neet::InitPaintContext32(ctx, neet::kOpReplace);
    const neet::TPixel32 old = neet::TPixel32::FromWord(0xFF102030u);
    const uint16_t zero = 0;
    // Worked out before the composite from the old pixel and zero coverage, so the expectation
    // does not hang on what the operation makes of the colour.
    const uint32_t want = ctx.PaintPixelCoverage16(&old, &zero).ToWord();
    ASSERT_TRUE(neet::Composite(ctx, layer, 0, 0, empty, 0, 0, 8, 4));
    // The dirty rectangle was still empty after the erase, so this one belongs to the replace
    // alone: 8 columns plus 2, and all 4 rows.
    EXPECT_EQ(ctx.dirty, TRect(0, 0, 10, 4));
    EXPECT_EQ(layer.GetPixel(3, 3), want);
}

TEST(CompositeLowDepthTest, OutsideFailsAndChangesNothing) {
    Tile16 mask(6, 4);
    mask.FillRect(0, 0, 6, 4, 0xFFFF);
    Tile64 layer(6, 4);
    layer.FillRect(0, 0, 6, 4, 0xFFFF000000000000ull);
    neet::TPaintContext64 ctx;
    neet::InitPaintContext64ForSlot(ctx, neet::kOpEraseProportional, -1);
    // A rectangle that is already filled shows both kinds of damage: a refused call that reset it
    // and one that enlarged it.
    ctx.dirty = TRect(2, 2, 2, 2);
    // Column 6 is the first one outside a layer 6 wide, and in the next call a block 4 high placed
    // at y = -4 ends just above row 0.
    EXPECT_FALSE(neet::Composite(ctx, layer, 6, 0, mask, 0, 0, 6, 4));
    EXPECT_FALSE(neet::Composite(ctx, layer, 0, -4, mask, 0, 0, 6, 4));
    // Offset plus width exceeds the int range here, so the clipping has to cope with that sum
    // without wrapping back into the layer.
    EXPECT_FALSE(neet::Composite(ctx, layer, INT_MAX, 0, mask, 0, 0, INT_MAX, 4));
    EXPECT_FALSE(neet::Composite(ctx, layer, 0, 0, mask, INT_MIN, 0, 6, 4));
    // From here the rectangle itself is valid, so the slot number is the sole reason for the
    // refusal.
    ctx.slot = 1000;
    EXPECT_FALSE(neet::Composite(ctx, layer, 0, 0, mask, 0, 0, 6, 4));
    EXPECT_EQ(ctx.dirty, TRect(2, 2, 2, 2));
    for (int x = 0; x < 6; ++x) EXPECT_EQ(layer.GetPixel(x, 0), 0xFFFF000000000000ull);
    EXPECT_EQ(layer.CountAllocatedTiles(), 1);
}

// --- Tiled images into plain ones ----------------------------------------------------------------

TEST(CompositeLowDepthTest, CopyWithNegativeOffsetCropsTheTopLeft) {
    // The value names its position: y stays below 1000, so no two pixels match, and the largest,
    // 39 * 1000 + 49 = 39049, fits in 16 bits.
    Tile16 src(40, 50);
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 40; ++x) src.SetPixel(x, y, uint16_t(x * 1000 + y));
    CImage16 dst(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) neet::SetPixel(dst, x, y, uint16_t(1));
    // Destination (0, 0) takes source (10, 20), value 10020, and (15, 15) takes (25, 35), value
    // 25035.
    ASSERT_TRUE(neet::CopyTileToImage16(dst, -10, -20, src));
    EXPECT_EQ(neet::GetPixel(dst, 0, 0), src.GetPixel(10, 20));
    EXPECT_EQ(neet::GetPixel(dst, 15, 15), src.GetPixel(25, 35));
    // At -40 the 40 columns of the source end just before destination column 0; at 16 they start
    // just past its last column.
    EXPECT_FALSE(neet::CopyTileToImage16(dst, -40, 0, src));  // nothing left
    EXPECT_FALSE(neet::CopyTileToImage16(dst, 16, 0, src));

    Tile1 bits(20, 20);
    bits.SetPixel(12, 13, 1);
    CImage1 plain(8, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) neet::SetPixel(plain, x, y, 1);
    // The destination starts with all bits set, so the copy must also write the zeros. Source (12,
    // 13) lands on (2, 3).
    ASSERT_TRUE(neet::CopyTileToImage1(plain, -10, -10, bits));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) EXPECT_EQ(neet::GetPixel(plain, x, y), (x == 2 && y == 3));

    Tile64 deep(10, 10);
    deep.SetPixel(9, 9, 0x1234567890ABCDEFull);
    CImage64 flat(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) neet::SetPixel(flat, x, y, uint64_t(5));
    ASSERT_TRUE(neet::CopyTileToImage64(flat, -6, -6, deep));
    EXPECT_EQ(neet::GetPixel(flat, 3, 3), 0x1234567890ABCDEFull);
    // The earlier value 5 is gone although the source pixel is zero: a copy replaces, it does not
    // blend.
    EXPECT_EQ(neet::GetPixel(flat, 0, 0), 0u);
}

TEST(CompositeLowDepthTest, PlainDestinationsFollowTheContextOperation) {
    Tile16 src(4, 1);
    src.SetPixel(0, 0, 0xFFFF);
    src.SetPixel(1, 0, 0x8000);
    CImage16 dst(4, 1);
    for (int x = 0; x < 4; ++x) neet::SetPixel(dst, x, 0, uint16_t(1000));
    neet::TPaintContext16 ctx;
    neet::InitPaintContext16(ctx);
    ctx.op = neet::kOpNormal;
    ctx.colour = 0xFFFF;
    ASSERT_TRUE(neet::BltTiledToImage(ctx, dst, 0, 0, src, 0, 0, 4, 1));
    EXPECT_EQ(neet::GetPixel(dst, 0, 0), 0xFFFFu);
    // Halfway from 1000 to 65535 is about 33268; the looser bound of 30000 leaves room for
    // rounding.
    EXPECT_GT(neet::GetPixel(dst, 1, 0), 30000u);
    // The row has content and is walked, but a pixel without coverage keeps its old value under
    // this operation.
    EXPECT_EQ(neet::GetPixel(dst, 2, 0), 1000u);
    EXPECT_EQ(ctx.dirty, TRect(0, 0, 6, 1));

    Tile1 bits(10, 1);
    bits.SetPixel(4, 0, 1);
    CImage1 plain(10, 1);
    for (int x = 0; x < 10; ++x) neet::SetPixel(plain, x, 0, x == 7);
    neet::TPaintContext1 c1;
    neet::InitPaintContext8From1(c1, neet::kOpUnion);
    ASSERT_TRUE(neet::BltTiledToImage(c1, plain, 0, 0, bits, 0, 0, 10, 1));
    // Bit 4 comes from the source and bit 7 from the destination; a plain copy would lose bit 7.
    for (int x = 0; x < 10; ++x) EXPECT_EQ(neet::GetPixel(plain, x, 0), (x == 4 || x == 7)) << x;
}

}  // namespace composite_low_depth_test
