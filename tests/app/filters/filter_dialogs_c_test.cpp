// Hue, colour balance, channel operation and line extraction from the Filter menu on the real
// window, on each depth their entries allow: titles, captions, ranges and start values; sliders
// preview after their pause, combos and buttons at once, into the view's cache copies only; OK
// one step with the filter's label that undoes byte for byte; Cancel after previews leaves
// everything as it was; the values each control hands the filter; the colour balance's step and
// the layers it changes; reopening keeps the position and the remembered values.
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QtTest/QTest>
#include <functional>
#include <string>
#include <vector>

#include "app/diag/diagnostic_windows.h"
#include "app/form/main_window_form.h"
#include "app/window/filter_dialogs_c.h"
#include "base/system/alloc_fault.h"
#include "base/system/clock.h"
#include "canvas/input/canvas.h"
#include "canvas/view/view.h"
#include "canvas/view/view_layer_cache.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/selection/selection.h"
#include "filters/kernels/channel_ops.h"
#include "filters/kernels/colour_adjust.h"
#include "filters/kernels/monochrome.h"
#include "tests/app/filters/filter_test_support.h"
#include "text/messages/tool_text.h"
#include "ui/central/widget_central.h"
#include "ui/central/widget_processing.h"
#include "ui/dialogs/filter/dialog_filter_colour.h"
#include "ui/dialogs/filter/dialog_filter_level.h"
#include "ui/widgets/trackbar_model.h"
#include "ui/widgets/widget_trackbar.h"

namespace documents_test {
namespace {

// Tests that look up a copied pixel as y * kSide + x rely on Document being called with its
// default side. A test that passes another side must not use that index.
constexpr int kSide = 96;

// A dialog's row of the table: its entry, a change that alters the preview (true when it waits
// for the pause), the depths it runs on and its step's label.
struct TColourCase {
    // Goes into the trace only, so a failing row can be told apart from its neighbours.
    const char* name;
    // A pointer to member rather than an action, so the table can be built without a form; the
    // action is looked up on the window's form when the entry is triggered.
    QAction* MainWindowForm::*action;
    // Each depth gets a document of its own in the loop that walks the table, so a row with two
    // depths runs its change twice.
    std::vector<int> kinds;
    // Works on the open dialog through its base pointer and casts it to the type its own entry
    // opens, so a change must stay paired with the action of its row.
    std::function<bool(QWidget*)> change;
    // Empty for the colour balance and the channel operation, whose history steps carry no text;
    // the comparison is exact, so a label added there has to be added here too.
    std::string label;
};

// Builds a fresh table by value at each call. The lambdas capture nothing, so a row holds no
// reference to a window, a canvas or a dialog of an earlier test.
std::vector<TColourCase> ColourCases() {
    using F = MainWindowForm;
    const int k32 = neet::kLayer32bpp, k64 = neet::kLayer64bpp;
    return {
        {"hue",
         &F::action_FilterHue,
         {k32, k64},
         [](QWidget* m) {
             // Well away from the neutral 0 and inside -180 to 180, so the slider does not clamp
             // it. The returned true says that the preview is still waiting for the pause.
             As<DialogFilterHue>(m)->hueSlider()->setValue(-120);
             return true;
         },
         neet::kHCLLabel},
        {"colour balance",
         &F::action_FilterColorBalance,
         {k32},
         [](QWidget* m) {
             // The row lists the 32-bit depth alone because the colour balance leaves the pixels
             // of a 64-bit layer as they are, so no preview there could differ from the unfiltered
             // copy.
             As<DialogFilterColorBalance>(m)->slider(0)->setValue(200);
             return true;
         },
         ""},
        {"channel operation",
         &F::action_FilterChannelOp,
         {k32, k64},
         [](QWidget* m) {
             // Combo 1 is the "R =" row. The filter's source code is used directly as the combo's
             // index, which holds as long as the list keeps the order of the codes; reordering the
             // list would select another source here.
             As<DialogFilterChannelOp>(m)->channelCombo(1)->setCurrentIndex(neet::kChannelBlue);
             return false;
         },
         ""},
        {"line extraction",
         &F::action_FilterExtract,
         {k32, k64},
         [](QWidget* m) {
             {
                 // The extraction already previews at the dialog's start values, so the change has
                 // to move a knob to get an image that differs from the one shown on opening.
                 auto* d = As<DialogFilterLevel>(m);
                 const TrackbarModel& in = d->inputBar()->model();
                 // The middle knob starts at 128 of 255, about half way along the bar. A quarter
                 // of the width, for instance 64 pixels on a bar 256 wide, drags it clearly to the
                 // left without reaching the knob at 0.
                 DragMiddleKnob(*d, in.rect().x + in.rect().w / 4);
             }
             return false;
         },
         neet::kLineExtractLabel},
    };
}

// Fixture for the four dialogs. Remembered positions and values outlast a closed dialog, so they
// are cleared on both sides of a test; otherwise the result would depend on the order in which the
// tests run.
class FilterDialogsCTest : public FilterWindowTest {
protected:
    void SetUp() override {
        FilterWindowTest::SetUp();
        ForgetFilterDialogsC();
    }
    void TearDown() override {
        // Cleared while the window still exists, in the reverse order of SetUp, so the next
        // fixture does not inherit a moved dialog or a chosen colour space.
        ForgetFilterDialogsC();
        FilterWindowTest::TearDown();
    }

