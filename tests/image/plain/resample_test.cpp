// Plain-image resampling: the area average's worked cases, the whole-multiple and same-size
// copies, the bilinear sampler's edges, region clipping, progress, empty and absurd inputs, and
// the interface-image helpers.
#include "image/plain/resample.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "base/system/clock.h"
#include "base/system/ui_scale.h"
#include "image/plain/pixel_access.h"

namespace neet {
namespace resample_test {

// Checks plain-image resampling against results worked by hand or taken from the single-pixel
// samplers. Positions and steps are 16.16 fixed point, so kOne stands for one source pixel. A
// typical test fills a source, presets the destination or the output variable to a value the right
// answer cannot be, runs the resampler and compares pixels; the return value is checked apart,
// since a call may succeed and draw nothing. Area steps are source size over destination size,
// while the bilinear and bicubic steps use both sizes less one. The clock, interface scale and
// theme belong to the whole process, so tests that change them put them back.
constexpr int kOne = 1 << 16;

// Resizes the image to one row as long as the list, dropping whatever size it had.
void SetRow8(CImage8& img, const std::vector<uint8_t>& values) {
    img.Resize(static_cast<int>(values.size()), 1);
    for (size_t i = 0; i < values.size(); ++i) SetPixel(img, static_cast<int>(i), 0, values[i]);
}

// Widens the pixels to int so that they compare with plain int lists and a failure prints numbers
// instead of characters.
std::vector<int> RowOf(const CImage8& img, int y = 0) {
    std::vector<int> out;
    for (int x = 0; x < img.width; ++x) out.push_back(GetPixel(img, x, y));
    return out;
}

// P has to be named by the caller, as no argument reveals it. The cast keeps the low bits of each
// 64-bit draw, so alpha is random as well.
template <class Img, class P>
void FillRandom(Img& img, std::mt19937_64& rng) {
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) SetPixel(img, x, y, static_cast<P>(rng()));
}

// A 32-bit image with no pixels, as a screen image is before it gets any.
struct CEmptyImage32 : CImage32 {
    // Builds the base without storage, which leaves the width at 0; the test of empty images
    // asserts that before relying on it.
    CEmptyImage32() : CImage32(NoStorage{}) {}
};

TEST(ResampleArea, WorkedRowCases) {
    // Three columns into two show the weights: the step is 1.5, so the first area takes all of 10
    // and half of 20, and 20 / 1.5 is 13.3, kept as 13. Three into four has a step of 0.75: the
    // second pixel takes a quarter of 0 and half of 90, and 45 / 0.75 is 60.
    const struct {
        std::vector<uint8_t> src;
        int width;
        std::vector<int> want;
    } cases[] = {
        // Column 2 of the first area ends at fraction 0: its weight is raised to 255.
        {{10, 20, 30, 40}, 2, {15, 34}},
        {{10, 20, 30}, 2, {13, 26}},
        // Enlarging: each destination pixel is a part of one source pixel or straddles two.
        {{0, 90, 180}, 4, {0, 60, 120, 180}},
    };
    for (const auto& c : cases) {
        CImage8 src;
        SetRow8(src, c.src);
        CImage8 dst(c.width, 1);
        ASSERT_TRUE(ResampleImage8(dst, src, 0, 0, c.width, 1, kResampleArea));
        EXPECT_EQ(RowOf(dst), c.want);
        // The sampler on its own, with the resampler's steps.
        const int step = static_cast<int>(double(src.width) / c.width * kOne);
        for (int x = 0; x < c.width; ++x) {
            // 1 is no expected value in the table, so a sampler that returned without writing
            // would be noticed.
            uint8_t v = 1;
            SampleArea(src, step, kOne, x, 0, v);
            EXPECT_EQ(v, c.want[x]) << x;
        }
    }
}

TEST(ResampleArea, FourByFourReducedToTwoByTwo) {
    CImage8 src(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) SetPixel(src, x, y, 0);
    SetPixel(src, 3, 2, 200);
    SetPixel(src, 3, 3, 200);
    CImage8 dst(2, 2);
    ASSERT_TRUE(ResampleImage8(dst, src, 0, 0, 2, 2, kResampleArea));
    EXPECT_EQ(RowOf(dst, 0), (std::vector<int>{0, 0}));
    // Half of the block is 200, so a plain mean would be 100; the area weights, rounded down, make
    // it 99.
    EXPECT_EQ(RowOf(dst, 1), (std::vector<int>{0, 99}));
    // The whole block at one value comes back exactly, through the all-equal rule.
    SetPixel(src, 2, 2, 200);
    SetPixel(src, 2, 3, 200);
    ASSERT_TRUE(ResampleImage8(dst, src, 0, 0, 2, 2, kResampleArea));
    EXPECT_EQ(RowOf(dst, 1), (std::vector<int>{0, 200}));
}

TEST(ResampleArea, AreaStartingBeyondTheSourceIsZero) {
    CImage8 src(4, 1);
    for (int x = 0; x < 4; ++x) SetPixel(src, x, 0, 77);
    uint8_t v = 5;
    SampleArea(src, 2 * kOne, kOne, 1, 0, v);  // columns 2 and 3
    EXPECT_EQ(v, 77);
    // v still holds 77 from the call before, so the 0 has to be written, not just left.
    SampleArea(src, 2 * kOne, kOne, 2, 0, v);  // starts at column 4, the width
    EXPECT_EQ(v, 0);
    SampleArea(src, -kOne, kOne, 1, 0, v);  // a negative step covers nothing
    EXPECT_EQ(v, 0);
}

TEST(ResampleArea, ColoursAreWeightedByAlphaAndClearAreasAreZero) {
    CImage32 src(4, 2);
    // Transparent pixels with colour in them: the average is transparent black.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) SetPixel(src, x, y, 0x00FFFFFFu - uint32_t(x));
    uint32_t out = 1;
    // The area spans columns 0 and 1 of both rows. Their hidden colours differ, so the 0 cannot
    // come from a rule for uniform areas.
    SampleArea(src, 2 * kOne, 2 * kOne, 0, 0, out);
    EXPECT_EQ(out, 0u);
    // Opaque red beside transparent green: the colour is red, the alpha the covered half.
    SetPixel(src, 0, 0, 0xFFFF0000u);
    SetPixel(src, 0, 1, 0xFFFF0000u);
    SetPixel(src, 1, 0, 0x0000FF00u);
    SetPixel(src, 1, 1, 0x0000FF00u);
    SampleArea(src, 2 * kOne, 2 * kOne, 0, 0, out);
    // Without weighting by alpha, the green of the clear pixels would show in the average.
    EXPECT_EQ(out & 0x00FFFFFFu, 0x00FF0000u);
    EXPECT_EQ(out >> 24, 127u);
    // Equal alphas keep the alpha exactly whatever the colours.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) SetPixel(src, x, y, 0x55000000u | uint32_t(x * 40) << 8);
    // A step of 1.5 makes this area run from 1.5 to 3.0, so column 1 counts by half. The uneven
    // weights must still not round the shared alpha away from 0x55.
    SampleArea(src, 3 * kOne / 2, 2 * kOne, 1, 0, out);
    EXPECT_EQ(out >> 24, 0x55u);
}

TEST(ResampleArea, UniformAreasComeBackExactlyAtEveryDepth) {
    CImage16 a(7, 5);
    CImage64 b(7, 5);
    CImage1 c(7, 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) {
            SetPixel(a, x, y, uint16_t(54321));
            SetPixel(b, x, y, 0x8001123456789ABCull);
            SetPixel(c, x, y, 1);
        }
    // Neither step is whole, so areas cut through pixels and the weights are fractions. Truncation
    // keeps the last area inside the source: 3 x 152917 is 458751, one short of 7 x 65536.
    const int sx = static_cast<int>(7.0 / 3 * kOne), sy = static_cast<int>(5.0 / 2 * kOne);
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 3; ++col) {
            uint16_t v16 = 0;
            uint64_t v64 = 0;
            uint8_t cover = 0;
            SampleArea(a, sx, sy, col, row, v16);
            SampleArea(b, sx, sy, col, row, v64);
            // Bits are averaged as 0 or 255, so an area of set bits must reach exactly 255.
            SampleArea8(c, sx, sy, col, row, cover);
            EXPECT_EQ(v16, 54321);
            EXPECT_EQ(v64, 0x8001123456789ABCull);
            EXPECT_EQ(cover, 255);
        }
    CImage1 none(7, 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) SetPixel(none, x, y, 0);
    uint8_t cover = 9;
    SampleArea8(none, sx, sy, 1, 1, cover);
    EXPECT_EQ(cover, 0);
}

