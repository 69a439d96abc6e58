/*
 * Checks the row-wise compositor between tiled images of several depths, along with its
 * plain-image form BltImage and the masked copy CopyRectMasked64. A test initialises a context for
 * one operation, runs a call, then looks at the destination pixels, the allocated tiles, the
 * change counters and the dirty rectangle left in the context. Expected pixels are either worked
 * out by hand or taken from the context's own single-pixel and span functions, applied to the old
 * pixel. Much of it turns on one rule: rows in empty source tiles may be skipped only if the
 * operation leaves pixels alone under zero coverage.
 */
#include "image/tiles/composite.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "image/plain/image.h"
#include "image/spans/paint.h"
#include "image/spans/paint_init.h"
#include "image/tiles/tile_image.h"

namespace composite_test {

using neet::CImage1;
using neet::CImage16;
using neet::CImage32;
using neet::CImage64;
using neet::CImage8;
using neet::TCompositeMask;
using neet::TCompositeMaskList;
using neet::TRect;
using Tile1 = neet::CImageTile<CImage1, 128>;
using Tile8 = neet::CImageTile<CImage8, 128>;
using Tile16 = neet::CImageTile<CImage16, 128>;
using Tile32 = neet::CImageTile<CImage32, 128>;
using Tile64 = neet::CImageTile<CImage64, 128>;

// One counter per tile, row by row, so the first t.columns entries belong to tile row 0. The
// operation tests below rely on that order.
template <class Tile>
std::vector<uint64_t> Counters(const Tile& t) {
    std::vector<uint64_t> out;
    for (int i = 0; i < t.tileCount; ++i) out.push_back(t.records[i].changeCounter);
    return out;
}

// Tells tiles with storage from those that exist only as a fill value, which GetPixel can't show.
template <class Tile>
std::vector<bool> Allocation(const Tile& t) {
    std::vector<bool> out;
    for (int i = 0; i < t.tileCount; ++i) out.push_back(t.tiles[i] != nullptr);
    return out;
}

// A coverage image whose only content lies in tile row 1, columns 10 .. 199.
void FillStroke(Tile8& src) {
    // The image must be at least 200 wide and 256 high. The values wrap at 256, so some stroke
    // pixels are 0 themselves: (128, 128) gives 896 + 384 = 1280, which is 5 * 256. A row counts
    // as having content by its tiles, not by its pixels.
    for (int y = 128; y < 256; ++y)
        for (int x = 10; x < 200; ++x) src.SetPixel(x, y, uint8_t((x * 7 + y * 3) & 255));
}

// --- Clipping and the dirty rectangle --------------------------------------------------------

TEST(CompositeTest, NothingLeftAfterClippingReturnsFalseAndKeepsTheRectangle) {
    Tile8 src(64, 64), dst(64, 64);
    src.FillRect(0, 0, 64, 64, 200);
    neet::TPaintContext8 ctx;
    neet::InitPaintContext8(ctx, neet::kOpReplace);
    // A recognisable rectangle set beforehand, since an empty one couldn't show whether a refused
    // call had reset it.
    ctx.dirty = TRect(1, 2, 3, 4);
    EXPECT_FALSE(neet::Composite(ctx, dst, 0, 0, src, 64, 0, 10, 10));   // source outside
    // Ten columns from x = -20 end at -11, so clipping leaves none of them.
    EXPECT_FALSE(neet::Composite(ctx, dst, -20, 0, src, 0, 0, 10, 10));  // destination outside
    EXPECT_FALSE(neet::Composite(ctx, dst, 0, 64, src, 0, 0, 10, 10));
    EXPECT_EQ(ctx.dirty, TRect(1, 2, 3, 4));
    EXPECT_EQ(dst.CountAllocatedTiles(), 0);
}

TEST(CompositeTest, RectangleReachesTwoPixelsPastEachWrittenRow) {
    Tile8 src(64, 64), dst(64, 64);
    src.FillRect(0, 0, 64, 64, 200);
    neet::TPaintContext8 ctx;
    neet::InitPaintContext8(ctx, neet::kOpReplace);
    ASSERT_TRUE(ctx.dirty.IsEmpty());
    ASSERT_TRUE(neet::Composite(ctx, dst, 5, 7, src, 0, 0, 10, 1));
    // Ten pixels from x = 5 are written, up to x = 14, but the rectangle is 10 + 2 = 12 wide. Code
    // that uses dirty has to expect these two extra columns.
    EXPECT_EQ(ctx.dirty, TRect(5, 7, 12, 1));
    // The context is left at the start of the row it wrote.
    EXPECT_EQ(ctx.x, 5);
    EXPECT_EQ(ctx.y, 7);
    EXPECT_EQ(dst.GetPixel(14, 7), 200);
    EXPECT_EQ(dst.GetPixel(15, 7), 0);
    EXPECT_EQ(dst.GetPixel(5, 8), 0);
}

TEST(CompositeTest, RectangleGrowsOnlyOverRowsWithSourceContent) {
    Tile8 src(300, 400);
    FillStroke(src);
    Tile32 dst(300, 400);
    neet::TPaintContext32 ctx;
    neet::InitPaintContext32(ctx, neet::kOpNormal);
    ASSERT_TRUE(neet::Composite(ctx, dst, 0, 0, src, 0, 0, 300, 400));
    // Every row of tile row 1 is written over the whole run; nothing else.
    EXPECT_EQ(ctx.dirty, TRect(0, 128, 302, 128));
}

// --- Empty source rows per operation ---------------------------------------------------------

class CompositeOpTest : public ::testing::TestWithParam<int> {};

// The destination pixels must be what the context's single-pixel operation makes of each source
// pixel at its offset, and rows without source content must be left alone exactly when the
// operation lets an empty source change nothing.
TEST_P(CompositeOpTest, EmptyRowsAreSkippedWhereTheOperationAllows32) {
    const auto op = static_cast<neet::PaintOp>(GetParam());
    Tile8 src(300, 400);
    FillStroke(src);
    // Larger than the source on all sides once the offset of (20, 10) is applied, so a border
    // remains that no operation may change.
    Tile32 dst(340, 420);
    dst.FillRect(0, 0, 340, 420, 0x80402010u);
    dst.FillRect(0, 128, 340, 128, 0xFF8090A0u);  // allocated tiles where the stroke lands
    // The expected pixels need the old values, and dst is overwritten by the call.
    Tile32 before(340, 420);
    before.CopyFrom(dst);
    const auto countersBefore = Counters(dst);

    neet::TPaintContext32 ctx;
    neet::InitPaintContext32(ctx, op);
    ctx.colour = neet::TPixel32::FromWord(0xFF3366CCu);
    ctx.opacity = 200;
    // The vertical offset isn't a whole tile, so source and destination tile rows don't line up:
    // the stroke lands on destination rows 138 to 265 and crosses the tile edge at 256.
    const int dx = 20, dy = 10;
    ASSERT_TRUE(neet::Composite(ctx, dst, dx, dy, src, 0, 0, 300, 400));

    // True for operations that change nothing under zero coverage. The expected pixels, counters
    // and rectangle all follow from this one answer.
    const bool skips = neet::PaintOpNeedsCoverage(op);
    // Samples every third row and every fifth column to keep the test quick; neither step divides
    // 128, so the samples fall on varying positions within the tiles.
    for (int y = 0; y < 420; y += 3) {
        for (int x = 0; x < 340; x += 5) {
            const uint32_t old = before.GetPixel(x, y);
            uint32_t want = old;
            const int sx = x - dx, sy = y - dy;
            if (sx >= 0 && sx < 300 && sy >= 0 && sy < 400) {
                // Whole rows count here. In a stroke row, pixels left and right of the stroke are
                // composited too, with zero coverage.
                const bool rowHasContent = sy >= 128 && sy < 256;
                if (rowHasContent || !skips) {
                    const uint8_t c = src.GetPixel(sx, sy);
                    const neet::TPixel32 p = neet::TPixel32::FromWord(old);
                    // Blends the saved pixel with the single-pixel function, so the row path is
                    // checked against a separate route through the same context.
                    want = ctx.PaintPixelCoverage8(&p, &c).ToWord();
                }
            }
            ASSERT_EQ(dst.GetPixel(x, y), want) << "op " << op << " at " << x << "," << y;
        }
    }
    if (skips) {
        // Tile row 0 only meets empty source rows: not one counter moved.
        const auto countersAfter = Counters(dst);
        // Destination rows 0 to 127 take source rows up to 117, all within the empty tile row 0 of
        // the source.
        for (int c = 0; c < dst.columns; ++c) EXPECT_EQ(countersAfter[c], countersBefore[c]);
        // The first row with content is source row 128, which lands on 138.
        EXPECT_EQ(ctx.dirty, TRect(dx, 128 + dy, 302, 128));
    } else {
        // Without skipping, all 400 source rows are written and the rectangle starts at the offset
        // itself.
        EXPECT_EQ(ctx.dirty, TRect(dx, dy, 302, 400));
    }
}

TEST_P(CompositeOpTest, EmptyRowsAreSkippedWhereTheOperationAllows8) {
    // The same check on an 8-bit layer without an offset, so that source and destination tile rows
    // coincide and allocation can be judged by tile row.
    const auto op = static_cast<neet::PaintOp>(GetParam());
    Tile8 src(300, 300);
    FillStroke(src);
    Tile8 dst(300, 300);
    // Gives tile row 1 a value to blend with and leaves tile rows 0 and 2 empty, where a needless
    // write would show up as a new tile.
    dst.FillRect(0, 128, 300, 128, 90);
    Tile8 before(300, 300);
    before.CopyFrom(dst);
    const auto allocBefore = Allocation(dst);

    neet::TPaintContext8 ctx;
    neet::InitPaintContext8(ctx, op);
    ctx.colour = 230;
    ctx.opacity = 180;
    ASSERT_TRUE(neet::Composite(ctx, dst, 0, 0, src, 0, 0, 300, 300));
    for (int y = 0; y < 300; y += 7) {
        for (int x = 0; x < 300; x += 3) {
            const bool rowHasContent = y >= 128 && y < 256;
            uint8_t want = before.GetPixel(x, y);
            if (rowHasContent || !neet::PaintOpNeedsCoverage(op)) {
                const uint8_t old = want, c = src.GetPixel(x, y);
                want = ctx.PaintPixelCoverage8(&old, &c);
            }
            ASSERT_EQ(dst.GetPixel(x, y), want) << "op " << op << " at " << x << "," << y;
        }
    }
    if (neet::PaintOpNeedsCoverage(op)) {
        // Empty rows over empty destination tiles allocate nothing.
        const auto allocAfter = Allocation(dst);
        // Indices 0 to columns - 1 are tile row 0, which lies above the stroke.
        for (int c = 0; c < dst.columns; ++c) EXPECT_EQ(allocAfter[c], allocBefore[c]);
    }
}

// The values are cast back to PaintOp in the tests. Both tests derive their expectations from
// PaintOpNeedsCoverage and the single-pixel function, so the list carries no expected results.
INSTANTIATE_TEST_SUITE_P(Ops, CompositeOpTest,
                         ::testing::Values(0, 1, 2, 3, 4, 5, 7, 8, 28, 52, 53, 54, 55, 58, 59, 60,
                                           61, 66));

TEST(CompositeTest, ReplaceWritesEmptyRowsNormalBlendReadsNothing) {
    Tile8 src(256, 256);  // nothing but fill 0
    Tile32 dst(256, 256);
    neet::TPaintContext32 normal;
    neet::InitPaintContext32(normal, neet::kOpNormal);
    const auto counters = Counters(dst);
    // True means that the call didn't fail, not that anything changed: every row is skipped here
    // and the rectangle stays empty.
    EXPECT_TRUE(neet::Composite(normal, dst, 0, 0, src, 0, 0, 256, 256));
    EXPECT_EQ(dst.CountAllocatedTiles(), 0);
    EXPECT_EQ(Counters(dst), counters);
    EXPECT_TRUE(normal.dirty.IsEmpty());

    // Replace writes every row: the layer's area becomes what the fill coverage paints.
    dst.FillRect(0, 0, 256, 256, 0xFF112233u);
    neet::TPaintContext32 replace;
    neet::InitPaintContext32(replace, neet::kOpReplace);
    // Replace isn't skipped under an empty source, so all 256 rows are written and the rectangle
    // gets its two extra columns.
    EXPECT_TRUE(neet::Composite(replace, dst, 0, 0, src, 0, 0, 256, 256));
    EXPECT_EQ(replace.dirty, TRect(0, 0, 258, 256));
    const neet::TPixel32 old = neet::TPixel32::FromWord(0xFF112233u);
    const uint8_t zero = 0;
    const uint32_t want = replace.PaintPixelCoverage8(&old, &zero).ToWord();
    EXPECT_EQ(dst.GetPixel(0, 0), want);
    EXPECT_EQ(dst.GetPixel(255, 255), want);
}

// A slot no worker has has no row buffer: nothing is composited and the caller is told so.
TEST(CompositeTest, SlotWithoutRowBufferIsAFailure) {
    // The values just outside the range -1 to 15, whose ends the next test uses.
    for (int slot : {16, -2}) {
        Tile8 src(64, 64), dst(64, 64);
        src.FillRect(0, 0, 64, 64, 200);
        neet::TPaintContext8 ctx;
        neet::InitPaintContext8(ctx, neet::kOpReplace);
        ctx.slot = slot;
        EXPECT_FALSE(neet::Composite(ctx, dst, 0, 0, src, 0, 0, 64, 64)) << slot;
        EXPECT_EQ(dst.CountAllocatedTiles(), 0) << slot;
        EXPECT_TRUE(ctx.dirty.IsEmpty()) << slot;
    }
}

// A worker's slot whose buffer cannot be allocated is a failure, unlike a slot no worker has:
// the caller must not take the layer as painted. Either image's buffer counts.
TEST(CompositeTest, ARowBufferThatCannotBeHadIsAFailure) {
    // 0 starves the destination and 1 the source, so each side's buffer is missing once while the
    // other can be had.
    for (const int starved : {0, 1}) {
        for (const int slot : {-1, 0, 15}) {
            Tile8 src(64, 64), dst(64, 64);
            // Has to come before the failure is switched on. A uniform tile gives the source
            // content to read, so success can't be blamed on an empty image.
            src.SetTileValue(0, 0, 200);  // content without a row buffer
            (starved ? src : dst).SimulateAllocationFailure(true);
            neet::TPaintContext8 ctx;
            neet::InitPaintContext8(ctx, neet::kOpReplace);
            ctx.slot = slot;
            EXPECT_FALSE(neet::Composite(ctx, dst, 0, 0, src, 0, 0, 64, 64)) << slot;
            // A half-done call would show here: neither a tile nor a dirty rectangle may remain
            // after the failure.
            EXPECT_EQ(dst.CountAllocatedTiles(), 0) << slot;
            EXPECT_TRUE(ctx.dirty.IsEmpty()) << slot;
        }
    }
    // The plain-image form and a mixed pair go the same way.
    Tile8 dst8(64, 64);
    dst8.SimulateAllocationFailure(true);
    CImage8 plain(64, 64);
    neet::TPaintContext8 c8;
    neet::InitPaintContext8(c8, neet::kOpReplace);
    EXPECT_FALSE(neet::BltImage(c8, dst8, 0, 0, plain, 0, 0, 64, 64));
    Tile32 dst32(64, 64);
    dst32.SimulateAllocationFailure(true);
    Tile8 cover(64, 64);
    neet::TPaintContext32 c32;
    neet::InitPaintContext32(c32, neet::kOpReplace);
    EXPECT_FALSE(neet::Composite(c32, dst32, 0, 0, cover, 0, 0, 64, 64));
    Tile64 wide(64, 64);
    // dst32 still refuses allocation from above and now stands on the source side.
    EXPECT_FALSE(neet::CopyRectMasked64(wide, dst32, TRect(0, 0, 8, 8), nullptr));  // source
}

TEST(CompositeTest, OtherSlotsUseTheirOwnBuffers) {
    Tile8 src(64, 64), dst(64, 64);
    src.FillRect(0, 0, 64, 64, 77);
    neet::TPaintContext8 ctx;
    neet::InitPaintContext8(ctx, neet::kOpReplace);
    // The highest slot that has a buffer; with it the call must give the same copy as with the
    // default slot.
    ctx.slot = 15;
    EXPECT_TRUE(neet::Composite(ctx, dst, 0, 0, src, 0, 0, 64, 64));
    EXPECT_EQ(dst.GetPixel(63, 63), 77);
}

// Columns 0 to 62 would be copied to 1 to 63 in the same tiles, so later reads could meet pixels
// already written. The call refuses by identity of the two images, before it looks at any overlap.
TEST(CompositeTest, SameImageAsSourceAndDestinationIsRefused) {
    Tile32 img(64, 64);
    img.FillRect(0, 0, 64, 64, 0xFF000000u);
    neet::TPaintContext32 ctx;
    neet::InitPaintContext32(ctx, neet::kOpReplace);
    EXPECT_FALSE(neet::Composite(ctx, img, 1, 0, img, 0, 0, 63, 64));
    EXPECT_EQ(img.GetPixel(5, 5), 0xFF000000u);
}

// --- Mask lists ------------------------------------------------------------------------------

// One 8-bit source pixel of 200 under each mask value, copied onto an empty destination.
TEST(CompositeMaskTest, CoverageRuleUsesTheHighByte) {
    struct Case {
        uint16_t m;
        uint8_t want;
    };
    // A mask value says how much is removed, and for 8-bit coverage only its upper byte counts.
    // 0x80FF acts as 128: 200 * 128 / 255 is about 100, which leaves 100. 0x00FF acts as 0 and
    // removes nothing, and 0xFF00 removes everything.
    const Case cases[] = {{0x80FF, 100}, {0x00FF, 200}, {0xFFFF, 0}, {0xFF00, 0}, {0, 200}};
    for (const Case& c : cases) {
        Tile8 src(16, 16), dst(16, 16);
        src.FillRect(0, 0, 16, 16, 200);
        Tile16 mask(16, 16);
        mask.SetPixel(3, 4, c.m);
        // An entry holds the mask image and its x and y offset. It stores the address, so the mask
        // has to outlive the list.
        TCompositeMaskList masks{{&mask, 0, 0}};
        neet::TPaintContext8 ctx;
        neet::InitPaintContext8(ctx, neet::kOpReplace);
        ASSERT_TRUE(neet::Composite(ctx, dst, 0, 0, src, 0, 0, 16, 16, &masks));
        EXPECT_EQ(dst.GetPixel(3, 4), c.want) << std::hex << c.m;
        // The neighbour has mask value 0 and shows that the reduction is applied pixel by pixel.
        EXPECT_EQ(dst.GetPixel(4, 4), 200);
        // The source is never written.
        EXPECT_EQ(src.GetPixel(3, 4), 200);
    }
}

// A single bit can't be scaled, so the mask acts as a threshold: 32767 keeps the bit, 32768 clears
// it.
TEST(CompositeMaskTest, BitRuleClearsFromHalfUp) {
    Tile1 src(32, 8), dst(32, 8);
    src.FillRect(0, 0, 32, 8, 1);
    Tile16 mask(32, 8);
    mask.SetPixel(5, 2, 32767);
    mask.SetPixel(6, 2, 32768);
    TCompositeMaskList masks{{&mask, 0, 0}};
    neet::TPaintContext1 ctx;
    neet::InitPaintContext8From1(ctx, neet::kOpReplace);
    ASSERT_TRUE(neet::Composite(ctx, dst, 0, 0, src, 0, 0, 32, 8, &masks));
    EXPECT_EQ(dst.GetPixel(5, 2), 1);
    EXPECT_EQ(dst.GetPixel(6, 2), 0);
    EXPECT_EQ(dst.GetPixel(7, 2), 1);
}

TEST(CompositeMaskTest, NegativeOffsetLeavesTheFirstColumnsAlone) {
    Tile8 src(40, 4), dst(40, 4);
    src.FillRect(0, 0, 40, 4, 200);
    Tile16 mask(40, 4);
    mask.FillRect(0, 0, 40, 4, 0xFFFF);  // removes every pixel it reaches
    // The offset is added to the source position to find the mask pixel. With -5, columns 0 to 4
    // look at mask x -5 to -1, which lies outside, and stay as they are; column 5 is the first to
    // meet the mask, at x 0.
    TCompositeMaskList masks{{&mask, -5, 0}};
    neet::TPaintContext8 ctx;
    neet::InitPaintContext8(ctx, neet::kOpReplace);
    ASSERT_TRUE(neet::Composite(ctx, dst, 0, 0, src, 0, 0, 40, 4, &masks));
    for (int x = 0; x < 5; ++x) EXPECT_EQ(dst.GetPixel(x, 1), 200) << x;
    for (int x = 5; x < 40; ++x) EXPECT_EQ(dst.GetPixel(x, 1), 0) << x;
}

// Masks are applied one after the other, each to what the one before it left.
TEST(CompositeMaskTest, SeveralMasksMultiply) {
    Tile16 src(8, 8), dst(8, 8);
    src.FillRect(0, 0, 8, 8, 65535);
    Tile16 a(8, 8), b(8, 8);
    a.FillRect(0, 0, 8, 8, 0x8000);
    b.FillRect(0, 0, 8, 8, 0x8000);
    TCompositeMaskList one{{&a, 0, 0}};
    // The null entry in the middle must be passed over without ending the list, or the second mask
    // would have no effect.
    TCompositeMaskList two{{&a, 0, 0}, {nullptr, 0, 0}, {&b, 0, 0}};
    neet::TPaintContext16 ctx;
    neet::InitPaintContext16(ctx);
    ASSERT_TRUE(neet::Composite(ctx, dst, 0, 0, src, 0, 0, 8, 8, &one));
    // 65535 less a share of 32768 / 65535 is 32767.
    EXPECT_EQ(dst.GetPixel(2, 2), 32767);
    ASSERT_TRUE(neet::Composite(ctx, dst, 0, 0, src, 0, 0, 8, 8, &two));
    // The second mask takes 32767 * 32768 / 65535 = 16383.75, cut to 16383, from 32767 and leaves
    // 16384. The second run also overwrites the first result in dst instead of adding to it.
    EXPECT_EQ(dst.GetPixel(2, 2), 16384);
}

TEST(CompositeMaskTest, AlphaRulesKeepTheColour) {
    Tile32 src(8, 8), dst(8, 8);
    src.FillRect(0, 0, 8, 8, 0xC8112233u);  // alpha 200
    Tile16 mask(8, 8);
    mask.FillRect(0, 0, 8, 8, 0x80FF);
    TCompositeMaskList masks{{&mask, 0, 0}};
    neet::TPaintContext32 ctx;
    neet::InitPaintContext32(ctx, neet::kOpReplace);
    ASSERT_TRUE(neet::Composite(ctx, dst, 0, 0, src, 0, 0, 8, 8, &masks));
    // The upper mask byte 0x80 takes 100 from the alpha of 200, which leaves 100 or 0x64. The
    // colour bytes 11 22 33 pass unchanged, so they are not scaled along with the alpha.
    EXPECT_EQ(dst.GetPixel(1, 1), 0x64112233u);

    // The 64-bit form through the convenience copy: alpha 0xFFFF under 0x8000 halves.
    Tile32 src32(8, 8);
    src32.FillRect(0, 0, 8, 8, 0xFF102030u);
    Tile64 dst64(8, 8);
    EXPECT_TRUE(neet::CopyRectMasked64(dst64, src32, TRect(0, 0, 8, 8), &masks));
    // The same as copying a source whose alpha was 0xFF - mul8(0xFF, 0x80) = 0x7F to begin with.
    Tile32 reduced(8, 8);
    reduced.FillRect(0, 0, 8, 8, 0x7F102030u);
    Tile64 plain64(8, 8);
    EXPECT_TRUE(neet::CopyRectMasked64(plain64, reduced, TRect(0, 0, 8, 8), nullptr));
    EXPECT_EQ(dst64.GetPixel(3, 3), plain64.GetPixel(3, 3));
    // Guards against a false match: if both copies ignored the source alpha, they would agree and
    // still be wrong.
    EXPECT_NE(dst64.GetPixel(3, 3) >> 48, 0xFFFFu);
    // The rectangle starts at x = 8, just past the last source column, so nothing is left to copy.
    EXPECT_FALSE(neet::CopyRectMasked64(dst64, src32, TRect(8, 0, 8, 8), &masks));

    Tile64 s64(8, 8), d64(8, 8);
    s64.FillRect(0, 0, 8, 8, 0xFFFF123456789ABCull);
    Tile16 half(8, 8);
    // Between 64-bit images the mask works at 16 bits: 0xFFFF - 0x8000 = 0x7FFF in the alpha, with
    // the three colour words unchanged.
    half.FillRect(0, 0, 8, 8, 0x8000);
    TCompositeMaskList halfList{{&half, 0, 0}};
    neet::TPaintContext64 c64;
    neet::InitPaintContext64(c64);
    ASSERT_TRUE(neet::Composite(c64, d64, 0, 0, s64, 0, 0, 8, 8, &halfList));
    EXPECT_EQ(d64.GetPixel(0, 0), 0x7FFF123456789ABCull);
}

TEST(CompositeMaskTest, MaskOnlyMattersWhereItLies) {
    // A mask smaller than the source and shifted: pixels whose mask position is outside stay.
    Tile8 src(300, 10), dst(300, 10);
    src.FillRect(0, 0, 300, 10, 255);
    Tile16 mask(150, 5);
    mask.FillRect(0, 0, 150, 5, 0xFFFF);
    // Source pixel (x, y) looks at mask pixel (x + 10, y - 3). The mask therefore reaches source
    // columns 0 to 139 and rows 3 to 7, and its own first ten columns are never used.
    TCompositeMaskList masks{{&mask, 10, -3}};
    neet::TPaintContext8 ctx;
    neet::InitPaintContext8(ctx, neet::kOpReplace);
    ASSERT_TRUE(neet::Composite(ctx, dst, 0, 0, src, 0, 0, 300, 10, &masks));
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 300; ++x) {
            // No lower limit is needed in x, since x + 10 can't be negative.
            const bool masked = x + 10 < 150 && y - 3 >= 0 && y - 3 < 5;
            ASSERT_EQ(dst.GetPixel(x, y), masked ? 0 : 255) << x << "," << y;
        }
    }
}

