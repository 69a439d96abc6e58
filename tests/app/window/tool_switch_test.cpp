// Tool switching and the bars' way into the tool options through the real main window: every
// tool from its button, its Tool menu entry and its key; the liquify and pen-tail special cases;
// the conversions from the bar controls to the tool options; the snap keys and buttons.
#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <functional>
#include <memory>

#include "app/form/main_window_form.h"
#include "app/start/app_state.h"
#include "app/window/main_window.h"
#include "brush/engine/brush_manager.h"
#include "canvas/core/manager.h"
#include "canvas/core/tool_index.h"
#include "engine/document/snap_state.h"
#include "engine/document/tool_state.h"
#include "tests/app/menu_click.h"
#include "tests/app/window/option_bar_names.h"
#include "ui/widgets/slider_alpha.h"

namespace tool_switch_test {

using window_test::kBarNames;
using window_test::Options;

// Puts the main window through its tool switches and reads the outcome back as the current tool
// index, the checked button, the bar on show, and the option and snap state behind the bars.
// kTools holds the expected result per tool and is walked by click, by menu and by key. Bar
// controls are tested along one path: change a control, call readOptionBars, then look at the tool
// options or the snap state. The snap state belongs to a singleton manager and outlives the
// window, so the fixture puts it back, with the shape options, after each test.
neet::CMangaSnapState& Snap() {
    return *neet::CMangaManager::Instance().GetSnapState();
}

class ToolSwitchTest : public ::testing::Test {
protected:
    void SetUp() override {
        AppState::instance()->clearRecentLists();
        window = std::make_unique<MainWindow>();
        // Shown before any check, since isVisible is false for a bar as long as its window is
        // hidden.
        window_test::ShowWithRoomForTheBars(*window);
        window->setBrushTool();
    }
    void TearDown() override {
        // The window goes first, so that its bars can no longer feed these shared values after
        // they are put back.
        window.reset();
        Snap().kind = neet::kSnapOff;
        Snap().gridSnap = 0;
        Options().shapeMode = 0;
        Options().shapeConstrain = 0;
    }
    // Finds the bar by object name and gives null for an unknown one. The callers use the result
    // unchecked, so the names passed in must match those of the bars.
    QToolBar* Bar(const char* name) const { return window->findChild<QToolBar*>(name); }
    const OptionBarWidgets& Bars() const { return window->optionBars(); }
    // The names come out in the order of kBarNames. Tests compare with a one-entry list, so a
    // second visible bar fails as surely as a missing one.
    QStringList ShownBars() const {
        QStringList shown;
        for (const char* name : kBarNames) {
            if (Bar(name)->isVisible()) shown << name;
        }
        return shown;
    }
    // The tool indices whose buttons on the main tool bar are checked.
    QList<int> CheckedButtons() const {
        QList<int> checked;
        for (int i = 0; i < neet::kToolIndexCount; ++i) {
            QAction* action = window->toolAction(i);
            // widgetForAction gives null for an action that is not on this bar, so a tool without
            // a button there is left out even if its action is checked.
            if (Bar("ToolBar")->widgetForAction(action) && action->isChecked()) checked << i;
        }
        return checked;
    }
    // Goes through the widget the tool bar made for the action, as a user's click does. For a tool
    // without a button the ASSERT leaves only this helper; the calling test goes on.
    void ClickTool(int index) {
        auto* button =
            qobject_cast<QToolButton*>(Bar("ToolBar")->widgetForAction(window->toolAction(index)));
        ASSERT_NE(button, nullptr) << index;
        QTest::mouseClick(button, Qt::LeftButton);
    }

