/*
 * Shows a list of brush sizes as a scrolling grid of discs with labels and gives the clicked size
 * to the current brush. The palette does the layout, hit testing and drawing, while the widget
 * turns Qt events into calls on it and schedules repaints. Both work on one list through a
 * pointer, so a change in the list or the panel's size must go through relayout before the row
 * count and scroll range are right. The two functions at the end step the brush through a list
 * without needing the widget.
 */
#include "ui/panels/brush/widget_brush_size.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>

#include "base/numeric/pixel_value.h"
#include "base/system/ui_scale.h"
#include "brush/engine/brush_manager.h"
#include "brush/model/brush_info.h"
#include "canvas/core/manager.h"
#include "canvas/input/canvas_thread.h"
#include "image/plain/image_ops.h"
#include "image/qt/text_renderer.h"
#include "text/messages/general_text.h"
#include "ui/canvas/widget_canvas.h"
#include "ui/dialogs/dialog_brush_size.h"
#include "ui/hub/ui_hub.h"
#include "ui/panels/brush/brush_size_file.h"
#include "ui/panels/brush/widget_brush_control.h"
#include "ui/panels/brush/widget_brush_preview.h"
#include "ui/widgets/color_picker.h"

namespace {

uint32_t paletteBackColor(bool dark) {
    return dark ? 0xff4a4747u : 0xfff0f0f0u;
}
uint32_t cellColor(bool dark) {
    return dark ? 0xff5a5656u : 0xffffffffu;
}

neet::CBrushInfo* currentBrush() {
    return neet::CMangaManager::Instance().GetBrushManager()->GetCurrentBrush();
}

// The size to the brush through the control panel, which also refreshes the previews.
bool giveSize(std::optional<double> size) {
    // An empty size means there is nothing to step to: the brush stays as it is and the caller
    // gets false.
    if (!size) return false;
    if (WidgetBrushControl* control = UIHub::instance()->brushControl)
        control->setSize(*size);
    else
        currentBrush()->curR = std::clamp(*size, neet::CBrushInfo::kMinSize, kBrushSizeMax);
    return true;
}

}  // namespace

// One decimal is shown only for fractions below 100: 2.5 gives "2.5", 3.0 gives "3", and 150.5 is
// cut to "150".
QString brushSizeCellText(double size) {
    if (size != std::floor(size) && size < 100) return QString::number(size, 'f', 1);
    return QString::number(int(size));
}

BrushSizePalette::BrushSizePalette() : cw(neet::ScaleUI(40)), ch(neet::ScaleUI(50)) {}

int BrushSizePalette::scrollValue() const {
    return scroll ? scroll->value() : 0;
}

void BrushSizePalette::layout(int w, int h) {
    w = std::max(w, 1);
    h = std::max(h, 1);
    drawing.Resize(w, h);
    display.Resize(w, h);
    // At least one column, even when the panel is narrower than a cell, because rows and cell
    // positions are divided by this number.
    columns = std::max(w / cw, 1);
    const int count = sizes ? int(sizes->size()) : 0;
    // Rounds up: 20 sizes in 6 columns give 25 / 6 = 4 rows, and an empty list gives 0.
    rows = (count + columns - 1) / columns;
}

// With 40 x 50 cells, 6 columns and a scroll of 20, the point (90, 60) is column 2, row 80 / 50 =
// 1, so index 8. The index may lie past the end of the list; sizeAt catches that. True means the
// hovered cell changed and a repaint is due.
bool BrushSizePalette::hoverAt(int x, int y) {
    const int before = hover;
    hover = -1;
    // Integer division rounds towards zero, so without the test x = -5 would count as column 0.
    const int column = x >= 0 ? x / cw : -1;
    if (x >= 0 && column < columns && y >= 0) hover = column + ((y + scrollValue()) / ch) * columns;
    return hover != before;
}

// 0 stands for "no size here", and the callers test for it before using the result.
double BrushSizePalette::sizeAt() const {
    if (!sizes || hover < 0 || hover >= int(sizes->size())) return 0;
    return (*sizes)[size_t(hover)];
}

