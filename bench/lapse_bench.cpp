// The time-lapse recorder's tick and the preview player's frames.
// Recorder: one tick on a 20-layer 4096 x 4096 document after a stroke (the stroke untimed):
// reduced render, area resample to 720 x 720, difference and APNG frame; its 99th percentile must
// stay within one 60 Hz frame (16.7 ms). Peer: Qt doing the output half of the same work on an
// already flattened 2048 x 2048 picture (smooth scale to 720 x 720 and a PNG of it).
// The first frame of a recording is drawn a band per tick: the ticks it takes and the worst of
// them are reported beside the percentile.
// Player: a cached frame shown (goal 2 ms) and an uncached 4096 x 4096 frame composited and
// scaled to a 640 x 480 view (goal 41 ms); peer: QPainter drawing the flattened 4096 x 4096
// picture scaled smoothly into the same view, also paired with ours in each iteration.
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "base/system/clock.h"
#include "bench/bench_results.h"
#include "canvas/core/manager.h"
#include "canvas/input/canvas.h"
#include "engine/anime/anime.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "formats/lapse/time_lapse.h"
#include "ui/dialogs/dialog_onion_play.h"

namespace {

constexpr int kSide = 4096;
constexpr int kLayers = 20;

// Real milliseconds pushed forward by the bench, so recorder ticks fall due while the recorder's
// stage timings stay real.
int64_t gClock = 0;
int64_t Clock() {
    return gClock + std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count();
}

struct TDocument {
    std::unique_ptr<neet::CMangaManager> manager;
    std::unique_ptr<neet::KeshelCanvas> canvas;
};

TDocument& Document() {
    static TDocument doc = [] {
        TDocument d;
        d.manager = std::make_unique<neet::CMangaManager>();
        d.canvas = std::make_unique<neet::KeshelCanvas>(d.manager.get());
        neet::CMangaEngine* e = d.canvas->GetEngine();
        e->Initialize(kSide, kSide, neet::kLayer32bpp);
        for (int k = 1; k < kLayers; ++k) e->AddLayer(nullptr, false, false);
        for (int k = 0; k < kLayers; ++k) {
            neet::CMangaLayer* layer = e->GetLayer(k);
            for (int b = 0; b < 6; ++b)
                layer->GetImage32().FillRect(
                    (k * 191 + b * 617) % (kSide - 600), (k * 353 + b * 439) % (kSide - 600), 600,
                    400, 0xFF000000u | uint32_t(k * 12) << 16 | uint32_t(b * 40) << 8 | 0x80u);
            layer->MarkChanged();
            // Its mip levels, which the reduced drawing reads, as painting keeps them.
            layer->RefreshAll(false);
        }
        d.canvas->Resize(800, 600);
        return d;
    }();
    return doc;
}

// CPU seconds of the whole process (the pool's workers and the writer thread included).
double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double P99(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, v.size() * 99 / 100)];
}

void Stroke(neet::KeshelCanvas& canvas, int i) {
    const double y = 50 + (i * 37) % 500;
    canvas.OnPress(100, y, neet::TPenInput(1.0), -1, 3);
    canvas.OnMove(400, y + 20, neet::TPenInput(1.0), -1, 3);
    canvas.OnRelease(400, y + 20, neet::TPenInput(1.0), -1, 3);
}

