// Swirl and wave from the Filter menu on the real window, on each depth their entries allow: the
// entries shown and enabled where they can run, titles, ranges and start values; a slider moved
// by keys previews into the view's cache copies once it has rested past the pause (not on it),
// with layers and history untouched meanwhile; OK one step with the filter's label that undoes
// byte for byte; Cancel after previews leaves everything as it was; the wave's values kept while
// the program runs; neither entry becomes the last filter.
#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QLayout>
#include <QSlider>
#include <QTest>
#include <QTimerEvent>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "app/form/main_window_form.h"
#include "app/window/filter_dialogs_f.h"
#include "base/system/clock.h"
#include "canvas/controller/controller.h"
#include "canvas/input/canvas.h"
#include "canvas/view/view.h"
#include "canvas/view/view_layer_cache.h"
#include "engine/document/document.h"
#include "engine/history/undo.h"
#include "engine/layer/layer.h"
#include "filters/kernels/swirl_wave.h"
#include "tests/app/filters/filter_test_support.h"
#include "tests/engine/document/tree_fixture.h"
#include "ui/dialogs/filter/dialog_filter_distort.h"

namespace documents_test {
namespace {

// One entry: its action, and the slider its change moves by keys.
struct TDistortCase {
    // Goes into the failure trace only, together with the layer kind.
    const char* name;
    // A pointer to member, so the table can be built without a window; it is resolved against a
    // form when the entry is opened.
    QAction* MainWindowForm::*action;
    // Finds the slider in the opened dialog. The two dialogs have different classes and accessors,
    // so each case brings its own cast.
    std::function<QSlider*(QWidget*)> slider;
    // End takes the swirl from its start of 0 to the maximum of 720 degrees; PageUp raises the
    // wave's amplitude by one page step. Both must move the value off its start, or no preview
    // would become pending.
    Qt::Key key;
    // The text the newest history step must carry after OK.
    const char* label;
};

// Builds the table anew at each call. A range-for over the returned temporary keeps it alive for
// the whole loop, so references to its elements stay good there.
std::vector<TDistortCase> DistortCases() {
    return {
        {"swirl", &MainWindowForm::action_FilterSwirl,
         [](QWidget* m) { return dynamic_cast<DialogFilterSwirl*>(m)->slider(); }, Qt::Key_End,
         "Filter (Swirl)"},
        {"wave", &MainWindowForm::action_FilterWave,
         [](QWidget* m) { return dynamic_cast<DialogFilterWave*>(m)->amplitudeSlider(); },
         Qt::Key_PageUp, "Filter (Wave)"},
    };
}

// Clears what the dialogs remember around each test, since the wave's values and the dialog
// positions outlive a dialog and would otherwise carry over from one test to the next.
class SwirlWaveTest : public FilterWindowTest {
protected:
    // The base sets up first; forgetting afterwards means the first opening in a test shows start
    // values and a centred dialog.
    void SetUp() override {
        FilterWindowTest::SetUp();
        ForgetFilterDialogsF();
    }
    // Mirrors SetUp in reverse: the remembered values go while the base fixture still stands.
    void TearDown() override {
        ForgetFilterDialogsF();
        FilterWindowTest::TearDown();
    }

    // One active, selected layer of the kind with a checker that any distortion changes.
    WidgetCanvas* Document(int kind, int width = 120, int height = 100) {
        // The size and kind are captured by value and must match those given to the document,
        // since the loops write each pixel of that area.
        return PaintedDocument({{kind, -1, "sa"}}, width, height,
                               [kind, width, height](neet::CMangaLayer& layer, int) {
                                   for (int y = 0; y < height; ++y)
                                       for (int x = 0; x < width; ++x) Paint(layer, kind, x, y);
                               });
    }

