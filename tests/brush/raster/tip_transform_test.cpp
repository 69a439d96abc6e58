/*
 * Checks that drawing an image rotated and scaled gives the same pixels whether it runs as one
 * call or is split into bands of rows shared between threads. A pseudo-random source goes through
 * DrawTransformed and DrawTransformedParallel into equally prefilled images, which are then
 * compared pixel by pixel. Other tests pin the band count and run band jobs directly. The thread
 * settings outlive a single test, so the fixture saves them before each one and puts them back
 * afterwards.
 */
#include "brush/raster/tip_transform.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "base/system/parallel.h"
#include "brush/raster/dab_jobs.h"
#include "image/plain/draw_transformed.h"
#include "image/plain/image.h"
#include "image/plain/image_ops.h"
#include "image/plain/pixel_access.h"

namespace neet {
namespace tip_transform_test {

class TipTransform : public ::testing::Test {
protected:
    void SetUp() override {
        wasMulti_ = IsMultiThreaded();
        threads_ = GetConfiguredThreadCount();
    }
    void TearDown() override {
        SetMultiThreaded(wasMulti_);
        SetThreadCount(threads_);
    }
    bool wasMulti_ = true;
    int threads_ = 0;
};

// The fixed seed gives the same image on each run. The top byte is used because the low bits of
// such a generator repeat in short cycles.
void Pattern(CImage8& img) {
    uint32_t s = 9;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            s = s * 1664525u + 1013904223u;
            SetPixel(img, x, y, uint8_t(s >> 24));
        }
}
void Pattern(CImage32& img) {
    uint32_t s = 11;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            s = s * 1664525u + 1013904223u;
            // Setting the top bit keeps alpha at 128 or more, so no source pixel is fully
            // transparent.
            SetPixel(img, x, y, s | 0x80000000u);
        }
}
template <class Img>
std::vector<uint64_t> All(const Img& img) {
    std::vector<uint64_t> out;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) out.push_back(GetPixel(img, x, y));
    return out;
}

TEST_F(TipTransform, BandCountsAtTheThresholds) {
    SetThreadCount(4);
    EXPECT_EQ(TransformBandCount(0), 1);
    EXPECT_EQ(TransformBandCount(255), 1);
    // The counts fit rows / 128 rounded down and held between 1 and the thread count: 511 / 128
    // gives 3, while 4096 / 128 gives 32 and is cut to 4.
    EXPECT_EQ(TransformBandCount(256), 2);
    EXPECT_EQ(TransformBandCount(511), 3);
    EXPECT_EQ(TransformBandCount(4096), 4);
    SetThreadCount(1);
    EXPECT_EQ(TransformBandCount(4096), 1);
}

template <class Img>
void ExpectBandedEqualsSerial(int rows, double angle, double scale, int sampling) {
    Img src(70, 50);
    Pattern(src);
    // The images are larger than the 80 by rows rectangle drawn at (4, 3), so the comparison also
    // covers a margin on all four sides.
    Img serial(90, rows + 10), banded(90, rows + 10);
    for (Img* img : {&serial, &banded})
        for (int y = 0; y < img->height; ++y)
            for (int x = 0; x < img->width; ++x) SetPixel(*img, x, y, 3);
    const double axis[2] = {1.0, 1.25};
    DrawTransformed(serial, src, angle, scale, sampling, axis, 4, 3, 80, rows, 35, 25, -0.375,
                    0.25);
    DrawTransformedParallel(banded, src, angle, scale, sampling, axis, 4, 3, 80, rows, 35, 25,
                            -0.375, 0.25);
    EXPECT_EQ(All(serial), All(banded));
}

// 255 rows run as one band, 256 as two, more as several: the pixels equal one serial call, on
// the thread pool and with parallel processing off.
TEST_F(TipTransform, BandedDrawEqualsSerialDraw) {
    SetThreadCount(4);
    for (bool multi : {true, false}) {
        SetMultiThreaded(multi);
        for (int rows : {255, 256, 257, 700})
            for (int sampling : {kTransformNearest, kTransformBilinear, kTransformBicubic}) {
                SCOPED_TRACE(testing::Message() << multi << " " << rows << " " << sampling);
                ExpectBandedEqualsSerial<CImage8>(rows, 0.6, 0.37, sampling);
                ExpectBandedEqualsSerial<CImage32>(rows, -2.1, 0.41, sampling);
            }
    }
}

// The band jobs carry every argument; run directly they draw their rows and nothing else.
TEST_F(TipTransform, BandJobsDrawTheirRowsOnly) {
    CImage8 src(8, 8);
    Pattern(src);
    CImage8 dst(16, 300);
    Fill(dst, 7);
    std::vector<TTransformBandJob8> jobs(1);
    jobs[0].dst = &dst;
    jobs[0].src = &src;
    jobs[0].sampling = kTransformBilinear;
    jobs[0].x = 0;
    jobs[0].y = 128;
    jobs[0].w = 16;
    // The job covers rows 128 to 227; fields not set here keep their defaults.
    jobs[0].h = jobs[0].bandHeight = 100;
    jobs[0].anchorX = jobs[0].anchorY = 4;
    RunTransformBandJobs(jobs);
    for (int y = 0; y < 300; ++y) {
        const bool band = y >= 128 && y < 228;
        for (int x = 0; x < 16; ++x)
            if (!band) ASSERT_EQ(GetPixel(dst, x, y), 7) << x << "," << y;
    }
    std::vector<TTransformBandJob8> none;
    RunTransformBandJobs(none);
}

// Refused draws stay refused in the parallel form; clipped-off rows make no bands.
TEST_F(TipTransform, ParallelFormRefusesAndClipsAsTheSerialOne) {
    SetThreadCount(4);
    CImage32 src(8, 8);
    Pattern(src);
    CImage32 dst(20, 600);
    Fill(dst, 5);
    const auto before = All(dst);
    // Scale 0, then sampling 7, then a rectangle starting at row 600 of a 600-row image: each must
    // leave the target as it was.
    DrawTransformedParallel(dst, src, 0, 0, kTransformBilinear, nullptr, 0, 0, 20, 600, 4, 4, 0, 0);
    DrawTransformedParallel(dst, src, 0, 1, 7, nullptr, 0, 0, 20, 600, 4, 4, 0, 0);
    DrawTransformedParallel(dst, src, 0, 1, kTransformBilinear, nullptr, 0, 600, 20, 600, 4, 4, 0,
                            0);
    EXPECT_EQ(All(dst), before);
    CImage32 serial(20, 600);
    Fill(serial, 5);
    // Negative sizes run back from the start point: 20 - 20 = 0 and 900 - 1000 = -100, which is
    // the rectangle the serial call states directly.
    DrawTransformedParallel(dst, src, 0.2, 0.05, kTransformNearest, nullptr, 20, 900, -20, -1000, 4,
                            4, 0, 0);
    DrawTransformed(serial, src, 0.2, 0.05, kTransformNearest, nullptr, 0, -100, 20, 1000, 4, 4, 0,
                    0);
    EXPECT_EQ(All(dst), All(serial));
    // Without this check, two images that nothing had drawn on would also pass.
    EXPECT_NE(All(dst), before);
}

}  // namespace tip_transform_test
}  // namespace neet
