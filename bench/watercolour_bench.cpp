// The watercolour edge on a 4096 x 4096 painted 32-bit layer (strong rim, width 5): a whole
// update and a 256 x 256 stroke update, on the pool and on one thread, beside OpenCV doing the
// same steps on the same pixels in the same run: the alpha's morphological gradient (the edge),
// a dilation of the rim's reach (the spread) and black blended in by the mask (the rim). Compare
// the times of the same area and thread count.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>

#if BRELVANE_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

#include "base/system/parallel.h"
#include "engine/layer/layer_effect.h"
#include "image/plain/image.h"
#include "image/tiles/tile_image.h"

namespace neet {
namespace {

constexpr int kSize = 4096;
constexpr int kStroke = 256;
constexpr int kWidth = 5;

// Blobs of paint over most of the layer, a third of them soft, the rest opaque.
void Paint(CImageTile32& image) {
    uint32_t s = 2024;
    auto next = [&s]() {
        s = s * 1664525u + 1013904223u;
        return s >> 8;
    };
    for (int i = 0; i < 3000; ++i) {
        const int x = int(next() % kSize), y = int(next() % kSize);
        const int w = 8 + int(next() % 120), h = 8 + int(next() % 120);
        const uint32_t alpha = next() % 3 == 0 ? 0x80u + next() % 0x7Fu : 0xFFu;
        image.FillRect(x, y, w, h, alpha << 24 | (next() & 0xFFFFFFu));
    }
}

const CImageTile32& Layer() {
    static std::unique_ptr<CImageTile32> image = [] {
        auto img = std::make_unique<CImageTile32>(kSize, kSize);
        Paint(*img);
        return img;
    }();
    return *image;
}

void BM_EdgeUpdate(benchmark::State& state) {
    const bool stroke = state.range(0) != 0;
    SetMultiThreaded(state.range(1) != 0);
    CMangaLayerEffect effect;
    effect.SetType(2);
    effect.SetEdgeWidth(kWidth);
    if (!effect.Update32(Layer(), nullptr)) state.SkipWithError("no memory");
    const TRect r(1900, 1900, kStroke, kStroke);
    for (auto _ : state) {
        if (!effect.Update32(Layer(), stroke ? &r : nullptr)) state.SkipWithError("no memory");
        benchmark::ClobberMemory();
    }
    SetMultiThreaded(true);
}
BENCHMARK(BM_EdgeUpdate)
    ->ArgsProduct({{0, 1}, {1, 0}})
    ->ArgNames({"stroke", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

#if BRELVANE_HAVE_OPENCV
// The same steps on a plain copy: the layer as BGRA, its alpha plane, the edge by morphological
// gradient, the spread by dilation, and black laid over the colour by the mask.
void BM_OpenCvEdge(benchmark::State& state) {
    const bool stroke = state.range(0) != 0;
    cv::setNumThreads(state.range(1) != 0 ? -1 : 1);
    CImage32 plain(kSize, kSize);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) *plain.PixelPtr(x, y) = Layer().GetPixel(x, y);
    cv::Mat whole(kSize, kSize, CV_8UC4, plain.RowPtr(0), size_t(plain.bytesPerRow));
    const int margin = kWidth + 2;
    const cv::Rect area =
        stroke ? cv::Rect(1900 - margin, 1900 - margin, kStroke + 2 * margin, kStroke + 2 * margin)
               : cv::Rect(0, 0, kSize, kSize);
    const cv::Mat cross = cv::getStructuringElement(cv::MORPH_CROSS, cv::Size(3, 3));
    const cv::Mat reach =
        cv::getStructuringElement(cv::MORPH_RECT, cv::Size(2 * kWidth - 1, 2 * kWidth - 1));
    cv::Mat alpha, edge, spread, out;
    for (auto _ : state) {
        const cv::Mat src = whole(area);
        cv::extractChannel(src, alpha, 3);
        cv::morphologyEx(alpha, edge, cv::MORPH_GRADIENT, cross);
        cv::dilate(edge, spread, reach);
        src.copyTo(out);
        cv::Mat shade;
        cv::cvtColor(255 - spread / 3, shade, cv::COLOR_GRAY2BGRA);
        cv::multiply(out, shade, out, 1.0 / 255.0);
        benchmark::DoNotOptimize(out.data);
    }
    cv::setNumThreads(-1);
}
BENCHMARK(BM_OpenCvEdge)
    ->ArgsProduct({{0, 1}, {1, 0}})
    ->ArgNames({"stroke", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
#endif

}  // namespace
}  // namespace neet
