// The shared benchmark pieces without a window: ratio and frame lines, the log's section and
// timing lines on a stepped clock, the reduced render's sizes, the parallel-for load and the
// memory figures read from kernel text.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/system/clock.h"
#include "base/system/parallel.h"
#include "canvas/core/manager.h"
#include "canvas/input/canvas.h"
#include "canvas/report/bench_suite.h"
#include "canvas/report/system_memory.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "image/plain/image.h"

namespace neet {
namespace bench_suite_test {

// The next reading and the advance per reading, in milliseconds. They are globals because the
// clock function takes no arguments; SetUp puts them back to 1000 and 0 for each test of the
// fixture.
int64_t gNow = 0;
int64_t gStep = 0;
// Each reading advances by the step.
int64_t SteppedClock() {
    // The value before the step is returned, so neighbouring readings differ by exactly gStep, and
    // a step of 0 freezes the clock.
    const int64_t now = gNow;
    gNow += gStep;
    return now;
}

class BenchSuiteTest : public ::testing::Test {
protected:
    void SetUp() override {
        gNow = 1000;
        gStep = 0;
        SetTimeSource(SteppedClock);
    }
    // The clock, the thread count and the threading switch are process-wide, and the tests here
    // change them, so they are put back before another test runs.
    void TearDown() override {
        SetTimeSource(nullptr);
        SetThreadCount(0);
        SetMultiThreaded(true);
    }
    std::vector<std::wstring> lines;
    // The log writes into the vector through the captured this pointer. Keep lines declared above
    // it, so that the vector is built before the log and destroyed after it.
    CBenchLog log{[this](const std::wstring& line) { lines.push_back(line); }};
};

// The ratio is slow / fast in default stream style: 123456789 / 1000 = 123456.789 rounds to
// 123457, while 2000000 needs a seventh digit and switches to 2e+06. A fast time of 0 gives an
// empty string instead of a division.
TEST(BenchFormat, ImprovementRatiosInSixSignificantDigits) {
    const struct {
        uint64_t slow, fast;
        const wchar_t* text;
    } cases[] = {{7, 2, L"Improvement: x3.5"},
                 {8, 3, L"Improvement: x2.66667"},
                 {10, 4, L"Improvement: x2.5"},
                 {5, 5, L"Improvement: x1"},
                 {0, 9, L"Improvement: x0"},
                 {1, 3, L"Improvement: x0.333333"},
                 {2000000, 1, L"Improvement: x2e+06"},
                 {123456789, 1000, L"Improvement: x123457"},
                 {9, 0, L""},
                 {0, 0, L""}};
    for (const auto& c : cases) {
        EXPECT_EQ(FormatImprovement(L"", c.slow, c.fast), c.text) << c.slow << "/" << c.fast;
    }
    EXPECT_EQ(FormatImprovement(L"UV_RASTER_MIP ", 9, 3), L"UV_RASTER_MIP Improvement: x3");
    // Without a ratio the prefix is dropped as well, so the caller can test for an empty string.
    EXPECT_EQ(FormatImprovement(L"UV_RASTER_MIP ", 9, 0), L"");
}

// The rate is 1000 / ms cut to a whole number: 1000 / 16 = 62.5 gives 62, and 1001 ms gives 0. At
// 0 ms the rate is left out but the space after the unit stays.
TEST(BenchFormat, FrameLinesGiveFramesPerSecondUnlessNoTimePassed) {
    const struct {
        int64_t ms;
        const wchar_t* text;
    } cases[] = {{0, L"U: 0 [ms] "},
                 {1, L"U: 1 [ms] 1000 [fps]"},
                 {16, L"U: 16 [ms] 62 [fps]"},
                 {20, L"U: 20 [ms] 50 [fps]"},
                 {1000, L"U: 1000 [ms] 1 [fps]"},
                 {1001, L"U: 1001 [ms] 0 [fps]"}};
    for (const auto& c : cases) EXPECT_EQ(FormatFrameLine(L"U: ", c.ms), c.text) << c.ms;
}

TEST_F(BenchSuiteTest, SectionAndTimedLines) {
    log.Section(L"[T]");
    gStep = 7;
    // Mark reads 1000 and Timed reads 1007, so the step is 7 ms. Timed both writes the line and
    // returns the figure, which lets a caller keep it for a later ratio.
    log.Mark();
    EXPECT_EQ(log.Timed(L"Step: "), 7);
    log.Improvement(L"", 10, 0);  // writes nothing
    log.Improvement(L"", 10, 4);
    const std::vector<std::wstring> expected = {L"",
                                                L"================================",
                                                L"[T]",
                                                L"================================",
                                                L"Step: 7 [ms]",
                                                L"Improvement: x2.5"};
    EXPECT_EQ(lines, expected);
}

TEST_F(BenchSuiteTest, TheoreticalRunsAsManyJobsAsTheLimitAndPutsTheSwitchBack) {
    SetThreadCount(1);
    // The benchmark times a threaded and a single-threaded pass. The switch is checked after
    // starting from off here and from on below, so a run that left it at a fixed value would fail
    // one of them.
    SetMultiThreaded(false);
    BenchTheoretical(1, log);
    EXPECT_FALSE(IsMultiThreaded());
    // Four heading lines and two timings. The clock stands still, so both times are 0 and there is
    // no ratio line.
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[2], L"[Theoretical 2]");
    EXPECT_EQ(lines[4], L"Theoretical 2 (MT): 0 [ms]");
    EXPECT_EQ(lines[5], L"Theoretical 2 (ST): 0 [ms]");
    lines.clear();
    // Now each pass takes 3 ms, so a seventh line appears with the ratio 3 / 3 = 1.
    gStep = 3;
    SetMultiThreaded(true);
    BenchTheoretical(0, log);
    EXPECT_TRUE(IsMultiThreaded());
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[2], L"[Theoretical]");
    EXPECT_EQ(lines[4], L"Theoretical (MT): 3 [ms]");
    EXPECT_EQ(lines[5], L"Theoretical (ST): 3 [ms]");
    EXPECT_EQ(lines[6], L"Improvement: x1");
}

