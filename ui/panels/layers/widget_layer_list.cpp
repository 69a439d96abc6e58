/*
 * Turns Qt's mouse, key, wheel, timer and drop events into calls on a LayerListView, which keeps
 * the hover and press state and paints the rows. A handler fetches the controller afresh through
 * the canvas source, brings the view's hover to the pointer, lets the view judge the event, then
 * carries out the action it reports on the document and emits refresh flags. The mouse handlers
 * stop early while the canvas thread has pending work. The panel class at the end stacks the list
 * between two bars that are handed in later.
 */
#include "ui/panels/layers/widget_layer_list.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

#include "base/system/key_state.h"
#include "base/system/ui_scale.h"
#include "base/system/wait_cursor.h"
#include "canvas/controller/controller.h"
#include "canvas/input/canvas_thread.h"
#include "engine/document/app_settings.h"
#include "engine/document/document.h"
#include "engine/history/undo.h"
#include "engine/layer/layer.h"
#include "image/qt/screen_image.h"
#include "ui/canvas/widget_canvas.h"
#include "ui/dialogs/text/text_preview.h"
#include "ui/panels/layers/layer_file_drop.h"

namespace {

// Design sizes; each goes through ScaleUI where it is used, so they follow the interface scale.
constexpr int kScrollBarDesign = 20;
constexpr int kPanelWidthDesign = 260;
constexpr int kPanelHeightDesign = 240;

}  // namespace

WidgetLayerList::WidgetLayerList(QWidget* parent) : QWidget(parent), listView(new LayerListView) {
    MakeLayerListIcons(icons);
    GiveLayerListIcons(*listView, icons);
    // Without tracking Qt sends moves only while a button is held, and the rows could not follow a
    // hovering pointer.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setAcceptDrops(true);
    bar = new QScrollBar(Qt::Vertical, this);
    // If the bar took the keyboard focus, the list would miss the Ctrl and Space events that its
    // hover mark and cursor follow.
    bar->setFocusPolicy(Qt::NoFocus);
    connect(bar, &QScrollBar::valueChanged, this, &WidgetLayerList::onScrollValueChanged);
    listView->attach(bar, 0);
    // Runs for the widget's whole life; timerEvent drops the ticks outside a drag. At one row per
    // 50 ms tick a drag scrolls up to 20 rows a second.
    timerId = startTimer(kAutoScrollMs);
}

WidgetLayerList::~WidgetLayerList() = default;

WidgetCanvas* WidgetLayerList::canvas() const {
    return canvasSource ? canvasSource() : nullptr;
}

void WidgetLayerList::editTextShape(int layerIndex, int shapeIndex) {
    if (WidgetCanvas* c = canvas()) neet::EditTextShape(*c, layerIndex, shapeIndex);
}

// Null without a canvas or when the canvas reports itself not valid, so callers must test it or
// pass it to view calls that are given null here too. The mouse handlers ask inputBlocked()
// separately.
neet::CMangaController* WidgetLayerList::controller() const {
    WidgetCanvas* c = canvas();
    return c && c->isValid() ? &c->controller()->Frame() : nullptr;
}

// False without a canvas or a canvas thread: a missing canvas does not block, and the handlers go
// on with a null controller.
bool WidgetLayerList::inputBlocked() const {
    WidgetCanvas* c = canvas();
    return c && c->canvasThread() && c->canvasThread()->HasPending();
}

TLayerListKeys WidgetLayerList::keysNow(Qt::KeyboardModifiers modifiers) {
    TLayerListKeys keys;
    keys.ctrl = modifiers.testFlag(Qt::ControlModifier);
    keys.shift = modifiers.testFlag(Qt::ShiftModifier);
    keys.alt = modifiers.testFlag(Qt::AltModifier);
    // Space is no Qt modifier, so its state is polled even when the other keys come from an event.
    keys.space = neet::IsKeyDown(neet::kVkSpace);
    return keys;
}

// For callers whose event carries no modifiers, such as painting and leaving. keysNow already
// polls Space; the other three are polled here.
TLayerListKeys WidgetLayerList::keysHeld() {
    TLayerListKeys keys = keysNow(Qt::NoModifier);
    keys.ctrl = neet::IsKeyDown(neet::kVkControl);
    keys.shift = neet::IsKeyDown(neet::kVkShift);
    keys.alt = neet::IsKeyDown(neet::kVkAlt);
    return keys;
}

