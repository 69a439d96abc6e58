// Chromatic aberration, lens blur and motion blur from the Filter menu on the real window, on
// each depth their entries allow: titles, captions, ranges and start values; previews reach the
// view's cache copies only (the lens blur progressively, one slice per tick, on an injected
// clock); OK one step that undoes byte for byte; Cancel after previews, even in the middle of a
// render, leaves everything as it was; a step that cannot be recorded warns and changes nothing;
// Esc during an apply rolls it back silently; reopening keeps the position and the remembered
// values, a fresh start of the program centres and resets them.
#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QMessageBox>
#include <QSlider>
#include <QThread>
#include <QTimerEvent>
#include <QtTest/QTest>
#include <functional>
#include <string>
#include <vector>

#include "app/diag/diagnostic_windows.h"
#include "app/form/main_window_form.h"
#include "app/window/filter_dialogs_d.h"
#include "base/system/alloc_fault.h"
#include "base/system/clock.h"
#include "canvas/controller/controller.h"
#include "canvas/input/canvas.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "filters/kernels/channel_ops.h"
#include "filters/kernels/lens_blur.h"
#include "tests/app/filters/filter_test_support.h"
#include "text/messages/tool_text.h"
#include "ui/central/widget_central.h"
#include "ui/central/widget_processing.h"
#include "ui/dialogs/filter/dialog_filter_chromatic.h"
#include "ui/dialogs/filter/dialog_filter_lens_blur.h"
#include "ui/dialogs/filter/dialog_filter_motion_blur.h"
#include "ui/widgets/widget_direction.h"

namespace documents_test {
namespace {

// Fixture for the chromatic aberration, lens blur and motion blur dialogs. Their remembered
// positions and values outlast a closed dialog, so they are cleared both before and after a test.
class FilterDialogsDTest : public FilterWindowTest {
protected:
    void SetUp() override {
        FilterWindowTest::SetUp();
        ForgetFilterDialogsD();
    }
    void TearDown() override {
        ForgetFilterDialogsD();
        FilterWindowTest::TearDown();
    }

    // One active, selected layer of the kind: bright and dark stripes over a ramp.
    WidgetCanvas* Document(int kind, int width = 120, int height = 90) {
        // The painter keeps the sizes by value and ignores the layer index, since there is a
        // single layer. It fills the 32, 64 and 8-bit images whatever the depth asked for.
        return PaintedDocument({{kind, -1, "sa"}}, width, height, [=](neet::CMangaLayer& l, int) {
            for (int y = 0; y < height; ++y) {
                // Bands five rows high: rows 0 to 4 are bright, rows 5 to 9 follow the ramp. The
                // hard edges between them give a blur with a vertical part something to smooth.
                const bool bright = (y / 5) % 2 == 0;
                // Row 7 gives 0xFF070E07. From row 128 on, the middle byte carries into the one
                // above, but with the heights used here the sum stays inside 24 bits and the alpha
                // remains 0xFF.
                const uint32_t c = bright ? 0xFFF0E0D0u : 0xFF000000u | uint32_t(y * 0x010201);
                l.GetImage32().FillRect(0, y, width, 1, c);
                // The same pattern in 16-bit lanes: row 7 gives 0xFFFF07000E000700. The alpha lane
                // is set separately and the ramp does not reach it.
                l.GetImage64().FillRect(
                    0, y, width, 1,
                    bright ? 0xFFFFF000E000D000ull
                           : 0xFFFF000000000000ull | uint64_t(y) * 0x010002000100ull);
                l.GetImage8().FillRect(0, y, width, 1, uint8_t(bright ? 230 : y));
            }
            // A vertical bar, so that a horizontal blur changes something too.
            l.GetImage32().FillRect(width / 2, 0, 6, height, 0xFF2040F0u);
            // Painted after the rows, so it lies over both kinds of band. At the default width of
            // 120 it covers columns 60 to 65.
            l.GetImage64().FillRect(width / 2, 0, 6, height, 0xFFFF200040007000ull);
            // 255 differs from the bright rows' 230 as well as from the ramp, so the bar has an
            // edge on each row.
            l.GetImage8().FillRect(width / 2, 0, 6, height, 255);
        });
    }

