/*
 * Connects the ColorPicker model to three targets: the drawing tools' foreground colour, a
 * document's background and a layer's colour. Mouse events go to the model in widget coordinates,
 * and the apply methods then write picker.color() to the target; the sync methods carry the
 * foreground or layer colour back into the model. Foreground and layer follow the drag, while the
 * background is written on release. A resize lays the model out again at the interface scale,
 * after which a touched foreground or layer picker reloads its target's colour.
 */
#include "ui/widgets/widget_color_picker.h"

#include <QMouseEvent>
#include <QPainter>

#include "base/system/ui_scale.h"
#include "brush/engine/brush_manager.h"
#include "canvas/core/manager.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "ui/canvas/widget_canvas.h"

namespace {

uint32_t windowColour(const QWidget* widget) {
    // Read at each paint, so a changed palette shows the next time the widget is drawn.
    return widget->palette().color(QPalette::Window).rgba();
}

// Null without a canvas or an engine, so callers must test the result.
neet::CMangaLayer* currentLayer(WidgetCanvas* canvas) {
    neet::CMangaEngine* engine = canvas ? canvas->engine() : nullptr;
    return engine ? engine->layers.GetCurrentItem() : nullptr;
}

}  // namespace

// --- WidgetColorPicker --------------------------------------------------------------------------

WidgetColorPicker::WidgetColorPicker(QWidget* parent, neet::CToolOptions* opts)
    : QWidget(parent), options(opts ? opts : neet::CMangaManager::Instance().GetBrushManager()) {
    // With tracking on, move events arrive with no button held, which is why the move handler
    // tests isDragging() before it writes a colour.
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    picker.setMode(ColorPicker::kRing);
    picker.reset();
}

QSize WidgetColorPicker::sizeHint() const {
    return QSize(neet::ScaleUI(128), neet::ScaleUI(100));
}

void WidgetColorPicker::setMode(int mode) {
    picker.setMode(mode);
    // Hidden with its size still to come, the picker lays out in the resize event that brings
    // the size (at the latest as it shows): a ring and plane drawn now would go unseen.
    if (!isVisible() && testAttribute(Qt::WA_PendingResizeEvent)) return;
    relayout();
    update();
}

void WidgetColorPicker::syncFromForeground() {
    picker.setValue(options->GetForeColor());
    update();
}

void WidgetColorPicker::relayout() {
    picker.resize(width(), height(), neet::GetUIScale());
    // A touched picker takes its colour from the options again; an untouched one leaves that to
    // the owner. setMode also comes through here, so layoutReset can be emitted without a resize.
    if (picker.touched()) {
        syncFromForeground();
    } else {
        emit layoutReset();
    }
}

void WidgetColorPicker::applyPick() {
    options->SetForeColor(picker.color());
    update();
}

void WidgetColorPicker::paintEvent(QPaintEvent*) {
    picker.paint(windowColour(this));
    QPainter painter(this);
    picker.view().DrawAtOrigin(&painter);
}

void WidgetColorPicker::mousePressEvent(QMouseEvent* event) {
    picker.press(event->pos().x(), event->pos().y());
    // A press that starts no drag leaves the foreground alone and emits nothing.
    if (!picker.isDragging()) return;
    applyPick();
    emit colorPicked();
}

void WidgetColorPicker::mouseMoveEvent(QMouseEvent* event) {
    picker.drag(event->pos().x(), event->pos().y());
    if (!picker.isDragging()) return;
    applyPick();
    emit colorPicked();
}

void WidgetColorPicker::mouseReleaseEvent(QMouseEvent*) {
    // Taken before release() ends the drag; a release without one must neither write the colour
    // nor emit colorReleased.
    const bool wasDragging = picker.isDragging();
    picker.release();
    if (!wasDragging) return;
    applyPick();
    emit colorReleased();
}

void WidgetColorPicker::resizeEvent(QResizeEvent*) {
    relayout();
}

// --- Bar-layout pickers ------------------------------------------------------------------------

