/*
 * Connects a palette grid model to Qt: the widget lays out the scroll bar, forwards paint and
 * mouse events to the model, and turns the model's results into signals. The entry list is handed
 * to the model by pointer, so the owner must call updateScrollBar after changing it.
 */
#include "ui/widgets/widget_palette_grid.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include "base/system/ui_scale.h"

WidgetPaletteGrid::WidgetPaletteGrid(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
    scroll = new QScrollBar(Qt::Vertical, this);
    scroll->setFocusPolicy(Qt::NoFocus);
    connect(scroll, &QScrollBar::valueChanged, this, &WidgetPaletteGrid::onScroll);
    model.attach(scroll, nullptr);
}

void WidgetPaletteGrid::setEntries(PaletteGridEntries* list) {
    model.attach(scroll, list);
    // The hovered entry belonged to the previous list.
    model.clearHover();
    updateScrollBar();
}

void WidgetPaletteGrid::setZoom(double zoom) {
    model.setZoom(zoom);
    // The zoom affects the layout, so the grid and scroll bar are fitted again.
    updateScrollBar();
}

void WidgetPaletteGrid::selectColor(uint32_t colour) {
    model.selectColor(colour);
    update();
}

void WidgetPaletteGrid::updateScrollBar() {
    const int bar = neet::ScaleUI(20);
    // The bar takes a strip at the right and the grid gets the rest: a width of 200 with a bar of
    // 20 leaves the grid 180.
    scroll->setGeometry(width() - bar, 0, bar, height());
    model.resize(width() - bar, height());
    update();
}

QSize WidgetPaletteGrid::sizeHint() const {
    return QSize(neet::ScaleUI(200), neet::ScaleUI(55));
}

void WidgetPaletteGrid::onScroll(int) {
    update();
}

void WidgetPaletteGrid::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    model.paint(&painter, profilesSource ? profilesSource() : nullptr);
}

void WidgetPaletteGrid::resizeEvent(QResizeEvent*) {
    updateScrollBar();
}

void WidgetPaletteGrid::report(const PaletteGrid::Result& result) {
    if (result.code == PaletteGrid::kSelect) {
        // Set before the signal, so that slots reading the grid find the new current entry. Result
        // codes other than these two emit nothing.
        model.setCurrentIndex(result.index);
        emit entrySelected(result.index);
    } else if (result.code == PaletteGrid::kRightClick) {
        emit entryRightClicked(result.index);
    }
}

void WidgetPaletteGrid::mousePressEvent(QMouseEvent* event) {
    // Any button but the right one, the middle included, counts as left.
    const int button =
        event->button() == Qt::RightButton ? PaletteGrid::kRight : PaletteGrid::kLeft;
    report(model.mousePress(event->pos().x(), event->pos().y(), button));
    update();
}

void WidgetPaletteGrid::mouseMoveEvent(QMouseEvent* event) {
    model.mouseMove(event->pos().x(), event->pos().y());
    update();
    // Sent on every move, whether or not the hovered entry differs.
    emit hoverChanged();
}

void WidgetPaletteGrid::mouseReleaseEvent(QMouseEvent* event) {
    report(model.mouseRelease(event->pos().x(), event->pos().y()));
    update();
}

void WidgetPaletteGrid::mouseDoubleClickEvent(QMouseEvent*) {
    // The first press of the pair already made the entry current.
    emit doubleClicked();
}
