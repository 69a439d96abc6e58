/*
 * Shows the commands of one category at a time with their keys, and lets the user rebind, clear or
 * reset them. Changes go straight into the command table shared through UIHub, and the rows are
 * then read again from it; OK and Cancel of the main dialog just close it and undo nothing here.
 * Edit opens a second dialog that collects a chord from key presses, checks it against the same
 * table and hands back a command. That dialog writes to the table itself only when the user
 * chooses to overwrite a chord in use.
 */
#include "ui/dialogs/dialog_shortcut.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QStringListModel>
#include <QTableWidget>
#include <QVBoxLayout>

#include "base/system/ui_scale.h"
#include "image/qt/window_util.h"
#include "text/messages/general_text.h"
#include "text/messages/menu_text.h"
#include "text/messages/shortcut_text.h"
#include "ui/hub/ui_hub.h"
#include "ui/widgets/widget_picture.h"

namespace {

CommandTable& commandTable() {
    return UIHub::instance()->commandTable;
}

// Indexed by the row of the category list, so the order must match categoryTitles row for row. A
// prefix moved without its title would show one category's commands under another's name.
const char* const kCategoryPrefixes[DialogShortcut::kCategoryCount] = {
    "File", "Edit", "Layer", "Filter", "Select", "Snap", "Color", "Brush", "View", "Anime", "Tool"};

// Two titles do not come from entry 0 of a menu of their own: the fourth, paired with "Filter", is
// entry 32 of the layer texts, and the eighth, paired with "Brush", is a general text.
QStringList categoryTitles() {
    return {stripAccelerator(uiTextMenuFile(0)),   stripAccelerator(uiTextMenuEdit(0)),
            stripAccelerator(uiTextMenuLayer(0)),  stripAccelerator(uiTextMenuLayer(32)),
            stripAccelerator(uiTextMenuSelect(0)), stripAccelerator(uiTextMenuSnap(0)),
            stripAccelerator(uiTextMenuColor(0)),  stripAccelerator(uiTextGeneral(2100)),
            stripAccelerator(uiTextMenuView(0)),   stripAccelerator(uiTextMenuAnime(0)),
            stripAccelerator(uiTextMenuTool(0))};
}

// Table items are editable by default; without that flag a double click cannot open a cell for
// typing that would never reach the command table.
QTableWidgetItem* fixedItem(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

}  // namespace

const char* DialogShortcut::categoryPrefix(int row) {
    // A row of -1, which the list reports when nothing is current, gives an empty string instead
    // of reading outside the array.
    return row >= 0 && row < kCategoryCount ? kCategoryPrefixes[row] : "";
}

DialogShortcut::DialogShortcut(QWidget* parent) : QDialog(parent) {
    neet::RemoveHelpButton(*this);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);

    categories = new QListView(this);
    categories->setEditTriggers(QAbstractItemView::NoEditTriggers);
    categories->setModel(new QStringListModel(categoryTitles(), categories));
    // Must precede the first refreshTable, which looks up the current row to know which commands
    // to show.
    categories->setCurrentIndex(categories->model()->index(0, 0));

    table = new QTableWidget(0, 2, this);
    table->setMouseTracking(true);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setHorizontalHeaderLabels({uiTextShortcut(7), uiTextShortcut(8)});
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table->verticalHeader()->hide();
    refreshTable();

    edit = new QPushButton(uiTextShortcut(4), this);
    clear = new QPushButton(uiTextShortcut(5), this);
    init = new QPushButton(uiTextShortcut(6), this);
    updateButtons();

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* side = new QVBoxLayout;
    side->addWidget(edit);
    side->addWidget(clear);
    side->addWidget(init);
    side->addStretch();
    auto* row = new QHBoxLayout;
    row->addWidget(categories, 1);
    row->addWidget(table, 2);
    row->addLayout(side, 1);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(2, 2, 2, 2);
    outer->addLayout(row);
    outer->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(edit, &QPushButton::clicked, this, &DialogShortcut::onEdit);
    connect(clear, &QPushButton::clicked, this, &DialogShortcut::onClear);
    connect(init, &QPushButton::clicked, this, &DialogShortcut::onInit);
    // A click on another category also moves the current index, so onCategory then runs twice; the
    // second run just fills the table with the same rows again.
    connect(categories, &QListView::clicked, this, &DialogShortcut::onCategory);
    // Edit and Clear act on the current category's commands, so the rows shown must follow the
    // current category however it moves, by the keyboard too.
    connect(categories->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { onCategory(current); });
    connect(table, &QTableWidget::clicked, this, &DialogShortcut::onTable);
    connect(table, &QTableWidget::currentCellChanged, this, &DialogShortcut::onCellChanged);
    setWindowTitle(uiTextShortcut(0));
}

