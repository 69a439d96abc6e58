// Copies and fills that write tile rows in place (BltCopy, Paste, FillRect, replace blits and
// fills) against the row-buffer walk every other blit takes: the same pixels, fills, allocated
// tiles, change counters, failed allocations and result, over random images whose tiles are
// absent, uniform or painted, aligned and unaligned rectangles, and runs of 1 to 300 pixels.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "image/spans/paint.h"
#include "image/tiles/tile_image.h"

namespace neet {
namespace copy_fill_fast_test {

constexpr int kW = 300;  // two whole tile columns and a partial one
constexpr int kH = 260;

struct TRng {
    uint64_t s;
    explicit TRng(uint64_t seed) : s(seed * 0x9E3779B97F4A7C15ull + 1) {}
    uint64_t Next() {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return s;
    }
    int Below(int n) { return static_cast<int>(Next() % static_cast<uint64_t>(n)); }
};

// A random pixel word whose alpha (the top byte or 16 bits) is often one of the edge values.
template <class Pixel>
Pixel RandomPixel(TRng& rng) {
    Pixel p = static_cast<Pixel>(rng.Next());
    if constexpr (sizeof(Pixel) == 4) {
        static const uint32_t kAlphas[] = {0, 1, 127, 128, 254, 255};
        if (rng.Below(2)) p = (p & 0x00FFFFFFu) | (kAlphas[rng.Below(6)] << 24);
    } else if constexpr (sizeof(Pixel) == 8) {
        static const uint64_t kAlphas[] = {0, 1, 32767, 32768, 65534, 65535};
        if (rng.Below(2)) p = (p & 0x0000FFFFFFFFFFFFull) | (kAlphas[rng.Below(6)] << 48);
    } else if constexpr (sizeof(Pixel) == 2) {
        static const uint16_t kEdges[] = {0, 1, 32767, 32768, 65534, 65535};
        if (rng.Below(2)) p = kEdges[rng.Below(6)];
    }
    return p;
}

// RandomPixel over a run of pixels, the same values in the same order: the generator steps in
// place here, since a call per step took most of the sanitized test's time.
template <class Pixel>
void RandomPixels(Pixel* out, int count, TRng& rng) {
    uint64_t s = rng.s;
    for (int x = 0; x < count; ++x) {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        Pixel p = static_cast<Pixel>(s);
        if constexpr (sizeof(Pixel) > 1) {
            s ^= s << 13;
            s ^= s >> 7;
            s ^= s << 17;
            if (s % 2 != 0) {
                s ^= s << 13;
                s ^= s >> 7;
                s ^= s << 17;
                const int edge = static_cast<int>(s % 6);
                if constexpr (sizeof(Pixel) == 4) {
                    static const uint32_t kAlphas[] = {0, 1, 127, 128, 254, 255};
                    p = (p & 0x00FFFFFFu) | (kAlphas[edge] << 24);
                } else if constexpr (sizeof(Pixel) == 8) {
                    static const uint64_t kAlphas[] = {0, 1, 32767, 32768, 65534, 65535};
                    p = (p & 0x0000FFFFFFFFFFFFull) | (kAlphas[edge] << 48);
                } else {
                    static const uint16_t kEdges[] = {0, 1, 32767, 32768, 65534, 65535};
                    p = kEdges[edge];
                }
            }
        }
        out[x] = p;
    }
    rng.s = s;
}

// Every tile one of: untouched, a uniform fill (zero or not), painted with random pixels, painted
// with all-zero rows among random ones, or all zero though allocated. Every image of the list is
// built alike, each through the same calls; the random pixels are drawn once and copied, as
// drawing them took most of the sanitized test's time.
template <class Tile>
void Build(std::initializer_list<Tile*> images, int w, int h, uint64_t seed,
           typename Tile::Pixel defaultFill) {
    using Pixel = typename Tile::Pixel;
    for (Tile* img : images) {
        ASSERT_TRUE(img->Resize(w, h));
        img->defaultFill = defaultFill;
        img->ClearToDefault();
    }
    Tile& first = **images.begin();
    const size_t bytes = static_cast<size_t>(Tile::kTileRowBytes) * Tile::kTileSize;
    TRng rng(seed);
    for (int r = 0; r < first.rows; ++r) {
        for (int c = 0; c < first.columns; ++c) {
            const int kind = rng.Below(6);
            if (kind == 0) continue;
            if (kind == 1) {
                const Pixel value = rng.Below(3) ? RandomPixel<Pixel>(rng) : Pixel(0);
                for (Tile* img : images) img->SetTileValue(c, r, value);
                continue;
            }
            auto* t = first.GetTile(c, r);
            ASSERT_NE(t, nullptr);
            Pixel* px = reinterpret_cast<Pixel*>(t->pixels);
            for (int y = 0; y < Tile::kTileSize; ++y) {
                const bool zeroRow = kind == 5 || (kind == 3 && rng.Below(2));
                Pixel* row = px + y * Tile::kTileSize;
                if (zeroRow)
                    std::memset(row, 0, sizeof(Pixel) * Tile::kTileSize);
                else
                    RandomPixels(row, Tile::kTileSize, rng);
            }
            for (Tile* img : images) {
                if (img == &first) continue;
                auto* twin = img->GetTile(c, r);
                ASSERT_NE(twin, nullptr);
                std::memcpy(twin->pixels, t->pixels, bytes);
            }
        }
    }
}

// Pixels of every tile (also past the image's edge), fills, counters and allocation counts.
template <class Tile>
void ExpectSame(const Tile& a, const Tile& b, const std::string& what) {
    ASSERT_EQ(a.tileCount, b.tileCount) << what;
    ASSERT_EQ(a.CountFailedAllocations(), b.CountFailedAllocations()) << what;
    for (int i = 0; i < a.tileCount; ++i) {
        const int c = i % a.columns, r = i / a.columns;
        ASSERT_EQ(a.IsTileAllocated(c, r), b.IsTileAllocated(c, r)) << what << " tile " << i;
        ASSERT_EQ(a.fills[i], b.fills[i]) << what << " tile " << i;
        ASSERT_EQ(a.GetCounter(c, r), b.GetCounter(c, r)) << what << " tile " << i;
        if (a.tiles[i]) {
            const size_t bytes = static_cast<size_t>(Tile::kTileRowBytes) * Tile::kTileSize;
            ASSERT_EQ(std::memcmp(a.tiles[i]->pixels, b.tiles[i]->pixels, bytes), 0)
                << what << " tile " << i;
        }
    }
}

struct TRectCase {
    int dx, dy, sx, sy, w, h;
};

// Aligned, tile-aligned with different source and destination cells, unaligned, clipped at
// every side, and runs of 1 to 300 pixels from moving starts.
std::vector<TRectCase> BlitCases() {
    std::vector<TRectCase> cases = {
        {0, 0, 0, 0, kW, kH},       {128, 0, 0, 128, 172, 132}, {0, 128, 128, 0, 256, 128},
        {37, 19, 0, 0, kW, kH},     {0, 0, 37, 19, kW, kH},     {-50, -60, 10, 20, 200, 200},
        {250, 200, 0, 0, 128, 128}, {127, 127, 1, 1, 2, 2},     {128, 128, 127, 127, 129, 129},
        {5, 3, 133, 250, 300, 40},
    };
    for (int w = 1; w <= 300; ++w)
        cases.push_back(
            {(w * 37) % 280 - 5, (w * 11) % 250, (w * 53) % 260 - 3, (w * 29) % 240, w, 1 + w % 4});
    for (int h = 1; h <= 300; h += 23) cases.push_back({(h * 7) % 200, h % 130, h % 90, 3, 140, h});
    return cases;
}

template <class T>
class TileCopyFillFastTest : public ::testing::Test {};

using Depths = ::testing::Types<CImage8, CImage16, CImage32, CImage64>;
TYPED_TEST_SUITE(TileCopyFillFastTest, Depths);

TYPED_TEST(TileCopyFillFastTest, CopiesMatchTheRowWalk) {
    using Tile = CImageTile<TypeParam>;
    using Pixel = typename Tile::Pixel;
    Tile src;
    Build({&src}, 280, 300, 1, Pixel(0));
    int n = 0;
    for (const TRectCase& c : BlitCases()) {
        for (const bool defaultFillSet : {false, true}) {
            const uint64_t seed = 100 + n++;
            const Pixel fill = defaultFillSet ? Pixel(0x2A) : Pixel(0);
            Tile fast, rows;
            Build({&fast, &rows}, kW, kH, seed, fill);
            rows.UseRowPathsOnly(true);
            const bool a = fast.BltCopy(c.dx, c.dy, src, c.sx, c.sy, c.w, c.h);
            const bool b = rows.BltCopy(c.dx, c.dy, src, c.sx, c.sy, c.w, c.h);
            const std::string what = std::to_string(c.dx) + "," + std::to_string(c.dy) + " <- " +
                                     std::to_string(c.sx) + "," + std::to_string(c.sy) + " " +
                                     std::to_string(c.w) + "x" + std::to_string(c.h) +
                                     (defaultFillSet ? " fill" : "");
            ASSERT_EQ(a, b) << what;
            ExpectSame(fast, rows, what);
        }
    }
}

// Paste, and a replace context whatever its opacity, take the same path as BltCopy.
TYPED_TEST(TileCopyFillFastTest, PasteAndReplaceBlitsMatchTheRowWalk) {
    using Tile = CImageTile<TypeParam>;
    using Pixel = typename Tile::Pixel;
    for (int round = 0; round < 6; ++round) {
        Tile src;
        Build({&src}, round < 3 ? 256 : 190, round < 3 ? 256 : 77, 7 + round, Pixel(0));
        Tile fast, rows;
        Build({&fast, &rows}, kW, kH, 70 + round, Pixel(0));
        rows.UseRowPathsOnly(true);
        const int x = round * 31 - 40, y = round * 45;
        EXPECT_EQ(fast.Paste(x, y, src), rows.Paste(x, y, src));
        ExpectSame(fast, rows, "paste " + std::to_string(round));
        typename Tile::Context ctx;
        ctx.op = kOpReplace;
        ctx.opacity = static_cast<typename Tile::Context::Opacity>(round * 40);
        EXPECT_EQ(fast.Blt(ctx, y, x, src, 3, 5, 200, 150),
                  rows.Blt(ctx, y, x, src, 3, 5, 200, 150));
        ExpectSame(fast, rows, "replace blit " + std::to_string(round));
    }
}

// An all-zero source over untouched default tiles makes no tile, the two ways alike; over
// tiles holding a non-zero default fill outside the run, it does.
TYPED_TEST(TileCopyFillFastTest, ZeroRowsOverUntouchedTilesMakeNoTile) {
    using Tile = CImageTile<TypeParam>;
    using Pixel = typename Tile::Pixel;
    Tile empty(kW, kH);
    Tile dst(kW, kH);
    EXPECT_TRUE(dst.BltCopy(0, 0, empty, 0, 0, kW, kH));
    EXPECT_EQ(dst.CountAllocatedTiles(), 0);
    EXPECT_EQ(dst.MaxCounter(), 0u);
    // A run one pixel short of the tile row keeps one pixel of the fill: the row is not zero.
    Tile filled, rows;
    for (Tile* t : {&filled, &rows}) {
        ASSERT_TRUE(t->Resize(kW, kH));
        t->defaultFill = Pixel(9);
        t->ClearToDefault();
    }
    rows.UseRowPathsOnly(true);
    EXPECT_TRUE(filled.BltCopy(0, 0, empty, 0, 0, 127, 1));
    EXPECT_TRUE(rows.BltCopy(0, 0, empty, 0, 0, 127, 1));
    EXPECT_TRUE(filled.IsTileAllocated(0, 0));
    EXPECT_EQ(filled.GetPixel(126, 0), Pixel(0));
    EXPECT_EQ(filled.GetPixel(127, 0), Pixel(9));
    ExpectSame(filled, rows, "short run");
    // The whole tile row replaced by zeros leaves nothing of the fill: no tile is made.
    EXPECT_TRUE(filled.BltCopy(128, 0, empty, 0, 0, 128, 1));
    EXPECT_TRUE(rows.BltCopy(128, 0, empty, 0, 0, 128, 1));
    EXPECT_FALSE(filled.IsTileAllocated(1, 0));
    ExpectSame(filled, rows, "whole tile row");
}

TYPED_TEST(TileCopyFillFastTest, FillsMatchTheRowWalk) {
    using Tile = CImageTile<TypeParam>;
    using Pixel = typename Tile::Pixel;
    TRng values(5);
    int n = 0;
    for (const TRectCase& c : BlitCases()) {
        const uint64_t seed = 900 + n++;
        // Zero, a word of one repeated byte, and random words.
        const Pixel v = n % 5 == 0   ? Pixel(0)
                        : n % 5 == 1 ? Pixel(~Pixel(0))
                                     : RandomPixel<Pixel>(values);
        const Pixel fill = n % 3 == 0 ? Pixel(0x11) : Pixel(0);
        Tile fast, rows;
        Build({&fast, &rows}, kW, kH, seed, fill);
        rows.UseRowPathsOnly(true);
        const std::string what = std::to_string(c.dx) + "," + std::to_string(c.dy) + " " +
                                 std::to_string(c.w) + "x" + std::to_string(c.h);
        ASSERT_EQ(fast.FillRect(c.dx, c.dy, c.w, c.h, v), rows.FillRect(c.dx, c.dy, c.w, c.h, v))
            << what;
        ExpectSame(fast, rows, what);
        typename Tile::Context ctx;
        ctx.op = kOpReplace;
        ctx.opacity = static_cast<typename Tile::Context::Opacity>(n * 13);
        ASSERT_EQ(fast.FillRectOp(ctx, c.sx, c.sy, c.h * 3, c.w),
                  rows.FillRectOp(ctx, c.sx, c.sy, c.h * 3, c.w))
            << what;
        ExpectSame(fast, rows, "op " + what);
    }
}

// With tiles failing, both ways fail alike: the tiles that exist are written, each failed tile
// is counted row by row as PutSpan counts it, and nothing else changes.
TYPED_TEST(TileCopyFillFastTest, FailedTilesMatchTheRowWalk) {
    using Tile = CImageTile<TypeParam>;
    using Pixel = typename Tile::Pixel;
    Tile src;
    Build({&src}, 280, 300, 3, Pixel(0));
    const std::vector<TRectCase> cases = {
        {0, 0, 0, 0, kW, kH}, {37, 19, 5, 0, 200, 200}, {128, 0, 0, 0, 100, 3}};
    int n = 0;
    for (const TRectCase& c : cases) {
        Tile fast, rows;
        Build({&fast, &rows}, kW, kH, 50 + n, Pixel(0));
        ++n;
        ASSERT_NE(fast.FirstRowBuffer(), nullptr);
        ASSERT_NE(rows.FirstRowBuffer(), nullptr);
        rows.UseRowPathsOnly(true);
        fast.SimulateAllocationFailure(true);
        rows.SimulateAllocationFailure(true);
        EXPECT_EQ(fast.BltCopy(c.dx, c.dy, src, c.sx, c.sy, c.w, c.h),
                  rows.BltCopy(c.dx, c.dy, src, c.sx, c.sy, c.w, c.h));
        ExpectSame(fast, rows, "copy " + std::to_string(n));
        EXPECT_EQ(fast.FillRect(c.dx, c.dy, c.w, c.h, Pixel(77)),
                  rows.FillRect(c.dx, c.dy, c.w, c.h, Pixel(77)));
        ExpectSame(fast, rows, "fill " + std::to_string(n));
    }
}

// A whole-tile copy counts one change per written row, as the row walk did: a new tile 1 + 2
// per later row, an existing one 2 per row.
TEST(TileCopyFillFast, WholeTileCopyCountsEveryRow) {
    CImageTile32 src(256, 128), dst(256, 128);
    src.SetPixel(5, 0, 0xFF010203u);
    src.SetPixel(200, 40, 0xFF010203u);
    ASSERT_TRUE(dst.GetTile(1, 0));  // counter 1
    EXPECT_TRUE(dst.Paste(0, 0, src));
    EXPECT_EQ(dst.GetCounter(0, 0), 1u + 2u * 127u);
    EXPECT_EQ(dst.GetCounter(1, 0), 1u + 2u * 128u);
    EXPECT_EQ(dst.GetPixel(5, 0), 0xFF010203u);
    EXPECT_EQ(dst.GetPixel(200, 40), 0xFF010203u);
    // Rows above the first non-zero row of a new tile are passed over: the tile is made at 40.
    CImageTile32 late(256, 128);
    CImageTile32 one(256, 128);
    one.SetPixel(130, 40, 0xFF000001u);
    one.SetPixel(0, 0, 0);
    EXPECT_TRUE(late.Paste(0, 0, one));
    EXPECT_EQ(late.GetCounter(1, 0), 1u + 2u * (127u - 40u));
    EXPECT_FALSE(late.IsTileAllocated(0, 0));
}

// The source's row buffer stays needed, as for every blit: one that cannot be had fails the copy
// before anything is written.
TEST(TileCopyFillFast, CopyWithoutASourceBufferWritesNothing) {
    CImageTile32 src(256, 256), dst(256, 256);
    src.SetPixel(1, 1, 0xFF000001u);
    src.SimulateAllocationFailure(true);
    EXPECT_FALSE(dst.Paste(0, 0, src));
    EXPECT_EQ(dst.CountAllocatedTiles(), 0);
    EXPECT_EQ(dst.MaxCounter(), 0u);
}

}  // namespace copy_fill_fast_test
}  // namespace neet
