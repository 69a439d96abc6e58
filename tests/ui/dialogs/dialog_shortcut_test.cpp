// The shortcut dialogs on the command table of the hub: the key entry dialog's chord capture,
// conflicts, the reserved Ctrl+W and Overwrite; the settings dialog's categories, Edit, Clear and
// Initialize; and every key text the table can give triggering its action from a real key event.
#include <gtest/gtest.h>

#include <QAction>
#include <QDialogButtonBox>
#include <QKeySequence>
#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include "tests/ui/window_active.h"
#include "ui/dialogs/dialog_shortcut.h"
#include "ui/hub/ui_hub.h"

namespace dialog_shortcut_test {
namespace {

// Checks the shortcut dialogs against the one command table that UIHub holds, so a binding changed
// in a dialog is read back from the table itself. TInput wraps the key entry dialog, feeds it
// single press and release events and reads its labels and buttons. The settings dialog is worked
// through its views and buttons, with a queued timer answering the modal dialogs it opens. Because
// the table outlives each test, the fixture restores the default bindings before and after.
CommandTable& Table() {
    return UIHub::instance()->commandTable;
}

const CommandEntry& Entry(const char* id) {
    // The result of indexOf is used as an index without a check, so the id must be that of a
    // command in the table.
    return Table().commands()[Table().indexOf(id)];
}

class ShortcutDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        Table().setupTexts();
        Table().resetDefaults();
    }
    // Several tests unbind or move commands, so the defaults are put back for whatever uses the
    // table next in this process.
    void TearDown() override { Table().resetDefaults(); }
};

// The entry dialog for a command, as DialogShortcut::onEdit fills it.
struct TInput {
    // The dialog works on its own copy of the entry; the table still holds the old binding while
    // keys are pressed.
    explicit TInput(const char* id) { dialog.command = Entry(id); }
    // Sending the event straight to the dialog works without showing or activating it, and lets a
    // test choose the modifiers and the auto-repeat flag by hand.
    void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool repeat = false) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers, QString(), repeat);
        QApplication::sendEvent(&dialog, &event);
    }
    void Release(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                 bool repeat = false) {
        QKeyEvent event(QEvent::KeyRelease, key, modifiers, QString(), repeat);
        QApplication::sendEvent(&dialog, &event);
    }
    QString Key() const { return dialog.keyLabel()->text(); }
    QString Status() const { return dialog.statusLabel()->text(); }
    QString Conflict() const { return dialog.conflictLabel()->text(); }
    bool Ok() const { return dialog.okButton()->isEnabled(); }
    // isHidden tells whether the button itself was hidden. isVisible would be false here in any
    // case, because the dialog around it is not shown.
    bool Overwrite() const { return !dialog.overwriteButton()->isHidden(); }
    DialogShortcutInput dialog;
};

TEST_F(ShortcutDialogs, ShiftThenBOnTheHandRowMeetsDotBrush) {
    TInput in("ToolHand");
    in.Press(Qt::Key_Shift);
    // Shift alone shows nothing yet, unlike Ctrl; it appears once a key follows that keeps it.
    EXPECT_EQ(in.Key(), "");
    EXPECT_FALSE(in.Ok());
    in.Press(Qt::Key_B, Qt::ShiftModifier);
    EXPECT_EQ(in.Key(), "Shift + B");
    EXPECT_EQ(in.Status(), "The key exists already");
    EXPECT_EQ(in.Conflict(), "Tool -> Dot Brush");
    EXPECT_FALSE(in.Ok());
    EXPECT_TRUE(in.Overwrite());
    // Shift and B are both still held, and a modifier counts like any other key.
    EXPECT_EQ(in.dialog.pressedKeys(), 2);

    // Overwrite takes the chord from its holder, gives it to this command and closes the dialog.
    // The plain B of the brush differs in Shift, so it is another binding and stays.
    in.dialog.overwriteButton()->click();
    EXPECT_EQ(in.dialog.result(), QDialog::Accepted);
    EXPECT_EQ(Table().keyText("ToolHand"), "Shift+B");
    EXPECT_FALSE(Entry("ToolDotBrush").isBound());
    EXPECT_EQ(Table().keyText("ToolBrush"), "B");
}

