// Comic materials: a 6307 x 8835 page of 40 panel frames and two 1024 x 1024 bitmaps (one turned
// and scaled 0.6) rendered into the material image, beside Qt's raster engine filling the same
// even-odd bands and drawing the same images; and one drag step's quick redraw at 25 % zoom,
// beside Qt drawing the same bitmaps into a quarter-size image.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <vector>

#include "base/geometry/rect.h"
#include "engine/material/layer_overlay.h"
#include "image/plain/image.h"

namespace {

// Builds one comic page twice, as an overlay of frame and bitmap items and as Qt painter calls,
// and times the rendering of each. Panels and Picture supply the same geometry and pixels to both
// sides, so positions, the turn and the 0.6 scale written in FillPage must match those in the Qt
// functions. Setup stays outside the timed loops. The drag pair moves the first bitmap a little at
// each iteration and draws at quarter scale.
constexpr int kPageW = 6307;
constexpr int kPageH = 8835;
constexpr int kFrameWidth = 8;
constexpr double kTurn = 0.5;

// 5 columns x 8 rows of panels with 40-pixel gutters inside a 300-pixel margin.
std::vector<neet::TRect> Panels() {
    std::vector<neet::TRect> out;
    // Integer division drops the remainder: 5547 / 5 gives 1109 wide and 7955 / 8 gives 994 high,
    // so the right and bottom margins come out at 302 and 303.
    const int cw = (kPageW - 600 - 4 * 40) / 5, ch = (kPageH - 600 - 7 * 40) / 8;
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 5; ++c)
            out.emplace_back(300 + c * (cw + 40), 300 + r * (ch + 40), cw, ch);
    return out;
}

neet::CImage32 Picture() {
    neet::CImage32 p(1024, 1024);
    for (int y = 0; y < 1024; ++y)
        for (int x = 0; x < 1024; ++x)
            *p.PixelPtr(x, y) = 0xff000000u | uint32_t(x & 255) << 16 | uint32_t(y & 255) << 8 |
                                uint32_t((x ^ y) & 255);
    return p;
}

QImage ToQImage(const neet::CImage32& p) {
    QImage q(p.width, p.height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) q.setPixel(x, y, *p.PixelPtr(x, y));
    return q;
}

void FillPage(neet::CMangaLayerOverlay& o, const neet::CImage32& picture) {
    o.Resize(kPageW, kPageH);
    for (const neet::TRect& r : Panels()) {
        neet::CMaterialItem f;
        // Takes edges, not sizes: the first panel is 300, 300 to 1409, 1294.
        f.SetFrameRect(r.x, r.y, r.x + r.w, r.y + r.h, kFrameWidth);
        o.AddFrame(f, true, false);
    }
    neet::CMaterialItem a;
    // A placement names the bitmap's centre, which is why the Qt side subtracts 512, half of 1024.
    a.SetPlacement(1500, 2000, 1.0, 1.0, 0.0);
    o.AddBitmap(picture, a, false);
    neet::CMaterialItem b;
    b.SetPlacement(4200, 6000, 0.6, 0.6, kTurn);
    o.AddBitmap(picture, b, false);
}

void BM_MaterialPage(benchmark::State& state) {
    neet::CMangaLayerOverlay o;
    FillPage(o, Picture());
    for (auto _ : state) benchmark::DoNotOptimize(o.Rasterize());
}

void BM_QtMaterialPage(benchmark::State& state) {
    QImage page(kPageW, kPageH, QImage::Format_ARGB32_Premultiplied);
    const QImage picture = ToQImage(Picture());
    for (auto _ : state) {
        page.fill(Qt::transparent);
        QPainter painter(&page);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        for (const neet::TRect& r : Panels()) {
            QPainterPath band;
            band.setFillRule(Qt::OddEvenFill);
            band.addRect(r.x, r.y, r.w, r.h);
            // The inner rectangle lies inside the outer one, so even-odd filling leaves it empty:
            // a 1109 x 994 panel keeps a 1093 x 978 hole.
            band.addRect(r.x + kFrameWidth, r.y + kFrameWidth, r.w - 2 * kFrameWidth,
                         r.h - 2 * kFrameWidth);
            painter.drawPath(band);
        }
        painter.drawImage(1500 - 512, 2000 - 512, picture);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.translate(4200, 6000);
        // kTurn is in radians and QPainter wants degrees, about 28.6 here.
        painter.rotate(kTurn * 180.0 / M_PI);
        painter.scale(0.6, 0.6);
        painter.drawImage(-512, -512, picture);
        painter.end();
        benchmark::DoNotOptimize(page.constBits());
    }
}

void BM_MaterialDragStepQuarter(benchmark::State& state) {
    neet::CMangaLayerOverlay o;
    FillPage(o, Picture());
    o.Rasterize();
    int step = 0;
    for (auto _ : state) {
        // The 40 frames were added first, so index 40 is the unturned bitmap; its x runs from 1500
        // to 1563 and wraps.
        o.GetItem(40)->geometry.x = 1500 + (step++ & 63);
        o.RenderLevel(0.25);
    }
}

void BM_QtDragStepQuarter(benchmark::State& state) {
    // The extra pixel holds the fraction the division drops: 6307 / 4 is 1576.75, so 1577 columns.
    QImage level(kPageW / 4 + 1, kPageH / 4 + 1, QImage::Format_ARGB32_Premultiplied);
    const QImage picture = ToQImage(Picture());
    int step = 0;
    for (auto _ : state) {
        level.fill(Qt::transparent);
        QPainter painter(&level);
        painter.scale(0.25, 0.25);
        painter.drawImage(1500 + (step++ & 63) - 512, 2000 - 512, picture);
        // The 0.25 scale is already set, so page coordinates still apply: 4200, 6000 lands at
        // 1050, 1500.
        painter.translate(4200, 6000);
        painter.rotate(kTurn * 180.0 / M_PI);
        painter.scale(0.6, 0.6);
        painter.drawImage(-512, -512, picture);
        painter.end();
        benchmark::DoNotOptimize(level.constBits());
    }
}

BENCHMARK(BM_MaterialPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QtMaterialPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MaterialDragStepQuarter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QtDragStepQuarter)->Unit(benchmark::kMillisecond);

}  // namespace
