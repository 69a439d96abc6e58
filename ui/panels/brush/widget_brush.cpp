/*
 * Builds the brush panel and turns files dropped on it into brushes. The brush list holds the
 * brushes, and the search bar and button bar both work on that same list. A drop passes through
 * dropFiles, which picks the list's import method by file suffix and then brings the layout and
 * the buttons up to date.
 */
#include "ui/panels/brush/widget_brush.h"

#include <QBoxLayout>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

#include "base/system/ui_scale.h"
#include "brush/model/brush_info.h"
#include "ui/panels/brush/widget_brush_bottom.h"
#include "ui/panels/brush/widget_brush_list.h"
#include "ui/panels/brush/widget_brush_top.h"

WidgetBrush::WidgetBrush(QWidget* parent)
    : WidgetPanelFrame(QStringLiteral("WidgetBrush"), parent) {
    // The list comes first because both bars take it in their constructors. It needs no parent
    // here, since the layout gives it one.
    brushList = new WidgetBrushList;
    searchBar = new WidgetBrushTop(brushList);
    buttonBar = new WidgetBrushBottom(brushList);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(2, 2, 2, 2);
    column->setSpacing(0);
    // With stretches of 1, 100 and 1, nearly all spare height goes to the list.
    column->addWidget(searchBar, 1);
    column->addWidget(brushList, 100);
    column->addWidget(buttonBar, 1);
    // No minimum height: the left dock column shares a low window's height with five panels.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    setAcceptDrops(true);
    // The button states depend on the filter, so they are worked out again when it changes.
    connect(searchBar, &WidgetBrushTop::filterChanged, buttonBar, &WidgetBrushBottom::updatePanel);
    connect(brushList, &WidgetBrushList::removeRequested, buttonBar, &WidgetBrushBottom::onRemove);
}

QSize WidgetBrush::sizeHint() const {
    return QSize(neet::ScaleUI(240), neet::ScaleUI(80));
}

// Only sets up the brush passed in; putting it into a list is the caller's task.
void WidgetBrush::makeBitmapBrush(neet::CBrushInfo& brush, const std::wstring& tipFile,
                                  const std::wstring& name) {
    brush.SetTypeBitmap();
    brush.GetParam(0).EnsureTips(0).SetFile(tipFile);
    brush.name = name;
    brush.SetMinSize(0.8);
    brush.SetSize(70, true);
}

int WidgetBrush::dropFiles(const QStringList& paths) {
    int inserted = 0;
    for (const QString& path : paths) {
        const QString suffix = QFileInfo(path).suffix().toLower();
        if (suffix == "png" || suffix == "mdp") {
            inserted += brushList->addBitmapBrushFile(path) ? 1 : 0;
        } else if (suffix == "mdb") {
            inserted += brushList->importBrushFiles({path});
        } else if (suffix == "bs") {
            inserted += brushList->addScriptBrushFile(path) ? 1 : 0;
        }
    }
    // Done once after the loop, and even when nothing was inserted. The buttons need a new look
    // only when the number of brushes has grown.
    brushList->updateLayout();
    if (inserted > 0) buttonBar->updatePanel();
    return inserted;
}

void WidgetBrush::dragEnterEvent(QDragEnterEvent* event) {
    event->acceptProposedAction();
}

void WidgetBrush::dropEvent(QDropEvent* event) {
    QStringList paths;
    // A URL that is not a local file gives an empty path, which matches no suffix in dropFiles.
    for (const QUrl& url : event->mimeData()->urls()) paths << url.toLocalFile();
    dropFiles(paths);
    event->acceptProposedAction();
}