TEST(Resample, WholeMultiplesTakeTheNearestPathInEveryMode) {
    std::mt19937_64 rng(7);
    CImage8 src(10, 10);
    FillRandom<CImage8, uint8_t>(src, rng);
    // 99 is no mode at all: whole multiples still copy.
    for (int mode : {0, 1, 2, 3, 99}) {
        // Twice as wide but three times as high, so swapped factors would show; each source pixel
        // becomes a block of 2 by 3.
        CImage8 dst(20, 30);
        ASSERT_TRUE(ResampleImage8(dst, src, 0, 0, 20, 30, mode));
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 20; ++x)
                ASSERT_EQ(GetPixel(dst, x, y), GetPixel(src, x / 2, y / 3)) << mode;
    }
}

// Takes the resampler as an argument so that one check serves each depth. The sides are odd and
// unequal, and the random pixels would expose even a slight interpolation.
template <class Img, class P, class F>
void ExpectSameSizeCopies(F resample) {
    std::mt19937_64 rng(11);
    Img src(13, 9);
    FillRandom<Img, P>(src, rng);
    for (int mode : {0, 1, 2, 3}) {
        Img dst(13, 9);
        // The progress argument is spelled out as null because default arguments are lost when a
        // function is called through a pointer.
        ASSERT_TRUE(resample(dst, src, 0, 0, 13, 9, mode, nullptr));
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 13; ++x)
                ASSERT_EQ(GetPixel(dst, x, y), GetPixel(src, x, y)) << mode;
    }
}