    // The cache copy of the unfiltered active layer, as a dialog's preview starts from.
    uint64_t UnfilteredHash(WidgetCanvas* canvas) {
        // Sets up the cache copy the way a dialog's launcher does. It must be paired with
        // AfterFilter below, or the cache would still be active when the test opens its dialog.
        neet::BeforeFilter(*canvas->canvas());
        const uint64_t h = CacheCopySum(canvas);
        neet::AfterFilter(*canvas->canvas());
        return h;
    }
};

// --- Chromatic aberration ----------------------------------------------------------------------

TEST_F(FilterDialogsDTest, ChromaticAberrationPreviewsAfterItsPauseAndOkIsOneStep) {
    for (int kind : {neet::kLayer32bpp, neet::kLayer64bpp}) {
        SCOPED_TRACE(kind);
        WidgetCanvas* canvas = Document(kind);
        ASSERT_NE(canvas, nullptr);
        const uint64_t unfiltered = UnfilteredHash(canvas);
        // Does its own waiting and checking inside the dialog and therefore returns false: nothing
        // is pending for the helper when it is done.
        const auto change = [&](QWidget* m) {
            auto* d = As<DialogFilterChromaticAbe>(m);
            if (!d) return false;
            // Shown: X 5 previews at once.
            const uint64_t shown = CacheCopySum(canvas);
            EXPECT_NE(shown, unfiltered);
            // Both sliders move at the same clock time, so one pause covers them and one tick
            // renders the two changes together.
            d->xSlider()->setValue(-9);
            d->ySlider()->setValue(4);
            EXPECT_EQ(d->xLabel()->text(), "-9");
            EXPECT_EQ(d->yLabel()->text(), "4");
            // The slider rests strictly longer than 50 ms before it previews.
            gFilterNow += 50;
            // The timer event is sent to the dialog directly with its own timer id, so the test
            // does not depend on real time passing.
            SendTick(*d, d->previewTimer());
            EXPECT_EQ(CacheCopySum(canvas), shown);
            // 51 ms since the change, the first tick that may render. The result has to differ
            // from the opening preview and from the unfiltered layer as well.
            gFilterNow += 1;
            SendTick(*d, d->previewTimer());
            EXPECT_NE(CacheCopySum(canvas), shown);
            EXPECT_NE(CacheCopySum(canvas), unfiltered);
            return false;
        };
        // The callback clears the remembered values. Otherwise an opening could start at -9 and 4,
        // where setting the same values again changes nothing and no preview would follow.
        ExpectPreviewThenCancelAndOk(canvas, &MainWindowForm::action_FilterChromaticAberration,
                                     change, neet::kChromaticAberrationLabel,
                                     [] { ForgetFilterDialogsD(); });
        CloseAll();
    }
}

TEST_F(FilterDialogsDTest, ChromaticAberrationWithoutShiftChangesNothingAndWritesNoLine) {
    WidgetCanvas* canvas = Document(neet::kLayer32bpp);
    ASSERT_NE(canvas, nullptr);
    const neet::TDocumentDigest before = DocDigest(canvas);
    // The log as it stands now; NewLog compares against it, so lines from earlier work do not
    // count.
    const QString log = window->benchmarkWindow()->text();
    Open(&MainWindowForm::action_FilterChromaticAberration, [&](QWidget* m) {
        auto* d = As<DialogFilterChromaticAbe>(m);
        // The dialog opens with X at 5, so both axes have to be set to get no shift at all.
        d->xSlider()->setValue(0);
        d->ySlider()->setValue(0);
        d->accept();
    });
    // OK without a shift behaves like Cancel: no step and no changed pixel. The colour balance
    // differs here, as it records its step even at zero.
    ExpectUntouched(canvas, before);
    EXPECT_FALSE(NewLog(log).contains("ChromaticAbe"));
    // One pixel of shift is a change: one step and its line.
    Open(&MainWindowForm::action_FilterChromaticAberration, [&](QWidget* m) {
        // X comes up with the remembered 0 instead of the default 5, so the -1 in Y is the whole
        // shift.
        As<DialogFilterChromaticAbe>(m)->ySlider()->setValue(-1);
        static_cast<QDialog*>(m)->accept();
    });
    // Counts the steps of both openings, so it also confirms that the first OK added none.
    EXPECT_EQ(HistorySteps(canvas).size(), 1u);
    EXPECT_TRUE(NewLog(log).contains("ChromaticAbe: 0 [ms]"));
}

// --- Lens blur ---------------------------------------------------------------------------------

// The test clock, stepped only by the window's thread: a canvas thread still redrawing from the
// dialog's opening would otherwise move the rest's end or shorten a slice while a case counts its
// readings.
int64_t WindowThreadClock() {
    // Another thread reads the current test time without moving it. Only readings on the window's
    // thread go through FilterTestClock, which advances by gFilterStep, so a test can count them.
    if (QThread::currentThread() != QCoreApplication::instance()->thread()) return gFilterNow;
    return FilterTestClock();
}

TEST_F(FilterDialogsDTest, LensBlurRendersOneSlicePerTickAndRestartsAfterItsPause) {
    // Replaces the clock for this test because the row counts below depend on the exact number of
    // readings within a slice.
    neet::SetTimeSource(&WindowThreadClock);
    for (int kind : {neet::kLayer32bpp, neet::kLayer64bpp}) {
        SCOPED_TRACE(kind);
        WidgetCanvas* canvas = Document(kind);
        ASSERT_NE(canvas, nullptr);
        const neet::TDocumentDigest before = DocDigest(canvas);
        const uint64_t unfiltered = UnfilteredHash(canvas);
        Open(&MainWindowForm::action_FilterLensBlur, [&](QWidget* m) {
            auto* d = As<DialogFilterLensBlur>(m);
            ASSERT_NE(d, nullptr);
            // A timer id of 0 means that no timer is running.
            EXPECT_NE(d->tickTimer(), 0);
            // Shown: the restart waits for the first tick strictly past 300 ms.
            EXPECT_TRUE(d->isRestartPending());
            // Exactly at the pause of 300 ms. The comparison is strict, so the restart has to stay
            // pending through this tick.
            gFilterNow += DialogFilterLensBlur::kPauseMs;
            SendTick(*d, d->tickTimer());
            EXPECT_TRUE(d->isRestartPending());
            // From here every clock reading is 50 ms on: a 100 ms slice renders a part.
            gFilterStep = 50;
            SendTick(*d, d->tickTimer());
            EXPECT_FALSE(d->isRestartPending());
            const int height = d->blur().GetRect().h;
            // The number of rows that fit into one slice. It is measured and not fixed, so the
            // test does not depend on how often the render reads the clock.
            const int slice = d->blur().GetCurrentRow();
            EXPECT_GT(slice, 0);
            // Two slices must end before the last row; otherwise the second tick would be cut off
            // by the end of the image and the check for 2 * slice would fail.
            EXPECT_LT(2 * slice, height);
            EXPECT_TRUE(d->isRunning());
            const uint64_t partial = CacheCopySum(canvas);
            EXPECT_NE(partial, unfiltered);
            // The next tick: one slice more, shown.
            SendTick(*d, d->tickTimer());
            EXPECT_EQ(d->blur().GetCurrentRow(), 2 * slice);
            EXPECT_NE(CacheCopySum(canvas), partial);
            // The rendered rows are in the cache copy; the layer and the history stay as they were
            // while the render is under way.
            ExpectUntouched(canvas, before);
            gFilterStep = 0;

            ExpectUntouched(canvas, before);
            d->reject();
        });
        CloseAll();
    }
}

TEST_F(FilterDialogsDTest, LensBlurRestartsFromAFreshCopyOnceTheSlidersRest) {
    WidgetCanvas* canvas = Document(neet::kLayer32bpp);
    ASSERT_NE(canvas, nullptr);
    neet::SetTimeSource(&WindowThreadClock);
    Open(&MainWindowForm::action_FilterLensBlur, [&](QWidget* m) {
        auto* d = As<DialogFilterLensBlur>(m);
        const int id = d->tickTimer();
        struct Case {
            // Milliseconds between the slider's change and the first clock reading of the tick.
            int rested;
            bool restarts;
        };
        // One case just below the 300 ms pause, one exactly on it and one just past it; the last
        // alone restarts the render.
        for (const Case c : {Case{299, false}, Case{300, false}, Case{301, true}}) {
            SCOPED_TRACE(c.rested);
            // The clock must stand still while the slider moves, so that the start of the pause is
            // known exactly.
            gFilterStep = 0;
            // Switches between 60 and 61, because a slider that is set to the value it already has
            // reports no change and would start no pause.
            d->radiusSlider()->setValue(d->radiusSlider()->value() == 60 ? 61 : 60);
            EXPECT_TRUE(d->isRestartPending());
            // Remembered to tell a render that goes on from one that begins again at the top.
            const int rowBefore = d->blur().GetCurrentRow();
            const bool doneBefore = d->blur().IsDone();
            // Every reading from here is 50 ms on; the tick's first one is the rest's end.
            gFilterNow += c.rested - 50;
            gFilterStep = 50;
            SendTick(*d, id);
            EXPECT_EQ(!d->isRestartPending(), c.restarts);
            // A tick within the pause does not stand idle: it goes on with the render at hand, so
            // the row advances unless that render was already done.
            if (c.restarts)
                EXPECT_FALSE(d->blur().IsDone());
            else if (!doneBefore)
                EXPECT_GT(d->blur().GetCurrentRow(), rowBefore);
            if (c.restarts) {
                // A restart counts from row 0, so after one tick the current row is the size of
                // one slice. The second tick reaching exactly twice that confirms the start at the
                // top.
                const int slice = d->blur().GetCurrentRow();
                EXPECT_GT(slice, 0);
                SendTick(*d, id);
                EXPECT_EQ(d->blur().GetCurrentRow(), 2 * slice);
            }
        }
        d->reject();
    });
}

TEST_F(FilterDialogsDTest, LensBlurUncheckedShowsTheUnfilteredLayerAndCheckedResumes) {
    WidgetCanvas* canvas = Document(neet::kLayer32bpp);
    ASSERT_NE(canvas, nullptr);
    const uint64_t unfiltered = UnfilteredHash(canvas);
    Open(&MainWindowForm::action_FilterLensBlur, [&](QWidget* m) {
        auto* d = As<DialogFilterLensBlur>(m);
        // More than the 300 ms pause, so the first tick restarts the render and leaves it part
        // way.
        gFilterNow += 1000;
        gFilterStep = 50;
        SendTick(*d, d->tickTimer());  // restarted: one slice
        const int slice = d->blur().GetCurrentRow();
        EXPECT_GT(slice, 0);
        EXPECT_EQ(d->previewCheck()->text(), "Preview");
        // Unchecking acts within the click: the unfiltered copy is back and the render has stopped
        // before any tick arrives.
        d->previewCheck()->click();
        EXPECT_FALSE(d->previewCheck()->isChecked());
        EXPECT_EQ(CacheCopySum(canvas), unfiltered);
        EXPECT_FALSE(d->isRunning());
        // Ticks render nothing while it stays unchecked.
        SendTick(*d, d->tickTimer());
        EXPECT_EQ(CacheCopySum(canvas), unfiltered);
        // The row is kept while the box is unchecked, and this is what lets the render resume
        // instead of beginning again.
        EXPECT_EQ(d->blur().GetCurrentRow(), slice);
        // Checked again: the render goes on where it stood.
        d->previewCheck()->click();
        EXPECT_EQ(d->blur().GetCurrentRow(), 2 * slice);
        EXPECT_NE(CacheCopySum(canvas), unfiltered);
        d->reject();
    });
}

TEST_F(FilterDialogsDTest, LensBlurOkRendersInFullAndCancelMidRenderLeavesTheLayer) {
    for (int kind : {neet::kLayer32bpp, neet::kLayer64bpp}) {
        SCOPED_TRACE(kind);
        // The blur the dialog's start values give, rendered by the engine on a twin document.
        WidgetCanvas* twin = Document(kind);
        ASSERT_NE(twin, nullptr);
        // The start radius shown as 3.93 reaches the engine as 4 and the brightness shown as 2.00
        // as 2.0. If the dialog's defaults change, these two arguments have to follow.
        ASSERT_EQ(
            neet::ApplyLensBlurFilter(twin->canvas()->GetController()->Frame(), 4, 2.0, nullptr),
            neet::TFilterResult::kApplied);
        const uint64_t full = LayerSum(twin);
        // The twin is closed once its sum is taken, so the menu entry below works on the new
        // document. Both are painted alike, which makes their sums comparable.
        CloseAll();

        WidgetCanvas* canvas = Document(kind);
        ASSERT_NE(canvas, nullptr);
        const neet::TDocumentDigest before = DocDigest(canvas);
        Open(&MainWindowForm::action_FilterLensBlur, [&](QWidget* m) {
            auto* d = As<DialogFilterLensBlur>(m);
            // Past the pause, so the tick starts the render, and the 50 ms step then ends the
            // slice before the last row.
            gFilterNow += 1000;
            gFilterStep = 50;
            SendTick(*d, d->tickTimer());
            EXPECT_TRUE(d->isRunning());
            EXPECT_FALSE(d->blur().IsDone());
            gFilterStep = 0;
            d->reject();  // in the middle of the render
        });
        ExpectUntouched(canvas, before);
        // Cancelling in the middle of a render has to give up the cache as well, or the view would
        // go on showing a partly blurred copy.
        EXPECT_FALSE(CacheActive(canvas));
        const QString log = window->benchmarkWindow()->text();
        Open(&MainWindowForm::action_FilterLensBlur, [&](QWidget* m) {
            auto* d = As<DialogFilterLensBlur>(m);
            gFilterNow += 1000;
            gFilterStep = 50;
            // Leaves a partly rendered preview behind when OK comes, which is the case that
            // matters for the comparison with the full blur.
            SendTick(*d, d->tickTimer());
            EXPECT_FALSE(d->blur().IsDone());
            // The clock stands still during the apply, which is why the logged time below reads 0.
            gFilterStep = 0;
            d->accept();
        });
        // Equal to the twin, so OK filters the whole layer and does not stop at the rows the
        // preview had reached.
        EXPECT_EQ(LayerSum(canvas), full);
        EXPECT_TRUE(NewLog(log).contains("LensBlur: 0 [ms]"));
        ExpectOneStepUndone(canvas, before, "");
        CloseAll();
    }
}

TEST_F(FilterDialogsDTest, LensBlurTimerStopsBeforeTheApplyAndAStaleTickDoesNothing) {
    WidgetCanvas* canvas = Document(neet::kLayer32bpp, 300, 200);
    ASSERT_NE(canvas, nullptr);
    int shownTimer = 0;
    // Starts at -1, a value the launcher would have to overwrite, so the 0 expected at the end
    // proves that it ran as far as the apply.
    int timerAtApply = -1;
    bool pendingAfter = false;
    // A launcher of the test's own gives it the moment between the closing of the dialog and the
    // apply, where the timer can be read and an event posted.
    window->setFilterLauncher(neet::kFilterLensBlur, [&](WidgetCanvas& c) {
        DialogFilterLensBlur d(nullptr);
        neet::BeforeFilter(*c.canvas());
        if (d.exec() != 1) return;
        timerAtApply = d.tickTimer();
        // A tick of the old timer arrives while the apply lets events through.
        QCoreApplication::postEvent(&d, new QTimerEvent(shownTimer));
        // Each clock reading now jumps 150 ms, so time passes for the apply while it works and it
        // finds reasons to let events through.
        gFilterStep = 150;
        d.apply();
        gFilterStep = 0;
        pendingAfter = d.isRestartPending();
    });
    script->push([&](QWidget* m) {
        auto* d = As<DialogFilterLensBlur>(m);
        // Read while the dialog is open; after it closes the id is expected to be 0, so the stale
        // event needs this saved one.
        shownTimer = d->tickTimer();
        // Leaves a restart pending, and the clock step below makes it overdue. A tick that was
        // still handled would therefore restart the render.
        d->radiusSlider()->setValue(40);
        gFilterNow += 5000;  // a restart would be due
        d->accept();
    });
    window->updateFilterMenu();
    Trigger(window->form()->action_FilterLensBlur);
    // Ends the filter mode that the launcher above began with BeforeFilter; it is called after the
    // trigger has returned and the dialog is gone.
    neet::AfterFilter(*canvas->canvas());
    EXPECT_EQ(script->unanswered, 0);
    EXPECT_NE(shownTimer, 0);
    EXPECT_EQ(timerAtApply, 0);
    // Still pending after the apply: the stale tick arrived with a restart overdue and did not
    // carry it out.
    EXPECT_TRUE(pendingAfter);
    EXPECT_EQ(HistorySteps(canvas).size(), 1u);
}

// --- Motion blur -------------------------------------------------------------------------------

TEST_F(FilterDialogsDTest, MotionBlurPreviewsOnReleaseAndOkIsOneStepOnEachDepth) {
    for (int kind : {neet::kLayer32bpp, neet::kLayer64bpp, neet::kLayer8bpp}) {
        SCOPED_TRACE(kind);
        WidgetCanvas* canvas = Document(kind);
        ASSERT_NE(canvas, nullptr);
        const neet::TDocumentDigest before = DocDigest(canvas);
        const uint64_t unfiltered = UnfilteredHash(canvas);
        // Cancel comes first and OK second on the same canvas, so the cancelled round has to leave
        // the layer as it was for the second round's comparison with the unfiltered sum to hold.
        for (bool ok : {false, true}) {
            // The first round leaves 40 as the remembered distance; without clearing, the second
            // would not begin at 10.
            ForgetFilterDialogsD();
            const QString log = window->benchmarkWindow()->text();
            Open(&MainWindowForm::action_FilterMotionBlur, [&](QWidget* m) {
                auto* d = As<DialogFilterMotionBlur>(m);
                ASSERT_NE(d, nullptr);
                // Unchecked at every opening: the layer as it is.
                EXPECT_FALSE(d->previewCheck()->isChecked());
                EXPECT_EQ(CacheCopySum(canvas), unfiltered);
                // Checking the box previews within the click, at the start distance of 10.
                d->previewCheck()->click();
                const uint64_t ten = CacheCopySum(canvas);
                EXPECT_NE(ten, unfiltered);
                EXPECT_TRUE(NewLog(log).contains("Work: 0  MotionBlur: 0  Dirty: 0"));
                // A drag moves the label only; the release previews.
                d->slider()->setSliderDown(true);
                d->slider()->setValue(40);
                EXPECT_EQ(d->valueLabel()->text(), "40");
                EXPECT_EQ(CacheCopySum(canvas), ten);
                // Letting go makes the slider report its release, and that is what starts the
                // preview with the value 40.
                d->slider()->setSliderDown(false);
                const uint64_t forty = CacheCopySum(canvas);
                EXPECT_NE(forty, ten);
                // The dial: a release below its centre turns the blur downwards.
                d->thumbnail()->grab();  // a paint renders the thumbnail
                // The picture is made while painting, so it is read after the grab; without one it
                // could still show an earlier state.
                const QImage thumbBefore = d->thumbnail()->picture();
                WidgetImageDir* dial = d->dial();
                // Four pixels above the lower edge and centred across, which is straight below the
                // dial's centre. Angles grow downwards, so this is about a quarter turn, 1.57; the
                // limits leave room for rounding to pixels.
                const QPoint below(dial->width() / 2, dial->height() - 4);
                QTest::mousePress(dial, Qt::LeftButton, Qt::NoModifier, below);
                QTest::mouseRelease(dial, Qt::LeftButton, Qt::NoModifier, below);
                EXPECT_GT(d->angle(), 1.4);
                EXPECT_LT(d->angle(), 1.75);
                EXPECT_NE(CacheCopySum(canvas), forty);
                d->thumbnail()->grab();  // a paint renders the thumbnail
                EXPECT_NE(d->thumbnail()->picture(), thumbBefore);
                ExpectUntouched(canvas, before);
                // Unchecked: the unfiltered copy again.
                if (!ok) {
                    d->previewCheck()->click();
                    EXPECT_EQ(CacheCopySum(canvas), unfiltered);
                    EXPECT_TRUE(NewLog(log).contains("OriginalPreview: 0"));
                    d->reject();
                } else {
                    d->accept();
                }
            });
            EXPECT_FALSE(CacheActive(canvas));
            // After Cancel the check covers pixels and history alike. The OK round is checked
            // below the loop, where exactly one step may exist.
            if (!ok) ExpectUntouched(canvas, before);
            if (ok) EXPECT_TRUE(NewLog(log).contains("MotionBlur: 0 [ms]"));
        }
        // One step for the two rounds together, so the cancelled one has left nothing in the
        // history.
        ExpectOneStepUndone(canvas, before, "");
        CloseAll();
    }
}

TEST_F(FilterDialogsDTest, MotionBlurThumbnailIsTheLayerOnWhiteBlurredAlongTheDial) {
    WidgetCanvas* canvas = Document(neet::kLayer32bpp, 240, 90);
    ASSERT_NE(canvas, nullptr);
    Open(&MainWindowForm::action_FilterMotionBlur, [&](QWidget* m) {
        auto* d = As<DialogFilterMotionBlur>(m);
        WidgetMotionBlurPreview* t = d->thumbnail();
        EXPECT_EQ(t->size(), QSize(200, 150));
        EXPECT_EQ(t->sizeHint(), QSize(200, 150));
        t->grab();
        const QImage p = t->picture();
        EXPECT_EQ(p.size(), QSize(200, 150));
        // The pixel reads below use fixed coordinates that are valid at this size alone, so the
        // test leaves the handler early on any other.
        if (p.size() != QSize(200, 150)) {
            d->reject();  // an answered dialog left open would wait for ever
            return;
        }
        // 240 x 90 fits as 200 x 75, centred: white above and below, far from the layer.
        EXPECT_EQ(p.pixel(100, 2), 0xFFFFFFFFu);
        EXPECT_EQ(p.pixel(100, 147), 0xFFFFFFFFu);
        EXPECT_NE(p.pixel(100, 75), 0xFFFFFFFFu);
        // At the longest distance the stripes smear into the margins along the dial's angle.
        d->slider()->setValue(300);
        t->grab();
        const QImage longest = t->picture();
        EXPECT_EQ(longest.pixel(100, 2), 0xFFFFFFFFu);  // horizontal: the margin stays white
        // The bar begins at column 120, which is column 100 of the thumbnail. A longer blur mixes
        // more of its surroundings into that pixel.
        EXPECT_NE(longest.pixel(100, 75), p.pixel(100, 75));
        d->reject();
    });
}

TEST_F(FilterDialogsDTest, TextsRangesStartValuesAndWhatReopeningKeeps) {
    ASSERT_NE(Document(neet::kLayer32bpp), nullptr);
    // The centred places in the order chromatic aberration, lens blur, motion blur; the reopened
    // dialogs are measured against them.
    QPoint centred[3];
    Open(&MainWindowForm::action_FilterChromaticAberration, [&](QWidget* m) {
        auto* d = As<DialogFilterChromaticAbe>(m);
        EXPECT_EQ(d->windowTitle(), "Chromatic Aberration");
        EXPECT_EQ(RowLabels(d), QStringList({"X", "5", "Y", "0"}));
        for (QSlider* s : {d->xSlider(), d->ySlider()}) {
            EXPECT_EQ(s->minimum(), -64);
            EXPECT_EQ(s->maximum(), 64);
        }
        EXPECT_EQ(d->previewBox(), nullptr);
        // The two ends of the range, so the remembered values are shown to survive there without
        // being clamped or swapped.
        d->xSlider()->setValue(-64);
        d->ySlider()->setValue(64);
        centred[0] = d->pos();
        // A different offset for each dialog, so positions that were mixed up between them would
        // be noticed.
        d->move(centred[0] + QPoint(31, -17));
        d->reject();
    });
    Open(&MainWindowForm::action_FilterLensBlur, [&](QWidget* m) {
        auto* d = As<DialogFilterLensBlur>(m);
        EXPECT_EQ(d->windowTitle(), "Lens Blur");
        EXPECT_EQ(RowLabels(d), QStringList({"Radius", "3.93", "Brightness", "2.00"}));
        // The radius is not linear in the slider: 0 gives 1.00, 26 gives 3.93, 80 gives 10 and 171
        // gives 106. The label has two decimals for the small values and none for 10 and 106.
        EXPECT_EQ(d->radiusSlider()->minimum(), 0);
        EXPECT_EQ(d->radiusSlider()->maximum(), 200);
        EXPECT_EQ(d->radiusSlider()->value(), 26);
        // The slider counts hundredths, so 200 to 400 stands for 2.00 to 4.00 and 333 reads
        // "3.33".
        EXPECT_EQ(d->brightnessSlider()->minimum(), 200);
        EXPECT_EQ(d->brightnessSlider()->maximum(), 400);
        EXPECT_EQ(d->brightnessSlider()->value(), 200);
        EXPECT_TRUE(d->previewCheck()->isChecked());
        EXPECT_EQ(d->previewCheck()->text(), "Preview");
        d->radiusSlider()->setValue(171);
        EXPECT_EQ(d->radiusLabel()->text(), "106");
        d->radiusSlider()->setValue(0);
        EXPECT_EQ(d->radiusLabel()->text(), "1.00");
        d->radiusSlider()->setValue(80);
        EXPECT_EQ(d->radiusLabel()->text(), "10");
        // Changed so that the reopening can show that the brightness is not remembered: there it
        // is back at 200 while the radius keeps its 80.
        d->brightnessSlider()->setValue(333);
        EXPECT_EQ(d->brightnessLabel()->text(), "3.33");
        centred[1] = d->pos();
        d->move(centred[1] + QPoint(-23, 11));
        d->reject();
    });
    Open(&MainWindowForm::action_FilterMotionBlur, [&](QWidget* m) {
        auto* d = As<DialogFilterMotionBlur>(m);
        EXPECT_EQ(d->windowTitle(), "Motion Blur");
        EXPECT_EQ(RowLabels(d), QStringList({"Intensity", "10"}));
        EXPECT_EQ(d->slider()->minimum(), 3);
        EXPECT_EQ(d->slider()->maximum(), 300);
        EXPECT_EQ(d->slider()->value(), 10);
        EXPECT_EQ(d->previewCheck()->text(), "Preview");
        EXPECT_FALSE(d->previewCheck()->isChecked());
        EXPECT_EQ(d->angle(), 0.0);
        EXPECT_EQ(d->sizeHint().width(), 400);
        d->slider()->setValue(77);
        // Turned away from 0 for the same purpose; the angle is 0 again when the dialog reopens,
        // while the distance of 77 is kept.
        d->dial()->setAngle(1.0);
        centred[2] = d->pos();
        d->move(centred[2] + QPoint(19, 29));
        d->reject();
    });

    // Reopened in the same run: the places and the remembered values; the rest as at start.
    Open(&MainWindowForm::action_FilterChromaticAberration, [&](QWidget* m) {
        auto* d = As<DialogFilterChromaticAbe>(m);
        EXPECT_EQ(d->pos(), centred[0] + QPoint(31, -17));
        EXPECT_EQ(d->xSlider()->value(), -64);
        EXPECT_EQ(d->ySlider()->value(), 64);
        EXPECT_EQ(d->xLabel()->text(), "-64");
        m->close();
    });
    Open(&MainWindowForm::action_FilterLensBlur, [&](QWidget* m) {
        auto* d = As<DialogFilterLensBlur>(m);
        EXPECT_EQ(d->pos(), centred[1] + QPoint(-23, 11));
        EXPECT_EQ(d->radiusSlider()->value(), 80);
        EXPECT_EQ(d->radiusLabel()->text(), "10");
        EXPECT_EQ(d->brightnessSlider()->value(), 200);
        m->close();
    });
    Open(&MainWindowForm::action_FilterMotionBlur, [&](QWidget* m) {
        auto* d = As<DialogFilterMotionBlur>(m);
        EXPECT_EQ(d->pos(), centred[2] + QPoint(19, 29));
        EXPECT_EQ(d->slider()->value(), 77);
        EXPECT_EQ(d->valueLabel()->text(), "77");
        EXPECT_EQ(d->angle(), 0.0);
        m->close();
    });

    // A fresh start of the program: centred, defaults.
    ForgetFilterDialogsD();
    Open(&MainWindowForm::action_FilterChromaticAberration, [&](QWidget* m) {
        auto* d = As<DialogFilterChromaticAbe>(m);
        EXPECT_EQ(d->pos(), centred[0]);
        EXPECT_EQ(d->xSlider()->value(), 5);
        EXPECT_EQ(d->ySlider()->value(), 0);
        m->close();
    });
    Open(&MainWindowForm::action_FilterLensBlur, [&](QWidget* m) {
        auto* d = As<DialogFilterLensBlur>(m);
        EXPECT_EQ(d->pos(), centred[1]);
        EXPECT_EQ(d->radiusSlider()->value(), 26);
        m->close();
    });
    Open(&MainWindowForm::action_FilterMotionBlur, [&](QWidget* m) {
        auto* d = As<DialogFilterMotionBlur>(m);
        EXPECT_EQ(d->pos(), centred[2]);
        EXPECT_EQ(d->slider()->value(), 10);
        m->close();
    });
}

// --- Failures, stops, leaks --------------------------------------------------------------------

TEST_F(FilterDialogsDTest, WithoutItsStepAnApplyWarnsAndChangesNothing) {
    // The launcher's sequence with the history step's first allocation failing as the apply
    // starts (a repaint after the dialog closes may take earlier ones).
    const auto launch = [](auto& d, WidgetCanvas& c) {
        neet::BeforeFilter(*c.canvas());
        if (d.exec() != 1) return;
        // Armed after the dialog has closed and directly before the apply, so allocations made by
        // the dialog or its preview do not use up the failure.
        neet::ArmAllocationFailure(1);
        d.apply();
    };
    // The launcher keeps its own copy of the shared sequence and builds the dialog on the stack,
    // so the dialog is gone when the launcher returns.
    window->setFilterLauncher(neet::kFilterChromaticAberration, [launch](WidgetCanvas& c) {
        DialogFilterChromaticAbe d(nullptr);
        launch(d, c);
    });
    window->setFilterLauncher(neet::kFilterLensBlur, [launch](WidgetCanvas& c) {
        DialogFilterLensBlur d(nullptr);
        launch(d, c);
    });
    window->setFilterLauncher(neet::kFilterMotionBlur, [launch](WidgetCanvas& c) {
        DialogFilterMotionBlur d(nullptr);
        launch(d, c);
    });
    const struct {
        const char* name;
        QAction* MainWindowForm::*action;
    } cases[] = {
        {"chromatic", &MainWindowForm::action_FilterChromaticAberration},
        {"lens", &MainWindowForm::action_FilterLensBlur},
        {"motion", &MainWindowForm::action_FilterMotionBlur},
    };
    for (int kind : {neet::kLayer32bpp, neet::kLayer64bpp}) {
        WidgetCanvas* canvas = Document(kind);
        ASSERT_NE(canvas, nullptr);
        const neet::TDocumentDigest before = DocDigest(canvas);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(kind));
            const bool withoutStep = ApplyWithoutItsStep(canvas, before, [&] {
                // No value is changed first: the start values of the three filters already alter
                // the layer, so the apply gets as far as its history step.
                script->push([](QWidget* m) { static_cast<QDialog*>(m)->accept(); });
                // Answers the warning, which comes after the dialog; the order of the queue has to
                // match.
                script->button(QMessageBox::Ok);
                window->updateFilterMenu();
                Trigger(window->form()->*c.action);
            });
            ASSERT_TRUE(withoutStep);
            EXPECT_EQ(script->unanswered, 0);
            EXPECT_EQ(script->remaining(), 0);
            // Exactly one message: the failure is reported once, with the general text for a
            // process that failed.
            ASSERT_EQ(script->texts.size(), 1);
            EXPECT_EQ(script->texts.back(), uiTextTool(kToolTextProcessFailed));
            ExpectUntouched(canvas, before);
            EXPECT_FALSE(window->central()->processing()->isBusy());
        }
        CloseAll();
    }
}

