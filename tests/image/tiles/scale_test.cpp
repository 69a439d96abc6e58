// Scaling tiled images: the worked area cases through every entry point, serial against
// per-tile parallel and against the plain resampler across tile seams, tiles made only where
// needed, empty and absurd inputs, the rectangle wrapper and the 1-bit scale.
#include "image/tiles/scale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "base/system/cpu_dispatch.h"
#include "base/system/parallel.h"
#include "image/plain/image_ops.h"
#include "image/plain/pixel_access.h"
#include "image/plain/resample.h"
#include "image/tiles/tile_image.h"

namespace neet {
namespace scale_test {

constexpr int kOne = 1 << 16;

template <class T>
using Tile = CImageTile<T, 128>;

template <class T>
using ScaleFn = bool (*)(Tile<T>&, const Tile<T>&, int, int, int, int, int, TProgressFunc);

// Random pixels, some tiles left unallocated with a fill of their own, and for colour depths
// some clear and some opaque pixels, so uniform and weighted paths both run.
template <class T>
void Paint(Tile<T>& img, uint64_t seed) {
    using Pixel = typename Tile<T>::Pixel;
    std::mt19937_64 rng(seed);
    for (int row = 0; row < img.rows; ++row)
        for (int col = 0; col < img.columns; ++col)
            if ((col + row) % 3 == 1) img.SetTileValue(col, row, static_cast<Pixel>(rng()));
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            if (((x / 128) + (y / 128)) % 3 == 1) continue;
            Pixel v = static_cast<Pixel>(rng());
            if constexpr (sizeof(Pixel) >= 4) {
                const int kind = static_cast<int>(rng() % 4);
                const int shift = sizeof(Pixel) == 4 ? 24 : 48;
                if (kind == 0) v &= ~(Pixel(sizeof(Pixel) == 4 ? 0xFF : 0xFFFF) << shift);
                if (kind == 1) v |= Pixel(sizeof(Pixel) == 4 ? 0xFF : 0xFFFF) << shift;
            }
            img.SetPixel(x, y, v);
        }
}

template <class T>
bool SamePixels(const Tile<T>& a, const Tile<T>& b) {
    if (a.width != b.width || a.height != b.height) return false;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (a.GetPixel(x, y) != b.GetPixel(x, y)) return false;
    return true;
}

TEST(ScaleTile, WorkedAreaCasesThroughEveryEntryPoint) {
    const struct {
        std::vector<uint8_t> src;
        int width;
        std::vector<int> want;
    } cases[] = {
        {{10, 20, 30, 40}, 2, {15, 34}},
        {{10, 20, 30}, 2, {13, 26}},
        {{0, 90, 180}, 4, {0, 60, 120, 180}},
    };
    for (const auto& c : cases) {
        Tile<CImage8> src(static_cast<int>(c.src.size()), 1);
        for (size_t i = 0; i < c.src.size(); ++i) src.SetPixel(static_cast<int>(i), 0, c.src[i]);
        for (ScaleFn<CImage8> scale : {ScaleFn<CImage8>(ScaleTile8), ScaleTile8Parallel}) {
            Tile<CImage8> dst(c.width, 1);
            ASSERT_TRUE(scale(dst, src, 0, 0, c.width, 1, kResampleArea, nullptr));
            for (int x = 0; x < c.width; ++x) EXPECT_EQ(dst.GetPixel(x, 0), c.want[x]) << x;
        }
        CImage8 plain(c.width, 1);
        ASSERT_TRUE(ScaleTileToImage8(plain, src, 0, 0, c.width, 1, kResampleArea));
        for (int x = 0; x < c.width; ++x) EXPECT_EQ(GetPixel(plain, x, 0), c.want[x]) << x;
    }
    // The 4 x 4 case, and the area sampler of the tiled image on its own.
    Tile<CImage8> src(4, 4);
    src.SetPixel(3, 2, 200);
    src.SetPixel(3, 3, 200);
    Tile<CImage8> dst(2, 2);
    ASSERT_TRUE(ScaleTile8(dst, src, 0, 0, 2, 2, kResampleArea));
    EXPECT_EQ(dst.GetPixel(0, 0), 0);
    EXPECT_EQ(dst.GetPixel(1, 0), 0);
    EXPECT_EQ(dst.GetPixel(0, 1), 0);
    EXPECT_EQ(dst.GetPixel(1, 1), 99);
    uint8_t v = 0;
    SampleArea(src, 2 * kOne, 2 * kOne, 1, 1, v);
    EXPECT_EQ(v, 99);
    src.SetPixel(2, 2, 200);
    src.SetPixel(2, 3, 200);
    SampleArea(src, 2 * kOne, 2 * kOne, 1, 1, v);
    EXPECT_EQ(v, 200);
}

// The serial and the per-tile scales used to weigh the clamped last column differently; both
// now follow one rule, so they must agree pixel for pixel, also with the plain resampler.
template <class T, class Img>
void ExpectSerialEqualsParallel(ScaleFn<T> serial, ScaleFn<T> parallel,
                                bool (*toImage)(Img&, const Tile<T>&, int, int, int, int, int,
                                                TProgressFunc)) {
    const struct {
        int sw, sh, dw, dh, x, y, w, h;
    } cases[] = {
        {300, 260, 113, 97, 0, 0, 113, 97},      // last column and row cut back
        {300, 260, 113, 97, 20, 5, 200, 60},     // a region
        {200, 150, 333, 170, -7, -9, 400, 400},  // enlarging
        {257, 129, 128, 64, 0, 0, 128, 64},      // just past a whole multiple
        {129, 300, 300, 129, 100, 0, 150, 129},  // tiles the region only touches
    };
    for (const auto& c : cases) {
        Tile<T> src(c.sw, c.sh);
        Paint(src, uint64_t(c.sw * 7 + c.dw));
        Tile<T> a(c.dw, c.dh), b(c.dw, c.dh);
        ASSERT_TRUE(serial(a, src, c.x, c.y, c.w, c.h, kResampleArea, nullptr));
        ASSERT_TRUE(parallel(b, src, c.x, c.y, c.w, c.h, kResampleArea, nullptr));
        EXPECT_TRUE(SamePixels(a, b)) << c.sw << " -> " << c.dw;
        Img plain(c.dw, c.dh);
        ASSERT_TRUE(toImage(plain, src, c.x, c.y, c.w, c.h, kResampleArea, nullptr));
        int differ = 0;
        for (int y = std::max(c.y, 0); y < std::min(c.y + c.h, c.dh); ++y)
            for (int x = std::max(c.x, 0); x < std::min(c.x + c.w, c.dw); ++x)
                differ += GetPixel(plain, x, y) != a.GetPixel(x, y);
        EXPECT_EQ(differ, 0) << c.sw << " -> " << c.dw;
    }
}

TEST(ScaleTile, SerialAndPerTileParallelGiveTheSamePixels) {
    ExpectSerialEqualsParallel<CImage8, CImage8>(ScaleTile8, ScaleTile8Parallel, ScaleTileToImage8);
    ExpectSerialEqualsParallel<CImage16, CImage16>(ScaleTile16, ScaleTile16Parallel,
                                                   ScaleTileToImage16);
    ExpectSerialEqualsParallel<CImage32, CImage32>(ScaleTile32, ScaleTile32Parallel,
                                                   ScaleTileToImage32);
    ExpectSerialEqualsParallel<CImage64, CImage64>(ScaleTile64, ScaleTile64Parallel,
                                                   ScaleTileToImage64);
}

bool Accept(TProgressInfo*) {
    return true;
}

// On 1, 2, 4 and 8 threads, with and without a progress callback, as with threading off.
TEST(ScaleTile, ParallelScaleMatchesWithThreadingOff) {
    Tile<CImage32> src(400, 300);
    Paint(src, 5);
    Tile<CImage32> b(150, 111);
    SetMultiThreaded(false);
    ASSERT_TRUE(ScaleTile32Parallel(b, src, 0, 0, 150, 111, kResampleArea));
    SetMultiThreaded(true);
    for (int threads : {1, 2, 4, 8}) {
        for (TProgressFunc progress : {TProgressFunc(nullptr), TProgressFunc(Accept)}) {
            SetThreadCount(threads);
            Tile<CImage32> a(150, 111);
            ASSERT_TRUE(ScaleTile32Parallel(a, src, 0, 0, 150, 111, kResampleArea, progress));
            EXPECT_TRUE(SamePixels(a, b)) << threads << " threads, " << (progress != nullptr);
        }
    }
    SetThreadCount(0);
}

// The area average written out pixel by pixel as the rule reads, with wide sums, to check the
// row renderer's shortcuts (opaque areas summed by weight class, uniform tiles) against.
template <class T>
typename Tile<T>::Pixel ReferenceArea(const Tile<T>& img, int64_t stepX, int64_t stepY, int col,
                                      int row) {
    using Pixel = typename Tile<T>::Pixel;
    constexpr int kBits = sizeof(Pixel) == 4 ? 8 : 16;
    constexpr uint64_t kMask = (uint64_t(1) << kBits) - 1;
    const int64_t x0 = col * stepX, x1 = x0 + stepX, y0 = row * stepY, y1 = y0 + stepY;
    int64_t cx0 = x0 >> 16, cx1 = x1 >> 16, cy0 = y0 >> 16, cy1 = y1 >> 16;
    const bool cutX = cx1 >= img.width, cutY = cy1 >= img.height;
    if (cutX) cx1 = img.width - 1;
    if (cutY) cy1 = img.height - 1;
    if (cx1 < cx0 || cy1 < cy0) return 0;
    unsigned __int128 sum[3] = {0, 0, 0};
    uint64_t sumC = 0, sumW = 0;
    const uint64_t firstAlpha = uint64_t(img.GetPixel(int(cx0), int(cy0))) >> (3 * kBits);
    bool equal = true;
    for (int64_t cy = cy0; cy <= cy1; ++cy)
        for (int64_t cx = cx0; cx <= cx1; ++cx) {
            int64_t wx = 255, wy = 255;
            if (cx == cx0) wx = 255 - ((x0 >> 8) & 255);
            if (cx == cx1 && !cutX) wx += ((x1 >> 8) & 255) - 255;
            if (cy == cy0) wy = 255 - ((y0 >> 8) & 255);
            if (cy == cy1 && !cutY) wy += ((y1 >> 8) & 255) - 255;
            const Pixel p = img.GetPixel(int(cx), int(cy));
            const uint64_t a = uint64_t(p) >> (3 * kBits);
            equal &= a == firstAlpha;
            uint64_t w, c;
            if (cx == cx0 || cx == cx1 || cy == cy0 || cy == cy1) {
                w = uint64_t(wx * wy);
                if (w < 255) w = 255;
                const uint64_t t = a * w + 1;
                c = (t + (t >> 8)) >> 8;
            } else {
                w = 65025;
                c = a * 255;
            }
            sumC += c;
            sumW += w;
            for (int k = 0; k < 3; ++k) sum[k] += c * ((uint64_t(p) >> (k * kBits)) & kMask);
        }
    if (sumC == 0) return 0;
    uint64_t out = (equal ? firstAlpha : sumC * 255 / sumW) << (3 * kBits);
    for (int k = 0; k < 3; ++k) out |= uint64_t(sum[k] / sumC) << (k * kBits);
    return static_cast<Pixel>(out);
}

// Mostly opaque pixels with a few translucent ones, some opaque fills: most areas take the
// opaque class sums, some the per-pixel sums.
template <class T>
void PaintMostlyOpaque(Tile<T>& img, uint64_t seed) {
    using Pixel = typename Tile<T>::Pixel;
    constexpr int kShift = sizeof(Pixel) == 4 ? 24 : 48;
    constexpr Pixel kAlpha = Pixel(sizeof(Pixel) == 4 ? 0xFF : 0xFFFF) << kShift;
    std::mt19937_64 rng(seed);
    for (int row = 0; row < img.rows; ++row)
        for (int col = 0; col < img.columns; ++col)
            if ((col + row) % 3 == 1)
                img.SetTileValue(col, row, static_cast<Pixel>(rng()) | kAlpha);
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            if (((x / 128) + (y / 128)) % 3 == 1) continue;
            Pixel v = static_cast<Pixel>(rng());
            if (rng() % 50 != 0) v |= kAlpha;
            img.SetPixel(x, y, v);
        }
}