    // Cells are 6 by 6 pixels: (0,0) gives 0 + 0 and is dark, (6,0) gives 1 + 0 and is light,
    // (6,6) gives 1 + 1 and is dark again. Except on 1 bit, light cells hold a ramp over x, so a
    // shift inside one cell also changes pixels.
    static void Paint(neet::CMangaLayer& layer, int kind, int x, int y) {
        const bool dark = (x / 6 + y / 6) % 2 == 0;
        // The conditional binds weaker than the OR, so the ramp enters only the light colour. At
        // 32 bits x = 7 gives 0xFF0E0E07. On the 300 pixel wide document the product passes 24
        // bits, as 299 gives 0x258572B, but the OR with 0xFF000000 leaves the top byte at FF. The
        // 8-bit ramp needs x below 256.
        if (kind == neet::kLayer64bpp)
            layer.GetImage64().SetPixel(
                x, y, dark ? 0xFFFF100020003000ull : 0xFFFF000000000000ull | uint64_t(x) << 24);
        else if (kind == neet::kLayer32bpp)
            layer.GetImage32().SetPixel(x, y,
                                        dark ? 0xFF102030u : 0xFF000000u | uint32_t(x * 0x020201));
        else if (kind == neet::kLayer8bpp)
            layer.GetImage8().SetPixel(x, y, uint8_t(dark ? 200 : x));
        else if (kind == neet::kLayer1bpp && dark)
            layer.GetImage1().SetPixel(x, y, 1);
    }
};

}  // namespace

TEST_F(SwirlWaveTest, PreviewAfterTheRestOkIsOneStepThatUndoesCancelLeavesAll) {
    for (const TDistortCase& c : DistortCases()) {
        // The 1-bit kind is left out because both entries are disabled there.
        for (int kind : {neet::kLayer32bpp, neet::kLayer64bpp, neet::kLayer8bpp}) {
            SCOPED_TRACE(std::string(c.name) + " kind " + std::to_string(kind));
            WidgetCanvas* canvas = Document(kind);
            ASSERT_NE(canvas, nullptr);
            // The reference for all later comparisons: while the dialog is open, after Cancel and
            // after undo.
            const neet::TDocumentDigest before = DocDigest(canvas);
            // Cancel runs first on the same document. It must leave the history empty, or the
            // count of one step after the OK round would not hold.
            for (bool ok : {false, true}) {
                // The wave keeps its values even after Cancel, so without this the OK round would
                // start from the amplitude raised in the Cancel round.
                ForgetFilterDialogsF();
                Open(c.action, [&](QWidget* m) {
                    // The shared base class gives the pending flag, the tick and accept or reject,
                    // so the body serves both dialogs.
                    auto* d = dynamic_cast<DialogFilterFrame*>(m);
                    ASSERT_NE(d, nullptr);
                    // Taken with the dialog already open, so later differences come from the
                    // slider and not from the opening. A sum of 0 would make the comparisons below
                    // meaningless.
                    const uint64_t shown = CacheCopySum(canvas);
                    EXPECT_NE(shown, 0u);
                    QSlider* slider = c.slider(m);
                    slider->setFocus();
                    QTest::keyClick(slider, c.key);
                    EXPECT_TRUE(d->isPreviewPending());
                    // On the pause itself nothing is rendered yet; one past it previews.
                    gFilterNow += 300;
                    // Time here is the variable gFilterNow, so the test waits for nothing. At
                    // exactly 300 the pause has not yet passed.
                    Tick(*d);
                    EXPECT_EQ(CacheCopySum(canvas), shown);
                    // Now 301 since the key press: the comparison with the pause is strict, and
                    // this tick renders.
                    gFilterNow += 1;
                    Tick(*d);
                    EXPECT_FALSE(d->isPreviewPending());
                    EXPECT_NE(CacheCopySum(canvas), shown);
                    // The rendered preview may change only the view's copies; the layers and the
                    // history must still match the state before opening.
                    EXPECT_TRUE(neet::SameDocumentState(before, DocDigest(canvas)));
                    EXPECT_TRUE(HistorySteps(canvas).empty());
                    if (ok)
                        d->accept();
                    else
                        d->reject();
                });
                // Holds for both ways out: after OK and after Cancel the view no longer draws from
                // the copies.
                EXPECT_FALSE(canvas->canvas()->GetView()->GetLayerCache()->IsActive());
                if (!ok) {
                    EXPECT_TRUE(neet::SameDocumentState(before, DocDigest(canvas)));
                    EXPECT_TRUE(HistorySteps(canvas).empty());
                }
            }
            // Checked after both rounds, so the single step can only come from OK.
            EXPECT_EQ(HistorySteps(canvas).size(), 1u);
            EXPECT_EQ(NewestStepLabel(canvas), c.label);
            // Without this a filter that changed nothing would also pass the undo comparison
            // below.
            EXPECT_FALSE(neet::SameDocumentState(before, DocDigest(canvas)));
            // Brings the Edit menu up to date with the new step before its undo entry is
            // triggered.
            window->updateEditMenu();
            Trigger(window->form()->action_EditUndo);
            EXPECT_TRUE(neet::SameDocumentState(before, DocDigest(canvas)));
            CloseAll();
        }
    }
}

TEST_F(SwirlWaveTest, EscDuringAnApplyRollsItBackSilently) {
    WidgetCanvas* canvas = Document(neet::kLayer32bpp, 300, 200);
    ASSERT_NE(canvas, nullptr);
    // The swirl opens at 0 degrees, which would distort nothing, so the case sets 240 before the
    // apply that gets stopped.
    ExpectStopDuringApplyRollsBack(
        canvas, {neet::kFilterSwirl, &MainWindowForm::action_FilterSwirl,
                 [](QWidget* p) { return new DialogFilterSwirl(p); },
                 [](QWidget* m) { As<DialogFilterSwirl>(m)->slider()->setValue(240); }});
    // Uses the same canvas again, so the rolled back swirl must have left it fit for another
    // apply.
    ExpectStopDuringApplyRollsBack(
        canvas, {neet::kFilterWave, &MainWindowForm::action_FilterWave,
                 [](QWidget* p) { return new DialogFilterWave(p); },
                 [](QWidget* m) { As<DialogFilterWave>(m)->amplitudeSlider()->setValue(24); }});
}

TEST_F(SwirlWaveTest, TextsRangesAndStartValues) {
    ASSERT_NE(Document(neet::kLayer32bpp), nullptr);
    // The first round ends at -720 degrees. Only the second can show that this value is not kept.
    for (int round = 0; round < 2; ++round) {
        Open(&MainWindowForm::action_FilterSwirl, [&](QWidget* m) {
            auto* d = dynamic_cast<DialogFilterSwirl*>(m);
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(d->windowTitle(), "Swirl");
            // Unturned at every opening, whatever the last one left.
            EXPECT_EQ(RowLabels(d), QStringList({"0 deg"}));
            EXPECT_EQ(d->slider()->minimum(), -720);
            EXPECT_EQ(d->slider()->maximum(), 720);
            EXPECT_EQ(d->slider()->value(), 0);
            // The neutral start previews nothing.
            EXPECT_FALSE(d->isPreviewPending());
            // Home goes to the minimum; the label and the angle must follow at once, without a
            // tick.
            d->slider()->setFocus();
            QTest::keyClick(d->slider(), Qt::Key_Home);
            EXPECT_EQ(d->valueLabel()->text(), "-720 deg");
            // The slider counts degrees and the filter takes radians: -720 / 180 is -4, times pi.
            EXPECT_DOUBLE_EQ(d->radians(), -4 * 3.14159265358979323846);
            d->reject();
        });
    }
    Open(&MainWindowForm::action_FilterWave, [&](QWidget* m) {
        auto* d = dynamic_cast<DialogFilterWave*>(m);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->windowTitle(), "Wave");
        // The labels come in row order, caption and value in turn. The values 10 and 60 rely on
        // SetUp having forgotten earlier ones.
        EXPECT_EQ(RowLabels(d), QStringList({"Amplitude", "10 px", "Wavelength", "60 px"}));
        EXPECT_EQ(d->amplitudeSlider()->minimum(), 0);
        EXPECT_EQ(d->amplitudeSlider()->maximum(), 100);
        EXPECT_EQ(d->lengthSlider()->minimum(), 4);
        EXPECT_EQ(d->lengthSlider()->maximum(), 400);
        // The two ends furthest from the start values, so the next opening cannot confuse kept
        // values with fresh ones.
        d->amplitudeSlider()->setValue(100);
        d->lengthSlider()->setValue(4);
        EXPECT_EQ(RowLabels(d), QStringList({"Amplitude", "100 px", "Wavelength", "4 px"}));
        d->reject();
    });
    // Kept while the program runs, even after Cancel; a fresh start has the start values.
    Open(&MainWindowForm::action_FilterWave, [&](QWidget* m) {
        auto* d = dynamic_cast<DialogFilterWave*>(m);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->amplitudeSlider()->value(), 100);
        EXPECT_EQ(d->lengthSlider()->value(), 4);
        d->reject();
    });
    // Stands in for a restart of the program: the kept 100 and 4 go, and 10 and 60 come back.
    ForgetFilterDialogsF();
    Open(&MainWindowForm::action_FilterWave, [&](QWidget* m) {
        auto* d = dynamic_cast<DialogFilterWave*>(m);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->amplitudeSlider()->value(), 10);
        EXPECT_EQ(d->lengthSlider()->value(), 60);
        d->reject();
    });
}

