/*
 * Checks blits between tiled and plain images, with and without masks that lower the source's
 * alpha, coverage or bits before it is painted. Each test builds small images, sets up a paint
 * context with an initialiser, runs the blit, then reads back pixels, the context's dirty
 * rectangle or the tile and row buffer counts. Contexts carry state from one blit to the next, so
 * a test that reuses one initialises it again wherever the operation, slot or dirty rectangle
 * matters. Tiles are 128 pixels wide and high, and many of the sizes and offsets are chosen to
 * fall on or across those edges.
 */
#include "image/tiles/masked_blit.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <vector>

#include "image/plain/image.h"
#include "image/plain/pixel_access.h"
#include "image/spans/paint.h"
#include "image/spans/paint_init.h"
#include "image/tiles/composite_low_depth.h"
#include "image/tiles/tile_image.h"

namespace masked_blit_test {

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

template <class Img, class V>
void FillPlain(Img& img, V v) {
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) neet::SetPixel(img, x, y, v);
}

// The element type follows what GetPixel returns for the image, so one helper gives a snapshot of
// any depth that can be compared as a whole.
template <class Img>
auto PlainPixels(const Img& img) {
    std::vector<decltype(neet::GetPixel(img, 0, 0))> out;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) out.push_back(neet::GetPixel(img, x, y));
    return out;
}

// --- The mask rules, one table --------------------------------------------------------------

// What one masked blit of a one-pixel source leaves in a one-pixel destination. Each kind is read
// back as the source element after the mask, by comparing with the blit of a source already
// holding the expected value (the span of the blit is the same on both).
enum class Kind { kAlpha8, kCoverage8, kAlpha16, kCoverage16, kBit };

uint64_t Blit(Kind kind, uint32_t value, const std::vector<uint16_t>& maskValues) {
    // The vector gets its full size before the loop because the list keeps pointers to its
    // elements; growing it later would move the masks and leave those pointers dangling.
    std::vector<Tile16> masks(maskValues.size());
    TCompositeMaskList list;
    for (size_t i = 0; i < maskValues.size(); ++i) {
        masks[i].Resize(1, 1);
        masks[i].SetPixel(0, 0, maskValues[i]);
        list.push_back(TCompositeMask{&masks[i], 0, 0});
    }
    // Without masks the blit gets a null list, so the expected value is painted by a run in which
    // no mask takes part.
    const TCompositeMaskList* ml = list.empty() ? nullptr : &list;
    switch (kind) {
        case Kind::kAlpha8: {
            Tile32 src(1, 1);
            // The value goes into the alpha byte above a fixed colour. The result is the whole
            // 64-bit pixel, which has meaning only beside another result of the same kind.
            src.SetPixel(0, 0, (value << 24) | 0x00336699u);
            CImage64 dst(1, 1);
            FillPlain(dst, uint64_t(0));
            neet::TPaintContext64 ctx;
            neet::InitPaintContext64ForSlot(ctx, neet::kOpReplace, -1);
            EXPECT_TRUE(neet::BltTiledWhole(ctx, dst, 0, 0, src, ml));
            return neet::GetPixel(dst, 0, 0);
        }
        case Kind::kCoverage8: {
            Tile8 src(1, 1);
            src.SetPixel(0, 0, uint8_t(value));
            CImage64 dst(1, 1);
            FillPlain(dst, uint64_t(0));
            neet::TPaintContext64 ctx;
            // A coverage source has no colour of its own, so it is painted with the normal
            // operation and the context's default colour. The strength of the paint in the zeroed
            // destination then shows the coverage.
            neet::InitPaintContext64ForSlot(ctx, neet::kOpNormal, -1);
            EXPECT_TRUE(neet::BltTiledWhole(ctx, dst, 0, 0, src, ml));
            return neet::GetPixel(dst, 0, 0);
        }
        case Kind::kAlpha16: {
            Tile64 src(1, 1);
            src.SetPixel(0, 0, (uint64_t(value) << 48) | 0x0000123456789ABCull);
            CImage64 dst(1, 1);
            FillPlain(dst, uint64_t(0));
            neet::TPaintContext64 ctx;
            neet::InitPaintContext64ForSlot(ctx, neet::kOpReplace, -1);
            EXPECT_TRUE(neet::BltTiledWhole(ctx, dst, 0, 0, src, ml));
            return neet::GetPixel(dst, 0, 0) >> 48;  // the copy is exact: the alpha itself
        }
        case Kind::kCoverage16: {
            Tile16 src(1, 1);
            src.SetPixel(0, 0, uint16_t(value));
            CImage16 dst(1, 1);
            FillPlain(dst, uint16_t(0));
            EXPECT_TRUE(neet::CopyTileToImage16(dst, 0, 0, src, ml));
            return neet::GetPixel(dst, 0, 0);
        }
        case Kind::kBit: {
            Tile1 src(1, 1);
            src.SetPixel(0, 0, uint8_t(value));
            CImage1 dst(1, 1);
            // The destination bit starts at 0, so a 1 read back can only have come from the source
            // passing the mask.
            neet::SetPixel(dst, 0, 0, 0);
            EXPECT_TRUE(neet::CopyTileToImage1(dst, 0, 0, src, ml));
            return neet::GetPixel(dst, 0, 0);
        }
    }
    // Reached only when `kind` holds none of the listed values, since each case returns.
    return ~0ull;
}