TEST_F(FilterDialogsDTest, EscDuringALensOrMotionBlurApplyRollsItBackSilently) {
    using F = MainWindowForm;
    // Lens and motion blur pass no change, since their start values alter the layer. The size of
    // 300 by 200 used below gives the apply more rows to work through than the default document.
    const TFilterStopCase cases[] = {
        {neet::kFilterLensBlur, &F::action_FilterLensBlur,
         [](QWidget*) { return new DialogFilterLensBlur(nullptr); }, nullptr},
        {neet::kFilterMotionBlur, &F::action_FilterMotionBlur,
         [](QWidget*) { return new DialogFilterMotionBlur(nullptr); }, nullptr},
        {neet::kFilterChromaticAberration, &F::action_FilterChromaticAberration,
         [](QWidget* p) { return new DialogFilterChromaticAbe(p); },
         [](QWidget* m) { As<DialogFilterChromaticAbe>(m)->ySlider()->setValue(-7); }},
    };
    for (int kind : {neet::kLayer32bpp, neet::kLayer64bpp}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::to_string(c.id) + " kind " + std::to_string(kind));
            // A new document for each case, so one filter's rollback cannot hide or cause a
            // difference in the next.
            WidgetCanvas* canvas = Document(kind, 300, 200);
            ASSERT_NE(canvas, nullptr);
            ExpectStopDuringApplyRollsBack(canvas, c);
            EXPECT_FALSE(CacheActive(canvas));
            CloseAll();
        }
    }
}

TEST_F(FilterDialogsDTest, AHundredOpenAndCancelRoundsLeaveNothingBehind) {
    WidgetCanvas* canvas = Document(neet::kLayer32bpp);
    ASSERT_NE(canvas, nullptr);
    const neet::TDocumentDigest before = DocDigest(canvas);
    QAction* MainWindowForm::*actions[] = {&MainWindowForm::action_FilterChromaticAberration,
                                           &MainWindowForm::action_FilterLensBlur,
                                           &MainWindowForm::action_FilterMotionBlur};
    for (int round = 0; round < 100; ++round) {
        // The lens blur is rejected while its first restart is still pending, and the chromatic
        // aberration after it has previewed on opening, so both states of a preview are cancelled
        // many times.
        Open(actions[round % 3], [](QWidget* m) { static_cast<QDialog*>(m)->reject(); });
        // A dialog that was hidden but not destroyed would still be found among the window's
        // children; checking in the loop names the round in which it happened.
        EXPECT_TRUE(window->findChildren<DialogFilterFrame*>().isEmpty()) << round;
    }
    ExpectUntouched(canvas, before);
    EXPECT_FALSE(CacheActive(canvas));
}

}  // namespace
}  // namespace documents_test
