#include "ui/panels/layers/widget_layer_bottom.h"

#include <QAction>
#include <QBoxLayout>
#include <QToolBar>

#include "base/system/key_state.h"
#include "base/system/ui_scale.h"
#include "canvas/controller/controller.h"
#include "engine/document/document.h"
#include "text/messages/layer_text.h"
#include "ui/canvas/canvas_host.h"
#include "ui/canvas/widget_canvas.h"
#include "ui/hub/ui_hub.h"

WidgetLayerBottom::WidgetLayerBottom(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    bar = new QToolBar(this);
    bar->setIconSize(QSize(neet::ScaleUI(20), neet::ScaleUI(20)));
    column->addWidget(bar);

    add = makeAction(":/images/icon_file", 0);
    add8 = makeAction(":/images/icon_8bit", 4);
    add1 = makeAction(":/images/icon_1bit", 5);
    addFolder = makeAction(":/images/icon_folder", 6);
    duplicate = makeAction(":/images/icon_copy", 1);
    merge = makeAction(":/images/icon_join", 2);
    remove = makeAction(":/images/icon_trash", 3);
    // Made for its enable and slot, but left off the bar.
    addMask = makeAction(":/images/icon_layermask", 8);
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
    updatePanel();
}

QString WidgetLayerBottom::text(int item) {
    return uiTextLayer(kLayerTextButtons + item);
}

bool WidgetLayerBottom::addsBelow(bool shiftOrCtrl, bool addBelowBox) {
    return shiftOrCtrl != addBelowBox;
}

QAction* WidgetLayerBottom::makeAction(const char* icon, int tipItem) {
    QAction* action = UIHub::createAction(QString::fromLatin1(icon), QString(), bar, true);
    action->setToolTip(text(tipItem));
    action->setStatusTip(text(tipItem));
    return action;
}

void WidgetLayerBottom::requestAdd(int kind) {
    WidgetCanvas::host().endFloating(true);
    const bool keys = neet::IsKeyDown(neet::kVkShift) || neet::IsKeyDown(neet::kVkControl);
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
    const neet::CMangaEngine* e = canvas && canvas->controller() ? canvas->engine() : nullptr;
    const bool canAdd = e && e->CanAddLayer();
    for (QAction* action : {add, add8, add1, addFolder}) action->setEnabled(canAdd);
    addMask->setEnabled(e && e->CanAddMask());
    duplicate->setEnabled(e && e->CanDuplicate());
    merge->setEnabled(e && e->CanMergeDown());
    remove->setEnabled(e && e->CanRemoveLayer());
}