// One block per layer from the bottom up: its index and name, the tile and pixel bounds with
// their times, an empty line; then the total from the one mark, the log's own writing included.
TEST_F(BenchSuiteTest, LayerBoundRectWritesABlockPerLayer) {
    CMangaManager manager;
    KeshelCanvas canvas(&manager);
    ASSERT_TRUE(canvas.IsValid());
    CMangaEngine* engine = canvas.GetEngine();
    ASSERT_TRUE(engine->Initialize(300, 200, kLayer32bpp));
    // The fill covers x 3 to 202 and y 5 to 104. With 128-pixel tiles that touches two columns and
    // one row, hence the draft rectangle of 256 by 128.
    ASSERT_TRUE(engine->GetLayer(0)->GetImage32().FillRect(3, 5, 200, 100, 0xff102030u));
    engine->GetLayer(0)->SetName(L"base");
    CMangaLayer* empty = engine->AddLayer(nullptr, false, false);
    ASSERT_NE(empty, nullptr);
    empty->SetName(L"empty");
    CMangaLayer* corner = engine->AddLayer(nullptr, false, false);
    ASSERT_NE(corner, nullptr);
    // This fill lies inside the tile that starts at (128, 128). The document is 200 high, so the
    // draft rectangle is cut to 200 - 128 = 72 rows, while its full 128 columns fit within the
    // width of 300.
    ASSERT_TRUE(corner->GetImage32().FillRect(130, 140, 20, 10, 0x80ff0000u));
    corner->SetName(L"corner");
    gStep = 2;
    BenchLayerBoundRect(canvas, log);
    // The six timed lines add up to 12 ms, but the total is 20: ten steps of 2 pass between the
    // first mark and the last reading, because every reading in between moves the clock too. A
    // change in how often the clock is read changes this figure.
    const std::vector<std::wstring> expected = {L"",
                                                L"================================",
                                                L"[Layer Bound Rect]",
                                                L"================================",
                                                L"[0] base",
                                                L"Draft Rect [0,0,256,128] 2 ms",
                                                L"Detail Rect [3,5,200,100] 2 ms",
                                                L"",
                                                L"[1] empty",
                                                L"Draft Rect [0,0,0,0] 2 ms",
                                                L"Detail Rect [0,0,0,0] 2 ms",
                                                L"",
                                                L"[2] corner",
                                                L"Draft Rect [128,128,128,72] 2 ms",
                                                L"Detail Rect [130,140,20,10] 2 ms",
                                                L"",
                                                L"Total: 20 [ms]"};
    EXPECT_EQ(lines, expected);
}

