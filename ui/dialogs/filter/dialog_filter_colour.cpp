/*
 * Builds the three colour dialogs on DialogFilterFrame and hands their control values to the
 * filter kernels. A change either marks the dialog changed, so that the frame's timer previews
 * after a rest, or previews at once; both ways end in updatePreview, which reads the controls
 * afresh. applyFilter reads them again and runs the matching kernel on the controller's frame
 * through runApply, so a change whose preview has not run yet is still applied. FilterMemory
 * carries the window positions, the hue dialog's colour space and the channel sources from one
 * opening to the next; slider values are not kept.
 */
#include "ui/dialogs/filter/dialog_filter_colour.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include "canvas/controller/controller.h"
#include "canvas/input/canvas.h"
#include "filters/kernels/colour_adjust.h"
#include "filters/kernels/colour_balance.h"
#include "text/messages/transform_text.h"
#include "ui/dialogs/dialog_memory.h"
#include "ui/dialogs/filter/colour_adjust_values.h"
#include "ui/dialogs/filter/filter_values.h"

namespace {

// Bases of two groups in the filter text table. text(n) looks up base + n: the hue title is 100 +
// 3 = 103, the channel operation's Reset 300 + 3 = 303.
constexpr int kHueText = 100;
constexpr int kChannelOpText = 300;

// Items of the hue dialog's text group.
constexpr int kHueItemHue = 0;
constexpr int kHueItemSaturation = 1;
constexpr int kHueItemBrightness = 2;
constexpr int kHueItemTitle = 3;
constexpr int kHueItemSpace = 4;

// Ids of the colour balance's own table.
constexpr int kBalanceTitle = 200;
// Both caption runs follow the slider order, so base + i fits slider i: slider 1 has 204 + 1 = 205
// (magenta) on its left and 201 + 1 = 202 (green) on its right.
constexpr int kBalanceRight = 201;  // red, green, blue
constexpr int kBalanceLeft = 204;   // cyan, magenta, yellow
constexpr int kBalanceReset = 207;

// Items of the channel operation's group.
constexpr int kChannelItemReset = 3;
constexpr int kChannelItemPreset = 4;
constexpr int kChannelItemFirstPreset = 10;

// Tick and pause in milliseconds. With {100, 400} a tick that comes exactly 400 ms after the last
// change still waits, and the next one, at about 500 ms, previews.
constexpr TFilterPreviewTiming kHueTiming{100, 50};
constexpr TFilterPreviewTiming kBalanceTiming{100, 400};

// Positions of the entries in the hue dialog's combo. The same numbers are kept in FilterMemory,
// so they must follow the order of the addItems call.
constexpr int kHueSpaceHCL = 0;
constexpr int kHueSpaceHSL = 1;
constexpr int kHueSpaceHSV = 2;
constexpr int kBalanceRange = 255;

// The source that leaves each channel as it is, in the A, R, G, B order of the combos.
constexpr int kIdentitySources[4] = {neet::kChannelAlpha, neet::kChannelRed, neet::kChannelGreen,
                                     neet::kChannelBlue};

}  // namespace

// --- Hue / saturation / brightness ---------------------------------------------------------------

