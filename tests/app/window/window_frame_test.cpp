// The window's frame through the real main window: the tool bar with its tool buttons, the undo
// bar, the snap buttons shared by three bars, their icons at both scales, and the default keys
// on the form's actions, including the one key two commands share.
#include <gtest/gtest.h>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QDockWidget>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMap>
#include <QSignalSpy>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <memory>
#include <utility>

#include "app/form/main_window_form.h"
#include "app/start/app_state.h"
#include "app/window/main_window.h"
#include "app/window/main_window_docks.h"
#include "base/system/ui_scale.h"
#include "canvas/core/manager.h"
#include "canvas/core/tool_index.h"
#include "engine/document/document.h"
#include "engine/document/snap_state.h"
#include "engine/document/tool_state.h"
#include "tests/base/system/ui_scale_guard.h"
#include "tests/ui/window_active.h"
#include "ui/canvas/widget_canvas.h"
#include "ui/hub/ui_hub.h"

namespace {

// Gives each test a new main window over process-wide state that outlives it: the recent lists in
// AppState and the snap kind in the manager. Both are reset before the window is built, so that
// its buttons start from snap off, and the snap kind is reset again after the window is gone. The
// helpers look things up by object name, so renaming a bar or an action breaks the tests that use
// it.
class WindowFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        AppState::instance()->clearRecentLists();
        neet::CMangaManager::Instance().GetSnapState()->kind = neet::kSnapOff;
        window = std::make_unique<MainWindow>();
    }
    void TearDown() override {
        // QTest's modifier releases carry the modifier itself, and Qt keeps the modifiers of the
        // last key event as the keyboard's state: a bare release leaves no modifier held.
        if (window) QTest::keyRelease(window.get(), Qt::Key_Shift);
        window.reset();
        neet::CMangaManager::Instance().GetSnapState()->kind = neet::kSnapOff;
    }
    // Shown and made the active window, so that its shortcuts are live.
    void Activate() {
        window->resize(1000, 800);
        window->show();
        QApplication::setActiveWindow(window.get());
        // A fatal assertion inside a helper returns from the helper only. When activation fails
        // the test is marked as failed but still runs on, so later shortcut checks may fail as a
        // consequence.
        ASSERT_TRUE(test_window::Activate(window.get()));
    }
    // Searches the whole child tree by object name and gives null when no bar has that name.
    QToolBar* Bar(const char* name) const { return window->findChild<QToolBar*>(name); }
    QString IconOf(const QObject* action) const {
        return UIIconManager::instance()->iconPath(action);
    }
    // Every action of the window that carries a key, with its key.
    QMap<QString, QKeySequence> Keys() const {
        // The map is ordered by object name, which lets two snapshots be compared directly. Two
        // actions with the same name would fall into one entry, so the size counts names and not
        // key sequences.
        QMap<QString, QKeySequence> keys;
        for (QAction* action : window->findChildren<QAction*>()) {
            if (!action->shortcut().isEmpty())
                keys.insert(action->objectName(), action->shortcut());
        }
        return keys;
    }

    std::unique_ptr<MainWindow> window;
};

