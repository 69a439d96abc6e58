// The developer benchmarks shared by the benchmark window and bench/.
#include "canvas/report/bench_suite.h"

#include <cstdio>

#include "base/system/clock.h"
#include "base/system/parallel.h"
#include "base/system/profiler.h"
#include "canvas/input/canvas.h"
#include "canvas/view/view.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "image/plain/image.h"

namespace neet {
namespace {

const wchar_t* const kDashes25 = L"-------------------------";
const wchar_t* const kEquals32 = L"================================";
// The profiler slot of the view's mip rasterisation.
constexpr int kRasterMipSlot = 3;

std::wstring Num(int64_t n) {
    return std::to_wstring(n);
}

// Clears both profilers, since the view report is formatted from totals that keep adding up;
// without this the second half of a comparison would also carry the first half's time.
void ResetBenchmarks() {
    GetProfiler().ResetAll();
    GetGridProfiler().ResetAll();
}

// Null when the canvas has no engine or GetLayer has nothing for the current index, so callers
// test this one pointer and skip their benchmark.
CMangaLayer* ActiveLayer(KeshelCanvas& canvas) {
    CMangaEngine* engine = canvas.GetEngine();
    return engine ? engine->GetLayer(engine->layers.GetCurrent()) : nullptr;
}

// The common frame: header, the operation with the switch on, then off, and the ratio.
template <typename Op>
void RunFrame(const CBenchLog& log, const std::wstring& mt, const std::wstring& st, Op op) {
    // Runs op twice under the same conditions except for the switch, and leaves the switch off at
    // the end. A caller therefore has to hold a CMultiThreadScope around the call. The result
    // lines are written between the timed spans, so a slow sink does not count.
    const int64_t t0 = GetTimeMs();
    SetMultiThreaded(true);
    op();
    const int64_t t1 = GetTimeMs();
    log.Line(mt + Num(t1 - t0) + L" [ms]");
    const int64_t t2 = GetTimeMs();
    SetMultiThreaded(false);
    op();
    const int64_t t3 = GetTimeMs();
    log.Line(st + Num(t3 - t2) + L" [ms]");
    log.Improvement(L"", uint64_t(t3 - t2), uint64_t(t1 - t0));
}

}  // namespace

std::wstring FormatImprovement(const std::wstring& label, uint64_t slow, uint64_t fast) {
    // Avoids a division by zero; the empty string also tells CBenchLog::Improvement to write no
    // line at all. With slow 300 and fast 120 the text ends in "x2.5".
    if (fast == 0) return std::wstring();
    wchar_t ratio[64];
    std::swprintf(ratio, 64, L"%g", double(slow) / double(fast));
    return label + L"Improvement: x" + ratio;
}

std::wstring FormatFrameLine(const std::wstring& label, int64_t ms) {
    std::wstring line = label + Num(ms) + L" [ms] ";
    // Integer division, so the rate is rounded down: 16 ms gives 62 fps, and anything above 1000
    // ms gives 0 fps.
    if (ms != 0) line += Num(1000 / ms) + L" [fps]";
    return line;
}

void CBenchLog::Line(const std::wstring& line) const {
    // A log built with an empty std::function swallows its lines; calling it would throw
    // std::bad_function_call.
    if (sink) sink(line);
}

void CBenchLog::Lines(const TReportLines& lines) const {
    for (const std::wstring& line : lines) Line(line);
}

void CBenchLog::Section(const std::wstring& title) const {
    Line(L"");
    Line(kEquals32);
    Line(title);
    Line(kEquals32);
}

void CBenchLog::Improvement(const std::wstring& label, uint64_t slow, uint64_t fast) const {
    const std::wstring line = FormatImprovement(label, slow, fast);
    if (!line.empty()) Line(line);
}

void CBenchLog::Mark() {
    mark = GetTimeMs();
}

// Leaves the mark where it is, so several calls after one Mark all measure from the same start.
// The time is taken before the line is written.
int64_t CBenchLog::Timed(const std::wstring& label) const {
    const int64_t ms = GetTimeMs() - mark;
    Line(label + Num(ms) + L" [ms]");
    return ms;
}

// Only remembers the switch; the benchmark sets it itself afterwards. The scope must be
// constructed before the first SetMultiThreaded, or it would restore the benchmark's own setting.
CMultiThreadScope::CMultiThreadScope() : was(IsMultiThreaded()) {}

CMultiThreadScope::~CMultiThreadScope() {
    SetMultiThreaded(was);
}

void BenchUpdateView(KeshelCanvas& canvas, const CBenchLog& log) {
    CMangaView* view = canvas.GetView();
    if (!view) return;
    log.Section(L"[UpdateView]");
    CMultiThreadScope restore;
    int64_t times[2] = {};
    // Half 0 runs multi-threaded and half 1 single-threaded, so times[1] is the slow figure and
    // times[0] the fast one in the ratio below. Each span also covers the profiler reset and the
    // writing of the slot report.
    for (int half = 0; half < 2; ++half) {
        const bool mt = half == 0;
        const int64_t t0 = GetTimeMs();
        SetMultiThreaded(mt);
        ResetBenchmarks();
        view->UpdateAll();
        log.Lines(FormatViewBench());
        const int64_t t1 = GetTimeMs();
        times[half] = t1 - t0;
        log.Line(FormatFrameLine(mt ? L"UpdateView (MT): " : L"UpdateView (ST): ", t1 - t0));
        log.Line(kDashes25);
    }
    log.Improvement(L"", uint64_t(times[1]), uint64_t(times[0]));
    log.Line(kDashes25);
}

void BenchUpdateViewDirty(KeshelCanvas& canvas, int count, const CBenchLog& log) {
    CMangaView* view = canvas.GetView();
    if (!view || count < 1) return;
    log.Section(L"[UpdateViewDirty] * " + Num(count));
    CMultiThreadScope restore;
    const int64_t t0 = GetTimeMs();
    SetMultiThreaded(true);
    ResetBenchmarks();
    for (int i = 0; i < count; ++i) view->RebuildAll();
    log.Lines(FormatViewBench());
    // The slot has to be read here, because the single-threaded pass resets the profilers before
    // it runs.
    const int m = GetProfiler().GetTime(kRasterMipSlot);
    const int64_t t1 = GetTimeMs();
    log.Line(L"UpdateView Dirty (MT): " + Num(t1 - t0) + L" [ms]");
    log.Line(kDashes25);
    // The comparison is made for a single rebuild only; a larger count ends with the
    // multi-threaded total.
    if (count != 1) return;
    const int64_t t2 = GetTimeMs();
    SetMultiThreaded(false);
    ResetBenchmarks();
    view->RebuildAll();
    log.Lines(FormatViewBench());
    const int s = GetProfiler().GetTime(kRasterMipSlot);
    const int64_t t3 = GetTimeMs();
    log.Line(L"UpdateView Dirty (ST): " + Num(t3 - t2) + L" [ms]");
    log.Line(kDashes25);
    log.Improvement(L"", uint64_t(t3 - t2), uint64_t(t1 - t0));
    log.Line(kDashes25);
    // A negative slot time is raised to 0 first, as the cast to uint64_t would turn it into a huge
    // number. If m ends up 0, no ratio line is written.
    log.Improvement(L"UV_RASTER_MIP ", uint64_t(s < 0 ? 0 : s), uint64_t(m < 0 ? 0 : m));
    log.Line(kDashes25);
}

bool GetViewCache(const CMangaEngine& engine, int maxWidth, int maxHeight, CImage32& out) {
    const int w = engine.GetWidth(), h = engine.GetHeight();
    if (maxWidth < 1 || maxHeight < 1 || w < 1 || h < 1) return false;
    // Both sides are halved together until both fit, which keeps the proportions. A 5000 x 5000
    // document with a limit of 2048 goes 5000, 2500, 1250 and stops at shift 2. A document that
    // already fits keeps shift 0 and is never enlarged.
    int shift = 0;
    while (shift < 30 && ((w >> shift) > maxWidth || (h >> shift) > maxHeight)) ++shift;
    // For a 5000 x 3 document and a limit of 1024 the shift is 3, giving 625 x 0, which is
    // rendered as 625 x 1.
    const int ow = w >> shift, oh = h >> shift;
    // A side that halves to nothing still keeps one pixel.
    return engine.RenderScaledPreview(TRect(0, 0, w, h), ow < 1 ? 1 : ow, oh < 1 ? 1 : oh, out);
}

void BenchViewCache(KeshelCanvas& canvas, const CBenchLog& log) {
    const CMangaEngine* engine = canvas.GetEngine();
    if (!engine) return;
    log.Section(L"[GetViewCache]");
    CMultiThreadScope restore;
    for (int n : {4096, 2048, 1024}) {
        int64_t times[2] = {};
        for (int half = 0; half < 2; ++half) {
            // A fresh image for each half, so that neither run profits from a buffer the other one
            // has already sized.
            CImage32 image;
            const int64_t t0 = GetTimeMs();
            SetMultiThreaded(half == 0);
            GetViewCache(*engine, n, n, image);
            times[half] = GetTimeMs() - t0;
            log.Line((half == 0 ? L"GetViewCache (MT): " : L"GetViewCache (ST): ") +
                     Num(times[half]) + L" [ms]");
            log.Line(L"Size: " + Num(image.Width()) + L" * " + Num(image.Height()));
        }
        log.Improvement(L"", uint64_t(times[1]), uint64_t(times[0]));
        log.Line(kDashes25);
    }
}

void BenchLayerMipmap(KeshelCanvas& canvas, const CBenchLog& log) {
    CMangaLayer* layer = ActiveLayer(canvas);
    if (!layer) return;
    // Tested before the section header, so a folder leaves just this one line in the log.
    if (layer->IsFolder()) {
        log.Line(L"Folder mipmap cannot be retrieved");
        return;
    }
    log.Section(L"[Layer OnUpdate]");
    CMultiThreadScope restore;
    RunFrame(log, L"Layer Mipmap (MT): ", L"Layer Mipmap (ST): ",
             [layer] { layer->UpdateCache(0, 0, layer->GetWidth(), layer->GetHeight(), false); });
}

void BenchUpdateVector(KeshelCanvas& canvas, const CBenchLog& log) {
    CMangaLayer* layer = ActiveLayer(canvas);
    if (!layer) return;
    log.Section(L"[UpdateVectorBuffer]");
    CMultiThreadScope restore;
    RunFrame(log, L"UpdateVectorBuffer (MT): ", L"UpdateVectorBuffer (ST): ",
             [layer] { layer->RasterizeVector(); });
}

void BenchTheoretical(int mode, const CBenchLog& log) {
    const bool second = mode == 1;
    log.Section(second ? L"[Theoretical 2]" : L"[Theoretical]");
    const std::wstring name = second ? L"Theoretical 2" : L"Theoretical";
    CMultiThreadScope restore;
    SetMultiThreaded(true);
    // BenchParallel returns its own milliseconds, so no clock is read here. A mode other than 1 is
    // passed on unchanged but logged under the first title.
    const int64_t mt = BenchParallel(mode);
    log.Line(name + L" (MT): " + Num(mt) + L" [ms]");
    SetMultiThreaded(false);
    const int64_t st = BenchParallel(mode);
    log.Line(name + L" (ST): " + Num(st) + L" [ms]");
    // A failed run (-1) has no ratio.
    if (mt >= 0 && st >= 0) log.Improvement(L"", uint64_t(st), uint64_t(mt));
}

void BenchLayerBoundRect(KeshelCanvas& canvas, CBenchLog& log) {
    CMangaEngine* engine = canvas.GetEngine();
    if (!engine) return;
    log.Section(L"[Layer Bound Rect]");
    // This mark spans the whole loop, so the total includes the log lines and is larger than the
    // sum of the layer times.
    log.Mark();
    const auto rectText = [](const TRect& r) {
        return L"[" + Num(r.x) + L"," + Num(r.y) + L"," + Num(r.w) + L"," + Num(r.h) + L"] ";
    };
    for (int i = 0; i < engine->layers.GetCount(); ++i) {
        const CMangaLayer* layer = engine->GetLayer(i);
        if (!layer) continue;
        log.Line(L"[" + Num(i) + L"] " + layer->GetName());
        const int64_t t0 = GetTimeMs();
        // The two rectangles are timed back to back with t1 shared: first the bounds taken from
        // tiles, then the bounds taken from pixels.
        const TRect draft = layer->GetTileBoundsInDocument();
        const int64_t t1 = GetTimeMs();
        const TRect detail = layer->GetPixelBoundsInDocument();
        const int64_t t2 = GetTimeMs();
        log.Line(L"Draft Rect " + rectText(draft) + Num(t1 - t0) + L" ms");
        log.Line(L"Detail Rect " + rectText(detail) + Num(t2 - t1) + L" ms");
        log.Line(L"");
    }
    log.Timed(L"Total: ");
}

void BenchResizeView(KeshelCanvas& canvas, CBenchLog& log) {
    CMangaView* view = canvas.GetView();
    if (!view) return;
    log.Section(L"[Resize View]");
    // The size must be read before the view is shrunk, as it is what the timed call restores.
    const int w = view->GetWidth(), h = view->GetHeight();
    canvas.Resize(10, 10);
    // Marked after the shrink to 10 x 10, so only the growth back to the full size is measured.
    log.Mark();
    canvas.Resize(w, h);
    log.Timed(L"ResizeView: ");
    log.Line(L"ClientWidth: " + Num(w));
    log.Line(L"ClientHeight: " + Num(h));
    // Binary megabytes rounded down, unlike the decimal units of FormatSize.
    log.Line(L"BufferSize: " + Num(view->GetMemorySize() / 1048576) + L" MB");
}

// One whole-view step timed once and then ten times over, under the section's title.
void BenchViewStep(KeshelCanvas& canvas, CBenchLog& log, const std::wstring& title,
                   const std::wstring& name, void (CMangaView::*step)()) {
    CMangaView* view = canvas.GetView();
    if (!view) return;
    log.Section(L"[" + title + L"]");
    log.Mark();
    (view->*step)();
    log.Timed(name + L": ");
    log.Mark();
    // The ten runs follow the single one on the same view and have their own mark, so the first
    // run's cost is not part of their total.
    for (int i = 0; i < 10; ++i) (view->*step)();
    log.Timed(name + L" 10 times: ");
}

void BenchUpdateAux(KeshelCanvas& canvas, CBenchLog& log) {
    BenchViewStep(canvas, log, L"Update Aux", L"UpdateAux", &CMangaView::DrawOverlayFull);
}

void BenchMergeView(KeshelCanvas& canvas, CBenchLog& log) {
    BenchViewStep(canvas, log, L"Merge View", L"MergeView", &CMangaView::UpdateFull);
}

}  // namespace neet