    // Layers of the rows' kinds, each with stripes and a colour ramp (a different one per
    // layer), nothing in the history.
    WidgetCanvas* Document(const FilterRows& rows, int side = kSide) {
        // The painter takes the side by value and is given the layer's index, which shifts the
        // ramp. Callers check the returned canvas for null before they use it.
        return PaintedDocument(rows, side, side, [side](neet::CMangaLayer& l, int i) {
            for (int y = 0; y < side; ++y) {
                // Bands three rows high: rows 0 to 2 take the fixed colour, rows 3 to 5 the ramp,
                // and so on. The fixed rows give the filters a saturated colour, the ramp rows a
                // changing one.
                const bool dark = (y / 3) % 2 == 0;
                // Row 10 of layer 1 gives 20 + 40 = 60. The modulo keeps the value below 250, so
                // it fits one byte in the 32-bit and 8-bit images even for a side of 300.
                const uint32_t ramp = uint32_t((y * 2 + i * 40) % 250);
                // The four images are filled without a look at the layer's depth, so one painter
                // serves rows of any kind. The conditional binds last: a ramp of 60 gives
                // 0xFF000000 | 0x3C0000 | 0x3060 = 0xFF3C3060, opaque like the fixed colour.
                l.GetImage32().FillRect(0, y, side, 1,
                                        dark ? 0xFF4080C0u : 0xFF000000u | ramp << 16 | 0x3060u);
                // The multiplication spreads the ramp over three 16-bit lanes. Ramp 100 gives
                // 0x64012C00C800: the middle product 0x12C00 carries 1 into the lane above. The
                // top lane reaches at most 249 * 256 + 2 = 63746, so no carry gets into the alpha
                // of 0xFFFF.
                l.GetImage64().FillRect(0, y, side, 1,
                                        0xFFFF000000000000u | uint64_t(ramp) * 0x010003000200u);
                // The cast loses nothing, because the ramp stays below 250.
                l.GetImage8().FillRect(0, y, side, 1, uint8_t(ramp));
                // The left half alone, on odd rows, so the 1-bit image holds both values along a
                // row as well as down a column.
                l.GetImage1().FillRect(0, y, side / 2, 1, y % 2);
            }
        });
    }

    // Reads the engine's layer and not the view's cache copy, so a preview does not show up here,
    // only what an applied filter or an undo wrote. It is meant for 32-bit layers.
    uint32_t Pixel32(WidgetCanvas* canvas, int layer, int x, int y) {
        return canvas->engine()->GetLayer(layer)->GetImage32().GetPixel(x, y);
    }
};

}  // namespace

TEST_F(FilterDialogsCTest, PreviewsReachTheCacheOnlyAndOkIsOneStepThatUndoesExactly) {
    for (const TColourCase& c : ColourCases()) {
        for (int kind : c.kinds) {
            SCOPED_TRACE(std::string(c.name) + " kind " + std::to_string(kind));
            // A new document for each depth, so the history starts empty and one recorded step can
            // be recognised as the one from this run.
            WidgetCanvas* canvas = Document({{kind, -1, "sa"}});
            ASSERT_NE(canvas, nullptr);
            // The callback lets the helper clear remembered values. The channel operation keeps
            // its sources even after Cancel, so without clearing, a later opening would start with
            // the change already in place and the change would alter nothing.
            ExpectPreviewThenCancelAndOk(canvas, c.action, c.change, c.label,
                                         [] { ForgetFilterDialogsC(); });
            CloseAll();
        }
    }
}

TEST_F(FilterDialogsCTest, SlidersWaitStrictlyPastTheirPauseAndADragPreviewsOnceItRests) {
    WidgetCanvas* canvas = Document({{neet::kLayer32bpp, -1, "sa"}});
    ASSERT_NE(canvas, nullptr);
    // Hue waits 50 ms, the colour balance 400 ms.
    Open(&MainWindowForm::action_FilterHue, [&](QWidget* m) {
        auto* d = As<DialogFilterHue>(m);
        // Taken after the dialog has opened, so it includes whatever the opening itself put into
        // the cache copies; the checks below measure the slider alone.
        const uint64_t shown = CacheCopiesSum(canvas);
        // A key press goes through the widget's own event handling, as a user's would, and moves
        // the slider by one page from its neutral 100.
        QTest::keyClick(d->saturationSlider(), Qt::Key_PageUp);
        EXPECT_TRUE(d->isPreviewPending());
        // Exactly 50 ms since the change. The comparison is strict, so this tick must leave the
        // preview pending and the copies alone.
        gFilterNow += 50;
        Tick(*d);
        EXPECT_TRUE(d->isPreviewPending());
        EXPECT_EQ(CacheCopiesSum(canvas), shown);
        // 51 ms since the change: the first moment at which a tick may render.
        gFilterNow += 1;
        Tick(*d);
        EXPECT_FALSE(d->isPreviewPending());
        EXPECT_NE(CacheCopiesSum(canvas), shown);
        // The combo previews at once.
        const uint64_t hcl = CacheCopiesSum(canvas);
        // No tick and no clock step lie between the key and the check, so a combo that waited like
        // the sliders would fail here. The saturation is still off its neutral value, which gives
        // the colour spaces something to differ in.
        QTest::keyClick(d->spaceCombo(), Qt::Key_Down);
        EXPECT_EQ(d->spaceCombo()->currentIndex(), 1);
        EXPECT_NE(CacheCopiesSum(canvas), hcl);
        d->reject();
    });
    Open(&MainWindowForm::action_FilterColorBalance, [&](QWidget* m) {
        auto* d = As<DialogFilterColorBalance>(m);
        const uint64_t shown = CacheCopiesSum(canvas);
        // A drag: a new value every 100 ms, a tick between; nothing renders.
        for (int i = 1; i <= 8; ++i) {
            // Each new value starts the 400 ms pause again. Were it counted from the first change,
            // the tick of the fifth round, 500 ms after that change, would already render.
            d->slider(2)->setValue(i * 20);
            gFilterNow += 100;
            Tick(*d);
            EXPECT_EQ(CacheCopiesSum(canvas), shown) << i;
        }
        // The label follows the slider at once, although no preview has run yet: 8 * 20 = 160.
        EXPECT_EQ(d->valueLabel(2)->text(), "160");
        // The last value was set 100 ms ago, so this makes exactly 400 ms and the preview must
        // still wait; the 1 ms further down takes it past the limit.
        gFilterNow += 300;
        Tick(*d);
        EXPECT_TRUE(d->isPreviewPending());
        EXPECT_EQ(CacheCopiesSum(canvas), shown);
        gFilterNow += 1;
        Tick(*d);
        EXPECT_FALSE(d->isPreviewPending());
        const uint64_t rested = CacheCopiesSum(canvas);
        EXPECT_NE(rested, shown);
        // The preview shows the last value: the same as setting it at once and resting.
        d->slider(2)->setValue(0);
        // More than the 400 ms pause, so a single tick is enough to land the preview. With the
        // slider back at 0 the copies must equal those of the opening.
        gFilterNow += 500;
        Tick(*d);
        EXPECT_EQ(CacheCopiesSum(canvas), shown);
        d->slider(2)->setValue(160);
        gFilterNow += 500;
        Tick(*d);
        EXPECT_EQ(CacheCopiesSum(canvas), rested);
        // Reset: labels back to "0" and the unfiltered copy shown at once, no tick needed.
        d->slider(0)->setValue(-30);
        d->resetButton()->click();
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(d->slider(i)->value(), 0);
            EXPECT_EQ(d->valueLabel(i)->text(), "0");
        }
        EXPECT_EQ(CacheCopiesSum(canvas), shown);
        EXPECT_FALSE(d->isPreviewPending());
        d->reject();
    });
}

