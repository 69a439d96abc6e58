// The main window's document windows: the canvases in the tabbed document area, the services
// the canvases ask of the window (titles, status line, panel refreshes, logs, the save folder and
// the recent files), and the folders the file dialogs remember.
#include <QDir>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSettings>

#include <cmath>

#include "app/autosave/auto_save_state.h"
#include "app/start/app_state.h"
#include "app/window/main_window.h"
#include "app/window/main_window_lapse.h"
#include "app/window/status_texts.h"
#include "base/io/folder.h"
#include "base/system/key_state.h"
#include "brush/engine/brush_manager.h"
#include "canvas/controller/controller.h"
#include "canvas/core/manager.h"
#include "canvas/input/canvas.h"
#include "canvas/report/memory_report.h"
#include "canvas/view/view.h"
#include "engine/document/document.h"
#include "engine/history/undo.h"
#include "text/hints/canvas_hint.h"
#include "text/messages/tool_text.h"
#include "ui/canvas/canvas_file_host.h"
#include "ui/canvas/canvas_host.h"
#include "ui/canvas/widget_canvas.h"
#include "ui/central/widget_central.h"
#include "ui/panels/layers/widget_layer_bottom.h"
#include "ui/panels/layers/widget_layer_list.h"
#include "ui/panels/layers/widget_layer_panel.h"
#include "ui/panels/navi/widget_navi.h"

// Hands the canvases' requests to the window.
class MainWindowCanvasHost : public WidgetCanvasHost, public WidgetCanvasFileHost {
public:
    // Keeps the pointer without owning it, so the window must outlive the host or call
    // removeDocumentHosts first.
    explicit MainWindowCanvasHost(MainWindow* w) : window(w) {}

    void refreshPanels(unsigned flags) override { window->refreshPanels(flags); }
    void debugLog(const QString& text) override { window->debugLog(text); }
    void benchLog(const QString& text) override { window->benchLog(text); }
    void pointerLog(const QString& text) override { window->pointerLog(text); }
    void markTime() override { window->markTime(); }
    void timedLog(const QString& label) override { window->timedLog(label); }
    void debugStatus(int index, const QString& text) override { window->debugStatus(index, text); }
    void debugStatusTiming(int index, const QString& label, uint64_t ms) override {
        window->debugStatusTiming(index, label, ms);
    }
    bool isWheelForbidden() override { return window->isWheelForbidden(); }
    bool hideBrushCursor() const override { return window->prefs().hideBrushCursor; }
    // Answers false while there is no central widget, so a canvas asking early is not treated as
    // blocked.
    bool isProcessing() const override {
        return window->central() && window->central()->isProcessing();
    }
    // This option, the JPEG quality and the recent files live in AppState, so these calls bypass
    // the window.
    bool useMonitorProfile() const override { return AppState::instance()->useMonitorProfile; }
    WidgetCanvas* currentCanvas() override { return window->currentCanvas(); }
    void endFloating(bool endLiquify) override { window->endFloating(endLiquify); }
    void onEditMenu() override { window->onEditMenu(); }
    void updateSnapButton() override { window->updateSnapButton(); }
    void refreshColorHistoryIfVisible() override { window->refreshColorHistoryIfVisible(); }
    void updateNavigator() override { window->updateNavigator(); }
    void updateCanvasTitle(WidgetCanvas* canvas) override { window->updateCanvasTitle(canvas); }
    void updateStatusText(WidgetCanvas* canvas) override { window->updateStatusText(canvas); }
    void removeAutoSave(WidgetCanvas* canvas) override { window->removeAutoSave(canvas); }
    // Nothing is redrawn here. The text is kept until statusLine next builds its line, and a new
    // figure simply replaces the old one.
    void setFrameTime(int64_t ms) override { frameRate = frameRateText(ms); }
    void hideTransformPanels() override { window->hideTransformPanels(); }
    void transformChanged() override { window->updateTransformInfo(); }
    // The request returns to the canvas that made it, because the menu belongs to the canvas and
    // the window has no part in it.
    void showServiceMenu(WidgetCanvas* canvas) override { canvas->showServiceMenu(); }
    bool showServiceButton() const override { return window->prefs().showKeshelButton; }
    void showSketchMenu(WidgetCanvas* canvas) override { canvas->showSketchMenu(); }
    bool showSketchButton() const override { return window->showSketchButton(); }
    void postToShare() override { window->postToShare(); }
    void postToSketchService() override { window->postToSketchService(); }
    // Runs the handler of the menu command, so clearing from a canvas and from the menu take the
    // same path.
    void clearLayer() override { window->onLayerClear(); }

