// The raster test window's buttons; the work itself lives in canvas/report/raster_tests.
#include "app/diag/dialog_debug2.h"

#include <QDir>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <string>

#include "app/start/app_state.h"
#include "app/start/shell_open.h"
#include "app/window/main_window.h"
#include "base/system/ui_scale.h"
#include "brush/engine/brush_engine.h"
#include "brush/engine/brush_manager.h"
#include "canvas/core/manager.h"
#include "canvas/report/raster_tests.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "image/plain/image.h"
#include "image/qt/debug_dump.h"
#include "image/qt/window_util.h"
#include "image/tiles/tile_image.h"
#include "ui/canvas/widget_canvas.h"

namespace {

// Goes back to null with its main window, so a later main window makes its own.
QPointer<DialogDebug2> gInstance;

// The routes from a button to a new document pass through this lookup: CurrentEngine uses it to
// find the document to read, and OpenTiled uses it to open the finished tiles. It is asked again
// on each use instead of being stored, so the helpers follow whichever main window exists now. The
// result can be null, and each caller here tests it.
MainWindow* Main() {
    return MainWindow::instance();
}

// Gives the engine of the canvas that is current at the moment of the call, or null when a link in
// the chain is missing. The answer can change once OpenTiled has opened a document, which
// onButton5 relies on.
neet::CMangaEngine* CurrentEngine() {
    MainWindow* main = Main();
    WidgetCanvas* canvas = main ? main->currentCanvas() : nullptr;
    return canvas ? canvas->engine() : nullptr;
}

void OpenTiled(const neet::CImageTile<neet::CImage32, 128>& image) {
    if (MainWindow* main = Main()) main->newCanvasWithMaterial(image);
}

void OpenImage(const neet::CImage32& image) {
    neet::CImageTile<neet::CImage32, 128> tiled;
    // A failed conversion to tiles opens nothing and, unlike a failure in OpenPath, logs nothing.
    if (tiled.SetFromImage(image)) OpenTiled(tiled);
}

// A path that could not have its picture opens nothing; the debug log says why.
void LogNoPicture(const QString& button) {
    if (MainWindow* main = Main()) main->debugLog(button + ": the picture cannot be had");
}

// One compositing path of the current document into a new document.
template <class Path>
void OpenPath(const QString& button, Path path) {
    // The path reads the current engine and fills a fresh tiled image. Only a true result opens a
    // document, so a partly filled image is not shown; on false, the button's caption begins the
    // log line.
    neet::CMangaEngine* engine = CurrentEngine();
    if (!engine) return;
    neet::CImageTile<neet::CImage32, 128> out;
    if (path(*engine, out))
        OpenTiled(out);
    else
        LogNoPicture(button);
}

}  // namespace

DialogDebug2* DialogDebug2::instance() {
    return gInstance;
}

void DialogDebug2::toggle(MainWindow* main) {
    // The first call has to return after show(): falling through to the flip below would find the
    // new window no longer hidden and hide it at once.
    if (!gInstance) {
        gInstance = new DialogDebug2(main);
        gInstance->show();
        return;
    }
    // Closing a dialog only hides it unless Qt is told to delete it on close, so gInstance stays
    // set and the same object comes back here.
    gInstance->setVisible(gInstance->isHidden());
}

void DialogDebug2::open(MainWindow* main) {
    if (!gInstance) gInstance = new DialogDebug2(main);
    gInstance->show();
}

DialogDebug2::DialogDebug2(QWidget* parent) : QDialog(parent) {
    neet::RemoveHelpButton(*this);
    setContentsMargins(4, 4, 4, 4);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    // Table order is screen order, and the slot numbers follow it from onButton0 to onButton9. The
    // captions of the last five rows are repeated in their slots as log prefixes, so a changed
    // caption has to be changed in both places.
    const struct {
        const char* text;
        void (DialogDebug2::*slot)(bool);
    } rows[] = {{"Export Img/Copy/Liquify/CopyDirty", &DialogDebug2::onButton0},
                {"BltRectAA Test", &DialogDebug2::onButton1},
                {"BltRectRotAA Test", &DialogDebug2::onButton2},
                {"BltRectRotTri Test", &DialogDebug2::onButton3},
                {"Debug", &DialogDebug2::onButton4},
                {"Raster Active Layer (New Canvas)", &DialogDebug2::onButton5},
                {"Engine PixelGet (New Canvas)", &DialogDebug2::onButton6},
                {"Raster Slice (New Canvas)", &DialogDebug2::onButton7},
                {"Raster Tile2 (New Canvas)", &DialogDebug2::onButton8},
                {"Raster Tile (New Canvas)", &DialogDebug2::onButton9}};
    for (const auto& row : rows) {
        auto* button = new QPushButton(row.text, this);
        connect(button, &QPushButton::clicked, this, row.slot);
        layout->addWidget(button, 0);
    }
    // The stretch takes up the spare height, so the buttons stay packed at the top.
    layout->addStretch();
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
}

QSize DialogDebug2::sizeHint() const {
    return QSize(neet::ScaleUI(300), neet::ScaleUI(500));
}

