// Tools, the move bar's arrows and the snap commands with a document open in the real window:
// no tool changes under a stroke, the switch step commits pending moves and repaints the whole
// canvas only when it must, each arrow press is one step (and none without "Each"), and the
// snap keys enter and leave the rulers' setting mode without touching the history.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <string>
#include <vector>

#include "app/form/main_window_form.h"
#include "canvas/core/manager.h"
#include "canvas/core/tool_index.h"
#include "canvas/input/canvas.h"
#include "canvas/view/view.h"
#include "engine/document/document.h"
#include "engine/document/drawing_aids.h"
#include "engine/document/snap_state.h"
#include "engine/history/undo.h"
#include "tests/app/documents/documents_support.h"
#include "tests/ui/window_active.h"

namespace documents_test {
namespace {

neet::CMangaSnapState& Snap() {
    return *neet::CMangaManager::Instance().GetSnapState();
}

int Steps(WidgetCanvas* canvas) {
    return int(canvas->canvas()->GetUndo()->GetUndoableSlots().size());
}

std::string NewestLabel(WidgetCanvas* canvas) {
    neet::CMangaUndo* undo = canvas->canvas()->GetUndo();
    const std::vector<int> undoable = undo->GetUndoableSlots();
    return undoable.empty() ? std::string() : undo->GetUndoItem(undoable.back())->label;
}

// The left edge of the painted pixels over every 32-bit layer; -1 when nothing is painted.
int LeftmostPainted(const TDocumentCopy& copy) {
    int left = -1;
    for (const std::vector<uint32_t>& pixels : copy.pixels) {
        for (size_t i = 0; i < pixels.size(); ++i) {
            const int x = int(i % size_t(copy.width));
            if ((pixels[i] >> 24) != 0 && (left < 0 || x < left)) left = x;
        }
    }
    return left;
}

class ToolDocumentTest : public DocumentWindowTest {
protected:
    void SetUp() override {
        DocumentWindowTest::SetUp();
        // Wide enough for every option bar to show all its controls.
        window->resize(2600, 800);
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(test_window::Activate(window.get()));
    }
    void TearDown() override {
        neet::CMangaSnapState& snap = Snap();
        snap.kind = neet::kSnapOff;
        snap.editing = false;
        snap.vanishCount = 0;
        snap.points.clear();
        snap.savedPoints.clear();
        DocumentWindowTest::TearDown();
    }
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(window.get(), key, modifiers);
        if (modifiers != Qt::NoModifier) QTest::keyRelease(window.get(), Qt::Key_Shift);
        Settle();
    }
    void Mouse(WidgetCanvas* canvas, QEvent::Type type, QPointF p) {
        QMouseEvent event(type, p, canvas->mapToGlobal(p.toPoint()),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(canvas, &event);
    }
    void ClickMoveArrow(QAction* arrow) {
        auto* button =
            qobject_cast<QToolButton*>(window->optionBars().move.bar->widgetForAction(arrow));
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        Settle();
    }
};

TEST_F(ToolDocumentTest, NoToolChangesUnderAStroke) {
    WidgetCanvas* canvas = NewDocument(200, 150, 72);
    ASSERT_NE(canvas, nullptr);
    Stroke(canvas, QPointF(20, 20), QPointF(60, 20), 8);
    const int steps = Steps(canvas);
    Mouse(canvas, QEvent::MouseButtonPress, QPointF(20, 40));
    Mouse(canvas, QEvent::MouseMove, QPointF(60, 40));
    ASSERT_TRUE(Drain(canvas));
    ASSERT_TRUE(window->isMenuForbidden());
    Key(Qt::Key_E);
    window->form()->action_ToolHand->trigger();
    window->toolAction(neet::kToolIndexSelectPen)->trigger();
    window->setLiquifyTool();
    EXPECT_EQ(window->currentToolIndex(), neet::kToolIndexBrush);
    EXPECT_TRUE(window->toolActionBrush->isChecked());
    EXPECT_TRUE(window->optionBars().brush.bar->isVisible());
    Mouse(canvas, QEvent::MouseButtonRelease, QPointF(60, 40));
    Settle();
    ASSERT_TRUE(Drain(canvas));
    EXPECT_EQ(Steps(canvas), steps + 1);
    EXPECT_EQ(NewestLabel(canvas), "Brush");
    Key(Qt::Key_E);
    EXPECT_EQ(window->currentToolIndex(), neet::kToolIndexEraser);
}

TEST_F(ToolDocumentTest, TheSwitchRepaintsTheWholeCanvasOnlyWhenItMust) {
    WidgetCanvas* canvas = NewDocument(200, 150, 72);
    ASSERT_NE(canvas, nullptr);
    const int steps = Steps(canvas);
    const struct {
        int tool;
        int fullRepaints;  // made by this switch
    } cases[] = {
        {neet::kToolIndexSelectPen, 1},     // the selection-drawing mode starts
        {neet::kToolIndexSelectEraser, 0},  // and goes on
        {neet::kToolIndexBrush, 1},         // and ends
        {neet::kToolIndexHand, 0},
        {neet::kToolIndexOperation, 1},  // its overlays cover the canvas
        {neet::kToolIndexHand, 1},       // and go when it is left
        {neet::kToolIndexPanelDivide, 1},
        {neet::kToolIndexEyedropper, 0},
    };
    for (const auto& c : cases) {
        const int before = window->fullToolRepaintCount();
        window->setTool(c.tool);
        EXPECT_EQ(window->fullToolRepaintCount() - before, c.fullRepaints) << c.tool;
    }
    // A ruler on the canvas is drawn over all of it.
    Snap().kind = neet::kSnapRadial;
    const int before = window->fullToolRepaintCount();
    window->setHandTool();
    EXPECT_EQ(window->fullToolRepaintCount() - before, 1);
    EXPECT_EQ(Steps(canvas), steps) << "tool changes record no step";
}

TEST_F(ToolDocumentTest, EachArrowPressIsOneStepOfTheStep) {
    WidgetCanvas* canvas = NewDocument(200, 150, 72);
    ASSERT_NE(canvas, nullptr);
    Stroke(canvas, QPointF(40, 40), QPointF(90, 40), 10);
    ASSERT_TRUE(Drain(canvas));
    const OptionBarWidgets& bars = window->optionBars();
    window->setMoveTool();
    QTest::mouseClick(bars.move.eachDrag, Qt::LeftButton);
    QTest::mouseClick(bars.move.amount, Qt::LeftButton);
    ASSERT_TRUE(bars.move.eachDrag->isChecked());
    ASSERT_TRUE(bars.move.amount->isChecked());
    const struct {
        const char* text;
        QAction* arrow;
        int dx;
    } cases[] = {
        {"5", bars.move.right, 5},
        {"abc", bars.move.left, -1},
        {"0", bars.move.right, 1},
        {"25000", bars.move.right, 10000},
    };
    for (const auto& c : cases) {
        bars.move.step->setText(c.text);
        const TDocumentCopy before = CopyDocument(canvas);
        const int left = LeftmostPainted(before);
        ASSERT_GE(left, 0);
        const int steps = Steps(canvas);
        ClickMoveArrow(c.arrow);
        EXPECT_EQ(Steps(canvas), steps + 1) << c.text;
        EXPECT_EQ(NewestLabel(canvas), "Move Layer") << c.text;
        const TDocumentCopy after = CopyDocument(canvas);
        // Beyond the canvas's right edge nothing is left to see.
        EXPECT_EQ(LeftmostPainted(after), left + c.dx < 200 ? left + c.dx : -1) << c.text;
        // And each press undoes to the byte.
        canvas->undo();
        Settle();
        EXPECT_EQ(CopyDocument(canvas).pixels, before.pixels) << c.text;
        canvas->editRedo();
        Settle();
        if (c.dx == 10000) {
            canvas->undo();
            Settle();
        }
    }

    // Without "Each" the presses add up and the next tool switch commits them as one step.
    QTest::mouseClick(bars.move.eachDrag, Qt::LeftButton);
    bars.move.step->setText("3");
    const int left = LeftmostPainted(CopyDocument(canvas));
    const int steps = Steps(canvas);
    ClickMoveArrow(bars.move.right);
    ClickMoveArrow(bars.move.right);
    EXPECT_EQ(Steps(canvas), steps);
    window->setBrushTool();
    Settle();
    EXPECT_EQ(Steps(canvas), steps + 1);
    EXPECT_EQ(LeftmostPainted(CopyDocument(canvas)), left + 6);
}

TEST_F(ToolDocumentTest, SnapKeysEnterAndLeaveTheSettingMode) {
    WidgetCanvas* canvas = NewDocument(200, 150, 72);
    ASSERT_NE(canvas, nullptr);
    const int steps = Steps(canvas);
    neet::CMangaSnapState& snap = Snap();
    const neet::TPoint2 three[] = {{10, 10}, {50, 20}, {90, 60}};

    // The vanishing point asks for its four points until it has them.
    snap.vanishCount = 3;
    Key(Qt::Key_4);
    EXPECT_EQ(snap.kind, neet::kSnapVanishing);
    EXPECT_TRUE(snap.editing);
    EXPECT_EQ(snap.vanishCount, 0);
    snap.editing = false;
    snap.vanishCount = 4;
    Key(Qt::Key_4);
    EXPECT_FALSE(snap.editing);
    EXPECT_EQ(snap.vanishCount, 4);

    // The curve with two points starts again; with three it is left alone, and chosen again
    // while being set it leaves the setting mode.
    snap.points.assign(three, three + 2);
    snap.savedPoints = snap.points;
    Key(Qt::Key_7);
    EXPECT_EQ(snap.kind, neet::kSnapCurve);
    EXPECT_TRUE(snap.editing);
    EXPECT_TRUE(snap.points.empty() && snap.savedPoints.empty());
    snap.points.assign(three, three + 3);
    snap.savedPoints = snap.points;
    Key(Qt::Key_7);
    EXPECT_FALSE(snap.editing);
    EXPECT_EQ(snap.points.size(), 3u);

    // The parallel key turns the setting mode over, the ruler starting at the view's centre.
    Key(Qt::Key_2);
    EXPECT_EQ(snap.kind, neet::kSnapParallel);
    EXPECT_TRUE(snap.editing);
    double cx = 0, cy = 0;
    canvas->view()->GetCenterInDocument(cx, cy);
    EXPECT_EQ(snap.parallelX, int(cx));
    EXPECT_EQ(snap.parallelY, int(cy));
    Key(Qt::Key_2);
    EXPECT_FALSE(snap.editing);
    // 0 is the setting button's key.
    Key(Qt::Key_0);
    EXPECT_TRUE(snap.editing);
    Key(Qt::Key_1);
    EXPECT_EQ(snap.kind, neet::kSnapOff);
    EXPECT_FALSE(window->form()->action_SnapSettings->isEnabled());

    // Mid-stroke the kind stays, but the parallel key still turns the setting mode over.
    snap.kind = neet::kSnapRadial;
    snap.editing = false;
    Mouse(canvas, QEvent::MouseButtonPress, QPointF(20, 40));
    Mouse(canvas, QEvent::MouseMove, QPointF(60, 40));
    ASSERT_TRUE(Drain(canvas));
    ASSERT_TRUE(window->isMenuForbidden());
    Key(Qt::Key_2);
    EXPECT_EQ(snap.kind, neet::kSnapRadial);
    EXPECT_TRUE(snap.editing);
    EXPECT_TRUE(window->form()->action_SnapRadial->isChecked());
    EXPECT_FALSE(window->form()->action_SnapParallel->isChecked());
    Mouse(canvas, QEvent::MouseButtonRelease, QPointF(60, 40));
    Settle();
    snap.editing = false;
    EXPECT_EQ(Steps(canvas), steps + 1) << "the stroke alone";
}

TEST_F(ToolDocumentTest, ARecalledNamedSnapMovesFirst) {
    WidgetCanvas* canvas = NewDocument(200, 150, 72);
    ASSERT_NE(canvas, nullptr);
    neet::CMangaEngine* engine = canvas->engine();
    const struct {
        int type;
        const wchar_t* name;
    } stored[] = {{0, L"para"}, {1, L"radial"}, {2, L"circle"}};
    for (const auto& s : stored) {
        neet::CMangaSnap snap;
        snap.type = s.type;
        snap.name = s.name;
        snap.x = 30;
        snap.y = 40;
        engine->snaps.push_back(snap);
    }
    const int steps = Steps(canvas);
    // The stored rulers show in the Snap menu once it opens.
    ASSERT_TRUE(ClickMenuEntry(window->form()->menu_Snap, window->form()->action_Snap2));
    ASSERT_EQ(engine->snaps.size(), 3u);
    EXPECT_EQ(engine->snaps[0].name, L"circle");
    EXPECT_EQ(engine->snaps[1].name, L"para");
    EXPECT_EQ(engine->snaps[2].name, L"radial");
    EXPECT_EQ(Snap().kind, neet::kSnapCircle);
    EXPECT_EQ(Snap().centreX, 30);
    EXPECT_TRUE(window->form()->action_SnapCircle->isChecked());
    // Beyond the list nothing happens.
    window->loadSnap(3);
    window->loadSnap(-1);
    EXPECT_EQ(engine->snaps[0].name, L"circle");
    EXPECT_EQ(Steps(canvas), steps);
}

}  // namespace
}  // namespace documents_test
