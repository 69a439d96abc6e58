// The Layer > Material commands with their dialogs: adding panel frames, dividing the selected
// panel into a grid and a frame's properties, also reached from the canvas's material toolbar.
#include "app/window/layer_command_values.h"
#include "app/window/main_window.h"
#include "app/window/refresh_flags.h"
#include "canvas/controller/controller.h"
#include "canvas/view/view.h"
#include "engine/document/document.h"
#include "engine/history/undo.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_parts.h"
#include "ui/canvas/widget_canvas.h"
#include "ui/dialogs/dialog_material.h"
#include "ui/widgets/widget_color_picker.h"

namespace {

WidgetCanvas* ActiveCanvas() {
    MainWindow* window = MainWindow::instance();
    return window ? window->currentCanvas() : nullptr;
}

}  // namespace

void MainWindow::onLayerMaterialAddKoma() {
    endFloating(true);
    WidgetCanvas* canvas = currentCanvas();
    if (!canvas || !canvas->engine() || !canvas->controller()) return;
    const bool guide = KomaGuideUsable(*canvas->engine());
    DialogMaterialKoma dialog;
    dialog.setComicGuideAvailable(guide);
    dialog.setValue(komaLineWidth);
    dialog.setDpi(canvas->engine()->GetDpi());
    // The dialog's loop may have closed the document.
    if (dialog.exec() != QDialog::Accepted || currentCanvas() != canvas) return;
    TKomaValues values;
    values.area = guide ? dialog.position() : kKomaUnspecified;
    values.lineWidth = dialog.lineWidth();
    values.foreColour = dialog.isSecondChoice();
    addPanelMaterials(values);
}

void MainWindow::onLayerMaterialDivide() {
    endFloating(true);
    if (isMenuForbidden()) return;
    WidgetCanvas* canvas = currentCanvas();
    if (!canvas || !canvas->controller()) return;
    DialogMaterialDivide dialog;
    if (dialog.exec() != QDialog::Accepted || currentCanvas() != canvas) return;
    int rows = 1, columns = 1;
    dialog.counts(rows, columns);
    if (rows + columns <= 2) return;
    if (!canvas->controller()->Frame().DivideMaterial(0, 0, rows, columns, 1, 1, false)) return;
    refreshPanels(RefreshFlag::LAYER_R | RefreshFlag::CHILD_R | RefreshFlag::NAVI_R);
    canvas->onUpdateDirty();
}

void MainWindow::addMaterialCommands() {
    commandRows.add({QStringLiteral("action_LayerMaterialProperty"),
                     [this] { editMaterialProperty(); },
                     {},
                     kGuardMenuForbidden | kGuardCommitsFloating});
}

void MainWindow::editMaterialProperty() {
    WidgetCanvas* canvas = currentCanvas();
    neet::CMangaEngine* document = canvas ? canvas->engine() : nullptr;
    neet::CMangaUndo* undo =
        canvas && canvas->controller() ? canvas->controller()->Frame().GetUndo() : nullptr;
    if (!document || !undo) return;
    const int index = document->GetLayers()->GetCurrent();
    neet::CMangaLayer* layer = document->GetLayer(index);
    if (!layer) return;
    neet::CMangaLayerOverlay& overlay = layer->GetOverlay();
    const int current = overlay.GetCurrent();
    const neet::CMaterialObject* m = overlay.GetCurrentItem();
    // Bitmaps have no line and colour of their own.
    if (!m || !overlay.items.IsSelected(current) || m->kind == neet::kMaterialBitmap) return;
    DialogMaterialProp dialog;
    dialog.setValues(m->geometry.frameWidth, false);
    dialog.setColor(m->geometry.colour);
    dialog.setDpi(document->GetDpi());
    // The picker writes the current layer's colour as it is pressed and dragged, so the canvas
    // shows it at once; a cancelled dialog puts the colour back, and OK's step takes it back.
    const uint32_t layerColour = layer->GetColor();
    dialog.picker()->setCanvasSource(&ActiveCanvas);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    // The dialog's loop may have closed the document or changed its materials.
    if (currentCanvas() != canvas) return;
    if (document->GetLayer(index) != layer || overlay.GetCurrentItem() != m || !accepted ||
        !undo->PushMaterialMove(layer, index, "", &layerColour)) {
        if (document->GetLayer(index) == layer && layer->GetColor() != layerColour) {
            layer->SetColor(layerColour);
            layer->OnUpdate();
            document->MarkChangedWithParents(layer);
            canvas->onUpdateDirty();
        }
        return;
    }
    document->SetModified();
    neet::CMaterialItem& g = overlay.GetCurrentItem()->geometry;
    g.frameWidth = dialog.lineWidth();
    g.colour = dialog.color();
    g.Sanitize();
    overlay.Rasterize();
    layer->OnUpdate();
    document->MarkChangedWithParents(layer);
    if (neet::CMangaView* view = canvas->view()) {
        view->InvalidateCache();
        view->UpdateAll();
    }
    refreshPanels(RefreshFlag::CHILD_R);
    canvas->onUpdateDirty();
}

namespace {

// Called from the canvas's press on the toolbar: the dialog opens once the press has been
// handled, from the event loop, so it never runs inside the pointer handling.
void MaterialButtonPressed() {
    if (MainWindow* window = MainWindow::instance())
        QMetaObject::invokeMethod(window, "onMaterialButton", Qt::QueuedConnection);
}

}  // namespace

void MainWindow::installMaterialButton(WidgetCanvas& canvas) {
    if (neet::CMangaCanvasController* c = canvas.controller())
        c->materialButtonAction = &MaterialButtonPressed;
}

void MainWindow::onMaterialButton() {
    editMaterialProperty();
}
