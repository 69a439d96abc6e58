// The colour filters over a 4096 x 4096 RGBA layer in the same run as libvips doing the same work
// in memory: the HSV, HLS and HCL hue shifts against vips's sRGB -> HSV, hue band shifted, HSV ->
// sRGB; the gradient map against a grey conversion and vips_maplut through a 256-entry colour
// table. Each on one thread (our pool off, vips_concurrency_set(1)) and on 8, vips's operation
// cache off so every iteration computes. Compare the times of a pair.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#if BRELVANE_HAVE_VIPS
#include <vips/vips.h>
#endif

#include "base/system/parallel.h"
#include "bench/filter_bench_support.h"
#include "filters/kernels/colour_adjust.h"
#include "filters/kernels/monochrome.h"
#include "image/plain/gradient.h"
#include "image/tiles/filter_context.h"
#include "image/tiles/tile_image.h"

namespace neet {
namespace {

constexpr int kSize = 4096;
constexpr int kHueShift = 45;

uint32_t Pixel(uint32_t& s, int, int) {
    s = s * 1664525u + 1013904223u;
    return 0xFF000000u | (s >> 8 & 0xFFFFFFu);
}

// The layer and, when asked, the same pixels as R, G, B, A bytes.
void Picture(CImageTile32& img, std::vector<uint8_t>* rgba) {
    FilterBenchPicture32(img, rgba, kSize, 4242, Pixel);
}

void Rate(benchmark::State& state) {
    state.counters["Mpix/s"] = benchmark::Counter(double(kSize) * kSize / 1e6,
                                                  benchmark::Counter::kIsIterationInvariantRate);
}

void UseThreads(benchmark::State& state) {
    const int threads = int(state.range(0));
    SetMultiThreaded(threads > 1);
    SetThreadCount(threads);
}

void Restore() {
    SetMultiThreaded(true);
    SetThreadCount(0);
}

// Each iteration filters a fresh copy of the picture, so every one does the same work; the copy
// is taken outside the timing.
template <class Run>
void RunOurs(benchmark::State& state, Run run) {
    CImageTile32 source, img;
    Picture(source, nullptr);
    img.Resize(kSize, kSize);
    CImageFilter job;
    job.SetTarget(source, nullptr);
    UseThreads(state);
    for (auto _ : state) {
        state.PauseTiming();
        img.CopyFrom(source);
        state.ResumeTiming();
        if (!run(job, img)) state.SkipWithError("failed");
        benchmark::ClobberMemory();
    }
    Restore();
    Rate(state);
}

void BM_OurHueHSV(benchmark::State& state) {
    const THueJob p = MakeHSVJob(kHueShift, 100, 100);
    RunOurs(state, [&](const CImageFilter& j, CImageTile32& i) { return AdjustHSV32(j, i, p); });
}
void BM_OurHueHLS(benchmark::State& state) {
    const THueJob p = MakeHLSJob(kHueShift, 100, 100);
    RunOurs(state, [&](const CImageFilter& j, CImageTile32& i) { return AdjustHLS32(j, i, p); });
}
void BM_OurHueHCL(benchmark::State& state) {
    THCLJob p;
    MakeHCLJob(float(kHueShift), 0.0f, 0.0f, p);
    RunOurs(state, [&](const CImageFilter& j, CImageTile32& i) { return AdjustHCL32(j, i, p); });
}
void BM_OurGradientMap(benchmark::State& state) {
    TGradientTable32 table;
    CGradient::MakeDefault(L"bench").MakeTable32(table, 0xFF3050A0u, 0xFFFFE0C0u);
    RunOurs(state, [&](const CImageFilter& j, CImageTile32& i) {
        return GradientMap32(j, i, table.table);
    });
}

void OneAndEightThreads(benchmark::internal::Benchmark* b) {
    b->Arg(1)->Arg(8)->ArgName("threads")->Unit(benchmark::kMillisecond)->UseRealTime();
}
BENCHMARK(BM_OurHueHSV)->Apply(OneAndEightThreads);
BENCHMARK(BM_OurHueHLS)->Apply(OneAndEightThreads);
BENCHMARK(BM_OurHueHCL)->Apply(OneAndEightThreads);
BENCHMARK(BM_OurGradientMap)->Apply(OneAndEightThreads);

#if BRELVANE_HAVE_VIPS
void InitVips() {
    static const bool ready = [] {
        if (VIPS_INIT("filter_colour_bench") != 0) return false;
        vips_cache_set_max(0);
        return true;
    }();
    (void)ready;
}

// Runs make(in, &out) on the RGBA picture each iteration and writes the result to memory.
template <class Make>
void RunVips(benchmark::State& state, Make make) {
    InitVips();
    std::vector<uint8_t> pixels;
    CImageTile32 unused;
    Picture(unused, &pixels);
    vips_concurrency_set(int(state.range(0)));
    for (auto _ : state) {
        VipsImage* in = vips_image_new_from_memory(pixels.data(), pixels.size(), kSize, kSize, 4,
                                                   VIPS_FORMAT_UCHAR);
        VipsImage* out = nullptr;
        const bool ok = make(in, &out);
        VipsImage* mem = vips_image_new_memory();
        if (!ok || vips_image_write(out, mem) != 0) state.SkipWithError(vips_error_buffer());
        benchmark::ClobberMemory();
        g_object_unref(mem);
        if (out) g_object_unref(out);
        g_object_unref(in);
    }
    Rate(state);
}

void Unref(std::initializer_list<VipsImage*> images) {
    for (VipsImage* i : images)
        if (i) g_object_unref(i);
}

// sRGB -> HSV (hue as 0..255), the hue band moved by the shift modulo 256, HSV -> sRGB, alpha
// split off and joined back as the filter keeps it.
void BM_VipsHueHSV(benchmark::State& state) {
    const double shift = kHueShift * 256.0 / 360.0;
    RunVips(state, [shift](VipsImage* in, VipsImage** out) {
        VipsImage *rgb = nullptr, *alpha = nullptr, *hsv = nullptr, *hue = nullptr, *sv = nullptr;
        VipsImage *moved = nullptr, *wrapped = nullptr, *hueByte = nullptr, *shifted = nullptr;
        VipsImage* back = nullptr;
        const bool ok =
            vips_extract_band(in, &rgb, 0, "n", 3, nullptr) == 0 &&
            vips_extract_band(in, &alpha, 3, nullptr) == 0 &&
            vips_sRGB2HSV(rgb, &hsv, nullptr) == 0 &&
            vips_extract_band(hsv, &hue, 0, nullptr) == 0 &&
            vips_extract_band(hsv, &sv, 1, "n", 2, nullptr) == 0 &&
            vips_linear1(hue, &moved, 1.0, shift, nullptr) == 0 &&
            vips_remainder_const1(moved, &wrapped, 256.0, nullptr) == 0 &&
            vips_cast_uchar(wrapped, &hueByte, nullptr) == 0 &&
            vips_bandjoin2(hueByte, sv, &shifted, nullptr) == 0 &&
            vips_copy(shifted, &back, "interpretation", VIPS_INTERPRETATION_HSV, nullptr) == 0;
        VipsImage* srgb = nullptr;
        const bool done = ok && vips_HSV2sRGB(back, &srgb, nullptr) == 0 &&
                          vips_bandjoin2(srgb, alpha, out, nullptr) == 0;
        Unref({rgb, alpha, hsv, hue, sv, moved, wrapped, hueByte, shifted, back, srgb});
        return done;
    });
}

// The luminance picks one of 256 colours: a grey conversion, then vips_maplut through a
// three-band table; alpha joined back.
void BM_VipsGradientMap(benchmark::State& state) {
    TGradientTable32 table;
    CGradient::MakeDefault(L"bench").MakeTable32(table, 0xFF3050A0u, 0xFFFFE0C0u);
    std::vector<uint8_t> lutBytes(256 * 3);
    for (int i = 0; i < 256; ++i) {
        const uint32_t c = table.table[size_t(i) * 257];
        lutBytes[size_t(i) * 3] = uint8_t(c >> 16);
        lutBytes[size_t(i) * 3 + 1] = uint8_t(c >> 8);
        lutBytes[size_t(i) * 3 + 2] = uint8_t(c);
    }
    VipsImage* lut = nullptr;
    InitVips();
    lut = vips_image_new_from_memory_copy(lutBytes.data(), lutBytes.size(), 256, 1, 3,
                                          VIPS_FORMAT_UCHAR);
    RunVips(state, [lut](VipsImage* in, VipsImage** out) {
        VipsImage *rgb = nullptr, *alpha = nullptr, *grey = nullptr, *mapped = nullptr;
        const bool ok = vips_extract_band(in, &rgb, 0, "n", 3, nullptr) == 0 &&
                        vips_extract_band(in, &alpha, 3, nullptr) == 0 &&
                        vips_colourspace(rgb, &grey, VIPS_INTERPRETATION_B_W, "source_space",
                                         VIPS_INTERPRETATION_sRGB, nullptr) == 0 &&
                        vips_maplut(grey, &mapped, lut, nullptr) == 0 &&
                        vips_bandjoin2(mapped, alpha, out, nullptr) == 0;
        Unref({rgb, alpha, grey, mapped});
        return ok;
    });
    g_object_unref(lut);
}

BENCHMARK(BM_VipsHueHSV)->Apply(OneAndEightThreads);
BENCHMARK(BM_VipsGradientMap)->Apply(OneAndEightThreads);
#endif

}  // namespace
}  // namespace neet
