// Mosaic kernels: alpha-weighted block means by table, every depth against a block-by-block
// reference with and without a selection in both modes, block grids that do not fit the image,
// coverage 0, threads, the tiles' change counters, and refused block sizes.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <iterator>
#include <type_traits>
#include <vector>

#include "base/system/parallel.h"
#include "filters/kernels/mosaic.h"
#include "tests/filters/kernels/kernel_test_images.h"

namespace neet {
namespace mosaic_test {

using namespace kernel_test;

template <class Img>
bool Run(const CImageFilter& job, Img& img, int bx, int by, bool whole) {
    if constexpr (Img::kBitsPerPixel == 8) return Mosaic8(job, img, bx, by, whole);
    if constexpr (Img::kBitsPerPixel == 16) return Mosaic16(job, img, bx, by, whole);
    if constexpr (Img::kBitsPerPixel == 32) return Mosaic32(job, img, bx, by, whole);
    if constexpr (Img::kBitsPerPixel == 64) return Mosaic64(job, img, bx, by, whole);
}

// Calls check with a null pointer to each depth of tiled image, which names the depth.
template <class Check>
void AtEveryDepth(const Check& check) {
    check(static_cast<CImageTile8*>(nullptr));
    check(static_cast<CImageTile16*>(nullptr));
    check(static_cast<CImageTile32*>(nullptr));
    check(static_cast<CImageTile64*>(nullptr));
}

struct TSize {
    int w = 0, h = 0;
};

// Coverage k mixes per channel: bytes by ((t >> 8) + t) >> 8 with t = v k + o (255 - k) + 1,
// 16-bit channels by ((t >> 16) + t) >> 16 with t = v w + o (65535 - w) + 1, w = 257 k.
template <class Img>
uint64_t RefCover(uint64_t v, uint64_t o, int k) {
    if (k == 0) return o;
    if (k == 255) return v;
    constexpr int bits = Img::kBitsPerPixel;
    const int s = bits >= 32 ? bits / 4 : bits;
    const uint64_t m = (uint64_t(1) << s) - 1;
    uint64_t out = 0;
    for (int sh = 0; sh < bits; sh += s) {
        const uint64_t a = (v >> sh) & m, b = (o >> sh) & m;
        uint64_t r;
        if (s == 8) {
            const uint64_t t = a * k + b * (255 - k) + 1;
            r = ((t >> 8) + t) >> 8;
        } else {
            const uint64_t w = uint64_t(k) * 257, t = a * w + b * (65535 - w) + 1;
            r = ((t >> 16) + t) >> 16;
        }
        out |= r << sh;
    }
    return out;
}

// The block-by-block rule over a copy, pixel by pixel.
template <class Img>
void Reference(const CImageFilter& job, const Img& src, Img& dst, int bx, int by, bool whole) {
    const TRect r = job.rect;
    const int W = src.width, H = src.height;
    constexpr bool colour = Img::kBitsPerPixel >= 32;
    constexpr int s = colour ? Img::kBitsPerPixel / 4 : 0;
    const uint64_t cm = colour ? (uint64_t(1) << s) - 1 : 0;
    for (int64_t m = int64_t(by) * (r.y / by); m < int64_t(r.y) + r.h + by; m += by) {
        for (int64_t x = int64_t(bx) * (r.x / bx); x < int64_t(r.x) + r.w + bx; x += bx) {
            uint64_t n = 0, sa = 0, sr = 0, sg = 0, sb = 0;
            uint64_t cover = 0;
            for (int j = 0; j < by; ++j)
                for (int i = 0; i < bx; ++i) {
                    const int64_t px = x + i, py = m + j;
                    if (job.mask)
                        cover += job.mask->GetPixel(int(px + job.offsetX), int(py + job.offsetY));
                    if (px >= W || py >= H) continue;
                    ++n;
                    const uint64_t p = src.GetPixel(int(px), int(py));
                    if (colour) {
                        const uint64_t a = p >> (3 * s);
                        sa += a;
                        sr += a * ((p >> (2 * s)) & cm);
                        sg += a * ((p >> s) & cm);
                        sb += a * (p & cm);
                    } else {
                        sa += p;
                    }
                }
            uint64_t c;
            if (colour)
                c = sa ? (sa / n) << (3 * s) | (sr / sa) << (2 * s) | (sg / sa) << s | sb / sa : 0;
            else
                c = n ? sa / n : 0;
            for (int j = 0; j < by; ++j)
                for (int i = 0; i < bx; ++i) {
                    const int64_t px = x + i, py = m + j;
                    if (px < 0 || py < 0 || px >= W || py >= H) continue;
                    int k = 255;
                    if (job.mask && whole)
                        k = cover / (uint64_t(bx) * by) ? 255 : 0;
                    else if (job.mask)
                        k = job.mask->GetPixel(int(px + job.offsetX), int(py + job.offsetY));
                    dst.SetPixel(
                        int(px), int(py),
                        typename Img::Pixel(RefCover<Img>(c, src.GetPixel(int(px), int(py)), k)));
                }
        }
    }
}

// A half-transparent block gets half the alpha and the colour of its opaque pixels; colours
// weigh by alpha; transparent colour brings nothing.
TEST(MosaicTest, BlockMeansByTable) {
    struct Case {
        uint32_t p[4];  // the 2 x 2 block, row by row
        uint32_t mean;
    };
    const Case cases[] = {
        {{0xFFC86400, 0x00FFFFFF, 0xFF643200, 0x00123456}, 0x7F964B00},
        {{0xFF000000, 0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF}, 0xFF7F7F7F},
        {{0x00FFFFFF, 0x00FFFFFF, 0x00FFFFFF, 0x00FFFFFF}, 0x00000000},
        {{0x80FF0000, 0xFF0000FF, 0x00000000, 0x00000000}, 0x5F5500A9},
    };
    for (const Case& c : cases) {
        CImageTile32 img(2, 2);
        for (int i = 0; i < 4; ++i) img.SetPixel(i % 2, i / 2, c.p[i]);
        ASSERT_TRUE(Mosaic32(WholeJob(2, 2), img, 2, 2, true));
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(img.GetPixel(i % 2, i / 2), c.mean) << std::hex << c.mean;
    }
}

// Width 100 in blocks of 7: the last block column starts at 98 and averages two columns.
TEST(MosaicTest, LastBlockAveragesWhatIsLeft) {
    CImageTile8 img(100, 7);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 100; ++x)
            img.SetPixel(x, y, uint8_t(x == 98 ? 10 : (x == 99 ? 30 : 200)));
    ASSERT_TRUE(Mosaic8(WholeJob(100, 7), img, 7, 7, true));
    EXPECT_EQ(img.GetPixel(97, 3), 200);
    EXPECT_EQ(img.GetPixel(98, 0), 20);
    EXPECT_EQ(img.GetPixel(99, 6), 20);
}

template <class Img>
void CheckAgainstReference(int W, int H) {
    Img src;
    FillRandom(src, W, H, 7u + Img::kBitsPerPixel);
    CImageTile8 mask;
    SoftSelection(mask, W + 30, H + 30, 3);
    struct Case {
        int bx, by;
        bool masked, whole;
        TRect rect;
        int ox, oy;
    };
    const Case cases[] = {
        {16, 16, false, true, TRect(0, 0, W, H), 0, 0},
        {7, 5, false, true, TRect(0, 0, W, H), 0, 0},
        {9, 9, true, true, TRect(-20, -10, 200, 150), 20, 10},
        {9, 4, true, false, TRect(-20, -10, 250, 200), 20, 10},
        {33, 200, true, true, TRect(40, 60, 128, 128), -5, 7},
        {1, 3, true, false, TRect(0, 0, W, H), 0, 0},
        {500, 500, false, true, TRect(0, 0, W, H), 0, 0},
    };
    for (const Case& c : cases) {
        CImageFilter job = WholeJob(W, H, c.masked ? &mask : nullptr, c.ox, c.oy);
        job.rect = c.rect;
        Img got, want;
        CopyImage(got, src);
        CopyImage(want, src);
        ASSERT_TRUE(Run(job, got, c.bx, c.by, c.whole));
        Reference(job, src, want, c.bx, c.by, c.whole);
        EXPECT_EQ(FirstDifference(got, want), "")
            << Img::kBitsPerPixel << " bits, " << W << "x" << H << ", block " << c.bx << "x" << c.by
            << " masked " << c.masked << " whole " << c.whole;
    }
}

// The wider picture is wider than a write job's strip at every depth (8-bit strips are the
// widest), so blocks cross strips' edges too.
TEST(MosaicTest, EveryDepthMatchesTheBlockRule) {
    for (const TSize size : {TSize{300, 270}, TSize{1100, 150}})
        AtEveryDepth([size](auto* depth) {
            CheckAgainstReference<std::remove_pointer_t<decltype(depth)>>(size.w, size.h);
        });
}

// Whole-block mode: a block whose coverage sums to less than its area stays as it was; one
// covered by exactly its area's worth is written whole, unselected pixels included.
TEST(MosaicTest, WholeBlockThresholdIsOneMeanLevel) {
    for (int sum : {63, 64}) {
        CImageTile8 img(8, 8);
        img.SetPixel(0, 0, 255);
        CImageTile8 mask(8, 8);
        mask.SetPixel(3, 3, uint8_t(sum));  // 8 x 8 block: mean = sum / 64
        ASSERT_TRUE(Mosaic8(WholeJob(8, 8, &mask), img, 8, 8, true));
        EXPECT_EQ(img.GetPixel(0, 0), sum == 64 ? 3 : 255) << sum;
        EXPECT_EQ(img.GetPixel(7, 7), sum == 64 ? 3 : 0) << sum;
    }
}

// Pixels with coverage 0 keep their exact value at 16 bits per channel too.
TEST(MosaicTest, CoverageZeroLeavesWordsAlone) {
    CImageTile64 img(4, 4);
    CImageTile16 words(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            img.SetPixel(x, y, x == 0 ? ~uint64_t(0) : uint64_t(0xFFFF) << 48);
            words.SetPixel(x, y, uint16_t(x == 0 ? 65535 : 1000));
        }
    CImageTile8 mask(4, 4);
    for (int x = 0; x < 4; ++x) mask.SetPixel(x, 3, 128);  // only the last row
    ASSERT_TRUE(Mosaic64(WholeJob(4, 4, &mask), img, 4, 4, false));
    ASSERT_TRUE(Mosaic16(WholeJob(4, 4, &mask), words, 4, 4, false));
    EXPECT_EQ(img.GetPixel(0, 0), ~uint64_t(0));
    EXPECT_EQ(words.GetPixel(0, 2), 65535);
    EXPECT_NE(words.GetPixel(0, 3), 65535);
}

TEST(MosaicTest, ThreadsGiveTheSerialResult) {
    CImageTile32 src;
    FillRandom(src, 700, 520, 11);
    CImageTile8 mask;
    SoftSelection(mask, 700, 520, 5);
    for (bool whole : {true, false}) {
        CImageTile32 a, b;
        CopyImage(a, src);
        CopyImage(b, src);
        SetMultiThreaded(false);
        ASSERT_TRUE(Mosaic32(WholeJob(700, 520, &mask), a, 13, 11, whole));
        SetMultiThreaded(true);
        ASSERT_TRUE(Mosaic32(WholeJob(700, 520, &mask), b, 13, 11, whole));
        EXPECT_EQ(FirstDifference(a, b), "");
    }
}

bool KeepGoing(TProgressInfo*) {
    return true;
}

// Two, four and eight threads give the one-thread pixels at every depth: with and without a
// selection, in both modes, with blocks that divide the tiles and blocks that straddle them, and
// with a progress callback (whose reports hold the other threads off) as without one.
template <class Img>
void CheckEightThreads(int W, int H) {
    Img src;
    FillRandom(src, W, H, 23u + Img::kBitsPerPixel);
    CImageTile8 mask;
    SoftSelection(mask, W, H, 9);
    struct Case {
        int bx, by;
        bool masked, whole, progress;
    };
    const Case cases[] = {
        {16, 16, false, true, false}, {13, 11, true, true, false}, {13, 11, true, false, true},
        {3, 200, false, true, true},  {1, 1, true, false, false},  {128, 5, false, true, false},
    };
    for (const Case& c : cases) {
        CImageFilter job = WholeJob(W, H, c.masked ? &mask : nullptr);
        job.progress = c.progress ? KeepGoing : nullptr;
        Img one;
        CopyImage(one, src);
        SetMultiThreaded(false);
        SetThreadCount(1);
        ASSERT_TRUE(Run(job, one, c.bx, c.by, c.whole));
        SetMultiThreaded(true);
        for (int threads : {2, 4, 8}) {
            Img many;
            CopyImage(many, src);
            SetThreadCount(threads);
            ASSERT_TRUE(Run(job, many, c.bx, c.by, c.whole));
            SetThreadCount(0);
            EXPECT_EQ(FirstDifference(one, many), "")
                << Img::kBitsPerPixel << " bits, " << W << "x" << H << ", block " << c.bx << "x"
                << c.by << " masked " << c.masked << " whole " << c.whole << " progress "
                << c.progress << ", " << threads << " threads";
        }
    }
}

// As above, the wider picture has blocks across the strips' edges at every depth.
TEST(MosaicTest, EightThreadsGiveTheOneThreadResultAtEveryDepth) {
    for (const TSize size : {TSize{700, 520}, TSize{1100, 300}})
        AtEveryDepth([size](auto* depth) {
            CheckEightThreads<std::remove_pointer_t<decltype(depth)>>(size.w, size.h);
        });
}

// Every row the mosaic writes counts once on its tile's change counter, as a row write does, on
// one thread and on eight; a uniform tile the mosaic leaves as it was is neither made nor counted.
TEST(MosaicTest, WrittenRowsCountOnTheirTiles) {
    struct Tile {
        int col, row;
        uint64_t rows;
    };
    // 300 x 270: the last tile row holds 14 rows; tile (1, 0) is a uniform fill, (0, 1) empty.
    const Tile tiles[] = {{0, 0, 128}, {2, 0, 128}, {2, 2, 14}, {1, 0, 0}, {0, 1, 0}};
    for (int threads : {1, 8}) {
        CImageTile8 img;
        FillRandom(img, 300, 270, 5);
        uint64_t before[std::size(tiles)];
        for (size_t k = 0; k < std::size(tiles); ++k)
            before[k] = img.GetCounter(tiles[k].col, tiles[k].row);
        SetMultiThreaded(threads > 1);
        SetThreadCount(threads);
        ASSERT_TRUE(Mosaic8(WholeJob(300, 270), img, 16, 16, true));
        SetMultiThreaded(true);
        SetThreadCount(0);
        for (size_t k = 0; k < std::size(tiles); ++k)
            EXPECT_EQ(img.GetCounter(tiles[k].col, tiles[k].row) - before[k], tiles[k].rows)
                << threads << " threads, tile " << tiles[k].col << "," << tiles[k].row;
        EXPECT_EQ(img.tiles[img.columns], nullptr);
    }
}

// Block sizes below 1 are refused with the image untouched; absurd ones act as one block;
// an empty rectangle does nothing.
TEST(MosaicTest, BadBlockSizes) {
    CImageTile32 src;
    FillRandom(src, 200, 150, 2);
    for (int bad : {0, -1, INT_MIN}) {
        CImageTile32 img;
        CopyImage(img, src);
        EXPECT_FALSE(Mosaic32(WholeJob(200, 150), img, bad, 4, true));
        EXPECT_FALSE(Mosaic32(WholeJob(200, 150), img, 4, bad, true));
        EXPECT_EQ(FirstDifference(img, src), "");
    }
    CImageTile32 huge, whole;
    CopyImage(huge, src);
    CopyImage(whole, src);
    ASSERT_TRUE(Mosaic32(WholeJob(200, 150), huge, INT_MAX, INT_MAX, true));
    ASSERT_TRUE(Mosaic32(WholeJob(200, 150), whole, 200, 150, true));
    EXPECT_EQ(FirstDifference(huge, whole), "");
    CImageTile32 img;
    CopyImage(img, src);
    CImageFilter job = WholeJob(200, 150);
    job.rect = TRect();
    ASSERT_TRUE(Mosaic32(job, img, 4, 4, true));
    job.rect = TRect(INT_MAX - 10, INT_MIN + 5, INT_MAX, INT_MAX);
    ASSERT_TRUE(Mosaic32(job, img, 3, 3, false));
    EXPECT_EQ(FirstDifference(img, src), "");
}

}  // namespace mosaic_test
}  // namespace neet
