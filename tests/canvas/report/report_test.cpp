// The benchmark and memory reports: the exact text for given counter values and figures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/system/profiler.h"
#include "brush/engine/brush_manager.h"
#include "canvas/core/manager.h"
#include "canvas/input/canvas.h"
#include "canvas/report/bench_report.h"
#include "canvas/report/memory_report.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_parts.h"

namespace neet {
namespace report_test {

// The second blank is an ideographic space, U+3000, unlike the two plain spaces that follow the
// commas in the other reports.
const std::wstring S = L", \u3000";  // the brush report's separator

class ReportTest : public ::testing::Test {
protected:
    // The view report draws on both profilers, so both have to be cleared before exact text can be
    // compared.
    void SetUp() override {
        GetProfiler().ResetAll();
        GetGridProfiler().ResetAll();
    }
    // The profilers outlive the fixture, so the counters are cleared again for whichever test
    // comes next.
    void TearDown() override { SetUp(); }
    // Stores a total directly, without timing anything, so the report text is exact. Milliseconds
    // and ticks are separate tables: the brush report takes its mbd_ figures from the ticks and
    // its other timings from the milliseconds.
    static void Set(int slot, uint64_t ms) { GetProfiler().totalMs[slot].store(ms); }
    static void SetTicks(int slot, uint64_t ticks) { GetProfiler().totalTicks[slot].store(ticks); }
};

TEST_F(ReportTest, FillReportWithEveryCounterAtZero) {
    EXPECT_EQ(FormatFillBench(), TReportLines{L"draw 0,  undo 0,  cut 0,  blt 0,  opt 0,  edit 0"});
}

TEST_F(ReportTest, OneLineReportsPrintTheirSlotsInOrder) {
    // Each slot holds its own number, so a swapped or shifted slot shows up in the text at once.
    for (int s = 60; s <= 86; ++s) Set(s, uint64_t(s));
    EXPECT_EQ(FormatFillBench(),
              TReportLines{L"draw 75,  undo 76,  cut 77,  blt 78,  opt 79,  edit 80"});
    EXPECT_EQ(FormatLayerBench(), TReportLines{L"LA: copy 81,  work 82,  parent 83,  through 84,  "
                                               L"bound 85,  onion 86"});
    EXPECT_EQ(FormatTransformBench(),
              TReportLines{L"restore 60,  undo 61,  cut 62,  trans 63,  move 64,  edit 65"});
    EXPECT_EQ(FormatLassoBench(),
              (TReportLines{L"poly 66,  cut 67,  closed 68",
                            L"mono 69,  pre 70,  bucket 71,  bucket times 72,  bucket2 73,  "
                            L"bucket2 times 74"}));
}

TEST_F(ReportTest, BucketReportPutsItsTotalFirst) {
    for (int s = 44; s <= 52; ++s) Set(s, uint64_t(s - 43));  // 1..9
    // Slots 44 to 52 hold 1 to 9, which add up to 45. The separator between shr and fld falls at
    // the start of the second line, not at the end of the first.
    EXPECT_EQ(FormatBucketBench(), (TReportLines{L"Total: 45", L"pre 1,  rast 2,  ext 3,  shr 4",
                                                 L",  fld 5,  shr 6,  fld 7,  bank 8,  fill 9"}));
}

// rm1 and rm2 (6 + 4) are already contained in raster mip's 10, and rm count is a count, not a
// time. Adding them would give 29 instead of 10.
TEST_F(ReportTest, ViewTotalLeavesOutTheRasterMipParts) {
    Set(3, 10);
    Set(4, 6);
    Set(5, 4);
    Set(6, 9);
    const TReportLines lines = FormatViewBench();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(
        lines[0],
        L"UV: rsz tmp 0,  ruler 0,  raster mip 10,  rm1 6,  rm2 4,  rm count 9,  draw mip 0,  "
        L"draw line 0,  blt rot 0,  post 0,  [Total] 10 ms");
    EXPECT_EQ(
        lines[1],
        L"DL: onion 0,  clip buffer 0,  folder init 0,  create clip 0,  blt rect 0,  trans 0,  "
        L"blt over 0,  blt folder 0,  blt clip 0");
}

TEST_F(ReportTest, ViewTotalSumsTheOwnTimesAndTheGridSumsItsRows) {
    // Ten slots of 1 ms less slots 4, 5 and 6 make 7.
    for (int s = 1; s <= 10; ++s) Set(s, 1);
    // The second index picks the figure and the first is summed away: rows 0 and 15 of column 2
    // give folder init 5 + 7 = 12, and column 8 gives blt clip 1.
    GetGridProfiler().totalMs[0][2].store(5);
    GetGridProfiler().totalMs[15][2].store(7);
    GetGridProfiler().totalMs[3][8].store(1);
    const TReportLines lines = FormatViewBench();
    EXPECT_NE(lines[0].find(L"[Total] 7 ms"), std::wstring::npos);
    EXPECT_EQ(lines[1],
              L"DL: onion 0,  clip buffer 0,  folder init 12,  create clip 0,  blt rect 0,  "
              L"trans 0,  blt over 0,  blt folder 0,  blt clip 1");
}

TEST_F(ReportTest, BrushReportWithNothingCounted) {
    // The segment, tick and script lines are left out when there is nothing to show, but the dab
    // line stays as an empty string. The positions of later lines therefore depend on which
    // counters are set.
    EXPECT_EQ(FormatBrushBench(TBrushBenchFacts()),
              (TReportLines{L"", L"input vertex 0 -> fragment 0",
                            L"frag len: 0 frag len 2: 0 scat sum: 0"}));
}

TEST_F(ReportTest, BrushSegmentShares) {
    Set(11, 30);
    Set(12, 10);
    Set(13, 10);
    TBrushBenchFacts facts;
    TReportLines lines = FormatBrushBench(facts);
    // The segment line comes in front of the three lines that are there without any counts. Its
    // shares are of 30 + 10 + 10 = 50.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], L"draw 30 [60 %]" + S + L"mm 10 [20 %]" + S + L"view 10 [20 %]" + S +
                            L"ht 0 [0 %]" + S + L"close 0 [0 %]");
    // A third of the total truncates.
    Set(12, 20);
    Set(13, 40);
    Set(14, 0);
    // Watercolour changes the label mm to mm+wc and adds a line of wc_ figures, which is printed
    // even when they are all zero.
    facts.watercolour = true;
    lines = FormatBrushBench(facts);
    // The sum is now 90, so the shares are 33.3, 22.2 and 44.4. Each is cut separately, and
    // together they show only 99 %.
    EXPECT_EQ(lines[0], L"draw 30 [33 %]" + S + L"mm+wc 20 [22 %]" + S + L"view 40 [44 %]" + S +
                            L"ht 0 [0 %]" + S + L"close 0 [0 %]");
    EXPECT_EQ(lines[3],
              L"wc_get 0" + S + L"wc_ext 0" + S + L"wc_cpy 0" + S + L"wc_apl 0" + S + L"wc_upd 0");
}

TEST_F(ReportTest, BrushDabLineListsOnlyNonZeroSlots) {
    Set(16, 4);
    Set(22, 2);
    const TReportLines lines = FormatBrushBench(TBrushBenchFacts());
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], L"mb_list 4" + S + L"mb_blt_blur 2");
    // Slot 16 drops out and slot 21 comes in ahead of slot 22: the entries follow slot order, and
    // the separator stands only between entries that are printed.
    Set(16, 0);
    Set(21, 9);
    EXPECT_EQ(FormatBrushBench(TBrushBenchFacts())[0], L"mb_last 9" + S + L"mb_blt_blur 2");
}

