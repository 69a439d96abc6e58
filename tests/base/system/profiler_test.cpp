/*
 * Checks a profiler that adds up milliseconds, ticks and event counts in 91 numbered slots, and a
 * second one that adds up milliseconds in a grid of 16 rows. Time comes from a fake clock that the
 * tests move by hand, so elapsed milliseconds are exact, while the ticks between Start and Stop
 * come from a counter the tests do not set. Tests of single calls build tables of their own; the
 * bench resets work on the global tables, which outlive a test and are therefore zeroed again
 * afterwards.
 */
#include "base/system/profiler.h"

#include <gtest/gtest.h>

#include <climits>
#include <thread>
#include <vector>

#include "base/system/clock.h"

namespace profiler_test {

int64_t g_nowMs = 0;
int64_t FakeNow() {
    return g_nowMs;
}

class ProfilerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The clock value is a global, so without this a test would begin at the time the previous
        // one ended on. Starting above 0 also makes a recorded start stamp differ from an
        // untouched slot, which DisabledMeasuresNothing relies on.
        g_nowMs = 1000;
        neet::SetTimeSource(&FakeNow);
    }
    void TearDown() override { neet::SetTimeSource(nullptr); }
};

TEST_F(ProfilerTest, NewTablesAreDisabledAndZero) {
    neet::CProfiler p;
    EXPECT_FALSE(p.IsEnabled());
    ASSERT_EQ(p.totalMs.size(), 91u);
    ASSERT_EQ(p.startMs.size(), 91u);
    ASSERT_EQ(p.startTicks.size(), 91u);
    ASSERT_EQ(p.totalTicks.size(), 91u);
    for (int i = 0; i < 91; ++i) EXPECT_EQ(p.GetTime(i) + p.GetTicks(i), 0u) << i;

    neet::CGridProfiler g;
    EXPECT_FALSE(g.IsEnabled());
    ASSERT_EQ(g.totalMs.size(), 16u);
    for (const auto& row : g.totalMs)
        for (const auto& cell : row) EXPECT_EQ(cell.load(), 0u);
}

TEST_F(ProfilerTest, StopAddsElapsedMillisecondsAndTicks) {
    neet::CProfiler p;
    p.SetEnabled(true);
    p.Start(3);
    g_nowMs = 1250;
    p.Stop(3);
    EXPECT_EQ(p.GetTime(3), 250);
    // The 750 ms between the first Stop and the second Start belong to no interval. The second
    // pair adds 10 ms to the 250 already there, which gives 260.
    g_nowMs = 2000;
    p.Start(3);
    g_nowMs = 2010;
    p.Stop(3);
    EXPECT_EQ(p.GetTime(3), 260);
    EXPECT_GT(p.GetTicks(3), 0u);  // the monotonic counter moved between Start and Stop
    // The neighbours of slot 3 must stay empty, so an index that is off by one shows here.
    EXPECT_EQ(p.GetTime(2) + p.GetTime(4), 0);
}

TEST_F(ProfilerTest, DisabledMeasuresNothing) {
    neet::CProfiler p;
    p.Start(0);
    g_nowMs = 5000;
    p.Stop(0);
    p.Count(0);
    EXPECT_EQ(p.GetTime(0), 0);
    EXPECT_EQ(p.GetTicks(0), 0u);
    // The clock stood at 1000 when Start was called, so a 0 here shows that a disabled Start
    // leaves no stamp, not merely that Stop added nothing.
    EXPECT_EQ(p.startMs[0].load(), 0u);

    neet::CGridProfiler g;
    g.Start(0, 0);
    g_nowMs = 6000;
    g.Stop(0, 0);
    EXPECT_EQ(g.GetColumnTime(0), 0);
}

// Valid slots are 0 to 90. Any other number is ignored by Start, Stop and Count, and reads back as
// 0.
TEST_F(ProfilerTest, SlotLimits) {
    struct Case {
        int slot;
        bool inside;
    };
    const Case cases[] = {{0, true},   {90, true},       {91, false},
                          {-1, false}, {INT_MAX, false}, {INT_MIN, false}};
    for (const Case& c : cases) {
        neet::CProfiler p;
        p.SetEnabled(true);
        p.Start(c.slot);
        // The clock runs on from case to case; only the difference between Start and Stop matters.
        g_nowMs += 40;
        p.Stop(c.slot);
        p.Count(c.slot);
        // The whole table is summed, so a bad slot number that landed in some other slot would be
        // noticed too. A valid slot gets 40 ms from Start and Stop plus 1 from Count, hence 41.
        uint64_t sum = 0;
        for (uint64_t v : p.totalMs) sum += v;
        EXPECT_EQ(sum, c.inside ? 41u : 0u) << c.slot;
        EXPECT_EQ(p.GetTime(c.slot), c.inside ? 41 : 0) << c.slot;
        if (!c.inside) {
            EXPECT_EQ(p.GetTicks(c.slot), 0u) << c.slot;
        }
    }
}

