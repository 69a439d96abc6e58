// The benchmark window's own work beside peers doing the same in the same run: "Set (Plain/Ptr)"
// on 5000 x 5000 against pixman_fill, and "Rot (AA)" (one 3000 x 3000 bilinear draw, turned
// 3/10 of a turn at scale 1.1, serial) against pixman's bilinear affine SRC of the same mapping.
// Items are pixels, so items_per_second / 1e6 is Mpixel/s. The four "Stroke" kinds (the window's
// own run: 1000 samples round a 5000 x 5000 document at size 50) beside libmypaint stroking the
// same circle with a hard round brush of radius 25 at 2.5-pixel spacing on a fixed tiled surface.
// The Set and Rot (AA) comparisons are run once more paired, ours and pixman in turn, and Set once
// more on a fresh picture each time.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "base/system/parallel.h"
#include "bench/paired_timing.h"
#include "bench/transform_bench_support.h"
#include "canvas/report/bench_primitives.h"
#include "canvas/report/bench_run.h"
#include "image/plain/image.h"
#include "image/plain/pixel_access.h"
#include "image/tiles/tile_image.h"

#if BRELVANE_HAVE_PIXMAN
#include <pixman.h>
#endif
#if BRELVANE_HAVE_MYPAINT
#include <mypaint-brush.h>
#include <mypaint-fixed-tiled-surface.h>
#endif

namespace {

constexpr int kFillSide = 5000;
constexpr int kRotSide = 3000;
constexpr int kStep = 3;
constexpr double kPi = 3.14159265358979323846;

void BM_WindowSetPlainPtr(benchmark::State& state) {
    neet::CImage32 image(kFillSide, kFillSide);
    for (auto _ : state) {
        neet::SetPlainRows(image, 0xff00ff00u);
        benchmark::DoNotOptimize(image.Pixels());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kFillSide) * kFillSide);
}
BENCHMARK(BM_WindowSetPlainPtr)->Unit(benchmark::kMillisecond)->UseRealTime();

const neet::CImage32& RotSource() {
    static neet::CImage32* image = [] {
        auto* img = new neet::CImage32(kRotSide, kRotSide);
        for (int y = 0; y < kRotSide; ++y) {
            uint32_t* row = img->RowPtr(y);
            for (int x = 0; x < kRotSide; ++x) row[x] = transform_bench::SourcePixel(x, y);
        }
        return img;
    }();
    return *image;
}

void BM_WindowRotAA(benchmark::State& state) {
    neet::CImage32 dst(kRotSide, kRotSide);
    neet::Checker(dst, 0xffffffffu, 0xff000000u, 8);
    const neet::CImage32& src = RotSource();
    for (auto _ : state) {
        neet::RotateStep(dst, src, kStep, true, false);
        benchmark::DoNotOptimize(dst.Pixels());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kRotSide) * kRotSide);
}
BENCHMARK(BM_WindowRotAA)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WindowStroke(benchmark::State& state) {
    const int kind = int(state.range(0));
    int64_t ms = 0;
    for (auto _ : state) {
        neet::CImageTile<neet::CImage32, 128> result;
        neet::TReportLines lines;
        ms = neet::BenchStrokeKind(kind, result, lines);
        benchmark::DoNotOptimize(result.width);
    }
    state.counters["window_ms"] = double(ms);
}
BENCHMARK(BM_WindowStroke)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();

#if BRELVANE_HAVE_MYPAINT

void BM_MyPaintStroke(benchmark::State& state) {
    constexpr int kSide = 5000;
    MyPaintFixedTiledSurface* fixed = mypaint_fixed_tiled_surface_new(kSide, kSide);
    if (!fixed) {
        state.SkipWithError("no memory for libmypaint's surface");
        return;
    }
    MyPaintSurface* surface = mypaint_fixed_tiled_surface_interface(fixed);
    MyPaintBrush* brush = mypaint_brush_new();
    mypaint_brush_from_defaults(brush);
    mypaint_brush_set_base_value(brush, MYPAINT_BRUSH_SETTING_RADIUS_LOGARITHMIC,
                                 float(std::log(25.0)));
    mypaint_brush_set_base_value(brush, MYPAINT_BRUSH_SETTING_HARDNESS, 1.0f);
    mypaint_brush_set_base_value(brush, MYPAINT_BRUSH_SETTING_DABS_PER_ACTUAL_RADIUS, 10.0f);
    mypaint_brush_set_base_value(brush, MYPAINT_BRUSH_SETTING_DABS_PER_SECOND, 0.0f);
    mypaint_brush_set_base_value(brush, MYPAINT_BRUSH_SETTING_SLOW_TRACKING, 0.0f);
    mypaint_brush_set_base_value(brush, MYPAINT_BRUSH_SETTING_COLOR_V, 0.0f);
    for (auto _ : state) {
        mypaint_brush_reset(brush);
        mypaint_brush_new_stroke(brush);
        for (int i = 0; i < 1000; ++i) {
            const double f = i / 1000.0, a = f * 2.0 * kPi;
            const float x = float(2500 * std::cos(a) * 0.9 + 2500);
            const float y = float(2500 * std::sin(a) * 0.9 + 2500);
            mypaint_surface_begin_atomic(surface);
            mypaint_brush_stroke_to(brush, surface, x, y, float(0.1 + 0.9 * f), 0.0f, 0.0f,
                                    i ? 0.008 : 0.0);
            MyPaintRectangle roi;
            mypaint_surface_end_atomic(surface, &roi);
            benchmark::DoNotOptimize(roi);
        }
    }
    mypaint_brush_unref(brush);
    mypaint_surface_unref(surface);
}
BENCHMARK(BM_MyPaintStroke)->Unit(benchmark::kMillisecond)->UseRealTime();

