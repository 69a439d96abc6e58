/*
 * Stacks the tabbed document area above strips that start hidden, and turns double clicks and
 * dropped files into requests to the main window. These go out through the hooks, so setHooks has
 * to run before either can open a document. The processing strip also serves as the program's
 * shared progress bar, from construction until this widget is destroyed.
 */
#include "ui/central/widget_central.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMdiArea>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QVBoxLayout>

#include "canvas/core/manager.h"
#include "ui/central/widget_processing.h"
#include "ui/central/widget_stroke_debug.h"
#include "ui/central/widget_timeline.h"
#include "ui/panels/transform/widget_transform.h"

WidgetCentral::WidgetCentral(QWidget* parent)
    : QWidget(parent),
      mdi(new QMdiArea),
      freeStrip(new WidgetTransform),
      meshTransformStrip(new WidgetTransformMesh),
      strokeDebug(new WidgetStrokeDebug),
      processingStrip(new WidgetProcessing),
      timelineBar(new WidgetTimeline) {
    mdi->setViewMode(QMdiArea::TabbedView);
    freeStrip->hide();
    meshTransformStrip->hide();
    processingStrip->hide();
    timelineBar->hide();
    strokeDebug->hide();
    setProcessingBar(processingStrip);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The widgets were created without a parent; once the layout is installed on this widget,
    // adding them makes them its children, and they are destroyed with it.
    layout->addWidget(mdi, 100);
    layout->addWidget(freeStrip, 1);
    layout->addWidget(meshTransformStrip, 1);
    layout->addWidget(processingStrip, 1);
    layout->addWidget(timelineBar, 1);
    layout->addWidget(strokeDebug, 1);
    setAcceptDrops(true);
}

WidgetCentral::~WidgetCentral() {
    // If another bar has been registered in the meantime, it stays.
    if (processingBar() == processingStrip) setProcessingBar(nullptr);
}

void WidgetCentral::setHooks(TCentralHooks newHooks) {
    hooks = std::move(newHooks);
}

bool WidgetCentral::isProcessing() const {
    return processingStrip->isBusy();
}

void WidgetCentral::mouseDoubleClickEvent(QMouseEvent* event) {
    if (mdi->currentSubWindow()) return;
    if (hooks.openFileDialog) hooks.openFileDialog();
}

void WidgetCentral::dragEnterEvent(QDragEnterEvent* event) {
    // Accepts whatever is dragged in; dropEvent then ignores data without URLs.
    event->acceptProposedAction();
}

void WidgetCentral::dropEvent(QDropEvent* event) {
    const QMimeData* data = event->mimeData();
    if (!data || !data->hasUrls()) return;
    const auto hasFreeSlot = [this] {
        if (hooks.hasFreeSlot) return hooks.hasFreeSlot();
        return neet::CMangaManager::Instance().HasFreeSlot();
    };
    // More files than free document slots: the first ones open, the rest are skipped quietly.
    for (const QUrl& url : data->urls()) {
        // Asked again before each file, since opening one can use up a slot.
        if (!hasFreeSlot()) break;
        // Only files on this machine can be opened; a web address is passed over.
        if (!url.isLocalFile()) continue;
        if (hooks.debugLog) {
            hooks.debugLog(url.path(QUrl::FullyDecoded));
            hooks.debugLog(url.toLocalFile());
        }
        if (hooks.openFileInNewCanvas) hooks.openFileInNewCanvas(url.toLocalFile());
    }
    // Once after the loop, however many files were opened.
    if (mdi->currentSubWindow() && hooks.relayoutActive) hooks.relayoutActive();
}