TEST_F(WindowFrameTest, ToolBarHoldsTheToolsInOrder) {
    QToolBar* bar = Bar("ToolBar");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(window->toolBarArea(bar), Qt::LeftToolBarArea);
    // The expected size goes through the same scaling as the interface, so 24 is the size at scale
    // 1.
    const int size = neet::ScaleUI(24);
    EXPECT_EQ(bar->iconSize(), QSize(size, size));
    // Tool names, "|" for a separator.
    const char* const expected[] = {"tool_brush",
                                    "tool_eraser",
                                    "tool_dot",
                                    "|",
                                    "tool_move",
                                    "|",
                                    "tool_fill",
                                    "tool_fill_lasso",
                                    "tool_bucket",
                                    "tool_gradient",
                                    "|",
                                    "tool_select",
                                    "tool_lasso",
                                    "tool_magicwand",
                                    "tool_selectpen",
                                    "tool_selecteraser",
                                    "|",
                                    "tool_text",
                                    "tool_operation",
                                    "tool_divide",
                                    "|",
                                    "tool_eyedropper",
                                    "tool_hand"};
    const QList<QAction*> actions = bar->actions();
    // Fatal, because the loop below uses one index for both lists.
    ASSERT_EQ(actions.size(), int(std::size(expected)));
    int buttons = 0;
    for (int i = 0; i < actions.size(); ++i) {
        if (QString(expected[i]) == "|") {
            EXPECT_TRUE(actions[i]->isSeparator()) << i;
            continue;
        }
        ++buttons;
        // The names in the table double as icon names: "tool_brush" must give
        // ":/images/tool_brush.png". The plain suffix holds at scale 1; doubled icons end in
        // "_x2.png".
        EXPECT_EQ(IconOf(actions[i]), QString(":/images/%1.png").arg(expected[i])) << i;
        EXPECT_TRUE(actions[i]->text().isEmpty());
        EXPECT_TRUE(actions[i]->shortcut().isEmpty());
        EXPECT_EQ(actions[i]->toolTip(), actions[i]->statusTip());
    }
    // The table has 23 entries, 5 of them separators, which leaves 18 tools.
    EXPECT_EQ(buttons, 18);

    // Liquify is grouped with the others but sits on no bar; the brush starts checked.
    QAction* liquify = window->toolAction(neet::kToolIndexLiquify);
    ASSERT_NE(liquify, nullptr);
    EXPECT_FALSE(actions.contains(liquify));
    for (QToolBar* any : window->findChildren<QToolBar*>())
        EXPECT_FALSE(any->actions().contains(liquify));
    // The 18 tools on the bar plus liquify make 19.
    EXPECT_EQ(window->toolActionGroup->actions().size(), 19);
    EXPECT_TRUE(window->toolActionGroup->isExclusive());
    int checked = 0;
    // Each isChecked() adds 0 or 1, so the sum is the number of checked tools, the hidden liquify
    // included.
    for (QAction* a : window->toolActionGroup->actions()) checked += a->isChecked();
    EXPECT_EQ(checked, 1);
    EXPECT_EQ(window->toolActionGroup->checkedAction(), window->toolActionBrush);
    EXPECT_EQ(window->toolActionFillLasso->toolTip(), "Lasso Fill");
    EXPECT_EQ(window->toolActionBrush->toolTip(), "Brush Tool");
    EXPECT_EQ(window->toolActionHand->statusTip(), "Hand Tool");
}

TEST_F(WindowFrameTest, ToolButtonsAndToolMenuShareTheSlots) {
    // The test drives the bar's actions and the form's menu actions in turn. They are separate
    // QAction objects, so the checked state of one has to follow the slot run by the other.
    window->toolActionEraser->trigger();
    EXPECT_EQ(window->currentToolIndex(), neet::kToolIndexEraser);
    EXPECT_TRUE(window->toolActionEraser->isChecked());
    // The menu's liquify leaves no visible button checked; another tool checks its button.
    window->form()->action_ToolLiquify->trigger();
    EXPECT_TRUE(neet::CMangaManager::Instance().GetToolState()->IsLiquify());
    // Liquify is a flag in the tool state beside the tool index. While it is on, the index still
    // reads as the brush, so the index alone cannot tell the two apart.
    EXPECT_EQ(window->currentToolIndex(), neet::kToolIndexBrush);
    for (QAction* a : Bar("ToolBar")->actions()) EXPECT_FALSE(a->isChecked());
    window->form()->action_ToolSpoit->trigger();
    EXPECT_TRUE(window->toolActionEyedropper->isChecked());
    EXPECT_FALSE(window->toolActionLiquify->isChecked());
    // The checked button clicked again stays checked and runs its slot again.
    QSignalSpy spy(window->toolActionEyedropper, &QAction::triggered);
    // In an exclusive group a click cannot uncheck the current action, yet triggered is still
    // emitted. A slot tied to toggled would miss this second click.
    window->toolActionEyedropper->trigger();
    EXPECT_EQ(spy.count(), 1);
    EXPECT_TRUE(window->toolActionEyedropper->isChecked());
    window->form()->action_ToolBrush->trigger();
    EXPECT_EQ(window->toolActionGroup->checkedAction(), window->toolActionBrush);
}

