// The benchmark stroke runs.
#include "canvas/report/bench_run.h"

#include <cmath>
#include <memory>
#include <new>
#include <string>

#include "base/io/convert.h"
#include "base/system/clock.h"
#include "base/system/profiler.h"
#include "brush/engine/brush_manager.h"
#include "brush/model/brush_info.h"
#include "brush/model/stroke_input.h"
#include "canvas/core/manager.h"
#include "canvas/input/canvas.h"
#include "canvas/view/view.h"
#include "canvas/view/view_commands.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "image/tiles/tile_image.h"

namespace neet {
namespace {

// Measures a whole brush stroke by driving a private canvas with made-up pointer events, the way a
// user's pen would. BenchStrokeKind clears the timing tables, prepares one of the test brushes and
// calls BenchStroke, which builds the document and view, draws the stroke and returns its
// milliseconds, or -1 when the set-up fails. The tables are process-wide, so they are cleared
// before the run, read inside it and cleared again after the lines are made.
constexpr int kSamples = 1000;
constexpr int32_t kPointerId = 123;
constexpr double kPi = 3.14159265358979323846;
const wchar_t* const kRule = L"--------------------------------";

// Puts the slot table's enabled flag back on every return.
class CProfilerEnabledScope {
public:
    // The old flag is saved in the initialiser, before the body turns the table on; the other way
    // round, the destructor would always leave it on.
    CProfilerEnabledScope() : was(GetProfiler().IsEnabled()) { GetProfiler().SetEnabled(true); }
    ~CProfilerEnabledScope() { GetProfiler().SetEnabled(was); }
    CProfilerEnabledScope(const CProfilerEnabledScope&) = delete;
    CProfilerEnabledScope& operator=(const CProfilerEnabledScope&) = delete;

private:
    bool was;
};

}  // namespace

int64_t BenchStroke(int docWidth, int docHeight, int viewWidth, int viewHeight, CBrushInfo& brush,
                    CImageTile<CImage32, 128>& resultImage, TReportLines& brushLines,
                    TReportLines& viewLines) {
    if (docWidth < 1 || docHeight < 1 || viewWidth < 1 || viewHeight < 1) return -1;
    CProfilerEnabledScope enabled;
    std::unique_ptr<CMangaManager> manager(new (std::nothrow) CMangaManager());
    if (!manager || !manager->GetBrushManager()) return -1;
    manager->GetBrushManager()->SetBrush(&brush);
    // Declared after the manager: destroyed first.
    std::unique_ptr<KeshelCanvas> canvas(new (std::nothrow) KeshelCanvas(manager.get()));
    if (!canvas || !canvas->IsValid()) return -1;
    CMangaEngine* engine = canvas->GetEngine();
    if (!engine->Initialize(docWidth, docHeight, kLayer32bpp)) return -1;
    engine->SetDpi(350);
    engine->SetHighDepthFromKind(kLayer32bpp);
    if (!canvas->Resize(viewWidth, viewHeight)) return -1;
    CMangaView* view = canvas->GetView();
    view->UpdateAll();
    // Fitting depends on the document's size and the view's size, so it comes after Initialize and
    // Resize.
    ZoomToFit(*view);

    const int64_t t0 = GetTimeMs();
    const int hw = docWidth / 2, hh = docHeight / 2;
    for (int i = 0; i < kSamples; ++i) {
        const double f = i / double(kSamples);
        const double angle = f * 2.0 * kPi;
        // The points follow an ellipse at 90 % of the half size. For a width of 5000, x runs
        // between 250 and 4750, so the path's centre line stays inside the document.
        const double dx = hw * std::cos(angle) * 0.9 + hw;
        const double dy = hh * std::sin(angle) * 0.9 + hh;
        double sx = 0.0, sy = 0.0;
        // The canvas takes pointer positions in screen coordinates, so each document point is
        // converted through the zoomed view first.
        view->DocumentToScreen(dx, dy, sx, sy);
        // Rises evenly from 0.1 at the first sample to 0.9991 at the last, so the pen value
        // changes along the whole stroke.
        const TPenInput pen(f * 0.9 + 0.1);
        // One press, 998 moves and one release. The last sample has f = 0.999, so the curve ends
        // one step short of its start.
        if (i == 0)
            canvas->OnPress(sx, sy, pen, kPointerId, kButtonLeft);
        else if (i == kSamples - 1)
            canvas->OnRelease(sx, sy, pen, kPointerId, kButtonLeft);
        else
            canvas->OnMove(sx, sy, pen, kPointerId, kButtonLeft);
    }
    // Read before the image is copied and the reports are built, so neither counts towards the
    // result.
    const int64_t t1 = GetTimeMs();

    if (const CMangaLayer* layer = engine->GetLayer(0)) {
        const CImageTile<CImage32, 128>& painted = layer->GetImage32();
        if (resultImage.Resize(painted.width, painted.height)) resultImage.CopyFrom(painted);
    }
    // Must come before canvas.reset, since the report reads the canvas's engine and brush manager.
    brushLines = FormatBrushBench(*canvas);
    viewLines = FormatViewBench();
    // The canvas was built with a pointer to the manager, so it has to go first.
    canvas.reset();
    manager.reset();
    return t1 - t0;
}

int64_t BenchStrokeKind(int kind, int docWidth, int docHeight, int viewWidth, int viewHeight,
                        CImageTile<CImage32, 128>& resultImage, TReportLines& lines) {
    ResetBrushBench();
    ResetViewBench();
    std::unique_ptr<CBrushInfo> brush(new (std::nothrow) CBrushInfo());
    if (!brush) return -1;
    std::wstring label;
    switch (kind) {
        case 0:
            brush->SetTypePen();
            label = L"Stroke OldPen (8): ";
            break;
        case 1:
            brush->ResetAsBenchmark();
            label = L"Stroke Unified (16): ";
            break;
        case 2:
            brush->ResetAsBenchmark();
            brush->property.uDest = 1;
            label = L"Stroke Unified (64): ";
            break;
        case 3:
            brush->ResetAsBenchmark();
            brush->GetParam(0).uAASoftness = 3;
            label = L"Stroke Unified (AA Soft): ";
            break;
        // Any other kind still runs, with the brush as constructed and no label.
        default:
            break;
    }
    // Set after the switch, so that every kind draws at the same size whatever its preset chose.
    brush->SetSize(50.0, true);
    TReportLines brushLines, viewLines;
    const int64_t ms = BenchStroke(docWidth, docHeight, viewWidth, viewHeight, *brush, resultImage,
                                   brushLines, viewLines);
    lines.push_back(L"");
    lines.push_back(kRule);
    // A failed run is reported too, as -1 ms with no lines under the two headings.
    lines.push_back(label + L" " + std::to_wstring(ms) + L" ms");
    lines.push_back(kRule);
    lines.push_back(L"[Brush]");
    lines.insert(lines.end(), brushLines.begin(), brushLines.end());
    lines.push_back(L"");
    lines.push_back(L"[View]");
    lines.insert(lines.end(), viewLines.begin(), viewLines.end());
    ResetBrushBench();
    ResetViewBench();
    return ms;
}

int64_t BenchStrokeKind(int kind, CImageTile<CImage32, 128>& resultImage, TReportLines& lines) {
    return BenchStrokeKind(kind, 5000, 5000, 2000, 2000, resultImage, lines);
}

}  // namespace neet
