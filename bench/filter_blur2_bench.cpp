// The motion and lens blurs over a 4096 x 4096 RGBA layer on 1 and 8 threads, beside OpenCV doing
// the same work in the same run: filter2D with the motion blur's line of weights, and the lens
// blur's power mean at b = 2 as square, filter2D with the flat disc, square root.
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <string>

#include "base/geometry/polyline.h"
#include "base/system/parallel.h"
#include "bench/bench_results.h"
#include "filters/kernels/lens_blur.h"
#include "filters/kernels/motion_blur.h"

namespace {

constexpr int kSide = 4096;
constexpr double kDistance = 30.0;
constexpr double kAngle = 3.14159265358979323846 / 4;
constexpr int kRadius = 10;

// The value depends on x and y alone, with no running state, so FillLayer and FillMat get the same
// picture whatever order they visit pixels in. The unsigned products wrap by definition, and alpha
// is always 255.
uint32_t PixelAt(int x, int y) {
    uint32_t h = uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    return 0xFF000000u | (h & 0x00FFFFFFu);
}

void FillLayer(neet::CImageTile32& img) {
    img.Resize(kSide, kSide);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) img.SetPixel(x, y, PixelAt(x, y));
}

cv::Mat FillMat() {
    cv::Mat m(kSide, kSide, CV_8UC4);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const uint32_t p = PixelAt(x, y);
            // Channels go in from the low byte up: 0xFF102030 becomes (48, 32, 16, 255). filter2D
            // treats every channel alike, so this order does not alter the work.
            m.at<cv::Vec4b>(y, x) = cv::Vec4b(p & 255, (p >> 8) & 255, (p >> 16) & 255, p >> 24);
        }
    return m;
}

neet::CImageFilter WholeLayer() {
    neet::CImageFilter job;
    job.rect = neet::TRect(0, 0, kSide, kSide);
    return job;
}

// Joins the name and the thread count, as in "motion8". main builds the same strings to look
// results up, so both must change together.
std::string Key(const char* name, const benchmark::State& state) {
    return std::string(name) + std::to_string(state.range(0));
}

void BM_MotionBlur(benchmark::State& state) {
    neet::SetThreadCount(int(state.range(0)));
    neet::CImageTile32 source, target;
    FillLayer(source);
    target.Resize(kSide, kSide);
    const neet::CImageFilter job = WholeLayer();
    QElapsedTimer timer;
    // Started after the pictures are made, so filling them stays out of the measured time.
    timer.start();
    for (auto _ : state)
        benchmark::DoNotOptimize(neet::MotionBlurTiles32(job, source, target, kDistance, kAngle));
    BenchRecord(state, timer, Key("motion", state).c_str());
    // Puts the setting back to 0, so this run's thread count does not carry over to the next
    // benchmark.
    neet::SetThreadCount(0);
}

// The same taps and weights as one normalised line kernel.
cv::Mat MotionKernel() {
    neet::TMotionBlurSteps st;
    neet::GetMotionBlurSteps(kDistance, kAngle, st);
    // Steps are 16.16 fixed point and this size relies on them being at most half a pixel per tap.
    // The shift rounds down, hence the extra cell: with 61 taps and a step of 32768, i = -61 gives
    // -31, and reach is 30 + 1 = 31, just index 0. Longer steps would write outside the matrix.
    const int reach = st.taps / 2 + 1;
    cv::Mat k = cv::Mat::zeros(2 * reach + 1, 2 * reach + 1, CV_32F);
    double total = 0;
    for (int i = -st.taps; i <= st.taps; ++i) {
        const int dx = (i * st.stepX) >> 16, dy = (i * st.stepY) >> 16;
        // Adds instead of assigning, because neighbouring taps can fall on one pixel. Weights are
        // indexed by distance from the middle, so the table needs taps + 1 entries.
        k.at<float>(reach + dy, reach + dx) += float(st.weights[size_t(std::abs(i))]);
        total += st.weights[size_t(std::abs(i))];
    }
    // Dividing by the sum of all taps makes the weights add up to 1, which keeps flat areas at
    // their brightness.
    return k / total;
}

