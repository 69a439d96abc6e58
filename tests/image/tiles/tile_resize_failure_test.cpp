// Resizing a tiled image when one of its tables cannot be had: the image ends empty (0 x 0),
// nothing half-made is freed, and it can be sized again afterwards.
#include <gtest/gtest.h>

#include <cstdint>

#include "base/system/alloc_fault.h"
#include "image/plain/image.h"
#include "image/tiles/tile_image.h"

namespace neet {
namespace tile_resize_failure_test {

TEST(TileResizeFailure, EveryTableThatFailsLeavesAnEmptyImage) {
    int failures = 0;
    for (int64_t n = 1;; ++n) {
        CImageTile32 image;
        ASSERT_TRUE(image.Resize(200, 130));
        image.SetPixel(3, 3, 0xFF0000FFu);
        ArmAllocationFailure(n);
        const bool ok = image.Resize(600, 500);
        const bool fired = AllocationFailureFired();
        DisarmAllocationFailure();
        if (!fired) {
            EXPECT_TRUE(ok);
            EXPECT_EQ(image.width, 600);
            break;
        }
        if (ok) continue;  // a row buffer slot, made on first use again
        ++failures;
        EXPECT_EQ(image.width, 0) << "n=" << n;
        EXPECT_EQ(image.height, 0) << "n=" << n;
        EXPECT_EQ(image.tiles, nullptr) << "n=" << n;
        ASSERT_TRUE(image.Resize(64, 64)) << "n=" << n;
        image.SetPixel(63, 63, 0xFF00FF00u);
        EXPECT_EQ(image.GetPixel(63, 63), 0xFF00FF00u) << "n=" << n;
        ASSERT_LT(n, 100);
    }
    // The tile table, the fill table and the counter table each fail once.
    EXPECT_GE(failures, 3);
}

}  // namespace tile_resize_failure_test
}  // namespace neet
