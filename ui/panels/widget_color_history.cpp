/*
 * Shows a list of colours in a swatch grid, and picking or editing an entry writes its colour to
 * the tool options and then emits foregroundChanged. The grid is given the address of the list, so
 * each change is made in place and followed by a refresh of the scroll bar, the swatches or the
 * buttons. The current index lives in the grid, not here, and can outlast the entry it named, so
 * the handlers check it against the list size before use.
 */
#include "ui/panels/widget_color_history.h"

#include <QAction>
#include <QBoxLayout>
#include <QMessageBox>
#include <QToolBar>

#include "base/system/ui_scale.h"
#include "text/messages/palette_text.h"
#include "ui/dialogs/dialog_palette.h"
#include "ui/panels/panel_tool_bar.h"
#include "ui/panels/panels_internal.h"
#include "ui/widgets/widget_palette_grid.h"

namespace {

constexpr int kTextClearQuestion = kPaletteTextHistory;
constexpr int kTextDelete = kPaletteTextHistory + 1;
constexpr int kTextClear = kPaletteTextHistory + 2;
constexpr int kTextEditTitle = kPaletteTextDialog + 1;

}  // namespace

WidgetColorHistory::WidgetColorHistory(QWidget* parent, neet::CToolOptions* opts)
    : WidgetPanelFrame(QStringLiteral("WidgetColorHistory"), parent),
      options(optionsOrDefault(opts)),
      grid(new WidgetPaletteGrid(this)),
      toolBar(PanelToolBar(this)),
      actDelete(PanelToolAction(":/images/icon_trash", uiTextPalette(kTextDelete), this)),
      actClear(PanelToolAction(":/images/icon_reset", uiTextPalette(kTextClear), this)) {
    grid->setEntries(&history);
    toolBar->addAction(actDelete);
    toolBar->addAction(actClear);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(0);
    layout->addWidget(grid, 100);
    layout->addWidget(toolBar, 1);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);

    connect(actDelete, &QAction::triggered, this, &WidgetColorHistory::onDelete);
    connect(actClear, &QAction::triggered, this, &WidgetColorHistory::onClear);
    connect(grid, &WidgetPaletteGrid::doubleClicked, this, &WidgetColorHistory::onEdit);
    connect(grid, &WidgetPaletteGrid::entrySelected, this, [this](int index) {
        if (index < 0 || index >= int(history.size())) return;
        options->SetForeColor(history[size_t(index)].color);
        emit foregroundChanged();
    });
    updateControl();
}

QSize WidgetColorHistory::sizeHint() const {
    return QSize(neet::ScaleUI(200), neet::ScaleUI(55));
}

void WidgetColorHistory::reload() {
    // The alpha byte is forced to opaque before the colour joins the list: 0x00336699 goes in as
    // 0xFF336699.
    neet::AddColorHistory(history, options->GetForeColor() | 0xFF000000u);
    grid->grid().setCurrentIndex(0);
    grid->updateScrollBar();
    updateControl();
}

void WidgetColorHistory::entriesChanged() {
    // The hover index may name another entry, or none, once the list has changed.
    grid->grid().clearHover();
    grid->updateScrollBar();
    updateControl();
}

void WidgetColorHistory::setZoom(double zoom) {
    grid->setZoom(zoom);
}

void WidgetColorHistory::onEdit() {
    const int index = grid->grid().currentIndex();
    if (index < 0 || index >= int(history.size())) return;
    // The dialog works on a copy, so cancelling leaves the list and the foreground as they were.
    neet::TPaletteEntry edited = history[size_t(index)];
    if (!AskPaletteEntry(this, uiTextPalette(kTextEditTitle), edited)) return;
    if (index >= int(history.size())) return;
    history[size_t(index)] = edited;
    options->SetForeColor(edited.color);
    grid->update();
    emit foregroundChanged();
}

void WidgetColorHistory::onDelete() {
    const int index = grid->grid().currentIndex();
    // After the last of three entries is deleted, index 2 is outside the two that remain, and a
    // second delete stops here.
    if (index < 0 || index >= int(history.size())) return;
    // The current index keeps its number: it now marks the next entry.
    history.erase(history.begin() + index);
    entriesChanged();
}

void WidgetColorHistory::onClear() {
    if (QMessageBox::question(this, QString(), uiTextPalette(kTextClearQuestion),
                              QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
        return;
    history.clear();
    entriesChanged();
    // Emitted once the list is already empty, so a receiver that saves it writes the empty list.
    emit cleared();
}

void WidgetColorHistory::updateControl() {
    // The buttons depend only on the list having entries, not on a valid current index, which is
    // why onDelete checks the index itself.
    const bool any = !history.empty();
    actDelete->setEnabled(any);
    actClear->setEnabled(any);
}
