// The benchmark window's lines against this program's benches of the same work, and its cached
// text render against QPainter.
// - Cached text: one "TextRenderCache" render served by the cache (30 px, ten texts held) beside
//   QPainter drawing the same text in the same font into a new 8-bit image. Goal: 10x faster.
// - Window lines: the window's own runs (PixelSet/Get at 5000 x 5000, 5 passes; Rotate32 from
//   3000; Text Render Cache) write their lines through a sink, in turn with this bench timing the
//   same work (same sizes, same fresh images) so both meet the same load; the closing note sets
//   the median of each line beside the bench's and says whether it lies within 15 %.
#include <benchmark/benchmark.h>

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QString>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_results.h"
#include "canvas/report/bench_primitives.h"
#include "canvas/report/bench_suite.h"
#include "image/plain/image.h"
#include "image/plain/pixel_access.h"
#include "image/qt/text_renderer.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kSide = 5000;
constexpr int kSetPasses = 5;
constexpr int kRotSide = 3000;
constexpr int kRuns = 5;
constexpr int kRotRuns = 3;

// Milliseconds of each run, by name: the window's lines and the benches' own.
std::map<std::string, std::vector<double>>& WindowTimes() {
    static std::map<std::string, std::vector<double>> times;
    return times;
}
std::map<std::string, std::vector<double>>& BenchTimes() {
    static std::map<std::string, std::vector<double>> times;
    return times;
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double MsSince(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// A sink that keeps the first timed line of each label per run: "label: n [ms]".
neet::CBenchLog LineCatcher(std::map<std::string, double>& seen) {
    return neet::CBenchLog([&seen](const std::wstring& line) {
        const std::wstring tail = L" [ms]";
        if (line.size() <= tail.size() ||
            line.compare(line.size() - tail.size(), tail.size(), tail))
            return;
        const size_t colon = line.rfind(L": ");
        if (colon == std::wstring::npos) return;
        const std::string label = QString::fromStdWString(line.substr(0, colon)).toStdString();
        const std::wstring number = line.substr(colon + 2, line.size() - tail.size() - colon - 2);
        if (!seen.count(label)) seen[label] = std::stod(number);
    });
}

void KeepWindowRun(const std::map<std::string, double>& seen) {
    for (const auto& kv : seen) WindowTimes()[kv.first].push_back(kv.second);
}

std::wstring SampleText(int i, int kinds) {
    return std::to_wstring(i % kinds) + L"ABCDEFGHIJKLMN";
}

// --- cached text against QPainter ---

void BM_WindowTextRenderCacheHit(benchmark::State& state) {
    neet::CTextRenderer renderer;
    renderer.SetSize(30);
    neet::CTextRenderCache cache;
    cache.SetCapacity(30);
    bool hit = false;
    for (int i = 0; i < 10; ++i) {
        neet::CImage8 warm;
        cache.Render(renderer, warm, SampleText(i, 10), hit);
    }
    int i = 0, misses = 0;
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        neet::CImage8 image;
        cache.Render(renderer, image, SampleText(i++, 10), hit);
        misses += !hit;
        benchmark::DoNotOptimize(image.Pixels());
    }
    BenchRecord(state, timer, "cache");
    if (misses) state.SkipWithError("the cache missed a text it holds");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WindowTextRenderCacheHit)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_QPainterTextRender(benchmark::State& state) {
    neet::CTextRenderer renderer;
    renderer.SetSize(30);
    const QFont font = renderer.MakeFont();
    const QFontMetrics metrics(font);
    std::vector<QString> texts;
    int width = 1;
    for (int i = 0; i < 10; ++i) {
        texts.push_back(QString::fromStdWString(SampleText(i, 10)));
        width = std::max(width, metrics.horizontalAdvance(texts.back()));
    }
    int i = 0;
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        QImage image(width, metrics.height(), QImage::Format_Alpha8);
        image.fill(0);
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(QPointF(0, metrics.ascent()), texts[size_t(i++ % 10)]);
        painter.end();
        benchmark::DoNotOptimize(image.bits());
    }
    BenchRecord(state, timer, "qpainter");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_QPainterTextRender)->Unit(benchmark::kMicrosecond)->UseRealTime();

// --- the window's runs beside the same work, in turn within each iteration ---

// Runs the window's function and the benches' work in turn, which first alternating, so both
// meet the same load of a shared machine.
void InTurn(benchmark::State& state, const std::function<void(neet::CBenchLog&)>& window,
            const std::function<void()>& bench) {
    bool windowFirst = true;
    for (auto _ : state) {
        std::map<std::string, double> seen;
        neet::CBenchLog log = LineCatcher(seen);
        if (windowFirst) {
            window(log);
            bench();
        } else {
            bench();
            window(log);
        }
        KeepWindowRun(seen);
        windowFirst = !windowFirst;
    }
}

