// The navigator on a large document: a 4096 x 4096 document of 100 raster layers (an opaque base
// and 99 blocks of 1024 x 1024, half of them translucent; blocks rather than whole layers keep
// the run within one machine share's memory) shown in a 1920 x 1080 view.
// - the picture redraw the window runs after the document rested (whole document reduced, then
//   stretched into the panel's picture), goal within 50 ms;
// - one left-drag step on the picture: the canvas scrolled to the point under the pointer and
//   its 1920 x 1080 view image redrawn, goal within one 60 Hz frame;
// - the anchor in the same run: QImage::scaled (smooth) of the flattened document to the
//   picture's size.
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QImage>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#include "bench/bench_results.h"
#include "canvas/controller/controller.h"
#include "canvas/core/manager.h"
#include "canvas/view/navigator.h"
#include "canvas/view/view.h"
#include "engine/document/document.h"
#include "engine/history/undo.h"
#include "engine/layer/layer.h"
#include "engine/render/drawer.h"
#include "image/plain/image.h"

namespace {

constexpr int kDoc = 4096;
constexpr int kLayers = 100;
constexpr int kBlock = 1024;
constexpr int kViewW = 1920;
constexpr int kViewH = 1080;
// The dock's picture at its default size.
constexpr int kPanelW = 260;
constexpr int kPanelH = 200;

uint32_t Colour(int i) {
    const uint32_t h = uint32_t(i + 1) * 2654435761u;
    return 0xFF000000u | (h >> 8);
}

struct TNaviBench {
    neet::CMangaManager core;
    std::unique_ptr<neet::CMangaEngine> doc;
    std::unique_ptr<neet::CMangaView> view;
    std::unique_ptr<neet::CMangaUndo> undo;
    std::unique_ptr<neet::CMangaCanvasController> controller;
    neet::CMangaNavigator navi;

    TNaviBench() {
        doc = core.NewEngine();
        doc->Initialize(kDoc, kDoc, neet::kLayer32bpp);
        doc->checkerBG = false;
        neet::CMangaLayer* base = doc->GetLayer(0);
        for (int y = 0; y < kDoc; y += 256) base->GetImage32().FillRect(0, y, kDoc, 256, Colour(y));
        base->RefreshAll(false);
        for (int i = 1; i < kLayers; ++i) {
            int index = 0;
            neet::CMangaLayer* l = doc->AddLayer(&index, false, false);
            if (!l) break;
            const int x = (i * 397) % (kDoc - kBlock), y = (i * 631) % (kDoc - kBlock);
            if (i % 2) l->SetAlpha(160);
            l->GetImage32().FillRect(x, y, kBlock, kBlock, Colour(i * 5) & 0xC0FFFFFFu);
            l->RefreshAll(false);
        }
        view = std::make_unique<neet::CMangaView>(doc.get());
        view->SetSize(kViewW, kViewH);
        undo = std::make_unique<neet::CMangaUndo>(doc.get());
        controller = std::make_unique<neet::CMangaCanvasController>(view.get(), undo.get(), core);
        view->UpdateAll();
        navi.UpdateImage(view.get(), kPanelW, kPanelH, 1, true);
    }
};

TNaviBench& Bench() {
    static TNaviBench* bench = new TNaviBench();
    return *bench;
}

void BM_NaviPictureRedraw(benchmark::State& state) {
    TNaviBench& b = Bench();
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        b.navi.RedrawPicture(*b.view);
        benchmark::DoNotOptimize(b.doc->naviImage->RowPtr(0));
    }
    BenchRecord(state, timer, "picture redraw");
    state.counters["layers"] = b.doc->GetLayers()->GetCount();
    state.counters["picture_w"] = b.doc->naviImage->width;
}

void BM_NaviDragStep(benchmark::State& state) {
    TNaviBench& b = Bench();
    const int cx = kPanelW / 2, cy = kPanelH / 2;
    b.navi.OnPress(b.controller.get(), cx, cy, neet::kNaviButtonLeft);
    b.view->UpdateInteractive();
    int step = 0;
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        // Back and forth across the picture, as a hand moving the frame does.
        const int dx = (step++ % 16) * 4 - 32;
        b.navi.OnMove(b.controller.get(), cx + dx, cy + dx / 2, neet::kNaviButtonLeft);
        b.view->UpdateInteractive();
        benchmark::DoNotOptimize(b.view->GetScreenImage());
    }
    BenchRecord(state, timer, "drag step");
    b.navi.OnRelease(b.controller.get());
}

void BM_QtScaledAnchor(benchmark::State& state) {
    TNaviBench& b = Bench();
    static QImage* flat = [&b] {
        neet::CImage32 image(kDoc, kDoc);
        neet::CMangaDrawOption option;
        option.background = 0xFFFFFFFFu;
        b.doc->RenderToImage(nullptr, image, option, nullptr);
        auto* q = new QImage(kDoc, kDoc, QImage::Format_ARGB32);
        for (int y = 0; y < kDoc; ++y)
            std::memcpy(q->scanLine(y), image.RowPtr(y), size_t(kDoc) * 4);
        return q;
    }();
    const int w = b.doc->naviImage->width, h = b.doc->naviImage->height;
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        QImage small = flat->scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        benchmark::DoNotOptimize(small.constBits());
    }
    BenchRecord(state, timer, "qt scaled");
}

BENCHMARK(BM_NaviPictureRedraw)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_NaviDragStep)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_QtScaledAnchor)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    if (!RunBenchmarksWithQt(argc, argv)) return 1;
    const auto& r = BenchResults();
    if (r.count("picture redraw") && r.count("qt scaled") && r.at("qt scaled") > 0)
        std::printf("\npicture redraw: %.2f ms (goal 50), QImage::scaled %.2f ms, ratio %.2f\n",
                    r.at("picture redraw"), r.at("qt scaled"),
                    r.at("picture redraw") / r.at("qt scaled"));
    PrintFrameShare("drag step");
    return 0;
}
