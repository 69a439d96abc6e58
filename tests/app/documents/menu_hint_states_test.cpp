// The Tool and Snap menus' entry states and the tool hints of the status line, through the real
// window: with and without a document, mid-stroke, and for each tool and held chord.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QMouseEvent>
#include <QStatusBar>
#include <QTest>
#include <QTimerEvent>
#include <functional>
#include <string>
#include <vector>

#include "app/form/main_window_form.h"
#include "app/start/app_state.h"
#include "canvas/core/manager.h"
#include "canvas/core/tool_index.h"
#include "canvas/view/view.h"
#include "engine/document/app_settings.h"
#include "engine/document/document.h"
#include "engine/document/drawing_aids.h"
#include "engine/document/snap_state.h"
#include "engine/document/tool_state.h"
#include "engine/layer/layer.h"
#include "tests/app/documents/documents_support.h"
#include "text/hints/canvas_hint.h"

namespace documents_test {
namespace {

// Drives the real window through state held by the process-wide manager, then reads back which
// menu entries are checked, enabled or shown and what the status line says. The tests change the
// tool, the snap state, the document or the held keys, make the window refresh by a direct call or
// an event, and compare the outcome with expected values written out in place. Because the snap
// and tool states outlive a single test, the fixture swaps in a default snap state beforehand and
// restores the old one afterwards. A refresh has to follow a direct write to that state before the
// menus are read.
class MenuHintTest : public DocumentWindowTest {
protected:
    void SetUp() override {
        // The old snap state is copied by value and then reset through the same pointer, so the
        // tests go on writing to the manager's own object rather than to a private copy.
        DocumentWindowTest::SetUp();
        snap = neet::CMangaManager::Instance().GetSnapState();
        saved = *snap;
        *snap = neet::CMangaSnapState();
    }
    void TearDown() override {
        *snap = saved;
        // Puts back the operation mode that the layer pick case changes and whichever tool a test
        // ended on. Both calls come before the base TearDown because the window is still needed
        // here.
        neet::CMangaManager::Instance().GetToolState()->SetOperationObjects();
        window->setTool(neet::kToolIndexBrush);
        DocumentWindowTest::TearDown();
    }
    // The names of the checked Tool menu entries.
    QStringList CheckedTools() const {
        QStringList names;
        // Only the menu's direct entries are walked, not those inside submenus. Collecting all
        // checked names, rather than testing one entry, lets a comparison with a one-name list
        // also fail when the previous tool's entry stays checked.
        for (QAction* action : window->form()->menu_Tool->actions()) {
            if (action->isCheckable() && action->isChecked()) names << action->objectName();
        }
        return names;
    }
    QStringList CheckedSnaps() const {
        QStringList names;
        // Works like CheckedTools, but on the Snap menu; entries that cannot be checked, such as
        // plain commands, are passed over.
        for (QAction* action : window->form()->menu_Snap->actions()) {
            if (action->isCheckable() && action->isChecked()) names << action->objectName();
        }
        return names;
    }

