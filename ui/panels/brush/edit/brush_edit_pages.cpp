/*
 * Builds three pages of the brush editor: the brush's own options, post-processing and texture.
 * Each page's loadFromBrush copies brush values into the widgets. On the post-processing and
 * texture pages, user changes end in EditorApply, which has the open DialogBrushEdit take them
 * over; storeToBrush copies the post-processing widgets back, while the texture handlers write to
 * the editor's target brush before applying. Loading must not look like a user change, so the
 * pages block slider signals, connect to signals that only the user causes, or test the loading
 * flag.
 */
#include "ui/panels/brush/edit/brush_edit_pages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <mutex>

#include "base/io/convert.h"
#include "base/system/resource_folders.h"
#include "base/system/ui_scale.h"
#include "brush/engine/brush_manager.h"
#include "brush/model/brush_info.h"
#include "canvas/core/manager.h"
#include "formats/mdp/mdp_variants.h"
#include "text/language/ui_language.h"
#include "text/messages/brush_edit_text.h"
#include "ui/panels/brush/brush_option_labels.h"
#include "ui/panels/brush/brush_thumb_worker.h"
#include "ui/panels/brush/edit/dialog_brush_edit.h"
#include "ui/widgets/widget_trackbar.h"

namespace {

// Does nothing while no editor is open, so the pages may call it at any time.
void EditorApply() {
    if (DialogBrushEdit* editor = DialogBrushEdit::instance()) {
        editor->setBrushInfo();
        editor->update();
    }
}

// Runs on the press and on each move of the texture effect bar; the full EditorApply waits for the
// release.
void EffectStep() {
    if (DialogBrushEdit* editor = DialogBrushEdit::instance()) editor->applyTrackbars();
}

void EffectEnd() {
    EditorApply();
}

// Created without a parent; the layout it is added to hands it to the page. Its whole percentages
// stand for brush fields kept as fractions, so 50 means 0.5.
QSlider* PercentSlider() {
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setRange(0, 100);
    return slider;
}

}  // namespace

// --- Options -------------------------------------------------------------------------------------

WidgetBrushEditOption::WidgetBrushEditOption(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Minimum);
    auto* layout = new QVBoxLayout(this);
    noOptions = new QLabel(uiTextBrushEdit(51));
    layout->addWidget(noOptions);
    // All kRows rows are made once, each with both a slider and a check box; loadFromBrush then
    // shows the one that fits the option. The texts set here are placeholders until then.
    for (int i = 0; i < kRows; ++i) {
        auto* row = new QHBoxLayout;
        names[size_t(i)] = new QLabel(QStringLiteral("Test"));
        sliders[size_t(i)] = new QSlider(Qt::Horizontal);
        checks[size_t(i)] = new QCheckBox;
        values[size_t(i)] = new QLabel(QStringLiteral("100"));
        row->addWidget(names[size_t(i)], 3);
        row->addWidget(sliders[size_t(i)], 6);
        row->addWidget(checks[size_t(i)], 6);
        row->addWidget(values[size_t(i)], 1);
        layout->addLayout(row);
    }
    layout->addStretch();
}

QSize WidgetBrushEditOption::sizeHint() const {
    return QSize(neet::ScaleUI(350), neet::ScaleUI(50));
}

