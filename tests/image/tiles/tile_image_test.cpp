// Tiled image: storage, fill values, change counters, row protocol, bounds, copies, fills,
// optimisation, parallel writers and memory use.
#include "image/tiles/tile_image.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "base/geometry/point.h"
#include "base/system/parallel.h"
#include "image/plain/image_ops.h"
#include "image/plain/pixel_access.h"
#include "image/raster/polygon.h"
#include "image/spans/paint_init.h"

namespace neet {
namespace tile_image_test {

// --- Fill values and allocation ----------------------------------------------------------------

TEST(TileImage, NeverWrittenImageReadsItsFillsAndAllocatesNothing) {
    // Sizes round up to whole tiles of 128: 300 pixels need 3 columns, the last holding 44, and
    // 200 need 2 rows, the last holding 72.
    CImageTile32 img(300, 200);
    EXPECT_EQ(img.columns, 3);
    EXPECT_EQ(img.rows, 2);
    // This is the number of slots, not of buffers made. A new image has made none, as
    // CountRowBuffers shows further down.
    EXPECT_EQ(img.rowBufferCount, 16);
    EXPECT_EQ(img.GetPixel(10, 10), 0u);
    img.SetTileValue(1, 1, 0xFF112233u);
    EXPECT_EQ(img.GetPixel(130, 130), 0xFF112233u);
    EXPECT_EQ(img.GetPixel(255, 199), 0xFF112233u);
    EXPECT_EQ(img.GetPixel(299, 199), 0u);
    EXPECT_EQ(img.GetPixel(10, 10), 0u);
    // Outside the image reads 0, not the fill.
    EXPECT_EQ(img.GetPixel(300, 130), 0u);
    EXPECT_EQ(img.GetPixel(-1, 130), 0u);
    // A fill lives in the tables and needs no tile. HasAnyTile therefore stays false, while
    // HasContent also looks at fills and finds the one set above.
    EXPECT_EQ(img.CountAllocatedTiles(), 0);
    EXPECT_FALSE(img.HasAnyTile());
    EXPECT_TRUE(img.HasContent());
}

TEST(TileImage, FirstWriteAllocatesExactlyOneTileFilledWithItsFill) {
    CImageTile8 img(512, 512);
    img.SetTileValue(2, 1, 7);
    img.SetPixel(2 * 128 + 5, 128 + 9, 7);  // its own fill: nothing allocated
    EXPECT_EQ(img.CountAllocatedTiles(), 0);
    img.SetPixel(2 * 128 + 5, 128 + 9, 200);
    EXPECT_EQ(img.CountAllocatedTiles(), 1);
    ASSERT_TRUE(img.IsTileAllocated(2, 1));
    // One 8-bit tile takes 128 * 128 = 16384 bytes. GetMemorySize counts tile pixels only; the
    // tables have their own GetTableMemorySize.
    EXPECT_EQ(img.GetMemorySize(), 128u * 128u);
    // The loops cover exactly cell (2, 1), columns 256 to 383 and rows 128 to 255. The written
    // pixel is x = 2 * 128 + 5 = 261, y = 128 + 9 = 137, and all others must have taken the fill
    // 7.
    for (int y = 128; y < 256; ++y)
        for (int x = 256; x < 384; ++x)
            ASSERT_EQ(img.GetPixel(x, y), (x == 261 && y == 137) ? 200 : 7) << x << "," << y;
}

// The tile for a caller that writes it whole: made when absent (its fill kept for the other
// cells), the same tile with its pixels when present, null off the grid or when it cannot be had.
TEST(TileImage, TileForOverwrite) {
    CImageTile32 img(300, 200);  // 3 x 2 cells, the last ones partial
    img.SetTileValue(2, 1, 0xFF0000FFu);
    CImage32* fresh = img.GetTileForOverwrite(2, 1);
    ASSERT_NE(fresh, nullptr);
    EXPECT_TRUE(img.IsTileAllocated(2, 1));
    EXPECT_EQ(img.CountAllocatedTiles(), 1);
    // The fill entry stays in the table even though the tile now holds the pixels.
    EXPECT_EQ(img.GetTileFill(2, 1), 0xFF0000FFu);
    uint32_t* px = reinterpret_cast<uint32_t*>(fresh->pixels);
    // Each pixel stores its own index, row * 128 + column within the tile, so a read at a wrong
    // offset shows up. Image pixel (299, 199) is column 43, row 71 of this tile, hence the 71 *
    // 128 + 43 below.
    for (int i = 0; i < 128 * 128; ++i) px[i] = 0xFF000000u | static_cast<uint32_t>(i);
    EXPECT_EQ(img.GetPixel(256, 128), 0xFF000000u);
    EXPECT_EQ(img.GetPixel(299, 199), 0xFF000000u | (71u * 128 + 43));  // last pixel
    // Present: the same tile, pixels untouched.
    EXPECT_EQ(img.GetTileForOverwrite(2, 1), fresh);
    EXPECT_EQ(img.GetPixel(299, 199), 0xFF000000u | (71u * 128 + 43));

    struct Outside {
        int col, row;
    };
    for (const Outside o : {Outside{-1, 0}, Outside{3, 0}, Outside{0, 2}, Outside{INT_MIN, 1}}) {
        EXPECT_EQ(img.GetTileForOverwrite(o.col, o.row), nullptr) << o.col << "," << o.row;
    }
    EXPECT_EQ(img.CountAllocatedTiles(), 1);

    img.SimulateAllocationFailure(true);
    // The count is taken relative to its present value, so the test relies only on the next
    // refused request adding exactly one.
    const uint64_t failed = img.CountFailedAllocations();
    EXPECT_EQ(img.GetTileForOverwrite(0, 0), nullptr);
    EXPECT_EQ(img.CountFailedAllocations(), failed + 1);
    EXPECT_FALSE(img.IsTileAllocated(0, 0));
    EXPECT_EQ(img.GetTileForOverwrite(2, 1), fresh);  // a present tile needs no allocation
    img.SimulateAllocationFailure(false);

    // An image without a size has no cells at all, so even (0, 0) is off the grid.
    CImageTile32 empty;
    EXPECT_EQ(empty.GetTileForOverwrite(0, 0), nullptr);
}

TEST(TileImage, OneBitFillExpandsToWholeBytes) {
    CImageTile1 img(200, 130);
    img.SetTileValue(0, 0, 1);
    // The tile's fill is 1, so writing 0 differs from it and allocates. The other pixels must then
    // be spread from the one-bit fill into full 0xFF bytes.
    img.SetPixel(3, 3, 0);
    const CImage1* t = img.tiles[0];
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->pixels[0], 0xFF);
    // A one-bit row takes 128 / 8 = 16 bytes, so row 3 starts at byte 48. Pixel x = 3 is bit 3
    // counted from the lowest, and 0xFF without 0x08 is 0xF7.
    EXPECT_EQ(t->pixels[3 * 16], 0xF7);  // bit 3 cleared
    EXPECT_EQ(t->pixels[127 * 16 + 15], 0xFF);
    // A row read of an unallocated tile expands its fill into 16 bytes.
    img.SetTileValue(1, 0, 1);
    uint8_t* buf = img.FirstRowBuffer();
    // The marker 0x5A shows which bytes GetSpan writes. The image has 2 tile columns, so a row is
    // 32 bytes. A span of 10 pixels from x = 128 fills all 16 bytes of column 1 and none of column
    // 0.
    std::memset(buf, 0x5A, 32);
    ASSERT_EQ(img.GetSpan(buf, 128, 0, 10), buf);
    for (int i = 16; i < 32; ++i) EXPECT_EQ(buf[i], 0xFF);
    EXPECT_EQ(buf[0], 0x5A);  // tile column 0 was not in the span
}

TEST(TileImage, OneBitPackingRoundTrip) {
    CImageTile1 img(300, 20);
    std::mt19937 rng(7);
    std::vector<uint8_t> bits(300 * 20);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 300; ++x) {
            bits[y * 300 + x] = rng() & 1;
            img.SetPixel(x, y, bits[y * 300 + x]);
        }
    // Reading a row gives the packed bits, lowest bit leftmost.
    uint8_t* buf = img.FirstRowBuffer();
    for (int y = 0; y < 20; ++y) {
        ASSERT_TRUE(img.GetSpan(buf, 0, y, 300));
        for (int x = 0; x < 300; ++x) ASSERT_EQ((buf[x >> 3] >> (x & 7)) & 1, bits[y * 300 + x]);
    }
    // Writing a packed row back gives the same pixels.
    CImageTile1 copy(300, 20);
    // A row passed to PutSpan is as long as its tile columns, 3 * 16 = 48 bytes, not the 38 bytes
    // that 300 pixels would need.
    std::vector<uint8_t> row(copy.columns * 16);
    for (int y = 0; y < 20; ++y) {
        // The loop below only sets bits, so without this the ones of the previous row would stay
        // in the buffer.
        std::fill(row.begin(), row.end(), 0);
        for (int x = 0; x < 300; ++x)
            if (bits[y * 300 + x]) row[x >> 3] |= uint8_t(1u << (x & 7));
        copy.PutSpan(row.data(), 0, y, 300);
    }
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 300; ++x) ASSERT_EQ(copy.GetPixel(x, y), bits[y * 300 + x]);
    // And through a plain image.
    CImage1 plain(300, 20);
    img.ToImage(plain);
    // This image starts without a size and takes it from the plain image in SetFromImage.
    CImageTile1 back;
    back.SetFromImage(plain);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 300; ++x) ASSERT_EQ(back.GetPixel(x, y), bits[y * 300 + x]);
}

// --- Change counters ---------------------------------------------------------------------------

struct CounterCase {
    // Shown on failure, but also compared by the loop at the end of the test, which expects "Clear
    // twice" to touch the other tiles. Renaming that case means changing the comparison too.
    const char* name;
    std::function<void(CImageTile8&)> run;
    uint64_t expected;  // counter of tile (0, 0)
    int allocated;      // allocated tiles afterwards
};

