// Time-sliced painting of a prepared dab list: each call paints from the caller's cursor until
// its time budget is used up and composites what it painted, so a long stroke can be repainted
// without holding up the interface.
#include "base/system/clock.h"
#include "base/system/profiler.h"
#include "brush/engine/brush_engine.h"
#include "brush/model/brush_info.h"

namespace neet {

bool CBrushEngine::PaintDabSlice(std::vector<TDabContext>& dabs, CStrokeInput& input,
                                 const TStrokeSettings& settings, TRect& changed,
                                 CDirtyTileGrid& grid, int& cursor, int64_t budgetMs) {
    const int count = static_cast<int>(dabs.size());
    if (input.GetCount() == 0 || cursor < 0 || cursor >= count) return false;
    // Without a brush there is nothing to start a stroke with.
    CBrushInfo* brush = input.GetBrush();
    if (!brush) return false;

    CDirtyTileGrid sliceGrid(GetTargetWidth(), GetTargetHeight(), 128);
    if (cursor == 0) {
        const TStrokePoint& first = input.points[0];
        for (int s = 0; s < 3; ++s) {
            firstDabPending[s] = 0;
            firstPointX[s] = first.x;
            firstPointY[s] = first.y;
        }
        lastEnd = count - 1;
        StartStroke(input, settings, sliceGrid, first);
    }

    TRect sliceRect;
    const TPainter painter = GetPainterForKind(kind);
    CProfiler& profiler = GetProfiler();
    const int64_t start = GetTimeMs();
    bool paintedAny = false;
    for (;;) {
        TDabContext& dab = dabs[static_cast<size_t>(cursor)];
        // The list may outlive the input and settings it was placed with.
        dab.input = &input;
        dab.settings = &settings;
        currentCopy = dab.copyIndex;
        bool drew = false;
        profiler.Start(23);
        painter(*this, dab, drew);
        profiler.Stop(23);
        if (drew) {
            paintedAny = true;
            if (kind != kBrushScript) MarkDabDirty(dab.rect, sliceGrid);
        }
        ++cursor;
        if (cursor >= count) {
            cursor = 0;
            break;
        }
        // A dab that paints nothing ends the slice; what the slice painted before it is still
        // composited below.
        if (!drew) {
            if (!paintedAny) return false;
            break;
        }
        if (GetTimeMs() - start > budgetMs) break;
    }

    if (!Composite(*brush, settings, sliceRect, sliceGrid)) return false;
    grid.Merge(sliceGrid);
    changed.Union(sliceRect);
    return true;
}

}  // namespace neet