// Shows the first n rows for the brush's option table and hides the rest. The brush must not be
// null.
void WidgetBrushEditOption::loadFromBrush(const neet::CBrushInfo* brush) {
    const neet::CBrushScriptParam& table = brush->options;
    // The widget arrays hold kRows entries, so a larger count is cut down and a negative one
    // becomes 0, which brings up the label for a brush without options.
    const int n = std::clamp(int(table.count), 0, kRows);
    noOptions->setVisible(n == 0);
    const neet::CBrushTipCache* cache = brush->GetParam(0).tipCache;
    // A missing cache counts like a single tip: options flagged in needsTips are greyed out until
    // at least two tips are filled.
    const bool oneTip = !cache || cache->CountFilled() <= 1;
    for (int i = 0; i < kRows; ++i) {
        const size_t k = size_t(i);
        const bool used = i < n;
        names[k]->setVisible(used);
        if (!used) {
            sliders[k]->setVisible(false);
            checks[k]->setVisible(false);
            values[k]->setVisible(false);
            continue;
        }
        // An option whose maximum is below 2 is an on/off switch: maximum 1 gives a check box,
        // ticked at value 1, while maximum 100 gives a slider with its value beside it.
        const bool isSlider = table.maxs[i] >= 2;
        sliders[k]->setVisible(isSlider);
        values[k]->setVisible(isSlider);
        checks[k]->setVisible(!isSlider);
        names[k]->setText(QString::fromStdWString(table.names[i]));
        // setOptionLabels only adds tooltips, so one left from the previous brush has to go here.
        names[k]->setToolTip(QString());
        values[k]->setText(QString::number(table.values[i]));
        // Must stand before setRange, which can itself change the value: a slider at 80 given the
        // range 0 to 10 jumps to 10 and would signal it. The block lasts to the end of this row.
        const QSignalBlocker block(sliders[k]);
        sliders[k]->setRange(table.mins[i], table.maxs[i]);
        sliders[k]->setValue(table.values[i]);
        checks[k]->setChecked(table.values[i] == 1);
        const bool enabled = !(table.needsTips[i] && oneTip);
        names[k]->setEnabled(enabled);
        sliders[k]->setEnabled(enabled);
        checks[k]->setEnabled(enabled);
    }
    // Comes after the loop, because it replaces the table names just set for the kinds it has
    // texts for.
    setOptionLabels(brush, names.data(), kRows);
    // The number of visible rows may have changed, so the page takes its new size.
    adjustSize();
}

// --- Post-processing -----------------------------------------------------------------------------

WidgetBrushEditPP::WidgetBrushEditPP(QWidget* parent) : QWidget(parent) {
    setContentsMargins(4, 4, 4, 4);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Minimum);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    enable = new QCheckBox(uiTextBrushEdit(70));
    layout->addWidget(enable);
    auto comboRow = [&](int labelId, QComboBox* combo) {
        auto* row = new QHBoxLayout;
        row->addWidget(new QLabel(uiTextBrushEdit(labelId)), 2);
        row->addWidget(combo, 4);
        row->addStretch(1);
        layout->addLayout(row);
    };
    // Creates the slider and value label at the given index. The calls below must reach every
    // index up to kSliderCount, since the connections and updateValueLabels use all of them
    // unchecked.
    auto sliderRow = [&](int labelId, int index) {
        auto* row = new QHBoxLayout;
        sliders[size_t(index)] = PercentSlider();
        values[size_t(index)] = new QLabel;
        row->addWidget(new QLabel(uiTextBrushEdit(labelId)), 2);
        row->addWidget(sliders[size_t(index)], 4);
        row->addWidget(values[size_t(index)], 1);
        layout->addLayout(row);
    };
    preset = new QComboBox;
    // Item 0 stands for no preset; items 1 to 3 select rows 0 to 2 of kPresets in onComboPreset.
    preset->addItems(
        {QStringLiteral("---"), uiTextBrushEdit(32), uiTextBrushEdit(90), uiTextBrushEdit(91)});
    comboRow(71, preset);
    sliderRow(72, kStylus);
    sliderRow(73, kMouse);
    sliderRow(74, kFadeIn);
    sliderRow(75, kFadeOut);
    fadeShape = new QComboBox;
    fadeShape->addItems({uiTextBrushEdit(81), uiTextBrushEdit(82)});
    comboRow(80, fadeShape);
    sliderRow(76, kInkLenIn);
    sliderRow(77, kInkLenOut);
    sliderRow(78, kInkAddIn);
    sliderRow(79, kInkAddOut);
    inkShape = new QComboBox;
    inkShape->addItems({uiTextBrushEdit(81), uiTextBrushEdit(83)});
    comboRow(84, inkShape);
    layout->addStretch();

    connect(enable, &QCheckBox::clicked, this, &WidgetBrushEditPP::onClick);
    // Unlike clicked and activated, this signal also fires when code changes the index, which is
    // why loadFromBrush needs the loading flag.
    connect(preset, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &WidgetBrushEditPP::onComboPreset);
    for (QSlider* s : sliders) {
        // A moving slider only refreshes the percentages; the brush is applied once, when the
        // handle is let go.
        connect(s, &QSlider::valueChanged, this, &WidgetBrushEditPP::onSlider);
        connect(s, &QSlider::sliderReleased, this, &WidgetBrushEditPP::onSliderReleased);
    }
    // The activated signal comes only from the user's choice, so setting these combos while
    // loading or from a preset applies nothing.
    for (QComboBox* c : {fadeShape, inkShape})
        connect(c, QOverload<int>::of(&QComboBox::activated), this, &WidgetBrushEditPP::onCombo);
    updateValueLabels();
}

