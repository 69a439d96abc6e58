// The tool option bars through the real main window: every bar's controls in order with their
// initial states, the bar each tool shows, the value labels, the stabilizer and symmetry boxes,
// the move step field, the controls' way into the tool options, and the "tool/" keys of
// Config.ini with hostile values.
#include <gtest/gtest.h>
#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimerEvent>
#include <QToolBar>
#include <QToolButton>
#include <functional>
#include <memory>
#include "ui/settings/window_state_manager.h"

#include "app/form/main_window_form.h"
#include "app/start/app_state.h"
#include "app/window/main_window.h"
#include "base/system/ui_scale.h"
#include "brush/engine/brush_manager.h"
#include "canvas/core/manager.h"
#include "canvas/core/tool_index.h"
#include "engine/document/snap_state.h"
#include "engine/document/tool_state.h"
#include "tests/app/window/option_bar_names.h"
#include "ui/hub/ui_hub.h"
#include "ui/widgets/slider_alpha.h"
#include "ui/widgets/widget_grad.h"

namespace option_bars_test {

using window_test::kBarNames;
using window_test::Options;

class OptionBarsTest : public ::testing::Test {
protected:
    void SetUp() override {
        AppState::instance()->clearRecentLists();
        window = std::make_unique<MainWindow>();
    }
    void TearDown() override {
        window.reset();
        // The rulers and switches the bars set are process-wide.
        neet::CMangaManager& manager = neet::CMangaManager::Instance();
        manager.GetSnapState()->kind = neet::kSnapOff;
        manager.GetSnapState()->gridSnap = 0;
        manager.GetToolState()->operationMode = 0;
        neet::GetBrushSymmetry() = neet::TSymmetry();
        neet::GetFillSymmetry() = neet::TSymmetry();
        Options().spoitIgnoreLayerColor = 0;
        Options().spoitIgnoreDraft = 0;
        Options().spoitTransparent = 0;
        Options().spoitDrag = 0;
        Options().pathIgnoreDraft = 1;
    }
    // Shows the window and waits until its restored layout has settled: the window makes the brush
    // the current tool again at that moment, which would undo a tool chosen before it.
    void Activate() { window_test::ShowWithRoomForTheBars(*window); }
    const OptionBarWidgets& Bars() const { return window->optionBars(); }
    QToolBar* Bar(const char* name) const { return window->findChild<QToolBar*>(name); }

    std::unique_ptr<MainWindow> window;
};

QString IconName(const QAction* action) {
    QString path = UIIconManager::instance()->iconPath(action);
    return path.remove(":/images/").remove(".png");
}

QString Items(const QComboBox* combo) {
    if (combo->count() > 12) return QString("[%1]").arg(combo->count());
    QStringList items;
    for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
    return items.join(";");
}

// One entry of a bar as text: kind, text, then the states that differ from a plain control.
QString Describe(QToolBar* bar, QAction* action) {
    if (action->isSeparator()) return "|";
    QString d;
    QWidget* w = bar->widgetForAction(action);
    auto* toolButton = qobject_cast<QToolButton*>(w);
    if (toolButton && toolButton->defaultAction() == action) {
        d = "action:" + IconName(action);
        if (action->isCheckable()) d += " checkable";
        if (!action->isEnabled()) d += " off";
        if (action->isChecked()) d += " on";
        return d;
    }
    if (auto* label = qobject_cast<QLabel*>(w)) {
        d = "label:" + label->text();
        if (label->margin() == 0) d += " nomargin";
    } else if (auto* radio = qobject_cast<QRadioButton*>(w)) {
        d = "radio:" + radio->text();
    } else if (auto* check = qobject_cast<QCheckBox*>(w)) {
        d = "check:" + check->text();
    } else if (auto* button = qobject_cast<QPushButton*>(w)) {
        d = "button:" + button->text();
    } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
        d = "combo:" + Items(combo) + "@" + combo->currentText();
    } else if (auto* slider = qobject_cast<QSliderAlpha*>(w)) {
        d = QString("slider:%1-%2=%3")
                .arg(slider->minimum())
                .arg(slider->maximum())
                .arg(slider->value());
    } else if (auto* spin = qobject_cast<QSpinBox*>(w)) {
        d = QString("spin:%1-%2=%3").arg(spin->minimum()).arg(spin->maximum()).arg(spin->value());
    } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        d = "edit:" + edit->text();
    } else if (qobject_cast<WidgetGrad*>(w)) {
        d = "gradient";
    } else {
        d = w->sizePolicy().horizontalPolicy() == QSizePolicy::MinimumExpanding ? "spacer" : "?";
    }
    // Qt disables what it hides; the enables that count are those of shown controls.
    if (!w->isEnabled() && action->isVisible()) d += " off";
    if (w->focusPolicy() == Qt::NoFocus && !qobject_cast<QLabel*>(w) && d != "spacer")
        d += " nofocus";
    if (auto* button = qobject_cast<QAbstractButton*>(w); button && button->isChecked()) d += " on";
    if (!action->isVisible()) d += " hidden";
    return d;
}

QStringList DescribeBar(QToolBar* bar) {
    QStringList entries;
    for (QAction* action : bar->actions()) entries << Describe(bar, action);
    return entries;
}

QStringList SnapEntries() {
    QStringList entries = {"label:Snap", "action:snap_off checkable on"};
    for (const char* name : {"snap_para", "snap_xy", "snap_four", "snap_radial", "snap_circle",
                             "snap_curve", "snap_3d", "snap_grid", "snap_guide"})
        entries << QString("action:%1 checkable").arg(name);
    entries << "action:snap_setting off";
    return entries;
}

const QString kShapeKinds =
    "Line;Polyline;Polygon;Rectangle;Square;Ellipse;Circle;"
    "Super Ellipse;Curve;Closed Curve";
const QString kRoundness = "combo:100;90;80;70;60;50;40;30;20;10@80";
const QStringList kReference = {"label:Reference",
                                "combo:Canvas;Active Layer;Specified Layer@Canvas nofocus"};
