// Mirroring rectangles of tiled images: results against a pixel-by-pixel flip, clipping, fills
// and allocation, counters, failures.
#include "image/tiles/mirror.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "base/geometry/rect.h"
#include "image/tiles/tile_image.h"
#include "tests/image/tiles/tile_test_util.h"

namespace neet {
namespace mirror_test {

using namespace tile_test;

template <class T>
std::vector<bool> Allocation(const Tile<T>& img) {
    std::vector<bool> out;
    for (int r = 0; r < img.rows; ++r)
        for (int c = 0; c < img.columns; ++c) out.push_back(img.IsTileAllocated(c, r));
    return out;
}

// The rectangle clipped to the image, worked out independently of the code under test.
TRect Clipped(int w, int h, const TRect& r) {
    const int x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
    const int x1 = std::min(r.x + r.w, w), y1 = std::min(r.y + r.h, h);
    if (x1 <= x0 || y1 <= y0) return TRect(0, 0, 0, 0);
    return TRect(x0, y0, x1 - x0, y1 - y0);
}

// The pixel-by-pixel flip of a snapshot.
template <class T>
std::vector<Pix<T>> Flipped(const std::vector<Pix<T>>& s, int w, int h, const TRect& rect,
                            bool horizontal) {
    const TRect r = Clipped(w, h, rect);
    std::vector<Pix<T>> out = s;
    for (int y = r.y; y < r.y + r.h; ++y) {
        for (int x = r.x; x < r.x + r.w; ++x) {
            const int sx = horizontal ? 2 * r.x + r.w - 1 - x : x;
            const int sy = horizontal ? y : 2 * r.y + r.h - 1 - y;
            out[static_cast<size_t>(y) * w + x] = s[static_cast<size_t>(sy) * w + sx];
        }
    }
    return out;
}

template <class T>
bool Mirror(Tile<T>& img, const TRect& r, bool horizontal, TProgressFunc progress = nullptr) {
    return horizontal ? MirrorHorizontal(img, r, progress) : MirrorVertical(img, r, progress);
}

// A 300 x 260 image (partial edge tiles) mixing allocated tiles of random pixels, allocated tiles
// holding their fill, and unallocated tiles of two fill values.
template <class T>
void MakeMixed(Tile<T>& img, std::mt19937_64& rng) {
    ASSERT_TRUE(img.Resize(300, 260));
    const Pix<T> fillA = Value<T>(0), fillB = Value<T>(0xFF336699AABBCCDDull);
    for (int r = 0; r < img.rows; ++r) {
        for (int c = 0; c < img.columns; ++c) {
            switch (rng() % 4) {
                case 0:
                    img.SetTileValue(c, r, fillA);
                    break;
                case 1:
                    img.SetTileValue(c, r, fillB);
                    break;
                case 2:
                    img.SetTileValue(c, r, fillB);
                    ASSERT_NE(img.GetTile(c, r), nullptr);
                    break;
                default:
                    for (int y = r * 128; y < std::min(r * 128 + 128, img.height); ++y)
                        for (int x = c * 128; x < std::min(c * 128 + 128, img.width); ++x)
                            img.SetPixel(x, y, Value<T>(rng()));
                    break;
            }
        }
    }
}

template <class T>
class MirrorTest : public ::testing::Test {};

using Depths = ::testing::Types<CImage1, CImage8, CImage16, CImage32, CImage64>;
TYPED_TEST_SUITE(MirrorTest, Depths);

TYPED_TEST(MirrorTest, ThreePixelsReverseAndTwiceRestore) {
    using T = TypeParam;
    const Pix<T> a = Value<T>(1), b = Value<T>(0x4000000000002222ull), c = Value<T>(0x33);
    for (const bool horizontal : {true, false}) {
        SCOPED_TRACE(horizontal ? "horizontal" : "vertical");
        Tile<T> img(horizontal ? 3 : 1, horizontal ? 1 : 3);
        const Pix<T> in[3] = {a, b, c};
        for (int i = 0; i < 3; ++i) img.SetPixel(horizontal ? i : 0, horizontal ? 0 : i, in[i]);
        const TRect all(0, 0, img.width, img.height);
        ASSERT_TRUE(Mirror(img, all, horizontal));
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(img.GetPixel(horizontal ? i : 0, horizontal ? 0 : i), in[2 - i]) << i;
        ASSERT_TRUE(Mirror(img, all, horizontal));
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(img.GetPixel(horizontal ? i : 0, horizontal ? 0 : i), in[i]) << i;
    }
}

// Every depth, both directions, rectangles crossing tiles, the whole image and rectangles larger
// than the image or partly outside: the pixels equal a pixel-by-pixel flip of the clipped
// rectangle, no tile is allocated that such a flip would not allocate, and a second flip restores
// the image.
TYPED_TEST(MirrorTest, MatchesAPixelByPixelFlipAndTwiceRestores) {
    using T = TypeParam;
    std::mt19937_64 rng(7);
    const TRect rects[] = {
        {0, 0, 300, 260},       // whole image
        {50, 30, 200, 170},     // crosses tiles, odd and even extents
        {128, 0, 128, 260},     // one tile column
        {127, 127, 3, 2},       // a corner of four tiles
        {-40, -10, 1000, 900},  // larger than the image on every side
        {200, 200, 500, 500},   // partly outside
        {0, 0, 256, 256},       // tile-aligned, flat tiles swap their fills
        {5, 7, 1, 1},           // one pixel
    };
    for (int round = 0; round < 2; ++round) {
        for (const TRect& r : rects) {
            for (const bool horizontal : {true, false}) {
                SCOPED_TRACE(testing::Message() << (horizontal ? "H " : "V ") << r.x << "," << r.y
                                                << " " << r.w << "x" << r.h);
                Tile<T> img;
                MakeMixed(img, rng);
                const std::vector<Pix<T>> before = Pixels(img);
                const std::vector<bool> allocBefore = Allocation(img);
                ASSERT_TRUE(Mirror(img, r, horizontal));
                EXPECT_EQ(Pixels(img), Flipped<T>(before, 300, 260, r, horizontal));
                // A pixel flip allocates an unallocated tile only when a value other than its
                // fill lands in it; this flip allocates no more than that.
                const std::vector<Pix<T>> after = Pixels(img);
                const std::vector<bool> allocAfter = Allocation(img);
                for (int tr = 0; tr < img.rows; ++tr) {
                    for (int tc = 0; tc < img.columns; ++tc) {
                        const size_t i = static_cast<size_t>(tr) * img.columns + tc;
                        if (allocBefore[i] || !allocAfter[i]) continue;
                        bool differs = false;
                        for (int y = tr * 128; y < std::min(tr * 128 + 128, 260); ++y)
                            for (int x = tc * 128; x < std::min(tc * 128 + 128, 300); ++x)
                                differs |= after[static_cast<size_t>(y) * 300 + x] !=
                                           before[static_cast<size_t>(tr * 128) * 300 + tc * 128];
                        EXPECT_TRUE(differs)
                            << "tile " << tc << "," << tr << " allocated needlessly";
                    }
                }
                ASSERT_TRUE(Mirror(img, r, horizontal));
                EXPECT_EQ(Pixels(img), before);
            }
        }
    }
}

// Flat tiles of different fills trade places as fills, with nothing allocated, and trade back.
TYPED_TEST(MirrorTest, FlatTilesSwapFillsWithoutAllocating) {
    using T = TypeParam;
    const Pix<T> a = Value<T>(0), b = Value<T>(0x8000000000000081ull);
    for (const bool horizontal : {true, false}) {
        SCOPED_TRACE(horizontal ? "horizontal" : "vertical");
        // Three tiles along the flip axis, the last one partial (300 = 128 + 128 + 44).
        Tile<T> img(horizontal ? 300 : 100, horizontal ? 100 : 300);
        auto cell = [&](int k, int& c, int& r) {
            c = horizontal ? k : 0;
            r = horizontal ? 0 : k;
        };
        int c = 0, r = 0;
        cell(0, c, r);
        img.SetTileValue(c, r, b);
        const std::vector<Pix<T>> before = Pixels(img);
        const TRect all(0, 0, img.width, img.height);
        // Over the tile-aligned part (256 pixels) each tile's mirrored area is one flat tile.
        const TRect aligned(0, 0, horizontal ? 256 : 100, horizontal ? 100 : 256);
        ASSERT_TRUE(Mirror(img, aligned, horizontal));
        EXPECT_EQ(img.CountAllocatedTiles(), 0);
        cell(0, c, r);
        EXPECT_EQ(img.GetTileFill(c, r), a);
        cell(1, c, r);
        EXPECT_EQ(img.GetTileFill(c, r), b);
        EXPECT_EQ(Pixels(img), Flipped<T>(before, img.width, img.height, aligned, horizontal));
        ASSERT_TRUE(Mirror(img, aligned, horizontal));
        EXPECT_EQ(img.CountAllocatedTiles(), 0);
        EXPECT_EQ(Pixels(img), before);
        // Over the whole image the middle tile's mirrored area straddles two fills, so it takes
        // pixels; the pixels are right either way, and a second flip restores them.
        ASSERT_TRUE(Mirror(img, all, horizontal));
        EXPECT_EQ(Pixels(img), Flipped<T>(before, img.width, img.height, all, horizontal));
        ASSERT_TRUE(Mirror(img, all, horizontal));
        EXPECT_EQ(Pixels(img), before);
    }
}

TYPED_TEST(MirrorTest, EmptyAndUniformImagesStayUnallocated) {
    using T = TypeParam;
    Tile<T> empty(1000, 700);
    ASSERT_TRUE(MirrorHorizontal(empty, TRect(0, 0, 1000, 700)));
    ASSERT_TRUE(MirrorVertical(empty, TRect(3, 5, 990, 601)));
    EXPECT_EQ(empty.CountAllocatedTiles(), 0);
    EXPECT_FALSE(empty.HasContent());

    Tile<T> flat(1000, 700);
    const Pix<T> v = Value<T>(0xFFFF00000000FF01ull);
    flat.Clear(v);
    ASSERT_TRUE(MirrorHorizontal(flat, TRect(17, 0, 900, 700)));
    ASSERT_TRUE(MirrorVertical(flat, TRect(0, 33, 1000, 500)));
    EXPECT_EQ(flat.CountAllocatedTiles(), 0);
    EXPECT_EQ(flat.GetPixel(999, 699), v);
}

// Content in the left tile moves to the mirrored place in the right tile; the left tile stays
// allocated, now holding its fill, until the image is optimised.
TYPED_TEST(MirrorTest, ContentMovesToTheMirroredTile) {
    using T = TypeParam;
    Tile<T> img(256, 128);
    const Pix<T> v = Value<T>(0xFFFFFFFFFFFFFFFFull);
    img.SetPixel(3, 9, v);
    ASSERT_TRUE(MirrorHorizontal(img, TRect(0, 0, 256, 128)));
    EXPECT_EQ(img.GetPixel(252, 9), v);
    EXPECT_EQ(img.GetPixel(3, 9), Value<T>(0));
    EXPECT_TRUE(img.IsTileAllocated(0, 0));
    EXPECT_TRUE(img.IsTileAllocated(1, 0));
    img.Optimize();
    EXPECT_FALSE(img.IsTileAllocated(0, 0));
}

TYPED_TEST(MirrorTest, OddExtentKeepsTheMiddleLine) {
    using T = TypeParam;
    std::mt19937_64 rng(3);
    Tile<T> img(129, 129);
    for (int y = 0; y < 129; ++y)
        for (int x = 0; x < 129; ++x) img.SetPixel(x, y, Value<T>(rng()));
    const std::vector<Pix<T>> before = Pixels(img);
    ASSERT_TRUE(MirrorHorizontal(img, TRect(0, 0, 129, 129)));
    for (int y = 0; y < 129; ++y) EXPECT_EQ(img.GetPixel(64, y), before[y * 129 + 64]);
    ASSERT_TRUE(MirrorVertical(img, TRect(0, 0, 129, 129)));
    for (int x = 0; x < 129; ++x) EXPECT_EQ(img.GetPixel(x, 64), before[64 * 129 + (128 - x)]) << x;
}

// A rectangle wider (or taller) than the image once overran the scratch line, which holds the
// image's width; it is clipped to the image first, and one wholly outside changes nothing.
TYPED_TEST(MirrorTest, RectanglesAreClippedToTheImage) {
    using T = TypeParam;
    const Pix<T> p[4] = {Value<T>(1), Value<T>(2), Value<T>(3), Value<T>(0xFFFF)};
    for (const bool horizontal : {true, false}) {
        SCOPED_TRACE(horizontal ? "horizontal" : "vertical");
        Tile<T> img(horizontal ? 4 : 1, horizontal ? 1 : 4);
        auto at = [&](int i) { return img.GetPixel(horizontal ? i : 0, horizontal ? 0 : i); };
        for (int i = 0; i < 4; ++i) img.SetPixel(horizontal ? i : 0, horizontal ? 0 : i, p[i]);
        // Partly outside: {1, 0, 10, 1} flips pixels 1..3 only.
        ASSERT_TRUE(Mirror(img, horizontal ? TRect(1, 0, 10, 1) : TRect(0, 1, 1, 10), horizontal));
        EXPECT_EQ(at(0), p[0]);
        EXPECT_EQ(at(1), p[3]);
        EXPECT_EQ(at(2), p[2]);
        EXPECT_EQ(at(3), p[1]);
        // Larger than the image on both sides: the whole image flips.
        ASSERT_TRUE(Mirror(img, TRect(-100, -100, 100000, 100000), horizontal));
        EXPECT_EQ(at(0), p[1]);
        EXPECT_EQ(at(3), p[0]);
        // Outside, empty or degenerate: false, nothing changes.
        const std::vector<Pix<T>> before = Pixels(img);
        for (const TRect& r : {TRect(4, 0, 5, 5), TRect(0, 4, 5, 5), TRect(-5, 0, 5, 1),
                               TRect(0, 0, 0, 1), TRect(0, 0, 4, -1), TRect(INT32_MAX, 0, 5, 1),
                               TRect(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX)}) {
            EXPECT_FALSE(Mirror(img, r, horizontal)) << r.x << "," << r.y << " " << r.w;
        }
        EXPECT_EQ(Pixels(img), before);
    }
    Tile<T> none;
    EXPECT_FALSE(MirrorHorizontal(none, TRect(0, 0, 10, 10)));
    EXPECT_FALSE(MirrorVertical(none, TRect(0, 0, 10, 10)));
}

TYPED_TEST(MirrorTest, WrittenTilesAdvanceTheirCounters) {
    using T = TypeParam;
    Tile<T> img(256, 256);
    img.SetPixel(0, 0, Value<T>(1));
    const uint64_t left = img.GetCounter(0, 0), right = img.GetCounter(1, 0);
    const uint64_t untouched = img.GetCounter(1, 1);
    ASSERT_TRUE(MirrorHorizontal(img, TRect(0, 0, 256, 1)));
    EXPECT_GT(img.GetCounter(0, 0), left);
    EXPECT_GT(img.GetCounter(1, 0), right);
    EXPECT_EQ(img.GetCounter(1, 1), untouched);
}

// A tile that cannot be had loses its pixels and the flip says so; the rest is flipped.
TYPED_TEST(MirrorTest, ATileThatCannotBeHadIsReported) {
    using T = TypeParam;
    Tile<T> img(256, 128);
    const Pix<T> v = Value<T>(1), w = Value<T>(0x7F);
    img.SetPixel(3, 9, v);
    img.SetTileValue(1, 0, w);
    img.SimulateAllocationFailure(true);
    EXPECT_FALSE(MirrorHorizontal(img, TRect(0, 0, 256, 128)));
    EXPECT_FALSE(img.IsTileAllocated(1, 0));
    EXPECT_EQ(img.GetPixel(3, 9), w);
    EXPECT_EQ(img.GetPixel(0, 0), w);
    img.SimulateAllocationFailure(false);
    EXPECT_TRUE(MirrorHorizontal(img, TRect(0, 0, 256, 128)));
}

bool CancelAlways(TProgressInfo*) {
    return false;
}

// A cancel answer is not taken: a half-flipped layer would be worse than a slow one.
TEST(Mirror, CompletesDespiteACancelAnswer) {
    Tile<CImage8> img(300, 3000);
    for (int y = 0; y < 3000; ++y) img.SetPixel(y % 300, y, 200);
    ASSERT_TRUE(MirrorHorizontal(img, TRect(0, 0, 300, 3000), CancelAlways));
    ASSERT_TRUE(MirrorVertical(img, TRect(0, 0, 300, 3000), CancelAlways));
    for (int y = 0; y < 3000; ++y) ASSERT_EQ(img.GetPixel(299 - (2999 - y) % 300, y), 200) << y;
}

// 1-bit images keep bits exactly through a vertical flip (values 0 and 1 only).
TEST(Mirror, OneBitVerticalKeepsBits) {
    Tile<CImage1> img(200, 200);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x)
            if ((x * 7 + y * 3) % 5 == 0) img.SetPixel(x, y, 1);
    ASSERT_TRUE(MirrorVertical(img, TRect(0, 0, 200, 200)));
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 200; ++x) {
            const uint8_t want = (x * 7 + (199 - y) * 3) % 5 == 0 ? 1 : 0;
            ASSERT_EQ(img.GetPixel(x, y), want) << x << "," << y;
        }
    }
}

}  // namespace mirror_test
}  // namespace neet