// The expected values fit value - value * m / max with the division cut down to a whole number.
// For 8-bit alpha 128 and mask 32768, m is 128, 128 * 128 / 255 gives 64, and 64 is left. For
// 16-bit alpha 65535 under two masks of 32768, the first leaves 32767; the second takes 16383 and
// leaves 16384.
TEST(MaskedBlitTest, MaskRulesAsOneTable) {
    const struct {
        Kind kind;
        uint32_t value;
        std::vector<uint16_t> masks;
        uint32_t expected;
    } cases[] = {
        // 8-bit rule: the mask's top byte m; 255 loses exactly m.
        {Kind::kAlpha8, 255, {65535}, 0},
        {Kind::kAlpha8, 255, {32768}, 127},
        {Kind::kAlpha8, 255, {255}, 255},  // top byte 0: no effect
        {Kind::kAlpha8, 255, {256}, 254},  // top byte 1: the least effect
        {Kind::kAlpha8, 128, {32768}, 64},
        {Kind::kAlpha8,
         255,
         {32768, 32768},
         64},  // 127, then 127 - 63  // applied one after another
        {Kind::kCoverage8, 255, {65535}, 0},
        {Kind::kCoverage8, 200, {32768}, 100},
        {Kind::kCoverage8, 200, {0}, 200},
        // 16-bit rule on 64-bit alpha.
        {Kind::kAlpha16, 65535, {65535}, 0},
        {Kind::kAlpha16, 32768, {65535}, 0},
        {Kind::kAlpha16, 65535, {32768}, 32767},
        {Kind::kAlpha16, 65535, {1}, 65534},
        {Kind::kAlpha16, 65535, {0}, 65535},
        {Kind::kAlpha16, 65535, {32768, 32768}, 16384},
        // 16-bit coverage.
        {Kind::kCoverage16, 65535, {65535}, 0},
        {Kind::kCoverage16, 65535, {0}, 65535},
        {Kind::kCoverage16, 40000, {32768}, 20000},
        // 1-bit: cleared from 0x8000 on.
        {Kind::kBit, 1, {0x7FFF}, 1},
        {Kind::kBit, 1, {0x8000}, 0},
        {Kind::kBit, 1, {0xFFFF}, 0},
    };
    for (const auto& c : cases) {
        const uint64_t got = Blit(c.kind, c.value, c.masks);
        // The expected value goes through the same blit without masks, so the table need not know
        // how each operation turns a source value into a destination pixel.
        const uint64_t want = Blit(c.kind, c.expected, {});
        // The failure message reads the first mask, so every row of the table needs at least one.
        EXPECT_EQ(got, want) << "kind " << int(c.kind) << " value " << c.value << " mask "
                             << c.masks[0];
    }
    // The readings the table leans on tell values apart.
    EXPECT_NE(Blit(Kind::kAlpha8, 127, {}), Blit(Kind::kAlpha8, 128, {}));
    EXPECT_NE(Blit(Kind::kCoverage8, 100, {}), Blit(Kind::kCoverage8, 101, {}));
    // These three kinds give the source value back unchanged, so their readings can be checked
    // against plain numbers and not just against each other.
    EXPECT_EQ(Blit(Kind::kAlpha16, 32767, {}), 32767u);
    EXPECT_EQ(Blit(Kind::kCoverage16, 20000, {}), 20000u);
    EXPECT_EQ(Blit(Kind::kBit, 1, {}), 1u);
}

