// Edit > Image Size on a 4096 x 4096 document of eight painted 32-bit layers, to 2900 and to
// 5600 pixels a side, on one thread: the resampling per layer beside pixman's separable
// convolution with a box kernel at the same ratio (one thread, a8r8g8b8 with opaque pixels), with
// the old layers' tiles reused as Image Size does after its history step and without, and the
// whole-document history step timed apart; and one layer resampled into destination tiles
// made beforehand, as pixman writes into a buffer made before; pixman is also run into memory
// made for each run, as the resize makes its layers' memory, and in turn with ours, both into
// memory made before, for a ratio under the same load, with the memory the resize maps anew a
// layer. Also the canvas-size preview's redraw after a keystroke on a 4096 x 4096 document of
// twenty layers, against one 60 Hz frame.
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QLineEdit>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "base/system/parallel.h"
#include "bench/bench_results.h"
#include "bench/paired_timing.h"
#include "engine/document/document.h"
#include "engine/history/undo.h"
#include "engine/history/undo_payload.h"
#include "engine/layer/layer.h"
#include "image/plain/resample.h"
#include "image/plain/tile_pool.h"
#include "image/tiles/scale.h"
#include "image/tiles/tile_image.h"
#include "ui/dialogs/size/dialog_canvas_resize.h"

#if BRELVANE_HAVE_PIXMAN
#include <pixman.h>
#endif

namespace {

constexpr int kSize = 4096;
constexpr int kLayers = 8;

uint32_t SourcePixel(int x, int y, int seed) {
    const uint32_t r = uint32_t(x * 3 + (y >> 2) + seed * 40) & 255;
    const uint32_t g = uint32_t(y * 5 + (x >> 3)) & 255;
    const uint32_t b = uint32_t((x ^ y) * 7 + seed) & 255;
    return 0xFF000000u | r << 16 | g << 8 | b;
}

const neet::CImageTile32& Painted(int seed) {
    static std::vector<std::unique_ptr<neet::CImageTile32>> images(kLayers);
    auto& image = images[size_t(seed % kLayers)];
    if (!image) {
        image = std::make_unique<neet::CImageTile32>(kSize, kSize);
        image->EnsureTilesInRect(0, 0, kSize, kSize);
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) image->SetPixel(x, y, SourcePixel(x, y, seed));
    }
    return *image;
}

// A document of `layers` painted 32-bit layers.
std::unique_ptr<neet::CMangaEngine> MakeDocument(int layers) {
    auto doc = std::make_unique<neet::CMangaEngine>();
    if (!doc->Initialize(kSize, kSize, neet::kLayer32bpp)) return nullptr;
    for (int i = 1; i < layers; ++i) {
        int index = 0;
        if (!doc->AddLayer(&index, true, false)) return nullptr;
    }
    for (int i = 0; i < layers; ++i)
        if (!doc->GetLayer(i)->GetImage32().CopyFrom(Painted(i))) return nullptr;
    return doc;
}

