// The free transform command on a fully painted 4096 x 4096 32-bit layer: a 30 degree turn at
// scale 0.8, bilinear and bicubic, committed as one step (restore, step, clear, render into the
// grown layer) on the calling thread and with the thread pool; beside pixman drawing the same
// turned and scaled box (premultiplied a8r8g8b8, opaque, converted before timing) with
// PIXMAN_OP_SRC, an affine transform and PIXMAN_FILTER_BILINEAR or a separable cubic
// convolution, row by row over the box's spans. The capture before each commit and the undo
// after it are not timed. The commit's own draw (the layer's copy turned into a destination made
// up front) is timed alone as well, since the commit also restores the layer, records its
// history step (which takes the captured tiles as they are), clears and grows the layer. After
// the runs the program prints each speed as a multiple of pixman's (pixman time over ours).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/system/parallel.h"
#include "bench/transform_bench_support.h"
#include "engine/command/controller.h"
#include "engine/command/transform_layers.h"
#include "engine/document/document.h"
#include "engine/document/document_view.h"
#include "engine/history/undo.h"
#include "engine/layer/layer.h"
#include "image/tiles/tile_image.h"
#include "image/transform/quad.h"
#include "image/transform/transform.h"

namespace {

using neet::CImageTile32;

constexpr int kSize = 4096;
// Shared by the commit, the draw alone and pixman, so changing the angle or kScale changes all
// three; the fixed 4480 side in Draw and kDst must then still hold the turned box.
constexpr double kAngle = 30.0 * 3.14159265358979323846 / 180.0;
constexpr double kScale = 0.8;

using transform_bench::Results;
using transform_bench::SourcePixel;

// The objects are wired by pointer and built in declaration order: the view and the undo take the
// document, and the controller takes both of them. Keep that order, or one of them is handed the
// address of a member that is not yet constructed.
struct TScene {
    neet::CMangaEngine doc;
    neet::CMangaDocumentView view{&doc};
    neet::CMangaUndo undo{&doc};
    neet::CMangaController controller{&view, &undo};
    neet::CTransform transform;

    TScene() {
        doc.Initialize(kSize, kSize, neet::kLayer32bpp);
        // CommitTransform gets no transform argument and the controller is built from the view and
        // the undo alone, so the view has to know the transform that Commit fills in.
        view.AttachTransform(&transform);
        CImageTile32& image = doc.GetLayer(0)->GetImage32();
        image.EnsureTilesInRect(0, 0, kSize, kSize);
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) image.SetPixel(x, y, SourcePixel(x, y));
        // The pixels were written straight into the image rather than through the layer, so the
        // layer is told afterwards.
        doc.GetLayer(0)->OnUpdate();
    }
};

// Built on the first call, before that run's timed loop, then shared by the commit and draw runs
// and kept until the program ends. A run must therefore leave the layer as it found it.
TScene& Scene() {
    static TScene* scene = new TScene();
    return *scene;
}

// Each pass captures the layer, sets the same turn and scale, commits, then undoes, so that the
// next pass starts from the same pixels. The commit is timed twice: by the library, and by a clock
// of its own whose mean goes to Results under key. Interpolation 1 is bilinear and 2 bicubic.
void Commit(benchmark::State& state, int interpolation, bool threaded, const char* key) {
    TScene& s = Scene();
    neet::SetMultiThreaded(threaded);
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!neet::StartTransform(s.transform, s.doc, neet::ETransformStart::kFree, true,
                                  &s.view)) {
            // SkipWithError only marks the run as failed; the break keeps the rest of the body
            // from committing without a capture.
            state.SkipWithError("capture failed");
            break;
        }
        s.transform.SetAngle(kAngle);
        s.transform.SetScaleX(kScale);
        s.transform.SetScaleY(kScale);
        const auto t0 = std::chrono::steady_clock::now();
        state.ResumeTiming();
        const int flags = s.controller.CommitTransform(interpolation, false, nullptr);
        state.PauseTiming();
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                     .count();
        // No flags at all counts as a failed commit, so there is nothing to undo.
        if (flags == 0) {
            state.SkipWithError("commit failed");
            break;
        }
        s.undo.Undo(&s.doc, &s.view, nullptr);
        s.undo.Begin();
        // The timer has to be running again here, because the next pass begins with PauseTiming.
        state.ResumeTiming();
    }
    // The setting is global, so it is put back for whatever runs next; both breaks above reach
    // this line too.
    neet::SetMultiThreaded(true);
    if (state.iterations() > 0) Results()[key] = total / double(state.iterations());
    // Items are source pixels, 4096 x 4096 = 16,777,216 a pass, although at scale 0.8 the box
    // covers only 0.64 times as many destination pixels.
    state.SetItemsProcessed(state.iterations() * int64_t(kSize) * kSize);
    state.counters["threads"] = threaded ? neet::GetThreadLimit() : 1;
}

