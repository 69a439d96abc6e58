// Anti-aliased circles into a plain 8-bit image by radius, beside Qt's raster engine filling the
// same ellipse anti-aliased into an 8-bit grey image; building halftone screens by cell size;
// and the per-pixel screen and dither look-ups over a block.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <cmath>
#include <cstdint>

#include "image/plain/image.h"
#include "image/plain/image_ops.h"
#include "image/raster/circle.h"
#include "image/raster/dab.h"
#include "image/raster/halftone.h"

namespace {

// Centres with changing sub-pixel offsets, so no two circles of a run meet the grid alike.
neet::TCircle CircleAt(int64_t i, double r) {
    const double f = std::fmod(i * 0.377, 1.0);
    return neet::TCircle{r + 2 + f, r + 2 + std::fmod(f * 1.7, 1.0), r};
}

void BM_FillCircleAA8(benchmark::State& state) {
    const double r = static_cast<double>(state.range(0));
    const int side = static_cast<int>(2 * r) + 6;
    neet::CImage8 image(side, side);
    neet::Fill(image, 0);
    neet::TDabStyle8 style;
    style.opacity = 128;  // a mix, not a store
    int64_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(neet::FillCircleAA(style, image, CircleAt(i++, r)));
    state.SetItemsProcessed(state.iterations());
}

void BM_QtEllipseGrey8(benchmark::State& state) {
    const double r = static_cast<double>(state.range(0));
    const int side = static_cast<int>(2 * r) + 6;
    QImage image(side, side, QImage::Format_Grayscale8);
    image.fill(0);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 128));
    int64_t i = 0;
    for (auto _ : state) {
        const neet::TCircle c = CircleAt(i++, r);
        painter.drawEllipse(QPointF(c.x, c.y), c.r, c.r);
    }
    painter.end();
    benchmark::DoNotOptimize(image.constBits());
    state.SetItemsProcessed(state.iterations());
}

// Dot screens whose cell is the argument, at 1200 dpi.
void BM_HalftoneBuildDots(benchmark::State& state) {
    const double lines = 1200.0 / (static_cast<double>(state.range(0)) * std::sqrt(2.0));
    neet::CHalftoneScreen screen;
    for (auto _ : state) benchmark::DoNotOptimize(screen.Build(neet::kHalftoneCircle, lines, 1200));
    state.counters["cell"] = screen.CellWidth();
}

void BM_HalftoneBuildLines(benchmark::State& state) {
    neet::CHalftoneScreen screen;
    for (auto _ : state) benchmark::DoNotOptimize(screen.Build(neet::kHalftoneXLine, 60, 600));
}

constexpr int kBlock = 256;

void BM_HalftoneTestBlock(benchmark::State& state) {
    neet::CHalftoneScreen screen;
    screen.Build(neet::kHalftoneCircle, 60, 600);
    for (auto _ : state) {
        int set = 0;
        for (int y = 0; y < kBlock; ++y)
            for (int x = 0; x < kBlock; ++x) set += screen.Test(x, y, (x + y) & 255);
        benchmark::DoNotOptimize(set);
    }
    state.SetItemsProcessed(state.iterations() * kBlock * kBlock);
}

void BM_DitherBayerBlock(benchmark::State& state) {
    neet::CDitherSettings dither;
    dither.SetMode(neet::kDitherBayer);
    for (auto _ : state) {
        int set = 0;
        for (int y = 0; y < kBlock; ++y)
            for (int x = 0; x < kBlock; ++x) set += dither.Test(x, y, (x + y) & 255);
        benchmark::DoNotOptimize(set);
    }
    state.SetItemsProcessed(state.iterations() * kBlock * kBlock);
}

}  // namespace

BENCHMARK(BM_FillCircleAA8)->Arg(2)->Arg(8)->Arg(32)->Arg(128)->Arg(512);
BENCHMARK(BM_QtEllipseGrey8)->Arg(2)->Arg(8)->Arg(32)->Arg(128)->Arg(512);
BENCHMARK(BM_HalftoneBuildDots)->Arg(7)->Arg(17)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HalftoneBuildLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HalftoneTestBlock);
BENCHMARK(BM_DitherBayerBlock);
