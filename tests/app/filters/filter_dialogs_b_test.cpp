// The levels, tone-curve, speed-line and layer-align dialogs through the real window: opened from
// their menu entries on 32-bit and 8-bit layers, texts and start values, previews that reach the
// view's cache copies only while layers and history stay as they were, OK as one step that undoes
// byte for byte, Cancel after previews leaving everything as it was, and what a reopening keeps.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QtTest/QTest>
#include <cmath>
#include <functional>
#include <vector>

#include "app/form/main_window_form.h"
#include "base/system/clock.h"
#include "canvas/input/canvas.h"
#include "engine/document/document.h"
#include "engine/document/layer_alignment.h"
#include "engine/layer/layer.h"
#include "engine/selection/selection.h"
#include "filters/core/lut_filters.h"
#include "tests/app/filters/filter_test_support.h"
#include "ui/dialogs/dialog_memory.h"
#include "ui/dialogs/filter/dialog_filter_align.h"
#include "ui/dialogs/filter/dialog_filter_level.h"
#include "ui/dialogs/filter/dialog_filter_speed_lines.h"
#include "ui/dialogs/filter/dialog_filter_tone_curve.h"
#include "ui/widgets/slider_alpha.h"
#include "ui/widgets/trackbar_model.h"
#include "ui/widgets/widget_direction.h"
#include "ui/widgets/widget_histogram.h"
#include "ui/widgets/widget_tone_curve.h"
#include "ui/widgets/widget_trackbar.h"

namespace documents_test {
namespace {

// Fixture for these dialog tests. It adds two document builders and a reset of the dialogs'
// session memory to what FilterWindowTest provides. The builders write pixels directly and differ
// in what they paint: Document() fills a gradient, and AlignDocument() wipes it again and leaves
// one block per layer.
class FilterDialogsBTest : public FilterWindowTest {
protected:
    void SetUp() override {
        FilterWindowTest::SetUp();
        // Dialog memory outlives a single dialog, so a position or slider value kept by an earlier
        // test would otherwise change the start values that the next test checks.
        ForgetSession();
    }

    // What the dialogs keep while the program runs, gone as after a restart.
    static void ForgetSession() { DialogMemory().Reset(); }

    // Two selected layers whose content sits at different places: the lower one from x 10, the
    // upper (active) one from x 50.
    WidgetCanvas* AlignDocument() {
        // Document() has just painted its gradient over both layers, so the loop below has to
        // clear them before drawing the blocks.
        WidgetCanvas* canvas =
            Document({{neet::kLayer32bpp, -1, "s"}, {neet::kLayer32bpp, -1, "sa"}});
        if (!canvas) return nullptr;
        for (int i = 0; i < 2; ++i) {
            neet::CMangaLayer* l = canvas->engine()->GetLayer(i);
            // Clears the whole 120 x 90 layer first. With the gradient still there, the content of
            // both layers would begin at x 0 and there would be nothing to align.
            l->GetImage32().FillRect(0, 0, 120, 90, 0);
            // The blocks are 30 x 30 and cover x 10 to 39 and x 50 to 79. Both start at y 20, so
            // only their horizontal places differ.
            l->GetImage32().FillRect(i == 0 ? 10 : 50, 20, 30, 30, 0xFF3060A0u);
        }
        // The blocks were written straight into the layers after the document was built, so the
        // view is rebuilt by hand before any dialog opens on it.
        canvas->canvas()->RebuildView();
        return canvas;
    }

