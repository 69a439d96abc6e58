// The bucket's region search over 4096 x 4096 tiled images, 8-bit and 32-bit, beside OpenCV's
// 4-connected fixed-range flood fill of the same picture (8-bit grey and 8-bit three-channel
// colour, mask only) from the same seed, the region masks cleared inside each iteration by both.
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <cstdint>
#include <cstdio>
#include <opencv2/imgproc.hpp>

#include "bench/bench_results.h"
#include "tools/fill/flood_fill.h"

namespace {

// Times two flood fills that start from the same centre seed on the same walled picture, in grey
// and in colour. Each benchmark paints its picture before starting its timer, so setup stays out
// of the recorded time, and records that time under a short key. main runs the benchmarks before
// PrintRatio looks the keys up in pairs, so the key strings have to match in both places.
constexpr int kSide = 4096;

// Open ground crossed by wall lines every 64 pixels, each with a door, so the region winds
// through every cell and is nearly the whole picture.
bool IsWall(int x, int y) {
    // A door is the one pixel the second test of a pair leaves out: (63, 10) is open, (63, 11) is
    // wall. The seed (2048, 2048) has remainder 0 on both axes, so it lies on open ground.
    return (x % 64 == 63 && y % 64 != 10) || (y % 64 == 63 && x % 64 != 20);
}

void BM_FloodFill8(benchmark::State& state) {
    neet::CImageTile8 source(kSide, kSide), mask(kSide, kSide);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            if (IsWall(x, y)) source.SetPixel(x, y, 200);
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        mask.ClearToDefault();
        neet::TFloodResult result;
        benchmark::DoNotOptimize(
            neet::FloodFill(source, mask, kSide / 2, kSide / 2, 255, 1, nullptr, &result));
        benchmark::DoNotOptimize(result.count);
    }
    BenchRecord(state, timer, "ours8");
}

void BM_OpenCvFloodFill8(benchmark::State& state) {
    cv::Mat source = cv::Mat::zeros(kSide, kSide, CV_8UC1);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            if (IsWall(x, y)) source.at<uint8_t>(y, x) = 200;
    // floodFill needs a one-pixel border round the mask: picture pixel (x, y) is mask pixel (x +
    // 1, y + 1).
    cv::Mat mask(kSide + 2, kSide + 2, CV_8UC1);
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        // Nonzero mask pixels act as barriers, so a mask left from the previous iteration would
        // block the next fill.
        mask.setTo(0);
        benchmark::DoNotOptimize(cv::floodFill(
            source, mask, cv::Point(kSide / 2, kSide / 2), cv::Scalar(0), nullptr, cv::Scalar(1),
            cv::Scalar(1), 4 | cv::FLOODFILL_FIXED_RANGE | cv::FLOODFILL_MASK_ONLY | (255 << 8)));
    }
    BenchRecord(state, timer, "opencv8");
}

void BM_FloodFill32(benchmark::State& state) {
    neet::CImageTile32 source(kSide, kSide);
    neet::CImageTile8 mask(kSide, kSide);
    source.FillRect(0, 0, kSide, kSide, 0xffffffffu);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            if (IsWall(x, y)) source.SetPixel(x, y, 0xff000000u);
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        mask.ClearToDefault();
        benchmark::DoNotOptimize(
            neet::FloodFill(source, mask, kSide / 2, kSide / 2, 255, 1, nullptr, nullptr));
    }
    BenchRecord(state, timer, "ours32");
}

void BM_OpenCvFloodFill32(benchmark::State& state) {
    cv::Mat source(kSide, kSide, CV_8UC3, cv::Scalar(255, 255, 255));
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            if (IsWall(x, y)) source.at<cv::Vec3b>(y, x) = cv::Vec3b(0, 0, 0);
    cv::Mat mask(kSide + 2, kSide + 2, CV_8UC1);
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        mask.setTo(0);
        // Zero tolerance admits only the seed's exact white. Mask-only leaves source unpainted, so
        // each iteration searches the same picture; 255 << 8 is the value written to the mask.
        benchmark::DoNotOptimize(
            cv::floodFill(source, mask, cv::Point(kSide / 2, kSide / 2), cv::Scalar(0), nullptr,
                          cv::Scalar::all(0), cv::Scalar::all(0),
                          4 | cv::FLOODFILL_FIXED_RANGE | cv::FLOODFILL_MASK_ONLY | (255 << 8)));
    }
    BenchRecord(state, timer, "opencv32");
}

BENCHMARK(BM_FloodFill8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenCvFloodFill8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloodFill32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenCvFloodFill32)->Unit(benchmark::kMillisecond);

void PrintRatio(const char* ours, const char* peer) {
    const auto& r = BenchResults();
    // A benchmark filter can leave a key out, and at() would throw on it.
    if (!r.count(ours) || !r.count(peer) || r.at(ours) <= 0) return;
    // With ours at 20 ms and OpenCV at 30 ms this prints 1.50; above 1, ours is faster.
    std::printf("%s: %.2f ms, OpenCV %.2f ms, OpenCV time / ours = %.2f\n", ours, r.at(ours),
                r.at(peer), r.at(peer) / r.at(ours));
}

}  // namespace

int main(int argc, char** argv) {
    if (!RunBenchmarksWithQt(argc, argv)) return 1;
    PrintRatio("ours8", "opencv8");
    PrintRatio("ours32", "opencv32");
    return 0;
}
