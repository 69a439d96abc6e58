// The key bindings on the form's actions: the pairing of command ids with actions, clearing and
// applying the keys, the one key that two enabled commands share, and the shortcut settings
// command.
#include <QAction>
#include <QKeySequence>
#include <iterator>

#include "app/form/main_window_form.h"
#include "app/window/main_window.h"
#include "ui/dialogs/dialog_shortcut.h"
#include "ui/hub/ui_hub.h"

namespace {

// One row ties a command id to an action of the form. The two spellings often differ ("EditTrim"
// goes with action_EditTrimming, "LayerAdd32" with action_LayerAddARGB), so neither can be built
// from the other and the pairing has to be written out.
struct TShortcutPair {
    // The key for lookups in the command table. It must match the id there character for
    // character, and must be plain Latin-1 because it is converted with fromLatin1.
    const char* id;
    // A pointer to member rather than an action pointer, so the table can be constant and exist
    // before any form does. Each use resolves it against the window's own form with ui->*.
    QAction* MainWindowForm::*action;
};

// In the order the keys are applied. Ten of these ids are not in the command table and so never
// give their action a key.
const TShortcutPair kShortcutPairs[] = {
    // File
    {"FileNew", &MainWindowForm::action_FileNew},
    {"FileNewClip", &MainWindowForm::action_FileNewClip},
    {"FileOpen", &MainWindowForm::action_FileOpen},
    {"FileOpenAsLayer", &MainWindowForm::action_FileOpenAsLayer},
    {"FileSave", &MainWindowForm::action_FileSave},
    {"FileSaveAs", &MainWindowForm::action_FileSaveAs},
    {"FileSaveAsDate", &MainWindowForm::action_FileSaveAsDate},
    {"FileLapseBegin", &MainWindowForm::action_FileLapseBegin},
    {"FileLapseEnd", &MainWindowForm::action_FileLapseEnd},
    {"FileRasterize", &MainWindowForm::action_FileRasterize},
    {"FileExport", &MainWindowForm::action_FileExport},
    {"FileExportAGIF", &MainWindowForm::action_FileExportAGIF},
    {"FileExportAPNG", &MainWindowForm::action_FileExportAPNG},
    {"FileExportCMYK", &MainWindowForm::action_FileExportCMYK},
    {"FileExportICO", &MainWindowForm::action_FileExportICO},
    {"FilePrint", &MainWindowForm::action_FilePrint},
    {"FileEnv", &MainWindowForm::action_FileEnv},
    {"FileShortcut", &MainWindowForm::action_FileShortcut},
    // Edit
    {"EditUndo", &MainWindowForm::action_EditUndo},
    {"EditRedo", &MainWindowForm::action_EditRedo},
    {"EditCut", &MainWindowForm::action_EditCut},
    {"EditCopy", &MainWindowForm::action_EditCopy},
    {"EditCopyMerged", &MainWindowForm::action_EditCopyMerged},
    {"EditPaste", &MainWindowForm::action_EditPaste},
    {"EditTrim", &MainWindowForm::action_EditTrimming},
    {"EditRotLeft", &MainWindowForm::action_EditRotateLeft},
    {"EditRotRight", &MainWindowForm::action_EditRotateRight},
    {"EditRotMirror", &MainWindowForm::action_EditMirror},
    {"EditResolution", &MainWindowForm::action_EditResolution},
    {"EditResize", &MainWindowForm::action_EditResize},
    {"EditExpansion", &MainWindowForm::action_EditExpansion},
    // Layer
    {"LayerAdd32", &MainWindowForm::action_LayerAddARGB},
    {"LayerAdd8", &MainWindowForm::action_LayerAddDensity},
    {"LayerAdd1", &MainWindowForm::action_LayerAdd1},
    {"LayerAddFolder", &MainWindowForm::action_LayerAddFolder},
    {"LayerAddMask", &MainWindowForm::action_LayerAddMask},
    {"LayerAddStencil", &MainWindowForm::action_LayerAddStencil},
    {"LayerDuplicate", &MainWindowForm::action_LayerDuplicate},
    {"LayerMerge", &MainWindowForm::action_LayerMerge},
    {"LayerMergeFolder", &MainWindowForm::action_LayerMergeFolder},
    {"LayerCombineInFolder", &MainWindowForm::action_LayerCombineInFolder},
    {"LayerMergeAll", &MainWindowForm::action_LayerMergeAll},
    {"LayerAddKoma", &MainWindowForm::action_LayerAddKoma},
    {"LayerRasterMaterial", &MainWindowForm::action_LayerRasterizeMaterial},
    {"LayerRemove", &MainWindowForm::action_LayerRemove},
    {"LayerHorizontally", &MainWindowForm::action_LayerHorizontally},
    {"LayerVertically", &MainWindowForm::action_LayerVertically},
    {"LayerVisible", &MainWindowForm::action_LayerVisible},
    {"LayerPropProtect", &MainWindowForm::action_LayerProtectAlpha},
    {"LayerPropClipping", &MainWindowForm::action_LayerClipping},
    {"LayerPropLock", &MainWindowForm::action_LayerLock},
    {"LayerPropDraft", &MainWindowForm::action_LayerDraft},
    {"LayerPropDialog", &MainWindowForm::action_LayerPropDialog},
    {"LayerFill", &MainWindowForm::action_LayerFill},
    {"LayerClear", &MainWindowForm::action_LayerClear},
    {"LayerClearThrough", &MainWindowForm::action_LayerClearThrough},
    // Filter
    {"FilterLevel", &MainWindowForm::action_FilterLevel},
    {"FilterBrightness", &MainWindowForm::action_FilterBright},
    {"FilterHue", &MainWindowForm::action_FilterHue},
    {"FilterToneCurve", &MainWindowForm::action_FilterToneCurve},
    {"FilterPoster", &MainWindowForm::action_FilterPoster},
    {"FilterGradMap", &MainWindowForm::action_FilterGradMap},
    {"FilterColorBalance", &MainWindowForm::action_FilterColorBalance},
    {"FilterNegaPosi", &MainWindowForm::action_FilterNegaPosi},
    {"FilterMonoY", &MainWindowForm::action_FilterMonoY},
    {"FilterMonoRGB", &MainWindowForm::action_FilterMonoRGB},
    {"FilterChannelOp", &MainWindowForm::action_FilterChannelOp},
    {"FilterChromaticAberration", &MainWindowForm::action_FilterChromaticAberration},
    {"FilterGauss", &MainWindowForm::action_FilterGauss},
    {"FilterMotionBlur", &MainWindowForm::action_FilterMotionBlur},
    {"FilterRadialBlur", &MainWindowForm::action_FilterRadialBlur},
    {"FilterLensBlur", &MainWindowForm::action_FilterLensBlur},
    {"FilterMosaic", &MainWindowForm::action_FilterMosaic},
    {"FilterExtract", &MainWindowForm::action_FilterExtract},
    {"FilterCloud", &MainWindowForm::action_FilterCloud},
    {"FilterSand", &MainWindowForm::action_FilterSand},
    // Select
    {"SelectAll", &MainWindowForm::action_SelectAll},
    {"SelectDeselect", &MainWindowForm::action_SelectDeselect},
    {"SelectInverse", &MainWindowForm::action_SelectInverse},
    {"SelectExpand", &MainWindowForm::action_SelectExpand},
    {"SelectContract", &MainWindowForm::action_SelectContract},
    {"SelectGauss", &MainWindowForm::action_SelectGauss},
    {"SelectRectize", &MainWindowForm::action_SelectRectize},
    {"SelectHighlight", &MainWindowForm::action_SelectHighlight},
    {"SelectTransform", &MainWindowForm::action_SelectTransform},
    {"SelectFree", &MainWindowForm::action_SelectFree},
    {"SelectMesh", &MainWindowForm::action_SelectMesh},
    {"SelectBorder", &MainWindowForm::action_SelectBorder},
    {"SelectFromOpacity", &MainWindowForm::action_SelectFromOpacity},
    {"SelectFromBrightness", &MainWindowForm::action_SelectFromBrightness},
    {"SelectFromForeColor", &MainWindowForm::action_SelectFore},
    // Snap
    {"SnapOff", &MainWindowForm::action_SnapOff},
    {"SnapParallel", &MainWindowForm::action_SnapParallel},
    {"SnapCrisscross", &MainWindowForm::action_SnapCrisscross},
    {"SnapFour", &MainWindowForm::action_SnapFour},
    {"SnapRadial", &MainWindowForm::action_SnapRadial},
    {"SnapCircle", &MainWindowForm::action_SnapCircle},
    {"SnapCurve", &MainWindowForm::action_SnapCurve},
    {"Snap3D", &MainWindowForm::action_Snap3D},
    {"SnapGrid", &MainWindowForm::action_SnapGrid},
    {"SnapGuide", &MainWindowForm::action_SnapGuide},
    {"SnapSettings", &MainWindowForm::action_SnapSettings},
    {"SnapDrawCurve", &MainWindowForm::action_SnapDraw},
    {"SnapDrawCurveFade", &MainWindowForm::action_SnapDrawFade},
    {"SnapSave", &MainWindowForm::action_SnapSave},
    // Color
    {"ColorTransparent", &MainWindowForm::action_ColorTrans},
    {"ColorSwap", &MainWindowForm::action_ColorSwap},
    {"ColorInit", &MainWindowForm::action_ColorInitialize},
    {"ColorGradEdit", &MainWindowForm::action_ColorGradEdit},
    // Brush
    {"BrushPrev", &MainWindowForm::action_BrushPrev},
    {"BrushNext", &MainWindowForm::action_BrushNext},
    {"BrushPrevSize", &MainWindowForm::action_BrushPrevSize},
    {"BrushNextSize", &MainWindowForm::action_BrushNextSize},
    {"BrushOpacityDown", &MainWindowForm::action_BrushOpacityDown},
    {"BrushOpacityUp", &MainWindowForm::action_BrushOpacityUp},
    {"BrushBS", &MainWindowForm::action_BrushBS},
    {"BrushEdit", &MainWindowForm::action_BrushEdit},
    // View
    {"ViewZoomIn", &MainWindowForm::action_ViewZoomIn},
    {"ViewZoomOut", &MainWindowForm::action_ViewZoomOut},
    {"ViewZoomAdjust", &MainWindowForm::action_ViewZoomAdjust},
    {"ViewZoom100", &MainWindowForm::action_ViewZoom100},
    {"ViewZoom200", &MainWindowForm::action_ViewZoom200},
    {"ViewRight", &MainWindowForm::action_ViewRight},
    {"ViewLeft", &MainWindowForm::action_ViewLeft},
    {"ViewFlipInit", &MainWindowForm::action_ViewFlipInit},
    {"ViewFlip", &MainWindowForm::action_ViewFlip},
    {"ViewActiveLayer", &MainWindowForm::action_ViewActiveLayer},
    {"ViewGrid", &MainWindowForm::action_ViewGrid},
    {"ViewGridSettings", &MainWindowForm::action_ViewGridSettings},
    {"ViewTrans", &MainWindowForm::action_ViewTrans},
    {"ViewCheckerDark", &MainWindowForm::action_ViewCheckerDark},
    // Anime
    {"AnimeOnion", &MainWindowForm::action_AnimeOnion},
    {"AnimeOnionNextPrev", &MainWindowForm::action_AnimeOnionNextPrev},
    {"AnimeOnionNextPrevLoop", &MainWindowForm::action_AnimeOnionNextPrevLoop},
    {"AnimeOnionNum1", &MainWindowForm::action_AnimeOnionNum1},
    {"AnimeOnionNum2", &MainWindowForm::action_AnimeOnionNum2},
    {"AnimeOnionNum3", &MainWindowForm::action_AnimeOnionNum3},
    {"AnimeOnionBase", &MainWindowForm::action_AnimeOnionBase},
    {"AnimeOnionBright", &MainWindowForm::action_AnimeOnionBright},
    {"AnimeOnionOpacity", &MainWindowForm::action_AnimeOnionOpacity},
    {"AnimeOnionPlay", &MainWindowForm::action_AnimeOnionPlay},
    {"AnimeOnionUpper", &MainWindowForm::action_AnimeOnionUpper},
    {"AnimeOnionLower", &MainWindowForm::action_AnimeOnionLower},
    // Tool
    {"ToolBrush", &MainWindowForm::action_ToolBrush},
    {"ToolDotBrush", &MainWindowForm::action_ToolDotBrush},
    {"ToolEraser", &MainWindowForm::action_ToolEraser},
    {"ToolMove", &MainWindowForm::action_ToolMove},
    {"ToolBucket", &MainWindowForm::action_ToolBucket},
    {"ToolGradient", &MainWindowForm::action_ToolGradient},
    {"ToolFill", &MainWindowForm::action_ToolFill},
    {"ToolFillLasso", &MainWindowForm::action_ToolFillLasso},
    {"ToolSelect", &MainWindowForm::action_ToolSelect},
    {"ToolLasso", &MainWindowForm::action_ToolLasso},
    {"ToolWand", &MainWindowForm::action_ToolWand},
    {"ToolSelectPen", &MainWindowForm::action_ToolSelectPen},
    {"ToolSelectErase", &MainWindowForm::action_ToolSelectErase},
    {"ToolObject", &MainWindowForm::action_ToolOp},
    {"ToolDivide", &MainWindowForm::action_toolDivide},
    {"ToolText", &MainWindowForm::action_ToolText},
    {"ToolSpoit", &MainWindowForm::action_ToolSpoit},
    {"ToolHand", &MainWindowForm::action_ToolHand},
};

}  // namespace