// --- Mask placement ---------------------------------------------------------------------------

TEST(MaskedBlitTest, MaskEntriesOffTheMaskLeavePixelsAlone) {
    // The source is 300 wide and spans three tile columns, while the mask spans two. With an
    // offset of -5 or 10 their tile edges do not line up, so a run of pixels has to be split at
    // the edges of both.
    Tile64 src(300, 4);
    src.FillRect(0, 0, 300, 4, 0xFFFF000000000000ull);
    Tile16 mask(200, 2);
    mask.FillRect(0, 0, 200, 2, 65535);
    const struct {
        int dx, dy;
        // Both ends of each range are included. A mask offset is added to the source position:
        // with dx = -5, source x 5 to 204 reads mask x 0 to 199. The last case uses the ranges 1
        // to 0 and 0 to -1, which match no pixel.
        int firstCleared, lastCleared, rowFirst, rowLast;
    } cases[] = {
        {-5, 0, 5, 204, 0, 1},   // source x < 5 lies left of the mask
        {0, -2, 0, 199, 2, 3},   // source rows 0, 1 lie above it
        {10, 0, 0, 189, 0, 1},   // the right side runs past its width
        {-400, 0, 1, 0, 0, -1},  // wholly outside: nothing
    };
    for (const auto& c : cases) {
        TCompositeMaskList list{TCompositeMask{&mask, c.dx, c.dy}};
        CImage64 dst(300, 4);
        // Starting from zero alpha, a pixel expected at 65535 also proves that the blit wrote it,
        // and that the mask left it alone.
        FillPlain(dst, uint64_t(0));
        neet::TPaintContext64 ctx;
        neet::InitPaintContext64ForSlot(ctx, neet::kOpReplace, -1);
        ASSERT_TRUE(neet::BltTiledWhole(ctx, dst, 0, 0, src, &list));
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 300; ++x) {
                const bool cleared =
                    y >= c.rowFirst && y <= c.rowLast && x >= c.firstCleared && x <= c.lastCleared;
                ASSERT_EQ(neet::GetPixel(dst, x, y) >> 48, cleared ? 0u : 65535u)
                    << c.dx << "," << c.dy << " at " << x << "," << y;
            }
    }
}

TEST(MaskedBlitTest, UnallocatedMaskTilesActByTheirFill) {
    Tile64 src(256, 1);
    src.FillRect(0, 0, 256, 1, 0xFFFF000000000000ull);
    Tile16 mask(256, 1);
    mask.SetTileValue(1, 0, 65535);  // second tile: no pixels, full value
    // The second entry has no mask at all. It must neither stop the blit nor change a pixel, so
    // the results below come from the first entry alone.
    TCompositeMaskList list{TCompositeMask{&mask, 0, 0}, TCompositeMask{nullptr, 0, 0}};
    CImage64 dst(256, 1);
    FillPlain(dst, uint64_t(0));
    neet::TPaintContext64 ctx;
    neet::InitPaintContext64ForSlot(ctx, neet::kOpReplace, -1);
    ASSERT_TRUE(neet::BltTiledWhole(ctx, dst, 0, 0, src, &list));
    // Pixels 127 and 128 are the two sides of the tile edge: the first tile still reads 0 and
    // keeps the alpha, the second reads 65535 and clears it.
    EXPECT_EQ(neet::GetPixel(dst, 127, 0) >> 48, 65535u);
    EXPECT_EQ(neet::GetPixel(dst, 128, 0) >> 48, 0u);
    EXPECT_EQ(mask.CountAllocatedTiles(), 0);  // reading allocated nothing
}

// --- Rows, rectangles, contexts ---------------------------------------------------------------

