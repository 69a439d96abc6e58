// Rectangle updates of 32-bit chains as the display cache makes them after each drawn tile: every
// level over the changed rectangle, on odd sizes and on tile edges, equal to a whole rebuild.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>

#include "base/system/parallel.h"
#include "image/plain/image.h"
#include "image/tiles/mip.h"
#include "image/tiles/tile_image.h"
#include "tests/image/tiles/mip_compare_util.h"

namespace mip_rect_test {

using neet::CImage32;
using neet::TRect;
using Tile32 = neet::CImageTile<CImage32, 128>;
using Chain32 = neet::CImageTileMip32;

uint32_t RandomPixel(std::mt19937& rng) {
    const uint32_t v[] = {0, 0x00FF0000u, 0xFFFF0000u, 0x80102030u, 0x01FFFFFFu, 0xFF000000u};
    return (rng() & 1) ? v[rng() % 6] : uint32_t(rng());
}

// Changes only the pixels inside r (clipped), so r is exactly what the update is told.
void Scribble(Tile32& image, const TRect& r, std::mt19937& rng, bool uniform) {
    const uint32_t one = RandomPixel(rng);
    for (int y = r.y; y < r.y + r.h; ++y)
        for (int x = r.x; x < r.x + r.w; ++x)
            image.SetPixel(x, y, uniform ? one : RandomPixel(rng));
}

TEST(MipRectUpdate32, OddSizesAndTileEdgesMatchAWholeRebuild) {
    const int sizes[][2] = {{1, 1}, {129, 1}, {3, 257}, {257, 255}, {301, 203}, {645, 515}};
    for (const auto& s : sizes) {
        const int w = s[0], h = s[1];
        const TRect rects[] = {
            TRect(128, 0, 128, 1),      // one tile column
            TRect(127, 0, 2, 2),        // across a tile edge
            TRect(0, 127, 3, 2),        // across a tile row edge
            TRect(w - 1, h - 1, 1, 1),  // the very last pixel
            TRect(w - 2, 0, 2, h),      // the last two columns
            TRect(128, 128, 128, 128),  // w + h = 256: by tiles
            TRect(128, 128, 127, 128),  // w + h = 255: by pixels
            TRect(-5, -5, 10, 10),      // partly outside
            TRect(0, 0, w, h),          // the whole base
            TRect(255, 1, 2, 300),      // tall and thin over two columns of tiles
        };
        std::mt19937 rng(uint32_t(w * 7919 + h));
        Tile32 base(w, h);
        Scribble(base, TRect(0, 0, w, h), rng, false);
        Chain32 chain;
        ASSERT_TRUE(chain.AttachBase(&base));
        ASSERT_TRUE(chain.RebuildLevels());
        for (const TRect& r : rects) {
            SCOPED_TRACE(testing::Message() << w << " x " << h << " rect " << r.x << "," << r.y
                                            << " " << r.w << " x " << r.h);
            for (bool uniform : {false, true}) {
                Scribble(base, r, rng, uniform);
                const bool inside = TRect::Intersect(r, TRect(0, 0, w, h)).w > 0;
                EXPECT_EQ(chain.RebuildRectSerial(r, neet::kMipLevelCount), inside);
                Chain32 whole;
                ASSERT_TRUE(whole.AttachBase(&base));
                ASSERT_TRUE(whole.RebuildLevels());
                neet::ExpectSameMipLevels32(chain, whole);
            }
        }
    }
}

// A one-pixel change at x = 128 lies in the second base tile but in the first level-1 tile:
// leaving out the block on the tile edge would miss it.
TEST(MipRectUpdate32, OnePixelOnATileEdge) {
    Tile32 base(1024, 1024);
    Chain32 chain;
    ASSERT_TRUE(chain.AttachBase(&base));
    base.SetPixel(128, 128, 0xFF0000FFu);
    ASSERT_TRUE(chain.RebuildRectSerial(TRect(128, 128, 1, 1), neet::kMipLevelCount));
    EXPECT_EQ(chain.GetLevel(1)->GetPixel(64, 64), 0x3F0000FFu);
    EXPECT_EQ(chain.GetLevel(2)->GetPixel(32, 32), 0x0F0000FFu);
    EXPECT_EQ(chain.GetLevel(3)->GetPixel(16, 16), 0x030000FFu);
    EXPECT_EQ(chain.GetLevel(1)->GetPixel(63, 63), 0u);
    EXPECT_EQ(chain.GetLevel(1)->CountAllocatedTiles(), 1);
}

// A large rectangle works by tiles: a uniform source tile gives its 64 x 64 block its colour, an
// unallocated one its fill value, and a transparent fill with colour bytes gives 0.
TEST(MipRectUpdate32, UniformAndAbsentTilesFillTheirBlocks) {
    Tile32 base(512, 512);
    Chain32 chain;
    ASSERT_TRUE(chain.AttachBase(&base));
    base.FillRect(0, 0, 128, 128, 0xFF224466u);  // allocated, uniform
    base.SetTileValue(1, 0, 0x80C08040u);        // absent, translucent fill
    base.SetTileValue(2, 0, 0x00FFFFFFu);        // absent, transparent with colour
    base.FillRect(384, 0, 128, 128, 0xFF000000u);
    base.SetPixel(400, 10, 0xFFFFFFFFu);  // not uniform
    ASSERT_TRUE(chain.RebuildRectSerial(TRect(0, 0, 512, 128), 1));
    const Tile32& l1 = *chain.GetLevel(1);
    for (int y = 0; y < 64; y += 21) {
        for (int x = 0; x < 64; x += 9) {
            EXPECT_EQ(l1.GetPixel(x, y), 0xFF224466u);
            EXPECT_EQ(l1.GetPixel(64 + x, y), 0x80C08040u);
            EXPECT_EQ(l1.GetPixel(128 + x, y), 0u);
        }
    }
    EXPECT_EQ(l1.GetPixel(200, 5),
              neet::MipReduce32(0xFFFFFFFFu, 0xFF000000u, 0xFF000000u, 0xFF000000u));
    EXPECT_EQ(l1.GetPixel(192, 63), 0xFF000000u);
    // Only level 1 was asked for.
    EXPECT_EQ(chain.GetLevel(2)->GetPixel(0, 0), 0u);
}

// What the layers' memory report reads: allocated level tiles times 64 KiB, the base left out.
TEST(MipRectUpdate32, LevelBytesCountLevelTilesOnly) {
    Tile32 base(1000, 600);
    Chain32 chain;
    ASSERT_TRUE(chain.AttachBase(&base));
    EXPECT_EQ(chain.LevelBytes(), 0u);
    base.SetPixel(0, 0, 0xFF0000FFu);      // one tile per level
    base.SetPixel(999, 599, 0xFF0000FFu);  // the far corner
    ASSERT_TRUE(chain.RebuildRectSerial(TRect(0, 0, 1000, 600), neet::kMipLevelCount));
    size_t tiles = 0;
    for (int n = 1; n <= neet::kMipLevelCount; ++n)
        tiles += size_t(chain.GetLevel(n)->CountAllocatedTiles());
    EXPECT_GE(tiles, 4u);  // two per level while the corners keep some alpha
    EXPECT_EQ(chain.LevelBytes(), tiles * 65536);
}

// A level large enough to be written past the cache (a whole rebuild of a 4096 x 2048 base: 128
// level-1 tiles) and the same levels written through it, rebuilt a 1024-pixel square at a time,
// hold the same tiles: the rows written either way are the same rows.
TEST(MipRectUpdate32, LevelsWrittenPastTheCacheEqualLevelsWrittenThroughIt) {
    const int w = 4096, h = 2048;
    std::mt19937 rng(4096);
    Tile32 base(w, h);
    // Blocks of every kind of pixel, so tiles of mixed alphas, uniform ones and absent ones.
    for (int y = 0; y < h; y += 32)
        for (int x = (y / 32) % 3 * 32; x < w; x += 96)
            base.FillRect(x, y, 32 + int(rng() % 32), 32, RandomPixel(rng));
    Chain32 whole, squares;
    ASSERT_TRUE(whole.AttachBase(&base));
    ASSERT_TRUE(squares.AttachBase(&base));
    ASSERT_TRUE(whole.RebuildFull());
    for (int y = 0; y < h; y += 1024)
        for (int x = 0; x < w; x += 1024) ASSERT_TRUE(squares.RebuildRect(TRect(x, y, 1024, 1024)));
    neet::ExpectSameMipLevels32(whole, squares);
}

// A source tile of one value but for a single pixel is not one value: the pixel is found wherever
// it lies in the tile (the first, inside the first compared block, on a block's edge, the last).
TEST(MipRectUpdate32, ASinglePixelAnywhereKeepsATileFromFolding) {
    const int positions[][2] = {{0, 0}, {1, 0}, {31, 0}, {32, 0}, {127, 0}, {0, 64}, {127, 127}};
    for (const auto& p : positions) {
        SCOPED_TRACE(testing::Message() << "pixel " << p[0] << "," << p[1]);
        Tile32 base(256, 256);
        base.FillRect(0, 0, 128, 128, 0xFF102030u);
        base.SetPixel(p[0], p[1], 0xFF405060u);
        Chain32 chain;
        ASSERT_TRUE(chain.AttachBase(&base));
        ASSERT_TRUE(chain.RebuildRect(TRect(0, 0, 256, 256)));
        const Tile32& l1 = *chain.GetLevel(1);
        ASSERT_TRUE(l1.IsTileAllocated(0, 0));
        EXPECT_EQ(l1.GetPixel(p[0] / 2, p[1] / 2),
                  neet::MipReduce32(0xFF405060u, 0xFF102030u, 0xFF102030u, 0xFF102030u));
        EXPECT_EQ(l1.GetPixel(p[0] < 64 ? 63 : 0, p[1] < 64 ? 63 : 0), 0xFF102030u);
    }
}

// Whether one level of two chains holds the same tiles, fills and bytes.
bool SameLevel(const Chain32& a, const Chain32& b, int n) {
    const Tile32& la = *a.GetLevel(n);
    const Tile32& lb = *b.GetLevel(n);
    if (la.width != lb.width || la.height != lb.height) return false;
    for (int i = 0; i < la.tileCount; ++i) {
        if ((la.tiles[i] != nullptr) != (lb.tiles[i] != nullptr)) return false;
        if (la.tiles[i] ? std::memcmp(la.tiles[i]->pixels, lb.tiles[i]->pixels,
                                      size_t(Tile32::kTileRowBytes) * 128) != 0
                        : la.fills[i] != lb.fills[i])
            return false;
    }
    return true;
}

// A stroke keeps the first levels current per rectangle and rebuilds the rest from a later
// level once: the two steps give the levels of one update from level 1, and the levels below the
// first one named are left as they were.
TEST(MipRectUpdate32, UpdateFromALaterLevelFinishesWhatTheFirstLevelsStarted) {
    const int w = 645, h = 515;
    std::mt19937 rng(77);
    Tile32 base(w, h);
    Scribble(base, TRect(0, 0, w, h), rng, false);
    struct Case {
        int kept;   // levels kept current first
        int first;  // first level of the second step
    };
    const Case cases[] = {{0, 1}, {1, 2}, {3, 4}, {9, 10}, {10, 11}, {0, 0}, {0, -5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kept " << c.kept << " first " << c.first);
        Chain32 staged, reference, before;
        ASSERT_TRUE(staged.AttachBase(&base));
        ASSERT_TRUE(reference.AttachBase(&base));
        ASSERT_TRUE(before.AttachBase(&base));
        for (Chain32* chain : {&staged, &reference, &before}) {
            ASSERT_TRUE(chain->RebuildFull());
            chain->OptimizeRect(TRect(0, 0, w, h));
        }
        const TRect r(100, 60, 300, 200);
        Scribble(base, r, rng, false);
        staged.RebuildRect(r, c.kept);
        staged.OptimizeRect(r, c.kept);
        staged.RebuildRect(r, neet::kMipLevelCount, c.first);
        staged.OptimizeRect(r, neet::kMipLevelCount, c.first);
        reference.RebuildRect(r);
        reference.OptimizeRect(r);
        neet::ExpectSameMipLevels32(staged, reference);

        // Only from the first level named: the ones above it keep their old tiles.
        Chain32 partial;
        ASSERT_TRUE(partial.AttachBase(&base));
        Scribble(base, TRect(0, 0, w, h), rng, false);
        ASSERT_TRUE(partial.RebuildFull());
        partial.OptimizeRect(TRect(0, 0, w, h));
        Chain32 old;
        ASSERT_TRUE(old.AttachBase(&base));
        ASSERT_TRUE(old.RebuildFull());
        old.OptimizeRect(TRect(0, 0, w, h));
        Scribble(base, r, rng, false);
        partial.RebuildRect(r, neet::kMipLevelCount, c.first);
        partial.OptimizeRect(r, neet::kMipLevelCount, c.first);
        for (int n = 1; n <= neet::kMipLevelCount; ++n) {
            if (n < c.first) EXPECT_TRUE(SameLevel(partial, old, n)) << "level " << n;
            // Level 1 always changes under a new 300 x 200 scribble.
            if (n == 1 && c.first <= 1) EXPECT_FALSE(SameLevel(partial, old, n));
        }
    }
}

// Pixels for a rebuild's clean-up check: faint alphas whose blocks sum to 0..7 (a sum under 4
// comes out alpha 0), transparent pixels with colour, opaque and translucent ones.
template <class P>
P FaintPixel(std::mt19937& rng) {
    constexpr int shift = sizeof(P) == 4 ? 24 : 48;
    const P colour = P(rng()) & ((P(1) << shift) - 1);
    const P alphas[] = {0, 0, 1, 2, 3, P((P(1) << (shift == 24 ? 8 : 16)) - 1), 128};
    P alpha = alphas[rng() % 7];
    if constexpr (sizeof(P) == 8) {
        if (alpha > 0 && alpha < 4) alpha *= 4;  // quartered alphas 1..3 in 64 bits
    }
    return (alpha << shift) | colour;
}

// Whether every pixel of every level keeps no colour under alpha 0, and no allocated level tile
// holds one value (it would have been a fill).
template <class T>
void ExpectLevelsClean(const neet::CImageTileMip<T>& chain) {
    using P = typename neet::CImageTile<T, 128>::Pixel;
    constexpr int shift = sizeof(P) == 4 ? 24 : 48;
    for (int n = 1; n <= neet::kMipLevelCount; ++n) {
        const neet::CImageTile<T, 128>& level = *chain.GetLevel(n);
        for (int i = 0; i < level.tileCount; ++i) {
            if (!level.tiles[i]) {
                ASSERT_FALSE((level.fills[i] >> shift) == 0 && level.fills[i] != 0)
                    << "level " << n << " fill " << i;
                continue;
            }
            const P* px = reinterpret_cast<const P*>(level.tiles[i]->pixels);
            bool uniform = true;
            for (int k = 0; k < 128 * 128; ++k) {
                ASSERT_FALSE((px[k] >> shift) == 0 && px[k] != 0)
                    << "level " << n << " tile " << i << " pixel " << k;
                uniform = uniform && px[k] == px[0];
            }
            ASSERT_FALSE(uniform) << "level " << n << " tile " << i;
        }
    }
}

template <class T>
bool SameLevels(const neet::CImageTileMip<T>& a, const neet::CImageTileMip<T>& b) {
    using Tiles = neet::CImageTile<T, 128>;
    for (int n = 1; n <= neet::kMipLevelCount; ++n) {
        const Tiles& la = *a.GetLevel(n);
        const Tiles& lb = *b.GetLevel(n);
        if (la.width != lb.width || la.height != lb.height) return false;
        for (int i = 0; i < la.tileCount; ++i) {
            if ((la.tiles[i] != nullptr) != (lb.tiles[i] != nullptr)) return false;
            if (la.tiles[i] ? std::memcmp(la.tiles[i]->pixels, lb.tiles[i]->pixels,
                                          size_t(Tiles::kTileRowBytes) * 128) != 0
                            : la.fills[i] != lb.fills[i])
                return false;
        }
    }
    return true;
}

// Every form of rebuild leaves the levels exactly as the optimising pass over them would: the
// layers no longer run that pass after a rebuild. Faint blocks whose alpha comes out 0, uniform
// areas (opaque, translucent, transparent with colour) and absent tiles, by parts and whole,
// serial and on the pool.
template <class T>
void CheckRebuildsNeedNoOptimisingPass() {
    using P = typename neet::CImageTile<T, 128>::Pixel;
    using Chain = neet::CImageTileMip<T>;
    const int w = 700, h = 600;
    const bool wasMultiThreaded = neet::IsMultiThreaded();
    enum EForm { kFull, kRect, kRectSerial, kRectFromLevel3 };
    for (const EForm form : {kFull, kRect, kRectSerial, kRectFromLevel3}) {
        for (const bool pool : {false, true}) {
            SCOPED_TRACE(testing::Message() << "form " << int(form) << " pool " << pool);
            neet::SetMultiThreaded(pool);
            std::mt19937 rng(uint32_t(form * 2 + pool + 5));
            neet::CImageTile<T, 128> base(w, h);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) base.SetPixel(x, y, FaintPixel<P>(rng));
            base.FillRect(0, 0, 256, 256, P(0x80) << (sizeof(P) == 4 ? 24 : 48));
            base.FillRect(256, 0, 128, 128, P(0x00123456));
            base.SetTileValue(4, 0, 0);
            base.FillRect(0, 384, 700, 100, P(3));  // colour under alpha 0 across tiles
            Chain rebuilt, optimised;
            ASSERT_TRUE(rebuilt.AttachBase(&base));
            ASSERT_TRUE(optimised.AttachBase(&base));
            const TRect part(100, 60, 450, 500);
            // Two rounds: the second rebuilds over levels the first left behind.
            for (int round = 0; round < 2; ++round) {
                SCOPED_TRACE(testing::Message() << "round " << round);
                for (Chain* chain : {&rebuilt, &optimised}) {
                    switch (form) {
                        case kFull:
                            ASSERT_TRUE(chain->RebuildFull());
                            break;
                        case kRect:
                            ASSERT_TRUE(chain->RebuildRect(round == 0 ? TRect(0, 0, w, h) : part));
                            break;
                        case kRectSerial:
                            ASSERT_TRUE(
                                chain->RebuildRectSerial(round == 0 ? TRect(0, 0, w, h) : part));
                            break;
                        case kRectFromLevel3:
                            ASSERT_TRUE(chain->RebuildRect(part, 2));
                            ASSERT_TRUE(chain->RebuildRect(part, neet::kMipLevelCount, 3));
                            break;
                    }
                }
                optimised.OptimizeRect(TRect(0, 0, w, h));
                EXPECT_TRUE(SameLevels(rebuilt, optimised));
                ExpectLevelsClean(rebuilt);
                for (int y = part.y; y < part.y + 40; ++y)
                    for (int x = part.x; x < part.Right(); ++x)
                        base.SetPixel(x, y, FaintPixel<P>(rng));
            }
        }
    }
    neet::SetMultiThreaded(wasMultiThreaded);
}

TEST(MipRebuildClean, RebuildsLeaveThirtyTwoBitLevelsAsTheOptimisingPassWould) {
    CheckRebuildsNeedNoOptimisingPass<neet::CImage32>();
}

TEST(MipRebuildClean, RebuildsLeaveSixtyFourBitLevelsAsTheOptimisingPassWould) {
    CheckRebuildsNeedNoOptimisingPass<neet::CImage64>();
}

}  // namespace mip_rect_test