// The upper bound for the two index lookups below; valid indexes run from 0 to this count minus
// one.
int MainWindow::shortcutPairCount() {
    // Taken from the array itself, so a new row is counted without a second edit. The cast to int
    // keeps the range checks signed, which lets them reject a negative index.
    return int(std::size(kShortcutPairs));
}

// The same index given here and to shortcutPairId names the two halves of one row, so a caller can
// walk all pairs from 0 up to the count.
QAction* MainWindow::shortcutPairAction(int index) const {
    // An index out of range gives null instead of reading past the array, so callers have to test
    // the result before using it.
    if (index < 0 || index >= shortcutPairCount()) return nullptr;
    return ui->*kShortcutPairs[index].action;
}

// The id half of a row, returned as a new string. An index out of range gives a null QString,
// which also tests as empty.
QString MainWindow::shortcutPairId(int index) {
    if (index < 0 || index >= shortcutPairCount()) return QString();
    return QString::fromLatin1(kShortcutPairs[index].id);
}

// Only ever sets a key, never removes one: a null action or an empty sequence is passed over and
// the action keeps what it had. Whoever applies a changed set of keys must therefore clear the old
// ones first.
void MainWindow::setActionShortcut(QAction* action, const QKeySequence& keys) {
    if (action && !keys.isEmpty()) action->setShortcut(keys);
}