TEST(MaskedBlitTest, EveryPairMovesItsRectangleAndGrowsTheDirtyRectangle) {
    Tile64 src64(40, 30);
    src64.FillRect(0, 0, 40, 30, 0xFFFF800040002000ull);
    CImage32 dst32(50, 50);
    FillPlain(dst32, 0u);
    neet::TPaintContext32 c32;
    neet::InitReplaceContext32ForSlot(c32, 3);
    ASSERT_TRUE(neet::BltTiledToImage(c32, dst32, 45, 10, src64, 0, 0, 20, 2));
    EXPECT_EQ(c32.dirty, TRect(45, 10, 5 + 2, 2));  // clipped width 5, two past its end
    // Each 16-bit channel comes down to its top byte: FFFF, 8000, 4000 and 2000 become FF, 80, 40
    // and 20. The two zero checks sit just left of the rectangle and just below its two rows.
    EXPECT_EQ(neet::GetPixel(dst32, 45, 10), 0xFF804020u);
    EXPECT_EQ(neet::GetPixel(dst32, 44, 10), 0u);
    EXPECT_EQ(neet::GetPixel(dst32, 45, 12), 0u);

    Tile1 bits(16, 4);
    bits.SetPixel(3, 1, 1);
    CImage32 dstBits(16, 4);
    FillPlain(dstBits, 0u);
    neet::TPaintContext32 cb;
    neet::InitPaintContext32ForSlot(cb, neet::kOpUnion, 0);
    // A 1-bit source says only where to paint, so the colour comes from the context. It is set
    // after the initialiser so that nothing resets it.
    cb.colour = neet::TPixel32::FromWord(0xFF112233u);
    ASSERT_TRUE(neet::BltTiledWhole(cb, dstBits, 0, 0, bits));
    EXPECT_EQ(neet::GetPixel(dstBits, 3, 1), 0xFF112233u);
    EXPECT_EQ(neet::GetPixel(dstBits, 4, 1), 0u);
    // Through a mask at half strength the bit is gone before the span sees it.
    Tile16 half(16, 4);
    half.SetPixel(3, 1, 0x8000);
    const TCompositeMaskList halfList{TCompositeMask{&half, 0, 0}};
    FillPlain(dstBits, 0u);
    ASSERT_TRUE(neet::BltTiledWhole(cb, dstBits, 0, 0, bits, &halfList));
    EXPECT_EQ(neet::GetPixel(dstBits, 3, 1), 0u);
    EXPECT_EQ(bits.GetPixel(3, 1), 1);  // the source itself is left as it was

    CImage64 dst64(16, 4);
    FillPlain(dst64, uint64_t(0));
    neet::TPaintContext64 c64;
    neet::InitPaintContext64ForSlot(c64, neet::kOpUnion, 0);
    ASSERT_TRUE(neet::BltTiledWhole(c64, dst64, 0, 0, bits));
    EXPECT_EQ(neet::GetPixel(dst64, 3, 1), c64.colour.ToWord());
    EXPECT_EQ(neet::GetPixel(dst64, 2, 1), 0u);

    CImage64 a(8, 8), b(8, 8);
    FillPlain(a, 0x1111222233334444ull);
    FillPlain(b, uint64_t(0));
    neet::InitPaintContext64ForSlot(c64, neet::kOpReplace, -1);
    // The 3 x 3 block lands on 2 to 4 both ways, so (4, 4) is its last pixel and (5, 4) the first
    // one beyond it.
    ASSERT_TRUE(neet::BltImage64ToImage64(c64, b, 2, 2, a, 0, 0, 3, 3));
    EXPECT_EQ(neet::GetPixel(b, 4, 4), 0x1111222233334444ull);
    EXPECT_EQ(neet::GetPixel(b, 5, 4), 0u);
    EXPECT_FALSE(neet::BltImage64ToImage64Whole(c64, a, 0, 0, a));  // one image as both ends

    Tile64 t64(300, 8);
    // Columns 126 to 133 cross the tile edge at 128. Eight rows starting at 1 would end at 8, so
    // the last is clipped and (133, 7) is the far corner that gets written.
    ASSERT_TRUE(neet::BltImage(c64, t64, 126, 1, a, 0, 0, 8, 8));
    EXPECT_EQ(t64.GetPixel(133, 7), 0x1111222233334444ull);
    EXPECT_EQ(t64.GetPixel(125, 1), 0u);

    CImage32 plain32(4, 1);
    FillPlain(plain32, 0xFF000000u);
    neet::SetPixel(plain32, 1, 0, 0x80FFFFFFu);
    Tile8 t8(4, 1);
    neet::TPaintContext8 c8;
    neet::InitPaintContext8(c8, neet::kOpReplace);
    ASSERT_TRUE(neet::BltImage(c8, t8, 0, 0, plain32, 0, 0, 4, 1));
    neet::TPaintContext8 probe;
    neet::InitPaintContext8(probe, neet::kOpReplace);
    const uint8_t zero = 0;
    const neet::TPixel32 p1 = neet::TPixel32::FromWord(0x80FFFFFFu);
    // The expected value comes from painting the same source pixel over zero through a second
    // context. The test thus holds the blit to the single-pixel routine and not to a conversion
    // formula of its own.
    EXPECT_EQ(t8.GetPixel(1, 0), probe.PaintPixelImage32(&zero, &p1));
    EXPECT_EQ(c8.dirty, TRect(0, 0, 6, 1));
}

