// The Brush menu's base-point command: a script brush that draws from a base point forgets it, so
// that its next stroke sets a new one.
#include "app/window/main_window.h"
#include "brush/engine/brush_manager.h"
#include "brush/model/brush_info.h"
#include "canvas/core/manager.h"
#include "ui/canvas/widget_canvas.h"

void MainWindow::onBrushInitBase() {
    if (neet::CBrushInfo* brush =
            neet::CMangaManager::Instance().GetBrushManager()->GetCurrentBrush()) {
        brush->options.baseX = -1.0;
        brush->options.baseY = -1.0;
    }
    // The base point's mark leaves the canvas.
    if (WidgetCanvas* canvas = currentCanvas()) canvas->relayout();
}
