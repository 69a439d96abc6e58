/*
 * Builds the row of layer buttons and turns each click into a signal; the document itself isn't
 * changed here. Each slot first ends any floating state on the canvas host and only then emits, so
 * receivers start from a settled canvas. The four add buttons share one path that also decides
 * whether the new layer goes below. Enabled states come from the current canvas's engine and stay
 * as they are until updatePanel is called again.
 */
#include "ui/panels/layers/widget_layer_bottom.h"

#include <QAction>
#include <QBoxLayout>
#include <QToolBar>

#include "base/system/key_state.h"
#include "canvas/controller/controller.h"
#include "engine/document/document.h"
#include "text/messages/layer_text.h"
#include "ui/canvas/canvas_host.h"
#include "ui/canvas/widget_canvas.h"
#include "ui/panels/panel_tool_bar.h"

WidgetLayerBottom::WidgetLayerBottom(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    bar = PanelToolBar(this);
    column->addWidget(bar);

    // The text numbers follow the message table and not the order of the buttons, so a new button
    // needs its own number there.
    add = PanelToolAction(":/images/icon_file", text(0), bar);
    add8 = PanelToolAction(":/images/icon_8bit", text(4), bar);
    add1 = PanelToolAction(":/images/icon_1bit", text(5), bar);
    addFolder = PanelToolAction(":/images/icon_folder", text(6), bar);
    duplicate = PanelToolAction(":/images/icon_copy", text(1), bar);
    merge = PanelToolAction(":/images/icon_join", text(2), bar);
    remove = PanelToolAction(":/images/icon_trash", text(3), bar);
    // Made for its enable and slot, but left off the bar.
    addMask = PanelToolAction(":/images/icon_layermask", text(8), bar);
    bar->addAction(add);
    bar->addAction(add8);
    bar->addAction(add1);
    bar->addSeparator();
    bar->addAction(addFolder);
    bar->addSeparator();
    bar->addAction(duplicate);
    bar->addAction(merge);
    bar->addSeparator();
    bar->addAction(remove);

    connect(add, &QAction::triggered, this, &WidgetLayerBottom::onAdd);
    connect(add8, &QAction::triggered, this, &WidgetLayerBottom::onAdd8);
    connect(add1, &QAction::triggered, this, &WidgetLayerBottom::onAdd1);
    connect(addFolder, &QAction::triggered, this, &WidgetLayerBottom::onAddFolder);
    connect(addMask, &QAction::triggered, this, &WidgetLayerBottom::onAddLM);
    connect(duplicate, &QAction::triggered, this, &WidgetLayerBottom::onDuplicate);
    connect(merge, &QAction::triggered, this, &WidgetLayerBottom::onMerge);
    connect(remove, &QAction::triggered, this, &WidgetLayerBottom::onRemove);
    // Has to come after all the actions exist, because it sets the state of each one without
    // checking for null.
    updatePanel();
}

QString WidgetLayerBottom::text(int item) {
    return uiTextLayer(kLayerTextButtons + item);
}

bool WidgetLayerBottom::addsBelow(bool shiftOrCtrl, bool addBelowBox) {
    // The keys reverse the box. Unticked with no key gives false and unticked with Shift gives
    // true, while ticked with Shift gives false again.
    return shiftOrCtrl != addBelowBox;
}

void WidgetLayerBottom::requestAdd(int kind) {
    WidgetCanvas::host().endFloating(true);
    // The keys are read at the moment of the click, and either one is enough; holding both counts
    // the same as holding one.
    const bool keys = neet::IsKeyDown(neet::kVkShift) || neet::IsKeyDown(neet::kVkControl);
    // If no add-below source has been set, it counts as unticked and is never called.
    emit addLayerRequested(kind, addsBelow(keys, addBelowBox && addBelowBox()));
}

void WidgetLayerBottom::onAdd() {
    requestAdd(neet::kAddColour);
}

void WidgetLayerBottom::onAdd8() {
    requestAdd(neet::kAdd8bpp);
}

void WidgetLayerBottom::onAdd1() {
    requestAdd(neet::kAdd1bpp);
}

void WidgetLayerBottom::onAddFolder() {
    requestAdd(neet::kAddFolderNormal);
}

void WidgetLayerBottom::onAddLM() {
    // A mask belongs to a layer and has no place in the order, so this skips requestAdd and its
    // above or below choice.
    WidgetCanvas::host().endFloating(true);
    emit addMaskRequested();
}

void WidgetLayerBottom::onDuplicate() {
    WidgetCanvas::host().endFloating(true);
    emit duplicateRequested();
}

void WidgetLayerBottom::onMerge() {
    WidgetCanvas::host().endFloating(true);
    emit mergeRequested();
}

void WidgetLayerBottom::onRemove() {
    WidgetCanvas::host().endFloating(true);
    emit removeRequested();
}

void WidgetLayerBottom::updatePanel() {
    WidgetCanvas* canvas = WidgetCanvas::host().currentCanvas();
    // The engine is asked for only when the canvas has a controller. Without either, e is null and
    // all the actions are disabled.
    const neet::CMangaEngine* e = canvas && canvas->controller() ? canvas->engine() : nullptr;
    const bool canAdd = e && e->CanAddLayer();
    for (QAction* action : {add, add8, add1, addFolder}) action->setEnabled(canAdd);
    addMask->setEnabled(e && e->CanAddMask());
    duplicate->setEnabled(e && e->CanDuplicate());
    merge->setEnabled(e && e->CanMergeDown());
    remove->setEnabled(e && e->CanRemoveLayer());
}
