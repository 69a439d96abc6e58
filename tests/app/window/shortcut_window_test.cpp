// The shortcut settings through the real main window: File > Shortcut Settings from the menu,
// keys typed into the dialogs, then the keys on the window; what OK, Cancel and Initialize leave
// in the command table, on the actions and in the shortcut file; and the file read at start-up,
// a damaged one keeping the keys.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "app/form/main_window_form.h"
#include "app/start/app_state.h"
#include "app/window/main_window.h"
#include "canvas/core/tool_index.h"
#include "tests/app/window/option_bar_names.h"
#include "tests/ui/window_active.h"
#include "ui/dialogs/dialog_shortcut.h"
#include "ui/hub/ui_hub.h"

namespace shortcut_window_test {

// Drives the shortcut dialogs with simulated mouse and key events and compares the places that
// hold a key: the command table shared through the UI hub, the actions on the window's form, and
// the INI file. A test starts a window, then hands OpenShortcutSettings a lambda that runs while
// the dialog is open and ends by pressing OK or Cancel. Edit opens the key entry dialog on top in
// the same manner. The table outlives the windows, so the fixture resets it around each test, and
// tests that need the file as the source of the keys reset it before they start.
CommandTable& Table() {
    return UIHub::instance()->commandTable;
}

// A file that cannot be opened gives the same empty array as an empty one, so a test that cares
// about absence asks QFile::exists instead.
QByteArray Bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Null when no modal widget is open or when the active one has another type; the callers assert on
// that before they use it.
template <typename T>
T* Modal() {
    return qobject_cast<T*>(QApplication::activeModalWidget());
}

class ShortcutWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        AppState::instance()->clearRecentLists();
        Table().resetDefaults();
        // The path can only be asked of a window, so a short-lived one is built for it and
        // destroyed when SetUp returns. Removing the file then lets a test begin without stored
        // keys.
        MainWindow probe;
        path = probe.shortcutPath();
        QFile::remove(path);
    }
    void TearDown() override {
        // The window goes first, so that it is no longer there when the file is removed and the
        // shared table returns to its defaults for the next test.
        window.reset();
        QFile::remove(path);
        Table().resetDefaults();
    }
    // The stored keys are read during this start, so a test prepares the table and the file
    // beforehand. A test that starts twice releases the old window first, since make_unique would
    // otherwise build the new one while the old one still exists.
    void Start() {
        window = std::make_unique<MainWindow>();
        window_test::ShowWithRoomForTheBars(*window);
        window->setBrushTool();
    }
    // Opens File > Shortcut Settings from the File menu; `inside` runs in the dialog's loop.
    void OpenShortcutSettings(std::function<void(DialogShortcut&)> inside) {
        bool ran = false;
        // The timer has to be queued before the click: the click does not return until the dialog
        // closes, and it is the dialog's own event loop that fires the timer. For the same reason
        // the captured references are still alive when the lambda runs.
        QTimer::singleShot(0, [&] {
            // A failed ASSERT leaves only this lambda, not the test; `ran` then stays false and
            // the check after the click reports it as well.
            DialogShortcut* dialog = Modal<DialogShortcut>();
            ASSERT_NE(dialog, nullptr);
            ran = true;
            inside(*dialog);
            // Whatever the steps left open is closed, so that no test hangs.
            if (dialog->isVisible()) dialog->reject();
        });
        QMenu* menu = window->form()->menu_File;
        // popup returns at once, where exec would block before the click could be sent. The menu
        // is shown first so that actionGeometry describes the entry as it is laid out on screen.
        menu->popup(window->mapToGlobal(QPoint(20, 20)));
        QAction* entry = window->form()->action_FileShortcut;
        ASSERT_TRUE(entry->isEnabled());
        QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier,
                          menu->actionGeometry(entry).center());
        EXPECT_TRUE(ran);
        EXPECT_FALSE(menu->isVisible());
        // The window manager gives the focus back to the window the dialog came from.
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(test_window::Activate(window.get()));
    }
    static void ClickCategory(DialogShortcut& dialog, int row) {
        // Item views take mouse events on their viewport, and visualRect is given in viewport
        // coordinates, so the click goes there and not to the view itself.
        QListView* list = dialog.categoryView();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                          list->visualRect(list->model()->index(row, 0)).center());
    }
    static void ClickRow(DialogShortcut& dialog, int row) {
        QTableWidget* table = dialog.commandView();
        // A row far down, such as 17, can lie outside the visible part, where its rectangle would
        // put the click off the viewport.
        table->scrollToItem(table->item(row, 0));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier,
                          table->visualItemRect(table->item(row, 0)).center());
    }
    static void ClickButton(QDialog& dialog, QDialogButtonBox::StandardButton which) {
        QDialogButtonBox* box = dialog.findChild<QDialogButtonBox*>();
        ASSERT_NE(box, nullptr);
        QTest::mouseClick(box->button(which), Qt::LeftButton);
    }
    // Edit on the current row; `keys` runs in the entry dialog.
    static void Edit(DialogShortcut& dialog, std::function<void(DialogShortcutInput&)> keys) {
        bool ran = false;
        // The same pattern as in OpenShortcutSettings, one level deeper: the entry dialog's loop
        // runs inside that of the settings dialog, and the active modal widget is then the entry
        // dialog.
        QTimer::singleShot(0, [&] {
            DialogShortcutInput* input = Modal<DialogShortcutInput>();
            ASSERT_NE(input, nullptr);
            ran = true;
            keys(*input);
            if (input->isVisible()) input->reject();
        });
        QTest::mouseClick(dialog.editButton(), Qt::LeftButton);
        EXPECT_TRUE(ran);
    }
    // On the Hand row: Ctrl+W (refused), then Shift and B; Overwrite.
    void HandTakesShiftB(DialogShortcut& dialog) {
        // Category 10 and rows 17 and 2 are positions, so the name is asserted before anything is
        // edited: a moved command stops the steps here.
        ClickCategory(dialog, 10);
        ClickRow(dialog, 17);
        ASSERT_EQ(dialog.commandView()->item(17, 0)->text(), "Hand");
        Edit(dialog, [&](DialogShortcutInput& in) {
            // The refused key leaves only the modifier in the label and OK disabled. The steps
            // after it show that the dialog still accepts another combination.
            QTest::keyClick(&in, Qt::Key_W, Qt::ControlModifier);
            EXPECT_EQ(in.keyLabel()->text(), "Ctrl + ");
            EXPECT_FALSE(in.okButton()->isEnabled());
            QTest::keyPress(&in, Qt::Key_Shift);
            QTest::keyPress(&in, Qt::Key_B, Qt::ShiftModifier);
            // Read while Shift and B are both held, and kept in the fixture so that the test can
            // compare them once the dialogs have closed.
            labels = QStringList() << in.keyLabel()->text() << in.statusLabel()->text()
                                   << in.conflictLabel()->text();
            okWasEnabled = in.okButton()->isEnabled();
            overwriteShown = in.overwriteButton()->isVisible();
            QTest::keyRelease(&in, Qt::Key_B, Qt::ShiftModifier);
            QTest::keyRelease(&in, Qt::Key_Shift);
            QTest::mouseClick(in.overwriteButton(), Qt::LeftButton);
        });
        // Column 0 holds the name and column 1 the key. Taking Shift+B for Hand empties the Dot
        // Brush row in the same view, before OK is pressed.
        EXPECT_EQ(dialog.commandView()->item(17, 1)->text(), "Shift+B");
        EXPECT_EQ(dialog.commandView()->item(2, 1)->text(), "") << "Dot Brush";
    }
    // Takes a member pointer, so each call looks the action up on the form of the current window;
    // this matters in tests that replace the window.
    QAction* Action(QAction* MainWindowForm::*member) const { return window->form()->*member; }

    QString path;
    std::unique_ptr<MainWindow> window;
    QStringList labels;
    // Both flags start as the opposite of what the overwrite test expects, so dialog steps that
    // never ran cannot pass.
    bool okWasEnabled = true;
    bool overwriteShown = false;
};

