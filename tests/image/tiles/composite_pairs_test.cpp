/*
 * Checks blits of flat and tiled sources into flat 32-bit images, then composites between tiled
 * images of different depths. The fixture fills a flat and a tiled source with the same numbered
 * pixels, and Blits wraps both calls in one signature, so shared tests run the same expectations
 * over each. Every call gets a paint context, whose dirty rectangle and span position are read
 * back beside the pixels. The last test is a chain: the 64-bit image painted first is the source
 * of the composites after it.
 */
#include "image/tiles/composite_pairs.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "image/plain/pixel_access.h"
#include "image/spans/paint_init.h"

namespace composite_pairs_test {

using neet::CImage32;
using neet::TCompositeMask;
using neet::TCompositeMaskList;
using neet::TPaintContext32;
using neet::TRect;
using Tile1 = neet::CImageTile<neet::CImage1, 128>;
using Tile8 = neet::CImageTile<neet::CImage8, 128>;
using Tile16 = neet::CImageTile<neet::CImage16, 128>;
using Tile32 = neet::CImageTile<CImage32, 128>;
using Tile64 = neet::CImageTile<neet::CImage64, 128>;

// Opaque pixel with x in the lowest byte and y in the next, so a wrong pixel tells where it came
// from. Both wrap at 256: Numbered(258, 1) is 0xFF000102, the same as Numbered(2, 1), so a shift
// by exactly 256 would not show.
uint32_t Numbered(int x, int y) {
    return 0xFF000000u | uint32_t((y & 0xFF) << 8) | uint32_t(x & 0xFF);
}

CImage32 PlainOf(int w, int h, uint32_t value) {
    CImage32 img;
    img.Resize(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) neet::SetPixel(img, x, y, value);
    return img;
}

// Reads row by row through GetPixel, so two images compare by visible pixels alone and not by how
// their rows are stored.
std::vector<uint32_t> PixelsOf(const CImage32& img) {
    std::vector<uint32_t> out;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) out.push_back(neet::GetPixel(img, x, y));
    return out;
}

// The two blits into flat images, each with a numbered 300 x 260 source of its kind.
struct TBlit {
    const char* name;
    // The six integers are destination x and y, source x and y, then width and height.
    std::function<bool(TPaintContext32&, CImage32&, int, int, int, int, int, int)> run;
};

// The lambdas hold references to both images, so the images must outlive the returned list. The
// fixture's members do, as they last for the whole test.
std::vector<TBlit> Blits(const CImage32& plain, const Tile32& tiled) {
    return {
        {"flat", [&](TPaintContext32& c, CImage32& d, int dx, int dy, int sx, int sy, int w,
                     int h) { return neet::BltImageRect(c, d, dx, dy, plain, sx, sy, w, h); }},
        {"tiled", [&](TPaintContext32& c, CImage32& d, int dx, int dy, int sx, int sy, int w,
                      int h) { return neet::BltTiledToImage(c, d, dx, dy, tiled, sx, sy, w, h); }},
    };
}

class BlitIntoImage32 : public ::testing::Test {
protected:
    // Runs anew before each test of the fixture. A failed Resize is fatal here, and GoogleTest
    // then skips the test body, so no test runs on a source without its pixels.
    void SetUp() override {
        plain.Resize(300, 260);
        ASSERT_TRUE(tiled.Resize(300, 260));
        for (int y = 0; y < 260; ++y)
            for (int x = 0; x < 300; ++x) {
                neet::SetPixel(plain, x, y, Numbered(x, y));
                tiled.SetPixel(x, y, Numbered(x, y));
            }
    }
    CImage32 plain;
    Tile32 tiled;
};