    // One layer of the kind, a gradient in its pixels, nothing in the history.
    WidgetCanvas* Document(const FilterRows& rows) {
        // The painter fills the images of all four depths without asking for the layer's kind,
        // which lets one builder serve every kind the tests loop over.
        return PaintedDocument(rows, 120, 90, [](neet::CMangaLayer& l, int) {
            for (int y = 0; y < 90; ++y) {
                // Each row has one colour, with a different step per channel. Row 40 gets red 80,
                // green 120 and blue 40, the values the tone-curve test computes again for its
                // comparison.
                l.GetImage32().FillRect(0, y, 120, 1, 0xFF000000u | uint32_t(y * 0x020301));
                // The last row, 89, gets 178, so the grey values rise down the layer without
                // wrapping.
                l.GetImage8().FillRect(0, y, 120, 1, uint8_t(y * 2));
                // The 16-bit channels step by 0x200, 0x300 and 0x100 per row, which makes row 40
                // red 20480, green 30720 and blue 10240.
                l.GetImage64().FillRect(0, y, 120, 1,
                                        0xFFFF000000000000u | uint64_t(y) * 0x020003000100u);
                l.GetImage1().FillRect(0, y, 60, 1, y % 2);
            }
        });
    }
};

}  // namespace

// Runs the dialog twice on each depth, first cancelled and then accepted. The start values are
// checked in both runs, so the knob dragged in the cancelled run must not come back in the second.
TEST_F(FilterDialogsBTest, LevelsPreviewKnobsAtOnceAndApplyOneStepOnEachDepth) {
    for (int kind : {neet::kLayer32bpp, neet::kLayer64bpp, neet::kLayer8bpp}) {
        WidgetCanvas* canvas = Document({{kind, -1, "sa"}});
        ASSERT_NE(canvas, nullptr) << kind;
        // Taken once, before either run. Because Cancel has to restore everything, the same digest
        // also serves as the expected state after the accepted run is undone.
        const neet::TDocumentDigest before = DocDigest(canvas);
        for (bool ok : {false, true}) {
            // The lambda works on the open dialog and has to end with accept() or reject(), since
            // nothing else here closes it.
            Run<DialogFilterLevel>(window->form()->action_FilterLevel, [&](DialogFilterLevel& d) {
                EXPECT_EQ(d.windowTitle(), "Levels");
                TrackbarModel& in = d.inputBar()->model();
                // A failed ASSERT leaves just this lambda, which is enough to keep the knob reads
                // below from running on a bar with fewer knobs.
                ASSERT_EQ(in.knobCount(), 3);
                EXPECT_EQ(in.knobAt(0), 0);
                EXPECT_EQ(in.knobAt(1), 128);
                EXPECT_EQ(in.knobAt(2), 255);
                ASSERT_EQ(d.outputBar()->model().knobCount(), 2);
                EXPECT_EQ(d.outputBar()->model().knobAt(0), 0);
                EXPECT_EQ(d.outputBar()->model().knobAt(1), 255);
                EXPECT_EQ(RowLabels(&d), QStringList({"Input", "Output"}));
                EXPECT_EQ(d.params().gamma, 1.0);
                EXPECT_EQ(d.histogram()->layerKind(), kind);
                // Shown: the neutral preview is on at once.
                EXPECT_TRUE(CacheActive(canvas));
                // Baseline for the comparison after the drag: the sum of the cache copies while
                // the knobs still stand at 0, 128 and 255 with gamma 1.0.
                const uint64_t neutral = CacheCopySum(canvas);
                // A quarter of the bar lies left of the middle knob's start at 128, and moving
                // that knob left is what brings gamma below 1.0.
                DragMiddleKnob(d, in.rect().x + in.rect().w / 4);
                EXPECT_LT(d.params().gamma, 1.0);
                EXPECT_NE(CacheCopySum(canvas), neutral) << kind;
                // Checked while the changed preview is still showing, which proves that it lives
                // in the cache copies and that neither layers nor history were written.
                ExpectUntouched(canvas, before);
                if (ok)
                    d.accept();
                else
                    d.reject();
            });
            if (!ok) {
                ExpectUntouched(canvas, before);
                EXPECT_FALSE(CacheActive(canvas));
            }
        }
        // The cancelled run must have added nothing, so the accepted one accounts for the single
        // step expected here.
        ExpectOneStepUndone(canvas, before, neet::kLevelLabel);
        // Each depth builds its own document, so this one is closed before the next begins.
        CloseAll();
    }
}

// Bends the master curve with a real press, move and release, then checks the preview, the curve
// models and, after OK, the pixels. The cancelled run also tries Reset before it closes.
TEST_F(FilterDialogsBTest, ToneCurvePreviewsOnReleaseAndAppliesTheMasterToAllChannels) {
    for (int kind : {neet::kLayer32bpp, neet::kLayer64bpp}) {
        SCOPED_TRACE(kind);
        WidgetCanvas* canvas = Document({{kind, -1, "sa"}});
        ASSERT_NE(canvas, nullptr);
        const neet::TDocumentDigest before = DocDigest(canvas);
        for (bool ok : {false, true}) {
            Run<DialogFilterToneCurve>(
                window->form()->action_FilterToneCurve, [&](DialogFilterToneCurve& d) {
                    EXPECT_EQ(d.windowTitle(), "Tone Curve");
                    EXPECT_EQ(d.resetButton()->text(), "Reset");
                    ASSERT_EQ(d.channelCombo()->count(), 4);
                    EXPECT_EQ(d.channelCombo()->itemText(0), "RGB");
                    EXPECT_EQ(d.channelCombo()->itemText(3), "B");
                    EXPECT_TRUE(d.channelCombo()->isEnabled());
                    ToneCurveModel& m = d.curveWidget()->model();
                    for (int i = 0; i < ToneCurveModel::kCurveCount; ++i)
                        EXPECT_TRUE(m.curve(i).IsIdentity());
                    // Sum of the preview with all curves at identity. It is compared twice: it
                    // must still hold during the drag, and it must come back after Reset.
                    const uint64_t identity = CacheCopySum(canvas);
                    WidgetToneCurve* w = d.curveWidget();
                    // The width is used for both directions, so the points below fit a curve area
                    // as high as it is wide.
                    const int side = w->width();
                    // Press in the middle and drag up to a quarter of the height. Widget y grows
                    // downwards, so the curve's middle is raised and the picture gets brighter.
                    QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier,
                                      QPoint(side / 2, side / 2));
                    // A move event has no button that caused it, hence Qt::NoButton, while
                    // Qt::LeftButton in the next argument says that the button is still held.
                    // Without that the widget would see a plain hover.
                    QMouseEvent move(QEvent::MouseMove, QPointF(side / 2, side / 4), Qt::NoButton,
                                     Qt::LeftButton, Qt::NoModifier);
                    QCoreApplication::sendEvent(w, &move);
                    // The canvas waits for the release.
                    EXPECT_EQ(CacheCopySum(canvas), identity);
                    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier,
                                        QPoint(side / 2, side / 4));
                    // The whole drag leaves a single new point, making three in the master curve.
                    // The red curve must hold the same points, which shows that the master's
                    // change was passed on.
                    EXPECT_EQ(m.curve(0).ControlPoints().size(), 3u);
                    EXPECT_EQ(m.curve(ToneCurveModel::kRed).ControlPoints(),
                              m.curve(0).ControlPoints());
                    const uint64_t bent = CacheCopySum(canvas);
                    EXPECT_NE(bent, identity);
                    ExpectUntouched(canvas, before);
                    if (!ok) {
                        // Reset: identity again, the combo on "RGB", the preview unfiltered.
                        d.channelCombo()->setCurrentIndex(2);
                        // setCurrentIndex() called from code does not emit activated(), which Qt
                        // keeps for a choice made by the user, so the handler is called directly.
                        d.onComboSelect(2);
                        d.resetButton()->click();
                        EXPECT_EQ(d.channelCombo()->currentIndex(), 0);
                        EXPECT_TRUE(m.curve(0).IsIdentity());
                        // Equal sums mean that the reset reached the preview too, and not just the
                        // curve model and the combo.
                        EXPECT_EQ(CacheCopySum(canvas), identity);
                        d.reject();
                    } else {
                        d.accept();
                    }
                });
            if (!ok) ExpectUntouched(canvas, before);
        }
        // Red, green and blue all brightened alike.
        neet::CMangaLayer* layer = canvas->engine()->layers.GetCurrentItem();
        // Row 40 is compared with its gradient colour before the filter. Each colour channel must
        // have grown, from red 80, green 120 and blue 40; alpha is left out.
        if (kind == neet::kLayer32bpp) {
            const uint32_t p = layer->GetImage32().GetPixel(5, 40);
            const uint32_t q = 0xFF000000u | uint32_t(40 * 0x020301);
            EXPECT_GT((p >> 16) & 0xff, (q >> 16) & 0xff);
            EXPECT_GT((p >> 8) & 0xff, (q >> 8) & 0xff);
            EXPECT_GT(p & 0xff, q & 0xff);
        } else {
            const uint64_t p = layer->GetImage64().GetPixel(5, 40);
            const uint64_t q = 0xFFFF000000000000u | uint64_t(40) * 0x020003000100u;
            // The shifts pick red, green and blue out of the 64-bit pixel. The alpha bits from 48
            // up are already at their maximum and could not grow.
            for (int shift : {32, 16, 0})
                EXPECT_GT((p >> shift) & 0xffff, (q >> shift) & 0xffff) << shift;
        }
        ExpectOneStepUndone(canvas, before, "");
        CloseAll();
    }
}

