// The palette panel: group chooser, swatch grid, picking and the questions before removing.
#include "ui/panels/widget_palette.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QToolBar>
#include <QVBoxLayout>

#include "base/system/ui_scale.h"
#include "text/messages/palette_text.h"
#include "ui/dialogs/dialog_palette.h"
#include "ui/panels/panel_tool_bar.h"
#include "ui/panels/panels_internal.h"
#include "ui/widgets/widget_palette_grid.h"

namespace {

const char* const kNoName = "---";

constexpr int kTextAdd = kPaletteTextPanel;
constexpr int kTextDelete = kPaletteTextPanel + 1;
constexpr int kTextDeleteQuestion = kPaletteTextPanel + 2;
constexpr int kTextClearQuestion = kPaletteTextPanel + 3;
constexpr int kTextAddTitle = kPaletteTextDialog;
// The same text as the history panel's edit title, so a change to it shows in both.
constexpr int kTextEditTitle = kPaletteTextDialog + 1;

QString groupText(int index, const QString& name) {
    // The number is counted from 1, so index 0 with the name "Skin" reads "#1 Skin". The name goes
    // in last, so a percent sign in it is not taken for a place marker.
    return QStringLiteral("#%1 %2").arg(index + 1).arg(name);
}

// Ok and Cancel over the parent; true for Ok.
bool confirm(QWidget* parent, QMessageBox::Icon icon, const QString& text) {
    QMessageBox box(icon, QString(), text, QMessageBox::Ok | QMessageBox::Cancel, parent);
    // Escape or the close button counts as Cancel, so only a press of Ok lets a removal go on.
    return box.exec() == QMessageBox::Ok;
}

}  // namespace

WidgetPalette::WidgetPalette(QWidget* parent, neet::CToolOptions* toolOptions)
    : WidgetPanelFrame(QStringLiteral("WidgetPalette"), parent),
      options(optionsOrDefault(toolOptions)) {
    // Only the first group is filled here, and it is also the one shown, matching the initial
    // value of group.
    neet::AppendDefaultPalette(palettes[0]);
    grid = new WidgetPaletteGrid(this);
    grid->setEntries(&palettes[0]);
    auto* bar = PanelToolBar(this);
    combo = new QComboBox(bar);
    combo->setMinimumWidth(neet::ScaleUI(40));
    combo->setMaxVisibleItems(40);
    combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    for (int i = 0; i < neet::kPaletteGroupCount; ++i) combo->addItem(groupText(i, QString()));
    bar->addWidget(combo);
    actAdd = PanelToolAction(":/images/icon_file", uiTextPalette(kTextAdd), this);
    bar->addAction(actAdd);
    actDelete = PanelToolAction(":/images/icon_trash", uiTextPalette(kTextDelete), this);
    bar->addAction(actDelete);
    bar->addSeparator();
    label = new QLabel(QString::fromLatin1(kNoName), bar);
    label->setMargin(2);
    label->setWordWrap(true);
    bar->addWidget(label);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(0);
    layout->addWidget(grid, 100);
    layout->addWidget(bar, 1);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);

    connect(grid, &WidgetPaletteGrid::entrySelected, this, &WidgetPalette::onEntrySelected);
    // Hovering changes only the label's text, so updateControl is enough and the current entry
    // stays as it is.
    connect(grid, &WidgetPaletteGrid::hoverChanged, this, &WidgetPalette::updateControl);
    connect(grid, &WidgetPaletteGrid::doubleClicked, this, &WidgetPalette::onEdit);
    connect(actAdd, &QAction::triggered, this, &WidgetPalette::onAdd);
    connect(actDelete, &QAction::triggered, this, &WidgetPalette::onDelete);
    // activated fires on a user's choice only, so the setCurrentIndex call in selectGroup does not
    // come back here.
    connect(combo, QOverload<int>::of(&QComboBox::activated), this, &WidgetPalette::onComboSelect);
    updateControl();
}

QSize WidgetPalette::sizeHint() const {
    return QSize(neet::ScaleUI(200), neet::ScaleUI(55));
}

void WidgetPalette::selectGroup(int index) {
    if (index >= 0 && index < neet::kPaletteGroupCount) {
        // The grid keeps its current index number, which may now name another entry or none.
        group = index;
        grid->setEntries(&palettes[size_t(index)]);
        // Brings the chooser into step when the group was selected from code; after a choice in
        // the combo itself the index already matches.
        if (combo->currentIndex() != index) combo->setCurrentIndex(index);
    }
    grid->updateScrollBar();
    updateControl();
}

void WidgetPalette::setGroupNames(const std::array<QString, neet::kPaletteGroupCount>& names) {
    // Only the texts are replaced, so the chosen item and the shown group stay as they are.
    for (int i = 0; i < neet::kPaletteGroupCount; ++i)
        combo->setItemText(i, groupText(i, names[size_t(i)]));
}