template <class T, class Img>
void ExpectAreaMatchesReference(bool (*scale)(Img&, const Tile<T>&, int, int, int, int, int,
                                              TProgressFunc)) {
    const struct {
        int sw, sh, dw, dh;
    } cases[] = {
        {300, 260, 113, 97},                     // reductions with cut last columns
        {200, 150, 333, 170},                    // enlarging: areas inside one column
        {257, 129, 128, 64},  {1000, 30, 3, 2},  // areas wider than the column buffer
        {40, 600, 3, 2},                         // areas taller than the row limit of 64 bits
        {4096 + 5, 7, 5, 3},                     // very wide areas
        {300, 260, 150, 130},  // halvings: 3 x 3 blocks across tile edges, the last ones cut
        {258, 6, 129, 3},     {2, 2, 1, 1},     {4, 2, 2, 1},
    };
    for (const auto& c : cases) {
        Tile<T> src(c.sw, c.sh);
        PaintMostlyOpaque(src, uint64_t(c.sw + c.dh));
        Img dst(c.dw, c.dh);
        ASSERT_TRUE(scale(dst, src, 0, 0, c.dw, c.dh, kResampleArea, nullptr));
        const int64_t sx = static_cast<int64_t>(double(c.sw) / c.dw * kOne);
        const int64_t sy = static_cast<int64_t>(double(c.sh) / c.dh * kOne);
        int differ = 0;
        for (int y = 0; y < c.dh; ++y)
            for (int x = 0; x < c.dw; ++x)
                differ += GetPixel(dst, x, y) != ReferenceArea(src, sx, sy, x, y);
        EXPECT_EQ(differ, 0) << c.sw << "x" << c.sh << " -> " << c.dw << "x" << c.dh;
    }
}

