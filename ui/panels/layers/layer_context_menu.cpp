/*
 * Keeps one set of actions for the object's lifetime and hangs them in a new menu at each opening.
 * build stores the clicked layer, then sets enables and check marks from the canvas's document;
 * showAt runs that menu and deletes it. A triggered action reaches a slot that asks for the canvas
 * again, passes the work to the controller's frame or to the brush manager, and refreshes the
 * panels concerned, or it leaves as a signal. Some entries look at the clicked layer and others at
 * the document's current one, so the two must not be mixed up.
 */
#include "ui/panels/layers/layer_context_menu.h"

#include <QAction>
#include <QElapsedTimer>
#include <QMenu>

#include "base/system/ui_scale.h"
#include "base/system/wait_cursor.h"
#include "brush/engine/brush_manager.h"
#include "canvas/controller/controller.h"
#include "canvas/core/manager.h"
#include "engine/document/document.h"
#include "engine/history/undo.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_parts.h"
#include "text/messages/general_text.h"
#include "ui/canvas/canvas_host.h"
#include "ui/canvas/widget_canvas.h"
#include "ui/dialogs/dialog_memory.h"
#include "ui/hub/ui_hub.h"
#include "ui/panels/widget_color.h"

namespace {

// Used in both directions: onMenuUIColor writes these values into layers and build compares a
// layer's value with them for the check mark. After a change here, layers that carry the old value
// match no entry.
constexpr uint32_t kUiColors[kLayerUiColorCount] = {
    0,           0xffa4e4e5u, 0xff7d9be7u, 0xffd497f7u, 0xffed8798u, 0xfff2b967u,
    0xfff0ec87u, 0xffb7e9abu, 0xff79c07eu, 0xffad9676u, 0xffbbbbbbu};

// Text ids of the entries, in the order of WidgetLayerContextMenu::Entry; -1 untranslated.
constexpr int kEntryText[WidgetLayerContextMenu::kUiColor0] = {100, 101, 104, 112, 110, 111, 109,
                                                               116, 117, 105, 106, 107, -1};
constexpr int kTextMenu = 115;
// First of a run of consecutive text ids, one per colour: entry 3 takes text 123, and the last,
// entry 10, takes 130.
constexpr int kTextUiColor0 = 120;

using namespace neet::refresh;

}  // namespace

// An entry outside 0 to 10 gives 0, the same value as entry 0, so a bad index reads as no colour.
uint32_t LayerUiColor(int entry) {
    return entry >= 0 && entry < kLayerUiColorCount ? kUiColors[entry] : 0;
}

bool CanCancelFolder(const neet::CMangaEngine& document) {
    const neet::CMangaLayer* layer = document.layers.GetCurrentItem();
    // A folder that is the sole layer of the document fails on the count, even though it is a
    // folder and is current.
    return document.layers.CountSelected() <= 1 && layer && layer->IsFolder() &&
           document.layers.GetCount() > 1;
}

bool CanMergeFolder(const neet::CMangaEngine& document) {
    const neet::CMangaLayer* layer = document.layers.GetCurrentItem();
    int first = 0, last = 0;
    // The range call serves purely as a test that the folder has content; first and last are
    // dropped.
    return document.CanAddLayer() && layer && layer->IsFolder() &&
           document.GetFolderContentRange(document.layers.GetCurrent(), first, last);
}

bool CanMergeSelected(const neet::CMangaEngine& document) {
    return document.layers.CountSelected() >= 2;
}

bool CanImportAsSelection(const neet::CMangaEngine& document) {
    const neet::CMangaLayer* layer = document.layers.GetCurrentItem();
    // selectFromLayer hands over just the current layer's index, so a selection of two or more is
    // refused here.
    if (!layer || document.layers.CountSelected() > 1) return false;
    // Selecting from a layer reads pixels, a folder's or vector layer's drawing, or a mask.
    return layer->IsMaskActive() || layer->IsVector() || layer->IsBitmap() || layer->IsFolder();
}

bool ApplyLayerId(neet::CMangaController& controller, int index, const QString& idText,
                  const QString& parentText) {
    bool ok = false;
    // A number too large for an int fails the conversion as letters do and becomes 0, while a
    // negative one passes through. "12" and "abc" give id 12 and parent 0.
    int32_t id = idText.toInt(&ok, 10);
    if (!ok) id = 0;
    int32_t parent = parentText.toInt(&ok, 10);
    if (!ok) parent = 0;
    return controller.SetLayerIds(index, id, parent);
}