void WidgetPalette::setZoom(double zoom) {
    grid->setZoom(zoom);
}

void WidgetPalette::onComboSelect(int index) {
    selectGroup(index);
}

void WidgetPalette::onEntrySelected(int index) {
    const neet::TPalette& entries = palettes[size_t(group)];
    // Guards the lookup below against an index outside the shown group, as in an empty one.
    if (index < 0 || index >= int(entries.size())) return;
    options->SetForeColor(entries[size_t(index)].color);
    // Set before updateControl, which reads the current index for the delete button and the label.
    grid->grid().setCurrentIndex(index);
    emit foregroundPicked();
    updateControl();
}

void WidgetPalette::syncPalette() {
    // The selection follows the colour, not a position, so callers must set the foreground in the
    // options first.
    grid->selectColor(options->GetForeColor());
    updateControl();
}

void WidgetPalette::updateControl() {
    const neet::TPalette& entries = palettes[size_t(group)];
    const PaletteGrid& model = grid->grid();
    // The grid's indices are not tied to the group's size: with index 5 kept from a longer group
    // and only 3 entries here, the delete button is off and the label falls back to "---".
    const auto valid = [&](int i) { return i >= 0 && i < int(entries.size()); };
    actAdd->setEnabled(true);
    actDelete->setEnabled(valid(model.currentIndex()));
    QString text = QString::fromLatin1(kNoName);
    // The hovered entry's name wins over the current one's, but only while the pointer is over the
    // grid, so a hover index left behind does not hold the label.
    if (grid->underMouse() && valid(model.hoverIndex()))
        text = QString::fromStdWString(entries[size_t(model.hoverIndex())].name);
    else if (valid(model.currentIndex()))
        text = QString::fromStdWString(entries[size_t(model.currentIndex())].name);
    label->setText(text);
}

void WidgetPalette::onAdd() {
    // The dialog starts from the foreground under the name it shows at first.
    neet::TPaletteEntry added{options->GetForeColor(), PaletteDefaultName().toStdWString()};
    // Cancelling returns before anything is touched: no entry, no new foreground and no signal.
    if (!AskPaletteEntry(this, uiTextPalette(kTextAddTitle), added)) return;
    neet::TPalette& entries = palettes[size_t(group)];
    entries.push_back(added);
    // Marks the appended entry, which is at size - 1. syncPalette selects by colour further down,
    // so this need not be the final selection when the group already holds the same colour.
    grid->grid().setCurrentIndex(int(entries.size()) - 1);
    grid->updateScrollBar();
    options->SetForeColor(entries.back().color);
    emit foregroundPicked();
    syncPalette();
    // Comes last, when the entry, the foreground and the selection are all in place for the
    // receiver.
    emit palettesChanged();
}

void WidgetPalette::onEdit() {
    neet::TPalette& entries = palettes[size_t(group)];
    const int current = grid->grid().currentIndex();
    if (current < 0 || current >= int(entries.size())) return;
    // A copy goes to the dialog, so the stored entry changes only after it was accepted.
    neet::TPaletteEntry edited = entries[size_t(current)];
    if (!AskPaletteEntry(this, uiTextPalette(kTextEditTitle), edited)) return;
    // The group cannot change under a modal dialog; the index is checked all the same.
    if (current >= int(entries.size())) return;
    entries[size_t(current)] = edited;
    // The foreground takes the edited colour before syncPalette runs; otherwise the selection
    // would be looked up by the old one.
    options->SetForeColor(edited.color);
    emit foregroundPicked();
    syncPalette();
}

void WidgetPalette::onDelete() {
    neet::TPalette& entries = palettes[size_t(group)];
    const int current = grid->grid().currentIndex();
    if (current < 0 || current >= int(entries.size())) return;
    // The name is shown in the question so that the user sees which entry will go.
    const QString name = QString::fromStdWString(entries[size_t(current)].name);
    if (!confirm(this, QMessageBox::Question,
                 uiTextPalette(kTextDeleteQuestion) + QStringLiteral("\n\n") + name))
        return;
    entries.erase(entries.begin() + current);
    // The grid is handed the shortened list before syncPalette searches it for a swatch.
    grid->setEntries(&entries);
    // The selection is looked up again from the foreground colour, unlike the history panel, where
    // the index keeps its number after a delete.
    syncPalette();
    emit palettesChanged();
}

void WidgetPalette::clearPalette() {
    // The group is named by the number the chooser shows: group 0 is asked about as "#1".
    const QString text =
        uiTextPalette(kTextClearQuestion) + QStringLiteral("\n\n#%1").arg(group + 1);
    if (!confirm(window(), QMessageBox::Warning, text)) return;
    // Empties the group's list but keeps the group itself, so the number of groups and the
    // chooser's items do not change.
    palettes[size_t(group)].clear();
    grid->setEntries(&palettes[size_t(group)]);
    // With no entries left no index is valid, so this turns the delete button off and sets the
    // label to "---".
    syncPalette();
}