void BM_RecorderTick(benchmark::State& state) {
    TDocument& d = Document();
    neet::SetTimeSource(&Clock);
    QTemporaryDir dir;
    neet::CMangaTimeLapse lapse;
    lapse.Start(dir.filePath("lapse.png").toStdWString(), 720, 720, 15, false, false, true);
    std::vector<double> ms;
    std::vector<double> cpuMs;
    int i = 0;
    // The ticks up to the first frame draw the whole document a band at a time.
    int firstFrameTicks = 0;
    double firstFrameWorst = 0.0;
    bool first = true;
    for (auto _ : state) {
        state.PauseTiming();
        Stroke(*d.canvas, i++);
        gClock += 100;
        state.ResumeTiming();
        const int64_t stages0[4] = {lapse.renderMs, lapse.resampleMs, lapse.diffMs, lapse.writeMs};
        const auto t0 = std::chrono::steady_clock::now();
        const double c0 = ProcessCpuSeconds();
        const bool added = lapse.RecordFrameIfDue(*d.canvas);
        if (first && getenv("LAPSE_STAGES"))
            std::printf("tick %d: render %lld resample %lld diff %lld write %lld ms\n", i,
                        (long long)(lapse.renderMs - stages0[0]),
                        (long long)(lapse.resampleMs - stages0[1]),
                        (long long)(lapse.diffMs - stages0[2]),
                        (long long)(lapse.writeMs - stages0[3]));
        benchmark::DoNotOptimize(added);
        ms.push_back(SecondsSince(t0) * 1000.0);
        cpuMs.push_back((ProcessCpuSeconds() - c0) * 1000.0);
        if (first) {
            ++firstFrameTicks;
            firstFrameWorst = std::max(firstFrameWorst, ms.back());
            first = !added;
        }
    }
    BenchResults()["recorder first ticks"] = firstFrameTicks;
    std::string firstTicks;
    for (int k = 0; k < firstFrameTicks + 2 && k < int(ms.size()); ++k)
        firstTicks += (k ? ", " : "") + std::to_string(ms[size_t(k)]).substr(0, 5);
    std::printf("recorder ticks up to the first frame and two after (ms): %s\n",
                firstTicks.c_str());
    BenchResults()["recorder first worst"] = firstFrameWorst;
    // The writer thread's backlog is part of the tick's cost only through skipped ticks.
    lapse.Flush();
    const double n = double(std::max<size_t>(ms.size(), 1));
    BenchResults()["recorder render"] = double(lapse.renderMs) / n;
    BenchResults()["recorder resample"] = double(lapse.resampleMs) / n;
    BenchResults()["recorder diff"] = double(lapse.diffMs) / n;
    BenchResults()["recorder hand-over"] = double(lapse.writeMs) / n;
    BenchResults()["recorder skipped"] = double(lapse.skipCount);
    BenchResults()["recorder frames"] = double(lapse.addCount);
    BenchResults()["recorder parts"] = double(lapse.partCount);
    BenchResults()["recorder bands"] = double(lapse.bandCount);
    if (!ms.empty()) BenchResults()["recorder first"] = ms.front();
    BenchResults()["recorder cpu p99"] = P99(cpuMs);
    lapse.Stop();
    {
        // For reference: the whole first picture drawn in one tick, as a forced frame does.
        neet::CMangaTimeLapse once;
        once.Start(dir.filePath("once.png").toStdWString(), 720, 720, 15, false, false, true);
        const auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(once.RecordFrame(*d.canvas, true, 1));
        BenchResults()["recorder whole at once"] = SecondsSince(t0) * 1000.0;
        once.Stop();
    }
    neet::SetTimeSource(nullptr);
    if (!ms.empty()) {
        BenchResults()["recorder p99"] = P99(ms);
        BenchResults()["recorder mean"] = [&] {
            double s = 0;
            for (double v : ms) s += v;
            return s / double(ms.size());
        }();
    }
}

void BM_QtScaleAndPng(benchmark::State& state) {
    QImage flat(2048, 2048, QImage::Format_ARGB32);
    flat.fill(0xFFFFFFFFu);
    {
        QPainter p(&flat);
        for (int k = 0; k < 120; ++k)
            p.fillRect((k * 191) % 1700, (k * 353) % 1700, 300, 200,
                       QColor::fromRgb(k * 2, 90, 128));
    }
    std::vector<double> ms;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const QImage frame = flat.scaled(720, 720, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        frame.save(&buffer, "PNG");
        ms.push_back(SecondsSince(t0) * 1000.0);
    }
    if (!ms.empty()) BenchResults()["qt p99"] = P99(ms);
}