void DialogDebug2::onButton0(bool) {
    neet::CMangaEngine* engine = CurrentEngine();
    neet::CMangaLayer* layer = engine ? engine->GetLayer(engine->layers.GetCurrent()) : nullptr;
    if (!layer) return;
    const QString folder = AppState::instance()->debugFolder();
    // The dump writes only while its switch is on; the debug folder is where it writes.
    if (!folder.isEmpty()) {
        neet::SetDumpFolder((folder + "/").toStdWString());
        if (neet::IsDumpEnabled()) QDir().mkpath(folder);
    }
    // Each kind has its own image getters and dump function, so a new kind needs its own case. A
    // kind without one writes no "img" or "copy" picture but still goes on to the liquify maps and
    // the dirty grid below.
    switch (layer->GetKind()) {
        case neet::kLayer1bpp:
            neet::DumpTile1(layer->GetImage1(), "img");
            neet::DumpTile1(layer->GetBackup1(), "copy");
            break;
        case neet::kLayer8bpp:
            neet::DumpTile8(layer->GetImage8(), "img");
            neet::DumpTile8(layer->GetBackup8(), "copy");
            break;
        case neet::kLayer32bpp:
            neet::DumpTile32(layer->GetImage32(), "img");
            neet::DumpTile32(layer->GetBackup32(), "copy");
            break;
        default:
            break;
    }
    if (engine->liquifyMap) neet::DumpTileAs32(*engine->liquifyMap, "liq");
    if (engine->liquifyMapCopy) neet::DumpTileAs32(*engine->liquifyMapCopy, "liq_copy");
    neet::DumpDirtyGrid(layer->GetBackupGrid(), "cd");
    openFolderInShell(folder);
}

void DialogDebug2::onButton1(bool) {
    neet::CImage32 image;
    if (neet::DrawBltRectAATest(image)) OpenImage(image);
}

void DialogDebug2::onButton2(bool) {
    neet::CImage32 image;
    if (neet::DrawBltRectRotAATest(image)) OpenImage(image);
}

void DialogDebug2::onButton3(bool) {
    neet::CImage32 image;
    if (neet::DrawBltRectRotTriTest(image)) OpenImage(image);
}

void DialogDebug2::onButton4(bool) {
    neet::CBrushManager* brushes = neet::CMangaManager::Instance().GetBrushManager();
    if (!brushes) return;
    neet::CImage32 image(175, 35);
    // A constructor returns no result, so the width is what shows whether the 175 by 35 image was
    // made; if it was not, no preview is drawn.
    if (image.width != 175) return;
    neet::CBrushEngine::RenderPreview(*brushes->GetCurrentBrush(), image, 0);
    OpenImage(image);
}

void DialogDebug2::onButton5(bool) {
    neet::CMangaEngine* engine = CurrentEngine();
    if (!engine) return;
    const neet::CMangaLayer* source = engine->GetLayer(engine->layers.GetCurrent());
    if (!source) return;
    // The name is copied before OpenTiled, because the new document then becomes the current one
    // and the name has to come from the old one's layer.
    const std::wstring name = source->GetName();
    neet::CImageTile<neet::CImage32, 128> out;
    // This does not go through OpenPath, because the layer name still has to be carried over after
    // the document opens.
    if (!neet::RasterActiveLayer(*engine, out)) {
        LogNoPicture("Raster Active Layer (New Canvas)");
        return;
    }
    OpenTiled(out);
    // The new document is the current one now.
    if (neet::CMangaEngine* opened = CurrentEngine())
        if (neet::CMangaLayer* layer = opened->GetLayer(0)) layer->SetName(name);
}

void DialogDebug2::onButton6(bool) {
    OpenPath("Engine PixelGet (New Canvas)",
             [](neet::CMangaEngine& e, neet::CImageTile<neet::CImage32, 128>& out) {
                 return neet::RasterPixelGet(e, out);
             });
}

void DialogDebug2::onButton7(bool) {
    OpenPath("Raster Slice (New Canvas)",
             [](neet::CMangaEngine& e, neet::CImageTile<neet::CImage32, 128>& out) {
                 return neet::RasterSlice(e, out);
             });
}

void DialogDebug2::onButton8(bool) {
    // Differs from onButton9 only in the caption and in the last argument of RasterTiles, which is
    // true here and false there.
    OpenPath("Raster Tile2 (New Canvas)",
             [](neet::CMangaEngine& e, neet::CImageTile<neet::CImage32, 128>& out) {
                 return neet::RasterTiles(e, out, true);
             });
}

void DialogDebug2::onButton9(bool) {
    OpenPath("Raster Tile (New Canvas)",
             [](neet::CMangaEngine& e, neet::CImageTile<neet::CImage32, 128>& out) {
                 return neet::RasterTiles(e, out, false);
             });
}

// Does nothing where DialogDebug's handler switches both profilers on. SyncDiagnosticProfilers
// does not ask about this window either, so the two stay in step.
void DialogDebug2::showEvent(QShowEvent*) {}

void DialogDebug2::hideEvent(QHideEvent*) {}