// Clipped to both images at every edge; nothing outside the clipped block changes, and the
// result says whether anything was left.
TEST_F(BlitIntoImage32, ClipsAtEveryEdge) {
    struct TClip {
        int dx, dy, sx, sy, w, h;
    };
    // Several cases stand in pairs one pixel apart: x = 200 misses a destination 200 wide while
    // 199 leaves one column, and 120 and 119 do the same for rows, 300 and 299 for the source. A
    // negative source start moves the block inwards: from -5 at destination 10, the first column
    // written is 15.
    const std::vector<TClip> clips = {{5, 7, 3, 2, 100, 90},
                                      {-10, -20, 0, 0, 50, 50},
                                      {10, 10, -5, -6, 40, 40},
                                      {150, 100, 0, 0, 100, 100},
                                      {0, 0, 280, 250, 100, 100},
                                      {200, 0, 0, 0, 10, 10},
                                      {199, 0, 0, 0, 10, 10},
                                      {0, 120, 0, 0, 10, 10},
                                      {0, 119, 0, 0, 10, 10},
                                      {0, 0, 300, 0, 10, 10},
                                      {0, 0, 299, 0, 10, 10},
                                      {-50, 0, 0, 0, 50, 10},
                                      {0, 0, 0, 0, 0, 5},
                                      {0, 0, 0, 0, INT_MAX, INT_MAX},
                                      {INT_MIN, INT_MIN, 0, 0, INT_MAX, INT_MAX},
                                      {INT_MAX, 0, 0, 0, INT_MAX, 1}};
    for (const TBlit& blit : Blits(plain, tiled)) {
        for (const TClip& c : clips) {
            const std::string where = std::string(blit.name) + " " + std::to_string(c.dx) + "," +
                                      std::to_string(c.dy) + " from " + std::to_string(c.sx) + "," +
                                      std::to_string(c.sy);
            CImage32 dst = PlainOf(200, 120, 0x12345678u);
            // A context left at its defaults copies source pixels as they are, which is why the
            // expected value below is the bare numbered pixel.
            TPaintContext32 ctx;
            const bool ok = blit.run(ctx, dst, c.dx, c.dy, c.sx, c.sy, c.w, c.h);
            bool any = false;
            // Counts all mismatches but reports the first three, so that one bad clip does not
            // flood the log with thousands of lines.
            int wrong = 0;
            for (int y = 0; y < 120; ++y)
                for (int x = 0; x < 200; ++x) {
                    // 64-bit arithmetic, because x - INT_MIN does not fit in an int. For x = 0 it
                    // gives 2147483648, one more than the width INT_MAX, so that clip rightly
                    // counts as leaving nothing.
                    const int64_t ox = int64_t(x) - c.dx, oy = int64_t(y) - c.dy;
                    const int64_t sx = ox + c.sx, sy = oy + c.sy;
                    const bool inside = ox >= 0 && ox < c.w && oy >= 0 && oy < c.h && sx >= 0 &&
                                        sx < 300 && sy >= 0 && sy < 260;
                    any = any || inside;
                    const uint32_t want = inside ? Numbered(int(sx), int(sy)) : 0x12345678u;
                    if (neet::GetPixel(dst, x, y) != want && ++wrong <= 3)
                        ADD_FAILURE() << where << " at " << x << "," << y;
                }
            // The blit's result is held to a pixel-by-pixel reckoning of the clip, which shares no
            // code with the clipping under test.
            EXPECT_EQ(ok, any) << where;
            EXPECT_EQ(wrong, 0) << where;
            if (!any) {
                EXPECT_TRUE(ctx.dirty.IsEmpty()) << where;
            }
        }
    }
}

// One row of width 10 at x = 5: the dirty rectangle runs from 5 to 16 on that row, and the span
// position is the row's destination start.
TEST_F(BlitIntoImage32, DirtyRectangleReachesTwoPastTheRow) {
    for (const TBlit& blit : Blits(plain, tiled)) {
        CImage32 dst = PlainOf(50, 50, 0);
        TPaintContext32 ctx;
        ASSERT_TRUE(blit.run(ctx, dst, 5, 8, 0, 0, 10, 1)) << blit.name;
        EXPECT_EQ(ctx.dirty, TRect(5, 8, 12, 1)) << blit.name;
        // With a height of one there is a single span, so the position left in the context is that
        // of the row just painted.
        EXPECT_EQ(ctx.x, 5) << blit.name;
        EXPECT_EQ(ctx.y, 8) << blit.name;
    }
}

