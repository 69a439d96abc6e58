// Tool switching: the nineteen tool slots, the switch step they share (what the canvas commits
// and repaints when the tool changes), and the pen's eraser end that borrows the eraser.
#include <QAction>
#include <QComboBox>

#include "app/window/main_window.h"
#include "base/system/wait_cursor.h"
#include "canvas/controller/controller.h"
#include "canvas/core/manager.h"
#include "canvas/core/tool_index.h"
#include "canvas/input/canvas.h"
#include "engine/document/app_settings.h"
#include "engine/document/document.h"
#include "engine/document/snap_state.h"
#include "engine/document/tool_state.h"
#include "engine/selection/selection.h"
#include "ui/canvas/widget_canvas.h"

namespace {

// Tools whose overlays cover the whole canvas: entering or leaving them repaints all of it.
bool drawsOverWholeCanvas(int index) {
    return index == neet::kToolIndexOperation || index == neet::kToolIndexPanelDivide;
}

}  // namespace

void MainWindow::setTool(int index) {
    // Liquify has no button and no place in the pen tail's round trip: it comes only from its
    // own slot.
    if (index == neet::kToolIndexLiquify) return;
    switchToTool(index);
}

void MainWindow::switchToTool(int index) {
    if (index < 0 || index >= neet::kToolIndexCount) return;
    endFloating(true);
    // A tool never changes under a running stroke or document operation; the button that was
    // clicked checked itself already and gives the check back.
    if (isMenuForbidden()) {
        checkCurrentToolButton();
        return;
    }
    neet::CMangaManager& manager = neet::CMangaManager::Instance();
    neet::CMangaSettings& settings = *manager.GetSettings();
    const int previous = currentToolIndex();
    const bool wasDrawingSelection = settings.selectToolActive;
    // The fill and select tools take the shape their bar's box shows.
    const int fillShape = bars.fill.shapeKind ? bars.fill.shapeKind->currentIndex() : -1;
    const int selectShape = bars.select.shapeKind ? bars.select.shapeKind->currentIndex() : -1;
    if (!neet::SetToolByIndex(index, *manager.GetToolState(), settings, fillShape, selectShape)) {
        checkCurrentToolButton();
        return;
    }
    // The switch step tells a change of the selection-drawing mode from the flag it had.
    const bool drawingSelection = settings.selectToolActive;
    settings.selectToolActive = wasDrawingSelection;
    switchTool(drawingSelection, previous, drawsOverWholeCanvas(index));
    // Liquify's action is in the exclusive group but on no bar: checking it unchecks them all.
    if (QAction* action = toolAction(index)) action->setChecked(true);
    showToolBar(index);
    syncBrushListToTool();
}

void MainWindow::checkCurrentToolButton() {
    const bool liquify = neet::CMangaManager::Instance().GetToolState()->IsLiquify();
    QAction* action = liquify ? toolActionLiquify : toolAction(currentToolIndex());
    if (action) action->setChecked(true);
}

void MainWindow::switchTool(bool drawingSelection, int previousIndex, bool forceFull) {
    neet::CMangaManager& manager = neet::CMangaManager::Instance();
    WidgetCanvas* canvas = currentCanvas();
    neet::KeshelCanvas* keshel = canvas ? canvas->canvas() : nullptr;
    if (canvas) canvas->endTransform();
    bool full = false;
    if (keshel) {
        if (neet::CMangaCanvasController* controller = keshel->GetController())
            controller->UpdateStatusText();
        updateStatusText(canvas);
        full = previousIndex == neet::kToolIndexOperation || forceFull ||
               manager.GetSnapState()->kind != neet::kSnapOff;
        keshel->EndFloating(true);
        canvas->repaintForViewOptions();
    }
    neet::CMangaSettings& settings = *manager.GetSettings();
    const bool wasDrawing = settings.selectToolActive;
    settings.selectToolActive = drawingSelection;
    if (keshel && wasDrawing != drawingSelection) {
        const neet::CWaitCursorScope wait;
        neet::CMangaEngine* engine = keshel->GetEngine();
        neet::CMangaSelection* selection =
            engine ? engine->GetSelection(engine->currentSelection) : nullptr;
        // Leaving the selection pen: its strokes left uniform tiles and a stale outline.
        if (!drawingSelection && selection) {
            selection->mask.Optimize();
            selection->outline.Invalidate();
        }
        canvas->onUpdateDirty();
        ++fullToolRepaints;
    } else if (full) {
        const neet::CWaitCursorScope wait;
        canvas->onUpdateDirty();
        ++fullToolRepaints;
    } else if (canvas) {
        canvas->onUpdate();
    }
    updateUndoRedoEnables();
    hideOptionBars();
}

void MainWindow::setBrushTool() {
    setTool(neet::kToolIndexBrush);
}
void MainWindow::setEraserTool() {
    setTool(neet::kToolIndexEraser);
}
void MainWindow::setDotTool() {
    setTool(neet::kToolIndexDot);
}
void MainWindow::setLiquifyTool() {
    switchToTool(neet::kToolIndexLiquify);
}
void MainWindow::setMoveTool() {
    setTool(neet::kToolIndexMove);
}
void MainWindow::setBucketTool() {
    setTool(neet::kToolIndexBucket);
}
void MainWindow::setGradTool() {
    setTool(neet::kToolIndexGradient);
}
void MainWindow::setFillTool() {
    setTool(neet::kToolIndexFill);
}
void MainWindow::setFillLassoTool() {
    setTool(neet::kToolIndexLassoFill);
}
void MainWindow::setSelectTool() {
    setTool(neet::kToolIndexSelect);
}
void MainWindow::setLassoTool() {
    setTool(neet::kToolIndexLasso);
}
void MainWindow::setWandTool() {
    setTool(neet::kToolIndexWand);
}
void MainWindow::setSelectPenTool() {
    setTool(neet::kToolIndexSelectPen);
}
void MainWindow::setSelectEraserTool() {
    setTool(neet::kToolIndexSelectEraser);
}
void MainWindow::setTextTool() {
    setTool(neet::kToolIndexText);
}
void MainWindow::setOpTool() {
    setTool(neet::kToolIndexOperation);
}
void MainWindow::setDivTool() {
    setTool(neet::kToolIndexPanelDivide);
}
void MainWindow::setSpoitTool() {
    setTool(neet::kToolIndexEyedropper);
}
void MainWindow::setHandTool() {
    setTool(neet::kToolIndexHand);
}

void MainWindow::onPenTail(bool down) {
    // Some tablet drivers report the tail without the user turning the pen.
    if (huion) return;
    const int before = currentToolIndex();
    if (down) {
        if (penTailActive) return;
        if (before == neet::kToolIndexEraser || before == neet::kToolIndexSelectEraser) return;
        if (before == neet::kToolIndexSelectPen)
            setSelectEraserTool();
        else
            setEraserTool();
        if (currentToolIndex() != before) {
            penTailActive = true;
            penTailIndex = before;
        }
        debugLog("Begin Tail");
        return;
    }
    if (!penTailActive) return;
    setTool(penTailIndex);
    // A refused switch keeps tail mode so that the next lift tries again.
    if (currentToolIndex() != before) penTailActive = false;
    debugLog("End Tail");
}