TEST_F(SwirlWaveTest, ReopeningKeepsThePositionAndAFreshStartCentresAgain) {
    ASSERT_NE(Document(neet::kLayer32bpp), nullptr);
    for (const TDistortCase& c : DistortCases()) {
        SCOPED_TRACE(c.name);
        // Filled by the first opening and compared by the two later ones, so it lives outside
        // their lambdas.
        QPoint centred;
        Open(c.action, [&](QWidget* m) {
            centred = m->pos();
            // An offset on both axes, so a position kept on one axis alone would fail.
            m->move(centred + QPoint(-27, 14));
            m->close();
        });
        Open(c.action, [&](QWidget* m) {
            EXPECT_EQ(m->pos(), centred + QPoint(-27, 14));
            m->close();
        });
        // Drops the remembered position along with the values; the dialog must then land where it
        // first opened.
        ForgetFilterDialogsF();
        Open(c.action, [&](QWidget* m) {
            EXPECT_EQ(m->pos(), centred);
            m->close();
        });
    }
}

TEST_F(SwirlWaveTest, AHundredOpenAndCancelRoundsLeaveNothingBehind) {
    WidgetCanvas* canvas = Document(neet::kLayer32bpp);
    ASSERT_NE(canvas, nullptr);
    const neet::TDocumentDigest before = DocDigest(canvas);
    const std::vector<TDistortCase> cases = DistortCases();
    for (int round = 0; round < 100; ++round) {
        // Parity picks the dialog and the remainder by 4 picks the preview: round 0 is a plain
        // swirl, 1 a plain wave, 2 a swirl and 3 a wave with the slider moved, so each pairing
        // gets 25 rounds.
        const TDistortCase& c = cases[size_t(round % 2)];
        Open(c.action, [&](QWidget* m) {
            // Every other round after a preview.
            if (round % 4 >= 2) {
                c.slider(m)->setValue(c.slider(m)->maximum());
                // Far beyond the pause of 300, so a pending preview runs on this one tick.
                gFilterNow += 1000;
                Tick(*As<DialogFilterFrame>(m));
            }
            static_cast<QDialog*>(m)->reject();
        });
        // Searches all the window's descendants: the dialog must be destroyed by now, not merely
        // hidden.
        EXPECT_TRUE(window->findChildren<DialogFilterFrame*>().isEmpty()) << round;
    }
    EXPECT_TRUE(HistorySteps(canvas).empty());
    EXPECT_TRUE(neet::SameDocumentState(before, DocDigest(canvas)));
    EXPECT_FALSE(canvas->canvas()->GetView()->GetLayerCache()->IsActive());
}

