// The layer list widget and the layer panel around it. The list is the Qt face of LayerListView:
// it forwards pointer events to it on the active canvas of each moment, scrolls on wheel turns
// and during drags, carries out the selections the view reports and asks the window to refresh.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>

#include "ui/panels/layers/layer_icons.h"
#include "ui/panels/layers/layer_list_view.h"
#include "ui/panels/widget_panel_frame.h"

class QScrollBar;
class QVBoxLayout;
class WidgetCanvas;

class WidgetLayerList : public QWidget {
    Q_OBJECT

public:
    static constexpr int kAutoScrollMs = 50;

    explicit WidgetLayerList(QWidget* parent = nullptr);
    ~WidgetLayerList() override;

    // Where the list finds the active canvas at each event; none without a source.
    void setCanvasSource(std::function<WidgetCanvas*()> source) { canvasSource = source; }
    WidgetCanvas* canvas() const;

    LayerListView& view() { return *listView; }
    QScrollBar* scrollBar() const { return bar; }
    int autoScrollTimerId() const { return timerId; }

    // Places the scroll bar and sizes the view (resize, refreshes, preferences).
    void updateScrollBar();
    // Centres the current layer's row when the list scrolls; repaints in any case.
    void scrollToCurrent();
    // The Ctrl mark follows Ctrl pressed or released on the canvas too.
    void updateCtrlHover(bool ctrlDown);
    // The keys of an event: its modifiers, and Space as held now.
    static TLayerListKeys keysNow(Qt::KeyboardModifiers modifiers);
    // The keys held now, as the window system tells.
    static TLayerListKeys keysHeld();
    // The text dialog over a text object of a vector layer of the active canvas.
    void editTextShape(int layerIndex, int shapeIndex);

signals:
    // The window runs its panel refresh with these flags.
    void refreshRequested(unsigned flags);
    // Before any press: the window commits a floating selection or transform.
    void pressStarting();
    void contextMenuRequested(const QPoint& globalPos, int row);
    // band: 0 above the row, 1 its centre, 2 low in it, 3 its bottom edge; row -1 below the rows.
    void filesDropped(const QStringList& paths, int row, int band);
    // The layer's editor: a double click on the name, or the gear.
    void propertiesRequested(int row);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void enterEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private slots:
    void onScrollValueChanged(int value);

private:
    // Runs a press through the view and carries out its action; button 1 left, 2 right.
    void mousePress(int x, int y, int button, Qt::KeyboardModifiers modifiers);
    // The canvas's controller while its thread has no queued strokes; null otherwise.
    neet::CMangaController* controller() const;
    bool inputBlocked() const;
    // Hover, hit rectangles and Ctrl mark brought to a press position.
    void syncHover(int x, int y, const TLayerListKeys& keys);
    void updateCursor(Qt::KeyboardModifiers modifiers);
    void scrollRows(int rows);

    TLayerListIcons icons;
    std::unique_ptr<LayerListView> listView;
    QScrollBar* bar = nullptr;
    int timerId = 0;
    int menuLayer = -1;
    QPoint lastPointer{-1, -1};
    std::function<WidgetCanvas*()> canvasSource;
};

// The layer dock's content: [properties bar][list][buttons bar], the bars joined later.
class WidgetLayer : public WidgetPanelFrame {
    Q_OBJECT

public:
    explicit WidgetLayer(QWidget* parent = nullptr);

    WidgetLayerList* list() const { return layerList; }
    // Puts the two bars above and below the list (either may be null).
    void setBars(QWidget* propertyBar, QWidget* buttonBar);
    QSize sizeHint() const override;
    bool isPointerInside() const { return pointerInside; }

protected:
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QVBoxLayout* box = nullptr;
    WidgetLayerList* layerList = nullptr;
    QWidget* topBar = nullptr;
    QWidget* bottomBar = nullptr;
    bool pointerInside = false;
};
