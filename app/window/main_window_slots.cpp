// The command slots of the form's actions and the menus' refresh slots. Each command's body comes
// with its feature; until then its slot is wired and does nothing.
#include "app/window/main_window.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <iterator>
#include <utility>

#include "app/diag/dialog_debug2.h"
#include "app/form/main_window_form.h"
#include "app/start/app_state.h"
#include "app/start/shell_open.h"
#include "app/window/bs_editor_host.h"
#include "app/window/grad_editor_host.h"
#include "app/window/settings_commands.h"
#include "engine/document/document.h"
#include "text/messages/tool_text.h"
#include "ui/canvas/widget_canvas.h"
#include "ui/central/widget_central.h"
#include "ui/central/widget_stroke_debug.h"
#include "ui/dialogs/anime/dialog_onion_color.h"
#include "ui/dialogs/gradient/grad_text.h"

// Registers the File and Help commands as rows in commandRows and holds a few slots that work
// outside those rows. A row pairs an action name with the code to run, a condition that may be
// empty and, for many File rows, a guard value. Conditions and code ask currentCanvas() when they
// are called, so a row added once follows whichever document is active later. The language rows
// all lead to onHelpLangIndex(), which stores the chosen index and closes the window.
void MainWindow::addFileCommands() {
    // A command on the active document; without one it does nothing.
    using CanvasCall = void (*)(WidgetCanvas&);
    // The returned lambda copies the function pointer, so it stays valid after this function and
    // its local tables are gone. It looks the canvas up at call time and does nothing on null,
    // even if the row's condition was checked earlier.
    auto onCanvas = [this](CanvasCall call) {
        return [this, call] {
            if (WidgetCanvas* canvas = currentCanvas()) call(*canvas);
        };
    };
    auto hasCanvas = [this] { return currentCanvas() != nullptr; };
    // The animation exports want more than one layer.
    auto layers = [this] {
        // Without a canvas or an engine the result is false. A document with one layer also gives
        // false; two layers give true.
        WidgetCanvas* canvas = currentCanvas();
        const neet::CMangaEngine* e = canvas ? canvas->engine() : nullptr;
        return e && e->GetLayers()->GetCount() > 1;
    };
    // The commands that write a file commit floating work first and wait for a held transform.
    const std::pair<const char*, CanvasCall> writes[] = {
        {"action_FileSave", [](WidgetCanvas& c) { c.save(); }},
        {"action_FileSaveAs", [](WidgetCanvas& c) { c.saveAs(); }},
        {"action_FileSaveAsDate", [](WidgetCanvas& c) { c.saveAsDate(); }},
        {"action_FileExport", [](WidgetCanvas& c) { c.onFileExport(); }},
        {"action_FileExportCMYK", [](WidgetCanvas& c) { c.onFileExportCmyk(); }},
        {"action_FileExportICO", [](WidgetCanvas& c) { c.onFileExportIco(); }},
        {"action_FileExportBase64", [](WidgetCanvas& c) { c.onFileExportBase64(); }},
    };
    // Passing call through onCanvas() makes a plain copy of it; a structured binding cannot be
    // captured by a lambda directly in C++17. The names are string literals, so they outlive the
    // local array.
    for (const auto& [name, call] : writes)
        commandRows.add({QLatin1String(name), onCanvas(call), hasCanvas, kGuardCommitsForWrite});
    const std::pair<const char*, CanvasCall> animations[] = {
        {"action_FileExportAGIF", [](WidgetCanvas& c) { c.exportAnimatedGif(); }},
        {"action_FileExportAPNG", [](WidgetCanvas& c) { c.exportApng(); }},
        {"action_FileExportMP4", [](WidgetCanvas& c) { c.exportMp4(); }},
        {"action_FileSerial", [](WidgetCanvas& c) { c.exportSerialPng(); }},
    };
    // Same guard as the writes above, but the stricter layers condition replaces hasCanvas.
    for (const auto& [name, call] : animations)
        commandRows.add({QLatin1String(name), onCanvas(call), layers, kGuardCommitsForWrite});
    // runPrint() needs the window as well as the canvas, so it does not fit CanvasCall and the row
    // tests for null itself.
    commandRows.add({QStringLiteral("action_FilePrint"),
                     [this] {
                         if (WidgetCanvas* canvas = currentCanvas()) runPrint(*this, canvas);
                     },
                     hasCanvas, kGuardCommitsFloating});
    commandRows.add({QStringLiteral("action_FileClose"),
                     [this] {
                         // Closing goes through the subwindow, so the close event is delivered and
                         // its handlers get their say. Both the area and its current subwindow may
                         // be null.
                         QMdiArea* area = documentArea();
                         if (QMdiSubWindow* sub = area ? area->currentSubWindow() : nullptr)
                             sub->close();
                     },
                     hasCanvas, kGuardCommitsFloating});
    // The empty condition leaves this row independent of a document, yet it still carries the
    // guard for floating work.
    commandRows.add({QStringLiteral("action_FileStylusAPI"),
                     [this] { selectTabletApi(*this); },
                     {},
                     kGuardCommitsFloating});
    commandRows.add({QStringLiteral("action_FileEnv"), [this] { runPreferences(*this); }, {}});
    commandRows.add(
        {QStringLiteral("action_FileEnvBrush"), [this] { runBrushPreferences(*this); }, {}});
    // The folder is asked for when the command runs, not when the row is added.
    commandRows.add({QStringLiteral("action_FileLapseFolder"),
                     [this] { openFolderInShell(lapseFolder()); },
                     {}});
}