// A press can arrive without a move to its position first. The order matters: the hover is moved,
// the rows are laid out for it, and the Ctrl mark is then worked out from that state.
void WidgetLayerList::syncHover(int x, int y, const TLayerListKeys& keys) {
    neet::CMangaController* c = controller();
    if (listView->hoverXPos() != x || listView->hoverYPos() != y)
        listView->mouseMove(c, x, y, keys);
    // The hit rectangles belong to the row under the pointer now.
    listView->paintRows(nullptr, c, keys);
    listView->updateCtrlHover(c, keys);
}

// With a scaled bar width of 20, a list 260 wide puts the bar at x 240 and gives the view 240
// pixels. The lower limit of 1 keeps the view's size positive when the widget is narrower than the
// bar.
void WidgetLayerList::updateScrollBar() {
    const int w = neet::ScaleUI(kScrollBarDesign);
    bar->setGeometry(width() - w, 0, w, height());
    listView->setScale(1.0);
    listView->resize(controller(), std::max(1, width() - w), std::max(1, height()));
    update();
}

void WidgetLayerList::scrollToCurrent() {
    neet::CMangaController* c = controller();
    if (c && bar->isEnabled() && bar->maximum() > 0) {
        neet::CMangaEngine* doc = c->GetEngine();
        const int row = doc->GetPanelRow(doc->layers.GetCurrent());
        const int h = LayerListView::rowHeight();
        // Row 10 at height 40 in a view 200 high gives 400 + 20 - 100 = 320, which puts the row's
        // middle at the view's middle. QScrollBar clamps the value, so rows near the ends are
        // centred only as far as the range allows. A negative row leaves the scroll as it is.
        if (row >= 0) bar->setValue(row * h + h / 2 - listView->image().Height() / 2);
    }
    update();
}

void WidgetLayerList::updateCtrlHover(bool ctrlDown) {
    if (ctrlDown) {
        TLayerListKeys keys = keysHeld();
        // Ctrl comes from the caller, not from polling, so the mark appears even if the polled
        // state does not show the key yet.
        keys.ctrl = true;
        syncHover(listView->hoverXPos(), listView->hoverYPos(), keys);
    } else {
        listView->clearCtrlHover();
    }
    update();
}

// Space wins over a permitted drop, and that over the arrow. Space is the one key used and keysNow
// polls it, so enterEvent can pass no modifiers.
void WidgetLayerList::updateCursor(Qt::KeyboardModifiers modifiers) {
    const TLayerListKeys keys = keysNow(modifiers);
    if (keys.space)
        setCursor(listView->isPressed() ? Qt::ClosedHandCursor : Qt::OpenHandCursor);
    else if (listView->isDropAllowed())
        setCursor(Qt::DragMoveCursor);
    else
        setCursor(Qt::ArrowCursor);
}

// Positive counts move towards the list's end. QScrollBar clamps the value, so further steps at
// either end change nothing.
void WidgetLayerList::scrollRows(int rows) {
    bar->setValue(bar->value() + rows * LayerListView::rowHeight());
    update();
}

void WidgetLayerList::onScrollValueChanged(int) {
    update();
}

void WidgetLayerList::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    updateScrollBar();
}

void WidgetLayerList::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    listView->paintRows(&painter, controller(), keysHeld());
}

void WidgetLayerList::keyPressEvent(QKeyEvent* event) {
    // The base handler leaves the key event ignored, so it still travels on to the parent widgets;
    // the list merely watches it.
    QWidget::keyPressEvent(event);
    if (event->key() == Qt::Key_Control) updateCtrlHover(true);
    updateCursor(event->modifiers());
}

void WidgetLayerList::keyReleaseEvent(QKeyEvent* event) {
    QWidget::keyReleaseEvent(event);
    if (event->key() == Qt::Key_Control) updateCtrlHover(false);
    updateCursor(event->modifiers());
}

void WidgetLayerList::enterEvent(QEvent* event) {
    QWidget::enterEvent(event);
    updateCursor(Qt::NoModifier);
}

void WidgetLayerList::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    // A position far outside the list, so that no row keeps its hover once the pointer is gone.
    listView->mouseMove(controller(), 99999, 99999, keysHeld());
    update();
}

void WidgetLayerList::mouseMoveEvent(QMouseEvent* event) {
    // Stored before the blocked check, so the auto-scroll timer knows the pointer's place even
    // when the move itself is dropped.
    lastPointer = event->pos();
    if (inputBlocked()) return;
    const unsigned flags =
        listView->mouseMove(controller(), event->x(), event->y(), keysNow(event->modifiers()));
    if (flags) emit refreshRequested(flags);
    updateCursor(event->modifiers());
    update();
}

