#include "base/system/cpu_dispatch.h"

#include <gtest/gtest.h>

namespace cpu_dispatch_test {

using neet::CCpuDispatch;
using neet::CpuHasLevel;

int Sse2() {
    return 0;
}
int Avx2() {
    return 2;
}
using Fn = int (*)();

TEST(CpuDispatch, LevelsOutsideTheRangeAreNeverThere) {
    EXPECT_TRUE(CpuHasLevel(neet::kCpuSse2));
    EXPECT_FALSE(CpuHasLevel(-1));
    EXPECT_FALSE(CpuHasLevel(neet::kCpuLevels));
}

TEST(CpuDispatch, BestBuildTheProcessorRunsAndForcedLevels) {
    CCpuDispatch<Fn> d({Sse2, nullptr, Avx2, nullptr});
    const int best = CpuHasLevel(neet::kCpuAvx2) ? 2 : 0;
    EXPECT_EQ(d.Get()(), best);
    EXPECT_EQ(d.Of(neet::kCpuSse41), nullptr);  // no build, whatever the processor
    EXPECT_EQ(d.Of(neet::kCpuAvx512), nullptr);
    EXPECT_EQ(d.Of(-1), nullptr);
    EXPECT_EQ(d.Of(neet::kCpuLevels), nullptr);
    ASSERT_TRUE(d.Force(neet::kCpuSse2));
    EXPECT_EQ(d.Get()(), 0);
    // A level without a build is refused and leaves the choice as it was.
    EXPECT_FALSE(d.Force(neet::kCpuSse41));
    EXPECT_FALSE(d.Force(-1));
    EXPECT_EQ(d.Get()(), 0);
    d.ForceBest();
    EXPECT_EQ(d.Get()(), best);
}

}  // namespace cpu_dispatch_test
