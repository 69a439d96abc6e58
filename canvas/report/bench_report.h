// The developer benchmark reports: short text lines built from the totals of the timing tables
// (view, brush, fill, bucket, lasso, layer and transform timings) for the benchmark window.
#pragma once

#include <string>
#include <vector>

namespace neet {

class KeshelCanvas;

using TReportLines = std::vector<std::wstring>;

// Each reads the process-wide timing tables and changes nothing; the callers clear the slots
// they printed.
TReportLines FormatViewBench();
TReportLines FormatFillBench();
TReportLines FormatLassoBench();
TReportLines FormatLayerBench();
TReportLines FormatTransformBench();
TReportLines FormatBucketBench();

// What the brush report reads besides the timing tables.
struct TBrushBenchFacts {
    bool watercolour = false;   // the current layer has a watercolour edge
    int inputVertices = 0;      // accepted points of the view's last stroke
    int fragments = 0;          // stroke records of the engine's first list
    double strokeLength = 0.0;  // of the first record list
    double strokeLengthFrom = 0.0;
    double scatterSum = 0.0;             // printed truncated to a whole number
    std::vector<std::string> scriptLog;  // UTF-8 message lines of the first script instance
};
TReportLines FormatBrushBench(const TBrushBenchFacts& facts);
// The facts of the canvas's document and brush engine; the script log is emptied by the read.
TBrushBenchFacts GatherBrushBenchFacts(KeshelCanvas& canvas);
TReportLines FormatBrushBench(KeshelCanvas& canvas);

}  // namespace neet
