// File > New via Clipboard: a new document window holding the own clipboard's layers or the
// system clipboard's image, asking which one when both hold something worth the question.
#include "app/window/main_window.h"
#include "canvas/clipboard/clipboard.h"
#include "canvas/clipboard/own_clipboard.h"
#include "canvas/core/manager.h"
#include "canvas/input/canvas.h"
#include "engine/document/app_settings.h"
#include "engine/document/document.h"
#include "ui/canvas/widget_canvas.h"
#include "ui/dialogs/dialog_clip_select.h"

namespace {

// Window title for both kinds of clipboard document, which have no file path to show.
const QString kUntitled = QStringLiteral("Untitled");

}  // namespace

// Fills a new canvas from the own clipboard's document, read through a const pointer. Returns
// null, with no window added, when there is no such document or the copy fails.
WidgetCanvas* MainWindow::newCanvasFromClipboardDocument() {
    neet::CMangaManager& manager = neet::CMangaManager::Instance();
    const neet::CMangaOwnClipboard& own = manager.GetOwnClipboard();
    const neet::CMangaEngine* source = own.document ? own.document->GetEngine() : nullptr;
    if (!source) return nullptr;
    auto* canvas = new WidgetCanvas(this);
    neet::CMangaEngine* e = canvas->engine();
    // The canvas has no window yet at this point, so a failure has to delete it here.
    if (!canvas->isValid() || !e || !e->CopyDocumentFrom(*source)) {
        delete canvas;
        return nullptr;
    }
    canvas->canvas()->RebuildView();
    canvas->updateMaterialButtons();
    addCanvasWindow(canvas, kUntitled);
    return canvas;
}

// Reads the system clipboard before creating a canvas, so a failed read leaves nothing to undo.
WidgetCanvas* MainWindow::newCanvasFromClipboardImage() {
    neet::CMangaClipboard clipboard;
    if (!clipboard.Read()) return nullptr;
    auto* canvas = new WidgetCanvas(this);
    neet::CMangaEngine* e = canvas->engine();
    bool made = canvas->isValid() && e;
    // The depth picks which image is used: at depth 8 only image8 is handed over. A failed step
    // clears made, which skips the rest.
    if (made && clipboard.depth == 32) made = e->InitializeFromImage32(clipboard.image32);
    if (made && clipboard.depth == 8) made = e->InitializeFromImage8(clipboard.image8);
    if (made && clipboard.depth == 1) made = e->InitializeFromImage1(clipboard.image1);
    if (!made) {
        delete canvas;
        return nullptr;
    }
    // The resolution comes from the settings, not from the clipboard, and is set once the image
    // has been built into the document.
    if (const neet::CMangaSettings* settings = neet::CMangaManager::Instance().GetSettings())
        e->SetDpi(settings->copyResolution);
    canvas->canvas()->RebuildView();
    canvas->updateMaterialButtons();
    addCanvasWindow(canvas, kUntitled);
    return canvas;
}

// The guard comes before endFloating, so a forbidden command leaves floating content alone.
void MainWindow::onFileNewClip() {
    if (isMenuForbidden()) return;
    endFloating(true);
    neet::CMangaManager& manager = neet::CMangaManager::Instance();
    const bool own = neet::HasOwnClipboard(manager);
    // Testing own first keeps IsPlainSingleLayer from looking at an empty own clipboard. The
    // question is passed as a callable, so PickClipboard decides whether to ask it.
    const EClipSource source = PickClipboard(
        own, own && neet::IsPlainSingleLayer(manager.GetOwnClipboard()),
        neet::CMangaClipboard::HasImage(), [this] { return AskClipboardChoice(this); });
    // Any other answer matches neither line and opens nothing.
    if (source == EClipSource::kOwn) newCanvasFromClipboardDocument();
    if (source == EClipSource::kSystem) newCanvasFromClipboardImage();
}