TEST(ScaleTile, AreaAveragesMatchTheRuleWrittenOut) {
    ExpectAreaMatchesReference<CImage32, CImage32>(ScaleTileToImage32);
    ExpectAreaMatchesReference<CImage64, CImage64>(ScaleTileToImage64);
}

// 32-bit areas of up to 128 pixels are summed in 32 bits: 16 x 8 on that bound, 17 x 8 and
// 3 x 43 past it, and a reduction like the Image Size one. Mostly opaque random pixels follow the
// rule; opaque white, which gives the largest sums, stays white.
TEST(ScaleTile, AreasOnAndPastTheBoundOfThe32BitSums) {
    const struct {
        int sw, sh, dw, dh;
    } cases[] = {{1450, 650, 100, 100},
                 {1550, 650, 100, 100},
                 {130, 4000, 100, 100},
                 {130, 4100, 100, 100},
                 {1024, 1024, 725, 725}};
    for (const auto& c : cases) {
        const int64_t sx = static_cast<int64_t>(double(c.sw) / c.dw * kOne);
        const int64_t sy = static_cast<int64_t>(double(c.sh) / c.dh * kOne);
        Tile<CImage32> src(c.sw, c.sh);
        PaintMostlyOpaque(src, uint64_t(c.sw + c.sh));
        CImage32 dst(c.dw, c.dh);
        ASSERT_TRUE(ScaleTileToImage32(dst, src, 0, 0, c.dw, c.dh, kResampleArea, nullptr));
        int differ = 0;
        for (int y = 0; y < c.dh; ++y)
            for (int x = 0; x < c.dw; ++x)
                differ += GetPixel(dst, x, y) != ReferenceArea(src, sx, sy, x, y);
        EXPECT_EQ(differ, 0) << c.sw << "x" << c.sh << " -> " << c.dw << "x" << c.dh;

        src.EnsureTilesInRect(0, 0, c.sw, c.sh);
        for (int y = 0; y < c.sh; ++y)
            for (int x = 0; x < c.sw; ++x) src.SetPixel(x, y, 0xFFFFFFFFu);
        ASSERT_TRUE(ScaleTileToImage32(dst, src, 0, 0, c.dw, c.dh, kResampleArea, nullptr));
        int notWhite = 0;
        for (int y = 0; y < c.dh; ++y)
            for (int x = 0; x < c.dw; ++x) notWhite += GetPixel(dst, x, y) != 0xFFFFFFFFu;
        EXPECT_EQ(notWhite, 0) << c.sw << "x" << c.sh << " -> " << c.dw << "x" << c.dh;
    }
}

// A halving of part of the destination, starting at odd columns and rows and ending before the
// cut edge, in tiled and plain destinations, serial and per tile.
template <class T>
void ExpectHalvedRegionMatchesReference() {
    Tile<T> src(520, 300);
    PaintMostlyOpaque(src, 11);
    const struct {
        int x, y, w, h;
    } regions[] = {{1, 3, 200, 100}, {63, 64, 197, 86}, {0, 0, 260, 150}, {259, 149, 1, 1}};
    const ScaleFn<T> fns[] = {
        [](Tile<T>& d, const Tile<T>& s, int x, int y, int w, int h, int m, TProgressFunc p) {
            if constexpr (sizeof(typename Tile<T>::Pixel) == 4) {
                return ScaleTile32(d, s, x, y, w, h, m, p);
            } else {
                return ScaleTile64(d, s, x, y, w, h, m, p);
            }
        },
        [](Tile<T>& d, const Tile<T>& s, int x, int y, int w, int h, int m, TProgressFunc p) {
            if constexpr (sizeof(typename Tile<T>::Pixel) == 4) {
                return ScaleTile32Parallel(d, s, x, y, w, h, m, p);
            } else {
                return ScaleTile64Parallel(d, s, x, y, w, h, m, p);
            }
        }};
    for (const auto& r : regions)
        for (const auto& fn : fns) {
            Tile<T> dst(260, 150);
            ASSERT_TRUE(fn(dst, src, r.x, r.y, r.w, r.h, kResampleArea, nullptr));
            int differ = 0;
            for (int y = 0; y < dst.height; ++y)
                for (int x = 0; x < dst.width; ++x) {
                    const bool in = x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
                    const auto want = in ? ReferenceArea(src, 2 * kOne, 2 * kOne, x, y)
                                         : typename Tile<T>::Pixel(0);
                    differ += dst.GetPixel(x, y) != want;
                }
            EXPECT_EQ(differ, 0) << r.x << "," << r.y << " " << r.w << "x" << r.h;
        }
}