TEST_F(ProfilerTest, CountAddsOneToBothTotals) {
    neet::CProfiler p;
    p.SetEnabled(true);
    p.Count(7);
    p.Count(7);
    EXPECT_EQ(p.GetTime(7), 2);
    EXPECT_EQ(p.GetTicks(7), 2u);
}

TEST_F(ProfilerTest, GetTimeGivesTheLow32Bits) {
    neet::CProfiler p;
    // The totals are 64 bits wide but GetTime returns a signed 32-bit value. 0x100000007 loses its
    // upper half and reads as 7, and 0xFFFFFFFF reads as -1, so a long total can come back small
    // or negative.
    p.totalMs[5] = 0x100000007ull;
    EXPECT_EQ(p.GetTime(5), 7);
    p.totalMs[5] = 0xFFFFFFFFull;
    EXPECT_EQ(p.GetTime(5), -1);
}

// Every group and bench reset clears both totals of exactly its slots and keeps the start
// stamps and the enabled flag.
TEST_F(ProfilerTest, GroupResetsClearTheirSlotsOnly) {
    using P = neet::CProfiler;
    // Both ends are inclusive, so {11, 15} means five slots.
    struct Range {
        int first;
        int last;
    };
    struct Case {
        const char* name;
        void (*reset)(P&);
        std::vector<Range> cleared;
    };
    const Case cases[] = {
        {"all", [](P& p) { p.ResetAll(); }, {{0, 90}}},
        {"view", [](P& p) { p.ResetViewGroup(); }, {{0, 10}}},
        {"segment", [](P& p) { p.ResetSegmentGroup(); }, {{11, 15}}},
        {"dab", [](P& p) { p.ResetDabGroup(); }, {{16, 22}}},
        {"dab ticks", [](P& p) { p.ResetDabTickGroup(); }, {{23, 33}}},
        {"watercolour", [](P& p) { p.ResetWatercolourGroup(); }, {{34, 38}}},
        {"file", [](P& p) { p.ResetFileGroup(); }, {{41, 43}}},
        {"bucket", [](P& p) { p.ResetBucketGroup(); }, {{44, 52}}},
        {"transform", [](P& p) { p.ResetTransformGroup(); }, {{60, 65}}},
        {"lasso shape", [](P& p) { p.ResetLassoShapeGroup(); }, {{66, 68}}},
        {"lasso fill", [](P& p) { p.ResetLassoFillGroup(); }, {{69, 74}}},
        {"fill", [](P& p) { p.ResetFillGroup(); }, {{75, 80}}},
        {"layer", [](P& p) { p.ResetLayerGroup(); }, {{81, 86}}},
    };
    for (const Case& c : cases) {
        P p;
        p.SetEnabled(true);
        // Any non-zero value would do; the same 9 in all three tables lets one loop tell cleared
        // slots from kept ones.
        for (int i = 0; i < 91; ++i) p.totalMs[i] = p.totalTicks[i] = p.startMs[i] = 9;
        c.reset(p);
        EXPECT_TRUE(p.IsEnabled()) << c.name;
        for (int i = 0; i < 91; ++i) {
            bool cleared = false;
            for (const Range& r : c.cleared) cleared = cleared || (i >= r.first && i <= r.last);
            EXPECT_EQ(p.GetTime(i), cleared ? 0 : 9) << c.name << " slot " << i;
            EXPECT_EQ(p.GetTicks(i), cleared ? 0u : 9u) << c.name << " slot " << i;
            EXPECT_EQ(p.startMs[i].load(), 9u) << c.name << " slot " << i;
        }
    }
}

// The bench resets work on the global tables; slots of no group (39-40, 53-59, 87-90) are
// cleared by none of them.
TEST_F(ProfilerTest, BenchResetsClearTheirGroupsOfTheGlobalTables) {
    struct Case {
        const char* name;
        void (*reset)();
        int first;
        int last;
        bool grid;
    };
    // A bench can span several groups: 11 to 38 is segment, dab, dab ticks and watercolour
    // together, and 66 to 74 is lasso shape plus lasso fill. When a group's slots move, these
    // ranges have to move with it.
    const Case cases[] = {
        {"view", &neet::ResetViewBench, 0, 10, true},
        {"brush", &neet::ResetBrushBench, 11, 38, false},
        {"bucket", &neet::ResetBucketBench, 44, 52, false},
        {"fill", &neet::ResetFillBench, 75, 80, false},
        {"lasso", &neet::ResetLassoBench, 66, 74, false},
        {"layer", &neet::ResetLayerBench, 81, 86, false},
    };
    neet::CProfiler& p = neet::GetProfiler();
    neet::CGridProfiler& g = neet::GetGridProfiler();
    for (const Case& c : cases) {
        // The totals are written directly because the global tables are disabled here and would
        // ignore Start and Count. They are refilled for each case, since the reset before it left
        // some slots at 0.
        for (int i = 0; i < 91; ++i) p.totalMs[i] = p.totalTicks[i] = 5;
        for (auto& row : g.totalMs)
            for (auto& cell : row) cell = 5;
        c.reset();
        for (int i = 0; i < 91; ++i) {
            const bool cleared = i >= c.first && i <= c.last;
            EXPECT_EQ(p.GetTime(i), cleared ? 0 : 5) << c.name << " slot " << i;
            EXPECT_EQ(p.GetTicks(i), cleared ? 0u : 5u) << c.name << " slot " << i;
        }
        // Column 4 stands for the grid. Its 16 rows of 5 add up to 80 unless the view bench, the
        // one case marked for it, has cleared them.
        EXPECT_EQ(g.GetColumnTime(4), c.grid ? 0 : 16 * 5) << c.name;
    }
    // The global tables last as long as the process, so the fives must not stay behind for a later
    // test.
    for (int i = 0; i < 91; ++i)
        neet::GetProfiler().totalMs[i] = neet::GetProfiler().totalTicks[i] = 0;
    neet::GetGridProfiler().ResetAll();
}