TEST_F(FilterDialogsCTest, TextsRangesAndStartValues) {
    WidgetCanvas* canvas = Document({{neet::kLayer32bpp, -1, "sa"}});
    ASSERT_NE(canvas, nullptr);
    // Filled while the hue dialog stands at its neutral values and compared in the dialogs after
    // it. This works because they share one canvas and are rejected, so the layer's pixels do not
    // change in between.
    uint64_t unfiltered = 0;
    Open(&MainWindowForm::action_FilterHue, [&](QWidget* m) {
        auto* d = As<DialogFilterHue>(m);
        unfiltered = CacheCopiesSum(canvas);
        EXPECT_EQ(d->windowTitle(), "Hue Saturation Brightness");
        // The list holds the value labels next to the captions in row order, so it checks the
        // starting texts of the sliders too.
        EXPECT_EQ(RowLabels(d),
                  QStringList({"Color Space", "Hue", "0", "Saturation", "0", "Brightness", "0"}));
        EXPECT_EQ(ComboItems(d->spaceCombo()), QStringList({"HCL", "HSL", "HSV"}));
        EXPECT_EQ(d->spaceCombo()->currentIndex(), 0);
        EXPECT_EQ(d->hueSlider()->minimum(), -180);
        EXPECT_EQ(d->hueSlider()->maximum(), 180);
        EXPECT_EQ(d->hueSlider()->value(), 0);
        // Both run from 0 to 200 with 100 as neutral, and the label shows the distance from it:
        // 120 reads "+20", 75 reads "-25" and 100 reads "0" without a sign.
        for (QSlider* s : {d->saturationSlider(), d->brightnessSlider()}) {
            EXPECT_EQ(s->minimum(), 0);
            EXPECT_EQ(s->maximum(), 200);
            EXPECT_EQ(s->value(), 100);
        }
        EXPECT_EQ(d->previewBox(), nullptr);
        EXPECT_FALSE(d->isPreviewPending());
        d->saturationSlider()->setValue(120);
        EXPECT_EQ(d->saturationLabel()->text(), "+20");
        d->brightnessSlider()->setValue(75);
        EXPECT_EQ(d->brightnessLabel()->text(), "-25");
        d->brightnessSlider()->setValue(100);
        EXPECT_EQ(d->brightnessLabel()->text(), "0");
        // The hue label shows the slider's value itself, with a plus sign when it is positive.
        d->hueSlider()->setValue(25);
        EXPECT_EQ(d->hueLabel()->text(), "+25");
        d->hueSlider()->setValue(-180);
        EXPECT_EQ(d->hueLabel()->text(), "-180");
        // Two steps down go from HCL over HSL to HSV. The dialog is then rejected, yet the later
        // opening expects index 2, so the colour space is remembered on Cancel as well.
        QTest::keyClick(d->spaceCombo(), Qt::Key_Down);
        QTest::keyClick(d->spaceCombo(), Qt::Key_Down);
        d->reject();
    });
    Open(&MainWindowForm::action_FilterColorBalance, [&](QWidget* m) {
        auto* d = As<DialogFilterColorBalance>(m);
        EXPECT_EQ(d->windowTitle(), "Color Balance");
        EXPECT_EQ(RowLabels(d), QStringList({"Cyan", "Red", "0", "Mazenda", "Green", "0", "Yellow",
                                             "Blue", "0"}));
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(d->slider(i)->minimum(), -255);
            EXPECT_EQ(d->slider(i)->maximum(), 255);
            EXPECT_EQ(d->slider(i)->value(), 0);
        }
        EXPECT_EQ(d->resetButton()->text(), "Reset");
        // With the three sliders at 0 the colour balance shows the same pixels as the unfiltered
        // layer.
        EXPECT_EQ(CacheCopiesSum(canvas), unfiltered);
        d->slider(1)->setValue(-255);
        EXPECT_EQ(d->valueLabel(1)->text(), "-255");
        // Unlike the hue labels, these show a positive value without a plus sign.
        d->slider(0)->setValue(7);
        EXPECT_EQ(d->valueLabel(0)->text(), "7");
        d->reject();
    });
    Open(&MainWindowForm::action_FilterChannelOp, [&](QWidget* m) {
        auto* d = As<DialogFilterChannelOp>(m);
        EXPECT_EQ(d->windowTitle(), "Channel Operation");
        EXPECT_EQ(RowLabels(d), QStringList({"A =", "R =", "G =", "B =", "Preset"}));
        // The position in this list is also the code the filter receives: 8 is "0", 9 is "255", 10
        // the average and 11 its inverse. The presets and the pixel check in the later test count
        // on this order.
        const QStringList sources = {"A",       "R",       "G",           "B",
                                     "255 - A", "255 - R", "255 - G",     "255 - B",
                                     "0",       "255",     "RGB Average", "255 - (RGB Average)"};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(ComboItems(d->channelCombo(i)), sources) << i;
            // Row i starts with source i, so A, R, G and B each take their own channel and the
            // operation changes nothing.
            EXPECT_EQ(d->channelCombo(i)->currentIndex(), i);
            EXPECT_EQ(d->channelCombo(i)->maxVisibleItems(), 20);
        }
        EXPECT_EQ(ComboItems(d->presetCombo()),
                  QStringList({"---", "R Component", "G Component", "B Component",
                               "Line Extraction", "Monochromatization"}));
        EXPECT_EQ(d->presetCombo()->currentIndex(), 0);
        EXPECT_EQ(d->resetButton()->text(), "Reset");
        // Shown with the identity sources: the preview is the unfiltered image.
        EXPECT_TRUE(CacheActive(canvas));
        EXPECT_EQ(CacheCopiesSum(canvas), unfiltered);
        d->reject();
    });
    Open(&MainWindowForm::action_FilterExtract, [&](QWidget* m) {
        auto* d = As<DialogFilterLevel>(m);
        EXPECT_EQ(d->windowTitle(), "Extracting Lines");
        EXPECT_EQ(d->mode(), kLevelModeLineExtract);
        EXPECT_EQ(RowLabels(d), QStringList({"Input"}));
        EXPECT_FALSE(d->outputBar()->isVisible());
        EXPECT_TRUE(d->inputBar()->isVisible());
        const TrackbarModel& in = d->inputBar()->model();
        // An assertion and not an expectation, because the reads of knobs 0 to 2 below need the
        // three knobs to exist.
        ASSERT_EQ(in.knobCount(), 3);
        EXPECT_EQ(in.knobAt(0), 0);
        EXPECT_EQ(in.knobAt(1), 128);
        EXPECT_EQ(in.knobAt(2), 255);
        // The hidden output bar still gives 0 and 1.
        const neet::TLevelParam p = d->params();
        EXPECT_EQ(p.outputLow, 0.0);
        EXPECT_EQ(p.outputHigh, 1.0);
        EXPECT_EQ(p.gamma, 1.0);
        // Shown: the extraction previews at once.
        EXPECT_NE(CacheCopiesSum(canvas), unfiltered);
        d->reject();
    });
    // Only the colour space is remembered; the sliders start neutral again.
    Open(&MainWindowForm::action_FilterHue, [&](QWidget* m) {
        auto* d = As<DialogFilterHue>(m);
        EXPECT_EQ(d->spaceCombo()->currentIndex(), 2);
        EXPECT_EQ(d->hueSlider()->value(), 0);
        EXPECT_EQ(d->saturationSlider()->value(), 100);
        EXPECT_EQ(d->hueLabel()->text(), "0");
        d->reject();
    });
    Open(&MainWindowForm::action_FilterColorBalance, [&](QWidget* m) {
        auto* d = As<DialogFilterColorBalance>(m);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(d->slider(i)->value(), 0);
        d->reject();
    });
    // Drops the remembered HSV, so the last opening has to begin with HCL again.
    ForgetFilterDialogsC();
    Open(&MainWindowForm::action_FilterHue, [&](QWidget* m) {
        EXPECT_EQ(As<DialogFilterHue>(m)->spaceCombo()->currentIndex(), 0);
        m->close();
    });
}