TEST(BenchViewCache, TheDocumentHalvesUntilItFits) {
    CMangaEngine engine;
    ASSERT_TRUE(engine.Initialize(300, 129, kLayer32bpp));
    // Both sides are halved together, rounding down, until they fit: at a limit of 100, 300 x 129
    // goes to 150 x 64 and then 75 x 32. A limit equal to or above the size leaves it alone. At a
    // limit of 1 the height gets to 1 before the width does and is held there instead of falling
    // to 0.
    const struct {
        int n, w, h;
    } cases[] = {{4096, 300, 129}, {300, 300, 129}, {299, 150, 64},
                 {150, 150, 64},   {100, 75, 32},   {1, 1, 1}};
    for (const auto& c : cases) {
        CImage32 out;
        ASSERT_TRUE(GetViewCache(engine, c.n, c.n, out)) << c.n;
        EXPECT_EQ(out.Width(), c.w) << c.n;
        EXPECT_EQ(out.Height(), c.h) << c.n;
    }
    CImage32 out;
    EXPECT_FALSE(GetViewCache(engine, 0, 10, out));
    EXPECT_FALSE(GetViewCache(engine, 10, -5, out));
}

TEST(SystemMemory, FiguresFromKernelText) {
    const std::string meminfo =
        "MemTotal:       16384000 kB\nMemFree:  100 kB\nMemAvailable:    4096000 kB\n";
    const std::string status = "Name:\tx\nVmPeak:\t 9 kB\nVmSize:\t 1048576 kB\n";
    TSystemMemory m;
    // The text is in units of 1024 bytes: 16384000 / 1024 = 16000 MB in total and 4000 available,
    // so the load is 12000 / 16000 = 75 %. MemFree differs from MemAvailable, so reading the wrong
    // field would show. The mapped 1048576 kB is 1 GB, which takes 131072 down to 131071.
    ASSERT_TRUE(ParseSystemMemory(meminfo, status, uint64_t(1) << 47, m));
    EXPECT_EQ(m.totalPhys >> 20, 16000u);
    EXPECT_EQ(m.availPhys >> 20, 4000u);
    EXPECT_EQ(m.loadPercent, 75);
    EXPECT_EQ(m.totalVirtual >> 30, 131072u);
    EXPECT_EQ(m.availVirtual >> 30, 131071u);
}

TEST(SystemMemory, BadTextIsRefused) {
    const std::string good = "MemTotal: 100 kB\nMemAvailable: 50 kB\n";
    const std::string status = "VmSize: 10 kB\n";
    // Covers missing text, a missing field, a zero total, letters for digits and numbers too large
    // for 64 bits. The last figure is 2^65, which would wrap to 0 and pass for a small size if
    // overflow went unnoticed.
    const struct {
        std::string meminfo, status;
    } cases[] = {{"", status},
                 {good, ""},
                 {"MemTotal: 0 kB\nMemAvailable: 0 kB\n", status},
                 {"MemTotal: abc kB\nMemAvailable: 5 kB\n", status},
                 {"MemAvailable: 5 kB\n", status},
                 {"MemTotal: 99999999999999999999999 kB\nMemAvailable: 5 kB\n", status},
                 {good, "VmSize: 36893488147419103232 kB\n"}};
    for (const auto& c : cases) {
        TSystemMemory m;
        EXPECT_FALSE(ParseSystemMemory(c.meminfo, c.status, uint64_t(1) << 47, m)) << c.meminfo;
    }
    // More available than total is held to the total; more mapped than the space leaves none.
    TSystemMemory m;
    ASSERT_TRUE(ParseSystemMemory("MemTotal: 100 kB\nMemAvailable: 500 kB\n", "VmSize: 4096 kB\n",
                                  1024, m));
    EXPECT_EQ(m.availPhys, m.totalPhys);
    EXPECT_EQ(m.loadPercent, 0);
    // 4096 kB mapped in a space of 1024 bytes: an unsigned subtraction would wrap to a huge
    // figure, so the result is held at zero.
    EXPECT_EQ(m.availVirtual, 0u);
}

TEST(SystemMemory, TheLiveFiguresAreRead) {
    TSystemMemory m;
    ASSERT_TRUE(ReadSystemMemory(m));
    EXPECT_GT(m.totalPhys, 0u);
    EXPECT_LE(m.availPhys, m.totalPhys);
    // The figures depend on the machine, so only their relations are checked. This one is strict
    // because a running process has some memory mapped.
    EXPECT_LT(m.availVirtual, m.totalVirtual);
}

}  // namespace bench_suite_test
}  // namespace neet