TEST(Resample, EqualSizesCopyExactlyInEveryModeAndDepth) {
    ExpectSameSizeCopies<CImage8, uint8_t>(ResampleImage8);
    ExpectSameSizeCopies<CImage16, uint16_t>(ResampleImage16);
    ExpectSameSizeCopies<CImage32, uint32_t>(ResampleImage32);
    ExpectSameSizeCopies<CImage64, uint64_t>(ResampleImage64);
}

TEST(Resample, BilinearMapsCornerToCorner) {
    CImage8 src(100, 100);
    // The largest value is 198 + 49 = 247, so the ramp never wraps in a byte and neighbours stay
    // close enough for interpolation to be smooth.
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) SetPixel(src, x, y, uint8_t(x * 2 + y / 2));
    CImage8 dst(150, 150);
    ASSERT_TRUE(ResampleImage8(dst, src, 0, 0, 150, 150, kResampleBilinear));
    // Corner to corner means 99 source steps over 149 destination steps. Truncated to 43544, the
    // last column lands at 6488056, just 8 short of 99 x 65536, so it never passes source column
    // 99.
    const int step = static_cast<int>(99.0 / 149.0 * kOne);
    for (int y = 0; y < 150; y += 7)
        for (int x = 0; x < 150; x += 3) {
            uint8_t want = 0;
            ASSERT_TRUE(SampleFixed(src, x * step, y * step, want));
            ASSERT_EQ(GetPixel(dst, x, y), want) << x << "," << y;
        }
    EXPECT_EQ(GetPixel(dst, 0, 0), GetPixel(src, 0, 0));
}

