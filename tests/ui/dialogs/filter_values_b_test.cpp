// The value mappings of the levels, speed-line and layer-align dialogs: the levels gamma and
// record, the speed-line rows, labels and generator parameters, and the seed.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <limits>
#include <memory>

#include "text/messages/filter_dialog_text.h"
#include "ui/dialogs/filter/dialog_filter_align.h"
#include "ui/dialogs/filter/dialog_filter_level.h"
#include "ui/dialogs/filter/dialog_filter_speed_lines.h"
#include "ui/dialogs/filter/dialog_filter_tone_curve.h"
#include "ui/dialogs/filter/speed_line_values.h"
#include "ui/widgets/slider_alpha.h"

namespace filter_values_b_test {

// These tests pin the arithmetic between dialog controls and engine parameters, then build the
// dialogs themselves without a document. The pure functions are checked by table: knobs to gamma
// and level record, slider rows to labels and generator fields, clock to seed. The speed-line
// settings live in one memory per kind that outlasts a dialog, so a test that expects default
// slider positions resets that memory first. The last test opens and cancels each dialog
// repeatedly to expose anything left behind.
TEST(LevelGamma, FollowsTheMiddleKnob) {
    const struct {
        double black, middle, white, gamma;
    } cases[] = {
        {0, 128, 255, 1.0},          {0, 64, 255, 0.5},
        {0, 192, 255, 3.0},          {0, 129, 255, 1.0},  // centre 128, knob 129: still exactly 1
        {0, 127, 255, 1.0},          {0, 130, 255, 1.0625},
        {0, 126, 255, 126.0 / 128},  {0, 0, 255, 0.0},
        {0, 255, 255, 4.96875},      {100, 150, 200, 1.0},
        {100, 110, 200, 20.0 / 101},
    };
    // The expected values fit a half range of (white - black + 1) / 2, which is 128 for 0..255.
    // Below the centre gamma is the distance from black over that half: 64 / 128 = 0.5, and 10 /
    // 50.5 = 20 / 101 for 100..200. Above it each half range adds 4: 192 gives 1 + 4 * 64 / 128 =
    // 3. A knob within one step of the centre gives exactly 1, so 127 and 129 are not 127 / 128
    // and 1.03125.
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(LevelGamma(c.black, c.middle, c.white), c.gamma)
            << c.black << " " << c.middle << " " << c.white;
}

TEST(LevelGamma, RecordCarriesFractionsOfTheKnobs) {
    // Each knob is divided by 255: 51 becomes 0.2 and 204 becomes 0.8. Gamma still comes from the
    // undivided knobs.
    const neet::TLevelParam p = LevelParamFromKnobs(51, 64, 204, 0, 255);
    EXPECT_DOUBLE_EQ(p.inputLow, 0.2);
    EXPECT_DOUBLE_EQ(p.inputMiddle, 64.0 / 255);
    EXPECT_DOUBLE_EQ(p.inputHigh, 0.8);
    EXPECT_DOUBLE_EQ(p.outputLow, 0.0);
    EXPECT_DOUBLE_EQ(p.outputHigh, 1.0);
    EXPECT_DOUBLE_EQ(p.gamma, LevelGamma(51, 64, 204));
    EXPECT_TRUE(neet::IsValidLevelParam(p));
    // Knobs that the engine refuses stay refused rather than being bent into range.
    EXPECT_FALSE(neet::IsValidLevelParam(LevelParamFromKnobs(0, 0, 255, 0, 255)));
    // Ordered comparisons with NaN are false, so a check that merely looked for values too low or
    // too high would let it through.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(neet::IsValidLevelParam(LevelParamFromKnobs(nan, 128, 255, 0, 255)));
}

TEST(SpeedLineValues, RowsByKind) {
    const struct {
        TSpeedLineKind kind;
        int base;
        std::vector<int> initial;
        std::vector<int> mins;
        int reset, seed, picker;
    } cases[] = {
        {TSpeedLineKind::kConcentrated,
         1100,
         {70, 20, 10, 50, 0, 0},
         {1, 0, 1, 3, 0, -100},
         1110,
         1111,
         1112},
        {TSpeedLineKind::kFlow, 1200, {70, 20, 10, 50, 0}, {1, 0, 1, 3, 0}, 1206, 1207, 1208},
        {TSpeedLineKind::kUrchin,
         1300,
         {50, 20, 5, 30, 0, 0, 50},
         {1, 0, 1, 3, 0, 0, 0},
         1308,
         1309,
         0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SpeedLineTextBase(c.kind), c.base);
        const std::vector<TSpeedLineRow>& rows = SpeedLineRows(c.kind);
        // An assertion, because the loop below indexes the expected lists by row and must not run
        // past them.
        ASSERT_EQ(rows.size(), c.initial.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            // Text ids follow the base in row order: row 5 of the concentrated kind is 1100 + 1 +
            // 5 = 1106. Inserting a row therefore shifts the ids of the rows after it.
            EXPECT_EQ(rows[i].textId, c.base + 1 + int(i));
            EXPECT_EQ(rows[i].initial, c.initial[i]);
            EXPECT_EQ(rows[i].min, c.mins[i]);
            EXPECT_EQ(rows[i].max, 100);
        }
        EXPECT_EQ(SpeedLineResetText(c.kind), c.reset);
        EXPECT_EQ(SpeedLineSeedText(c.kind), c.seed);
        // The urchin kind expects 0 here, where the other two have a text id of their own.
        EXPECT_EQ(SpeedLinePickerText(c.kind), c.picker);
    }
}

TEST(SpeedLineValues, LabelsShowUnitsAndTheAspectInWords) {
    // Row 2 is measured in pixels. Row 5 is the signed one: its sign picks the word and the number
    // shows the magnitude, so -40 reads "Portrait  40 %" and 0 has a word without a number.
    const std::vector<TSpeedLineRow>& rows = SpeedLineRows(TSpeedLineKind::kConcentrated);
    const struct {
        int row, value;
        const char* text;
    } cases[] = {
        {0, 70, "70 %"},
        {2, 10, "10 px"},
        {2, 1, "1 px"},
        {5, 0, "Square"},
        {5, 40, "Landscape  40 %"},
        {5, -40, "Portrait  40 %"},
        {5, 1, "Landscape  1 %"},
        {5, -100, "Portrait  100 %"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SpeedLineValueText(rows[size_t(c.row)], c.value).toStdString(), c.text);
}

TEST(SpeedLineValues, SlidersBecomeGeneratorParameters) {
    // One value per row, in row order. Percentages are divided by 100, while the spacing in the
    // third place stays in pixels.
    const int concentrated[] = {70, 20, 10, 50, 5, 40};
    neet::CConcentratedLines c;
    SetSpeedLineParams(concentrated, c);
    EXPECT_DOUBLE_EQ(c.length, 0.7);
    EXPECT_DOUBLE_EQ(c.lengthRandom, 0.2);
    EXPECT_DOUBLE_EQ(c.spacing, 10.0);
    EXPECT_DOUBLE_EQ(c.density, 0.5);
    EXPECT_DOUBLE_EQ(c.positionRandom, 0.05);
    // The aspect slider reaches 0.75 at its end, not 1: 40 * 0.75 / 100 = 0.3, and the sign is
    // kept.
    EXPECT_DOUBLE_EQ(c.squash, 0.3);
    for (const auto& a : {std::pair<int, double>{-40, -0.3}, {0, 0.0}, {100, 0.75}, {-100, -0.75}})
        EXPECT_DOUBLE_EQ(SpeedLineAspect(a.first), a.second);

    // From the sixth place on the meaning depends on the kind: here 25 is the shift and 60 the
    // spindle centre, where the concentrated kind has its aspect.
    const int urchin[] = {50, 20, 5, 30, 0, 25, 60};
    neet::CUrchinLines u;
    SetSpeedLineParams(urchin, u);
    EXPECT_DOUBLE_EQ(u.length, 0.5);
    EXPECT_DOUBLE_EQ(u.spacing, 5.0);
    EXPECT_DOUBLE_EQ(u.density, 0.3);
    EXPECT_DOUBLE_EQ(u.shiftRandom, 0.25);
    EXPECT_DOUBLE_EQ(u.spindleCentre, 0.6);

    // Values outside a row's range are held to it.
    const int wild[] = {0, 500, -7, 1, 101};
    neet::CFlowLines f;
    // The clamp comes before the scaling: 0 rises to the minimum 1 and gives 0.01, 500 falls to
    // 100 and gives 1.0, -7 becomes 1 pixel, and density 1 rises to its minimum 3, giving 0.03.
    SetSpeedLineParams(wild, f);
    EXPECT_DOUBLE_EQ(f.length, 0.01);
    EXPECT_DOUBLE_EQ(f.lengthRandom, 1.0);
    EXPECT_DOUBLE_EQ(f.spacing, 1.0);
    EXPECT_DOUBLE_EQ(f.density, 0.03);
    EXPECT_DOUBLE_EQ(f.positionRandom, 1.0);
}

TEST(SpeedLineValues, SeedIsTheClockModuloTenThousand) {
    const struct {
        int64_t now;
        uint32_t seed;
    } cases[] = {{0, 0}, {9999, 9999}, {10000, 0}, {123456789, 6789}, {-1, 9999}};
    // A clock before zero must still land in 0..9999. The C++ remainder of -1 is -1, and casting
    // to unsigned 64 bits first would give 1615, so neither shortcut yields the expected 9999.
    for (const auto& c : cases) EXPECT_EQ(NextSpeedLineSeed(c.now), c.seed) << c.now;
}

TEST(SpeedLineValues, MemoryStartsAtTheDefaultsAndResets) {
    for (TSpeedLineKind kind :
         {TSpeedLineKind::kConcentrated, TSpeedLineKind::kFlow, TSpeedLineKind::kUrchin}) {
        // The reference is kept across the reset, so the reset has to change this same object in
        // place for the checks below to see it.
        TSpeedLineMemory& m = SpeedLineMemory(kind);
        m.values[0] = 3;
        m.seed = 77;
        m.direction = 1.5;
        ResetSpeedLineMemory(kind);
        EXPECT_EQ(m.values[0], SpeedLineRows(kind)[0].initial);
        EXPECT_EQ(m.seed, 0u);
        EXPECT_EQ(m.direction, 0.0);
    }
}

// Without a document the dialogs still build: titles, rows and their first labels.
TEST(SpeedLineDialogs, BuildTheirRowsWithoutADocument) {
    // The slider check below expects the default 70, so values left in the memory by earlier code
    // are dropped before the dialog is built.
    ResetSpeedLineMemory(TSpeedLineKind::kConcentrated);
    DialogFilterLineConcent concent;
    EXPECT_EQ(concent.windowTitle(), "Concentrated Line");
    ASSERT_EQ(concent.rowCount(), 6);
    // Without a document the label holds a placeholder, although the slider beside it already
    // stands at 70.
    EXPECT_EQ(concent.valueLabel(0)->text(), "---");
    EXPECT_EQ(concent.slider(5)->minimum(), -100);
    EXPECT_EQ(concent.slider(0)->value(), 70);
    EXPECT_EQ(concent.resetButton()->text(), "Reset");
    EXPECT_EQ(concent.seedButton()->text(), "Update Randomness");
    DialogFilterLineRyusen flow;
    EXPECT_EQ(flow.windowTitle(), "Parallel Lines");
    EXPECT_EQ(flow.rowCount(), 5);
    DialogFilterLineUrchin urchin;
    EXPECT_EQ(urchin.windowTitle(), "Sea Urchin Flash");
    EXPECT_EQ(urchin.rowCount(), 7);
}

TEST(AlignDialog, BaseIsDisabledForTheCentreLines) {
    // Called before construction, so that the dialog does not depend on choices made earlier in
    // the same process.
    DialogFilterAlign::forgetSettings();
    DialogFilterAlign dialog;
    EXPECT_EQ(dialog.windowTitle(), "Align Selected Layers");
    ASSERT_EQ(dialog.positionCombo()->count(), 6);
    EXPECT_EQ(dialog.positionCombo()->itemText(5), "Align Horizontally (Lower End)");
    EXPECT_EQ(dialog.referenceCombo()->itemText(1), "Based on a selection");
    EXPECT_EQ(dialog.previewBox()->text(), uiTextAlignPreview());
    // A base other than the first is chosen, so the loop can tell a kept index from one that fell
    // back to 0.
    dialog.baseCombo()->setCurrentIndex(1);
    const struct {
        int position;
        bool base;
    } cases[] = {{0, true}, {1, false}, {2, true}, {3, true}, {4, false}, {5, true}, {0, true}};
    // Positions 1 and 4 are the centre lines. Disabling the base box must not lose its choice, so
    // the index stays 1 throughout, and the closing return to position 0 checks that the box is
    // enabled again.
    for (const auto& c : cases) {
        dialog.positionCombo()->setCurrentIndex(c.position);
        EXPECT_EQ(dialog.baseCombo()->isEnabled(), c.base) << c.position;
        EXPECT_EQ(dialog.baseIndex(), 1);
    }
}

// Built, shown and cancelled a hundred times each: the sanitizer's leak check sees what stays.
TEST(FilterDialogsB, HundredOpenAndCancelRounds) {
    for (int i = 0; i < 100; ++i) {
        // The dialogs are created anew in each round and destroyed at its end. Rejecting a dialog
        // just hides it; the smart pointer frees it through QDialog's virtual destructor.
        std::unique_ptr<QDialog> dialogs[] = {
            std::make_unique<DialogFilterLevel>(),       std::make_unique<DialogFilterToneCurve>(),
            std::make_unique<DialogFilterLineConcent>(), std::make_unique<DialogFilterLineRyusen>(),
            std::make_unique<DialogFilterLineUrchin>(),  std::make_unique<DialogFilterAlign>()};
        for (auto& d : dialogs) {
            d->show();
            d->reject();
            EXPECT_FALSE(d->isVisible());
        }
    }
}

}  // namespace filter_values_b_test