// Shown and enabled on layers of 8 bits and more, off on 1-bit layers; never the last filter.
TEST_F(SwirlWaveTest, EntriesFollowTheLayerAndAreNeverTheLastFilter) {
    MainWindowForm& f = *window->form();
    struct Case {
        int kind;
        bool enabled;
    };
    for (const Case& c : {Case{neet::kLayer32bpp, true}, Case{neet::kLayer64bpp, true},
                          Case{neet::kLayer8bpp, true}, Case{neet::kLayer1bpp, false}}) {
        ASSERT_NE(Document(c.kind), nullptr);
        // The entries are judged by the current layer only when the menu is updated, so this must
        // follow each new document.
        window->updateFilterMenu();
        for (QAction* a : {f.action_FilterSwirl, f.action_FilterWave}) {
            // A 1-bit layer disables the entries but does not hide them.
            EXPECT_TRUE(a->isVisible());
            EXPECT_EQ(a->isEnabled(), c.enabled) << c.kind;
        }
        CloseAll();
    }
    WidgetCanvas* canvas = Document(neet::kLayer32bpp);
    ASSERT_NE(canvas, nullptr);
    // Opening and closing Mosaic without OK is enough to make it the last filter, so the same
    // handling of the other two would show if they counted.
    Open(&MainWindowForm::action_FilterMosaic, [](QWidget* m) { m->close(); });
    window->updateFilterMenu();
    const QString last = f.action_FilterLast->text();
    Open(&MainWindowForm::action_FilterSwirl, [](QWidget* m) { m->close(); });
    Open(&MainWindowForm::action_FilterWave, [](QWidget* m) { m->close(); });
    window->updateFilterMenu();
    EXPECT_EQ(f.action_FilterLast->text(), last);
    // Proves that Mosaic was really recorded; an entry that never changed would pass the equality
    // alone.
    EXPECT_TRUE(last.contains("Mosaic"));
}

