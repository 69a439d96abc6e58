// A 4096 x 4096 painting-like RGBA picture (a paper gradient with grain under soft wavy strokes,
// some half transparent) written and read by our PNG codec, beside libpng at zlib level 6
// writing and reading the same picture in the same run. The last benchmark prints the ratios
// (goal: within 1x libpng both ways) and both file sizes.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "formats/png/apng_reader.h"
#include "formats/png/apng_writer.h"
#include "image/plain/image.h"

#if BRELVANE_HAVE_PNG
#include <png.h>
#endif

namespace {

using namespace neet;

// Times each codec pass with a steady clock and keeps the fastest in one shared record, from which
// the closing benchmark works out its ratios. The picture is built once, on first use, and both
// writers encode it. Each writer leaves its last encoded file in a static buffer that the matching
// reader then decodes, so a writer has to run before its reader. The benchmarks therefore depend
// on their registration order, and a reader whose buffer is empty skips with an error.
constexpr int kSide = 4096;

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Fastest times in seconds and encoded sizes in bytes. Zero means the benchmark has not delivered
// a figure, which both Keep and Goals test for.
struct TBest {
    double ourWrite = 0, ourRead = 0, pngWrite = 0, pngRead = 0;
    size_t ourBytes = 0, pngBytes = 0;
};
TBest& Best() {
    static TBest best;
    return best;
}
// Keeps the minimum, since interference from the rest of the machine only makes a pass slower.
// With passes of 0.9, 0.7 and 0.8 s the slot ends at 0.7.
void Keep(double& slot, double seconds) {
    if (slot == 0 || seconds < slot) slot = seconds;
}

const CImage32& Painting() {
    static const std::unique_ptr<CImage32> picture = [] {
        auto image = std::make_unique<CImage32>(kSide, kSide);
        uint32_t state = 12345;
        for (int y = 0; y < kSide; ++y) {
            uint32_t* row = image->RowPtr(y);
            for (int x = 0; x < kSide; ++x) {
                state = state * 1664525u + 1013904223u;
                // Taken from the top byte because the low bits of such a generator repeat with
                // short periods. The grain is 0 to 3, and the fixed seed gives the same picture in
                // every run.
                const uint32_t grain = (state >> 24) & 3;
                // The subtractions are unsigned but cannot wrap: at y = 4095 with full grain this
                // is 230 - 63 - 3 = 164, and green and blue stay above 160 too.
                const uint32_t r = 230 - (y >> 6) - grain;
                const uint32_t g = 220 - (x >> 7) - grain;
                const uint32_t b = 200 - ((x + y) >> 8) - grain;
                row[x] = 0xFF000000u | r << 16 | g << 8 | b;
            }
        }
        // Wavy strokes with soft edges and colours that change slowly along them.
        for (int s = 0; s < 24; ++s) {
            const double base = (s + 0.5) * kSide / 24;
            const double phase = s * 1.3;
            const int width = 60 + (s * 37) % 120;
            const uint32_t alpha = s % 3 == 0 ? 160 : 255;
            for (int x = 0; x < kSide; ++x) {
                const int centre = int(base + 150.0 * std::sin(x / 300.0 + phase));
                // The sine swings keep each channel between 28 and 228, so the conversion to
                // unsigned never sees a negative value.
                const uint32_t r = uint32_t(128 + 100 * std::sin(x / 900.0 + s));
                const uint32_t g = uint32_t(128 + 100 * std::sin(x / 700.0 + 2 * s));
                const uint32_t b = uint32_t(128 + 100 * std::sin(x / 500.0 + 3 * s));
                for (int dy = -width / 2; dy < width / 2; ++dy) {
                    const int y = centre + dy;
                    // The outer strokes wave past the page: the first has its base at 85 and
                    // swings by 150, so its centre can reach about -64.
                    if (y < 0 || y >= kSide) continue;
                    const int edge = width / 2 - std::abs(dy);
                    // Coverage ramps up over the outer 8 pixels of the stroke. With alpha 160, an
                    // edge distance of 4 gives 160 * 4 / 8 = 80, and distance 0 gives no colour at
                    // all.
                    const uint32_t a = edge < 8 ? alpha * uint32_t(edge) / 8 : alpha;
                    uint32_t& p = image->RowPtr(y)[x];
                    const uint32_t inv = 255 - a;
                    // The weights a and inv add up to 255, so the sum is at most 255 * 255 and the
                    // result fits its byte without clamping.
                    const uint32_t pr = (r * a + ((p >> 16) & 255) * inv) / 255;
                    const uint32_t pg = (g * a + ((p >> 8) & 255) * inv) / 255;
                    const uint32_t pb = (b * a + (p & 255) * inv) / 255;
                    // The alpha byte is replaced, not blended: strokes 4, 9, 14 and 19 leave 0xC0,
                    // and where strokes cross, the later one decides.
                    p = (s % 5 == 4 ? 0xC0000000u : 0xFF000000u) | pr << 16 | pg << 8 | pb;
                }
            }
        }
        return image;
    }();
    return *picture;
}

std::vector<uint8_t>& OurFile() {
    static std::vector<uint8_t> file;
    return file;
}

void OurWrite(benchmark::State& state) {
    // Fetched ahead of the loop so that building the picture is not timed.
    const CImage32& picture = Painting();
    for (auto _ : state) {
        std::vector<uint8_t> file;
        const auto started = std::chrono::steady_clock::now();
        if (EncodePNG(picture, TEncodeOptions(), &file) != ECodecStatus::kOk)
            return state.SkipWithError("our writer failed");
        Keep(Best().ourWrite, Seconds(started));
        // Swapped in after the time is taken, without copying. The last pass's file stays for
        // OurRead.
        OurFile().swap(file);
    }
    Best().ourBytes = OurFile().size();
    state.counters["MiB"] = double(OurFile().size()) / (1 << 20);
}

void OurRead(benchmark::State& state) {
    if (OurFile().empty()) return state.SkipWithError("OurWrite runs first");
    for (auto _ : state) {
        TDecodedPicture picture;
        const auto started = std::chrono::steady_clock::now();
        if (LoadAPNG(OurFile().data(), OurFile().size(), &picture) != ECodecStatus::kOk)
            return state.SkipWithError("our reader failed");
        Keep(Best().ourRead, Seconds(started));
        benchmark::DoNotOptimize(picture.frames[0].image->Pixels());
    }
}

#if BRELVANE_HAVE_PNG
std::vector<uint8_t>& PngFile() {
    static std::vector<uint8_t> file;
    return file;
}

// Libpng hands over the file in pieces; the io pointer is the vector given to png_set_write_fn.
void AppendBytes(png_structp png, png_bytep data, png_size_t n) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}
// Has to exist although it does nothing: given a null flush function, libpng may fall back to its
// own, which treats the io pointer as a FILE.
void NoFlush(png_structp) {}

