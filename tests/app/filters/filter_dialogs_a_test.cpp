// Brightness/contrast, Gaussian blur, unsharp mask, noise, mosaic and posterization from the
// Filter menu on the real window, on each depth their entries allow: titles, captions, ranges
// and start values; a change previews into the view's cache copies only (layers and history as
// they were while the dialog is open); OK one step with the filter's label that undoes byte for
// byte; Cancel after previews leaves everything as it was; reopening keeps the position and the
// remembered values, a fresh start of the program centres and resets them.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSlider>
#include <QSpinBox>
#include <functional>
#include <string>
#include <vector>

#include "app/diag/diagnostic_windows.h"
#include "app/form/main_window_form.h"
#include "app/window/filter_dialogs_a.h"
#include "base/system/clock.h"
#include "canvas/input/canvas.h"
#include "canvas/view/view.h"
#include "canvas/view/view_layer_cache.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "tests/app/filters/filter_test_support.h"
#include "ui/dialogs/filter/dialog_filter_small.h"

namespace documents_test {
namespace {

// One dialog's case: its menu entry, its change of value, and its step.
struct TDialogCase {
    // Used in the trace message together with the layer kind, so a failure in the shared loop
    // tells which dialog and depth it came from.
    const char* name;
    // A pointer to a member of the form, not an action itself. The table can therefore be built
    // without a window, and the entry is looked up only when a form is at hand.
    QAction* MainWindowForm::*action;
    // The layer kinds the case is repeated on, one fresh document for each.
    std::vector<int> kinds;
    // Changes a value so that the preview differs from the unfiltered copy; true when the
    // change waits for a tick.
    std::function<bool(QWidget*)> change;
    // The label the single history step made by OK is expected to carry.
    const char* label;
};

// Gives every test a window whose six dialogs stand at their defaults, and a document with content
// on which each filter has something to change. The remembered values and positions outlive a
// dialog, so they are cleared on both sides of a test; otherwise the result would depend on which
// test ran before.
class FilterDialogsATest : public FilterWindowTest {
protected:
    void SetUp() override {
        FilterWindowTest::SetUp();
        // Comes after the base set-up and before any dialog is opened, so the first opening in a
        // test sees default values and a centred position.
        ForgetFilterDialogsA();
    }
    void TearDown() override {
        // Cleared before the base fixture is taken down, so that values set here do not reach the
        // next test that opens these dialogs.
        ForgetFilterDialogsA();
        FilterWindowTest::TearDown();
    }