// Content is known per tile: a source whose only content lies in tile row 1 is painted there.
TEST(MaskedBlitTest, EmptySourceRowsAreSkippedOnlyWhenTheOperationAllows) {
    // The 260 rows make three tile rows: 0 to 127, 128 to 255 and 256 to 259. Only the middle one
    // has content, in rows 130 and 131.
    Tile8 src(16, 260);
    src.FillRect(0, 130, 16, 2, 255);
    CImage64 dst(16, 260);
    FillPlain(dst, uint64_t(0));
    neet::TPaintContext64 ctx;
    neet::InitPaintContext64ForSlot(ctx, neet::kOpNormal, -1);
    ASSERT_TRUE(neet::BltTiledWhole(ctx, dst, 0, 0, src));
    // The skip works by whole tile rows, so the dirty rectangle covers all 128 rows although two
    // have coverage. Its width is again the 16 pixels plus two.
    EXPECT_EQ(ctx.dirty, TRect(0, 128, 18, 128));  // only the rows of the tile with content
    EXPECT_NE(neet::GetPixel(dst, 0, 130), 0u);
    EXPECT_EQ(neet::GetPixel(dst, 0, 129), 0u);

    // Initialising again also empties the dirty rectangle, which would otherwise still hold the
    // area of the first blit. Replace has to write empty source pixels too, so no row may be
    // skipped.
    neet::InitPaintContext64ForSlot(ctx, neet::kOpReplace, -1);
    ASSERT_TRUE(neet::BltTiledWhole(ctx, dst, 0, 0, src));
    EXPECT_EQ(ctx.dirty, TRect(0, 0, 18, 260));  // replace writes every row
}

TEST(MaskedBlitTest, OutsideOrWithoutARowBufferFailsAndWritesNothing) {
    Tile64 src(16, 16);
    src.FillRect(0, 0, 16, 16, 0xFFFFFFFFFFFFFFFFull);
    CImage64 dst(16, 16);
    // A fill that is neither zero nor the source's value makes a stray clear show up as well as a
    // stray copy.
    FillPlain(dst, uint64_t(7));
    const auto before = PlainPixels(dst);
    neet::TPaintContext64 ctx;
    neet::InitPaintContext64ForSlot(ctx, neet::kOpReplace, -1);
    ctx.dirty = TRect(1, 1, 1, 1);
    EXPECT_FALSE(neet::BltTiledWhole(ctx, dst, 16, 0, src));
    EXPECT_FALSE(neet::BltTiledWhole(ctx, dst, -16, 0, src));
    // Offsets at the ends of the int range check that clipping does not wrap round and find an
    // overlap where there is none.
    EXPECT_FALSE(neet::BltTiledWhole(ctx, dst, INT_MIN, INT_MAX, src));
    EXPECT_FALSE(neet::BltTiledToImage(ctx, dst, 0, 0, src, INT_MAX, INT_MAX, INT_MAX, 4));
    EXPECT_FALSE(neet::BltTiledToImage(ctx, dst, 0, 0, src, 0, 0, 0, 4));
    // A default-built tiled image has no pixels to offer, so the blit fails as it does for an
    // empty rectangle.
    Tile64 none;
    EXPECT_FALSE(neet::BltTiledWhole(ctx, dst, 0, 0, none));
    neet::InitPaintContext64ForSlot(ctx, neet::kOpReplace, 99);
    // The initialiser has just emptied the rectangle, so it is set again. Here the area fits and
    // slot 99 alone makes the blit fail, which must happen before the context or the image is
    // touched.
    ctx.dirty = TRect(1, 1, 1, 1);
    EXPECT_FALSE(neet::BltTiledWhole(ctx, dst, 0, 0, src));
    EXPECT_EQ(ctx.dirty, TRect(1, 1, 1, 1));
    EXPECT_EQ(PlainPixels(dst), before);
}

