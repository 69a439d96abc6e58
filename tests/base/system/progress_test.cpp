/*
 * Checks progress reporting: how reports are turned into percentages or counts, how they are
 * thinned out to one per 100 ms, and how the callback's answer gets back to the caller. A fake
 * clock drives the throttle and a recording callback keeps what gets through. The time of the last
 * report is shared by all reports and outlives a test, so tests first move the clock far ahead to
 * be sure of their first report. Stages wrap a callback and map percentages into their part of the
 * whole.
 */
#include "base/system/progress.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "base/system/clock.h"

namespace progress_test {

int64_t g_nowMs = 0;
int64_t FakeClock() {
    return g_nowMs;
}

std::vector<neet::TProgressInfo> g_reports;
bool g_answer = true;

// The record is copied, so a test can look at it after the report has returned. The answer is what
// the reporting call hands back, false meaning stop.
bool Record(neet::TProgressInfo* info) {
    g_reports.push_back(*info);
    return g_answer;
}

class ProgressTest : public ::testing::Test {
protected:
    // g_nowMs is deliberately not set back here. The throttle still remembers the last report of
    // the previous test, so the clock runs on and Later() gets clear of it.
    void SetUp() override {
        neet::SetTimeSource(FakeClock);
        g_reports.clear();
        g_answer = true;
    }
    void TearDown() override { neet::SetTimeSource(nullptr); }
    // Far past any earlier report, so the next report reaches the callback.
    static void Later() { g_nowMs += 1000000; }
};

// Must stay the first test: the throttle starts from time 0 in a fresh process.
TEST_F(ProgressTest, ReportsInTheFirst100MsAreDropped) {
    g_nowMs = 50;
    // A dropped report answers true, so the work goes on. At 50 ms too little time has passed
    // since 0; at exactly 100 ms the report gets through.
    EXPECT_TRUE(neet::ReportProgressPercent(Record, 10.0));
    EXPECT_TRUE(g_reports.empty());
    g_nowMs = 100;
    EXPECT_TRUE(neet::ReportProgressPercent(Record, 20.0));
    ASSERT_EQ(g_reports.size(), 1u);
    EXPECT_DOUBLE_EQ(g_reports[0].percent, 20.0);
}

TEST_F(ProgressTest, AtMostOneReportPer100Ms) {
    Later();
    const int64_t start = g_nowMs;
    ASSERT_TRUE(neet::ReportProgressPercent(Record, 1.0));
    // (ms after the first report, expected to reach the callback)
    const struct {
        int64_t at;
        bool reaches;
    } steps[] = {{50, false}, {99, false}, {100, true}, {150, false}, {199, false}, {200, true}};
    // The report at 100 becomes the new starting point, so 150 and 199 are only 50 and 99 ms after
    // it and are dropped, while 200 passes. The count therefore ends at 3.
    size_t expected = 1;
    for (const auto& step : steps) {
        g_nowMs = start + step.at;
        EXPECT_TRUE(neet::ReportProgressPercent(Record, 2.0)) << "at " << step.at;
        if (step.reaches) ++expected;
        EXPECT_EQ(g_reports.size(), expected) << "at " << step.at;
    }
}

// The question follows the throttle exactly and asking takes no turn from the report.
TEST_F(ProgressTest, ReportDueFollowsTheThrottleWithoutTakingItsTurn) {
    Later();
    const int64_t start = g_nowMs;
    // Asked twice at the same instant: if asking took the turn, the second answer would be false
    // and the report below would be lost.
    EXPECT_TRUE(neet::IsProgressReportDue());
    EXPECT_TRUE(neet::IsProgressReportDue());
    ASSERT_TRUE(neet::ReportProgressPercent(Record, 1.0));
    ASSERT_EQ(g_reports.size(), 1u);
    const struct {
        int64_t at;
        bool due;
    } steps[] = {{0, false}, {99, false}, {100, true}};
    for (const auto& step : steps) {
        g_nowMs = start + step.at;
        EXPECT_EQ(neet::IsProgressReportDue(), step.due) << "at " << step.at;
    }
    neet::ReportProgressPercent(Record, 2.0);
    EXPECT_EQ(g_reports.size(), 2u);
}

TEST_F(ProgressTest, BothKindsShareOneThrottle) {
    Later();
    ASSERT_TRUE(neet::ReportProgressCount(Record, 3, 7));
    // Half the interval after a count report, a percentage is dropped as well. The surviving
    // record is of kind 1, a count, and its percentage fields are still zero.
    g_nowMs += 50;
    EXPECT_TRUE(neet::ReportProgressPercent(Record, 50.0));
    ASSERT_EQ(g_reports.size(), 1u);
    EXPECT_EQ(g_reports[0].kind, 1);
    EXPECT_EQ(g_reports[0].done, 3);
    EXPECT_EQ(g_reports[0].total, 7);
    EXPECT_DOUBLE_EQ(g_reports[0].percent, 0.0);
    EXPECT_EQ(g_reports[0].count, 0);
}

TEST_F(ProgressTest, AClockReadingBeforeTheLastReportIsNotThrottled) {
    Later();
    ASSERT_TRUE(neet::ReportProgressPercent(Record, 1.0));
    // The clock now reads 500 ms before the last report. A plain check for less than 100 ms
    // elapsed would drop reports until the clock had caught up again.
    g_nowMs -= 500;
    neet::ReportProgressPercent(Record, 2.0);
    EXPECT_EQ(g_reports.size(), 2u);
}

TEST_F(ProgressTest, NullCallbackIsFineAndDoesNotUseTheThrottle) {
    Later();
    EXPECT_TRUE(neet::ReportProgressPercent(nullptr, 10.0));
    EXPECT_TRUE(neet::ReportProgressCount(nullptr, 1, 2));
    EXPECT_TRUE(neet::ReportProgress(nullptr, 1, 2));
    EXPECT_TRUE(neet::ReportProgressRange(nullptr, 1, 0, 2));
    // The clock has not moved since the four calls without a callback, so this one gets through
    // only because none of them took the turn.
    neet::ReportProgressPercent(Record, 10.0);
    EXPECT_EQ(g_reports.size(), 1u);
}

TEST_F(ProgressTest, PercentagesOfTheReportForms) {
    struct Case {
        const char* name;
        bool (*report)();
        double percent;
    };
    // A range gives (value - low) / (high - low) in percent, held within 0 to 100: 150 in 100..200
    // is 50, and 250 is cut to 100. A total of 0 or an empty range gives 0 rather than a division
    // by zero. The width of the extreme range does not fit in 32 bits, so it has to be computed in
    // a wider type; the result is just over 50.
    const Case cases[] = {
        {"5 of 0", [] { return neet::ReportProgress(Record, 5, 0); }, 0.0},
        {"1 of 4", [] { return neet::ReportProgress(Record, 1, 4); }, 25.0},
        {"1 of 3", [] { return neet::ReportProgress(Record, 1, 3); }, 100.0 / 3.0},
        {"150 in 100..200", [] { return neet::ReportProgressRange(Record, 150, 100, 200); }, 50.0},
        {"250 in 100..200", [] { return neet::ReportProgressRange(Record, 250, 100, 200); }, 100.0},
        {"50 in 100..200", [] { return neet::ReportProgressRange(Record, 50, 100, 200); }, 0.0},
        {"7 in 3..3", [] { return neet::ReportProgressRange(Record, 7, 3, 3); }, 0.0},
        {"extremes", [] { return neet::ReportProgressRange(Record, 0, INT32_MIN, INT32_MAX); },
         (0.0 - INT32_MIN) / (double(INT32_MAX) - INT32_MIN) * 100.0},
    };
    for (const Case& c : cases) {
        Later();
        g_reports.clear();
        EXPECT_TRUE(c.report()) << c.name;
        ASSERT_EQ(g_reports.size(), 1u) << c.name;
        EXPECT_EQ(g_reports[0].kind, 0) << c.name;
        EXPECT_DOUBLE_EQ(g_reports[0].percent, c.percent) << c.name;
        EXPECT_EQ(g_reports[0].done, 0) << c.name;
        EXPECT_EQ(g_reports[0].total, 0) << c.name;
    }
}

TEST_F(ProgressTest, StagesScalePercentagesButNotCounts) {
    // A stage adds its starting point to the percentage divided by the number of stages. Stage 1
    // of 4 at 100 gives 25 + 25 = 50. The starting point is a whole percent, 66 and not 66.67 for
    // stage 2 of 3, so its end is 99.33.
    const struct {
        int stage, count;
        double in, out;
    } cases[] = {
        {1, 4, 100.0, 50.0},
        {2, 3, 50.0, 66.0 + 50.0 / 3.0},
        {2, 3, 100.0, 66.0 + 100.0 / 3.0},  // the last stage stops short of 100
        {0, 2, 0.0, 0.0},
        {INT32_MAX, 1, 0.0, 100.0 * INT32_MAX},  // no integer overflow
        {3, 0, 40.0, 40.0},                      // no stages: unscaled
    };
    for (const auto& c : cases) {
        const neet::CProgressStage stage(Record, c.stage, c.count);
        Later();
        g_reports.clear();
        neet::ReportProgressPercent(stage.Progress(), c.in);
        ASSERT_EQ(g_reports.size(), 1u);
        EXPECT_DOUBLE_EQ(g_reports[0].percent, c.out) << c.stage << "/" << c.count;
    }
    const neet::CProgressStage stage(Record, 1, 4);
    Later();
    g_reports.clear();
    // Stage 1 of 4 would move a percentage into 25..50, but 2 of 5 arrives as it was sent.
    neet::ReportProgressCount(stage.Progress(), 2, 5);
    ASSERT_EQ(g_reports.size(), 1u);
    EXPECT_EQ(g_reports[0].done, 2);
    EXPECT_EQ(g_reports[0].total, 5);

    // The outer callback itself stays unscaled while a stage of it lives.
    Later();
    g_reports.clear();
    neet::ReportProgressPercent(Record, 40.0);
    ASSERT_EQ(g_reports.size(), 1u);
    EXPECT_DOUBLE_EQ(g_reports[0].percent, 40.0);
}

// Stages belong to the work that holds them: one inside another scales twice, a run beside
// them is untouched, and work without progress stays without.
TEST_F(ProgressTest, StagesNestAndStayWithTheirRun) {
    const neet::CProgressStage outer(Record, 1, 2);  // 50 .. 100
    // The inner stage maps first and hands its result to the outer one: 50 becomes 50 + 50 / 2 =
    // 75, and that becomes 50 + 75 / 2 = 87.5.
    const neet::CProgressStage inner(outer.Progress(), 1, 2);
    Later();
    g_reports.clear();
    neet::ReportProgressPercent(inner.Progress(), 50.0);  // 50 + (25 + 25) / 2
    neet::ReportProgressPercent(Record, 10.0);            // throttled
    Later();
    neet::ReportProgressPercent(Record, 10.0);
    ASSERT_EQ(g_reports.size(), 2u);
    EXPECT_DOUBLE_EQ(g_reports[0].percent, 50.0 + 75.0 / 2.0);
    EXPECT_DOUBLE_EQ(g_reports[1].percent, 10.0);

    // A stage over no callback yields an empty one, so reporting through it answers true and
    // nothing is called.
    const neet::CProgressStage none(nullptr, 1, 2);
    EXPECT_FALSE(none.Progress());
    EXPECT_TRUE(neet::ReportProgressPercent(none.Progress(), 10.0));
}

TEST_F(ProgressTest, AStagePassesTheCancelOn) {
    const neet::CProgressStage stage(Record, 0, 3);
    Later();
    g_answer = false;
    EXPECT_FALSE(neet::ReportProgressPercent(stage.Progress(), 10.0));
}

TEST_F(ProgressTest, CancelIsPassedOnButADroppedReportSaysGoOn) {
    Later();
    g_answer = false;
    EXPECT_FALSE(neet::ReportProgress(Record, 1, 2));
    g_nowMs += 10;
    // Nothing remembers the earlier cancel: 10 ms later the report is dropped and answers true
    // although the callback would still say stop. Work has to act on the first false it gets. At
    // 110 ms the callback is asked again and its false comes through.
    EXPECT_TRUE(neet::ReportProgress(Record, 2, 2));
    EXPECT_EQ(g_reports.size(), 1u);
    g_nowMs += 100;
    EXPECT_FALSE(neet::ReportProgressCount(Record, 2, 2));
}

}  // namespace progress_test
