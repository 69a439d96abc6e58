// The brush list: the 41 built-in rows repainted from a filled thumbnail cache; a row click to
// the repainted list at UI scales 1 and 2; 200 thumbnails rebuilt on the worker, with the longest
// stretch the GUI thread spent in one event-loop turn meanwhile. Anchors in the same run: a
// QListWidget of 200 rows with 175 x 35 icons painted into a QImage (goals: repaint within 4 ms,
// click within one 60 Hz frame and 2x the anchor), and the bare RenderBrushThumbnail calls for the
// same 200 brushes (goal 1.25x, the GUI thread never held over 8 ms).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "base/system/resource_folders.h"
#include "base/system/ui_scale.h"
#include "bench/bench_results.h"
#include "brush/engine/preview.h"
#include "brush/model/brush_presets.h"
#include "brush/script/script_resources.h"
#include "ui/panels/brush/brush_list_view.h"
#include "ui/panels/brush/widget_brush_list.h"

namespace {

constexpr int kThumbBrushes = 200;

// The kinds without tip files: presets 0..15, repeated.
std::vector<neet::CBrushInfo> ThumbBrushes() {
    std::vector<neet::CBrushInfo> out(kThumbBrushes);
    for (int i = 0; i < kThumbBrushes; ++i) neet::MakePresetBrush(out[size_t(i)], i % 16);
    return out;
}

// Delivers the pictures as they come back; longestMs gets the longest turn of the GUI thread's
// event loop that had work (waiting for the worker is not counted).
void Drain(BrushListView& view, double* longestMs) {
    QElapsedTimer turn;
    while (view.pendingThumbnails() > 0) {
        turn.start();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (longestMs) *longestMs = std::max(*longestMs, turn.nsecsElapsed() * 1e-6);
        QThread::usleep(200);
    }
}

// Fills the cache for every row of the list and waits for the pictures.
void FillCache(BrushListView& view) {
    int64_t now = 1;
    view.setClock([&now] { return now; });
    view.paint(nullptr);
    now += BrushListView::kThumbStillMs;
    view.processThumbnailRequests();
    Drain(view, nullptr);
    view.setClock([] { return int64_t(1); });
}

void BM_AnchorListWidget(benchmark::State& state) {
    neet::SetUIScale(double(state.range(0)));
    QListWidget list;
    const QSize icon(neet::ScaleUI(175), neet::ScaleUI(35));
    list.setIconSize(icon);
    QPixmap pixmap(icon);
    pixmap.fill(Qt::darkGray);
    for (int i = 0; i < 200; ++i) list.addItem(new QListWidgetItem(QIcon(pixmap), "Brush"));
    list.resize(neet::ScaleUI(240), neet::ScaleUI(41 * 35));
    QImage image(list.size(), QImage::Format_ARGB32_Premultiplied);
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        QPainter p(&image);
        list.render(&p);
    }
    BenchRecord(state, timer, state.range(0) == 1 ? "anchor 1" : "anchor 2");
    neet::SetUIScale(1.0);
}

void BM_RepaintFromCache(benchmark::State& state) {
    std::vector<neet::CBrushInfo> brushes(neet::kPresetBrushCount);
    for (int n = 0; n < neet::kPresetBrushCount; ++n) neet::MakePresetBrush(brushes[size_t(n)], n);
    std::vector<neet::TBrushGroup> groups;
    int current = 0, scroll = 0;
    BrushListView view;
    view.bind(nullptr, &brushes, &groups, &current, &scroll);
    view.setStyle(BrushListView::kStyleThumbnail);
    view.resize(neet::ScaleUI(240), view.rowHeight() * neet::kPresetBrushCount);
    FillCache(view);
    QImage target(view.width(), view.height(), QImage::Format_RGB32);
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        QPainter p(&target);
        view.paint(&p);
    }
    BenchRecord(state, timer, "repaint 41");
}

