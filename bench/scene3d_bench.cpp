// The 3D scene on the CPU: orbiting a ground divided 20 x 20 and 60 boxes divided 4 x 4 on a
// 2048 x 2048 view (one camera step to a finished picture, shadows composited), beside Qt's raster
// engine drawing the same projected segments and shadow polygons into a QImage and, where it is
// installed, OSMesa's llvmpipe drawing them into an offscreen buffer; and a pick among 200 boxes
// beside a peer testing the same projected faces with QPolygonF.
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QPolygonF>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "bench/scene3d_bench_support.h"
#include "engine/scene3d/scene3d.h"
#include "image/plain/image.h"
#include "image/plain/image_ops.h"
#include "image/spans/paint_init.h"
#ifdef BRELVANE_HAVE_OSMESA
#include "bench/scene3d_osmesa_peer.h"
#endif

namespace {

using namespace neet;

constexpr int kSide = 2048;
constexpr double kStep = 0.01;  // radians of yaw per mouse step

void BuildScene(C3DObjectList& list, int boxes, int divisions) {
    C3DObject* ground = list.AddPlane(Default3DGroundColor);
    ground->SetPlane(3000, 3000, 1, 1);
    ground->stage = true;
    ground->SetDivisions(20, 20);
    for (int i = 0; i < boxes; ++i) {
        C3DObject* box = list.AddBox(Default3DBoxColor);
        box->SetBox(60 + i % 5 * 10, 40 + i % 7 * 15, 50 + i % 3 * 20);
        box->px = -1000 + (i % 10) * 220;
        box->pz = -800 + (i / 10) * 300;
        box->ry = i * 0.1;
        box->SetDivisions(divisions, divisions);
        box->PlaceOnGround(0);
    }
}

// The scene seen from 2500 units away.
struct TBenchScene {
    C3DObjectList list;
    C3DScene scene;

    TBenchScene(int boxes, int divisions) {
        BuildScene(list, boxes, divisions);
        scene.SetObjectList(&list);
        scene.distance = 2500;
        scene.UpdateEye();
    }
};

void Composite(CImage32& image, const CImage32& shadow) {
    TPaintContext32 ctx;
    InitPaintContext32(ctx, kOpKeyedCopy);
    ctx.key = TPixel32::FromWord(0xffff0000u);
    ctx.opacity = 16;
    Blt(image, ctx, 0, 0, shadow, 0, 0, shadow.width, shadow.height);
}

void ReportFrames(benchmark::State& state, std::vector<double>& frames) {
    if (frames.empty()) return;
    std::sort(frames.begin(), frames.end());
    state.counters["median_ms"] = frames[frames.size() / 2];
    state.counters["p99_ms"] = frames[std::min(frames.size() - 1, frames.size() * 99 / 100)];
}

// The pixels a finished picture changed from white: the peers must draw about as much as we do.
template <typename TRow>
void ReportInk(benchmark::State& state, const TRow& row) {
    size_t ink = 0;
    for (int y = 0; y < kSide; ++y) {
        const uint32_t* r = row(y);
        for (int x = 0; x < kSide; ++x) ink += (r[x] & 0xffffffu) != 0xffffffu;
    }
    state.counters["ink_px"] = double(ink);
}

// The segments and shadow polygons of kPoses steps of the orbit, taken from our render outside
// the timing for the peers to draw.
constexpr int kPoses = 16;
std::vector<T3DRenderTrace> TraceOrbit(TBenchScene& bench) {
    C3DScene& scene = bench.scene;
    std::vector<T3DRenderTrace> traces(kPoses);
    CImage32 scratch(kSide, kSide), scratchShadow(kSide, kSide);
    for (int i = 0; i < kPoses; ++i) {
        scene.ry += kStep;
        scene.UpdateEye();
        scene.SetTrace(&traces[i]);
        scene.Render(scratch, &scratchShadow, TRect(0, 0, kSide, kSide));
    }
    scene.SetTrace(nullptr);
    return traces;
}

void BM_OrbitOurs(benchmark::State& state) {
    TBenchScene bench(60, 4);
    C3DScene& scene = bench.scene;
    CImage32 image(kSide, kSide), shadow(kSide, kSide);
    std::vector<double> frames;
    QElapsedTimer timer;
    for (auto _ : state) {
        timer.start();
        scene.ry += kStep;
        scene.UpdateEye();
        FillRect(image, 0, 0, kSide, kSide, 0xffffffffu);
        FillRect(shadow, 0, 0, kSide, kSide, 0xffff0000u);
        scene.Render(image, &shadow, TRect(0, 0, kSide, kSide));
        Composite(image, shadow);
        frames.push_back(double(timer.nsecsElapsed()) * 1e-6);
    }
    ReportFrames(state, frames);
    ReportInk(state, [&image](int y) { return image.RowPtr(y); });
}

// The same pictures through QPainter: the segments and shadow polygons of each step are taken
// from our render beforehand, outside the timing.
void BM_OrbitQt(benchmark::State& state) {
    TBenchScene bench(60, 4);
    const std::vector<T3DRenderTrace> traces = TraceOrbit(bench);
    QImage image(kSide, kSide, QImage::Format_ARGB32);
    QImage shadow(kSide, kSide, QImage::Format_ARGB32);
    std::vector<double> frames;
    QElapsedTimer timer;
    int pose = 0;
    QPolygonF poly;
    for (auto _ : state) {
        timer.start();
        const T3DRenderTrace& t = traces[pose++ % kPoses];
        PaintTraceWithQt(t, image, shadow, poly);
        QPainter p(&image);
        p.setOpacity(16.0 / 255.0);
        p.drawImage(0, 0, shadow);
        p.end();
        frames.push_back(double(timer.nsecsElapsed()) * 1e-6);
    }
    ReportFrames(state, frames);
    ReportInk(state, [&image](int y) {
        return reinterpret_cast<const uint32_t*>(image.constScanLine(y));
    });
}

#ifdef BRELVANE_HAVE_OSMESA
// The same pictures through OSMesa (llvmpipe, on the CPU like us), finished by glFinish.
void BM_OrbitOSMesa(benchmark::State& state) {
    TBenchScene bench(60, 4);
    const std::vector<T3DRenderTrace> traces = TraceOrbit(bench);
    COSMesaTracePainter painter(kSide, kSide);
    if (!painter.Ready()) {
        state.SkipWithError("no OSMesa context");
        return;
    }
    std::vector<double> frames;
    QElapsedTimer timer;
    int pose = 0;
    for (auto _ : state) {
        timer.start();
        painter.Paint(traces[pose++ % kPoses]);
        frames.push_back(double(timer.nsecsElapsed()) * 1e-6);
    }
    ReportFrames(state, frames);
    ReportInk(state, [&painter](int y) { return painter.Pixels().data() + size_t(y) * kSide; });
}
#endif

void BM_Pick200Ours(benchmark::State& state) {
    TBenchScene bench(200, 1);
    C3DScene& scene = bench.scene;
    const TRect vp(0, 0, kSide, kSide);
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(scene.Pick(vp, 300 + (i * 37) % 1400, 500 + (i * 53) % 1000));
        ++i;
    }
}

