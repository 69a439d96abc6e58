// The main window's central widget: the tabbed document area with the strips below it that show
// only when needed (the transform strips, processing bar, animation timeline, stroke log). It
// opens files dropped on the window, and the file dialog on a double click while no document is
// open.
#pragma once

#include <QWidget>
#include <functional>

class QMdiArea;
class QMouseEvent;
class QDropEvent;
class QDragEnterEvent;
class WidgetProcessing;
class WidgetStrokeDebug;
class WidgetTimeline;
class WidgetTransform;
class WidgetTransformMesh;

// What the central widget asks of the main window, which lives above it. Unset hooks do nothing;
// an unset hasFreeSlot asks the document manager.
struct TCentralHooks {
    std::function<void()> openFileDialog;
    std::function<void(const QString&)> debugLog;
    // A new document window, the file added to the recent list, its name kept.
    std::function<void(const QString& path)> openFileInNewCanvas;
    std::function<bool()> hasFreeSlot;
    // Lays the active document window out again.
    std::function<void()> relayoutActive;
};

class WidgetCentral : public QWidget {
    Q_OBJECT

public:
    explicit WidgetCentral(QWidget* parent = nullptr);
    ~WidgetCentral() override;

    void setHooks(TCentralHooks hooks);

    QMdiArea* mdiArea() const { return mdi; }
    WidgetProcessing* processing() const { return processingStrip; }
    WidgetStrokeDebug* strokeLog() const { return strokeDebug; }
    WidgetTimeline* timeline() const { return timelineBar; }
    WidgetTransform* transformStrip() const { return freeStrip; }
    WidgetTransformMesh* meshStrip() const { return meshTransformStrip; }

    // While a long operation is running: the canvas relayout only invalidates the screen, and
    // the main window keeps its document windows open.
    bool isProcessing() const;

public slots:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;

private:
    QMdiArea* mdi = nullptr;
    WidgetTransform* freeStrip = nullptr;
    WidgetTransformMesh* meshTransformStrip = nullptr;
    WidgetStrokeDebug* strokeDebug = nullptr;
    WidgetProcessing* processingStrip = nullptr;
    WidgetTimeline* timelineBar = nullptr;
    TCentralHooks hooks;
};
