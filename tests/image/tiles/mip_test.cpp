/*
 * Tests the chain of ten halved levels that CImageTileMip builds from a tiled base image, at 1, 8,
 * 16, 32 and 64 bits per pixel. The checks cover level sizes, the 2 x 2 block reductions, the
 * whole-tile kernels held to those block rules, and complete chains. A chain gets its base through
 * AttachBase, which also sizes the levels; after the base is edited, a rebuild carries the change
 * down from one level to the next. The rebuild forms (whole or rectangle, calling thread or
 * workers) are compared with one another and with a fresh chain over the same base. Thread
 * settings outlive a single test, so the tests that change them restore them through ThreadGuard.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <random>
#include <type_traits>
#include <vector>

#include "base/system/parallel.h"
#include "image/plain/image.h"
#include "image/tiles/mip.h"
#include "image/tiles/tile_image.h"

namespace mip_test {

using neet::CImage1;
using neet::CImage16;
using neet::CImage32;
using neet::CImage64;
using neet::CImage8;
using neet::CImageTile;
using neet::CImageTileMip;
using neet::TRect;
using Tile1 = CImageTile<CImage1, 128>;
using Tile8 = CImageTile<CImage8, 128>;
using Tile16 = CImageTile<CImage16, 128>;
using Tile32 = CImageTile<CImage32, 128>;
using Tile64 = CImageTile<CImage64, 128>;

// Records the thread settings on construction and puts them back on destruction. Since a failed
// ASSERT returns from the test body, a restore written at the end of a test could be skipped; the
// destructor runs on that path too. Declare the guard before the first call that changes a
// setting.
class ThreadGuard {
public:
    ThreadGuard() : multi_(neet::IsMultiThreaded()), count_(neet::GetConfiguredThreadCount()) {}
    ~ThreadGuard() {
        neet::SetMultiThreaded(multi_);
        neet::SetThreadCount(count_);
    }

private:
    bool multi_;
    int count_;
};

// Packs four 16-bit channels with blue lowest and alpha in the top 16 bits, the layout the 64-bit
// reductions read. Nothing is masked, so an argument above 65535 would spill into the next
// channel.
uint64_t Px64(uint64_t b, uint64_t g, uint64_t r, uint64_t a) {
    return b | (g << 16) | (r << 32) | (a << 48);
}

// Same size, same allocated tiles, same fills, same bytes in every allocated tile.
template <class Tile>
void ExpectSameTiles(const Tile& a, const Tile& b, const char* what, int level) {
    SCOPED_TRACE(testing::Message() << what << " level " << level);
    ASSERT_EQ(a.width, b.width);
    ASSERT_EQ(a.height, b.height);
    ASSERT_EQ(a.tileCount, b.tileCount);
    for (int i = 0; i < a.tileCount; ++i) {
        // Both sides must agree on whether the tile exists before either pointer is used: the test
        // of a.tiles[i] below then also covers b.tiles[i].
        ASSERT_EQ(a.tiles[i] != nullptr, b.tiles[i] != nullptr) << "tile " << i;
        if (a.tiles[i]) {
            // Compares the whole 128-row tile, including pixels past the image edge in the last
            // column and row of tiles, so stray writes there count as differences as well.
            ASSERT_EQ(0, std::memcmp(a.tiles[i]->pixels, b.tiles[i]->pixels,
                                     size_t(Tile::kTileRowBytes) * 128))
                << "tile " << i;
        } else {
            // The fill gives an absent tile its pixels, so it is compared only here; for an
            // allocated tile the bytes decide.
            ASSERT_EQ(a.fills[i], b.fills[i]) << "tile " << i;
        }
    }
}

// A failed ASSERT leaves only ExpectSameTiles, so the loop goes on and reports the other levels
// too. Level 0 is left out: it is the shared base, and a one-bit chain returns null for it.
template <class Chain>
void ExpectSameChains(const Chain& a, const Chain& b, const char* what) {
    for (int n = 1; n <= neet::kMipLevelCount; ++n)
        ExpectSameTiles(*a.GetLevel(n), *b.GetLevel(n), what, n);
}

// --- Level sizes -----------------------------------------------------------------------------

TEST(MipLevelSide, TableOfBaseSides) {
    struct Case {
        int base;
        std::vector<int> sides;
    };
    // A side is the base shifted right by the level number, plus 1 when that comes out odd, and
    // never under 1. It is taken from the base and not from the level above: for 1000, level 3 is
    // 125 -> 126 and level 4 is 1000 >> 4 = 62, whereas halving 126 would give 63 -> 64. A shift
    // that reaches 0 gives 1, as does a zero or negative base.
    const Case cases[] = {
        {1000, {500, 250, 126, 62, 32, 16, 8, 4, 2, 1}},
        {128, {64, 32, 16, 8, 4, 2, 2, 1, 1, 1}},
        {129, {64, 32, 16, 8, 4, 2, 2, 1, 1, 1}},
        {600, {300, 150, 76, 38, 18, 10, 4, 2, 2, 1}},
        {3, {2, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
        {1, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
        {0, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
        {-5, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    };
    for (const Case& c : cases)
        for (int n = 1; n <= 10; ++n)
            EXPECT_EQ(neet::MipLevelSide(c.base, n), c.sides[size_t(n - 1)])
                << "base " << c.base << " level " << n;
    EXPECT_EQ(neet::MipLevelSide(INT_MAX, 1), 1073741824);  // 1073741823.5 -> odd -> + 1
    // A level number far beyond the width of an int must still give 1, so the shift cannot be
    // applied to it blindly.
    EXPECT_EQ(neet::MipLevelSide(INT_MAX, INT_MAX), 1);
    EXPECT_EQ(neet::MipLevelSide(77, 0), 77);
}

TEST(MipChain, ResizeSizesEveryLevelFromTheBase) {
    Tile32 base(1000, 600);
    neet::CImageTileMip32 chain;
    // No ResizeLevels call follows: attaching alone has to size the levels.
    EXPECT_TRUE(chain.AttachBase(&base));
    const int w[] = {500, 250, 126, 62, 32, 16, 8, 4, 2, 1};
    const int h[] = {300, 150, 76, 38, 18, 10, 4, 2, 2, 1};
    for (int n = 1; n <= 10; ++n) {
        EXPECT_EQ(chain.GetLevel(n)->width, w[n - 1]);
        EXPECT_EQ(chain.GetLevel(n)->height, h[n - 1]);
        // Tile columns round up, so a level 500 wide has (500 + 127) / 128 = 4 columns, the last
        // one only partly inside.
        EXPECT_EQ(chain.GetLevel(n)->columns, (w[n - 1] + 127) / 128);
    }
}

TEST(MipChain, SameSizeKeepsGridsNewSizeLiftsCounters) {
    Tile32 base(300, 300);
    neet::CImageTileMip32 chain;
    ASSERT_TRUE(chain.AttachBase(&base));
    base.FillRect(0, 0, 300, 300, 0xFF102030u);
    // One odd pixel keeps level 1's first tile from being stored as a plain fill, so there is an
    // allocated tile for the resize to drop.
    base.SetPixel(5, 5, 0xFF000000u);
    ASSERT_TRUE(chain.RebuildLevels());
    Tile32* level1 = chain.GetLevel(1);
    ASSERT_GT(level1->CountAllocatedTiles(), 0);
    CImage32** grid = level1->tiles;
    const uint64_t before = level1->MaxCounter();
    ASSERT_GT(before, 0u);

    // The same size: cleared, the grid tables kept.
    ASSERT_TRUE(chain.ResizeLevels());
    EXPECT_EQ(level1->tiles, grid);
    EXPECT_EQ(level1->CountAllocatedTiles(), 0);
    // Base pixel (5, 5) falls in level pixel (5 / 2, 5 / 2) = (2, 2), which held a colour before
    // the resize and must read 0 after it.
    EXPECT_EQ(level1->GetPixel(2, 2), 0u);

    // A new size: every counter past the old maximum.
    ASSERT_TRUE(chain.RebuildLevels());
    const uint64_t maxBefore = level1->MaxCounter();
    base.Resize(700, 260);
    ASSERT_TRUE(chain.ResizeLevels());
    EXPECT_EQ(level1->width, 350);
    EXPECT_EQ(level1->height, 130);
    // The counters start above the old maximum and not from 0 again, so a counter remembered from
    // the old grid can't equal one in the new grid and pass for an unchanged tile.
    for (int i = 0; i < level1->tileCount; ++i)
        EXPECT_EQ(level1->records[i].changeCounter, maxBefore + 1);
}

TEST(MipChain, OneByOneBaseGivesTenOneByOneLevels) {
    Tile32 base(1, 1);
    base.SetPixel(0, 0, 0x80FF0000u);
    neet::CImageTileMip32 chain;
    ASSERT_TRUE(chain.AttachBase(&base));
    ASSERT_TRUE(chain.RebuildFull());
    for (int n = 1; n <= 10; ++n) {
        EXPECT_EQ(chain.GetLevel(n)->width, 1);
        EXPECT_EQ(chain.GetLevel(n)->height, 1);
    }
    // Only pixel (0, 0) is inside; the block's other three read the tile's zeros.
    EXPECT_EQ(chain.GetLevel(1)->GetPixel(0, 0), 0x20FF0000u);
}

TEST(MipChain, GetLevelBounds) {
    Tile32 base32(10, 10);
    neet::CImageTileMip32 chain32;
    chain32.AttachBase(&base32);
    // Level 0 is the base itself, not a copy.
    EXPECT_EQ(chain32.GetLevel(0), &base32);
    EXPECT_NE(chain32.GetLevel(10), nullptr);
    EXPECT_EQ(chain32.GetLevel(11), nullptr);
    EXPECT_EQ(chain32.GetLevel(-1), nullptr);

    Tile1 base1(10, 10);
    neet::CImageTileMip1 chain1;
    chain1.AttachBase(&base1);
    // The levels of a one-bit base hold 8-bit coverage, so the base has a different tile type from
    // its levels and can't be returned as one of them.
    EXPECT_EQ(chain1.GetLevel(0), nullptr);
    EXPECT_NE(chain1.GetLevel(1), nullptr);
    EXPECT_EQ(chain1.GetLevel(11), nullptr);
}

// --- 2 x 2 reductions ------------------------------------------------------------------------

TEST(MipReduce, EightAndSixteenBitMeans) {
    // The sum is truncated, not rounded: 101 >> 2 = 25. For 16 bits, three times 65535 plus 65534
    // is 262139, and >> 2 gives 65534.
    EXPECT_EQ(neet::MipReduce8(10, 20, 30, 41), (10 + 20 + 30 + 41) >> 2);
    EXPECT_EQ(neet::MipReduce8(255, 0, 0, 0), 63);
    EXPECT_EQ(neet::MipReduce8(255, 255, 255, 255), 255);
    EXPECT_EQ(neet::MipReduce16(65535, 65535, 65535, 65534), 65534);
    EXPECT_EQ(neet::MipReduce16(65535, 0, 0, 0), 16383);
}

// The 32-bit rule has four cases: alpha sum 0 gives 0; four equal alphas give the plain truncated
// mean of each channel; an alpha sum under 4 gives 0, since the resulting alpha would be 0;
// otherwise each colour channel is the alpha-weighted sum divided by the alpha sum. The resulting
// alpha is the alpha sum >> 2.
TEST(MipReduce, ThirtyTwoBitTable) {
    struct Case {
        uint32_t p[4];
        uint32_t expected;
        const char* what;
    };
    const Case cases[] = {
        {{0x00FFFFFFu, 0x00123456u, 0x00FF0000u, 0x000000FFu}, 0u, "transparent adds no colour"},
        {{0xFFFF0000u, 0xFFFF0000u, 0u, 0u}, 0x7FFF0000u, "two red two clear"},
        {{0xFFFF0000u, 0xFFFF0000u, 0x0000FF00u, 0x00FFFFFFu},
         0x7FFF0000u,
         "clear pixels' colour ignored"},
        {{0xFFFFFFFFu, 0u, 0u, 0u}, 0x3FFFFFFFu, "one white three clear"},
        {{0xFF0A141Eu, 0xFF0B151Fu, 0xFF0C1620u, 0xFF0E1822u},
         0xFF0B151Fu,
         "opaque, truncated mean"},
        {{0xFF102030u, 0xFF102030u, 0xFF102030u, 0xFF102030u}, 0xFF102030u, "identical"},
        {{0x05FF0000u, 0x05000000u, 0x0500FF00u, 0x05000001u},
         0x053F3F00u,
         "equal alphas, plain mean"},
        // Weighted: R = (255 * 200 + 0 * 100) / 300 = 170, A = 300 >> 2.
        {{0xC8FF0000u, 0x64000000u, 0u, 0u}, 0x4BAA0000u, "alpha-weighted"},
        // One alpha short of all opaque: weighted, R = 255 * 509 / 1019.
        {{0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFEFFFFFFu}, 0xFE7F7F7Fu, "sum 1019"},
        // The alpha sum on the edge of an alpha that comes out 0: under 4 no colour stays.
        {{0x02FF0000u, 0x01FF0000u, 0u, 0u}, 0u, "alpha sum 3 gives 0"},
        {{0x01FFFFFFu, 0u, 0u, 0u}, 0u, "alpha sum 1 gives 0"},
        {{0x02FF0000u, 0x02FF0000u, 0u, 0u}, 0x01FF0000u, "alpha sum 4 keeps its colour"},
        {{0x0300FF00u, 0x01FF0000u, 0u, 0u}, 0x013FBF00u, "alpha sum 4, weighted"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(neet::MipReduce32(c.p[0], c.p[1], c.p[2], c.p[3]), c.expected) << c.what;
}

// The 64-bit rule differs from the 32-bit one in its weights: each alpha is shifted right by 2
// first, and the divisor is the alpha sum >> 2. The shifts drop low bits, so the weights can add
// up to less than the divisor and a mixed block can come out slightly darker.
TEST(MipReduce, SixtyFourBitTable) {
    struct Case {
        uint64_t p[4];
        uint64_t expected;
        const char* what;
    };
    const Case cases[] = {
        {{Px64(100, 0, 9, 0), Px64(5, 5, 5, 0), 0, 0}, 0, "transparent adds no colour"},
        // Quartered weights 16383 each over the quartered sum 32767: 65535 * 32766 / 32767.
        {{Px64(0, 0, 65535, 65535), Px64(0, 0, 65535, 65535), 0, 0},
         Px64(0, 0, 65532, 32767),
         "two red two clear"},
        // Equal alphas 5 give the plain means (the quartered weights would give 1 / 5 of sums).
        {{Px64(100, 0, 0, 5), Px64(200, 0, 0, 5), Px64(300, 0, 0, 5), Px64(401, 8, 0, 5)},
         Px64(250, 2, 0, 5),
         "equal alphas"},
        {{Px64(1, 1, 1, 1), Px64(1, 1, 1, 1), Px64(1, 1, 1, 1), Px64(1, 1, 1, 0)},
         0,
         "quartered sum 0"},
        {{Px64(10, 20, 30, 65535), Px64(11, 21, 31, 65535), Px64(12, 22, 32, 65535),
          Px64(14, 24, 34, 65535)},
         Px64(11, 21, 31, 65535),
         "opaque mean"},
        // w = 16383 and 4096, c = (65535 + 16384) >> 2 = 20479: 65535 * 16383 / 20479 = 52427.
        {{Px64(65535, 0, 0, 65535), Px64(0, 0, 0, 16384), 0, 0},
         Px64(52427, 0, 0, 20479),
         "weighted by quartered alphas"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(neet::MipReduce64(c.p[0], c.p[1], c.p[2], c.p[3]), c.expected) << c.what;
}

// The reciprocal tables must give the quotient exactly; checked against division.
TEST(MipReduce, WeightedMeansMatchDivision) {
    std::mt19937 rng(12);
    // Restates the 32-bit rule with plain division. The order of the tests matters: the zero sum
    // is handled first because four alphas of 0 are also equal, and the equal-alpha case comes
    // before the weighted one.
    auto ref32 = [](const uint32_t* p) -> uint32_t {
        uint32_t a[4], s = 0;
        for (int i = 0; i < 4; ++i) s += a[i] = p[i] >> 24;
        if (s == 0) return 0;
        if (a[0] == a[1] && a[0] == a[2] && a[0] == a[3]) {
            uint32_t out = a[0] << 24;
            for (int sh = 0; sh < 24; sh += 8) {
                uint32_t t = 0;
                for (int i = 0; i < 4; ++i) t += (p[i] >> sh) & 0xFF;
                out |= (t >> 2) << sh;
            }
            return out;
        }
        // Reached only with unequal alphas summing to 1, 2 or 3, since four equal non-zero alphas
        // sum to at least 4. Without this test a colour would be left under an alpha of 0.
        if ((s >> 2) == 0) return 0;
        uint32_t out = (s >> 2) << 24;
        for (int sh = 0; sh < 24; sh += 8) {
            uint32_t t = 0;
            for (int i = 0; i < 4; ++i) t += ((p[i] >> sh) & 0xFF) * a[i];
            // A weighted mean can't exceed its largest input, so t / s stays within 255 and the
            // shifted value doesn't run into the neighbouring channel.
            out |= (t / s) << sh;
        }
        return out;
    };
    // The 64-bit counterpart. With quartered weights the largest weighted sum is 4 * 65535 * 16383
    // = 4294639620, which is still below 2^32.
    auto ref64 = [](const uint64_t* p) -> uint64_t {
        uint64_t a[4], s = 0;
        for (int i = 0; i < 4; ++i) s += a[i] = p[i] >> 48;
        if (s == 0) return 0;
        if (a[0] == a[1] && a[0] == a[2] && a[0] == a[3]) {
            uint64_t out = a[0] << 48;
            for (int sh = 0; sh < 48; sh += 16) {
                uint64_t t = 0;
                for (int i = 0; i < 4; ++i) t += (p[i] >> sh) & 0xFFFF;
                out |= (t >> 2) << sh;
            }
            return out;
        }
        // The divisor is the quartered sum, not the sum of the quartered alphas. It is never
        // smaller than that sum, so t / c stays within 65535. Alphas 3, 3, 3, 0 give c = 9 >> 2 =
        // 2 while their weights are all 0, so the colour becomes 0 under an alpha of 2.
        const uint64_t c = s >> 2;
        if (c == 0) return 0;
        uint64_t out = c << 48;
        for (int sh = 0; sh < 48; sh += 16) {
            uint64_t t = 0;
            for (int i = 0; i < 4; ++i) t += ((p[i] >> sh) & 0xFFFF) * (a[i] >> 2);
            out |= (t / c) << sh;
        }
        return out;
    };
    // Extreme channels and alphas are the likeliest to expose a short reciprocal.
    const uint32_t chan32[] = {0, 1, 254, 255};
    const uint32_t alpha32[] = {0, 1, 2, 127, 128, 253, 254, 255};
    for (int i = 0; i < 200000; ++i) {
        uint32_t p[4];
        for (uint32_t& x : p) {
            // Drawn anew for each pixel, so one block can mix extreme pixels with ordinary ones.
            const bool edge = rng() & 1;
            const uint32_t a = edge ? alpha32[rng() % 8] : rng() & 0xFF;
            // Multiplying by 0x010101 copies the chosen byte into all three colour channels: 254
            // becomes 0xFEFEFE.
            const uint32_t c = edge ? chan32[rng() % 4] * 0x010101u : rng() & 0xFFFFFF;
            x = (a << 24) | c;
        }
        ASSERT_EQ(neet::MipReduce32(p[0], p[1], p[2], p[3]), ref32(p));
    }
    // 3 and 4 lie on either side of the quartering step, 3 >> 2 = 0 and 4 >> 2 = 1, and 65532 and
    // 65535 share the weight 16383.
    const uint64_t alpha64[] = {0, 1, 3, 4, 5, 32768, 65532, 65534, 65535};
    for (int i = 0; i < 200000; ++i) {
        uint64_t p[4];
        for (uint64_t& x : p) {
            const bool edge = rng() & 1;
            const uint64_t a = edge ? alpha64[rng() % 9] : rng() & 0xFFFF;
            // The two constants set all three 16-bit colour channels to 65535 or to 65534. The
            // other branch joins two 32-bit draws into 48 bits, and its mask keeps them out of the
            // alpha.
            const uint64_t c = edge ? ((rng() & 1) ? 0xFFFFFFFFFFFFull : 0xFFFEFFFEFFFEull)
                                    : ((uint64_t(rng()) << 16) ^ rng()) & 0xFFFFFFFFFFFFull;
            x = (a << 48) | c;
        }
        ASSERT_EQ(neet::MipReduce64(p[0], p[1], p[2], p[3]), ref64(p));
    }
}

// Whole tiles through the kernels against the block rules, with few distinct alphas so that
// runs of equal-alpha blocks (the fast path), transparent blocks and mixed ones all occur.
TEST(MipReduce, TileKernelsMatchTheBlockRules) {
    std::mt19937 rng(77);
    const uint32_t alphas32[] = {0, 0, 255, 255, 255, 128};
    // The destination starts with a marker value so that a write outside the 64 x 64 quadrant
    // shows up.
    std::vector<uint32_t> s32(128 * 128), d32(128 * 128, 0xABABABABu);
    for (int round = 0; round < 8; ++round) {
        for (size_t i = 0; i < s32.size(); ++i) {
            // Two rows by four columns share an alpha more often than not.
            const size_t group = (i / 256) * 32 + (i % 128) / 4;
            // Seven draws in eight take the group's alpha and the eighth takes any of the six.
            // Adding the round moves the alphas along, so a given place in the tile meets
            // different ones from round to round.
            const uint32_t a = alphas32[(rng() % 8 < 7 ? group + size_t(round) : rng()) % 6];
            s32[i] = (a << 24) | (rng() & 0xFFFFFF);
        }
        uint64_t value = 0;
        // The colours are random, so the kernel must not report the tile as uniform. The fill
        // argument is 0 here because a source tile is present.
        EXPECT_FALSE(neet::ReduceTile32(s32.data(), d32.data(), 0, value));
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                // b points at the block's top left pixel; b[128] and b[129] are the two below it,
                // as a tile row is 128 pixels.
                const uint32_t* b = &s32[size_t(2 * y * 128 + 2 * x)];
                ASSERT_EQ(d32[size_t(y * 128 + x)], neet::MipReduce32(b[0], b[1], b[128], b[129]))
                    << round << ": " << x << "," << y;
            }
        // Index 64 is the first pixel to the right of the quadrant. The kernel steps by a full
        // 128-pixel row in the destination too, because it writes one quarter of a whole level
        // tile.
        EXPECT_EQ(d32[64], 0xABABABABu);
    }
    // A quadrant off the 16-byte grid is written as well (no streaming stores there).
    std::vector<uint32_t> shifted(128 * 128 + 1, 0);
    uint64_t value = 0;
    EXPECT_FALSE(neet::ReduceTile32(s32.data(), shifted.data() + 1, 0, value));
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            ASSERT_EQ(shifted[size_t(y * 128 + x) + 1], d32[size_t(y * 128 + x)]);
    std::vector<uint64_t> s64(128 * 128), d64(128 * 128, 0);
    const uint64_t alphas64[] = {0, 3, 5, 65535, 65535, 40000};
    // Same grouping as above. Two 32-bit draws, one shifted by 16, fill exactly the low 48 bits
    // and leave the alpha alone.
    for (size_t i = 0; i < s64.size(); ++i)
        s64[i] = (alphas64[((i / 256) * 32 + (i % 128) / 4) % 6] << 48) |
                 ((uint64_t(rng()) << 16) ^ rng());
    EXPECT_FALSE(neet::ReduceTile64(s64.data(), d64.data(), 0, value));
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const uint64_t* b = &s64[size_t(2 * y * 128 + 2 * x)];
            ASSERT_EQ(d64[size_t(y * 128 + x)], neet::MipReduce64(b[0], b[1], b[128], b[129]));
        }
    std::vector<uint16_t> s16(128 * 128), d16(128 * 128, 0);
    for (uint16_t& v : s16) v = uint16_t(rng());
    EXPECT_FALSE(neet::ReduceTile16(s16.data(), d16.data(), 0, value));
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const uint16_t* b = &s16[size_t(2 * y * 128 + 2 * x)];
            ASSERT_EQ(d16[size_t(y * 128 + x)], neet::MipReduce16(b[0], b[1], b[128], b[129]));
        }
}

TEST(MipReduce, OneBitCoverage) {
    // Coverage is 64 for each set pixel, except that a full block gives 255 and not 256, which
    // would not fit in 8 bits.
    const int expected[] = {0, 64, 128, 192, 255};
    for (int n = 0; n <= 4; ++n) EXPECT_EQ(neet::MipCoverage1(n), expected[n]);
    // Through a chain: blocks with 0..4 set pixels side by side.
    Tile1 base(16, 2);
    // Block n occupies columns 2n and 2n + 1, and its k-th pixel is set left to right, then down.
    // For n = 3 that sets (6, 0), (7, 0) and (6, 1), so level pixel 3 must read 192.
    for (int n = 0; n <= 4; ++n)
        for (int k = 0; k < n; ++k) base.SetPixel(2 * n + (k & 1), k >> 1, 1);
    neet::CImageTileMip1 chain;
    ASSERT_TRUE(chain.AttachBase(&base));
    ASSERT_TRUE(chain.RebuildFull());
    for (int n = 0; n <= 4; ++n) EXPECT_EQ(chain.GetLevel(1)->GetPixel(n, 0), expected[n]);
    // Then 8-bit means: (0 + 64) >> 2 ... of the next level.
    EXPECT_EQ(chain.GetLevel(2)->GetPixel(0, 0), (0 + 64) >> 2);
    EXPECT_EQ(chain.GetLevel(2)->GetPixel(1, 0), (128 + 192) >> 2);
}

// A tile of one colour reduces by the same rule as its pixels: an alpha-0 colour gives 0
// whether the tile is absent with that fill, allocated and uniform, or painted by pixels.
TEST(MipReduce, TransparentColouredTilesGiveZero) {
    // Starts at 1 so that the 0 expected below proves the kernel stored a result.
    uint64_t value = 1;
    std::vector<uint32_t> src(128 * 128, 0x00FF0000u), dst(128 * 128, 0xDEADBEEFu);
    EXPECT_TRUE(neet::ReduceTile32(src.data(), dst.data(), 0, value));
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(dst[0], 0u);
    EXPECT_EQ(dst[63 * 128 + 63], 0u);
    EXPECT_EQ(dst[64], 0xDEADBEEFu);  // outside the quadrant
    // A null source stands for an absent tile: the fill takes the place of its pixels and goes
    // through the same reduction, so the quadrant gets 0 and not the transparent red.
    EXPECT_TRUE(neet::ReduceTile32(nullptr, dst.data(), 0x00FF0000u, value));
    EXPECT_EQ(dst[5 * 128 + 7], 0u);

    std::vector<uint64_t> src64(128 * 128, Px64(1, 2, 3, 0)), dst64(128 * 128, 7);
    EXPECT_TRUE(neet::ReduceTile64(src64.data(), dst64.data(), 0, value));
    EXPECT_EQ(value, 0u);
    EXPECT_TRUE(neet::ReduceTile64(nullptr, dst64.data(), Px64(1, 2, 3, 0), value));
    EXPECT_EQ(dst64[128 + 1], 0u);

    // Two base tiles side by side reduce into one level tile, tile 0 into columns 0 to 63 and tile
    // 1 into columns 64 to 127.
    Tile32 base(256, 128);
    base.SetTileValue(0, 0, 0x00FF0000u);          // absent, transparent red fill
    base.FillRect(128, 0, 128, 128, 0x00FF0000u);  // whatever form the fill takes
    base.SetPixel(200, 100, 0xFF00FF00u);          // keeps tile 1 non-uniform
    base.SetPixel(201, 100, 0xFF00FF00u);
    neet::CImageTileMip32 chain;
    ASSERT_TRUE(chain.AttachBase(&base));
    ASSERT_TRUE(chain.RebuildFull());
    EXPECT_EQ(chain.GetLevel(1)->GetPixel(10, 10), 0u);
    EXPECT_EQ(chain.GetLevel(1)->GetPixel(70, 10), 0u);
    // Level pixel (100, 50) covers base pixels (200, 100) to (201, 101): two opaque green ones and
    // two transparent red ones. Alpha is 510 >> 2 = 127 = 0x7F, and the red has no weight.
    EXPECT_EQ(chain.GetLevel(1)->GetPixel(100, 50), 0x7F00FF00u);
}

TEST(MipReduce, SixtyFourBitEqualAlphaTilesGivePlainMeans) {
    Tile64 base(128, 128);
    base.SetPixel(0, 0, Px64(100, 0, 0, 5));
    base.SetPixel(1, 0, Px64(200, 0, 0, 5));
    base.SetPixel(0, 1, Px64(300, 0, 0, 5));
    base.SetPixel(1, 1, Px64(400, 0, 0, 5));
    neet::CImageTileMip64 chain;
    ASSERT_TRUE(chain.AttachBase(&base));
    ASSERT_TRUE(chain.RebuildRect(TRect(0, 0, 2, 2)));
    // Tells the equal-alpha rule from the weighted one: the plain mean is 1000 >> 2 = 250, while
    // quartered weights would give 1000 * (5 >> 2) / (20 >> 2) = 200.
    EXPECT_EQ(chain.GetLevel(1)->GetPixel(0, 0), Px64(250, 0, 0, 5));
}

TEST(MipChain, UniformRedTileGivesRedBlocks) {
    Tile32 base(512, 512);
    base.FillRect(128, 128, 128, 128, 0xFFFF0000u);
    neet::CImageTileMip32 chain;
    ASSERT_TRUE(chain.AttachBase(&base));
    ASSERT_TRUE(chain.RebuildFull());
    const Tile32& l1 = *chain.GetLevel(1);
    const Tile32& l2 = *chain.GetLevel(2);
    // The scan runs a few pixels beyond the red square on all sides, and across the level tile
    // border at 128, so colour leaking over an edge or a quadrant put in the wrong place is found.
    for (int y = 60; y < 132; ++y)
        for (int x = 60; x < 132; ++x)
            ASSERT_EQ(l1.GetPixel(x, y),
                      (x >= 64 && x < 128 && y >= 64 && y < 128) ? 0xFFFF0000u : 0u);
    for (int y = 30; y < 66; ++y)
        for (int x = 30; x < 66; ++x)
            ASSERT_EQ(l2.GetPixel(x, y),
                      (x >= 32 && x < 64 && y >= 32 && y < 64) ? 0xFFFF0000u : 0u);
}

TEST(MipChain, UniformAreasBecomeFillsAndZeroAreasAllocateNothing) {
    Tile32 base(1000, 1000);
    neet::CImageTileMip32 chain;
    ASSERT_TRUE(chain.AttachBase(&base));
    ASSERT_TRUE(chain.RebuildFull());
    for (int n = 1; n <= 10; ++n) EXPECT_EQ(chain.GetLevel(n)->CountAllocatedTiles(), 0);

    // Allocated tiles of zeros (an erased area) and one opaque colour over four whole tiles.
    base.EnsureTilesInRect(0, 0, 1000, 1000);
    base.FillRect(512, 512, 256, 256, 0xFF336699u);
    ASSERT_TRUE(chain.RebuildFull());
    // The colour covers base tiles 4 and 5 both ways, which is level 1 pixels 256 to 383, exactly
    // tile (2, 2), so that tile can be a fill. On level 2 it shrinks to pixels 128 to 191, one
    // quadrant of tile (1, 1), which therefore has to be allocated.
    EXPECT_EQ(chain.GetLevel(1)->CountAllocatedTiles(), 0);
    EXPECT_EQ(chain.GetLevel(1)->GetTileFill(2, 2), 0xFF336699u);
    EXPECT_EQ(chain.GetLevel(2)->CountAllocatedTiles(), 1);

    // Uniform source tiles need no level tile at all, not even for a moment.
    chain.GetLevel(1)->SimulateAllocationFailure(true);
    ASSERT_TRUE(chain.ResizeLevels());
    ASSERT_TRUE(chain.RebuildFull());
    // With allocation made to fail, a count of 0 shows that none was even attempted.
    EXPECT_EQ(chain.GetLevel(1)->CountFailedAllocations(), 0u);
    EXPECT_EQ(chain.GetLevel(1)->GetPixel(300, 300), 0xFF336699u);
    chain.GetLevel(1)->SimulateAllocationFailure(false);

    // Serial and rectangle forms the same.
    ASSERT_TRUE(chain.ResizeLevels());
    ASSERT_TRUE(chain.RebuildLevels());
    EXPECT_EQ(chain.GetLevel(1)->CountAllocatedTiles(), 0);
    ASSERT_TRUE(chain.ResizeLevels());
    ASSERT_TRUE(chain.RebuildRectSerial(TRect(0, 0, 1000, 1000)));
    EXPECT_EQ(chain.GetLevel(1)->CountAllocatedTiles(), 0);
}

TEST(MipChain, AbsentFillSevenGivesSevens) {
    Tile8 base(512, 256);
    base.SetTileValue(1, 0, 7);
    base.SetPixel(0, 0, 200);  // another quadrant of the same level tile is painted
    neet::CImageTileMip8 chain;
    ASSERT_TRUE(chain.AttachBase(&base));
    ASSERT_TRUE(chain.RebuildFull());
    const Tile8& l1 = *chain.GetLevel(1);
    EXPECT_TRUE(l1.IsTileAllocated(0, 0));
    // Base tile (1, 0) lands in the upper right quadrant, columns 64 to 127. Since the level tile
    // is allocated, the fill 7 has to be written there as pixels.
    for (int y = 0; y < 64; y += 9)
        for (int x = 64; x < 128; x += 7) EXPECT_EQ(l1.GetPixel(x, y), 7);
    EXPECT_EQ(l1.GetPixel(0, 0), 50);
}

// --- Rebuild forms ---------------------------------------------------------------------------

template <class T>
struct TDepthInfo;
template <>
struct TDepthInfo<CImage8> {
    using Chain = neet::CImageTileMip8;
    // About half the draws come from a short list of special values, so equal and extreme pixels
    // turn up far more often than by chance alone. The other depths work the same way, apart from
    // one bit, which has only two values.
    static uint8_t Value(std::mt19937& rng) {
        const uint8_t v[] = {0, 1, 7, 128, 254, 255};
        return (rng() & 1) ? v[rng() % 6] : uint8_t(rng());
    }
};
template <>
struct TDepthInfo<CImage16> {
    using Chain = neet::CImageTileMip16;
    static uint16_t Value(std::mt19937& rng) {
        const uint16_t v[] = {0, 1, 7, 32768, 65534, 65535};
        return (rng() & 1) ? v[rng() % 6] : uint16_t(rng());
    }
};
template <>
struct TDepthInfo<CImage32> {
    using Chain = neet::CImageTileMip32;
    static uint32_t Value(std::mt19937& rng) {
        const uint32_t v[] = {0, 0x00FF0000u, 0xFFFF0000u, 0x80102030u, 0x01FFFFFFu, 0xFF000000u};
        return (rng() & 1) ? v[rng() % 6] : uint32_t(rng());
    }
};
template <>
struct TDepthInfo<CImage64> {
    using Chain = neet::CImageTileMip64;
    static uint64_t Value(std::mt19937& rng) {
        const uint64_t v[] = {0,
                              Px64(9, 9, 9, 0),
                              Px64(0, 0, 65535, 65535),
                              Px64(1, 2, 3, 5),
                              Px64(65535, 65535, 65535, 3),
                              Px64(0, 0, 0, 65535)};
        return (rng() & 1) ? v[rng() % 6] : (uint64_t(rng()) << 32) | rng();
    }
};
template <>
struct TDepthInfo<CImage1> {
    using Chain = neet::CImageTileMip1;
    static uint8_t Value(std::mt19937& rng) { return rng() & 1; }
};

// One random edit: a rectangle fill, a scatter of pixels, or a tile set to a fill value.
template <class T>
TRect RandomEdit(CImageTile<T, 128>& image, std::mt19937& rng) {
    using Info = TDepthInfo<T>;
    // Kind 0 sets a whole tile, 1 fills a rectangle of up to 600 x 500, 2 gives each pixel its own
    // value, and 3 paints one value pixel by pixel, which can leave a uniform area that no fill
    // call made.
    const int kind = static_cast<int>(rng() % 4);
    if (kind == 0) {
        const int col = static_cast<int>(rng() % unsigned(image.columns));
        const int row = static_cast<int>(rng() % unsigned(image.rows));
        image.SetTileValue(col, row, Info::Value(rng));
        return TRect(col * 128, row * 128, 128, 128);
    }
    const int w = 1 + static_cast<int>(rng() % (kind == 1 ? 600u : 48u));
    const int h = 1 + static_cast<int>(rng() % (kind == 1 ? 500u : 48u));
    const int x = static_cast<int>(rng() % unsigned(image.width + 40)) - 20;
    const int y = static_cast<int>(rng() % unsigned(image.height + 40)) - 20;
    if (kind == 1) {
        image.FillRect(x, y, w, h, Info::Value(rng));
    } else {
        const auto v = Info::Value(rng);
        for (int yy = y; yy < y + h; ++yy)
            for (int xx = x; xx < x + w; ++xx)
                image.SetPixel(xx, yy, kind == 2 ? Info::Value(rng) : v);
    }
    return TRect(x, y, w, h);
}

// An empty fixture, there only so that the typed tests can run once for each pixel type in Depths.
template <class T>
class MipRebuildForms : public testing::Test {};
using Depths = testing::Types<CImage1, CImage8, CImage16, CImage32, CImage64>;
TYPED_TEST_SUITE(MipRebuildForms, Depths);

TYPED_TEST(MipRebuildForms, EveryFormMatchesARebuildFromScratch) {
    using T = TypeParam;
    using Chain = typename TDepthInfo<T>::Chain;
    ThreadGuard guard;
    neet::SetMultiThreaded(true);
    neet::SetThreadCount(4);  // jobs run on the pool even on a small machine
    std::mt19937 rng(1234);
    CImageTile<T, 128> base(1130, 650);
    Chain serial, parallel, whole, wholeSerial;
    ASSERT_TRUE(serial.AttachBase(&base));
    ASSERT_TRUE(parallel.AttachBase(&base));
    ASSERT_TRUE(whole.AttachBase(&base));
    ASSERT_TRUE(wholeSerial.AttachBase(&base));
    for (int step = 0; step < 24; ++step) {
        const TRect r = RandomEdit(base, rng);
        // The results are not asserted, because an edit that misses the image returns a rectangle
        // the rebuild refuses with false.
        serial.RebuildRectSerial(r);
        parallel.RebuildRect(r);
        // The two whole-image chains skip five edits and then catch up with six at once, so they
        // rebuild over stale levels. The rectangle chains follow each edit and would keep any
        // mistake until this comparison.
        if (step % 6 == 5) {
            whole.RebuildFull();
            wholeSerial.RebuildLevels();
            // A new chain has no earlier levels to inherit, which makes it the reference for the
            // other four.
            Chain scratch;
            ASSERT_TRUE(scratch.AttachBase(&base));
            ASSERT_TRUE(scratch.RebuildLevels());
            ExpectSameChains(serial, scratch, "serial rectangle");
            ExpectSameChains(parallel, scratch, "parallel rectangle");
            ExpectSameChains(whole, scratch, "whole");
            ExpectSameChains(wholeSerial, scratch, "whole serial");
            // The pixels of every level are the reduction of the level above.
            const auto& l1 = *scratch.GetLevel(1);
            for (int y = 0; y < l1.height; y += 13)
                for (int x = 0; x < l1.width; x += 11) {
                    const auto a = base.GetPixel(2 * x, 2 * y), b = base.GetPixel(2 * x + 1, 2 * y);
                    const auto c = base.GetPixel(2 * x, 2 * y + 1);
                    const auto d = base.GetPixel(2 * x + 1, 2 * y + 1);
                    uint64_t expected;
                    // For one-bit pixels the sum of the four values is the number of set pixels,
                    // which is what MipCoverage1 takes.
                    if constexpr (std::is_same<T, CImage1>::value)
                        expected = neet::MipCoverage1(a + b + c + d);
                    else if constexpr (std::is_same<T, CImage8>::value)
                        expected = neet::MipReduce8(a, b, c, d);
                    else if constexpr (std::is_same<T, CImage16>::value)
                        expected = neet::MipReduce16(a, b, c, d);
                    else if constexpr (std::is_same<T, CImage32>::value)
                        expected = neet::MipReduce32(a, b, c, d);
                    else
                        expected = neet::MipReduce64(a, b, c, d);
                    // The last column and row of an odd base pair with pixels past its edge.
                    if (2 * x + 1 < base.width && 2 * y + 1 < base.height) {
                        ASSERT_EQ(uint64_t(l1.GetPixel(x, y)), expected) << x << "," << y;
                    }
                }
        }
    }
    // Serial and parallel rectangle rebuilds also counted the same.
    for (int n = 1; n <= 10; ++n) {
        const auto& a = *serial.GetLevel(n);
        const auto& b = *parallel.GetLevel(n);
        for (int i = 0; i < a.tileCount; ++i)
            EXPECT_EQ(a.records[i].changeCounter, b.records[i].changeCounter) << n << " " << i;
    }
}

// A whole rebuild shares level tiles among the workers. On bases of odd sides, over level
// tiles left from an earlier picture (rewritten, folded or kept as fills), it leaves the levels
// and every tile's change counter as the calling thread alone does, and the levels of a
// rebuild from scratch.
TYPED_TEST(MipRebuildForms, WholeRebuildOnWorkersEqualsSerialOnOddSides) {
    using T = TypeParam;
    using Chain = typename TDepthInfo<T>::Chain;
    ThreadGuard guard;
    struct Size {
        int w, h;
    };
    // In tiles these are 17 x 13, 2 x 32 and 24 x 3, all above the 16 source tiles from which a
    // level goes through jobs. Sides such as 2049 and 257 leave a last tile only one pixel wide or
    // high.
    const Size sizes[] = {{2049, 1537}, {129, 4095}, {3001, 257}};
    for (const Size& size : sizes) {
        for (int threads : {3, 8}) {
            SCOPED_TRACE(testing::Message() << size.w << " x " << size.h << ", " << threads);
            std::mt19937 rng(unsigned(size.w * 31 + size.h + threads));
            CImageTile<T, 128> base(size.w, size.h);
            Chain alone, pooled;
            ASSERT_TRUE(alone.AttachBase(&base));
            ASSERT_TRUE(pooled.AttachBase(&base));
            for (int i = 0; i < 12; ++i) RandomEdit(base, rng);
            // Both chains get the same earlier picture first. Otherwise their counters would start
            // apart and could not be compared after the rebuild under test.
            alone.RebuildLevels();
            pooled.RebuildLevels();
            for (int i = 0; i < 30; ++i) RandomEdit(base, rng);
            base.ClearTile(0, 0);  // an earlier level tile to fold back into a fill

            // The setting is shared, not kept per chain, so the serial chain is rebuilt while
            // workers are off, before they are turned on for the other.
            neet::SetMultiThreaded(false);
            ASSERT_TRUE(alone.RebuildFull());
            neet::SetMultiThreaded(true);
            neet::SetThreadCount(threads);
            const uint64_t before = neet::CountMipJobRuns();
            ASSERT_TRUE(pooled.RebuildFull());
            // Without this the test could pass with both chains built on the calling thread.
            EXPECT_GT(neet::CountMipJobRuns(), before);  // the workers did take levels

            ExpectSameChains(pooled, alone, "workers against the calling thread");
            for (int n = 1; n <= 10; ++n) {
                const auto& a = *alone.GetLevel(n);
                const auto& b = *pooled.GetLevel(n);
                for (int i = 0; i < a.tileCount; ++i)
                    ASSERT_EQ(a.records[i].changeCounter, b.records[i].changeCounter)
                        << "level " << n << " tile " << i;
            }
            Chain scratch;
            ASSERT_TRUE(scratch.AttachBase(&base));
            ASSERT_TRUE(scratch.RebuildLevels());
            ExpectSameChains(pooled, scratch, "workers against a rebuild from scratch");
        }
    }
}

TEST(MipRebuild, ParallelEqualsSerialWithPoolOnOrOff) {
    ThreadGuard guard;
    std::mt19937 rng(99);
    Tile32 base(2100, 1300);
    for (int i = 0; i < 40; ++i) RandomEdit(base, rng);
    neet::CImageTileMip32 a, b, c;
    a.AttachBase(&base);
    b.AttachBase(&base);
    c.AttachBase(&base);
    neet::SetMultiThreaded(true);
    neet::SetThreadCount(0);
    a.RebuildFull();
    neet::SetThreadCount(3);
    // A rectangle that covers the whole base must leave the same levels as RebuildFull.
    b.RebuildRect(TRect(0, 0, 2100, 1300));
    neet::SetMultiThreaded(false);
    c.RebuildFull();
    ExpectSameChains(a, b, "automatic against three threads");
    ExpectSameChains(a, c, "pool against one thread");
}

TEST(MipRebuild, OnePixelChangeRefreshesEveryLevel) {
    Tile32 base(2000, 2000);
    neet::CImageTileMip32 chain;
    chain.AttachBase(&base);
    base.FillRect(0, 0, 2000, 2000, 0xFF808080u);
    base.SetPixel(1000, 1000, 0xFF000000u);  // keeps level tiles from folding to fills
    chain.RebuildFull();
    // Level tiles allocated at (0, 0) so that their counters show the rewrite.
    base.SetPixel(1, 1, 0xFF000000u);
    chain.RebuildFull();
    std::vector<uint64_t> before;
    // Level n's counter is stored at index n - 1.
    for (int n = 1; n <= 10; ++n) before.push_back(chain.GetLevel(n)->GetCounter(0, 0));
    base.SetPixel(0, 0, 0xFFFFFFFFu);
    ASSERT_TRUE(chain.RebuildRect(TRect(0, 0, 1, 1)));
    // A 1 x 1 rectangle still has to reach all ten levels: at each one it is widened to the level
    // pixel that covers it, never rounded away to nothing.
    for (int n = 1; n <= 10; ++n)
        EXPECT_GT(chain.GetLevel(n)->GetCounter(0, 0), before[size_t(n - 1)]) << "level " << n;
    // Far tiles are not touched.
    const uint64_t far = chain.GetLevel(1)->GetCounter(7, 7);
    base.SetPixel(300, 300, 0xFF0000FFu);
    ASSERT_TRUE(chain.RebuildRectSerial(TRect(300, 300, 10, 10)));
    EXPECT_EQ(chain.GetLevel(1)->GetCounter(7, 7), far);
    EXPECT_EQ(chain.GetLevel(1)->GetPixel(150, 150),
              neet::MipReduce32(0xFF0000FFu, 0xFF808080u, 0xFF808080u, 0xFF808080u));
}

TEST(MipRebuild, LevelCountLimitsTheRebuild) {
    Tile16 base(1024, 1024);
    neet::CImageTileMip16 chain;
    ASSERT_TRUE(chain.AttachBase(&base));
    base.FillRect(0, 0, 700, 700, 40000);
    ASSERT_TRUE(chain.RebuildRectSerial(TRect(0, 0, 700, 700), 3));
    // The filled square is 700 >> 3 = 87 pixels wide on level 3 and still 21 on level 5, so (10,
    // 10) lies inside it on all the levels read here. A 0 there means the level was not built.
    EXPECT_EQ(chain.GetLevel(3)->GetPixel(10, 10), 40000);
    EXPECT_EQ(chain.GetLevel(4)->GetPixel(10, 10), 0);
    ASSERT_TRUE(chain.RebuildRect(TRect(0, 0, 700, 700), 4));
    EXPECT_EQ(chain.GetLevel(4)->GetPixel(10, 10), 40000);
    EXPECT_EQ(chain.GetLevel(5)->GetPixel(10, 10), 0);
    // Zero or fewer levels write nothing; more than ten mean ten.
    EXPECT_TRUE(chain.UpdateRect(TRect(0, 0, 700, 700), 0));
    EXPECT_EQ(chain.GetLevel(5)->GetPixel(10, 10), 0);
    EXPECT_TRUE(chain.UpdateRect(TRect(0, 0, 700, 700), 99));
    neet::CImageTileMip16 scratch;
    ASSERT_TRUE(scratch.AttachBase(&base));
    ASSERT_TRUE(scratch.RebuildLevels());
    ExpectSameChains(chain, scratch, "after ten levels");
}

// A level range of 15 source tiles is reduced on the calling thread, one of 16 through jobs.
TEST(MipRebuild, SmallRangesSkipThePool) {
    Tile8 base(1024, 1024);
    base.FillRect(0, 0, 1024, 1024, 9);
    // One differing pixel in each of the 64 tiles, at offset (5, 5).
    for (int y = 5; y < 1024; y += 128)
        for (int x = 5; x < 1024; x += 128) base.SetPixel(x, y, 1);  // no tile uniform
    neet::CImageTileMip8 chain;
    ASSERT_TRUE(chain.AttachBase(&base));
    const uint64_t before = neet::CountMipJobRuns();
    // Reads 3 x 5 = 15 source tiles for level 1, one short of the limit, and fewer for each later
    // level, so the job count stays put.
    ASSERT_TRUE(chain.RebuildRect(TRect(0, 0, 3 * 128, 5 * 128)));  // 3 x 5, then 2 x 3 ...
    EXPECT_EQ(neet::CountMipJobRuns(), before);
    ASSERT_TRUE(chain.RebuildRect(TRect(0, 0, 4 * 128, 4 * 128)));  // 4 x 4, then 2 x 2 ...
    // Only level 1, with 4 x 4 = 16 source tiles, goes through jobs; level 2 reads 2 x 2 tiles of
    // level 1. The count therefore rises by one for a level, not for a rebuild or for a worker.
    EXPECT_EQ(neet::CountMipJobRuns(), before + 1);
    ASSERT_TRUE(chain.RebuildRectSerial(TRect(0, 0, 1024, 1024)));
    EXPECT_EQ(neet::CountMipJobRuns(), before + 1);
    // Level 2 pixel 100 covers base pixels 400 to 403, between the odd pixels at 389 and 517, so
    // it is still 9.
    EXPECT_EQ(chain.GetLevel(2)->GetPixel(100, 100), 9);
}

TEST(MipRebuild, JobGrouping) {
    using Groups = std::vector<std::vector<int>>;
    // Records are dealt out in turn, record i to group i % 4 here, so group sizes differ by at
    // most one. There are never more groups than records, and a request for 0 groups is treated as
    // 1.
    EXPECT_EQ(neet::GroupMipRecords(10, 4), (Groups{{0, 4, 8}, {1, 5, 9}, {2, 6}, {3, 7}}));
    EXPECT_EQ(neet::GroupMipRecords(4, 4), (Groups{{0}, {1}, {2}, {3}}));
    EXPECT_EQ(neet::GroupMipRecords(5, 4), (Groups{{0, 4}, {1}, {2}, {3}}));
    EXPECT_EQ(neet::GroupMipRecords(3, 16), (Groups{{0}, {1}, {2}}));
    EXPECT_TRUE(neet::GroupMipRecords(0, 4).empty());
    EXPECT_EQ(neet::GroupMipRecords(2, 0), (Groups{{0, 1}}));
}

TEST(MipRebuild, RunJobsRunsEveryRecordOnce) {
    ThreadGuard guard;
    neet::SetMultiThreaded(true);
    neet::SetThreadCount(4);
    // 37 records don't divide evenly by 4 threads, so the groups are of unequal length and a
    // record lost at the end of one would show.
    std::vector<std::vector<uint8_t>> dst(37, std::vector<uint8_t>(128 * 128, 1));
    std::vector<neet::TMipReduceRecord> records(37);
    for (size_t i = 0; i < records.size(); ++i) {
        records[i].quadrant = dst[i].data();
        // No source is set, so a record's result comes from its fill. A different fill for each
        // record shows that none is skipped or given another's result.
        records[i].fill = i;
    }
    neet::RunMipReduceJobs(
        records,
        [](const void* s, void* q, uint64_t fill, uint64_t& v) {
            return neet::ReduceTile8(static_cast<const uint8_t*>(s), static_cast<uint8_t*>(q), fill,
                                     v);
        },
        0);
    for (size_t i = 0; i < records.size(); ++i) {
        EXPECT_TRUE(records[i].uniform);
        EXPECT_EQ(records[i].value, i);
        EXPECT_EQ(dst[i][63 * 128 + 63], i);
        // Past the quadrant the buffer must keep the 1 it was filled with.
        EXPECT_EQ(dst[i][64], 1);
    }
}

// --- Bad input -------------------------------------------------------------------------------

TEST(MipChain, NoBaseDoesNothing) {
    neet::CImageTileMip32 chain;
    EXPECT_FALSE(chain.ResizeLevels());
    EXPECT_FALSE(chain.RebuildLevels());
    EXPECT_FALSE(chain.RebuildFull());
    EXPECT_FALSE(chain.RebuildAll());
    EXPECT_FALSE(chain.RebuildLevel(0));
    EXPECT_FALSE(chain.RebuildRect(TRect(0, 0, 10, 10)));
    EXPECT_FALSE(chain.RebuildRectSerial(TRect(0, 0, 10, 10)));
    EXPECT_FALSE(chain.AttachBase(nullptr));
    chain.OptimizeRect(TRect(0, 0, 10, 10));
    EXPECT_EQ(chain.GetLevel(1)->width, 0);
    // Reducing from a null source into a null level must simply return.
    neet::CImageTileMip32::ReduceLevel<CImage32>(nullptr, nullptr);
    EXPECT_EQ(chain.LevelBytes(), 0u);
}

TEST(MipChain, AbsurdRectanglesAndUnsizedLevels) {
    Tile32 base(300, 200);
    base.FillRect(0, 0, 300, 200, 0xFF112233u);
    neet::CImageTileMip32 chain;
    // Setting the field directly skips the sizing that AttachBase does. The rectangle is valid, so
    // the rebuild still reports true.
    chain.base = &base;  // levels not sized yet: rebuilds write nothing
    EXPECT_TRUE(chain.RebuildRect(TRect(0, 0, 300, 200)));
    EXPECT_EQ(chain.GetLevel(1)->width, 0);
    ASSERT_TRUE(chain.ResizeLevels());
    // The edges are exclusive: x = 300 starts just past a 300-wide base, and -100 + 100 = 0 ends
    // just before it. INT_MIN + INT_MAX is -1, so that one lies wholly to the left, and INT_MAX +
    // INT_MAX doesn't fit in an int, so clipping must not add them as ints.
    const TRect bad[] = {TRect(0, 0, 0, 0),
                         TRect(0, 0, -5, 10),
                         TRect(INT_MIN, INT_MIN, INT_MAX, INT_MAX),
                         TRect(INT_MAX, INT_MAX, INT_MAX, INT_MAX),
                         TRect(300, 0, 50, 50),
                         TRect(-100, -100, 100, 100)};
    for (const TRect& r : bad) {
        EXPECT_FALSE(chain.RebuildRect(r)) << r.x << "," << r.y << "," << r.w << "," << r.h;
        EXPECT_FALSE(chain.RebuildRectSerial(r));
    }
    EXPECT_EQ(chain.GetLevel(1)->GetPixel(0, 0), 0u);
    // Clipped, an oversized rectangle rebuilds the whole image.
    EXPECT_TRUE(chain.RebuildRect(TRect(-1000, -1000, 1 << 30, 1 << 30)));
    EXPECT_EQ(chain.GetLevel(1)->GetPixel(149, 99), 0xFF112233u);
    // 10 is refused although GetLevel(10) exists, and so is -1.
    EXPECT_FALSE(chain.RebuildLevel(10));
    EXPECT_FALSE(chain.RebuildLevel(-1));

    // A zero-sized base: ten 1 x 1 levels of 0, even over what the levels held before.
    Tile32 empty(0, 0);
    neet::CImageTileMip32 emptyChain;
    ASSERT_TRUE(emptyChain.AttachBase(&empty));
    // Leaves a colour behind so that the next check shows the rebuild erasing it; on fresh levels
    // the 0 would prove nothing.
    emptyChain.GetLevel(1)->SetPixel(0, 0, 0xFF00FF00u);
    EXPECT_TRUE(emptyChain.RebuildFull());
    EXPECT_EQ(emptyChain.GetLevel(1)->GetPixel(0, 0), 0u);
    EXPECT_TRUE(emptyChain.RebuildLevels());
    EXPECT_EQ(emptyChain.GetLevel(1)->width, 1);
    EXPECT_EQ(emptyChain.GetLevel(1)->GetPixel(0, 0), 0u);
    EXPECT_EQ(emptyChain.GetLevel(1)->CountAllocatedTiles(), 0);
}

TEST(MipChain, LevelThatCannotAllocateIsPassedOver) {
    Tile32 base(600, 600);
    base.FillRect(0, 0, 600, 600, 0xFF445566u);
    // Makes the first level tiles non-uniform, so level 2 really has to ask for an allocation and
    // fail.
    base.SetPixel(3, 3, 0xFF000000u);
    neet::CImageTileMip32 chain;
    ASSERT_TRUE(chain.AttachBase(&base));
    chain.GetLevel(2)->SimulateAllocationFailure(true);
    // A failed allocation on one level doesn't fail the rebuild, and level 1 keeps its correct
    // pixels.
    EXPECT_TRUE(chain.RebuildFull());
    EXPECT_EQ(chain.GetLevel(2)->CountAllocatedTiles(), 0);
    EXPECT_GT(chain.GetLevel(2)->CountFailedAllocations(), 0u);
    EXPECT_GT(chain.GetLevel(1)->CountAllocatedTiles(), 0);
    EXPECT_EQ(chain.GetLevel(1)->GetPixel(100, 100), 0xFF445566u);
}

TEST(MipChain, OptimizeRectFoldsUniformLevelTiles) {
    Tile32 base(512, 512);
    base.FillRect(0, 0, 512, 512, 0xFF010203u);
    base.SetPixel(0, 0, 0xFF000000u);
    neet::CImageTileMip32 chain;
    ASSERT_TRUE(chain.AttachBase(&base));
    ASSERT_TRUE(chain.RebuildFull());
    ASSERT_TRUE(chain.GetLevel(1)->IsTileAllocated(0, 0));
    chain.GetLevel(1)->SetPixel(0, 0, 0xFF010203u);  // made uniform by hand
    // SetPixel doesn't fold a tile that has become uniform; that is left to OptimizeRect.
    ASSERT_TRUE(chain.GetLevel(1)->IsTileAllocated(0, 0));
    chain.OptimizeRect(TRect(0, 0, 10, 10));
    EXPECT_FALSE(chain.GetLevel(1)->IsTileAllocated(0, 0));
    EXPECT_EQ(chain.GetLevel(1)->GetTileFill(0, 0), 0xFF010203u);
    size_t bytes = 0;
    // 65536 is one 32-bit tile, 128 * 128 * 4 bytes. Absent tiles add nothing. The sum isn't 0,
    // because level 2 was reduced before the edit by hand and its first tile still holds a
    // differing pixel.
    for (int n = 1; n <= 10; ++n) bytes += size_t(chain.GetLevel(n)->CountAllocatedTiles()) * 65536;
    EXPECT_GT(bytes, 0u);
    EXPECT_EQ(chain.LevelBytes(), bytes);
}

}  // namespace mip_test
