// The command slots of the form's actions and the menus' refresh slots. Each command's body comes
// with its feature; until then its slot is wired and does nothing.
#include "app/window/main_window.h"

#include <QMenu>
#include <QMessageBox>

#include "app/diag/dialog_debug2.h"
#include "app/form/main_window_form.h"
#include "app/start/app_state.h"
#include "app/window/bs_editor_host.h"
#include "app/window/grad_editor_host.h"
#include "app/window/settings_commands.h"
#include "text/messages/tool_text.h"
#include "ui/canvas/widget_canvas.h"
#include "ui/central/widget_central.h"
#include "ui/central/widget_stroke_debug.h"
#include "ui/dialogs/anime/dialog_onion_color.h"
#include "ui/dialogs/gradient/grad_text.h"

// File menu.
void MainWindow::onFileExport() {
    if (!endFloatingForWrite()) return;
    if (WidgetCanvas* canvas = currentCanvas()) canvas->onFileExport();
}
void MainWindow::onFileExportAGIF() {
    if (!endFloatingForWrite()) return;
    if (WidgetCanvas* canvas = currentCanvas()) canvas->exportAnimatedGif();
}
void MainWindow::onFileExportAPNG() {
    if (!endFloatingForWrite()) return;
    if (WidgetCanvas* canvas = currentCanvas()) canvas->exportApng();
}
void MainWindow::onFileExportMP4() {
    if (!endFloatingForWrite()) return;
    if (WidgetCanvas* canvas = currentCanvas()) canvas->exportMp4();
}
void MainWindow::onFileSerial() {
    if (!endFloatingForWrite()) return;
    if (WidgetCanvas* canvas = currentCanvas()) canvas->exportSerialPng();
}
void MainWindow::onFilePrint() {
    endFloating();
    if (WidgetCanvas* canvas = currentCanvas()) runPrint(*this, canvas);
}
void MainWindow::onFileEnv() {
    runPreferences(*this);
}
void MainWindow::onFileEnvBrush() {
    runBrushPreferences(*this);
}
void MainWindow::onFileStylusAPI() {
    endFloating();
    selectTabletApi(*this);
}

// Snap menu.
void MainWindow::onSnapAdd3D() {
    onLayerAdd3D();
}
void MainWindow::onSnapDraw() {
    drawSnapGuides(0);
}
void MainWindow::onSnapDrawFade() {
    drawSnapGuides(1);
}

// Color menu.
void MainWindow::onColorGradEdit() {
    openGradientEditor(*this);
}

// Brush menu.
void MainWindow::onBrushBS() {
    toggleBrushScriptEditor(*this);
}

// Layer menu.

// Animation menu.
void MainWindow::onAnimeSettings() {
    editOnionSettings(this, [this] {
        if (WidgetCanvas* canvas = currentCanvas()) canvas->relayout();
    });
}

// Help menu.
void MainWindow::onHelpAbout() {
    runAbout(*this);
}
void MainWindow::onHelpDebugDialog2() {
    DialogDebug2::toggle(this);
}
void MainWindow::onHelpRestoreGrads() {
    if (QMessageBox::question(this, QString(), gradText(1),
                              QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
        return;
    restoreBuiltinGradients(*this);
}
void MainWindow::onHelpDebug0() {}
void MainWindow::onHelpDebug1() {}
void MainWindow::onHelpDebug2() {}
void MainWindow::onHelpDebug3() {}
void MainWindow::onHelpDebug4() {}
void MainWindow::onHelpStrokeLog() {
    WidgetStrokeDebug* log = centralArea->strokeLog();
    log->setVisible(log->isHidden());
    log->writeHeader();
}
void MainWindow::onHelpLastStroke() {
    showLastStroke(*this);
}
void MainWindow::onHelpLangAuto() {
    onHelpLangIndex(0);
}
void MainWindow::onHelpLangEnglish() {
    onHelpLangIndex(1);
}
void MainWindow::onHelpLangJapanese() {
    onHelpLangIndex(2);
}
void MainWindow::onHelpLangChineseSimp() {
    onHelpLangIndex(3);
}
void MainWindow::onHelpLangChineseTrad() {
    onHelpLangIndex(4);
}
void MainWindow::onHelpLangKorean() {
    onHelpLangIndex(5);
}
void MainWindow::onHelpLangPortugues() {
    onHelpLangIndex(6);
}
void MainWindow::onHelpLangSpanish() {
    onHelpLangIndex(7);
}
void MainWindow::onHelpLangGerman() {
    onHelpLangIndex(8);
}
void MainWindow::onHelpLangFrench() {
    onHelpLangIndex(9);
}
void MainWindow::onHelpLangRussian() {
    onHelpLangIndex(10);
}
void MainWindow::onHelpLangHindi() {
    onHelpLangIndex(11);
}
void MainWindow::onHelpLangBengali() {
    onHelpLangIndex(12);
}
void MainWindow::onHelpLangPolish() {
    onHelpLangIndex(13);
}

void MainWindow::onHelpLangIndex(int index) {
    if (index == languageIdx) return;
    // The running program keeps its language; the stored choice applies at the next start.
    QMessageBox::information(this, QString(), uiTextTool(kToolTextLanguageRestart));
    languageIdx = index;
    close();
}

// Menu refreshes: the entries' states come with the commands they belong to.
void MainWindow::onMenuHide() {}