    // One active, selected layer of the kind with stripes and a ramp.
    WidgetCanvas* Document(int kind, int width = 128, int height = 96) {
        // The lambda captures by value, so kind, width and height are its own copies while the
        // layer is being painted.
        return PaintedDocument({{kind, -1, "sa"}}, width, height, [=](neet::CMangaLayer& l, int) {
            for (int y = 0; y < height; ++y) {
                // Bands of three rows: rows 0 to 2 are dark, 3 to 5 belong to the ramp, 6 to 8 are
                // dark again. The hard edges give blur, sharpening and mosaic something to alter,
                // and the ramp gives brightness and posterization a range of tones.
                const bool dark = (y / 3) % 2 == 0;
                // Each depth has its own image and pixel format. In 32 bits row 3 becomes
                // 0xFF060603. From row 128 on, the doubled channels exceed 255 and carry into
                // their neighbours, but the OR with 0xFF000000 keeps the layer opaque. A 1-bit
                // layer gets only the dark bands, since it has no tones for a ramp.
                if (kind == neet::kLayer32bpp)
                    l.GetImage32().FillRect(
                        0, y, width, 1, dark ? 0xFF102030u : 0xFF000000u | uint32_t(y * 0x020201));
                else if (kind == neet::kLayer64bpp)
                    l.GetImage64().FillRect(
                        0, y, width, 1,
                        dark ? 0xFFFF100020003000ull
                             : 0xFFFF000000000000ull | uint64_t(y) * 0x020002000100ull);
                else if (kind == neet::kLayer8bpp)
                    l.GetImage8().FillRect(0, y, width, 1, uint8_t(dark ? 200 : y));
                else if (kind == neet::kLayer1bpp && dark)
                    l.GetImage1().FillRect(0, y, width, 1, 1);
            }
        });
    }
};

// The table behind the preview, Cancel and OK test. Each change must move away from the dialog's
// start value, because a Qt control set to the value it already has emits no change signal. The
// returned flag separates the slider dialogs, whose preview waits for the pause, from the two spin
// box dialogs, whose preview does not.
std::vector<TDialogCase> Cases() {
    using F = MainWindowForm;
    // Short names for the depths. Only the noise case lists the 1-bit kind; the other five stop at
    // 8 bits.
    const int k32 = neet::kLayer32bpp, k64 = neet::kLayer64bpp, k8 = neet::kLayer8bpp,
              k1 = neet::kLayer1bpp;
    return {
        {"bright",
         &F::action_FilterBright,
         {k32, k64, k8},
         [](QWidget* m) {
             // Brightness starts at the neutral 0, where the filter would leave the picture as it
             // is; 40 makes the preview visibly different.
             As<DialogFilterBright>(m)->brightSlider()->setValue(40);
             return true;
         },
         "Filter (Brightness/Contrast)"},
        {"gauss",
         &F::action_FilterGauss,
         {k32, k64, k8},
         [](QWidget* m) {
             // A slider position, not a radius; the start position is 29.
             As<DialogFilterGauss>(m)->slider()->setValue(60);
             return true;
         },
         "Filter (Gauss)"},
        {"unsharp",
         &F::action_FilterUnsharpMask,
         {k32, k64, k8},
         [](QWidget* m) {
             // Only the amount moves, from 100 to 250; the radius stays at its start position.
             As<DialogFilterUnsharpMask>(m)->amountSlider()->setValue(250);
             return true;
         },
         "Filter (UnsharpMask)"},
        {"noise",
         &F::action_FilterNoise,
         {k32, k64, k8, k1},
         [](QWidget* m) {
             // Up from the start strength of 50, with the type left on Color.
             As<DialogFilterNoise>(m)->slider()->setValue(200);
             return true;
         },
         "Filter (Noise)"},
        {"mosaic",
         &F::action_FilterMosaic,
         {k32, k64, k8},
         [](QWidget* m) {
             // Down from the start size of 16. No tick is needed before the preview can be
             // checked, hence the false below.
             As<DialogFilterMosaic>(m)->spin()->setValue(9);
             return false;
         },
         "Filter (Mosaic)"},
        {"poster",
         &F::action_FilterPoster,
         {k32, k64, k8},
         [](QWidget* m) {
             // Two steps is the lowest value allowed and differs from the start value of 4.
             As<DialogFilterPoster>(m)->spin()->setValue(2);
             return false;
         },
         "Filter (Poster)"},
    };
}

}  // namespace

TEST_F(FilterDialogsATest, PreviewsReachTheCacheOnlyAndOkIsOneStepThatUndoesExactly) {
    for (const TDialogCase& c : Cases()) {
        // Five dialogs on three depths and noise on four make 19 rounds.
        for (int kind : c.kinds) {
            SCOPED_TRACE(std::string(c.name) + " kind " + std::to_string(kind));
            WidgetCanvas* canvas = Document(kind);
            ASSERT_NE(canvas, nullptr);
            // Each round from the start values, which the change then leaves.
            ExpectPreviewThenCancelAndOk(canvas, c.action, c.change, c.label,
                                         [] { ForgetFilterDialogsA(); });
            // Closes this round's document, so the next depth starts with a new one and an empty
            // history.
            CloseAll();
        }
    }
}

// Runs in two passes that depend on each other: the first checks the defaults and leaves each
// dialog with changed values, the second opens them again and checks which of those values came
// back. A number changed in the first pass must be changed in the second as well. Each callback
// ends by closing its dialog, which lets the modal call return.
TEST_F(FilterDialogsATest, TextsRangesAndStartValues) {
    ASSERT_NE(Document(neet::kLayer32bpp), nullptr);
    Open(&MainWindowForm::action_FilterBright, [&](QWidget* m) {
        auto* d = As<DialogFilterBright>(m);
        EXPECT_EQ(d->windowTitle(), "Brightness/Contrast");
        EXPECT_EQ(RowLabels(d), QStringList({"Brightness", "0", "Contrast", "0"}));
        EXPECT_EQ(d->brightSlider()->minimum(), -100);
        EXPECT_EQ(d->brightSlider()->maximum(), 100);
        EXPECT_EQ(d->contrastSlider()->minimum(), -100);
        EXPECT_EQ(d->contrastSlider()->maximum(), 100);
        EXPECT_EQ(d->brightSlider()->value(), 0);
        EXPECT_EQ(d->previewBox()->text(), "Preview");
        EXPECT_TRUE(d->previewBox()->isChecked());
        // Neutral start: no preview on show.
        EXPECT_FALSE(d->isPreviewPending());
        // Negative values show their own sign, positive ones get a plus, and zero has none, as the
        // row labels above expect.
        d->contrastSlider()->setValue(-25);
        EXPECT_EQ(d->contrastLabel()->text(), "-25");
        d->brightSlider()->setValue(25);
        EXPECT_EQ(d->brightLabel()->text(), "+25");
        d->reject();
    });
    Open(&MainWindowForm::action_FilterGauss, [&](QWidget* m) {
        auto* d = As<DialogFilterGauss>(m);
        EXPECT_EQ(d->windowTitle(), "Gaussian Blur");
        // The label shows a value derived from the slider position, and not in a straight line:
        // position 29 reads 3.94 while 171 reads 161.
        EXPECT_EQ(RowLabels(d), QStringList({"Value", "3.94"}));
        EXPECT_EQ(d->slider()->minimum(), 0);
        EXPECT_EQ(d->slider()->maximum(), 200);
        EXPECT_EQ(d->slider()->value(), 29);
        EXPECT_EQ(d->previewBox()->text(), "Preview");
        d->slider()->setValue(171);
        EXPECT_EQ(d->valueLabel()->text(), "161");
        d->reject();
    });
    Open(&MainWindowForm::action_FilterUnsharpMask, [&](QWidget* m) {
        auto* d = As<DialogFilterUnsharpMask>(m);
        EXPECT_EQ(d->windowTitle(), "Unsharp Mask");
        EXPECT_EQ(RowLabels(d), QStringList({"Radius", "0.97", "Amount", "100 %"}));
        EXPECT_EQ(d->radiusSlider()->value(), 4);
        EXPECT_EQ(d->radiusSlider()->maximum(), 200);
        EXPECT_EQ(d->amountSlider()->minimum(), 1);
        EXPECT_EQ(d->amountSlider()->maximum(), 300);
        EXPECT_TRUE(d->previewBox()->isChecked());
        EXPECT_EQ(d->previewBox()->text(), "Preview");
        // The radius grows much faster towards the end of the slider: position 4 reads 0.97, 80
        // reads 10 and 200 reads 300.
        d->radiusSlider()->setValue(80);
        EXPECT_EQ(d->radiusLabel()->text(), "10");
        d->radiusSlider()->setValue(200);
        EXPECT_EQ(d->radiusLabel()->text(), "300");
        // Unchecks the box, so that the reopened dialog can show that this state is not
        // remembered.
        d->previewBox()->click();
        d->reject();
    });
    Open(&MainWindowForm::action_FilterNoise, [&](QWidget* m) {
        auto* d = As<DialogFilterNoise>(m);
        EXPECT_EQ(d->windowTitle(), "Noise");
        EXPECT_EQ(RowLabels(d), QStringList({"Strength", "50", "Type"}));
        EXPECT_EQ(d->slider()->minimum(), 1);
        EXPECT_EQ(d->slider()->maximum(), 255);
        ASSERT_EQ(d->typeCombo()->count(), 2);
        EXPECT_EQ(d->typeCombo()->itemText(0), "Color");
        EXPECT_EQ(d->typeCombo()->itemText(1), "Monochrome");
        EXPECT_EQ(d->typeCombo()->currentIndex(), 0);
        // The combo waits for the pause like the slider.
        d->typeCombo()->setCurrentIndex(1);
        EXPECT_TRUE(d->isPreviewPending());
        // Strength and type are both changed before the Cancel, but only the strength is expected
        // back on reopening.
        d->slider()->setValue(77);
        d->reject();
    });
    Open(&MainWindowForm::action_FilterMosaic, [&](QWidget* m) {
        auto* d = As<DialogFilterMosaic>(m);
        EXPECT_EQ(d->windowTitle(), "Mosaic");
        EXPECT_EQ(RowLabels(d), QStringList({"Size"}));
        EXPECT_EQ(d->spin()->minimum(), 2);
        EXPECT_EQ(d->spin()->maximum(), 256);
        EXPECT_EQ(d->spin()->value(), 16);
        // The mosaic has no preview box, so code shared between the dialogs has to allow for a
        // null one here.
        EXPECT_EQ(d->previewBox(), nullptr);
        d->spin()->setValue(33);
        d->reject();
    });
    Open(&MainWindowForm::action_FilterPoster, [&](QWidget* m) {
        auto* d = As<DialogFilterPoster>(m);
        EXPECT_EQ(d->windowTitle(), "Posterization");
        EXPECT_EQ(RowLabels(d), QStringList({"Steps"}));
        EXPECT_EQ(d->spin()->minimum(), 2);
        EXPECT_EQ(d->spin()->maximum(), 128);
        EXPECT_EQ(d->spin()->value(), 4);
        d->spin()->setValue(7);
        d->reject();
    });

    // Reopened: what each remembers, even after Cancel; the rest back at its start.
    Open(&MainWindowForm::action_FilterBright, [&](QWidget* m) {
        // The first pass left brightness at 25 and contrast at -25, so 0 shows that brightness is
        // not kept.
        EXPECT_EQ(As<DialogFilterBright>(m)->brightSlider()->value(), 0);
        m->close();
    });
    Open(&MainWindowForm::action_FilterGauss, [&](QWidget* m) {
        EXPECT_EQ(As<DialogFilterGauss>(m)->slider()->value(), 171);
        // The label must be filled from the remembered position while the dialog is being built,
        // as no slider move follows the opening.
        EXPECT_EQ(As<DialogFilterGauss>(m)->valueLabel()->text(), "161");
        m->close();
    });
    Open(&MainWindowForm::action_FilterUnsharpMask, [&](QWidget* m) {
        auto* d = As<DialogFilterUnsharpMask>(m);
        // The radius comes back at 200. The amount was not moved in the first pass, so it is
        // expected at its start value.
        EXPECT_EQ(d->radiusSlider()->value(), 200);
        EXPECT_EQ(d->amountSlider()->value(), 100);
        EXPECT_TRUE(d->previewBox()->isChecked());
        m->close();
    });
    Open(&MainWindowForm::action_FilterNoise, [&](QWidget* m) {
        EXPECT_EQ(As<DialogFilterNoise>(m)->slider()->value(), 77);
        EXPECT_EQ(As<DialogFilterNoise>(m)->valueLabel()->text(), "77");
        // Index 1 was chosen in the first pass, so 0 means the type returned to Color.
        EXPECT_EQ(As<DialogFilterNoise>(m)->typeCombo()->currentIndex(), 0);
        m->close();
    });
    Open(&MainWindowForm::action_FilterMosaic, [&](QWidget* m) {
        EXPECT_EQ(As<DialogFilterMosaic>(m)->spin()->value(), 33);
        m->close();
    });
    Open(&MainWindowForm::action_FilterPoster, [&](QWidget* m) {
        EXPECT_EQ(As<DialogFilterPoster>(m)->spin()->value(), 7);
        m->close();
    });

    // A fresh start of the program: the defaults again.
    ForgetFilterDialogsA();
    // Gauss had been left at 171 and the mosaic at 33, so 29 and 16 can only come from the reset.
    Open(&MainWindowForm::action_FilterGauss, [&](QWidget* m) {
        EXPECT_EQ(As<DialogFilterGauss>(m)->slider()->value(), 29);
        m->close();
    });
    Open(&MainWindowForm::action_FilterMosaic, [&](QWidget* m) {
        EXPECT_EQ(As<DialogFilterMosaic>(m)->spin()->value(), 16);
        m->close();
    });
}

// The centred position is taken from the first opening rather than computed, so the test holds for
// any screen or dialog size as long as the main window stays put between the openings.
TEST_F(FilterDialogsATest, ReopeningKeepsThePositionAndAFreshStartCentresAgain) {
    ASSERT_NE(Document(neet::kLayer32bpp), nullptr);
    QPoint centred;
    Open(&MainWindowForm::action_FilterPoster, [&](QWidget* m) {
        centred = m->pos();
        m->move(centred + QPoint(-40, 30));
        m->close();
    });
    Open(&MainWindowForm::action_FilterPoster, [&](QWidget* m) {
        EXPECT_EQ(m->pos(), centred + QPoint(-40, 30));
        m->close();
    });
    ForgetFilterDialogsA();
    Open(&MainWindowForm::action_FilterPoster, [&](QWidget* m) {
        EXPECT_EQ(m->pos(), centred);
        m->close();
    });
}

TEST_F(FilterDialogsATest, TimingLinesOfTheApplies) {
    ASSERT_NE(Document(neet::kLayer32bpp), nullptr);
    const struct {
        QAction* MainWindowForm::*action;
        // Searched for in the benchmark text, so the spelling has to match what the program
        // writes, "Mosai" included.
        const char* line;
    } cases[] = {
        {&MainWindowForm::action_FilterBright, "Bright: 0 [ms]"},
        {&MainWindowForm::action_FilterGauss, "Gaussian Blur: 0 [ms]"},
        {&MainWindowForm::action_FilterUnsharpMask, "UnsharpMask: 0 [ms]"},
        {&MainWindowForm::action_FilterNoise, "Noise: 0 [ms]"},
        {&MainWindowForm::action_FilterMosaic, "Mosai: 0 [ms]"},
        {&MainWindowForm::action_FilterPoster, "Poster: 0 [ms]"},
    };
    // All six run on the same document, each OK working on the result of the one before; only the
    // log lines matter here.
    for (const auto& c : cases) ExpectTimingLineOfOk(c.action, c.line);
    // The mosaic's previews write their own line.
    const QString log = window->benchmarkWindow()->text();
    // The dialog is closed without touching a value, so the line expected next comes from the
    // preview made on opening.
    Open(&MainWindowForm::action_FilterMosaic,
         [](QWidget* m) { static_cast<QDialog*>(m)->close(); });
    EXPECT_TRUE(NewLog(log).contains("Mosaic_Preview: 0 [ms]"));

    // With the benchmark window closed no line is kept anywhere.
    const QString closed = window->benchmarkWindow()->text();
    // Unlike the debug window, which is kept up to date while hidden, the benchmark window takes
    // no lines until it is shown again.
    window->benchmarkWindow()->hide();
    Open(&MainWindowForm::action_FilterPoster,
         [](QWidget* m) { static_cast<QDialog*>(m)->accept(); });
    window->showBenchmarkWindow();
    // Compared with the whole text from before the hiding, so a line held back and added on
    // showing would fail too.
    EXPECT_EQ(window->benchmarkWindow()->text(), closed);
}

TEST_F(FilterDialogsATest, WithoutItsStepAnApplyChangesNothingAndWarnsWhereItShould) {
    const struct {
        const char* name;
        QAction* MainWindowForm::*action;
        // Whether the user is expected to get a warning when the step cannot be made; noise is the
        // one that stays silent.
        bool warns;
    } cases[] = {
        {"bright", &MainWindowForm::action_FilterBright, true},
        {"gauss", &MainWindowForm::action_FilterGauss, true},
        {"unsharp", &MainWindowForm::action_FilterUnsharpMask, true},
        {"mosaic", &MainWindowForm::action_FilterMosaic, true},
        {"poster", &MainWindowForm::action_FilterPoster, true},
        {"noise", &MainWindowForm::action_FilterNoise, false},
    };
    // One document serves all six cases, which works because each of them is expected to leave it
    // unchanged.
    WidgetCanvas* canvas = Document(neet::kLayer32bpp);
    ASSERT_NE(canvas, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectApplyWithoutItsStep(canvas, c.action, c.warns);
    }
}

TEST_F(FilterDialogsATest, EscDuringAnApplyRollsItBackSilently) {
    // The unsharp mask and the mosaic run in rounds whose stop was once taken for success; the
    // Gaussian blur once ignored a stop; the noise once ran without the processing bar, so Esc
    // never reached it.
    using F = MainWindowForm;
    // Each case holds the launcher's filter id, the menu entry, a function that builds the dialog
    // on a given parent, and a change away from the start value so that the apply has real work to
    // stop.
    const TFilterStopCase cases[] = {
        {neet::kFilterNoise, &F::action_FilterNoise,
         [](QWidget* p) { return new DialogFilterNoise(p); },
         [](QWidget* m) { As<DialogFilterNoise>(m)->slider()->setValue(200); }},
        {neet::kFilterGauss, &F::action_FilterGauss,
         [](QWidget* p) { return new DialogFilterGauss(p); },
         [](QWidget* m) { As<DialogFilterGauss>(m)->slider()->setValue(60); }},
        {neet::kFilterBright, &F::action_FilterBright,
         [](QWidget* p) { return new DialogFilterBright(p); },
         [](QWidget* m) { As<DialogFilterBright>(m)->brightSlider()->setValue(40); }},
        {neet::kFilterUnsharpMask, &F::action_FilterUnsharpMask,
         [](QWidget* p) { return new DialogFilterUnsharpMask(p); },
         [](QWidget* m) { As<DialogFilterUnsharpMask>(m)->amountSlider()->setValue(250); }},
        {neet::kFilterMosaic, &F::action_FilterMosaic,
         [](QWidget* p) { return new DialogFilterMosaic(p); },
         [](QWidget* m) { As<DialogFilterMosaic>(m)->spin()->setValue(9); }},
        {neet::kFilterPoster, &F::action_FilterPoster,
         [](QWidget* p) { return new DialogFilterPoster(p); },
         [](QWidget* m) { As<DialogFilterPoster>(m)->spin()->setValue(3); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        // Larger than the default document, 60,000 pixels instead of 12,288, which gives the apply
        // more to work through when the stop arrives.
        WidgetCanvas* canvas = Document(neet::kLayer32bpp, 300, 200);
        ASSERT_NE(canvas, nullptr);
        ExpectStopDuringApplyRollsBack(canvas, c);
        CloseAll();
    }
}

// Looks for leftovers of repeated use: a dialog still owned by the window, a history step, a
// changed pixel or a preview cache left active.
TEST_F(FilterDialogsATest, AHundredOpenAndCancelRoundsLeaveNothingBehind) {
    WidgetCanvas* canvas = Document(neet::kLayer32bpp);
    ASSERT_NE(canvas, nullptr);
    const neet::TDocumentDigest before = DocDigest(canvas);
    QAction* MainWindowForm::*actions[] = {
        &MainWindowForm::action_FilterBright,      &MainWindowForm::action_FilterGauss,
        &MainWindowForm::action_FilterUnsharpMask, &MainWindowForm::action_FilterNoise,
        &MainWindowForm::action_FilterMosaic,      &MainWindowForm::action_FilterPoster};
    // The rounds take the six dialogs in turn, so the first four open 17 times and the last two 16
    // times.
    for (int round = 0; round < 100; ++round) {
        Open(actions[round % 6], [](QWidget* m) { static_cast<QDialog*>(m)->reject(); });
        // Searches the window's whole tree of children for the dialogs' common base class, so one
        // check covers all six. It is made after every round so that the message names the first
        // one that left a dialog behind.
        EXPECT_TRUE(window->findChildren<DialogFilterFrame*>().isEmpty()) << round;
    }
    EXPECT_TRUE(HistorySteps(canvas).empty());
    EXPECT_TRUE(neet::SameDocumentState(before, DocDigest(canvas)));
    // An active cache would mean that the view still shows preview copies instead of the layers
    // themselves.
    EXPECT_FALSE(canvas->canvas()->GetView()->GetLayerCache()->IsActive());
}

}  // namespace documents_test
