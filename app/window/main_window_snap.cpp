// The Snap commands: choosing the ruler kind from the menu, its keys and the snap buttons, the
// ruler's setting mode, drawing the curve ruler with the brush, and recalling the rulers a
// document keeps under a name.
#include <QAction>
#include <QLineEdit>
#include <QPointer>
#include <QString>
#include <algorithm>
#include <iterator>

#include "app/form/main_window_form.h"
#include "app/window/main_window.h"
#include "app/window/refresh_flags.h"
#include "base/numeric/math_util.h"
#include "base/system/wait_cursor.h"
#include "canvas/controller/controller.h"
#include "canvas/controller/snap_gestures.h"
#include "canvas/core/manager.h"
#include "canvas/input/canvas_thread.h"
#include "canvas/view/view.h"
#include "engine/document/document.h"
#include "engine/document/drawing_aids.h"
#include "engine/document/snap_state.h"
#include "engine/layer/layer.h"
#include "text/messages/tool_text.h"
#include "ui/canvas/widget_canvas.h"
#include "ui/dialogs/dialog_snap.h"

namespace {

neet::CMangaSnapState& snapState() {
    return *neet::CMangaManager::Instance().GetSnapState();
}

constexpr int kVanishingPointsNeeded = 4;
constexpr int kCurvePointsNeeded = 3;

// The saved rulers travel in the document file; changing them adds no history step, so the mark
// is what makes a close ask.
void markSnapsChanged(WidgetCanvas& canvas) {
    canvas.engine()->SetModified();
    canvas.setModified(true);
    canvas.updateTitle();
}

// Only these rulers have defining points to set on the canvas.
bool hasSettings(int kind) {
    return kind != neet::kSnapOff && kind != neet::kSnapCrisscross && kind != neet::kSnapGrid;
}

// The document of the active canvas, when the canvas is valid.
neet::CMangaEngine* snapDocument(WidgetCanvas* canvas) {
    return canvas && canvas->isValid() ? canvas->engine() : nullptr;
}

// The curve ruler can be drawn with the brush once it has points, onto a bitmap layer.
bool curveDrawable(WidgetCanvas* canvas) {
    neet::CMangaEngine* e = snapDocument(canvas);
    const neet::CMangaLayer* layer = e ? e->layers.GetCurrentItem() : nullptr;
    const neet::CMangaSnapState& snap = snapState();
    return e && snap.kind == neet::kSnapCurve &&
           !(snap.points.empty() && snap.savedPoints.empty()) && layer && layer->IsBitmap();
}

}  // namespace

void MainWindow::addSnapCommands() {
    // The saved rulers, newest last; an entry beyond the document's list does nothing.
    for (int i = 0; i < 10; ++i)
        commandRows.add(
            {QStringLiteral("action_Snap") + QString::number(i), [this, i] { loadSnap(i); }, {}});
    commandRows.add({QStringLiteral("action_SnapAdd3D"), [this] { onLayerAdd3D(); },
                     [this] { return snapDocument(currentCanvas()) != nullptr; }});
    commandRows.add({QStringLiteral("action_SnapDraw"), [this] { drawSnapGuides(0); },
                     [this] { return curveDrawable(currentCanvas()); }});
    commandRows.add({QStringLiteral("action_SnapDrawFade"), [this] { drawSnapGuides(1); },
                     [this] { return curveDrawable(currentCanvas()); }});
}

void MainWindow::checkSnapMenu() {
    QAction* const menu[] = {ui->action_SnapOff,        ui->action_SnapParallel,
                             ui->action_SnapCrisscross, ui->action_SnapFour,
                             ui->action_SnapRadial,     ui->action_SnapCircle,
                             ui->action_SnapCurve,      ui->action_Snap3D,
                             ui->action_SnapGrid,       ui->action_SnapGuide};
    const int kind = snapState().kind;
    for (int i = 0; i < int(std::size(menu)); ++i) menu[i]->setChecked(i == kind);
}

bool MainWindow::chooseSnapKind(int kind) {
    if (isMenuForbidden()) {
        // The clicked button or entry checked itself already: the ruler's own take the check.
        applySnapButton();
        checkSnapMenu();
        return false;
    }
    debugLog("onSnap: " + QString::number(kind + 1));
    neet::CMangaSnapState& snap = snapState();
    snap.kind = kind;
    applySnapButton();
    checkSnapMenu();
    // A curve with points leaves its setting mode when chosen again.
    if (kind == neet::kSnapCurve && snap.editing && !snap.points.empty()) snap.editing = false;
    ui->action_SnapSettings->setEnabled(hasSettings(kind));
    // Rulers without their defining points are set first.
    if (kind == neet::kSnapVanishing && snap.vanishCount < kVanishingPointsNeeded)
        onSnapSettingButton();
    if (kind == neet::kSnapCurve && int(snap.savedPoints.size()) < kCurvePointsNeeded)
        onSnapSettingButton();
    for (WidgetCanvas* canvas : canvasList()) neet::RedrawDimmedScenes(*canvas->view());
    if (WidgetCanvas* canvas = currentCanvas()) canvas->onUpdateDirty();
    return true;
}

void MainWindow::onSnap(int button) {
    chooseSnapKind(button - 1);
}