// The same faces projected the same way, tested with QPolygonF and kept when nearer.
void BM_Pick200Qt(benchmark::State& state) {
    TBenchScene bench(200, 1);
    C3DObjectList& list = bench.list;
    C3DScene& scene = bench.scene;
    const TRect vp(0, 0, kSide, kSide);
    scene.SetViewport(vp);
    int i = 0;
    QPolygonF poly;
    for (auto _ : state) {
        const QPointF at(300 + (i * 37) % 1400, 500 + (i * 53) % 1000);
        scene.SetViewport(vp);
        const TMatrix4 view = scene.ViewMatrix();
        double best = k3DFar;
        int result = -1;
        for (int k = 0; k < list.GetCount(); ++k) {
            const C3DObject& o = *list.GetItem(k);
            if (o.IsGround()) continue;
            const TMatrix4 mv = o.ModelMatrix(scene.ry) * view;
            for (const T3DFace& f : o.faces.Faces()) {
                poly.clear();
                double depth = 0;
                for (int j = 0; j < f.count; ++j) {
                    const TPoint3 v = mv.Transform(o.mesh.GetVertex(f.idx[j])->Position());
                    depth += v.z;
                    const TPoint2 s = scene.Project(v);
                    poly << QPointF(s.x, s.y);
                }
                depth /= f.count;
                if (depth < best && depth >= 2 && poly.containsPoint(at, Qt::OddEvenFill)) {
                    best = depth;
                    result = k;
                }
            }
        }
        benchmark::DoNotOptimize(result);
        ++i;
    }
}

}  // namespace

BENCHMARK(BM_OrbitOurs)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(BM_OrbitQt)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
#ifdef BRELVANE_HAVE_OSMESA
BENCHMARK(BM_OrbitOSMesa)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
#endif
BENCHMARK(BM_Pick200Ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Pick200Qt)->Unit(benchmark::kMicrosecond);