WidgetLayerContextMenu::WidgetLayerContextMenu(std::function<WidgetCanvas*()> source,
                                               std::function<int(int)> rows, QObject* parent)
    : QObject(parent), canvasSource(std::move(source)), rowToLayer(std::move(rows)) {
    // Slots are addressed by Entry value: the 13 plain entries fill 0 to 12 and the 11 colours 13
    // to 23. A new entry needs its text id at the same position in kEntryText, or the labels
    // shift.
    actions.resize(kEntryCount);
    for (int i = 0; i < kUiColor0; ++i)
        actions[size_t(i)] = new QAction(
            kEntryText[i] < 0 ? QStringLiteral("Edit Layer ID...") : uiTextLayer(kEntryText[i]),
            this);
    for (int i = 0; i < kLayerUiColorCount; ++i) {
        QAction* a = new QAction(uiTextLayer(kTextUiColor0 + i), this);
        a->setCheckable(true);
        actions[size_t(kUiColor0 + i)] = a;
        // i is captured by value, so each action keeps its own colour entry after the loop has
        // moved on.
        connect(a, &QAction::triggered, this, [this, i] { onMenuUIColor(i); });
    }
    connect(action(kFore2Lc), &QAction::triggered, this, &WidgetLayerContextMenu::onMenuFore2Lc);
    connect(action(kLc2Fore), &QAction::triggered, this, &WidgetLayerContextMenu::onMenuLc2Fore);
    connect(action(kCombineInFolder), &QAction::triggered, this,
            &WidgetLayerContextMenu::onMenuCombineInFolder);
    connect(action(kCancelFolder), &QAction::triggered, this,
            &WidgetLayerContextMenu::onMenuCancelFolder);
    connect(action(kMergeFolder), &QAction::triggered, this,
            &WidgetLayerContextMenu::onMenuMergeFolder);
    connect(action(kMergeSelected), &QAction::triggered, this,
            &WidgetLayerContextMenu::onMenuMergeSelected);
    connect(action(kImportAsSelection), &QAction::triggered, this,
            &WidgetLayerContextMenu::onMenuImportAsSelection);
    connect(action(kImportAsSelectionAdd), &QAction::triggered, this,
            &WidgetLayerContextMenu::onMenuImportAsSelectionAdd);
    connect(action(kTextCopyStyle), &QAction::triggered, this,
            &WidgetLayerContextMenu::onMenuTextCopyProp);
    connect(action(kTextPasteStyle), &QAction::triggered, this,
            &WidgetLayerContextMenu::onMenuTextPasteProp);
    connect(action(kImportImageFile), &QAction::triggered, this,
            &WidgetLayerContextMenu::importImageRequested);
    connect(action(kTextToImage), &QAction::triggered, this,
            &WidgetLayerContextMenu::textToImageRequested);
    // clickedLayer is read when the action fires, so the signal carries the layer of the latest
    // build.
    connect(action(kEditId), &QAction::triggered, this,
            [this] { emit editLayerIdRequested(clickedLayer); });
}

WidgetLayerContextMenu::~WidgetLayerContextMenu() = default;

bool WidgetLayerContextMenu::styleCopied() {
    // The copied style lives in the shared dialog memory and not in this object, so it outlasts
    // the menu and the document it came from.
    return LayerDialogMemory().style.copied;
}

void WidgetLayerContextMenu::resetCopiedStyle() {
    LayerDialogMemory().style = {};
}

WidgetCanvas* WidgetLayerContextMenu::canvas() const {
    return canvasSource ? canvasSource() : nullptr;
}

