// A 6307 x 8835 comic page's guides and crop marks (B4 at 600 dpi) drawn as the view draws them
// at 25 % zoom, into a tiled image by our line code, beside QPainter drawing the same rectangles
// and lines (one-pixel pens, the same thickness) into a QImage of the same size.
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <cstdio>

#include "bench/bench_results.h"
#include "engine/vector/comic_page.h"
#include "engine/vector/shape_geometry.h"
#include "engine/vector/shape_style.h"
#include "image/tiles/tile_image.h"

namespace {

constexpr int kPageW = 6307, kPageH = 8835, kDpi = 600;
constexpr double kZoom = 0.25;
// Truncation plus one keeps the partly covered last column and row: 6307 * 0.25 = 1576.75 gives
// 1577, and 8835 * 0.25 = 2208.75 gives 2209.
const int kW = int(kPageW * kZoom) + 1, kH = int(kPageH * kZoom) + 1;

// Centimetres to unzoomed page pixels, so callers multiply by kZoom themselves: Px(2) is about
// 472.4, or 118.1 in the view.
double Px(double cm) {
    return kDpi * cm / 2.54;
}

void BM_ComicPageGuides(benchmark::State& state) {
    neet::TShapeStyle style;
    style.kind = neet::kShapeComic;
    neet::TShapeDrawParam p;
    p.sx = p.sy = kZoom;
    neet::CImageTile<neet::CImage32, 128> target(kW, kH);
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state)
        benchmark::DoNotOptimize(neet::DrawComicPage(target, style, kPageW, kPageH, kDpi, p, 0));
    BenchRecord(state, timer, "ours");
}

// The same figure: three guide boxes each outlined twice, the cross two pixels thick, and the
// crop marks three pixels thick.
void BM_ComicPageGuidesQPainter(benchmark::State& state) {
    // Default guide sizes, as in BM_ComicPageGuides, which sets only the kind; a size changed in
    // one must change in the other, or the ratio compares different figures.
    const neet::TShapeStyle s;
    QImage image(kW, kH, QImage::Format_ARGB32);
    // A new QImage's pixels are uninitialised, and the translucent pen blends with what is there.
    image.fill(0);
    const double cx = kPageW * kZoom / 2, cy = kPageH * kZoom / 2;
    const double L = Px(2) * kZoom, B = Px(s.cutSize) * kZoom;
    const double hw = Px(s.outerWidth) * kZoom / 2, hh = Px(s.outerHeight) * kZoom / 2;
    const double widths[3] = {Px(s.innerWidth) * kZoom, Px(s.outerWidth) * kZoom,
                              Px(s.outerWidth + 2 * s.cutSize) * kZoom};
    const double heights[3] = {Px(s.innerHeight) * kZoom, Px(s.outerHeight) * kZoom,
                               Px(s.outerHeight + 2 * s.cutSize) * kZoom};
    // Edges of the largest box, which lies B outside the outer one on each side; xL + B and xR - B
    // are therefore the outer box's own edges.
    const double xL = cx - hw - B, xR = cx + hw + B, yT = cy - hh - B, yB = cy + hh + B;
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        QPainter painter(&image);
        painter.setPen(QPen(QColor(0, 0x40, 0xff, 96), 1));
        for (int i = 0; i < 3; ++i) {
            const QRect r(int(cx - widths[i] / 2), int(cy - heights[i] / 2), int(widths[i]),
                          int(heights[i]));
            // A one-pixel pen makes drawRect cover one pixel more than the rectangle's width and
            // height. For x = 10, width 5, the first outline spans 10 to 14 and the second 9 to
            // 15, a ring directly around it.
            painter.drawRect(r.adjusted(0, 0, -1, -1));
            painter.drawRect(r.adjusted(-1, -1, 0, 0));
        }
        const double t = Px(1) * kZoom;
        for (int k = 0; k < 2; ++k) {
            painter.drawLine(QLineF(cx - t, cy - k, cx + t, cy - k));
            painter.drawLine(QLineF(cx - k, cy - t, cx - k, cy + t));
        }
        painter.setPen(QPen(Qt::black, 1));
        auto v3 = [&](double x, double a, double b) {
            for (int k = -1; k <= 1; ++k) painter.drawLine(QLineF(x + k, a, x + k, b));
        };
        auto h3 = [&](double y, double a, double b) {
            for (int k = -1; k <= 1; ++k) painter.drawLine(QLineF(a, y + k, b, y + k));
        };
        // Marks start at the largest box's edge and run outward by L, so they stay out of the
        // guides.
        for (double x : {xL, xL + B, xR, xR - B}) {
            v3(x, yT, yT - L);
            v3(x, yB, yB + L);
        }
        for (double y : {yT, yT + B, yB, yB - B}) {
            h3(y, xL, xL - L);
            h3(y, xR, xR + L);
        }
        v3(cx, yT - L, yT);
        v3(cx, yB + L, yB);
        h3(cy, xL - L, xL);
        h3(cy, xR + L, xR);
    }
    // The name is the key main looks up, as is "ours" above.
    BenchRecord(state, timer, "qpainter");
    benchmark::DoNotOptimize(image.constBits());
}

BENCHMARK(BM_ComicPageGuides)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ComicPageGuidesQPainter)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (!RunBenchmarksWithQt(argc, argv)) return 1;
    const auto& r = BenchResults();
    // A benchmark filter can leave either result out, and at() would throw on a missing key. The
    // ratio is only printed: missing the goal still exits with 0.
    if (r.count("ours") && r.count("qpainter") && r.at("qpainter") > 0)
        std::printf("comic page guides: ours / QPainter %.2f (goal <= 1)\n",
                    r.at("ours") / r.at("qpainter"));
    return 0;
}
