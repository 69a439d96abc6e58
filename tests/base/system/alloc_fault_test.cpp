// The allocation-failure countdown: exactly the armed allocation fails, and the allocation
// points of plain images and bit streams honour it.
#include <gtest/gtest.h>

#include "base/io/bit_stream.h"
#include "base/system/alloc_fault.h"

namespace neet {
namespace alloc_fault_test {

TEST(AllocFault, UnarmedEveryAllocationIsAllowed) {
    DisarmAllocationFailure();
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(AllocationAllowed());
    EXPECT_FALSE(AllocationFailureFired());
}

TEST(AllocFault, ExactlyTheArmedPointFails) {
    ArmAllocationFailure(3);
    EXPECT_TRUE(AllocationAllowed());
    EXPECT_TRUE(AllocationAllowed());
    EXPECT_FALSE(AllocationFailureFired());
    EXPECT_FALSE(AllocationAllowed());
    EXPECT_TRUE(AllocationFailureFired());
    EXPECT_TRUE(AllocationAllowed());
    EXPECT_EQ(AllocationPointsPassed(), 3);
    DisarmAllocationFailure();
}

TEST(AllocFault, ArmingZeroOrNegativeDisarms) {
    for (int64_t n : {int64_t(0), int64_t(-5)}) {
        ArmAllocationFailure(n);
        EXPECT_TRUE(AllocationAllowed());
        EXPECT_FALSE(AllocationFailureFired());
    }
}

TEST(AllocFault, ABitStreamThatCannotGrowFails) {
    CBitStream stream(16);
    ArmAllocationFailure(1);
    EXPECT_FALSE(stream.WriteInt32(7));
    DisarmAllocationFailure();
    EXPECT_TRUE(AllocationFailureFired());
    // The stream stays failed: a shortened record list is never taken for a whole one.
    EXPECT_FALSE(stream.WriteInt32(7));
}

}  // namespace alloc_fault_test
}  // namespace neet
