// The developer benchmarks the benchmark window and bench/ share: the log they write through,
// the multi- against single-threaded view and parallel-for timings, and the view primitives.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "canvas/report/bench_report.h"

namespace neet {

class CImage32;
class CMangaEngine;
class KeshelCanvas;

// "Improvement: x" and slow / fast in %g style with six significant digits after label; empty
// when fast is 0, so that a zero multi-threaded time writes nothing.
std::wstring FormatImprovement(const std::wstring& label, uint64_t slow, uint64_t fast);
// label + ms + " [ms] " and 1000 / ms + " [fps]" when ms is not 0 (the blank stays either way).
std::wstring FormatFrameLine(const std::wstring& label, int64_t ms);

// Where the benchmarks write: every line goes to the sink; the timings read GetTimeMs, so a
// test drives them with an injected time source.
class CBenchLog {
public:
    using TSink = std::function<void(const std::wstring&)>;
    explicit CBenchLog(TSink sink) : sink(std::move(sink)) {}

    void Line(const std::wstring& line) const;
    void Lines(const TReportLines& lines) const;
    // An empty line, 32 equals signs, the title and the equals signs again.
    void Section(const std::wstring& title) const;
    void Improvement(const std::wstring& label, uint64_t slow, uint64_t fast) const;
    // The timing mark, and label + the milliseconds since it + " [ms]", which are returned.
    void Mark();
    int64_t Timed(const std::wstring& label) const;

private:
    TSink sink;
    int64_t mark = 0;
};

// Reads the global multithreading switch and puts it back on every return.
class CMultiThreadScope {
public:
    CMultiThreadScope();
    ~CMultiThreadScope();
    CMultiThreadScope(const CMultiThreadScope&) = delete;
    CMultiThreadScope& operator=(const CMultiThreadScope&) = delete;

private:
    bool was;
};

// The view benchmarks, each on the canvas's document and view; the switch is put back after.
void BenchUpdateView(KeshelCanvas& canvas, const CBenchLog& log);
// count rebuilds multi-threaded; with count 1 one more single-threaded and the two ratios.
void BenchUpdateViewDirty(KeshelCanvas& canvas, int count, const CBenchLog& log);
void BenchViewCache(KeshelCanvas& canvas, const CBenchLog& log);
void BenchLayerMipmap(KeshelCanvas& canvas, const CBenchLog& log);
void BenchUpdateVector(KeshelCanvas& canvas, const CBenchLog& log);
// The parallel-for load of BenchParallel, mode 0 or 1.
void BenchTheoretical(int mode, const CBenchLog& log);

// The whole document reduced by the largest power of one half that fits into maxWidth x
// maxHeight, rendered into out. False, out untouched, for a size below 1 or no memory.
bool GetViewCache(const CMangaEngine& engine, int maxWidth, int maxHeight, CImage32& out);

// The view primitives, on the canvas's view.
void BenchLayerBoundRect(KeshelCanvas& canvas, CBenchLog& log);
void BenchResizeView(KeshelCanvas& canvas, CBenchLog& log);
void BenchUpdateAux(KeshelCanvas& canvas, CBenchLog& log);
void BenchMergeView(KeshelCanvas& canvas, CBenchLog& log);

}  // namespace neet