TEST_F(ShortcutWindowTest, OverwriteAndOkPutTheKeyOnTheWindowAndInTheFile) {
    Start();
    OpenShortcutSettings([&](DialogShortcut& dialog) {
        HandTakesShiftB(dialog);
        // The actions keep their keys until OK.
        EXPECT_EQ(Action(&MainWindowForm::action_ToolDotBrush)->shortcut(),
                  QKeySequence("Shift+B"));
        ClickButton(dialog, QDialogButtonBox::Ok);
    });
    EXPECT_EQ(labels, QStringList({"Shift + B", "The key exists already", "Tool -> Dot Brush"}));
    EXPECT_FALSE(okWasEnabled);
    EXPECT_TRUE(overwriteShown);
    EXPECT_EQ(Action(&MainWindowForm::action_ToolHand)->shortcut(), QKeySequence("Shift+B"));
    EXPECT_TRUE(Action(&MainWindowForm::action_ToolDotBrush)->shortcut().isEmpty());

    QTest::keyClick(window.get(), Qt::Key_B, Qt::ShiftModifier);
    // Ends on an event without modifiers, so that Shift is not left recorded as held before the
    // plain B.
    QTest::keyRelease(window.get(), Qt::Key_Shift);
    EXPECT_EQ(window->currentToolIndex(), neet::kToolIndexHand);
    QTest::keyClick(window.get(), Qt::Key_B);
    EXPECT_EQ(window->currentToolIndex(), neet::kToolIndexBrush);

    QSettings file(path, QSettings::IniFormat);
    // One numbered group per command, 0 to 151, running on through the categories: Hand in row 17
    // and Dot Brush in row 2 are 15 apart, as are groups 151 and 136. The modifier is a value of
    // its own, so Shift+B is stored as key B with shift true.
    EXPECT_EQ(file.childGroups().size(), 152);
    EXPECT_EQ(file.value("151/id").toString(), "ToolHand");
    EXPECT_EQ(file.value("151/key").toString(), "B");
    EXPECT_TRUE(file.value("151/shift").toBool());
    EXPECT_EQ(file.value("136/id").toString(), "ToolDotBrush");
    EXPECT_EQ(file.value("136/key").toString(), "");
    EXPECT_FALSE(file.value("136/shift").toBool());

    // The next start reads the change back.
    window.reset();
    // With the table back at its defaults, Shift+B on Hand can only come from the file.
    Table().resetDefaults();
    Start();
    EXPECT_EQ(Action(&MainWindowForm::action_ToolHand)->shortcut(), QKeySequence("Shift+B"));
    EXPECT_TRUE(Action(&MainWindowForm::action_ToolDotBrush)->shortcut().isEmpty());
}