    QString saveFolder() const override { return window->saveFolder(); }
    void setSaveFolder(const QString& folder) override { window->setSaveFolder(folder); }
    void addRecentFile(const QString& path) override { AppState::instance()->addRecentFile(path); }
    bool saveMdpFast() const override { return window->saveMdpFast(); }
    void refreshAllTitles() override { window->refreshAllTitles(); }
    void heapSecure() override { window->heapSecure(); }
    int jpegQuality() const override { return AppState::instance()->jpegQuality; }
    void setJpegQuality(int quality) override { AppState::instance()->jpegQuality = quality; }
    QSettings* settings() const override { return window->config(); }

    // The figure of the last frame, for the status line.
    QString frameRate;

private:
    MainWindow* window;
};

namespace {

// The title that marks a document without a file. findCanvasWindow and canvasTitle compare against
// it so that it is not treated as a path.
const QString kUntitled = QStringLiteral("Untitled");
const QString kSeparator = QStringLiteral("   ");

// One object serves both host interfaces. WidgetCanvas and WidgetCanvasFileHost are given raw
// pointers to it, and statusLine reads its frame rate.
std::unique_ptr<MainWindowCanvasHost> gCanvasHost;

// A length in centimetres, rounded half away from zero to tenths, with up to six digits.
QString Centimetres(int pixels, int dpi) {
    // A document with dpi 0 shows 0 instead of dividing by zero. As an example, 1000 pixels at 350
    // dpi is 7.257 cm, which is shown as 7.3.
    const double cm = dpi == 0 ? 0.0 : pixels * 2.54 / dpi;
    return QString::number(std::round(cm * 10.0) / 10.0, 'g', 6);
}

}  // namespace

// The host is created before its address is handed out. Canvases depend on it for titles, status
// and settings, so this belongs before the first one is opened.
void MainWindow::installDocumentHosts() {
    gCanvasHost = std::make_unique<MainWindowCanvasHost>(this);
    WidgetCanvas::setHost(gCanvasHost.get());
    WidgetCanvasFileHost::set(gCanvasHost.get());
    InstallLapseHost(*this);
}

// The registered pointers are cleared before the object is destroyed. In the other order a canvas
// could call into a deleted host.
void MainWindow::removeDocumentHosts() {
    WidgetCanvas::setHost(nullptr);
    WidgetCanvasFileHost::set(nullptr);
    RemoveLapseHost();
    gCanvasHost.reset();
}

QMdiArea* MainWindow::documentArea() const {
    return centralArea ? centralArea->mdiArea() : nullptr;
}

// Null when there is no document area, no current window, or a window whose widget is not a
// canvas, so callers must test it. currentSubWindow is used because it still names the document
// when the application is not the active one, while activeSubWindow may not.
WidgetCanvas* MainWindow::currentCanvas() const {
    QMdiArea* area = documentArea();
    if (!area) return nullptr;
    QMdiSubWindow* sub = area->currentSubWindow();
    return sub ? qobject_cast<WidgetCanvas*>(sub->widget()) : nullptr;
}