// Takes the key off every paired action and leaves the command table alone. It has to run before
// applyShortcuts: if a command had Ctrl+E and its text is now empty, applying alone would skip it
// and Ctrl+E would go on working. Actions outside the pair table keep their keys.
void MainWindow::clearShortcuts() {
    for (const TShortcutPair& pair : kShortcutPairs) {
        // The form's pointer is tested before use, so a row whose action is null is skipped and
        // the rest are still cleared.
        if (QAction* action = ui->*pair.action) action->setShortcut(QKeySequence());
    }
}

// Copies the keys from the command table onto the actions, one way only. Two commands with the
// same text both receive the key here; nothing is rejected, and runSharedShortcut settles which
// one runs when it is pressed.
void MainWindow::applyShortcuts() {
    CommandTable& table = UIHub::instance()->commandTable;
    for (const TShortcutPair& pair : kShortcutPairs) {
        const QString text = table.keyText(QString::fromLatin1(pair.id));
        // The text is parsed in the platform's own notation, so it must be stored in that form
        // too; modifier names and symbols differ between systems. Empty text parses to an empty
        // sequence, which setActionShortcut ignores.
        setActionShortcut(ui->*pair.action, QKeySequence(text, QKeySequence::NativeText));
    }
}

// Brings the actions in line with the shortcut file, as the settings import needs once that file
// has been replaced. The load must come before the apply, which reads its texts from the table,
// and the clear must come between old and new keys so that dropped ones do not linger.
void MainWindow::reloadShortcuts() {
    UIHub::instance()->commandTable.load(shortcutFile);
    clearShortcuts();
    applyShortcuts();
}