TEST(TileImage, ChangeCountersAdvanceByTheTileRules) {
    // Making a tile adds 1 and writing a pixel adds 1, so a first write gives 2 and a second one
    // 3. Asking GetTile for a tile that is already there adds 2. A SetPixel of the tile's own fill
    // adds nothing and makes no tile.
    const std::vector<CounterCase> cases = {
        {"own fill written", [](CImageTile8& i) { i.SetPixel(0, 0, 0); }, 0, 0},
        {"first write", [](CImageTile8& i) { i.SetPixel(0, 0, 5); }, 2, 1},
        {"second write",
         [](CImageTile8& i) {
             i.SetPixel(0, 0, 5);
             i.SetPixel(1, 0, 6);
         },
         3, 1},
        {"GetTile allocates", [](CImageTile8& i) { i.GetTile(0, 0); }, 1, 1},
        {"GetTile present",
         [](CImageTile8& i) {
             i.GetTile(0, 0);
             i.GetTile(0, 0);
         },
         3, 1},
        {"GetTile outside", [](CImageTile8& i) { EXPECT_EQ(i.GetTile(-1, 0), nullptr); }, 0, 0},
        {"GetTileForOverwrite allocates", [](CImageTile8& i) { i.GetTileForOverwrite(0, 0); }, 1,
         1},
        {"GetTileForOverwrite present",
         [](CImageTile8& i) {
             i.GetTileForOverwrite(0, 0);
             i.GetTileForOverwrite(0, 0);
         },
         3, 1},
        {"PeekTile absent", [](CImageTile8& i) { EXPECT_EQ(i.PeekTile(0, 0), nullptr); }, 0, 0},
        {"PeekTile present",
         [](CImageTile8& i) {
             i.GetTile(0, 0);
             // PeekTileChecked adds 1 to a tile that is present, where a second GetTile would add
             // 2: 1 for making the tile and 1 here give 2.
             i.PeekTileChecked(0, 0);
         },
         2, 1},
        {"SetTileValue same fill", [](CImageTile8& i) { i.SetTileValue(0, 0, 0); }, 0, 0},
        {"SetTileValue new fill twice",
         [](CImageTile8& i) {
             // The first call changes the fill from 0 to 9 and counts 1. The second finds 9
             // already there and counts nothing.
             i.SetTileValue(0, 0, 9);
             i.SetTileValue(0, 0, 9);
         },
         1, 0},
        {"SetTileValue frees a tile",
         [](CImageTile8& i) {
             i.GetTile(0, 0);
             // The fill is 0 before and after, yet giving up the tile's pixels counts as a change:
             // 1 for GetTile and 1 here.
             i.SetTileValue(0, 0, 0);
         },
         2, 0},
        {"EnsureTilesInRect twice",
         [](CImageTile8& i) {
             // The one-pixel rectangle meets tile (0, 0) alone. The first call makes the tile and
             // adds 1, the second finds it and adds 2.
             i.EnsureTilesInRect(5, 5, 1, 1);
             i.EnsureTilesInRect(5, 5, 1, 1);
         },
         3, 1},
        {"PutSpan zeros",
         [](CImageTile8& i) {
             // The image has 2 tile columns, so a row is 2 * 128 = 256 bytes. Zeros for an absent
             // tile whose fill is 0 would change nothing, so no tile is made.
             std::memset(i.FirstRowBuffer(), 0, 256);
             i.PutSpan(i.FirstRowBuffer(), 0, 0, 10);
         },
         0, 0},
        {"PutSpan content twice",
         [](CImageTile8& i) {
             uint8_t* b = i.FirstRowBuffer();
             std::memset(b, 0, 256);
             b[3] = 1;
             i.PutSpan(b, 0, 0, 10);
             // The second call stores the same bytes again and still adds 1, because PutSpan does
             // not compare them with what a present tile holds: 2 + 1 = 3.
             i.PutSpan(b, 0, 0, 10);
         },
         3, 1},
        {"GetSpan reads only",
         [](CImageTile8& i) {
             i.SetPixel(0, 0, 1);
             // The 2 comes from SetPixel alone. Reading a row must not look like a change to
             // whoever watches the counter.
             i.GetSpan(i.FirstRowBuffer(), 0, 0, 100);
             EXPECT_EQ(i.GetPixel(0, 0), 1);
         },
         2, 1},
        {"Clear twice",
         [](CImageTile8& i) {
             i.Clear(3);
             i.Clear(3);
         },
         1, 0},
        {"noCount",
         [](CImageTile8& i) {
             // With the flag set the write still allocates and stores its pixel, but the counter
             // stays 0. The flag belongs to the image and has to be put back by whoever sets it.
             i.noCount = true;
             i.SetPixel(0, 0, 5);
             i.noCount = false;
         },
         0, 1},
        {"MaxPixel below fill",
         [](CImageTile8& i) {
             i.SetTileValue(0, 0, 20);
             // The maximum of 20 and 10 is the fill itself, so no tile is made and only
             // SetTileValue has counted.
             i.MaxPixel(0, 0, 10, 255);
         },
         1, 0},
        {"MaxPixel at fill allocates",
         [](CImageTile8& i) {
             i.SetTileValue(0, 0, 20);
             // Equality is not skipped here: 20 against a fill of 20 leaves the pixel's value as
             // it was, yet the tile is made and written, so 1 + 1 + 1 = 3.
             i.MaxPixel(0, 0, 20, 255);
         },
         3, 1},
        {"PixelPtrOrFill present",
         [](CImageTile8& i) {
             i.SetPixel(0, 0, 5);
             uint8_t fill = 9;
             // On a present tile the caller gets a pointer, and the fill argument is overwritten
             // all the same, here from 9 to 0. Handing out the pointer adds 2 to the 2 of
             // SetPixel.
             EXPECT_NE(i.PixelPtrOrFill(1, 1, fill), nullptr);
             EXPECT_EQ(fill, 0);
         },
         4, 1},
        {"Optimize counts nothing",
         [](CImageTile8& i) {
             i.SetPixel(0, 0, 0);
             i.GetTile(0, 0);
             // The zero tile made by GetTile is folded back into its fill. No pixel reads
             // differently afterwards, so the counter keeps the 1 from GetTile.
             i.Optimize();
         },
         1, 0},
        {"CopyTile of a tile",
         [](CImageTile8& i) {
             CImageTile8 src(256, 256);
             src.SetPixel(1, 1, 50);
             // The destination cell has no tile yet, so the copy makes one and writes it, 2 in
             // all. A source cell that is only a fill, as in the next case, passes on the fill for
             // 1.
             i.CopyTile(0, 0, src);
             EXPECT_EQ(i.GetPixel(1, 1), 50);
         },
         2, 1},
        {"CopyTile of a new fill",
         [](CImageTile8& i) {
             CImageTile8 src(256, 256);
             src.SetTileValue(0, 0, 8);
             i.CopyTile(0, 0, src);
             EXPECT_EQ(i.GetPixel(1, 1), 8);
         },
         1, 0},
    };
    for (const CounterCase& c : cases) {
        // Each case gets a new image of 2 x 2 tiles, so the expected numbers start from counter 0
        // and do not depend on the order of the cases.
        CImageTile8 img(256, 256);
        c.run(img);
        EXPECT_EQ(img.GetCounter(0, 0), c.expected) << c.name;
        EXPECT_EQ(img.CountAllocatedTiles(), c.allocated) << c.name;
        // Only whole-image operations touch other tiles.
        const bool whole = std::string(c.name) == "Clear twice";
        // Clear sets the fill of all tiles, so tile (1, 1) reaches 1 there. In the other cases its
        // counter must stay 0, which shows that the work remained inside tile (0, 0).
        EXPECT_EQ(img.GetCounter(1, 1), whole ? 1u : 0u) << c.name;
    }
}

TEST(TileImage, OneBitWritesCountLikeTheOthers) {
    CImageTile1 img(64, 64);
    img.SetPixel(1, 1, 0);
    EXPECT_EQ(img.GetCounter(0, 0), 0u);
    img.SetPixel(1, 1, 1);
    EXPECT_EQ(img.GetCounter(0, 0), 2u);
    img.SetPixel(2, 1, 1);
    EXPECT_EQ(img.GetCounter(0, 0), 3u);
}

// --- Resize ------------------------------------------------------------------------------------

TEST(TileImage, ResizeResetsEveryTile) {
    CImageTile16 img(400, 300);
    // Kept to check that a resize to the same size goes on using the same table of row buffers.
    uint16_t** buffers = img.rowBuffers;
    img.SetPixel(10, 10, 1000);
    img.SetPixel(300, 200, 5);
    img.SetTileValue(1, 0, 77);
    ASSERT_TRUE(img.Resize(400, 300));  // same size: content gone, grid and buffers kept
    EXPECT_EQ(img.CountAllocatedTiles(), 0);
    EXPECT_EQ(img.GetPixel(10, 10), 0);
    EXPECT_EQ(img.GetPixel(200, 10), 0);
    EXPECT_EQ(img.rowBuffers, buffers);
    EXPECT_EQ(img.GetCounter(0, 0), 3u);  // 2 for the write, 1 for the reset
    // One for the fill set to 77 and one for its reset to 0.
    EXPECT_EQ(img.GetCounter(1, 0), 2u);
    EXPECT_EQ(img.GetCounter(0, 1), 0u);  // unchanged tiles keep their counters
    // The largest counter is 3 at this point. After a change of grid all tiles start from one
    // more, 4, so a counter remembered from before the resize cannot match a tile of the new grid.
    const uint64_t maxBefore = img.MaxCounter();
    ASSERT_TRUE(img.Resize(129, 1));
    EXPECT_EQ(img.columns, 2);
    EXPECT_EQ(img.rows, 1);
    EXPECT_EQ(img.GetCounter(0, 0), maxBefore + 1);
    EXPECT_EQ(img.GetCounter(1, 0), maxBefore + 1);
    EXPECT_EQ(img.GetPixel(128, 0), 0);
}