// An 8-bit layer has no separate colour channels, so the combo is disabled and the dialog is
// accepted with its curves untouched.
TEST_F(FilterDialogsBTest, ToneCurveOffersOnlyTheMasterOnAnEightBitLayer) {
    WidgetCanvas* canvas = Document({{neet::kLayer8bpp, -1, "sa"}});
    ASSERT_NE(canvas, nullptr);
    const neet::TDocumentDigest before = DocDigest(canvas);
    Run<DialogFilterToneCurve>(window->form()->action_FilterToneCurve,
                               [&](DialogFilterToneCurve& d) {
                                   EXPECT_FALSE(d.channelCombo()->isEnabled());
                                   d.accept();
                               });
    // Identity curves still record their step.
    EXPECT_EQ(HistorySteps(canvas).size(), 1u);
    // The state matches although the history has gained a step, so this comparison covers the
    // document's content and not the length of its history.
    EXPECT_TRUE(neet::SameDocumentState(before, DocDigest(canvas)));
}

// Goes through three line dialogs on four depths, each cancelled and then accepted on a fresh
// document, and steers the preview delay with the test clock instead of waiting.
TEST_F(FilterDialogsBTest, SpeedLinesStartFromTheirDefaultsPreviewAfterTheRestAndDrawOneStep) {
    // The action is a pointer to a member of the form and is resolved with ->* once the window
    // exists. The number of labels is also the number of rows the dialog must have.
    struct Case {
        QAction* MainWindowForm::*action;
        std::vector<const char*> labels;
        const char* timing;
    };
    const Case cases[] = {
        {&MainWindowForm::action_FilterLineConcent,
         {"70 %", "20 %", "10 px", "50 %", "0 %", "Square"},
         "LineConcent: "},
        {&MainWindowForm::action_FilterLineRyusen,
         {"70 %", "20 %", "10 px", "50 %", "0 %"},
         "LineRyusen: "},
        {&MainWindowForm::action_FilterLineUrchin,
         {"50 %", "20 %", "5 px", "30 %", "0 %", "0 %", "50 %"},
         "LineUrchin: "},
    };
    for (int kind : {neet::kLayer32bpp, neet::kLayer64bpp, neet::kLayer8bpp, neet::kLayer1bpp}) {
        for (const Case& c : cases) {
            WidgetCanvas* canvas = Document({{kind, -1, "sa"}});
            ASSERT_NE(canvas, nullptr);
            const neet::TDocumentDigest before = DocDigest(canvas);
            QAction* action = window->form()->*c.action;
            // The slider is moved below without a sliderReleased signal, so the value is not
            // remembered and the accepted run has to meet the same start labels as the cancelled
            // one.
            for (bool ok : {false, true}) {
                Run<DialogFilterSpeedLines>(action, [&](DialogFilterSpeedLines& d) {
                    // Has to hold before the loop, which indexes the expected labels by the
                    // dialog's own row count.
                    ASSERT_EQ(d.rowCount(), int(c.labels.size()));
                    for (int i = 0; i < d.rowCount(); ++i)
                        EXPECT_EQ(d.valueLabel(i)->text().toStdString(), c.labels[size_t(i)]);
                    const uint64_t first = CacheCopySum(canvas);
                    // A drag: labels at once, the preview only once the slider rests > 150 ms.
                    d.slider(3)->setValue(90);
                    // Row 3 starts at 50 % or 30 % depending on the dialog, so 90 is a real change
                    // in all three.
                    EXPECT_EQ(d.valueLabel(3)->text(), "90 %");
                    // Exactly the pause is not enough. With a pause of 150 ms the tick at 150 must
                    // leave the preview alone, and the one at 151 must redraw it.
                    gFilterNow += DialogFilterSpeedLines::kPauseMs;
                    // The event carries the dialog's own timer id and is sent by hand, twice, so
                    // the result depends on the test clock and not on real time.
                    QTimerEvent tick(d.previewTimer());
                    QCoreApplication::sendEvent(&d, &tick);
                    EXPECT_EQ(CacheCopySum(canvas), first);
                    gFilterNow += 1;
                    QCoreApplication::sendEvent(&d, &tick);
                    EXPECT_NE(CacheCopySum(canvas), first);
                    ExpectUntouched(canvas, before);
                    if (ok)
                        d.accept();
                    else
                        d.reject();
                });
                if (!ok) ExpectUntouched(canvas, before);
            }
            ExpectOneStepUndone(canvas, before, "");
            CloseAll();
        }
    }
}