TEST_F(FilterDialogsCTest, TheHueSliderReachesTheFilterAsZeroTo359) {
    // The slider's value and colour space against the kernel's own pixel step.
    const struct {
        // Index in the colour space combo: 0 is HCL, 1 is HSL and 2 is HSV. It also selects the
        // expected label and the kernel to compare with.
        int space;
        // Slider values as a user would set them; saturation and brightness are on the scale from
        // 0 to 200 with 100 as neutral.
        int hue, saturation, brightness;
        // The same hue brought into 0 to 359: a negative value gains 360, so -90 becomes 270 and
        // -1 becomes 359, while -180 and 180 both end at 180.
        int engineHue;
    } cases[] = {
        {2, -180, 100, 100, 180}, {2, 180, 100, 100, 180}, {2, -1, 100, 100, 359},
        {1, -90, 100, 100, 270},  {1, 45, 150, 80, 45},    {0, -1, 150, 100, 359},
        {0, 120, 100, 40, 120},
    };
    WidgetCanvas* canvas = Document({{neet::kLayer32bpp, -1, "sa"}});
    ASSERT_NE(canvas, nullptr);
    // The original pixels of one column. The painted rows have one colour across the whole width,
    // so column 5 stands for the others.
    std::vector<uint32_t> column;
    for (int y = 0; y < kSide; ++y) column.push_back(Pixel32(canvas, 0, 5, y));
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.space) + " " + std::to_string(c.hue));
        Open(&MainWindowForm::action_FilterHue, [&](QWidget* m) {
            auto* d = As<DialogFilterHue>(m);
            // The colour space is remembered from the case before, so it is set explicitly each
            // time along with the three sliders.
            d->spaceCombo()->setCurrentIndex(c.space);
            d->hueSlider()->setValue(c.hue);
            d->saturationSlider()->setValue(c.saturation);
            d->brightnessSlider()->setValue(c.brightness);
            // Accepted while the sliders' preview is still waiting, so the values have to reach
            // the filter without a preview having run.
            d->accept();
        });
        // In the combo's order, so the index of the chosen space picks its label.
        const std::string labels[] = {neet::kHCLLabel, neet::kHLSLabel, neet::kHSVLabel};
        EXPECT_EQ(NewestStepLabel(canvas), labels[c.space]);
        for (int y = 0; y < kSide; ++y) {
            uint32_t want = 0;
            if (c.space == 0) {
                neet::THCLJob job;
                // The HCL job takes fractions around 0 instead of slider values: a saturation of
                // 150 becomes 0.5 and a brightness of 40 becomes -0.6. The other two kernels below
                // take the slider values unchanged.
                ASSERT_TRUE(neet::MakeHCLJob(float(c.engineHue), (c.saturation - 100) / 100.0f,
                                             (c.brightness - 100) / 100.0f, job));
                want = neet::AdjustHCLPixel32(column[y], job);
            } else if (c.space == 1) {
                want = neet::AdjustHLSPixel32(
                    column[y], neet::MakeHLSJob(c.engineHue, c.saturation, c.brightness));
            } else {
                want = neet::AdjustHSVPixel32(
                    column[y], neet::MakeHSVJob(c.engineHue, c.saturation, c.brightness));
            }
            ASSERT_EQ(Pixel32(canvas, 0, 5, y), want) << y;
        }
        // Refreshes the undo entry first, since triggering a disabled action does nothing.
        window->updateEditMenu();
        Trigger(window->form()->action_EditUndo);
        // The next case computes its expected pixels from the saved column, so the layer must be
        // back to it. Row 0 is in a coloured band, where a hue shift shows.
        ASSERT_EQ(Pixel32(canvas, 0, 5, 0), column[0]);
    }
}