TEST(TileImage, ResizeOfUntouchedImageKeepsZeroCountersAndZeroFills) {
    CImageTile32 img(10, 10);
    ASSERT_TRUE(img.Resize(1000, 10));
    // The step to one above the old maximum is left out when nothing was ever counted: the old
    // maximum is 0 and the new tiles start at 0 too.
    EXPECT_EQ(img.MaxCounter(), 0u);
    for (int i = 0; i < img.tileCount; ++i) EXPECT_EQ(img.fills[i], 0u);
    CImageTile32 empty;
    EXPECT_TRUE(empty.Resize(0, 0));  // the current size: nothing to build
    EXPECT_EQ(empty.tiles, nullptr);
    EXPECT_EQ(empty.FirstRowBuffer(), nullptr);
    EXPECT_EQ(empty.GetSpan(empty.FirstRowBuffer(), 0, 0, 1), nullptr);
}

TEST(TileImage, GridSizes) {
    // Pairs of image width and expected tile columns, on both sides of each multiple of 128.
    const int widths[][2] = {{1, 1}, {128, 1}, {129, 2}, {256, 2}, {257, 3}};
    for (const auto& w : widths) {
        CImageTile8 img(w[0], 1);
        EXPECT_EQ(img.columns, w[1]) << w[0];
    }
}

TEST(TileImage, AbsurdSizesFailCleanly) {
    const int sizes[][2] = {{INT_MAX, INT_MAX}, {-5, 10}, {10, -1}, {INT_MAX, 300000}};
    for (const auto& s : sizes) {
        CImageTile32 img(100, 100);
        // A tile with content is there first, so a failed Resize has something to drop and is seen
        // to leave no half-old image behind.
        img.SetPixel(5, 5, 0xFF000000u);
        EXPECT_FALSE(img.Resize(s[0], s[1])) << s[0] << "x" << s[1];
        // The image is left empty and safe to use.
        EXPECT_EQ(img.width, 0);
        EXPECT_EQ(img.tileCount, 0);
        EXPECT_EQ(img.GetPixel(5, 5), 0u);
        img.SetPixel(5, 5, 1);
        EXPECT_FALSE(img.PaintHSpan(0, 10, 0, 0xFFFFFFFFu, 255));
        EXPECT_TRUE(img.GetContentBounds().IsEmpty());
        // The failure does not stick: a sensible size afterwards gives a working image again.
        EXPECT_TRUE(img.Resize(64, 64));
        img.SetPixel(5, 5, 0xFF0000FFu);
        EXPECT_EQ(img.GetPixel(5, 5), 0xFF0000FFu);
    }
}

TEST(TileImage, HugeRectanglesStayInsideTheGrid) {
    CImageTile8 img(300, 300);
    // The left edge is about -1.07 billion and the right edge INT_MIN / 2 + INT_MAX = 1073741823,
    // so the rectangle spans all 3 columns of row 0.
    img.EnsureTilesInRect(INT_MIN / 2, 0, INT_MAX, 1);
    EXPECT_EQ(img.CountAllocatedTiles(), 3);
    img.EnsureTilesInRect(-5, -5, 3, 3);  // outside: nothing
    EXPECT_EQ(img.CountAllocatedTiles(), 3);
    // The three tiles were allocated but never written, so they hold nothing but zeros and fold
    // away.
    img.OptimizeRect(TRect(INT_MIN / 2, INT_MIN / 2, INT_MAX, INT_MAX));
    EXPECT_EQ(img.CountAllocatedTiles(), 0);
    CImageTile8 src(300, 300);
    src.SetPixel(299, 299, 1);
    const TRect huge(-1000, -1000, INT_MAX, INT_MAX);
    img.CopyRect(src, &huge);
    EXPECT_EQ(img.GetPixel(299, 299), 1);
    // The right edge, 10 + INT_MAX, does not fit an int. The fill still has to stop at the image's
    // width and leave pixel 9 alone.
    EXPECT_TRUE(FillRect8(img, 10, 0, INT_MAX, 1, 5));
    EXPECT_EQ(img.GetPixel(299, 0), 5);
    EXPECT_EQ(img.GetPixel(9, 0), 0);
}

TEST(TileImage, HugeEmptyImageCostsOnlyItsTables) {
    CImageTile32 img(20000, 20000);
    // 20000 / 128 is 156.25, so there are 157 columns and as many rows, 24649 cells.
    ASSERT_EQ(img.tileCount, 157 * 157);
    EXPECT_EQ(img.CountAllocatedTiles(), 0);
    EXPECT_EQ(img.GetMemorySize(), 0u);
    const size_t tables = img.GetTableMemorySize();
    std::printf("20000x20000 32-bit tiled image, nothing written: %zu bytes of tables\n", tables);
    EXPECT_LT(tables, 2u * 1024 * 1024);
    img.SetPixel(19999, 19999, 0xFF123456u);
    EXPECT_EQ(img.CountAllocatedTiles(), 1);
    // One 32-bit tile is 128 * 128 * 4 = 65536 bytes.
    EXPECT_EQ(img.GetMemorySize(), 65536u);
    EXPECT_EQ(img.GetPixel(19999, 19999), 0xFF123456u);
}

TEST(TileImage, SidesPastTheBoundAreRefusedAndLeaveTheImageEmpty) {
    constexpr int kMax = CImageTile8::kMaxSide;
    const struct {
        int w, h;
        bool ok;
    } cases[] = {
        {2131820288, 0, false},  // once reserved row buffers for a grid without a tile
        {1 << 20, 1 << 20, false}, {kMax + 1, 1, false},
        {1, kMax + 1, false},      {kMax, 1, true},  // exactly on the bound
        {1, kMax, true},           {kMax, 0, true},
    };
    for (const auto& c : cases) {
        CImageTile64 img(100, 100);
        // The image holds a tile before the resize, so the refused sizes also show that the old
        // content is released.
        img.SetPixel(5, 5, 1);
        EXPECT_EQ(img.Resize(c.w, c.h), c.ok) << c.w << "x" << c.h;
        if (c.ok) {
            EXPECT_EQ(img.width, c.w);
            EXPECT_EQ(img.columns, (c.w + 127) / 128);
            // Tables only; the 2 MB row buffers of a 2^18-wide row come when painted through.
            EXPECT_LT(img.GetTableMemorySize(), 64u * 1024) << c.w << "x" << c.h;
            EXPECT_EQ(img.CountRowBuffers(), 0);
            // A row buffer's length follows the columns alone, so there is one even for the
            // accepted size with height 0, which has no tiles.
            ASSERT_NE(img.FirstRowBuffer(), nullptr);
        } else {
            EXPECT_EQ(img.width, 0);
            EXPECT_EQ(img.height, 0);
            EXPECT_EQ(img.tileCount, 0);
            EXPECT_EQ(img.GetTableMemorySize(), 0u);
            EXPECT_EQ(img.FirstRowBuffer(), nullptr);
        }
    }
}

// --- Row buffers -------------------------------------------------------------------------------

TEST(TileImage, RowBuffersAreMadeOnFirstUseOnly) {
    // 1000 x 300 pixels make 8 columns and 3 rows, so one row buffer will be 8 * 128 * 4 = 4096
    // bytes.
    CImageTile32 img(1000, 300);
    CImageTile32 copy;
    EXPECT_EQ(img.CountRowBuffers(), 0);
    // Pixel writes, copies, fills of tiles and reads need no row buffer.
    img.SetPixel(5, 5, 0xFF000000u);
    img.SetTileValue(2, 1, 0x80FFFFFFu);
    copy.CopyFrom(img);
    const TRect all(0, 0, 1000, 300);
    copy.CopyRect(img, &all);
    copy.Optimize();
    EXPECT_EQ(img.GetPixel(5, 5), 0xFF000000u);
    EXPECT_EQ(copy.GetPixel(5, 5), 0xFF000000u);
    EXPECT_EQ(img.CountRowBuffers(), 0);
    EXPECT_EQ(copy.CountRowBuffers(), 0);
    // Taken while no row buffer exists, so the growth measured after the fill is that of the
    // buffer and not of the tables.
    const size_t tables = img.GetTableMemorySize();

    // A fill runs through slot 0; a worker's slot gets its own buffer, the same on every call.
    ASSERT_TRUE(img.FillRect(10, 10, 20, 20, 0xFF00FF00u));
    EXPECT_EQ(img.CountRowBuffers(), 1);
    EXPECT_EQ(img.GetTableMemorySize(), tables + size_t(img.columns) * 128 * 4);
    uint32_t* five = img.RowBuffer(5);
    ASSERT_NE(five, nullptr);
    EXPECT_EQ(img.RowBuffer(5), five);
    EXPECT_NE(five, img.FirstRowBuffer());
    EXPECT_EQ(img.CountRowBuffers(), 2);
    // The last slot exists, the one past it does not.
    EXPECT_NE(img.RowBuffer(CImageTile32::kRowBufferSlots - 1), nullptr);
    EXPECT_EQ(img.RowBuffer(CImageTile32::kRowBufferSlots), nullptr);
    // Slots 0, 5 and the last one have buffers now. The refused slot past the end adds none.
    EXPECT_EQ(img.CountRowBuffers(), 3);
    // A new size drops them, since their length follows the columns.
    ASSERT_TRUE(img.Resize(2000, 10));
    EXPECT_EQ(img.CountRowBuffers(), 0);
    static_assert(CImageTile8::kRowBufferSlots == kMaxThreads, "a slot for every pool thread");
}

