// Anti-aliased polygon fills into a 1024 x 1024 32-bit image: a 200-vertex star and a set of 64
// closed polylines filled as one shape, each beside Qt's raster engine filling the same shape
// anti-aliased into a QImage (premultiplied, its fastest 32-bit format).
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <cmath>
#include <cstdint>
#include <vector>

#include "image/plain/image.h"
#include "image/plain/image_ops.h"
#include "ui/widgets/polygon_filler.h"

namespace {

// Builds each shape once as a list of points, hands the same points to both renderers, and times
// only the repeated fill. Star makes the vertices, PolylineSet lays out 64 of its outlines, and
// ToQt carries them over with their coordinates unchanged. Each benchmark clears its own image
// once before the loop, so later iterations draw over what earlier ones left.
constexpr int kSide = 1024;
constexpr uint32_t kColour = 0xff3366ccu;

// Points alternate between the outer and the inner radius.
std::vector<neet::TPoint2> Star(double cx, double cy, double outer, double inner, int points) {
    std::vector<neet::TPoint2> p;
    for (int i = 0; i < points; ++i) {
        // The turn is split evenly and the last edge is implied, so the count must be even for
        // tips and notches to alternate all the way round: 12 points give 6 tips, 60 degrees
        // apart.
        const double a = 2 * M_PI * i / points;
        const double r = i % 2 ? inner : outer;
        p.emplace_back(cx + r * std::cos(a), cy + r * std::sin(a));
    }
    return p;
}

// An 8 x 8 grid of twelve-point stars, each overlapping its neighbours.
neet::TPolygonList PolylineSet() {
    neet::TPolygonList set;
    // i % 8 is the column and i / 8 the row. A star is 180 wide at a spacing of 128, and star 0
    // reaches x = 64.3 - 90 = -25.7, so the outer stars also cross the image border.
    for (int i = 0; i < 64; ++i)
        set.push_back(Star(64.3 + 128 * (i % 8), 64.7 + 128 * (i / 8), 90, 40, 12));
    return set;
}

QPolygonF ToQt(const std::vector<neet::TPoint2>& points) {
    QPolygonF q;
    for (const neet::TPoint2& p : points) q << QPointF(p.x, p.y);
    return q;
}

void BM_StarOurs(benchmark::State& state) {
    const auto star = Star(512.3, 511.6, 500, 200, 200);
    neet::CImage32 image(kSide, kSide);
    neet::Fill(image, 0u);
    PolygonFiller::Options options(true);
    for (auto _ : state)
        benchmark::DoNotOptimize(PolygonFiller::fill(options, image, star, kColour, 128));
    state.SetItemsProcessed(state.iterations());
}

void BM_StarQt(benchmark::State& state) {
    const QPolygonF star = ToQt(Star(512.3, 511.6, 500, 200, 200));
    QImage image(kSide, kSide, QImage::Format_ARGB32_Premultiplied);
    image.fill(0);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The default pen would stroke the outline as well and add work to the timed fill.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x33, 0x66, 0xcc, 128));
    for (auto _ : state) painter.drawPolygon(star, Qt::OddEvenFill);
    painter.end();
    benchmark::DoNotOptimize(image.constBits());
    state.SetItemsProcessed(state.iterations());
}

void BM_PolylinesOurs(benchmark::State& state) {
    const neet::TPolygonList set = PolylineSet();
    neet::CImage32 image(kSide, kSide);
    neet::Fill(image, 0u);
    PolygonFiller::Options options(true);
    // All the stars turn the same way, so non-zero winding keeps their overlaps filled, where
    // odd-even would cut holes. It pairs with Qt::WindingFill below.
    options.SetNonZero();
    for (auto _ : state)
        benchmark::DoNotOptimize(PolygonFiller::fillPolylines(options, image, set, kColour, 128));
    state.SetItemsProcessed(state.iterations());
}

void BM_PolylinesQt(benchmark::State& state) {
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    // Each polygon becomes a subpath of its own, which filling closes implicitly.
    for (const auto& polyline : PolylineSet()) path.addPolygon(ToQt(polyline));
    QImage image(kSide, kSide, QImage::Format_ARGB32_Premultiplied);
    image.fill(0);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    for (auto _ : state) painter.fillPath(path, QColor(0x33, 0x66, 0xcc, 128));
    painter.end();
    benchmark::DoNotOptimize(image.constBits());
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(BM_StarOurs)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StarQt)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PolylinesOurs)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PolylinesQt)->Unit(benchmark::kMicrosecond);
