// Developer timing tables: a process-wide profiler of 91 numbered slots and a grid profiler of
// 16 worker rows by 9 stage columns. Code under measurement brackets its work with Start and
// Stop (or counts events); the benchmark window reads the totals and clears the groups it
// printed. While a table is disabled its measuring calls cost one test.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

namespace neet {

// Each cell is a relaxed atomic: the measured code and the report run on different threads
// without a lock, and a report may read a total while a worker adds to it.
using TProfileCell = std::atomic<uint64_t>;

class CProfiler {
public:
    static constexpr int kSlots = 91;

    // Slot groups the reports print and clear (first and last slot).
    static constexpr int kViewFirst = 0, kViewLast = 10;
    static constexpr int kSegmentFirst = 11, kSegmentLast = 15;
    static constexpr int kDabFirst = 16, kDabLast = 22;
    static constexpr int kDabTickFirst = 23, kDabTickLast = 33;
    static constexpr int kWatercolourFirst = 34, kWatercolourLast = 38;
    static constexpr int kFileFirst = 41, kFileLast = 43;
    static constexpr int kBucketFirst = 44, kBucketLast = 52;
    static constexpr int kTransformFirst = 60, kTransformLast = 65;
    static constexpr int kLassoShapeFirst = 66, kLassoShapeLast = 68;
    static constexpr int kLassoFillFirst = 69, kLassoFillLast = 74;
    static constexpr int kFillFirst = 75, kFillLast = 80;
    static constexpr int kLayerFirst = 81, kLayerLast = 86;

    CProfiler();

    // Slots outside 0..kSlots-1 are ignored; nothing is measured while disabled. A second Start
    // before the Stop restarts the slot.
    void Start(int slot);
    void Stop(int slot);
    // Adds 1 to both totals of the slot (slots used as counters).
    void Count(int slot);

    // Low 32 bits of the slot's milliseconds; 0 for a slot outside the table. Totals are read
    // whether or not the table is enabled.
    int GetTime(int slot) const;
    uint64_t GetTicks(int slot) const;

    void SetEnabled(bool on) { enabled.store(on, std::memory_order_relaxed); }
    bool IsEnabled() const { return enabled.load(std::memory_order_relaxed); }

    // Group resets clear both totals of their slots; start stamps and the enabled flag stay.
    void ResetAll() { ResetRange(0, kSlots - 1); }
    void ResetViewGroup() { ResetRange(kViewFirst, kViewLast); }
    void ResetSegmentGroup() { ResetRange(kSegmentFirst, kSegmentLast); }
    void ResetDabGroup() { ResetRange(kDabFirst, kDabLast); }
    void ResetDabTickGroup() { ResetRange(kDabTickFirst, kDabTickLast); }
    void ResetWatercolourGroup() { ResetRange(kWatercolourFirst, kWatercolourLast); }
    void ResetFileGroup() { ResetRange(kFileFirst, kFileLast); }
    void ResetBucketGroup() { ResetRange(kBucketFirst, kBucketLast); }
    void ResetTransformGroup() { ResetRange(kTransformFirst, kTransformLast); }
    void ResetLassoShapeGroup() { ResetRange(kLassoShapeFirst, kLassoShapeLast); }
    void ResetLassoFillGroup() { ResetRange(kLassoFillFirst, kLassoFillLast); }
    void ResetFillGroup() { ResetRange(kFillFirst, kFillLast); }
    void ResetLayerGroup() { ResetRange(kLayerFirst, kLayerLast); }

    std::atomic<bool> enabled{false};
    std::array<TProfileCell, kSlots> startMs{};
    std::array<TProfileCell, kSlots> totalMs{};
    std::array<TProfileCell, kSlots> startTicks{};
    std::array<TProfileCell, kSlots> totalTicks{};

private:
    static bool IsSlot(int slot) { return static_cast<unsigned>(slot) < kSlots; }
    void ResetRange(int first, int last);
};

class CGridProfiler {
public:
    static constexpr int kRows = 16;
    static constexpr int kColumns = 9;
    using TRow = std::array<TProfileCell, kColumns>;

    CGridProfiler();

    // A column outside 0..8 or a row above 15 is ignored; a negative row (the serial path)
    // counts as row 0.
    void Start(int row, int column);
    void Stop(int row, int column);

    // Sum over the rows of the low 32 bits of each cell's milliseconds; 0 outside 0..8.
    int GetColumnTime(int column) const;
    void ResetAll();

    void SetEnabled(bool on) { enabled.store(on, std::memory_order_relaxed); }
    bool IsEnabled() const { return enabled.load(std::memory_order_relaxed); }

    std::atomic<bool> enabled{false};
    std::array<TRow, kRows> startMs{};
    std::array<TRow, kRows> totalMs{};
    std::array<TRow, kRows> startTicks{};
    std::array<TRow, kRows> totalTicks{};

private:
    // False for a cell that is ignored; row is moved into the table otherwise.
    static bool TakeCell(int& row, int column);
};

CProfiler& GetProfiler();
CGridProfiler& GetGridProfiler();

// The resets of the report callers, on the global tables.
void ResetViewBench();    // slots 0-10 and the whole grid table
void ResetBrushBench();   // slots 11-38
void ResetBucketBench();  // slots 44-52
void ResetFillBench();    // slots 75-80
void ResetLassoBench();   // slots 66-74
void ResetLayerBench();   // slots 81-86

}  // namespace neet
