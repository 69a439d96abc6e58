// The Brush menu's file commands (bitmap and script brushes from files, brush file export and
// import), a bitmap brush made from the active document, and the Help menu's restore of the
// default brushes. None of them changes a document: no history step is recorded.
#include <QDateTime>
#include <QFile>
#include <QMessageBox>

#include "app/window/main_window.h"
#include "base/io/file.h"
#include "canvas/input/canvas_thread.h"
#include "engine/document/document.h"
#include "engine/render/drawer.h"
#include "formats/mdp/mdp_file.h"
#include "image/plain/image.h"
#include "text/messages/brush_list_text.h"
#include "text/messages/general_text.h"
#include "ui/canvas/widget_canvas.h"
#include "ui/panels/brush/widget_brush.h"
#include "ui/panels/brush/widget_brush_bottom.h"
#include "ui/panels/brush/widget_brush_list.h"

namespace {

// A document past this side is refused as a brush picture.
constexpr int kCanvasBrushMaxSide = 1024;

// The document's merged picture as a one-layer document of its own, written to path; the
// document itself is not touched (its saved state stays as it was).
bool WriteMergedDocument(neet::CMangaEngine& document, const std::wstring& path) {
    neet::CImage32 flat;
    if (!flat.Resize(document.GetWidth(), document.GetHeight())) return false;
    neet::CMangaDrawOption option;
    option.background = document.GetBackgroundColor();
    if (!document.RenderToImage(nullptr, flat, option, nullptr)) return false;
    neet::CMangaEngine merged;
    if (!merged.InitializeFromImage32(flat)) return false;
    neet::MDPSaveOptions options;
    return neet::SaveMDP(merged, path, options);
}

}  // namespace

bool MainWindow::brushListAcceptsAdds() const {
    // While search results are shown, what is added would miss the saved lists.
    return brushWidget && brushWidget->list()->filtered() == 0;
}

void MainWindow::onBrushAddMaterial() {
    if (!brushListAcceptsAdds()) return;
    brushWidget->bottom()->onAddBitmap();
}

void MainWindow::onBrushAddScript() {
    if (!brushListAcceptsAdds()) return;
    brushWidget->bottom()->onAddScript();
}

void MainWindow::onBrushImport() {
    if (!brushListAcceptsAdds()) return;
    brushWidget->list()->onMenuImport();
    brushWidget->bottom()->updatePanel();
}

bool MainWindow::addBrushFromCanvas(int kind) {
    if (!brushListAcceptsAdds() || (kind != 0 && kind != 1)) return false;
    WidgetCanvas* canvas = currentCanvas();
    neet::CMangaEngine* document = canvas ? canvas->engine() : nullptr;
    if (!document) return false;
    // The canvas thread writes the layers while a stroke runs: they are read after it.
    if (canvas->canvasThread() && canvas->canvasThread()->IsStrokeRunning()) return false;
    if (document->GetWidth() > kCanvasBrushMaxSide || document->GetHeight() > kCanvasBrushMaxSide) {
        QMessageBox::warning(this, QString(), uiTextBrushPanel(33));
        return false;
    }
    const QString name = QDateTime::currentDateTime().toString("yyyy-MM-dd_hhmmss");
    const std::wstring temporary = neet::GetTempFolder() + name.toStdWString() + L".mdp";
    bool written;
    if (kind == 0) {
        written = WriteMergedDocument(*document, temporary);
    } else {
        // Through the replacing writer, which leaves the document's saved state alone.
        neet::MDPSaveOptions options;
        written =
            neet::WriteMDPReplacing(*document, temporary, options, nullptr) == neet::kMDPResultOk;
    }
    // The brush takes the file's base name: the moment it was made.
    const neet::CBrushInfo* entry =
        written ? brushWidget->list()->addBitmapBrushFile(QString::fromStdWString(temporary))
                : nullptr;
    neet::RemoveFile(temporary);
    if (!entry) {
        debugLog("Brush From Canvas Failed: " + name);
        return false;
    }
    return true;
}

void MainWindow::onHelpRestoreBrushBV() {
    if (!brushWidget) return;
    if (QMessageBox::question(this, QString(), uiTextGeneral(0),
                              QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    brushWidget->list()->restoreDefaultBrushes();
    brushWidget->bottom()->updatePanel();
}