void BrushSizePalette::paint() {
    if (drawing.Width() < 1 || display.Width() < 1) return;
    const bool dark = neet::IsDarkTheme();
    neet::FillRect(drawing, 0, 0, drawing.Width(), drawing.Height(), paletteBackColor(dark));
    const neet::TCircleFillOption disc = brushPanelDisc(dark ? 0xfff0f0f0u : 0xff202020u);
    // Caps the disc so that it stays inside its cell: a cell height of 50 in the dark theme gives
    // 12, so sizes from 24 up look alike and only the label tells them apart.
    const double rmax = int(ch * (dark ? 0.25 : 0.28));
    neet::CTextRenderer text;
    text.SetSize(neet::ScaleUI(10));
    text.SetColor(dark ? 0xfff0f0f0u : 0xff404040u);
    const int top = scrollValue();
    const int count = sizes ? int(sizes->size()) : 0;
    for (int k = 0; k < count; ++k) {
        const double size = (*sizes)[size_t(k)];
        const int x = (k % columns) * cw;
        const int y = (k / columns) * ch - top;
        // Skips cells wholly outside the view. Scrolled by 120 with cells 50 high, row 1 ends at
        // -20 and is skipped, while row 2 starts at -20 and is drawn in part.
        if (y >= drawing.Height() || y + ch <= 0) continue;
        neet::BlendRect(drawing, x + 1, y + 1, cw - 2, ch - 2, cellColor(dark), 255);
        if (k == hover)
            neet::BlendRect(drawing, x + 1, y + 1, cw - 2, ch - 2,
                            dark ? neet::UIColorDefault() : neet::UIColorLight(),
                            pressed ? 255 : 127);
        // Raised 5 pixels above the middle to leave room for the label.
        neet::FillCircleAA(
            disc, drawing,
            neet::TCircle{x + cw / 2.0, y + ch / 2.0 - 5, std::min(size * 0.5, rmax)});
        const std::wstring label = brushSizeCellText(size).toStdWString();
        neet::TRect measured;
        // The first call supplies the label's measure, which the second needs to centre it and set
        // it 2 pixels above the cell's bottom.
        text.DrawTextInRect(drawing, label, 0, 0, measured, false);
        text.DrawTextInRect(drawing, label, x + cw / 2 - measured.w / 2, y + ch - measured.h - 2,
                            measured, true);
    }
    for (int y = 0; y < display.Height(); ++y)
        std::copy_n(drawing.PixelPtr(0, y), display.Width(), display.PixelPtr(0, y));
}

QString WidgetBrushSize::text(int n) {
    // The sum must not wrap into a small id.
    constexpr int kFirst = 900;
    return n > INT_MAX - kFirst ? QString() : uiTextGeneral(n + kFirst);
}

WidgetBrushSize::WidgetBrushSize(QWidget* parent)
    : WidgetPanelFrame(QStringLiteral("WidgetBrushSize"), parent) {
    scroll = new QScrollBar(Qt::Vertical, this);
    scroll->setFocusPolicy(Qt::NoFocus);
    grid.setScrollBar(scroll);
    grid.setSizes(sizeList);
    // Without tracking, Qt sends move events only while a button is down, and hovering would not
    // highlight a cell.
    setMouseTracking(true);
    setMinimumHeight(neet::ScaleUI(50));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    editSizes = new QAction(text(0) + QStringLiteral("..."), this);
    connect(scroll, &QScrollBar::valueChanged, this, &WidgetBrushSize::onScroll);
    connect(editSizes, &QAction::triggered, this, &WidgetBrushSize::onMenuEdit);
}

QSize WidgetBrushSize::sizeHint() const {
    return QSize(neet::ScaleUI(260), neet::ScaleUI(200));
}

// The list is used in place, not copied: it must outlive its use here, and edits from the menu are
// written into it. Null returns to the panel's own list.
void WidgetBrushSize::setSizes(std::vector<double>* list) {
    sizeList = list ? list : &ownSizes;
    grid.setSizes(sizeList);
    relayout();
}