// Color menu.
void MainWindow::onColorGradEdit() {
    openGradientEditor(*this);
}

// Layer menu.

// Animation menu.
void MainWindow::onAnimeSettings() {
    // The callback fetches the canvas anew whenever it runs, so it holds no pointer to a document
    // that could close in the meantime.
    editOnionSettings(this, [this] {
        if (WidgetCanvas* canvas = currentCanvas()) canvas->relayout();
    });
}

void MainWindow::onHelpRestoreGrads() {
    // Escape counts as Cancel here, so nothing is restored unless Ok is pressed.
    if (QMessageBox::question(this, QString(), gradText(1),
                              QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
        return;
    restoreBuiltinGradients(*this);
}
void MainWindow::onHelpStrokeLog() {
    WidgetStrokeDebug* log = centralArea->strokeLog();
    // isHidden() reports the widget's own state, while isVisible() is also false when a parent is
    // hidden. The toggle therefore works whatever the parents show.
    log->setVisible(log->isHidden());
    // Runs on both turns of the toggle, when the log is hidden as well as when it is shown.
    log->writeHeader();
}

void MainWindow::addHelpCommands() {
    commandRows.add({QStringLiteral("action_HelpAbout"), [this] { runAbout(*this); }, {}});
    commandRows.add(
        {QStringLiteral("action_HelpDebugDialog2"), [this] { DialogDebug2::toggle(this); }, {}});
    commandRows.add({QStringLiteral("action_HelpConfig"),
                     [] { openFolderInShell(AppState::instance()->dataFolder()); },
                     {}});
    commandRows.add(
        {QStringLiteral("action_HelpExportSettings"), [this] { exportSettings(); }, {}});
    commandRows.add(
        {QStringLiteral("action_HelpImportSettings"), [this] { importSettings(); }, {}});
    commandRows.add({QStringLiteral("action_HelpLastStroke"), [this] { showLastStroke(*this); },
                     [this] { return currentCanvas() != nullptr; }});
    // The five numbered debug entries have no command.
    for (int i = 0; i < 5; ++i)
        commandRows.add({QStringLiteral("action_HelpDebug") + QString::number(i), [] {}, {}});
    // The languages in the order of their indexes.
    const char* const languages[] = {
        "action_HelpAuto",        "action_HelpEnglish",     "action_HelpJapanese",
        "action_HelpChineseSimp", "action_HelpChineseTrad", "action_HelpKorean",
        "action_HelpPortugues",   "action_HelpSpanish",     "action_HelpGerman",
        "action_HelpFrench",      "action_HelpRussian",     "action_HelpHindi",
        "action_HelpBengali",     "action_HelpPolish",
    };
    // The array position is the index handed on: 0 is action_HelpAuto, 2 is action_HelpJapanese.
    // Inserting or reordering names changes what a stored index means. The loop variable is
    // captured by value, since the lambda runs long after the loop.
    for (int i = 0; i < int(std::size(languages)); ++i)
        commandRows.add({QLatin1String(languages[i]), [this, i] { onHelpLangIndex(i); }, {}});
}

void MainWindow::onHelpLangIndex(int index) {
    // Choosing the language already stored neither shows the message nor closes the window.
    if (index == languageIdx) return;
    // The running program keeps its language; the stored choice applies at the next start.
    QMessageBox::information(this, QString(), uiTextTool(kToolTextLanguageRestart));
    // Set before close(), which delivers its event at once, so code run by the closing already
    // sees the new index.
    languageIdx = index;
    close();
}

// Menu refreshes: the entries' states come with the commands they belong to.
void MainWindow::onMenuHide() {}