TEST_F(FilterDialogsCTest, ColourBalanceAmountsAndTheLayersItsStepHolds) {
    // Two selected 32-bit layers (the lower one active), a selected 64-bit and 8-bit layer, and
    // an unselected 32-bit one.
    WidgetCanvas* canvas = Document({{neet::kLayer32bpp, -1, "sa"},
                                     {neet::kLayer32bpp, -1, "s"},
                                     {neet::kLayer64bpp, -1, "s"},
                                     {neet::kLayer8bpp, -1, "s"},
                                     {neet::kLayer32bpp, -1, ""}});
    ASSERT_NE(canvas, nullptr);
    const neet::TDocumentDigest before = DocDigest(canvas);
    // Holds the pixels from before the apply; the expected values are computed from it, and the
    // digest above serves for the comparison after the undo.
    const TDocumentCopy copy = CopyDocument(canvas);
    // Cyan 30 and blue 40; OK straight away, so no preview ever covered the second layer.
    Open(&MainWindowForm::action_FilterColorBalance, [&](QWidget* m) {
        auto* d = As<DialogFilterColorBalance>(m);
        d->slider(0)->setValue(-30);
        d->slider(2)->setValue(40);
        // The sign of a slider chooses the slot and the amount itself is positive: -30 on the
        // first slider arrives as 30 in slot 3, and 40 on the third as 40 in slot 4.
        const neet::TColorBalance a = d->amounts();
        const int want[6] = {0, 0, 0, 30, 40, 0};
        for (int i = 0; i < 6; ++i) EXPECT_EQ(a.amounts[i], want[i]) << i;
        d->accept();
    });
    // One step covers both changed layers, so a single undo has to restore the two together.
    ASSERT_EQ(HistorySteps(canvas).size(), 1u);
    EXPECT_EQ(NewestStepLabel(canvas), "");
    neet::TColorBalance amounts;
    amounts.amounts[3] = 30;
    amounts.amounts[4] = 40;
    const TDocumentCopy after = CopyDocument(canvas);
    for (int layer : {0, 1}) {
        int changed = 0;
        for (int y = 0; y < kSide; ++y) {
            // Starts as the original pixel; the kernel call below changes it in place into the
            // expected one.
            uint32_t want = copy.pixels[layer][y * kSide + 7];
            neet::ColorBalancePixel(want, amounts);
            ASSERT_EQ(after.pixels[layer][y * kSide + 7], want) << layer << " " << y;
            // Counts pixels that the kernel really alters. Without this count the comparison would
            // also pass if the amounts had no effect on the column.
            changed += want != copy.pixels[layer][y * kSide + 7];
        }
        EXPECT_GT(changed, 0) << layer;
    }
    // The unselected layer is untouched; so are the other depths (the digest below).
    EXPECT_EQ(after.pixels[4], copy.pixels[4]);
    window->updateEditMenu();
    Trigger(window->form()->action_EditUndo);
    EXPECT_TRUE(neet::SameDocumentState(before, DocDigest(canvas)))
        << neet::DescribeDigestDifference(before, DocDigest(canvas));
    CloseAll();

    // A 64-bit active layer alone: the preview and OK leave its pixels as they were, and the
    // step is recorded all the same. An 8-bit one keeps the entry off and the slot refuses.
    WidgetCanvas* deep = Document({{neet::kLayer64bpp, -1, "sa"}});
    ASSERT_NE(deep, nullptr);
    const neet::TDocumentDigest start = DocDigest(deep);
    Open(&MainWindowForm::action_FilterColorBalance, [&](QWidget* m) {
        auto* d = As<DialogFilterColorBalance>(m);
        const uint64_t shown = CacheCopiesSum(deep);
        d->slider(0)->setValue(255);
        // Well past the 400 ms pause, so the preview runs; that the copies stay equal is then due
        // to the depth and not to a preview still waiting.
        gFilterNow += 1000;
        Tick(*d);
        EXPECT_FALSE(d->isPreviewPending());
        EXPECT_EQ(CacheCopiesSum(deep), shown);
        d->accept();
    });
    EXPECT_EQ(HistorySteps(deep).size(), 1u);
    // The digests match although a step was added, so they compare the contents of the document
    // and not its history.
    EXPECT_TRUE(neet::SameDocumentState(start, DocDigest(deep)));
    CloseAll();
    WidgetCanvas* grey = Document({{neet::kLayer8bpp, -1, "sa"}});
    ASSERT_NE(grey, nullptr);
    window->updateFilterMenu();
    EXPECT_FALSE(window->form()->action_FilterColorBalance->isEnabled());
    // Calls the slot directly, past the disabled menu entry, to reach the slot's own check. No
    // dialog has been scripted, so one that opened would be counted as unanswered.
    window->onFilterColorBalance();
    EXPECT_EQ(script->unanswered, 0);
    EXPECT_TRUE(HistorySteps(grey).empty());
}