TEST(Resample, BicubicSamplesWithoutWrap) {
    std::mt19937_64 rng(3);
    CImage32 src(9, 7);
    FillRandom<CImage32, uint32_t>(src, rng);
    CImage32 dst(13, 11);
    ASSERT_TRUE(ResampleImage32(dst, src, 0, 0, 13, 11, kResampleBicubic));
    const int sx = static_cast<int>(8.0 / 12 * kOne), sy = static_cast<int>(6.0 / 10 * kOne);
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 13; ++x) {
            uint32_t want = 0;
            // The final false turns wrapping off: taps past an edge must not come from the
            // opposite side, which would alter the border pixels.
            SampleBicubic(src, x * sx, y * sy, want, false);
            ASSERT_EQ(GetPixel(dst, x, y), want);
        }
}

TEST(ResampleBilinear, EdgesOfTheSourceAndTheRejection) {
    CImage8 img(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) SetPixel(img, x, y, 200);
    uint8_t v = 7;
    // Half a pixel left of column 0 is inside and mixes in the missing tap's 0.
    EXPECT_TRUE(SampleFixed(img, -kOne / 2, 0, v));
    EXPECT_EQ(v, 100);
    // The full weight lies on the missing column -1, so the value is 0 although the call succeeds.
    // Only the return value tells this apart from a rejected position.
    EXPECT_TRUE(SampleFixed(img, -kOne, 0, v));  // exactly on the limit: inside
    EXPECT_EQ(v, 0);
    v = 7;
    // One 65536th of a pixel further left is rejected, and the output is cleared, not left at 7.
    EXPECT_FALSE(SampleFixed(img, -kOne - 1, 0, v));
    EXPECT_EQ(v, 0);
    EXPECT_TRUE(SampleFixed(img, 4 * kOne - 1, 3 * kOne, v));  // last pixel, top fraction
    v = 7;
    // The right limit is the width itself. The position just below it is accepted even though its
    // right-hand tap is missing.
    EXPECT_FALSE(SampleFixed(img, 4 * kOne, 0, v));
    EXPECT_EQ(v, 0);
    EXPECT_FALSE(SampleFixed(img, 0, 4 * kOne, v));
}

TEST(ResampleBilinear, AlphaWeighting) {
    CImage32 img(2, 2);
    SetPixel(img, 0, 0, 0x00FF0000u);
    SetPixel(img, 1, 0, 0x0000FF00u);
    SetPixel(img, 0, 1, 0x000000FFu);
    SetPixel(img, 1, 1, 0x00123456u);
    uint32_t v = 1;
    EXPECT_TRUE(SampleFixed(img, kOne / 2, kOne / 2, v));
    EXPECT_EQ(v, 0u);  // clear taps add no colour
    for (int i = 0; i < 4; ++i) SetPixel(img, i & 1, i >> 1, 0x80112233u);
    // Weights of a third and a fifth have no exact binary form, so this shows that four equal taps
    // come back unchanged by rounding.
    EXPECT_TRUE(SampleFixed(img, kOne / 3, kOne / 5, v));
    EXPECT_EQ(v, 0x80112233u);
    SetPixel(img, 1, 0, 0x00FFFFFFu);  // a clear tap beside opaque-ish ones keeps their colour
    EXPECT_TRUE(SampleFixed(img, kOne / 2, 0, v));
    EXPECT_EQ(v & 0x00FFFFFFu, 0x112233u);

    CImage64 wide(2, 2);
    // The value sits below the top 16 bits, so the alpha of each pixel is 0 while its colour is
    // not.
    for (int i = 0; i < 4; ++i) SetPixel(wide, i & 1, i >> 1, uint64_t(0x1234 + i) << 16);
    uint64_t w = 1;
    EXPECT_TRUE(SampleFixed(wide, kOne / 2, kOne / 2, w));
    EXPECT_EQ(w, 0u);
    // With height 1 there is no second row. Since y has no fraction, that row must carry no weight
    // at all; any share of its 0 would pull the result below 65535.
    CImage16 grey(2, 1);
    SetPixel(grey, 0, 0, uint16_t(65535));
    SetPixel(grey, 1, 0, uint16_t(65535));
    uint16_t g = 0;
    EXPECT_TRUE(SampleFixed(grey, kOne / 2, 0, g));  // the row below is outside and reads 0
    EXPECT_EQ(g, 65535);
}