QSize WidgetBrushEditPP::sizeHint() const {
    return QSize(neet::ScaleUI(350), neet::ScaleUI(450));
}

void WidgetBrushEditPP::loadFromBrush(const neet::TBrushPP& pp, bool allowed) {
    // Going back to item 0 can call onComboPreset, which would apply the widgets while they still
    // show the previous brush.
    loading = true;
    preset->setCurrentIndex(0);
    loading = false;
    enable->setEnabled(allowed);
    // A brush that may not use post-processing shows the box unticked whatever it stores, and
    // updateEnabled then greys out the other controls.
    enable->setChecked(pp.enabled && allowed);
    // Element i goes to slider i, so the order here must follow the slider indices that
    // storeToBrush reads back.
    const double fields[kSliderCount] = {pp.ppStylusMul,    pp.ppFingerMul,    pp.ppFadeInLen,
                                         pp.ppFadeOutLen,   pp.ppInkPoolInLen, pp.ppInkPoolOutLen,
                                         pp.ppInkPoolInAdd, pp.ppInkPoolOutAdd};
    for (int i = 0; i < kSliderCount; ++i) {
        const QSignalBlocker block(sliders[size_t(i)]);
        // Rounded, not truncated: 0.29 * 100 is slightly below 29 in floating point and would
        // otherwise show as 28.
        sliders[size_t(i)]->setValue(int(std::lround(fields[i] * 100)));
    }
    // Any shape value other than 1 shows as the first item, and would be stored back as 0.
    fadeShape->setCurrentIndex(pp.ppFadeFunc == 1 ? 1 : 0);
    inkShape->setCurrentIndex(pp.ppInkFunc == 1 ? 1 : 0);
    updateValueLabels();
    updateEnabled();
}

void WidgetBrushEditPP::storeToBrush(neet::TBrushPP& pp) const {
    auto v = [&](int i) { return sliders[size_t(i)]->value() / 100.0; };
    pp.enabled = enable->isChecked() ? 1 : 0;
    pp.ppStylusMul = v(kStylus);
    pp.ppFingerMul = v(kMouse);
    pp.SetFadeLengths(v(kFadeIn), v(kFadeOut), fadeShape->currentIndex() == 1 ? 1 : 0);
    pp.Set(v(kInkLenIn), v(kInkAddIn), 0, v(kInkLenOut), v(kInkAddOut), 0,
           inkShape->currentIndex() == 1 ? 1 : 0);
}

// Leaves the enable box itself alone, as its state depends on the allowed argument of
// loadFromBrush.
void WidgetBrushEditPP::updateEnabled() {
    const bool on = enable->isChecked();
    preset->setEnabled(on);
    fadeShape->setEnabled(on);
    inkShape->setEnabled(on);
    for (QSlider* s : sliders) s->setEnabled(on);
}

// Has to be called by hand after sliders were set with their signals blocked, since onSlider does
// not run then.
void WidgetBrushEditPP::updateValueLabels() {
    for (int i = 0; i < kSliderCount; ++i)
        values[size_t(i)]->setText(QString::number(sliders[size_t(i)]->value()) + " %");
}

void WidgetBrushEditPP::applyToEditor() {
    EditorApply();
}

void WidgetBrushEditPP::onSlider(int) {
    updateValueLabels();
}