// Memory of an empty 20000 x 20000 layer and of one with a single painted tile, through a
// pixel write and through a fill (which needs a row buffer).
TEST(TileImage, MemoryOfAHugeLayerEmptyAndWithOnePaintedTile) {
    CImageTile32 img(20000, 20000);
    const size_t empty = img.GetTableMemorySize() + img.GetMemorySize();
    img.SetPixel(19999, 19999, 0xFF123456u);
    const size_t onePixel = img.GetTableMemorySize() + img.GetMemorySize();
    CImageTile32 filled(20000, 20000);
    // The 50 x 50 rectangle stays inside tile (0, 0), so this image ends up with one tile like the
    // other and differs from it only by the row buffer.
    ASSERT_TRUE(filled.FillRect(0, 0, 50, 50, 0xFF123456u));
    const size_t oneFill = filled.GetTableMemorySize() + filled.GetMemorySize();
    std::printf(
        "20000x20000 32-bit tiled image: empty %zu bytes, one tile by a pixel write %zu "
        "bytes, one tile by a fill %zu bytes\n",
        empty, onePixel, oneFill);
    // Tables only: a pointer, a fill and a counter per tile.
    EXPECT_EQ(empty, size_t(157 * 157) * (sizeof(CImage32*) + 4 + sizeof(TileRecord)));
    EXPECT_EQ(onePixel, empty + 65536);
    // The buffer holds one image row in whole tiles: 157 columns of 128 pixels at 4 bytes, 157 *
    // 512 = 80384 bytes.
    EXPECT_EQ(oneFill, empty + 65536 + 157 * 512);  // and the one row buffer the fill used
}

// One worker's request and its answer. Each job has its own result field, so the only thing the
// workers contend for is the image's slot.
struct TSameSlotJob {
    const CImageTile16* image;
    uint16_t* got;
};

// Runs on a pool thread and deliberately ignores param->threadIndex: all jobs ask for slot 0,
// where normal work would use a slot per thread.
void AskSlotZero(TParallelFuncParam* param) {
    auto* job = static_cast<TSameSlotJob*>(param->item);
    job->got = job->image->RowBuffer(0);
}

TEST(TileImage, WorkersAskingForOneNewSlotAtOnceShareOneBuffer) {
    // Only the first request for a slot has to make the buffer, so each round needs a new image to
    // set up the contest again.
    for (int round = 0; round < 20; ++round) {
        // The image is const and RowBuffer still makes the buffer, so even code that only reads an
        // image can be the one that creates it.
        const CImageTile16 img(5000, 10);
        std::vector<TSameSlotJob> jobs(kMaxThreads, TSameSlotJob{&img, nullptr});
        std::vector<void*> items;
        for (TSameSlotJob& j : jobs) items.push_back(&j);
        // The threading switch is global. It is saved and put back so that the tests that follow
        // run in the mode they expect.
        const bool was = IsMultiThreaded();
        SetMultiThreaded(true);
        TParallelFunc run(AskSlotZero);
        run.Run(items);
        SetMultiThreaded(was);
        ASSERT_NE(jobs[0].got, nullptr);
        for (const TSameSlotJob& j : jobs) ASSERT_EQ(j.got, jobs[0].got) << round;
        // A worker that came second must not leave an extra buffer behind.
        EXPECT_EQ(img.CountRowBuffers(), 1);
    }
}

// Every operation that works through a row buffer reports a buffer it cannot have, leaving the
// image as it was; one that needs none goes on.
TEST(TileImage, NoRowBufferIsAFailureNotASilentSuccess) {
    CImageTile32 src(300, 200);
    src.SetPixel(140, 7, 0xFF112233u);
    CImage32 plain(300, 200);
    Fill(plain, 0xFF445566u);
    const std::vector<std::pair<const char*, std::function<bool(CImageTile32&)>>> ops = {
        {"FillRect", [](CImageTile32& i) { return i.FillRect(0, 0, 50, 50, 0xFF0000FFu); }},
        {"BlendRect", [](CImageTile32& i) { return i.BlendRect(0, 0, 50, 50, 0xFF0000FFu, 99); }},
        {"BltCopy", [&](CImageTile32& i) { return i.BltCopy(0, 0, src, 0, 0, 300, 200); }},
        {"Paste", [&](CImageTile32& i) { return i.Paste(0, 0, src); }},
        {"PaintHSpan", [](CImageTile32& i) { return i.PaintHSpan(0, 99, 3, 0xFF0000FFu, 255); }},
        {"PaintHSpanAA",
         [](CImageTile32& i) { return i.PaintHSpanAA(0.5, 99.5, 3, 0xFF0000FFu, 255); }},
        {"SetFromImage", [&](CImageTile32& i) { return i.SetFromImage(plain); }},
    };
    for (const auto& op : ops) {
        CImageTile32 img(300, 200);
        // A non-zero fill makes damage visible: had an operation painted or reset this tile before
        // noticing that it has no buffer, pixel (3, 3) would read something else.
        img.SetTileValue(0, 0, 0xFF010203u);
        img.SimulateAllocationFailure(true);
        EXPECT_FALSE(op.second(img)) << op.first;
        EXPECT_EQ(img.CountRowBuffers(), 0) << op.first;
        EXPECT_EQ(img.CountAllocatedTiles(), 0) << op.first;
        EXPECT_EQ(img.GetPixel(3, 3), 0xFF010203u) << op.first;
        // With buffers to be had again, the same operation works.
        img.SimulateAllocationFailure(false);
        // The same image is used again, so this also shows that a failure is not remembered in the
        // slot.
        EXPECT_TRUE(op.second(img)) << op.first;
    }
    // The source's buffer counts as much as the destination's.
    CImageTile32 dst(300, 200);
    CImageTile32 starved(300, 200);
    starved.SimulateAllocationFailure(true);
    // Only the source is short of memory here. The destination could get its own buffer, but
    // without source rows it must not be touched.
    EXPECT_FALSE(dst.BltCopy(0, 0, starved, 0, 0, 300, 200));
    EXPECT_EQ(dst.CountAllocatedTiles(), 0);
    // Pixel reads and writes that need no buffer are not affected by one missing.
    CImageTile8 mask(300, 200);
    mask.SimulateAllocationFailure(true);
    mask.SetTileValue(1, 1, 9);
    EXPECT_EQ(mask.GetPixel(200, 150), 9);
}

// --- Row protocol ------------------------------------------------------------------------------

TEST(TileImage, SpanEdges) {
    CImageTile8 img(300, 10);
    img.SetTileValue(0, 0, 4);
    uint8_t* buf = img.FirstRowBuffer();
    // The span from -10 to 9 is clipped to 0 to 9, yet tile column 0 is read whole, all 128 bytes.
    // The value returned is the buffer's start, not the address of the first pixel asked for.
    EXPECT_EQ(img.GetSpan(buf, -10, 0, 20), buf);
    for (int i = 0; i < 128; ++i) ASSERT_EQ(buf[i], 4);
    EXPECT_EQ(img.GetSpan(buf, -10, 0, 10), nullptr);
    EXPECT_EQ(img.GetSpan(buf, 0, 10, 5), nullptr);
    EXPECT_EQ(img.GetSpan(nullptr, 0, 0, 5), nullptr);
    // Zeros over an allocated tile overwrite its row; over a non-default fill they allocate.
    std::memset(buf, 0, 384);
    // Only 5 pixels are named, but PutSpan writes back the whole row of each tile the span meets,
    // so pixel 100 turns from 4 to 0. This is why callers fill the buffer with GetSpan before they
    // change part of it.
    EXPECT_TRUE(img.PutSpan(buf, 0, 0, 5));
    EXPECT_EQ(img.CountAllocatedTiles(), 1);
    EXPECT_EQ(img.GetPixel(100, 0), 0);
    EXPECT_EQ(img.GetPixel(100, 1), 4);
    // Pixels 200 to 249 lie in tile column 1, which has no tile and a fill of 0. Nothing is
    // stored, and the result says so.
    EXPECT_FALSE(img.PutSpan(buf, 200, 0, 50));  // zeros into an untouched default tile
    EXPECT_FALSE(img.PutSpan(buf, 0, -1, 5));
}

// A span wholly outside the image: GetSpan refuses it, so PutSpan must too, touching nothing.
TEST(TileImage, PutSpanRefusesWhatGetSpanRefuses) {
    // Two entries test the arithmetic: INT_MAX + 5 does not fit an int, and INT_MIN + INT_MAX = -1
    // ends just left of the image.
    const struct {
        int x, y, n;
    } spans[] = {
        {200, 0, 10},     // right of a 100-wide image
        {100, 0, 1},      // starts exactly at the width
        {-10, 0, 10},     // ends exactly at 0
        {-50, 0, 20},     // left
        {0, 0, 0},        // empty
        {0, 3, -5},       // negative length
        {INT_MAX, 0, 5},  // far right
        {INT_MIN, 0, INT_MAX},
        {0, 100, 10},  // below
        {0, -1, 10},   // above
    };
    for (const auto& sp : spans) {
        CImageTile8 img(100, 100);
        // The buffer is one tile column wide and full of 7, so a span wrongly accepted would
        // allocate a tile and move a counter.
        std::vector<uint8_t> buf(128, 7);
        EXPECT_EQ(img.GetSpan(buf.data(), sp.x, sp.y, sp.n), nullptr) << sp.x << "," << sp.n;
        EXPECT_FALSE(img.PutSpan(buf.data(), sp.x, sp.y, sp.n)) << sp.x << "," << sp.n;
        EXPECT_EQ(img.CountAllocatedTiles(), 0) << sp.x << "," << sp.n;
        EXPECT_EQ(img.MaxCounter(), 0u) << sp.x << "," << sp.n;
    }
    // One pixel inside on either edge is accepted by both.
    for (const int x : {-9, 99}) {
        // Ten pixels from -9 reach 0 and ten from 99 run to 108, so exactly one pixel is inside in
        // each case.
        CImageTile8 img(100, 100);
        std::vector<uint8_t> buf(128, 7);
        EXPECT_NE(img.GetSpan(buf.data(), x, 0, 10), nullptr) << x;
        // GetSpan has just overwritten the buffer with the image's zeros, and PutSpan would drop
        // those over an empty tile.
        std::fill(buf.begin(), buf.end(), uint8_t(7));
        EXPECT_TRUE(img.PutSpan(buf.data(), x, 0, 10)) << x;
        EXPECT_EQ(img.GetPixel(x < 0 ? 0 : 99, 0), 7) << x;
    }
}

