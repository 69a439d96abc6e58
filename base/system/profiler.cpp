/*
 * Measures elapsed time by leaving a start reading in a cell and later adding the difference to a
 * running total, in milliseconds and in clock ticks side by side. One profiler addresses its cells
 * by slot, the other by row and column, and both are shared process-wide through the accessors
 * near the end. Starting and stopping do nothing while the profiler is disabled, whereas reading
 * and resetting work regardless. The bench functions clear the totals of one group of measurements
 * before a new run.
 */
#include "base/system/profiler.h"

#include "base/system/clock.h"

namespace neet {

namespace {

// Each cell is atomic by itself but unordered with the others, so a reader may see a new
// millisecond total beside an old tick total.
constexpr auto kRelaxed = std::memory_order_relaxed;

uint64_t NowMs() {
    return static_cast<uint64_t>(GetTimeMs());
}
uint64_t NowTicks() {
    return static_cast<uint64_t>(GetTimeTicks());
}

// Unsigned arithmetic: a Stop without its Start, or a clock a test set back, wraps instead of
// overflowing a signed total.
void AddSince(TProfileCell& total, const TProfileCell& start, uint64_t now) {
    // A start of 100 and a now of 130 add 30; a start of 130 and a now of 100 wrap and so lower
    // the total by 30.
    total.fetch_add(now - start.load(kRelaxed), kRelaxed);
}

}  // namespace

CProfiler::CProfiler() {
    ResetAll();
}

void CProfiler::Start(int slot) {
    if (!IsEnabled() || !IsSlot(slot)) return;
    startMs[slot].store(NowMs(), kRelaxed);
    startTicks[slot].store(NowTicks(), kRelaxed);
}

void CProfiler::Stop(int slot) {
    if (!IsEnabled() || !IsSlot(slot)) return;
    AddSince(totalMs[slot], startMs[slot], NowMs());
    AddSince(totalTicks[slot], startTicks[slot], NowTicks());
}

// Adds one to both totals, so the getters return a number of calls; timing the same slot as well
// would mix the two.
void CProfiler::Count(int slot) {
    if (!IsEnabled() || !IsSlot(slot)) return;
    totalMs[slot].fetch_add(1, kRelaxed);
    totalTicks[slot].fetch_add(1, kRelaxed);
}

int CProfiler::GetTime(int slot) const {
    if (!IsSlot(slot)) return 0;
    return static_cast<int>(static_cast<uint32_t>(totalMs[slot].load(kRelaxed)));
}

uint64_t CProfiler::GetTicks(int slot) const {
    return IsSlot(slot) ? totalTicks[slot].load(kRelaxed) : 0;
}

// Both ends are included and neither is checked, so callers must pass valid slots. Start readings
// stay, so a measurement under way still adds its whole span at Stop.
void CProfiler::ResetRange(int first, int last) {
    for (int i = first; i <= last; ++i) {
        totalMs[i].store(0, kRelaxed);
        totalTicks[i].store(0, kRelaxed);
    }
}

CGridProfiler::CGridProfiler() {
    ResetAll();
}

bool CGridProfiler::TakeCell(int& row, int column) {
    // The cast turns a column of -1 into 4294967295, so one comparison rejects both ends. Negative
    // rows are instead folded into row 0, through the reference the caller then indexes with.
    if (static_cast<unsigned>(column) >= kColumns || row >= kRows) return false;
    if (row < 0) row = 0;
    return true;
}

void CGridProfiler::Start(int row, int column) {
    if (!IsEnabled() || !TakeCell(row, column)) return;
    startMs[row][column].store(NowMs(), kRelaxed);
    startTicks[row][column].store(NowTicks(), kRelaxed);
}

void CGridProfiler::Stop(int row, int column) {
    if (!IsEnabled() || !TakeCell(row, column)) return;
    AddSince(totalMs[row][column], startMs[row][column], NowMs());
    AddSince(totalTicks[row][column], startTicks[row][column], NowTicks());
}

int CGridProfiler::GetColumnTime(int column) const {
    if (static_cast<unsigned>(column) >= kColumns) return 0;
    uint32_t sum = 0;  // the low 32 bits of each cell, summed modulo 2^32
    for (int row = 0; row < kRows; ++row)
        sum += static_cast<uint32_t>(totalMs[row][column].load(kRelaxed));
    return static_cast<int>(sum);
}

void CGridProfiler::ResetAll() {
    for (int row = 0; row < kRows; ++row) {
        for (int column = 0; column < kColumns; ++column) {
            totalMs[row][column].store(0, kRelaxed);
            totalTicks[row][column].store(0, kRelaxed);
        }
    }
}

CProfiler& GetProfiler() {
    // Built on the first call, which C++ makes safe even when several threads arrive together.
    static CProfiler profiler;
    return profiler;
}

CGridProfiler& GetGridProfiler() {
    static CGridProfiler profiler;
    return profiler;
}

void ResetViewBench() {
    GetProfiler().ResetViewGroup();
    GetGridProfiler().ResetAll();
}

void ResetBrushBench() {
    CProfiler& p = GetProfiler();
    p.ResetSegmentGroup();
    p.ResetDabGroup();
    p.ResetDabTickGroup();
    p.ResetWatercolourGroup();
}

void ResetBucketBench() {
    GetProfiler().ResetBucketGroup();
}

void ResetFillBench() {
    GetProfiler().ResetFillGroup();
}

void ResetLassoBench() {
    GetProfiler().ResetLassoShapeGroup();
    GetProfiler().ResetLassoFillGroup();
}

void ResetLayerBench() {
    GetProfiler().ResetLayerGroup();
}

}  // namespace neet
