// The log view: lines in a deque, a scroll range in lines, painting of the lines in sight.
#include "ui/widgets/widget_log_view.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

WidgetLogView::WidgetLogView(QWidget* parent) : QAbstractScrollArea(parent) {
    // Keyboard focus comes by click or Tab, which the shortcuts in keyPressEvent depend on.
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    updateRange();
}

void WidgetLogView::appendText(const QString& text) {
    QScrollBar* bar = verticalScrollBar();
    // Must be read before lines are added, because updateRange moves the maximum. With 100 lines
    // and a page of 20, value 80 is the end; five more lines move the end to 85, and the view
    // follows only if it was at 80.
    const bool atEnd = bar->value() >= bar->maximum();
    // split() yields at least one part even for empty text, so taking the first part below is
    // valid.
    const QStringList parts = text.split('\n');
    auto part = parts.begin();
    if (lines.empty()) {
        lines.push_back(*part++);
    } else if (lines.size() == 1 && lines.front().isEmpty()) {
        lines.front() = *part++;
    }
    for (; part != parts.end(); ++part) lines.push_back(*part);
    updateRange();
    // Comes after updateRange, since the scroll bar would cut the value to its old maximum.
    if (atEnd) bar->setValue(bar->maximum());
    viewport()->update();
}

void WidgetLogView::clear() {
    lines.clear();
    // The indices would otherwise refer to removed lines, and the old width would keep the
    // horizontal range too wide.
    anchor = head = -1;
    widest = 0;
    updateRange();
    viewport()->update();
}

QString WidgetLogView::toPlainText() const {
    QString text;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i) text += '\n';
        text += lines[i];
    }
    return text;
}

QString WidgetLogView::selectedText() const {
    if (anchor < 0 || head < 0) return QString();
    // A selection dragged upward has head before anchor, so the two are sorted to give the text in
    // log order.
    const int from = std::min(anchor, head), to = std::max(anchor, head);
    QString text;
    for (int i = from; i <= to && i < lineCount(); ++i) {
        if (i > from) text += '\n';
        text += lines[size_t(i)];
    }
    return text;
}

void WidgetLogView::selectAll() {
    if (lines.empty()) return;
    anchor = 0;
    head = lineCount() - 1;
    viewport()->update();
}

void WidgetLogView::copy() {
    if (anchor >= 0 && head >= 0) QApplication::clipboard()->setText(selectedText());
}

int WidgetLogView::lineHeight() const {
    // At least 1, because it serves as a divisor and as the step of the paint loop.
    return std::max(1, fontMetrics().lineSpacing());
}

int WidgetLogView::pageLines() const {
    // Counts whole lines only: a viewport 205 high with lines of 20 holds 10.
    return std::max(1, viewport()->height() / lineHeight());
}

// The vertical value is the index of the first line shown, so 100 lines with a page of 10 scroll
// from 0 to 90. The horizontal value is in pixels. Must run after any change to the line count,
// the widest line or the viewport size.
void WidgetLogView::updateRange() {
    QScrollBar* bar = verticalScrollBar();
    const int page = pageLines();
    bar->setRange(0, std::max(0, lineCount() - page));
    bar->setPageStep(page);
    bar->setSingleStep(1);
    QScrollBar* across = horizontalScrollBar();
    across->setRange(0, std::max(0, widest - viewport()->width()));
    across->setPageStep(std::max(1, viewport()->width()));
    across->setSingleStep(std::max(1, fontMetrics().averageCharWidth()));
}

int WidgetLogView::lineAt(int y) const {
    if (lines.empty()) return -1;
    const int line = verticalScrollBar()->value() + std::max(0, y) / lineHeight();
    return std::min(line, lineCount() - 1);
}

