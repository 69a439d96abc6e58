// An animated GIF of 30 painting-like frames of 1024 x 1024 (soft gradients under strokes that
// move a little from frame to frame), written by our encoder and, in the same run, by giflib:
// GifQuantizeBuffer's median cut to 256 colours and EGifPutLine's LZW for every frame, into
// memory, with the split of the RGBA frames into the colour planes giflib takes counted on its
// side. The last benchmark prints the ratio the encoder aims for: at most 1.0 x giflib's time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "formats/gif/gif_encoder.h"

#if BRELVANE_HAVE_GIFLIB
#include <gif_lib.h>
#endif

namespace {

// Encodes one shared set of synthetic frames with two GIF writers and compares their fastest times
// and their output sizes. Frames builds the pictures once, and both benchmarks fetch them before
// their loops, so drawing is not timed. Each side leaves its results in the static TBest behind
// Best, and Goals only divides what it finds there.
constexpr int kSide = 1024;
constexpr int kFrames = 30;

struct TBest {
    double ours = 0;
    double giflib = 0;
    size_t oursBytes = 0;
    size_t giflibBytes = 0;
};

TBest& Best() {
    static TBest best;
    return best;
}

// Zero stands for no time yet; without that test nothing could be smaller than the initial 0.
// Times of 1.9, 1.7 and 1.8 seconds leave 1.7 in the slot.
void Keep(double& slot, double seconds) {
    if (slot == 0 || seconds < slot) slot = seconds;
}

double Seconds(std::chrono::steady_clock::time_point started) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

// Frame f: a diagonal sky gradient, a paper grain, and three soft round strokes whose path moves
// by f pixels; mostly the strokes change between frames, as in a drawn animation.
const std::vector<std::vector<uint8_t>>& Frames() {
    static const std::vector<std::vector<uint8_t>> frames = [] {
        std::vector<std::vector<uint8_t>> all(kFrames);
        // Gradient and grain are drawn once and copied into each frame, so the background is
        // identical wherever no stroke covers it.
        std::vector<uint8_t> base(size_t(kSide) * kSide * 4);
        uint32_t seed = 1;
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                seed = seed * 1664525u + 1013904223u;
                uint8_t* p = &base[(size_t(y) * kSide + size_t(x)) * 4];
                // The top three bits give 0 to 7, so the grain runs from -4 to 3. The fixed seed
                // repeats the same picture in every run.
                const int grain = int(seed >> 29) - 4;
                p[0] = uint8_t(std::clamp(200 - y / 8 + grain, 0, 255));
                p[1] = uint8_t(std::clamp(210 - (x + y) / 16 + grain, 0, 255));
                p[2] = uint8_t(std::clamp(240 - x / 16 + grain, 0, 255));
                p[3] = 255;
            }
        const uint8_t inks[3][3] = {{40, 30, 90}, {220, 80, 40}, {30, 140, 60}};
        for (int f = 0; f < kFrames; ++f) {
            std::vector<uint8_t>& frame = all[size_t(f)];
            frame = base;
            for (int s = 0; s < 3; ++s) {
                for (int t = 0; t < 400; ++t) {
                    const double u = t / 400.0;
                    // The 400 stamps lie 2 pixels apart across, well inside the smallest radius of
                    // 14, so they merge into one stroke. The f * 2 term puts frame 29 58 pixels to
                    // the right of frame 0.
                    const double cx = 100 + 800 * u + f * 2;
                    const double cy = 200 + s * 250 + 120 * std::sin(u * 6.0 + s + f * 0.05);
                    const int radius = 14 + 6 * s;
                    // Only every second pixel is sampled; each sample fills a 2 x 2 block, so no
                    // gaps remain.
                    for (int dy = -radius; dy <= radius; dy += 2)
                        for (int dx = -radius; dx <= radius; dx += 2) {
                            const int x = int(cx) + dx, y = int(cy) + dy;
                            if (x < 0 || y < 0 || x >= kSide || y >= kSide) continue;
                            const double d = std::sqrt(double(dx * dx + dy * dy)) / radius;
                            if (d > 1) continue;
                            // Opacity falls from 0.35 at the centre to 0 at the rim. At the
                            // centre, a channel of 200 under an ink of 40 moves by 56 to 144.
                            const double a = 0.35 * (1 - d);
                            for (int py = y; py < std::min(y + 2, kSide); ++py)
                                for (int px = x; px < std::min(x + 2, kSide); ++px) {
                                    uint8_t* p = &frame[(size_t(py) * kSide + size_t(px)) * 4];
                                    for (int c = 0; c < 3; ++c)
                                        p[c] = uint8_t(p[c] + (inks[s][c] - p[c]) * a);
                                }
                        }
                }
            }
        }
        return all;
    }();
    return frames;
}