TEST_F(WindowFrameTest, UndoBarComesFirstInTheTopArea) {
    // The bars get their positions when the window is shown and laid out, and the x comparison
    // below depends on that.
    Activate();
    QToolBar* undo = Bar("UndoBar");
    QToolBar* brush = Bar("BrushBar");
    ASSERT_NE(undo, nullptr);
    ASSERT_NE(brush, nullptr);
    EXPECT_EQ(window->toolBarArea(undo), Qt::TopToolBarArea);
    EXPECT_EQ(window->toolBarArea(brush), Qt::TopToolBarArea);
    EXPECT_LT(undo->geometry().x(), brush->geometry().x());
    const struct {
        const char* name;
        const char* icon;
        const char* tip;
    } cases[] = {{"UndoUndo", ":/images/icon_undo.png", "Undo"},
                 {"UndoRedo", ":/images/icon_redo.png", "Redo"}};
    for (const auto& c : cases) {
        auto* button = undo->findChild<QToolButton*>(c.name);
        ASSERT_NE(button, nullptr) << c.name;
        EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);
        EXPECT_EQ(button->toolTip(), c.tip);
        // The icon path is registered for the action and not for the button, so the lookup goes
        // through the default action.
        EXPECT_EQ(IconOf(button->defaultAction()), c.icon);
        // Nothing to undo without a document.
        EXPECT_FALSE(button->isEnabled()) << c.name;
        EXPECT_TRUE(button->isVisible());
    }
}

TEST_F(WindowFrameTest, SnapButtonsAreSharedByThreeBars) {
    Activate();
    const char* const icons[] = {"snap_off",    "snap_para",   "snap_xy",     "snap_four",
                                 "snap_radial", "snap_circle", "snap_curve",  "snap_3d",
                                 "snap_grid",   "snap_guide",  "snap_setting"};
    // Filled from the first bar and compared with the other two. The lists compare pointers, so
    // the bars must hold the very same QAction objects; equal copies would fail.
    QList<QAction*> shared;
    for (const char* name : {"BrushBar", "DotBar", "SelectPenBar"}) {
        QToolBar* bar = Bar(name);
        ASSERT_NE(bar, nullptr) << name;
        EXPECT_EQ(window->toolBarArea(bar), Qt::TopToolBarArea);
        EXPECT_EQ(bar->iconSize(), QSize(neet::ScaleUI(18), neet::ScaleUI(18)));
        // The label and the snap buttons lead; the bar's own controls follow them.
        const QList<QAction*> actions = bar->actions().mid(0, 12);
        // One label and eleven snap buttons make twelve. mid() returns fewer when the bar is
        // short, so this stops the test before actions[0] is read from an empty list.
        ASSERT_EQ(actions.size(), 12) << name;
        // The label sits on the bar through an action of its own, and widgetForAction gives back
        // the widget behind it.
        auto* label = qobject_cast<QLabel*>(bar->widgetForAction(actions[0]));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), "Snap");
        EXPECT_EQ(label->margin(), neet::ScaleUI(4));
        const QList<QAction*> snaps = actions.mid(1);
        if (shared.isEmpty()) shared = snaps;
        EXPECT_EQ(snaps, shared) << name << " shares the same actions";
    }
    // Only the brush bar shows at creation.
    EXPECT_TRUE(Bar("BrushBar")->isVisible());
    EXPECT_FALSE(Bar("DotBar")->isVisible());
    EXPECT_FALSE(Bar("SelectPenBar")->isVisible());

    for (int i = 0; i < 11; ++i) {
        EXPECT_EQ(IconOf(shared[i]), QString(":/images/%1.png").arg(icons[i])) << i;
        // Indexes 0 to 9 are the modes and can be checked. Index 10 is the setting button, a plain
        // command that stays outside the exclusive group.
        EXPECT_EQ(shared[i]->isCheckable(), i < 10) << i;
        EXPECT_EQ(shared[i]->isChecked(), i == 0) << i;
        EXPECT_FALSE(shared[i]->toolTip().isEmpty());
    }
    EXPECT_EQ(shared[0]->toolTip(), "Snap Off");
    EXPECT_EQ(shared[7]->toolTip(), "3D Perspective Snap");
    QActionGroup* group = shared[0]->actionGroup();
    ASSERT_NE(group, nullptr);
    EXPECT_TRUE(group->isExclusive());
    EXPECT_EQ(group->actions(), shared.mid(0, 10));
    EXPECT_EQ(shared[10]->actionGroup(), nullptr);

    // A mode button checks itself alone and sets the ruler; the setting button needs a canvas.
    const neet::CMangaSnapState* snap = neet::CMangaManager::Instance().GetSnapState();
    // Index 4 is snap_radial in the icon list, so the engine's kind must become kSnapRadial and
    // button 0 must lose its check.
    shared[4]->trigger();
    EXPECT_EQ(snap->kind, neet::kSnapRadial);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(shared[i]->isChecked(), i == 4) << i;
    EXPECT_FALSE(shared[10]->isEnabled());
    // Qt ignores trigger() on a disabled action, and this one is not checkable either, so the
    // selected mode stays as it was.
    shared[10]->trigger();
    EXPECT_FALSE(shared[10]->isChecked());
    // The engine's kind brought back to the buttons.
    neet::CMangaManager::Instance().GetSnapState()->kind = neet::kSnapGrid;
    // The kind was written straight into the engine's state, which leaves the buttons behind it.
    // This call copies the kind to them: kSnapGrid checks index 8 and, through the group, unchecks
    // index 4.
    window->applySnapButton();
    EXPECT_TRUE(shared[8]->isChecked());
    EXPECT_FALSE(shared[4]->isChecked());
}

