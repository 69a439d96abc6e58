#include "base/system/profiler.h"

#include "base/system/clock.h"

namespace neet {

namespace {

uint64_t NowMs() {
    return static_cast<uint64_t>(GetTimeMs());
}
uint64_t NowTicks() {
    return static_cast<uint64_t>(GetTimeTicks());
}

std::vector<std::vector<uint64_t>> ZeroGrid() {
    return std::vector<std::vector<uint64_t>>(CGridProfiler::kRows,
                                              std::vector<uint64_t>(CGridProfiler::kColumns, 0));
}

}  // namespace

CProfiler::CProfiler()
    : startMs(kSlots, 0), totalMs(kSlots, 0), startTicks(kSlots, 0), totalTicks(kSlots, 0) {}

void CProfiler::Start(int slot) {
    if (!enabled || !IsSlot(slot)) return;
    startMs[slot] = NowMs();
    startTicks[slot] = NowTicks();
}

// Unsigned arithmetic: a Stop without its Start, or a clock a test set back, wraps instead of
// overflowing a signed total.
void CProfiler::Stop(int slot) {
    if (!enabled || !IsSlot(slot)) return;
    totalMs[slot] += NowMs() - startMs[slot];
    totalTicks[slot] += NowTicks() - startTicks[slot];
}

void CProfiler::Count(int slot) {
    if (!enabled || !IsSlot(slot)) return;
    ++totalMs[slot];
    ++totalTicks[slot];
}

int CProfiler::GetTime(int slot) const {
    if (!IsSlot(slot)) return 0;
    return static_cast<int>(static_cast<uint32_t>(totalMs[slot]));
}

uint64_t CProfiler::GetTicks(int slot) const {
    return IsSlot(slot) ? totalTicks[slot] : 0;
}

void CProfiler::ResetRange(int first, int last) {
    for (int i = first; i <= last; ++i) {
        totalMs[i] = 0;
        totalTicks[i] = 0;
    }
}

CGridProfiler::CGridProfiler()
    : startMs(ZeroGrid()), totalMs(ZeroGrid()), startTicks(ZeroGrid()), totalTicks(ZeroGrid()) {}

bool CGridProfiler::TakeCell(int& row, int column) {
    if (static_cast<unsigned>(column) >= kColumns || row >= kRows) return false;
    if (row < 0) row = 0;
    return true;
}

void CGridProfiler::Start(int row, int column) {
    if (!enabled || !TakeCell(row, column)) return;
    startMs[row][column] = NowMs();
    startTicks[row][column] = NowTicks();
}

void CGridProfiler::Stop(int row, int column) {
    if (!enabled || !TakeCell(row, column)) return;
    totalMs[row][column] += NowMs() - startMs[row][column];
    totalTicks[row][column] += NowTicks() - startTicks[row][column];
}

int CGridProfiler::ColumnTotal(int column) const {
    if (static_cast<unsigned>(column) >= kColumns) return 0;
    uint32_t sum = 0;  // the low 32 bits of each cell, summed modulo 2^32
    for (int row = 0; row < kRows; ++row) sum += static_cast<uint32_t>(totalMs[row][column]);
    return static_cast<int>(sum);
}

void CGridProfiler::ResetAll() {
    totalMs = ZeroGrid();
    totalTicks = ZeroGrid();
}

CProfiler& GetProfiler() {
    static CProfiler profiler;
    return profiler;
}

CGridProfiler& GetGridProfiler() {
    static CGridProfiler profiler;
    return profiler;
}

}  // namespace neet