void WidgetBrushEditPP::onSliderReleased() {
    updateValueLabels();
    applyToEditor();
}

void WidgetBrushEditPP::onClick(bool) {
    updateEnabled();
    applyToEditor();
}

void WidgetBrushEditPP::onCombo(int) {
    updateEnabled();
    applyToEditor();
}

// Copies a preset into the widgets and applies it. Item 2, for example, sets stylus 80, mouse 60,
// no fades, ink lengths 15 and strengths 30, with both shapes at their second item. Item 0 keeps
// the sliders as they are and still applies.
void WidgetBrushEditPP::onComboPreset(int index) {
    if (loading) return;
    // Percentages: stylus, mouse, fade in, fade out, ink length in, ink length out, ink strength
    // in, ink strength out; then the fade and ink shapes.
    static const int kPresets[3][10] = {{100, 100, 50, 50, 0, 0, 0, 0, 1, 1},
                                        {80, 60, 0, 0, 15, 15, 30, 30, 1, 1},
                                        {80, 60, 0, 0, 75, 15, 40, 20, 1, 0}};
    if (index >= 1 && index <= 3) {
        const int* p = kPresets[index - 1];
        for (int i = 0; i < kSliderCount; ++i) {
            // Blocked so the labels are refreshed once below instead of after each slider.
            const QSignalBlocker block(sliders[size_t(i)]);
            sliders[size_t(i)]->setValue(p[i]);
        }
        fadeShape->setCurrentIndex(p[8]);
        inkShape->setCurrentIndex(p[9]);
        updateValueLabels();
    }
    applyToEditor();
}

// --- Texture -------------------------------------------------------------------------------------

WidgetBrushEditTexture::WidgetBrushEditTexture(QWidget* parent) : QWidget(parent) {
    setContentsMargins(4, 4, 4, 4);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Minimum);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    texture = new QComboBox;
    texture->setMaxVisibleItems(20);
    auto* row1 = new QHBoxLayout;
    row1->addWidget(new QLabel(uiTextBrushEdit(61)), 1);
    row1->addWidget(texture, 2);
    layout->addLayout(row1);

    operation = new QComboBox;
    // The item index is the operation number stored in the brush, so the order must stay.
    operation->addItems({uiTextBrushEdit(64), uiTextBrushEdit(65), uiTextBrushEdit(64) + "2"});
    auto* row2 = new QHBoxLayout;
    row2->addWidget(new QLabel(uiTextBrushEdit(62)), 1);
    row2->addWidget(operation, 2);
    layout->addLayout(row2);

    effect = new WidgetTrackbarSimple2;
    TrackbarScaleModel& scale = effect->model();
    scale.clearScale();
    scale.addScalePoint(0, 0);
    scale.addScalePoint(1, 100);
    scale.setMinValue(0);
    scale.setValue(12);
    // The callbacks are plain functions without access to this page; they reach the open editor
    // through DialogBrushEdit::instance.
    effect->setPressCallback(EffectStep);
    effect->setMoveCallback(EffectStep);
    effect->setReleaseCallback(EffectEnd);
    effectLabel = new QLabel(QStringLiteral("100 %"));
    auto* row3 = new QHBoxLayout;
    row3->addWidget(new QLabel(uiTextBrushEdit(63)), 2);
    row3->addWidget(effect, 3);
    row3->addWidget(effectLabel, 1);
    layout->addLayout(row3);

    random = new QCheckBox(uiTextBrushEdit(103));
    layout->addWidget(random);
    layout->addStretch();

    fillTextureCombo();
    connect(texture, QOverload<int>::of(&QComboBox::activated), this,
            &WidgetBrushEditTexture::onComboTexture);
    connect(operation, QOverload<int>::of(&QComboBox::activated), this,
            &WidgetBrushEditTexture::onComboOp);
    connect(random, &QCheckBox::clicked, this, &WidgetBrushEditTexture::onCheckRandom);
}

QSize WidgetBrushEditTexture::sizeHint() const {
    return QSize(neet::ScaleUI(350), neet::ScaleUI(50));
}

