// The Layer menu commands whose dialogs are still to come, as functions of those dialogs' values:
// aligning the selected layers, turning the current layer by the dial dialog's angle and adding
// comic panel materials; and the layer id editor of the layer list's menu. Each runs its menu
// entry's guards and one controller command that records its own step.
#include <QMessageBox>
#include <cmath>

#include "app/window/layer_command_values.h"
#include "app/window/main_window.h"
#include "app/window/refresh_flags.h"
#include "canvas/controller/controller.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "ui/canvas/widget_canvas.h"
#include "ui/central/widget_processing.h"
#include "ui/dialogs/dialog_layer_id.h"
#include "ui/dialogs/dialog_rotate.h"
#include "ui/dialogs/filter/dialog_filter_align.h"
#include "ui/panels/layers/layer_context_menu.h"

void MainWindow::alignLayers(const TAlignValues& values) {
    endFloating(true);
    WidgetCanvas* canvas = currentCanvas();
    if (!canvas || !canvas->controller()) return;
    canvas->controller()->Frame().AlignLayers(values.mode, values.option, values.reference);
    refreshPanels(RefreshFlag::LAYER | RefreshFlag::NAVI_R);
    canvas->onUpdateDirty();
}

void MainWindow::rotateLayerByDegrees(double degrees) {
    endFloating(true);
    if (isMenuForbidden()) return;
    WidgetCanvas* canvas = currentCanvas();
    if (!canvas || !canvas->controller() || degrees == 0.0 || !std::isfinite(degrees)) return;
    beginProcessing();
    const int flags = canvas->controller()->Frame().RotateLayer(-degrees, true, processingProgress);
    refreshPanels(unsigned(flags));
    endProcessing();
}

bool MainWindow::addPanelMaterials(const TKomaValues& values) {
    WidgetCanvas* canvas = currentCanvas();
    if (!canvas || !canvas->controller()) return false;
    bool added = false;
    for (const neet::TRect& r : KomaPanelRects(*canvas->engine(), values))
        added = canvas->controller()->Frame().AddPanelMaterial(r.x, r.y, r.w, r.h, values.lineWidth,
                                                               values.foreColour) ||
                added;
    komaLineWidth = values.lineWidth;
    if (!added) return false;
    setDivTool();
    refreshPanels(RefreshFlag::NAVI_R | RefreshFlag::CHILD_R | RefreshFlag::LAYER_R);
    return true;
}

void MainWindow::onLayerRotateDegree() {
    endFloating(true);
    if (isMenuForbidden()) return;
    WidgetCanvas* canvas = currentCanvas();
    neet::CMangaEngine* document = canvas ? canvas->engine() : nullptr;
    const neet::CMangaLayer* layer =
        document ? document->GetLayer(document->layers.GetCurrent()) : nullptr;
    if (!layer) return;
    DialogLayerRotate dialog(layer, this);
    // The dialog's loop may have closed the document.
    if (dialog.exec() != QDialog::Accepted || currentCanvas() != canvas) return;
    rotateLayerByDegrees(dialog.angle());
}

// Layer > Align: neither remembered as a filter nor held back by the menu guards.
void MainWindow::onLayerAlign() {
    if (WidgetCanvas* canvas = currentCanvas())
        if (canvas->canvas() && canvas->controller()) runLayerAlign(*canvas);
}

void MainWindow::editLayerId(int index) {
    WidgetCanvas* canvas = currentCanvas();
    neet::CMangaEngine* document = canvas ? canvas->engine() : nullptr;
    if (!document || !canvas->controller()) return;
    if (index < 0) index = document->layers.GetCurrent();
    const neet::CMangaLayer* layer = document->GetLayer(index);
    if (!layer) return;
    DialogLayerID dialog(this);
    dialog.setIds(layer->GetId(), layer->GetParentId());
    // The dialog's loop may have closed the document.
    if (dialog.exec() != QDialog::Accepted || currentCanvas() != canvas) return;
    if (!ApplyLayerId(canvas->controller()->Frame(), index, dialog.idText(), dialog.parentText())) {
        QMessageBox::warning(this, dialog.windowTitle(), DialogLayerID::refusedText());
        return;
    }
    refreshPanels(RefreshFlag::LAYER);
}