TEST(Resample, RegionIsClippedAndOnlyItIsWritten) {
    // Source values run from 10 to 16, so no average of them can be 1, the value that marks
    // untouched destination pixels below.
    CImage8 src(7, 3);
    for (int x = 0; x < 7; ++x)
        for (int y = 0; y < 3; ++y) SetPixel(src, x, y, uint8_t(10 + x));
    CImage8 dst(50, 3);
    for (int x = 0; x < 50; ++x)
        for (int y = 0; y < 3; ++y) SetPixel(dst, x, y, 1);
    // The region covers columns -5 to 14, of which 0 to 14 exist, and row 1 alone.
    ASSERT_TRUE(ResampleImage8(dst, src, -5, 1, 20, 1, kResampleArea));
    for (int x = 0; x < 50; ++x) {
        EXPECT_EQ(GetPixel(dst, x, 0), 1);
        EXPECT_EQ(GetPixel(dst, x, 2), 1);
        EXPECT_EQ(GetPixel(dst, x, 1) != 1, x < 15) << x;
    }
    // Regions far outside, or with sizes that overflow when added, draw nothing.
    for (const auto& r : {std::vector<int>{INT_MAX, 0, INT_MAX, 3},
                          std::vector<int>{INT_MIN, INT_MIN, INT_MAX, INT_MAX},
                          std::vector<int>{0, 0, -4, 3}, std::vector<int>{60, 0, 5, 3}}) {
        CImage8 copy(50, 3);
        for (int x = 0; x < 50; ++x)
            for (int y = 0; y < 3; ++y) SetPixel(copy, x, y, 1);
        // A region clipped away to nothing still counts as success; only the pixels show that
        // nothing was drawn.
        EXPECT_TRUE(ResampleImage8(copy, src, r[0], r[1], r[2], r[3], kResampleArea));
        int changed = 0;
        for (int x = 0; x < 50; ++x)
            for (int y = 0; y < 3; ++y) changed += GetPixel(copy, x, y) != 1;
        // INT_MIN, INT_MIN, INT_MAX, INT_MAX ends just before 0: nothing either.
        EXPECT_EQ(changed, 0) << r[0] << "," << r[2];
    }
}

// Five over three is not a whole multiple, so the plain copy that ignores the mode does not apply.
// The call still returns true, so a caller cannot detect an unknown mode from the result.
TEST(Resample, UnknownModeWithoutWholeMultiplesWritesNothing) {
    CImage8 src(3, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) SetPixel(src, x, y, 50);
    for (int mode : {-1, 4, INT_MAX}) {
        CImage8 dst(5, 5);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 5; ++x) SetPixel(dst, x, y, 9);
        EXPECT_TRUE(ResampleImage8(dst, src, 0, 0, 5, 5, mode));
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 5; ++x) ASSERT_EQ(GetPixel(dst, x, y), 9);
    }
}

// Global because the progress callback is a plain function and cannot capture anything; the test
// empties it before use.
std::vector<TProgressInfo> gReports;
bool Record(TProgressInfo* info) {
    gReports.push_back(*info);
    return false;  // asks to cancel, which a resample does not do
}