// Two openings: the first leaves one released and one unreleased slider value behind, the second
// checks which of them came back and then tries the seed and reset buttons.
TEST_F(FilterDialogsBTest, SpeedLineValuesAreRememberedOnReleaseAndResetToTheDefaults) {
    ASSERT_NE(Document({{neet::kLayer32bpp, -1, "sa"}}), nullptr);
    QAction* action = window->form()->action_FilterLineConcent;
    QPoint place;
    Run<DialogFilterSpeedLines>(action, [&](DialogFilterSpeedLines& d) {
        d.slider(5)->setValue(40);
        // The sign chooses the word and the number shows the size without it: 40 is Landscape, -40
        // is Portrait, and 0 reads Square.
        EXPECT_EQ(d.valueLabel(5)->text(), "Landscape  40 %");
        d.slider(5)->setValue(-40);
        EXPECT_EQ(d.valueLabel(5)->text(), "Portrait  40 %");
        // Kept only once a drag ends.
        emit d.slider(5)->sliderReleased();
        // No release follows this change, so the next opening shows row 0 at its default 70, while
        // row 5 comes back as -40.
        d.slider(0)->setValue(33);
        d.move(d.pos() + QPoint(17, 9));
        place = d.pos();
        // The position and the released value are kept even though the dialog is cancelled.
        d.reject();
    });
    Run<DialogFilterSpeedLines>(action, [&](DialogFilterSpeedLines& d) {
        EXPECT_EQ(d.pos(), place);
        EXPECT_EQ(d.slider(5)->value(), -40);
        EXPECT_EQ(d.slider(0)->value(), 70);
        // The seed comes from the clock: 4321 after this advance, and 4321 + 1234 = 5555 after the
        // next one, so it is not the time since the last press.
        gFilterNow += 4321;
        d.seedButton()->click();
        EXPECT_EQ(SpeedLineMemory(TSpeedLineKind::kConcentrated).seed, 4321u);
        gFilterNow += 1234;
        // click() above emits pressed, released and clicked. Here pressed is sent alone, which
        // shows that the press is enough to draw a new seed.
        emit d.seedButton()->pressed();
        EXPECT_EQ(SpeedLineMemory(TSpeedLineKind::kConcentrated).seed, 5555u);
        emit d.resetButton()->pressed();
        EXPECT_EQ(d.slider(5)->value(), 0);
        EXPECT_EQ(d.valueLabel(5)->text(), "Square");
        // Reset clears the remembered seed as well as the sliders, so the next opening starts from
        // seed 0.
        EXPECT_EQ(SpeedLineMemory(TSpeedLineKind::kConcentrated).seed, 0u);
        d.reject();
    });
}