TEST_F(ReportTest, BrushTickLinesAndShares) {
    SetTicks(23, 200);
    SetTicks(24, 50);
    SetTicks(31, 21);
    SetTicks(33, 7);
    const TReportLines lines = FormatBrushBench(TBrushBenchFacts());
    // The empty dab line, the ticks, their shares, then the vertex and length lines.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[1], L"mbd_all 200" + S + L"mbd_float 50" + S + L"mbd_circle 21" + S +
                            L"mbd_draw_times 7");
    // Shares are of mbd_all: 50 / 200 = 25 %, and 21 / 200 = 10.5 % is cut to 10. mbd_draw_times
    // gets no share. Each share brings its own trailing comma and spaces, the last one included.
    EXPECT_EQ(lines[2], L"mbd_float 25%,  mbd_circle 10%,  ");
    // A tick total prints its low 32 bits; the share uses the whole total.
    SetTicks(23, (uint64_t(1) << 32) + 5);
    SetTicks(24, 0);
    SetTicks(31, 0);
    SetTicks(33, 0);
    const TReportLines low = FormatBrushBench(TBrushBenchFacts());
    // 2^32 + 5 prints as 5. mbd_all carries its separator with it, so that stays even when no
    // entry follows. The shares line is then empty but still takes up its place.
    EXPECT_EQ(low[1], L"mbd_all 5" + S);
    EXPECT_EQ(low[2], L"");
}

