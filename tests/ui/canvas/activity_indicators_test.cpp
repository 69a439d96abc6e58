// The busy spinner's growth and fade and the recording mark's rings and its fade at the end of
// each cycle.
#include "ui/canvas/activity_indicators.h"

#include <gtest/gtest.h>

#include "image/plain/image.h"

namespace activity_indicators_test {

constexpr int kSide = 40;

uint32_t At(const neet::CImage32& image, int x, int y) {
    return *image.PixelPtr(x, y);
}

int Alpha(uint32_t c) {
    return int(c >> 24);
}

TEST(ActivityIndicators, SpinnerGrowsFromTheCentreAndFadesEachPeriod) {
    neet::CImage32 image;
    ASSERT_TRUE(image.Resize(kSide, kSide));
    const int c = kSide / 2;
    // At the start of a period the disc has no radius.
    for (int64_t t : {0, 800, 1600, -5}) {
        drawBusySpinner(image, t);
        EXPECT_EQ(At(image, c, c), 0u) << t;
    }
    // Half way: radius 0.24 of the width, half coverage, a grey between white and 0x60.
    drawBusySpinner(image, 400);
    const uint32_t centre = At(image, c, c);
    EXPECT_EQ(Alpha(centre), 127);
    const int r = int((centre >> 16) & 0xff), g = int((centre >> 8) & 0xff), b = int(centre & 0xff);
    EXPECT_EQ(r, g);
    EXPECT_EQ(g, b);
    EXPECT_GT(r, 0x60);
    EXPECT_LT(r, 0xff);
    EXPECT_EQ(At(image, c + 12, c), 0u);  // 0.3 of the width: outside
    EXPECT_NE(At(image, c + 8, c), 0u);   // 0.2: inside
    // The coverage (1 - x) * 255 is truncated: it is 1 until 796 ms and 0 from 797 ms on.
    drawBusySpinner(image, 796);
    EXPECT_EQ(Alpha(At(image, c, c)), 1);
    drawBusySpinner(image, 797);
    EXPECT_EQ(Alpha(At(image, c, c)), 0);
}

TEST(ActivityIndicators, RecordingMarkHasThreeRingsAndFadesAtTheEndOfTheCycle) {
    neet::CImage32 image;
    ASSERT_TRUE(image.Resize(kSide, kSide));
    const int c = kSide / 2;
    for (int64_t t : {0, 4499, 5000}) {
        SCOPED_TRACE(t);
        drawRecordingIndicator(image, t);
        EXPECT_EQ(At(image, c, c), 0xffe00000u);
        EXPECT_EQ(At(image, c + 16, c), 0xff000000u);  // 0.4 of the width
        EXPECT_EQ(At(image, c + 19, c), 0xff808080u);  // 0.475
        EXPECT_EQ(At(image, 0, 0), 0u);
    }
    // Half a second before the end: out at 4750, back to half at 4625 and 4875.
    drawRecordingIndicator(image, 4750);
    EXPECT_EQ(Alpha(At(image, c, c)), 0);
    for (int64_t t : {4625, 4875}) {
        drawRecordingIndicator(image, t);
        EXPECT_NEAR(Alpha(At(image, c, c)), 127, 1) << t;
    }
}

}  // namespace activity_indicators_test