// The per-tile jobs make their own tiles: one that cannot be had is reported, and the tiles
// that exist are still written in full.
TEST(ScaleTile, ParallelScaleReportsATileItCouldNotHave) {
    Tile<CImage32> src(520, 300);
    PaintMostlyOpaque(src, 5);
    Tile<CImage32> want(260, 150), dst(260, 150);
    ASSERT_TRUE(ScaleTile32(want, src, 0, 0, 260, 150, kResampleArea, nullptr));
    ASSERT_NE(dst.GetTile(1, 0), nullptr);
    dst.SimulateAllocationFailure(true);
    EXPECT_FALSE(ScaleTile32Parallel(dst, src, 0, 0, 260, 150, kResampleArea, nullptr));
    EXPECT_EQ(dst.tiles[0], nullptr);
    int differ = 0;
    for (int y = 0; y < 128; ++y)
        for (int x = 128; x < 256; ++x) differ += dst.GetPixel(x, y) != want.GetPixel(x, y);
    EXPECT_EQ(differ, 0);
    dst.SimulateAllocationFailure(false);
    EXPECT_TRUE(ScaleTile32Parallel(dst, src, 0, 0, 260, 150, kResampleArea, nullptr));
    EXPECT_TRUE(SamePixels(dst, want));
}

TEST(ScaleTile, HalvingsOfRegionsMatchTheRuleWrittenOut) {
    ExpectHalvedRegionMatchesReference<CImage32>();
    ExpectHalvedRegionMatchesReference<CImage64>();
}

TEST(ScaleTile, TiledAndPlainSourcesAgreeInEveryMode) {
    Tile<CImage32> src(140, 133);
    Paint(src, 9);
    CImage32 plainSrc(140, 133);
    for (int y = 0; y < 133; ++y)
        for (int x = 0; x < 140; ++x) SetPixel(plainSrc, x, y, src.GetPixel(x, y));
    for (int mode : {0, 1, 2, 3}) {
        CImage32 a(97, 201), b(97, 201);
        ASSERT_TRUE(ScaleTileToImage32(a, src, 0, 0, 97, 201, mode));
        ASSERT_TRUE(ResampleImage32(b, plainSrc, 0, 0, 97, 201, mode));
        for (int y = 0; y < 201; ++y)
            for (int x = 0; x < 97; ++x)
                ASSERT_EQ(GetPixel(a, x, y), GetPixel(b, x, y)) << mode << " " << x << "," << y;
    }
}

// Halvings take their own opaque-block path; a plain source must reach it with the same rows.
TEST(ScaleTile, TiledAndPlainSourcesAgreeOnHalvings) {
    Tile<CImage32> src(280, 134);
    PaintMostlyOpaque(src, 21);
    CImage32 plainSrc(280, 134);
    for (int y = 0; y < 134; ++y)
        for (int x = 0; x < 280; ++x) SetPixel(plainSrc, x, y, src.GetPixel(x, y));
    CImage32 a(140, 67), b(140, 67);
    ASSERT_TRUE(ScaleTileToImage32(a, src, 0, 0, 140, 67, kResampleArea));
    ASSERT_TRUE(ResampleImage32(b, plainSrc, 0, 0, 140, 67, kResampleArea));
    int differ = 0;
    for (int y = 0; y < 67; ++y)
        for (int x = 0; x < 140; ++x) {
            differ += GetPixel(a, x, y) != GetPixel(b, x, y);
            differ += GetPixel(a, x, y) != ReferenceArea(src, 2 * kOne, 2 * kOne, x, y);
        }
    EXPECT_EQ(differ, 0);
}

TEST(ScaleTile, WholeMultiplesAndEqualSizesCopyInEveryMode) {
    Tile<CImage64> src(10, 10);
    Paint(src, 4);
    for (int mode : {0, 1, 2, 3, 4}) {
        Tile<CImage64> same(10, 10), twice(20, 20);
        ASSERT_TRUE(ScaleTile64(same, src, 0, 0, 10, 10, mode));
        EXPECT_TRUE(SamePixels(same, src)) << mode;
        ASSERT_TRUE(ScaleTile64Parallel(twice, src, 0, 0, 20, 20, mode));
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x)
                ASSERT_EQ(twice.GetPixel(x, y), src.GetPixel(x / 2, y / 2)) << mode;
    }
}

TEST(ScaleTile, SerialMakesTilesOnlyWhereAValueDiffersFromTheFill) {
    Tile<CImage32> src(1000, 1000);
    src.SetPixel(999, 999, 0xFF00FF00u);
    Tile<CImage32> dst(500, 500);
    ASSERT_TRUE(ScaleTile32(dst, src, 0, 0, 500, 500, kResampleArea));
    EXPECT_EQ(dst.CountAllocatedTiles(), 1);
    EXPECT_EQ(dst.GetPixel(499, 499) >> 24, 63u);
    // A region keeps the pixels outside it, tiles included.
    Tile<CImage8> grey(300, 10), out(200, 10);
    grey.Clear(40);
    out.Clear(7);
    ASSERT_TRUE(ScaleTile8(out, grey, -5, 0, 20, 10, kResampleArea));
    for (int x = 0; x < 200; ++x) EXPECT_EQ(out.GetPixel(x, 3), x < 15 ? 40 : 7) << x;
}

