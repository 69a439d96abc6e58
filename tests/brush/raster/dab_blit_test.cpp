/*
 * Checks the blits that paint a plain 32-bit or 8-bit image through a paint context onto images
 * made of 128-pixel tiles. Each pair of source kind and tile depth bundles its types and
 * functions, so one test body runs for them all. A test fills source, destination and context,
 * calls the blit, then compares pixels and tile states with a per-pixel model, with a second image
 * painted serially, or with the state before the call. The parallel forms are held to the serial
 * result under several thread settings, and the last test pins converted values as plain numbers.
 */
#include "brush/raster/dab_blit.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/system/parallel.h"
#include "brush/raster/dab_jobs.h"
#include "image/plain/image_ops.h"
#include "image/plain/pixel_access.h"
#include "image/spans/paint_init.h"
#include "image/tiles/tile_image.h"
#include "tests/brush/raster/dab_test_util.h"

namespace neet {
namespace dab_blit_test {

// --- The eight pairs of source kind and destination depth -------------------------------------

template <class Source, class Tile>
struct TPairBase {
    using Src = Source;
    using Dst = Tile;
    using Ctx = typename TTileTraits<Tile>::Context;
    using Tiled = CImageTile<Tile, 128>;
    using Fn = bool (*)(Ctx&, Tiled&, int, int, const Source&, int, int, int, int);
};

// Both functions are stored as the pair's Fn, so one whose context, tile or source type does not
// fit the pair fails to compile. Parallel is passed with its own & because it may also be nullptr.
#define BLIT_PAIR(Name, S, T, Serial, Parallel, HasParallel) \
    struct Name : TPairBase<S, T> {                          \
        static constexpr Fn kSerial = &Serial;               \
        static constexpr Fn kParallel = Parallel;            \
        static constexpr bool kHasParallel = HasParallel;    \
    }

BLIT_PAIR(P32x16, CImage32, CImage16, BltImage32ToTiles16, &BltImage32ToTiles16Parallel, true);
BLIT_PAIR(P8x16, CImage8, CImage16, BltImage8ToTiles16, &BltImage8ToTiles16Parallel, true);
BLIT_PAIR(P32x64, CImage32, CImage64, BltImage32ToTiles64, &BltImage32ToTiles64Parallel, true);
BLIT_PAIR(P8x64, CImage8, CImage64, BltImage8ToTiles64, &BltImage8ToTiles64Parallel, true);
BLIT_PAIR(P32x8, CImage32, CImage8, BltImage32ToTiles8, &BltImage32ToTiles8Parallel, true);
BLIT_PAIR(P8x8, CImage8, CImage8, BltImage8ToTiles8, &BltImage8ToTiles8Parallel, true);
// The 1-bit pairs carry nullptr for the parallel form, so a test over all pairs has to look at
// kHasParallel before it calls kParallel.
BLIT_PAIR(P32x1, CImage32, CImage1, BltImage32ToTiles1, nullptr, false);
BLIT_PAIR(P8x1, CImage8, CImage1, BltImage8ToTiles1, nullptr, false);
#undef BLIT_PAIR

// A source with every kind of value: transparent, opaque and partial pixels, 0 and 255 coverage.
void FillSource(CImage32& src) {
    for (int y = 0; y < src.height; ++y)
        for (int x = 0; x < src.width; ++x) {
            // The unsigned factors make the products wrap instead of overflowing a signed int, so
            // the pattern is the same on every run.
            const uint32_t h = uint32_t(x * 2654435761u) ^ uint32_t(y * 40503u + 977u);
            // Alpha follows the diagonals: (0, 0) gets 0, (1, 0) gets 255 and (2, 0) the top byte
            // of h. The colour bits stay set even where alpha is 0.
            const uint32_t a = (x + y) % 5 == 0 ? 0u : (x + y) % 5 == 1 ? 255u : (h >> 24);
            SetPixel(src, x, y, (a << 24) | (h & 0x00FFFFFFu));
        }
}
void FillSource(CImage8& src) {
    for (int y = 0; y < src.height; ++y)
        for (int x = 0; x < src.width; ++x) {
            // Sets the two extreme values apart from the pattern: (0, 0) gives k = 0 and coverage
            // 0, (10, 0) gives 70 % 23 = 1 and coverage 255.
            const int k = (x * 7 + y * 13) % 23;
            SetPixel(src, x, y, uint8_t(k == 0 ? 0 : k == 1 ? 255 : (x * 37 + y * 11) & 255));
        }
}

// A destination with content of its own: one tile uniform, one allocated with a pattern, the
// rest unallocated at the default fill.
template <class Tiled>
void FillDestination(Tiled& dst) {
    using Pixel = typename Tiled::Pixel;
    // The cast to Pixel keeps only the low bits, so a 16-bit tile is filled with 0xD681 and an
    // 8-bit one with 0x81. A 1-bit pixel takes a plain 1.
    const uint64_t one =
        sizeof(Pixel) == 1 && Tiled::kBitsPerPixel == 1 ? 1 : 0x9F3C5A17B2E4D681ull;
    dst.SetTileValue(1, 0, Pixel(one));
    // This is tile (0, 1). Rows are held to the image height but columns are not, so the
    // destination must be at least 128 pixels wide. In a 1-bit image the pattern is a
    // checkerboard.
    for (int y = 128; y < 256 && y < dst.height; ++y)
        for (int x = 0; x < 128; ++x)
            dst.SetPixel(x, y,
                         Pixel(Tiled::kBitsPerPixel == 1 ? (x ^ y) & 1 : (x * 977 + y) * one));
}

// Contexts that blend, with a texture so that the position each row is told shows.
template <class Ctx>
void InitContext(Ctx& ctx, const CImage8* texture) {
    if constexpr (std::is_same<Ctx, TPaintContext16>::value) {
        InitPaintContext16(ctx);
        ctx.op = kOpNormalKeepAlpha;
        ctx.colour = 50000;
        ctx.opacity = 40000;
    } else if constexpr (std::is_same<Ctx, TPaintContext64>::value) {
        InitPaintContext64(ctx);
        ctx.op = kOpNormal;
        ctx.colour = TPixel64{1000, 20000, 40000, 65535};
        ctx.opacity = 50000;
    } else if constexpr (std::is_same<Ctx, TPaintContext8>::value) {
        InitPaintContext8(ctx, kOpNormalKeepAlpha);
        ctx.colour = 200;
        ctx.opacity = 180;
    } else {
        // The branch for the 1-bit tiles' context, which replaces rather than blends and has no
        // colour or opacity set here.
        InitPaintContext8From1(ctx, kOpReplace);
    }
    // The context's field is not const, hence the cast. Tests where the texture does not matter
    // pass nullptr.
    ctx.texture = const_cast<CImage8*>(texture);
    ctx.textureMode = 2;
    ctx.textureX = 5;
    ctx.textureY = -3;
}

// Values run from 56 to 255, so no texel is 0. A failing ASSERT in here leaves only this helper,
// not the test that called it.
void FillTexture(CImage8& tex) {
    ASSERT_TRUE(tex.Resize(37, 29));
    for (int y = 0; y < tex.height; ++y)
        for (int x = 0; x < tex.width; ++x)
            SetPixel(tex, x, y, uint8_t(255 - (x * 9 + y * 5) % 200));
}

// What the context's span makes of one destination pixel at document position (X, Y) under one
// source pixel: the kernel itself is the compositor's, checked there; the blits must hand each
// pixel to it once, with its own position.
template <class Pair>
uint64_t Expected(const typename Pair::Ctx& ctx, uint64_t old, const typename Pair::Src& src,
                  int sx, int sy, int X, int Y) {
    using Ctx = typename Pair::Ctx;
    using Colour = typename Ctx::Colour;
    // Works on a copy, so the caller's context keeps its position and can serve as the reference
    // for every pixel of the image.
    Ctx c = ctx;
    c.x = X;
    c.y = Y;
    Colour pixel;
    if constexpr (std::is_same<Colour, TPixel64>::value)
        pixel = TPixel64::FromWord(old);
    else
        pixel = Colour(old);
    Colour out;
    if constexpr (std::is_same<typename Pair::Src, CImage32>::value) {
        const TPixel32 s = TPixel32::FromWord(GetPixel(src, sx, sy));
        out = c.PaintPixelImage32(&pixel, &s);
    } else {
        const uint8_t s = GetPixel(src, sx, sy);
        out = c.PaintPixelCoverage8(&pixel, &s);
    }
    // Brings the result to the form GetPixel is compared in: four channels packed into one word,
    // the lowest bit alone for a 1-bit tile, or the value itself.
    if constexpr (std::is_same<Colour, TPixel64>::value)
        return out.ToWord();
    else if constexpr (std::is_same<typename Pair::Dst, CImage1>::value)
        return out & 1;
    else
        return uint64_t(out);
}

// The threading switch and thread count belong to the whole process, so the fixture records them
// before each test and puts them back afterwards.
template <class Pair>
class DabBlit : public ::testing::Test {
protected:
    void SetUp() override {
        wasMulti_ = IsMultiThreaded();
        threads_ = GetConfiguredThreadCount();
    }
    // Runs even when an ASSERT ends the test early, so thread settings changed halfway do not
    // reach the tests that follow.
    void TearDown() override {
        SetMultiThreaded(wasMulti_);
        SetThreadCount(threads_);
    }
    bool wasMulti_ = true;
    int threads_ = 0;
};

using Pairs = ::testing::Types<P32x16, P8x16, P32x64, P8x64, P32x8, P8x8, P32x1, P8x1>;
TYPED_TEST_SUITE(DabBlit, Pairs);

// Source pixel (srcX, srcY) lands on (dstX, dstY), and w and h are the size asked for before any
// clipping. With the source at (-5, -9), a destination of (200, 200) and 40 x 40 asked for, source
// pixel (0, 0) lands on (205, 209) and 35 x 31 pixels are left to paint.
struct TPlacement {
    const char* what;
    int dstX, dstY, srcX, srcY, w, h;
};

// Destination 300 x 260 (three by three tiles, the last ones partial), source 80 x 90.
const TPlacement kPlacements[] = {
    {"four tiles", 100, 90, 3, 2, 60, 70},
    {"left edge", -20, 40, 0, 0, 80, 90},
    {"top edge", 140, -15, 0, 0, 80, 90},
    {"right edge", 290, 100, 0, 0, 80, 90},
    {"bottom edge", 10, 250, 0, 0, 80, 90},
    {"corner", -70, -85, 0, 0, 80, 90},
    {"source origin before the source", 200, 200, -5, -9, 40, 40},
    {"block past the source", 20, 20, 70, 85, 100, 100},
    {"whole source on a tile corner", 88, 88, 0, 0, 80, 90},
};

TYPED_TEST(DabBlit, PaintsEachPixelOfTheClippedBlockOnceAtItsPosition) {
    using Pair = TypeParam;
    CImage8 tex;
    FillTexture(tex);
    typename Pair::Src src(80, 90);
    FillSource(src);
    for (const TPlacement& p : kPlacements) {
        SCOPED_TRACE(p.what);
        typename Pair::Tiled dst;
        ASSERT_TRUE(dst.Resize(300, 260));
        FillDestination(dst);
        const auto before = Pixels(dst);
        const auto cellsBefore = Cells(dst);
        typename Pair::Ctx ctx;
        InitContext(ctx, &tex);
        // Taken before the call, because the serial blit moves the position in the context it is
        // given.
        const typename Pair::Ctx ref = ctx;
        const bool result = Pair::kSerial(ctx, dst, p.dstX, p.dstY, src, p.srcX, p.srcY, p.w, p.h);

        bool any = false;
        // One flag per tile, row by row, in the order Cells lists them: with three columns, pixel
        // (130, 200) belongs to entry 1 + 1 * 3 = 4.
        std::vector<bool> touched(size_t(dst.columns * dst.rows), false);
        int wrong = 0;
        for (int Y = 0; Y < dst.height; ++Y)
            for (int X = 0; X < dst.width; ++X) {
                // Maps the destination pixel back to its source pixel. For the left edge placement
                // dstX is -20, so column 0 shows source column 20. The loops already stay within
                // the destination, so the test below needs only the block and the source bounds.
                const int sx = p.srcX + (X - p.dstX), sy = p.srcY + (Y - p.dstY);
                const bool inside = sx >= p.srcX && sx < p.srcX + p.w && sy >= p.srcY &&
                                    sy < p.srcY + p.h && sx >= 0 && sx < src.width && sy >= 0 &&
                                    sy < src.height;
                const uint64_t old = before[size_t(Y) * dst.width + X];
                const uint64_t want = inside ? Expected<Pair>(ref, old, src, sx, sy, X, Y) : old;
                if (inside) {
                    any = true;
                    touched[size_t(X / 128 + (Y / 128) * dst.columns)] = true;
                }
                // The count goes up only on a mismatch, and just the first three are printed; the
                // check after the loops still sees the full number.
                if (uint64_t(dst.GetPixel(X, Y)) != want && ++wrong <= 3)
                    ADD_FAILURE() << "pixel " << X << "," << Y << " is " << dst.GetPixel(X, Y)
                                  << " not " << want;
            }
        EXPECT_EQ(wrong, 0);
        EXPECT_TRUE(result);
        // Guards the table itself: a placement that missed the destination would otherwise pass
        // without a single painted pixel.
        EXPECT_TRUE(any);
        // Every touched tile is allocated and counted; no other tile changes.
        const auto cells = Cells(dst);
        for (size_t i = 0; i < cells.size(); ++i) {
            if (touched[i]) {
                EXPECT_TRUE(cells[i].allocated) << i;
                // The counter has to grow, by whatever amount, on a painted tile. An untouched
                // tile must keep its whole state, counter included, so a needless allocation or
                // change notice fails the test.
                EXPECT_GT(cells[i].counter, cellsBefore[i].counter) << i;
            } else {
                EXPECT_TRUE(cells[i] == cellsBefore[i]) << i;
            }
        }
    }
}

TYPED_TEST(DabBlit, StraddlingFourTilesAllocatesExactlyThoseFour) {
    using Pair = TypeParam;
    typename Pair::Src src(40, 40);
    FillSource(src);
    typename Pair::Tiled dst;
    ASSERT_TRUE(dst.Resize(512, 512));
    typename Pair::Ctx ctx;
    InitContext(ctx, nullptr);
    // Columns 236 to 275 cross the tile edge at 256 and rows 108 to 147 the one at 128, which
    // gives tile columns 1 and 2 and tile rows 0 and 1.
    ASSERT_TRUE(Pair::kSerial(ctx, dst, 236, 108, src, 0, 0, 40, 40));
    EXPECT_EQ(dst.CountAllocatedTiles(), 4);
    for (int row : {0, 1})
        for (int col : {1, 2}) EXPECT_TRUE(dst.IsTileAllocated(col, row)) << col << "," << row;
}

TYPED_TEST(DabBlit, NothingLeftAfterClippingPaintsNothing) {
    using Pair = TypeParam;
    typename Pair::Src src(80, 90);
    FillSource(src);
    // The last two rows are for the clipping arithmetic: INT_MAX plus a size does not fit an int,
    // and INT_MIN + INT_MAX is -1, so that block ends just before the image begins.
    const TPlacement kOutside[] = {
        {"right of the destination", 300, 0, 0, 0, 80, 90},
        {"below the destination", 0, 260, 0, 0, 80, 90},
        {"left of the destination", -80, 0, 0, 0, 80, 90},
        {"above the destination", 0, -90, 0, 0, 80, 90},
        {"right of the source", 0, 0, 80, 0, 10, 10},
        {"below the source", 0, 0, 0, 90, 10, 10},
        {"left of the source", 0, 0, -10, 0, 10, 10},
        {"zero width", 0, 0, 0, 0, 0, 10},
        {"negative height", 0, 0, 0, 0, 10, -5},
        {"far positions", INT_MAX, INT_MIN, INT_MIN, INT_MAX, INT_MAX, INT_MAX},
        {"far sizes", INT_MIN, INT_MIN, INT_MIN, INT_MIN, INT_MAX, INT_MAX},
    };
    for (const TPlacement& p : kOutside) {
        SCOPED_TRACE(p.what);
        typename Pair::Tiled dst;
        ASSERT_TRUE(dst.Resize(300, 260));
        FillDestination(dst);
        const auto before = Pixels(dst);
        const auto cellsBefore = Cells(dst);
        typename Pair::Ctx ctx;
        InitContext(ctx, nullptr);
        EXPECT_FALSE(Pair::kSerial(ctx, dst, p.dstX, p.dstY, src, p.srcX, p.srcY, p.w, p.h));
        // A plain if is enough: the call compiles for the 1-bit pairs too, but their null pointer
        // is never called.
        if (Pair::kHasParallel) {
            EXPECT_FALSE(Pair::kParallel(ctx, dst, p.dstX, p.dstY, src, p.srcX, p.srcY, p.w, p.h));
        }
        // A blit that returns false for an empty block must not have allocated a tile or raised a
        // counter either.
        EXPECT_TRUE(Pixels(dst) == before);
        EXPECT_TRUE(Cells(dst) == cellsBefore);
    }
}

TYPED_TEST(DabBlit, AbsurdSizesClipToTheImages) {
    using Pair = TypeParam;
    typename Pair::Src src(50, 40);
    FillSource(src);
    for (bool parallel : {false, true}) {
        if (parallel && !Pair::kHasParallel) continue;
        // Both forms share one signature, so the same checks run on either.
        const auto fn = parallel ? Pair::kParallel : Pair::kSerial;
        typename Pair::Tiled dst, ref;
        ASSERT_TRUE(dst.Resize(300, 260));
        ASSERT_TRUE(ref.Resize(300, 260));
        typename Pair::Ctx ctx, refCtx;
        InitContext(ctx, nullptr);
        InitContext(refCtx, nullptr);
        // A huge block from far before the source ends where the source does.
        EXPECT_TRUE(fn(ctx, dst, INT_MIN / 2, INT_MIN / 2, src, INT_MIN / 2, INT_MIN / 2, INT_MAX,
                       INT_MAX));
        // INT_MIN / 2 + INT_MAX is 1073741823, past both images, and source and destination start
        // at the same offset. What remains after clipping is therefore the whole 50 x 40 source at
        // (0, 0), painted here directly as the reference.
        EXPECT_TRUE(Pair::kSerial(refCtx, ref, 0, 0, src, 0, 0, 50, 40));
        EXPECT_TRUE(Pixels(dst) == Pixels(ref)) << parallel;
        EXPECT_TRUE(Cells(dst) == Cells(ref)) << parallel;
    }
    // Images without pixels.
    typename Pair::Tiled none;
    // An image of zero size is a valid one: Resize succeeds, and the blit has nothing to paint and
    // returns false.
    ASSERT_TRUE(none.Resize(0, 0));
    typename Pair::Ctx ctx;
    InitContext(ctx, nullptr);
    EXPECT_FALSE(Pair::kSerial(ctx, none, 0, 0, src, 0, 0, 50, 40));
    typename Pair::Src empty(0, 0);
    typename Pair::Tiled dst;
    ASSERT_TRUE(dst.Resize(300, 260));
    EXPECT_FALSE(Pair::kSerial(ctx, dst, 0, 0, empty, 0, 0, 50, 40));
    EXPECT_EQ(dst.CountAllocatedTiles(), 0);
}

TYPED_TEST(DabBlit, MissingTilesAreReportedAndTheOthersPainted) {
    using Pair = TypeParam;
    typename Pair::Src src(200, 200);
    FillSource(src);
    for (bool parallel : {false, true}) {
        if (parallel && !Pair::kHasParallel) continue;
        const auto fn = parallel ? Pair::kParallel : Pair::kSerial;
        typename Pair::Tiled dst, ref;
        ASSERT_TRUE(dst.Resize(256, 256));
        ASSERT_TRUE(ref.Resize(256, 256));
        ASSERT_NE(dst.GetTile(0, 0), nullptr);  // one tile exists before the failures start
        ASSERT_NE(ref.GetTile(0, 0), nullptr);
        // From here on dst can make no new tile, so of the four tiles the 200 x 200 block reaches
        // only (0, 0) can be painted.
        dst.SimulateAllocationFailure(true);
        typename Pair::Ctx ctx, refCtx;
        InitContext(ctx, nullptr);
        InitContext(refCtx, nullptr);
        // False also means that some tile was missing, not only that nothing was painted, so a
        // caller cannot take it as a sign of an unchanged image.
        EXPECT_FALSE(fn(ctx, dst, 0, 0, src, 0, 0, 200, 200)) << parallel;
        // The part of the block that falls on the surviving tile is its first 128 x 128 pixels, so
        // a blit of that size makes the expected image.
        EXPECT_TRUE(Pair::kSerial(refCtx, ref, 0, 0, src, 0, 0, 128, 128));
        EXPECT_EQ(dst.CountAllocatedTiles(), 1);
        EXPECT_TRUE(Pixels(dst) == Pixels(ref)) << parallel;
    }
}

// Takes over the saving and restoring of the thread settings. Its type list holds only pairs that
// have a parallel form, so the test calls kParallel without asking.
template <class Pair>
class DabBlitParallel : public DabBlit<Pair> {};
using ParallelPairs = ::testing::Types<P32x16, P8x16, P32x64, P8x64, P32x8, P8x8>;
TYPED_TEST_SUITE(DabBlitParallel, ParallelPairs);

// The parallel forms: below 128 requested rows the serial blit on the caller's context, from 128
// on one job per tile; both give the pixels, tiles and counters of the serial blit.
TYPED_TEST(DabBlitParallel, MatchesTheSerialBlit) {
    using Pair = TypeParam;
    CImage8 tex;
    FillTexture(tex);
    typename Pair::Src src(128 * 8 + 20, 128 * 5 + 7);
    FillSource(src);
    struct TCase {
        int dstX, dstY, w, h;
        bool jobs;  // the caller's context is left alone only on the job path
    };
    // 127 and 128 rows sit on either side of the switch from the serial path to jobs. The last
    // block starts left of the image and asks for more than the source holds, so it is clipped as
    // well.
    const TCase kCases[] = {
        {30, 50, 300, 127, false},
        {30, 50, 300, 128, true},
        {-40, 77, 1200, 700, true},  // 63 tiles: three groups where the limit allows
    };
    for (const TCase& c : kCases) {
        SCOPED_TRACE(c.h);
        typename Pair::Tiled serial;
        ASSERT_TRUE(serial.Resize(1100, 800));
        FillDestination(serial);
        typename Pair::Ctx ctx;
        InitContext(ctx, &tex);
        // The reference is painted once per block, and every thread setting below is compared with
        // it.
        ASSERT_TRUE(Pair::kSerial(ctx, serial, c.dstX, c.dstY, src, 3, 1, c.w, c.h));
        const auto pixels = Pixels(serial);
        const auto cells = Cells(serial);
        const std::pair<bool, int> kRuns[] = {
            {true, 0}, {true, 1}, {true, 2}, {true, 8}, {false, 4}};
        for (const auto& [multi, threads] : kRuns) {
            SetMultiThreaded(multi);
            SetThreadCount(threads);
            typename Pair::Tiled dst;
            // Each run needs a fresh destination, since the contexts blend with what is already
            // there.
            ASSERT_TRUE(dst.Resize(1100, 800));
            FillDestination(dst);
            typename Pair::Ctx caller;
            InitContext(caller, &tex);
            // A position no painted pixel has, so any write to the caller's context shows.
            caller.x = -12345;
            caller.y = -6789;
            ASSERT_TRUE(Pair::kParallel(caller, dst, c.dstX, c.dstY, src, 3, 1, c.w, c.h));
            EXPECT_TRUE(Pixels(dst) == pixels) << threads << " " << multi;
            EXPECT_TRUE(Cells(dst) == cells) << threads << " " << multi;
            // Must hold in all five runs: the number of rows alone picks the path, so a tall block
            // leaves the caller's context untouched even with threading off or a single thread.
            EXPECT_EQ(caller.x == -12345 && caller.y == -6789, c.jobs);
        }
    }
}

// --- What the spans of the pairs make of a pixel, at the values the painters rely on ----------

TEST(DabBlitValues, ReplaceOperationConvertsEachSourceKind) {
    CImage8 cover(4, 1);
    const uint8_t values[] = {0, 100, 127, 255};
    for (int i = 0; i < 4; ++i) SetPixel(cover, i, 0, values[i]);

    CImageTile<CImage16, 128> d16;
    ASSERT_TRUE(d16.Resize(10, 10));
    TPaintContext16 c16;
    InitPaintContext16(c16);
    c16.op = kOpReplace;
    ASSERT_TRUE(BltImage8ToTiles16(c16, d16, 2, 3, cover, 0, 0, 4, 1));
    // Coverage v becomes v * 256, as 100 gives 25600, but 255 becomes 65535 and not 65280, so full
    // coverage is full in 16 bits.
    EXPECT_EQ(d16.GetPixel(2, 3), 0);
    EXPECT_EQ(d16.GetPixel(3, 3), 25600);
    EXPECT_EQ(d16.GetPixel(4, 3), 127 * 256);
    EXPECT_EQ(d16.GetPixel(5, 3), 65535);

    CImageTile<CImage1, 128> d1;
    ASSERT_TRUE(d1.Resize(10, 10));
    TPaintContext1 c1;
    InitPaintContext8From1(c1, kOpReplace);
    ASSERT_TRUE(BltImage8ToTiles1(c1, d1, 6, 9, cover, 0, 0, 4, 1));
    // Coverage 127 is still clear and 255 is set.
    const int bits[] = {0, 0, 0, 1};  // set from 128 on
    for (int i = 0; i < 4; ++i) EXPECT_EQ(d1.GetPixel(6 + i, 9), bits[i]) << i;

    CImage32 colour(1, 1);
    SetPixel(colour, 0, 0, 0x80FF4001u);
    CImageTile<CImage64, 128> d64;
    ASSERT_TRUE(d64.Resize(300, 300));
    TPaintContext64 c64;
    InitPaintContext64(c64);
    c64.op = kOpReplace;
    ASSERT_TRUE(BltImage32ToTiles64(c64, d64, 299, 299, colour, 0, 0, 1, 1));
    // Each 8-bit channel moves to the high byte of its 16-bit one: 0x80 to 0x8000, 0x01 to 0x0100.
    // Here 0xFF gives 0xFF00, unlike the coverage of 255 above. The pixel is the last one of the
    // image, in its partial corner tile.
    EXPECT_EQ(d64.GetPixel(299, 299), 0x8000FF0040000100ull);
}

}  // namespace dab_blit_test
}  // namespace neet
