// The benchmark report builders.
#include "canvas/report/bench_report.h"

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <utility>

#include "base/io/convert.h"
#include "base/system/profiler.h"
#include "brush/engine/brush_manager.h"
#include "canvas/core/manager.h"
#include "canvas/input/canvas.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_parts.h"

namespace neet {
namespace {

// Turns the totals of the process-wide timing tables into labelled text lines. Most reports are
// fixed lists of label and slot number that Line joins with this separator, so a label is right
// only as long as the code that records the slot uses the same number. The brush report is built
// by hand, because it leaves out empty slots and adds percentages. It also needs facts from the
// canvas and its brush engine, which GatherBrushBenchFacts collects first.
const wchar_t* const kSep = L",  ";
// The brush report's separator: a comma, a space and an ideographic space.
const wchar_t* const kBrushSep = L", \u3000";

std::wstring Slot(int slot) {
    return ToWString(GetProfiler().GetTime(slot));
}

// Low 32 bits of a slot's tick total, as the report prints it.
std::wstring Ticks(uint64_t ticks) {
    // The cast to int makes totals from 2^31 up print as negative numbers: 3000000000 comes out as
    // -1294967296. Shares must therefore be worked out from the full 64-bit ticks, as
    // FormatBrushBench does.
    return ToWString(int(uint32_t(ticks)));
}

// label + s(slot) for each pair, the first without a separator.
std::wstring Line(std::initializer_list<std::pair<const wchar_t*, int>> pieces) {
    std::wstring line;
    bool first = true;
    for (const auto& piece : pieces) {
        if (!first) line += kSep;
        first = false;
        line += piece.first;
        line += Slot(piece.second);
    }
    return line;
}

}  // namespace

TReportLines FormatViewBench() {
    const CProfiler& p = GetProfiler();
    // rm1, rm2 and rm count (slots 4-6) are parts or counts inside raster mip, not own times.
    const int total = p.GetTime(1) + p.GetTime(2) + p.GetTime(3) + p.GetTime(7) + p.GetTime(8) +
                      p.GetTime(9) + p.GetTime(10);
    std::wstring first = Line({{L"UV: rsz tmp ", 1},
                               {L"ruler ", 2},
                               {L"raster mip ", 3},
                               {L"rm1 ", 4},
                               {L"rm2 ", 5},
                               {L"rm count ", 6},
                               {L"draw mip ", 7},
                               {L"draw line ", 8},
                               {L"blt rot ", 9},
                               {L"post ", 10}});
    first += kSep;
    first += L"[Total] " + ToWString(total) + L" ms";
    const CGridProfiler& g = GetGridProfiler();
    // The labels follow the column numbers of the grid profiler. A new column needs a label here:
    // the array would still compile with a null entry, and the loop below would then append a null
    // string.
    static const wchar_t* const kColumns[CGridProfiler::kColumns] = {
        L"DL: onion ", L"clip buffer ", L"folder init ", L"create clip ", L"blt rect ",
        L"trans ",     L"blt over ",    L"blt folder ",  L"blt clip "};
    std::wstring second;
    for (int c = 0; c < CGridProfiler::kColumns; ++c) {
        if (c > 0) second += kSep;
        second += kColumns[c] + ToWString(g.GetColumnTime(c));
    }
    return {first, second};
}

// Slots with no time are printed as 0, not dropped, so the line always has the same six entries.
// The lasso, layer and transform reports work the same way.
TReportLines FormatFillBench() {
    return {Line({{L"draw ", 75},
                  {L"undo ", 76},
                  {L"cut ", 77},
                  {L"blt ", 78},
                  {L"opt ", 79},
                  {L"edit ", 80}})};
}

TReportLines FormatLassoBench() {
    return {Line({{L"poly ", 66}, {L"cut ", 67}, {L"closed ", 68}}),
            Line({{L"mono ", 69},
                  {L"pre ", 70},
                  {L"bucket ", 71},
                  {L"bucket times ", 72},
                  {L"bucket2 ", 73},
                  {L"bucket2 times ", 74}})};
}

TReportLines FormatLayerBench() {
    return {Line({{L"LA: copy ", 81},
                  {L"work ", 82},
                  {L"parent ", 83},
                  {L"through ", 84},
                  {L"bound ", 85},
                  {L"onion ", 86}})};
}

TReportLines FormatTransformBench() {
    return {Line({{L"restore ", 60},
                  {L"undo ", 61},
                  {L"cut ", 62},
                  {L"trans ", 63},
                  {L"move ", 64},
                  {L"edit ", 65}})};
}

// The total runs over kBucketFirst to kBucketLast, while the lines name slots 44 to 52 one by one.
// A change to the range has to be made in both places. The third line opens with the separator
// because it continues the second.
TReportLines FormatBucketBench() {
    int total = 0;
    for (int s = CProfiler::kBucketFirst; s <= CProfiler::kBucketLast; ++s)
        total += GetProfiler().GetTime(s);
    return {
        L"Total: " + ToWString(total),
        Line({{L"pre ", 44}, {L"rast ", 45}, {L"ext ", 46}, {L"shr ", 47}}),
        kSep + Line({{L"fld ", 48}, {L"shr ", 49}, {L"fld ", 50}, {L"bank ", 51}, {L"fill ", 52}})};
}

TReportLines FormatBrushBench(const TBrushBenchFacts& facts) {
    const CProfiler& p = GetProfiler();
    TReportLines lines;

    // Slot 11 decides for the whole line: when it is 0, slots 12 to 15 aren't shown either, even
    // if they hold time.
    if (p.GetTime(11) != 0) {
        double sum = 0.0;
        for (int s = 11; s <= 15; ++s) sum += p.GetTime(s);
        static const wchar_t* const kLabels[] = {L"draw ", L"mm ", L"view ", L"ht ", L"close "};
        std::wstring line;
        for (int s = 11; s <= 15; ++s) {
            // sum is a double, so this isn't an integer division. The percentages are cut, not
            // rounded: three equal times show 33 % each and add up to 99.
            const int percent = sum != 0.0 ? int(p.GetTime(s) / sum * 100.0) : 0;
            if (s > 11) line += kBrushSep;
            line += s == 12 && facts.watercolour ? L"mm+wc " : kLabels[s - 11];
            line += Slot(s) + L" [" + ToWString(percent) + L" %]";
        }
        lines.push_back(line);
    }

    static const wchar_t* const kDabLabels[] = {L"mb_list ", L"mb_draw ", L"mb_blt ",
                                                L"mb_ave ",  L"mb_undo ", L"mb_last "};
    // Empty slots are left out here. The line is added even when nothing was recorded, so it may
    // be blank.
    std::wstring dabs;
    for (int s = 16; s <= 21; ++s)
        if (p.GetTime(s) != 0) dabs += kDabLabels[s - 16] + Slot(s) + kBrushSep;
    if (p.GetTime(22) != 0) dabs += L"mb_blt_blur " + Slot(22);
    lines.push_back(dabs);

    // The shares below divide by this total, so the block runs only when it isn't 0.
    const uint64_t all = p.GetTicks(23);
    if (all != 0) {
        static const wchar_t* const kTickLabels[] = {
            L"mbd_float ", L"mbd_resize ", L"mbd_rot ",    L"mbd_blt ",    L"mbd_ave ",
            L"mbd_tex ",   L"mbd_poly ",   L"mbd_circle ", L"mbd_stretch "};
        std::wstring ticks = L"mbd_all " + Ticks(all) + kBrushSep;
        std::wstring shares;
        for (int s = 24; s <= 32; ++s) {
            const uint64_t t = p.GetTicks(s);
            if (t == 0) continue;
            ticks += kTickLabels[s - 24] + Ticks(t) + kBrushSep;
            // Integer percentage of the full tick counts: 250 of 1000 gives 25, and anything under
            // one percent shows as 0.
            shares += kTickLabels[s - 24] + std::to_wstring(t * 100 / all) + L"%,  ";
        }
        if (p.GetTicks(33) != 0) ticks += L"mbd_draw_times " + Ticks(p.GetTicks(33));
        lines.push_back(ticks);
        lines.push_back(shares);
    }

    lines.push_back(L"input vertex " + ToWString(facts.inputVertices) + L" -> " + L"fragment " +
                    ToWString(facts.fragments));
    if (facts.watercolour)
        lines.push_back(L"wc_get " + Slot(34) + kBrushSep + L"wc_ext " + Slot(35) + kBrushSep +
                        L"wc_cpy " + Slot(36) + kBrushSep + L"wc_apl " + Slot(37) + kBrushSep +
                        L"wc_upd " + Slot(38));
    // A NaN or infinite sum is shown as 0. Truncation goes towards zero, so 12.9 becomes 12 and
    // -3.7 becomes -3.
    const double scatter = std::isfinite(facts.scatterSum) ? std::trunc(facts.scatterSum) : 0.0;
    lines.push_back(L"frag len: " + FormatDoubleW(facts.strokeLength, 2) + L" frag len 2: " +
                    FormatDoubleW(facts.strokeLengthFrom, 2) + L" scat sum: " +
                    FormatDoubleW(scatter, 5));
    if (!facts.scriptLog.empty()) {
        lines.push_back(L"Brush Script Log:");
        for (const std::string& message : facts.scriptLog) lines.push_back(Utf8ToWString(message));
    }
    return lines;
}

// Whatever can't be reached (engine, layer, manager or script) leaves its facts at their defaults,
// so the report can still be built.
TBrushBenchFacts GatherBrushBenchFacts(KeshelCanvas& canvas) {
    TBrushBenchFacts facts;
    if (const CMangaEngine* engine = canvas.GetEngine()) {
        const CMangaLayer* layer = engine->GetLayer(engine->layers.GetCurrent());
        facts.watercolour = layer && layer->GetEffect().type > 0;
    }
    CMangaManager* manager = canvas.GetManager();
    if (CBrushManager* brushes = manager ? manager->GetBrushManager() : nullptr) {
        facts.fragments = int(brushes->engine.GetStrokeRecords(0).size());
        facts.strokeLength = brushes->engine.GetStrokeLength(0);
        facts.strokeLengthFrom = brushes->engine.GetStrokeLengthFrom(0);
        // The script's messages (its own lines and the stop of a stroke) are shown once.
        if (CScriptInstance* script = brushes->engine.GetScript(0))
            facts.scriptLog.swap(script->log);
    }
    // The scatter sum comes from the process-wide manager, not from the canvas's own one used
    // above. For a canvas with a private manager, the two may belong to different brushes.
    if (CBrushManager* shared = CMangaManager::Instance().GetBrushManager())
        facts.scatterSum = shared->GetCurrentBrush()->GetParam(0).scatterCarry[0];
    return facts;
}

TReportLines FormatBrushBench(KeshelCanvas& canvas) {
    return FormatBrushBench(GatherBrushBenchFacts(canvas));
}

}  // namespace neet
