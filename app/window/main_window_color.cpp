// The Colour menu's commands: swap, reset, the transparent colour and the picker's layout, the
// palette groups (clear, lock, swatch size, names, files) and the menu's states. Colours are tool
// state, not document state: none of these records a history step.
#include <QAction>
#include <QMessageBox>

#include "app/form/main_window_form.h"
#include "app/window/main_window.h"
#include "base/io/folder.h"
#include "brush/engine/brush_manager.h"
#include "canvas/core/manager.h"
#include "formats/aco/aco_file.h"
#include "text/messages/tool_text.h"
#include "ui/dialogs/dialog_palette.h"
#include "ui/dialogs/file_dialogs.h"
#include "ui/dialogs/gradient/dialog_grad_edit.h"
#include "ui/panels/widget_color.h"
#include "ui/panels/widget_color_history.h"
#include "ui/panels/widget_palette.h"
#include "ui/widgets/widget_color_picker.h"

namespace {

// The palette and colour-history swatches while the large-palette option is on.
constexpr double kLargePaletteZoom = 1.3;

// The palette and swatch files' texts of the tools-and-messages table.
enum : int {
    kTextImportPalette = 180,
    kTextExportPalette = 181,
    kTextPaletteFilter = 182,
    kTextImportAco = 183,
    kTextExportAco = 184,
    kTextAcoFilter = 185,
};

QString desktopFolder() {
    return QString::fromStdWString(neet::GetDesktopFolder());
}

neet::CBrushManager* brushTools() {
    return neet::CMangaManager::Instance().GetBrushManager();
}

}  // namespace

// After a swap or a reset: the panel, the fields' focus back to the canvas, the gradient bar.
static void followColourChange(MainWindow& window, WidgetColor* panel) {
    if (panel) {
        panel->updateInfo();
        panel->info()->clearFocus();
    }
    if (WidgetPalette* palette = window.palettePanel()) palette->syncPalette();
    window.updateGradPreview(0);
    // Stops of the foreground and background kinds show the new colours.
    DialogGradEdit::refreshIfVisible();
    window.updateColorMenu();
}

void MainWindow::onColorBar() {
    if (isMenuForbidden()) return;
    if (colorWidget) colorWidget->setMode(0);
    preferences.colorType = 0;
    updateColorMenu();
}

void MainWindow::onColorWheel() {
    if (isMenuForbidden()) return;
    if (colorWidget) colorWidget->setMode(1);
    preferences.colorType = 1;
    updateColorMenu();
}

void MainWindow::onColorInitialize() {
    if (isMenuForbidden()) return;
    brushTools()->ResetColors();
    followColourChange(*this, colorWidget);
}

void MainWindow::onColorSwap() {
    if (isMenuForbidden() || ui->action_ColorTrans->isChecked()) return;
    neet::CBrushManager* tools = brushTools();
    // The panel's swatches ask too; the flag, not the menu's check, is what they know.
    if (tools->IsTransparent()) return;
    tools->SwapColors();
    followColourChange(*this, colorWidget);
}

void MainWindow::onColorTrans() {
    if (isMenuForbidden()) {
        updateColorMenu();
        return;
    }
    brushTools()->transparent = ui->action_ColorTrans->isChecked() ? 1 : 0;
    if (colorWidget) colorWidget->updateInfo();
    updateColorMenu();
}

// The palette selection and colour restore entries have no command yet; they are refused like
// any menu command while one may not run.
void MainWindow::addColorCommands() {
    commandRows.add({QStringLiteral("action_ColorSelectedPalette"), [] {},
                     [this] { return currentCanvas() != nullptr; }, kGuardMenuForbidden});
    commandRows.add({QStringLiteral("action_ColorRestore"), [] {}, {}, kGuardMenuForbidden});
}

void MainWindow::updateColorMenu() {
    const int mode = colorWidget ? colorWidget->mode() : preferences.colorType;
    ui->action_ColorBar->setChecked(mode == 0);
    ui->action_ColorWheel->setChecked(mode == 1);
    const bool transparent = brushTools()->IsTransparent();
    ui->action_ColorTrans->setChecked(transparent);
    commandRows.applyEnableRules(ui->menu_Color);
    ui->action_ColorSelectedPalette->setVisible(false);
    const bool colours = paletteWidget && paletteWidget->hasColors();
    ui->action_ColorClearPalette->setEnabled(colours);
    ui->action_ColorExportPalette->setEnabled(colours);
    ui->action_ColorExportACO->setEnabled(colours);
    ui->action_ColorImportPalette->setEnabled(true);
    ui->action_ColorImportACO->setEnabled(true);
    ui->action_ColorLargePalette->setChecked(preferences.largePalette);
    ui->action_ColorLockPalette->setChecked(preferences.lockPalette);
    ui->action_ColorSwap->setEnabled(!transparent);
    ui->action_ColorGradEdit->setEnabled(!DialogGradEdit::visibleState());
}