void BM_RowClick(benchmark::State& state) {
    neet::SetUIScale(double(state.range(0)));
    WidgetBrushList list;
    list.setListStyle(BrushListView::kStyleThumbnail);
    list.fillEmptyLists();
    list.resize(neet::ScaleUI(240), neet::ScaleUI(41 * 35));
    list.setListMode(WidgetBrushList::kModeBrush);
    list.setCurrentIndex(0);
    FillCache(list.view());
    QImage image(list.size(), QImage::Format_ARGB32_Premultiplied);
    const int h = list.view().rowHeight();
    int row = 0;
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        // Pens and airbrushes: rows whose activation loads no tip picture.
        row = (row + 1) % 8;
        const QPointF at(30, row * h + h / 2);
        QMouseEvent press(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(&list, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(&list, &release);
        QPainter p(&image);
        list.render(&p);
    }
    BenchRecord(state, timer, state.range(0) == 1 ? "click 1" : "click 2");
    neet::SetUIScale(1.0);
}

void BM_ThumbnailsBare(benchmark::State& state) {
    const std::vector<neet::CBrushInfo> brushes = ThumbBrushes();
    const int h = neet::ScaleUI(35);
    neet::CImage32 image;
    image.Resize(5 * h, h);
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        for (const neet::CBrushInfo& b : brushes) neet::RenderBrushThumbnail(b, image, 0);
    }
    BenchRecord(state, timer, "thumbs bare");
}

void BM_ThumbnailsWorker(benchmark::State& state) {
    std::vector<neet::CBrushInfo> brushes = ThumbBrushes();
    std::vector<neet::TBrushGroup> groups;
    int current = 0, scroll = 0;
    BrushListView view;
    view.bind(nullptr, &brushes, &groups, &current, &scroll);
    view.setStyle(BrushListView::kStyleThumbnail);
    view.resize(neet::ScaleUI(240), view.rowHeight() * kThumbBrushes);
    double longest = 0, handout = 0;
    int64_t now = 1;
    view.setClock([&now] { return now; });
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        view.clearThumbnailCache();
        view.paint(nullptr);
        now += BrushListView::kThumbStillMs;
        // Each timer call hands out what fits its budget; the rest goes on the next calls.
        QElapsedTimer turn;
        do {
            turn.start();
            view.processThumbnailRequests();
            handout = std::max(handout, turn.nsecsElapsed() * 1e-6);
            Drain(view, &longest);
        } while (view.handedOutAll() == false);
    }
    BenchRecord(state, timer, "thumbs worker");
    BenchResults()["gui longest"] = longest;
    BenchResults()["gui handout"] = handout;
}

BENCHMARK(BM_AnchorListWidget)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RepaintFromCache)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RowClick)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThumbnailsBare)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ThumbnailsWorker)->Unit(benchmark::kMillisecond)->Iterations(3);

void Ratio(const char* what, const char* key, const char* anchor) {
    const auto& r = BenchResults();
    if (r.count(key) && r.count(anchor) && r.at(anchor) > 0)
        std::printf("%s: %.3f ms, anchor %.3f ms, ratio %.2f\n", what, r.at(key), r.at(anchor),
                    r.at(key) / r.at(anchor));
}

}  // namespace

int main(int argc, char** argv) {
    QTemporaryDir root;
    neet::InitBrushImageResources();
    neet::InitBrushScriptResources();
    neet::SetUpBrushFolders(root.path().toStdWString());
    neet::CopyBuiltInScripts(neet::GetScriptFolder());
    if (!RunBenchmarksWithQt(argc, argv)) return 1;
    std::printf("\n");
    Ratio("repaint of the 41 presets from the cache (goal 4 ms)", "repaint 41", "anchor 1");
    Ratio("row click to repainted list, scale 1 (goal 2x)", "click 1", "anchor 1");
    Ratio("row click to repainted list, scale 2 (goal 2x)", "click 2", "anchor 2");
    PrintFrameShare("click 1");
    PrintFrameShare("click 2");
    Ratio("200 thumbnails on the worker (goal 1.25x)", "thumbs worker", "thumbs bare");
    if (BenchResults().count("gui longest"))
        std::printf(
            "longest GUI event-loop turn while rendering: %.2f ms, longest hand-out of "
            "8 renders %.2f ms (goal 8 ms)\n",
            BenchResults().at("gui longest"), BenchResults().at("gui handout"));
    return 0;
}
