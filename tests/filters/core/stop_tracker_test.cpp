// Stop tracking belongs to each run: an apply's stop is its own whatever other runs, nested or on
// another thread, report or stop meanwhile.
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "canvas/controller/controller.h"
#include "filters/core/filter_canvas.h"
#include "tests/filters/core/filter_fixture.h"

namespace neet {
namespace stop_tracker_test {

// A progress callback that counts its reports and answers as told.
struct TAnswering {
    bool goOn = true;
    int reports = 0;
    bool operator()(TProgressInfo*) {
        ++reports;
        return goOn;
    }
};

// Reports once; no callback means go on.
bool Report(TProgressFunc progress) {
    TProgressInfo info;
    return !progress || progress(&info);
}

TEST(StopTrackerTest, TwoTrackersKeepTheirOwnCallbackAndStop) {
    TAnswering stopping, going;
    stopping.goOn = false;
    const CStopTracker a(TProgressFunc::Bind(stopping));
    {
        const CStopTracker b(TProgressFunc::Bind(going));
        EXPECT_FALSE(Report(a.Progress()));
        EXPECT_TRUE(Report(b.Progress()));
        EXPECT_TRUE(a.StopAsked());
        EXPECT_FALSE(b.StopAsked());
    }
    // The second one gone, the first still reports to its own callback.
    EXPECT_FALSE(Report(a.Progress()));
    EXPECT_TRUE(a.StopAsked());
    EXPECT_EQ(stopping.reports, 2);
    EXPECT_EQ(going.reports, 1);

    const CStopTracker none(nullptr);
    EXPECT_FALSE(none.Progress());
    EXPECT_FALSE(none.StopAsked());
}

// One tracker per thread, their reports interleaved by hand-overs: a stop on one thread is never
// seen by the other.
TEST(StopTrackerTest, RunsOnTwoThreadsKeepSeparateStops) {
    TAnswering going, stopping;
    stopping.goOn = false;
    std::promise<void> otherStarted, stopped;
    std::future<void> stoppedSeen = stopped.get_future();
    bool otherReport = false, otherStop = true;
    std::thread other([&] {
        const CStopTracker tracker(TProgressFunc::Bind(going));
        otherStarted.set_value();
        stoppedSeen.wait();
        otherReport = Report(tracker.Progress());
        otherStop = tracker.StopAsked();
    });
    otherStarted.get_future().wait();
    const CStopTracker tracker(TProgressFunc::Bind(stopping));
    EXPECT_FALSE(Report(tracker.Progress()));
    stopped.set_value();
    other.join();
    EXPECT_TRUE(otherReport);
    EXPECT_FALSE(otherStop);
    EXPECT_TRUE(tracker.StopAsked());
    EXPECT_EQ(going.reports, 1);
    EXPECT_EQ(stopping.reports, 1);
}

// An apply whose kernel runs another tracked run (as a preview or a second document's filter
// would) ends by its own progress's answer: stopped only when its own progress said stop.
TEST_F(FilterCanvasTest, AnApplysStopIsNotTakenByAnotherRun) {
    const struct {
        const char* name;
        bool outerStops, innerStops;
        TFilterResult result;
    } cases[] = {
        {"outer stops, inner goes on", true, false, TFilterResult::kStopped},
        {"inner stops, outer fails", false, true, TFilterResult::kFailed},
    };
    for (const auto& c : cases) {
        Build({{kLayer32bpp, -1, "sa"}});
        const int steps = Steps();
        TAnswering outer, inner;
        outer.goOn = !c.outerStops;
        inner.goOn = !c.innerStops;
        bool innerStopAsked = !c.innerStops;
        TFilterSpec spec;
        spec.label = "outer";
        const TFilterResult result =
            ApplyFilterToTargets(canvas->GetController()->Frame(), spec, TProgressFunc::Bind(outer),
                                 [&](TFilterRun& run) {
                                     Report(run.job.progress);
                                     {
                                         const CStopTracker other(TProgressFunc::Bind(inner));
                                         Report(other.Progress());
                                         innerStopAsked = other.StopAsked();
                                     }
                                     Report(run.job.progress);
                                     return false;  // a stop, or else out of memory
                                 });
        EXPECT_EQ(result, c.result) << c.name;
        EXPECT_EQ(innerStopAsked, c.innerStops) << c.name;
        EXPECT_EQ(outer.reports, 2) << c.name;
        EXPECT_EQ(inner.reports, 1) << c.name;
        EXPECT_EQ(Steps(), steps) << c.name;
        EXPECT_FALSE(IsFilterRunning(canvas->GetController()->Frame())) << c.name;
    }
}

}  // namespace stop_tracker_test
}  // namespace neet
