// Two-colour gradients over a 4096 x 4096 32-bit layer, linear and radial: our renderer serially
// and one job per tile, beside pixman drawing the same gradient into the same pixels
// (a8r8g8b8, PIXMAN_OP_SRC). Goals: tile-parallel at least equal to pixman, serial at least half.
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "base/system/parallel.h"
#include "bench/bench_results.h"
#include "tools/gradient/gradation.h"

#if BRELVANE_HAVE_PIXMAN
#include <pixman.h>
#endif

namespace {

using namespace neet;

// Each benchmark draws the same black-to-white gradient repeatedly and files its time under a name
// and gradient type. The type, 0 or 1, comes in as the benchmark argument and picks both the
// drawing and the label. After the runs, main looks the times up by the same keys and prints
// pixman's time over ours, so it must run the benchmarks first.
constexpr int kSide = 4096;
const char* const kTypeNames[] = {"linear", "radial"};

// One request serves both renderers, so they share the same end points. The half values are exact
// in pixman's 16.16 fixed point: 300.5 becomes 19693568.
TGradientParam Request(int type) {
    TGradientParam r;
    r.Set(300.5, 500.5, 3800.5, 3100.5, type, 0);
    return r;
}

// Builds keys such as "tiles radial". Recording and lookup both go through here, since a key spelt
// differently would drop its ratio from the report without an error.
std::string Key(const char* who, int type) {
    return std::string(who) + " " + kTypeNames[type];
}

void RunOurs(benchmark::State& state, bool tiles) {
    const int type = int(state.range(0));
    CImageTile<CImage32, 128> image(kSide, kSide);
    image.AllocateAllTiles();
    const TGradientParam r = Request(type);
    // Set for the serial run too, so the two runs differ only in the function called.
    SetMultiThreaded(true);
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        const bool ok = tiles ? RenderGradationTiles32(image, nullptr, TRect(kSide, kSide), 0, 0, r,
                                                       0xFF000000u, 0xFFFFFFFFu, 0, nullptr)
                              : RenderGradation32(image, nullptr, TRect(kSide, kSide), 0, 0, r,
                                                  0xFF000000u, 0xFFFFFFFFu, 0, nullptr);
        benchmark::DoNotOptimize(ok);
    }
    BenchRecord(state, timer, Key(tiles ? "tiles" : "serial", type).c_str());
}

void BM_GradientSerial(benchmark::State& state) {
    RunOurs(state, false);
}
void BM_GradientTiles(benchmark::State& state) {
    RunOurs(state, true);
}
BENCHMARK(BM_GradientSerial)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
// Real time is used because CPU time of the calling thread would miss work done on other threads.
BENCHMARK(BM_GradientTiles)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

#if BRELVANE_HAVE_PIXMAN
void BM_PixmanGradient(benchmark::State& state) {
    const int type = int(state.range(0));
    const TGradientParam r = Request(type);
    std::vector<uint32_t> pixels(size_t(kSide) * kSide);
    pixman_image_t* dst =
        pixman_image_create_bits(PIXMAN_a8r8g8b8, kSide, kSide, pixels.data(), kSide * 4);
    // Pixman takes 16 bits a channel in the order red, green, blue, alpha, so these are opaque
    // black and opaque white.
    pixman_gradient_stop_t stops[2] = {{pixman_int_to_fixed(0), {0, 0, 0, 0xFFFF}},
                                       {pixman_int_to_fixed(1), {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}}};
    pixman_point_fixed_t p0 = {pixman_double_to_fixed(r.startX), pixman_double_to_fixed(r.startY)};
    pixman_point_fixed_t p1 = {pixman_double_to_fixed(r.endX), pixman_double_to_fixed(r.endY)};
    pixman_image_t* src = nullptr;
    if (type == 0) {
        src = pixman_image_create_linear_gradient(&p0, &p1, stops, 2);
    } else {
        const double dx = r.endX - r.startX, dy = r.endY - r.startY;
        // Both circles share the start point. The inner radius is 0 and the outer is the distance
        // to the end point: 3500 across and 2600 down give about 4360.
        src = pixman_image_create_radial_gradient(
            &p0, &p0, 0, pixman_double_to_fixed(std::sqrt(dx * dx + dy * dy)), stops, 2);
    }
    // Pixels beyond the end points take the nearest end colour; pixman's default repeat would
    // leave them transparent.
    pixman_image_set_repeat(src, PIXMAN_REPEAT_PAD);
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, kSide, kSide);
        benchmark::DoNotOptimize(pixels.data());
    }
    BenchRecord(state, timer, Key("pixman", type).c_str());
    pixman_image_unref(src);
    pixman_image_unref(dst);
}
BENCHMARK(BM_PixmanGradient)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

}  // namespace

int main(int argc, char** argv) {
    if (!RunBenchmarksWithQt(argc, argv)) return 1;
    const auto& r = BenchResults();
    for (int type = 0; type < 2; ++type) {
        const std::string pix = Key("pixman", type);
        // A build without pixman, or a filter that skips it, leaves no time to compare with.
        if (!r.count(pix) || r.at(pix) <= 0) continue;
        const std::string tiles = Key("tiles", type), serial = Key("serial", type);
        // These are times, so 30 ms against 20 ms prints 1.50, meaning ours is faster.
        if (r.count(tiles))
            std::printf("%s: pixman / tiles %.2f (goal >= 1)\n", kTypeNames[type],
                        r.at(pix) / r.at(tiles));
        if (r.count(serial))
            std::printf("%s: pixman / serial %.2f (goal >= 0.5)\n", kTypeNames[type],
                        r.at(pix) / r.at(serial));
    }
    return 0;
}
