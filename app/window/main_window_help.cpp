// The Help menu: the home page, the data folder, the settings-folder copy, Remove Layer
// Relation, the configuration choice, the developer switches and windows, and the menu's entry
// states.
#include <QAction>
#include <QDesktopServices>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QUrl>
#include <iterator>

#include "app/diag/diagnostic_windows.h"
#include "app/form/main_window_form.h"
#include "app/start/app_state.h"
#include "app/start/shell_open.h"
#include "app/window/main_window.h"
#include "app/window/refresh_flags.h"
#include "base/system/parallel.h"
#include "base/system/resource_folders.h"
#include "base/system/ui_scale.h"
#include "base/system/wait_cursor.h"
#include "base/system/worker_placement.h"
#include "canvas/controller/controller.h"
#include "canvas/core/manager.h"
#include "canvas/input/canvas_thread.h"
#include "engine/document/app_settings.h"
#include "net/service/service_endpoints.h"
#include "text/messages/tool_text.h"
#include "ui/canvas/widget_canvas.h"

namespace {

// Shown while the marker file is absent; OK then creates the marker.
constexpr int kToolTextUseOtherConfig = 310;
// Shown while the marker file exists; OK then removes it.
constexpr int kToolTextUseOwnConfig = 311;

// Dereferences the manager's settings without a null test, so these commands need the settings to
// be there already.
neet::CMangaSettings& Settings() {
    return *neet::CMangaManager::Instance().GetSettings();
}

// isHidden() asks whether the window itself was hidden, not whether the user can see it, so a
// minimised window counts as shown and gets hidden here.
void ToggleWindow(QWidget* window) {
    window->setVisible(window->isHidden());
}

}  // namespace

