// The per-tile jobs: the area job gives the tiled scaler's pixels tile by tile and keeps the
// weights' edge cases (a uniform span, transparent spans, the clamped last column); the
// displacement job copies, shifts by whole and fractional offsets, samples outside as 0, and
// ignores items it cannot use.
#include "engine/layer/geometry/tile_jobs.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "base/system/parallel.h"
#include "image/plain/image.h"
#include "image/tiles/scale.h"
#include "image/tiles/tile_image.h"

namespace neet {
namespace tile_jobs_test {

// Calls the tile jobs directly, wrapping one item in a TParallelFuncParam as a parallel loop
// would, so no threads are involved. A test builds an item with source, destination tile and
// placement, runs the job, and reads the tile back against the source, the tiled scaler or a value
// put there beforehand. Items are reused between runs with one field changed at a time, so the
// order of the steps within a test matters.
template <class T, class Item>
void RunJob(void (*job)(TParallelFuncParam*), Item& item) {
    TParallelFuncParam param;
    param.item = &item;
    job(&param);
}

// Alpha drops to 0x80 in one column of 7, so neighbouring source pixels blended by the area job
// differ in alpha as well as colour.
uint32_t Colour(int x, int y) {
    const uint32_t a = (x % 7) ? 0xFF : 0x80;
    return a << 24 | ((uint32_t(x * 5 + y) << 16) & 0xFF0000u) |
           ((uint32_t(y * 3) << 8) & 0xFF00u) | (uint32_t(x ^ y) & 0xFFu);
}

// Tile by tile, the job's pixels are the tiled scaler's for the same step.
TEST(ScaleAreaJob, TilesMatchTheTiledScaler) {
    CImageTile32 src(600, 300);
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 600; ++x)
            if ((x / 40 + y / 30) % 3) src.SetPixel(x, y, Colour(x, y));
    CImageTile32 want(300, 150);
    ASSERT_TRUE(ScaleTile32(want, src, 0, 0, 300, 150, 3));
    // A 300 x 150 target needs 3 x 2 tiles of 128.
    for (int ty = 0; ty < 2; ++ty)
        for (int tx = 0; tx < 3; ++tx) {
            CImage32 tile;
            ASSERT_TRUE(tile.Resize(128, 128));
            TScaleAreaJobItem<CImage32> item;
            item.destination = &tile;
            // The origin is the tile's place in the scaled picture, not in the source.
            item.originX = tx * 128;
            item.originY = ty * 128;
            item.source = &src;
            item.clip = TRect(300, 150);
            // Steps are source pixels per target pixel in 1/65536 units: 600 / 300 = 2, times
            // 65536, is 131072.
            item.stepX = item.stepY = 131072;
            RunJob<CImage32>(ScaleAreaJob32, item);
            // The last tiles overhang the target: column 2 starts at 256 and has 44 pixels inside,
            // row 1 starts at 128 and has 22.
            for (int y = 0; y < 128 && ty * 128 + y < 150; ++y)
                for (int x = 0; x < 128 && tx * 128 + x < 300; ++x)
                    ASSERT_EQ(*tile.PixelPtr(x, y), want.GetPixel(tx * 128 + x, ty * 128 + y))
                        << tx * 128 + x << ", " << ty * 128 + y;
        }
}

TEST(ScaleAreaJob, UniformSpansKeepTheirValueAndTransparentOnesGiveZero) {
    CImageTile8 grey(300, 300);
    ASSERT_TRUE(grey.FillRect(0, 0, 300, 300, 200));
    CImage8 out8;
    ASSERT_TRUE(out8.Resize(128, 128));
    TScaleAreaJobItem<CImage8> item8;
    item8.destination = &out8;
    item8.source = &grey;
    item8.clip = TRect(128, 128);
    item8.stepX = item8.stepY = 65536;  // step 1: the next column and row weigh 255
    RunJob<CImage8>(ScaleAreaJob8, item8);
    // More than one source pixel is blended here, so 200 coming back shows that the weights are
    // divided out without rounding loss.
    EXPECT_EQ(*out8.PixelPtr(5, 5), 200);
    EXPECT_EQ(*out8.PixelPtr(127, 127), 200);

    CImageTile32 clear(300, 300);
    // Alpha is 0 but the colour is white, so colour leaking out of transparent pixels would show.
    ASSERT_TRUE(clear.FillRect(0, 0, 300, 300, 0x00FFFFFFu));
    CImage32 out32;
    ASSERT_TRUE(out32.Resize(128, 128));
    *out32.PixelPtr(3, 3) = 0x12345678u;
    TScaleAreaJobItem<CImage32> item32;
    item32.destination = &out32;
    item32.source = &clear;
    item32.clip = TRect(128, 128);
    item32.stepX = item32.stepY = 131072;
    RunJob<CImage32>(ScaleAreaJob32, item32);
    // The pixel held another value before the run, so 0 proves that the job writes transparent
    // results and does not skip them.
    EXPECT_EQ(*out32.PixelPtr(3, 3), 0u);
}

// Only pixels inside both the tile and the clip are written; a bad item writes nothing.
TEST(ScaleAreaJob, ClipAndBadItems) {
    CImageTile16 src(256, 256);
    ASSERT_TRUE(src.FillRect(0, 0, 256, 256, 1000));
    CImage16 out;
    ASSERT_TRUE(out.Resize(128, 128));
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) *out.PixelPtr(x, y) = 7;
    TScaleAreaJobItem<CImage16> item;
    item.destination = &out;
    item.originX = 128;
    item.source = &src;
    // With the tile starting at 128, clip x 130 to 139 is tile x 2 to 11, and y 0 to 4 stays as it
    // is. The checks below read the pixels just inside and just outside those edges; 7 marks a
    // pixel not written.
    item.clip = TRect(130, 0, 10, 5);
    item.stepX = item.stepY = 65536;
    RunJob<CImage16>(ScaleAreaJob16, item);
    EXPECT_EQ(*out.PixelPtr(1, 0), 7);
    EXPECT_EQ(*out.PixelPtr(2, 0), 1000);
    EXPECT_EQ(*out.PixelPtr(11, 4), 1000);
    EXPECT_EQ(*out.PixelPtr(12, 4), 7);
    EXPECT_EQ(*out.PixelPtr(2, 5), 7);