DialogFilterHue::DialogFilterHue(QWidget* parent)
    : DialogFilterFrame(FilterMemory().hue.position, kHueText, kHueTiming, parent) {
    setWindowTitle(text(kHueItemTitle));
    space = new QComboBox(this);
    space->addItems({"HCL", "HSL", "HSV"});
    space->setCurrentIndex(FilterMemory().hue.space);
    addRow(new QLabel(text(kHueItemSpace), this), space, nullptr, 0, 0, 0)->addStretch();
    // The sliders start neutral at every opening, with 100 in the middle of 0..200; only the
    // colour space above comes from memory.
    hue = HorizontalSlider(this, -180, 180, 0, true);
    saturation = HorizontalSlider(this, 0, 200, 100, true);
    brightness = HorizontalSlider(this, 0, 200, 100, true);
    hueValue = new QLabel("0", this);
    saturationValue = new QLabel("0", this);
    brightnessValue = new QLabel("0", this);
    addRow(new QLabel(text(kHueItemHue), this), hue, hueValue, 2, 6, 1);
    addRow(new QLabel(text(kHueItemSaturation), this), saturation, saturationValue, 2, 6, 1);
    addRow(new QLabel(text(kHueItemBrightness), this), brightness, brightnessValue, 2, 6, 1);
    addButtons();
    // activated fires on the user's own choice only, even when the current entry is picked again;
    // setCurrentIndex does not raise it.
    connect(space, QOverload<int>::of(&QComboBox::activated), this, &DialogFilterHue::onColorSpace);
    connect(hue, &QSlider::valueChanged, this, &DialogFilterHue::onHueChange);
    connect(saturation, &QSlider::valueChanged, this, &DialogFilterHue::onSChange);
    connect(brightness, &QSlider::valueChanged, this, &DialogFilterHue::onVChange);
    finishConstruction();
}

void DialogFilterHue::forgetSession() {
    FilterMemory().hue = {};
}

void DialogFilterHue::onColorSpace(int idx) {
    // Kept at once, so the choice outlives a Cancel too.
    FilterMemory().hue.space = idx;
    preview();
}

// The label follows the slider immediately, while the image waits for the frame's tick past the
// pause. The other two sliders work the same way.
void DialogFilterHue::onHueChange(int value) {
    hueValue->setText(signedValueText(value));
    markChanged();
}

void DialogFilterHue::onSChange(int value) {
    saturationValue->setText(strengthText(value));
    markChanged();
}

void DialogFilterHue::onVChange(int value) {
    brightnessValue->setText(strengthText(value));
    markChanged();
}

void DialogFilterHue::updatePreview(neet::KeshelCanvas& canvas) {
    const int h = hueForEngine(hue->value());
    const int s = saturation->value();
    const int v = brightness->value();
    // HCL takes its saturation and brightness as offsets from hclOffset, the other two models take
    // the slider values as they are. applyFilter must convert in the same way, or the result would
    // differ from the preview.
    switch (space->currentIndex()) {
        case kHueSpaceHCL:
            neet::PreviewHCL(canvas, float(h), hclOffset(s), hclOffset(v));
            break;
        case kHueSpaceHSL:
            neet::PreviewHLS(canvas, h, s, v);
            break;
        case kHueSpaceHSV:
            neet::PreviewHSV(canvas, h, s, v);
            break;
        default:
            break;
    }
}

void DialogFilterHue::applyFilter() {
    const int h = hueForEngine(hue->value());
    const int s = saturation->value();
    const int v = brightness->value();
    const int model = space->currentIndex();
    runApply("Hue: ", [=](neet::KeshelCanvas& canvas, neet::TProgressFunc progress) {
        switch (model) {
            case kHueSpaceHCL:
                return neet::FilterHCL(canvas.GetController()->Frame(), float(h), hclOffset(s),
                                       hclOffset(v), progress);
            case kHueSpaceHSL:
                return neet::FilterHLS(canvas.GetController()->Frame(), h, s, v, progress);
            case kHueSpaceHSV:
                return neet::FilterHSV(canvas.GetController()->Frame(), h, s, v, progress);
            default:  // no colour space: nothing applied, and the failure said
                return neet::TFilterResult::kFailed;
        }
    });
}

// --- Colour balance ------------------------------------------------------------------------------

