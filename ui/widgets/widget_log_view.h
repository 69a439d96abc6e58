// A read-only view of a growing list of text lines: appending stores the line and moves the
// scroll range, and painting lays out only the lines in sight, so a line costs the same with a
// hundred thousand shown. Whole lines are selected with the mouse or Ctrl+A and copied.
#pragma once

#include <QAbstractScrollArea>
#include <QString>
#include <deque>

class WidgetLogView : public QAbstractScrollArea {
    Q_OBJECT

public:
    explicit WidgetLogView(QWidget* parent = nullptr);

    // Adds text as new lines at the end, one per '\n'-separated part, as paragraphs appended to
    // a text document are: text added to an empty log (no lines, or a single empty one) takes
    // the place of that line. A view scrolled to its end keeps showing the end.
    void appendText(const QString& text);
    void clear();
    // The lines joined by '\n'.
    QString toPlainText() const;
    int lineCount() const { return int(lines.size()); }
    // The selected lines joined by '\n'; empty when none is selected.
    QString selectedText() const;
    void selectAll();

public slots:
    void copy();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    int lineHeight() const;
    int pageLines() const;
    void updateRange();
    // The line under a viewport position, clamped to the lines there are (-1 with none).
    int lineAt(int y) const;

    std::deque<QString> lines;
    // Selected lines from anchor to head, either way round; -1 when nothing is selected.
    int anchor = -1;
    int head = -1;
    // The widest line painted so far: the horizontal range grows as wider lines come in sight.
    int widest = 0;
};
