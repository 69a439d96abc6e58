// File > Rasterize: the active document flattened by the rasterize dialog's choices into a new
// untitled document window of one layer; the source document is left as it was.
#include <QMessageBox>

#include "app/window/main_window.h"
#include "base/system/clock.h"
#include "base/system/wait_cursor.h"
#include "canvas/controller/controller.h"
#include "canvas/input/canvas.h"
#include "engine/command/rasterize_options.h"
#include "engine/document/document.h"
#include "text/messages/save_text.h"
#include "ui/canvas/widget_canvas.h"
#include "ui/dialogs/dialog_raster.h"

namespace {

int RasterizeDepth(int outputIndex) {
    switch (outputIndex) {
        case kRasterGray:
            return neet::kRasterizeGrey;
        case kRasterMono:
            return neet::kRasterizeMono;
        default:
            return neet::kRasterizeColour;
    }
}

// The new document of the result's depth; false when it could not be had.
bool BuildFromResult(neet::CMangaEngine& document, const neet::TRasterizeOptions& options) {
    switch (options.outputDepth) {
        case neet::kRasterizeGrey:
            return document.InitializeFromTiles8(options.result8);
        case neet::kRasterizeMono:
            return document.InitializeFromTiles1(options.result1);
        default:
            return document.InitializeFromTiles32(options.result32);
    }
}

}  // namespace

WidgetCanvas* MainWindow::rasterizeDocument(const WidgetRasterOption& choices) {
    WidgetCanvas* source = currentCanvas();
    if (!source || !source->controller()) return nullptr;
    neet::TRasterizeOptions options;
    options.forceMonochrome = choices.isForceBlackWhite();
    options.excludeText = choices.isSkipText();
    options.noHalftone = choices.isNoHalftone();
    options.outputDepth = RasterizeDepth(choices.outputIndex());
    if (choices.areaIndex() > 0) options.outputRange = choices.areaIndex();

    // The window is made only for a result: a failed render (memory, a print area that is no
    // picture) must not leave an empty "Untitled" behind.
    WidgetCanvas* canvas = nullptr;
    {
        const neet::CWaitCursorScope wait;
        const int64_t mark = neet::GetTimeMs();
        const bool rendered = source->controller()->Frame().Rasterize(options);
        benchLog("Rasterize: " + QString::number(neet::GetTimeMs() - mark) + " [ms]");
        if (rendered) {
            canvas = new WidgetCanvas(this);
            neet::CMangaEngine* e = canvas->engine();
            if (!canvas->isValid() || !e || !BuildFromResult(*e, options) ||
                !source->controller()->Frame().CopyPrintSettingsTo(e)) {
                delete canvas;
                canvas = nullptr;
            }
        }
    }
    if (!canvas) {
        QMessageBox::warning(this, QString(), uiTextSave(kSaveTextNoMemory));
        return nullptr;
    }
    choices.remember();
    canvas->canvas()->RebuildView();
    canvas->updateMaterialButtons();
    addCanvasWindow(canvas, QStringLiteral("Untitled"));
    return canvas;
}

void MainWindow::onFileRasterize() {
    endFloating(true);
    WidgetCanvas* source = currentCanvas();
    if (!source || !source->engine()) return;
    DialogRaster dialog(this);
    dialog.options()->updateForDocument(source->engine());
    // The dialog's loop may have closed the document.
    if (dialog.exec() != QDialog::Accepted || currentCanvas() != source) return;
    rasterizeDocument(*dialog.options());
}