// A clock that moves a second per reading, so every report passes the throttle.
int64_t gFakeMs = 0;
// Advances before returning, so no two readings are equal.
int64_t FastClock() {
    return gFakeMs += 1000;
}

TEST(Resample, ProgressPerRowOfTheRegionThatCannotCancel) {
    CImage8 src(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) SetPixel(src, x, y, 90);
    CImage8 dst(3, 6);
    gReports.clear();
    // The replaced clock applies to the whole process. It is reset before ASSERT_TRUE looks at the
    // stored result, because a failed assertion leaves the test at once and would leave the fake
    // clock in place.
    SetTimeSource(FastClock);
    const bool ok = ResampleImage8(dst, src, 0, 2, 3, 4, kResampleArea, Record);
    // An unknown mode reports nothing.
    CImage8 other(3, 5);
    ResampleImage8(other, src, 0, 0, 3, 5, 7, Record);
    SetTimeSource(nullptr);
    ASSERT_TRUE(ok);
    std::vector<double> percents;
    for (const TProgressInfo& r : gReports) percents.push_back(r.percent);
    // Percentages count the region's four rows, not the image's six, and are reported before each
    // row is drawn, so 100 never appears.
    EXPECT_EQ(percents, (std::vector<double>{0.0, 25.0, 50.0, 75.0}));  // rows 0 to 3 of 4
    // Each report returned false, yet the rows of the region are all filled.
    for (int y = 2; y < 6; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(GetPixel(dst, x, y), 90);
}

TEST(Resample, EmptyImagesFailAndWriteNothing) {
    CEmptyImage32 empty;
    ASSERT_EQ(empty.width, 0);
    CImage32 src(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) SetPixel(src, x, y, 0xFF102030u);
    CImage32 dst(3, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) SetPixel(dst, x, y, 0x01020304u);
    for (int mode : {0, 1, 2, 3}) {
        // An empty image on either side is a failure, unlike a region that clips to nothing, and
        // the check holds in all four modes.
        EXPECT_FALSE(ResampleImage32(empty, src, 0, 0, 3, 3, mode));
        EXPECT_FALSE(ResampleImage32(dst, empty, 0, 0, 3, 3, mode));
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x) ASSERT_EQ(GetPixel(dst, x, y), 0x01020304u);
    }
    uint32_t v = 5;
    // Called directly, the area sampler has no return value to signal failure, so it writes 0 over
    // the 5.
    SampleArea(empty, kOne, kOne, 0, 0, v);
    EXPECT_EQ(v, 0u);
    EXPECT_FALSE(SampleFixed(empty, 0, 0, v));
}

TEST(Resample, InterpolatingModesRefuseSourcesPastFixedPointRange) {
    // 40000 columns stretched corner to corner would need positions past 2^31.
    CImage8 src(40000, 1);
    CImage8 dst(50000, 1);
    for (int x = 0; x < 50000; ++x) SetPixel(dst, x, 0, 3);
    // Column 39999 in 16.16 is 2621374464, beyond the 2147483647 that a signed 32-bit position can
    // hold, so the call fails before writing.
    EXPECT_FALSE(ResampleImage8(dst, src, 0, 0, 50000, 1, kResampleBilinear));
    EXPECT_FALSE(ResampleImage8(dst, src, 0, 0, 50000, 1, kResampleBicubic));
    EXPECT_EQ(GetPixel(dst, 0, 0), 3);
    EXPECT_EQ(GetPixel(dst, 49999, 0), 3);
    // The area mode steps in 64 bits and reduces it whole.
    for (int x = 0; x < 40000; ++x) SetPixel(src, x, 0, x < 20000 ? 0 : 255);
    CImage8 small(2, 1);
    EXPECT_TRUE(ResampleImage8(small, src, 0, 0, 2, 1, kResampleArea));
    // The first area ends exactly at column 20000, which is 255, but the tiny weight of that
    // column among 20000 black ones rounds down to 0.
    EXPECT_EQ(GetPixel(small, 0, 0), 0);
    EXPECT_EQ(GetPixel(small, 1, 0), 255);
}