TEST_F(WindowFrameTest, EveryIconResolvesAtBothScales) {
    // Run once for the window at normal scale and once for a doubled one, with the suffix telling
    // which set of files is expected.
    const auto check = [this](MainWindow& w, const QString& suffix) {
        QList<QObject*> iconic;
        for (QAction* a : w.toolActionGroup->actions()) iconic << a;
        // Starts at 1 to leave out the label, which has no icon, and takes the eleven snap
        // buttons.
        for (QAction* a : w.findChild<QToolBar*>("BrushBar")->actions().mid(1, 11)) iconic << a;
        for (const char* name : {"UndoUndo", "UndoRedo"})
            iconic << w.findChild<QToolButton*>(name)->defaultAction();
        // The option bars' own buttons: the move steps, selection modes and liquify modes.
        const OptionBarWidgets& bars = w.optionBars();
        for (QAction* a : {bars.move.left, bars.move.up, bars.move.down, bars.move.right})
            iconic << a;
        for (QAction* a : bars.select.modes) iconic << a;
        for (QAction* a : bars.liquify.modes) iconic << a;
        // Counts 45 icons in all, so that a button missing from a list cannot make the loop pass
        // with less to check.
        EXPECT_EQ(iconic.size(), 19 + 11 + 2 + 4 + 4 + 5);
        for (QObject* object : iconic) {
            // The path comes from the icon manager, which knows the file registered for the
            // object. The QIcon itself does not give its file name back, so it is only checked for
            // being non-null.
            const QString path = IconOf(object);
            EXPECT_TRUE(path.endsWith(suffix)) << path.toStdString();
            EXPECT_TRUE(QFile::exists(path)) << path.toStdString();
            EXPECT_FALSE(static_cast<QAction*>(object)->icon().isNull()) << path.toStdString();
            // A drawing that came out (nearly) empty is as bad as a missing file.
            const QImage image(path);
            int inked = 0;
            for (int y = 0; y < image.height(); ++y) {
                // A pixel counts as inked when its alpha is above 128, so faint edges do not
                // count.
                for (int x = 0; x < image.width(); ++x) inked += qAlpha(image.pixel(x, y)) > 128;
            }
            // Asks for ink on at least a twentieth of the picture. A 24 by 24 icon has 576 pixels,
            // so 28 inked ones are too few (560) and 29 are enough (580).
            EXPECT_GE(inked * 20, image.width() * image.height()) << path.toStdString();
        }
    };
    check(*window, QString(".png"));
    // The suffix ".png" also matches "_x2.png", so the check above would accept doubled icons.
    // This loop rules them out for the tools.
    for (QAction* a : window->toolActionGroup->actions()) EXPECT_FALSE(IconOf(a).contains("_x2"));
    window.reset();
    // Declared before the window, so the window is built at scale 2 and, as locals go in reverse
    // order, is destroyed before the guard.
    ScaleGuard scale(2.0);
    MainWindow large;
    check(large, QString("_x2.png"));
    EXPECT_EQ(large.findChild<QToolBar*>("ToolBar")->iconSize(), QSize(48, 48));
}