    for (int step : {0, -65536}) {
        // The clip now covers the whole tile, so the bad step alone can keep the 7 in place.
        item.clip = TRect(128, 0, 128, 128);
        item.stepX = step;
        RunJob<CImage16>(ScaleAreaJob16, item);
        EXPECT_EQ(*out.PixelPtr(50, 50), 7);
    }
    // The step is made valid again so that the missing source is the one reason left to write
    // nothing.
    item.stepX = 65536;
    item.source = nullptr;
    RunJob<CImage16>(ScaleAreaJob16, item);
    EXPECT_EQ(*out.PixelPtr(50, 50), 7);
    TParallelFuncParam empty;
    ScaleAreaJob16(&empty);
}

// Packs a displacement: dx in the low 32 bits, dy in the high 32, both signed with 65536 to a
// pixel. Going through uint32_t stops a negative dx from being sign-extended over dy.
uint64_t Offset(int32_t dx, int32_t dy) {
    return uint64_t(uint32_t(dx)) | uint64_t(uint32_t(dy)) << 32;
}

TEST(DisplaceJob, WithoutDisplacementNearestCopiesTheSourceTile) {
    CImageTile8 src(400, 300);
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x) src.SetPixel(x, y, uint8_t(x * 3 + y));
    CImage8 out;
    ASSERT_TRUE(out.Resize(128, 128));
    TDisplaceJobItem<CImage8> item;
    // The source position is tile * 128 + pixel - origin: pixel (0, 0) reads 128 - 20 = 108 and
    // 128 + 10 = 138.
    item.column = 1;
    item.row = 1;
    item.originX = 20;
    item.originY = -10;
    item.source = &src;
    item.destination = &out;
    RunJob<CImage8>(DisplaceJob8, item);
    EXPECT_EQ(*out.PixelPtr(0, 0), src.GetPixel(108, 138));
    EXPECT_EQ(*out.PixelPtr(127, 127), src.GetPixel(235, 265));
    // Rows past the source's bottom read 0.
    EXPECT_EQ(*out.PixelPtr(5, 127), src.GetPixel(113, 265));
    // Moves the tile down so that row 100 reads 128 + 100 + 100 = 328, past the height of 300.
    item.originY = -100;
    RunJob<CImage8>(DisplaceJob8, item);
    EXPECT_EQ(*out.PixelPtr(5, 100), 0);  // y 328
}