void WidgetLayerList::mousePress(int x, int y, int button, Qt::KeyboardModifiers modifiers) {
    neet::CMangaController* c = controller();
    if (c) {
        // Read again at each press, so a changed preference counts from the next one. canvas()
        // needs no test here because controller() was not null.
        if (neet::CMangaSettings* settings = canvas()->controller()->GetSettings())
            listView->recordVisibility = settings->undoLayerVisible;
    }
    const TLayerListKeys keys = keysNow(modifiers);
    // Must come before the press, which the view judges by its hover and hit rectangles.
    syncHover(x, y, keys);
    TLayerListAction action;
    const unsigned flags = listView->mousePress(nullptr, c, x, y, button, keys, action);
    if (c) {
        neet::CMangaEngine* doc = c->GetEngine();
        auto& layers = doc->layers;
        const int n = layers.GetCount();
        // Range selection: with layer 2 current and 5 pressed, layers 2 to 5 become selected, in
        // whichever direction the press lies. Layers outside the range are left for FixSelection
        // to settle.
        if (action.kind == 4 && action.layer >= 0 && action.layer < n) {
            const int from = std::min(layers.GetCurrent(), action.layer);
            const int to = std::max(layers.GetCurrent(), action.layer);
            for (int i = from; i <= to; ++i) layers.SetSelected(i, true);
            layers.FixSelection();
        } else if (action.kind == 5 && action.layer >= 0 && action.layer < n &&
                   action.layer != layers.GetCurrent()) {
            layers.SetSelected(action.layer, !layers.IsSelected(action.layer));
            layers.FixSelection();
        } else if ((action.kind == 6 || action.kind == 7) && action.target != -1) {
            neet::CWaitCursorScope wait;
            c->SelectFromLayer(action.target, action.targetIsMask, 0, action.kind == 7);
        }
    }
    update();
    emit refreshRequested(flags);
    // Sent whatever the view returned, so a press with flags of 0 still refreshes these two.
    emit refreshRequested(neet::refresh::LAYER_R | neet::refresh::NAVI_R);
}

void WidgetLayerList::mousePressEvent(QMouseEvent* event) {
    // Sent before the blocked check, so directly connected slots have finished by the time
    // inputBlocked() is asked. It goes out even if the press is then dropped.
    emit pressStarting();
    if (inputBlocked()) return;
    // Cleared on each accepted press, so a right press off the rows reports -1 to the menu and not
    // an earlier layer.
    menuLayer = -1;
    lastPointer = event->pos();
    if (event->button() == Qt::LeftButton) {
        neet::CWaitCursorScope wait;
        mousePress(event->x(), event->y(), 1, event->modifiers());
    } else if (event->button() == Qt::RightButton) {
        neet::CWaitCursorScope wait;
        mousePress(event->x(), event->y(), 2, event->modifiers());
        neet::CMangaController* c = controller();
        const int position = listView->layerIndexAt(c);
        // The menu opens on release but for the layer pressed, so the layer is remembered here.
        // layerIndexAt gives a position in the list, which layerAtRow turns into a layer index.
        if (c && position >= 0) menuLayer = listView->layerAtRow(c, position);
    }
    updateCursor(event->modifiers());
}

void WidgetLayerList::mouseReleaseEvent(QMouseEvent* event) {
    // Read before mouseRelease, which may end the hand scroll; the last line of this function
    // needs the state from before it.
    const bool spaceScroll = neet::IsKeyDown(neet::kVkSpace) && listView->isHandScroll();
    if (inputBlocked()) return;
    unsigned flags = 0;
    neet::CMangaController* c = controller();
    if (event->button() == Qt::LeftButton) {
        if (listView->hoverXPos() != event->x() || listView->hoverYPos() != event->y())
            listView->mouseMove(c, event->x(), event->y(), keysNow(event->modifiers()));
        TLayerListAction action;
        flags = listView->mouseRelease(c, event->x(), event->y(), action);
        update();
        if (action.kind == 3) emit propertiesRequested(action.layer);
    } else if (event->button() == Qt::RightButton) {
        emit contextMenuRequested(event->globalPos(), menuLayer);
    }
    // The canvas is told first, so it has been marked before the window's panels refresh.
    if ((flags & neet::refresh::CHILD) && canvas()) canvas()->onUpdateDirty();
    emit refreshRequested(flags | neet::refresh::NAVI_R);
    updateCursor(event->modifiers());
    if (spaceScroll) bar->setValue(listView->lastScrollValue());
}