TEST(Resample, BitsBecomeGreyLevels) {
    CImage1 src(4, 2);
    // The top row is 1, 1, 1, 0 and the bottom row 1, 1, 0, 0: column 2 differs between the rows,
    // which the halved image below relies on.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) SetPixel(src, x, y, x < 2 ? 1 : (x == 2 && y == 0));
    CImage8 same(4, 2);
    ASSERT_TRUE(ResampleImage1To8(same, src, 0, 0, 4, 2, kResampleNearest));
    EXPECT_EQ(RowOf(same, 0), (std::vector<int>{255, 255, 255, 0}));
    EXPECT_EQ(RowOf(same, 1), (std::vector<int>{255, 255, 0, 0}));
    CImage8 half(2, 1);
    ASSERT_TRUE(ResampleImage1To8(half, src, 0, 0, 2, 1, kResampleArea));
    // Column 2, where the first area ends at fraction 0, joins with the least weight.
    EXPECT_EQ(GetPixel(half, 0, 0), 254);
    EXPECT_EQ(GetPixel(half, 1, 0), 63);  // one bit of four: no all-equal rule, rounded down
}

TEST(ScaleImage32, ScalesByTheInterfaceScaleAndRefusesAbsurdFactors) {
    const double saved = GetUIScale();
    CImage32 icon(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) SetPixel(icon, x, y, 0xFF336699u);
    SetUIScale(1.0);
    // The pixel pointer is compared later to show that a total factor of 1 leaves the storage
    // alone instead of making an equal copy.
    const uint8_t* before = icon.pixels;
    EXPECT_TRUE(ScaleImage32(&icon, 1.0));
    EXPECT_EQ(icon.pixels, before);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Besides values that are not finite or not positive, 1e12 is finite but would ask for sides
    // far beyond the range of int. The image must keep its size and pixels after each refusal.
    for (double f : {nan, inf, -inf, 0.0, -2.0, 1e12, 1e300}) {
        EXPECT_FALSE(ScaleImage32(&icon, f)) << f;
        ASSERT_EQ(icon.width, 16);
        ASSERT_EQ(GetPixel(icon, 15, 15), 0xFF336699u);
    }
    EXPECT_FALSE(ScaleImage32(nullptr, 2.0));
    SetUIScale(1.5);
    // The argument multiplies the interface scale: 16 x 1.5 x 1.0 gives 24.
    EXPECT_TRUE(ScaleImage32(&icon, 1.0));
    EXPECT_EQ(icon.width, 24);
    EXPECT_EQ(icon.height, 24);
    EXPECT_EQ(GetPixel(icon, 23, 23), 0xFF336699u);
    SetUIScale(saved);
}

TEST(TintIconForTheme, GreyKeepsAlpha) {
    const bool dark = IsDarkTheme();
    CImage32 img(2, 1);
    SetPixel(img, 0, 0, 0xFFFF0000u);
    SetPixel(img, 1, 0, 0x00000000u);
    SetDarkTheme(false);
    TintIconForTheme(img);
    EXPECT_EQ(GetPixel(img, 0, 0), 0xFF808080u);
    // Red and black end as the same grey, so the tint replaces colour instead of shading it. The
    // clear pixel gets the grey too, with its alpha still 0.
    EXPECT_EQ(GetPixel(img, 1, 0), 0x00808080u);
    SetDarkTheme(true);
    // Runs on the pixels already tinted for the light theme, so a change of theme can be applied
    // over an earlier tint.
    TintIconForTheme(img);
    EXPECT_EQ(GetPixel(img, 0, 0), 0xFFDCDCDCu);
    SetDarkTheme(dark);
}

}  // namespace resample_test
}  // namespace neet