TEST(DisplaceJob, OffsetsMoveEachPixelAndNegativeFractionsFloor) {
    CImageTile32 src(256, 256);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) src.SetPixel(x, y, 0xFF000000u | uint32_t(x << 8 | y));
    CImage64 disp;
    ASSERT_TRUE(disp.Resize(128, 128));
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) *disp.PixelPtr(x, y) = 0;
    *disp.PixelPtr(10, 10) = Offset(3 << 16, -(2 << 16));
    *disp.PixelPtr(11, 10) = Offset(-32768, 0);    // -0.5: floor gives -1
    *disp.PixelPtr(0, 0) = Offset(-(1 << 16), 0);  // left of the source
    CImage32 out;
    ASSERT_TRUE(out.Resize(128, 128));
    TDisplaceJobItem<CImage32> item;
    item.displacement = &disp;
    item.source = &src;
    item.destination = &out;
    RunJob<CImage32>(DisplaceJob32, item);
    // (10, 10) moved by 3 and -2 pixels is (13, 8).
    EXPECT_EQ(*out.PixelPtr(10, 10), src.GetPixel(13, 8));
    // 11 - 0.5 = 10.5 floors to 10; cutting the offset towards zero would leave the pixel at 11.
    EXPECT_EQ(*out.PixelPtr(11, 10), src.GetPixel(10, 10));
    EXPECT_EQ(*out.PixelPtr(0, 0), 0u);
    EXPECT_EQ(*out.PixelPtr(20, 20), src.GetPixel(20, 20));

    // Bilinear at a whole position reads the pixel; left of the source it gives 0.
    item.mode = 1;
    RunJob<CImage32>(DisplaceJob32, item);
    EXPECT_EQ(*out.PixelPtr(10, 10), src.GetPixel(13, 8));
    // Pixel 0 now reads x -200, far enough left that no neighbour used for blending lies inside
    // the source.
    item.originX = 200;
    RunJob<CImage32>(DisplaceJob32, item);
    EXPECT_EQ(*out.PixelPtr(0, 50), 0u);
    item.mode = 2;
    item.originX = 0;
    RunJob<CImage32>(DisplaceJob32, item);
    EXPECT_EQ(*out.PixelPtr(40, 40), src.GetPixel(40, 40));
}

TEST(DisplaceJob, OneBitAlwaysSamplesNearest) {
    CImageTile1 src(128, 128);
    src.SetPixel(5, 7, 1);
    CImage1 out;
    ASSERT_TRUE(out.Resize(128, 128));
    TDisplaceJobItem<CImage1> item;
    // Mode 2 is asked for on purpose: the 1-bit job has to ignore it, as single bits cannot hold
    // blended values.
    item.mode = 2;
    item.originX = -1;
    item.source = &src;
    item.destination = &out;
    RunJob<CImage1>(DisplaceJob1, item);
    // The leftmost pixel of a byte is its lowest bit, so pixel 4 is bit 4 of byte 0.
    auto bit = [&](int x, int y) { return (*out.BytePtr(x, y) >> (x & 7)) & 1; };
    // Pixel j reads source x j + 1.
    EXPECT_EQ(bit(4, 7), 1);
    EXPECT_EQ(bit(5, 7), 0);
    EXPECT_EQ(bit(127, 7), 0);  // x 128, outside
}

TEST(DisplaceJob, SixtyFourBitsAndItemsItCannotUse) {
    CImageTile64 src(128, 128);
    src.SetPixel(1, 1, 0xFFFF123456789ABCull);
    CImage64 out;
    ASSERT_TRUE(out.Resize(128, 128));
    *out.PixelPtr(1, 1) = 5;
    TDisplaceJobItem<CImage64> item;
    item.destination = &out;
    RunJob<CImage64>(DisplaceJob64, item);  // no source: nothing written
    EXPECT_EQ(*out.PixelPtr(1, 1), 5u);
    // Completes the same item, showing that the missing source was what held the first run back.
    item.source = &src;
    RunJob<CImage64>(DisplaceJob64, item);
    EXPECT_EQ(*out.PixelPtr(1, 1), 0xFFFF123456789ABCull);
    // A displacement image smaller than a tile counts as none.
    CImage64 small;
    ASSERT_TRUE(small.Resize(4, 4));
    *small.PixelPtr(1, 1) = Offset(1 << 16, 0);
    // If the 4 x 4 image were used, pixel (1, 1) would read source (2, 1), which is 0, instead of
    // its own place.
    item.displacement = &small;
    RunJob<CImage64>(DisplaceJob64, item);
    EXPECT_EQ(*out.PixelPtr(1, 1), 0xFFFF123456789ABCull);
}

}  // namespace tile_jobs_test
}  // namespace neet