TEST_F(ReportTest, BrushCountLengthAndScriptLines) {
    TBrushBenchFacts facts;
    facts.inputVertices = 12;
    facts.fragments = 34;
    // Lengths are rounded, 10.256 to 10.26, and 3.5 gets no padding zero, while the scatter sum of
    // 17.9 is cut to 17.
    facts.strokeLength = 10.256;
    facts.strokeLengthFrom = 3.5;
    facts.scatterSum = 17.9;
    // The second message is the UTF-8 form of U+3042. Script messages are held as bytes and have
    // to be decoded for the wide report; widening byte by byte would give three characters.
    facts.scriptLog = {"hello", "\xE3\x81\x82"};
    EXPECT_EQ(FormatBrushBench(facts),
              (TReportLines{L"", L"input vertex 12 -> fragment 34",
                            L"frag len: 10.26 frag len 2: 3.5 scat sum: 17", L"Brush Script Log:",
                            L"hello", L"\u3042"}));
}

TEST_F(ReportTest, BrushReportOfACanvas) {
    CMangaManager manager;
    KeshelCanvas canvas(&manager);
    ASSERT_TRUE(canvas.IsValid());
    ASSERT_TRUE(canvas.GetEngine()->Initialize(64, 64, kLayer32bpp));
    const TReportLines lines = FormatBrushBench(canvas);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], L"input vertex 0 -> fragment 0");
    // An effect type of 1 on the document's layer is enough to turn on the watercolour wording.
    canvas.GetEngine()->GetLayer(0)->GetEffect().type = 1;
    EXPECT_TRUE(GatherBrushBenchFacts(canvas).watercolour);
}

// The stroke engine's script messages are printed by one report and emptied by it.
TEST_F(ReportTest, BrushReportTakesTheScriptLogOnce) {
    CMangaManager manager;
    KeshelCanvas canvas(&manager);
    ASSERT_TRUE(canvas.IsValid());
    ASSERT_TRUE(canvas.GetEngine()->Initialize(64, 64, kLayer32bpp));
    CBrushManager* brushes = canvas.GetManager()->GetBrushManager();
    ASSERT_NE(brushes, nullptr);
    CBrushEngine& engine = brushes->engine;
    // One script entry with a log filled in by hand stands in for a script run, so the test needs
    // no script source.
    engine.scripts.resize(1);
    engine.scripts[0].log = {"hello", "Script stopped for the rest of the stroke: boom"};
    // Printing has a side effect: the canvas form of the report empties the logs it reads. The
    // messages come last, so the final three lines are compared.
    const TReportLines first = FormatBrushBench(canvas);
    ASSERT_GE(first.size(), 3u);
    EXPECT_EQ(std::vector<std::wstring>(first.end() - 3, first.end()),
              (std::vector<std::wstring>{L"Brush Script Log:", L"hello",
                                         L"Script stopped for the rest of the stroke: boom"}));
    EXPECT_TRUE(engine.scripts[0].log.empty());
    const TReportLines second = FormatBrushBench(canvas);
    // With no messages left, the heading goes too, not just the lines below it.
    EXPECT_EQ(std::count(second.begin(), second.end(), L"Brush Script Log:"), 0);
}

// --- Memory report ------------------------------------------------------------------------------