void BM_CommitBilinearSerial(benchmark::State& state) {
    Commit(state, 1, false, "bilinear serial");
}
void BM_CommitBilinearThreaded(benchmark::State& state) {
    Commit(state, 1, true, "bilinear threaded");
}
void BM_CommitBicubicSerial(benchmark::State& state) {
    Commit(state, 2, false, "bicubic serial");
}
void BM_CommitBicubicThreaded(benchmark::State& state) {
    Commit(state, 2, true, "bicubic threaded");
}
// The draw alone: the source turned and scaled into a destination whose tiles exist.
void Draw(benchmark::State& state, int interpolation, bool threaded, const char* key) {
    TScene& s = Scene();
    const CImageTile32& src = s.doc.GetLayer(0)->GetImage32();
    // Made once and shared by the draw runs, so no run pays for creating tiles. The side equals
    // kDst, which is defined only when pixman is built in, hence the literal; 2240 in the render
    // call is half of it.
    static CImageTile32* dst = [] {
        auto* t = new CImageTile32(4480, 4480);
        t->EnsureTilesInRect(0, 0, 4480, 4480);
        return t;
    }();
    neet::SetMultiThreaded(threaded);
    neet::CQuadPlotter plotter;
    plotter.quality = interpolation;
    double total = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const bool ok = plotter.RenderRotated32(*dst, src, 2240, 2240, kAngle, kScale, kScale,
                                                false, false, nullptr);
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                     .count();
        benchmark::DoNotOptimize(ok);
    }
    neet::SetMultiThreaded(true);
    if (state.iterations() > 0) Results()[key] = total / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * int64_t(kSize) * kSize);
    state.counters["threads"] = threaded ? neet::GetThreadLimit() : 1;
}

void BM_DrawBilinearSerial(benchmark::State& state) {
    Draw(state, 1, false, "draw bilinear serial");
}
void BM_DrawBilinearThreaded(benchmark::State& state) {
    Draw(state, 1, true, "draw bilinear threaded");
}
void BM_DrawBicubicSerial(benchmark::State& state) {
    Draw(state, 2, false, "draw bicubic serial");
}
void BM_DrawBicubicThreaded(benchmark::State& state) {
    Draw(state, 2, true, "draw bicubic threaded");
}
// The count is fixed, so each mean is over four passes and the library does not search for a
// count. Runs go in registration order by default, so the draws read the layer before any commit
// has touched it.
BENCHMARK(BM_DrawBilinearSerial)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);
BENCHMARK(BM_DrawBilinearThreaded)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);
BENCHMARK(BM_DrawBicubicSerial)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);
BENCHMARK(BM_DrawBicubicThreaded)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);

BENCHMARK(BM_CommitBilinearSerial)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);
BENCHMARK(BM_CommitBilinearThreaded)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);
BENCHMARK(BM_CommitBicubicSerial)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);
BENCHMARK(BM_CommitBicubicThreaded)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);

#if BRELVANE_HAVE_PIXMAN

// The turned and scaled box in a destination that holds it, its centre at the destination's.
constexpr int kDst = 4480;  // 4096 x 0.8 x (cos 30 + sin 30) is just under 4477
constexpr double kCentre = kDst / 2.0;

// Columns s up to but not including e; equal values mean an empty row.
struct TSpan {
    int s, e;
};

// Turns the box's four corners about the centre, then cuts each row's centre line with the four
// edges and keeps the leftmost and rightmost crossing. The top corner lands at y of about 1.9, so
// rows 0 and 1 (centres 0.5 and 1.5) stay empty and row 2 is the first with pixels.
std::vector<TSpan> BoxSpans() {
    const double c = std::cos(kAngle), s = std::sin(kAngle), h = kSize * kScale / 2.0;
    const double ox[4] = {-h, h, h, -h}, oy[4] = {-h, -h, h, h};
    double x[4], y[4];
    for (int i = 0; i < 4; ++i) {
        x[i] = kCentre + ox[i] * c - oy[i] * s;
        y[i] = kCentre + oy[i] * c + ox[i] * s;
    }
    std::vector<TSpan> spans(kDst, TSpan{0, 0});
    for (int r = 0; r < kDst; ++r) {
        const double yc = r + 0.5;
        // Starts inside out, so a row that crosses no edge fails lo < hi and keeps its empty span.
        double lo = 1e300, hi = -1e300;
        for (int i = 0; i < 4; ++i) {
            const int j = (i + 1) % 4;
            const double ya = std::min(y[i], y[j]), yb = std::max(y[i], y[j]);
            // Level edges are skipped, as the division below would be by zero. The test is half
            // open, so a corner exactly on a row centre belongs only to the edge that starts
            // there.
            if (ya == yb || yc < ya || yc >= yb) continue;
            const double xc = x[i] + (x[j] - x[i]) * (yc - y[i]) / (y[j] - y[i]);
            lo = std::min(lo, xc);
            hi = std::max(hi, xc);
        }
        if (lo < hi) {
            // A pixel is kept when its centre lies in [lo, hi). With lo 10.2 and hi 14.7 this
            // gives s = 10 and e = 15: columns 10 to 14, centres 10.5 to 14.5.
            spans[r].s = std::max(0, int(std::ceil(lo - 0.5)));
            spans[r].e = std::min(kDst, int(std::ceil(hi - 0.5)));
        }
    }
    return spans;
}

