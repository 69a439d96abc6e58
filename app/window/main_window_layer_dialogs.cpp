// The commands that run a dialog for the layers: the layer properties, the offset move, Merge All
// and File > Open as Layer. Each applies its guards, runs its dialog modally and hands the values
// to the canvas's controller or the layer import, which record the history step.
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>

#include "app/window/main_window.h"
#include "app/window/refresh_flags.h"
#include "base/system/wait_cursor.h"
#include "canvas/controller/controller.h"
#include "canvas/input/canvas_thread.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "text/messages/save_text.h"
#include "text/messages/tool_text.h"
#include "ui/canvas/widget_canvas.h"
#include "ui/dialogs/dialog_layer_prop.h"
#include "ui/dialogs/dialog_layer_values.h"
#include "ui/dialogs/file_dialogs.h"
#include "ui/dialogs/scene3d/edit3d_shape.h"
#include "ui/dialogs/text/text_preview.h"
#include "ui/panels/layers/layer_context_menu.h"
#include "ui/panels/layers/layer_file_drop.h"

void MainWindow::openLayerEditor(int index) {
    WidgetCanvas* canvas = currentCanvas();
    if (!canvas) return;
    const neet::CMangaLayer* layer = canvas->engine() ? canvas->engine()->GetLayer(index) : nullptr;
    if (layer && layer->IsText()) {
        neet::EditTextLayer(*canvas, index);
        return;
    }
    if (Edit3DLayer(*canvas, index)) return;
    DialogLayerProp::readLayer(canvas, index);
    // The dialog's loop may have closed the window.
    if (currentCanvas() != canvas) return;
    canvas->onUpdateDirty();
    refreshPanels(RefreshFlag::NAVI_R);
}

WidgetLayerContextMenu* MainWindow::layerContextMenu() {
    auto* menu = findChild<WidgetLayerContextMenu*>(QString(), Qt::FindDirectChildrenOnly);
    if (menu) return menu;
    menu = new WidgetLayerContextMenu([this] { return currentCanvas(); }, nullptr, this);
    connect(menu, &WidgetLayerContextMenu::importImageRequested, this,
            &MainWindow::onFileOpenAsLayer);
    connect(menu, &WidgetLayerContextMenu::textToImageRequested, this,
            &MainWindow::onLayerConvert32);
    connect(menu, &WidgetLayerContextMenu::editLayerIdRequested, this, &MainWindow::editLayerId);
    return menu;
}

void MainWindow::onLayerPropDialog() {
    WidgetCanvas* canvas = currentCanvas();
    if (!canvas || !canvas->engine()) return;
    openLayerEditor(canvas->engine()->layers.GetCurrent());
}

void MainWindow::onLayerMoveOfs() {
    DialogLayerMove dialog(this);
    if (dialog.exec() != QDialog::Accepted) return;
    int dx = 0, dy = 0;
    if (!dialog.offsets(dx, dy)) return;
    WidgetCanvas* canvas = currentCanvas();
    neet::CMangaCanvasController* controller = canvas ? canvas->controller() : nullptr;
    if (!controller) return;
    controller->Frame().MoveLayerBy(dx, dy);
    refreshPanels(RefreshFlag::LAYER | RefreshFlag::NAVI_R | RefreshFlag::CHILD_R);
    DialogLayerMove::remember(dx, dy);
}

void MainWindow::onLayerMergeAll() {
    // Guards A, Q, T, F and E in that order.
    WidgetCanvas* canvas = currentCanvas();
    if (!canvas || canvas->canvasThread()->HasPending()) return;
    canvas->endTransform();
    if (isMenuForbidden()) return;
    endFloating(true);
    neet::CMangaEngine* document = canvas->engine();
    if (!document) return;

    DialogLayerMerge dialog(!document->checkerBG);
    if (dialog.exec() != QDialog::Accepted || currentCanvas() != canvas) return;
    const neet::CWaitCursorScope wait;
    neet::CMangaController::TMergeAllOptions options;
    options.keepInvisible = dialog.keepInvisible->isChecked();
    options.keepText = dialog.keepText->isChecked();
    options.withBackground = dialog.withBackground->isChecked();
    canvas->controller()->Frame().MergeAll(options);
    dialog.rememberChoices();
    refreshPanels(RefreshFlag::LAYER_R | RefreshFlag::CHILD_R | RefreshFlag::NAVI_R);
}

void MainWindow::onFileOpenAsLayer() {
    // Guards E and A.
    endFloating(true);
    WidgetCanvas* canvas = currentCanvas();
    if (!canvas) return;
    const QString filter = uiTextTool(56) +
                           " (*.mdp *.png *.jpg *.jpeg *.jpe *.bmp *.gif);;Brelvane (*.mdp);;" +
                           "PNG (*.png);;JPEG (*.jpg *.jpeg *.jpe);;Bitmap (*.bmp);;GIF (*.gif)";
    const QStringList paths =
        getOpenFileNamesWrap(canvas, uiTextSave(12), openLayerFolder(), filter);
    for (const QString& path : paths) {
        // A message box of an earlier file may have let the window close.
        if (currentCanvas() != canvas) break;
        ImportLayerFile(canvas, path, this);
    }
    if (!paths.isEmpty()) setOpenLayerFolder(QFileInfo(paths.front()).absolutePath());
}