WidgetColorBarPicker::WidgetColorBarPicker(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void WidgetColorBarPicker::paintEvent(QPaintEvent*) {
    picker.paint(windowColour(this));
    QPainter painter(this);
    picker.view().Draw(&painter, picker.planeRect().x, picker.planeRect().y);
}

WidgetColorBG::WidgetColorBG(WidgetCanvas* c, QWidget* parent)
    : WidgetColorBarPicker(parent), canvas(c) {}

QSize WidgetColorBG::sizeHint() const {
    return QSize(neet::ScaleUI(200), neet::ScaleUI(170));
}

void WidgetColorBG::applyToDocument() {
    neet::CMangaEngine* engine = canvas ? canvas->engine() : nullptr;
    if (!engine) return;
    engine->bgColor = picker.color();
    // The canvas is told after the new colour is stored, so a redraw finds it in place.
    canvas->onUpdateDirty();
}

void WidgetColorBG::mousePressEvent(QMouseEvent* event) {
    // Only the model changes during press and drag; the document keeps its old colour until the
    // release.
    picker.press(event->pos().x(), event->pos().y());
    update();
}

void WidgetColorBG::mouseMoveEvent(QMouseEvent* event) {
    picker.drag(event->pos().x(), event->pos().y());
    update();
}

void WidgetColorBG::mouseReleaseEvent(QMouseEvent*) {
    picker.release();
    update();
    // Runs on every release, whether or not the press started a drag. The callback comes last, so
    // it finds the document already updated.
    if (canvas) applyToDocument();
    if (callback) callback();
}

void WidgetColorBG::resizeEvent(QResizeEvent*) {
    picker.resize(width(), height(), neet::GetUIScale());
    if (picker.touched() && canvas) update();
}

WidgetColorLayer::WidgetColorLayer(QWidget* parent) : WidgetColorBarPicker(parent) {}

QSize WidgetColorLayer::sizeHint() const {
    return QSize(neet::ScaleUI(128), neet::ScaleUI(100));
}

neet::CMangaLayer* WidgetColorLayer::targetLayer() const {
    WidgetCanvas* canvas = canvasSource ? canvasSource() : nullptr;
    // The canvas comes first: without one there is no target, even when a layer source is set.
    if (!canvas) return nullptr;
    return layerSource ? layerSource() : currentLayer(canvas);
}

void WidgetColorLayer::applyToLayer() {
    neet::CMangaLayer* layer = targetLayer();
    if (!layer) return;
    layer->SetColor(picker.color());
    // Asks the source a second time. targetLayer() has just had a canvas from it, and this line
    // relies on it still answering with one.
    canvasSource()->onUpdateDirty();
}

void WidgetColorLayer::syncFromLayer() {
    const neet::CMangaLayer* layer = targetLayer();
    if (!layer) return;
    // Goes into the model only; nothing is written back to the layer.
    picker.setValue(layer->GetColor());
    update();
}

void WidgetColorLayer::mousePressEvent(QMouseEvent* event) {
    picker.press(event->pos().x(), event->pos().y());
    update();
    // Unlike a move, a press writes the model's colour without asking whether a drag began.
    applyToLayer();
}

void WidgetColorLayer::mouseMoveEvent(QMouseEvent* event) {
    picker.drag(event->pos().x(), event->pos().y());
    update();
    // Mouse tracking delivers moves with no button held, and without this test hovering would
    // overwrite the layer's colour.
    if (picker.isDragging()) applyToLayer();
}

void WidgetColorLayer::mouseReleaseEvent(QMouseEvent*) {
    picker.release();
    update();
    applyToLayer();
    if (callback) callback();
}

void WidgetColorLayer::resizeEvent(QResizeEvent*) {
    picker.resize(width(), height(), neet::GetUIScale());
    // The layer may have changed colour since the last sync, so it is read again; with no target
    // the model keeps its colour.
    if (picker.touched()) syncFromLayer();
}