TEST_F(WindowFrameTest, SeventySixActionsCarryTheDefaultKeys) {
    const QMap<QString, QKeySequence> keys = Keys();
    // Counts actions and not different keys: Ctrl+Shift+N is on two of them, and the fixed Tab key
    // is included.
    EXPECT_EQ(keys.size(), 76);
    const struct {
        const char* action;
        QKeySequence key;
    } cases[] = {
        {"action_ViewZoomIn", QKeySequence(Qt::CTRL | Qt::Key_Plus)},
        {"action_ViewZoomOut", QKeySequence(Qt::CTRL | Qt::Key_Minus)},
        {"action_LayerClearThrough", QKeySequence(Qt::SHIFT | Qt::Key_Delete)},
        {"action_toolDivide", QKeySequence(Qt::SHIFT | Qt::Key_O)},
        {"action_EditResolution", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_I)},
        {"action_EditUndo", QKeySequence(Qt::CTRL | Qt::Key_Z)},
        {"action_FileSave", QKeySequence(Qt::CTRL | Qt::Key_S)},
        {"action_FileNewClip", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N)},
        {"action_LayerAddARGB", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N)},
        {"action_BrushPrevSize", QKeySequence(Qt::Key_BracketLeft)},
        {"action_BrushOpacityUp", QKeySequence(Qt::Key_F12)},
        {"action_SnapSettings", QKeySequence(Qt::Key_0)},
        {"action_LayerFill", QKeySequence(Qt::Key_Insert)},
        {"action_AnimeOnionLower", QKeySequence(Qt::CTRL | Qt::Key_Down)},
        {"action_ToolOp", QKeySequence(Qt::Key_O)},
        {"action_WindowShowHide", QKeySequence(Qt::Key_Tab)},
    };
    // value() gives an empty sequence for a name that is not in the map, so an action that lost
    // its key fails here under its own name.
    for (const auto& c : cases) EXPECT_EQ(keys.value(c.action), c.key) << c.action;
    // The reserved close key, unregistered ids and tool-bar buttons carry nothing.
    EXPECT_FALSE(keys.values().contains(QKeySequence(Qt::CTRL | Qt::Key_W)));
    for (const char* none :
         {"action_FileClose", "action_FileRasterize", "action_FileExportAGIF",
          "action_FileExportAPNG", "action_FilterColorBalance", "action_FilterMotionBlur",
          "action_FilterRadialBlur", "action_FilterLensBlur", "action_SelectGauss",
          "action_SelectRectize", "action_SnapSave", "action_ToolLiquify"})
        EXPECT_FALSE(keys.contains(none)) << none;
    // The tool keys belong to the form's menu actions. The same key on a bar action as well would
    // give Qt two candidates for one press.
    for (QAction* a : window->toolActionGroup->actions()) EXPECT_TRUE(a->shortcut().isEmpty());
}

TEST_F(WindowFrameTest, PairingCoversTheTableAndItsExtraIds) {
    // Fatal, because the loop below asks for every pair up to 161.
    ASSERT_EQ(MainWindow::shortcutPairCount(), 161);
    const CommandTable& table = UIHub::instance()->commandTable;
    int unregistered = 0;
    // A set drops duplicates, so its final size of 161 shows that no action is paired twice.
    QSet<QAction*> actions;
    for (int i = 0; i < 161; ++i) {
        ASSERT_NE(window->shortcutPairAction(i), nullptr) << i;
        actions.insert(window->shortcutPairAction(i));
        // A negative index means the table has no command with that id; the comparison adds 1 for
        // each such pair.
        unregistered += table.indexOf(MainWindow::shortcutPairId(i)) < 0;
    }
    EXPECT_EQ(actions.size(), 161);
    EXPECT_EQ(unregistered, 10);
    // Every command but the one without an action is paired.
    EXPECT_EQ(161 - unregistered, 152 - 1);
    // Its Tab key does not come from the pairing, which is why clearing the shortcuts leaves it
    // alone.
    EXPECT_FALSE(actions.contains(window->form()->action_WindowShowHide));
}