// Creation order is part of the contract: canvasTitle numbers the views of a document by their
// place in this list. Windows that hold something other than a canvas are left out.
std::vector<WidgetCanvas*> MainWindow::canvasList() const {
    std::vector<WidgetCanvas*> list;
    QMdiArea* area = documentArea();
    if (!area) return list;
    for (QMdiSubWindow* sub : area->subWindowList(QMdiArea::CreationOrder)) {
        if (auto* canvas = qobject_cast<WidgetCanvas*>(sub->widget())) list.push_back(canvas);
    }
    return list;
}

// Wraps the canvas in a document window, names it, and then brings the panels and menus up to
// date. With no canvas or no document area nothing happens, and the canvas is left to the caller.
void MainWindow::addCanvasWindow(WidgetCanvas* canvas, const QString& title) {
    QMdiArea* area = documentArea();
    if (!canvas || !area) return;
    QMdiSubWindow* sub = area->addSubWindow(canvas);
    // Closing the window deletes it, and with it the canvas it holds. Pointers to a canvas must
    // therefore not be kept beyond that.
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->showMaximized();
    area->setActiveSubWindow(sub);
    // The engine's title has to be set before refreshAllTitles below, since canvasTitle builds the
    // window's caption from it.
    if (neet::CMangaEngine* e = canvas->engine()) e->SetTitle(title.toStdWString());
    canvas->setAttached(true);
    installMaterialButton(*canvas);
    // This method runs once per opened canvas, yet the connection needs to exist only once.
    // Qt::UniqueConnection refuses repeats, and that works only because the receiver is a member
    // function and not a lambda.
    if (layerWidget) {
        // The list shows whichever document window is active.
        connect(area, &QMdiArea::subWindowActivated, layerWidget->list(),
                &WidgetLayerList::updateScrollBar, Qt::UniqueConnection);
        layerWidget->list()->updateScrollBar();
    }
    // All windows are refreshed, not just the new one: opening a second view of a document also
    // gives the first view its "#1".
    refreshAllTitles();
    const neet::CMangaEngine* e = canvas->engine();
    const neet::CMangaView* v = canvas->view();
    // Zooms out only when the page does not fit in one direction or the other. A 2000 by 800 page
    // in a 1200 by 1000 view is fitted because of its width, while a 600 by 400 page keeps its
    // zoom.
    if (e && v && (v->GetWidth() < e->GetWidth() || v->GetHeight() < e->GetHeight()))
        canvas->zoomFit();
    canvas->updateStatus();
    updateMenuStates();
    updateUndoRedoEnables();
    updateLayerBars();
}

void MainWindow::updateNavigator() {
    // The navigator is created in InitWidgets, so calls that arrive before then must find nothing
    // to do.
    if (!naviWidget) return;
    naviWidget->updateAll();
    // repaint draws at once instead of queueing a paint event as update would.
    naviWidget->picture()->repaint();
}

void MainWindow::onDocumentActivated() {
    // A tab switch or a closed tab changes the document the layer bars act on.
    updateLayerBars();
    // The test comes after the layer bars, which must follow the document even when there is no
    // navigator.
    if (!naviWidget) return;
    naviWidget->updateAll();
    naviWidget->picture()->updatePicture(true);
}

// Either bar may still be missing, so each is tested on its own.
void MainWindow::updateLayerBars() {
    if (layerPropertyBar) layerPropertyBar->updateFromLayer();
    if (layerButtonBar) layerButtonBar->updatePanel();
}

void MainWindow::refreshAllTitles() {
    for (WidgetCanvas* canvas : canvasList()) canvas->updateTitle();
}

// Finds the window that already shows a file, or null. Both paths are made absolute and cleaned
// first, so "/art/x/../a.mdp" matches a document titled "/art/a.mdp". The comparison itself is
// case-sensitive.
WidgetCanvas* MainWindow::findCanvasWindow(const QString& path) const {
    const QString wanted = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    for (WidgetCanvas* canvas : canvasList()) {
        const neet::CMangaEngine* e = canvas->engine();
        if (!e) continue;
        const QString title = QString::fromStdWString(e->GetTitle());
        // Without this test the placeholder would be resolved to a file of that name in the
        // current directory and could match a real path.
        if (title == kUntitled) continue;
        if (QDir::cleanPath(QFileInfo(title).absoluteFilePath()) == wanted) return canvas;
    }
    return nullptr;
}