TEST(ScaleTile, EmptySourceOrDestinationFailsAndWritesNothing) {
    Tile<CImage32> empty, src(64, 64), dst(32, 32);
    src.Clear(0xFF0000FFu);
    dst.Clear(0x12345678u);
    for (int mode : {0, 1, 2, 3}) {
        // The whole-multiple test would divide by the empty source's size.
        EXPECT_FALSE(ScaleTile32(dst, empty, 0, 0, 32, 32, mode));
        EXPECT_FALSE(ScaleTile32Parallel(dst, empty, 0, 0, 32, 32, mode));
        EXPECT_FALSE(ScaleTile32(empty, src, 0, 0, 32, 32, mode));
        EXPECT_FALSE(ScaleTile32Parallel(empty, src, 0, 0, 32, 32, mode));
        CImage32 plain(4, 4);
        SetPixel(plain, 0, 0, 0x01010101u);
        EXPECT_FALSE(ScaleTileToImage32(plain, empty, 0, 0, 4, 4, mode));
        EXPECT_EQ(GetPixel(plain, 0, 0), 0x01010101u);
    }
    EXPECT_EQ(dst.CountAllocatedTiles(), 0);
    EXPECT_EQ(dst.GetPixel(5, 5), 0x12345678u);
    EXPECT_EQ(empty.width, 0);
    Tile<CImage1> bits, bitsDst(8, 8);
    EXPECT_FALSE(ScaleTile1(bitsDst, bits, 0, 0, 8, 8));
    EXPECT_EQ(bitsDst.CountAllocatedTiles(), 0);
    Tile<CImage16> e16, s16(10, 10);
    EXPECT_FALSE(ScaleTileRect16(e16, s16, TRect(0, 0, 10, 10), kResampleArea));
    EXPECT_FALSE(ScaleTileRect16Parallel(s16, e16, TRect(0, 0, 10, 10), kResampleArea));
    uint32_t v = 9;
    SampleArea(empty, kOne, kOne, 0, 0, v);
    EXPECT_EQ(v, 0u);
}

TEST(ScaleTile, ATileThatCannotBeHadIsReportedNotPassedOver) {
    Tile<CImage32> src(300, 300);
    Paint(src, 8);
    for (ScaleFn<CImage32> scale : {ScaleFn<CImage32>(ScaleTile32), ScaleTile32Parallel}) {
        Tile<CImage32> dst(200, 200);
        dst.SimulateAllocationFailure(true);
        EXPECT_FALSE(scale(dst, src, 0, 0, 200, 200, kResampleArea, nullptr));
        EXPECT_EQ(dst.CountAllocatedTiles(), 0);
    }
    // Nothing to store (the values equal the fill): no tile is asked for, and the serial scale
    // succeeds even so.
    Tile<CImage32> clear(300, 300), dst(200, 200);
    dst.SimulateAllocationFailure(true);
    EXPECT_TRUE(ScaleTile32(dst, clear, 0, 0, 200, 200, kResampleArea));
    Tile<CImage1> bits(4, 4), bitsDst(8, 8);
    bits.SetPixel(1, 1, 1);
    bitsDst.SimulateAllocationFailure(true);
    EXPECT_FALSE(ScaleTile1(bitsDst, bits, 0, 0, 8, 8));
}

// Sources past 32767 pixels: every destination pixel of a bilinear or bicubic scale is the
// tiled sampler's read at the corner-to-corner position, which passes the int range from the
// second column on; a tiled or a plain destination alike.
template <class T>
void CheckWideScale() {
    using Pixel = typename Tile<T>::Pixel;
    Tile<T> wide(40000, 2);
    Paint(wide, 40000);
    constexpr int kW = 7, kH = 2;
    // (40000 - 1) / (7 - 1) source pixels per destination pixel across, 1 down.
    const int64_t stepX = static_cast<int64_t>(39999.0 / 6.0 * 65536.0), stepY = kOne;
    for (int mode : {kResampleBilinear, kResampleBicubic}) {
        Tile<T> dst(kW, kH);
        if constexpr (sizeof(Pixel) == 1) {
            ASSERT_TRUE(ScaleTile8(dst, wide, 0, 0, kW, kH, mode)) << mode;
        } else {
            ASSERT_TRUE(ScaleTile32(dst, wide, 0, 0, kW, kH, mode)) << mode;
        }
        T plain(kW, kH);
        ASSERT_EQ(plain.width, kW);
        if constexpr (sizeof(Pixel) == 1) {
            ASSERT_TRUE(ScaleTileToImage8(plain, wide, 0, 0, kW, kH, mode)) << mode;
        } else {
            ASSERT_TRUE(ScaleTileToImage32(plain, wide, 0, 0, kW, kH, mode)) << mode;
        }
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                Pixel want = 0;
                if (mode == kResampleBilinear) {
                    ASSERT_TRUE(wide.SampleBilinear(x * stepX, y * stepY, want));
                } else {
                    ASSERT_TRUE(wide.SampleBicubic(x * stepX, y * stepY, want, false));
                }
                EXPECT_EQ(dst.GetPixel(x, y), want) << mode << " " << x << " " << y;
                EXPECT_EQ(*plain.PixelPtrUnchecked(x, y), want) << mode << " " << x << " " << y;
            }
    }
}

TEST(ScaleTile, WideSourcesFollowTheSamplersRule) {
    CheckWideScale<CImage8>();
    CheckWideScale<CImage32>();
}