TEST_F(WindowFrameTest, ClearingAndApplyingTwiceEqualsOnce) {
    // The snapshot of the default keys that each later round must come back to exactly.
    const QMap<QString, QKeySequence> once = Keys();
    window->clearShortcuts();
    // Only the fixed Tab key stays.
    EXPECT_EQ(Keys().keys(), QStringList({"action_WindowShowHide"}));
    window->applyShortcuts();
    window->applyShortcuts();
    EXPECT_EQ(Keys(), once);
    window->clearShortcuts();
    // Called right after a clear, so it has to bring the whole key set back by itself.
    window->setupMenuRoles();
    EXPECT_EQ(Keys(), once);

    // A binding moved in the table ends on the new action only; an unbound one loses its key.
    CommandTable& table = UIHub::instance()->commandTable;
    // Only the id and the key are filled in. With no modifier set, the result expected below is F5
    // alone.
    CommandEntry moved;
    moved.id = "ToolHand";
    moved.key = "F5";
    table.setBinding(moved);
    table.clearBindingsOf("FileOpen");
    // Among the paired actions that a shorter clearing list would miss.
    for (const char* id : {"SnapGrid", "BrushPrevSize", "BrushOpacityUp", "ViewGridSettings"})
        table.clearBindingsOf(id);
    // Clearing comes first because applying can only add what the table still holds. A command
    // that lost its binding has nothing to apply, so the clear is what removes its old key.
    window->clearShortcuts();
    window->applyShortcuts();
    EXPECT_EQ(window->form()->action_ToolHand->shortcut(), QKeySequence(Qt::Key_F5));
    for (QAction* unbound :
         {window->form()->action_FileOpen, window->form()->action_SnapGrid,
          window->form()->action_BrushPrevSize, window->form()->action_BrushOpacityUp,
          window->form()->action_ViewGridSettings})
        EXPECT_TRUE(unbound->shortcut().isEmpty()) << unbound->objectName().toStdString();
    // Ctrl+W is never put on an action, and the table forgets it.
    CommandEntry close;
    close.id = "FileEnv";
    close.key = "W";
    close.ctrl = true;
    table.setBinding(close);
    window->clearShortcuts();
    window->applyShortcuts();
    EXPECT_TRUE(window->form()->action_FileEnv->shortcut().isEmpty());
    EXPECT_EQ(table.keyText("FileEnv"), "");
    // The table belongs to the hub and not to this window, so changed bindings would carry over to
    // later tests. The checks above are non-fatal, so this line is reached even when one of them
    // fails.
    table.resetDefaults();
    window->clearShortcuts();
    window->applyShortcuts();
    EXPECT_EQ(Keys(), once);
}

TEST_F(WindowFrameTest, SetActionShortcutKeepsTheKeyForAnEmptySequence) {
    QAction* action = window->form()->action_FileEnv;
    // An empty sequence means no change here and does not remove a key, so the default Ctrl+K
    // stays. Removing keys is the work of clearShortcuts().
    window->setActionShortcut(action, QKeySequence());
    EXPECT_EQ(action->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_K));
    window->setActionShortcut(action, QKeySequence(Qt::Key_F7));
    EXPECT_EQ(action->shortcut(), QKeySequence(Qt::Key_F7));
    // A null action must be accepted; getting past this call is the whole check.
    window->setActionShortcut(nullptr, QKeySequence(Qt::Key_F7));
}