// Rectangles of zero or negative width or height meet no tile: nothing is allocated, copied or
// folded. The smallest real rectangle, one pixel, does.
TEST(TileImage, RectanglesWithoutAreaTouchNoTile) {
    // The rectangles have corners inside the image, so it is the missing width or height that must
    // rule them out and not their position.
    const TRect rects[] = {{5, 5, 0, 5}, {5, 5, -3, 5},     {5, 5, 5, 0},      {5, 5, 5, -1},
                           {0, 0, 0, 0}, {200, 5, -100, 5}, {5, 5, INT_MIN, 5}};
    for (const TRect& r : rects) {
        CImageTile8 img(300, 300);
        img.EnsureTilesInRect(r.x, r.y, r.w, r.h);
        EXPECT_EQ(img.CountAllocatedTiles(), 0) << r.x << "," << r.w << "x" << r.h;

        CImageTile8 src(300, 300);
        src.SetPixel(6, 6, 9);
        img.CopyRect(src, &r);
        EXPECT_EQ(img.GetPixel(6, 6), 0) << r.w << "x" << r.h;
        EXPECT_EQ(img.MaxCounter(), 0u) << r.w << "x" << r.h;

        CImageTile8 uniform(300, 300);
        uniform.GetTile(0, 0);  // allocated, all zero: folds when visited
        uniform.OptimizeRect(r);
        EXPECT_TRUE(uniform.IsTileAllocated(0, 0)) << r.w << "x" << r.h;
    }
    CImageTile8 img(300, 300), src(300, 300), uniform(300, 300);
    src.SetPixel(6, 6, 9);
    uniform.GetTile(0, 0);
    const TRect one(5, 5, 1, 1);
    img.EnsureTilesInRect(5, 5, 1, 1);
    EXPECT_EQ(img.CountAllocatedTiles(), 1);
    img.CopyRect(src, &one);
    // The rectangle is pixel (5, 5) alone, yet (6, 6) arrives too, because CopyRect copies whole
    // tiles.
    EXPECT_EQ(img.GetPixel(6, 6), 9);
    uniform.OptimizeRect(one);
    EXPECT_FALSE(uniform.IsTileAllocated(0, 0));
}

// A layer of width or height 0 has no pixel to paint: fills report nothing done.
TEST(TileImage, FillsOnAnImageWithoutPixelsReportNothingDone) {
    const int sizes[][2] = {{300, 0}, {0, 300}, {0, 0}};
    for (const auto& sz : sizes) {
        // An image with one side 0 keeps its other side, so the width alone does not tell whether
        // there is anything to paint.
        CImageTile32 img(sz[0], sz[1]);
        ASSERT_EQ(img.width, sz[0]);
        EXPECT_FALSE(img.FillRect(-5, -5, 20, 20, 0xFF0000FFu)) << sz[0] << "x" << sz[1];
        EXPECT_FALSE(img.BlendRect(-5, -5, 20, 20, 0xFF0000FFu, 255)) << sz[0] << "x" << sz[1];
        CImageTile8 mask(sz[0], sz[1]);
        EXPECT_FALSE(FillRect8(mask, -5, -5, 20, 20, 9)) << sz[0] << "x" << sz[1];
        EXPECT_EQ(img.MaxCounter(), 0u);
    }
    CImageTile32 row(300, 1);  // one row is enough to paint
    EXPECT_TRUE(row.FillRect(-5, -5, 20, 20, 0xFF0000FFu));
    // The fill covers -5 to 14 in x, so this is its last pixel.
    EXPECT_EQ(row.GetPixel(14, 0), 0xFF0000FFu);
}

TEST(TileImage, ContentTests) {
    CImageTile32 img(300, 300);
    EXPECT_FALSE(img.RowHasContent(0));
    // The pixel is in tile (1, 0). RowHasContent answers for the whole tile row, so rows 0 and 127
    // say yes although only row 5 holds a pixel, and row 128 belongs to the next tile row.
    img.SetPixel(130, 5, 0xFF000000u);
    EXPECT_TRUE(img.RowHasContent(0));
    EXPECT_TRUE(img.RowHasContent(127));
    EXPECT_FALSE(img.RowHasContent(128));
    EXPECT_FALSE(img.RowHasContent(-1));
    EXPECT_EQ(img.SpanHasContent(0, 3, img.width), img.SpanHasContent(1, 3, img.width - 1));
    EXPECT_TRUE(img.SpanHasContent(0, 3, 128));  // ends on a tile edge: the next tile counts
    // One pixel shorter, the span's end is 127 and still in tile column 0, which is empty.
    EXPECT_FALSE(img.SpanHasContent(0, 3, 127));
    EXPECT_FALSE(img.SpanHasContent(260, 3, 40));
}

// --- Bounds ------------------------------------------------------------------------------------

TEST(TileImage, BoundsOfEmptyZeroAndSinglePixelImages) {
    CImageTile8 img(200, 100);
    EXPECT_TRUE(img.GetTileBounds().IsEmpty());
    EXPECT_TRUE(img.GetContentBounds().IsEmpty());
    img.GetTile(1, 0);  // allocated but zero
    // Tile bounds are cut to the image: the tile begins at 128, the image ends at 200, which
    // leaves 72 pixels, and its height is the image's 100.
    EXPECT_EQ(img.GetTileBounds(), TRect(128, 0, 72, 100));
    EXPECT_TRUE(img.GetContentBounds().IsEmpty());
    EXPECT_TRUE(img.HasAnyTile());
    img.SetPixel(150, 40, 1);
    EXPECT_EQ(img.GetContentBounds(), TRect(150, 40, 1, 1));

    CImageTile32 c(300, 300);
    c.SetPixel(10, 20, 0x00FFFFFFu);  // transparent white still counts until optimised
    EXPECT_EQ(c.GetContentBounds(), TRect(10, 20, 1, 1));
    // Optimising turns pixels with alpha 0 into plain 0. The tile is then uniform and folds away,
    // so nothing is left to count.
    c.Optimize();
    EXPECT_TRUE(c.GetContentBounds().IsEmpty());
}

// The slow reference: it reads all pixels through GetPixel and keeps inclusive corners, hence the
// + 1 in the size. A right edge still at -1 means that no pixel was found, and an empty rectangle
// is returned.
template <class Img>
TRect BruteBounds(const Img& img) {
    int x0 = INT_MAX, y0 = INT_MAX, x1 = -1, y1 = -1;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            if (img.GetPixel(x, y)) {
                x0 = std::min(x0, x), x1 = std::max(x1, x);
                y0 = std::min(y0, y), y1 = std::max(y1, y);
            }
    return x1 < 0 ? TRect() : TRect(x0, y0, x1 - x0 + 1, y1 - y0 + 1);
}

TEST(TileImage, ContentBoundsMatchAFullScan) {
    std::mt19937 rng(11);
    for (int round = 0; round < 40; ++round) {
        // 333 x 290 gives 3 x 3 tiles, the last column 77 pixels wide and the last row 34 high, so
        // bounds that took whole tiles would reach past the image.
        CImageTile1 bits(333, 290);
        CImageTile16 img(333, 290);
        // Between 0 and 4 pixels, so some rounds compare images in which no pixel was written.
        const int n = rng() % 5;
        for (int k = 0; k < n; ++k) {
            const int x = rng() % 333, y = rng() % 290;
            img.SetPixel(x, y, uint16_t(1 + rng() % 100));
            bits.SetPixel(x, y, 1);
        }
        if (rng() % 3 == 0) img.SetTileValue(rng() % 3, rng() % 3, 9);
        // An allocated tile may hold only zeros and must then not widen the content bounds.
        if (rng() % 3 == 0) img.GetTile(rng() % 3, rng() % 3);
        ASSERT_EQ(img.GetContentBounds(), BruteBounds(img)) << round;
        ASSERT_EQ(bits.GetContentBounds(), BruteBounds(bits)) << round;
    }
}

// --- Copies, pastes and fills compared with plain images ---------------------------------------

template <class Tiled, class Plain>
void ExpectSame(const Tiled& t, const Plain& p, const char* what) {
    // An ASSERT in a helper leaves only the helper, so the calling test goes on to its next
    // comparison after a mismatch.
    ASSERT_EQ(t.width, p.width);
    for (int y = 0; y < t.height; ++y)
        for (int x = 0; x < t.width; ++x)
            ASSERT_EQ(t.GetPixel(x, y), GetPixel(p, x, y)) << what << " at " << x << "," << y;
}

// Writes the same pixels into both images. The plain one must be zeroed beforehand, because the
// tiled one reads 0 wherever nothing was written.
template <class Tiled, class Plain, class Gen>
void FillRandom(Tiled& t, Plain& p, std::mt19937& rng, Gen gen) {
    for (int k = 0; k < 400; ++k) {
        const int x = rng() % t.width, y = rng() % t.height;
        const auto v = gen();
        t.SetPixel(x, y, v);
        SetPixel(p, x, y, v);
    }
}