TEST_F(FilterDialogsCTest, ColourBalanceAtZeroStillRecordsItsStepAndChangesNoPixel) {
    WidgetCanvas* canvas = Document({{neet::kLayer32bpp, -1, "sa"}});
    ASSERT_NE(canvas, nullptr);
    const neet::TDocumentDigest before = DocDigest(canvas);
    Open(&MainWindowForm::action_FilterColorBalance, [&](QWidget* m) {
        auto* d = As<DialogFilterColorBalance>(m);
        const uint64_t shown = CacheCopiesSum(canvas);
        // Moved and back to 0: the preview that lands is the unfiltered copy.
        d->slider(1)->setValue(80);
        d->slider(1)->setValue(0);
        gFilterNow += 401;
        Tick(*d);
        EXPECT_FALSE(d->isPreviewPending());
        EXPECT_EQ(CacheCopiesSum(canvas), shown);
        d->accept();
    });
    // OK records a step even when the amounts are zero, so the history grows while the digest
    // stays the same.
    EXPECT_EQ(HistorySteps(canvas).size(), 1u);
    EXPECT_EQ(NewestStepLabel(canvas), "");
    EXPECT_TRUE(neet::SameDocumentState(before, DocDigest(canvas)));
}

TEST_F(FilterDialogsCTest, ColourBalanceIsAVisibleEntryThatIsNeverTheLastFilter) {
    const struct {
        const char* name;
        // The flags after the depth and parent read s for selected, a for active, l for locked and
        // h for hidden.
        FilterRows rows;
        // One selected layer of a fitting depth is enough: the mixed row is enabled although its
        // active layer is 8-bit. The 64-bit row is enabled too, even though the filter leaves such
        // pixels alone.
        bool enabled;
    } cases[] = {
        {"32-bit", {{neet::kLayer32bpp, -1, "sa"}}, true},
        {"64-bit", {{neet::kLayer64bpp, -1, "sa"}}, true},
        {"8-bit", {{neet::kLayer8bpp, -1, "sa"}}, false},
        {"1-bit", {{neet::kLayer1bpp, -1, "sa"}}, false},
        {"32 and 8", {{neet::kLayer32bpp, -1, "s"}, {neet::kLayer8bpp, -1, "sa"}}, true},
        {"locked", {{neet::kLayer32bpp, -1, "sla"}}, false},
        {"hidden", {{neet::kLayer32bpp, -1, "sha"}}, false},
    };
    QAction* entry = window->form()->action_FilterColorBalance;
    for (const auto& c : cases) {
        ASSERT_NE(Document(c.rows), nullptr) << c.name;
        window->updateFilterMenu();
        EXPECT_TRUE(entry->isVisible()) << c.name;
        EXPECT_EQ(entry->isEnabled(), c.enabled) << c.name;
        CloseAll();
    }
    // No document is open here: the entry stays visible but is disabled.
    window->updateFilterMenu();
    EXPECT_TRUE(entry->isVisible());
    EXPECT_FALSE(entry->isEnabled());

    WidgetCanvas* canvas = Document({{neet::kLayer32bpp, -1, "sa"}});
    ASSERT_NE(canvas, nullptr);
    // Opening the dialog already makes hue the last filter; rejecting it does not take that back.
    Open(&MainWindowForm::action_FilterHue, [](QWidget* m) { static_cast<QDialog*>(m)->reject(); });
    EXPECT_EQ(window->lastFilterId(), neet::kFilterHue);
    Open(&MainWindowForm::action_FilterColorBalance,
         [](QWidget* m) { static_cast<QDialog*>(m)->accept(); });
    EXPECT_EQ(window->lastFilterId(), neet::kFilterHue);
    EXPECT_EQ(HistorySteps(canvas).size(), 1u);
    // The last filter entry repeats the hue, not the balance.
    script->push([](QWidget* m) {
        EXPECT_NE(dynamic_cast<DialogFilterHue*>(m), nullptr);
        static_cast<QDialog*>(m)->reject();
    });
    window->updateFilterMenu();
    Trigger(window->form()->action_FilterLast);
    // Nothing left in the queue shows that the entry really opened a dialog; otherwise the checks
    // inside the handler would have been skipped unnoticed.
    EXPECT_EQ(script->remaining(), 0);
}