QMenu* WidgetLayerContextMenu::build(int layerIndex) {
    // Stored before anything can fail, since the slots that work on the clicked layer read it
    // later. With no canvas the engine and layer pointers below are null too, and every enable
    // comes out false.
    clickedLayer = layerIndex;
    WidgetCanvas* c = canvas();
    const neet::CMangaEngine* e = c ? c->engine() : nullptr;
    const neet::CMangaLayer* l = e ? e->GetLayer(layerIndex) : nullptr;
    // Two conditions on different layers: the clicked one must be 1 or 8 bpp, and the selection
    // must hold at least one bitmap layer. The engine pointer needs no test of its own, because a
    // layer was found through it.
    const bool mono = l && l->Is1or8bpp() && !e->GetSelectedBitmapLayers().empty();
    const bool text = l && l->IsText();
    action(kFore2Lc)->setEnabled(mono);
    action(kLc2Fore)->setEnabled(mono);
    action(kCombineInFolder)->setEnabled(e && e->CanAddLayer());
    // From here the folder, merge and selection tests look at the current layer or the selection,
    // not at layerIndex.
    action(kCancelFolder)->setEnabled(e && CanCancelFolder(*e));
    action(kMergeFolder)->setEnabled(e && CanMergeFolder(*e));
    action(kMergeSelected)->setEnabled(e && CanMergeSelected(*e));
    action(kTextToImage)->setEnabled(text);
    action(kTextCopyStyle)->setEnabled(text);
    action(kTextPasteStyle)->setEnabled(text && LayerDialogMemory().style.copied);
    action(kImportAsSelection)->setEnabled(e && CanImportAsSelection(*e));
    action(kImportAsSelectionAdd)->setEnabled(e && CanImportAsSelection(*e));
    action(kImportImageFile)->setEnabled(e && e->CanAddLayer());
    action(kEditId)->setEnabled(c != nullptr);
    for (int i = 0; i < kLayerUiColorCount; ++i) {
        QAction* a = action(kUiColor0 + i);
        a->setEnabled(l != nullptr);
        // setChecked does not emit triggered, so updating the mark cannot recolour the layer. It
        // also undoes the toggle a checkable action makes on itself when clicked. A colour outside
        // the table leaves all eleven unchecked.
        a->setChecked(l && l->GetUiColor() == kUiColors[i]);
    }

    // The menu has no parent, so the caller must delete it. addAction does not take ownership: the
    // actions belong to this object and survive for the next opening, while the text submenu is
    // the menu's child and goes with it.
    auto* menu = new QMenu;
    menu->addAction(action(kFore2Lc));
    menu->addAction(action(kLc2Fore));
    menu->addSeparator();
    menu->addAction(action(kCombineInFolder));
    menu->addAction(action(kCancelFolder));
    menu->addSeparator();
    menu->addAction(action(kMergeFolder));
    menu->addAction(action(kMergeSelected));
    menu->addSeparator();
    QMenu* textMenu = menu->addMenu(uiTextLayer(kTextMenu));
    textMenu->addAction(action(kTextToImage));
    textMenu->addSeparator();
    textMenu->addAction(action(kTextCopyStyle));
    textMenu->addAction(action(kTextPasteStyle));
    menu->addSeparator();
    menu->addAction(action(kImportAsSelection));
    menu->addAction(action(kImportAsSelectionAdd));
    menu->addSeparator();
    menu->addAction(action(kImportImageFile));
    // Outside the debug view the entry is merely left out; its action still exists and can be
    // reached through action().
    if (neet::IsDebugLayerView()) {
        menu->addSeparator();
        menu->addAction(action(kEditId));
    }
    menu->addSeparator();
    for (int i = 0; i < kLayerUiColorCount; ++i) menu->addAction(action(kUiColor0 + i));
    return menu;
}

void WidgetLayerContextMenu::showAt(const QPoint& globalPos, int row) {
    QMenu* menu = build(rowToLayer ? rowToLayer(row) : row);
    // exec runs its own event loop and returns once the menu has closed, so the delete has to
    // follow it.
    menu->exec(globalPos);
    delete menu;
}

void WidgetLayerContextMenu::onMenuFore2Lc() {
    WidgetCanvas* c = canvas();
    // The clicked layer serves as a guard alone: -1, a click below the last row, stops the
    // command, but the index is not passed on.
    if (!c || clickedLayer == -1) return;
    c->controller()->Frame().SetLayerColorToFore();
    c->onUpdateDirty();
    WidgetCanvas::host().refreshPanels(LAYER | NAVI_R | CHILD_R);
}