// Builds the caption without setting it. A document "/art/a.mdp" gives "a.mdp", or "a.mdp -
// /art/a.mdp" with the full-path option, and its second view adds " #2".
QString MainWindow::canvasTitle(WidgetCanvas* canvas) const {
    const neet::CMangaEngine* e = canvas ? canvas->engine() : nullptr;
    if (!e) return QString();
    const QString title = QString::fromStdWString(e->GetTitle());
    QString text = QFileInfo(title).fileName();
    if (AppState::instance()->fullPathInTitle && title != kUntitled) text += " - " + title;
    const neet::CMangaManager* manager = canvas->manager();
    // The number appears only while several views share the session. When the others close, the
    // next title refresh drops it again.
    if (manager && manager->GetSlotRefCount(canvas->session()) > 1) {
        int number = 0;
        for (WidgetCanvas* other : canvasList()) {
            // Counts the views of this session up to and including this canvas, so the first one
            // created is 1. Closing an earlier view moves the later ones down.
            if (other->session() == canvas->session()) ++number;
            if (other == canvas) break;
        }
        text += " #" + QString::number(number);
    }
    return text;
}

void MainWindow::updateCanvasTitle(WidgetCanvas* canvas) {
    if (!canvas) return;
    const QString text = canvasTitle(canvas);
    // Skips the call when the text is unchanged, as titles are refreshed for every window at once.
    if (canvas->windowTitle() != text) canvas->setWindowTitle(text);
}

QString MainWindow::toolHintText(neet::TToolHintState state) const {
    // The selection's subtract key is a setting of the window's, not of the engine's.
    state.selectSubAlt = preferences.selectSubAlt;
    std::wstring text;
    for (int id : neet::ToolHintIds(state)) text += neet::MessageString(id);
    return QString::fromStdWString(text);
}

// Puts the line together from left to right: held keys, size in pixels and centimetres,
// resolution, zoom, undo memory, frame rate, tool status, and last a colour or a hint. Without an
// engine or a view the result is empty.
QString MainWindow::statusLine(WidgetCanvas* canvas) const {
    const neet::CMangaEngine* e = canvas ? canvas->engine() : nullptr;
    const neet::CMangaView* v = canvas ? canvas->view() : nullptr;
    if (!e || !v) return QString();
    QString keys;
    // The keyboard is read at the moment the line is built, so the line has to be rebuilt for a
    // pressed or released key to show.
    if (neet::IsKeyDown(neet::kVkSpace)) keys += "[Space] ";
    if (neet::IsKeyDown(neet::kVkControl)) keys += "[Ctrl] ";
    if (neet::IsKeyDown(neet::kVkShift)) keys += "[Shift] ";
    if (neet::IsKeyDown(neet::kVkAlt)) keys += "[Alt] ";
    if (!keys.isEmpty()) keys += kSeparator;
    const int w = e->GetWidth(), h = e->GetHeight(), dpi = e->GetDpi();
    QString text = keys;
    text += QString::number(w) + " * " + QString::number(h) + " pixel" + kSeparator;
    text += "(" + Centimetres(w, dpi) + " * " + Centimetres(h, dpi) + " cm)" + kSeparator;
    text += QString::number(dpi) + " dpi" + kSeparator;
    const neet::CMangaViewParam* param = v->GetParam();
    if (!param) return text;
    // The percentage is cut off, not rounded: a zoom of 0.6667 reads 66 %.
    text += QString::number(int(param->GetZoom() * 100.0)) + " %";
    if (param->IsFlippedX()) text += " " + uiTextTool(kToolTextFlip);
    text += kSeparator;
    // The undo figure is left out when there is no history or it takes no memory. The conversion
    // to unsigned below is made only for a positive size.
    const neet::CMangaUndo* history = canvas->canvas() ? canvas->canvas()->GetUndo() : nullptr;
    const int64_t historyBytes = history ? history->GetMemorySize() : 0;
    if (historyBytes > 0)
        text += "[Undo " + QString::fromStdWString(neet::FormatSize(uint64_t(historyBytes))) + "]" +
                kSeparator;
    // The host is gone after removeDocumentHosts, hence the test. It holds a single figure, so the
    // line shows the last one reported by any canvas.
    if (gCanvasHost && !gCanvasHost->frameRate.isEmpty())
        text += gCanvasHost->frameRate + " fps " + kSeparator;
    // The last section depends on the controller. If it has a colour text, that takes the place of
    // the tool hint; otherwise the hint for the current tool state is shown.
    if (const neet::CMangaCanvasController* controller = canvas->controller()) {
        text += QString::fromStdWString(controller->GetStatusText()) + kSeparator;
        QString colour = QString::fromStdWString(controller->GetColorText());
        // The colour under the eyedropper says which colour Shift picks instead.
        const neet::CBrushManager* options = canvas->manager()->GetBrushManager();
        if (!colour.isEmpty() && options)
            colour +=
                "  " + QString::fromStdWString(neet::MessageString(
                           options->spoitReference == 0 ? kHintLayerColor : kHintCanvasColor));
        text +=
            (colour.isEmpty() ? toolHintText(controller->GetToolHintState()) : colour) + kSeparator;
    }
    return text;
}