TEST_F(ShortcutDialogs, FreeKeyEnablesOkAndANewChordStartsAfterRelease) {
    TInput in("ToolHand");
    in.Press(Qt::Key_Control);
    EXPECT_EQ(in.Key(), "Ctrl + ") << "a modifier key's press holds its own modifier";
    in.Press(Qt::Key_F5, Qt::ControlModifier);
    EXPECT_EQ(in.Key(), "Ctrl + F5");
    EXPECT_EQ(in.Status(), "OK");
    EXPECT_EQ(in.Conflict(), "");
    EXPECT_TRUE(in.Ok());
    EXPECT_FALSE(in.Overwrite());
    // The count goes from 2 to 1 to 0 with these releases. A new chord begins only from 0, so a
    // modifier let go early still belongs to the chord being pressed.
    in.Release(Qt::Key_F5, Qt::ControlModifier);
    in.Release(Qt::Key_Control);
    EXPECT_EQ(in.dialog.pressedKeys(), 0);
    // The next press starts afresh: Ctrl is forgotten.
    in.Press(Qt::Key_F6);
    EXPECT_EQ(in.Key(), "F6");
    EXPECT_TRUE(in.dialog.command.sameBinding(Entry("ToolHand")) == false);
    EXPECT_FALSE(in.dialog.command.ctrl);
    EXPECT_EQ(in.dialog.command.key, "F6");
}

TEST_F(ShortcutDialogs, ShiftStaysWithLettersAndDropsWithPunctuation) {
    // Each key is pressed with Shift held. Minus, bracket and backslash are taken without it, in
    // the label and in the stored flag alike. Space and Escape are not taken as keys, so their
    // label stays empty.
    const struct {
        Qt::Key key;
        const char* label;
        bool shift;
    } cases[] = {
        {Qt::Key_A, "Shift + A", true},       {Qt::Key_7, "Shift + 7", true},
        {Qt::Key_F3, "Shift + F3", true},     {Qt::Key_Return, "Shift + Return", true},
        {Qt::Key_Left, "Shift + Left", true}, {Qt::Key_Minus, "-", false},
        {Qt::Key_BracketLeft, "[", false},    {Qt::Key_Backslash, "\\", false},
        {Qt::Key_Space, "", false},           {Qt::Key_Escape, "", false},
    };
    for (const auto& c : cases) {
        // Each row needs a new dialog, because no release is sent and the key still held would
        // make the next press part of the same chord.
        TInput in("AnimeOnionNextPrevLoop");
        in.Press(c.key, Qt::ShiftModifier);
        EXPECT_EQ(in.Key(), c.label) << c.label;
        EXPECT_EQ(in.dialog.command.shift, c.shift) << c.label;
    }
    // A shifted letter is its own binding: Shift+A is free.
    TInput in("AnimeOnionNextPrevLoop");
    in.Press(Qt::Key_A, Qt::ShiftModifier);
    EXPECT_TRUE(in.Ok());
    // The entry's own keyLabel has no spaces around the plus, while the dialog's label has them,
    // so the two texts cannot be compared directly.
    in.dialog.accept();
    EXPECT_EQ(in.dialog.command.keyLabel(), "Shift+A");
}