// --- Other source kinds --------------------------------------------------------------------

TEST(CompositeTest, OneBitSourceColoursAThirtyTwoBitLayer) {
    Tile1 src(200, 20);
    // Sets columns 150 to 169 in rows 5 to 7, all in the second tile column, so the row has to be
    // gathered across a tile edge.
    src.FillRect(150, 5, 20, 3, 1);
    Tile32 dst(200, 20);
    neet::TPaintContext32 ctx;
    neet::InitPaintContext32(ctx, neet::kOpUnion);
    ctx.colour = neet::TPixel32::FromWord(0xFF00FF00u);
    ASSERT_TRUE(neet::Composite(ctx, dst, 0, 0, src, 0, 0, 200, 20));
    EXPECT_EQ(dst.GetPixel(150, 5), 0xFF00FF00u);
    EXPECT_EQ(dst.GetPixel(169, 7), 0xFF00FF00u);
    EXPECT_EQ(dst.GetPixel(170, 7), 0u);
    EXPECT_EQ(dst.GetPixel(150, 8), 0u);
    // Emptiness is judged by tiles: every row of the source's one tile row is written.
    EXPECT_EQ(ctx.dirty, TRect(0, 0, 202, 20));
}

// Counterpart to the skipping tests: the bits lie only in rows 200 to 202, yet the rows of tile
// rows 0 and 2 have to be cleared as well.
TEST(CompositeTest, OneBitIntersectWritesRowsWithoutSourceContent) {
    // AND changes the destination under an empty source, so no row may be skipped.
    Tile1 src(300, 300), dst(300, 300);
    src.FillRect(140, 200, 20, 3, 1);  // content only in tile row 1
    dst.FillRect(0, 0, 300, 300, 1);
    neet::TPaintContext1 ctx;
    neet::InitPaintContext8From1(ctx, neet::kOpIntersect);
    ASSERT_TRUE(neet::Composite(ctx, dst, 0, 0, src, 0, 0, 300, 300));
    EXPECT_EQ(dst.GetPixel(10, 10), 0);    // row of an empty source tile row
    EXPECT_EQ(dst.GetPixel(150, 201), 1);  // inside the source's bits
    EXPECT_EQ(dst.GetPixel(139, 201), 0);
    // Row 290 lies in tile row 2, below the tiles with content.
    EXPECT_EQ(dst.GetPixel(150, 290), 0);
    EXPECT_EQ(ctx.dirty, TRect(0, 0, 302, 300));
}