// Settings that are no numbers or far out run as their bounds on the document: one step each,
// and no crash.
TEST_F(SwirlWaveTest, AbsurdSettingsOnTheDocumentAreHeld) {
    WidgetCanvas* canvas = Document(neet::kLayer32bpp);
    ASSERT_NE(canvas, nullptr);
    // Ordered comparisons with NaN are false, so it can slip through a plain range check. The
    // sliders cannot produce it, hence the direct calls to the filters below.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const neet::TDocumentDigest before = DocDigest(canvas);
    // No turn and no amplitude: a step that changes nothing.
    EXPECT_EQ(neet::ApplySwirlFilter(canvas->canvas()->GetController()->Frame(), nan, nullptr),
              neet::TFilterResult::kApplied);
    EXPECT_EQ(neet::ApplyWaveFilter(canvas->canvas()->GetController()->Frame(), nan, nan, nullptr),
              neet::TFilterResult::kApplied);
    // The digest matches although two steps were recorded, so the number of steps is checked
    // separately.
    EXPECT_TRUE(neet::SameDocumentState(before, DocDigest(canvas)));
    EXPECT_EQ(HistorySteps(canvas).size(), 2u);
    EXPECT_EQ(neet::ApplySwirlFilter(canvas->canvas()->GetController()->Frame(), 1e300, nullptr),
              neet::TFilterResult::kApplied);
    // A huge negative amplitude together with an infinite wavelength; both must be brought into
    // range before they reach the pixel arithmetic.
    EXPECT_EQ(neet::ApplyWaveFilter(canvas->canvas()->GetController()->Frame(), -1e300,
                                    std::numeric_limits<double>::infinity(), nullptr),
              neet::TFilterResult::kApplied);
    // Two steps from the NaN calls and two from the huge ones.
    EXPECT_EQ(HistorySteps(canvas).size(), 4u);
}

}  // namespace documents_test