DialogFilterColorBalance::DialogFilterColorBalance(QWidget* parent)
    : DialogFilterFrame(FilterMemory().balance.position, 0, kBalanceTiming, parent) {
    // The frame got text base 0 because this dialog reads its captions through uiTextColorBalance,
    // not through text().
    setWindowTitle(uiTextColorBalance(kBalanceTitle));
    for (int i = 0; i < 3; ++i) {
        sliders[i] = HorizontalSlider(this, -kBalanceRange, kBalanceRange, 0, false);
        values[i] = new QLabel("0", this);
        auto* row = new QHBoxLayout;
        row->addWidget(new QLabel(uiTextColorBalance(kBalanceLeft + i), this), 2);
        row->addWidget(sliders[i], 6);
        row->addWidget(new QLabel(uiTextColorBalance(kBalanceRight + i), this), 2);
        row->addWidget(values[i], 1);
        rows()->addLayout(row);
    }
    reset = new QPushButton(uiTextColorBalance(kBalanceReset), this);
    // A row without widgets is an empty layout; the stretch added first pushes Reset to the right
    // edge.
    QHBoxLayout* resetRow = addRow(nullptr, nullptr, nullptr, 0, 0, 0);
    resetRow->addStretch();
    resetRow->addWidget(reset);
    addButtons();
    connect(sliders[0], &QSlider::valueChanged, this, &DialogFilterColorBalance::onSlider1Change);
    connect(sliders[1], &QSlider::valueChanged, this, &DialogFilterColorBalance::onSlider2Change);
    connect(sliders[2], &QSlider::valueChanged, this, &DialogFilterColorBalance::onSlider3Change);
    connect(reset, &QPushButton::clicked, this, &DialogFilterColorBalance::onReset);
    finishConstruction();
}

void DialogFilterColorBalance::forgetSession() {
    FilterMemory().balance = {};
}

// The one place where slider values become engine amounts, shared by the preview and the apply so
// that the two agree.
neet::TColorBalance DialogFilterColorBalance::amounts() const {
    return colorBalanceAmounts(sliders[0]->value(), sliders[1]->value(), sliders[2]->value());
}

void DialogFilterColorBalance::sliderChanged(int i, int value) {
    values[i]->setText(QString::number(value));
    markChanged();
}

// valueChanged carries only the value, so each slider has its own slot that adds the index of its
// label.
void DialogFilterColorBalance::onSlider1Change(int value) {
    sliderChanged(0, value);
}

void DialogFilterColorBalance::onSlider2Change(int value) {
    sliderChanged(1, value);
}

void DialogFilterColorBalance::onSlider3Change(int value) {
    sliderChanged(2, value);
}

void DialogFilterColorBalance::onReset(bool) {
    // Each slider that really moves marks the dialog changed. The direct preview below shows the
    // result without the 400 ms pause and clears that mark, so no second preview follows from the
    // timer.
    for (QSlider* s : sliders) s->setValue(0);
    preview();
}

void DialogFilterColorBalance::updatePreview(neet::KeshelCanvas& canvas) {
    neet::PreviewColorBalance(canvas, amounts());
}

void DialogFilterColorBalance::applyFilter() {
    const neet::TColorBalance a = amounts();
    // Capturing by reference works because runApply makes the call before it returns, while a is
    // still alive.
    runApply("ColorBalance: ", [&a](neet::KeshelCanvas& canvas, neet::TProgressFunc progress) {
        return neet::FilterColorBalance(canvas.GetController()->Frame(), a, progress);
    });
}

// --- Channel operation ---------------------------------------------------------------------------