TEST(ScaleTile, HugeSourcesAndRegions) {
    // Wider than 32-bit 16.16 positions reach: every mode steps in 64 bits and reaches the
    // last column.
    Tile<CImage8> wide(40000, 2);
    wide.Clear(90);
    wide.SetPixel(39999, 0, 200);
    for (int mode : {0, 1, 2, 3}) {
        Tile<CImage8> small(3, 1);
        small.Clear(1);
        ASSERT_TRUE(ScaleTile8Parallel(small, wide, 0, 0, 3, 1, mode)) << mode;
        EXPECT_EQ(small.GetPixel(0, 0), 90) << mode;
        // Corner to corner, the last pixel samples the last column.
        EXPECT_EQ(small.GetPixel(2, 0), mode == 1 || mode == 2 ? 200 : 90) << mode;
    }
    for (const TRect& r : {TRect(INT_MIN, INT_MIN, INT_MAX, INT_MAX),
                           TRect(INT_MAX, INT_MAX, INT_MAX, INT_MAX), TRect(0, 0, INT_MIN, 5)}) {
        Tile<CImage8> dst(3, 1);
        EXPECT_TRUE(ScaleTile8Parallel(dst, wide, r.x, r.y, r.w, r.h, kResampleArea));
        EXPECT_EQ(dst.CountAllocatedTiles(), 0);
    }
    // 64-bit colour sums of a large area pass 2^64: one opaque fill must come back exactly.
    Tile<CImage64> big(6000, 6000);
    big.Clear(0xFFFFFFFFFFFFFFFFull);
    big.SetPixel(0, 0, 0xFFFF000000000000ull);
    Tile<CImage64> one(1, 1);
    ASSERT_TRUE(ScaleTile64(one, big, 0, 0, 1, 1, kResampleArea));
    // One black pixel of 36 million pulls each channel just below white; wrapped sums would
    // give anything.
    EXPECT_EQ(one.GetPixel(0, 0), 0xFFFFFFFEFFFEFFFEull);
}

TEST(ScaleTile, RectangleWrapperMapsSourceRectToDestinationRegion) {
    Tile<CImage16> src(100, 100), dst(50, 50), dstParallel(50, 50);
    src.Clear(1000);
    dst.Clear(5);
    dstParallel.Clear(5);
    // Source 10..29 maps to destination 5..14, and one more for the truncation: 5..15.
    ASSERT_TRUE(ScaleTileRect16(dst, src, TRect(10, 10, 20, 20), kResampleArea));
    ASSERT_TRUE(ScaleTileRect16Parallel(dstParallel, src, TRect(10, 10, 20, 20), kResampleArea));
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 50; ++x) {
            const bool inside = x >= 5 && x <= 15 && y >= 5 && y <= 15;
            ASSERT_EQ(dst.GetPixel(x, y), inside ? 1000 : 5) << x << "," << y;
            ASSERT_EQ(dstParallel.GetPixel(x, y), dst.GetPixel(x, y));
        }
    // Absurd rectangles are held to the int range and clipped.
    EXPECT_TRUE(ScaleTileRect16(dst, src, TRect(INT_MAX, INT_MIN, INT_MAX, INT_MAX), 3));
}

TEST(ScaleTile, OneBitNearest) {
    Tile<CImage1> src(4, 4), dst(8, 8);
    src.SetPixel(1, 2, 1);
    src.SetPixel(3, 0, 1);
    ASSERT_TRUE(ScaleTile1(dst, src, 0, 0, 8, 8));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) ASSERT_EQ(dst.GetPixel(x, y), src.GetPixel(x / 2, y / 2));
}

bool Refuse(TProgressInfo*) {
    return false;
}

TEST(ScaleTile, ARefusingProgressCallbackDoesNotCutTheParallelScaleShort) {
    Tile<CImage32> src(1024, 1024);
    Paint(src, 2);
    Tile<CImage32> a(700, 700), b(700, 700);
    ASSERT_TRUE(ScaleTile32(a, src, 0, 0, 700, 700, kResampleArea));
    ASSERT_TRUE(ScaleTile32Parallel(b, src, 0, 0, 700, 700, kResampleArea, Refuse));
    EXPECT_TRUE(SamePixels(a, b));
}

// Blocks of the tile pool holding garbage are handed out again first, so the next tiles made
// start with it: a tile made without its fill shows any pixel the scale did not write.
template <class T>
void LeaveGarbageInThePool(uint8_t garbage) {
    Tile<T> junk(128 * 6, 128 * 6);
    ASSERT_TRUE(junk.EnsureTilesInRect(0, 0, junk.width, junk.height));
    for (int i = 0; i < junk.columns * junk.rows; ++i)
        std::fill_n(junk.tiles[i]->pixels,
                    size_t(junk.tiles[i]->BytesPerRow()) * size_t(junk.tiles[i]->Height()),
                    garbage);
}

// Tiles the region covers whole are made without their fill; those it covers in part, those
// cut by the image edge and those first written below their top row keep it, over recycled
// blocks, serial and parallel, against the plain resampler and the fill outside the region.
template <class T, class Img>
void ExpectCoveredTilesWrittenWhole(ScaleFn<T> serial, ScaleFn<T> parallel,
                                    bool (*toImage)(Img&, const Tile<T>&, int, int, int, int, int,
                                                    TProgressFunc)) {
    using Pixel = typename Tile<T>::Pixel;
    const struct {
        int sw, sh, dw, dh, x, y, w, h;
        bool flatTop;  // the source's top rows hold the fill: the first tile rows are skipped
    } cases[] = {
        {700, 530, 512, 384, 0, 0, 512, 384, false},      // every tile covered
        {700, 530, 300, 300, 0, 0, 300, 300, false},      // edge tiles cut by the image
        {700, 530, 512, 384, 128, 128, 256, 128, false},  // a region on tile bounds exactly
        {700, 530, 512, 384, 129, 128, 255, 128, false},  // one column short of a tile
        {700, 530, 512, 384, 128, 128, 256, 127, false},  // one row short
        {700, 530, 512, 384, 0, 5, 512, 300, false},      // rows starting inside a tile
        {200, 150, 512, 384, 0, 0, 512, 384, false},      // enlarging
        {400, 400, 384, 384, 0, 0, 384, 384, true},       // tiles first written below the top
    };
    const Pixel fill = static_cast<Pixel>(0x5A3C1E0F7B2D4C6Bull);
    for (const auto& c : cases) {
        Tile<T> src(c.sw, c.sh);
        Paint(src, uint64_t(c.sw * 11 + c.dh));
        if (c.flatTop) {
            src.Clear(fill);
            std::mt19937_64 rng(c.sw);
            for (int y = c.sh / 2; y < c.sh; ++y)
                for (int x = 0; x < c.sw; ++x) src.SetPixel(x, y, static_cast<Pixel>(rng()));
        }
        Img plain(c.dw, c.dh);
        for (int y = 0; y < c.dh; ++y)
            for (int x = 0; x < c.dw; ++x) SetPixel(plain, x, y, fill);
        ASSERT_TRUE(toImage(plain, src, c.x, c.y, c.w, c.h, kResampleArea, nullptr));
        for (ScaleFn<T> scale : {serial, parallel}) {
            LeaveGarbageInThePool<T>(0xA5);
            Tile<T> dst(c.dw, c.dh);
            dst.Clear(fill);
            ASSERT_TRUE(scale(dst, src, c.x, c.y, c.w, c.h, kResampleArea, nullptr));
            int differ = 0;
            for (int y = 0; y < c.dh; ++y)
                for (int x = 0; x < c.dw; ++x)
                    differ += dst.GetPixel(x, y) != GetPixel(plain, x, y);
            EXPECT_EQ(differ, 0) << c.sw << " -> " << c.dw << " region " << c.x << "," << c.y << " "
                                 << c.w << "x" << c.h << (scale == serial ? " serial" : "");
        }
    }
}