// Under an operation that needs coverage, rows of a tiled source without content are passed over
// (the destination row is neither written nor marked); a flat source's rows never are.
TEST_F(BlitIntoImage32, EmptyTiledRowsAreSkippedFlatRowsNever) {
    // Row 200 lies in the second row of tiles, which covers rows 128 to 255; the tiles above and
    // below it stay without content.
    Tile32 sparse(300, 300);
    sparse.SetPixel(3, 200, 0xFF0000FFu);
    // The same picture as the sparse image but flat, so a difference in what gets marked comes
    // from the kind of source and not from its pixels.
    CImage32 transparent = PlainOf(300, 300, 0);
    neet::SetPixel(transparent, 3, 200, 0xFF0000FFu);

    CImage32 a = PlainOf(20, 300, 0xFFFFFFFFu);
    TPaintContext32 normal;
    neet::InitPaintContext32(normal, neet::kOpNormal);
    ASSERT_TRUE(neet::BltTiledToImage(normal, a, 0, 0, sparse, 0, 0, 20, 300));
    // Skipping goes by whole tile rows: all 128 rows are marked although a single one of them
    // holds a pixel. The width is 20 plus 2.
    EXPECT_EQ(normal.dirty, TRect(0, 128, 22, 128));  // the one tile row with content
    EXPECT_EQ(neet::GetPixel(a, 3, 200), 0xFF0000FFu);

    CImage32 b = PlainOf(20, 300, 0xFFFFFFFFu);
    TPaintContext32 normal2;
    neet::InitPaintContext32(normal2, neet::kOpNormal);
    ASSERT_TRUE(neet::BltImageRect(normal2, b, 0, 0, transparent, 0, 0, 20, 300));
    EXPECT_EQ(normal2.dirty, TRect(0, 0, 22, 300));
    // The marked areas differ but the pixels agree, since blending a transparent pixel over white
    // leaves it white.
    EXPECT_EQ(PixelsOf(a), PixelsOf(b));

    // Operation 0 writes every row, empty or not.
    CImage32 c = PlainOf(20, 300, 0xFFFFFFFFu);
    TPaintContext32 replace;
    ASSERT_TRUE(neet::BltTiledToImage(replace, c, 0, 0, sparse, 0, 0, 20, 300));
    // White became zero far from the one set pixel, so skipping empty rows here would have left
    // wrong pixels behind.
    EXPECT_EQ(neet::GetPixel(c, 0, 0), 0u);
    EXPECT_EQ(replace.dirty, TRect(0, 0, 22, 300));
}

TEST_F(BlitIntoImage32, WholeFormsStartAtTheSourceOrigin) {
    CImage32 a = PlainOf(40, 40, 0), b = PlainOf(40, 40, 0);
    CImage32 small = PlainOf(3, 2, 0xFF00FF00u);
    TPaintContext32 c1, c2;
    // Of the 3 x 2 source, columns 0 and 1 land on 38 and 39 and the third falls off the right
    // edge; row 0 shows the source's second row.
    ASSERT_TRUE(neet::BltImageWhole(c1, a, 38, -1, small));
    EXPECT_EQ(neet::GetPixel(a, 38, 0), 0xFF00FF00u);
    EXPECT_EQ(neet::GetPixel(a, 39, 0), 0xFF00FF00u);
    EXPECT_EQ(c1.dirty, TRect(38, 0, 4, 1));  // two columns written, 38 to 41 marked

    // A 300 x 260 source moved by -290 and -250 leaves its last 10 x 10 pixels in the top left
    // corner. Column 10 is the first one beyond them and keeps its zero.
    ASSERT_TRUE(neet::BltTiledWhole(c2, b, -290, -250, tiled));
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            ASSERT_EQ(neet::GetPixel(b, x, y), Numbered(x + 290, y + 250)) << x << "," << y;
    EXPECT_EQ(neet::GetPixel(b, 10, 0), 0u);
}