DialogFilterChannelOp::DialogFilterChannelOp(QWidget* parent)
    : DialogFilterFrame(FilterMemory().channel.position, kChannelOpText, {}, parent) {
    setWindowTitle(text(0));
    const char* const captions[4] = {"A =", "R =", "G =", "B ="};
    for (int i = 0; i < 4; ++i) {
        channels[i] = new QComboBox(this);
        channels[i]->setMaxVisibleItems(20);
        // Items are added in source order, so a combo's index is itself the source number that
        // goes to memory and to the engine.
        for (int s = 0; s < kChannelSourceCount; ++s) channels[i]->addItem(channelSourceText(s));
        channels[i]->setCurrentIndex(FilterMemory().channel.sources[i]);
        addRow(new QLabel(captions[i], this), channels[i], nullptr, 1, 2, 0);
    }
    reset = new QPushButton(text(kChannelItemReset), this);
    QHBoxLayout* resetRow = addRow(nullptr, nullptr, nullptr, 0, 0, 0);
    resetRow->addStretch(1);
    resetRow->addWidget(reset, 2);
    preset = new QComboBox(this);
    preset->addItem("---");
    // Item 0 is the "---" entry, so preset p has text item 10 + p - 1: preset 1 reads table entry
    // 300 + 10 = 310.
    for (int p = 1; p < kChannelPresetCount; ++p)
        preset->addItem(text(kChannelItemFirstPreset + p - 1));
    addRow(new QLabel(text(kChannelItemPreset), this), preset, nullptr, 0, 0, 0);
    addButtons();
    // Connected after the combos are filled and set, because currentIndexChanged also fires on
    // changes made by code, such as the first addItem; earlier connections would preview while the
    // dialog is still being built.
    for (QComboBox* c : channels)
        connect(c, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                &DialogFilterChannelOp::onComboChanged);
    connect(preset, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &DialogFilterChannelOp::onComboPreset);
    connect(reset, &QPushButton::clicked, this, &DialogFilterChannelOp::onReset);
    finishConstruction();
}

void DialogFilterChannelOp::forgetSession() {
    // The sources are written out as identity, so the next opening shows each channel fed from
    // itself.
    FilterMemory().channel.position.Forget();
    for (int i = 0; i < 4; ++i) FilterMemory().channel.sources[i] = kIdentitySources[i];
}

// Stores all four indices whichever combo changed, then previews without a pause, since this
// dialog has no preview timer.
void DialogFilterChannelOp::onComboChanged(int) {
    for (int i = 0; i < 4; ++i) FilterMemory().channel.sources[i] = channels[i]->currentIndex();
    preview();
}

// Each combo that really changes runs onComboChanged, which writes all four current indices to
// memory, including old ones of combos not reached yet. The loop goes on to overwrite those, so
// memory ends equal to sources. If only G and B differ, memory passes through the new G with the
// old B, and two previews run.
void DialogFilterChannelOp::setSources(const int sources[4]) {
    for (int i = 0; i < 4; ++i) {
        FilterMemory().channel.sources[i] = sources[i];
        channels[i]->setCurrentIndex(sources[i]);
    }
}

void DialogFilterChannelOp::onComboPreset(int idx) {
    int sources[4];
    // When channelPreset gives no sources the combos stay as they are. The preview below runs
    // either way, so one follows even if no combo changed.
    if (channelPreset(idx, sources)) setSources(sources);
    preview();
}

void DialogFilterChannelOp::onReset(bool) {
    setSources(kIdentitySources);
    // If another preset was selected, this raises currentIndexChanged and so runs
    // onComboPreset(0); if item 0 was already current, nothing fires and the preview below is the
    // one that runs.
    preset->setCurrentIndex(0);
    preview();
}

void DialogFilterChannelOp::updatePreview(neet::KeshelCanvas& canvas) {
    neet::PreviewChannelOp(canvas, channels[0]->currentIndex(), channels[1]->currentIndex(),
                           channels[2]->currentIndex(), channels[3]->currentIndex());
}

void DialogFilterChannelOp::applyFilter() {
    const int a = channels[0]->currentIndex(), r = channels[1]->currentIndex(),
              g = channels[2]->currentIndex(), b = channels[3]->currentIndex();
    TFilterApplySteps steps;
    steps.repaint = false;  // the launcher's panel refresh repaints
    runApply(
        "ChannelOp: ",
        [=](neet::KeshelCanvas& canvas, neet::TProgressFunc progress) {
            return neet::FilterChannelOp(canvas.GetController()->Frame(), a, r, g, b, progress);
        },
        steps);
}
