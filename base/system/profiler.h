// Developer timing tables: a process-wide profiler of numbered slots and a grid profiler of rows
// by columns. Code under measurement brackets its work with Start and Stop; the benchmark window
// reads and resets the totals. While a table is disabled its measuring calls cost one test.
#pragma once

#include <cstdint>
#include <vector>

namespace neet {

class CProfiler {
public:
    static constexpr int kSlots = 91;

    CProfiler();

    // Slots outside 0..kSlots-1 are ignored; nothing is measured while disabled.
    void Start(int slot);
    void Stop(int slot);
    // Adds 1 to both totals of the slot (slots used as counters).
    void Count(int slot);

    // Low 32 bits of the slot's milliseconds; 0 for a slot outside the table.
    int GetTime(int slot) const;
    uint64_t GetTicks(int slot) const;

    // The groups the benchmark window clears before its measurements: 0..10, 34..38, 60..65.
    void ResetGroupA() { ResetRange(0, 10); }
    void ResetGroupB() { ResetRange(34, 38); }
    void ResetGroupC() { ResetRange(60, 65); }
    void ResetAll() { ResetRange(0, kSlots - 1); }

    bool enabled = false;
    std::vector<uint64_t> startMs;
    std::vector<uint64_t> totalMs;
    std::vector<uint64_t> startTicks;
    std::vector<uint64_t> totalTicks;

private:
    static bool IsSlot(int slot) { return static_cast<unsigned>(slot) < kSlots; }
    void ResetRange(int first, int last);
};

class CGridProfiler {
public:
    static constexpr int kRows = 16;
    static constexpr int kColumns = 9;

    CGridProfiler();

    // A column outside 0..8 or a row above 15 is ignored; a negative row counts as row 0.
    void Start(int row, int column);
    void Stop(int row, int column);

    // Sum over the rows of the low 32 bits of each cell's milliseconds; 0 outside 0..8.
    int ColumnTotal(int column) const;
    void ResetAll();

    bool enabled = false;
    std::vector<std::vector<uint64_t>> startMs;
    std::vector<std::vector<uint64_t>> totalMs;
    std::vector<std::vector<uint64_t>> startTicks;
    std::vector<std::vector<uint64_t>> totalTicks;

private:
    // False for a cell that is ignored; row is moved into the table otherwise.
    static bool TakeCell(int& row, int column);
};

CProfiler& GetProfiler();
CGridProfiler& GetGridProfiler();

}  // namespace neet