TEST_F(ShortcutDialogs, CtrlWIsRefused) {
    TInput in("FileOpen");
    // The W is dropped and only the modifier stays. It is not treated as a conflict either, so
    // Overwrite stays hidden and the chord cannot be forced.
    in.Press(Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(in.Key(), "Ctrl + ");
    EXPECT_EQ(in.dialog.command.key, "");
    EXPECT_FALSE(in.Ok());
    EXPECT_FALSE(in.Overwrite());
    // With Shift it is an ordinary key.
    TInput shifted("FileOpen");
    // Only the exact pair is reserved: one more modifier makes it an ordinary chord.
    shifted.Press(Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(shifted.Key(), "Ctrl + Shift + W");
    EXPECT_TRUE(shifted.Ok());
}

TEST_F(ShortcutDialogs, ModifiersAloneEnableNothing) {
    TInput in("FileOpen");
    // The event carries no modifier, so the dialog has to derive Ctrl from the key itself.
    in.Press(Qt::Key_Control, Qt::NoModifier);
    EXPECT_EQ(in.Key(), "Ctrl + ");
    in.Press(Qt::Key_Alt, Qt::ControlModifier);
    EXPECT_EQ(in.Key(), "Ctrl + Alt + ");
    // Shift stays out of the label beside other modifiers too, until a key follows.
    in.Press(Qt::Key_Shift, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(in.Key(), "Ctrl + Alt + ");
    EXPECT_FALSE(in.Ok());
    EXPECT_EQ(in.Status(), "");
}

TEST_F(ShortcutDialogs, AutoRepeatLeavesTheCountAtZero) {
    TInput in("ToolHand");
    in.Press(Qt::Key_F8);
    // While a key is held, repeats can arrive as release and press pairs. Neither half may change
    // the count, so after five pairs it is still the 1 from the real press.
    for (int i = 0; i < 5; ++i) {
        in.Press(Qt::Key_F8, Qt::NoModifier, true);
        in.Release(Qt::Key_F8, Qt::NoModifier, true);
    }
    EXPECT_EQ(in.dialog.pressedKeys(), 1);
    in.Release(Qt::Key_F8);
    EXPECT_EQ(in.dialog.pressedKeys(), 0);
    // A release whose press came before the dialog opened does not go below zero.
    in.Release(Qt::Key_Return);
    EXPECT_EQ(in.dialog.pressedKeys(), 0);
    // Had the stray release left the count at -1, this press and release would end at -1 again.
    // The F10 below would then not find 0, and the old Ctrl could stay with it.
    in.Press(Qt::Key_F9, Qt::ControlModifier);
    EXPECT_EQ(in.Key(), "Ctrl + F9");
    in.Release(Qt::Key_F9, Qt::ControlModifier);
    in.Press(Qt::Key_F10);
    EXPECT_EQ(in.Key(), "F10") << "a new chord after the count came back to zero";
    EXPECT_FALSE(in.dialog.command.ctrl);
}

TEST_F(ShortcutDialogs, EscapeAndReturnDoNotCloseTheEntryDialog) {
    TInput in("ToolHand");
    in.dialog.show();
    // F4 turns OK on first, so that the Return below would have an enabled button to press if the
    // dialog let it through.
    QTest::keyClick(&in.dialog, Qt::Key_F4);
    ASSERT_TRUE(in.Ok());
    // QDialog normally closes on Escape, and Return normally presses the default button. Here both
    // go to the chord capture, where Return is a key like any other and replaces F4.
    QTest::keyClick(&in.dialog, Qt::Key_Escape);
    EXPECT_TRUE(in.dialog.isVisible());
    QTest::keyClick(&in.dialog, Qt::Key_Return);
    EXPECT_TRUE(in.dialog.isVisible());
    EXPECT_EQ(in.Key(), "Return");
    // 0 is also the value of QDialog::Rejected, so it is the visibility checks that show the
    // dialog was not closed.
    EXPECT_EQ(in.dialog.result(), 0);
}

TEST_F(ShortcutDialogs, OverwritingAKeyHeldByTwoUnbindsBoth) {
    // The default Ctrl+Shift+N sits on FileNewClip and LayerAdd32.
    TInput in("ToolHand");
    in.Press(Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    // Only one of the two holders is named, although Overwrite takes the chord from both.
    EXPECT_EQ(in.Conflict(), "File -> New via Clipboard");
    in.dialog.overwriteButton()->click();
    EXPECT_FALSE(Entry("FileNewClip").isBound());
    EXPECT_FALSE(Entry("LayerAdd32").isBound());
    EXPECT_EQ(Table().keyText("ToolHand"), "Ctrl+Shift+N");
    CommandEntry found;
    // The search goes by binding and not by id, so an old holder that had kept the chord could be
    // found in place of ToolHand.
    ASSERT_TRUE(Table().findByBinding(Entry("ToolHand"), found));
    EXPECT_EQ(found.id, "ToolHand");
}

TEST_F(ShortcutDialogs, OwnKeyIsAConflictWithItself) {
    TInput in("ToolHand");
    in.Press(Qt::Key_H);
    EXPECT_EQ(in.Conflict(), "Tool -> Hand");
    // The command is itself the holder that loses the key, so the new binding has to be set after
    // the old ones are removed; the other way round would leave it without a key.
    in.dialog.overwriteButton()->click();
    EXPECT_EQ(Table().keyText("ToolHand"), "H");
}

TEST_F(ShortcutDialogs, ConflictWithTheUnnamedCommandShowsAnEmptyCategory) {
    // This is a copy: the change counts only once setBinding has written it to the table.
    CommandEntry loop = Entry("AnimeOnionNextPrevLoop");
    loop.key = "F9";
    Table().setBinding(loop);
    TInput in("ToolHand");
    in.Press(Qt::Key_F9);
    // The command has no category to show, and its id stands in the place of a title.
    EXPECT_EQ(in.Conflict(), " -> AnimeOnionNextPrevLoop");
}

// --- The settings dialog ---

QStringList Column(const DialogShortcut& dialog, int column) {
    QStringList texts;
    for (int r = 0; r < dialog.commandView()->rowCount(); ++r)
        texts << dialog.commandView()->item(r, column)->text();
    return texts;
}

TEST_F(ShortcutDialogs, CategoriesListTheirCommands) {
    DialogShortcut dialog;
    QAbstractItemModel* model = dialog.categoryView()->model();
    QStringList titles;
    for (int r = 0; r < model->rowCount(); ++r) titles << model->index(r, 0).data().toString();
    EXPECT_EQ(titles, QStringList({"File", "Edit", "Layer", "Filter", "Select", "Snap", "Color",
                                   "Brush", "View", "Animation", "Tool"}));
    EXPECT_EQ(dialog.windowTitle(), "Shortcut Settings");
    EXPECT_EQ(dialog.commandView()->horizontalHeaderItem(0)->text(), "Action");
    EXPECT_EQ(dialog.commandView()->horizontalHeaderItem(1)->text(), "Shortcut");
    // The dialog opens on File, the first category, with its rows filled in and no current row,
    // which is why both buttons start off.
    EXPECT_EQ(Column(dialog, 0).size(), 15);
    EXPECT_EQ(Column(dialog, 0).first(), "New");
    EXPECT_EQ(Column(dialog, 1).first(), "Ctrl+N");
    EXPECT_FALSE(dialog.editButton()->isEnabled());
    EXPECT_FALSE(dialog.clearButton()->isEnabled());
    // The numbers follow the order of the titles above, so a command added to or removed from a
    // category has to be matched here.
    const int counts[] = {15, 13, 25, 16, 14, 13, 4, 8, 14, 12, 18};
    for (int r = 0; r < DialogShortcut::kCategoryCount; ++r) {
        // Setting the current index has to refill the command list by itself, since no click is
        // sent.
        dialog.categoryView()->setCurrentIndex(model->index(r, 0));
        EXPECT_EQ(dialog.commandView()->rowCount(), counts[r]) << r;
    }
    // The loop ended on Tool, so these are the last row of that category.
    EXPECT_EQ(Column(dialog, 0).last(), "Hand");
    EXPECT_EQ(Column(dialog, 1).last(), "H");
    dialog.commandView()->setCurrentCell(2, 0);
    EXPECT_TRUE(dialog.editButton()->isEnabled());
    EXPECT_TRUE(dialog.clearButton()->isEnabled());
    // Each item is read-only.
    EXPECT_FALSE(dialog.commandView()->item(2, 0)->flags() & Qt::ItemIsEditable);
    EXPECT_FALSE(dialog.commandView()->item(2, 1)->flags() & Qt::ItemIsEditable);
}

TEST_F(ShortcutDialogs, ClearActsOnTheCategoryShownAfterAKeyboardMove) {
    DialogShortcut dialog;
    dialog.show();
    dialog.categoryView()->setFocus();
    // Down moves the current category from File to Edit without a click.
    QTest::keyClick(dialog.categoryView(), Qt::Key_Down);
    ASSERT_EQ(dialog.categoryView()->currentIndex().row(), 1);
    EXPECT_EQ(Column(dialog, 0).first(), "Undo");
    dialog.commandView()->setCurrentCell(0, 0);
    // Row 0 is Undo under Edit and New under File. A dialog that still worked on the old category
    // would unbind FileNew, which the checks below tell apart.
    dialog.clearButton()->click();
    EXPECT_FALSE(Entry("EditUndo").isBound());
    EXPECT_TRUE(Entry("FileNew").isBound());
    EXPECT_EQ(Column(dialog, 1).first(), "");
}

TEST_F(ShortcutDialogs, InitializeAsksAndResetsOnOk) {
    // With the bindings cleared, a reset can be told from no reset: the first row is empty until
    // the defaults return.
    Table().clearBindings();
    DialogShortcut dialog;
    // Cancel has to come first, because after OK the bindings would be back and Cancel could no
    // longer be seen to change nothing.
    for (int answer : {int(QMessageBox::Cancel), int(QMessageBox::Ok)}) {
        QString question;
        // Queued before the click, since the click returns only after the message box has closed.
        // For the same reason the references to the locals stay valid.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            question = box->text();
            box->button(QMessageBox::StandardButton(answer))->click();
        });
        dialog.initButton()->click();
        EXPECT_EQ(question, "Restore default settings?");
        EXPECT_EQ(Column(dialog, 1).first(), answer == QMessageBox::Ok ? "Ctrl+N" : "");
    }
    EXPECT_EQ(Table().keyText("EditUndo"), "Ctrl+Z");
}

TEST_F(ShortcutDialogs, EditTakesTheAcceptedChord) {
    DialogShortcut dialog;
    dialog.commandView()->setCurrentCell(3, 0);  // FileOpenAsLayer, unbound
    QTimer::singleShot(0, [] {
        auto* input = qobject_cast<DialogShortcutInput*>(QApplication::activeModalWidget());
        ASSERT_NE(input, nullptr);
        EXPECT_EQ(input->command.id, "FileOpenAsLayer");
        // keyClick sends the press and the release, so the chord has to survive the release for OK
        // to take it.
        QTest::keyClick(input, Qt::Key_L, Qt::ControlModifier | Qt::AltModifier);
        input->okButton()->click();
    });
    dialog.editButton()->click();
    EXPECT_EQ(Table().keyText("FileOpenAsLayer"), "Ctrl+Alt+L");
    EXPECT_EQ(Column(dialog, 1)[3], "Ctrl+Alt+L");
    // The refill leaves no current row, so Edit waits for one.
    EXPECT_FALSE(dialog.editButton()->isEnabled());
    // The row has to be chosen again, or the click on the disabled Edit button would open nothing
    // and the cancel would go untested.
    dialog.commandView()->setCurrentCell(3, 0);
    // A cancelled entry changes nothing.
    QTimer::singleShot(0, [] {
        auto* input = qobject_cast<DialogShortcutInput*>(QApplication::activeModalWidget());
        ASSERT_NE(input, nullptr);
        QTest::keyClick(input, Qt::Key_F2);
        input->reject();
    });
    dialog.editButton()->click();
    EXPECT_EQ(Table().keyText("FileOpenAsLayer"), "Ctrl+Alt+L");
}

// --- Key texts on actions ---

TEST_F(ShortcutDialogs, EveryNamedKeyUnderEveryModifierSetTriggersItsAction) {
    QWidget window;
    auto* action = new QAction(&window);
    window.addAction(action);
    window.show();
    QApplication::setActiveWindow(&window);
    // A QAction's shortcut works by default only in the active window, so without this no key
    // press would trigger it.
    ASSERT_TRUE(test_window::Activate(&window));
    QSignalSpy triggered(action, &QAction::triggered);
    // Three modifiers, each on or off, make these eight sets.
    const Qt::KeyboardModifiers sets[] = {
        Qt::NoModifier,
        Qt::ControlModifier,
        Qt::ShiftModifier,
        Qt::AltModifier,
        Qt::ControlModifier | Qt::ShiftModifier,
        Qt::ControlModifier | Qt::AltModifier,
        Qt::ShiftModifier | Qt::AltModifier,
        Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier,
    };
    int expected = 0;
    for (int key : CommandTable::namedKeys()) {
        for (Qt::KeyboardModifiers modifiers : sets) {
            // Starting from the table's entry keeps the id, so each round rebinds the same command
            // and replaces the chord of the round before.
            CommandEntry entry = Entry("ToolHand");
            entry.key = CommandTable::keyName(key);
            entry.ctrl = modifiers & Qt::ControlModifier;
            entry.shift = modifiers & Qt::ShiftModifier;
            entry.alt = modifiers & Qt::AltModifier;
            Table().setBinding(entry);
            const QString text = Table().keyText("ToolHand");
            if (text.isEmpty()) {
                // Only the reserved Ctrl+W has no text.
                EXPECT_EQ(entry.keyLabel(), "Ctrl+W");
                continue;
            }
            const QKeySequence keys(text, QKeySequence::NativeText);
            // The text has to read back as the same key and modifiers, so that an action given the
            // text answers to the chord that was bound.
            EXPECT_EQ(keys, QKeySequence(key | int(modifiers))) << text.toStdString();
            action->setShortcut(keys);
            QTest::keyClick(&window, Qt::Key(key), modifiers);
            ++expected;
            EXPECT_EQ(triggered.count(), expected) << text.toStdString();
            // Taking over the real count keeps one failed chord from failing the rest of the
            // rounds as well.
            expected = triggered.count();
        }
    }
    // 81 named keys under 8 modifier sets make 648 chords, less the one without a text, so 647
    // triggers. A chord that did not trigger also leaves this total short.
    EXPECT_EQ(expected, 81 * 8 - 1);
}

}  // namespace
}  // namespace dialog_shortcut_test
