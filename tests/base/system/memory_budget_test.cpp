// The memory check before large work: a set limit decides exactly on its value, the system's
// figure is read, and an armed allocation failure refuses the largest block.
#include <gtest/gtest.h>

#include "base/system/alloc_fault.h"
#include "base/system/memory_budget.h"

namespace neet {
namespace {

class MemoryBudgetTest : public ::testing::Test {
protected:
    void TearDown() override {
        SetAvailableMemoryForTests(0);
        DisarmAllocationFailure();
    }
};

TEST_F(MemoryBudgetTest, ASetLimitHoldsExactlyOnItsValue) {
    SetAvailableMemoryForTests(1000);
    EXPECT_TRUE(MemoryFits(999, 0));
    EXPECT_TRUE(MemoryFits(1000, 0));
    EXPECT_FALSE(MemoryFits(1001, 0));
    EXPECT_FALSE(MemoryFits(UINT64_MAX, 0));
}

TEST_F(MemoryBudgetTest, TheSystemFigureIsReadAndBoundsWithoutALimit) {
    const uint64_t available = SystemAvailableMemory();
    ASSERT_GT(available, 0u);
    EXPECT_TRUE(MemoryFits(1, 0));
    EXPECT_FALSE(MemoryFits(available + (uint64_t(1) << 40), 0));
}

TEST_F(MemoryBudgetTest, TheLargestBlockMustBeHadNow) {
    SetAvailableMemoryForTests(uint64_t(1) << 30);
    EXPECT_TRUE(MemoryFits(4096, 4096));
    ArmAllocationFailure(1);
    EXPECT_FALSE(MemoryFits(4096, 4096));
    EXPECT_TRUE(AllocationFailureFired());
}

}  // namespace
}  // namespace neet
