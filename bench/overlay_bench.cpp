// One full overlay pass and present of a 1920 x 1080 view: a 240 x 135 document at zoom 8 (the
// pixel lattice and a 4 x 4 division grid), a radial snap ruler, a 6-copy rotation symmetry and
// both rulers, drawn by the overlay painter into the work and overlay images and presented onto
// the screen image. In the same run QPainter (Qt's raster engine) draws the same lines into a
// 1920 x 1080 QImage, clears and fills the ruler strips with their ticks and numbers, and
// composes the picture onto a screen-sized image. Items are view pixels, so items_per_second /
// 1e6 is Mpixel/s.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "base/geometry/symmetry.h"
#include "base/numeric/math_util.h"
#include "base/system/parallel.h"
#include "base/system/ui_scale.h"
#include "canvas/overlay/overlay_painter.h"
#include "canvas/overlay/rulers.h"
#include "canvas/view/view.h"
#include "engine/document/app_settings.h"
#include "engine/document/document.h"
#include "engine/document/snap_state.h"
#include "engine/document/tool_state.h"
#include "engine/layer/layer.h"
#include "image/plain/image_ops.h"

namespace {

constexpr int kViewW = 1920;
constexpr int kViewH = 1080;
constexpr double kZoom = 8.0;
constexpr int kDocW = kViewW / 8;
constexpr int kDocH = kViewH / 8;
constexpr int kRadialX = 100;
constexpr int kRadialY = 60;
constexpr int kCopies = 6;
constexpr int kDivisions = 4;

struct TScene {
    neet::CMangaEngine doc;
    neet::CMangaSettings settings;
    neet::CMangaToolState tools;
    neet::CMangaSnapState snap;
    std::unique_ptr<neet::CMangaView> view;