    neet::CMangaSnapState* snap = nullptr;
    // Holds a copy of the whole snap state, so fields a test changes need no separate clean-up.
    neet::CMangaSnapState saved;
};

TEST_F(MenuHintTest, TheToolMenuChecksTheCurrentToolWithAndWithoutADocument) {
    const struct {
        int index;
        const char* entry;
    } rows[] = {
        {neet::kToolIndexBrush, "action_ToolBrush"},
        {neet::kToolIndexEraser, "action_ToolEraser"},
        {neet::kToolIndexDot, "action_ToolDotBrush"},
        {neet::kToolIndexMove, "action_ToolMove"},
        {neet::kToolIndexBucket, "action_ToolBucket"},
        {neet::kToolIndexGradient, "action_ToolGradient"},
        {neet::kToolIndexFill, "action_ToolFill"},
        {neet::kToolIndexLassoFill, "action_ToolFillLasso"},
        {neet::kToolIndexSelect, "action_ToolSelect"},
        {neet::kToolIndexLasso, "action_ToolLasso"},
        {neet::kToolIndexWand, "action_ToolWand"},
        {neet::kToolIndexSelectPen, "action_ToolSelectPen"},
        {neet::kToolIndexSelectEraser, "action_ToolSelectErase"},
        {neet::kToolIndexText, "action_ToolText"},
        {neet::kToolIndexOperation, "action_ToolOp"},
        {neet::kToolIndexEyedropper, "action_ToolSpoit"},
        {neet::kToolIndexHand, "action_ToolHand"},
    };
    // The pass without a document has to come first, since the second pass creates one and it
    // stays open until the test ends.
    for (bool withDocument : {false, true}) {
        if (withDocument) ASSERT_NE(NewDocument(96, 64, 72), nullptr);
        for (const auto& row : rows) {
            window->setTool(row.index);
            window->updateMenuStates();
            // Comparing the whole list checks two things at once: the row's entry is checked, and
            // the entry of the row before it no longer is.
            EXPECT_EQ(CheckedTools(), QStringList{row.entry}) << row.entry << " " << withDocument;
        }
        // The panel-divide tool has no entry: none is checked.
        window->setTool(neet::kToolIndexPanelDivide);
        window->updateMenuStates();
        EXPECT_EQ(CheckedTools(), QStringList()) << withDocument;
    }
    EXPECT_FALSE(window->form()->action_ToolLiquify->isVisible());

    // Every shape of the fill and select boxes checks their one entry, super-ellipse included.
    neet::CMangaToolState& state = *neet::CMangaManager::Instance().GetToolState();
    using Setter = void (neet::CMangaToolState::*)();
    // Member function pointers let one loop call the eight setters. They act on the tool state
    // itself, without going through setTool, and the tool before the first of them is the panel
    // divide, so a checked Fill entry shows that the setter alone was enough.
    const struct {
        Setter set;
        const char* entry;
    } shapes[] = {
        {&neet::CMangaToolState::SetFillShape0, "action_ToolFill"},
        {&neet::CMangaToolState::SetFillShape1, "action_ToolFill"},
        {&neet::CMangaToolState::SetFillShape2, "action_ToolFill"},
        {&neet::CMangaToolState::SetFillShape3, "action_ToolFill"},
        {&neet::CMangaToolState::SetSelectShape0, "action_ToolSelect"},
        {&neet::CMangaToolState::SetSelectShape1, "action_ToolSelect"},
        {&neet::CMangaToolState::SetSelectShape2, "action_ToolSelect"},
        {&neet::CMangaToolState::SetSelectShape3, "action_ToolSelect"},
    };
    for (const auto& shape : shapes) {
        (state.*shape.set)();
        // The setters are called on the state object, so the menu is refreshed by hand before it
        // is read.
        window->updateToolMenu();
        EXPECT_EQ(CheckedTools(), QStringList{shape.entry});
    }
}

TEST_F(MenuHintTest, MidStrokeTheToolMenuKeepsTheToolThatPaints) {
    WidgetCanvas* canvas = NewDocument(96, 64, 72);
    ASSERT_NE(canvas, nullptr);
    window->setTool(neet::kToolIndexBrush);
    // The button goes down and moves but is not released until the end of the test, so the key
    // press and the setTool call below both fall inside the stroke.
    SendMouse(canvas, QEvent::MouseButtonPress, QPointF(20, 30));
    SendMouse(canvas, QEvent::MouseMove, QPointF(40, 30));
    ASSERT_TRUE(Drain(canvas));
    // Two ways of changing tool are tried mid-stroke, a key and a direct call; the entry must stay
    // on the brush after both.
    QTest::keyClick(window.get(), Qt::Key_E);
    window->setTool(neet::kToolIndexHand);
    window->updateMenuStates();
    EXPECT_EQ(CheckedTools(), QStringList{"action_ToolBrush"});
    // The stroke is finished before the fixture changes the tool in TearDown, so that change does
    // not fall inside an open stroke.
    SendMouse(canvas, QEvent::MouseButtonRelease, QPointF(40, 30));
    ASSERT_TRUE(Drain(canvas));
    Settle();
}

TEST_F(MenuHintTest, TheSnapMenuFollowsTheRulerAndTheDocument) {
    MainWindowForm& form = *window->form();
    // The position in this list is the snap kind's number: the loop below stores the index in
    // snap->kind and expects the entry at that index to be checked. Reordering the list breaks the
    // test.
    const std::vector<QAction*> kinds = {form.action_SnapOff,        form.action_SnapParallel,
                                         form.action_SnapCrisscross, form.action_SnapFour,
                                         form.action_SnapRadial,     form.action_SnapCircle,
                                         form.action_SnapCurve,      form.action_Snap3D};
    const std::vector<QAction*> stored = {form.action_Snap0, form.action_Snap1, form.action_Snap2};
    // Settings, save and edit, add-3D, draw, draw-fade.
    const auto enables = [&form] {
        // Builds one digit per entry in the order of the list, so a failure shows the whole
        // pattern. For example, "010100" means that only save and add-3D are enabled.
        std::string bits;
        for (QAction* a : {form.action_SnapSettings, form.action_SnapSave, form.action_SnapEdit,
                           form.action_SnapAdd3D, form.action_SnapDraw, form.action_SnapDrawFade})
            bits += a->isEnabled() ? '1' : '0';
        return bits;
    };
    const auto visible = [&stored] {
        std::string bits;
        for (QAction* a : stored) bits += a->isVisible() ? '1' : '0';
        return bits;
    };

    // No document: each kind checks its entry; nothing that needs a document is enabled.
    for (int kind = 0; kind < int(kinds.size()); ++kind) {
        // The kind is written straight into the shared state, so updateMenuStates has to run
        // before the checks can follow it.
        snap->kind = kind;
        window->updateMenuStates();
        EXPECT_EQ(CheckedSnaps(), QStringList{kinds[size_t(kind)]->objectName()}) << kind;
        EXPECT_EQ(enables(), "000000") << kind;
        EXPECT_EQ(visible(), "000") << kind;
    }

    WidgetCanvas* canvas = NewDocument(96, 64, 72);
    ASSERT_NE(canvas, nullptr);
    // Only the rulers with a reference to set can be set and stored.
    const char* const settable[] = {"0", "1", "0", "1", "1", "1", "1", "0", "0", "0"};
    // Runs over ten kinds, two more than have an entry in the list above. The table's digit is
    // doubled for settings and save, then add-3D is the only other one on: kind 1 gives "11" +
    // "0100" = "110100", kind 2 gives "000100".
    for (int kind = 0; kind < 10; ++kind) {
        snap->kind = kind;
        window->updateMenuStates();
        const std::string both = std::string(settable[kind]) + settable[kind];
        EXPECT_EQ(enables(), both + "0100") << kind;
    }
    // A ruler being dragged cannot be set again meanwhile.
    snap->kind = neet::kSnapRadial;
    // Only the first digit drops compared with the idle radial ruler: settings goes off while save
    // stays on. The flag is cleared afterwards because the curve case below expects settings to be
    // on again.
    snap->draggingPoint = true;
    window->updateMenuStates();
    EXPECT_EQ(enables(), "010100");
    snap->draggingPoint = false;

    // A curve with points draws on a raster layer.
    snap->kind = neet::kSnapCurve;
    // In the loop above the curve kind had no points and gave "110100"; with points the last two
    // digits, draw and draw-fade, turn on as well.
    snap->points = {{10, 10}, {40, 20}, {60, 50}};
    window->updateMenuStates();
    EXPECT_EQ(enables(), "110111");

    // Two named rulers in the document: their entries show their names, the editor opens.
    neet::CMangaEngine* engine = canvas->engine();
    neet::CMangaSnap first, second;
    first.name = L"street";
    second.name = L"horizon";
    // Replaces the document's whole list of stored rulers. With two of them the first two entries
    // show and the third stays hidden, hence "110", and edit turns on, which completes "111111".
    engine->snaps = {first, second};
    window->updateMenuStates();
    EXPECT_EQ(visible(), "110");
    EXPECT_EQ(form.action_Snap0->text(), "street");
    EXPECT_EQ(form.action_Snap1->text(), "horizon");
    EXPECT_EQ(enables(), "111111");

    // The parallel ruler's origin is the view's middle, in whole pixels.
    double x = 0.0, y = 0.0;
    // The test never writes parallelX or parallelY, so matching values must have come from the
    // window. The conversion to int drops the fraction: a middle of 47.6 would be expected as 47.
    canvas->view()->GetCenterInDocument(x, y);
    EXPECT_EQ(snap->parallelX, int(x));
    EXPECT_EQ(snap->parallelY, int(y));
}

// The line's last part: the hint (or colour text) between the position and the end.
QString HintOf(const QString& line) {
    const QString sep = "   ";
    // The three spaces close the line as well as separating its parts. The bracketed results
    // differ from an empty hint, so a malformed line cannot pass for a tool that has none.
    if (!line.endsWith(sep)) return "<no end>";
    const QString body = line.left(line.size() - sep.size());
    // Searches from the end for the bracket that closes the position, then skips its two
    // characters and the three spaces. With an empty hint the line ends in " )" and six spaces;
    // three are cut off, the other three still match, and the result is empty.
    const int at = body.lastIndexOf(" )" + sep);
    return at < 0 ? "<no position>" : body.mid(at + 2 + sep.size());
}

QString Hint(std::initializer_list<int> ids) {
    QString text;
    // The messages are joined without a separator, as a chord's hint is expected in the line:
    // Hint({25, 27}) is message 25 directly followed by message 27.
    for (int id : ids) text += QString::fromStdWString(neet::MessageString(id));
    return text;
}

TEST_F(MenuHintTest, TheStatusLineShowsTheHintOfTheToolAndTheHeldChord) {
    WidgetCanvas* canvas = NewDocument(96, 64, 72);
    ASSERT_NE(canvas, nullptr);
    neet::CMangaSettings& settings = *neet::CMangaManager::Instance().GetSettings();
    neet::CMangaToolState& tools = *neet::CMangaManager::Instance().GetToolState();
    neet::CMangaLayer* layer =
        canvas->engine()->GetLayer(canvas->engine()->GetLayers()->GetCurrent());
    ASSERT_NE(layer, nullptr);
    // Both settings are changed by cases below and restored at the end of the test; the snap state
    // is left to the fixture.
    const int32_t zoomDir = settings.zoomDir;
    const bool subAlt = window->prefs().selectSubAlt;
    // The cases run in order and build on one another: a preference, a layer lock, held keys or a
    // ruler set in one case stays in force until a later one changes it. Moving or removing a case
    // can therefore change the hints expected after it.
    struct TCase {
        const char* what;
        std::function<void()> set;
        QString hint;
    } cases[] = {
        {"brush", [this] { window->setTool(neet::kToolIndexBrush); }, Hint({13})},
        {"eraser", [this] { window->setTool(neet::kToolIndexEraser); }, ""},
        {"select", [this] { window->setTool(neet::kToolIndexSelect); }, Hint({20})},
        {"select with Alt subtracting",
         [this] {
             window->prefs().selectSubAlt = true;
             window->setTool(neet::kToolIndexLasso);
         },
         Hint({21})},
        {"selection pen", [this] { window->setTool(neet::kToolIndexSelectPen); }, ""},
        {"panel divide", [this] { window->setTool(neet::kToolIndexPanelDivide); }, Hint({32})},
        {"gradient", [this] { window->setTool(neet::kToolIndexGradient); }, Hint({24})},
        {"move", [this] { window->setTool(neet::kToolIndexMove); }, Hint({24})},
        {"layer pick",
         [this, &tools] {
             // The mode is set on the tool state after setTool has run, so a Shift click gives the
             // window a key event before the line is read.
             window->setTool(neet::kToolIndexOperation);
             tools.SetOperationLayers();
             QTest::keyClick(window.get(), Qt::Key_Shift);
         },
         Hint({37})},
        {"brush on a locked layer",
         [this, layer] {
             layer->SetLocked(1);
             window->setTool(neet::kToolIndexBrush);
         },
         Hint({22})},
        {"move on a locked layer", [this] { window->setTool(neet::kToolIndexMove); }, Hint({22})},
        {"eyedropper on a locked layer",
         [this, layer] {
             window->setTool(neet::kToolIndexEyedropper);
             // Lifts the lock that the two cases before this one relied on; otherwise the later
             // brush cases would meet the locked-layer hint 22.
             layer->SetLocked(0);
             QTest::keyClick(window.get(), Qt::Key_Shift);
         },
         ""},
        {"Space+Ctrl",
         [this] {
             window->setTool(neet::kToolIndexBrush);
             // These are presses without releases: Space and Ctrl stay down through the next two
             // cases, which add Alt to them, until "keys released" lets go of all three.
             QTest::keyPress(window.get(), Qt::Key_Space);
             QTest::keyPress(window.get(), Qt::Key_Control);
         },
         Hint({25, 27})},
        {"Space+Ctrl+Alt", [this] { QTest::keyPress(window.get(), Qt::Key_Alt); }, Hint({26, 27})},
        {"Space+Ctrl+Alt, zooming sideways",
         [this, &settings] {
             settings.zoomDir = 1;
             // Alt is let go and pressed again so that the chord is entered anew under the changed
             // zoomDir; the second message then goes from 27 to 28.
             QTest::keyRelease(window.get(), Qt::Key_Alt);
             QTest::keyPress(window.get(), Qt::Key_Alt);
         },
         Hint({26, 28})},
        {"keys released",
         [this, &settings] {
             settings.zoomDir = 0;
             QTest::keyRelease(window.get(), Qt::Key_Alt);
             QTest::keyRelease(window.get(), Qt::Key_Control);
             QTest::keyRelease(window.get(), Qt::Key_Space);
         },
         Hint({13})},
        {"curve ruler",
         [this] {
             snap->kind = neet::kSnapCurve;
             window->setTool(neet::kToolIndexBrush);
         },
         Hint({30})},
        {"parallel ruler being set",
         [this] {
             snap->kind = neet::kSnapParallel;
             // The editing flag stays set for the vanishing point case, which changes only the
             // kind and expects another hint.
             snap->editing = true;
             window->setTool(neet::kToolIndexBrush);
         },
         Hint({23})},
        {"vanishing point being set",
         [this] {
             snap->kind = neet::kSnapVanishing;
             window->setTool(neet::kToolIndexBrush);
         },
         Hint({29})},
    };
    for (const TCase& c : cases) {
        c.set();
        // Pending work is settled before the line is read, so the hint belongs to this case and
        // not to the previous one.
        Settle();
        EXPECT_EQ(HintOf(window->statusLine(canvas)), c.hint) << c.what;
    }
    // The hint reaches the status bar at the next idle tick.
    QTimerEvent idle(window->idleTimer());
    QApplication::sendEvent(window.get(), &idle);
    EXPECT_EQ(window->statusBar()->currentMessage(), window->statusLine(canvas));
    EXPECT_EQ(HintOf(window->statusBar()->currentMessage()), Hint({29}));
    settings.zoomDir = zoomDir;
    window->prefs().selectSubAlt = subAlt;
}

TEST_F(MenuHintTest, TheEyedropperShowsTheColourAndWhichColourShiftPicks) {
    WidgetCanvas* canvas = NewDocument(96, 64, 72);
    ASSERT_NE(canvas, nullptr);
    // Paints along y = 30 from x = 10 to 80, so the pointer positions used below, x = 40 and 41,
    // lie on the stroke.
    Stroke(canvas, QPointF(10, 30), QPointF(80, 30), 10);
    window->setTool(neet::kToolIndexEyedropper);
    QComboBox* reference = window->optionBars().spoit.reference.combo;
    const int kept = reference->currentIndex();
    // The bar's choice reaches the tool at the watch tick, the text at the next pointer move.
    for (int source : {1, 0}) {
        reference->setCurrentIndex(source);
        QTimerEvent watch(window->canvasWatchTimer());
        QApplication::sendEvent(window.get(), &watch);
        // The source is added to x so that the pointer really moves between the passes, to 41 and
        // then to 40.
        SendMouse(canvas, QEvent::MouseMove, QPointF(40 + source, 30));
        ASSERT_TRUE(Drain(canvas));
        const QString hint = HintOf(window->statusLine(canvas));
        EXPECT_TRUE(hint.startsWith("RGB [ ")) << hint.toStdString();
        // Source 1 must end in message 35 and source 0 in message 36. Only the start and the end
        // are compared, which leaves the colour numbers in between open.
        EXPECT_TRUE(hint.endsWith("  " + Hint({source == 0 ? 36 : 35}))) << hint.toStdString();
    }
    reference->setCurrentIndex(kept);
}

}  // namespace
}  // namespace documents_test