void BM_PlayerFrame(benchmark::State& state) {
    const bool cached = state.range(0) != 0;
    TDocument& d = Document();
    neet::CMangaEngine* e = d.canvas->GetEngine();
    e->GetAnime()->enabled = true;
    neet::SetTimeSource(&Clock);
    gClock += 10000;
    DialogOnionPlay player(nullptr, [e] { return e; });
    WidgetOnionFrame* view = player.frameView();
    view->resize(640, 480);
    view->requestRebuild(true);
    view->rebuildIfDue();
    view->render(e, false, true, false);
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        if (!cached) {
            state.PauseTiming();
            view->clearCache();
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(view->render(e, false, true, false));
    }
    BenchRecord(state, timer, cached ? "player cached" : "player uncached");
    neet::SetTimeSource(nullptr);
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The uncached frame and the peer's scaled drawing in turn in each iteration (which goes first
// alternates), so both meet the same load; wall and process CPU medians of each.
void BM_PlayerUncachedPaired(benchmark::State& state) {
    TDocument& d = Document();
    neet::CMangaEngine* e = d.canvas->GetEngine();
    e->GetAnime()->enabled = true;
    neet::SetTimeSource(&Clock);
    gClock += 10000;
    DialogOnionPlay player(nullptr, [e] { return e; });
    WidgetOnionFrame* view = player.frameView();
    view->resize(640, 480);
    view->requestRebuild(true);
    view->rebuildIfDue();
    view->render(e, false, true, false);
    QImage flat(kSide, kSide, QImage::Format_ARGB32_Premultiplied);
    flat.fill(0xFFFFFFFFu);
    QImage target(640, 480, QImage::Format_ARGB32_Premultiplied);
    std::vector<double> wall[2], cpu[2];
    const auto timed = [&](int who) {
        const auto t0 = std::chrono::steady_clock::now();
        const double c0 = ProcessCpuSeconds();
        if (who == 0) {
            benchmark::DoNotOptimize(view->render(e, false, true, true));
        } else {
            QPainter p(&target);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawImage(QRect(80, 0, 480, 480), flat);
        }
        cpu[who].push_back((ProcessCpuSeconds() - c0) * 1000.0);
        wall[who].push_back(SecondsSince(t0) * 1000.0);
    };
    bool oursFirst = true;
    for (auto _ : state) {
        view->clearCache();
        timed(oursFirst ? 0 : 1);
        timed(oursFirst ? 1 : 0);
        oursFirst = !oursFirst;
    }
    BenchResults()["paired ours wall"] = Median(wall[0]);
    BenchResults()["paired ours cpu"] = Median(cpu[0]);
    BenchResults()["paired peer wall"] = Median(wall[1]);
    BenchResults()["paired peer cpu"] = Median(cpu[1]);
    BenchResults()["paired ours worst"] =
        wall[0].empty() ? 0.0 : *std::max_element(wall[0].begin(), wall[0].end());
    neet::SetTimeSource(nullptr);
}

void BM_QPainterScaledFrame(benchmark::State& state) {
    QImage flat(kSide, kSide, QImage::Format_ARGB32_Premultiplied);
    flat.fill(0xFFFFFFFFu);
    QImage target(640, 480, QImage::Format_ARGB32_Premultiplied);
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        QPainter p(&target);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRect(80, 0, 480, 480), flat);
    }
    BenchRecord(state, timer, "qpainter scaled");
}

BENCHMARK(BM_RecorderTick)->Unit(benchmark::kMillisecond)->Iterations(300);
BENCHMARK(BM_QtScaleAndPng)->Unit(benchmark::kMillisecond)->Iterations(300);
BENCHMARK(BM_PlayerFrame)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlayerFrame)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QPainterScaledFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlayerUncachedPaired)->Unit(benchmark::kMillisecond)->Iterations(60);

}  // namespace

int main(int argc, char** argv) {
    if (!RunBenchmarksWithQt(argc, argv)) return 1;
    double load[3] = {0, 0, 0};
    if (getloadavg(load, 3) == 3)
        std::printf("load average %.2f %.2f %.2f\n", load[0], load[1], load[2]);
    const auto& r = BenchResults();
    const auto at = [&r](const char* key) { return r.count(key) ? r.at(key) : 0.0; };
    std::printf(
        "recorder tick p99 %.2f ms (mean %.2f; goal <= 16.7), Qt peer p99 %.2f, ratio %.2f\n",
        at("recorder p99"), at("recorder mean"), at("qt p99"),
        at("qt p99") > 0 ? at("recorder p99") / at("qt p99") : 0.0);
    std::printf(
        "recorder: process CPU p99 %.2f ms; first tick %.2f ms; the first frame took %.0f ticks "
        "(%.0f bands of the whole document), the worst %.2f ms; %.0f frames added, %.0f drawn "
        "from the changed part\n",
        at("recorder cpu p99"), at("recorder first"), at("recorder first ticks"),
        at("recorder bands"), at("recorder first worst"), at("recorder frames"),
        at("recorder parts"));
    std::printf("recorder: the whole first picture in one tick (a forced frame) %.2f ms\n",
                at("recorder whole at once"));
    std::printf(
        "recorder stages per tick: render %.2f, resample %.2f, difference %.2f, hand-over %.2f "
        "ms; ticks skipped while the writer was behind: %.0f\n",
        at("recorder render"), at("recorder resample"), at("recorder diff"),
        at("recorder hand-over"), at("recorder skipped"));
    std::printf(
        "player: cached %.3f ms (goal <= 2), uncached %.2f ms (goal <= 41), QPainter peer "
        "%.2f ms, ratio %.2f\n",
        at("player cached"), at("player uncached"), at("qpainter scaled"),
        at("qpainter scaled") > 0 ? at("player uncached") / at("qpainter scaled") : 0.0);
    std::printf(
        "player uncached, paired with the peer in each iteration (medians): ours %.2f ms wall, "
        "%.2f ms CPU (worst %.2f; goal <= 41); QPainter %.2f ms wall, %.2f ms CPU; wall ratio "
        "%.2f\n",
        at("paired ours wall"), at("paired ours cpu"), at("paired ours worst"),
        at("paired peer wall"), at("paired peer cpu"),
        at("paired peer wall") > 0 ? at("paired ours wall") / at("paired peer wall") : 0.0);
    return 0;
}