void MainWindow::onSnapOff() {
    chooseSnapKind(neet::kSnapOff);
    updateSnapButton();
}
void MainWindow::onSnapParaButton() {
    chooseSnapKind(neet::kSnapParallel);
    updateSnapButton();
}
void MainWindow::onSnapXY() {
    chooseSnapKind(neet::kSnapCrisscross);
    updateSnapButton();
}
void MainWindow::onSnapFour() {
    chooseSnapKind(neet::kSnapVanishing);
    updateSnapButton();
}
void MainWindow::onSnapRadial() {
    chooseSnapKind(neet::kSnapRadial);
    updateSnapButton();
}
void MainWindow::onSnapCircle() {
    chooseSnapKind(neet::kSnapCircle);
    updateSnapButton();
}
void MainWindow::onSnapCurve() {
    chooseSnapKind(neet::kSnapCurve);
    updateSnapButton();
}
void MainWindow::onSnap3D() {
    chooseSnapKind(neet::kSnap3D);
    updateSnapButton();
}
void MainWindow::onSnapGrid() {
    chooseSnapKind(neet::kSnapGrid);
    updateSnapButton();
}
void MainWindow::onSnapGuide() {
    chooseSnapKind(neet::kSnapGuide);
    updateSnapButton();
}

void MainWindow::onSnapParaShortcut() {
    chooseSnapKind(neet::kSnapParallel);
    // The key turns the setting mode over even mid-stroke: the ruler is set between strokes.
    if (WidgetCanvas* canvas = currentCanvas()) {
        neet::CMangaSnapState& snap = snapState();
        snap.editing = !snap.editing;
        if (snap.editing) storeParallelOrigin(canvas);
        canvas->onUpdate();
    }
    updateSnapButton();
}

void MainWindow::storeParallelOrigin(WidgetCanvas* canvas) {
    const neet::CMangaView* view = canvas->view();
    if (!view) return;
    double x = 0.0, y = 0.0;
    view->GetCenterInDocument(x, y);
    neet::CMangaSnapState& snap = snapState();
    snap.parallelX = neet::TruncToInt(x);
    snap.parallelY = neet::TruncToInt(y);
}

void MainWindow::onSnapSettingButton() {
    WidgetCanvas* canvas = currentCanvas();
    if (!canvas) return;
    neet::CMangaSnapState& snap = snapState();
    snap.editing = true;
    snap.movingPanel = false;
    snap.draggingPoint = false;
    snap.rotating = false;
    if (snap.kind == neet::kSnapParallel) storeParallelOrigin(canvas);
    if (snap.kind == neet::kSnapVanishing) snap.vanishCount = 0;
    if (snap.kind == neet::kSnapCurve) {
        snap.points.clear();
        snap.savedPoints.clear();
    }
    canvas->onUpdate();
    updateSnapButton();
}

void MainWindow::loadSnap(int index) {
    WidgetCanvas* canvas = currentCanvas();
    neet::CMangaEngine* engine = canvas ? canvas->engine() : nullptr;
    if (!engine || index < 0 || index >= int(engine->snaps.size())) return;
    // Most recently used first: the Snap menu lists them in this order.
    std::rotate(engine->snaps.begin(), engine->snaps.begin() + index,
                engine->snaps.begin() + index + 1);
    engine->snaps.front().ToState(snapState());
    applySnapButton();
    checkSnapMenu();
    // A saved ruler is never the 3D one: pictures dimmed by it brighten.
    for (WidgetCanvas* other : canvasList()) neet::RedrawDimmedScenes(*other->view());
    canvas->onUpdateDirty();
}

void MainWindow::drawSnapGuides(int mode) {
    WidgetCanvas* canvas = currentCanvas();
    if (!canvas || !canvas->controller()) return;
    // The stroke borrows the brush's stroke input and engine: never beside a stroke or before
    // queued input is applied.
    if (canvas->canvasThread()->HasPending() || isMenuForbidden()) return;
    const neet::CMangaSnapState& snap = snapState();
    std::vector<neet::TPoint2> points = snap.points;
    // A closed ruler is drawn closed, as strokes snap to it; a repeated first point would make a
    // loop at the seam.
    if (snap.close)
        while (points.size() > 2 && points.back() == points.front()) points.pop_back();
    {
        neet::CWaitCursorScope wait;
        canvas->controller()->BrushShape(points, snap.close, true, mode == 1);
    }
    refreshPanels(RefreshFlag::NAVI_R | RefreshFlag::CHILD | RefreshFlag::LAYER_R);
}

void MainWindow::onSnapSave() {
    const QPointer<WidgetCanvas> canvas = currentCanvas();
    if (!canvas || !canvas->engine()) return;
    DialogSnap dialog(this);
    dialog.nameField()->setText(uiTextTool(kToolTextUntitled));
    // Selected, so that a name typed at once replaces the suggestion.
    dialog.nameField()->selectAll();
    dialog.nameField()->setFocus();
    if (dialog.exec() != QDialog::Accepted) return;
    // The window may have closed while the dialog ran.
    if (!canvas || !canvas->engine()) return;
    canvas->engine()->StoreSnapFromState(snapState(), dialog.nameField()->text().toStdWString());
    markSnapsChanged(*canvas);
    updateSnapMenu();
}

void MainWindow::onSnapEdit() {
    const QPointer<WidgetCanvas> canvas = currentCanvas();
    if (!canvas || !canvas->engine()) return;
    std::vector<neet::CMangaSnap>& snaps = canvas->engine()->snaps;
    const std::vector<neet::CMangaSnap> backup = snaps;
    DialogSnapEdit dialog(this);
    dialog.setSnapList(&snaps);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    if (!canvas || !canvas->engine()) return;
    if (!accepted) {
        snaps = backup;
    } else if (snaps.size() != backup.size()) {
        markSnapsChanged(*canvas);
    }
    updateSnapMenu();
}
