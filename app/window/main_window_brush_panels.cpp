// The brush control, preview and size panels in their docks, the brush-size list and its file,
// and the Brush menu's size commands.
#include <QDockWidget>

#include "app/window/main_window.h"
#include "app/window/main_window_docks.h"
#include "app/window/refresh_flags.h"
#include "canvas/input/canvas_thread.h"
#include "ui/canvas/widget_canvas.h"
#include "ui/panels/brush/brush_size_file.h"
#include "ui/panels/brush/widget_brush_control.h"
#include "ui/panels/brush/widget_brush_preview.h"
#include "ui/panels/brush/widget_brush_size.h"

// Creates the panel for one dock index and keeps a pointer in the window, which the other methods
// test before use. The panel has no parent yet, so the caller has to place it; an index of another
// dock gives null.
WidgetPanelFrame* MainWindow::makeBrushPanel(int index) {
    auto canvasSource = [this] { return currentCanvas(); };
    if (index == kDockBrushControl) {
        brushControlWidget = new WidgetBrushControl;
        brushControlWidget->setCanvasSource(canvasSource);
        return brushControlWidget;
    }
    if (index == kDockBrushPreview) {
        brushPreviewWidget = new WidgetBrushPreview;
        brushPreviewWidget->setCanvasSource(canvasSource);
        // The sample stroke waits for the window's first frame.
        brushPreviewWidget->setStrokeHeld(startupHeld);
        return brushPreviewWidget;
    }
    if (index == kDockBrushSize) {
        brushSizeWidget = new WidgetBrushSize;
        brushSizeWidget->setCanvasSource(canvasSource);
        // The panel gets the address of the window's own vector, so that member must outlive the
        // panel's use of it.
        brushSizeWidget->setSizes(&brushSizes);
        return brushSizeWidget;
    }
    return nullptr;
}

void MainWindow::openSettingsBrushSize() {
    // Assigning replaces the contents but not the vector object, so the panel's pointer stays
    // good. It still needs the relayout to show the new sizes.
    brushSizes = readBrushSizeFile(brushSizeFile.toStdWString());
    if (brushSizeWidget) brushSizeWidget->relayout();
}

bool MainWindow::saveBrushSizes() {
    return writeBrushSizeFile(brushSizeFile.toStdWString(), brushSizes);
}

void MainWindow::commitBrushControl() {
    WidgetCanvas* canvas = currentCanvas();
    // During a stroke the pending edits are left uncommitted, and a later call has to commit them.
    if (canvas && canvas->canvasThread() && canvas->canvasThread()->IsStrokeRunning()) return;
    if (brushControlWidget) brushControlWidget->commitPending();
}

void MainWindow::refreshBrushPanels(unsigned flags) {
    if (brushPreviewWidget) {
        // The sample stroke is drawn again for BRUSHCONTROLFIXED alone. BRUSHCONTROL redraws the
        // size image and updates the controls, and leaves the stroke as it is.
        if (flags & RefreshFlag::BRUSHCONTROLFIXED) brushPreviewWidget->renderStrokeImage();
        if (flags & (RefreshFlag::BRUSHCONTROL | RefreshFlag::BRUSHCONTROLFIXED))
            brushPreviewWidget->renderSizeImage();
    }
    if (brushControlWidget &&
        (flags & (RefreshFlag::BRUSHCONTROL | RefreshFlag::BRUSHCONTROLFIXED)))
        brushControlWidget->updateControl();
}

void MainWindow::onBrushNextSize() {
    brushNextSize(brushSizes);
    // The canvas is updated after the step, so what it draws for the brush can follow the new
    // size.
    if (WidgetCanvas* canvas = currentCanvas()) canvas->onUpdate();
}

void MainWindow::onBrushPrevSize() {
    brushPrevSize(brushSizes);
    if (WidgetCanvas* canvas = currentCanvas()) canvas->onUpdate();
}
