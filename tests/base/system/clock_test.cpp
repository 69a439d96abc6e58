#include "base/system/clock.h"

#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

namespace clock_test {

std::atomic<int64_t> g_fakeMs{0};
int64_t FakeClock() {
    return g_fakeMs.load();
}

// Must stay the first test: the clock starts with the first reading in the process.
TEST(ClockTest, FirstReadingIsZeroAndTimeOnlyMovesForward) {
    EXPECT_EQ(neet::GetTimeMs(), 0);
    int64_t last = 0;
    for (int i = 0; i < 1000; ++i) {
        const int64_t now = neet::GetTimeMs();
        ASSERT_GE(now, last);
        last = now;
    }
}

TEST(ClockTest, MeasuresElapsedMilliseconds) {
    const int64_t t0 = neet::GetTimeMs();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    // Both readings are truncated to whole milliseconds, so one may be lost.
    EXPECT_GE(neet::GetTimeMs() - t0, 29);
}

TEST(ClockTest, TicksAreMonotonicAndTheirRateIsKnown) {
    ASSERT_GT(neet::GetTimeTicksPerSecond(), 0);
    const int64_t t0 = neet::GetTimeTicks();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const int64_t t1 = neet::GetTimeTicks();
    EXPECT_GE(t1 - t0, neet::GetTimeTicksPerSecond() / 100);
}

TEST(ClockTest, TimeSourceReplacesTheClockUntilCleared) {
    const int64_t before = neet::GetTimeMs();
    g_fakeMs = 123456789;
    neet::SetTimeSource(FakeClock);
    EXPECT_EQ(neet::GetTimeMs(), 123456789);
    g_fakeMs = 5;
    EXPECT_EQ(neet::GetTimeMs(), 5);
    neet::SetTimeSource(nullptr);
    const int64_t after = neet::GetTimeMs();
    EXPECT_GE(after, before);
    EXPECT_LT(after, 123456789);
}

}  // namespace clock_test
