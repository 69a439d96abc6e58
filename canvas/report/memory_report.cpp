// The memory report builders.
#include "canvas/report/memory_report.h"

#include <cmath>
#include <cstdio>

#include "base/io/convert.h"
#include "base/system/clock.h"
#include "canvas/input/canvas.h"
#include "canvas/view/view.h"
#include "canvas/view/view_tile_cache.h"
#include "engine/document/document.h"
#include "engine/history/undo.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_mask.h"
#include "engine/layer/layer_parts.h"

namespace neet {
namespace {

// A whole number alone when the fraction is below a tenth of the last decimal place; otherwise
// the decimals, trailing zeros dropped down to one (9.999999 gives "10.0", 2.50 gives "2.5").
std::wstring Decimals(double value, int decimals) {
    // Works on the floor, so value is expected not to be negative. With one decimal the limit is
    // 0.01: 1.005 gives "1", while 1.04 passes it and rounds to "1.0".
    const double whole = std::floor(value);
    if (value - whole < std::pow(0.1, decimals + 1)) return std::to_wstring(int64_t(whole));
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    // The text holds only ASCII digits and a point, so widening it character by character at the
    // end is enough.
    std::string text(buffer);
    while (text.size() > 2 && text.back() == '0' && text[text.size() - 2] != '.') text.pop_back();
    return std::wstring(text.begin(), text.end());
}

std::wstring Megabytes(double mb) {
    // Converting a NaN, a negative overflow or a value beyond int's range to int is undefined, so
    // such figures print as "0". Others lose their fraction: 12.9 gives "12".
    return std::isfinite(mb) && mb >= 0.0 && mb < 2147483647.0 ? ToWString(int(mb)) : L"0";
}

// Index i is the scale halved i times and matches cacheLevels[i] and the report's "CacheLevel i".
// Powers of two are exact in a double, so no rounding enters the lookup.
constexpr double kCacheScales[5] = {1.0, 0.5, 0.25, 0.125, 0.0625};

}  // namespace

// Decimals appear only where the leading number has one digit in megabytes, or in gigabytes; the
// other bands cut off by integer division. So 1999 gives "1 KB", 1500000 gives "1.5 MB", 10999999
// gives "10 MB" and 2500000000 gives "2.5 GB".
std::wstring FormatSize(uint64_t bytes) {
    if (bytes < 1000) return std::to_wstring(bytes) + L" B";
    if (bytes < 1000000) return std::to_wstring(bytes / 1000) + L" KB";
    if (bytes < 10000000) return Decimals(double(bytes) / 1e6, 1) + L" MB";
    if (bytes < 1000000000) return std::to_wstring(bytes / 1000000) + L" MB";
    return Decimals(double(bytes) / 1e9, 2) + L" GB";
}

std::vector<int> HistoryStepSlots(int count, int position) {
    std::vector<int> slots;
    // Clamped to the ring's size, so no slot is listed twice; a negative count gives an empty
    // list.
    const int n = count < 0 ? 0 : count > kUndoSteps ? kUndoSteps : count;
    for (int i = 0; i < n; ++i) {
        // The newest step lies just before position. In C++ the remainder of a negative number is
        // negative or zero, hence the correction below: position 2 with count 4 gives slots 1, 0,
        // 127, 126.
        int slot = (position - 1 - i) % kUndoSteps;
        if (slot < 0) slot += kUndoSteps;
        slots.push_back(slot);
    }
    return slots;
}

// Reads everything in one pass so that the formatters need no canvas. A canvas without engine,
// view, tile cache or undo history leaves the matching fields at their zero or empty defaults, and
// the report still prints those sections.
TMemoryFacts GatherMemoryFacts(KeshelCanvas& canvas) {
    TMemoryFacts facts;
    const CMangaEngine* engine = canvas.GetEngine();
    if (engine) {
        facts.documentBytes = engine->GetTotalMemorySize();
        // Only the walk over the layers falls into layerMs; the cache size read after it belongs
        // to neither of the two timings.
        const int64_t start = GetTimeMs();
        for (int i = 0; i < engine->layers.GetCount(); ++i)
            if (const CMangaLayer* layer = engine->GetLayer(i))
                facts.layers.push_back({layer->GetName(), layer->GetMemoryUsage()});
        facts.layerMs = GetTimeMs() - start;
        facts.workBytes = engine->GetCacheMemorySize();
        const int64_t engineStart = GetTimeMs();
        facts.engineBytes = engine->GetMemorySize();
        facts.engineMs = GetTimeMs() - engineStart;
    }
    if (CMangaView* view = canvas.GetView()) {
        facts.viewBytes = uint64_t(view->GetMemorySize());
        if (const CMangaViewTileCache* cache = view->GetTileCache()) {
            facts.cacheUsedMB = cache->GetUsedMegabytes();
            facts.cacheCapacityMB = cache->GetCapacityMegabytes();
            facts.cacheSlots = cache->GetSlotCount();
            for (int i = 0; i < 5; ++i) facts.cacheLevels[i] = cache->CountAtScale(kCacheScales[i]);
        }
    }
    if (CMangaUndo* undo = canvas.GetUndo()) {
        facts.historyBytes = uint64_t(undo->GetMemorySize());
        for (int slot : HistoryStepSlots(undo->GetCount(), undo->GetPosition())) {
            const CMangaUndoItem* u = undo->GetUndoItem(slot);
            const CMangaUndoItem* r = undo->GetRedoItem(slot);
            facts.steps.push_back({slot, u->GetDebugText(), uint64_t(u->GetMemorySize()),
                                   r->GetDebugText(), uint64_t(r->GetMemorySize())});
        }
    }
    return facts;
}

// Uses the document, view, cache and history totals only, so hand-set facts need nothing else.
std::wstring FormatMemorySummary(const TMemoryFacts& facts) {
    return L"[L] " + FormatSize(facts.documentBytes) + L"  [V] " + FormatSize(facts.viewBytes) +
           L"  [VC] " + Megabytes(facts.cacheUsedMB) + L"/" + Megabytes(facts.cacheCapacityMB) +
           L" MB" + L"  [U] " + FormatSize(facts.historyBytes);
}

TReportLines FormatMemoryReport(const TMemoryFacts& facts) {
    TReportLines lines{L"* Layer *", L""};
    // Summed from the listed layers, not taken from documentBytes, which covers more than the
    // layers; the two figures may differ.
    uint64_t total = 0;
    for (size_t i = 0; i < facts.layers.size(); ++i) {
        lines.push_back(L" [" + ToWString(int(i)) + L"] " + facts.layers[i].name + L" - " +
                        FormatSize(facts.layers[i].bytes));
        total += facts.layers[i].bytes;
    }
    lines.push_back(L" [Total] " + FormatSize(total));
    lines.push_back(L" [Ms] " + std::to_wstring(facts.layerMs));

    lines.insert(lines.end(), {L"", L"* Classes *", L""});
    // These are the sizeof values of the classes, the same for every document; memory that an
    // object allocates for itself is not in them.
    lines.push_back(L"CMangaEngine: " + FormatSize(sizeof(CMangaEngine)));
    lines.push_back(L"CMangaLayer: " + FormatSize(sizeof(CMangaLayer)));
    lines.push_back(L"CMangaLayerMask: " + FormatSize(sizeof(CMangaLayerMask)));
    lines.push_back(L"CMangaLayerOverlay: " + FormatSize(sizeof(CMangaLayerOverlay)));
    lines.push_back(L"CMangaLayerEffect: " + FormatSize(sizeof(CMangaLayerEffect)));
    lines.push_back(L"CMangaLayerVector: " + FormatSize(sizeof(CMangaLayerVector)));
    lines.push_back(L"CMangaLayerPen: " + FormatSize(sizeof(CMangaLayerPen)));

    lines.insert(lines.end(), {L"", L"* Engine *", L""});
    lines.push_back(L" [Work] " + FormatSize(facts.workBytes));
    lines.push_back(L" [Total] " + FormatSize(facts.engineBytes));
    lines.push_back(L" [Ms] " + std::to_wstring(facts.engineMs));

    lines.insert(lines.end(), {L"", L"* View *", L""});
    lines.push_back(L" [ViewSize] " + FormatSize(facts.viewBytes));
    lines.push_back(L"");
    lines.push_back(L" [CacheUsing] " + Megabytes(facts.cacheUsedMB) + L" MB");
    lines.push_back(L" [CacheMax] " + Megabytes(facts.cacheCapacityMB) + L" MB");
    lines.push_back(L"");
    lines.push_back(L" [CacheNum] " + ToWString(facts.cacheSlots));
    // The bound of 5 is shared with cacheLevels and kCacheScales, so the three have to change
    // together.
    for (int i = 0; i < 5; ++i)
        lines.push_back(L" [CacheLevel " + ToWString(i) + L"] " + ToWString(facts.cacheLevels[i]));

    lines.insert(lines.end(), {L"", L"* Undo/Redo *", L""});
    for (const TMemoryFacts::TStep& step : facts.steps) {
        // Both lines of a step carry its ring slot rather than a running number, so the numbers
        // fall towards 0 and may then continue from 127.
        const std::wstring n = L" [" + ToWString(step.slot);
        lines.push_back(n + L"] Undo - " + step.undoText + L", " + FormatSize(step.undoBytes));
        lines.push_back(n + L"] Redo - " + step.redoText + L", " + FormatSize(step.redoBytes));
    }
    return lines;
}

// Gathers the full set of facts, with the walk over layers and history steps, even though the
// summary prints just the totals.
std::wstring FormatMemorySummary(KeshelCanvas& canvas) {
    return FormatMemorySummary(GatherMemoryFacts(canvas));
}

TReportLines FormatMemoryReport(KeshelCanvas& canvas) {
    return FormatMemoryReport(GatherMemoryFacts(canvas));
}

}  // namespace neet