struct TReadCursor {
    const uint8_t* data;
    size_t left;
};
void TakeBytes(png_structp png, png_bytep data, png_size_t n) {
    auto* cursor = static_cast<TReadCursor*>(png_get_io_ptr(png));
    // png_error does not return. It jumps back to the setjmp in PngRead, so the copy below never
    // runs past the end of the file.
    if (n > cursor->left) png_error(png, "short");
    std::memcpy(data, cursor->data, n);
    cursor->data += n;
    cursor->left -= n;
}

void PngWrite(benchmark::State& state) {
    const CImage32& picture = Painting();
    std::vector<png_bytep> rows(kSide);
    for (int y = 0; y < kSide; ++y)
        rows[size_t(y)] = reinterpret_cast<png_bytep>(const_cast<uint32_t*>(picture.RowPtr(y)));
    for (auto _ : state) {
        std::vector<uint8_t> file;
        const auto started = std::chrono::steady_clock::now();
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png ? png_create_info_struct(png) : nullptr;
        // The info test comes first, so png_jmpbuf is not touched when either struct could not be
        // created. A later libpng error lands here with a non-zero value and takes the same
        // clean-up path.
        if (!info || setjmp(png_jmpbuf(png))) {
            png_destroy_write_struct(&png, &info);
            return state.SkipWithError("libpng failed");
        }
        png_set_write_fn(png, &file, AppendBytes, NoFlush);
        png_set_compression_level(png, 6);
        png_set_IHDR(png, info, kSide, kSide, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        png_set_bgr(png);  // the words are 0xAARRGGBB: in memory B, G, R, A
        png_write_image(png, rows.data());
        png_write_end(png, nullptr);
        png_destroy_write_struct(&png, &info);
        Keep(Best().pngWrite, Seconds(started));
        PngFile().swap(file);
    }
    Best().pngBytes = PngFile().size();
    state.counters["MiB"] = double(PngFile().size()) / (1 << 20);
}

void PngRead(benchmark::State& state) {
    if (PngFile().empty()) return state.SkipWithError("PngWrite runs first");
    CImage32 picture(kSide, kSide);
    std::vector<png_bytep> rows(kSide);
    for (int y = 0; y < kSide; ++y)
        rows[size_t(y)] = reinterpret_cast<png_bytep>(picture.RowPtr(y));
    for (auto _ : state) {
        const auto started = std::chrono::steady_clock::now();
        // A fresh picture each time, as our reader makes one.
        CImage32 target(kSide, kSide);
        // The rows are pointed anew in each pass, because the previous pass's target ended with
        // its iteration.
        for (int y = 0; y < kSide; ++y)
            rows[size_t(y)] = reinterpret_cast<png_bytep>(target.RowPtr(y));
        // TakeBytes uses the cursor up, so every pass starts a new one at the head of the file.
        TReadCursor cursor = {PngFile().data(), PngFile().size()};
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png ? png_create_info_struct(png) : nullptr;
        if (!info || setjmp(png_jmpbuf(png))) {
            png_destroy_read_struct(&png, &info, nullptr);
            return state.SkipWithError("libpng failed");
        }
        png_set_read_fn(png, &cursor, TakeBytes);
        png_read_info(png, info);
        // No other conversion is needed: PngWrite stored 8-bit RGBA at this size, so each row
        // fills exactly kSide 32-bit words.
        png_set_bgr(png);
        png_read_image(png, rows.data());
        png_read_end(png, nullptr);
        png_destroy_read_struct(&png, &info, nullptr);
        Keep(Best().pngRead, Seconds(started));
        benchmark::DoNotOptimize(target.Pixels());
    }
}
#endif

void Goals(benchmark::State& state) {
    for (auto _ : state) benchmark::ClobberMemory();
    const TBest& b = Best();
    // Skipped while the libpng time is zero, as when its benchmarks are not built or not selected,
    // which avoids dividing by zero. Ours at 0.9 s against 1.2 s shows as 0.75.
    if (b.pngWrite > 0) state.counters["write/libpng(<=1)"] = b.ourWrite / b.pngWrite;
    if (b.pngRead > 0) state.counters["read/libpng(<=1)"] = b.ourRead / b.pngRead;
    state.counters["our_MiB"] = double(b.ourBytes) / (1 << 20);
    state.counters["libpng_MiB"] = double(b.pngBytes) / (1 << 20);
}

}  // namespace

// Registered ahead of OurRead, which needs its file. The fixed count makes the kept time the best
// of three passes.
BENCHMARK(OurWrite)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(OurRead)->Iterations(6)->Unit(benchmark::kMillisecond)->UseRealTime();
#if BRELVANE_HAVE_PNG
BENCHMARK(PngWrite)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PngRead)->Iterations(6)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif
// Registered last so that the other benchmarks have already filled the shared record. One
// iteration is enough, as nothing is timed here.
BENCHMARK(Goals)->Iterations(1);