void WidgetLayerContextMenu::onMenuLc2Fore() {
    WidgetCanvas* c = canvas();
    // Takes the colour from the clicked layer, which need not be the current one. It changes the
    // brush manager's colour and not the layer, so the colour panel is updated instead of the
    // canvas.
    const neet::CMangaLayer* l = c && c->engine() ? c->engine()->GetLayer(clickedLayer) : nullptr;
    if (!l) return;
    neet::CMangaManager::Instance().GetBrushManager()->SetForeColor(l->GetColor());
    if (WidgetColor* panel = UIHub::instance()->color) panel->updateInfo();
}

void WidgetLayerContextMenu::onMenuCombineInFolder() {
    WidgetCanvas* c = canvas();
    if (!c) return;
    QElapsedTimer clock;
    clock.start();
    c->controller()->Frame().CombineInFolder();
    // The clock is read before the panels refresh, so the logged time covers the command alone.
    WidgetCanvas::host().benchLog(QStringLiteral("CombineInFolder: %1 [ms]").arg(clock.elapsed()));
    WidgetCanvas::host().refreshPanels(LAYER_R | CHILD | NAVI_R);
}

void WidgetLayerContextMenu::onMenuCancelFolder() {
    WidgetCanvas* c = canvas();
    if (!c) return;
    c->controller()->Frame().CancelFolder();
    WidgetCanvas::host().refreshPanels(LAYER_R | CHILD_R | NAVI_R);
}

void WidgetLayerContextMenu::onMenuMergeFolder() {
    WidgetCanvas* c = canvas();
    if (!c) return;
    // The scope object lives to the end of the method, so the wait cursor also covers the panel
    // refresh.
    const neet::CWaitCursorScope wait;
    QElapsedTimer clock;
    clock.start();
    c->controller()->Frame().MergeFolder();
    WidgetCanvas::host().benchLog(QStringLiteral("MergeFolder: %1 [ms]").arg(clock.elapsed()));
    WidgetCanvas::host().refreshPanels(LAYER_R | CHILD_R | NAVI_R);
}

void WidgetLayerContextMenu::onMenuMergeSelected() {
    WidgetCanvas* c = canvas();
    if (!c) return;
    const neet::CWaitCursorScope wait;
    QElapsedTimer clock;
    clock.start();
    c->controller()->Frame().MergeSelected();
    WidgetCanvas::host().benchLog(QStringLiteral("MergeSelected: %1 [ms]").arg(clock.elapsed()));
    WidgetCanvas::host().refreshPanels(LAYER_R | CHILD_R | NAVI_R);
}

void WidgetLayerContextMenu::selectFromLayer(bool add) {
    WidgetCanvas* c = canvas();
    if (!c || !c->engine()) return;
    // Reads the current layer, as CanImportAsSelection does, and not clickedLayer. The two slots
    // below differ solely in the add flag.
    c->controller()->Frame().SelectFromLayer(c->engine()->layers.GetCurrent(), 0, 0, add);
    c->onUpdateDirty();
    WidgetCanvas::host().refreshPanels(LAYER_R | CHILD | NAVI_R);
}

void WidgetLayerContextMenu::onMenuImportAsSelection() {
    selectFromLayer(false);
}

void WidgetLayerContextMenu::onMenuImportAsSelectionAdd() {
    selectFromLayer(true);
}

void WidgetLayerContextMenu::onMenuTextCopyProp() {
    WidgetCanvas* c = canvas();
    const neet::CMangaLayer* l = c && c->engine() ? c->engine()->layers.GetCurrentItem() : nullptr;
    // Tested again because build enabled the entry by the clicked layer, while the copy comes from
    // the current one.
    if (!l || !l->IsText()) return;
    LayerDialogMemory().style.text.CopyFrom(l->GetText());
    LayerDialogMemory().style.copied = true;
}

void WidgetLayerContextMenu::onMenuTextPasteProp() {
    WidgetCanvas* c = canvas();
    if (!c || !LayerDialogMemory().style.copied) return;
    c->controller()->Frame().PasteTextStyle(LayerDialogMemory().style.text);
    WidgetCanvas::host().refreshPanels(LAYER | NAVI_R | CHILD_R);
}

void WidgetLayerContextMenu::onMenuUIColor(int entry) {
    WidgetCanvas* c = canvas();
    if (!c) return;
    // Entry 0 passes 0, which takes the label colour off.
    c->controller()->Frame().SetUiColor(LayerUiColor(entry));
    WidgetCanvas::host().refreshPanels(LAYER);
}
