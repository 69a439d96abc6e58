// The navigator panel's layout, tool bar and picture input.
#include "ui/panels/navi/widget_navi.h"

#include <QAction>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QSlider>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "base/system/clock.h"
#include "base/system/ui_scale.h"
#include "canvas/controller/controller.h"
#include "canvas/core/manager.h"
#include "canvas/input/canvas.h"
#include "canvas/input/canvas_thread.h"
#include "canvas/view/reduced_draw.h"
#include "canvas/view/view.h"
#include "engine/document/app_settings.h"
#include "engine/document/document.h"
#include "engine/history/undo.h"
#include "engine/render/tile_cache.h"
#include "image/plain/image.h"
#include "image/plain/resample.h"
#include "image/transform/transform.h"
#include "text/messages/menu_text.h"
#include "ui/canvas/canvas_host.h"
#include "ui/canvas/widget_canvas.h"
#include "ui/hub/ui_hub.h"

namespace {

// Design units for the tool bar's icon side, turned into real pixels by ScaleUI in the
// constructor; the width and height below become the panel's size hint the same way.
constexpr int kIconDesign = 20;
constexpr int kWidthDesign = 260;
constexpr int kHeightDesign = 160;
// Redraws slower than this are written to the debug log.
constexpr int64_t kSlowRedrawMs = 100;

// One tool bar button: its icon resource, the index of its text in uiTextZoomBar, the slot it
// triggers, and whether a separator closes its group.
struct TNaviActionRow {
    const char* icon;
    int textId;
    void (WidgetNaviPanel::*slot)();
    bool separatorAfter;
};

// The rows must stand in the order of ActionIndex. The constructor stores the action of row i in
// actions[i], while updatePanel picks buttons by enum value: row 4, onNorot, has to be
// kClearRotation, and row 6, onFlip, has to be kFlip.
const TNaviActionRow kActionRows[WidgetNaviPanel::kActionCount] = {
    {":/images/icon_zoomin", 0, &WidgetNaviPanel::onZoomIn, false},
    {":/images/icon_zoomout", 1, &WidgetNaviPanel::onZoomOut, false},
    {":/images/icon_zoomfit", 2, &WidgetNaviPanel::onZoomInit, true},
    {":/images/icon_rotate_left", 3, &WidgetNaviPanel::onLeft, false},
    {":/images/icon_reset", 4, &WidgetNaviPanel::onNorot, false},
    {":/images/icon_rotate_right", 5, &WidgetNaviPanel::onRight, true},
    {":/images/icon_inversion", 6, &WidgetNaviPanel::onFlip, false},
};

// A floating selection or transform is committed first; then the command runs on the active
// canvas when its thread holds no queued strokes.
void RunViewCommand(void (WidgetCanvas::*command)(), bool statusText) {
    // The commit comes before the canvas is looked up, so the test for queued strokes sees the
    // state the commit left. It also happens when the command itself is then refused.
    WidgetCanvas::host().endFloating(true);
    WidgetCanvas* canvas = naviFreeCanvas();
    if (!canvas) return;
    (canvas->*command)();
    // Zooming passes true here, rotating and flipping pass false.
    if (statusText) WidgetCanvas::host().updateStatusText(canvas);
}

// The number updatePicture hands to the navigator to notice edits. Without a canvas, a document or
// a history it is 0, so callers need no null checks of their own.
uint64_t HistoryCounter(WidgetCanvas* canvas) {
    const neet::CMangaUndo* history =
        canvas && canvas->canvas() ? canvas->canvas()->GetUndo() : nullptr;
    return history ? history->changeCounter : 0;
}

}  // namespace

// Callers use the view, the engine and the controller of the result without further tests, so a
// canvas that is not valid is reported as null, just like no canvas at all.
WidgetCanvas* naviActiveCanvas() {
    WidgetCanvas* canvas = WidgetCanvas::host().currentCanvas();
    return canvas && canvas->isValid() ? canvas : nullptr;
}

// Each call asks afresh, since strokes may be queued between two events; a result should not be
// kept beyond the handler that asked for it.
WidgetCanvas* naviFreeCanvas() {
    WidgetCanvas* canvas = naviActiveCanvas();
    return canvas && !canvas->canvasThread()->HasPending() ? canvas : nullptr;
}

// --- Tool bar ----------------------------------------------------------------------------------

WidgetNaviPanel::WidgetNaviPanel(QWidget* parent) : QWidget(parent) {
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    bar = new QToolBar(this);
    bar->setIconSize(QSize(neet::ScaleUI(kIconDesign), neet::ScaleUI(kIconDesign)));
    for (int i = 0; i < kActionCount; ++i) {
        const TNaviActionRow& row = kActionRows[i];
        QAction* action = UIHub::createAction(QString::fromLatin1(row.icon), QString(), this, true);
        const QString tip = uiTextZoomBar(row.textId);
        action->setToolTip(tip);
        action->setStatusTip(tip);
        connect(action, &QAction::triggered, this, row.slot);
        bar->addAction(action);
        if (row.separatorAfter) bar->addSeparator();
        actions[i] = action;
    }
    // Qt toggles a checkable action on a click before it sends triggered, so the check can run
    // ahead of the view; onFlip therefore ends with updatePanel.
    actions[kFlip]->setCheckable(true);
    box->addWidget(bar);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Must follow the loop: updatePanel dereferences each entry of actions, and these are null
    // until their row was built.
    updatePanel();
}

