/*
 * Puts a canvas widget on a manager of its own, feeds it synthetic mouse events and reads back the
 * layer, the history and the drawn picture. The time source and the widget's host are set
 * globally, so SetUp installs both and TearDown takes both out again. Events are delivered
 * synchronously, but with the canvas thread on the painting may still be queued when they return.
 * A test then has to call Drain before it reads pixels or history.
 */
#include "tests/ui/canvas/canvas_widget_fixture.h"

#include <QApplication>
#include <QMouseEvent>
#include <chrono>
#include <thread>

#include "base/system/clock.h"
#include "brush/engine/brush_manager.h"
#include "canvas/input/canvas.h"
#include "canvas/input/canvas_thread.h"
#include "canvas/view/view.h"
#include "engine/document/app_settings.h"
#include "engine/document/document.h"
#include "engine/history/undo.h"
#include "engine/layer/layer.h"
#include "image/tiles/tile_image.h"

namespace canvas_widget_test {

void RecordingHost::refreshPanels(unsigned flags) {
    refreshes.push_back(flags);
    // The request is recorded even with no canvas, as while the widget is being built or
    // destroyed.
    if (!canvas) return;
    // 0x200 wins when both bits are set: 0x300 calls onUpdateDirty alone.
    if (flags & 0x200)
        canvas->onUpdateDirty();
    else if (flags & 0x100)
        canvas->onUpdate();
}

int64_t CanvasWidgetTest::Now() {
    return 100000;
}

void CanvasWidgetTest::SetUp() {
    neet::SetTimeSource(&CanvasWidgetTest::Now);
    WidgetCanvas::setHost(&host);
    manager = std::make_unique<neet::CMangaManager>();
    manager->GetBrushManager()->brush.SetPreset(12, true, false, 0.0);
    frame = std::make_unique<QWidget>();
    widget = std::make_unique<WidgetCanvas>(frame.get(), nullptr, manager.get());
    ASSERT_TRUE(widget->isValid());
    host.canvas = widget.get();
    neet::CMangaEngine* engine = widget->engine();
    ASSERT_TRUE(engine->Initialize(kDocW, kDocH, neet::kLayer32bpp));
    engine->checkerBG = false;
    widget->updateMaterialButtons();
    widget->setAttached(true);
    const int bar = WidgetCanvas::kScrollBarDesign;
    // The scroll bar's width is added on top, so the view itself is 440 wide for the 400 wide
    // document, as asserted below.
    widget->setGeometry(0, 0, kDocW + 40 + bar, kDocH + 40 + bar);
    frame->resize(widget->size());
    frame->show();
    QApplication::processEvents();
    neet::CMangaView* view = widget->view();
    ASSERT_EQ(view->GetWidth(), kDocW + 40);
    view->GetParam()->SetZoom(1.0);
    view->PlaceDocumentPoint(0, 0, 0, 0);
    widget->onUpdate();
}

void CanvasWidgetTest::TearDown() {
    // Cleared first, so a refresh asked for during destruction is only recorded and does not call
    // into the dying widget. The widget then goes before the frame and the manager it was built
    // with.
    host.canvas = nullptr;
    widget.reset();
    frame.reset();
    manager.reset();
    WidgetCanvas::setHost(nullptr);
    neet::SetTimeSource(nullptr);
}

void CanvasWidgetTest::Mouse(QEvent::Type type, double x, double y, Qt::MouseButton button) {
    // Qt reports the buttons still down after the event: none on release, while a move carries the
    // held button here and no button of its own.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : button;
    QMouseEvent event(type, QPointF(x, y), widget->mapToGlobal(QPointF(x, y).toPoint()),
                      type == QEvent::MouseMove ? Qt::NoButton : button, held, Qt::NoModifier);
    QApplication::sendEvent(widget.get(), &event);
}

void CanvasWidgetTest::MouseStroke(QPointF from, QPointF to, int moves, Qt::MouseButton button) {
    Mouse(QEvent::MouseButtonPress, from.x(), from.y(), button);
    for (int i = 1; i <= moves; ++i) {
        // The last move already lies on the end point: 3 moves from x 0 to x 30 give 10, 20 and
        // 30, then the release at 30.
        const QPointF p = from + (to - from) * (double(i) / moves);
        Mouse(QEvent::MouseMove, p.x(), p.y(), button);
    }
    Mouse(QEvent::MouseButtonRelease, to.x(), to.y(), button);
}

bool CanvasWidgetTest::Drain() {
    neet::KeshelCanvasThread* thread = widget->canvasThread();
    for (int i = 0; i < 60000; ++i) {
        // The queue empties first; the drained flag follows it.
        if (thread->GetQueueSize() == 0 && (!thread->IsStarted() || thread->IsDrained())) {
            widget->timerBrush();
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

std::vector<uint32_t> CanvasWidgetTest::LayerPixels() const {
    const neet::CMangaEngine* engine = widget->engine();
    const neet::CMangaLayer* layer = engine->GetLayer(engine->GetLayers()->GetCurrent());
    std::vector<uint32_t> out;
    if (!layer) return out;
    const auto& image = layer->GetImage32();
    // Pixels outside the layer's image read as 0, so the result has kDocW * kDocH entries in row
    // order, which PaintedInColumn relies on; without a current layer it is empty.
    for (int y = 0; y < kDocH; ++y)
        for (int x = 0; x < kDocW; ++x)
            out.push_back(x < image.width && y < image.height ? image.GetPixel(x, y) : 0u);
    return out;
}

int CanvasWidgetTest::HistorySteps() const {
    const neet::CMangaUndo* undo = widget->canvas()->GetUndo();
    return undo->GetCount() + undo->GetUndoneOffset();
}

QImage CanvasWidgetTest::Grab() {
    // One fixed format lets tests compare pixels as 0xAARRGGBB values.
    return widget->grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

neet::CMangaSettings& CanvasWidgetTest::Settings() const {
    return *manager->GetSettings();
}

int PaintedInColumn(const std::vector<uint32_t>& pixels, int x, int y0, int y1) {
    int n = 0;
    // Both ends count, so y0 10 and y1 12 give at most 3. Only alpha decides: 0x01000000 is
    // painted, 0x00FFFFFF is not.
    for (int y = y0; y <= y1; ++y) n += (pixels[size_t(y) * kDocW + size_t(x)] >> 24) != 0;
    return n;
}

}  // namespace canvas_widget_test