TEST_F(ShortcutWindowTest, CancelRestoresBothKeysAndWritesNothing) {
    Start();
    OpenShortcutSettings([&](DialogShortcut& dialog) {
        HandTakesShiftB(dialog);
        ClickButton(dialog, QDialogButtonBox::Cancel);
    });
    // Overwrite changed two commands, so Cancel has to bring back both, in the table and on the
    // actions.
    EXPECT_EQ(Table().keyText("ToolHand"), "H");
    EXPECT_EQ(Table().keyText("ToolDotBrush"), "Shift+B");
    EXPECT_EQ(Action(&MainWindowForm::action_ToolHand)->shortcut(), QKeySequence("H"));
    EXPECT_EQ(Action(&MainWindowForm::action_ToolDotBrush)->shortcut(), QKeySequence("Shift+B"));
    // SetUp removed the file, so finding one here would mean that the start or Cancel had written
    // it.
    EXPECT_FALSE(QFile::exists(path));
    QTest::keyClick(window.get(), Qt::Key_B, Qt::ShiftModifier);
    QTest::keyRelease(window.get(), Qt::Key_Shift);
    EXPECT_EQ(window->currentToolIndex(), neet::kToolIndexDot);
}

TEST_F(ShortcutWindowTest, InitializeThenCancelChangesNothing) {
    CommandEntry mine = Table().commands()[Table().indexOf("EditUndo")];
    mine.key = "F5";
    // The default is Ctrl+Z; with the flag left on, the binding would be Ctrl+F5.
    mine.ctrl = false;
    Table().setBinding(mine);
    ASSERT_TRUE(Table().save(path));
    // The table forgets F5 again after the save, so the assertion on the action below proves that
    // the start read the file.
    Table().resetDefaults();
    const QByteArray before = Bytes(path);
    Start();
    ASSERT_EQ(Action(&MainWindowForm::action_EditUndo)->shortcut(), QKeySequence("F5"));
    OpenShortcutSettings([&](DialogShortcut& dialog) {
        // Initialize asks for confirmation in a message box with its own loop, so the answer is
        // queued before the button is clicked.
        QTimer::singleShot(0, [] {
            QMessageBox* box = Modal<QMessageBox>();
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->text(), "Restore default settings?");
            QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        });
        QTest::mouseClick(dialog.initButton(), Qt::LeftButton);
        // Initialize changes the table at once, while the dialog is still open. Cancel must then
        // return to the F5 the dialog opened with, not to the defaults.
        EXPECT_EQ(Table().keyText("EditUndo"), "Ctrl+Z");
        ClickButton(dialog, QDialogButtonBox::Cancel);
    });
    EXPECT_EQ(Table().keyText("EditUndo"), "F5");
    EXPECT_EQ(Action(&MainWindowForm::action_EditUndo)->shortcut(), QKeySequence("F5"));
    EXPECT_EQ(Bytes(path), before);
}

