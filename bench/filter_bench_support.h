// What the filter benchmarks share: their test pictures (a tiled layer and, for the peer, the same
// pixels as plain bytes), the pixel-rate counter and the thread-count switch.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "base/system/parallel.h"
#include "image/plain/image.h"
#include "image/tiles/tile_image.h"

namespace neet {

// A painted-looking pixel: opaque noise under translucent bands, every tile with content.
inline uint32_t FilterBenchNoisePixel(uint32_t& s, int x, int y) {
    s = s * 1664525u + 1013904223u;
    const uint32_t alpha = ((x / 64 + y / 64) & 1) ? 0xFFu : 0x80u;
    return alpha << 24 | (s >> 8 & 0xFFFFFFu);
}

// A size × size layer of pixel(seed, x, y) and, when asked, the same pixels as R, G, B, A bytes.
template <class PixelFn>
void FilterBenchPicture32(CImageTile32& img, std::vector<uint8_t>* rgba, int size, uint32_t seed,
                          PixelFn pixel) {
    CImage32 plain(size, size);
    if (rgba) rgba->resize(size_t(size) * size * 4);
    for (int y = 0; y < size; ++y) {
        uint32_t* row = plain.RowPtr(y);
        for (int x = 0; x < size; ++x) {
            row[x] = pixel(seed, x, y);
            if (rgba) {
                uint8_t* p = rgba->data() + (size_t(y) * size + x) * 4;
                p[0] = uint8_t(row[x] >> 16), p[1] = uint8_t(row[x] >> 8), p[2] = uint8_t(row[x]);
                p[3] = uint8_t(row[x] >> 24);
            }
        }
    }
    img.SetFromImage(plain);
}

// The same for an 8-bit layer and its grey bytes.
template <class PixelFn>
void FilterBenchPicture8(CImageTile8& img, std::vector<uint8_t>* grey, int size, uint32_t seed,
                         PixelFn pixel) {
    img.Resize(size, size);
    std::vector<uint8_t> row(static_cast<size_t>(size));
    if (grey) grey->resize(size_t(size) * size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) row[size_t(x)] = pixel(seed, x, y);
        img.PutSpan(row.data(), 0, y, size);
        if (grey) std::memcpy(grey->data() + size_t(y) * size, row.data(), size_t(size));
    }
}

// Megapixels per second of a size × size picture.
inline void FilterBenchRate(benchmark::State& state, int size) {
    state.counters["Mpix/s"] = benchmark::Counter(double(size) * size / 1e6,
                                                  benchmark::Counter::kIsIterationInvariantRate);
}

// The pool on with the given number of threads, or off for one.
inline void FilterBenchUseThreads(int threads) {
    SetMultiThreaded(threads > 1);
    SetThreadCount(threads);
}

inline void FilterBenchRestoreThreads() {
    SetMultiThreaded(true);
    SetThreadCount(0);
}

}  // namespace neet