void WidgetLayerList::mouseDoubleClickEvent(QMouseEvent* event) {
    neet::CMangaController* c = controller();
    if (!c || inputBlocked()) return;
    listView->mouseMove(c, event->x(), event->y(), keysNow(event->modifiers()));
    const int position = listView->layerIndexAt(c);
    if (position < 0) return;
    const int layer = listView->layerAtRow(c, position);
    neet::CMangaEngine* doc = c->GetEngine();
    const neet::CMangaLayer* l = doc->GetLayer(layer);
    if (!l) return;
    // Qt sends a double click in place of the second press, so left of this edge it is run as a
    // press and fast clicks on the icons all count. With icons 20 wide and a margin of 4, a
    // clipped layer two folders deep has its edge at 20 + 4 + 40 = 64.
    const int edge = LayerListView::iconSize() +
                     (l->GetClipping() ? LayerListView::iconMargin() : 0) +
                     LayerListView::iconSize() * doc->GetFolderDepth(layer) +
                     (l->IsFolder() ? LayerListView::thumbSize() : 0);
    if (event->x() < edge)
        mousePress(event->x(), event->y(), 1, event->modifiers());
    else
        emit propertiesRequested(layer);
}

void WidgetLayerList::wheelEvent(QWheelEvent* event) {
    // Without this test an event carrying no movement would scroll one row down, since a y of 0
    // takes the second branch below.
    if (event->angleDelta().isNull() && event->pixelDelta().isNull()) return;
    scrollRows(event->angleDelta().y() > 0 ? -1 : 1);
}

void WidgetLayerList::timerEvent(QTimerEvent* event) {
    // A pointer resting outside the list sends no moves, so the ticks keep the scroll going from
    // the last known position.
    if (event->timerId() != timerId || listView->dragSource() == -1) return;
    // While the button is held the list keeps the pointer's moves, also outside it.
    if (lastPointer.y() < 0)
        scrollRows(-1);
    else if (lastPointer.y() > height())
        scrollRows(1);
}

void WidgetLayerList::dragEnterEvent(QDragEnterEvent* event) {
    // A drag the document cannot take is refused at once, so the pointer shows it.
    if (event->mimeData()->hasUrls() && CanDropLayerFiles(canvas()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void WidgetLayerList::dropEvent(QDropEvent* event) {
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile()) paths << url.toLocalFile();
    neet::CMangaController* c = controller();
    if (paths.isEmpty() || !c) return;
    // Mouse moves do not arrive during a file drag, so the hover is set to the drop point before
    // layerIndexAt is asked.
    listView->mouseMove(c, event->pos().x(), event->pos().y(), TLayerListKeys());
    int remainder = 0;
    const int position = listView->layerIndexAt(c, &remainder);
    const int row = position >= 0 ? listView->layerAtRow(c, position) : -1;
    emit filesDropped(paths, row, LayerListView::bandOf(remainder));
    event->acceptProposedAction();
}

// --- The panel -----------------------------------------------------------------------------------

WidgetLayer::WidgetLayer(QWidget* parent)
    : WidgetPanelFrame(QStringLiteral("WidgetLayer"), parent) {
    box = new QVBoxLayout(this);
    box->setContentsMargins(2, 2, 2, 2);
    box->setSpacing(0);
    layerList = new WidgetLayerList(this);
    // A stretch of 100 against the bars' 1 gives the list nearly all the spare height.
    box->addWidget(layerList, 100);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
}

// The first bar given for each place stays; a later one for the same place is ignored. The two may
// come in separate calls, and the layout makes this panel their parent.
void WidgetLayer::setBars(QWidget* propertyBar, QWidget* buttonBar) {
    if (propertyBar && !topBar) {
        topBar = propertyBar;
        box->insertWidget(0, propertyBar, 1);
    }
    if (buttonBar && !bottomBar) {
        bottomBar = buttonBar;
        box->addWidget(buttonBar, 1);
    }
}

QSize WidgetLayer::sizeHint() const {
    return QSize(neet::ScaleUI(kPanelWidthDesign), neet::ScaleUI(kPanelHeightDesign));
}

void WidgetLayer::enterEvent(QEvent* event) {
    WidgetPanelFrame::enterEvent(event);
    pointerInside = true;
}

void WidgetLayer::leaveEvent(QEvent* event) {
    WidgetPanelFrame::leaveEvent(event);
    pointerInside = false;
}