// Row buffers are asked for only once something is left after clipping: a blit off the image (by
// one pixel, exactly past the last column) makes none, one that lands makes one per tiled end.
TEST(MaskedBlitTest, ABlitThatClipsToNothingMakesNoRowBuffer) {
    // At x = 16 nothing of the 16-wide area is left; at x = 15 one column is. The images are made
    // afresh in each round, so their buffer counts start at zero.
    for (const int x : {16, 15}) {
        const int made = x == 16 ? 0 : 1;
        Tile64 tiledSrc(16, 16);
        CImage64 plain(16, 16);
        neet::TPaintContext64 ctx64;
        neet::InitPaintContext64ForSlot(ctx64, neet::kOpReplace, -1);
        EXPECT_EQ(neet::BltTiledToImage(ctx64, plain, x, 0, tiledSrc, 0, 0, 16, 16), x == 15);
        EXPECT_EQ(tiledSrc.CountRowBuffers(), made) << x;

        Tile64 tiledDst(16, 16);
        EXPECT_EQ(neet::BltImage(ctx64, tiledDst, x, 0, plain, 0, 0, 16, 16), x == 15);
        EXPECT_EQ(tiledDst.CountRowBuffers(), made) << x;

        Tile16 coverage(16, 16);
        Tile32 layer(16, 16);
        neet::TPaintContext32 ctx32;
        neet::InitPaintContext32ForSlot(ctx32, neet::kOpEraseProportional, -1);
        // Both ends are tiled here, so each must make its own row buffer when the blit lands, and
        // neither may when it does not.
        EXPECT_EQ(neet::Composite(ctx32, layer, x, 0, coverage, 0, 0, 16, 16), x == 15);
        EXPECT_EQ(coverage.CountRowBuffers(), made) << x;
        EXPECT_EQ(layer.CountRowBuffers(), made) << x;
    }
}

TEST(MaskedBlitTest, SlotInitialisersKeepTheDefaults) {
    neet::TPaintContext32 c32;
    // An odd opacity is put in first so that the check for 255 shows the initialiser resetting it,
    // not just leaving a fresh context as it was.
    c32.opacity = 3;
    neet::InitPaintContext32ForSlot(c32, neet::kOpErase, 4);
    EXPECT_EQ(c32.slot, 4);
    EXPECT_EQ(c32.op, neet::kOpErase);
    EXPECT_EQ(c32.opacity, 255);
    neet::InitReplaceContext32ForSlot(c32, 2);
    EXPECT_EQ(c32.op, neet::kOpReplace);
    EXPECT_EQ(c32.slot, 2);
    neet::TPaintContext64 c64;
    c64.opacity = 3;
    // A leftover dirty rectangle must go too, or the next blit would report an area joined with
    // one from an earlier use.
    c64.dirty = TRect(1, 1, 1, 1);
    neet::InitPaintContext64ForSlot(c64, neet::kOpNormal, 7);
    EXPECT_EQ(c64.slot, 7);
    EXPECT_EQ(c64.op, neet::kOpNormal);
    EXPECT_EQ(c64.opacity, 65535);
    EXPECT_EQ(c64.colour.ToWord(), 0xFFFF000000000000ull);
    EXPECT_TRUE(c64.dirty.IsEmpty());
}

TEST(MaskedBlitTest, TiledCopyOfAPlainImageHoldsItsPixelsAndNoEmptyTiles) {
    CImage64 img(300, 140);
    FillPlain(img, uint64_t(0));
    neet::SetPixel(img, 5, 6, 0xFFFF000100020003ull);
    // The image covers 3 x 2 tiles. This pixel is the last one of the last, partly filled tile and
    // the other lies in the first, so exactly two of the six tiles need memory.
    neet::SetPixel(img, 299, 139, 0x8000000000000001ull);
    auto copy = neet::TiledCopyOfImage64(img);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->width, 300);
    EXPECT_EQ(copy->height, 140);
    for (int y = 0; y < 140; ++y)
        for (int x = 0; x < 300; ++x)
            ASSERT_EQ(copy->GetPixel(x, y), neet::GetPixel(img, x, y)) << x << "," << y;
    EXPECT_EQ(copy->CountAllocatedTiles(), 2);

    // Copying again resizes and starts from empty tiles.
    CImage64 small(10, 10);
    FillPlain(small, uint64_t(0));
    // The target still holds two allocated tiles at 300 x 140, so a count of 0 afterwards shows
    // that the old tiles were dropped and that an all-zero source allocates none.
    ASSERT_TRUE(neet::CopyTiledFromImage64(*copy, small));
    EXPECT_EQ(copy->width, 10);
    EXPECT_EQ(copy->CountAllocatedTiles(), 0);
}

}  // namespace masked_blit_test
