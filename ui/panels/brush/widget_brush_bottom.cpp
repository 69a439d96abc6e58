/*
 * Gives the brush list its buttons for adding, grouping, duplicating and removing, and keeps them
 * in step with the filter and the number of brushes. Some commands act on the list directly; the
 * store, preset and canvas commands only emit a signal for a receiver to carry out. The add
 * commands, grouping and duplicating end in refreshAfterAdd, which updates the buttons and then
 * asks for a panel refresh. Optional callbacks tell it about the tool and the layers, and can
 * replace the question before a removal.
 */
#include "ui/panels/brush/widget_brush_bottom.h"

#include <QAction>
#include <QBoxLayout>
#include <QCursor>
#include <QMenu>
#include <QMessageBox>
#include <QToolBar>

#include "text/messages/brush_list_text.h"
#include "ui/panels/brush/widget_brush_list.h"
#include "ui/panels/panel_tool_bar.h"

namespace {

// The add menu's entries by text id, in menu order (a separator before the last).
const int kMenuIds[6] = {0, 4, 10, 11, 5, 20};

}  // namespace

WidgetBrushBottom::WidgetBrushBottom(WidgetBrushList* brushList, QWidget* parent)
    : QWidget(parent), list(brushList) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    bar = PanelToolBar(this);
    column->addWidget(bar);
    store = PanelToolAction(":/images/icon_shop", text(21), bar);
    add = PanelToolAction(":/images/icon_file", text(0), bar);
    folder = PanelToolAction(":/images/icon_folder", text(7), bar);
    duplicate = PanelToolAction(":/images/icon_copy", text(1), bar);
    remove = PanelToolAction(":/images/icon_trash", text(2), bar);
    bar->addAction(store);
    bar->addSeparator();
    bar->addAction(add);
    bar->addAction(folder);
    bar->addAction(duplicate);
    bar->addSeparator();
    bar->addAction(remove);
    connect(store, &QAction::triggered, this, &WidgetBrushBottom::onAddStore);
    connect(add, &QAction::triggered, this, &WidgetBrushBottom::onAdd);
    connect(folder, &QAction::triggered, this, &WidgetBrushBottom::onFolder);
    connect(duplicate, &QAction::triggered, this, &WidgetBrushBottom::onDuplicate);
    connect(remove, &QAction::triggered, this, &WidgetBrushBottom::onRemove);

    menu = new QMenu(this);
    // Matched with kMenuIds by position, not by id: entry 4 has text id 5 and calls onAddScript. A
    // change of order in one array must be made in the other.
    void (WidgetBrushBottom::*const handlers[6])() = {
        &WidgetBrushBottom::onAddNormal,       &WidgetBrushBottom::onAddBitmap,
        &WidgetBrushBottom::onAddCanvasMerged, &WidgetBrushBottom::onAddCanvasLayer,
        &WidgetBrushBottom::onAddScript,       &WidgetBrushBottom::onAddPreset};
    for (int i = 0; i < 6; ++i) {
        if (i == 5) menu->addSeparator();
        menuItems[i] = menu->addAction(text(kMenuIds[i]) + "...");
        connect(menuItems[i], &QAction::triggered, this, handlers[i]);
    }
    // Needs the list and all five tool actions, so it comes last.
    updatePanel();
}

QString WidgetBrushBottom::text(int id) {
    return uiTextBrushList(id);
}

// Looks an entry up by text id, not by position: 10 gives menuItems[2]. An unknown id gives null,
// and onAdd uses the result unchecked, so 10 and 11 must stay in kMenuIds.
QAction* WidgetBrushBottom::menuAction(int id) const {
    for (int i = 0; i < 6; ++i) {
        if (kMenuIds[i] == id) return menuItems[i];
    }
    return nullptr;
}

// A filter switches off all five buttons. Without one, duplicating needs a brush to copy and
// removing needs a second to remain: with one brush shown, duplicate is on and remove is off.
void WidgetBrushBottom::updatePanel() {
    const bool filtered = list->filtered() != 0;
    const int count = int(list->shownBrushes().size());
    store->setEnabled(!filtered);
    add->setEnabled(!filtered);
    folder->setEnabled(!filtered);
    duplicate->setEnabled(!filtered && count > 0);
    remove->setEnabled(!filtered && count > 1);
}

// Runs after each command whether or not it added a brush, since the callers do not look at the
// outcome.
void WidgetBrushBottom::refreshAfterAdd() {
    updatePanel();
    emit panelRefreshRequested();
}

// With the eraser tool active there is nothing to choose, so an eraser is added at once and the
// menu stays closed.
void WidgetBrushBottom::onAdd() {
    if (eraserTool && eraserTool()) {
        list->addEraser();
        refreshAfterAdd();
        return;
    }
    // Without the callback the count is 0 and both canvas entries are off. One layer allows only
    // the merged entry; two or more allow both. This is set at each opening, as the layers may
    // have changed since the last.
    const int layers = documentLayers ? documentLayers() : 0;
    menuAction(10)->setEnabled(layers > 0);
    menuAction(11)->setEnabled(layers > 1);
    // popup returns at once, so the menu must outlive this call; it is a member for that reason.
    menu->popup(QCursor::pos());
}

void WidgetBrushBottom::onAddNormal() {
    list->addBrush();
    refreshAfterAdd();
}

void WidgetBrushBottom::onAddEraser() {
    list->addEraser();
    refreshAfterAdd();
}

void WidgetBrushBottom::onAddBitmap() {
    list->addBitmapBrush();
    refreshAfterAdd();
}

void WidgetBrushBottom::onAddScript() {
    list->addScriptBrush();
    refreshAfterAdd();
}

// The argument tells the receiver the source: 0 for the merged canvas, 1 for the layer.
void WidgetBrushBottom::onAddCanvasMerged() {
    emit canvasBrushRequested(0);
    refreshAfterAdd();
}

void WidgetBrushBottom::onAddCanvasLayer() {
    emit canvasBrushRequested(1);
    refreshAfterAdd();
}

void WidgetBrushBottom::onAddPreset() {
    emit presetRequested();
    refreshAfterAdd();
}

void WidgetBrushBottom::onAddStore() {
    emit storeRequested();
    refreshAfterAdd();
}

void WidgetBrushBottom::onFolder() {
    list->addGroupWithDialog();
    refreshAfterAdd();
}

void WidgetBrushBottom::onDuplicate() {
    list->duplicateCurrentBrush();
    refreshAfterAdd();
}

// Also reached through the list's removeRequested signal, which passes by the button and its
// disabled state. The limits are therefore tested again here: the last shown brush stays, and an
// index outside the shown brushes does nothing.
void WidgetBrushBottom::onRemove() {
    const std::vector<neet::CBrushInfo>& shown = list->shownBrushes();
    const int c = list->currentIndex();
    if (shown.size() <= 1 || c < 0 || c >= int(shown.size())) return;
    const QString question = text(3) + "\n\n" + QString::fromStdWString(shown[size_t(c)].name);
    bool yes = false;
    // A callback, when set, answers in place of the message box, so no dialog opens. Without one,
    // any answer but Ok keeps the brush.
    if (confirm) {
        yes = confirm(question);
    } else {
        QMessageBox box(QMessageBox::Question, QString(), question,
                        QMessageBox::Ok | QMessageBox::Cancel, this);
        yes = box.exec() == QMessageBox::Ok;
    }
    if (!yes) return;
    list->removeCurrentBrush();
    updatePanel();
    emit panelRefreshRequested();
}
