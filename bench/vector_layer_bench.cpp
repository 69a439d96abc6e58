// A 4096 x 4096 vector layer of 200 shapes (64-point polygons, ellipses, 8-pixel lines, plain and
// turned rectangles, bitmaps) rasterised in bands, on one thread and on all, beside Qt's raster
// engine filling the same polygons anti-aliased (and drawing the same bitmaps) into a QImage.
// Then one step of an anchor drag with the Operation tool on the same shapes in a document of a
// view (redraw of what the shape covered, mip levels, view update) beside a whole rasterisation
// of the layer.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <QPolygonF>
#include <cmath>
#include <memory>
#include <vector>

#include "base/system/parallel.h"
#include "canvas/controller/controller.h"
#include "canvas/core/manager.h"
#include "canvas/view/view.h"
#include "engine/document/document.h"
#include "engine/document/tool_state.h"
#include "engine/history/undo.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_kind.h"
#include "engine/vector/vector_layer.h"

namespace {

constexpr int kSide = 4096;
constexpr int kShapes = 200;

struct TScene {
    std::unique_ptr<neet::CMangaEngine> doc;
    neet::CMangaLayerVector layer;
};

TScene& Scene() {
    static TScene* scene = [] {
        auto* s = new TScene;
        s->doc = std::make_unique<neet::CMangaEngine>();
        s->doc->SetCanvasSize(kSide, kSide);
        s->doc->SetDpi(600);
        neet::CImageTile<neet::CImage32, 128> bitmap(200, 150);
        for (int y = 0; y < 150; ++y)
            for (int x = 0; x < 200; ++x)
                bitmap.SetPixel(x, y, 0xff000000u | uint32_t(x * 1021 + y * 7));
        for (int i = 0; i < kShapes; ++i) {
            neet::CShapeObject* o = s->layer.AddObject(nullptr);
            o->SetOwner(s->doc.get());
            const double x = 100 + (i * 977) % 3700, y = 100 + (i * 1409) % 3700;
            switch (i % 6) {
                case 0: {
                    std::vector<neet::TPoint2> pts;
                    for (int k = 0; k < 64; ++k) {
                        const double a = 2 * M_PI * k / 64, r = k % 2 ? 90 : 200;
                        pts.emplace_back(x + r * std::cos(a), y + r * std::sin(a));
                    }
                    o->SetPolygon(pts, false, 1);
                    break;
                }
                case 1:
                    o->SetEllipse(x - 150, y - 100, 300, 200);
                    break;
                case 2:
                    o->SetLine({{x, y}, {x + 300, y + 120}, {x + 40, y + 330}}, false, 1, 8);
                    break;
                case 3:
                    o->SetRect(x - 120, y - 80, 240, 160);
                    break;
                case 4:
                    o->SetRect(x - 120, y - 80, 240, 160);
                    o->angle = 0.6;
                    break;
                default:
                    o->SetBitmap32FromTile(bitmap, neet::kShapeBitmap);
                    o->SetPosition(int(x), int(y));
                    break;
            }
            o->style.aa = true;
            o->style.colour = 0xff000000u | uint32_t(i * 0x2a1b3c);
            o->style.opacity = 230;
        }
        return s;
    }();
    return *scene;
}

void RunOurs(benchmark::State& state, int threads) {
    TScene& s = Scene();
    neet::CImageTile<neet::CImage32, 128> target(kSide, kSide);
    for (auto _ : state) {
        target.ClearToDefault();
        neet::RasterizeVectorObjectsBands(s.layer.GetList(), kSide, kSide, target, 0, 0, 0,
                                          threads);
        benchmark::DoNotOptimize(target.tiles);
    }
    state.SetItemsProcessed(state.iterations() * kShapes);
}

void BM_VectorBandsOneThread(benchmark::State& state) {
    RunOurs(state, 1);
}
void BM_VectorBandsAllThreads(benchmark::State& state) {
    RunOurs(state, 0);
}

// The same polygons (our geometry at scale 1) and bitmaps, drawn by Qt.
void BM_QtPainterSameShapes(benchmark::State& state) {
    TScene& s = Scene();
    struct TItem {
        QPolygonF polygon;
        std::vector<QPolygonF> rings;
        QImage bitmap;
        QPoint at;
        QColor colour;
    };
    std::vector<TItem> items;
    for (int i = 0; i < s.layer.GetCount(); ++i) {
        neet::CShapeObject* o = s.layer.GetItem(i);
        neet::TShapeGeometry g;
        o->BuildGeometry(g, neet::TShapeDrawParam());
        TItem item;
        for (const neet::TPoint2& p : g.fill) item.polygon << QPointF(p.x, p.y);
        const uint32_t c = o->style.colour;
        item.colour = QColor((c >> 16) & 255, (c >> 8) & 255, c & 255, o->style.opacity);
        if (o->GetKind() == neet::kShapeBitmap) {
            item.polygon.clear();
            item.bitmap = QImage(o->image32.width, o->image32.height, QImage::Format_ARGB32);
            for (int y = 0; y < o->image32.height; ++y)
                for (int x = 0; x < o->image32.width; ++x)
                    item.bitmap.setPixel(x, y, o->image32.GetPixel(x, y));
            item.at = QPoint(o->box.x, o->box.y);
        }
        items.push_back(item);
    }
    QImage image(kSide, kSide, QImage::Format_ARGB32);
    for (auto _ : state) {
        image.fill(0);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        for (const TItem& item : items) {
            if (!item.bitmap.isNull()) {
                painter.setOpacity(item.colour.alphaF());
                painter.drawImage(item.at, item.bitmap);
                painter.setOpacity(1.0);
                continue;
            }
            painter.setBrush(item.colour);
            painter.drawPolygon(item.polygon, Qt::WindingFill);
        }
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetItemsProcessed(state.iterations() * kShapes);
}

// The shapes in a vector layer of a document shown in a 1600 x 1000 view at zoom 1, the
// Operation tool pressed on a vertex of the first polygon.
struct TEditScene {
    neet::CMangaManager core;
    std::unique_ptr<neet::CMangaEngine> doc;
    std::unique_ptr<neet::CMangaView> view;
    std::unique_ptr<neet::CMangaUndo> undo;
    std::unique_ptr<neet::CMangaCanvasController> ctl;
    neet::CMangaLayer* layer = nullptr;
    double vx = 0.0, vy = 0.0;  // the pressed vertex in the view

    TEditScene() {
        doc = core.NewEngine();
        doc->Initialize(kSide, kSide, neet::kLayer32bpp);
        int32_t index = -1;
        layer = doc->AddVectorLayer(&index, false, false);
        doc->SetActiveLayer(index);
        layer->GetVectorList().CopyFrom(Scene().layer, doc.get());
        layer->RasterizeVector();
        view = std::make_unique<neet::CMangaView>(doc.get());
        view->SetSize(1600, 1000);
        undo = std::make_unique<neet::CMangaUndo>(doc.get());
        ctl = std::make_unique<neet::CMangaCanvasController>(view.get(), undo.get(), core);
        core.GetToolState()->tool = neet::kToolOperation;
        core.GetToolState()->operationMode = 0;
        neet::CShapeList& list = layer->GetVectorList().GetList();
        list.SetCurrent(0);
        list.ClearSelection();
        list.SetSelected(0, true);
        const neet::TPoint2 p = list.GetItem(0)->points[0];
        view->GetParam()->SetZoom(1.0);
        view->PlaceDocumentPoint(p.x, p.y, 800, 500);
        view->DocumentToScreen(p.x, p.y, vx, vy);
        view->UpdateAll();
        ctl->OnMove(vx, vy);
        ctl->OnPress(1, vx, vy, 1.0);
    }
    // Pixels of the layer against a whole rasterisation of its shapes now.
    bool EqualsWholeRasterisation() {
        neet::CImageTile<neet::CImage32, 128> whole(kSide, kSide);
        neet::RasterizeVectorObjectsBands(layer->GetVectorList().GetList(), kSide, kSide, whole, 0,
                                          0, 0);
        const neet::CImageTile<neet::CImage32, 128>& image = layer->GetImage32();
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
                if (image.GetPixel(x, y) != whole.GetPixel(x, y)) return false;
        return true;
    }
};

TEditScene& EditScene() {
    static TEditScene* scene = new TEditScene;
    return *scene;
}

// One pointer step of the drag: the vertex follows, the layer, its levels and the view redrawn
// over what the polygon covered before and after.
void BM_AnchorDragStep(benchmark::State& state) {
    TEditScene& s = EditScene();
    int k = 0;
    for (auto _ : state) {
        ++k;
        const double x = s.vx + 40.0 * (k % 7), y = s.vy + 30.0 * (k % 5);
        s.ctl->OnMove(x, y);
        s.ctl->OnDrag(1, x, y, 1.0);
    }
    state.counters["byteEqual"] = s.EqualsWholeRasterisation() ? 1 : 0;
}

// The peer: the same layer rasterised whole with its mip levels.
void BM_AnchorDragWholeRasterisation(benchmark::State& state) {
    TEditScene& s = EditScene();
    for (auto _ : state) s.layer->RasterizeVector();
}

}  // namespace

BENCHMARK(BM_AnchorDragStep)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnchorDragWholeRasterisation)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VectorBandsOneThread)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VectorBandsAllThreads)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QtPainterSameShapes)->Unit(benchmark::kMillisecond);