// Fills fileList and the combo in step: entry i of the list is the file name behind item i. An
// entry added to one must be added to the other, or onComboTexture would store the wrong file.
void WidgetBrushEditTexture::fillTextureCombo() {
    const std::wstring prefix =
        QString::fromStdString(neet::LanguageCode(UILanguage::instance()->languageId()) + ":")
            .toStdWString();
    fileList.clear();
    texture->clear();
    fileList << QString();
    texture->addItem(QStringLiteral("---"));
    const QString folder = QString::fromStdWString(neet::GetBrushFolder5());
    // Without a brush folder the combo offers only "---".
    if (folder.isEmpty()) return;
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::NoDotAndDotDot);
    for (const QFileInfo& info : entries) {
        // Lower-cased so that "PNG" passes too; files of other types get no entry in either list.
        const QString suffix = info.suffix().toLower();
        if (suffix == "mdp") {
            fileList << info.fileName();
            // The title read from the file is only what the user sees; the brush stores the file
            // name.
            texture->addItem(QString::fromStdWString(
                neet::ReadMDPTitle(info.absoluteFilePath().toStdWString(), prefix, L"en:")));
        } else if (suffix == "png") {
            fileList << info.fileName();
            texture->addItem(info.fileName());
        }
    }
}

// Item 0 means no texture, and an empty selection is -1; in both cases the operation and the
// effect have nothing to act on.
void WidgetBrushEditTexture::updateEnabled() {
    const bool on = texture->currentIndex() > 0;
    operation->setEnabled(on);
    effect->model().setEnabled(on);
    effect->update();
    update();
}

void WidgetBrushEditTexture::loadFromBrush(const neet::CBrushInfo* brush) {
    const neet::CBrushParam& set = brush->GetParam(0);
    const int at = fileList.indexOf(QString::fromStdWString(set.GetTextureFile()));
    if (at >= 0) texture->setCurrentIndex(at);
    texture->setEnabled(brush->UsesTexture());
    // Keeps an operation number outside 0 to 2 from clearing the combo's selection.
    operation->setCurrentIndex(std::clamp(int(set.GetTextureOp()), 0, 2));
    // The brush keeps the effect as a fraction and the bar shows percent: 0.5 becomes 50.
    effect->model().setValue(set.GetTextureEffect() * 100);
    effect->update();
    random->setChecked(set.GetTextureRandom());
    updateEnabled();
}

void WidgetBrushEditTexture::onComboTexture(int index) {
    if (index < 0 || index >= fileList.size()) return;
    DialogBrushEdit* editor = DialogBrushEdit::instance();
    neet::CBrushInfo* brush = editor ? editor->target() : nullptr;
    if (!brush) return;
    // The name has to be in the parameter set before LoadSetTexture is called for that set.
    brush->GetParam(0).SetTextureFile(fileList[index].toStdWString());
    if (neet::CBrushManager* m = neet::CMangaManager::Instance().GetBrushManager()) {
        // Keeps the worker's thumbnail renders out of the brush folders during the load. The lock
        // ends with this block, before EditorApply: brush activation on this thread takes the same
        // mutex, which is not recursive.
        std::lock_guard<std::mutex> hold(neet::BrushFileMutex());
        m->tipCaches.LoadSetTexture(*brush, 0);
    }
    EditorApply();
    updateEnabled();
}

// Writes straight to the brush being edited; without an open editor or a target, the choice
// changes nothing but the combo.
void WidgetBrushEditTexture::onComboOp(int index) {
    DialogBrushEdit* editor = DialogBrushEdit::instance();
    neet::CBrushInfo* brush = editor ? editor->target() : nullptr;
    if (!brush) return;
    brush->GetParam(0).SetTextureOp(std::clamp(index, 0, 2));
    EditorApply();
}

void WidgetBrushEditTexture::onCheckRandom(bool b) {
    DialogBrushEdit* editor = DialogBrushEdit::instance();
    neet::CBrushInfo* brush = editor ? editor->target() : nullptr;
    if (!brush) return;
    // Stored before EditorApply, so the editor already finds the new setting in its target.
    brush->GetParam(0).SetTextureRandom(b);
    EditorApply();
}