// The resampling alone: every layer of a fresh document, made outside the timing. With the
// second argument 1 the resize has the whole-document capture Image Size records just before
// it (taken outside the timing, as the history step is timed apart), so the later layers take
// the old layers' tiles; with 0 every new tile comes from the pool.
void ResampleDocument(benchmark::State& state) {
    const int side = int(state.range(0));
    const bool reuse = state.range(1) != 0;
    const bool was = neet::IsMultiThreaded();
    neet::SetMultiThreaded(false);
    QElapsedTimer timer;
    int64_t ns = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<neet::CMangaEngine> doc = MakeDocument(kLayers);
        if (!doc) {
            state.SkipWithError("document could not be painted");
            break;
        }
        auto capture = std::make_unique<neet::CMangaUndoDocument>();
        if (reuse && !capture->CaptureAll(doc.get(), nullptr, nullptr)) {
            state.SkipWithError("capture failed");
            break;
        }
        state.ResumeTiming();
        timer.start();
        const bool ok =
            doc->ResizeImage(side, side, nullptr, nullptr, false, reuse ? capture.get() : nullptr);
        ns += timer.nsecsElapsed();
        if (!ok) {
            state.SkipWithError("resample failed");
            break;
        }
        state.PauseTiming();
        doc.reset();
        capture.reset();
        state.ResumeTiming();
    }
    neet::SetMultiThreaded(was);
    if (state.iterations() > 0) {
        const double perLayer = double(ns) * 1e-6 / double(state.iterations()) / kLayers;
        BenchResults()[(reuse ? "reuse " : "layer ") + std::to_string(side)] = perLayer;
        state.counters["ms_per_layer"] = perLayer;
    }
}
BENCHMARK(ResampleDocument)
    ->Args({2900, 0})
    ->Args({2900, 1})
    ->Args({5600, 0})
    ->Args({5600, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The resampling alone of one layer into a destination whose tiles were made before, as pixman
// writes into a buffer it was handed: the same work as the peer, without the fresh memory.
void BM_ResampleLayerIntoMadeTiles(benchmark::State& state) {
    const int side = int(state.range(0));
    const neet::CImageTile32& source = Painted(0);
    neet::CImageTile32 made(side, side);
    if (!made.EnsureTilesInRect(0, 0, side, side)) {
        state.SkipWithError("destination could not be made");
        return;
    }
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        if (!neet::ScaleTile32(made, source, 0, 0, side, side, neet::kResampleArea, nullptr)) {
            state.SkipWithError("resample failed");
            break;
        }
    }
    BenchRecord(state, timer, ("made " + std::to_string(side)).c_str());
}
BENCHMARK(BM_ResampleLayerIntoMadeTiles)
    ->Arg(2900)
    ->Arg(5600)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The history step of the whole document, taken apart from the resampling.
void BM_ImageSizeHistoryStep(benchmark::State& state) {
    std::unique_ptr<neet::CMangaEngine> doc = MakeDocument(kLayers);
    if (!doc) {
        state.SkipWithError("document could not be painted");
        return;
    }
    QElapsedTimer timer;
    int64_t ns = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto undo = std::make_unique<neet::CMangaUndo>(doc.get());
        state.ResumeTiming();
        timer.start();
        const bool ok = undo->PushAll(doc.get(), "Resolution", nullptr);
        ns += timer.nsecsElapsed();
        if (!ok) {
            state.SkipWithError("step failed");
            break;
        }
        state.PauseTiming();
        undo.reset();
        state.ResumeTiming();
    }
    if (state.iterations() > 0)
        BenchResults()["step"] = double(ns) * 1e-6 / double(state.iterations());
}
BENCHMARK(BM_ImageSizeHistoryStep)->Unit(benchmark::kMillisecond)->UseRealTime();

#if BRELVANE_HAVE_PIXMAN
// The source image of the pixman runs, set up for a box-kernel separable convolution to
// side x side.
pixman_image_t* PixmanBoxSource(std::vector<uint32_t>& src, int side) {
    src.resize(size_t(kSize) * kSize);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) src[size_t(y) * kSize + x] = SourcePixel(x, y, 0);
    pixman_image_t* s =
        pixman_image_create_bits(PIXMAN_a8r8g8b8, kSize, kSize, src.data(), kSize * 4);
    const pixman_fixed_t ratio = pixman_double_to_fixed(double(kSize) / side);
    pixman_transform_t scale;
    pixman_transform_init_scale(&scale, ratio, ratio);
    pixman_image_set_transform(s, &scale);
    int n = 0;
    pixman_fixed_t* params = pixman_filter_create_separable_convolution(
        &n, ratio, ratio, PIXMAN_KERNEL_IMPULSE, PIXMAN_KERNEL_IMPULSE, PIXMAN_KERNEL_BOX,
        PIXMAN_KERNEL_BOX, 1, 1);
    pixman_image_set_filter(s, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, params, n);
    free(params);
    pixman_image_set_repeat(s, PIXMAN_REPEAT_PAD);
    return s;
}

// One layer's pixels to side x side through a box-kernel separable convolution, into a buffer
// made once.
void BM_PixmanBoxConvolution(benchmark::State& state) {
    const int side = int(state.range(0));
    std::vector<uint32_t> src, dst(size_t(side) * side);
    pixman_image_t* s = PixmanBoxSource(src, side);
    pixman_image_t* d = pixman_image_create_bits(PIXMAN_a8r8g8b8, side, side, dst.data(), side * 4);
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_SRC, s, nullptr, d, 0, 0, 0, 0, 0, 0, side, side);
        benchmark::DoNotOptimize(dst.data());
    }
    BenchRecord(state, timer, ("pixman " + std::to_string(side)).c_str());
    pixman_image_unref(s);
    pixman_image_unref(d);
}