void WidgetNaviPanel::onZoomIn() {
    RunViewCommand(&WidgetCanvas::zoomIn, true);
}

void WidgetNaviPanel::onZoomOut() {
    RunViewCommand(&WidgetCanvas::zoomOut, true);
}

void WidgetNaviPanel::onZoomInit() {
    RunViewCommand(&WidgetCanvas::zoomFit, true);
}

void WidgetNaviPanel::onLeft() {
    RunViewCommand(&WidgetCanvas::rotateViewLeft, false);
}

void WidgetNaviPanel::onNorot() {
    RunViewCommand(&WidgetCanvas::resetViewFlipRotation, false);
}

void WidgetNaviPanel::onRight() {
    RunViewCommand(&WidgetCanvas::rotateViewRight, false);
}

void WidgetNaviPanel::onFlip() {
    RunViewCommand(&WidgetCanvas::flipView, false);
    // A refused flip leaves the check where the view is.
    updatePanel();
}

// Sets the buttons from the active canvas, not the free one: they stay enabled while strokes are
// queued, and a click in that time does nothing. setChecked does not send triggered, so refreshing
// the flip button cannot flip the view again.
void WidgetNaviPanel::updatePanel() {
    WidgetCanvas* canvas = naviActiveCanvas();
    const neet::CMangaViewParam* param = canvas ? canvas->view()->GetParam() : nullptr;
    for (int i = 0; i < kActionCount; ++i) actions[i]->setEnabled(param != nullptr);
    actions[kClearRotation]->setEnabled(param && param->IsTransformed());
    actions[kFlip]->setChecked(param && param->IsFlippedX());
}

// --- Picture -----------------------------------------------------------------------------------

WidgetNaviMain::WidgetNaviMain(QWidget* parent) : QWidget(parent) {
    // Without tracking Qt sends moves just while a button is held, and the open hand and the
    // status text would not follow a hovering pointer.
    setMouseTracking(true);
}

void WidgetNaviMain::updatePicture(bool force) {
    WidgetCanvas* canvas = naviActiveCanvas();
    // Without a canvas the navigator gets a null view and the counter 0, so the call is made in
    // that case too and the widget is still repainted.
    navi.UpdateImage(canvas ? canvas->view() : nullptr, width(), height(), HistoryCounter(canvas),
                     force);
    repaint();
}

int64_t WidgetNaviMain::drawMipmap() {
    WidgetCanvas* canvas = naviActiveCanvas();
    if (!canvas) return -1;
    neet::CMangaEngine* engine = canvas->engine();
    neet::CMangaView* view = canvas->view();
    // A picture taken now would show a half-finished state. The changed rectangle stays as it is,
    // so a later call still finds the work to do.
    if (engine->IsWorking() || view->GetTransform()->inProgress) return -1;
    if (!engine->tileCache || engine->tileCache->changedRect.IsEmpty()) return -1;
    const int64_t started = neet::GetTimeMs();
    if (!navi.RedrawPicture(*view)) return -1;
    // Cleared just after a successful redraw. Clearing it earlier would lose the change when
    // RedrawPicture fails, and the picture would stay old until the next edit.
    engine->tileCache->ClearChangedRect();
    // repaint paints at once, unlike update, so the measured time includes the painting.
    repaint();
    const int64_t took = neet::GetTimeMs() - started;
    if (took > kSlowRedrawMs)
        WidgetCanvas::host().debugLog("Navi DrawMipmap (Slow): " + QString::number(took) + " [ms]");
    return took;
}

void WidgetNaviMain::paintEvent(QPaintEvent*) {
    WidgetCanvas* canvas = naviActiveCanvas();
    QPainter painter(this);
    navi.Paint(&painter, canvas ? canvas->view() : nullptr);
}

void WidgetNaviMain::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Not forced: a changed size is itself a reason for the navigator to redraw.
    updatePicture(false);
}

void WidgetNaviMain::mousePressEvent(QMouseEvent* event) {
    WidgetCanvas* canvas = naviFreeCanvas();
    if (!canvas) return;
    const Qt::MouseButton button = event->button();
    // Buttons other than right and middle count as left. The value stays in drag for the moves
    // that follow, where 0 means hovering.
    drag = button == Qt::RightButton    ? neet::kNaviButtonRight
           : button == Qt::MiddleButton ? neet::kNaviButtonMiddle
                                        : neet::kNaviButtonLeft;
    navi.OnPress(canvas->controller(), event->x(), event->y(), drag);
    // The press itself can already move the view, so the view, this picture and the canvas are
    // brought up to date here without waiting for a first move.
    canvas->view()->UpdateInteractive();
    repaint();
    canvas->repaintDirty();
    setCursor(Qt::ClosedHandCursor);
}