void WidgetLogView::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    const int h = lineHeight(), ascent = fontMetrics().ascent();
    const int first = verticalScrollBar()->value();
    const int left = 2 - horizontalScrollBar()->value();
    const int from = std::min(anchor, head), to = std::max(anchor, head);
    const int width = viewport()->width();
    int wider = widest;
    // Starts at the first line in sight and stops at the viewport's lower edge, so a partly
    // visible last line is still drawn.
    for (int i = first, y = 0; i < lineCount() && y < viewport()->height(); ++i, y += h) {
        const QString& line = lines[size_t(i)];
        const bool selected = anchor >= 0 && i >= from && i <= to;
        if (selected) {
            painter.fillRect(0, y, width, h, palette().highlight());
            painter.setPen(palette().color(QPalette::HighlightedText));
        } else {
            painter.setPen(palette().color(QPalette::Text));
        }
        painter.drawText(left, y + ascent, line);
        // The extra 4 pixels cover the left margin of 2 and leave the same on the right.
        wider = std::max(wider, fontMetrics().horizontalAdvance(line) + 4);
    }
    // The range is touched only when a wider line was met. Since widest never shrinks during
    // painting, repaints caused by the new range settle.
    if (wider != widest) {
        widest = wider;
        updateRange();
    }
}

void WidgetLogView::resizeEvent(QResizeEvent* event) {
    QScrollBar* bar = verticalScrollBar();
    // Read before the range changes: if 100 lines go from a page of 20 to one of 10, the maximum
    // rises from 80 to 90, and a view at 80 would no longer show the end.
    const bool atEnd = bar->value() >= bar->maximum();
    QAbstractScrollArea::resizeEvent(event);
    updateRange();
    if (atEnd) bar->setValue(bar->maximum());
}

void WidgetLogView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(event);
    const int line = lineAt(event->pos().y());
    // Shift keeps the existing anchor and so extends the selection. In an empty log the line is
    // -1, which leaves nothing selected.
    if (!(event->modifiers() & Qt::ShiftModifier) || anchor < 0) anchor = line;
    head = line;
    viewport()->update();
}

void WidgetLogView::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton) || anchor < 0) return;
    // Dragging past the edges scrolls a line at a time.
    QScrollBar* bar = verticalScrollBar();
    if (event->pos().y() < 0) bar->setValue(bar->value() - 1);
    if (event->pos().y() >= viewport()->height()) bar->setValue(bar->value() + 1);
    // Taken after the scrolling, because lineAt counts from the scroll bar's current value.
    head = lineAt(event->pos().y());
    viewport()->update();
}

void WidgetLogView::keyPressEvent(QKeyEvent* event) {
    QScrollBar* bar = verticalScrollBar();
    // Comparing with standard key sequences follows the platform's own bindings; unmatched keys go
    // to the base class.
    if (event == QKeySequence::Copy) {
        copy();
    } else if (event == QKeySequence::SelectAll) {
        selectAll();
    } else if (event == QKeySequence::MoveToStartOfDocument) {
        bar->triggerAction(QAbstractSlider::SliderToMinimum);
    } else if (event == QKeySequence::MoveToEndOfDocument) {
        bar->triggerAction(QAbstractSlider::SliderToMaximum);
    } else if (event == QKeySequence::MoveToPreviousPage) {
        bar->triggerAction(QAbstractSlider::SliderPageStepSub);
    } else if (event == QKeySequence::MoveToNextPage) {
        bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    } else if (event == QKeySequence::MoveToPreviousLine) {
        bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
    } else if (event == QKeySequence::MoveToNextLine) {
        bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    } else {
        QAbstractScrollArea::keyPressEvent(event);
    }
}

void WidgetLogView::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    QAction* copyAction = menu.addAction(tr("&Copy"), this, &WidgetLogView::copy);
    copyAction->setEnabled(anchor >= 0 && head >= 0);
    menu.addAction(tr("Select All"), this, &WidgetLogView::selectAll)->setEnabled(!lines.empty());
    // exec() blocks until the menu closes, so the menu can live on the stack.
    menu.exec(event->globalPos());
}