void OurEncoder(benchmark::State& state) {
    const auto& frames = Frames();
    for (auto _ : state) {
        const auto started = std::chrono::steady_clock::now();
        neet::CGifEncoder encoder;
        if (!encoder.Begin(kSide, kSide)) return state.SkipWithError("Begin failed");
        for (const std::vector<uint8_t>& frame : frames)
            if (!encoder.Frame(frame.data(), 4, 16, kSide * 4))
                return state.SkipWithError("Frame failed");
        neet::TGifOutput out = encoder.End();
        Keep(Best().ours, Seconds(started));
        Best().oursBytes = out.size;
        benchmark::DoNotOptimize(out.data);
        neet::FreeGifOutput(&out);
    }
    state.counters["MiB"] = double(Best().oursBytes) / (1 << 20);
}

#if BRELVANE_HAVE_GIFLIB
// The write callback given to EGifOpen, which passes the output vector on in UserData. Returning n
// reports the whole chunk as written; giflib takes a different count as a failed write.
int AppendBytes(GifFileType* gif, const GifByteType* data, int n) {
    auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
    out->insert(out->end(), data, data + n);
    return n;
}

// Once the file is open, each write goes ahead only while ok holds, so the first failure skips the
// remaining writes, yet the colour map is still freed and the file closed. On false, out may hold
// part of a file.
bool GiflibWrite(const std::vector<std::vector<uint8_t>>& frames, std::vector<uint8_t>* out) {
    int error = 0;
    GifFileType* gif = EGifOpen(out, AppendBytes, &error);
    if (!gif) return false;
    EGifSetGifVersion(gif, true);
    bool ok = EGifPutScreenDesc(gif, kSide, kSide, 8, 0, nullptr) == GIF_OK;
    const size_t n = size_t(kSide) * kSide;
    std::vector<GifByteType> red(n), green(n), blue(n), indices(n);
    ColorMapObject* map = GifMakeMapObject(256, nullptr);
    const uint8_t loop[3] = {1, 0, 0};
    ok = ok && EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
         EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0") == GIF_OK &&
         EGifPutExtensionBlock(gif, 3, loop) == GIF_OK && EGifPutExtensionTrailer(gif) == GIF_OK;
    for (const std::vector<uint8_t>& frame : frames) {
        if (!ok) break;
        for (size_t i = 0; i < n; ++i) {
            red[i] = frame[i * 4];
            green[i] = frame[i * 4 + 1];
            blue[i] = frame[i * 4 + 2];
        }
        // GifQuantizeBuffer writes the number of colours it produced back here, so the limit is
        // set anew for each frame.
        int colours = 256;
        ok = GifQuantizeBuffer(kSide, kSide, &colours, red.data(), green.data(), blue.data(),
                               indices.data(), map->Colors) == GIF_OK;
        // The delay is in hundredths of a second, so 4 means 40 ms. The control block applies to
        // the image after it, so it is written before EGifPutImageDesc.
        GraphicsControlBlock gcb = {DISPOSE_DO_NOT, false, 4, NO_TRANSPARENT_COLOR};
        GifByteType control[4];
        EGifGCBToExtension(&gcb, control);
        ok = ok && EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control) == GIF_OK;
        ok = ok && EGifPutImageDesc(gif, 0, 0, kSide, kSide, false, map) == GIF_OK;
        for (int y = 0; ok && y < kSide; ++y)
            ok = EGifPutLine(gif, indices.data() + size_t(y) * kSide, kSide) == GIF_OK;
    }
    GifFreeMapObject(map);
    return EGifCloseFile(gif, &error) == GIF_OK && ok;
}

void Giflib(benchmark::State& state) {
    const auto& frames = Frames();
    for (auto _ : state) {
        std::vector<uint8_t> out;
        const auto started = std::chrono::steady_clock::now();
        if (!GiflibWrite(frames, &out)) return state.SkipWithError("giflib failed");
        Keep(Best().giflib, Seconds(started));
        Best().giflibBytes = out.size();
    }
    state.counters["MiB"] = double(Best().giflibBytes) / (1 << 20);
}
#endif

void Goals(benchmark::State& state) {
    for (auto _ : state) benchmark::ClobberMemory();
    const TBest& b = Best();
    // Left out when there is no giflib time. Ours at 1.2 s against 1.5 s gives 0.8, which meets
    // the goal.
    if (b.giflib > 0) state.counters["ours/giflib(<=1)"] = b.ours / b.giflib;
    if (b.giflibBytes > 0)
        state.counters["bytes_ours/giflib"] = double(b.oursBytes) / double(b.giflibBytes);
}

}  // namespace

#if BRELVANE_HAVE_GIFLIB
BENCHMARK(Giflib)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif
BENCHMARK(OurEncoder)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
// Benchmarks run in the order of registration, so Goals has to stay last to find both results.
BENCHMARK(Goals)->Iterations(1);