TEST(ScaleTile, TilesTheRegionCoversAreWrittenWholeOverRecycledBlocks) {
    ExpectCoveredTilesWrittenWhole<CImage8, CImage8>(ScaleTile8, ScaleTile8Parallel,
                                                     ScaleTileToImage8);
    ExpectCoveredTilesWrittenWhole<CImage32, CImage32>(ScaleTile32, ScaleTile32Parallel,
                                                       ScaleTileToImage32);
    ExpectCoveredTilesWrittenWhole<CImage64, CImage64>(ScaleTile64, ScaleTile64Parallel,
                                                       ScaleTileToImage64);
}

// The row-band jobs into a plain image against the serial member: every mode, regions that cut
// the destination and the source's tile seams, a whole multiple, enlarging, threads on and off;
// pixels outside the region keep what they held.
TEST(ScaleTile, RowBandsIntoAPlainImageGiveTheSerialPixels) {
    const struct {
        int sw, sh, dw, dh, x, y, w, h, mode;
    } cases[] = {
        {1000, 700, 133, 93, 0, 0, 133, 93, kResampleArea},
        {1000, 700, 133, 93, 7, 9, 60, 70, kResampleArea},      // a region: the rest is kept
        {300, 260, 113, 97, -5, -3, 500, 500, kResampleArea},   // clipped to the destination
        {512, 256, 128, 64, 0, 0, 128, 64, kResampleArea},      // a whole multiple copies
        {200, 150, 333, 170, 0, 0, 333, 170, kResampleArea},    // enlarging
        {1000, 700, 133, 93, 0, 0, 133, 93, kResampleNearest},  // other modes run serially
        {1000, 700, 133, 93, 0, 0, 133, 93, kResampleBilinear},
        {300, 5, 40, 1, 0, 0, 40, 1, kResampleArea},  // one row
    };
    for (const bool threads : {true, false}) {
        SetMultiThreaded(threads);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::to_string(c.sw) + " -> " + std::to_string(c.dw) + " mode " +
                         std::to_string(c.mode) + (threads ? " threads" : " serial"));
            Tile<CImage32> src(c.sw, c.sh);
            Paint(src, uint64_t(c.sw + c.dw * 3 + c.mode));
            CImage32 a(c.dw, c.dh), b(c.dw, c.dh);
            for (int y = 0; y < c.dh; ++y)
                for (int x = 0; x < c.dw; ++x) {
                    const uint32_t v = 0x9E3779B9u * uint32_t(x + 1000 * y);
                    *a.PixelPtr(x, y) = v;
                    *b.PixelPtr(x, y) = v;
                }
            ASSERT_TRUE(ScaleTileToImage32(a, src, c.x, c.y, c.w, c.h, c.mode));
            ASSERT_TRUE(ScaleTileToImage32Parallel(b, src, c.x, c.y, c.w, c.h, c.mode));
            int differ = 0;
            for (int y = 0; y < c.dh; ++y)
                for (int x = 0; x < c.dw; ++x) differ += *a.PixelPtr(x, y) != *b.PixelPtr(x, y);
            EXPECT_EQ(differ, 0);
        }
    }
    SetMultiThreaded(true);
}

// A plain image with no pixels at all.
struct CNoPixels32 : CImage32 {
    CNoPixels32() : CImage32(NoStorage{}) {}
};

TEST(ScaleTile, RowBandsRefuseEmptyImagesAndWriteNothing) {
    Tile<CImage32> src(64, 64);
    Paint(src, 9);
    Tile<CImage32> none;
    CImage32 dst(16, 16);
    Fill(dst, 0x12345678u);
    EXPECT_FALSE(ScaleTileToImage32Parallel(dst, none, 0, 0, 16, 16, kResampleArea));
    CNoPixels32 empty;
    EXPECT_FALSE(ScaleTileToImage32Parallel(empty, src, 0, 0, 16, 16, kResampleArea));
    // A region wholly outside the destination writes nothing and is no failure.
    EXPECT_TRUE(ScaleTileToImage32Parallel(dst, src, 40, 40, 8, 8, kResampleArea));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) ASSERT_EQ(*dst.PixelPtr(x, y), 0x12345678u);
}

}  // namespace scale_test
}  // namespace neet

namespace neet {
namespace scale_test {

// A plain row-major source for the row renderers, every fourth run of 64 columns read as a fill
// run, as unallocated tiles are.
struct TRowsSource {
    using Pixel = uint32_t;
    static constexpr bool kBit = false;
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;