TEST_F(FilterDialogsBTest, ThePickedConcentrationCentreIsKeptUntilAFreshStart) {
    // 120 x 90 pixels: the centre sits at the picked fractions of the whole layer.
    ASSERT_NE(Document({{neet::kLayer32bpp, -1, "sa"}}), nullptr);
    // Each opening from the Filter menu, answered by work.
    const auto open = [&](const std::function<void(DialogFilterLineConcent&)>& work) {
        // The answer is queued before the menu click because the dialog is modal: the click does
        // not return until the dialog has closed.
        script->push([work](QWidget* modal) {
            auto* d = dynamic_cast<DialogFilterLineConcent*>(modal);
            ASSERT_NE(d, nullptr);
            work(*d);
        });
        ASSERT_TRUE(
            ClickMenuEntry(window->form()->menu_Filter, window->form()->action_FilterLineConcent));
        // An answer still in the queue would mean that no dialog opened and that none of the
        // checks inside it ran.
        EXPECT_EQ(script->remaining(), 0);
    };
    QPointF picked;
    open([&](DialogFilterLineConcent& d) {
        EXPECT_EQ(d.centreX(), 60);
        EXPECT_EQ(d.centreY(), 45);
        WidgetLineConcentCenter* picker = d.picker();
        ASSERT_NE(picker, nullptr);
        // Integer division may round, so the fractions are worked out again from the pixel really
        // clicked. With a width of 101 the click is at 25, which is 0.2475 of the width and not
        // 0.25.
        const QPoint at(picker->width() / 4, picker->height() * 3 / 4);
        picked = QPointF(double(at.x()) / picker->width(), double(at.y()) / picker->height());
        QTest::mouseClick(picker, Qt::LeftButton, {}, at);
        EXPECT_DOUBLE_EQ(d.centreX(), picked.x() * 120);
        EXPECT_DOUBLE_EQ(d.centreY(), picked.y() * 90);
        d.accept();
    });
    open([&](DialogFilterLineConcent& d) {
        EXPECT_DOUBLE_EQ(d.centreX(), picked.x() * 120);
        EXPECT_DOUBLE_EQ(d.centreY(), picked.y() * 90);
        d.reject();
    });
    // Drops the picked fractions, so the last opening has to return to the middle of the 120 x 90
    // layer, at 60 and 45.
    ForgetSession();
    open([&](DialogFilterLineConcent& d) {
        EXPECT_EQ(d.centreX(), 60);
        EXPECT_EQ(d.centreY(), 45);
        d.reject();
    });
}