TEST_F(ProfilerTest, DisabledTablesStillAnswerTheirTotals) {
    neet::CProfiler p;
    p.SetEnabled(true);
    p.Count(12);
    p.Count(12);
    p.Count(12);
    // Switching off keeps what was gathered. The three counts made before it remain, while the
    // fourth count and the 100 ms interval after it are dropped.
    p.SetEnabled(false);
    p.Count(12);
    p.Start(12);
    g_nowMs += 100;
    p.Stop(12);
    EXPECT_EQ(p.GetTime(12), 3);
    EXPECT_EQ(p.GetTicks(12), 3u);
}

// Rows and columns are limited differently: a negative row is taken as row 0, but a row of 16 or
// more is ignored, and so is a column outside 0 to 8.
TEST_F(ProfilerTest, GridCellLimits) {
    struct Case {
        int row;
        int column;
        int hitRow;  // -1: ignored
    };
    const Case cases[] = {{-3, 2, 0},  {-1, 2, 0}, {0, 2, 0},   {15, 2, 15},
                          {16, 2, -1}, {5, 9, -1}, {5, -1, -1}, {5, 8, 5}};
    for (const Case& c : cases) {
        neet::CGridProfiler g;
        g.SetEnabled(true);
        g.Start(c.row, c.column);
        g_nowMs += 30;
        g.Stop(c.row, c.column);
        uint64_t sum = 0;
        for (const auto& row : g.totalMs)
            for (uint64_t v : row) sum += v;
        if (c.hitRow < 0) {
            EXPECT_EQ(sum, 0u) << c.row << "," << c.column;
        } else {
            EXPECT_EQ(g.totalMs[c.hitRow][c.column].load(), 30u) << c.row << "," << c.column;
            // With the hit cell at 30, a sum of 30 over the grid means no second cell was touched.
            EXPECT_EQ(sum, 30u);
            EXPECT_EQ(g.GetColumnTime(c.column), 30);
        }
    }
}

TEST_F(ProfilerTest, GridGetColumnTimeSumsLow32BitsOfEveryRow) {
    neet::CGridProfiler g;
    // Only the low half of 0x100000003 counts, which is 3, and row 15 adds 5, so column 4 gives 8.
    // The 100 in column 3 must not leak into it.
    g.totalMs[0][4] = 0x100000003ull;
    g.totalMs[15][4] = 5;
    g.totalMs[7][3] = 100;
    EXPECT_EQ(g.GetColumnTime(4), 8);
    EXPECT_EQ(g.GetColumnTime(3), 100);
    EXPECT_EQ(g.GetColumnTime(9), 0);
    EXPECT_EQ(g.GetColumnTime(-1), 0);
    g.ResetAll();
    EXPECT_EQ(g.GetColumnTime(4), 0);
}

// Counters shared by threads lose no event.
TEST_F(ProfilerTest, CountsFromSeveralThreadsAddUp) {
    neet::CProfiler p;
    p.SetEnabled(true);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&p] {
            for (int i = 0; i < 1000; ++i) p.Count(6);
        });
    // Joining comes before the totals are read, so all 4 times 1000 counts are in. It also has to
    // come before p goes, as the threads hold it by reference, and a std::thread destroyed while
    // still joinable ends the program.
    for (auto& t : threads) t.join();
    EXPECT_EQ(p.GetTime(6), 4000);
    EXPECT_EQ(p.GetTicks(6), 4000u);
}

TEST_F(ProfilerTest, GlobalTablesAreOneInstanceEach) {
    EXPECT_EQ(&neet::GetProfiler(), &neet::GetProfiler());
    EXPECT_EQ(&neet::GetGridProfiler(), &neet::GetGridProfiler());
    // This holds in any test order only as long as no test leaves a global table enabled.
    EXPECT_FALSE(neet::GetProfiler().IsEnabled());
    EXPECT_FALSE(neet::GetGridProfiler().IsEnabled());
}

}  // namespace profiler_test