// The same for a document's layers, each into memory made for it in the run and let go outside
// the timing, as Image Size makes the new layers' memory: the peer of the whole resample, fresh
// pages included.
void BM_PixmanBoxConvolutionIntoFreshMemory(benchmark::State& state) {
    const int side = int(state.range(0));
    std::vector<uint32_t> src;
    pixman_image_t* s = PixmanBoxSource(src, side);
    QElapsedTimer timer;
    int64_t ns = 0;
    for (auto _ : state) {
        std::vector<std::unique_ptr<uint32_t[]>> layers(kLayers);
        timer.start();
        for (auto& dst : layers) {
            dst.reset(new uint32_t[size_t(side) * side]);
            pixman_image_t* d =
                pixman_image_create_bits(PIXMAN_a8r8g8b8, side, side, dst.get(), side * 4);
            pixman_image_composite32(PIXMAN_OP_SRC, s, nullptr, d, 0, 0, 0, 0, 0, 0, side, side);
            benchmark::DoNotOptimize(dst.get());
            pixman_image_unref(d);
        }
        ns += timer.nsecsElapsed();
        state.PauseTiming();
        layers.clear();
        state.ResumeTiming();
    }
    if (state.iterations() > 0)
        BenchResults()["pixman fresh " + std::to_string(side)] =
            double(ns) * 1e-6 / double(state.iterations()) / kLayers;
    pixman_image_unref(s);
}
BENCHMARK(BM_PixmanBoxConvolutionIntoFreshMemory)
    ->Arg(2900)
    ->Arg(5600)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_PixmanBoxConvolution)
    ->Arg(2900)
    ->Arg(5600)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// One layer into destination tiles made before and pixman into a buffer made before, in turn
// within each iteration so that both meet the same load: the resampler's own speed, one thread
// each. ratio_wall and ratio_cpu are ours over pixman's.
void BM_PairedResampleAgainstPixman(benchmark::State& state) {
    const int side = int(state.range(0));
    const bool was = neet::IsMultiThreaded();
    neet::SetMultiThreaded(false);
    const neet::CImageTile32& source = Painted(0);
    neet::CImageTile32 made(side, side);
    std::vector<uint32_t> src, dst(size_t(side) * side);
    pixman_image_t* s = PixmanBoxSource(src, side);
    pixman_image_t* d = pixman_image_create_bits(PIXMAN_a8r8g8b8, side, side, dst.data(), side * 4);
    if (!made.EnsureTilesInRect(0, 0, side, side)) {
        state.SkipWithError("destination could not be made");
    } else {
        RunPaired(
            state,
            [&] {
                neet::ScaleTile32(made, source, 0, 0, side, side, neet::kResampleArea, nullptr);
            },
            [&] {
                pixman_image_composite32(PIXMAN_OP_SRC, s, nullptr, d, 0, 0, 0, 0, 0, 0, side,
                                         side);
                benchmark::DoNotOptimize(dst.data());
            });
        BenchResults()["paired " + std::to_string(side)] = state.counters["ratio_cpu"];
    }
    pixman_image_unref(s);
    pixman_image_unref(d);
    neet::SetMultiThreaded(was);
}
BENCHMARK(BM_PairedResampleAgainstPixman)
    ->Arg(2900)
    ->Arg(5600)
    ->Iterations(6)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Image Size as the command runs it after its history step (the old layers' tiles reused) and
// pixman's box convolution of one layer into a buffer made once, in turn within each iteration
// so that both meet the same load, one thread each; the document and its capture are made
// outside the timing. ratio_cpu and ratio_wall are ours a layer over pixman's.
void BM_PairedImageSizeAgainstPixman(benchmark::State& state) {
    const int side = int(state.range(0));
    const bool was = neet::IsMultiThreaded();
    neet::SetMultiThreaded(false);
    std::vector<uint32_t> src, dst(size_t(side) * side);
    pixman_image_t* s = PixmanBoxSource(src, side);
    pixman_image_t* d = pixman_image_create_bits(PIXMAN_a8r8g8b8, side, side, dst.data(), side * 4);
    std::vector<double> wall[2], cpu[2], freshMb;
    const neet::CTilePool* pool = neet::CTilePool::ForBlockBytes(size_t(128) * 128 * 4);
    bool oursFirst = true;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<neet::CMangaEngine> doc = MakeDocument(kLayers);
        auto capture = std::make_unique<neet::CMangaUndoDocument>();
        if (!doc || !capture->CaptureAll(doc.get(), nullptr, nullptr)) {
            state.SkipWithError("document could not be made");
            break;
        }
        state.ResumeTiming();
        for (int turn = 0; turn < 2; ++turn) {
            const bool ours = (turn == 0) == oursFirst;
            const auto w0 = std::chrono::steady_clock::now();
            const double c0 = ThreadCpuMs();
            if (ours) {
                const int64_t slabs = pool->Counts().slabs;
                doc->ResizeImage(side, side, nullptr, nullptr, false, capture.get());
                freshMb.push_back(double(pool->Counts().slabs - slabs) *
                                  double(neet::CTilePool::kSlabBytes) / double(1 << 20) / kLayers);
            } else {
                pixman_image_composite32(PIXMAN_OP_SRC, s, nullptr, d, 0, 0, 0, 0, 0, 0, side,
                                         side);
                benchmark::DoNotOptimize(dst.data());
            }
            const double layers = ours ? kLayers : 1;
            cpu[ours ? 0 : 1].push_back((ThreadCpuMs() - c0) / layers);
            wall[ours ? 0 : 1].push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - w0)
                    .count() /
                layers);
        }
        oursFirst = !oursFirst;
        state.PauseTiming();
        doc.reset();
        capture.reset();
        state.ResumeTiming();
    }
    const double oc = MedianOf(cpu[0]), pc = MedianOf(cpu[1]);
    const double ow = MedianOf(wall[0]), pw = MedianOf(wall[1]);
    state.counters["ours_cpu_ms"] = oc;
    state.counters["pixman_cpu_ms"] = pc;
    state.counters["ratio_cpu"] = pc > 0 ? oc / pc : 0;
    state.counters["ratio_wall"] = pw > 0 ? ow / pw : 0;
    // Slabs the resize had to map anew, a layer: pages never touched before.
    state.counters["fresh_mb_per_layer"] = MedianOf(freshMb);
    if (oc > 0) BenchResults()["paired reuse " + std::to_string(side)] = pc / oc;
    pixman_image_unref(s);
    pixman_image_unref(d);
    neet::SetMultiThreaded(was);
}
BENCHMARK(BM_PairedImageSizeAgainstPixman)
    ->Arg(2900)
    ->Arg(5600)
    ->Iterations(4)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