TEST(TileImage, RectangleWorkAcrossTileBordersEqualsPlainImages) {
    std::mt19937 rng(5);
    // The size gives 3 x 3 tiles with a last column of 44 pixels and a last row of 14, so both
    // inner tile borders and partly used tiles are met.
    const int W = 300, H = 270;
    auto rnd32 = [&] { return uint32_t(rng()); };
    auto rnd8 = [&] { return uint8_t(rng()); };
    auto rnd1 = [&] { return uint8_t(rng() & 1); };
    for (int round = 0; round < 12; ++round) {
        // The corner runs from -50 to 349, so rectangles can hang over the edges or miss the
        // image, and width and height can be 0. The return values are compared as well, which
        // covers these cases.
        const int x = int(rng() % 400) - 50, y = int(rng() % 400) - 50;
        const int w = int(rng() % 300), h = int(rng() % 300);

        CImageTile32 t32(W, H), s32(W, H);
        CImage32 p32(W, H), q32(W, H);
        Fill(p32, 0u);
        Fill(q32, 0u);
        FillRandom(t32, p32, rng, rnd32);
        FillRandom(s32, q32, rng, rnd32);
        CImageTile32 f32(W, H);
        // The copies are taken before FillRect changes the originals, so the blend starts from the
        // random pixels and not from a freshly filled rectangle.
        f32.CopyFrom(t32);
        CImage32 g32(W, H);
        CopyFrom(g32, p32);

        const uint32_t colour = rnd32();
        EXPECT_EQ(t32.FillRect(x, y, w, h, colour), FillRect(p32, x, y, w, h, colour));
        ExpectSame(t32, p32, "FillRect 32");

        // BlendRect takes no context. The plain side builds the one it must agree with:
        // kOpNormalKeepAlpha, the same opacity and the same colour.
        EXPECT_EQ(f32.BlendRect(x, y, w, h, colour | 0x80000000u, 200), [&] {
            TPaintContext32 c;
            InitPaintContext32(c, kOpNormalKeepAlpha);
            c.opacity = 200;
            c.colour = TPixel32::FromWord(colour | 0x80000000u);
            return FillRectWith(g32, c, x, y, w, h);
        }());
        ExpectSame(f32, g32, "BlendRect 32");

        // Paste and a blending blit of one tiled image into another.
        const int dx = int(rng() % 200) - 100, dy = int(rng() % 200) - 100;
        EXPECT_EQ(t32.Paste(dx, dy, s32), Paste(p32, dx, dy, q32));
        ExpectSame(t32, p32, "Paste 32");
        TPaintContext32 blend;
        InitPaintContext32(blend, kOpNormal);
        blend.opacity = 150;
        // Here dx and dy are the corner in the source, while in Paste they were the place in the
        // destination. Negative ones make the source side clip too.
        EXPECT_EQ(f32.Blt(blend, x, y, s32, dx, dy, w, h),
                  Blt(g32, blend, x, y, q32, dx, dy, w, h));
        ExpectSame(f32, g32, "Blt 32 normal");

        CImageTile8 t8(W, H);
        CImage8 p8(W, H);
        Fill(p8, uint8_t(0));
        FillRandom(t8, p8, rng, rnd8);
        const uint8_t v8 = rnd8();
        EXPECT_EQ(FillRect8(t8, x, y, w, h, v8), FillRect(p8, x, y, w, h, v8));
        ExpectSame(t8, p8, "FillRect8");

        CImageTile16 t16(W, H);
        CImage16 p16(W, H);
        Fill(p16, uint16_t(0));
        const uint16_t v16 = uint16_t(rng());
        EXPECT_EQ(FillRect16(t16, x, y, w, h, v16), FillRect(p16, x, y, w, h, v16));
        ExpectSame(t16, p16, "FillRect16");

        CImageTile64 t64(W, H);
        CImage64 p64(W, H);
        Fill(p64, uint64_t(0));
        // The generator gives 32 bits at a time, so a 64-bit pixel takes two draws.
        const uint64_t v64 = (uint64_t(rng()) << 32) | rng();
        EXPECT_EQ(t64.FillRect(x, y, w, h, v64), FillRect(p64, x, y, w, h, v64));
        ExpectSame(t64, p64, "FillRect 64");

        CImageTile1 t1(W, H), s1(W, H);
        CImage1 p1(W, H), q1(W, H);
        Fill(p1, 0);
        Fill(q1, 0);
        FillRandom(t1, p1, rng, rnd1);
        FillRandom(s1, q1, rng, rnd1);
        EXPECT_EQ(t1.FillRect(x, y, w, h, 1), FillRect(p1, x, y, w, h, 1));
        ExpectSame(t1, p1, "FillRect 1");
        EXPECT_EQ(t1.Paste(dx, dy, s1), Paste(p1, dx, dy, q1));
        ExpectSame(t1, p1, "Paste 1");
    }
}

TEST(TileImage, ReplacingWholeTileRowsEqualsPlainImages) {
    std::mt19937 rng(9);
    auto rnd32 = [&] { return uint32_t(rng()); };
    // 384 x 256 is exactly 3 x 2 tiles, so the rectangles below cover complete tiles with no
    // partial ones at the edges.
    CImageTile32 t(384, 256), s(384, 256);
    CImage32 p(384, 256), q(384, 256);
    Fill(p, 0u);
    Fill(q, 0u);
    FillRandom(t, p, rng, rnd32);
    FillRandom(s, q, rng, rnd32);
    EXPECT_TRUE(t.FillRect(128, 0, 128, 256, 0xFF445566u));
    EXPECT_TRUE(FillRect(p, 128, 0, 128, 256, 0xFF445566u));
    ExpectSame(t, p, "aligned fill");
    EXPECT_TRUE(t.BltCopy(256, 0, s, 0, 0, 128, 256));
    EXPECT_TRUE(PasteRectAt(p, 256, 0, q, 0, 0, 128, 256));
    ExpectSame(t, p, "aligned copy");
    TPaintContext32 half;
    InitPaintContext32(half, kOpReplace);
    // At less than full strength a replace mixes with what is there, so the old pixels have to be
    // read even though whole tiles are covered.
    half.opacity = 100;
    half.colour = TPixel32::FromWord(0xFF00FF00u);
    EXPECT_TRUE(t.FillRectOp(half, 0, 0, 128, 128));
    EXPECT_TRUE(FillRectWith(p, half, 0, 0, 128, 128));
    ExpectSame(t, p, "aligned replace at part strength");
}

TEST(TileImage, CopyRectCopiesWholeTilesAndFills) {
    CImageTile16 src(400, 300), dst(400, 300);
    src.SetPixel(5, 5, 100);
    src.SetPixel(260, 140, 7);
    src.SetTileValue(1, 1, 33);
    dst.SetPixel(131, 131, 9);
    dst.SetPixel(390, 290, 9);
    // Pixels 100 to 139 lie on both sides of 128 in each direction, so four whole tiles are
    // copied. That is why the loop below compares 256 x 256 pixels and not 40 x 40.
    const TRect r(100, 100, 40, 40);  // meets tiles (0..1, 0..1)
    dst.CopyRect(src, &r);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) ASSERT_EQ(dst.GetPixel(x, y), src.GetPixel(x, y));
    EXPECT_EQ(dst.GetPixel(390, 290), 9);  // outside the cells
    // The destination had a tile here, from its pixel at (131, 131). The source has only a fill,
    // so the tile is given up and the fill 33 taken over.
    EXPECT_FALSE(dst.IsTileAllocated(1, 1));
    EXPECT_EQ(dst.GetTileFill(1, 1), 33);
    CImageTile16 other(10, 10);
    dst.CopyRect(other, &r);  // another size: nothing
    EXPECT_EQ(dst.GetPixel(5, 5), 100);
    dst.CopyRect(src, nullptr);
}

TEST(TileImage, CopyBlitOfEmptySourceClearsAndBlendBlitLeavesAlone) {
    CImageTile32 src(256, 256), dst(256, 256);
    dst.FillRect(0, 0, 256, 256, 0xFF00FF00u);
    TPaintContext32 blend;
    InitPaintContext32(blend, kOpNormal);
    // Blending transparent source pixels changes nothing, but the call still reports true. The
    // copy that follows writes the same empty pixels and so clears the rectangle.
    EXPECT_TRUE(dst.Blt(blend, 10, 10, src, 10, 10, 50, 50));
    EXPECT_EQ(dst.GetPixel(20, 20), 0xFF00FF00u);
    EXPECT_TRUE(dst.BltCopy(10, 10, src, 10, 10, 50, 50));
    EXPECT_EQ(dst.GetPixel(20, 20), 0u);
    EXPECT_EQ(dst.GetPixel(60, 60), 0xFF00FF00u);
    // The destination is 256 wide, so nothing of a copy placed at 300 falls inside it.
    EXPECT_FALSE(dst.BltCopy(300, 0, src, 0, 0, 10, 10));
    EXPECT_FALSE(dst.Blt(blend, 0, 0, dst, 0, 0, 10, 10));  // source must be another image
}

TEST(TileImage, BlitsAndFillsUseRowBufferZeroWhateverTheSlot) {
    // Valid slots are 0 to 15; the others lie outside the table. For those and for 0 the marked
    // buffer is that of slot 5.
    for (const int slot : {-1, 0, 3, 15, 16, 99, -7}) {
        CImageTile32 src(300, 200), dst(300, 200);
        src.SetPixel(140, 7, 0xFF112233u);
        // A marked buffer of another slot must come through untouched.
        uint32_t* other = dst.RowBuffer(slot > 0 && slot < 16 ? slot : 5);
        uint32_t* otherSrc = src.RowBuffer(slot > 0 && slot < 16 ? slot : 5);
        ASSERT_NE(other, nullptr);
        std::fill_n(other, dst.columns * 128, 0xDEADBEEFu);
        std::fill_n(otherSrc, src.columns * 128, 0xDEADBEEFu);
        TPaintContext32 ctx;
        InitPaintContext32(ctx, kOpReplace);
        // Blt and the fills work in slot 0 whatever the context asks for, so they must not be run
        // on one image from several threads at once.
        ctx.slot = slot;
        EXPECT_TRUE(dst.Blt(ctx, 0, 0, src, 0, 0, 300, 200)) << slot;
        EXPECT_EQ(dst.GetPixel(140, 7), 0xFF112233u) << slot;
        ctx.colour = TPixel32::FromWord(0xFF445566u);
        EXPECT_TRUE(dst.FillRectOp(ctx, 10, 100, 50, 5)) << slot;
        EXPECT_EQ(dst.GetPixel(30, 102), 0xFF445566u) << slot;
        TPaintContext8 c8;
        InitPaintContext8(c8, kOpReplace);
        c8.slot = slot;
        c8.colour = 77;
        CImageTile8 m(200, 200);
        EXPECT_TRUE(FillRect8Impl(m, c8, 150, 150, 10, 10)) << slot;
        EXPECT_EQ(m.GetPixel(155, 155), 77) << slot;
        // The whole buffers are checked, not just the painted columns, since a stray row read
        // would refill complete tiles.
        for (int i = 0; i < dst.columns * 128; ++i) {
            ASSERT_EQ(other[i], 0xDEADBEEFu) << slot;
            ASSERT_EQ(otherSrc[i], 0xDEADBEEFu) << slot;
        }
    }
}

