// The Edit and Select commands through the real window on a document: their keys and entries,
// one labelled history step each that Undo takes back to the byte and Redo brings again, their
// refusal without a document and while a stroke runs, and the two menus' entry states.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTest>
#include <functional>
#include <string>
#include <vector>

#include "app/form/main_window_form.h"
#include "canvas/clipboard/clipboard.h"
#include "canvas/clipboard/own_clipboard.h"
#include "canvas/core/manager.h"
#include "canvas/input/canvas.h"
#include "engine/document/app_settings.h"
#include "engine/document/document.h"
#include "engine/history/undo.h"
#include "tests/app/documents/documents_support.h"
#include "tests/engine/history/document_digest.h"
#include "tests/ui/window_active.h"

namespace documents_test {
namespace {

// Drives the selection, clipboard, rotation and trim commands of a real main window and checks
// their effect on the document, its history and the menus. The fixture starts a test with both
// clipboards empty and the window active, so that key presses reach its shortcuts. Commands run by
// key, by menu action or by calling the window's slots, and queued canvas work is drained before a
// result is read. Document digests and step counts taken before and after then show whether a
// command changed something, and whether undo and redo restore it exactly.
class EditSelectTest : public DocumentWindowTest {
protected:
    void SetUp() override {
        DocumentWindowTest::SetUp();
        // The system clipboard belongs to the application and the own clipboard to the manager
        // singleton, so both outlive a test. An image left from an earlier one would enable Paste
        // and upset the checks that nothing was copied.
        QApplication::clipboard()->clear();
        neet::ClearOwnClipboard(neet::CMangaManager::Instance());
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(test_window::Activate(window.get()));
    }