TEST_F(FilterDialogsBTest, TheDialAndTheButtonsOfTheFlowLinesPreviewAtOnce) {
    WidgetCanvas* canvas = Document({{neet::kLayer32bpp, -1, "sa"}});
    ASSERT_NE(canvas, nullptr);
    const neet::TDocumentDigest before = DocDigest(canvas);
    // acos(-1) is pi, so this is a quarter turn in radians, about 1.5708.
    const double quarter = std::acos(-1.0) / 2;
    QAction* action = window->form()->action_FilterLineRyusen;
    // Declared outside the lambdas because the second opening compares its drawing after Reset
    // with the first drawing of the first opening.
    uint64_t first = 0;
    Run<DialogFilterLineRyusen>(action, [&](DialogFilterLineRyusen& d) {
        WidgetImageDir* dial = d.dial();
        ASSERT_NE(dial, nullptr);
        EXPECT_EQ(dial->angle(), 0.0);
        first = CacheCopySum(canvas);
        // Below the dial's centre: the lines turn a quarter, without waiting for a tick.
        QTest::mouseClick(dial, Qt::LeftButton, {}, QPoint(dial->width() / 2, dial->height() - 2));
        // A click below the centre counts as a positive quarter turn. The tolerance covers the
        // half pixel that an odd width loses in the division.
        EXPECT_NEAR(dial->angle(), quarter, 0.02);
        const uint64_t turned = CacheCopySum(canvas);
        EXPECT_NE(turned, first);
        // The clock moves first so that the button finds a different time to take its seed from.
        // The new drawing must then appear without a timer tick.
        gFilterNow += 1234;
        emit d.seedButton()->pressed();
        EXPECT_NE(CacheCopySum(canvas), turned);
        ExpectUntouched(canvas, before);
        d.reject();
    });
    Run<DialogFilterLineRyusen>(action, [&](DialogFilterLineRyusen& d) {
        // Kept for the next opening; Reset draws the lines of a first opening again.
        EXPECT_NEAR(d.dial()->angle(), quarter, 0.02);
        EXPECT_NE(CacheCopySum(canvas), first);
        emit d.resetButton()->pressed();
        EXPECT_EQ(d.dial()->angle(), 0.0);
        // The same angle, values and seed must give the same pixels, so equal sums show that Reset
        // restored everything the drawing depends on.
        EXPECT_EQ(CacheCopySum(canvas), first);
        d.reject();
    });
    ExpectUntouched(canvas, before);
}

TEST_F(FilterDialogsBTest, SpeedLineCentresFollowTheSelectionsBounds) {
    WidgetCanvas* canvas = Document({{neet::kLayer32bpp, -1, "sa"}});
    ASSERT_NE(canvas, nullptr);
    struct Case {
        QAction* MainWindowForm::*action;
        bool select;
        double x, y;
    };
    // Concentrated lines: the picker's fractions (the middle) of the bounds; urchin lines: the
    // bounds' integer halves.
    const Case cases[] = {
        {&MainWindowForm::action_FilterLineConcent, false, 60, 45},
        {&MainWindowForm::action_FilterLineUrchin, false, 60, 45},
        {&MainWindowForm::action_FilterLineConcent, true, 41.5, 25.5},
        {&MainWindowForm::action_FilterLineUrchin, true, 41, 25},
    };
    for (const Case& c : cases) {
        neet::CMangaEngine& e = *canvas->engine();
        // The mask stays filled once it is set, so the cases without a selection have to come
        // first in the table.
        if (c.select) e.GetSelection(e.currentSelection)->mask.FillRect(21, 10, 41, 31, 255);
        Run<DialogFilterSpeedLines>(window->form()->*c.action, [&](DialogFilterSpeedLines& d) {
            EXPECT_EQ(d.centreX(), c.x);
            EXPECT_EQ(d.centreY(), c.y);
            d.reject();
        });
    }
}

// Cancels once and accepts once on two layers whose blocks start 40 pixels apart, then asks the
// alignment code itself whether anything is left to move.
TEST_F(FilterDialogsBTest, LayerAlignPreviewsMovesAndAppliesThemAsOneStep) {
    WidgetCanvas* canvas = AlignDocument();
    ASSERT_NE(canvas, nullptr);
    neet::CMangaEngine& e = *canvas->engine();
    const neet::TDocumentDigest before = DocDigest(canvas);
    QAction* action = window->form()->action_LayerAlign;
    for (bool ok : {false, true}) {
        Run<DialogFilterAlign>(action, [&](DialogFilterAlign& d) {
            EXPECT_EQ(d.windowTitle(), "Align Selected Layers");
            EXPECT_TRUE(d.previewBox()->isChecked());
            EXPECT_EQ(d.positionIndex(), ok ? 4 : 0);  // kept from the cancelled opening
            d.positionCombo()->setCurrentIndex(1);
            // Position 1 does not use the base setting, so its combo must be disabled while that
            // position is chosen.
            EXPECT_FALSE(d.baseCombo()->isEnabled());
            d.positionCombo()->setCurrentIndex(4);
            d.previewBox()->click();
            EXPECT_FALSE(d.previewBox()->isChecked());
            // Compared once the preview box is off: whatever the preview showed for position 4
            // must be gone before the dialog closes.
            ExpectUntouched(canvas, before);
            if (ok) {
                // Back to position 0, which is the left alignment checked after the loop. The
                // preview box is still off here, so OK has to apply the moves without a preview.
                d.positionCombo()->setCurrentIndex(0);
                d.accept();
            } else {
                d.reject();
            }
        });
        if (!ok) ExpectUntouched(canvas, before);
    }
    EXPECT_EQ(HistorySteps(canvas).size(), 1u);
    EXPECT_EQ(NewestStepLabel(canvas), "Layer Move Each");
    // Lined up: aligning again would move nothing.
    std::vector<int32_t> moves;
    // Fills moves with three numbers per layer, which makes six for two layers. The second and
    // third of each group are the shifts, and both must be 0.
    neet::ComputeLayerAlignment(moves, e, neet::kAlignLeft, 0, 0, nullptr);
    ASSERT_EQ(moves.size(), 6u);
    for (size_t i = 0; i < moves.size(); i += 3) {
        EXPECT_EQ(moves[i + 1], 0);
        EXPECT_EQ(moves[i + 2], 0);
    }
    // A disabled QAction ignores trigger(), so the menu's state is brought up to date before Undo
    // is used.
    window->updateEditMenu();
    Trigger(window->form()->action_EditUndo);
    EXPECT_TRUE(neet::SameDocumentState(before, DocDigest(canvas)));
}