    std::unique_ptr<MainWindow> window;
};

// Each tool with its Tool menu entry, its key and the bar it shows.
struct TToolRow {
    int tool;
    // A member pointer and not an action, because the table is built once while each test has a
    // new window with its own form.
    QAction* MainWindowForm::*menu;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    // Tools can share a bar, as brush and eraser share BrushBar, so the bar alone does not tell
    // which tool is set.
    const char* bar;
};

// Liquify has no row here and is tested separately. The letters B, G, L, S and O each serve two
// tools told apart by Shift, so a lost or leftover modifier shows up as the wrong tool.
const TToolRow kTools[] = {
    {neet::kToolIndexBrush, &MainWindowForm::action_ToolBrush, Qt::Key_B, Qt::NoModifier,
     "BrushBar"},
    {neet::kToolIndexEraser, &MainWindowForm::action_ToolEraser, Qt::Key_E, Qt::NoModifier,
     "BrushBar"},
    {neet::kToolIndexDot, &MainWindowForm::action_ToolDotBrush, Qt::Key_B, Qt::ShiftModifier,
     "DotBar"},
    {neet::kToolIndexMove, &MainWindowForm::action_ToolMove, Qt::Key_V, Qt::NoModifier, "MoveBar"},
    {neet::kToolIndexBucket, &MainWindowForm::action_ToolBucket, Qt::Key_G, Qt::NoModifier,
     "BucketBar"},
    {neet::kToolIndexGradient, &MainWindowForm::action_ToolGradient, Qt::Key_G, Qt::ShiftModifier,
     "GradBar"},
    {neet::kToolIndexFill, &MainWindowForm::action_ToolFill, Qt::Key_N, Qt::NoModifier, "FillBar"},
    {neet::kToolIndexLassoFill, &MainWindowForm::action_ToolFillLasso, Qt::Key_L, Qt::ShiftModifier,
     "FillLassoBar"},
    {neet::kToolIndexSelect, &MainWindowForm::action_ToolSelect, Qt::Key_M, Qt::NoModifier,
     "SelectBar"},
    {neet::kToolIndexLasso, &MainWindowForm::action_ToolLasso, Qt::Key_L, Qt::NoModifier,
     "SelectBar"},
    {neet::kToolIndexWand, &MainWindowForm::action_ToolWand, Qt::Key_W, Qt::NoModifier, "WandBar"},
    {neet::kToolIndexSelectPen, &MainWindowForm::action_ToolSelectPen, Qt::Key_S, Qt::NoModifier,
     "SelectPenBar"},
    {neet::kToolIndexSelectEraser, &MainWindowForm::action_ToolSelectErase, Qt::Key_S,
     Qt::ShiftModifier, "SelectPenBar"},
    {neet::kToolIndexText, &MainWindowForm::action_ToolText, Qt::Key_T, Qt::NoModifier, "TextBar"},
    {neet::kToolIndexOperation, &MainWindowForm::action_ToolOp, Qt::Key_O, Qt::NoModifier,
     "PathBar"},
    {neet::kToolIndexPanelDivide, &MainWindowForm::action_toolDivide, Qt::Key_O, Qt::ShiftModifier,
     "DivideBar"},
    {neet::kToolIndexEyedropper, &MainWindowForm::action_ToolSpoit, Qt::Key_I, Qt::NoModifier,
     "SpoitBar"},
    {neet::kToolIndexHand, &MainWindowForm::action_ToolHand, Qt::Key_H, Qt::NoModifier, "NullBar"},
};

TEST_F(ToolSwitchTest, ButtonsMenuAndKeysSetTheToolItsButtonAndItsBar) {
    // A tool added to or dropped from the table has to be counted here too.
    ASSERT_EQ(std::size(kTools), 18u);
    // Three ways over 18 rows make 54 switches, each judged by the same three checks below.
    const std::function<void(const TToolRow&)> ways[] = {
        [&](const TToolRow& row) { ClickTool(row.tool); },
        [&](const TToolRow& row) {
            EXPECT_TRUE(menu_click::ClickMenuEntry(window.get(), window->form()->menu_Tool,
                                                   window->form()->*row.menu))
                << row.bar;
        },
        [&](const TToolRow& row) {
            QTest::keyClick(window.get(), row.key, row.modifiers);
            // Qt keeps the last key event's modifiers as the keyboard's: none is held after.
            QTest::keyRelease(window.get(), Qt::Key_Shift);
        },
    };
    // The number in a failure message tells the way: 0 is the button, 1 the menu entry, 2 the key.
    for (int way = 0; way < int(std::size(ways)); ++way) {
        for (const TToolRow& row : kTools) {
            // From a tool that is not the one asked for, so that every switch shows.
            window->setTool(row.tool == neet::kToolIndexHand ? neet::kToolIndexBrush
                                                             : neet::kToolIndexHand);
            ways[way](row);
            EXPECT_EQ(window->currentToolIndex(), row.tool) << way << " " << row.bar;
            EXPECT_EQ(CheckedButtons(), QList<int>{row.tool}) << way << " " << row.tool;
            EXPECT_EQ(ShownBars(), QStringList{row.bar}) << way << " " << row.tool;
        }
    }
}

TEST_F(ToolSwitchTest, LiquifyChecksNoButtonAndSetToolThreeDoesNothing) {
    window->setLiquifyTool();
    // The tool index reads as the brush during liquify, so the tool state is asked directly.
    EXPECT_TRUE(neet::CMangaManager::Instance().GetToolState()->IsLiquify());
    EXPECT_TRUE(CheckedButtons().isEmpty());
    EXPECT_EQ(ShownBars(), QStringList{"LiquifyBar"});
    // Liquify has no row of its own: as the pen tail stores it, it comes back as the brush.
    EXPECT_EQ(window->currentToolIndex(), neet::kToolIndexBrush);

    // Starting from the eraser makes the refusal visible: had setTool taken liquify, the index
    // would read as the brush.
    window->setEraserTool();
    window->setTool(neet::kToolIndexLiquify);
    EXPECT_EQ(window->currentToolIndex(), neet::kToolIndexEraser);
    EXPECT_FALSE(neet::CMangaManager::Instance().GetToolState()->IsLiquify());
    EXPECT_EQ(CheckedButtons(), QList<int>{neet::kToolIndexEraser});
    // The values just outside the range on either side, since valid indices run from 0 to the
    // count less one. Both leave the eraser in place.
    for (int outside : {-1, int(neet::kToolIndexCount)}) {
        window->setTool(outside);
        EXPECT_EQ(window->currentToolIndex(), neet::kToolIndexEraser);
    }
    // setTool(8) is the lasso fill, the tool bar's order.
    window->setTool(8);
    EXPECT_EQ(window->currentToolIndex(), neet::kToolIndexLassoFill);
}

TEST_F(ToolSwitchTest, PenTailLeavesTheToolAloneWithTheTabletWorkaround) {
    // With the workaround on, neither the pen tail's start nor its end changes the tool. The
    // select pen is a telling case, because without the workaround it does borrow another tool, as
    // the end of this test shows.
    window->setHuion(true);
    for (int tool : {neet::kToolIndexBrush, neet::kToolIndexSelectPen}) {
        window->setTool(tool);
        window->onPenTail(true);
        EXPECT_EQ(window->currentToolIndex(), tool);
        window->onPenTail(false);
        EXPECT_EQ(window->currentToolIndex(), tool);
    }
    // Off again, liquify borrows the eraser and comes back as the brush, its tool bar row.
    window->setHuion(false);
    window->setLiquifyTool();
    // The calls come in pairs: true borrows the eraser and false gives the tool back, so each pair
    // is finished before the next tool is tried.
    window->onPenTail(true);
    EXPECT_EQ(window->currentToolIndex(), neet::kToolIndexEraser);
    window->onPenTail(false);
    EXPECT_EQ(window->currentToolIndex(), neet::kToolIndexBrush);
    EXPECT_EQ(CheckedButtons(), QList<int>{neet::kToolIndexBrush});
    // The select pen borrows the select eraser and gets itself back.
    window->setSelectPenTool();
    window->onPenTail(true);
    EXPECT_EQ(window->currentToolIndex(), neet::kToolIndexSelectEraser);
    EXPECT_EQ(CheckedButtons(), QList<int>{neet::kToolIndexSelectEraser});
    window->onPenTail(false);
    EXPECT_EQ(window->currentToolIndex(), neet::kToolIndexSelectPen);
}

TEST_F(ToolSwitchTest, NoToolChangeTouchesTheSnapRulerOrNeedsADocument) {
    // A kind other than off, so that a switch which merely reset the ruler would be noticed too.
    Snap().kind = neet::kSnapRadial;
    for (const TToolRow& row : kTools) window->setTool(row.tool);
    EXPECT_EQ(Snap().kind, neet::kSnapRadial);
    // Without a canvas the switch step repaints nothing.
    EXPECT_EQ(window->fullToolRepaintCount(), 0);
}

TEST_F(ToolSwitchTest, BarsFeedTheToolOptions) {
    const OptionBarWidgets& b = Bars();
    // The cases run in this order on one window, and later ones build on what earlier ones left in
    // the controls. Stabilizer index 40 means 40, and beyond it the cases go up by tens: 41 gives
    // 40 + 10 = 50 and 46 gives 40 + 60 = 100. The expand combos are centred on index 3, so 0
    // gives -3, 3 gives 0 and 6 gives 3.
    const struct {
        const char* name;
        int tool;
        // May be empty: the case then tests what the tool switch alone makes of the boxes ticked
        // earlier.
        std::function<void()> change;
        // Evaluated only after the bars have been read; a predicate lets one case check two
        // options together.
        std::function<bool()> holds;
    } cases[] = {
        {"stabilizer 40", neet::kToolIndexBrush, [&] { b.brush.stabilizer->setCurrentIndex(40); },
         [] { return Options().correction == 40; }},
        {"stabilizer index 41", neet::kToolIndexBrush,
         [&] { b.brush.stabilizer->setCurrentIndex(41); },
         [] { return Options().correction == 50; }},
        {"stabilizer index 46", neet::kToolIndexBrush,
         [&] { b.brush.stabilizer->setCurrentIndex(46); },
         [] { return Options().correction == 100; }},
        {"wand gap index 4 off", neet::kToolIndexWand,
         [&] {
             // The box outranks the level: index 4 is chosen, yet 0 is expected. The next case
             // clicks the box without touching the level and gets 15; as the click toggles, it
             // needs the box left unchecked here.
             b.wand.gap.check->setChecked(false);
             b.wand.gap.level->setCurrentIndex(4);
         },
         [] { return Options().wandGapClose == 0; }},
        {"wand gap index 4 on", neet::kToolIndexWand,
         [&] { QTest::mouseClick(b.wand.gap.check, Qt::LeftButton); },
         [] { return Options().wandGapClose == 15; }},
        {"lasso gap index 0", neet::kToolIndexLassoFill,
         [&] {
             // With the box on, the lowest level gives 2 and not 0, so it stays distinct from gap
             // closing being off.
             b.fillLasso.gap.check->setChecked(true);
             b.fillLasso.gap.level->setCurrentIndex(0);
         },
         [] { return Options().lassoFillGapClose == 2; }},
        {"wand expand lowest", neet::kToolIndexWand,
         [&] { b.wand.expand.combo->setCurrentIndex(0); },
         [] { return Options().wandExpand == -3; }},
        {"bucket expand highest", neet::kToolIndexBucket,
         [&] { b.bucket.expand.combo->setCurrentIndex(6); },
         [] { return Options().bucketExpand == 3; }},
        {"lasso expand middle", neet::kToolIndexLassoFill,
         [&] { b.fillLasso.expand.combo->setCurrentIndex(3); },
         [] { return Options().lassoFillExpand == 0; }},
        {"circle", neet::kToolIndexBrush,
         [&] {
             // Index 6 gives mode 5, and in the later brush cases 7 gives 6 and 9 gives 8, one
             // less each time. The constrain flag is stored apart from the mode, which is how it
             // can outlast the box in the next case.
             b.brush.shape->setChecked(true);
             b.brush.shapeKind->setCurrentIndex(6);
         },
         [] { return Options().shapeMode == 5 && Options().shapeConstrain == 1; }},
        // The box off: no shape, and the circle's flag waits for the box to come back.
        {"shape box off", neet::kToolIndexBrush, [&] { b.brush.shape->setChecked(false); },
         [] { return Options().shapeMode == 0 && Options().shapeConstrain == 1; }},
        {"super ellipse", neet::kToolIndexBrush,
         [&] {
             // The previous case cleared the box, so it is ticked again and stays so for the cases
             // after this. Under the select tool the mode is still 0, though index 4 sets the
             // constrain flag; back on the brush, index 9 takes effect as mode 8.
             b.brush.shape->setChecked(true);
             b.brush.shapeKind->setCurrentIndex(7);
         },
         [] { return Options().shapeMode == 6 && Options().shapeConstrain == 0; }},
        {"square while selecting", neet::kToolIndexSelect,
         [&] { b.brush.shapeKind->setCurrentIndex(4); },
         [] { return Options().shapeMode == 0 && Options().shapeConstrain == 1; }},
        {"closed curve", neet::kToolIndexBrush, [&] { b.brush.shapeKind->setCurrentIndex(9); },
         [] { return Options().shapeMode == 8; }},
        {"roundness above", neet::kToolIndexBrush,
         [&] { b.brush.roundness.combo->setEditText("250"); },
         [] { return Options().shapeRoundness == 1.0; }},
        {"roundness below", neet::kToolIndexFill,
         [&] { b.fill.roundness.combo->setEditText("-9"); },
         [] { return Options().fillShapeRoundness == 0.0; }},
        {"roundness on the edge", neet::kToolIndexSelect,
         [&] { b.select.roundness.combo->setEditText("100"); },
         [] { return Options().selectRoundingAmount == 1.0; }},
        {"fill grid snap", neet::kToolIndexFill, [&] { b.fill.snapGrid->setChecked(true); },
         [] { return Snap().gridSnap == 1; }},
        {"fill box, bucket tool", neet::kToolIndexBucket, [] {},
         [] { return Snap().gridSnap == 1; }},
        {"fill box, select tool", neet::kToolIndexSelect, [] {},
         [] { return Snap().gridSnap == 0; }},
        {"select grid snap", neet::kToolIndexWand, [&] { b.select.snapGrid->setChecked(true); },
         [] { return Snap().gridSnap == 1; }},
        {"gradient without its box", neet::kToolIndexGradient, [] {},
         [] { return Snap().gridSnap == 0; }},
        {"gradient grid snap", neet::kToolIndexGradient, [&] { b.grad.snapGrid->setChecked(true); },
         [] { return Snap().gridSnap == 1; }},
        {"brush never snaps to the grid", neet::kToolIndexBrush, [] {},
         [] { return Snap().gridSnap == 0; }},
    };
    // Typed roundness is held to the range 0 to 1: 250 ends at 1.0, -9 at 0.0, and 100 is exactly
    // 1.0. For grid snap the tool decides which box counts: fill and bucket read the fill box, the
    // wand the select box, and the gradient its own. By the last case all three are ticked, and
    // the brush still gives 0.
    for (const auto& c : cases) {
        // The tool is set before the bars are read, because the same controls give different
        // options under different tools.
        window->setTool(c.tool);
        c.change();
        window->readOptionBars();
        EXPECT_TRUE(c.holds()) << c.name;
    }
}

TEST_F(ToolSwitchTest, LabelsFollowTheSlidersDraggedWithTheMouse) {
    window->setBucketTool();
    QSliderAlpha* slider = Bars().bucket.tolerance.slider;
    // width() - 1 is the last pixel inside the slider, so the click lands at its right end; the
    // opacity slider below is clicked at the left end, x = 0.
    QTest::mouseClick(slider, Qt::LeftButton, Qt::NoModifier,
                      QPoint(slider->width() - 1, slider->height() / 2));
    EXPECT_EQ(Bars().bucket.tolerance.value->text(), QString::number(slider->value()));
    // Rules out a click that left the slider at its low end, where a matching label would prove
    // little.
    EXPECT_GT(slider->value(), 1);
    window->setFillTool();
    slider = Bars().fill.opacity.slider;
    QTest::mouseClick(slider, Qt::LeftButton, Qt::NoModifier, QPoint(0, slider->height() / 2));
    EXPECT_LT(slider->value(), 255);
    // The slider counts to 255 while the label shows a percentage: a value of 128 gives 128 * 100
    // / 255.0 = 50.2, shown as "50 %". Dividing by 255.0 keeps the fraction for qRound.
    EXPECT_EQ(Bars().fill.opacity.value->text(),
              QString::number(qRound(slider->value() * 100 / 255.0)) + " %");
}

TEST_F(ToolSwitchTest, SnapKeysSetOneKindAndTheSettingsEntryFollows) {
    // Skips the bar's first action and takes the next ten. A button's position in this list equals
    // its snap kind, which the loop and the kSnapGuide lookup below depend on.
    QList<QAction*> snapButtons = Bar("BrushBar")->actions().mid(1, 10);
    ASSERT_EQ(snapButtons.size(), 10);
    // The order matters: a key's position here is the kind it sets, so key 1 gives kind 0 and key
    // 9 gives kind 8.
    const Qt::Key keys[] = {Qt::Key_1, Qt::Key_2, Qt::Key_3, Qt::Key_4, Qt::Key_5,
                            Qt::Key_6, Qt::Key_7, Qt::Key_8, Qt::Key_9};
    for (int kind = 0; kind < int(std::size(keys)); ++kind) {
        QTest::keyClick(window.get(), keys[kind]);
        EXPECT_EQ(Snap().kind, kind);
        // Looks at all ten buttons after each key, so a former button left checked fails just as a
        // missing check does.
        for (int i = 0; i < snapButtons.size(); ++i)
            EXPECT_EQ(snapButtons[i]->isChecked(), i == kind) << kind << " " << i;
        // Off, crisscross and grid leave the settings entry disabled; the other kinds set by these
        // keys enable it.
        const bool settable =
            kind != neet::kSnapOff && kind != neet::kSnapCrisscross && kind != neet::kSnapGrid;
        EXPECT_EQ(window->form()->action_SnapSettings->isEnabled(), settable) << kind;
        // Without a document there is nothing to set.
        EXPECT_FALSE(Snap().editing) << kind;
    }
    // The guide has a button and no key.
    snapButtons[neet::kSnapGuide]->trigger();
    EXPECT_EQ(Snap().kind, neet::kSnapGuide);
    EXPECT_TRUE(window->form()->action_SnapSettings->isEnabled());
    EXPECT_TRUE(window->form()->action_SnapGuide->isChecked());
    EXPECT_FALSE(window->form()->action_SnapGrid->isChecked());
}

}  // namespace tool_switch_test
