#include "base/system/profiler.h"

#include <gtest/gtest.h>

#include <climits>

#include "base/system/clock.h"

namespace {

int64_t g_nowMs = 0;
int64_t FakeNow() {
    return g_nowMs;
}

class ProfilerTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_nowMs = 1000;
        neet::SetTimeSource(&FakeNow);
    }
    void TearDown() override { neet::SetTimeSource(nullptr); }
};

TEST_F(ProfilerTest, NewTablesAreDisabledAndZero) {
    neet::CProfiler p;
    EXPECT_FALSE(p.enabled);
    ASSERT_EQ(p.totalMs.size(), 91u);
    ASSERT_EQ(p.startMs.size(), 91u);
    ASSERT_EQ(p.startTicks.size(), 91u);
    ASSERT_EQ(p.totalTicks.size(), 91u);
    for (int i = 0; i < 91; ++i) EXPECT_EQ(p.GetTime(i) + p.GetTicks(i), 0u) << i;

    neet::CGridProfiler g;
    EXPECT_FALSE(g.enabled);
    ASSERT_EQ(g.totalMs.size(), 16u);
    for (const auto& row : g.totalMs) EXPECT_EQ(row, std::vector<uint64_t>(9, 0));
}

TEST_F(ProfilerTest, StopAddsElapsedMillisecondsAndTicks) {
    neet::CProfiler p;
    p.enabled = true;
    p.Start(3);
    g_nowMs = 1250;
    p.Stop(3);
    EXPECT_EQ(p.GetTime(3), 250);
    g_nowMs = 2000;
    p.Start(3);
    g_nowMs = 2010;
    p.Stop(3);
    EXPECT_EQ(p.GetTime(3), 260);
    EXPECT_GT(p.GetTicks(3), 0u);  // the monotonic counter moved between Start and Stop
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
    EXPECT_EQ(p.startMs[0], 0u);

    neet::CGridProfiler g;
    g.Start(0, 0);
    g_nowMs = 6000;
    g.Stop(0, 0);
    EXPECT_EQ(g.ColumnTotal(0), 0);
}

TEST_F(ProfilerTest, SlotLimits) {
    struct Case {
        int slot;
        bool inside;
    };
    const Case cases[] = {{0, true},   {90, true},       {91, false},
                          {-1, false}, {INT_MAX, false}, {INT_MIN, false}};
    for (const Case& c : cases) {
        neet::CProfiler p;
        p.enabled = true;
        p.Start(c.slot);
        g_nowMs += 40;
        p.Stop(c.slot);
        p.Count(c.slot);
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
    p.enabled = true;
    p.Count(7);
    p.Count(7);
    EXPECT_EQ(p.GetTime(7), 2);
    EXPECT_EQ(p.GetTicks(7), 2u);
}

TEST_F(ProfilerTest, GetTimeGivesTheLow32Bits) {
    neet::CProfiler p;
    p.totalMs[5] = 0x100000007ull;
    EXPECT_EQ(p.GetTime(5), 7);
    p.totalMs[5] = 0xFFFFFFFFull;
    EXPECT_EQ(p.GetTime(5), -1);
}

TEST_F(ProfilerTest, GroupResetsClearTheirSlotsOnly) {
    struct Case {
        void (neet::CProfiler::*reset)();
        int first;
        int last;
    };
    const Case cases[] = {{&neet::CProfiler::ResetGroupA, 0, 10},
                          {&neet::CProfiler::ResetGroupB, 34, 38},
                          {&neet::CProfiler::ResetGroupC, 60, 65},
                          {&neet::CProfiler::ResetAll, 0, 90}};
    for (const Case& c : cases) {
        neet::CProfiler p;
        for (int i = 0; i < 91; ++i) p.totalMs[i] = p.totalTicks[i] = 9;
        (p.*c.reset)();
        for (int i = 0; i < 91; ++i) {
            const bool cleared = i >= c.first && i <= c.last;
            EXPECT_EQ(p.GetTime(i), cleared ? 0 : 9) << c.first << " slot " << i;
            EXPECT_EQ(p.GetTicks(i), cleared ? 0u : 9u) << c.first << " slot " << i;
        }
    }
}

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
        g.enabled = true;
        g.Start(c.row, c.column);
        g_nowMs += 30;
        g.Stop(c.row, c.column);
        uint64_t sum = 0;
        for (const auto& row : g.totalMs)
            for (uint64_t v : row) sum += v;
        if (c.hitRow < 0) {
            EXPECT_EQ(sum, 0u) << c.row << "," << c.column;
        } else {
            EXPECT_EQ(g.totalMs[c.hitRow][c.column], 30u) << c.row << "," << c.column;
            EXPECT_EQ(sum, 30u);
            EXPECT_EQ(g.ColumnTotal(c.column), 30);
        }
    }
}

TEST_F(ProfilerTest, GridColumnTotalSumsLow32BitsOfEveryRow) {
    neet::CGridProfiler g;
    g.totalMs[0][4] = 0x100000003ull;
    g.totalMs[15][4] = 5;
    g.totalMs[7][3] = 100;
    EXPECT_EQ(g.ColumnTotal(4), 8);
    EXPECT_EQ(g.ColumnTotal(3), 100);
    EXPECT_EQ(g.ColumnTotal(9), 0);
    EXPECT_EQ(g.ColumnTotal(-1), 0);
    g.ResetAll();
    EXPECT_EQ(g.ColumnTotal(4), 0);
}

TEST_F(ProfilerTest, GlobalTablesAreOneInstanceEach) {
    EXPECT_EQ(&neet::GetProfiler(), &neet::GetProfiler());
    EXPECT_EQ(&neet::GetGridProfiler(), &neet::GetGridProfiler());
    EXPECT_FALSE(neet::GetProfiler().enabled);
    EXPECT_FALSE(neet::GetGridProfiler().enabled);
}

}  // namespace