// Opens the two dialogs in turn with different offsets. If they shared one remembered position,
// the levels dialog would come back where the tone curve was closed.
TEST_F(FilterDialogsBTest, ReopenedDialogsComeBackWhereTheyWereClosed) {
    ASSERT_NE(Document({{neet::kLayer32bpp, -1, "sa"}}), nullptr);
    QPoint levels, curve;
    Run<DialogFilterLevel>(window->form()->action_FilterLevel, [&](DialogFilterLevel& d) {
        d.move(d.pos() + QPoint(23, 11));
        levels = d.pos();
        d.reject();
    });
    Run<DialogFilterToneCurve>(window->form()->action_FilterToneCurve,
                               [&](DialogFilterToneCurve& d) {
                                   d.move(d.pos() + QPoint(-13, 7));
                                   curve = d.pos();
                                   d.reject();
                               });
    Run<DialogFilterLevel>(window->form()->action_FilterLevel, [&](DialogFilterLevel& d) {
        EXPECT_EQ(d.pos(), levels);
        d.reject();
    });
    Run<DialogFilterToneCurve>(window->form()->action_FilterToneCurve,
                               [&](DialogFilterToneCurve& d) {
                                   EXPECT_EQ(d.pos(), curve);
                                   // Curves are not remembered.
                                   EXPECT_TRUE(d.curveWidget()->model().curve(0).IsIdentity());
                                   d.reject();
                               });
}

