// The brush control panel on the brush that strokes use: the size field (under a decimal-comma
// locale too), the step rules, the size trackbar's two ranges, opacity, the stabilizer index both
// ways (a correction between its steps survives being shown), anti-aliasing and the option rows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QWheelEvent>
#include <cmath>
#include <memory>

#include "base/system/clock.h"
#include "brush/engine/brush_manager.h"
#include "brush/model/brush_info.h"
#include "brush/model/brush_param.h"
#include "brush/model/tip_image.h"
#include "canvas/core/manager.h"
#include "ui/panels/brush/widget_brush_control.h"
#include "ui/widgets/widget_trackbar.h"

namespace {

// The hand-set time, in milliseconds, that FakeNow returns once a test installs it with
// SetTimeSource. It keeps its value between tests, so a test sets it before relying on it.
int64_t gNow = 0;
int64_t FakeNow() {
    return gNow;
}

class BrushControl : public ::testing::Test {
protected:
    // The current brush belongs to the application-wide manager, so a copy is kept for TearDown to
    // put back. Showing the panel and running the event loop lays it out; without that, bar widths
    // and isVisible() would mean nothing.
    void SetUp() override {
        saved = *Brush();
        control = std::make_unique<WidgetBrushControl>();
        control->resize(300, 400);
        control->show();
        QApplication::processEvents();
    }
    // The panel goes before the brush is restored, so it never sees the swap. The clock and locale
    // are reset here rather than in the tests because TearDown also runs after a failed ASSERT has
    // left a test body early.
    void TearDown() override {
        control.reset();
        *Brush() = saved;
        neet::SetTimeSource(nullptr);
        QLocale::setDefault(QLocale::c());
    }
    static neet::CBrushInfo* Brush() {
        return neet::CMangaManager::Instance().GetBrushManager()->GetCurrentBrush();
    }
    // Tests write straight into the brush, so the panel has to be told to read it again. The event
    // loop then applies pending layout before widths or visibility are checked.
    void Show() {
        control->updateControl();
        QApplication::processEvents();
    }
    // Replaces the text key by key, as a user would, so the field passes through the empty text
    // and each prefix: "1,5" arrives as "", "1", "1," and "1,5".
    void Type(const QString& text) {
        control->sizeField()->selectAll();
        QTest::keyClick(control->sizeField(), Qt::Key_Backspace);
        QTest::keyClicks(control->sizeField(), text);
    }
    // Delivers the event synchronously at mid-height, so the brush can be checked on the next
    // line. Because it goes directly to the widget, x may lie beyond its right edge. A release
    // reports no button still held.
    static void Mouse(QWidget* w, QEvent::Type type, int x) {
        QMouseEvent e(type, QPointF(x, w->height() / 2), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                      Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }

    neet::CBrushInfo saved;
    std::unique_ptr<WidgetBrushControl> control;
};

TEST(StabilizerIndex, MapsBothWays) {
    // Index 0 is correction -1, indexes 1 to 41 count 0 to 40 by ones, and 42 to 47 go from 50 to
    // 100 in tens.
    const int toCorrection[][2] = {{0, -1},  {1, 0},   {2, 1},   {41, 40},
                                   {42, 50}, {46, 90}, {47, 100}};
    for (const auto& c : toCorrection) EXPECT_EQ(stabilizerIndexToCorrection(c[0]), c[1]) << c[0];
    // A correction between two steps takes the lower one: 45 and 49 give index 41, which stands
    // for 40, and 55 gives 42, which stands for 50.
    const int toIndex[][2] = {{-1, 0},  {0, 1},   {40, 41}, {45, 41},
                              {49, 41}, {50, 42}, {55, 42}, {100, 47}};
    for (const auto& c : toIndex) EXPECT_EQ(correctionToStabilizerIndex(c[0]), c[1]) << c[0];
}

TEST(BrushSizeField, ShowsWholeNumbersFrom15AndTenthsBelow) {
    // From 15 up the fraction is cut, so 15.7 reads "15". Below that the size is rounded to
    // tenths: 14.96 becomes 15 and loses its decimal, 14.94 stays "14.9", and 1.25, an exact tie
    // in binary, goes up to "1.3".
    const struct {
        double size;
        const char* text;
    } cases[] = {{15.7, "15"},  {15, "15"},   {14.96, "15"},  {14.94, "14.9"},
                 {1.25, "1.3"}, {0.1, "0.1"}, {2000, "2000"}, {10, "10"}};
    for (const auto& c : cases) EXPECT_EQ(brushSizeFieldText(c.size), c.text) << c.size;
}

TEST(BrushSizeField, ParsesWithACommaOrDoubledPoint) {
    // Text that gives no finite number parses as 0, including "1e999", which overflows a double.
    // The parser does not apply the size range: 3000 comes back as it is, and the limit of 2000
    // takes effect when the brush is set.
    const struct {
        const char* text;
        double size;
    } cases[] = {{"1.5", 1.5},   {"1,5", 1.5}, {"1..5", 1.5}, {"", 0},      {"abc", 0},
                 {"3000", 3000}, {"nan", 0},   {"inf", 0},    {"1e999", 0}, {"-inf", 0}};
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(parseBrushSizeField(c.text), c.size) << c.text;
}

TEST_F(BrushControl, SizeFieldUnderADecimalCommaLocale) {
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // SetUp built its panel under the earlier locale, so a new one is needed to have its field
    // created under the German one. The spy has to be attached after this, to the new object.
    control = std::make_unique<WidgetBrushControl>();
    control->show();
    QSignalSpy edited(control.get(), &WidgetBrushControl::brushEdited);
    Type("1,5");
    EXPECT_DOUBLE_EQ(Brush()->curR, 1.5);
    EXPECT_EQ(control->sizeField()->text(), "1,5");
    EXPECT_GE(edited.count(), 1);
    // Too large a number is rewritten in the field as the limit, 2000.
    Type("3000");
    EXPECT_DOUBLE_EQ(Brush()->curR, 2000);
    EXPECT_EQ(control->sizeField()->text(), "2000");
    // Too small a number raises the brush to 0.1 but leaves the typed "0" alone, so 0,5 can still
    // be typed through its leading zero.
    Type("0");
    EXPECT_DOUBLE_EQ(Brush()->curR, 0.1);
    EXPECT_EQ(control->sizeField()->text(), "0");
}

TEST_F(BrushControl, SetSizeHoldsEveryValueToTheSizeRange) {
    // NaN needs its own case because every ordered comparison with it is false, so a plain min/max
    // clamp could let it through; it must end at 0.1. The infinities go to the nearer limit.
    const double cases[][2] = {
        {12, 12},      {0.05, 0.1},         {-5, 0.1},        {2000, 2000},    {2000.5, 2000},
        {1e300, 2000}, {std::nan(""), 0.1}, {HUGE_VAL, 2000}, {-HUGE_VAL, 0.1}};
    for (const auto& c : cases) {
        control->setSize(c[0]);
        EXPECT_EQ(Brush()->curR, c[1]) << c[0];
        EXPECT_EQ(control->sizeField()->text(), QString::number(c[1], 'g', 6)) << c[0];
    }
}

TEST_F(BrushControl, StepRules) {
    // The step is 0.1 below 1, 0.5 from 1 to 15 and 1 above. At a boundary the direction decides:
    // 15 goes up to 16 but down to 14.5. Results stay in range, so 0.15 down gives 0.1 rather than
    // 0.05.
    const struct {
        double start;
        bool down;
        double result;
    } cases[] = {{1, false, 1.5},   {1.5, true, 1},    {15, false, 16},  {16, true, 15},
                 {0.15, true, 0.1}, {0.5, false, 0.6}, {0.1, true, 0.1}, {2000, false, 2000},
                 {14.5, false, 15}, {15, true, 14.5}};
    for (const auto& c : cases) {
        Brush()->curR = c.start;
        Show();
        control->stepSize(c.down);
        EXPECT_NEAR(Brush()->curR, c.result, 1e-9) << c.start << (c.down ? " down" : " up");
    }
}

TEST_F(BrushControl, WheelStepsOncePerNotch) {
    Brush()->curR = 10;
    Show();
    // Qt reports 120 units for one notch of an ordinary wheel. A delta of 60 is half a notch and
    // must be carried over: the first leaves 10, the second completes the step to 10.5.
    auto wheel = [&](int dy) {
        QWheelEvent e(QPointF(5, 5), control->mapToGlobal(QPoint(5, 5)), QPoint(), QPoint(0, dy),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(control.get(), &e);
    };
    wheel(60);
    EXPECT_EQ(Brush()->curR, 10);
    wheel(60);
    EXPECT_EQ(Brush()->curR, 10.5);
    wheel(-120);
    EXPECT_EQ(Brush()->curR, 10);
}

TEST_F(BrushControl, SizeTrackbarReaches150AtItsEndAnd2000AtTwiceItsWidth) {
    WidgetTrackbarSimple2* bar = control->sizeBar();
    const int w = bar->model().rect().w;
    // On a bar with no real width the points 0, w and 2 * w would coincide and the checks below
    // would prove nothing.
    ASSERT_GT(w, 10);
    Mouse(bar, QEvent::MouseButtonPress, 0);
    EXPECT_NEAR(Brush()->curR, 0.1, 1e-9);
    Mouse(bar, QEvent::MouseMove, w);
    EXPECT_NEAR(Brush()->curR, 150, 1e-9);
    // The drag continues past the right edge, where the second range runs from 150 at w to 2000 at
    // 2 * w.
    Mouse(bar, QEvent::MouseMove, 2 * w);
    EXPECT_NEAR(Brush()->curR, 2000, 1e-9);
    Mouse(bar, QEvent::MouseButtonRelease, 2 * w);
    EXPECT_EQ(control->sizeField()->text(), "2000");
    // Every size above 150 fills the bar.
    Brush()->curR = 500;
    Show();
    EXPECT_GE(bar->model().position(), w);
}

TEST_F(BrushControl, OpacityDragSetsAlphaAndItsLabel) {
    WidgetTrackbarSimple* bar = control->opacityBar();
    const int w = bar->model().rect().w;
    Mouse(bar, QEvent::MouseButtonPress, w / 2);
    // Attached after the press, so the single signal counted below belongs to the release.
    QSignalSpy edited(control.get(), &WidgetBrushControl::brushEdited);
    Mouse(bar, QEvent::MouseButtonRelease, w / 2);
    EXPECT_EQ(edited.count(), 1);
    // The knob holds a percentage and the brush a fraction, hence the division by 100. The wide
    // bounds that follow only confirm that the middle of the bar gives roughly half.
    EXPECT_NEAR(Brush()->alpha, bar->model().knobAt(0) / 100, 1e-12);
    EXPECT_GT(Brush()->alpha, 0.3);
    EXPECT_LT(Brush()->alpha, 0.7);
    // 3.5 percent is rounded for the label, not cut, so it reads "4 %".
    Brush()->alpha = 0.035;
    Show();
    EXPECT_EQ(control->opacityText()->text(), "4 %");
}

TEST_F(BrushControl, ShowingStabilizer45ChangesNothing) {
    // 45 has no entry of its own and shows as index 41. If filling the combo box were taken for a
    // user's choice, 40 would be written back over it.
    Brush()->correction = 45;
    Show();
    EXPECT_EQ(control->stabilizerCombo()->currentIndex(), 41);
    EXPECT_EQ(Brush()->correction, 45);
    Brush()->aa = 2;
    Brush()->correction = -1;
    Show();
    EXPECT_EQ(control->antiAliasCombo()->currentIndex(), 2);
    EXPECT_EQ(Brush()->correction, -1);
}

TEST_F(BrushControl, ChoosingAStabilizerOrAntiAliasStoresIt) {
    // Here a change of index must reach the brush, unlike a refresh through updateControl: index
    // 11 stores 10 and index 42 stores 50.
    const int cases[][2] = {{0, -1}, {47, 100}, {42, 50}, {11, 10}};
    for (const auto& c : cases) {
        control->stabilizerCombo()->setCurrentIndex(c[0]);
        EXPECT_EQ(Brush()->correction, c[1]) << c[0];
    }
    control->antiAliasCombo()->setCurrentIndex(1);
    EXPECT_EQ(Brush()->aa, 1);
}

TEST_F(BrushControl, ABrushWithoutOptionsHidesTheOptionArea) {
    Brush()->SetType(neet::kBrushPen);
    Show();
    EXPECT_FALSE(control->optionScrollArea()->isVisible());
    EXPECT_EQ(control->textureCombo()->count(), 1);
    // One entry for -1, 41 for 0 to 40 and six for 50 to 100.
    EXPECT_EQ(control->stabilizerCombo()->count(), 48);
}

TEST_F(BrushControl, AnEraserShowsOneCheckBoxThatStoresZeroOrOne) {
    Brush()->SetType(neet::kBrushErase);
    Brush()->options.values[0] = 0;
    Show();
    EXPECT_TRUE(control->optionScrollArea()->isVisible());
    EXPECT_TRUE(control->optionCheck(0)->isVisible());
    EXPECT_FALSE(control->optionSlider(0)->isVisible());
    EXPECT_EQ(control->optionName(0)->text(), "All Layers");
    EXPECT_FALSE(control->optionName(1)->isVisible());
    QSignalSpy edited(control.get(), &WidgetBrushControl::brushEdited);
    // A check box stores its value and signals at once, with none of the delay that slider edits
    // have.
    control->optionCheck(0)->click();
    EXPECT_EQ(Brush()->options.values[0], 1);
    EXPECT_EQ(edited.count(), 1);
    control->optionCheck(0)->click();
    EXPECT_EQ(Brush()->options.values[0], 0);
}

TEST_F(BrushControl, MaterialRandomNeedsSeveralTipImages) {
    neet::CBrushInfo* b = Brush();
    b->SetType(neet::kBrushBitmap);
    neet::CBrushTipCache tips;
    const neet::CImage32 picture(8, 8);
    // The brush keeps a pointer to this local cache, which is why pictures loaded later are seen
    // by the next Show(). It must be detached before the test ends, since the brush outlives the
    // cache.
    b->GetParam(0).SetTipCache(&tips);
    Show();
    EXPECT_EQ(control->optionName(8)->text(), "Material Random");
    EXPECT_TRUE(control->optionCheck(8)->isVisible());
    EXPECT_FALSE(control->optionCheck(8)->isEnabled());
    EXPECT_FALSE(control->optionName(8)->isEnabled());
    // Only the row that depends on the pictures is greyed out; the other options stay usable.
    EXPECT_TRUE(control->optionSlider(0)->isEnabled());
    ASSERT_TRUE(tips.LoadImageNoName(picture, 0, 0));
    ASSERT_TRUE(tips.LoadImageNoName(picture, 1, 0));
    Show();
    EXPECT_TRUE(control->optionCheck(8)->isEnabled());
    EXPECT_TRUE(control->optionName(8)->isEnabled());
    b->GetParam(0).SetTipCache(nullptr);
}

TEST_F(BrushControl, SliderEditsWaitForReleaseOrHalfASecond) {
    neet::SetTimeSource(FakeNow);
    gNow = 1000;
    neet::CBrushInfo* b = Brush();
    b->SetType(neet::kBrushScript);
    b->options.count = 1;
    b->options.names[0] = L"Width";
    b->options.mins[0] = 0;
    b->options.maxs[0] = 100;
    b->options.values[0] = 50;
    // The offset affects the label only: a stored 50 reads "51", and the slider at 70 reads "71"
    // while 70 is what gets stored.
    b->options.offsets[0] = 1;
    Show();
    EXPECT_EQ(control->optionName(0)->text(), "Width");
    EXPECT_EQ(control->optionValue(0)->text(), "51");
    // The label follows the slider at once, but the brush keeps 50 while the edit is pending. The
    // edit is made at 1000, so commitPending does nothing at 1499 and stores 70 at 1500, when 500
    // ms have passed.
    control->optionSlider(0)->setValue(70);
    EXPECT_EQ(control->optionValue(0)->text(), "71");
    EXPECT_EQ(b->options.values[0], 50);
    EXPECT_TRUE(control->isPending());
    gNow = 1499;
    control->commitPending();
    EXPECT_EQ(b->options.values[0], 50);
    gNow = 1500;
    control->commitPending();
    EXPECT_EQ(b->options.values[0], 70);
    EXPECT_FALSE(control->isPending());
}

TEST_F(BrushControl, TheWheelAtTheEndOfTheOptionListLeavesTheSize) {
    Brush()->SetType(neet::kBrushPen);
    // Ten rows in a panel 200 high make the list long enough to scroll.
    Brush()->options.count = 10;
    for (int i = 0; i < 10; ++i) Brush()->options.maxs[i] = 100;
    Brush()->curR = 10;
    control->resize(300, 200);
    Show();
    QScrollArea* area = control->optionScrollArea();
    QScrollBar* bar = area->verticalScrollBar();
    // At its maximum the list cannot use another downward notch. Qt passes an ignored wheel event
    // on to the parent widget, and the panel would take it as a size step, from 10 to 9.5.
    bar->setValue(bar->maximum());
    QWheelEvent e(QPointF(5, 5), area->mapToGlobal(QPoint(5, 5)), QPoint(), QPoint(0, -120),
                  Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(area->viewport(), &e);
    EXPECT_EQ(Brush()->curR, 10);
}

}  // namespace