TEST(MemoryReport, SizesInDecimalUnits) {
    // Bytes and KB are whole numbers, cut down: 999999 is 999 KB. Below 10 MB one decimal is kept
    // and rounded, so 9999999 shows as 10.0 MB, while an exact multiple such as 2000000 has none.
    // From 10 MB up the figure is whole and cut again. GB keeps up to two decimals.
    const std::pair<uint64_t, const wchar_t*> cases[] = {
        {0, L"0 B"},
        {999, L"999 B"},
        {1000, L"1 KB"},
        {999999, L"999 KB"},
        {1000000, L"1 MB"},
        {1500000, L"1.5 MB"},
        {2000000, L"2 MB"},
        {9999999, L"10.0 MB"},
        {10000000, L"10 MB"},
        {999999999, L"999 MB"},
        {1000000000, L"1 GB"},
        {2500000000ull, L"2.5 GB"},
        {~uint64_t(0), L"18446744073.71 GB"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatSize(c.first), c.second) << c.first;
}

TEST(MemoryReport, HistoryStepsNewestFirstWrappingTheRing) {
    // The arguments are the number of steps and the slot to be written next. With 3 steps and next
    // slot 1, the newest is slot 0, and going back wraps to 127 and 126 in the ring of 128.
    EXPECT_EQ(HistoryStepSlots(3, 1), (std::vector<int>{0, 127, 126}));
    EXPECT_EQ(HistoryStepSlots(2, 5), (std::vector<int>{4, 3}));
    EXPECT_TRUE(HistoryStepSlots(0, 5).empty());
    EXPECT_TRUE(HistoryStepSlots(-3, 5).empty());
    // A count above the ring's size is held to 128, so no slot is listed twice.
    const std::vector<int> full = HistoryStepSlots(500, 0);
    ASSERT_EQ(full.size(), 128u);
    EXPECT_EQ(full.front(), 127);
    EXPECT_EQ(full.back(), 0);
}

TEST(MemoryReport, EmptyFiguresGiveTheHeadingsAndZeros) {
    TMemoryFacts facts;
    // The capacity is cut, not rounded, so both reports show 256.
    facts.cacheCapacityMB = 256.9;
    facts.cacheSlots = 4096;
    EXPECT_EQ(FormatMemorySummary(facts), L"[L] 0 B  [V] 0 B  [VC] 0/256 MB  [U] 0 B");
    const TReportLines lines = FormatMemoryReport(facts);
    const TReportLines head{L"* Layer *",   L"", L" [Total] 0 B", L" [Ms] 0", L"",
                            L"* Classes *", L""};
    // Seven heading lines are followed by seven class lines. Class sizes depend on the build, so
    // only the first and last of those are checked, by name.
    ASSERT_GE(lines.size(), head.size() + 7);
    EXPECT_EQ(TReportLines(lines.begin(), lines.begin() + long(head.size())), head);
    EXPECT_EQ(lines[7].rfind(L"CMangaEngine: ", 0), 0u);
    EXPECT_EQ(lines[13].rfind(L"CMangaLayerPen: ", 0), 0u);
    const TReportLines tail{L"",
                            L"* Engine *",
                            L"",
                            L" [Work] 0 B",
                            L" [Total] 0 B",
                            L" [Ms] 0",
                            L"",
                            L"* View *",
                            L"",
                            L" [ViewSize] 0 B",
                            L"",
                            L" [CacheUsing] 0 MB",
                            L" [CacheMax] 256 MB",
                            L"",
                            L" [CacheNum] 4096",
                            L" [CacheLevel 0] 0",
                            L" [CacheLevel 1] 0",
                            L" [CacheLevel 2] 0",
                            L" [CacheLevel 3] 0",
                            L" [CacheLevel 4] 0",
                            L"",
                            L"* Undo/Redo *",
                            L""};
    // The comparison runs to the end of the report, so it also proves that nothing follows the
    // history heading when there are no steps.
    EXPECT_EQ(TReportLines(lines.begin() + 14, lines.end()), tail);
}

TEST(MemoryReport, LayersAndStepsAreListed) {
    TMemoryFacts facts;
    // 1500 bytes are cut to 1 KB, and the total of 2501500 still rounds to 2.5 MB.
    facts.layers = {{L"Paper", 1500}, {L"Ink", 2500000}};
    // A step holds its slot, then a name and size for undo and the same for redo. The printed
    // number is the slot, not the position in the list. An empty redo side still gets its line.
    facts.steps = {{0, L"LayerAdd", 10, L"LayerAdd", 2000}, {127, L"Rect32", 999, L"", 0}};
    facts.cacheLevels[2] = 3;
    const TReportLines lines = FormatMemoryReport(facts);
    EXPECT_EQ(lines[2], L" [0] Paper - 1 KB");
    EXPECT_EQ(lines[3], L" [1] Ink - 2.5 MB");
    EXPECT_EQ(lines[4], L" [Total] 2.5 MB");
    const size_t n = lines.size();
    EXPECT_EQ(lines[n - 4], L" [0] Undo - LayerAdd, 10 B");
    EXPECT_EQ(lines[n - 3], L" [0] Redo - LayerAdd, 2 KB");
    EXPECT_EQ(lines[n - 2], L" [127] Undo - Rect32, 999 B");
    EXPECT_EQ(lines[n - 1], L" [127] Redo - , 0 B");
    EXPECT_NE(std::find(lines.begin(), lines.end(), L" [CacheLevel 2] 3"), lines.end());
}

TEST(MemoryReport, AFreshCanvas) {
    CMangaManager manager;
    KeshelCanvas canvas(&manager);
    ASSERT_TRUE(canvas.IsValid());
    ASSERT_TRUE(canvas.GetEngine()->Initialize(64, 64, kLayer32bpp));
    const std::wstring summary = FormatMemorySummary(canvas);
    EXPECT_EQ(summary.rfind(L"[L] ", 0), 0u);
    // The space before the B matters: a fresh canvas has less than 1000 bytes of history, since a
    // larger figure would end in KB or MB.
    EXPECT_EQ(summary.substr(summary.size() - 2), L" B");
    const TReportLines lines = FormatMemoryReport(canvas);
    EXPECT_EQ(lines[2].rfind(L" [0] ", 0), 0u);
    EXPECT_EQ(lines.back(), L"");  // no history steps yet
}

}  // namespace report_test
}  // namespace neet
