#include "image/plain/image_turn.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "base/system/alloc_fault.h"
#include "image/plain/image.h"

namespace image_turn_test {

using neet::CImage32;

uint32_t Word(int x, int y) {
    return 0xff000000u | uint32_t(y) << 8 | uint32_t(x);
}

void Paint(CImage32& image, int w, int h) {
    ASSERT_TRUE(image.Resize(w, h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) *image.PixelPtr(x, y) = Word(x, y);
}

std::vector<uint32_t> Words(const CImage32& image) {
    std::vector<uint32_t> out{uint32_t(image.Width()), uint32_t(image.Height())};
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x) out.push_back(*image.PixelPtr(x, y));
    return out;
}

// A clockwise quarter turn: the left column becomes the top row read bottom up.
TEST(ImageTurnTest, AQuarterTurnClockwiseMapsEveryPixel) {
    const struct { int w, h; } sizes[] = {{5, 3}, {3, 5}, {4, 4}, {1, 7}, {1, 1}};
    for (const auto& s : sizes) {
        CImage32 image, scratch;
        Paint(image, s.w, s.h);
        const std::vector<uint32_t> before = Words(image);
        ASSERT_TRUE(neet::Rotate270(image, scratch));
        ASSERT_EQ(image.Width(), s.h);
        ASSERT_EQ(image.Height(), s.w);
        for (int y = 0; y < s.w; ++y)
            for (int x = 0; x < s.h; ++x)
                ASSERT_EQ(*image.PixelPtr(x, y), Word(y, s.h - 1 - x)) << s.w << "x" << s.h;
        // The top-left pixel comes from the bottom-left corner.
        EXPECT_EQ(*image.PixelPtr(0, 0), Word(0, s.h - 1));
        EXPECT_EQ(Words(scratch), before);
        // Four turns bring the image back.
        for (int i = 0; i < 3; ++i) ASSERT_TRUE(neet::Rotate270(image, scratch));
        EXPECT_EQ(Words(image), before);
    }
}

// Each allocation the turn makes may fail: the image is then as it was.
TEST(ImageTurnTest, AFailedAllocationLeavesTheImageAsItWas) {
    for (int n = 1; n <= 2; ++n) {
        CImage32 image, scratch;
        Paint(image, 6, 2);
        const std::vector<uint32_t> before = Words(image);
        neet::ArmAllocationFailure(n);
        const bool turned = neet::Rotate270(image, scratch);
        neet::DisarmAllocationFailure();
        ASSERT_TRUE(neet::AllocationFailureFired()) << n;
        EXPECT_FALSE(turned) << n;
        EXPECT_EQ(Words(image), before) << n;
    }
}

}  // namespace image_turn_test