TEST(CompositeTest, CoverageOntoOneAndSixteenBit) {
    Tile8 src(130, 4);
    // Columns 128 and 129 are the first two of the second tile column, one on each side of the
    // threshold for a bit.
    src.SetPixel(129, 1, 200);
    src.SetPixel(128, 1, 100);
    Tile1 bits(130, 4);
    neet::TPaintContext1 c1;
    neet::InitPaintContext8From1(c1, neet::kOpUnion);
    ASSERT_TRUE(neet::Composite(c1, bits, 0, 0, src, 0, 0, 130, 4));
    EXPECT_EQ(bits.GetPixel(129, 1), 1);  // at least 128
    EXPECT_EQ(bits.GetPixel(128, 1), 0);

    Tile16 wide(130, 4);
    neet::TPaintContext16 c16;
    neet::InitPaintContext16(c16);
    ASSERT_TRUE(neet::Composite(c16, wide, 0, 0, src, 0, 0, 130, 4));
    // Coverage is widened by shifting it up a byte: 100 becomes 25600, not the 25700 that a factor
    // of 257 would give.
    EXPECT_EQ(wide.GetPixel(128, 1), 100 * 256);
}

TEST(CompositeTest, ThirtyTwoBitSourcesOntoOtherDepths) {
    Tile32 src(20, 20);
    // The rest of the source stays fully transparent, and the checks on pixels outside the square
    // depend on that.
    src.FillRect(2, 2, 5, 5, 0xFF808080u);
    Tile8 d8(20, 20);
    neet::TPaintContext8 c8;
    neet::InitPaintContext8(c8, neet::kOpReplace);
    ASSERT_TRUE(neet::Composite(c8, d8, 0, 0, src, 0, 0, 20, 20));
    const neet::TPixel32 grey = neet::TPixel32::FromWord(0xFF808080u);
    // Starts at 0 like the untouched destination, because the span function below blends into the
    // value it finds.
    uint8_t want = 0;
    // Asks the context for the same kind of span function and runs it on a single pixel, so the
    // expected value doesn't repeat the conversion rule here.
    c8.GetSpanFuncImage32()(c8, &want, &grey, 1);
    EXPECT_EQ(d8.GetPixel(3, 3), want);
    EXPECT_EQ(c8.dirty, TRect(0, 0, 22, 20));

    Tile64 d64(20, 20);
    neet::TPaintContext64 c64;
    neet::InitPaintContext64(c64);
    ASSERT_TRUE(neet::Composite(c64, d64, 0, 0, src, 0, 0, 20, 20));
    EXPECT_NE(d64.GetPixel(3, 3) >> 48, 0u);
    EXPECT_EQ(d64.GetPixel(1, 1), 0u);

    Tile32 dark(20, 20);
    // A dark but opaque colour: the square must still set bits, while the transparent surroundings
    // leave them at 0.
    dark.FillRect(2, 2, 5, 5, 0xFF202020u);
    Tile1 d1(20, 20);
    neet::TPaintContext1 c1;
    neet::InitPaintContext8From1(c1, neet::kOpUnion);
    ASSERT_TRUE(neet::Composite(c1, d1, 0, 0, dark, 0, 0, 20, 20));
    EXPECT_EQ(d1.GetPixel(4, 4), 1);
    EXPECT_EQ(d1.GetPixel(8, 8), 0);
}