    void Press(const QKeySequence& keys) {
        QApplication::setActiveWindow(window.get());
        const int code = keys[0];
        QTest::keyClick(window.get(), Qt::Key(code & ~int(Qt::KeyboardModifierMask)),
                        Qt::KeyboardModifiers(code & int(Qt::KeyboardModifierMask)));
        // A bare release leaves no modifier held for the next key.
        QTest::keyRelease(window.get(), Qt::Key_Shift);
        Settle();
    }
};

TEST_F(EditSelectTest, EachCommandIsOneLabelledStepUndoneToTheByte) {
    WidgetCanvas* canvas = NewDocument(96, 64, 72);
    ASSERT_NE(canvas, nullptr);
    // The painted line gives the foreground selections, the cut and the trim some content to work
    // on; on an empty layer a step might change nothing, and the digest check below needs a
    // change.
    Stroke(canvas, QPointF(10, 30), QPointF(80, 30), 20);
    MainWindowForm& form = *window->form();

    // The keys and entries in the order a user might run them; each starts from the state the one
    // before left. A copy records nothing but fills the clipboard the paste reads.
    struct TCase {
        const char* what;
        std::function<void()> run;
        const char* label;  // null: no step
    };
    // The lambda keeps the bare pointer, which is sound for string literals because they live as
    // long as the program.
    const auto key = [this](const char* keys) {
        return [this, keys] { Press(QKeySequence(keys)); };
    };
    const auto entry = [this](QAction* action) { return [this, action] { Trigger(action); }; };
    // Order matters here. The second inverse brings back the foreground selection for the
    // rectangle step, the copies come before the paste, the left rotation turns back the right
    // one, and the foreground is selected again because trimming needs a selection.
    const TCase cases[] = {
        {"Ctrl+A", key("Ctrl+A"), "Select (All)"},
        {"Ctrl+D", key("Ctrl+D"), "Select (Clear)"},
        {"by foreground", entry(form.action_SelectFore), "Select (ForeColor)"},
        {"Ctrl+Shift+I", key("Ctrl+Shift+I"), "Select (Inverse)"},
        {"Ctrl+Shift+I back", key("Ctrl+Shift+I"), "Select (Inverse)"},
        {"to rectangle", entry(form.action_SelectRectize), "Select (to Rect)"},
        {"Ctrl+C", key("Ctrl+C"), nullptr},
        {"Ctrl+Shift+C", key("Ctrl+Shift+C"), nullptr},
        {"Ctrl+X", key("Ctrl+X"), "Cut"},
        {"Ctrl+V", key("Ctrl+V"), "Paste (32bpp)"},
        {"rotate right", entry(form.action_EditRotateRight), "Rotate (Right)"},
        {"rotate left", entry(form.action_EditRotateLeft), "Rotate (Left)"},
        {"mirror", entry(form.action_EditMirror), "Rotate (Mirror)"},
        {"by foreground for the trim", entry(form.action_SelectFore), "Select (ForeColor)"},
        {"trim", entry(form.action_EditTrimming), "Trimming"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The answer has to be queued before the command runs, since the question is modal and
        // opens inside the call. The other rows queue none, so an unexpected question would show
        // in the checks after the loop.
        if (std::string(c.what) == "trim") script->button(QMessageBox::Yes);
        const neet::TDocumentDigest before = DocDigest(canvas);
        const size_t steps = HistorySteps(canvas).size();
        c.run();
        ASSERT_TRUE(Drain(canvas));
        if (!c.label) {
            EXPECT_EQ(HistorySteps(canvas).size(), steps);
            EXPECT_TRUE(neet::SameDocumentState(before, DocDigest(canvas)))
                << neet::DescribeDigestDifference(before, DocDigest(canvas));
            continue;
        }
        // Fatal on a mismatch: without exactly one new step, the label and the undo below would
        // concern some older step.
        ASSERT_EQ(HistorySteps(canvas).size(), steps + 1);
        EXPECT_EQ(NewestStepLabel(canvas), c.label);
        const neet::TDocumentDigest after = DocDigest(canvas);
        // The digest must see the change, selection-only steps included; otherwise the undo
        // comparison would pass without proving anything.
        EXPECT_FALSE(neet::SameDocumentState(before, after));
        Trigger(form.action_EditUndo);
        EXPECT_TRUE(neet::SameDocumentState(before, DocDigest(canvas)))
            << neet::DescribeDigestDifference(before, DocDigest(canvas));
        // Redo also leaves the document in the state the next row builds on.
        Trigger(form.action_EditRedo);
        EXPECT_TRUE(neet::SameDocumentState(after, DocDigest(canvas)))
            << neet::DescribeDigestDifference(after, DocDigest(canvas));
    }
    // The copies reached the system clipboard.
    EXPECT_TRUE(neet::CMangaClipboard::HasImage());
    EXPECT_EQ(script->texts, QStringList("Delete Cropped Area?"));
    EXPECT_EQ(script->unanswered, 0);
}

TEST_F(EditSelectTest, CommandsAreRefusedWithoutADocumentAndWhileAStrokeRuns) {
    // The slots are called directly, because a disabled menu action would not fire and the refusal
    // inside the command would go untested.
    const std::vector<void (MainWindow::*)()> commands = {
        &MainWindow::onSelectAll,      &MainWindow::onSelectDeselect,  &MainWindow::onSelectInverse,
        &MainWindow::onSelectFore,     &MainWindow::onSelectRectize,   &MainWindow::onEditCut,
        &MainWindow::onEditCopy,       &MainWindow::onEditCopyMerged,  &MainWindow::onEditPaste,
        &MainWindow::onEditRotateLeft, &MainWindow::onEditRotateRight, &MainWindow::onEditMirror,
        &MainWindow::onEditTrimming,
    };
    // Without a document nothing happens and nothing asks.
    for (auto command : commands) (window.get()->*command)();
    EXPECT_FALSE(neet::CMangaClipboard::HasImage());

    WidgetCanvas* canvas = NewDocument(96, 64, 72);
    ASSERT_NE(canvas, nullptr);
    Stroke(canvas, QPointF(10, 30), QPointF(80, 30), 20);
    // With everything selected, commands that need a selection have one, so a refusal below comes
    // from the running stroke. The label also shows that this slot works when no stroke runs.
    window->onSelectAll();
    ASSERT_EQ(NewestStepLabel(canvas), "Select (All)");

    // A press held down: every command refuses, the document and history stay.
    SendMouse(canvas, QEvent::MouseButtonPress, QPointF(20, 50));
    SendMouse(canvas, QEvent::MouseMove, QPointF(30, 50));
    // Pending stroke input is worked off before the digest is taken, so that it cannot alter the
    // document between the two digests.
    ASSERT_TRUE(Drain(canvas));
    // If the press had not started a stroke, the refusals below would prove nothing.
    ASSERT_TRUE(window->isMenuForbidden());
    const neet::TDocumentDigest before = DocDigest(canvas);
    const size_t steps = HistorySteps(canvas).size();
    for (auto command : commands) (window.get()->*command)();
    ASSERT_TRUE(Drain(canvas));
    EXPECT_TRUE(neet::SameDocumentState(before, DocDigest(canvas)))
        << neet::DescribeDigestDifference(before, DocDigest(canvas));
    EXPECT_EQ(HistorySteps(canvas).size(), steps);
    EXPECT_FALSE(neet::CMangaClipboard::HasImage());
    SendMouse(canvas, QEvent::MouseButtonRelease, QPointF(30, 50));
    ASSERT_TRUE(Drain(canvas));
    Settle();
    // The stroke itself is the one step the press made.
    EXPECT_EQ(HistorySteps(canvas).size(), steps + 1);
    EXPECT_EQ(script->texts, QStringList());
}

TEST_F(EditSelectTest, MenuEntriesFollowTheDocumentAndItsSelection) {
    MainWindowForm& form = *window->form();
    const std::vector<QAction*> edit = {
        form.action_EditCut,         form.action_EditCopy,     form.action_EditCopyMerged,
        form.action_EditPaste,       form.action_EditTrimming, form.action_EditRotateLeft,
        form.action_EditRotateRight, form.action_EditMirror,   form.action_EditResize};
    const std::vector<QAction*> select = {form.action_SelectAll, form.action_SelectDeselect,
                                          form.action_SelectInverse, form.action_SelectRectize,
                                          form.action_SelectFore};
    // One character per action, in the order of the list: in "111001111" the zeros at the fourth
    // and fifth places are Paste and Trimming.
    const auto enabled = [](const std::vector<QAction*>& actions) {
        std::string bits;
        for (QAction* action : actions) bits += action->isEnabled() ? '1' : '0';
        return bits;
    };
    window->updateMenuStates();
    EXPECT_EQ(enabled(edit), "000000000");
    EXPECT_EQ(enabled(select), "00000");

    WidgetCanvas* canvas = NewDocument(96, 64, 72);
    ASSERT_NE(canvas, nullptr);
    window->updateMenuStates();
    // Nothing selected, nothing on either clipboard: no trim, no paste, no deselect.
    EXPECT_EQ(enabled(edit), "111001111");
    EXPECT_EQ(enabled(select), "10001");

    Press(QKeySequence("Ctrl+A"));
    window->updateMenuStates();
    // The selection turns on Trimming, the fifth place; Paste stays off until the copy below fills
    // a clipboard.
    EXPECT_EQ(enabled(edit), "111011111");
    EXPECT_EQ(enabled(select), "11111");

    Press(QKeySequence("Ctrl+C"));
    window->updateMenuStates();
    EXPECT_EQ(enabled(edit), "111111111");

    // The highlight entry stores the display mode and shows it back.
    neet::CMangaSettings* settings = neet::CMangaManager::Instance().GetSettings();
    ASSERT_NE(settings, nullptr);
    // The settings belong to the shared manager, so the mode is kept here and put back at the end
    // for later tests.
    const int32_t mode = settings->selectHighlight;
    // Checking the entry by hand makes the outcome independent of the stored mode: the first
    // trigger unchecks it and stores 1, the second checks it and stores 3.
    form.action_SelectHighlight->setChecked(true);
    Trigger(form.action_SelectHighlight);
    EXPECT_EQ(settings->selectHighlight, 1);
    EXPECT_FALSE(form.action_SelectHighlight->isChecked());
    Trigger(form.action_SelectHighlight);
    EXPECT_EQ(settings->selectHighlight, 3);
    window->updateSelectMenu();
    EXPECT_TRUE(form.action_SelectHighlight->isChecked());
    settings->selectHighlight = mode;
}

}  // namespace
}  // namespace documents_test
