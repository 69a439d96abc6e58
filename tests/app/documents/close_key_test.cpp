// Ctrl+W on the real window: it closes the active document window through the same question as
// File > Close, also right after a menu was closed with Escape, and no binding of the shortcut
// file can take the key over.
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTest>

#include "app/form/main_window_form.h"
#include "canvas/core/tool_index.h"
#include "tests/app/documents/documents_support.h"
#include "tests/ui/window_active.h"
#include "ui/hub/ui_hub.h"

namespace documents_test {
namespace close_key_test {

class CloseKeyTest : public DocumentWindowTest {
protected:
    void SetUp() override {
        DocumentWindowTest::SetUp();
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(test_window::Activate(window.get()));
    }
    void TearDown() override {
        UIHub::instance()->commandTable.resetDefaults();
        QFile::remove(window->shortcutPath());
        DocumentWindowTest::TearDown();
    }
    void CtrlW() {
        QApplication::setActiveWindow(window.get());
        QTest::keyClick(window.get(), Qt::Key_W, Qt::ControlModifier);
        QTest::keyRelease(window.get(), Qt::Key_Shift);
        Settle();
    }
    // A key as the keyboard delivers it: to the widget holding the focus.
    void KeyToFocus(Qt::Key key, Qt::KeyboardModifiers modifiers) {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : window.get(), key, modifiers);
        Settle();
    }
    // Opens a menu of the menu bar with a click on its title and closes it with Escape, as a user
    // does; the menu bar then keeps the keyboard focus. False when the menu did not open or the
    // bar did not take the focus.
    bool OpenAndEscape(QMenu* menu) {
        QMenuBar* bar = window->menuBar();
        const QRect title = bar->actionGeometry(menu->menuAction());
        if (!title.isValid()) return false;
        // Clicked and closed before the event loop runs, so that nothing else closes the menu.
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, title.center());
        if (!menu->isVisible()) return false;
        QTest::keyClick(menu, Qt::Key_Escape);
        Settle();
        // A desktop gives the main window its activation back once the popup is gone; the
        // offscreen platform leaves no window active.
        test_window::Activate(window.get());
        return !menu->isVisible() && QApplication::focusWidget() == bar;
    }
    // Two documents, the second active and painted on.
    WidgetCanvas* TwoDocuments() {
        NewDocument(120, 80, 72);
        WidgetCanvas* second = NewDocument(100, 60, 72);
        if (second) Stroke(second, QPointF(10, 10), QPointF(80, 40), 8);
        return second;
    }
};

TEST_F(CloseKeyTest, ClosesTheActiveDocumentAfterItsSaveQuestion) {
    WidgetCanvas* second = TwoDocuments();
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(window->currentCanvas(), second);
    // Cancel keeps it.
    script->button(QMessageBox::Cancel);
    CtrlW();
    ASSERT_EQ(script->texts.size(), 1);
    EXPECT_TRUE(script->texts[0].startsWith("Save data before closing?"));
    EXPECT_EQ(window->canvasList().size(), 2u);
    // No closes it, and only it.
    script->button(QMessageBox::No);
    CtrlW();
    EXPECT_EQ(script->texts.size(), 2);
    ASSERT_EQ(window->canvasList().size(), 1u);
    EXPECT_NE(window->canvasList()[0], second);
    // An unmodified document closes without a question.
    CtrlW();
    EXPECT_TRUE(window->canvasList().empty());
    EXPECT_EQ(script->texts.size(), 2);
    EXPECT_EQ(script->unanswered, 0);
}

// After a menu closed with Escape the menu bar holds the focus: Ctrl+W still closes the active
// document, and the window's other keys (Ctrl+Z here) still work as well.
TEST_F(CloseKeyTest, ClosesTheActiveDocumentRightAfterAMenuWasClosedWithEscape) {
    WidgetCanvas* second = TwoDocuments();
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(Drain(second));
    ASSERT_EQ(HistorySteps(second).size(), 1u);
    MainWindowForm* f = window->form();

    ASSERT_TRUE(OpenAndEscape(f->menu_Edit));
    KeyToFocus(Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(Drain(second));
    EXPECT_TRUE(HistorySteps(second).empty()) << "Ctrl+Z undid the stroke";

    // The undone stroke still counts as a change: the question comes, No closes.
    script->button(QMessageBox::No);
    ASSERT_TRUE(OpenAndEscape(f->menu_File));
    KeyToFocus(Qt::Key_W, Qt::ControlModifier);
    ASSERT_EQ(window->canvasList().size(), 1u);
    EXPECT_NE(window->canvasList()[0], second);

    // Another menu, and an unmodified document: closed without a question.
    ASSERT_TRUE(OpenAndEscape(f->menu_View));
    KeyToFocus(Qt::Key_W, Qt::ControlModifier);
    EXPECT_TRUE(window->canvasList().empty());
    EXPECT_EQ(script->texts.size(), 1);
    EXPECT_EQ(script->unanswered, 0);
    EXPECT_EQ(script->remaining(), 0);
}

TEST_F(CloseKeyTest, NoBindingTakesTheKeyOver) {
    // A hand-edited shortcut file giving Ctrl+W to the hand tool.
    {
        QFile file(window->shortcutPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("[0]\nid=ToolHand\nkey=W\nctrl=true\n[1]\nid=EditUndo\nkey=Z\nctrl=true\n");
    }
    window->reloadShortcuts();
    EXPECT_TRUE(window->form()->action_ToolHand->shortcut().isEmpty());
    window->setBrushTool();
    WidgetCanvas* canvas = NewDocument(100, 60, 72);
    ASSERT_NE(canvas, nullptr);
    CtrlW();
    EXPECT_TRUE(window->canvasList().empty());
    EXPECT_NE(window->currentToolIndex(), neet::kToolIndexHand);
    EXPECT_FALSE(UIHub::instance()->commandTable.commands()[151].isBound());
}

}  // namespace close_key_test
}  // namespace documents_test