void BM_OpenCvMotionBlur(benchmark::State& state) {
    cv::setNumThreads(int(state.range(0)));
    const cv::Mat source = FillMat(), kernel = MotionKernel();
    cv::Mat target;
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        cv::filter2D(source, target, -1, kernel, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
        benchmark::DoNotOptimize(target.data);
    }
    BenchRecord(state, timer, Key("opencvMotion", state).c_str());
}

void BM_LensBlur(benchmark::State& state) {
    neet::SetThreadCount(int(state.range(0)));
    neet::CImageTile32 source;
    FillLayer(source);
    const neet::CImageFilter job = WholeLayer();
    neet::CLensBlur blur;
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        // Setup32 is inside the loop because the previous iteration left the blur done; without it
        // the render loop would have nothing to do.
        blur.Setup32(job, source, kRadius, 2.0);
        while (!blur.IsDone()) blur.RenderTiles(std::numeric_limits<int32_t>::max());
        benchmark::DoNotOptimize(blur.GetOutput32().tiles);
    }
    BenchRecord(state, timer, Key("lens", state).c_str());
    neet::SetThreadCount(0);
}

void BM_OpenCvLensBlur(benchmark::State& state) {
    cv::setNumThreads(int(state.range(0)));
    cv::Mat source;
    // Squares reach 255 * 255 = 65025, which 8-bit channels would clip to 255, so the picture is
    // turned to float before the timing.
    FillMat().convertTo(source, CV_32FC4);
    neet::TDiscSpans spans;
    neet::MakeDiscSpans(spans, kRadius);
    cv::Mat disc = cv::Mat::zeros(2 * kRadius + 1, 2 * kRadius + 1, CV_32F);
    int n = 0;
    // Spans come in pairs: the first entry gives the left x and the row, the second the right x,
    // both ends included. A run from -3 to 3 sets 7 cells, columns 7 to 13, and adds 7 to n, so
    // the division by n makes the disc sum to 1.
    for (size_t i = 0; i < spans.size(); i += 2)
        for (int x = spans[i].first; x <= spans[i + 1].first; ++x, ++n)
            disc.at<float>(kRadius + spans[i].second, kRadius + x) = 1.0f;
    disc /= double(n);
    cv::Mat squared, mean, target;
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        // Squaring before the average favours bright pixels: a disc half 0 and half 200 averages
        // 20000 in squares, whose root is about 141 where a plain mean gives 100.
        cv::multiply(source, source, squared);
        cv::filter2D(squared, mean, -1, disc, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
        cv::sqrt(mean, target);
        benchmark::DoNotOptimize(target.data);
    }
    BenchRecord(state, timer, Key("opencvLens", state).c_str());
}

// The arguments are thread counts, and main looks for exactly 1 and 8.
BENCHMARK(BM_MotionBlur)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_OpenCvMotionBlur)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_LensBlur)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_OpenCvLensBlur)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(2);

// Prints nothing when either result is absent, as after a filtered run, or when ours is not
// positive and cannot be a divisor. At 50 ms against 100 ms it prints 2.00, so above 1 means ours
// is faster.
void PrintRatio(const std::string& ours, const std::string& peer) {
    const auto& r = BenchResults();
    if (!r.count(ours) || !r.count(peer) || r.at(ours) <= 0) return;
    std::printf("%s: %.1f ms, OpenCV %.1f ms, OpenCV time / ours = %.2f\n", ours.c_str(),
                r.at(ours), r.at(peer), r.at(peer) / r.at(ours));
}

}  // namespace

int main(int argc, char** argv) {
    if (!RunBenchmarksWithQt(argc, argv)) return 1;
    for (const char* threads : {"1", "8"}) {
        PrintRatio(std::string("motion") + threads, std::string("opencvMotion") + threads);
        PrintRatio(std::string("lens") + threads, std::string("opencvLens") + threads);
    }
    const auto& r = BenchResults();
    // Both entries are checked first because at() throws on a missing key. 400 ms on one thread
    // and 80 ms on eight print 5.00x.
    if (r.count("motion1") && r.count("motion8"))
        std::printf("motion blur, 8 threads against 1: %.2fx\n", r.at("motion1") / r.at("motion8"));
    if (r.count("lens1") && r.count("lens8"))
        std::printf("lens blur, 8 threads against 1: %.2fx\n", r.at("lens1") / r.at("lens8"));
    return 0;
}
