// 120 frames of 1920 x 1080 to an H.264 MP4 at 3 Mbit/s: our writer (BGRA -> yuv420p, libx264,
// MP4 in memory, one atomic write) against the ffmpeg program encoding the same frames from raw
// BGRA on its standard input with -c:v libx264 -b:v 3M. Frames are a panning window over one
// painted picture, made by row copies on both sides alike, so the picture itself is not timed.
// After the runs the ratio is printed (goal: at most 1.1 x ffmpeg).
#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "bench/bench_results.h"
#include "formats/mp4/mp4_writer.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kFrames = 120;
constexpr int kFps = 24;
constexpr int kBitRate = 3000000;
constexpr int kPan = 4;  // pixels per frame
constexpr int kBaseWidth = kWidth + kFrames * kPan;

struct TBest {
    double ours = 0;
    double ffmpeg = 0;
};
TBest& Best() {
    static TBest best;
    return best;
}

// A wide painted picture: sky gradient, grain and soft hills.
const std::vector<uint32_t>& Base() {
    static const std::vector<uint32_t> base = [] {
        std::vector<uint32_t> pixels(size_t(kBaseWidth) * kHeight);
        uint32_t seed = 7;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kBaseWidth; ++x) {
                seed = seed * 1664525u + 1013904223u;
                const int grain = int(seed >> 29) - 4;
                const double hill = 700 + 120 * std::sin(x * 0.004) + 40 * std::sin(x * 0.031);
                int r, g, b;
                if (y < hill) {
                    r = 120 + y / 10;
                    g = 170 + y / 16;
                    b = 240 - y / 20;
                } else {
                    r = 60 + (x % 97) / 8;
                    g = 120 + (y % 53) / 4;
                    b = 50;
                }
                auto c = [&](int v) { return uint32_t(std::clamp(v + grain, 0, 255)); };
                pixels[size_t(y) * kBaseWidth + x] = 0xFF000000u | c(r) << 16 | c(g) << 8 | c(b);
            }
        return pixels;
    }();
    return base;
}

void Frame(int f, std::vector<uint32_t>& out) {
    const std::vector<uint32_t>& base = Base();
    for (int y = 0; y < kHeight; ++y)
        std::memcpy(&out[size_t(y) * kWidth], &base[size_t(y) * kBaseWidth + size_t(f) * kPan],
                    size_t(kWidth) * 4);
}

void BM_OurMp4Writer(benchmark::State& state) {
    QTemporaryDir dir;
    const std::wstring path = dir.filePath("ours.mp4").toStdWString();
    std::vector<uint32_t> frame(size_t(kWidth) * kHeight);
    Base();
    for (auto _ : state) {
        const auto started = std::chrono::steady_clock::now();
        neet::CMP4Writer writer;
        if (writer.Begin(path.c_str(), kWidth, kHeight, kBitRate, kFps) < 0) {
            state.SkipWithError("Begin failed");
            return;
        }
        for (int f = 0; f < kFrames; ++f) {
            Frame(f, frame);
            writer.WriteFrame(frame.data());
        }
        if (writer.Finish() < 0) state.SkipWithError("Finish failed");
        KeepBest(Best().ours, SecondsSince(started));
    }
}

void BM_FfmpegProgram(benchmark::State& state) {
    QTemporaryDir dir;
    const std::string command =
        "ffmpeg -nostdin -v error -y -f rawvideo -pix_fmt bgra -s 1920x1080 -r 24 -i - "
        "-c:v libx264 -b:v 3M -pix_fmt yuv420p '" +
        dir.filePath("ffmpeg.mp4").toStdString() + "'";
    std::vector<uint32_t> frame(size_t(kWidth) * kHeight);
    Base();
    for (auto _ : state) {
        const auto started = std::chrono::steady_clock::now();
        FILE* pipe = popen(command.c_str(), "w");
        if (!pipe) {
            state.SkipWithError("ffmpeg did not start");
            return;
        }
        for (int f = 0; f < kFrames; ++f) {
            Frame(f, frame);
            std::fwrite(frame.data(), 4, frame.size(), pipe);
        }
        if (pclose(pipe) != 0) state.SkipWithError("ffmpeg failed");
        KeepBest(Best().ffmpeg, SecondsSince(started));
    }
}

BENCHMARK(BM_OurMp4Writer)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_FfmpegProgram)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
    if (!RunBenchmarksWithQt(argc, argv)) return 1;
    if (Best().ours > 0 && Best().ffmpeg > 0)
        std::printf(
            "120 frames 1920x1080 to MP4: ours %.0f ms, ffmpeg %.0f ms, ratio %.2f (goal <= 1.1)\n",
            Best().ours * 1000, Best().ffmpeg * 1000, Best().ours / Best().ffmpeg);
    return 0;
}
