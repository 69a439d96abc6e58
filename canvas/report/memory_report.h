// The developer memory report of one open document: per layer, per class, engine, view with its
// tile cache, and per history step; and the byte formatter the window title shares.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "canvas/report/bench_report.h"

namespace neet {

class KeshelCanvas;

// Decimal units: "999 B", "1 KB", "1.5 MB", "10 MB", "2.5 GB".
std::wstring FormatSize(uint64_t bytes);

// The figures the report prints, read from a canvas (or set by hand).
struct TMemoryFacts {
    struct TLayer {
        std::wstring name;
        uint64_t bytes = 0;
    };
    struct TStep {
        int slot = 0;
        std::wstring undoText;
        uint64_t undoBytes = 0;
        std::wstring redoText;
        uint64_t redoBytes = 0;
    };
    uint64_t documentBytes = 0;  // engine work memory, every layer whole, the selections
    uint64_t viewBytes = 0;
    uint64_t historyBytes = 0;
    double cacheUsedMB = 0.0;
    double cacheCapacityMB = 0.0;
    int cacheSlots = 0;
    int cacheLevels[5] = {};     // occupied slots at scale 1, 1/2, 1/4, 1/8, 1/16
    std::vector<TLayer> layers;  // from list index 0 up
    int64_t layerMs = 0;
    uint64_t workBytes = 0;
    uint64_t engineBytes = 0;
    int64_t engineMs = 0;
    std::vector<TStep> steps;  // newest first
};

// The ring slots of a history's steps, newest first: position - 1 - i, wrapped into 0..127, for
// i below count (at most 128).
std::vector<int> HistoryStepSlots(int count, int position);

TMemoryFacts GatherMemoryFacts(KeshelCanvas& canvas);
std::wstring FormatMemorySummary(const TMemoryFacts& facts);
TReportLines FormatMemoryReport(const TMemoryFacts& facts);
std::wstring FormatMemorySummary(KeshelCanvas& canvas);
TReportLines FormatMemoryReport(KeshelCanvas& canvas);

}  // namespace neet