// Opens each dialog three times: untouched, then after a change and a move, then after the session
// is forgotten. The position must survive the second opening in every case, the values just where
// the table says so.
TEST_F(FilterDialogsBTest, AFreshStartCentresTheDialogsAgainWithTheirDefaults) {
    using F = MainWindowForm;
    // Setting the value alone would not be remembered, so the signal that ends a drag is sent as
    // well.
    const auto release = [](QWidget* m, int row, int value) {
        auto* d = As<DialogFilterSpeedLines>(m);
        d->slider(row)->setValue(value);
        emit d->slider(row)->sliderReleased();
    };
    const auto slider = [](QWidget* m, int row) {
        return As<DialogFilterSpeedLines>(m)->slider(row)->value();
    };
    const struct {
        const char* name;
        QAction* F::*action;
        // A change of what the dialog remembers; whether its values are at their defaults.
        std::function<void(QWidget*)> change;
        std::function<bool(QWidget*)> atDefaults;
        // False for levels and tone curve, which keep their position but not their values. Their
        // change functions are empty for that reason.
        bool remembers;
    } cases[] = {
        {"levels", &F::action_FilterLevel, [](QWidget*) {},
         [](QWidget* m) { return As<DialogFilterLevel>(m)->params().gamma == 1.0; }, false},
        {"tone curve", &F::action_FilterToneCurve, [](QWidget*) {},
         [](QWidget* m) {
             return As<DialogFilterToneCurve>(m)->curveWidget()->model().curve(0).IsIdentity();
         },
         false},
        {"concentrated lines", &F::action_FilterLineConcent, [&](QWidget* m) { release(m, 0, 33); },
         [&](QWidget* m) { return slider(m, 0) == 70; }, true},
        {"flow lines", &F::action_FilterLineRyusen, [&](QWidget* m) { release(m, 2, 40); },
         [&](QWidget* m) { return slider(m, 2) == 10; }, true},
        {"urchin lines", &F::action_FilterLineUrchin, [&](QWidget* m) { release(m, 6, 80); },
         [&](QWidget* m) { return slider(m, 6) == 50; }, true},
        {"layer align", &F::action_LayerAlign,
         [](QWidget* m) { As<DialogFilterAlign>(m)->positionCombo()->setCurrentIndex(3); },
         [](QWidget* m) { return As<DialogFilterAlign>(m)->positionIndex() == 0; }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The align entry needs two selected layers; the speed lines a single target.
        const bool align = c.action == &F::action_LayerAlign;
        // Each case gets a document of its own, which is closed at the end of the loop.
        ASSERT_NE(align ? AlignDocument() : Document({{neet::kLayer32bpp, -1, "sa"}}), nullptr);
        QPoint centred;
        Open(c.action, [&](QWidget* m) {
            EXPECT_TRUE(c.atDefaults(m));
            centred = m->pos();
            c.change(m);
            m->move(centred + QPoint(31, -17));
            static_cast<QDialog*>(m)->reject();
        });
        Open(c.action, [&](QWidget* m) {
            EXPECT_EQ(m->pos(), centred + QPoint(31, -17));
            // Dialogs that remember must now be away from their defaults, for instance row 0 at 33
            // instead of 70. The others must still be at them.
            EXPECT_EQ(c.atDefaults(m), !c.remembers);
            static_cast<QDialog*>(m)->reject();
        });
        // Same effect as a restart: the third opening must be back at the first position and at
        // the default values.
        ForgetSession();
        Open(c.action, [&](QWidget* m) {
            EXPECT_EQ(m->pos(), centred);
            EXPECT_TRUE(c.atDefaults(m));
            static_cast<QDialog*>(m)->reject();
        });
        CloseAll();
    }
}

// Tries to apply each filter when its history step is not available. One document serves all
// cases, which works because each failed apply has to leave it unchanged.
TEST_F(FilterDialogsBTest, WithoutItsStepAnApplyChangesNothingAndWarnsWhereItShould) {
    using F = MainWindowForm;
    const struct {
        const char* name;
        QAction* F::*action;
        // Whether a warning is expected. Levels and tone curve must show one, the three line
        // dialogs must stay silent.
        bool warns;
    } cases[] = {
        {"levels", &F::action_FilterLevel, true},
        {"tone curve", &F::action_FilterToneCurve, true},
        // The lines are drawn by the dialog itself, which says nothing when they fail.
        {"concentrated lines", &F::action_FilterLineConcent, false},
        {"flow lines", &F::action_FilterLineRyusen, false},
        {"urchin lines", &F::action_FilterLineUrchin, false},
    };
    WidgetCanvas* canvas = Document({{neet::kLayer32bpp, -1, "sa"}});
    ASSERT_NE(canvas, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectApplyWithoutItsStep(canvas, c.action, c.warns);
    }
}

// Stops each filter in the middle of its apply, on a 32-bit and on an 8-bit layer, and expects the
// document back as it was.
TEST_F(FilterDialogsBTest, AStopDuringAnApplyRollsItBackSilently) {
    for (int kind : {neet::kLayer32bpp, neet::kLayer8bpp}) {
        SCOPED_TRACE(kind);
        WidgetCanvas* canvas =
            PaintedDocument({{kind, -1, "sa"}}, 300, 200, [](neet::CMangaLayer& l, int) {
                for (int y = 0; y < 200; ++y) {
                    // Grey rows from 0 to 199. The multiplier puts the row number into each colour
                    // channel, and 199 still fits into a byte, so no channel spills into the next.
                    l.GetImage32().FillRect(0, y, 300, 1, 0xFF000000u | uint32_t(y * 0x010101));
                    l.GetImage8().FillRect(0, y, 300, 1, uint8_t(y));
                }
            });
        ASSERT_NE(canvas, nullptr);
        using F = MainWindowForm;
        // Each case names the filter, its menu action, a function that makes the dialog and an
        // optional change to it. Levels drags its middle knob so that the stopped apply is not a
        // neutral one; the others pass nullptr.
        const TFilterStopCase cases[] = {
            {neet::kFilterLevel, &F::action_FilterLevel,
             [](QWidget*) { return new DialogFilterLevel(nullptr); },
             [](QWidget* m) { DragMiddleKnobToQuarter(*As<DialogFilterLevel>(m)); }},
            {neet::kFilterToneCurve, &F::action_FilterToneCurve,
             [](QWidget*) { return new DialogFilterToneCurve(nullptr); }, nullptr},
            // The lines once drew to the end whatever the progress answered.
            {neet::kFilterLineConcent, &F::action_FilterLineConcent,
             [](QWidget*) { return new DialogFilterLineConcent(nullptr); }, nullptr},
            {neet::kFilterLineRyusen, &F::action_FilterLineRyusen,
             [](QWidget*) { return new DialogFilterLineRyusen(nullptr); }, nullptr},
            {neet::kFilterLineUrchin, &F::action_FilterLineUrchin,
             [](QWidget*) { return new DialogFilterLineUrchin(nullptr); }, nullptr},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.id);
            // The five cases share one canvas, so each rollback has to be complete or the next
            // case would start from a changed document.
            ExpectStopDuringApplyRollsBack(canvas, c);
        }
        CloseAll();
    }
}

}  // namespace documents_test