#endif

// The canvas-size preview after a keystroke: the field read, the outline placed and the view
// redrawn.
void BM_CanvasSizePreviewRedraw(benchmark::State& state) {
    std::unique_ptr<neet::CMangaEngine> doc = MakeDocument(20);
    if (!doc) {
        state.SkipWithError("document could not be painted");
        return;
    }
    DialogCanvasResize dialog;
    dialog.setSize(kSize, kSize);
    if (!dialog.preview()->setDocument(*doc)) {
        state.SkipWithError("thumbnail failed");
        return;
    }
    int typed = 0;
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        const QString text = QString::number(3000 + (typed++ % 2000));
        dialog.widthField()->setText(text);
        dialog.onEditWidth(text);
        benchmark::DoNotOptimize(dialog.preview()->redraw().constBits());
    }
    BenchRecord(state, timer, "preview");
}
BENCHMARK(BM_CanvasSizePreviewRedraw)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (!RunBenchmarksWithQt(argc, argv)) return 1;
    const auto& r = BenchResults();
    for (int side : {2900, 5600}) {
        const std::string ours = "layer " + std::to_string(side);
        const std::string peer = "pixman " + std::to_string(side);
        if (r.count(ours) && r.count(peer) && r.at(ours) > 0)
            std::printf("to %d: %.1f ms a layer, pixman box %.1f ms: ratio %.2f (goal >= 1)\n",
                        side, r.at(ours), r.at(peer), r.at(peer) / r.at(ours));
        const std::string reused = "reuse " + std::to_string(side);
        if (r.count(reused) && r.count(peer) && r.at(reused) > 0)
            std::printf(
                "  reusing the old layers' tiles: %.1f ms a layer: ratio %.2f (goal >= 1)\n",
                r.at(reused), r.at(peer) / r.at(reused));
        const std::string pairedReuse = "paired reuse " + std::to_string(side);
        if (r.count(pairedReuse))
            std::printf("  reusing, in turn with pixman, thread CPU: ratio %.2f (goal >= 1)\n",
                        r.at(pairedReuse));
        const std::string fresh = "pixman fresh " + std::to_string(side);
        if (r.count(ours) && r.count(fresh) && r.at(ours) > 0)
            std::printf("  pixman into fresh memory %.1f ms: ratio %.2f\n", r.at(fresh),
                        r.at(fresh) / r.at(ours));
        const std::string paired = "paired " + std::to_string(side);
        if (r.count(paired) && r.at(paired) > 0)
            std::printf("  in turn with pixman, thread CPU: ratio %.2f (goal >= 1)\n",
                        1.0 / r.at(paired));
        const std::string made = "made " + std::to_string(side);
        if (r.count(made) && r.count(peer) && r.at(made) > 0)
            std::printf("  into made tiles: %.1f ms a layer: ratio %.2f\n", r.at(made),
                        r.at(peer) / r.at(made));
    }
    if (r.count("step")) std::printf("history step of %d layers: %.1f ms\n", kLayers, r.at("step"));
    if (r.count("preview"))
        std::printf("canvas-size preview redraw: %.3f ms, %.0f%% of a 16.7 ms frame\n",
                    r.at("preview"), r.at("preview") / 16.7 * 100);
    return 0;
}
