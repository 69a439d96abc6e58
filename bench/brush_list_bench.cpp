// A brush list of 200 brushes (classic kinds and unified brushes with their parameter sets),
// read from its text and written back to text, beside TinyXML alone parsing and printing the
// same document. The goal is within 1.5 times TinyXML. Beside them, the copies of a new brush
// that any read of 200 brushes makes, which bound it from below.
#include <benchmark/benchmark.h>
#include <tinyxml.h>

#include <QElapsedTimer>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_results.h"
#include "formats/brush/brush_list_file.h"

namespace {

using namespace neet;

constexpr int kBrushes = 200;

std::vector<CBrushInfo> MakeBrushes() {
    std::vector<CBrushInfo> list(kBrushes);
    for (int i = 0; i < kBrushes; ++i) {
        CBrushInfo& b = list[i];
        const int kinds[] = {kBrushPen,     kBrushAir,  kBrushWc,  kBrushBitmap,
                             kBrushScatter, kBrushEdge, kBrushMix, kBrushUnified};
        b.SetType(kinds[i % 8]);
        b.name = L"Brush " + std::to_wstring(i);
        b.group = i % 5;
        b.SetSize(1.0 + i * 0.5, true);
        b.alpha = 0.5 + (i % 10) * 0.05;
        if (b.UsesTipImage()) b.GetParam(0).EnsureTips(0).uFile = L"tip.png";
        if (i % 3 == 0) b.GetParam(0).textureFile = L"paper.png";
        b.pp.enabled = i % 4 == 0;
        if (b.IsUnified()) {
            b.GetParam(1).uEnabled = 1;
            b.GetParam(0).uSizeControl.curves[0].SetPoints({{0, 0}, {0.3, 0.6}, {1, 1}});
        }
    }
    return list;
}

std::vector<TBrushGroup> MakeGroups() {
    std::vector<TBrushGroup> groups(5);
    for (int i = 0; i < 5; ++i) groups[i].name = L"Group " + std::to_wstring(i);
    return groups;
}

const std::string& ListText() {
    static const std::string text = EncodeBrushList(MakeBrushes(), MakeGroups(), 3, 0);
    return text;
}

void BM_BrushListReadWrite(benchmark::State& state) {
    const std::string& text = ListText();
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        std::vector<CBrushInfo> brushes;
        std::vector<TBrushGroup> groups;
        int index = 0, scroll = 0;
        if (!DecodeBrushList(text.data(), text.size(), brushes, groups, index, scroll))
            state.SkipWithError("read");
        const std::string out = EncodeBrushList(brushes, groups, index, scroll);
        benchmark::DoNotOptimize(out.data());
    }
    BenchRecord(state, timer, "ours");
}
BENCHMARK(BM_BrushListReadWrite)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TinyXmlParsePrint(benchmark::State& state) {
    const std::string& text = ListText();
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        TiXmlDocument doc;
        doc.Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
        TiXmlPrinter printer;
        doc.Accept(&printer);
        benchmark::DoNotOptimize(printer.CStr());
    }
    BenchRecord(state, timer, "tinyxml");
}
BENCHMARK(BM_TinyXmlParsePrint)->Unit(benchmark::kMillisecond)->UseRealTime();

// What the list's brushes cost before a key is read: 200 copies of a new brush, each with the
// sampled curves of its 108 controls' inputs. The read cannot be faster than this.
void BM_NewBrushCopies(benchmark::State& state) {
    const CBrushInfo fresh;
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        std::vector<CBrushInfo> brushes(kBrushes, fresh);
        benchmark::DoNotOptimize(brushes.data());
    }
    BenchRecord(state, timer, "copies");
}
BENCHMARK(BM_NewBrushCopies)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    if (!RunBenchmarksWithQt(argc, argv)) return 1;
    const auto& r = BenchResults();
    std::printf("list text: %zu bytes, %d brushes\n", ListText().size(), kBrushes);
    if (r.count("ours") && r.count("tinyxml") && r.at("tinyxml") > 0)
        std::printf("brush list read + write / TinyXML parse + print: %.2f (goal <= 1.5)\n",
                    r.at("ours") / r.at("tinyxml"));
    if (r.count("copies") && r.count("tinyxml") && r.at("tinyxml") > 0)
        std::printf("200 new-brush copies alone / TinyXML parse + print: %.2f\n",
                    r.at("copies") / r.at("tinyxml"));
    return 0;
}