#endif

#if BRELVANE_HAVE_PIXMAN

void BM_PixmanFill(benchmark::State& state) {
    std::vector<uint32_t> pixels(size_t(kFillSide) * kFillSide);
    for (auto _ : state) {
        pixman_fill(pixels.data(), kFillSide, 32, 0, 0, kFillSide, kFillSide, 0xff00ff00u);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kFillSide) * kFillSide);
}
BENCHMARK(BM_PixmanFill)->Unit(benchmark::kMillisecond)->UseRealTime();

// pixman's bilinear affine SRC of the rotation step's mapping, source and destination 3000 x 3000.
class CPixmanRot {
public:
    CPixmanRot() : srcPixels(size_t(kRotSide) * kRotSide), dstPixels(srcPixels.size(), 0) {
        const neet::CImage32& source = RotSource();
        for (int y = 0; y < kRotSide; ++y)
            for (int x = 0; x < kRotSide; ++x)
                srcPixels[size_t(y) * kRotSide + x] = source.RowPtr(y)[x];
        src = pixman_image_create_bits(PIXMAN_a8r8g8b8, kRotSide, kRotSide, srcPixels.data(),
                                       kRotSide * 4);
        dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, kRotSide, kRotSide, dstPixels.data(),
                                       kRotSide * 4);
        // The rotation step's mapping: about the destination's centre, to the source's whole
        // centre pixel.
        const double centre = kRotSide / 2.0, origin = kRotSide / 2;
        transform_bench::MapRotated(src, 2.0 * kPi * kStep / 10.0, 1.1, centre, centre, origin,
                                    origin);
    }
    ~CPixmanRot() {
        pixman_image_unref(src);
        pixman_image_unref(dst);
    }
    CPixmanRot(const CPixmanRot&) = delete;
    CPixmanRot& operator=(const CPixmanRot&) = delete;

    void Run() {
        pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, kRotSide,
                                 kRotSide);
        benchmark::DoNotOptimize(dstPixels.data());
    }

private:
    std::vector<uint32_t> srcPixels, dstPixels;
    pixman_image_t* src = nullptr;
    pixman_image_t* dst = nullptr;
};

void BM_PixmanRotAA(benchmark::State& state) {
    CPixmanRot pixman;
    for (auto _ : state) pixman.Run();
    state.SetItemsProcessed(state.iterations() * int64_t(kRotSide) * kRotSide);
}
BENCHMARK(BM_PixmanRotAA)->Unit(benchmark::kMillisecond)->UseRealTime();

// The two comparisons again with ours and pixman in turn, so both meet the same load.
void BM_PairedSetPlainPtrVsPixmanFill(benchmark::State& state) {
    neet::CImage32 image(kFillSide, kFillSide);
    std::vector<uint32_t> pixels(size_t(kFillSide) * kFillSide);
    RunPaired(
        state,
        [&] {
            neet::SetPlainRows(image, 0xff00ff00u);
            benchmark::DoNotOptimize(image.Pixels());
        },
        [&] {
            pixman_fill(pixels.data(), kFillSide, 32, 0, 0, kFillSide, kFillSide, 0xff00ff00u);
            benchmark::DoNotOptimize(pixels.data());
        });
}
BENCHMARK(BM_PairedSetPlainPtrVsPixmanFill)->Iterations(60)->Unit(benchmark::kMillisecond);

// A fresh 5000 x 5000 picture made and filled, as the window's PixelSet/Get makes its plain image
// before its timings, against pixman making its own image and filling it: here the system's
// first touch of the new memory is most of the work.
void BM_PairedFreshSetVsPixmanFill(benchmark::State& state) {
    RunPaired(
        state,
        [&] {
            neet::CImage32 image;
            if (image.Resize(kFillSide, kFillSide)) neet::SetPlainRows(image, 0xff00ff00u);
            benchmark::DoNotOptimize(image.Pixels());
        },
        [&] {
            pixman_image_t* image =
                pixman_image_create_bits(PIXMAN_a8r8g8b8, kFillSide, kFillSide, nullptr, 0);
            if (image)
                pixman_fill(pixman_image_get_data(image), kFillSide, 32, 0, 0, kFillSide, kFillSide,
                            0xff00ff00u);
            benchmark::DoNotOptimize(image);
            if (image) pixman_image_unref(image);
        });
}
BENCHMARK(BM_PairedFreshSetVsPixmanFill)->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_PairedRotAAVsPixman(benchmark::State& state) {
    neet::CImage32 dst(kRotSide, kRotSide);
    neet::Checker(dst, 0xffffffffu, 0xff000000u, 8);
    const neet::CImage32& src = RotSource();
    CPixmanRot pixman;
    RunPaired(
        state,
        [&] {
            neet::RotateStep(dst, src, kStep, true, false);
            benchmark::DoNotOptimize(dst.Pixels());
        },
        [&] { pixman.Run(); });
}
BENCHMARK(BM_PairedRotAAVsPixman)->Iterations(20)->Unit(benchmark::kMillisecond);

#endif

}  // namespace