const QStringList kTolerance = {"label:Tolerance", "slider:1-254=1 nofocus", "label:1"};
const QStringList kOpacity = {"label:Opacity", "slider:3-255=255 nofocus", "label:100%"};
const QStringList kExpand = {"label:Expand", "combo:-3;-2;-1;0;1;2;3@0 nofocus", "label:pixel"};
// A first start (no settings file) sets the gap levels to "+" and the stabilizer to "2".
const QStringList kGap = {"check:Close the gap", "combo:+;++;+++;++++;+++++@+ off"};
const QStringList kSelectModes = {"action:select_new checkable on", "action:select_add checkable",
                                  "action:select_sub checkable", "action:select_and checkable"};

QStringList Hidden(const QStringList& entries) {
    QStringList hidden;
    for (const QString& e : entries) hidden << e + " hidden";
    return hidden;
}

TEST_F(OptionBarsTest, EveryBarHoldsItsControlsInOrder) {
    const struct {
        const char* bar;
        QStringList entries;
    } cases[] = {
        {"BrushBar",
         SnapEntries() +
             QStringList{"|", "check:Shape", "combo:" + kShapeKinds + "@Line nofocus hidden",
                         "check:Select From Center hidden", "check:RoundCorner nofocus hidden",
                         kRoundness + " hidden", "label:% hidden", "|", "check:Symmetry",
                         "combo:[18]@Bilateral nofocus hidden", "button:Specify Center hidden", "|",
                         "check:Anti-aliasing (Global) nofocus on", "|",
                         "label:Stabilizer (Global)", "combo:[47]@2 nofocus", "|",
                         "check:Zero Pressure on Both Ends nofocus"}},
        {"DotBar", SnapEntries() +
                       QStringList{"|", "combo:1;2;3@1 nofocus", "label:pixel", "|", "check:Shape",
                                   "combo:" + kShapeKinds + "@Line nofocus hidden", "|",
                                   "check:Symmetry", "combo:[18]@Bilateral nofocus hidden",
                                   "button:Specify Center hidden", "|"} +
                       kOpacity + QStringList{"check:Anti-aliasing nofocus"}},
        {"FillBar",
         QStringList{"combo:Rectangle;Ellipse;Super Ellipse;Polygon@Rectangle nofocus", "|",
                     "check:Snap to grid nofocus", "|", "check:Symmetry",
                     "combo:[13]@Bilateral off nofocus", "button:Specify Center off", "|",
                     "check:Anti-aliasing nofocus on", "|", "check:RoundCorner nofocus", kRoundness,
                     "label:%", "|", "check:Select From Center nofocus",
                     "check:Constrain Proportions nofocus", "|"} +
             kOpacity + QStringList{"spacer"}},
        {"FillLassoBar",
         QStringList{"check:Closed Area nofocus"} +
             Hidden(kReference +
                    QStringList{"combo:Transparent/White;Transparent;White;All@Transparent/White "
                                "nofocus"} +
                    kTolerance +
                    QStringList{"check:Do not fill narrow areas nofocus on", "check:Close the gap",
                                "combo:+;++;+++;++++;+++++@+"} +
                    kExpand) +
             QStringList{"|", "check:Anti-aliasing nofocus on", "|"} + kOpacity +
             QStringList{"spacer"}},
        {"BucketBar", kReference + QStringList{"|"} + kTolerance +
                          QStringList{"|", "check:Bucket Erase nofocus", "|",
                                      "check:Anti-aliasing nofocus on", "|"} +
                          kExpand + QStringList{"|"} + kGap},
        {"GradBar",
         {"label:Type",
          "combo:Foreground-Background;Foreground;Transparent-Foreground;Custom@"
          "Foreground-Background nofocus",
          "|", "label:Shape", "combo:Linear;Radial@Linear nofocus", "|", "label:Spread",
          "combo:Standard;Repeat;Reflect@Standard nofocus", "|", "gradient nofocus", "|",
          "check:Snap to grid nofocus"}},
        {"MoveBar",
         {"check:Determine by Each Drag nofocus", "button:Determine Position off nofocus", "|",
          "check:Select a layer at the clicked point nofocus", "|", "label:Move 1px nomargin",
          "action:move_left", "action:move_up", "action:move_down", "action:move_right",
          "check:Specify the amount of movement nofocus", "edit:10 off", "label: px nomargin"}},
        {"DivideBar",
         {"label:Kerning nomargin", "spin:1-100=2 nofocus", "combo:pixel;mm@mm nofocus", "|",
          "label:Leading nomargin", "spin:1-100=6 nofocus", "combo:pixel;mm@mm nofocus", "|",
          "button:Add Koma Material off nofocus", "button:Koma Division off nofocus"}},
        {"SelectBar",
         QStringList{"combo:Rectangle;Ellipse;Super Ellipse;Polygon@Rectangle nofocus", "|"} +
             kSelectModes +
             QStringList{"|", "check:Snap to grid nofocus", "check:Anti-aliasing nofocus on", "|",
                         "check:RoundCorner nofocus", kRoundness, "label:%", "|",
                         "check:Select From Center nofocus", "check:Constrain Proportions nofocus",
                         "|", "button:Deselect nofocus", "|", "button:Transform nofocus",
                         "button:Free Transform nofocus", "button:Mesh Transform nofocus"}},
        {"WandBar", kSelectModes + QStringList{"|"} + kReference + QStringList{"|"} + kTolerance +
                        QStringList{"|", "check:Anti-aliasing nofocus on", "|"} + kExpand +
                        QStringList{"|"} + kGap + QStringList{"|", "button:Deselect nofocus"}},
        {"SelectPenBar", SnapEntries() + QStringList{"|", "check:Anti-aliasing nofocus on", "|",
                                                     "button:Deselect nofocus"}},
        {"TextBar", {"check:Anti-aliasing nofocus on"}},
        {"SpoitBar",
         kReference + QStringList{"|", "check:Ignore Layer Color", "|", "check:Ignore Draft Layer",
                                  "|", "check:Get Transparent Color", "|",
                                  "check:Eyedropper when Dragging", "|", "label:Averaging",
                                  "combo:None;3 * 3 px Average;5 * 5 px Average@None "
                                  "nofocus"}},
        {"LiquifyBar",
         {"action:tool_liquify_expansion checkable on", "action:tool_liquify checkable",
          "action:tool_liquify_push checkable", "action:tool_liquify_right checkable",
          "action:tool_liquify_left checkable", "|", "label:Strength nomargin", "slider:1-100=50",
          "label:50 nomargin", "|", "check:Fixed per Stroke nofocus", "button:Fix"}},
        {"PathBar",
         {"radio:Select Vertices/Objects on", "radio:Select Layers", "|",
          "check:Ignore Draft Layer on", "|",
          "check:Select the layer within the frame (Animation Mode)"}},
        {"NullBar", {"label:No Option nomargin"}},
    };
    ASSERT_EQ(std::size(cases), 16u);
    for (const auto& c : cases) {
        QToolBar* bar = Bar(c.bar);
        ASSERT_NE(bar, nullptr) << c.bar;
        // Joined, so that a difference prints as text.
        EXPECT_EQ(DescribeBar(bar).join("\n").toStdString(), c.entries.join("\n").toStdString())
            << c.bar;
    }
    // The wand bar shows the select bar's own mode actions.
    EXPECT_EQ(Bar("WandBar")->actions().mid(0, 4), Bar("SelectBar")->actions().mid(2, 4));
    // The brush and selection-pen bars keep the keyboard; the soft edge box is on no bar.
    EXPECT_EQ(Bar("BrushBar")->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(Bar("SelectPenBar")->focusPolicy(), Qt::NoFocus);
    QCheckBox* softEdge = Bars().brush.softEdge;
    EXPECT_EQ(softEdge->text(), "Soft Edge");
    EXPECT_FALSE(softEdge->isEnabled());
    EXPECT_EQ(softEdge->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(Bars().select.roundness.combo->completer(), nullptr);
    // The shape boxes carry an icon per entry.
    for (int i = 0; i < 4; ++i) {
        EXPECT_FALSE(Bars().fill.shapeKind->itemIcon(i).isNull()) << i;
        EXPECT_FALSE(Bars().select.shapeKind->itemIcon(i).isNull()) << i;
    }
    EXPECT_EQ(Bars().move.step->maximumWidth(), neet::ScaleUI(64));
}

TEST_F(OptionBarsTest, BarsFollowTheUndoBarAndOnlyTheBrushBarShows) {
    Activate();
    const QObjectList children = window->children();
    int last = children.indexOf(Bar("UndoBar"));
    ASSERT_GE(last, 0);
    for (int i = 0; i < 16; ++i) {
        QToolBar* bar = Bar(kBarNames[i]);
        ASSERT_NE(bar, nullptr) << kBarNames[i];
        EXPECT_EQ(bar, Bars().bar(i));
        EXPECT_EQ(window->toolBarArea(bar), Qt::TopToolBarArea) << kBarNames[i];
        EXPECT_GT(children.indexOf(bar), last) << kBarNames[i];
        last = children.indexOf(bar);
        EXPECT_EQ(bar->isVisible(), i == 0) << kBarNames[i];
    }
    EXPECT_EQ(Bars().bar(16), nullptr);
}

TEST_F(OptionBarsTest, EachToolShowsExactlyItsBar) {
    Activate();
    const struct {
        int tool;
        const char* bar;
    } cases[] = {
        {neet::kToolIndexHand, "NullBar"},
        {neet::kToolIndexBrush, "BrushBar"},
        {neet::kToolIndexEraser, "BrushBar"},
        {neet::kToolIndexDot, "DotBar"},
        {neet::kToolIndexLiquify, "LiquifyBar"},
        {neet::kToolIndexMove, "MoveBar"},
        {neet::kToolIndexBucket, "BucketBar"},
        {neet::kToolIndexGradient, "GradBar"},
        {neet::kToolIndexFill, "FillBar"},
        {neet::kToolIndexLassoFill, "FillLassoBar"},
        {neet::kToolIndexSelect, "SelectBar"},
        {neet::kToolIndexLasso, "SelectBar"},
        {neet::kToolIndexWand, "WandBar"},
        {neet::kToolIndexSelectPen, "SelectPenBar"},
        {neet::kToolIndexSelectEraser, "SelectPenBar"},
        {neet::kToolIndexText, "TextBar"},
        {neet::kToolIndexOperation, "PathBar"},
        {neet::kToolIndexPanelDivide, "DivideBar"},
        {neet::kToolIndexEyedropper, "SpoitBar"},
    };
    for (const auto& c : cases) {
        window->toolAction(c.tool)->trigger();
        QStringList shown;
        for (const char* name : kBarNames) {
            if (Bar(name)->isVisible()) shown << name;
        }
        EXPECT_EQ(shown, QStringList{c.bar}) << c.tool;
        EXPECT_TRUE(Bar("UndoBar")->isVisible());
    }
    // The hand tool's bar says there is nothing to set.
    window->setHandTool();
    EXPECT_EQ(Bars().none.label->text(), "No Option");

    // The soft edge belongs to the eraser; the lasso has no shape box, the select tool has.
    window->setEraserTool();
    EXPECT_TRUE(Bars().brush.softEdge->isEnabled());
    window->setBrushTool();
    EXPECT_FALSE(Bars().brush.softEdge->isEnabled());
    window->setLassoTool();
    EXPECT_FALSE(Bars().select.shapeKind->isEnabled());
    EXPECT_FALSE(Bars().select.fromCenter->isEnabled());
    EXPECT_FALSE(Bars().select.roundness.check->isEnabled());
    window->setSelectTool();
    EXPECT_TRUE(Bars().select.shapeKind->isEnabled());
    EXPECT_TRUE(Bars().select.fromCenter->isEnabled());
    EXPECT_TRUE(Bars().select.roundness.check->isEnabled());
    // The ellipse has no corners to round; the polygon no box at all.
    Bars().select.shapeKind->setCurrentIndex(1);
    EXPECT_EQ(window->currentToolIndex(), neet::kToolIndexSelect);
    EXPECT_TRUE(neet::CMangaManager::Instance().GetToolState()->IsSelectShape1());
    EXPECT_FALSE(Bars().select.roundness.check->isEnabled());
    EXPECT_TRUE(Bars().select.constrain->isEnabled());
    Bars().select.shapeKind->setCurrentIndex(3);
    EXPECT_FALSE(Bars().select.constrain->isEnabled());
    // Changing the fill shape re-selects the fill tool with that shape.
    window->setHandTool();
    Bars().fill.shapeKind->setCurrentIndex(2);
    EXPECT_EQ(window->currentToolIndex(), neet::kToolIndexFill);
    EXPECT_TRUE(neet::CMangaManager::Instance().GetToolState()->IsFillShape2());
    EXPECT_TRUE(Bar("FillBar")->isVisible());
}

TEST_F(OptionBarsTest, ValueLabelsFollowTheirSliders) {
    const struct {
        QSliderAlpha* slider;
        QLabel* label;
        int value;
        const char* text;
    } cases[] = {
        {Bars().dot.opacity.slider, Bars().dot.opacity.value, 128, "50 %"},
        {Bars().dot.opacity.slider, Bars().dot.opacity.value, 3, "1 %"},
        {Bars().fill.opacity.slider, Bars().fill.opacity.value, 254, "100 %"},
        {Bars().fillLasso.opacity.slider, Bars().fillLasso.opacity.value, 127, "50 %"},
        // Below the range the slider holds its minimum.
        {Bars().fillLasso.opacity.slider, Bars().fillLasso.opacity.value, 0, "1 %"},
        {Bars().bucket.tolerance.slider, Bars().bucket.tolerance.value, 254, "254"},
        {Bars().wand.tolerance.slider, Bars().wand.tolerance.value, 255, "254"},
        {Bars().fillLasso.tolerance.slider, Bars().fillLasso.tolerance.value, 17, "17"},
        {Bars().liquify.strength, Bars().liquify.strengthValue, 1, "1"},
    };
    for (const auto& c : cases) {
        c.slider->setValue(c.value);
        EXPECT_EQ(c.label->text(), c.text) << c.value;
    }
    // The dot opacity reaches the dot brush at once.
    Bars().dot.opacity.slider->setValue(128);
    EXPECT_DOUBLE_EQ(Options().dotBrush.alpha, 128 / 255.0);
}

TEST_F(OptionBarsTest, DotAndSoftEdgeControlsActWithoutWaitingForThePoll) {
    Activate();
    window->setDotTool();
    Bars().dot.size->setCurrentIndex(1);
    EXPECT_EQ(Options().dotBrush.options.dotSize, 2);
    // The dot brush's anti-aliasing mode: 1 checked, 2 clear.
    QTest::mouseClick(Bars().dot.antialias, Qt::LeftButton);
    EXPECT_EQ(Options().dotBrush.GetParam(0).uAA, 1);
    QTest::mouseClick(Bars().dot.antialias, Qt::LeftButton);
    EXPECT_EQ(Options().dotBrush.GetParam(0).uAA, 2);
    // The soft edge box reads the bars too, as every preview update does.
    window->setEraserTool();
    Bars().brush.stabilizer->setCurrentIndex(44);
    Bars().brush.softEdge->click();
    EXPECT_EQ(Options().correction, 80);
}

TEST_F(OptionBarsTest, StabilizerHasFortySevenLevels) {
    QComboBox* stabilizer = Bars().brush.stabilizer;
    ASSERT_EQ(stabilizer->count(), 47);
    EXPECT_EQ(stabilizer->maxVisibleItems(), 50);
    for (int i = 0; i <= 40; ++i) EXPECT_EQ(stabilizer->itemText(i), QString::number(i));
    const struct {
        int index;
        int level;
    } cases[] = {{0, 0}, {2, 2}, {40, 40}, {41, 50}, {42, 60}, {45, 90}, {46, 100}};
    for (const auto& c : cases) {
        EXPECT_EQ(stabilizer->itemText(c.index), QString::number(c.level));
        stabilizer->setCurrentIndex(c.index);
        window->readOptionBars();
        EXPECT_EQ(Options().correction, c.level) << c.index;
    }
}

TEST_F(OptionBarsTest, SymmetryBoxesListTheirKinds) {
    const char* const texts[] = {"Bilateral",         "Vertical",          "Line",
                                 "Rotate 2",          "Rotate 2 (Mirror)", "Rotate 3",
                                 "Rotate 3 (Mirror)", "Rotate 4",          "Rotate 4 (Mirror)",
                                 "Rotate 5",          "Rotate 5 (Mirror)", "Rotate 6",
                                 "Rotate 6 (Mirror)", "Tile 2x2",          "Tile 3x3",
                                 "Tile 4x4",          "2x2  (Half Drop)",  "4x4  (Half Drop)"};
    const struct {
        QComboBox* combo;
        int count;
    } cases[] = {{Bars().brush.symmetryKind, 18},
                 {Bars().dot.symmetryKind, 18},
                 {Bars().fill.symmetryKind, 13}};
    for (const auto& c : cases) {
        ASSERT_EQ(c.combo->count(), c.count);
        EXPECT_EQ(c.combo->maxVisibleItems(), 20);
        for (int i = 0; i < c.count; ++i) EXPECT_EQ(c.combo->itemText(i), texts[i]) << i;
    }
    // The dot bar's shape box copies the brush bar's.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(Bars().dot.shapeKind->itemText(i), Bars().brush.shapeKind->itemText(i));
}

TEST_F(OptionBarsTest, BrushAndDotBarsShareShapeAndSymmetry) {
    Activate();
    QTest::mouseClick(Bars().brush.shape, Qt::LeftButton);
    EXPECT_TRUE(Bars().dot.shape->isChecked());
    EXPECT_TRUE(Bars().brush.shapeKind->isEnabled());
    EXPECT_TRUE(Bars().dot.shapeKind->isEnabled());
    for (QAction* a : {Bars().brush.shapeKindAction, Bars().brush.fromCenterAction,
                       Bars().brush.roundCheckAction, Bars().brush.roundComboAction,
                       Bars().brush.percentAction, Bars().dot.shapeKindAction})
        EXPECT_TRUE(a->isVisible());
    Bars().brush.shapeKind->setCurrentIndex(4);
    EXPECT_EQ(Bars().dot.shapeKind->currentIndex(), 4);
    EXPECT_EQ(Options().shapeMode, 4);
    EXPECT_EQ(Options().shapeConstrain, 1);
    EXPECT_TRUE(Bars().brush.roundness.check->isEnabled());
    Bars().dot.shapeKind->setCurrentIndex(5);
    EXPECT_EQ(Bars().brush.shapeKind->currentIndex(), 5);
    EXPECT_FALSE(Bars().brush.roundness.check->isEnabled());
    EXPECT_TRUE(Bars().brush.fromCenter->isEnabled());
    // Clearing either box hides the five shape controls again and stores no shape.
    window->setDotTool();
    QTest::mouseClick(Bars().dot.shape, Qt::LeftButton);
    EXPECT_FALSE(Bars().brush.shape->isChecked());
    EXPECT_FALSE(Bars().brush.shapeKindAction->isVisible());
    EXPECT_FALSE(Bars().brush.percentAction->isVisible());
    EXPECT_EQ(Options().shapeMode, 0);

    // Symmetry: either bar's box sets the shared ruler and the other bar's controls.
    QTest::mouseClick(Bars().dot.symmetry, Qt::LeftButton);
    EXPECT_TRUE(Bars().brush.symmetry->isChecked());
    EXPECT_TRUE(Bars().brush.symmetryKind->isEnabled());
    EXPECT_TRUE(Bars().dot.symmetryKindAction->isVisible());
    EXPECT_EQ(neet::GetBrushSymmetry().mode, neet::TSymmetry::kMirror);
    EXPECT_TRUE(Bars().brush.symmetryCenter->isEnabled());
    Bars().dot.symmetryKind->setCurrentIndex(13);
    EXPECT_EQ(Bars().brush.symmetryKind->currentIndex(), 13);
    EXPECT_EQ(neet::GetBrushSymmetry().mode, neet::TSymmetry::kTiling);
    EXPECT_FALSE(Bars().dot.symmetryCenter->isEnabled());
    window->setBrushTool();
    QTest::mouseClick(Bars().brush.symmetry, Qt::LeftButton);
    EXPECT_FALSE(Bars().dot.symmetry->isChecked());
    EXPECT_FALSE(Bars().dot.symmetryKind->isEnabled());
    EXPECT_EQ(neet::GetBrushSymmetry().mode, neet::TSymmetry::kNone);
    // The fill bar's ruler is its own.
    const neet::TSymmetry brushRuler = neet::GetBrushSymmetry();
    window->setFillTool();
    QTest::mouseClick(Bars().fill.symmetry, Qt::LeftButton);
    Bars().fill.symmetryKind->setCurrentIndex(3);
    EXPECT_EQ(neet::GetFillSymmetry().mode, neet::TSymmetry::kRotation);
    EXPECT_EQ(neet::GetBrushSymmetry().mode, brushRuler.mode);
    EXPECT_FALSE(Bars().brush.symmetry->isChecked());
    QTest::mouseClick(Bars().fill.symmetry, Qt::LeftButton);
    EXPECT_EQ(neet::GetFillSymmetry().mode, neet::TSymmetry::kNone);
}

TEST_F(OptionBarsTest, MoveStepFieldKeepsWhatIsTyped) {
    Activate();
    window->setMoveTool();
    QLineEdit* step = Bars().move.step;
    EXPECT_EQ(step->text(), "10");
    EXPECT_FALSE(step->isEnabled());
    EXPECT_EQ(window->moveStep(), 1);
    QTest::mouseClick(Bars().move.amount, Qt::LeftButton);
    EXPECT_TRUE(step->isEnabled());
    EXPECT_EQ(window->moveStep(), 10);
    step->clear();
    QTest::keyClicks(step, "0250");
    EXPECT_EQ(step->text(), "0250");
    EXPECT_EQ(window->moveStep(), 250);
    QTemporaryDir dir;
    QSettings settings(dir.filePath("Config.ini"), QSettings::IniFormat);
    window->writeToolBarSettings(settings);
    EXPECT_EQ(settings.value("tool/moveUnit").toString(), "0250");
    const struct {
        const char* text;
        int step;
    } cases[] = {{"abc", 1},       {"0", 1},         {"-5", 1},
                 {"10000", 10000}, {"10001", 10000}, {"99999999999999999999", 10000},
                 {"1.5", 1},       {"", 1}};
    for (const auto& c : cases) {
        step->setText(c.text);
        EXPECT_EQ(window->moveStep(), c.step) << c.text;
    }
    QTest::mouseClick(Bars().move.amount, Qt::LeftButton);
    EXPECT_FALSE(step->isEnabled());
    EXPECT_EQ(window->moveStep(), 1);
}

TEST_F(OptionBarsTest, BarControlsLeaveTheKeysToTheCanvas) {
    Activate();
    QWidget* focusBefore = QApplication::focusWidget();
    QSignalSpy brushKey(window->form()->action_ToolBrush, &QAction::triggered);
    window->setDotTool();
    // A press on a box, a check box and a button of the bars, each followed by a tool key.
    QComboBox* stabilizer = Bars().brush.stabilizer;
    window->setBrushTool();
    QTest::mouseClick(stabilizer, Qt::LeftButton);
    stabilizer->hidePopup();
    QTest::mouseClick(Bars().brush.bothEndsZero, Qt::LeftButton);
    EXPECT_TRUE(Bars().brush.bothEndsZero->isChecked());
    EXPECT_EQ(QApplication::focusWidget(), focusBefore);
    window->setDotTool();
    QTest::keyClick(window.get(), Qt::Key_B);
    EXPECT_EQ(brushKey.count(), 1);
    EXPECT_EQ(window->currentToolIndex(), neet::kToolIndexBrush);
    window->setSelectTool();
    QTest::mouseClick(Bars().select.deselect, Qt::LeftButton);
    QTest::mouseClick(Bars().select.antialias, Qt::LeftButton);
    EXPECT_EQ(QApplication::focusWidget(), focusBefore);
    QTest::keyClick(window.get(), Qt::Key_B);
    EXPECT_EQ(brushKey.count(), 2);
    // Every control the bars mark so has no focus.
    for (QWidget* w : std::initializer_list<QWidget*>{
             Bars().dot.size, Bars().fill.shapeKind, Bars().bucket.reference.combo,
             Bars().wand.tolerance.slider, Bars().grad.type, Bars().divide.kerning,
             Bars().spoit.averaging, Bars().liquify.fixedPerStroke, Bars().text.antialias})
        EXPECT_EQ(w->focusPolicy(), Qt::NoFocus) << w->metaObject()->className();
}

TEST_F(OptionBarsTest, ControlChangesReachTheToolOptions) {
    Activate();
    const OptionBarWidgets& b = Bars();
    const struct {
        const char* name;
        int tool;
        std::function<void()> change;
        std::function<bool()> holds;
    } cases[] = {
        {"brush square", neet::kToolIndexBrush,
         [&] {
             QTest::mouseClick(b.brush.shape, Qt::LeftButton);
             b.brush.shapeKind->setCurrentIndex(4);
         },
         [] { return Options().shapeMode == 4 && Options().shapeConstrain == 1; }},
        // A selection tool draws no brush shape whatever the brush bar shows.
        {"no shape while selecting", neet::kToolIndexLasso, [] {},
         [] { return Options().shapeMode == 0; }},
        {"brush anti-aliasing", neet::kToolIndexBrush,
         [&] { QTest::mouseClick(b.brush.antialias, Qt::LeftButton); },
         [] { return Options().brushAA == 0; }},
        {"roundness text", neet::kToolIndexBrush,
         [&] { b.brush.roundness.combo->setEditText("35"); },
         [] { return Options().shapeRoundness == 0.35; }},
        {"roundness not a number", neet::kToolIndexBrush,
         [&] { b.brush.roundness.combo->setEditText("round"); },
         [] { return Options().shapeRoundness == 0.0; }},
        {"dot size", neet::kToolIndexDot, [&] { b.dot.size->setCurrentIndex(2); },
         [] { return Options().dotBrush.options.dotSize == 3; }},
        {"bucket gap off", neet::kToolIndexBucket, [&] { b.bucket.gap.level->setCurrentIndex(4); },
         [] { return Options().bucketGapClose == 0; }},
        {"bucket gap on", neet::kToolIndexBucket,
         [&] { QTest::mouseClick(b.bucket.gap.check, Qt::LeftButton); },
         [&] { return Options().bucketGapClose == 15 && b.bucket.gap.level->isEnabled(); }},
        {"bucket expand", neet::kToolIndexBucket,
         [&] { b.bucket.expand.combo->setCurrentIndex(0); },
         [] { return Options().bucketExpand == -3; }},
        // The line check is on from creation and off once the bar stores the bucket options.
        {"bucket line check off once stored", neet::kToolIndexBucket,
         [&] {
             Options().bucketLineCheck = 1;
             // Twice, so the box ends as it began.
             QTest::mouseClick(b.bucket.erase, Qt::LeftButton);
             QTest::mouseClick(b.bucket.erase, Qt::LeftButton);
         },
         [] { return Options().bucketLineCheck == 0 && Options().bucketErase == 0; }},
        {"wand tolerance", neet::kToolIndexWand, [&] { b.wand.tolerance.slider->setValue(200); },
         [] { return Options().wandTolerance == 200; }},
        {"wand gap first level", neet::kToolIndexWand,
         [&] {
             QTest::mouseClick(b.wand.gap.check, Qt::LeftButton);
             b.wand.gap.level->setCurrentIndex(0);
         },
         [] { return Options().wandGapClose == 2; }},
        {"fill opacity", neet::kToolIndexFill, [&] { b.fill.opacity.slider->setValue(100); },
         [] { return Options().fillShapeOpacity == 100; }},
        {"fill grid snap", neet::kToolIndexFill,
         [&] { QTest::mouseClick(b.fill.snapGrid, Qt::LeftButton); },
         [] { return neet::CMangaManager::Instance().GetSnapState()->gridSnap == 1; }},
        // The same box while another tool is current snaps nothing.
        {"grid snap only for its tools", neet::kToolIndexBrush, [] {},
         [] { return neet::CMangaManager::Instance().GetSnapState()->gridSnap == 0; }},
        {"lasso closed area", neet::kToolIndexLassoFill,
         [&] { QTest::mouseClick(b.fillLasso.closedArea, Qt::LeftButton); },
         [&] {
             return Options().lassoFillClosedArea == 1 && b.fillLasso.area->isEnabled() &&
                    b.fillLasso.closedActions[11]->isVisible();
         }},
        {"eyedropper reference", neet::kToolIndexEyedropper,
         [&] { b.spoit.reference.combo->setCurrentIndex(2); },
         [&] {
             return Options().spoitReference == 2 && !b.spoit.ignoreLayerColor->isEnabled() &&
                    !b.spoit.ignoreDraft->isEnabled() && b.spoit.transparent->isEnabled();
         }},
        {"eyedropper averaging", neet::kToolIndexEyedropper,
         [&] { b.spoit.averaging->setCurrentIndex(2); },
         [] { return Options().spoitAveraging == 2; }},
        {"move each drag", neet::kToolIndexMove,
         [&] { QTest::mouseClick(b.move.eachDrag, Qt::LeftButton); },
         [] { return Options().moveEachDrag == 1; }},
        {"divide gap", neet::kToolIndexPanelDivide, [&] { b.divide.leading->setValue(40); },
         [] { return Options().divideY == 40; }},
        {"liquify strength", neet::kToolIndexLiquify, [&] { b.liquify.strength->setValue(80); },
         [] { return Options().liquifyBrush.options.liquify.amount == 80; }},
        {"liquify mode", neet::kToolIndexLiquify, [&] { b.liquify.modes[2]->trigger(); },
         [&] {
             return Options().liquifyBrush.options.liquify.mode == 2 &&
                    !b.liquify.modes[0]->isChecked() && b.liquify.modes[2]->isChecked();
         }},
        {"path ignores no draft", neet::kToolIndexOperation,
         [&] { QTest::mouseClick(b.path.ignoreDraft, Qt::LeftButton); },
         [] { return Options().pathIgnoreDraft == 0; }},
        {"path layers", neet::kToolIndexOperation,
         [&] { QTest::mouseClick(b.path.layers, Qt::LeftButton); },
         [&] {
             return neet::CMangaManager::Instance().GetToolState()->IsOperationLayers() &&
                    !b.path.objects->isChecked();
         }},
        {"gradient shape", neet::kToolIndexGradient,
         [&] {
             b.grad.type->setCurrentIndex(3);
             QMetaObject::invokeMethod(b.grad.type, "activated", Q_ARG(int, 3));
         },
         [&] { return Options().gradientColorSource == 3 && !b.grad.shape->isEnabled(); }},
    };
    for (const auto& c : cases) {
        window->setTool(c.tool);
        c.change();
        // The window's poller, as its timer runs it.
        window->readOptionBars();
        EXPECT_TRUE(c.holds()) << c.name;
    }
}

TEST_F(OptionBarsTest, TheTwoHundredMillisecondTickPollsTheBars) {
    Activate();
    window->setBucketTool();
    // Set without a trip through the event loop, so that no tick comes in between.
    Bars().bucket.erase->setChecked(true);
    Bars().bucket.tolerance.slider->setValue(99);
    EXPECT_EQ(Options().bucketErase, 0) << "the box tells nobody";
    // The window's 200 ms timer, delivered without waiting for it.
    int tick = 0;
    for (const auto& timer : QAbstractEventDispatcher::instance()->registeredTimers(window.get())) {
        if (timer.interval == 200) tick = timer.timerId;
    }
    ASSERT_NE(tick, 0);
    QTimerEvent event(tick);
    QCoreApplication::sendEvent(window.get(), &event);
    EXPECT_EQ(Options().bucketErase, 1);
    EXPECT_EQ(Options().bucketTolerance, 99);
}

// Every key with a value other than its initial one, as a control can hold it.
const struct {
    const char* key;
    QVariant value;
} kToolKeys[] = {
    {"tool/brushAA", false},
    {"tool/brushCorrection", 70},
    {"tool/brushBothZero", true},
    {"tool/dotPixel", 3},
    {"tool/fillAA", false},
    {"tool/fillLassoThre", 77},
    {"tool/fillLassoNarrow", false},
    {"tool/selectAA", false},
    {"tool/selectPenAA", false},
    {"tool/bucketAA", false},
    {"tool/bucketExtend", -2},
    {"tool/bucketThre", 33},
    {"tool/wandAA", false},
    {"tool/wandExtend", 3},
    {"tool/wandThre", 254},
    {"tool/moveUndoEach", true},
    {"tool/divideX", 17},
    {"tool/divideY", 100},
    {"tool/divideUnitX", 0},
    {"tool/divideUnitY", 0},
    {"tool/textAA", false},
    {"tool/frameWidth", 25},
    {"tool/spoitIgnoreLayerColor", true},
    {"tool/spoitIgnoreDraft", true},
    {"tool/spoitTransparent", true},
    {"tool/spoitDrag", true},
    {"tool/spoitAverage", 2},
    {"tool/pathIgnoreDraft", false},
    {"tool/BucketLeakChk", true},
    {"tool/BucketLeakCmbIdx", 4},
    {"tool/WandLeakChk", true},
    {"tool/WandLeakCmbIdx", 3},
    {"tool/FillLassoLeakChk", true},
    {"tool/FillLassoLeakCmbIdx", 2},
    {"tool/saveMdpFast", false},
    {"tool/moveUnit", "42"},
    {"env/huion", true},
};

TEST_F(OptionBarsTest, EveryToolKeySurvivesARestart) {
    QTemporaryDir dir;
    QSettings defaults(dir.filePath("Defaults.ini"), QSettings::IniFormat);
    window->writeToolBarSettings(defaults);
    {
        QSettings stored(dir.filePath("Stored.ini"), QSettings::IniFormat);
        for (const auto& k : kToolKeys) stored.setValue(k.key, k.value);
        window->readToolBarSettings(stored);
        // The reader alone never writes.
        EXPECT_EQ(stored.allKeys().size(), int(std::size(kToolKeys)));
    }
    // The first window writes at exit, the next one reads at its start.
    QSettings config(dir.filePath("Config.ini"), QSettings::IniFormat);
    window->writeToolBarSettings(config);
    window.reset();
    window = std::make_unique<MainWindow>();
    window->readToolBarSettings(config);
    QSettings again(dir.filePath("Again.ini"), QSettings::IniFormat);
    window->writeToolBarSettings(again);
    for (const auto& k : kToolKeys) {
        EXPECT_EQ(again.value(k.key).toString(), k.value.toString()) << k.key;
        EXPECT_NE(defaults.value(k.key).toString(), k.value.toString()) << k.key;
    }
    EXPECT_EQ(again.allKeys().size(), int(std::size(kToolKeys)));
    EXPECT_FALSE(again.contains("tool/eraserEdge"));
    EXPECT_EQ(Bars().brush.stabilizer->currentText(), "70");
    EXPECT_EQ(Bars().bucket.expand.combo->currentText(), "-2");
    EXPECT_TRUE(Bars().bucket.gap.level->isEnabled());
    EXPECT_EQ(Bars().move.step->text(), "42");
    EXPECT_EQ(window->comicFrameWidth(), 25);
    EXPECT_FALSE(window->saveMdpFast());
    // The switches of the eyedropper and the operation tool live in the tool options.
    EXPECT_EQ(Options().spoitDrag, 1);
    EXPECT_EQ(Options().pathIgnoreDraft, 0);
}

TEST_F(OptionBarsTest, AbsentKeysKeepTheControlsButThoseWithDefaults) {
    // Controls moved away from their initial states first.
    Bars().bucket.antialias->setChecked(false);
    Bars().dot.size->setCurrentIndex(2);
    Bars().bucket.gap.check->setChecked(true);
    Bars().bucket.gap.level->setCurrentIndex(3);
    Bars().brush.stabilizer->setCurrentIndex(30);
    Bars().move.step->setText("77");
    QTemporaryDir dir;
    QSettings empty(dir.filePath("Empty.ini"), QSettings::IniFormat);
    window->readToolBarSettings(empty);
    EXPECT_FALSE(Bars().bucket.antialias->isChecked());
    EXPECT_EQ(Bars().dot.size->currentIndex(), 2);
    // A first start: the stabilizer at "2", every gap level at "+" and off, the step at "10".
    EXPECT_EQ(Bars().brush.stabilizer->currentText(), "2");
    for (const OptionGapClose* gap :
         {&Bars().bucket.gap, &Bars().wand.gap, &Bars().fillLasso.gap}) {
        EXPECT_FALSE(gap->check->isChecked());
        EXPECT_EQ(gap->level->currentText(), "+");
        EXPECT_FALSE(gap->level->isEnabled());
    }
    EXPECT_EQ(Bars().move.step->text(), "10");
    EXPECT_TRUE(window->saveMdpFast());
}

TEST_F(OptionBarsTest, HostileValuesComeInRange) {
    // Every box starts away from index 0 so that a refused index shows.
    Bars().dot.size->setCurrentIndex(1);
    Bars().wand.expand.combo->setCurrentIndex(5);
    Bars().divide.kerningUnit->setCurrentIndex(1);
    Bars().spoit.averaging->setCurrentIndex(1);
    const struct {
        const char* key;
        QVariant value;
        std::function<QString()> shown;
        const char* expected;
    } cases[] = {
        {"tool/brushCorrection", 55, [&] { return Bars().brush.stabilizer->currentText(); }, "50"},
        {"tool/brushCorrection", 100, [&] { return Bars().brush.stabilizer->currentText(); },
         "100"},
        {"tool/brushCorrection", 1000, [&] { return Bars().brush.stabilizer->currentText(); },
         "100"},
        {"tool/brushCorrection", -5, [&] { return Bars().brush.stabilizer->currentText(); }, "0"},
        {"tool/brushCorrection", "99999999999999999999",
         [&] { return Bars().brush.stabilizer->currentText(); }, "100"},
        {"tool/brushCorrection", "NaN", [&] { return Bars().brush.stabilizer->currentText(); },
         "0"},
        {"tool/dotPixel", 7, [&] { return Bars().dot.size->currentText(); }, "2"},
        {"tool/dotPixel", 0, [&] { return Bars().dot.size->currentText(); }, "2"},
        {"tool/dotPixel", "inf", [&] { return Bars().dot.size->currentText(); }, "2"},
        {"tool/dotPixel", "-99999999999999999999", [&] { return Bars().dot.size->currentText(); },
         "2"},
        {"tool/wandExtend", 4, [&] { return Bars().wand.expand.combo->currentText(); }, "2"},
        {"tool/wandExtend", -3, [&] { return Bars().wand.expand.combo->currentText(); }, "-3"},
        {"tool/divideUnitX", 2, [&] { return Bars().divide.kerningUnit->currentText(); }, "mm"},
        {"tool/spoitAverage", -1, [&] { return Bars().spoit.averaging->currentText(); },
         "3 * 3 px Average"},
        {"tool/bucketThre", "99999999999999999999",
         [&] { return QString::number(Bars().bucket.tolerance.slider->value()); }, "254"},
        {"tool/bucketThre", "nan",
         [&] { return QString::number(Bars().bucket.tolerance.slider->value()); }, "1"},
        {"tool/bucketThre", 255,
         [&] { return QString::number(Bars().bucket.tolerance.slider->value()); }, "254"},
        {"tool/fillLassoThre", -40,
         [&] { return QString::number(Bars().fillLasso.tolerance.slider->value()); }, "1"},
        {"tool/divideX", 101, [&] { return QString::number(Bars().divide.kerning->value()); },
         "100"},
        {"tool/divideY", "1e300", [&] { return QString::number(Bars().divide.leading->value()); },
         "1"},
        {"tool/frameWidth", "99999999999999999999",
         [&] { return QString::number(window->comicFrameWidth()); }, "1000"},
        // Text that is no number reads as 0, which the width allows.
        {"tool/frameWidth", "wide", [&] { return QString::number(window->comicFrameWidth()); },
         "0"},
        {"tool/moveUnit", 20000, [&] { return Bars().move.step->text(); }, "10000"},
        {"tool/moveUnit", "abc", [&] { return Bars().move.step->text(); }, "10"},
        {"tool/moveUnit", 0, [&] { return Bars().move.step->text(); }, "1"},
        {"tool/moveUnit", -5, [&] { return Bars().move.step->text(); }, "1"},
        {"tool/moveUnit", "NaN", [&] { return Bars().move.step->text(); }, "10"},
        {"tool/BucketLeakCmbIdx", 9, [&] { return Bars().bucket.gap.level->currentText(); }, "+"},
        {"tool/WandLeakCmbIdx", -1, [&] { return Bars().wand.gap.level->currentText(); }, "+"},
        {"tool/FillLassoLeakCmbIdx", 4, [&] { return Bars().fillLasso.gap.level->currentText(); },
         "+++++"},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        QSettings settings(dir.filePath("Hostile.ini"), QSettings::IniFormat);
        settings.clear();
        settings.setValue(c.key, c.value);
        window->readToolBarSettings(settings);
        EXPECT_EQ(c.shown(), c.expected) << c.key << " " << c.value.toString().toStdString();
    }
    for (QComboBox* combo : window->findChildren<QComboBox*>())
        EXPECT_GE(combo->currentIndex(), 0) << combo->objectName().toStdString();
    // The written step is what the field shows after the clamp.
    QSettings out(dir.filePath("Out.ini"), QSettings::IniFormat);
    window->writeToolBarSettings(out);
    EXPECT_EQ(out.value("tool/moveUnit").toString(), "10");
}

TEST_F(OptionBarsTest, SelectAndLiquifyModesCheckOneButton) {
    const OptionBarWidgets& b = Bars();
    for (int mode = 3; mode >= 0; --mode) {
        Bar("WandBar")->actions()[mode]->trigger();
        for (int i = 0; i < 4; ++i) EXPECT_EQ(b.select.modes[i]->isChecked(), i == mode) << mode;
    }
    for (int mode = 0; mode < 5; ++mode) {
        b.liquify.modes[mode]->trigger();
        // A checked mode pressed again stays checked.
        b.liquify.modes[mode]->trigger();
        for (int i = 0; i < 5; ++i) EXPECT_EQ(b.liquify.modes[i]->isChecked(), i == mode);
    }
}

TEST_F(OptionBarsTest, GapBoxesEnableTheirLevels) {
    Activate();
    const OptionGapClose* gaps[] = {&Bars().bucket.gap, &Bars().wand.gap, &Bars().fillLasso.gap};
    const int tools[] = {neet::kToolIndexBucket, neet::kToolIndexWand, neet::kToolIndexLassoFill};
    for (int i = 0; i < 3; ++i) {
        window->setTool(tools[i]);
        if (i == 2) {
            QTest::mouseClick(Bars().fillLasso.closedArea, Qt::LeftButton);
            // The shown controls take their places before they are clicked.
            QCoreApplication::processEvents();
            EXPECT_FALSE(gaps[i]->level->isEnabled());
        }
        QTest::mouseClick(gaps[i]->check, Qt::LeftButton);
        EXPECT_TRUE(gaps[i]->level->isEnabled()) << i;
        QTest::mouseClick(gaps[i]->check, Qt::LeftButton);
        EXPECT_FALSE(gaps[i]->level->isEnabled()) << i;
    }
    // Clearing "Closed Area" hides every closed-area control again.
    QTest::mouseClick(Bars().fillLasso.closedArea, Qt::LeftButton);
    for (QAction* action : Bars().fillLasso.closedActions) EXPECT_FALSE(action->isVisible());
}

}  // namespace option_bars_test
