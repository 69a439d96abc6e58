// The 3D editor's view following a camera drag: one mouse move of the view controller (orbit,
// render, shadows, frame, checkerboard) to a finished 2048 x 2048 display image, for a ground
// divided 20 x 20 and 60 boxes divided 4 x 4; beside QPainter drawing the same projected
// segments and shadow polygons of each step over a checkerboard into a QImage of that size.
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QPolygonF>
#include <algorithm>
#include <vector>

#include "bench/scene3d_bench_support.h"
#include "engine/scene3d/view3d.h"
#include "image/plain/image.h"
#include "image/qt/screen_image.h"

namespace {

using namespace neet;

constexpr int kSide = 2048;

void BuildScene(C3DObjectList& list) {
    C3DObject* ground = list.AddPlane(Default3DGroundColor);
    ground->SetPlane(3000, 3000, 1, 1);
    ground->stage = true;
    ground->SetDivisions(20, 20);
    for (int i = 0; i < 60; ++i) {
        C3DObject* box = list.AddBox(Default3DBoxColor);
        box->SetBox(60 + i % 5 * 10, 40 + i % 7 * 15, 50 + i % 3 * 20);
        box->px = -1000 + (i % 10) * 220;
        box->pz = -800 + (i / 10) * 300;
        box->ry = i * 0.1;
        box->SetDivisions(4, 4);
        box->PlaceOnGround(0);
    }
}

struct TViewBench {
    C3DObjectList list;
    C3DScene scene;
    C3DView view{&scene, 1.0};

    TViewBench() {
        BuildScene(list);
        scene.SetObjectList(&list);
        scene.distance = 2500;
        view.SetRenderFrame(kSide, kSide);
        view.SetCameraMode(true);
        view.SetKeyQuery([](int) { return false; });
        view.Resize(nullptr, kSide, kSide);
    }
};

void Report(benchmark::State& state, std::vector<double>& frames) {
    if (frames.empty()) return;
    std::sort(frames.begin(), frames.end());
    state.counters["median_ms"] = frames[frames.size() / 2];
    state.counters["p99_ms"] = frames[std::min(frames.size() - 1, frames.size() * 99 / 100)];
}

void BM_ViewDragOurs(benchmark::State& state) {
    TViewBench b;
    b.view.MousePress(nullptr, 1000, 1000, 1);
    std::vector<double> frames;
    QElapsedTimer timer;
    int x = 1000;
    for (auto _ : state) {
        timer.start();
        b.view.MouseMove(nullptr, ++x, 1000);
        frames.push_back(double(timer.nsecsElapsed()) * 1e-6);
    }
    b.view.MouseRelease();
    Report(state, frames);
}

// The segments and shadows of each step come from our own render, taken outside the timing.
void BM_ViewDragQt(benchmark::State& state) {
    TViewBench b;
    constexpr int kPoses = 16;
    std::vector<T3DRenderTrace> traces(kPoses);
    b.view.MousePress(nullptr, 1000, 1000, 1);
    for (int i = 0; i < kPoses; ++i) {
        b.scene.SetTrace(&traces[i]);
        b.view.MouseMove(nullptr, 1001 + i, 1000);
    }
    b.scene.SetTrace(nullptr);
    b.view.MouseRelease();
    QImage display(kSide, kSide, QImage::Format_RGB32);
    QImage image(kSide, kSide, QImage::Format_ARGB32);
    QImage shadow(kSide, kSide, QImage::Format_ARGB32);
    QImage checker(16, 16, QImage::Format_RGB32);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            checker.setPixel(x, y, ((x / 8) ^ (y / 8)) ? 0xffe8e8e8u : 0xffd0d0d0u);
    std::vector<double> frames;
    QElapsedTimer timer;
    int pose = 0;
    QPolygonF poly;
    for (auto _ : state) {
        timer.start();
        const T3DRenderTrace& t = traces[pose++ % kPoses];
        PaintTraceWithQt(t, image, shadow, poly);
        QPainter d(&display);
        d.fillRect(display.rect(), QBrush(checker));
        d.drawImage(0, 0, image);
        d.setOpacity(16.0 / 255.0);
        d.drawImage(0, 0, shadow);
        d.setOpacity(128.0 / 255.0);
        d.setPen(Qt::black);
        d.drawRect(0, 0, kSide - 1, kSide - 1);
        d.end();
        frames.push_back(double(timer.nsecsElapsed()) * 1e-6);
    }
    Report(state, frames);
}

}  // namespace

BENCHMARK(BM_ViewDragOurs)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ViewDragQt)->Unit(benchmark::kMillisecond)->MinTime(2.0);