TEST_F(WindowFrameTest, SharedKeyRunsTheFirstEnabledCommand) {
    // New via Clipboard is offered while the clipboard holds an image; each run opens it.
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(Qt::black);
    // Set before the window is activated, so that the clipboard command is already enabled at the
    // first key press.
    QApplication::clipboard()->setImage(image);
    Activate();
    QAction* clip = window->form()->action_FileNewClip;
    QAction* layer = window->form()->action_LayerAddARGB;
    QSignalSpy clipSpy(clip, &QAction::triggered);
    QSignalSpy layerSpy(layer, &QAction::triggered);
    // Both actions are enabled and hold this key. Qt alone reports such a press as ambiguous and
    // triggers neither action, so a count of 1 shows that the window picks one itself.
    QTest::keyClick(window.get(), Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(clipSpy.count(), 1);
    EXPECT_EQ(layerSpy.count(), 0);
    QTest::keyClick(window.get(), Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(clipSpy.count(), 2) << "every press, not every other one";
    EXPECT_EQ(layerSpy.count(), 0);
    QApplication::clipboard()->clear();
    // Brings the enabled states in line with the emptied clipboard before the next press; with the
    // clipboard command off, the key falls to the layer command.
    window->updateMenuStates();
    ASSERT_FALSE(clip->isEnabled());
    QTest::keyClick(window.get(), Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(clipSpy.count(), 2);
    EXPECT_EQ(layerSpy.count(), 1);
    QApplication::clipboard()->setImage(image);
    window->updateMenuStates();
    // Disabled after the update, so that the update cannot switch it on again. Now the clipboard
    // command is the only enabled holder of the key.
    layer->setEnabled(false);
    QTest::keyClick(window.get(), Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(clipSpy.count(), 3);
    EXPECT_EQ(layerSpy.count(), 1);
    // The clipboard command ran three times and each run opened one canvas; the layer command
    // opened none.
    EXPECT_EQ(window->canvasList().size(), 3u);
    for (WidgetCanvas* canvas : window->canvasList()) {
        // The widget and the engine each keep a modified flag. Both are cleared so that the window
        // is torn down without unsaved documents.
        canvas->setModified(false);
        canvas->engine()->ClearModified();
    }
    QApplication::clipboard()->clear();
}

TEST_F(WindowFrameTest, AKeySharedInAnotherWindowRunsNoneOfTheMenuCommands) {
    Activate();
    // Has no parent, so it is a top-level window of its own and the main window's handling of the
    // shared key must not reach into it.
    QWidget other;
    // Declared after its parent, so it is destroyed first and leaves the parent's child list
    // before the parent would delete it.
    QAction first("first", &other);
    QAction second("second", &other);
    for (QAction* a : {&first, &second}) {
        // The same sequence as the main window's shared pair, again on two enabled actions, so the
        // press is ambiguous in this window as well.
        a->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N));
        other.addAction(a);
    }
    other.show();
    QApplication::setActiveWindow(&other);
    ASSERT_TRUE(test_window::Activate(&other));
    QSignalSpy clip(window->form()->action_FileNewClip, &QAction::triggered);
    QSignalSpy layer(window->form()->action_LayerAddARGB, &QAction::triggered);
    QTest::keyClick(&other, Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    // The bare release clears the modifiers Qt remembers, as in TearDown, but is sent to the
    // window that received the key.
    QTest::keyRelease(&other, Qt::Key_Shift);
    EXPECT_EQ(clip.count(), 0);
    EXPECT_EQ(layer.count(), 0);
}

TEST_F(WindowFrameTest, ToolAndSnapKeysKeepWorkingAfterBarClicks) {
    Activate();
    // Kept for the comparison after the three clicks. A bar button that took the focus could keep
    // later single keys from working as shortcuts.
    QWidget* focusBefore = QApplication::focusWidget();
    // Clicks on bar controls take no focus.
    auto* snapButton =
        qobject_cast<QToolButton*>(Bar("BrushBar")->widgetForAction(Bar("BrushBar")->actions()[2]));
    ASSERT_NE(snapButton, nullptr);
    // On the brush bar index 0 is the label, 1 is snap off and 2 is parallel, so this click sets
    // the ruler checked below.
    QTest::mouseClick(snapButton, Qt::LeftButton);
    // Undo is disabled without a document, so the click runs nothing; it is here to show that even
    // this button leaves the focus alone.
    QTest::mouseClick(Bar("UndoBar")->findChild<QToolButton*>("UndoUndo"), Qt::LeftButton);
    auto* eraserButton =
        qobject_cast<QToolButton*>(Bar("ToolBar")->widgetForAction(window->toolActionEraser));
    ASSERT_NE(eraserButton, nullptr);
    QTest::mouseClick(eraserButton, Qt::LeftButton);
    EXPECT_EQ(window->currentToolIndex(), neet::kToolIndexEraser);
    EXPECT_EQ(neet::CMangaManager::Instance().GetSnapState()->kind, neet::kSnapParallel);
    EXPECT_EQ(QApplication::focusWidget(), focusBefore);

    QSignalSpy brushKey(window->form()->action_ToolBrush, &QAction::triggered);
    // The key triggers the menu's action, while the button checked afterwards is the bar's own
    // action, so the slot has to update it.
    QTest::keyClick(window.get(), Qt::Key_B);
    EXPECT_EQ(brushKey.count(), 1);
    EXPECT_TRUE(window->toolActionBrush->isChecked());
    QTest::keyClick(window.get(), Qt::Key_1);
    EXPECT_EQ(neet::CMangaManager::Instance().GetSnapState()->kind, neet::kSnapOff);
    EXPECT_TRUE(Bar("BrushBar")->actions()[1]->isChecked());
    // The parallel key reaches the menu's slot, which sets the same ruler.
    QTest::keyClick(window.get(), Qt::Key_2);
    EXPECT_EQ(neet::CMangaManager::Instance().GetSnapState()->kind, neet::kSnapParallel);
    QSignalSpy tab(window->form()->action_WindowShowHide, &QAction::triggered);
    // Tab normally moves the focus between widgets in Qt. The count below shows that the shortcut
    // takes it first.
    QTest::keyClick(window.get(), Qt::Key_Tab);
    EXPECT_EQ(tab.count(), 1);
}

TEST_F(WindowFrameTest, PenTailSwitchesToTheEraserAndBack) {
    const struct {
        int tool;
        int whileDown;
    } cases[] = {
        {neet::kToolIndexBrush, neet::kToolIndexEraser},
        {neet::kToolIndexSelectPen, neet::kToolIndexSelectEraser},
        {neet::kToolIndexHand, neet::kToolIndexEraser},
        // Already erasing: nothing changes, down or up.
        {neet::kToolIndexEraser, neet::kToolIndexEraser},
        {neet::kToolIndexSelectEraser, neet::kToolIndexSelectEraser},
    };
    for (const auto& c : cases) {
        // Sets the starting tool for each row, so no row depends on how the one before it ended.
        window->setTool(c.tool);
        window->onPenTail(true);
        EXPECT_EQ(window->currentToolIndex(), c.whileDown) << c.tool;
        EXPECT_TRUE(window->toolAction(c.whileDown)->isChecked());
        // A second touch while down changes nothing.
        window->onPenTail(true);
        EXPECT_EQ(window->currentToolIndex(), c.whileDown) << c.tool;
        // The lift must return to the tool held at the first touch. If the repeated touch had
        // stored the current tool, the brush row would come back to the eraser.
        window->onPenTail(false);
        EXPECT_EQ(window->currentToolIndex(), c.tool) << c.tool;
        EXPECT_TRUE(window->toolAction(c.tool)->isChecked());
        // A lift without a touch does nothing.
        window->onPenTail(false);
        EXPECT_EQ(window->currentToolIndex(), c.tool) << c.tool;
    }
}

TEST_F(WindowFrameTest, LowWindowsShrinkTheBarIconsOnlyWhenAsked) {
    // The fixture's window goes before the scale changes, so each row has only the window it
    // builds itself.
    window.reset();
    const struct {
        double scale;
        int main, snap;            // as built
        // Three quarters of 24 is 18, and 18 would give 13.5 and is raised to 18. At scale 2, 48
        // gives 36 and 36 gives 27, both above the minimum.
        int smallMain, smallSnap;  // below 800 pixels: three quarters, 18 at least
    } cases[] = {{1.0, 24, 18, 18, 18}, {2.0, 48, 36, 36, 27}};
    for (const auto& c : cases) {
        ScaleGuard scale(c.scale);
        MainWindow w;
        // At scale 2 the left dock column's minimum with the brush preview and brush list docks is
        // 851 pixels, taller than the heights this test needs; those two are closed.
        for (int index : {kDockBrushPreview, kDockBrush}) w.dock(index)->close();
        // Shown before any resize, because Qt holds back the resize event of a hidden widget until
        // it is shown.
        w.show();
        const auto sizes = [&w] {
            return std::make_pair(w.findChild<QToolBar*>("ToolBar")->iconSize().width(),
                                  w.findChild<QToolBar*>("BrushBar")->iconSize().width());
        };
        // Off: nothing changes at any height.
        w.resize(1000, 700);
        EXPECT_EQ(sizes(), std::make_pair(c.main, c.snap)) << c.scale;
        // Back to a tall window before the option is switched on, so the steps that follow
        // approach the limit from above.
        w.resize(1000, 900);
        w.setAdjustIconSize(true);
        w.resize(1000, 800);
        EXPECT_EQ(sizes(), std::make_pair(c.main, c.snap)) << c.scale;
        // 799 is the first height that shrinks the icons; 800 itself still keeps the full size.
        w.resize(1000, 799);
        EXPECT_EQ(sizes(), std::make_pair(c.smallMain, c.smallSnap)) << c.scale;
        EXPECT_GE(w.findChild<QToolBar*>("UndoBar")->iconSize().width(), 18);
        // Growing back restores the built sizes, so they must be kept apart from the shrunken
        // ones: 48 shrinks to 36 and has to return to 48.
        w.resize(1000, 800);
        EXPECT_EQ(sizes(), std::make_pair(c.main, c.snap)) << c.scale;
    }
}

}  // namespace