void WidgetNaviMain::mouseMoveEvent(QMouseEvent* event) {
    // Takes the active canvas and tests the queue separately, because the two cases differ: no
    // canvas resets the cursor to the arrow, while queued strokes leave cursor, view and status
    // text alone.
    WidgetCanvas* canvas = naviActiveCanvas();
    if (!canvas) {
        setCursor(Qt::ArrowCursor);
        return;
    }
    if (canvas->canvasThread()->HasPending()) return;
    if (drag == 0) setCursor(Qt::OpenHandCursor);
    const int64_t started = neet::GetTimeMs();
    // Called while hovering too, with drag 0; just a real drag goes on to refresh the view and the
    // canvas.
    navi.OnMove(canvas->controller(), event->x(), event->y(), drag);
    if (drag != 0) {
        canvas->view()->UpdateInteractive();
        canvas->repaintDirty();
        // The frame time covers the view change and the canvas repaint. It is reported before this
        // widget's own repaint, which therefore does not count.
        WidgetCanvas::host().setFrameTime(neet::GetTimeMs() - started);
        repaint();
    }
    WidgetCanvas::host().updateStatusText(canvas);
}

void WidgetNaviMain::mouseReleaseEvent(QMouseEvent*) {
    WidgetCanvas* canvas = naviFreeCanvas();
    if (!canvas) return;
    navi.OnRelease(canvas->controller());
    drag = 0;
    canvas->repaintDirty();
    repaint();
    setCursor(Qt::OpenHandCursor);
    // The zoom drag moved the view behind the bars' backs.
    if (auto* panel = qobject_cast<WidgetNavi*>(parentWidget())) panel->updateAll();
}

void WidgetNaviMain::wheelEvent(QWheelEvent* event) {
    // An event without any movement, such as one marking the end of a scroll gesture, is ignored.
    if (event->angleDelta().isNull() && event->pixelDelta().isNull()) return;
    WidgetCanvas* canvas = naviActiveCanvas();
    if (!canvas) return;
    const neet::CMangaSettings* settings = canvas->manager()->GetSettings();
    // The same direction as the wheel over the canvas: a turn forward zooms in.
    const int delta =
        WidgetCanvas::wheelDelta(event->angleDelta().y(), settings && settings->wheelReverse);
    // Needed because the choice below has two branches: a delta of 0 would fall into the second
    // and zoom out.
    if (delta == 0) return;
    // A negative delta zooms in, a positive one zooms out; the size of the delta does not matter,
    // one event is one step.
    delta < 0 ? canvas->zoomIn() : canvas->zoomOut();
}

// --- The panel ---------------------------------------------------------------------------------

WidgetNavi::WidgetNavi(QWidget* parent) : WidgetPanelFrame(QStringLiteral("WidgetNavi"), parent) {
    // The four parts must remain direct children of this widget: the bars and the picture find the
    // panel by casting parentWidget(), and skip the refresh of the other controls when the cast
    // fails.
    tools = new WidgetNaviPanel(this);
    main = new WidgetNaviMain(this);
    zoom = new WidgetNaviZoom(this);
    rotation = new WidgetNaviRot(this);
    zoom->hide();
    rotation->hide();
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    box->addWidget(tools, 1);
    box->addWidget(zoom, 1);
    box->addWidget(rotation, 1);
    // The stretch of 100 against 1 for each other row gives the picture nearly all spare height,
    // 100 parts of 103 with both bars shown.
    box->addWidget(main, 100);
    setContentsMargins(0, 0, 0, 0);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    updateAll();
}

QSize WidgetNavi::sizeHint() const {
    return QSize(neet::ScaleUI(kWidthDesign), neet::ScaleUI(kHeightDesign));
}

// Refreshes the controls but not the picture, which has its own updatePicture. The bars are
// updated while hidden too, so they are right when they appear.
void WidgetNavi::updateAll() {
    tools->updatePanel();
    zoom->updateFromView();
    rotation->updateFromView();
}

// Takes effect at once, wherever the pointer is: false hides the rotation bar even under the
// pointer, until the panel is entered again. The zoom bar is not touched.
void WidgetNavi::syncRotationBar(bool alwaysShown) {
    keepRotation = alwaysShown;
    rotation->setEnabled(alwaysShown);
    rotation->setVisible(alwaysShown);
}

void WidgetNavi::enterEvent(QEvent* event) {
    WidgetPanelFrame::enterEvent(event);
    zoom->setEnabled(true);
    zoom->show();
    // Enabling the bar above does not enable its slider for certain: updateFromView sets the
    // slider and label apart, and disables them when there is no canvas.
    zoom->updateFromView();
    rotation->setEnabled(true);
    rotation->show();
}

void WidgetNavi::leaveEvent(QEvent* event) {
    WidgetPanelFrame::leaveEvent(event);
    if (keepRotation) return;
    zoom->setEnabled(false);
    zoom->hide();
    rotation->setEnabled(false);
    rotation->hide();
}