void WidgetBrushSize::relayout() {
    const int bar = neet::ScaleUI(20);
    scroll->setGeometry(width() - bar, 0, bar, height());
    grid.layout(width() - bar, height());
    // Has to follow the grid's layout, which computes the row count used for the range.
    setupSliderRangeStep(scroll, grid.rowCount(), grid.cellHeight(), height());
    // The paint event draws the grid afresh; a hidden panel need not draw it at every layout.
    update();
}

void WidgetBrushSize::resizeEvent(QResizeEvent* event) {
    WidgetPanelFrame::resizeEvent(event);
    relayout();
}

void WidgetBrushSize::paintEvent(QPaintEvent*) {
    grid.paint();
    QPainter painter(this);
    grid.displayImage().DrawAtOrigin(&painter);
}

// While the canvas thread has work pending, the mouse handlers ignore moves, presses and releases.
// Without a canvas or a thread the panel counts as free.
bool WidgetBrushSize::canvasBusy() const {
    WidgetCanvas* c = canvas();
    return c && c->canvasThread() && c->canvasThread()->HasPending();
}

void WidgetBrushSize::mouseMoveEvent(QMouseEvent* event) {
    if (canvasBusy()) return;
    if (grid.hoverAt(event->pos().x(), event->pos().y())) update();
    if (WidgetCanvas* c = canvas()) {
        const double size = grid.sizeAt();
        // Sent on each move over a size, even within the same cell; the space past the last size
        // sends nothing.
        if (size != 0) c->showBrushSizePreview(size, true);
    }
}

void WidgetBrushSize::mousePressEvent(QMouseEvent* event) {
    if (canvasBusy() || event->button() != Qt::LeftButton) return;
    grid.setPressed(true);
    applyHoveredSize();
    update();
}

void WidgetBrushSize::mouseReleaseEvent(QMouseEvent* event) {
    if (canvasBusy()) return;
    if (event->button() == Qt::LeftButton) {
        // Applied again on release because the pointer may have moved: pressing on one cell and
        // letting go on another leaves the brush with the second size.
        applyHoveredSize();
        grid.setPressed(false);
        update();
    } else if (event->button() == Qt::RightButton) {
        QMenu menu;
        menu.addAction(editSizes);
        menu.exec(mapToGlobal(event->pos()));
    }
}

void WidgetBrushSize::leaveEvent(QEvent* event) {
    WidgetPanelFrame::leaveEvent(event);
    // A point outside the grid clears the hover; if no cell was hovered, there is nothing to
    // redraw.
    if (!grid.hoverAt(-1, -1)) return;
    update();
    if (WidgetCanvas* c = canvas()) c->update();
}

void WidgetBrushSize::wheelEvent(QWheelEvent* event) {
    if (event->angleDelta().isNull() && event->pixelDelta().isNull()) return;
    wheelAccumulator += event->angleDelta().y();
    // Small deltas are gathered until they reach 120, one notch of a common wheel. Three events of
    // 40 scroll once, by half a cell, and the sum then restarts from 0, so a single delta of 360
    // is also one step.
    if (std::abs(wheelAccumulator) < 120) return;
    const int step = grid.cellHeight() / 2;
    scroll->setValue(scroll->value() + (wheelAccumulator > 0 ? -step : step));
    wheelAccumulator = 0;
    update();
}

void WidgetBrushSize::onScroll(int) {
    update();
}

void WidgetBrushSize::applyHoveredSize() {
    const double size = grid.sizeAt();
    if (size == 0) return;
    giveSize(size);
    emit brushEdited();
}

void WidgetBrushSize::onMenuEdit() {
    DialogBrushSize dialog(*sizeList);
    if (dialog.exec() != QDialog::Accepted) return;
    *sizeList = dialog.apply();
    // The new list may have another length, so rows and scroll range are recomputed before
    // listeners hear of the edit.
    relayout();
    emit sizesEdited();
}

// Steps from the working size curR, not the stored one; false means that no size was given.
bool brushNextSize(const std::vector<double>& sizes) {
    return giveSize(nextBrushSize(sizes, currentBrush()->curR));
}

bool brushPrevSize(const std::vector<double>& sizes) {
    return giveSize(prevBrushSize(sizes, currentBrush()->curR));
}
