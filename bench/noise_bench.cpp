// The cloud filter's noise over a 512 x 512 field, six octaves, as the plane sampler it calls
// and, beside it in the same run, as the three-dimensional sampler at depth 0 it called before
// (the same values to the last bit). Compare the times of the pair.
#include <benchmark/benchmark.h>

#include "base/numeric/noise.h"

namespace {

constexpr int kSide = 512;
constexpr int kOctaves = 6;
constexpr double kPersistence = 0.5;
constexpr double kStep = 4.0 / kSide;

void BM_NoisePlane(benchmark::State& state) {
    for (auto _ : state) {
        double sum = 0.0;
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
                sum += neet::OctavePerlinNoisePlane(x * kStep, y * kStep, kOctaves, kPersistence);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_NoisePlane)->Unit(benchmark::kMillisecond);

void BM_NoiseSpaceAtDepthZero(benchmark::State& state) {
    for (auto _ : state) {
        double sum = 0.0;
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
                sum += neet::OctavePerlinNoise(x * kStep, y * kStep, 0.0, kOctaves, kPersistence);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_NoiseSpaceAtDepthZero)->Unit(benchmark::kMillisecond);

}  // namespace