void MainWindow::onHelpOfficial() {
    const QString address = neet::HomePageAddress();
    if (address.isEmpty()) {
        QMessageBox::information(this, QString(), neet::HomePageNotSetText());
        return;
    }
    // Only a web page: a build setting must not make the desktop run a file or a program.
    const QUrl url(address, QUrl::StrictMode);
    // The host test is needed beside isValid(), because a URL without a host can still be valid.
    // QUrl keeps the scheme in lower case, so "HTTPS" passes the comparison too.
    if (!url.isValid() || url.host().isEmpty() ||
        (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http"))) {
        QMessageBox::warning(this, QString(), neet::HomePageInvalidText(address));
        return;
    }
    // Keeps the wait cursor up until the method returns, so it covers the hand-over to the
    // desktop.
    neet::CWaitCursorScope wait;
    QDesktopServices::openUrl(url);
}

void MainWindow::onHelpParentLayer() {
    WidgetCanvas* canvas = currentCanvas();
    if (!canvas || !canvas->controller()) return;
    // The whole layer tree changes: never under a stroke or before queued input is applied.
    if (isMenuForbidden() || canvas->canvasThread()->HasPending()) return;
    // The command returns the refresh flags that suit what it changed; the cast only fits them to
    // refreshPanels().
    const int flags = canvas->controller()->Frame().RemoveLayerRelation();
    refreshPanels(unsigned(flags));
    updateHelpMenu();
}

// The choice is stored as the mere existence of a marker file. OK flips it, Cancel leaves it
// alone, and the window closes only after the flip.
void MainWindow::onHelpUseBvConfig() {
    const QString marker = AppState::instance()->configChoiceMarker();
    // Read once before the question, so that the text shown and the step taken on OK agree.
    const bool chosen = QFile::exists(marker);
    const QString text = uiTextTool(chosen ? kToolTextUseOwnConfig : kToolTextUseOtherConfig);
    if (QMessageBox::question(this, QString(), text, QMessageBox::Ok | QMessageBox::Cancel) !=
        QMessageBox::Ok)
        return;
    if (chosen) {
        QFile::remove(marker);
    } else {
        QFile file(marker);
        // Opening for writing creates the file, and nothing is written since only its existence
        // counts. If it can't be created, the method returns before close() and the window stays
        // open.
        if (!file.open(QIODevice::WriteOnly)) return;
    }
    // The choice applies at the next start.
    close();
}

// The first call creates the window through showBenchmarkWindow(); later calls only hide or show
// the existing one, so ToggleWindow() never gets a null pointer.
void MainWindow::onHelpBenchDialog() {
    if (!benchmarkWindow()) {
        showBenchmarkWindow();
    } else {
        ToggleWindow(benchmarkWindow());
    }
    updateHelpMenu();
}

// Works as onHelpBenchDialog() does. The menu update must come last, because the Debug sub-menu is
// shown only once debugWindow() exists.
void MainWindow::onHelpDebugDialog() {
    if (!debugWindow()) {
        showDebugWindow();
    } else {
        ToggleWindow(debugWindow());
    }
    updateHelpMenu();
}

void MainWindow::onHelpDebugUpdateRegion() {
    Settings().debugUpdateRegion = !Settings().debugUpdateRegion;
    updateHelpMenu();
}

// Changes how the canvas is shown, so the active canvas is laid out again; with no canvas open
// only the setting flips and no layout is needed.
void MainWindow::onHelpDebugShowStroke() {
    Settings().debugShowStroke = !Settings().debugShowStroke;
    if (WidgetCanvas* canvas = currentCanvas()) canvas->relayout();
}

void MainWindow::onHelpDebugShowFragment() {
    Settings().debugShowFragment = !Settings().debugShowFragment;
    if (WidgetCanvas* canvas = currentCanvas()) canvas->relayout();
}

// This switch and the three tile switches after it redraw through the CHILD refresh instead of a
// new canvas layout.
void MainWindow::onHelpDebugLayerBound() {
    Settings().debugLayerBound = !Settings().debugLayerBound;
    refreshPanels(RefreshFlag::CHILD);
}

void MainWindow::onHelpDebugLayerTile() {
    Settings().debugLayerTile = !Settings().debugLayerTile;
    refreshPanels(RefreshFlag::CHILD);
}

void MainWindow::onHelpDebugLayerTileEditCount() {
    Settings().debugLayerTileEditCount = !Settings().debugLayerTileEditCount;
    refreshPanels(RefreshFlag::CHILD);
}

void MainWindow::onHelpDebugCopyTile() {
    Settings().debugCopyTile = !Settings().debugCopyTile;
    refreshPanels(RefreshFlag::CHILD);
}

// A stored 2 becomes 1, and the next call makes it 0. updateHelpMenu() uses the same "equals 1"
// test for the check mark, so entry and setting agree.
void MainWindow::onHelpDebugChannel16() {
    // Anything but 1 counts as off, as the new documents' layer kinds read it.
    Settings().deepColor = Settings().deepColor == 1 ? 0 : 1;
    updateHelpMenu();
}

// Refreshes the brush list as well as the layer panel, unlike the layer switches above, which
// refresh only CHILD.
void MainWindow::onHelpDebugLayer() {
    neet::SetDebugLayerMode(!neet::IsDebugLayerView());
    refreshPanels(RefreshFlag::LAYER | RefreshFlag::BRUSHLIST);
}

void MainWindow::onHelpBrushDirty() {
    neet::SetBrushDirtyView(!neet::IsBrushDirtyView());
    updateHelpMenu();
}

// The flag lives in the base library and not in the settings object, so the menu reads it back
// through neet::IsMultiThreaded().
void MainWindow::onHelpMT() {
    neet::SetMultiThreaded(!neet::IsMultiThreaded());
    updateHelpMenu();
}

void MainWindow::onHelpPinWorkers() {
    neet::SetWorkerPinning(!neet::IsWorkerPinning());
    updateHelpMenu();
}

void MainWindow::onHelpEventThread() {
    Settings().canvasThread = !Settings().canvasThread;
    updateHelpMenu();
}

void MainWindow::onHelpFastMDP() {
    saveMdpFastOn = !saveMdpFastOn;
    updateHelpMenu();
}

void MainWindow::onHelpMenu() {
    updateHelpMenu();
}

// Rebuilds the menu's state from the settings, the global switches and the open windows. It keeps
// no state of its own, so a command can call it after any change.
void MainWindow::updateHelpMenu() {
    MainWindowForm& f = *ui;
    const neet::CMangaSettings& settings = Settings();
    const bool hasCanvas = currentCanvas() != nullptr;
    // Depends on the debug window existing, not on its being visible: hiding that window leaves
    // the sub-menu in place.
    f.menu_HelpDebug->menuAction()->setVisible(debugWindow() != nullptr);
    f.action_HelpDebugUpdateRegion->setChecked(settings.debugUpdateRegion);
    f.action_HelpDebugChannel16->setChecked(settings.deepColor == 1);
    f.action_HelpUseBvConfig->setVisible(false);
    f.action_HelpMT->setChecked(neet::IsMultiThreaded());
    f.action_HelpPinWorkers->setChecked(neet::IsWorkerPinning());
    f.action_HelpBrushDirty->setChecked(neet::IsBrushDirtyView());
    f.action_HelpFastMDP->setChecked(saveMdpFastOn);
    // Runs before the direct setEnabled() calls below, so that those have the last word on their
    // entries.
    commandRows.applyEnableRules(f.menu_Help);
    f.action_HelpParentLayer->setEnabled(hasCanvas);
    f.action_HelpEventThread->setChecked(settings.canvasThread);
    // The language applies at the next start, which asks about open documents first.
    f.menu_HelpLanguage->setEnabled(canvasList().empty());
    // The position in this array is the value of languageIdx: 0 is Auto, 2 Japanese, 13 Polish. A
    // new language has to go in at the position its index has, or the wrong entry gets the check
    // mark.
    QAction* const languages[] = {
        f.action_HelpAuto,        f.action_HelpEnglish,     f.action_HelpJapanese,
        f.action_HelpChineseSimp, f.action_HelpChineseTrad, f.action_HelpKorean,
        f.action_HelpPortugues,   f.action_HelpSpanish,     f.action_HelpGerman,
        f.action_HelpFrench,      f.action_HelpRussian,     f.action_HelpHindi,
        f.action_HelpBengali,     f.action_HelpPolish,
    };
    // Hindi, Bengali and Polish are hidden just below but stay in the array, so a languageIdx of
    // 11 to 13 checks an entry that is not shown.
    for (int i = 0; i < int(std::size(languages)); ++i) languages[i]->setChecked(languageIdx == i);
    // The five numbered debug entries have no command: they are not offered either.
    for (QAction* hidden :
         {f.action_HelpHindi, f.action_HelpBengali, f.action_HelpPolish, f.action_HelpDebugDialog,
          f.action_HelpDebugDialog2, f.action_HelpBenchDialog, f.action_HelpDebug0,
          f.action_HelpDebug1, f.action_HelpDebug2, f.action_HelpDebug3, f.action_HelpDebug4})
        hidden->setVisible(false);
    // The pointer is tested first because the window may not have been created yet; a window that
    // exists but is hidden leaves the entry unchecked.
    f.action_HelpDebugDialog->setChecked(debugWindow() && debugWindow()->isVisible());
    f.action_HelpBenchDialog->setChecked(benchmarkWindow() && benchmarkWindow()->isVisible());
    f.action_HelpDebugDialog2->setChecked(DialogDebug2::instance() &&
                                          DialogDebug2::instance()->isVisible());
}