TEST(TileImage, PlainImageRoundTrips) {
    // A plain image one pixel wide makes 1 column and 3 rows. Only the tile row with pixel 200
    // differs from zero, so only that tile is allocated.
    CImage8 plain(1, 300);
    Fill(plain, uint8_t(0));
    SetPixel(plain, 0, 200, 9);
    CImageTile8 t;
    t.FromImage(plain);
    EXPECT_EQ(t.columns, 1);
    EXPECT_EQ(t.rows, 3);
    EXPECT_EQ(t.CountAllocatedTiles(), 1);
    EXPECT_TRUE(t.IsTileAllocated(0, 1));
    EXPECT_EQ(t.GetPixel(0, 200), 9);

    CImageTile8 fills(200, 150);
    fills.SetTileValue(1, 1, 44);
    CImage8 out;
    fills.ToImage(out);
    EXPECT_EQ(out.width, 200);
    // The last pixel lies in a tile that is only partly inside the image and exists as a fill
    // alone, so ToImage has to write fills out and cut them to the image.
    EXPECT_EQ(GetPixel(out, 199, 149), 44);
    EXPECT_EQ(GetPixel(out, 0, 0), 0);

    CImage32 img(300, 140);
    Fill(img, 0u);
    SetPixel(img, 299, 139, 0x80FF0000u);
    const CImageTile32 wrapped(img);
    // Of the 3 x 2 = 6 cells, only the one with the last pixel is not all zero.
    EXPECT_EQ(wrapped.CountAllocatedTiles(), 1);
    EXPECT_EQ(wrapped.GetPixel(299, 139), 0x80FF0000u);
}

// --- Pixel writers -----------------------------------------------------------------------------

TEST(TileImage, PixelWritersSkipOrAllocateByTheFill) {
    CImageTile32 c(256, 256);
    c.PaintPixel(1, 1, 0, 128);
    EXPECT_EQ(c.CountAllocatedTiles(), 0);
    c.PaintPixel(1, 1, 0xFFFF0000u, 128);  // transparent pixel takes the colour, alpha scaled
    EXPECT_EQ(c.GetPixel(1, 1), 0x80FF0000u);
    c.MaxPixel(200, 200, 0xFF0000FFu, 255);
    EXPECT_EQ(c.GetPixel(200, 200), 0xFF0000FFu);
    c.BlendPixel(130, 5, 0xFF00FF00u, 255);
    EXPECT_EQ(c.GetPixel(130, 5), 0xFF00FF00u);

    CImageTile64 d(128, 128);
    d.CoverPixel(3, 3, 0xFFFF000000000000ull, 65535);
    EXPECT_EQ(d.GetPixel(3, 3), 0xFFFF000000000000ull);
    // A 64-bit pixel has 16 bits per channel with alpha on top, and opacity runs to 65535. Full
    // alpha at opacity 32768 gives 65535 * 32768 / 65535 = 32768.
    d.MaxPixel(4, 4, 0xFFFF00000000FFFFull, 32768);
    EXPECT_EQ(d.GetPixel(4, 4) >> 48, 32768u);

    CImageTile16 m(128, 128);
    m.BlendPixel(1, 1, 65535, 65535);
    EXPECT_EQ(m.GetPixel(1, 1), 65535);
    m.MaxPixel(1, 1, 5);
    EXPECT_EQ(m.GetPixel(1, 1), 65535);

    CImageTile1 b(128, 128);
    // A one-bit pixel cannot be mixed, so the mask acts as a threshold: 127 leaves the pixel alone
    // and 128 writes it.
    b.SetPixelMasked(2, 2, 1, 127);
    EXPECT_EQ(b.GetPixel(2, 2), 0);
    b.SetPixelMasked(2, 2, 1, 128);
    EXPECT_EQ(b.GetPixel(2, 2), 1);
    b.SetPixel(-1, 0, 1);
    b.SetPixel(128, 0, 1);
    EXPECT_EQ(b.GetCounter(0, 0), 3u);
}

// Blending a colour onto a tile whose fill is that colour can still change it (translucent
// source-over does): the result must not depend on whether the tile is allocated.
TEST(TileImage, PixelBlendsDoNotDependOnTileAllocation) {
    const struct {
        uint32_t fill, colour;
        int opacity;
    } cases32[] = {
        {0x80FF0000u, 0x80FF0000u, 255},  // the fault: stayed 0x80FF0000 only when unallocated
        {0x80FF0000u, 0x80FF0000u, 100},
        {0xFF00FF00u, 0xFF00FF00u, 255},  // opaque onto itself: unchanged either way
        {0x80FF0000u, 0x40FF0000u, 0},    // opacity 0: nothing to paint
        {0x00000000u, 0x00000000u, 255},
        {0x01FFFFFFu, 0x01FFFFFFu, 1},
    };
    for (const auto& c : cases32) {
        for (int paint = 0; paint < 2; ++paint) {
            CImageTile32 img(256, 2);
            img.Clear(c.fill);
            img.GetTile(1, 0);  // tile 0 stays a fill, tile 1 is allocated with the same pixels
            const uint64_t before = img.GetCounter(0, 0);
            if (paint) {
                // Pixels 127 and 128 are neighbours on either side of the tile border. They start
                // out equal and get the same paint, so any difference comes from one tile being a
                // fill and the other allocated.
                img.PaintPixel(127, 0, c.colour, c.opacity);
                img.PaintPixel(128, 0, c.colour, c.opacity);
            } else {
                img.BlendPixel(127, 0, c.colour, c.opacity);
                img.BlendPixel(128, 0, c.colour, c.opacity);
            }
            EXPECT_EQ(img.GetPixel(127, 0), img.GetPixel(128, 0))
                << std::hex << c.fill << " " << c.colour << " " << std::dec << c.opacity
                << (paint ? " paint" : " blend");
            // A write that leaves the fill as it was allocates nothing and counts nothing.
            if (img.GetPixel(128, 0) == c.fill) {
                EXPECT_FALSE(img.IsTileAllocated(0, 0));
                // Compared with the value taken after Clear, because Clear itself may have moved
                // the counter.
                EXPECT_EQ(img.GetCounter(0, 0), before);
            }
        }
    }
    // The other depths keep the same rule.
    CImageTile64 wide(256, 2);
    wide.Clear(0x8000FFFF00000000ull);
    wide.GetTile(1, 0);
    wide.BlendPixel(127, 0, 0x8000FFFF00000000ull, 65535);
    wide.BlendPixel(128, 0, 0x8000FFFF00000000ull, 65535);
    EXPECT_EQ(wide.GetPixel(127, 0), wide.GetPixel(128, 0));
    for (int paint = 0; paint < 2; ++paint) {
        CImageTile8 m(256, 2);
        m.Clear(100);
        m.GetTile(1, 0);
        for (int x : {127, 128}) paint ? m.PaintPixel(x, 0, 100, 77) : m.BlendPixel(x, 0, 100, 77);
        EXPECT_EQ(m.GetPixel(127, 0), m.GetPixel(128, 0)) << paint;
    }
    CImageTile16 s(256, 2);
    s.Clear(30000);
    s.GetTile(1, 0);
    for (int x : {127, 128}) s.BlendPixel(x, 0, 30000, 40000);
    EXPECT_EQ(s.GetPixel(127, 0), s.GetPixel(128, 0));
}

// The case as fuzzing found it: an anti-aliased polygon across a tile border.
TEST(TileImage, AntiAliasedPolygonOverATranslucentFillIsSeamless) {
    CImageTile32 img(256, 64);
    img.Clear(0x80FF0000u);
    img.GetTile(1, 0);
    CPolygonFiller filler(true);
    const std::vector<TPoint2> square = {{100, 10}, {160, 10}, {160, 50}, {100, 50}};
    ASSERT_TRUE(filler.FillTile(&img, square, 0x80FF0000u, 255));
    // Translucent colour over the same colour gives a higher alpha, so the pixel must differ from
    // the fill. Without this check, skipping the paint in both tiles would pass unnoticed.
    EXPECT_NE(img.GetPixel(140, 30), 0x80FF0000u);  // painting onto itself does show
    EXPECT_EQ(img.GetPixel(120, 30), img.GetPixel(140, 30));
    // Rows 12 to 47 stay clear of the square's top and bottom edges at 10 and 50. The columns 127
    // and 128 on the tile border must match in each of them.
    for (int y = 12; y < 48; ++y) ASSERT_EQ(img.GetPixel(127, y), img.GetPixel(128, y)) << y;
}