TEST(CompositeTest, PlainImagesAreReadInPlace) {
    CImage8 plain(40, 10);
    // Each value is the sum of its coordinates, so a shift by one row or column shows up in the
    // copy.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 40; ++x) *plain.PixelPtr(x, y) = uint8_t(x + y);
    Tile8 dst(200, 200);
    neet::TPaintContext8 ctx;
    neet::InitPaintContext8(ctx, neet::kOpReplace);
    // Source (5, 2) goes to (120, 60) and the last pixel (34, 9) to (149, 67). The run crosses the
    // tile edge at x = 128, so each row is split over two destination tiles.
    ASSERT_TRUE(neet::BltImage(ctx, dst, 120, 60, plain, 5, 2, 30, 8));
    EXPECT_EQ(dst.GetPixel(120, 60), 5 + 2);
    EXPECT_EQ(dst.GetPixel(149, 67), 34 + 9);
    EXPECT_EQ(dst.GetPixel(150, 67), 0);
    EXPECT_EQ(ctx.dirty, TRect(120, 60, 32, 8));
    // Source column 40 is one past the last, so the clipped area is empty.
    EXPECT_FALSE(neet::BltImage(ctx, dst, 0, 0, plain, 40, 0, 5, 5));

    CImage1 bits(16, 2);
    // The pattern reads the same from either end, so only the distance of 7 between the two set
    // pixels matters. All four bytes are written by hand to give both rows known contents.
    bits.RowPtr(0)[0] = 0x81;  // pixels 0 and 7
    bits.RowPtr(0)[1] = 0;
    bits.RowPtr(1)[0] = 0;
    bits.RowPtr(1)[1] = 0;
    Tile1 d1(140, 4);
    neet::TPaintContext1 c1;
    neet::InitPaintContext8From1(c1, neet::kOpReplace);
    // Starts three pixels before the tile edge and off a byte boundary: source pixel 0 lands on
    // 125 in the first tile and pixel 7 on 132 in the second. The bits have to be shifted, not
    // copied by bytes.
    ASSERT_TRUE(neet::BltImage(c1, d1, 125, 1, bits, 0, 0, 16, 2));
    EXPECT_EQ(d1.GetPixel(125, 1), 1);
    EXPECT_EQ(d1.GetPixel(132, 1), 1);
    EXPECT_EQ(d1.GetPixel(131, 1), 0);
    EXPECT_EQ(d1.GetPixel(125, 2), 0);
}

}  // namespace composite_test
