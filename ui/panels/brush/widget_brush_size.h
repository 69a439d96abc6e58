// The brush size palette: the user's brush sizes as a grid of cells, each a disc of that size
// (capped to the cell) over its number. Hovering previews the size on the canvas, a click gives
// it to the current brush; the next and previous size commands walk the same list.
#pragma once

#include <QAction>
#include <functional>
#include <vector>

#include "image/qt/screen_image.h"
#include "ui/panels/widget_panel_frame.h"

class QScrollBar;
class WidgetCanvas;

// The grid: cells of 40 x 50 design pixels, row-major, as many columns as fit (at least one).
class BrushSizePalette {
public:
    BrushSizePalette();

    void setScrollBar(QScrollBar* bar) { scroll = bar; }
    void setSizes(const std::vector<double>* list) { sizes = list; }
    int cellWidth() const { return cw; }
    int cellHeight() const { return ch; }
    int columnCount() const { return columns; }
    int rowCount() const { return rows; }
    int hoverIndex() const { return hover; }
    void setPressed(bool on) { pressed = on; }
    bool isPressed() const { return pressed; }

    // Both images to w x h; columns and rows for the list.
    void layout(int w, int h);
    // Returns whether the hovered cell changed; (-1, -1) or any point left of the grid clears it.
    bool hoverAt(int x, int y);
    // The hovered cell's size; 0 when no cell of the list is hovered.
    double sizeAt() const;
    void paint();
    const neet::CImageView& displayImage() const { return display; }

private:
    int scrollValue() const;

    QScrollBar* scroll = nullptr;
    const std::vector<double>* sizes = nullptr;
    int cw = 40;
    int ch = 50;
    int columns = 5;
    int rows = 5;
    neet::CImageViewWin32 drawing;
    neet::CImageView display;
    int hover = -1;
    bool pressed = false;
};

// The text under a cell: the whole number, or one decimal for a fraction below 100.
QString brushSizeCellText(double size);

class WidgetBrushSize : public WidgetPanelFrame {
    Q_OBJECT

public:
    explicit WidgetBrushSize(QWidget* parent = nullptr);

    // The panel's and its list editor's texts by their own numbers, which start at 900 in the
    // general table; a number past the table's range gives "".
    static QString text(int n);

    QSize sizeHint() const override;

    // The list the palette shows and edits (the main window's); the panel keeps a pointer.
    void setSizes(std::vector<double>* list);
    std::vector<double>* sizes() const { return sizeList; }
    void setCanvasSource(std::function<WidgetCanvas*()> source) {
        canvasSource = std::move(source);
    }
    void relayout();
    BrushSizePalette& palette() { return grid; }
    QScrollBar* scrollBar() const { return scroll; }
    QAction* editAction() const { return editSizes; }
    // The hovered cell's size to the current brush.
    void applyHoveredSize();

signals:
    // After a click gave the brush a size.
    void brushEdited();
    // After the edit dialog replaced the list (the window keeps it for its settings file).
    void sizesEdited();

public slots:
    void onMenuEdit();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private slots:
    void onScroll(int value);

private:
    WidgetCanvas* canvas() const { return canvasSource ? canvasSource() : nullptr; }
    // Pointer input waits while the canvas still has queued stroke input.
    bool canvasBusy() const;

    BrushSizePalette grid;
    QScrollBar* scroll = nullptr;
    QAction* editSizes = nullptr;
    std::vector<double> ownSizes;
    std::vector<double>* sizeList = &ownSizes;
    int wheelAccumulator = 0;
    std::function<WidgetCanvas*()> canvasSource;
};

// The window's next and previous size commands on an ascending list: the brush that strokes use
// gets the size through the control panel (or directly without one). False when nothing changed.
bool brushNextSize(const std::vector<double>& sizes);
bool brushPrevSize(const std::vector<double>& sizes);
