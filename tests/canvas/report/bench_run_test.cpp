// The benchmark stroke on small documents: the stroke lands, the reports come back in their
// places and the timing tables are left as the runs promise.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "base/system/clock.h"
#include "base/system/profiler.h"
#include "brush/model/brush_info.h"
#include "canvas/report/bench_run.h"
#include "image/tiles/tile_image.h"

namespace neet {
namespace bench_run_test {

// Each reading is the same, so a span between two readings is 5000 - 5000 = 0 and the report
// headings can be compared as exact text.
int64_t FrozenClock() {
    return 5000;
}

class BenchRunTest : public ::testing::Test {
protected:
    void SetUp() override { GetProfiler().SetEnabled(false); }
    // The time source and the profiler are shared by the whole process, so a frozen clock or
    // leftover totals would carry over into later tests.
    void TearDown() override {
        SetTimeSource(nullptr);
        GetProfiler().SetEnabled(false);
        GetProfiler().ResetAll();
    }
};

TEST_F(BenchRunTest, TheStrokeRunsAlongTheCircle) {
    CBrushInfo brush;
    brush.SetTypePen();
    brush.SetSize(6.0, true);
    CImageTile<CImage32, 128> result;
    TReportLines brushLines, viewLines;
    // No time source is set here, so the elapsed time varies and only its sign can be checked.
    const int64_t ms = BenchStroke(300, 200, 150, 100, brush, result, brushLines, viewLines);
    EXPECT_GE(ms, 0);
    ASSERT_EQ(result.width, 300);
    ASSERT_EQ(result.height, 200);
    // The start at angle 0 (285, 100) and a quarter turn on (150, 190) are inked; the centre not.
    EXPECT_NE(result.GetPixel(285, 100) >> 24, 0u);
    // The path reaches 0.9 of each half size from the centre (150, 100): 150 + 135 = 285 across
    // and 100 + 90 = 190 down.
    EXPECT_NE(result.GetPixel(150, 190) >> 24, 0u);
    EXPECT_EQ(result.GetPixel(150, 100), 0u);
    ASSERT_EQ(viewLines.size(), 2u);
    EXPECT_EQ(viewLines[0].rfind(L"UV: rsz tmp ", 0), 0u);
    EXPECT_EQ(viewLines[1].rfind(L"DL: onion ", 0), 0u);
    bool counted = false;
    // The brush report leaves out some lines when their counters are zero, so the vertex line is
    // looked up by its prefix instead of by index.
    for (const std::wstring& line : brushLines)
        counted = counted || line.rfind(L"input vertex ", 0) == 0;
    EXPECT_TRUE(counted);
    EXPECT_FALSE(GetProfiler().IsEnabled());
}

TEST_F(BenchRunTest, TheSlotTableFlagIsRestored) {
    // SetUp leaves the flag off, and the circle test checks that it stays off. Starting from on
    // covers the other half: a run that ended by forcing either value would fail one of the two
    // tests.
    GetProfiler().SetEnabled(true);
    CBrushInfo brush;
    CImageTile<CImage32, 128> result;
    TReportLines brushLines, viewLines;
    BenchStroke(64, 64, 32, 32, brush, result, brushLines, viewLines);
    EXPECT_TRUE(GetProfiler().IsEnabled());
}

TEST_F(BenchRunTest, BadSizesRunNothing) {
    CBrushInfo brush;
    CImageTile<CImage32, 128> result;
    // One entry is put in beforehand so that a refused run which cleared or extended the list
    // would show.
    TReportLines brushLines{L"kept"}, viewLines;
    // Each pair has one bad side, zero or negative, and is tried as the first size and then as the
    // second. The result -1 can't be mistaken for a run of 0 ms.
    for (const auto& s : {std::make_pair(0, 10), std::make_pair(10, -1)}) {
        EXPECT_EQ(BenchStroke(s.first, s.second, 10, 10, brush, result, brushLines, viewLines), -1);
        EXPECT_EQ(BenchStroke(10, 10, s.first, s.second, brush, result, brushLines, viewLines), -1);
    }
    EXPECT_EQ(result.width, 0);
    EXPECT_EQ(brushLines, TReportLines{L"kept"});
    EXPECT_TRUE(viewLines.empty());
}

TEST_F(BenchRunTest, AKindRunAppendsItsHeadedReport) {
    SetTimeSource(&FrozenClock);
    CImageTile<CImage32, 128> result;
    TReportLines lines{L"before"};
    EXPECT_EQ(BenchStrokeKind(1, 120, 80, 60, 40, result, lines), 0);
    // Six lines are read from the front and four from the back. The brush section between them
    // varies in length, so the view section is indexed from the end.
    ASSERT_GE(lines.size(), 12u);
    const std::wstring rule(32, L'-');
    EXPECT_EQ(lines[0], L"before");
    EXPECT_EQ(lines[1], L"");
    EXPECT_EQ(lines[2], rule);
    EXPECT_EQ(lines[3], L"Stroke Unified (16):  0 ms");
    EXPECT_EQ(lines[4], rule);
    EXPECT_EQ(lines[5], L"[Brush]");
    const size_t n = lines.size();
    EXPECT_EQ(lines[n - 4], L"");
    EXPECT_EQ(lines[n - 3], L"[View]");
    EXPECT_EQ(lines[n - 2].rfind(L"UV: ", 0), 0u);
    EXPECT_EQ(lines[n - 1].rfind(L"DL: ", 0), 0u);
    // The brush and view totals are cleared after the run.
    for (int s = 0; s <= 38; ++s) EXPECT_EQ(GetProfiler().GetTicks(s), 0u) << s;
}

TEST_F(BenchRunTest, KindLabels) {
    SetTimeSource(&FrozenClock);
    // Kind 7 has no label, so its heading is the bare time with its leading space.
    const std::pair<int, const wchar_t*> cases[] = {{0, L"Stroke OldPen (8):  0 ms"},
                                                    {2, L"Stroke Unified (64):  0 ms"},
                                                    {3, L"Stroke Unified (AA Soft):  0 ms"},
                                                    {7, L" 0 ms"}};
    for (const auto& c : cases) {
        CImageTile<CImage32, 128> result;
        TReportLines lines;
        BenchStrokeKind(c.first, 40, 40, 20, 20, result, lines);
        ASSERT_GE(lines.size(), 3u);
        EXPECT_EQ(lines[2], c.second);
    }
}

}  // namespace bench_run_test
}  // namespace neet