// A null canvas gives an empty line, so passing one clears the status text.
void MainWindow::updateStatusText(WidgetCanvas* canvas) {
    AppState::instance()->setStatusText(statusLine(canvas));
}

// The files are found by the canvas's autosave id, not by its title, so this also works for a
// document that has no file.
void MainWindow::removeAutoSave(WidgetCanvas* canvas) {
    if (canvas) autoSaveDriver->removeFiles(canvas->autoSaveId(), true);
}

// --- Remembered folders ------------------------------------------------------------------------

QString MainWindow::folderSetting(const char* key) const {
    const QString stored = configSettings ? configSettings->value(key).toString() : QString();
    if (!stored.isEmpty()) return stored;
    return QString::fromStdWString(neet::GetDesktopFolder());
}

// sync writes the change out at once, so the folder is remembered even if the program does not end
// normally. Without a settings object the call does nothing.
void MainWindow::setFolderSetting(const char* key, const QString& folder) {
    if (!configSettings) return;
    configSettings->setValue(key, folder);
    configSettings->sync();
}

// Each getter must use the same key as its setter further down. The four folders are kept apart,
// so opening a file does not move the place where the next one is saved.
QString MainWindow::openFolder() const {
    return folderSetting("main/openFolder");
}
QString MainWindow::openLayerFolder() const {
    return folderSetting("main/openLayerFolder");
}
// Also handed to the canvases through the host, and used as the starting folder when a palette is
// exported.
QString MainWindow::saveFolder() const {
    return folderSetting("main/saveFolder");
}
QString MainWindow::bsEditorFolder() const {
    return folderSetting("main/bsEditorFolder");
}
void MainWindow::setOpenFolder(const QString& folder) {
    setFolderSetting("main/openFolder", folder);
}
void MainWindow::setOpenLayerFolder(const QString& folder) {
    setFolderSetting("main/openLayerFolder", folder);
}
// Reached from the canvases through the host as well, so a save made there changes the folder
// offered by the window's own dialogs.
void MainWindow::setSaveFolder(const QString& folder) {
    setFolderSetting("main/saveFolder", folder);
}
void MainWindow::setBsEditorFolder(const QString& folder) {
    setFolderSetting("main/bsEditorFolder", folder);
}