void Pixman(benchmark::State& state, bool cubic, const char* key) {
    std::vector<uint32_t> srcPixels(size_t(kSize) * kSize);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) srcPixels[size_t(y) * kSize + x] = SourcePixel(x, y);
    std::vector<uint32_t> dstPixels(size_t(kDst) * kDst, 0);
    // Pixman draws from and into the vectors' own memory without taking ownership, so both must
    // outlive the images.
    pixman_image_t* src =
        pixman_image_create_bits(PIXMAN_a8r8g8b8, kSize, kSize, srcPixels.data(), kSize * 4);
    pixman_image_t* dst =
        pixman_image_create_bits(PIXMAN_a8r8g8b8, kDst, kDst, dstPixels.data(), kDst * 4);
    // Destination to source: the inverse turn and scale about the centres.
    const pixman_transform_t t = transform_bench::RotationTransform(
        -kAngle, kScale, kCentre, kCentre, kSize / 2.0, kSize / 2.0);
    pixman_image_set_transform(src, &t);
    if (cubic) {
        int n = 0;
        // One destination pixel steps 1 / 0.8 = 1.25 source pixels, and the filter is built for
        // that step on both axes. The two 4s are subsample bits, giving 16 kernel phases per axis.
        const pixman_fixed_t step = pixman_double_to_fixed(1.0 / kScale);
        pixman_fixed_t* params = pixman_filter_create_separable_convolution(
            &n, step, step, PIXMAN_KERNEL_CUBIC, PIXMAN_KERNEL_CUBIC, PIXMAN_KERNEL_IMPULSE,
            PIXMAN_KERNEL_IMPULSE, 4, 4);
        pixman_image_set_filter(src, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, params, n);
        // Setting the filter copies the parameters, so the array is still ours to free.
        free(params);
        // SampleBilinearInside does this for the other branch; here it has to be set by hand.
        pixman_image_set_repeat(src, PIXMAN_REPEAT_NONE);
    } else {
        transform_bench::SampleBilinearInside(src);
    }
    const std::vector<TSpan> spans = BoxSpans();
    double total = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        for (int r = 0; r < kDst; ++r) {
            const TSpan& sp = spans[r];
            // The source position repeats the destination position because the transform maps
            // destination pixels to source pixels; passing 0, 0 would make every row sample from
            // the destination's top left corner.
            if (sp.e > sp.s)
                pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, sp.s, r, 0, 0, sp.s, r,
                                         sp.e - sp.s, 1);
        }
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                     .count();
        benchmark::DoNotOptimize(dstPixels.data());
    }
    if (state.iterations() > 0) Results()[key] = total / double(state.iterations());
    pixman_image_unref(src);
    pixman_image_unref(dst);
    state.SetItemsProcessed(state.iterations() * int64_t(kSize) * kSize);
    state.counters["threads"] = 1;
}

void BM_PixmanBilinear(benchmark::State& state) {
    Pixman(state, false, "pixman bilinear");
}
void BM_PixmanCubic(benchmark::State& state) {
    Pixman(state, true, "pixman cubic");
}
BENCHMARK(BM_PixmanBilinear)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);
BENCHMARK(BM_PixmanCubic)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

#endif

// Prints nothing when either run is absent, for example filtered out on the command line or built
// without pixman. The ratio is pixman's time over ours: 50 ms against pixman's 100 ms prints
// 2.00x.
void PrintRatio(const char* ours, const char* peer) {
    const auto& r = Results();
    const auto a = r.find(ours), b = r.find(peer);
    if (a == r.end() || b == r.end() || a->second <= 0) return;
    std::printf("%-22s %8.1f ms, %-16s %8.1f ms: %.2fx pixman's speed\n", ours, a->second, peer,
                b->second, b->second / a->second);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The names must match the keys given to the runs letter for letter, or the line silently
    // disappears. The threaded rows are also set against pixman on a single thread, and the first
    // four compare a whole commit with a bare draw.
    PrintRatio("bilinear serial", "pixman bilinear");
    PrintRatio("bilinear threaded", "pixman bilinear");
    PrintRatio("bicubic serial", "pixman cubic");
    PrintRatio("bicubic threaded", "pixman cubic");
    PrintRatio("draw bilinear serial", "pixman bilinear");
    PrintRatio("draw bilinear threaded", "pixman bilinear");
    PrintRatio("draw bicubic serial", "pixman cubic");
    PrintRatio("draw bicubic threaded", "pixman cubic");
    return 0;
}