// Times work under key.
void Timed(const char* key, const std::function<void()>& work) {
    const Clock::time_point t0 = Clock::now();
    work();
    BenchTimes()[key].push_back(MsSince(t0));
}

void BM_PixelSetGetLines(benchmark::State& state) {
    neet::CImage32 image(kSide, kSide);
    InTurn(
        state, [](neet::CBenchLog& log) { neet::BenchPixelSetGet(log, kSide, kSetPasses); },
        [&] {
            Timed("Set (Plain)", [&] {
                for (int i = 0; i < kSetPasses; ++i)
                    for (int y = 0; y < kSide; ++y)
                        for (int x = 0; x < kSide; ++x) neet::SetPixel(image, x, y, 0xff00ff00u);
            });
            Timed("Set (Plain/Ptr)", [&] {
                for (int i = 0; i < kSetPasses; ++i) neet::SetPlainRows(image, 0xff00ff00u);
            });
            benchmark::DoNotOptimize(image.Pixels());
        });
}
BENCHMARK(BM_PixelSetGetLines)->Iterations(kRuns)->Unit(benchmark::kMillisecond)->UseRealTime();

// Ten draws of a fresh source onto a checkered destination, as the window's first pass makes.
void RotateTen(const char* key, bool bilinear, bool parallel) {
    neet::CImage32 dst(kRotSide, kRotSide), src(kRotSide, kRotSide);
    neet::Checker(dst, 0xffffffffu, 0xff000000u, 8);
    Timed(key, [&] {
        for (int i = 0; i < 10; ++i) neet::RotateStep(dst, src, i, bilinear, parallel);
    });
    benchmark::DoNotOptimize(dst.Pixels());
}

void BM_Rotate32Lines(benchmark::State& state) {
    InTurn(
        state, [](neet::CBenchLog& log) { neet::BenchRotate32(log, kRotSide); },
        [] {
            RotateTen("Rot (NA)", false, false);
            RotateTen("Rot (AA)", true, false);
            RotateTen("Rot (AA) MT", true, true);
        });
}
BENCHMARK(BM_Rotate32Lines)->Iterations(kRotRuns)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TextRenderCacheLines(benchmark::State& state) {
    neet::CTextRenderer renderer;
    renderer.SetSize(30);
    InTurn(
        state, [](neet::CBenchLog& log) { neet::BenchTextRenderCache(log); },
        [&] {
            Timed("TextRender 1000 times", [&] {
                for (int i = 0; i < 1000; ++i) {
                    neet::CImage32 image;
                    renderer.DrawSample(image, SampleText(i, 10));
                }
            });
            Timed("TextRenderCache 1000 times", [&] {
                neet::CTextRenderCache cache;
                cache.SetCapacity(30);
                bool hit = false;
                for (int i = 0; i < 1000; ++i) {
                    neet::CImage8 image;
                    cache.Render(renderer, image, SampleText(i, 10), hit);
                }
            });
        });
}
BENCHMARK(BM_TextRenderCacheLines)->Iterations(kRuns)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    if (!RunBenchmarksWithQt(argc, argv)) return 1;
    const auto& r = BenchResults();
    if (r.count("cache") && r.count("qpainter") && r.at("cache") > 0)
        std::printf("cached text render: %.4f ms, QPainter %.4f ms: %.1fx faster (goal 10x)\n",
                    r.at("cache"), r.at("qpainter"), r.at("qpainter") / r.at("cache"));
    std::printf("\n%-28s %12s %12s %8s\n", "window line", "window [ms]", "bench [ms]", "ratio");
    for (const auto& kv : BenchTimes()) {
        const auto w = WindowTimes().find(kv.first);
        if (w == WindowTimes().end()) continue;
        const double window = Median(w->second), bench = Median(kv.second);
        const double ratio = bench > 0 ? window / bench : 0;
        // The window's clock counts whole milliseconds: below ten, a line cannot hold 15 %.
        const char* verdict = bench < 10                       ? "below the clock's resolution"
                              : ratio >= 0.85 && ratio <= 1.15 ? "within 15 %"
                                                               : "OUTSIDE 15 %";
        std::printf("%-28s %12.1f %12.1f %8.3f  %s\n", kv.first.c_str(), window, bench, ratio,
                    verdict);
    }
    return 0;
}