    int Width() const { return width; }
    int Height() const { return height; }
    uint32_t At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    const uint32_t* Span(int y, int x0, int x1) const {
        return (x0 >> 6) == (x1 >> 6) && (x0 >> 6) % 4 != 3 ? &pixels[size_t(y) * width + x0]
                                                            : nullptr;
    }
    template <class F>
    void ForRowRuns(int y, int x0, int x1, F&& f) const {
        for (int x = x0; x <= x1;) {
            const int end = std::min(x1, x | 63);
            if ((x >> 6) % 4 == 3)
                f(static_cast<const uint32_t*>(nullptr), At(x, y), end - x + 1);
            else
                f(&pixels[size_t(y) * width + x], uint32_t(0), end - x + 1);
            x = end + 1;
        }
    }
    bool Uniform(int, int, int, int, uint32_t&) const { return false; }
};

// Fill runs hold one value along each row of their 64 columns.
TRowsSource MostlyOpaqueRows(int w, int h, uint64_t seed, int translucentOneIn) {
    TRowsSource s;
    s.width = w;
    s.height = h;
    s.pixels.resize(size_t(w) * size_t(h));
    std::mt19937_64 rng(seed);
    for (int y = 0; y < h; ++y) {
        uint32_t fill = 0;
        for (int x = 0; x < w; ++x) {
            uint32_t v = uint32_t(rng()) | 0xFF000000u;
            if (translucentOneIn > 0 && rng() % uint64_t(translucentOneIn) == 0) v &= 0x7FFFFFFFu;
            if ((x >> 6) % 4 == 3) {
                if ((x & 63) == 0) fill = v;
                v = fill;
            }
            s.pixels[size_t(y) * size_t(w) + size_t(x)] = v;
        }
    }
    return s;
}

// The CPU levels the tiny-area sums have a build for here.
std::vector<int> TinyAreaLevels() {
    std::vector<int> levels{kCpuSse2};
    if (resample_detail::ForceTinyAreaLevel(kCpuAvx2)) levels.push_back(kCpuAvx2);
    resample_detail::ForceTinyAreaLevel(-1);
    return levels;
}

// Areas of at most 3 x 3 pixels go through the lane sums; each level gives, row by row, the
// bytes of the small-area runs they replaced, over random steps below two pixels, offsets inside
// and across the fill runs, translucent pixels and areas cut at the source's edges.
TEST(ScaleTile, TinyAreaRowsGiveTheSmallAreaRunsBytesAtEveryLevel) {
    using namespace resample_detail;
    std::mt19937_64 rng(58);
    const TRowsSource sources[] = {MostlyOpaqueRows(700, 9, 1, 40), MostlyOpaqueRows(700, 9, 2, 0),
                                   MostlyOpaqueRows(3, 3, 3, 5)};
    for (int level : TinyAreaLevels()) {
        ASSERT_TRUE(resample_detail::ForceTinyAreaLevel(level));
        for (int trial = 0; trial < 300; ++trial) {
            const TRowsSource& src = sources[trial % 3];
            // Steps from just above 0 to just below two pixels, the bounds among them.
            const int64_t edges[] = {1, 0x10000, 0x1FFFF, 0x16A0A, 0xBB3E};
            const int64_t sx = trial < 5 ? edges[trial] : int64_t(1 + rng() % 0x1FFFF);
            const int64_t sy = trial < 5 ? edges[4 - trial] : int64_t(1 + rng() % 0x1FFFF);
            ASSERT_TRUE(IsTinyAreaStep(sx, sy));
            const int x0 = int(rng() % 300), n = 1 + int(rng() % 700);
            const int y = int(rng() % 12);
            std::vector<uint32_t> want(size_t(n), 0x12345678u), got(size_t(n), 0x9ABCDEF0u);
            RenderSmallAreaRun32(src, sx, sy, y, x0, n, want.data());
            RenderTinyAreaRun32(src, sx, sy, y, x0, n, got.data());
            ASSERT_EQ(want, got) << "level " << level << " steps " << sx << ", " << sy << " row "
                                 << y << " from " << x0 << " n " << n;
        }
    }
    resample_detail::ForceTinyAreaLevel(-1);
}

// Image Size ratios (4096 to 2900 and to 5600, scaled down) and the bounds of the lane path, at
// every level, in tiled and plain destinations, serial and per tile, against the rule written
// out; a region starting inside a tile.
TEST(ScaleTile, TinyAreasFollowTheRuleWrittenOutAtEveryLevel) {
    const struct {
        int sw, sh, dw, dh, x, y, w, h;
    } cases[] = {
        {410, 300, 290, 212, 0, 0, 290, 212},  {300, 260, 411, 356, 0, 0, 411, 356},
        {257, 131, 129, 66, 0, 0, 129, 66},    {129, 130, 128, 129, 0, 0, 128, 129},
        {410, 300, 290, 212, 37, 5, 200, 150}, {3, 5, 2, 3, 0, 0, 2, 3},
    };
    for (int level : TinyAreaLevels()) {
        ASSERT_TRUE(resample_detail::ForceTinyAreaLevel(level));
        for (const auto& c : cases) {
            Tile<CImage32> src(c.sw, c.sh);
            PaintMostlyOpaque(src, uint64_t(c.sw * 7 + c.dw));
            const int64_t sx = static_cast<int64_t>(double(c.sw) / c.dw * kOne);
            const int64_t sy = static_cast<int64_t>(double(c.sh) / c.dh * kOne);
            ASSERT_TRUE(resample_detail::IsTinyAreaStep(sx, sy));
            CImage32 plain(c.dw, c.dh);
            ASSERT_TRUE(ScaleTileToImage32(plain, src, c.x, c.y, c.w, c.h, kResampleArea, nullptr));
            Tile<CImage32> serial(c.dw, c.dh), parallel(c.dw, c.dh);
            ASSERT_TRUE(ScaleTile32(serial, src, c.x, c.y, c.w, c.h, kResampleArea, nullptr));
            ASSERT_TRUE(
                ScaleTile32Parallel(parallel, src, c.x, c.y, c.w, c.h, kResampleArea, nullptr));
            int differ = 0;
            for (int y = c.y; y < c.y + c.h; ++y)
                for (int x = c.x; x < c.x + c.w; ++x) {
                    const uint32_t want = ReferenceArea(src, sx, sy, x, y);
                    differ += GetPixel(plain, x, y) != want;
                    differ += serial.GetPixel(x, y) != want;
                    differ += parallel.GetPixel(x, y) != want;
                }
            EXPECT_EQ(differ, 0) << "level " << level << " " << c.sw << "x" << c.sh << " -> "
                                 << c.dw << "x" << c.dh;
        }
    }
    resample_detail::ForceTinyAreaLevel(-1);
}

}  // namespace scale_test
}  // namespace neet