QSize DialogShortcut::sizeHint() const {
    return QSize(neet::ScaleUI(700), neet::ScaleUI(500));
}

// Fetched anew at each call. The table is filled from this same list in order, so a table row is
// also an index into the result, which onEdit and onClear rely on.
QList<CommandEntry> DialogShortcut::categoryEntries() const {
    QList<CommandEntry> list;
    commandTable().entriesWithPrefix(
        QString::fromLatin1(categoryPrefix(categories->currentIndex().row())), list);
    return list;
}

void DialogShortcut::refreshTable() {
    // Dropping to zero rows first discards the old items and the current row. Edit and Clear
    // therefore stay disabled after a refresh until a row becomes current again.
    table->setRowCount(0);
    const QList<CommandEntry> list = categoryEntries();
    table->setRowCount(list.size());
    for (int r = 0; r < list.size(); ++r) {
        table->setItem(r, 0, fixedItem(list[r].displayName));
        table->setItem(r, 1, fixedItem(list[r].keyLabel()));
    }
}

void DialogShortcut::updateButtons() {
    const bool row = table->currentRow() >= 0;
    if (edit) edit->setEnabled(row);
    if (clear) clear->setEnabled(row);
}

// The index passed in is ignored, because refreshTable asks the list for its current row.
void DialogShortcut::onCategory(QModelIndex) {
    refreshTable();
    updateButtons();
}

void DialogShortcut::onTable(QModelIndex) {}

void DialogShortcut::onCellChanged(int, int, int, int) {
    updateButtons();
}

void DialogShortcut::onEdit() {
    const int r = table->currentRow();
    QList<CommandEntry> list = categoryEntries();
    if (r >= list.size()) return;
    DialogShortcutInput input;
    // A copy: what the input dialog does to its command leaves this list untouched until the chord
    // is accepted.
    if (r >= 0) input.command = list[r];
    if (input.exec() != QDialog::Accepted) return;
    const CommandEntry& edited = input.command;
    // An accepted dialog can still carry no key, and storing that would wipe the existing binding.
    // Clearing is left to onClear.
    if (edited.key.isEmpty() || r < 0) return;
    CommandEntry& entry = list[r];
    entry.key = edited.key;
    entry.ctrl = edited.ctrl;
    entry.shift = edited.shift;
    entry.alt = edited.alt;
    // After an overwrite the input dialog has already stored this chord, and the call here writes
    // the same binding once more.
    commandTable().setBinding(entry);
    // Fills all rows again, not just the edited one, since an overwrite may have taken the key
    // from another command in view.
    refreshTable();
}

void DialogShortcut::onClear() {
    const int r = table->currentRow();
    QList<CommandEntry> list = categoryEntries();
    if (r < 0 || r >= list.size()) return;
    list[r].unbind();
    commandTable().setBinding(list[r]);
    refreshTable();
}

void DialogShortcut::onInit() {
    QMessageBox box(QMessageBox::Question, QString(), uiTextShortcut(10),
                    QMessageBox::Ok | QMessageBox::Cancel, this);
    box.setDefaultButton(QMessageBox::NoButton);
    // Closing the box or pressing Escape counts as Cancel and leaves the bindings alone.
    if (box.exec() != QMessageBox::Ok) return;
    commandTable().resetDefaults();
    refreshTable();
}

