// The single-format exports of the File menu: Base64 PNG text, a flat CMYK PSD and an icon of
// the active document. They commit floating work first; a stroke does not hold them back, a
// transform box still held by the pointer does.
#include "app/window/main_window.h"
#include "ui/canvas/widget_canvas.h"

void MainWindow::onFileExportCMYK() {
    if (!endFloatingForWrite()) return;
    if (WidgetCanvas* canvas = currentCanvas()) canvas->onFileExportCmyk();
}

void MainWindow::onFileExportICO() {
    if (!endFloatingForWrite()) return;
    if (WidgetCanvas* canvas = currentCanvas()) canvas->onFileExportIco();
}

void MainWindow::onFileExportBase64() {
    if (!endFloatingForWrite()) return;
    if (WidgetCanvas* canvas = currentCanvas()) canvas->onFileExportBase64();
}
