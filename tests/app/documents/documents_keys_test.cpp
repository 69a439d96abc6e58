// The default keys with a document open in the real window: each bound key runs exactly its own
// action once, Ctrl+Z and Ctrl+Y (and the undo bar's buttons) take a stroke back and forth to the
// byte, and Ctrl+S writes the document's file.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <memory>
#include <vector>

#include "app/form/main_window_form.h"
#include "engine/anime/anime.h"
#include "engine/document/document.h"
#include "filters/core/filter_canvas.h"
#include "tests/app/documents/documents_support.h"
#include "tests/ui/window_active.h"

namespace documents_test {
namespace {

class KeyTest : public DocumentWindowTest {
protected:
    void SetUp() override {
        DocumentWindowTest::SetUp();
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(test_window::Activate(window.get()));
    }
    // QTest's modifier releases carry the modifier itself, and Qt keeps the modifiers of the
    // last key event as the keyboard's state: a bare release leaves no modifier held.
    void ForgetModifiers() { QTest::keyRelease(window.get(), Qt::Key_Shift); }
    // The key as the keyboard sends it: one key and its modifiers.
    void Press(const QKeySequence& keys) {
        // A dialog that a key opened may leave no active window behind it when it closes.
        QApplication::setActiveWindow(window.get());
        const int code = keys[0];
        QTest::keyClick(window.get(), Qt::Key(code & ~int(Qt::KeyboardModifierMask)),
                        Qt::KeyboardModifiers(code & int(Qt::KeyboardModifierMask)));
        ForgetModifiers();
        Settle();
    }
};

TEST_F(KeyTest, EveryBoundKeyRunsItsOwnActionOnce) {
    WidgetCanvas* canvas = NewDocument(200, 150, 72);
    ASSERT_NE(canvas, nullptr);
    // Something to undo, so that Ctrl+Z is live; Ctrl+Z in turn makes Ctrl+Y live.
    Stroke(canvas, QPointF(20, 40), QPointF(180, 40), 20);
    MainWindowForm& form = *window->form();
    // Filter entries are live only with a dialog to run: each gets one that does nothing.
    for (int id = 1; id <= neet::kFilterIdCount; ++id)
        window->setFilterLauncher(id, [](WidgetCanvas&) {});
    window->updateMenuStates();

    const QList<QAction*> found = window->findChildren<QAction*>();
    std::vector<QAction*> all(found.begin(), found.end());
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    for (QAction* action : all)
        spies.push_back(std::make_unique<QSignalSpy>(action, &QAction::triggered));
    const auto counts = [&] {
        std::vector<int> n;
        for (const auto& spy : spies) n.push_back(spy->count());
        return n;
    };

    // The paired actions in applying order, then the fixed Tab.
    std::vector<QAction*> keyed;
    for (int i = 0; i < MainWindow::shortcutPairCount(); ++i) {
        QAction* action = window->shortcutPairAction(i);
        if (!action->shortcut().isEmpty()) keyed.push_back(action);
    }
    keyed.push_back(form.action_WindowShowHide);
    ASSERT_EQ(keyed.size(), 76u);
    QImage clipImage(4, 4, QImage::Format_ARGB32);
    clipImage.fill(Qt::black);

    for (QAction* action : keyed) {
        // The shared key's first holder, New via Clipboard, is live only while the clipboard
        // holds an image; the second holder runs while it holds none.
        const bool first = action == form.action_FileNewClip;
        const bool second = action == form.action_LayerAddARGB;
        if (first) QApplication::clipboard()->setImage(clipImage);
        if (second) QApplication::clipboard()->clear();
        if (first || second) window->updateMenuStates();
        // The entries that need a selection get one; the slot is called directly, so no action
        // runs for it.
        if (action == form.action_SelectDeselect || action == form.action_SelectInverse ||
            action == form.action_SelectBorder)
            window->onSelectAll();
        // Snap Settings is live only for a ruler with points to set; the grid's key came before.
        if (action == form.action_SnapSettings) window->onSnapRadial();
        // Swap is live only while the transparent colour is off, and its key came just before.
        if (action == form.action_ColorSwap) {
            form.action_ColorTrans->setChecked(false);
            window->onColorTrans();
        }
        // The frame steps are live only in animation mode.
        if ((action == form.action_AnimeOnionUpper || action == form.action_AnimeOnionLower) &&
            !canvas->engine()->GetAnime()->enabled)
            window->onAnimeMode();
        const std::vector<int> before = counts();
        Press(action->shortcut());
        const std::vector<int> after = counts();
        for (size_t i = 0; i < all.size(); ++i) {
            EXPECT_EQ(after[i] - before[i], all[i] == action ? 1 : 0)
                << action->objectName().toStdString() << " "
                << action->shortcut().toString().toStdString() << " ran "
                << all[i]->objectName().toStdString();
        }
        // The image opened as a document of its own goes again.
        if (first) {
            ASSERT_EQ(window->canvasList().size(), 2u);
            Trigger(form.action_FileClose);
            QApplication::clipboard()->clear();
        }
        // Keys that open dialogs (New, Open, Save As) are answered by closing them.
        ASSERT_EQ(window->canvasList().size(), 1u) << action->objectName().toStdString();
    }
}

TEST_F(KeyTest, UndoRedoAndSaveByKey) {
    WidgetCanvas* canvas = NewDocument(240, 160, 72);
    ASSERT_NE(canvas, nullptr);
    const QString path = TempPath("keys.mdp");
    script->file(path);
    Trigger(window->form()->action_FileSaveAs);
    const std::string savedBlank = ReadBytes(path);
    ASSERT_FALSE(savedBlank.empty());

    const TDocumentCopy blank = CopyDocument(canvas);
    Stroke(canvas, QPointF(30, 80), QPointF(210, 80), 30);
    const TDocumentCopy painted = CopyDocument(canvas);
    ASSERT_NE(painted.pixels, blank.pixels);

    Press(QKeySequence(Qt::CTRL | Qt::Key_Z));
    EXPECT_EQ(CopyDocument(canvas).pixels, blank.pixels);
    Press(QKeySequence(Qt::CTRL | Qt::Key_Y));
    EXPECT_EQ(CopyDocument(canvas).pixels, painted.pixels);

    // The undo bar's buttons follow the history and do the same.
    window->updateUndoRedoEnables();
    auto* undo = window->findChild<QToolButton*>("UndoUndo");
    auto* redo = window->findChild<QToolButton*>("UndoRedo");
    ASSERT_NE(undo, nullptr);
    ASSERT_NE(redo, nullptr);
    EXPECT_TRUE(undo->isEnabled());
    EXPECT_FALSE(redo->isEnabled());
    QTest::mouseClick(undo, Qt::LeftButton);
    Settle();
    EXPECT_EQ(CopyDocument(canvas).pixels, blank.pixels);
    window->updateUndoRedoEnables();
    EXPECT_TRUE(redo->isEnabled());
    QTest::mouseClick(redo, Qt::LeftButton);
    Settle();
    EXPECT_EQ(CopyDocument(canvas).pixels, painted.pixels);

    Press(QKeySequence(Qt::CTRL | Qt::Key_S));
    EXPECT_FALSE(canvas->hasUnsavedEdits());
    const std::string savedPainted = ReadBytes(path);
    EXPECT_FALSE(savedPainted.empty());
    EXPECT_NE(savedPainted, savedBlank);
    EXPECT_EQ(script->unanswered, 0);
    EXPECT_EQ(script->texts, QStringList());
}

}  // namespace
}  // namespace documents_test