void MainWindow::onColorMenu() {
    updateColorMenu();
}

// The palette's and the colour history's swatches take the large-palette option.
static void applyPaletteZoom(bool large, WidgetPalette* palette, WidgetColorHistory* history) {
    const double zoom = large ? kLargePaletteZoom : 1.0;
    if (palette) palette->setZoom(zoom);
    if (history) history->setZoom(zoom);
}

void MainWindow::openSettingsColorPalette() {
    applyPaletteZoom(preferences.largePalette, paletteWidget, colorHistoryWidget);
    if (!paletteWidget) return;
    neet::LoadPaletteGroups(dataFolder.toStdWString(), paletteWidget->groups());
    paletteWidget->setGroupNames(preferences.paletteNames);
    paletteWidget->selectGroup(preferences.paletteIndex);
    paletteWidget->syncPalette();
}

bool MainWindow::savePalettes() {
    return paletteWidget &&
           neet::SavePaletteGroups(dataFolder.toStdWString(), paletteWidget->groups());
}

void MainWindow::onColorClearPalette() {
    if (paletteWidget) paletteWidget->clearPalette();
    updateColorMenu();
}

void MainWindow::onColorLockPalette() {
    preferences.lockPalette = !preferences.lockPalette;
    updateColorMenu();
}

void MainWindow::onColorLargePalette() {
    preferences.largePalette = !preferences.largePalette;
    applyPaletteZoom(preferences.largePalette, paletteWidget, colorHistoryWidget);
    updateColorMenu();
}

void MainWindow::onColorPaletteGroup() {
    QStringList names;
    for (const QString& name : preferences.paletteNames) names << name;
    if (!AskPaletteGroupNames(this, names)) return;
    for (int i = 0; i < int(preferences.paletteNames.size()); ++i)
        preferences.paletteNames[size_t(i)] = names.value(i);
    if (paletteWidget) paletteWidget->setGroupNames(preferences.paletteNames);
}

// False, after the warning, when the swatch file could not be read or written.
static bool acoSucceeded(QWidget* parent, neet::EAcoResult result) {
    if (result == neet::EAcoResult::Ok) return true;
    QMessageBox::warning(parent, QString(), QString::fromStdString(neet::ACOResultText(result)));
    return false;
}

// The current group's new colours shown, and the foreground's swatch selected among them.
static void showImportedGroup(WidgetPalette* palette) {
    palette->selectGroup(palette->currentGroup());
    palette->syncPalette();
}

void MainWindow::onColorImportPalette() {
    if (!paletteWidget) return;
    const QString path = getOpenFileNameWrap(this, uiTextTool(kTextImportPalette), desktopFolder(),
                                             uiTextTool(kTextPaletteFilter));
    if (path.isEmpty()) return;
    // Read aside: a file that has gone since it was chosen leaves the group as it was.
    neet::TPalette read;
    if (!neet::ReadPaletteFile(path.toStdWString(), read)) return;
    paletteWidget->currentColors() = std::move(read);
    showImportedGroup(paletteWidget);
}

void MainWindow::onColorExportPalette() {
    if (!paletteWidget) return;
    const QString path = getSaveFileNameNoSuffix(this, uiTextTool(kTextExportPalette), saveFolder(),
                                                 uiTextTool(kTextPaletteFilter));
    if (path.isEmpty()) return;
    neet::WritePaletteFile(path.toStdWString(), paletteWidget->currentColors());
}

void MainWindow::onColorImportACO() {
    if (!paletteWidget) return;
    const QString path = getOpenFileNameWrap(this, uiTextTool(kTextImportAco), desktopFolder(),
                                             uiTextTool(kTextAcoFilter));
    if (path.isEmpty()) return;
    if (acoSucceeded(this, neet::ImportACO(path.toStdWString(), paletteWidget->currentColors())))
        showImportedGroup(paletteWidget);
}

void MainWindow::onColorExportACO() {
    if (!paletteWidget) return;
    const QString path = getSaveFileNameNoSuffix(this, uiTextTool(kTextExportAco), desktopFolder(),
                                                 uiTextTool(kTextAcoFilter));
    if (path.isEmpty()) return;
    acoSucceeded(this, neet::ExportACO(path.toStdWString(), paletteWidget->currentColors()));
}
