// The tiled-onto-tiled compositors walk the destination tile by tile; they must leave exactly what
// the row walk left: pixels, fills, allocated tiles, change counters, dirty rectangle, the final
// span position and the result, for every depth pair, offsets on and off the tile grid, with and
// without masks, clipped at every edge and with partial tiles on every side.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "image/plain/image.h"
#include "image/spans/paint.h"
#include "image/spans/paint_init.h"
#include "image/tiles/composite.h"
#include "image/tiles/composite_low_depth.h"
#include "image/tiles/composite_pairs.h"
#include "image/tiles/tile_image.h"
#include "tests/image/tiles/composite_rows_reference.h"
#include "tests/image/tiles/tile_test_util.h"

namespace neet {
namespace {

using tile_test::Difference;

template <class D, class S>
using TCompositeFn = bool (*)(typename TTileTraits<D>::Context&, CImageTile<D, 128>&, int, int,
                              const CImageTile<S, 128>&, int, int, int, int,
                              const TCompositeMaskList*);

template <class Pixel>
Pixel RandomPixel(std::mt19937& rng, int bits) {
    if (bits == 1) return Pixel(rng() & 1);
    // Alphas (the top bits) at the edges where the kernels change course, or random.
    const uint64_t word = uint64_t(rng()) << 32 | rng();
    const int pick = int(rng() % 4);
    const uint64_t topMask = bits == 64 ? 0xFFFF000000000000ull : bits == 32 ? 0xFF000000ull : 0;
    if (topMask == 0 || pick == 3) return Pixel(word);
    const uint64_t top = pick == 0 ? 0 : pick == 1 ? topMask : topMask & (topMask >> 1);
    return Pixel((word & ~topMask) | top);
}

// Per tile: the default fill, a random fill, an all-ones fill, random pixels, or allocated zeros.
template <class Tiles>
void MakeImage(Tiles& t, int w, int h, uint32_t seed) {
    using Pixel = typename Tiles::Pixel;
    constexpr int kBits = Tiles::kBitsPerPixel;
    std::mt19937 rng(seed);
    ASSERT_TRUE(t.Resize(w, h));
    for (int r = 0; r < t.rows; ++r) {
        for (int c = 0; c < t.columns; ++c) {
            switch (rng() % 5) {
                case 0:
                    break;
                case 1:
                    t.SetTileValue(c, r, RandomPixel<Pixel>(rng, kBits));
                    break;
                case 2:
                    t.SetTileValue(c, r, kBits == 1 ? Pixel(1) : Pixel(~Pixel(0)));
                    break;
                case 3: {
                    auto* p = reinterpret_cast<Pixel*>(t.GetTile(c, r)->pixels);
                    const int n = Tiles::kTileRowElems * 128;
                    for (int i = 0; i < n; ++i)
                        p[i] = kBits == 1 ? Pixel(rng()) : RandomPixel<Pixel>(rng, kBits);
                    break;
                }
                default:
                    std::memset(t.GetTile(c, r)->pixels, 0, Tiles::kTileRowBytes * 128);
            }
        }
    }
}

template <class Ctx>
void SetupContext(Ctx& ctx, int op, bool partial, const CImage8* texture) {
    ctx = Ctx();
    if constexpr (std::is_same_v<Ctx, TPaintContext32>) {
        InitPaintContext32(ctx, PaintOp(op));
        ctx.colour = TPixel32::FromWord(0xC02050A0u);
    } else if constexpr (std::is_same_v<Ctx, TPaintContext64>) {
        InitPaintContext64(ctx);
        ctx.colour = TPixel64::FromWord(0xC000200050A0A000ull);
    } else if constexpr (std::is_same_v<Ctx, TPaintContext16>) {
        InitPaintContext16(ctx);
        ctx.colour = 0x9000;
    } else if constexpr (std::is_same_v<Ctx, TPaintContext8>) {
        InitPaintContext8(ctx, PaintOp(op));
        ctx.colour = 0xA0;
    } else {
        InitPaintContext8From1(ctx, PaintOp(op));
    }
    ctx.op = PaintOp(op);
    if (partial) ctx.opacity = typename Ctx::Opacity(ctx.opacity / 3 + 1);
    ctx.texture = const_cast<CImage8*>(texture);
}

struct TCase {
    int dstX, dstY;  // where the rectangle's corner lands
    TRect rect;      // in source coordinates
    int masks;       // 0 none, 1 one, 2 two and an empty entry
    int slot;
};

// Source 3 x 3 tiles and a bit (403 x 393), destination 3 x 2 tiles and a bit (400 x 296).
const TCase kCases[] = {
    {0, 0, TRect(0, 0, 403, 393), 0, -1},          // whole, aligned, clipped right and below
    {165, 22, TRect(37, 150, 300, 200), 0, -1},    // on the grid, partial tiles on every side
    {128, 128, TRect(0, 0, 403, 393), 1, -1},      // on the grid, masked
    {128, -128, TRect(37, 150, 300, 200), 0, 3},   // off the grid both ways, clipped on top
    {-91, 131, TRect(0, 0, 403, 393), 1, -1},      // off the grid, clipped left and below
    {1, 129, TRect(0, 1, 260, 254), 2, -1},        // one pixel off the grid across, on it down
    {255, 0, TRect(250, 250, 153, 143), 1, 0},     // partial tiles, clipped right
    {130, 40, TRect(129, 0, 1, 393), 2, -1},       // one column
    {0, 257, TRect(0, 300, 403, 1), 0, -1},        // one row, across tile columns
    {3, 3, TRect(0, 0, 403, 393), 2, -1},          // masked, nearly whole
    {-50, -60, TRect(100, 200, 303, 193), 0, -1},  // clipped on the top and left
    {0, 296, TRect(0, 0, 403, 393), 0, -1},        // nothing left
};

// A mask covering the source with an unaligned offset, and a second one, smaller, on the grid.
struct TMasks {
    CImageTile<CImage16, 128> first, second;
    TCompositeMaskList one, two;
    TMasks() {
        MakeImage(first, 430, 300, 91);
        MakeImage(second, 256, 256, 92);
        one = {TCompositeMask{&first, 13, -40}};
        two = {TCompositeMask{&first, -7, 5}, TCompositeMask{}, TCompositeMask{&second, 128, 0}};
    }
    const TCompositeMaskList* Get(int kind) const {
        return kind == 0 ? nullptr : kind == 1 ? &one : &two;
    }
};

template <class D, class S>
void CheckPair(TCompositeFn<D, S> fn, std::initializer_list<int> ops, const char* name) {
    using Ctx = typename TTileTraits<D>::Context;
    CImageTile<S, 128> src;
    MakeImage(src, 403, 393, 11);
    CImageTile<D, 128> fixture;
    MakeImage(fixture, 400, 296, 23);
    const TMasks masks;
    CImage8 texture(61, 37);
    for (int i = 0; i < texture.width * texture.height; ++i)
        texture.pixels[i] = uint8_t(128 + (i * 89) % 128);
    for (const TCase& c : kCases) {
        for (int op : ops) {
            for (int variant = 0; variant < 3; ++variant) {
                const bool partial = variant > 0;
                const CImage8* tex = variant == 2 ? &texture : nullptr;
                CImageTile<D, 128> rows, tiles;
                ASSERT_TRUE(rows.CopyFrom(fixture));
                ASSERT_TRUE(tiles.CopyFrom(fixture));
                Ctx a, b;
                SetupContext(a, op, partial, tex);
                SetupContext(b, op, partial, tex);
                a.slot = b.slot = c.slot;
                a.x = b.x = -1;
                a.y = b.y = -1;
                const TCompositeMaskList* m = masks.Get(c.masks);
                const bool want = test::CompositeByRows(a, rows, c.dstX, c.dstY, src, c.rect.x,
                                                        c.rect.y, c.rect.w, c.rect.h, m);
                const bool got =
                    fn(b, tiles, c.dstX, c.dstY, src, c.rect.x, c.rect.y, c.rect.w, c.rect.h, m);
                const auto where = ::testing::Message()
                                   << name << " op " << op << " variant " << variant << " at "
                                   << c.dstX << "," << c.dstY << " rect " << c.rect.x << ","
                                   << c.rect.y << " " << c.rect.w << "x" << c.rect.h << " masks "
                                   << c.masks;
                EXPECT_EQ(got, want) << where;
                ASSERT_EQ(Difference(tiles, rows), "") << where;
                EXPECT_EQ(b.dirty, a.dirty) << where;
                EXPECT_EQ(b.x, a.x) << where;
                EXPECT_EQ(b.y, a.y) << where;
            }
        }
    }
}

// Codes that need coverage (rows without source content are passed over) and codes that write
// every row, per destination depth.
#define NEET_OPS_32 \
    { int(kOpNormal), int(kOpReplace), int(kOpErase), int(kOpEraseProportional) }
#define NEET_OPS_LOW \
    { int(kOpReplace), int(kOpIntersect), int(kOpUnion), int(kOpSubKeepAlpha) }

TEST(CompositeTileWalkTest, SameDepth) {
    CheckPair<CImage1, CImage1>(Composite, NEET_OPS_LOW, "1<-1");
    CheckPair<CImage8, CImage8>(Composite, NEET_OPS_LOW, "8<-8");
    CheckPair<CImage16, CImage16>(Composite, NEET_OPS_LOW, "16<-16");
    CheckPair<CImage32, CImage32>(Composite, NEET_OPS_32, "32<-32");
    CheckPair<CImage64, CImage64>(Composite, NEET_OPS_32, "64<-64");
}

TEST(CompositeTileWalkTest, CoverageSources) {
    CheckPair<CImage1, CImage8>(Composite, NEET_OPS_LOW, "1<-8");
    CheckPair<CImage16, CImage8>(Composite, NEET_OPS_LOW, "16<-8");
    CheckPair<CImage32, CImage8>(Composite, NEET_OPS_32, "32<-8");
    CheckPair<CImage64, CImage8>(Composite, NEET_OPS_32, "64<-8");
    CheckPair<CImage1, CImage16>(Composite, NEET_OPS_LOW, "1<-16");
    CheckPair<CImage32, CImage16>(Composite, NEET_OPS_32, "32<-16");
    CheckPair<CImage64, CImage16>(Composite, NEET_OPS_32, "64<-16");
}

TEST(CompositeTileWalkTest, BitAndColourSources) {
    CheckPair<CImage32, CImage1>(Composite, NEET_OPS_32, "32<-1");
    CheckPair<CImage64, CImage1>(Composite, NEET_OPS_32, "64<-1");
    CheckPair<CImage1, CImage32>(Composite, NEET_OPS_LOW, "1<-32");
    CheckPair<CImage8, CImage32>(Composite, NEET_OPS_LOW, "8<-32");
    CheckPair<CImage64, CImage32>(Composite, NEET_OPS_32, "64<-32");
    CheckPair<CImage8, CImage64>(Composite, NEET_OPS_LOW, "8<-64");
    CheckPair<CImage32, CImage64>(Composite, NEET_OPS_32, "32<-64");
}

#undef NEET_OPS_32
#undef NEET_OPS_LOW

// A destination whose default fill is not zero: the row walk stores rows of its untouched tiles
// even where the source leaves them alone, and so must the tile walk.
TEST(CompositeTileWalkTest, NonZeroDefaultFillStoresAsRows) {
    CImageTile<CImage8, 128> src;
    MakeImage(src, 403, 393, 5);
    for (uint8_t fill : {uint8_t(0), uint8_t(0x80)}) {
        CImageTile<CImage8, 128> rows(400, 296), tiles(400, 296);
        for (auto* t : {&rows, &tiles}) {
            t->defaultFill = fill;
            for (int i = 0; i < t->tileCount; ++i) t->fills[i] = fill;
        }
        TPaintContext8 a, b;
        SetupContext(a, kOpSubKeepAlpha, false, nullptr);
        SetupContext(b, kOpSubKeepAlpha, false, nullptr);
        EXPECT_EQ(test::CompositeByRows(a, rows, 37, 5, src, 0, 0, 403, 393),
                  Composite(b, tiles, 37, 5, src, 0, 0, 403, 393));
        EXPECT_EQ(Difference(tiles, rows), "") << int(fill);
        EXPECT_EQ(b.dirty, a.dirty);
    }
}

// Tiles that cannot be had: a failure, with every row that could be written written as the row
// walk writes it; a starved row buffer fails before anything is touched.
TEST(CompositeTileWalkTest, MissingTilesAndBuffersFailAsRows) {
    CImageTile<CImage32, 128> src;
    MakeImage(src, 403, 393, 3);
    for (const bool starveBuffer : {false, true}) {
        CImageTile<CImage32, 128> rows, tiles;
        MakeImage(rows, 400, 296, 4);
        MakeImage(tiles, 400, 296, 4);
        for (auto* t : {&rows, &tiles}) {
            if (!starveBuffer) {
                ASSERT_NE(t->RowBuffer(0), nullptr);
            }
            t->SimulateAllocationFailure(true);
        }
        TPaintContext32 a, b;
        SetupContext(a, kOpReplace, false, nullptr);
        SetupContext(b, kOpReplace, false, nullptr);
        EXPECT_FALSE(test::CompositeByRows(a, rows, 70, 9, src, 0, 0, 403, 393));
        EXPECT_FALSE(Composite(b, tiles, 70, 9, src, 0, 0, 403, 393));
        EXPECT_EQ(Difference(tiles, rows), "") << starveBuffer;
        EXPECT_EQ(tiles.CountFailedAllocations(), rows.CountFailedAllocations()) << starveBuffer;
        EXPECT_EQ(b.dirty, a.dirty) << starveBuffer;
    }
}

}  // namespace
}  // namespace neet
