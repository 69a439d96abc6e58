// The timing rules of the animation exports: holds from files of 0, below 0 or up to 2^31 - 1
// never stall, run away or wrap a 16-bit delay; and the numbered PNG names.
#include <gtest/gtest.h>

#include <climits>

#include "ui/canvas/anime_frames.h"

namespace anime_frames_test {

// Runs tables of holds, counted in frames, through the export conversions and compares exact
// results. A GIF delay is the hold times 100 over the rate, cut to whole hundredths and kept
// within 0 to 65535, and a rate of 0 or below gives 0. The APNG delay and the MP4 repeat count
// take the hold itself, kept within the same range.
TEST(AnimeFrames, HoldsBecomeGifDelaysTruncatedAndSaturated) {
    struct TCase {
        int hold, fps, centiseconds;
    };
    // 1 frame at 12 fps is 8.33 and gives 8. 655 frames at 1 fps still fit as 65500, while 656
    // would be 65600 and stop at 65535. INT_MAX times 100 does not fit in 32 bits, so the product
    // needs a wider type.
    const TCase cases[] = {
        {3, 12, 25},           {1, 12, 8},      {2, 7, 28}, {1, 120, 0}, {120, 1, 12000},
        {655, 1, 65500},       {656, 1, 65535}, {0, 12, 0}, {-5, 12, 0}, {INT_MAX, 1, 65535},
        {INT_MAX, 120, 65535}, {1, 0, 0},       {1, -3, 0},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(GifDelayOfHold(c.hold, c.fps), c.centiseconds) << c.hold << " " << c.fps;
}

TEST(AnimeFrames, HoldsBecomeApngDelaysAndVideoSamplesWithinBounds) {
    const int cases[][3] = {{1, 1, 1},
                            {3, 3, 3},
                            {0, 0, 0},
                            {-5, 0, 0},
                            {65535, 65535, 65535},
                            {65536, 65535, 65535},
                            {INT_MAX, 65535, 65535},
                            {INT_MIN, 0, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(ApngDelayOfHold(c[0]), c[1]) << c[0];
        EXPECT_EQ(Mp4RepeatsOfHold(c[0]), c[2]) << c[0];
    }
}

TEST(AnimeFrames, SerialNamesHaveThreeDigitsUntilTheyNeedMore) {
    const struct {
        int index;
        const char* name;
    } cases[] = {{0, "d/000.png"},   {9, "d/009.png"},   {10, "d/010.png"},   {99, "d/099.png"},
                 {100, "d/100.png"}, {999, "d/999.png"}, {1000, "d/1000.png"}};
    for (const auto& c : cases) EXPECT_EQ(SerialPngName("d", c.index), c.name) << c.index;
}

}  // namespace anime_frames_test
