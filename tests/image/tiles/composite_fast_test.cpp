// The tile walk of image layers against the row walk the compositors took before: pixels, allocated
// tiles, change counters, dirty rectangles and results over random pixels, edge alphas, every
// paint code, aligned and unaligned rectangles and row lengths 1 to 300; the threaded form also
// shows that every job runs exactly once (a second run would blend and count twice).
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "base/system/parallel.h"
#include "image/plain/image.h"
#include "image/spans/paint.h"
#include "image/spans/paint_init.h"
#include "image/tiles/composite.h"
#include "image/tiles/tile_image.h"
#include "tests/image/tiles/composite_rows_reference.h"
#include "tests/image/tiles/tile_test_util.h"

namespace composite_fast_test {

using neet::CImage32;
using neet::CImage64;
using neet::TRect;
using Tile32 = neet::CImageTile<CImage32, 128>;
using Tile64 = neet::CImageTile<CImage64, 128>;

class MultiThreadGuard {
public:
    MultiThreadGuard() : was_(neet::IsMultiThreaded()) {}
    ~MultiThreadGuard() { neet::SetMultiThreaded(was_); }

private:
    bool was_;
};

// Alphas where the kernels change course, and random ones.
uint32_t Alpha8(std::mt19937& rng) {
    static const uint32_t kEdges[] = {0, 1, 127, 128, 254, 255};
    const uint32_t pick = rng() % 9;
    return pick < 6 ? kEdges[pick] : rng() & 255;
}
uint64_t Alpha16(std::mt19937& rng) {
    static const uint64_t kEdges[] = {0, 1, 2, 32767, 32768, 65533, 65534, 65535};
    const uint32_t pick = rng() % 11;
    return pick < 8 ? kEdges[pick] : rng() & 65535;
}

uint32_t RandomPixel(std::mt19937& rng, uint32_t) {
    return (rng() & 0x00FFFFFFu) | (Alpha8(rng) << 24);
}
uint64_t RandomPixel(std::mt19937& rng, uint64_t) {
    const uint64_t rgb = (uint64_t(rng()) << 16 ^ rng()) & 0x0000FFFFFFFFFFFFull;
    return rgb | (Alpha16(rng) << 48);
}

// Cell kinds of the fixtures, chosen per tile: random pixels, or uniform at a random, a zero or an
// all-ones fill without pixels. Tile pixels are windows of one random pool, so fixtures are cheap.
// The pool of a seed is drawn once and kept with the generator's state after it, so that a fixture
// made again from the same seed (every form of every comparison makes its own) is the same bytes.
template <class Pixel>
struct TPixelPool {
    std::vector<Pixel> pixels;
    std::mt19937 rng;
};

template <class Pixel>
const TPixelPool<Pixel>& PixelPool(uint32_t seed) {
    static std::map<uint32_t, TPixelPool<Pixel>> pools;
    auto found = pools.find(seed);
    if (found != pools.end()) return found->second;
    TPixelPool<Pixel>& pool = pools[seed];
    pool.rng.seed(seed);
    pool.pixels.resize(128 * 128 + 4096);
    for (Pixel& p : pool.pixels) p = RandomPixel(pool.rng, Pixel());
    return pool;
}

template <class Tile>
void MakeImage(Tile& t, int w, int h, uint32_t seed) {
    using Pixel = typename Tile::Pixel;
    const TPixelPool<Pixel>& drawn = PixelPool<Pixel>(seed);
    const std::vector<Pixel>& pool = drawn.pixels;
    std::mt19937 rng = drawn.rng;
    t.Resize(w, h);
    for (int r = 0; r < t.rows; ++r) {
        for (int c = 0; c < t.columns; ++c) {
            const int kind = int(rng() % 5);
            if (kind == 0) continue;  // default fill, no pixels
            if (kind == 1) {
                t.SetTileValue(c, r, RandomPixel(rng, Pixel()));
                continue;
            }
            if (kind == 2) {
                t.SetTileValue(c, r, Pixel(~Pixel(0)));
                continue;
            }
            Pixel* p = reinterpret_cast<Pixel*>(t.GetTile(c, r)->pixels);
            std::memcpy(p, pool.data() + rng() % 4096, 128 * 128 * sizeof(Pixel));
        }
    }
}

using neet::tile_test::Difference;

void SetupContext(neet::TPaintContext32& ctx, int op, int opacity) {
    ctx = neet::TPaintContext32();
    neet::InitPaintContext32(ctx, static_cast<neet::PaintOp>(op));
    ctx.colour = neet::TPixel32::FromWord(0xC02050A0u);
    ctx.opacity = opacity;
}
void SetupContext(neet::TPaintContext64& ctx, int op, int opacity) {
    ctx = neet::TPaintContext64();
    neet::InitPaintContext64(ctx);
    ctx.op = static_cast<neet::PaintOp>(op);
    ctx.colour = neet::TPixel64::FromWord(0xC000200050A0A000ull);
    ctx.opacity = opacity * 257;
}

enum class Form { kSerial, kThreadsOn, kThreadsOff };

template <class Ctx, class Tile>
bool RunForm(Form form, Ctx& ctx, Tile& dst, int dx, int dy, const Tile& src, const TRect& r) {
    if (form == Form::kSerial) return neet::CompositeImageTiles(ctx, dst, dx, dy, src, r);
    neet::SetMultiThreaded(form == Form::kThreadsOn);
    return neet::CompositeImageTilesParallel(ctx, dst, dx, dy, src, r);
}

const char* Name(Form f) {
    return f == Form::kSerial ? "serial" : f == Form::kThreadsOn ? "threads on" : "threads off";
}

// One composite by the row walk and by each form of the tile walk, from identical
// fixtures; everything a caller can see must agree.
template <class Tile, class Ctx>
void ExpectSameAsRows(const Tile& src, uint32_t dstSeed, int dw, int dh, int op, int opacity,
                      int dx, int dy, const TRect& rect, neet::CImage8* texture = nullptr) {
    MultiThreadGuard guard;
    Tile rows;
    MakeImage(rows, dw, dh, dstSeed);
    Ctx rowCtx;
    SetupContext(rowCtx, op, opacity);
    rowCtx.texture = texture;
    const bool rowResult = neet::test::CompositeByRows(rowCtx, rows, rect.x + dx, rect.y + dy, src,
                                                       rect.x, rect.y, rect.w, rect.h);
    for (Form form : {Form::kSerial, Form::kThreadsOn, Form::kThreadsOff}) {
        Tile tiles;
        MakeImage(tiles, dw, dh, dstSeed);
        Ctx ctx;
        SetupContext(ctx, op, opacity);
        ctx.texture = rowCtx.texture;
        const bool result = RunForm(form, ctx, tiles, dx, dy, src, rect);
        const auto where = ::testing::Message()
                           << Name(form) << " op " << op << " opacity " << opacity << " rect "
                           << rect.x << "," << rect.y << " " << rect.w << "x" << rect.h;
        EXPECT_EQ(result, rowResult) << where;
        ASSERT_EQ(Difference(tiles, rows), "") << where;
        EXPECT_EQ(ctx.dirty.x, rowCtx.dirty.x) << where;
        EXPECT_EQ(ctx.dirty.y, rowCtx.dirty.y) << where;
        EXPECT_EQ(ctx.dirty.w, rowCtx.dirty.w) << where;
        EXPECT_EQ(ctx.dirty.h, rowCtx.dirty.h) << where;
    }
}

// Every paint code (and two outside the table) at full and partial opacity, over a rectangle
// with partial tiles on every side, shifted by whole tiles and partly off the destination.
template <class Tile, class Ctx>
void CheckEveryCode() {
    Tile src;
    MakeImage(src, 3 * 128 + 17, 3 * 128 + 9, 11);
    for (int op = -1; op <= 71; ++op) {
        for (int opacity : {255, 128, 1}) {
            ExpectSameAsRows<Tile, Ctx>(src, 23, 3 * 128, 2 * 128 + 40, op, opacity, 128, -128,
                                        TRect(37, 150, 300, 200));
            if (::testing::Test::HasFailure()) return;
        }
    }
}

TEST(ImageTilesTest, ThirtyTwoBitEveryCodeMatchesRows) {
    CheckEveryCode<Tile32, neet::TPaintContext32>();
}
TEST(ImageTilesTest, SixtyFourBitEveryCodeMatchesRows) {
    CheckEveryCode<Tile64, neet::TPaintContext64>();
}

// Row lengths 1 to 300 from unaligned and aligned starts, tile-aligned and whole-image rectangles.
template <class Tile, class Ctx>
void CheckRowLengths(std::initializer_list<int> ops, std::initializer_list<int> starts) {
    Tile src;
    MakeImage(src, 3 * 128, 2 * 128, 5);
    for (int op : ops) {
        for (int x0 : starts) {
            for (int w = 1; w <= 300; ++w) {
                ExpectSameAsRows<Tile, Ctx>(src, 7, 3 * 128, 2 * 128, op, 200, 0, 0,
                                            TRect(x0, 126, w, 3));
                if (::testing::Test::HasFailure()) return;
            }
        }
        for (const TRect& r : {TRect(0, 0, 384, 256), TRect(128, 128, 256, 128),
                               TRect(-50, -50, 1000, 1000), TRect(127, 127, 2, 2)}) {
            ExpectSameAsRows<Tile, Ctx>(src, 8, 3 * 128, 2 * 128, op, 255, 0, 0, r);
            ExpectSameAsRows<Tile, Ctx>(src, 9, 3 * 128, 2 * 128, op, 255, -128, 128, r);
        }
    }
}

TEST(ImageTilesTest, ThirtyTwoBitRowLengthsMatchRows) {
    CheckRowLengths<Tile32, neet::TPaintContext32>(
        {int(neet::kOpNormal), int(neet::kOpReplace), int(neet::kOpErase)}, {0, 1, 127, 200});
}
TEST(ImageTilesTest, SixtyFourBitRowLengthsMatchRows) {
    // Fewer passes at 64 bits: the sanitizer build is slow on their larger tiles.
    CheckRowLengths<Tile64, neet::TPaintContext64>({int(neet::kOpNormal)}, {1, 127});
}

// Enough tiles for several threads (the parallel form gives each 32 jobs at least), with tiles
// made by the jobs themselves where the destination has none.
TEST(ImageTilesTest, ManyTilesOnThreadsMatchRows) {
    Tile32 src32;
    MakeImage(src32, 16 * 128, 10 * 128, 51);
    for (int op : {int(neet::kOpNormal), int(neet::kOpReplace), int(neet::kOpErase)}) {
        ExpectSameAsRows<Tile32, neet::TPaintContext32>(src32, 52, 16 * 128, 10 * 128, op, 180, 0,
                                                        0, TRect(3, 0, 16 * 128 - 5, 10 * 128));
    }
    Tile64 src64;
    MakeImage(src64, 16 * 128, 10 * 128, 53);
    ExpectSameAsRows<Tile64, neet::TPaintContext64>(src64, 54, 16 * 128, 10 * 128, neet::kOpNormal,
                                                    180, 0, 0, TRect(0, 1, 16 * 128, 10 * 128 - 2));
}

// Spans that read the position (a paper texture) see the same coordinates in tile pieces.
TEST(ImageTilesTest, TexturedSpansMatchRows) {
    neet::CImage8 texture(61, 37);
    for (int i = 0; i < texture.width * texture.height; ++i)
        texture.pixels[i] = uint8_t(128 + (i * 89) % 128);
    Tile32 src;
    MakeImage(src, 3 * 128, 3 * 128, 31);
    for (int op : {int(neet::kOpNormal), int(neet::kOpAdd), int(neet::kOpMul)}) {
        ExpectSameAsRows<Tile32, neet::TPaintContext32>(src, 32, 3 * 128, 3 * 128, op, 200, 0, 0,
                                                        TRect(5, 70, 300, 200), &texture);
    }
}

// A destination whose default fill is not zero: the row walk stores rows of untouched
// tiles there, and so must the walk.
TEST(ImageTilesTest, NonZeroDefaultFillAllocatesAsRows) {
    Tile32 src;
    MakeImage(src, 3 * 128, 2 * 128, 41);
    for (uint32_t fill : {0u, 0x80FFFFFFu}) {
        MultiThreadGuard guard;
        Tile32 rows(3 * 128, 2 * 128), tiles(3 * 128, 2 * 128);
        rows.defaultFill = tiles.defaultFill = fill;
        for (int i = 0; i < rows.tileCount; ++i) rows.fills[i] = tiles.fills[i] = fill;
        neet::TPaintContext32 a, b;
        SetupContext(a, neet::kOpNormal, 255);
        SetupContext(b, neet::kOpNormal, 255);
        ASSERT_EQ(neet::test::CompositeByRows(a, rows, 0, 0, src, 0, 0, 300, 200),
                  neet::CompositeImageTiles(b, tiles, 0, 0, src, TRect(0, 0, 300, 200)));
        EXPECT_EQ(Difference(tiles, rows), "") << fill;
    }
}

// Refusals leave the destination as it was: offsets that are not whole tiles (one pixel either
// side of 128 included), the image onto itself, nothing left after clipping, offsets near the
// int limits.
TEST(ImageTilesTest, RefusalsChangeNothing) {
    MultiThreadGuard guard;
    Tile32 src, dst;
    MakeImage(src, 512, 512, 1);
    MakeImage(dst, 512, 512, 2);
    Tile32 pristine;
    MakeImage(pristine, 512, 512, 2);
    struct Case {
        int dx, dy;
        TRect rect;
    };
    const Case cases[] = {
        {127, 0, TRect(0, 0, 512, 512)},
        {129, 0, TRect(0, 0, 512, 512)},
        {0, -1, TRect(0, 0, 512, 512)},
        {0, 0, TRect(0, 0, 0, 10)},
        {0, 0, TRect(600, 0, 10, 10)},
        {0, 0, TRect(-2000000000, -2000000000, 2000000000, 10)},
        {512, 0, TRect(0, 0, 512, 512)},
        {INT_MAX - 127, 0, TRect(0, 0, 512, 512)},
        {INT_MIN, INT_MIN, TRect(0, 0, 512, 512)},
    };
    for (Form form : {Form::kSerial, Form::kThreadsOn}) {
        for (const Case& c : cases) {
            neet::TPaintContext32 ctx;
            SetupContext(ctx, neet::kOpNormal, 255);
            EXPECT_FALSE(RunForm(form, ctx, dst, c.dx, c.dy, src, c.rect))
                << Name(form) << " " << c.dx << "," << c.dy;
            EXPECT_TRUE(ctx.dirty.IsEmpty());
        }
        neet::TPaintContext32 ctx;
        SetupContext(ctx, neet::kOpNormal, 255);
        EXPECT_FALSE(RunForm(form, ctx, dst, 0, 0, dst, TRect(0, 0, 512, 512))) << Name(form);
    }
    EXPECT_EQ(Difference(dst, pristine), "");
}

// A destination tile that cannot be had is a failure; the allocated tiles are still composited as
// the row walk composites them (given its row buffer beforehand).
TEST(ImageTilesTest, ATileThatCannotBeHadIsReported) {
    Tile32 src;
    MakeImage(src, 512, 256, 3);
    for (Form form : {Form::kSerial, Form::kThreadsOn, Form::kThreadsOff}) {
        MultiThreadGuard guard;
        Tile32 rows(512, 256), tiles(512, 256);
        for (Tile32* t : {&rows, &tiles}) {
            t->FillRect(0, 0, 100, 100, 0x80808080u);
            ASSERT_NE(t->RowBuffer(0), nullptr);
            t->SimulateAllocationFailure(true);
        }
        ASSERT_NE(src.RowBuffer(0), nullptr);
        neet::TPaintContext32 a, b;
        SetupContext(a, neet::kOpNormal, 255);
        SetupContext(b, neet::kOpNormal, 255);
        EXPECT_FALSE(neet::test::CompositeByRows(a, rows, 0, 0, src, 0, 0, 512, 256));
        EXPECT_FALSE(RunForm(form, b, tiles, 0, 0, src, TRect(0, 0, 512, 256))) << Name(form);
        EXPECT_EQ(tiles.CountAllocatedTiles(), 1) << Name(form);
        EXPECT_EQ(Difference(tiles, rows), "") << Name(form);
    }
}

}  // namespace composite_fast_test