    TScene() {
        doc.Initialize(kDocW, kDocH, neet::kLayer32bpp);
        doc.checkerBG = false;
        neet::CMangaSettings& s = settings;
        s.grid.gridShown = true;
        s.grid.pixelGridShown = true;
        s.grid.unit = neet::kGridDivisions;
        s.grid.divX = s.grid.divY = kDivisions;
        s.rulerShown = true;
        tools.tool = neet::kToolBrush;
        snap.kind = neet::kSnapRadial;
        snap.centreX = kRadialX;
        snap.centreY = kRadialY;
        neet::TSymmetry& sym = neet::GetBrushSymmetry();
        sym = neet::TSymmetry();
        sym.mode = neet::TSymmetry::kRotation;
        sym.count = kCopies;
        view.reset(new neet::CMangaView(&doc));
        view->toolState = &tools;
        view->settings = &settings;
        view->snapState = &snap;
        view->SetSize(kViewW, kViewH);
        view->GetParam()->SetZoom(kZoom);
        view->CenterDocument();
        view->UpdateAll();  // tiles, work image, origin and scales in place
    }
};

// The overlay steps of a full update: grid and snap ruler into the work image over the
// document, the ruler strips, the overlay pass and the present.
void OverlayPass(TScene& scene) {
    neet::CMangaView& v = *scene.view;
    neet::CMangaViewPainter& painter = *v.GetPainter();
    const neet::TRect document(v.workOriginX, v.workOriginY, int(kDocW * v.renderScale),
                               int(kDocH * v.renderScale));
    const neet::TRect area = neet::TRect::Intersect(
        document, neet::TRect(0, 0, v.GetWorkImage()->width, v.GetWorkImage()->height));
    painter.DrawGrid(*v.GetWorkImage(), area);
    painter.DrawSnapRuler(*v.GetWorkImage(), area);
    neet::UpdateRulers(painter);
    const neet::TViewUpdateOptions options;
    v.DrawOverlayFullWith(options);
    neet::TViewUpdateOptions present;
    present.queueRepaint = false;
    v.Present(neet::TRect(0, 0, kViewW, kViewH), present);
}

void BM_OverlayPass(benchmark::State& state, bool parallel) {
    neet::SetMultiThreaded(parallel);
    TScene scene;
    for (auto _ : state) {
        OverlayPass(scene);
        benchmark::DoNotOptimize(scene.view->GetScreenImage()->RowPtr(0));
    }
    neet::SetMultiThreaded(true);
    state.SetItemsProcessed(state.iterations() * int64_t(kViewW) * kViewH);
}

// Two-tone line: the line and a white one beside it, as the overlays draw them.
void TwoTone(QPainter& p, double x0, double y0, double x1, double y1, QColor colour) {
    const bool down = std::fabs(x1 - x0) > std::fabs(y1 - y0);
    const double dx = down ? 0 : 1, dy = down ? 1 : 0;
    p.setPen(colour);
    p.drawLine(QPointF(x0, y0), QPointF(x1, y1));
    QColor white(255, 255, 255, colour.alpha());
    p.setPen(white);
    p.drawLine(QPointF(x0 + dx, y0 + dy), QPointF(x1 + dx, y1 + dy));
}

// The same picture with QPainter: the lattice and division lines, the radial rays and cross, the
// symmetry rays over the view, then the two ruler strips with a tick every millimetre and a
// number every centimetre, and the composition onto the screen.
void BM_QPainterLines(benchmark::State& state) {
    QImage display(kViewW, kViewH, QImage::Format_ARGB32_Premultiplied);
    display.fill(Qt::white);
    QImage overlay(kViewW, kViewH, QImage::Format_ARGB32_Premultiplied);
    QImage screen(kViewW, kViewH, QImage::Format_RGB32);
    const int top = neet::ScaleUI(20), left = neet::ScaleUI(35);
    const double mm = neet::CmToPixels(0.1, 350) * kZoom;
    QFont font;
    font.setPixelSize(neet::ScaleUI(12));
    for (auto _ : state) {
        {
            QPainter p(&display);
            p.setRenderHint(QPainter::Antialiasing, false);
            for (int i = 1; i <= kDocW; ++i) {
                const int a = 32 + (i % 8 == 0 ? 32 : 0) + (i % 64 == 0 ? 48 : 0);
                p.setPen(QColor(0, 0, 0, a));
                p.drawLine(i * 8, 0, i * 8, kViewH);
                p.setPen(QColor(255, 255, 255, a));
                p.drawLine(i * 8 + 1, 0, i * 8 + 1, kViewH);
            }
            for (int i = 1; i <= kDocH; ++i) {
                const int a = 32 + (i % 8 == 0 ? 32 : 0) + (i % 64 == 0 ? 48 : 0);
                p.setPen(QColor(0, 0, 0, a));
                p.drawLine(0, i * 8, kViewW, i * 8);
                p.setPen(QColor(255, 255, 255, a));
                p.drawLine(0, i * 8 + 1, kViewW, i * 8 + 1);
            }
            p.setPen(QColor(0, 0, 255, 64));
            for (int i = 1; i < kDivisions; ++i) {
                p.drawLine(kViewW * i / kDivisions, 0, kViewW * i / kDivisions, kViewH);
                p.drawLine(0, kViewH * i / kDivisions, kViewW, kViewH * i / kDivisions);
            }
            const double qx = kRadialX * kZoom, qy = kRadialY * kZoom;
            const double length = kZoom * 2 * (kDocW + kDocH);
            for (int i = 0; i < 32; ++i) {
                const double t = i * 2 * neet::kPi / 32;
                TwoTone(p, qx + 25 * std::cos(t), qy + 25 * std::sin(t), qx + length * std::cos(t),
                        qy + length * std::sin(t), QColor(255, 0, 0, 96));
            }
            TwoTone(p, qx - 5, qy, qx + 5, qy, QColor(255, 0, 0, 96));
            TwoTone(p, qx, qy - 5, qx, qy + 5, QColor(255, 0, 0, 96));
        }
        overlay.fill(Qt::transparent);
        {
            QPainter p(&overlay);
            p.setRenderHint(QPainter::Antialiasing, false);
            const double cx = kViewW / 2.0, cy = kViewH / 2.0, reach = (kDocW + kDocH) * kZoom;
            for (int i = 0; i < kCopies; ++i) {
                const double a = 2 * neet::kPi * i / kCopies;
                TwoTone(p, cx, cy, cx + std::sin(a) * reach, cy - std::cos(a) * reach,
                        QColor(0, 176, 0, 160));
            }
            p.fillRect(0, 0, kViewW, top, Qt::white);
            p.fillRect(0, 0, left, kViewH, Qt::white);
            p.setPen(Qt::black);
            p.setFont(font);
            p.drawLine(0, top - 1, kViewW, top - 1);
            p.drawLine(left - 1, 0, left - 1, kViewH);
            for (int j = 0; j * mm < kViewW; ++j) {
                const int x = int(j * mm), len = j % 10 == 0 ? 15 : j % 5 == 0 ? 8 : 4;
                p.drawLine(x, top - 1 - len, x, top - 1);
                if (j % 10 == 0) p.drawText(x + 2, 2 + 12, QString::number(j / 10));
            }
            for (int j = 0; j * mm < kViewH; ++j) {
                const int y = int(j * mm), len = j % 10 == 0 ? 15 : j % 5 == 0 ? 8 : 4;
                p.drawLine(left - 1 - len, y, left - 1, y);
                if (j % 10 == 0) p.drawText(2, y + 2 + 12, QString::number(j / 10));
            }
        }
        {
            QPainter p(&screen);
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.drawImage(0, 0, display);
            p.setCompositionMode(QPainter::CompositionMode_SourceOver);
            p.drawImage(0, 0, overlay);
        }
        benchmark::DoNotOptimize(screen.constBits());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kViewW) * kViewH);
}

BENCHMARK_CAPTURE(BM_OverlayPass, serial, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OverlayPass, parallel, true)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QPainterLines)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Ruler numbers need a font engine; the offscreen platform needs no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
