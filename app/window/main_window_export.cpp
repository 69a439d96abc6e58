// The single-format exports of the File menu: Base64 PNG text, a flat CMYK PSD and an icon of
// the active document. They commit floating work first and are not held back by a stroke.
#include "app/window/main_window.h"
#include "ui/canvas/widget_canvas.h"

void MainWindow::onFileExportCMYK() {
    endFloating(true);
    if (WidgetCanvas* canvas = currentCanvas()) canvas->onFileExportCmyk();
}

void MainWindow::onFileExportICO() {
    endFloating(true);
    if (WidgetCanvas* canvas = currentCanvas()) canvas->onFileExportIco();
}

void MainWindow::onFileExportBase64() {
    endFloating(true);
    if (WidgetCanvas* canvas = currentCanvas()) canvas->onFileExportBase64();
}