TEST_F(FilterDialogsCTest, WithoutItsStepAnApplyChangesNothingAndWarns) {
    WidgetCanvas* canvas = Document({{neet::kLayer32bpp, -1, "s"}, {neet::kLayer32bpp, -1, "sa"}});
    ASSERT_NE(canvas, nullptr);
    const neet::TDocumentDigest before = DocDigest(canvas);
    const struct {
        const char* name;
        QAction* MainWindowForm::*action;
        // Must leave the filter with something to do. Line extraction needs no change, as it
        // alters the layer at its start values.
        std::function<void(QWidget*)> change;
    } cases[] = {
        {"colour balance", &MainWindowForm::action_FilterColorBalance,
         [](QWidget* m) { As<DialogFilterColorBalance>(m)->slider(1)->setValue(99); }},
        {"hue", &MainWindowForm::action_FilterHue,
         [](QWidget* m) { As<DialogFilterHue>(m)->hueSlider()->setValue(60); }},
        {"channel operation", &MainWindowForm::action_FilterChannelOp,
         [](QWidget* m) { As<DialogFilterChannelOp>(m)->presetCombo()->setCurrentIndex(1); }},
        {"line extraction", &MainWindowForm::action_FilterExtract, [](QWidget*) {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A copy that the queued handler keeps for itself, so it does not refer to the loop's row.
        const auto change = c.change;
        const bool withoutStep = ApplyWithoutItsStep(canvas, before, [&] {
            script->push([change](QWidget* m) {
                // The change comes before the failure is armed. The other way round, an allocation
                // made by the change or its preview would use up the failure and the history step
                // would succeed.
                change(m);
                // The history step's first allocation fails.
                neet::ArmAllocationFailure(1);
                static_cast<QDialog*>(m)->accept();
            });
            // Answers the warning that follows the dialog; the answers are used in the order they
            // were queued.
            script->button(QMessageBox::Ok);
            window->updateFilterMenu();
            Trigger(window->form()->*c.action);
        });
        ASSERT_TRUE(withoutStep);
        EXPECT_EQ(script->unanswered, 0);
        EXPECT_EQ(script->remaining(), 0);
        // The processing display must be released on the failing path too, not just after a
        // finished apply.
        EXPECT_FALSE(window->central()->processing()->isBusy());
        EXPECT_TRUE(neet::SameDocumentState(before, DocDigest(canvas)));
        ASSERT_EQ(script->texts.size(), 1);
        EXPECT_EQ(script->texts.back(), uiTextTool(kToolTextProcessFailed));
    }
}

TEST_F(FilterDialogsCTest, ChannelPresetsAndResetSetTheSourcesAndTheNextOpeningKeepsThem) {
    WidgetCanvas* canvas = Document({{neet::kLayer32bpp, -1, "sa"}});
    ASSERT_NE(canvas, nullptr);
    // Row p holds the sources that preset p gives A, R, G and B. Preset 1 is {9, 1, 8, 8}: A is
    // 255, R keeps its own channel, G and B are 0. Row 0 is the identity and is not selected in
    // the loop, since "---" sets nothing.
    const int presets[6][4] = {
        {0, 1, 2, 3}, {9, 1, 8, 8}, {9, 8, 2, 8}, {9, 8, 8, 3}, {11, 8, 8, 8}, {0, 10, 10, 10},
    };
    // Each preset's preview against the preview a fresh opening shows for the same sources.
    for (int p = 1; p < 6; ++p) {
        SCOPED_TRACE(p);
        uint64_t previewed = 0;
        Open(&MainWindowForm::action_FilterChannelOp, [&](QWidget* m) {
            auto* d = As<DialogFilterChannelOp>(m);
            d->presetCombo()->setCurrentIndex(p);
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(d->channelCombo(i)->currentIndex(), presets[p][i]) << i;
            // Read without a tick, as a preset previews at once.
            previewed = CacheCopiesSum(canvas);
            d->reject();
        });
        Open(&MainWindowForm::action_FilterChannelOp, [&](QWidget* m) {
            auto* d = As<DialogFilterChannelOp>(m);
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(d->channelCombo(i)->currentIndex(), presets[p][i]) << i;
            // The sources are remembered but the preset is not: the combo is back at "---" while
            // the four rows still hold what the preset chose.
            EXPECT_EQ(d->presetCombo()->currentIndex(), 0);
            EXPECT_EQ(CacheCopiesSum(canvas), previewed);
            d->reject();
        });
    }
    // "---" changes no source; Reset brings back the identity and "---".
    uint64_t identity = 0;
    Open(&MainWindowForm::action_FilterChannelOp, [&](QWidget* m) {
        auto* d = As<DialogFilterChannelOp>(m);
        d->presetCombo()->setCurrentIndex(4);
        const uint64_t extracted = CacheCopiesSum(canvas);
        // The "---" preset only previews again.
        d->presetCombo()->setCurrentIndex(0);
        EXPECT_EQ(d->channelCombo(0)->currentIndex(), 11);
        EXPECT_EQ(CacheCopiesSum(canvas), extracted);
        // The combo stands at "---" here, so choosing preset 4 is a real change of index again and
        // gives Reset both sources and a preset to undo.
        d->presetCombo()->setCurrentIndex(4);
        QTest::mouseClick(d->resetButton(), Qt::LeftButton);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(d->channelCombo(i)->currentIndex(), i);
        EXPECT_EQ(d->presetCombo()->currentIndex(), 0);
        identity = CacheCopiesSum(canvas);
        EXPECT_NE(identity, extracted);
        d->reject();
    });
    // After Reset the next opening starts from the identity again, its preview unfiltered.
    Open(&MainWindowForm::action_FilterChannelOp, [&](QWidget* m) {
        auto* d = As<DialogFilterChannelOp>(m);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(d->channelCombo(i)->currentIndex(), i);
        EXPECT_EQ(CacheCopiesSum(canvas), identity);
        // OK with the identity still records one empty step.
        d->accept();
    });
    EXPECT_EQ(HistorySteps(canvas).size(), 1u);
    EXPECT_EQ(NewestStepLabel(canvas), "");
    // A chosen source reaches the filter as its code.
    const uint32_t before = Pixel32(canvas, 0, 3, 4);
    Open(&MainWindowForm::action_FilterChannelOp, [&](QWidget* m) {
        auto* d = As<DialogFilterChannelOp>(m);
        d->channelCombo(0)->setCurrentIndex(9);
        d->channelCombo(1)->setCurrentIndex(7);
        d->channelCombo(2)->setCurrentIndex(10);
        d->channelCombo(3)->setCurrentIndex(4);
        d->accept();
    });
    // The same numbers as the four indices chosen above. On this opaque pixel, for example, A is
    // set to 255 and B, fed from "255 - A", becomes 0.
    const int codes[4] = {9, 7, 10, 4};
    EXPECT_EQ(Pixel32(canvas, 0, 3, 4), neet::ChannelOpPixel32(before, codes));
}

TEST_F(FilterDialogsCTest, ReopeningKeepsThePositionAndAFreshStartCentresAgain) {
    ASSERT_NE(Document({{neet::kLayer32bpp, -1, "sa"}}), nullptr);
    for (QAction* MainWindowForm::*action :
         {&MainWindowForm::action_FilterHue, &MainWindowForm::action_FilterColorBalance,
          &MainWindowForm::action_FilterChannelOp, &MainWindowForm::action_FilterExtract}) {
        // Declared per dialog, since the centred place depends on the dialog's own size.
        QPoint centred;
        Open(action, [&](QWidget* m) {
            centred = m->pos();
            // Moved relative to the centred place, so the remembered position cannot match the
            // centred one by chance.
            m->move(centred + QPoint(-40, 30));
            m->close();
        });
        Open(action, [&](QWidget* m) {
            EXPECT_EQ(m->pos(), centred + QPoint(-40, 30));
            m->close();
        });
        // Also clears the way for the next dialog in the loop, which has to start centred.
        ForgetFilterDialogsC();
        Open(action, [&](QWidget* m) {
            EXPECT_EQ(m->pos(), centred);
            m->close();
        });
    }
}

TEST_F(FilterDialogsCTest, TimingLinesOfTheApplies) {
    ASSERT_NE(Document({{neet::kLayer32bpp, -1, "sa"}}), nullptr);
    const struct {
        QAction* MainWindowForm::*action;
        // The time reads 0 because the test's clock stands still during the apply. Line extraction
        // runs through the level dialog and therefore reports under "Level".
        const char* line;
    } cases[] = {
        {&MainWindowForm::action_FilterHue, "Hue: 0 [ms]"},
        {&MainWindowForm::action_FilterColorBalance, "ColorBalance: 0 [ms]"},
        {&MainWindowForm::action_FilterChannelOp, "ChannelOp: 0 [ms]"},
        {&MainWindowForm::action_FilterExtract, "Level: 0 [ms]"},
    };
    for (const auto& c : cases) ExpectTimingLineOfOk(c.action, c.line);
}

TEST_F(FilterDialogsCTest, EscDuringAnApplyRollsItBackSilently) {
    WidgetCanvas* canvas =
        Document({{neet::kLayer32bpp, -1, "s"}, {neet::kLayer32bpp, -1, "sa"}}, 300);
    ASSERT_NE(canvas, nullptr);
    using F = MainWindowForm;
    // Each case gives the filter's id, its menu entry, a way to build the dialog and an optional
    // change. Line extraction passes no change because its start values already alter the layers.
    const TFilterStopCase cases[] = {
        {neet::kFilterHue, &F::action_FilterHue, [](QWidget* p) { return new DialogFilterHue(p); },
         [](QWidget* m) { As<DialogFilterHue>(m)->hueSlider()->setValue(90); }},
        {neet::kFilterColorBalance, &F::action_FilterColorBalance,
         [](QWidget* p) { return new DialogFilterColorBalance(p); },
         [](QWidget* m) { As<DialogFilterColorBalance>(m)->slider(0)->setValue(90); }},
        {neet::kFilterExtract, &F::action_FilterExtract,
         [](QWidget* p) { return new DialogFilterLevel(kLevelModeLineExtract, p); }, nullptr},
        {neet::kFilterChannelOp, &F::action_FilterChannelOp,
         [](QWidget* p) { return new DialogFilterChannelOp(p); },
         [](QWidget* m) {
             As<DialogFilterChannelOp>(m)->channelCombo(1)->setCurrentIndex(neet::kChannelBlue);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        // The four cases share one canvas, so each rollback has to restore it completely or the
        // next case starts from altered pixels.
        ExpectStopDuringApplyRollsBack(canvas, c);
    }
}

TEST_F(FilterDialogsCTest, AHundredOpenAndCancelRoundsLeaveNothingBehind) {
    WidgetCanvas* canvas = Document({{neet::kLayer32bpp, -1, "sa"}});
    ASSERT_NE(canvas, nullptr);
    const neet::TDocumentDigest before = DocDigest(canvas);
    QAction* MainWindowForm::*actions[] = {
        &MainWindowForm::action_FilterHue, &MainWindowForm::action_FilterColorBalance,
        &MainWindowForm::action_FilterChannelOp, &MainWindowForm::action_FilterExtract};
    for (int round = 0; round < 100; ++round) {
        // The dialogs take turns, which gives each of the four 25 openings in the hundred rounds.
        Open(actions[round % 4], [round](QWidget* m) {
            // Every other round after a change that previewed.
            if (round % 2 == 1) {
                if (auto* d = dynamic_cast<DialogFilterChannelOp*>(m))
                    d->presetCombo()->setCurrentIndex(2);
            }
            static_cast<QDialog*>(m)->reject();
        });
        // Checked after each round and not just at the end, so the first dialog that survives its
        // closing is reported with its round. The search also finds classes derived from the
        // frame.
        EXPECT_TRUE(window->findChildren<DialogFilterFrame*>().isEmpty()) << round;
    }
    EXPECT_TRUE(HistorySteps(canvas).empty());
    EXPECT_TRUE(neet::SameDocumentState(before, DocDigest(canvas)));
    // An active cache would keep showing the copies instead of the layer after the dialogs have
    // gone.
    EXPECT_FALSE(canvas->canvas()->GetView()->GetLayerCache()->IsActive());
}

}  // namespace documents_test