// Runs the shortcut dialog as a transaction on the command table: accepted changes reach the
// actions and the file, while anything else puts the table back.
void MainWindow::onFileShortcut() {
    // Floating work is committed first, before the dialog opens, and stays committed even if the
    // dialog is then cancelled.
    endFloating(true);
    CommandTable& table = UIHub::instance()->commandTable;
    // Must be taken before the dialog runs, as it is the state that a cancel returns to.
    table.takeSnapshot();
    DialogShortcut dialog;
    if (dialog.exec() == QDialog::Accepted) {
        // Same order as in reloadShortcuts, but without a load: the table in memory already holds
        // the accepted keys, and reading the file here would replace them with the old ones.
        clearShortcuts();
        applyShortcuts();
        table.save(shortcutFile);
    } else {
        // The actions need no repair on this path, because their keys are changed only after
        // acceptance. Restoring the table is enough to make both agree again, and the file is not
        // written.
        table.restoreSnapshot();
    }
}

// Returns true when a command was run for the key, and false when the caller still has to deal
// with it. The receiver only shows that the key belongs to this window's commands; the command
// that runs may be another one. The keys must not be empty, since an empty sequence equals the
// shortcut of every action that has none.
bool MainWindow::runSharedShortcut(const QAction* receiver, const QKeySequence& keys) {
    // Qt runs neither of two enabled actions holding one key; the command listed first in the
    // command table runs instead. Keys shared by other windows' actions stay Qt's affair.
    const CommandTable& table = UIHub::instance()->commandTable;
    QAction* chosen = nullptr;
    // Has no meaning while chosen is null; the test in the loop checks chosen first, so this 0 is
    // never compared with a real index.
    int chosenIndex = 0;
    bool paired = false;
    // The comparison binds tighter than the |=, so paired becomes true if any row's action is the
    // receiver and stays true for the rows after it.
    for (const TShortcutPair& pair : kShortcutPairs) paired |= ui->*pair.action == receiver;
    if (!paired) return false;
    for (const TShortcutPair& pair : kShortcutPairs) {
        QAction* action = ui->*pair.action;
        // A disabled or hidden action drops out of the contest, so the key falls to the next
        // command able to run. The whole sequence must match. The null test has to stay first, as
        // the others use the action.
        if (!action || action->shortcut() != keys || !action->isEnabled() || !action->isVisible())
            continue;
        const int index = table.indexOf(QString::fromLatin1(pair.id));
        // Keeps the lowest table index, whatever order the pairs are in. With matches at indexes
        // 12, 7 and 9, the first is taken, 7 replaces 12, and 9 is passed over. Being strict, the
        // test keeps the earlier row on a tie.
        if (!chosen || index < chosenIndex) {
            chosen = action;
            chosenIndex = index;
        }
    }
    // Reached with nothing chosen when every paired action holding this key is disabled or hidden.
    if (!chosen) return false;
    // Triggered once, after the scan, so a key press runs a single command however many rows
    // matched.
    chosen->trigger();
    return true;
}