TEST_F(BlitIntoImage32, OneImageAsBothEndsIsRefused) {
    CImage32 img = PlainOf(10, 10, 0xFF000001u);
    TPaintContext32 ctx;
    // The two blocks overlap with a shift of one pixel, where a row already written could be read
    // again as source.
    EXPECT_FALSE(neet::BltImageRect(ctx, img, 1, 1, img, 0, 0, 10, 10));
    EXPECT_EQ(neet::GetPixel(img, 1, 1), 0xFF000001u);
    EXPECT_TRUE(ctx.dirty.IsEmpty());
}

TEST_F(BlitIntoImage32, MasksReduceTheTiledSourceOnly) {
    Tile16 mask(300, 260);
    // Full mask value at one pixel; the rest of the mask is zero and leaves the source as it is.
    mask.SetPixel(4, 0, 65535);
    const TCompositeMaskList masks = {TCompositeMask{&mask, 0, 0}};
    CImage32 dst = PlainOf(10, 1, 0);
    TPaintContext32 ctx;
    ASSERT_TRUE(neet::BltTiledToImage(ctx, dst, 0, 0, tiled, 0, 0, 10, 1, &masks));
    EXPECT_EQ(neet::GetPixel(dst, 3, 0), Numbered(3, 0));
    // The mask takes the alpha and not the colour: 0xFF000004 arrives as 0x00000004.
    EXPECT_EQ(neet::GetPixel(dst, 4, 0), Numbered(4, 0) & 0x00FFFFFFu);
}

// The tiled pairs: rows through the slot's buffers, tiles allocated only where written.
TEST(CompositePairs, OneBitAndSixtyFourBitSourcesReachTheirDestinations) {
    Tile1 bits(300, 200);
    // Column 130 is the third column of the second tile, so a walk that confused tile and image
    // coordinates would put the bit elsewhere.
    bits.SetPixel(130, 5, 1);
    Tile64 colour(300, 200);
    neet::TPaintContext64 c64;
    ASSERT_TRUE(neet::Composite(c64, colour, 0, 0, bits, 0, 0, 300, 200));
    // A set bit arrives as opaque black at 16 bits per channel.
    EXPECT_EQ(colour.GetPixel(130, 5), 0xFFFF000000000000ull);
    EXPECT_EQ(colour.GetPixel(129, 5), 0u);
    // Only the rows of the one tile row with a set bit are walked under normal compositing.
    EXPECT_EQ(colour.CountAllocatedTiles(), 1);

    Tile8 ink(300, 200);
    neet::TPaintContext8 c8;
    ASSERT_TRUE(neet::Composite(c8, ink, 0, 0, colour, 0, 0, 300, 200));
    // The opaque black pixel turns into full 8-bit coverage, and again a single tile is made.
    EXPECT_EQ(ink.GetPixel(130, 5), 255u);
    EXPECT_EQ(ink.CountAllocatedTiles(), 1);

    Tile32 back(300, 200);
    TPaintContext32 c32;
    ASSERT_TRUE(neet::Composite(c32, back, 7, 0, colour, 0, 0, 300, 200));
    EXPECT_EQ(back.GetPixel(137, 5), 0xFF000000u);
    // Shifted by 7, 300 - 7 = 293 columns fit, and the usual two more make 295. All 200 rows are
    // marked, including those whose source tiles are empty.
    EXPECT_EQ(c32.dirty, TRect(7, 0, 295, 200));

    // Nothing is left on either side: column 300 is just past the destination, and in the next
    // call ten columns from -10 end before the source begins.
    EXPECT_FALSE(neet::Composite(c32, back, 300, 0, colour, 0, 0, 10, 10));
    EXPECT_FALSE(neet::Composite(c64, colour, 0, 0, bits, -10, 0, 10, 10));
    // A slot no worker has: refused, nothing written.
    neet::TPaintContext8 badSlot;
    badSlot.slot = 1000;
    Tile8 untouched(300, 200);
    EXPECT_FALSE(neet::Composite(badSlot, untouched, 0, 0, colour, 0, 0, 300, 200));
    // The count stays zero, so the slot is turned down before a destination tile is made.
    EXPECT_EQ(untouched.CountAllocatedTiles(), 0);
}

}  // namespace composite_pairs_test