TEST_F(ShortcutWindowTest, ClearActsOnTheCategoryMovedToByKeyboard) {
    Start();
    OpenShortcutSettings([&](DialogShortcut& dialog) {
        dialog.categoryView()->setFocus();
        QTest::keyClick(dialog.categoryView(), Qt::Key_Down);
        // Shows that the command view followed the Down key. Row 0 exists in the category left
        // behind too, so the FileNew checks at the end catch a Clear that still acts there.
        ASSERT_EQ(dialog.commandView()->item(0, 0)->text(), "Undo");
        ClickRow(dialog, 0);
        QTest::mouseClick(dialog.clearButton(), Qt::LeftButton);
        ClickButton(dialog, QDialogButtonBox::Ok);
    });
    EXPECT_TRUE(Action(&MainWindowForm::action_EditUndo)->shortcut().isEmpty());
    EXPECT_EQ(Action(&MainWindowForm::action_FileNew)->shortcut(), QKeySequence("Ctrl+N"));
    QSettings file(path, QSettings::IniFormat);
    // A cleared command keeps its numbered group and its id; only the key is empty.
    EXPECT_EQ(file.value("15/id").toString(), "EditUndo");
    EXPECT_EQ(file.value("15/key").toString(), "");
    EXPECT_EQ(file.value("0/key").toString(), "N");
}

TEST_F(ShortcutWindowTest, DamagedFileAtStartKeepsTheKeys) {
    // An empty file, a group header cut short, and raw bytes. The last needs its length passed,
    // since the constructor would otherwise stop at the leading zero byte and give an empty array.
    const QByteArray damaged[] = {QByteArray(), QByteArray("[0"), QByteArray("\x00\xff\x00", 3)};
    for (const QByteArray& bytes : damaged) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        Start();
        EXPECT_EQ(Action(&MainWindowForm::action_EditUndo)->shortcut(), QKeySequence("Ctrl+Z"));
        EXPECT_EQ(Action(&MainWindowForm::action_FileSave)->shortcut(), QKeySequence("Ctrl+S"));
        // Released before the bytes are compared, so that a write made while closing would show as
        // well.
        window.reset();
        // Nothing rewrites the file but the dialog's OK.
        EXPECT_EQ(Bytes(path), bytes);
    }
}

TEST_F(ShortcutWindowTest, DialogShowsTheNamesInTheInterfaceLanguage) {
    Start();
    OpenShortcutSettings([&](DialogShortcut& dialog) {
        // Categories and rows are addressed by position, so a command inserted above these shifts
        // the expected texts.
        ClickCategory(dialog, 6);
        EXPECT_EQ(dialog.commandView()->item(1, 0)->text(), "Swap Fore/BG");
        EXPECT_EQ(dialog.commandView()->item(1, 1)->text(), "X");
        ClickCategory(dialog, 9);
        EXPECT_EQ(dialog.commandView()->item(2, 0)->text(), "AnimeOnionNextPrevLoop");
        ClickButton(dialog, QDialogButtonBox::Cancel);
    });
}

}  // namespace shortcut_window_test