DialogShortcutInput::DialogShortcutInput(QWidget* parent) : QDialog(parent) {
    neet::RemoveHelpButton(*this);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);

    prompt = new QLabel(uiTextShortcut(1), this);
    picture = new WidgetResource(":/images/shortcut_image.png", this);
    keyText = new QLabel(this);
    status = new QLabel(this);
    conflict = new QLabel(this);
    overwrite = new QPushButton(uiTextShortcut(9), this);
    overwrite->hide();
    buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // Stays off until keyPressEvent finds a chord that no command holds.
    okButton()->setEnabled(false);
    // Every key belongs to the chord being entered: no button takes the focus, so Return, Space
    // and the arrows never press or move to one.
    for (QPushButton* button : buttons->findChildren<QPushButton*>())
        button->setFocusPolicy(Qt::NoFocus);
    overwrite->setFocusPolicy(Qt::NoFocus);

    QFont bold = prompt->font();
    bold.setWeight(75);
    bold.setPointSize(14);
    for (QLabel* label : {prompt, keyText, status, conflict}) {
        label->setAlignment(Qt::AlignCenter);
        label->setFont(bold);
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(prompt);
    layout->addWidget(picture, 0, Qt::AlignHCenter);
    layout->addWidget(keyText);
    layout->addWidget(status);
    layout->addWidget(conflict);
    layout->addWidget(overwrite, 0, Qt::AlignHCenter);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(overwrite, &QPushButton::clicked, this, &DialogShortcutInput::onOverwirte);
    // With the buttons out of the focus chain, the dialog itself takes the focus and receives the
    // key presses.
    setFocusPolicy(Qt::StrongFocus);
    setWindowTitle(uiTextShortcut(0));
}

QPushButton* DialogShortcutInput::okButton() const {
    return buttons->button(QDialogButtonBox::Ok);
}

bool DialogShortcutInput::eventFilter(QObject* watched, QEvent* event) {
    return QDialog::eventFilter(watched, event);
}

QSize DialogShortcutInput::sizeHint() const {
    return QSize(neet::ScaleUI(400), neet::ScaleUI(200));
}

// The event is not passed on to QDialog, which would close the window on Escape or Return; here
// those keys are treated as part of a chord like the others.
void DialogShortcutInput::keyPressEvent(QKeyEvent* event) {
    if (event->isAutoRepeat()) return;
    picture->hide();
    // pressed counts the keys held down, and 0 means a new chord begins. For Ctrl then K, the
    // first press wipes the old chord and makes it 1, the second adds K and makes it 2. The two
    // releases bring it back to 0 without touching the result, which stays until the next press.
    if (pressed == 0) {
        command.unbind();
        okButton()->setEnabled(false);
        overwrite->hide();
        status->clear();
        conflict->clear();
    }
    ++pressed;

    const int key = event->key();
    // Overwritten by each press, so of several ordinary keys held together the last one counts.
    command.key = CommandTable::keyName(key);
    const Qt::KeyboardModifiers held = event->modifiers();
    QString modifiers;
    if (held & Qt::ControlModifier) {
        modifiers += "Ctrl + ";
        command.ctrl = true;
    }
    // For a key that does not keep Shift, the modifier is neither shown nor stored, so the text
    // and the binding agree.
    if ((held & Qt::ShiftModifier) && CommandTable::keepsShift(key)) {
        modifiers += "Shift + ";
        command.shift = true;
    }
    if (held & Qt::AltModifier) {
        modifiers += "Alt + ";
        command.alt = true;
    }

    CommandTable& table = commandTable();
    CommandEntry found;
    // A reserved chord is refused by emptying its key: just the modifiers stay visible, and onEdit
    // does not store a command without a key.
    if (!command.key.isEmpty() && table.findReserved(command, found)) {
        command.key.clear();
        keyText->setText(modifiers);
        return;
    }
    keyText->setText(modifiers + command.key);
    // Without a key name there is nothing to look up yet; the modifiers are shown and the next
    // press completes the chord.
    if (command.key.isEmpty()) return;
    if (table.findByBinding(command, found)) {
        status->setText(uiTextShortcut(2));
        conflict->setText(found.category + " -> " + found.displayName);
        // With the chord in use, OK is closed off and Overwrite is offered, so taking a key from
        // another command needs its own click.
        okButton()->setEnabled(false);
        overwrite->show();
        overwrite->adjustSize();
    } else {
        status->setText("OK");
        conflict->clear();
        okButton()->setEnabled(true);
    }
}

void DialogShortcutInput::keyReleaseEvent(QKeyEvent* event) {
    // A key pressed before the dialog opened (the Return that chose Edit) is released here
    // unpaired; below 0 the next press would not start a new chord.
    if (event->isAutoRepeat() || pressed == 0) return;
    --pressed;
}

void DialogShortcutInput::onOverwirte() {
    CommandTable& table = commandTable();
    // Every holder gives the key up, not only the first one found: a key left on a second
    // command would sit on two actions, and Qt runs neither.
    CommandEntry found;
    while (table.findByBinding(command, found)) table.clearBindingsOf(found.id);
    // Comes after the loop, so that clearing the old holders cannot remove the new binding too.
    table.setBinding(command);
    // Makes exec return Accepted, so onEdit goes on to refresh its table.
    accept();
}
