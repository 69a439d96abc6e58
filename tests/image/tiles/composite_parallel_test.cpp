/*
 * Holds three ways of compositing an 8-bit stroke image onto a tiled layer to the same pixels: the
 * row walk, the serial tile walk and the parallel tile walk, the last with threads on and off.
 * CheckAllForms drives the comparison: it builds one stroke and four equal layers, sets up a fresh
 * context before each run, and reaches each form through the overloads of Rows, Serial and
 * Parallel, which the context type selects. The remaining tests pin down the bookkeeping: which
 * tiles get allocated, which change counters move and when a call returns false. Tests that set
 * the global thread switch hold a MultiThreadGuard, so later tests see the old setting.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "base/system/parallel.h"
#include "image/plain/image.h"
#include "image/raster/falloff_table.h"
#include "image/spans/paint.h"
#include "image/spans/paint_init.h"
#include "image/tiles/composite.h"
#include "image/tiles/tile_image.h"

namespace composite_parallel_test {

using neet::CImage32;
using neet::CImage64;
using neet::CImage8;
using neet::TRect;
using Tile8 = neet::CImageTile<CImage8, 128>;
using Tile32 = neet::CImageTile<CImage32, 128>;
using Tile64 = neet::CImageTile<CImage64, 128>;

// Restores the global switch whatever a test does with it.
class MultiThreadGuard {
public:
    // Reads the setting in force at construction, so the guard has to exist before the first
    // SetMultiThreaded call of a test.
    MultiThreadGuard() : was_(neet::IsMultiThreaded()) {}
    // Runs on an early return as well, which matters because a failed ASSERT leaves the function
    // at once.
    ~MultiThreadGuard() { neet::SetMultiThreaded(was_); }

private:
    bool was_;
};

// Snapshot of the change counters in tile index order. Comparing two snapshots shows whether a
// call touched a tile even where the pixels came out equal.
template <class Tile>
std::vector<uint64_t> Counters(const Tile& t) {
    std::vector<uint64_t> out;
    for (int i = 0; i < t.tileCount; ++i) out.push_back(t.records[i].changeCounter);
    return out;
}

// Records which tiles have pixel storage of their own. A tile without storage reads as its fill
// value, so two images can agree in every pixel and still differ here.
template <class Tile>
std::vector<bool> Allocation(const Tile& t) {
    std::vector<bool> out;
    for (int i = 0; i < t.tileCount; ++i) out.push_back(t.tiles[i] != nullptr);
    return out;
}

// Sizes are compared first, because the loop runs over the size of a and reads b at the same
// positions. A failed ASSERT leaves only this helper, so the caller still goes on to its other
// comparisons; the text in what tells them apart.
template <class Tile>
void ExpectSamePixels(const Tile& a, const Tile& b, const char* what) {
    ASSERT_EQ(a.width, b.width);
    ASSERT_EQ(a.height, b.height);
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            ASSERT_EQ(a.GetPixel(x, y), b.GetPixel(x, y)) << what << " at " << x << "," << y;
}

// A stroke image of 12 x 10 tiles: painted tiles, uniform tiles at several fills and empty ones.
void MakeStroke(Tile8& src) {
    // 1536 x 1280 pixels, 120 tiles in all.
    src.Resize(12 * 128, 10 * 128);
    for (int r = 0; r < src.rows; ++r) {
        for (int c = 0; c < src.columns; ++c) {
            // The row term is a multiple of 5, so the column alone picks the case: columns 0, 5
            // and 10 stay empty, 2 and 7 are filled with 255, 4 and 9 with 90, and 1, 3, 6, 8 and
            // 11 are painted. Column 4, for example, gives 12 % 5 = 2.
            switch ((c * 3 + r * 5) % 5) {
                case 0:
                    break;  // empty
                case 1:
                    src.SetTileValue(c, r, 255);
                    break;
                case 2:
                    src.SetTileValue(c, r, 90);
                    break;
                default:
                    // Each row sets every third pixel, starting at y % 3, so painted tiles hold
                    // diagonal gaps of zero coverage between varying values.
                    for (int y = 0; y < 128; y += 1)
                        for (int x = (y * 7) % 3; x < 128; x += 3)
                            src.SetPixel(c * 128 + x, r * 128 + y,
                                         uint8_t((x * 13 + y * 5 + c) & 255));
            }
        }
    }
}

// A layer with a few painted tiles and a uniform one, the rest empty.
template <class Tile, class Pixel>
void MakeLayer(Tile& dst, int w, int h, Pixel painted, Pixel uniform) {
    dst.Resize(w, h);
    // Covers x 100 to 499 and y 100 to 399, which reaches tile columns and rows 0 to 3 and leaves
    // the outer ones partly painted.
    dst.FillRect(100, 100, 400, 300, painted);
    // The layer must be at least 7 tiles wide and high for this tile to exist.
    dst.SetTileValue(6, 6, uniform);
}

// Declared without a body: only the three context types specialised below can be used, and a
// fourth would fail to link.
template <class Ctx>
void SetupContext(Ctx& ctx, neet::PaintOp op);
template <>
void SetupContext(neet::TPaintContext8& ctx, neet::PaintOp op) {
    // Assigning a new context first drops what an earlier run left behind, such as the dirty
    // rectangle and the position.
    ctx = neet::TPaintContext8();
    neet::InitPaintContext8(ctx, op);
    ctx.colour = 200;
    // Below full strength, so that the old layer pixel can show through and a wrong blend becomes
    // visible.
    ctx.opacity = 170;
}
template <>
void SetupContext(neet::TPaintContext32& ctx, neet::PaintOp op) {
    ctx = neet::TPaintContext32();
    neet::InitPaintContext32(ctx, op);
    ctx.colour = neet::TPixel32::FromWord(0xFF2050A0u);
    ctx.opacity = 210;
}
template <>
void SetupContext(neet::TPaintContext64& ctx, neet::PaintOp op) {
    ctx = neet::TPaintContext64();
    // The 64-bit initialiser takes no operation, so op is set by hand, and only after the call.
    neet::InitPaintContext64(ctx);
    ctx.op = op;
    ctx.colour = neet::TPixel64::FromWord(0xFFFF20005000A000ull);
    ctx.opacity = 50000;
}

// Serial, Parallel and Rows are overloaded on the context type so that CheckAllForms can be one
// template. An 8-bit layer goes to CompositeTiles, the deeper ones to CompositeTilesFrom8.
bool Serial(neet::TPaintContext8& c, Tile8& d, int dx, int dy, const Tile8& s, const TRect& r) {
    return neet::CompositeTiles(c, d, dx, dy, s, r);
}
bool Serial(neet::TPaintContext32& c, Tile32& d, int dx, int dy, const Tile8& s, const TRect& r) {
    return neet::CompositeTilesFrom8(c, d, dx, dy, s, r);
}
bool Serial(neet::TPaintContext64& c, Tile64& d, int dx, int dy, const Tile8& s, const TRect& r) {
    return neet::CompositeTilesFrom8(c, d, dx, dy, s, r);
}
// Takes the same arguments as Serial; whether threads are used depends on the global switch, not
// on the call.
bool Parallel(neet::TPaintContext8& c, Tile8& d, int dx, int dy, const Tile8& s, const TRect& r) {
    return neet::CompositeTilesParallel(c, d, dx, dy, s, r);
}
bool Parallel(neet::TPaintContext32& c, Tile32& d, int dx, int dy, const Tile8& s, const TRect& r) {
    return neet::CompositeTilesFrom8Parallel(c, d, dx, dy, s, r);
}
bool Parallel(neet::TPaintContext64& c, Tile64& d, int dx, int dy, const Tile8& s, const TRect& r) {
    return neet::CompositeTilesFrom8Parallel(c, d, dx, dy, s, r);
}

// The tile path must give what the row compositor gives for the same pixels.
bool Rows(neet::TPaintContext8& c, Tile8& d, int dx, int dy, const Tile8& s, const TRect& r) {
    // The tile forms take a source rectangle and an offset, while Composite wants both corners.
    // The destination corner is therefore the source corner plus the offset: (70, 300) with (128,
    // -256) becomes (198, 44).
    return neet::Composite(c, d, r.x + dx, r.y + dy, s, r.x, r.y, r.w, r.h);
}
bool Rows(neet::TPaintContext32& c, Tile32& d, int dx, int dy, const Tile8& s, const TRect& r) {
    return neet::Composite(c, d, r.x + dx, r.y + dy, s, r.x, r.y, r.w, r.h);
}
bool Rows(neet::TPaintContext64& c, Tile64& d, int dx, int dy, const Tile8& s, const TRect& r) {
    return neet::Composite(c, d, r.x + dx, r.y + dy, s, r.x, r.y, r.w, r.h);
}

// Runs one operation through all forms on equal layers. The serial result is checked against the
// row walk and the parallel one against the serial, so a failure message names the step at which
// the forms part.
template <class Tile, class Ctx, class Pixel>
void CheckAllForms(neet::PaintOp op, Pixel painted, Pixel uniform) {
    MultiThreadGuard guard;
    Tile8 src;
    MakeStroke(src);
    // Partial tiles on every side, an offset of (128, -256) and part of it off the layer.
    const TRect rect(70, 300, 1300, 900);
    // Both offsets are whole multiples of 128, which the tile forms require. Source x 70 to 1369
    // and y 300 to 1199 land on layer x 198 to 1497 and y 44 to 943. That touches 11 x 8 source
    // tiles, well past the 16 cells from which the parallel form runs.
    const int dx = 128, dy = -256;
    // 1704 x 1152 pixels: the last tile column is only 40 pixels wide, the rows come out even.
    const int w = 13 * 128 + 40, h = 9 * 128;

    Tile rows, serial, parallelOn, parallelOff;
    MakeLayer(rows, w, h, painted, uniform);
    MakeLayer(serial, w, h, painted, uniform);
    MakeLayer(parallelOn, w, h, painted, uniform);
    MakeLayer(parallelOff, w, h, painted, uniform);

    Ctx c;
    // Set up again before each run, because a run can change the context: the row walk leaves its
    // position and dirty rectangle in it.
    SetupContext(c, op);
    ASSERT_TRUE(Rows(c, rows, dx, dy, src, rect));
    SetupContext(c, op);
    ASSERT_TRUE(Serial(c, serial, dx, dy, src, rect));
    // Unlike the row walk, the tile walk does not report its area through the context, so a caller
    // can't rely on dirty after it.
    EXPECT_TRUE(c.dirty.IsEmpty());
    neet::SetMultiThreaded(true);
    SetupContext(c, op);
    // Taken after the set-up and before the call, so the comparison below sees only what the call
    // itself changed.
    const Ctx before = c;
    ASSERT_TRUE(Parallel(c, parallelOn, dx, dy, src, rect));
    EXPECT_EQ(c.x, before.x);  // the jobs work on copies
    EXPECT_EQ(c.y, before.y);
    neet::SetMultiThreaded(false);
    SetupContext(c, op);
    ASSERT_TRUE(Parallel(c, parallelOff, dx, dy, src, rect));

    ExpectSamePixels(serial, rows, "serial vs rows");
    ExpectSamePixels(parallelOn, serial, "parallel vs serial");
    ExpectSamePixels(parallelOn, parallelOff, "threads on vs off");
    // Only the two parallel runs are compared by tiles and counters. The serial form may allocate
    // a tile that the parallel one settles by its fill value, so equal pixels don't imply equal
    // allocation there.
    EXPECT_EQ(Allocation(parallelOn), Allocation(parallelOff));
    EXPECT_EQ(Counters(parallelOn), Counters(parallelOff));
}

// Operations that 8-bit coverage onto an 8-bit image has a function of its own for.
class TileAlignedOp8Test : public ::testing::TestWithParam<neet::PaintOp> {};

TEST_P(TileAlignedOp8Test, EightBitLayer) {
    // The casts make Pixel a uint8_t; bare literals would deduce int for it.
    CheckAllForms<Tile8, neet::TPaintContext8>(GetParam(), uint8_t(60), uint8_t(140));
}

INSTANTIATE_TEST_SUITE_P(Ops, TileAlignedOp8Test,
                         ::testing::Values(neet::kOpReplace, neet::kOpUnion,
                                           neet::kOpNormalKeepAlpha, neet::kOpSubKeepAlpha,
                                           neet::kOpNormal, neet::kOpMax, neet::kOpCut));

class TileAlignedOpTest : public ::testing::TestWithParam<neet::PaintOp> {};

// The painted area is opaque grey and the uniform tile half transparent, so each operation meets
// destination alphas of 0xFF, 0x80 and 0.
TEST_P(TileAlignedOpTest, ThirtyTwoBitLayer) {
    CheckAllForms<Tile32, neet::TPaintContext32>(GetParam(), 0xFF808080u, 0x80A0B0C0u);
}
TEST_P(TileAlignedOpTest, SixtyFourBitLayer) {
    CheckAllForms<Tile64, neet::TPaintContext64>(GetParam(), 0xFFFF800080008000ull,
                                                 0x8000A000B000C000ull);
}

INSTANTIATE_TEST_SUITE_P(Ops, TileAlignedOpTest,
                         ::testing::Values(neet::kOpReplace, neet::kOpUnion,
                                           neet::kOpNormalKeepAlpha, neet::kOpSubKeepAlpha,
                                           neet::kOpNormal, neet::kOpErase, neet::kOpEraseOutside,
                                           neet::kOpMax, neet::kOpCut));

// A destination tile that cannot be allocated is a failure of the call, serial or parallel,
// threads on or off; tiles already there are still composited.
TEST(TileAlignedTest, ATileThatCannotBeHadIsReported) {
    MultiThreadGuard guard;
    Tile8 src;
    MakeStroke(src);
    const TRect rect(0, 0, src.width, src.height);
    // Form 0 is the serial call and form 1 the parallel one. The area has 12 x 10 = 120 cells, so
    // the parallel call doesn't fall back to the serial form.
    for (const bool threads : {false, true}) {
        neet::SetMultiThreaded(threads);
        for (int form = 0; form < 2; ++form) {
            Tile32 dst(src.width, src.height);
            // Has to come before the simulated failure, as this call is what allocates the tile.
            dst.GetTile(0, 0);  // the one tile that exists
            dst.SimulateAllocationFailure(true);
            neet::TPaintContext32 ctx;
            neet::InitPaintContext32(ctx, neet::kOpNormal);
            ctx.colour = neet::TPixel32::FromWord(0xFF2050A0u);
            const bool ok = form ? neet::CompositeTilesFrom8Parallel(ctx, dst, 0, 0, src, rect)
                                 : neet::CompositeTilesFrom8(ctx, dst, 0, 0, src, rect);
            EXPECT_FALSE(ok) << threads << form;
            // The count stays at the one tile made above, so the failed call added no storage.
            EXPECT_EQ(dst.CountAllocatedTiles(), 1) << threads << form;
            // With tiles to be had, the same call succeeds.
            dst.SimulateAllocationFailure(false);
            EXPECT_TRUE(form ? neet::CompositeTilesFrom8Parallel(ctx, dst, 0, 0, src, rect)
                             : neet::CompositeTilesFrom8(ctx, dst, 0, 0, src, rect))
                << threads << form;
        }
    }
}

// Neither 64 nor 200 is a multiple of 128. Both forms must refuse before they touch the layer,
// which the unchanged counters and the zero tile count show.
TEST(TileAlignedTest, OffsetsMustBeWholeTiles) {
    Tile8 src(512, 512);
    src.SetTileValue(0, 0, 255);
    Tile32 dst(512, 512);
    neet::TPaintContext32 ctx;
    neet::InitPaintContext32(ctx, neet::kOpNormal);
    const auto counters = Counters(dst);
    EXPECT_FALSE(neet::CompositeTilesFrom8(ctx, dst, 64, 0, src, TRect(0, 0, 512, 512)));
    EXPECT_FALSE(neet::CompositeTilesFrom8Parallel(ctx, dst, 0, 200, src, TRect(0, 0, 512, 512)));
    EXPECT_EQ(Counters(dst), counters);
    EXPECT_EQ(dst.CountAllocatedTiles(), 0);

    // A negative whole-tile offset is fine: source tile (1, 0) lands on destination tile (0, 0).
    src.SetTileValue(1, 0, 255);
    EXPECT_TRUE(neet::CompositeTilesFrom8(ctx, dst, -128, 0, src, TRect(128, 0, 128, 128)));
    // No colour was set, so full coverage paints the context's initial colour, opaque black.
    EXPECT_EQ(dst.GetPixel(5, 5), 0xFF000000u);
    // Source tile (2, 0) would land here, but the rectangle ends at source x 255.
    EXPECT_EQ(dst.GetPixel(130, 5), 0u);
}

// Full coverage with an opaque colour gives one value for a whole tile, so the result can be
// stored as a fill. Each of the 64 tiles must move its counter exactly once, whether threads are
// on or off.
TEST(TileAlignedTest, UniformTilesChangeOnlyFillValues) {
    MultiThreadGuard guard;
    for (bool threads : {true, false}) {
        neet::SetMultiThreaded(threads);
        Tile8 src(1024, 1024);
        src.Clear(255);  // fully covered, no tile allocated
        Tile32 dst(1024, 1024);
        neet::TPaintContext32 ctx;
        neet::InitPaintContext32(ctx, neet::kOpNormal);
        ctx.colour = neet::TPixel32::FromWord(0xFF336699u);
        const auto counters = Counters(dst);
        ASSERT_TRUE(
            neet::CompositeTilesFrom8Parallel(ctx, dst, 0, 0, src, TRect(0, 0, 1024, 1024)));
        EXPECT_EQ(dst.CountAllocatedTiles(), 0);
        const auto after = Counters(dst);
        for (int i = 0; i < dst.tileCount; ++i) {
            EXPECT_EQ(dst.fills[i], 0xFF336699u) << i;
            EXPECT_EQ(after[i], counters[i] + 1) << i;
        }
    }
}

// Below 16 tile cells the serial form runs, which allocates every tile it paints; from 16 on the
// parallel form settles fully covered tiles by their fill value.
TEST(TileAlignedTest, SmallAreasRunTheSerialForm) {
    struct Case {
        int columns, rows, allocated;
    };
    // The two sides of the limit: 3 x 5 = 15 cells run serially and allocate 15 tiles, 4 x 4 = 16
    // run in parallel and allocate none. The pixel checked below is the same either way.
    for (const Case& c : {Case{3, 5, 15}, Case{4, 4, 0}}) {
        Tile8 src(1024, 1024);
        src.Clear(255);
        Tile32 dst(1024, 1024);
        neet::TPaintContext32 ctx;
        neet::InitPaintContext32(ctx, neet::kOpNormal);
        ASSERT_TRUE(neet::CompositeTilesFrom8Parallel(ctx, dst, 0, 0, src,
                                                      TRect(0, 0, c.columns * 128, c.rows * 128)));
        EXPECT_EQ(dst.CountAllocatedTiles(), c.allocated) << c.columns << "x" << c.rows;
        EXPECT_EQ(dst.GetPixel(100, 100), 0xFF000000u);
    }
}

// The source is uniform as in the fill test, but the paint varies with the position inside a tile,
// so no single fill value can stand for the result and all 8 x 8 tiles need storage.
TEST(TileAlignedTest, TextureOrFalloffMakesEveryTileAJob) {
    CImage8 texture(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) *texture.PixelPtr(x, y) = uint8_t(x * 60 + y);
    Tile8 src(1024, 1024);
    src.Clear(255);
    Tile32 dst(1024, 1024);
    neet::TPaintContext32 ctx;
    neet::InitPaintContext32(ctx, neet::kOpNormal);
    // The context keeps a pointer, so the texture has to live as long as the context is used.
    ctx.texture = &texture;
    ASSERT_TRUE(neet::CompositeTilesFrom8Parallel(ctx, dst, 0, 0, src, TRect(0, 0, 1024, 1024)));
    EXPECT_EQ(dst.CountAllocatedTiles(), 64);

    // The same through the serial form gives the same pixels.
    Tile32 serial(1024, 1024);
    ASSERT_TRUE(neet::CompositeTilesFrom8(ctx, serial, 0, 0, src, TRect(0, 0, 1024, 1024)));
    ExpectSamePixels(dst, serial, "textured");

    // A radial falloff paints by position too.
    neet::CFalloffTable falloff;
    falloff.table = static_cast<uint64_t*>(std::malloc(64 * sizeof(uint64_t)));
    ASSERT_NE(falloff.table, nullptr);
    // The last entry is 255 - 63 * 4 = 3, so the subtraction never drops below zero before the
    // cast to an unsigned type.
    for (int i = 0; i < 64; ++i) falloff.table[i] = uint64_t(255 - i * 4);
    falloff.radiusInt = 10;
    // Has to be the square of radiusInt; both are set by hand here.
    falloff.radiusSq = 100;
    falloff.SetCenter(500, 500);
    neet::TPaintContext32 soft;
    neet::InitPaintContext32(soft, neet::kOpNormal);
    soft.falloff = &falloff;
    Tile32 layer(1024, 1024);
    ASSERT_TRUE(neet::CompositeTilesFrom8Parallel(soft, layer, 0, 0, src, TRect(0, 0, 1024, 1024)));
    // A radius of 10 around (500, 500) stays within tile (3, 3), yet all 64 tiles are allocated:
    // the mere presence of a falloff rules out the fill shortcut.
    EXPECT_EQ(layer.CountAllocatedTiles(), 64);
}

// The skip works on whole tiles. A tile that the rectangle covers only in part goes through the
// compositor even when empty, and so gets allocated although no pixel changes.
TEST(TileAlignedTest, EmptySourceTilesAreSkippedOnlyWhenWhollyInside) {
    Tile8 src(512, 512);  // all empty
    Tile32 dst(512, 512);
    neet::TPaintContext32 ctx;
    neet::InitPaintContext32(ctx, neet::kOpNormal);
    const auto counters = Counters(dst);
    ASSERT_TRUE(neet::CompositeTilesFrom8(ctx, dst, 0, 0, src, TRect(0, 0, 512, 512)));
    EXPECT_EQ(Counters(dst), counters);
    EXPECT_EQ(dst.CountAllocatedTiles(), 0);

    // A part only 100 pixels wide is composited (with zero coverage: nothing visible changes).
    ASSERT_TRUE(neet::CompositeTilesFrom8(ctx, dst, 0, 0, src, TRect(0, 0, 100, 128)));
    EXPECT_TRUE(dst.IsTileAllocated(0, 0));
    EXPECT_EQ(dst.GetPixel(50, 50), 0u);
    EXPECT_EQ(dst.CountAllocatedTiles(), 1);

    // An operation that changes pixels under zero coverage never skips.
    Tile32 layer(512, 512);
    // Opaque, so that erasing shows: with no coverage anywhere the whole layer has to end at 0.
    layer.Clear(0xFF00FF00u);
    neet::TPaintContext32 outside;
    neet::InitPaintContext32(outside, neet::kOpEraseOutside);
    ASSERT_TRUE(neet::CompositeTilesFrom8(outside, layer, 0, 0, src, TRect(0, 0, 512, 512)));
    EXPECT_EQ(layer.GetPixel(300, 300), 0u);
}

TEST(TileAlignedTest, CellsOffTheDestinationGridAreIgnored) {
    Tile8 src(1024, 1024);
    src.Clear(255);
    Tile8 dst(256, 256);
    neet::TPaintContext8 ctx;
    neet::InitPaintContext8(ctx, neet::kOpReplace);
    // The offset of -256 puts source tiles (2, 2) to (3, 3) on the four destination tiles. The
    // other 60 cells fall outside the grid, and the call still reports success.
    ASSERT_TRUE(neet::CompositeTilesParallel(ctx, dst, -256, -256, src, TRect(0, 0, 1024, 1024)));
    for (int r = 0; r < dst.rows; ++r)
        for (int c = 0; c < dst.columns; ++c) EXPECT_EQ(dst.GetTileFill(c, r), 255);
    // A rectangle far outside everything is refused and costs nothing.
    EXPECT_FALSE(neet::CompositeTilesParallel(ctx, dst, 0, 0, src,
                                              TRect(-2000000000, -2000000000, 2100000000, 10)));
}

}  // namespace composite_parallel_test
