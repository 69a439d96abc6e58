// Coverage and mixing of filter tile jobs: the mixing rules at the thresholds, the coverage of a
// tile by aligned and unaligned selections and outside everything, which tiles are taken, and
// one-tile collections side by side on the pool, as a preview reveals tiles, and the runner on
// any number of threads, with and without progress.
#include "filters/core/filter_tiles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "base/system/index_queue.h"
#include "base/system/parallel.h"
#include "base/system/progress.h"
#include "tests/base/system/jumping_clock.h"

namespace neet {
namespace filter_tiles_test {

uint32_t Next(uint32_t& s) {
    s = s * 1664525u + 1013904223u;
    return s >> 8;
}

// A document-sized selection: noise over a band, fills elsewhere, nothing at the right.
void MakeMask(CImageTile8& mask, int w, int h, uint32_t seed) {
    ASSERT_TRUE(mask.Resize(w, h));
    for (int y = 40; y < h - 30; ++y)
        for (int x = 10; x < w / 2; ++x) mask.SetPixel(x, y, uint8_t(Next(seed)));
    mask.SetTileValue(0, 0, 200);
    if (mask.columns > 3) mask.SetTileValue(3, 1, 255);
}

TEST(FilterMix, ByteAndWordRulesAtTheThresholds) {
    struct Case {
        uint32_t m, byte, word;
    };
    // Old 0, new full: the byte rule gives m, the word rule m x 257.
    const Case cases[] = {{1, 1, 257}, {127, 127, 32639}, {128, 128, 32896}, {254, 254, 65278}};
    for (const Case& c : cases) {
        EXPECT_EQ(MixByte(0, 255, c.m), c.byte) << c.m;
        EXPECT_EQ(MixWord(0, 65535, c.m), c.word) << c.m;
        EXPECT_EQ(MixByte(255, 0, c.m), 255 - c.byte) << c.m;
        EXPECT_EQ(MixWord(65535, 0, c.m), 65535 - c.word) << c.m;
    }
    // The weights sum to the whole range: a value the filter keeps is kept at every coverage.
    for (uint32_t m = 1; m < 255; ++m) {
        for (uint32_t v : {0u, 1u, 1000u, 12345u, 40000u, 65534u, 65535u})
            ASSERT_EQ(MixWord(v, v, m), v) << m << " " << v;
        for (uint32_t v = 0; v < 256; ++v) ASSERT_EQ(MixByte(v, v, m), v) << m << " " << v;
    }
    EXPECT_EQ(MixWord(65535, 65535, 254), 65535u);
    EXPECT_EQ(MixWord(1000, 1000, 1), 1000u);
    // Colour pixels keep their alpha and mix each channel.
    EXPECT_EQ(MixPixel32(0x80000000u, 0x12FFFFFFu, 128), 0x80808080u);
    EXPECT_EQ(MixPixel64(0x8000000000000000ull, 0x1234FFFFFFFFFFFFull, 128), 0x8000808080808080ull);
}

TEST(FilterCoverage, AlignedAndUnalignedOffsetsFollowThePixelRule) {
    CImageTile8 mask;
    MakeMask(mask, 600, 420, 5);
    const int offsets[][2] = {{0, 0}, {128, -256}, {-128, 128}, {1, 0}, {-3, 77}, {130, -5}};
    for (const auto& o : offsets) {
        CImageFilter job;
        job.mask = &mask;
        job.offsetX = o[0];
        job.offsetY = o[1];
        job.rect = TRect(-20, 5, 700, 380);  // sticks out of the 520 x 400 layer
        for (int row = 0; row < 4; ++row) {
            for (int col = 0; col < 5; ++col) {
                TTileCoverage c;
                GetTileCoverage(job, 520, 400, col * 128, row * 128, c);
                // Inside the image; beyond it a uniform tile keeps its value.
                for (int y = 0; y < 128 && row * 128 + y < 400; ++y)
                    for (int x = 0; x < 128 && col * 128 + x < 520; ++x)
                        ASSERT_EQ(c.At(x, y),
                                  GetPixelCoverage(job, 520, 400, col * 128 + x, row * 128 + y))
                            << o[0] << "," << o[1] << " tile " << col << "," << row << " " << x
                            << "," << y;
            }
        }
    }
}

TEST(FilterCoverage, OutsideTheMaskTheRectangleAndTheImageIsZero) {
    CImageTile8 mask(256, 256);
    mask.Clear(255);
    CImageFilter job;
    job.mask = &mask;
    job.offsetX = -10;  // layer pixel x reads mask pixel x - 10
    job.offsetY = 0;
    job.rect = TRect(0, 0, 300, 100);
    EXPECT_EQ(GetPixelCoverage(job, 300, 300, 9, 5), 0u);  // left of the document
    EXPECT_EQ(GetPixelCoverage(job, 300, 300, 10, 5), 255u);
    EXPECT_EQ(GetPixelCoverage(job, 300, 300, 265, 5), 255u);
    EXPECT_EQ(GetPixelCoverage(job, 300, 300, 266, 5), 0u);   // right of the mask
    EXPECT_EQ(GetPixelCoverage(job, 300, 300, 20, 100), 0u);  // below the rectangle
    EXPECT_EQ(GetPixelCoverage(job, 300, 300, -1, 5), 0u);
    EXPECT_EQ(GetPixelCoverage(job, 300, 300, 300, 5), 0u);  // beyond the image
    // Without a mask: full inside the rectangle.
    job.mask = nullptr;
    TTileCoverage c;
    GetTileCoverage(job, 300, 300, 0, 0, c);
    EXPECT_EQ(c.uniform, -1);
    EXPECT_EQ(c.At(5, 99), 255u);
    EXPECT_EQ(c.At(5, 100), 0u);
    GetTileCoverage(job, 300, 300, 0, 128, c);
    EXPECT_EQ(c.uniform, 0);
    job.rect = TRect(0, 0, 300, 300);
    GetTileCoverage(job, 300, 300, 128, 128, c);
    EXPECT_EQ(c.uniform, 255);
}

TEST(FilterTiles, EmptyTransparentTilesAreNeverTakenAndFilledOnesAre) {
    CImageTile32 image(400, 300);
    CImageFilter job;
    job.rect = TRect(0, 0, 400, 300);
    std::vector<TFilterTileJob<CImage32>> tiles;
    ASSERT_TRUE(CollectFilterTiles(image, job, TTileTake::kContent, TNoUniformFill(), tiles));
    EXPECT_TRUE(tiles.empty());
    EXPECT_EQ(image.CountAllocatedTiles(), 0);

    image.SetTileValue(1, 1, 0xFF102030u);
    image.SetPixel(5, 5, 0x80FFFFFFu);
    ASSERT_TRUE(CollectFilterTiles(image, job, TTileTake::kContent, TNoUniformFill(), tiles));
    ASSERT_EQ(tiles.size(), 2u);
    EXPECT_EQ(tiles[0].column, 0);
    EXPECT_EQ(tiles[1].column, 1);
    EXPECT_EQ(tiles[1].originY, 128);
    EXPECT_EQ(image.GetPixel(200, 200), 0xFF102030u);

    // kAll takes every in-grid tile of the range.
    ASSERT_TRUE(CollectFilterTiles(image, job, TTileTake::kAll, TNoUniformFill(), tiles));
    EXPECT_EQ(tiles.size(), size_t(image.columns * image.rows));
}

TEST(FilterTiles, ATileThatCannotBeAllocatedFailsTheCollection) {
    CImageTile8 image(300, 200);
    CImageFilter job;
    job.rect = TRect(0, 0, 300, 200);
    image.SimulateAllocationFailure(true);
    std::vector<TFilterTileJob<CImage8>> tiles;
    EXPECT_FALSE(CollectFilterTiles(image, job, TTileTake::kAll, TNoUniformFill(), tiles));
    EXPECT_EQ(image.CountAllocatedTiles(), 0);
}

// One job per tile of an image whose tiles are all unmade with content, each collecting and
// writing its own tile on the pool at the same time as its neighbours (the preview's reveal does
// this): each takes exactly its tile, and every tile ends made and written once.
struct TOneTileRun {
    CImageTile32* image;
    std::vector<std::vector<TFilterTileJob<CImage32>>>* taken;
    std::vector<int>* results;
};

void CollectOneTile(void* context, int64_t i) {
    const TOneTileRun& run = *static_cast<const TOneTileRun*>(context);
    const int col = int(i) % run.image->columns, row = int(i) / run.image->columns;
    CImageFilter job;
    job.rect = TRect(col * kFilterTile, row * kFilterTile, kFilterTile, kFilterTile);
    job.rect = TRect::Intersect(job.rect, TRect(0, 0, run.image->width, run.image->height));
    auto& tiles = (*run.taken)[size_t(i)];
    (*run.results)[size_t(i)] =
        CollectFilterTiles(*run.image, job, TTileTake::kContent, TNoUniformFill(), tiles);
    for (TFilterTileJob<CImage32>& t : tiles)
        reinterpret_cast<uint32_t*>(t.tile->pixels)[0] = 0xFF000000u | uint32_t(i);
}

TEST(FilterTiles, OneTileJobsCollectSideBySide) {
    for (int round = 0; round < 4; ++round) {
        CImageTile32 image(7 * kFilterTile - 5, 5 * kFilterTile + 9);
        for (int row = 0; row < image.rows; ++row)
            for (int col = 0; col < image.columns; ++col)
                image.SetTileValue(col, row, 0x80204060u + uint32_t(col + row));
        const size_t count = size_t(image.columns * image.rows);
        std::vector<std::vector<TFilterTileJob<CImage32>>> taken(count);
        std::vector<int> results(count, -1);
        TOneTileRun run{&image, &taken, &results};
        RunIndexQueue(CollectOneTile, &run, int64_t(count), 0);
        for (size_t i = 0; i < count; ++i) {
            const int col = int(i) % image.columns, row = int(i) / image.columns;
            EXPECT_EQ(results[i], 1) << i;
            ASSERT_EQ(taken[i].size(), 1u) << i;
            EXPECT_EQ(taken[i][0].column, col);
            EXPECT_EQ(taken[i][0].row, row);
            EXPECT_TRUE(image.IsTileAllocated(col, row));
            EXPECT_EQ(image.GetPixel(col * kFilterTile, row * kFilterTile),
                      0xFF000000u | uint32_t(i));
            EXPECT_EQ(image.GetPixel(col * kFilterTile + 1, row * kFilterTile),
                      0x80204060u + uint32_t(col + row));
        }
    }
}

bool GoOn(TProgressInfo*) {
    return true;
}
bool StopNow(TProgressInfo*) {
    return false;
}

// Each tile's pixels from its place; a tile written twice counts its writes in the top bits.
void WriteTile(const TFilterTileJob<CImage32>& job) {
    auto* p = reinterpret_cast<uint32_t*>(job.tile->pixels);
    const uint32_t writes = (p[0] >> 28) + 1;
    for (int i = 0; i < kFilterTile * kFilterTile; ++i)
        p[i] = writes << 28 | uint32_t(job.column * 131 + job.row * 7 + i) & 0x0FFFFFFFu;
}

std::vector<uint32_t> PixelsOf(const CImageTile32& image) {
    std::vector<uint32_t> out;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) out.push_back(image.GetPixel(x, y));
    return out;
}

TEST(FilterTiles, RunnerGivesTheSamePixelsOnAnyThreadsWithOrWithoutProgress) {
    const TJumpingClockScope clock;  // every report is due
    std::vector<uint32_t> serial;
    const struct {
        int threads;  // 0: pool off
        TProgressFunc progress;
    } cases[] = {{0, nullptr}, {1, GoOn},    {2, nullptr}, {2, GoOn},
                 {4, GoOn},    {8, nullptr}, {8, GoOn}};
    for (const auto& c : cases) {
        SetMultiThreaded(c.threads != 0);
        SetThreadCount(c.threads);
        CImageTile32 image(9 * kFilterTile - 3, 6 * kFilterTile + 5);
        CImageFilter job;
        job.rect = TRect(0, 0, image.width, image.height);
        std::vector<TFilterTileJob<CImage32>> tiles;
        ASSERT_TRUE(CollectFilterTiles(image, job, TTileTake::kAll, TNoUniformFill(), tiles));
        EXPECT_TRUE(RunFilterTiles(tiles, WriteTile, c.progress));
        if (c.threads == 0)
            serial = PixelsOf(image);
        else
            EXPECT_EQ(PixelsOf(image), serial) << c.threads << " threads";
    }
    // A stop is the answer; the tiles run before it are written once.
    SetMultiThreaded(false);
    CImageTile32 image(3 * kFilterTile, kFilterTile);
    CImageFilter job;
    job.rect = TRect(0, 0, image.width, image.height);
    std::vector<TFilterTileJob<CImage32>> tiles;
    ASSERT_TRUE(CollectFilterTiles(image, job, TTileTake::kAll, TNoUniformFill(), tiles));
    EXPECT_FALSE(RunFilterTiles(tiles, WriteTile, StopNow));
    EXPECT_EQ(image.GetPixel(0, 0) >> 28, 1u);
    EXPECT_EQ(image.GetPixel(kFilterTile, 0), 0u);
    SetMultiThreaded(true);
    SetThreadCount(0);
}

}  // namespace filter_tiles_test
}  // namespace neet
