// A 300-frame 720 x 720 recording (an animated PNG as the time-lapse recorder writes it: a whole
// first frame, then the changed rectangle of each stroke) converted to an animated GIF: our
// conversion (decode, frame choice, quantise, LZW, one atomic write) against the ffmpeg program
// converting the same file with its own APNG decoder and GIF encoder. The recording is made once,
// untimed. After the runs the ratio is printed (goal: at most 1.0 x ffmpeg).
#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/bench_results.h"
#include "formats/convert/apng_convert.h"
#include "formats/png/apng_writer.h"
#include "image/plain/image.h"
#include "image/plain/image_ops.h"

namespace {

constexpr int kSide = 720;
constexpr int kFrames = 300;
constexpr int kFps = 15;

struct TBest {
    double ours = 0;
    double ffmpeg = 0;
    int64_t oursBytes = 0;
    int64_t ffmpegBytes = 0;
};

TBest& Best() {
    static TBest best;
    return best;
}

QTemporaryDir& Folder() {
    static QTemporaryDir dir;
    return dir;
}

// A painting seen as a recording: soft background bands, then one short stroke a frame.
std::string Recording() {
    static const std::string path = [] {
        const std::string file = Folder().filePath("recording.png").toStdString();
        neet::CAPNGWriter writer;
        writer.OpenFile(std::wstring(file.begin(), file.end()), kFps, 0);
        neet::CImage32 frame(kSide, kSide);
        for (int y = 0; y < kSide; ++y) {
            uint32_t* row = frame.RowPtr(y);
            for (int x = 0; x < kSide; ++x)
                row[x] = 0xFF000000u | uint32_t(200 + (y >> 5)) << 16 |
                         uint32_t(190 + (x >> 6)) << 8 | uint32_t(170 + ((x + y) >> 6));
        }
        writer.WriteImage(frame, 1);
        uint32_t seed = 12345;
        const auto next = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return seed >> 8;
        };
        for (int f = 1; f < kFrames; ++f) {
            const int x = int(next() % (kSide - 80)), y = int(next() % (kSide - 30));
            const int w = 20 + int(next() % 60), h = 6 + int(next() % 20);
            const uint32_t colour = 0xFF000000u | (next() & 0xFFFFFFu);
            neet::FillRect(frame, x, y, w, h, colour);
            writer.WriteFrame(frame, neet::TRect(x, y, w, h), 1);
        }
        writer.Finish();
        return file;
    }();
    return path;
}

int64_t SizeOf(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return 0;
    std::fseek(f, 0, SEEK_END);
    const int64_t n = std::ftell(f);
    std::fclose(f);
    return n;
}

void BM_OurConversion(benchmark::State& state) {
    const std::string source = Recording();
    const std::string target = Folder().filePath("ours.gif").toStdString();
    for (auto _ : state) {
        const auto started = std::chrono::steady_clock::now();
        const neet::TConvertResult result = neet::ConvertApngToGif(
            std::wstring(source.begin(), source.end()), std::wstring(target.begin(), target.end()),
            0, double(kFrames) / kFps);
        if (!result.Ok() || result.framesWritten != kFrames) {
            state.SkipWithError("conversion failed");
            return;
        }
        KeepBest(Best().ours, SecondsSince(started));
    }
    Best().oursBytes = SizeOf(target);
}

void BM_FfmpegProgram(benchmark::State& state) {
    const std::string source = Recording();
    const std::string target = Folder().filePath("ffmpeg.gif").toStdString();
    const std::string command =
        "ffmpeg -nostdin -v error -y -i '" + source + "' -f gif '" + target + "'";
    for (auto _ : state) {
        const auto started = std::chrono::steady_clock::now();
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("ffmpeg failed");
            return;
        }
        KeepBest(Best().ffmpeg, SecondsSince(started));
    }
    Best().ffmpegBytes = SizeOf(target);
}

BENCHMARK(BM_OurConversion)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_FfmpegProgram)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
    if (!RunBenchmarksWithQt(argc, argv)) return 1;
    if (Best().ours > 0 && Best().ffmpeg > 0)
        std::printf(
            "300 frames 720x720 APNG to GIF: ours %.0f ms (%lld bytes), ffmpeg %.0f ms (%lld "
            "bytes), ratio %.2f (goal <= 1.0)\n",
            Best().ours * 1000, static_cast<long long>(Best().oursBytes), Best().ffmpeg * 1000,
            static_cast<long long>(Best().ffmpegBytes), Best().ours / Best().ffmpeg);
    return 0;
}