TEST(TileImage, SpanPainters) {
    CImageTile32 img(256, 4);
    // The ends may come in either order and lie outside: 300 down to -5 is turned round and cut to
    // 0 to 255.
    EXPECT_TRUE(img.PaintHSpan(300, -5, 1, 0xFF102030u, 255));
    for (int x = 0; x < 256; ++x) ASSERT_EQ(img.GetPixel(x, 1), 0xFF102030u);
    EXPECT_EQ(img.GetPixel(0, 0), 0u);
    EXPECT_FALSE(img.PaintHSpan(0, 10, 4, 0xFF102030u, 255));
    EXPECT_FALSE(img.PaintHSpan(-10, -1, 0, 0xFF102030u, 255));

    CImageTile8 a(300, 2);
    EXPECT_TRUE(a.PaintHSpanAA(10.0, 200.5, 0, 255, 255));
    EXPECT_EQ(a.GetPixel(100, 0), 255);
    EXPECT_EQ(a.GetPixel(5, 0), 0);
    EXPECT_EQ(a.GetPixel(250, 0), 0);

    CImageTile1 bits(300, 2);
    // Both ends belong to the span: 5 and 140 are set, 4 and 141 are not. It also crosses the tile
    // border at 128.
    EXPECT_TRUE(bits.PaintHSpan(5, 140, 1, 1, 255));
    EXPECT_EQ(bits.GetPixel(4, 1), 0);
    EXPECT_EQ(bits.GetPixel(5, 1), 1);
    EXPECT_EQ(bits.GetPixel(140, 1), 1);
    EXPECT_EQ(bits.GetPixel(141, 1), 0);
}

TEST(TileImage, AntiAliasedSpanReachesIntoTheNextTile) {
    CImageTile8 img(300, 1);
    // The fractional ends put the last pixel, 128, into tile column 1.
    EXPECT_TRUE(img.PaintHSpanAA(126.9, 128.5, 0, 255, 255));
    EXPECT_GT(img.GetPixel(127, 0), 0);
    EXPECT_GT(img.GetPixel(128, 0), 0);
    EXPECT_EQ(img.GetPixel(129, 0), 0);
}

TEST(TileImage, TileListsAndFullAllocation) {
    CImageTile16 img(300, 200);
    img.SetPixel(140, 10, 1);
    img.SetTileValue(0, 1, 5);
    std::vector<TRect> rects;
    img.GetTileRects(rects);
    // GetTileRects lists allocated tiles only. The cell that is just a non-zero fill is missing
    // here but appears in GetNonEmptyTiles below.
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0], TRect(128, 0, 128, 128));
    std::vector<TTileCell> cells;
    img.GetNonEmptyTiles(cells);
    ASSERT_EQ(cells.size(), 2u);
    // Cells come row by row, so the allocated tile (1, 0) is first and the fill at (0, 1) second.
    // Positions are in tiles, not pixels.
    EXPECT_EQ(cells[1].x, 0);
    EXPECT_EQ(cells[1].y, 1);
    img.AllocateAllTiles();
    EXPECT_EQ(img.CountAllocatedTiles(), 6);
    // A tile made by AllocateAllTiles starts with its fill, here 5, and the one already there
    // keeps its pixel.
    EXPECT_EQ(img.GetPixel(3, 150), 5);
    EXPECT_EQ(img.GetPixel(140, 10), 1);
}

// --- Optimisation ------------------------------------------------------------------------------

TEST(TileImage, OptimizeFoldsUniformTiles) {
    CImageTile32 img(300, 300);
    img.FillRect(0, 0, 128, 128, 0x00FFFFFFu);    // transparent white
    img.FillRect(128, 0, 128, 128, 0x80FF0000u);  // half-transparent red
    img.FillRect(0, 128, 128, 128, 0x00123456u);  // transparent, one opaque pixel
    img.SetPixel(5, 130, 0xFF000000u);
    const uint64_t before = img.MaxCounter();
    CImageTile32 noClean(300, 300);
    noClean.FillRect(0, 0, 128, 128, 0x00123456u);
    noClean.SetPixel(5, 5, 0xFF000000u);
    // With false, transparent pixels keep their colour bits. The tile is not uniform because of
    // the opaque pixel, so it stays allocated either way.
    noClean.OptimizeTile(0, 0, false);
    EXPECT_EQ(noClean.GetPixel(6, 6), 0x00123456u);

    img.Optimize();
    EXPECT_FALSE(img.IsTileAllocated(0, 0));
    EXPECT_EQ(img.GetTileFill(0, 0), 0u);
    EXPECT_FALSE(img.IsTileAllocated(1, 0));
    EXPECT_EQ(img.GetTileFill(1, 0), 0x80FF0000u);
    EXPECT_TRUE(img.IsTileAllocated(0, 1));
    // This tile cannot fold because of its one opaque pixel, but its transparent pixels are still
    // turned into plain 0 in place.
    EXPECT_EQ(img.GetPixel(6, 130), 0u);
    EXPECT_EQ(img.GetPixel(5, 130), 0xFF000000u);
    // Optimising counts nothing even where it cleaned stored colours, and it must leave counting
    // switched on for later writes.
    EXPECT_EQ(img.MaxCounter(), before);
    EXPECT_FALSE(img.noCount);

    CImageTile8 m(256, 256);
    FillRect8(m, 0, 0, 128, 128, 255);
    // A rectangle of one pixel is enough to have the whole tile looked at and folded.
    m.OptimizeRect(TRect(0, 0, 1, 1));
    EXPECT_FALSE(m.IsTileAllocated(0, 0));
    EXPECT_EQ(m.GetTileFill(0, 0), 255);
    EXPECT_EQ(m.GetPixel(3, 3), 255);

    // OptimizeRect visits one more column and row than the cells of the rectangle.
    CImageTile8 r(512, 512);
    for (int c = 0; c < 3; ++c)
        for (int w = 0; w < 3; ++w) r.GetTile(c, w);
    r.OptimizeRect(TRect(0, 0, 128, 128));
    // 9 zero tiles were made. The rectangle covers cell (0, 0), and with one more column and row 2
    // * 2 = 4 are visited and folded, which leaves 5.
    EXPECT_EQ(r.CountAllocatedTiles(), 5);
    EXPECT_TRUE(r.IsTileAllocated(2, 0));
    EXPECT_FALSE(r.IsTileAllocated(1, 1));

    CImageTile1 b(256, 256);
    b.FillRect(0, 0, 128, 128, 1);
    b.Optimize();
    EXPECT_FALSE(b.IsTileAllocated(0, 0));
    EXPECT_EQ(b.GetTileFill(0, 0), 1);
}

// --- Parallel writers --------------------------------------------------------------------------

struct TBandJob {
    CImageTile32* image;
    int band;  // tile row
};

// Paints one tile row in two passes. Jobs can run at once because no two share a tile row and each
// works in the row buffer of its own thread's slot.
void PaintBand(TParallelFuncParam* param) {
    auto* job = static_cast<TBandJob*>(param->item);
    CImageTile32& img = *job->image;
    uint32_t* buf = img.RowBuffer(param->threadIndex);
    if (!buf) return;
    // The last band is shorter: the image is 16 * 128 - 30 = 2018 rows high, so band 15 runs from
    // 1920 to 2017.
    for (int y = job->band * 128; y < std::min(img.height, job->band * 128 + 128); ++y) {
        // PutSpan stores the buffer for whole tiles, so the row has to be read first or the pixels
        // the pattern skips would get leftovers of another row.
        if (!img.GetSpan(buf, 0, y, img.width)) continue;
        // The pattern depends on x and y alone, so the result is the same whichever thread paints
        // the band and in whatever order.
        for (int x = 0; x < img.width; ++x)
            if ((x * 7 + y * 3) % 11 < 5) buf[x] = 0xFF000000u | uint32_t(x * 131 + y * 17);
        img.PutSpan(buf, 0, y, img.width);
    }
    // A context's solid run over the same slot's buffer (FillRectOp itself is for one thread).
    TPaintContext32 ctx;
    InitPaintContext32(ctx, kOpNormal);
    ctx.slot = param->threadIndex;
    ctx.opacity = 100;
    ctx.colour = TPixel32::FromWord(0xFF0000FFu);
    const int top = job->band * 128 + 10;
    for (int y = top; y < std::min(img.height, top + 50); ++y) {
        if (!img.GetSpan(buf, 20, y, img.width - 40)) continue;
        // The buffer is indexed by the image's x and not by the start of the span, so the run
        // begins at 20 here as well.
        ctx.PaintRun(reinterpret_cast<TPixel32*>(buf), 20, img.width - 40);
        img.PutSpan(buf, 20, y, img.width - 40);
    }
}

void RunBands(CImageTile32& img, bool threaded) {
    // Sized once before any address is taken: growing the vector later would move the jobs and
    // leave the pointers in items dangling.
    std::vector<TBandJob> jobs(img.rows);
    std::vector<void*> items;
    for (int i = 0; i < img.rows; ++i) {
        jobs[i] = {&img, i};
        items.push_back(&jobs[i]);
    }
    // All tiles are made here, before any worker starts, so the workers find them present and have
    // none to allocate.
    img.EnsureTilesInRect(0, 0, img.width, img.height);
    const bool was = IsMultiThreaded();
    SetMultiThreaded(threaded);
    TParallelFunc run(PaintBand);
    run.threads = 16;
    run.Run(items);
    SetMultiThreaded(was);
    EXPECT_EQ(run.state, kParallelFinished);
}

TEST(TileImage, ParallelJobsOnOwnSlotsMatchTheSerialRun) {
    // 2018 rows give 16 bands, as many as there are slots. The serial run uses the same job and so
    // serves as the reference.
    CImageTile32 serial(1000, 16 * 128 - 30), threaded(1000, 16 * 128 - 30);
    RunBands(serial, false);
    RunBands(threaded, true);
    ASSERT_EQ(threaded.CountAllocatedTiles(), serial.CountAllocatedTiles());
    for (int y = 0; y < serial.height; ++y)
        for (int x = 0; x < serial.width; ++x)
            ASSERT_EQ(threaded.GetPixel(x, y), serial.GetPixel(x, y)) << x << "," << y;
    // A slot past the end has no buffer, while -1 gives that of slot 0.
    EXPECT_EQ(threaded.RowBuffer(16), nullptr);
    EXPECT_EQ(threaded.RowBuffer(-1), threaded.FirstRowBuffer());
}

}  // namespace tile_image_test
}  // namespace neet
