// The colour text of one pointer move on a 64-bit layer with 5 x 5 averaging (radius 2): the
// alpha-weighted mean of the square read from the tiled image, then the whole text with the
// canvas colour, the layer's 8- and 16-bit values and the hint. The peer reads the same square
// from a plain row-major buffer of the same picture and formats the same numbers with swprintf.
// The pointer walks a diagonal so every run reads new positions, tile seams included. The goal
// is under 20 us a move.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cwchar>
#include <string>
#include <vector>

#include "canvas/controller/status_texts.h"
#include "image/plain/image.h"
#include "image/tiles/tile_image.h"

namespace {

constexpr int kSide = 512;
constexpr int kRadius = 2;

uint64_t PicturePixel(int x, int y) {
    const uint64_t a = uint64_t((x * 7 + y * 3) & 0xFFFF) | 0x8000;
    return (a << 48) | (uint64_t((x * 131) & 0xFFFF) << 32) | (uint64_t((y * 257) & 0xFFFF) << 16) |
           uint64_t((x ^ y) & 0xFFFF);
}

int Walk(int64_t step) {
    return int(step * 37 % (kSide - 2 * kRadius)) + kRadius;
}

void StatusText64(benchmark::State& state) {
    neet::CImageTile<neet::CImage64, 128> image;
    if (!image.Resize(kSide, kSide)) {
        state.SkipWithError("no image");
        return;
    }
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) image.SetPixel(x, y, PicturePixel(x, y));
    neet::TStatusLayerValue layer;
    layer.depth = 64;
    const std::wstring hint = L"Get active layer color with +Shift";
    int64_t step = 0;
    for (auto _ : state) {
        const int x = Walk(step), y = Walk(step * 5 + 1);
        ++step;
        neet::ReadAveragedPixel64(image, layer.value, x, y, kRadius);
        std::wstring text = neet::ColorText(0xFF204060u, layer, true, hint);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetItemsProcessed(state.iterations());
}

void StatusText64Peer(benchmark::State& state) {
    std::vector<uint64_t> pixels(size_t(kSide) * kSide);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) pixels[size_t(y) * kSide + size_t(x)] = PicturePixel(x, y);
    int64_t step = 0;
    wchar_t text[256];
    for (auto _ : state) {
        const int cx = Walk(step), cy = Walk(step * 5 + 1);
        ++step;
        uint64_t a = 0, r = 0, g = 0, b = 0;
        for (int y = cy - kRadius; y <= cy + kRadius; ++y) {
            for (int x = cx - kRadius; x <= cx + kRadius; ++x) {
                const uint64_t p = pixels[size_t(y) * kSide + size_t(x)];
                const uint64_t pa = p >> 48;
                a += pa;
                r += (p >> 32 & 0xFFFF) * pa;
                g += (p >> 16 & 0xFFFF) * pa;
                b += (p & 0xFFFF) * pa;
            }
        }
        const uint64_t n = (2 * kRadius + 1) * (2 * kRadius + 1);
        const uint64_t ma = a / n, mr = a ? r / a : 0, mg = a ? g / a : 0, mb = a ? b / a : 0;
        swprintf(text, 256,
                 L"* RGB [ %d, %d, %d ] RGB/A [ %d, %d, %d / %d ] = [ %d, %d, %d / %d ]  %ls", 32,
                 64, 96, int(mr >> 8), int(mg >> 8), int(mb >> 8), int(ma >> 8), int(mr), int(mg),
                 int(mb), int(ma), L"Get active layer color with +Shift");
        benchmark::DoNotOptimize(text);
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(StatusText64)->Unit(benchmark::kMicrosecond);
BENCHMARK(StatusText64Peer)->Unit(benchmark::kMicrosecond);

}  // namespace
