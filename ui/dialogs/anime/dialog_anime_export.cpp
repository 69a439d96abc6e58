/*
 * Builds the export and conversion dialogs from rows that a common base class adds to one vertical
 * layout. Each constructor picks its rows, fills them from the process-wide memory and ends with
 * the buttons. Rows a dialog leaves out stay null pointers, which the base accessors check for.
 * What the user chose reaches the memory when storeChoices or storeSettings is called, so a dialog
 * that is dropped without that call changes no remembered choice.
 */
#include "ui/dialogs/anime/dialog_anime_export.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QShowEvent>
#include <QSpinBox>
#include <QVBoxLayout>

#include "base/system/ui_scale.h"
#include "image/qt/window_util.h"
#include "text/messages/general_text.h"
#include "ui/dialogs/dialog_memory.h"
#include "ui/dialogs/kept_position.h"
#include "ui/dialogs/number_box.h"
#include "ui/dialogs/ok_cancel.h"

namespace {

constexpr int kTextApngTitle = 2700;
constexpr int kTextTransparent = 2701;
constexpr int kTextGifTitle = 2702;
constexpr int kTextInfinite = 2703;
constexpr int kTextLoopCount = 2704;
constexpr int kTextMp4Title = 2705;
constexpr int kTextMbps = 2721;
constexpr int kTextConvertGifTitle = 3300;
constexpr int kTextFitSeconds = 3301;
constexpr int kTextSec = 3302;
constexpr int kTextConvertMp4Title = 3310;

constexpr int kBitRateCount = 10;

QSize SmallHint() {
    return QSize(neet::ScaleUI(240), 1);
}

QSize ConvertHint() {
    return QSize(neet::ScaleUI(450), neet::ScaleUI(100));
}

}  // namespace

// Spaces around the number are ignored. For example " 24 " gives 24, "abc" and "12.5" give 8, "0"
// gives 1 and "500" gives 120.
int ParseAnimeFrameRate(const QString& text) {
    bool ok = false;
    const qlonglong n = text.trimmed().toLongLong(&ok, 10);
    if (!ok) return 8;
    return int(qBound<qlonglong>(1, n, 120));
}

int ParseConvertSeconds(const QString& text) {
    bool ok = false;
    const int n = text.trimmed().toInt(&ok, 10);
    return ok ? n : 0;
}

// Index 0 gives 1000000 and index 9 gives 10000000. The bound also covers -1, a combo box's index
// when nothing is selected, which counts as index 0.
int BitRateOfIndex(int index) {
    return (qBound(0, index, kBitRateCount - 1) + 1) * 1000000;
}

// --- The family's frame ---------------------------------------------------------------------

DialogAnimeBase::DialogAnimeBase(KeptPosition& kept, int titleId, QSize sizeHint)
    : DialogKeptPosition(nullptr, kept), hint(sizeHint) {
    neet::RemoveHelpButton(*this);
    setWindowTitle(uiTextGeneral(titleId));
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    // Creating the layout with this as parent installs it on the dialog. The row methods cast
    // layout() to QVBoxLayout, so it has to remain of this type.
    new QVBoxLayout(this);
}

QSize DialogAnimeBase::sizeHint() const {
    return hint;
}

QComboBox* DialogAnimeBase::addFrameRateRow() {
    auto* row = new QHBoxLayout;
    rateCombo = new QComboBox(this);
    makeNumberBox(rateCombo);
    rateCombo->setMaxVisibleItems(20);
    rateCombo->addItems({"60", "30", "24", "12", "10", "8", "6", "5", "4", "3", "2", "1"});
    // Entry 3 is "12"; changing the list above means changing this index too.
    rateCombo->setCurrentIndex(3);
    row->addWidget(rateCombo);
    row->addWidget(new QLabel("fps", this));
    static_cast<QVBoxLayout*>(layout())->addLayout(row);
    return rateCombo;
}

QComboBox* DialogAnimeBase::addBitRateRow(int index) {
    auto* row = new QHBoxLayout;
    bitRateCombo = new QComboBox(this);
    for (int i = 1; i <= kBitRateCount; ++i) bitRateCombo->addItem(QString::number(i));
    // The index comes from the process-wide memory and is held to the ten entries, so one of them
    // is always selected.
    bitRateCombo->setCurrentIndex(qBound(0, index, kBitRateCount - 1));
    row->addWidget(bitRateCombo, 3);
    row->addWidget(new QLabel(uiTextGeneral(kTextMbps), this), 1);
    row->addStretch(8);
    static_cast<QVBoxLayout*>(layout())->addLayout(row);
    return bitRateCombo;
}

void DialogAnimeBase::addConvertRows() {
    auto* box = static_cast<QVBoxLayout*>(layout());
    sourceLabel = new QLabel(this);
    summaryLabel = new QLabel(this);
    box->addWidget(sourceLabel);
    box->addWidget(summaryLabel);
    box->addSpacing(10);
    shortBox = new QCheckBox(uiTextGeneral(kTextFitSeconds), this);
    // The box starts checked and the seconds combo starts enabled, so the two agree without a
    // first call of onCheckShort.
    shortBox->setChecked(true);
    box->addWidget(shortBox);
    auto* row = new QHBoxLayout;
    secondsCombo = new QComboBox(this);
    makeNumberBox(secondsCombo);
    secondsCombo->addItems({"5", "10", "15", "30", "60"});
    // This changes the edit text and not the selected entry. targetSeconds reads currentText,
    // which for an editable combo is the edit text, so the default limit is 10 seconds.
    secondsCombo->setEditText("10");
    row->addWidget(secondsCombo, 3);
    row->addWidget(new QLabel(uiTextGeneral(kTextSec), this), 1);
    row->addStretch(8);
    box->addLayout(row);
    // The clicked signal follows the user's clicks but not setChecked, so code that changes the
    // box has to call onCheckShort itself.
    connect(shortBox, &QCheckBox::clicked, this, &DialogAnimeBase::onCheckShort);
}

void DialogAnimeBase::addButtons(bool stretchBelow) {
    auto* box = static_cast<QVBoxLayout*>(layout());
    box->addWidget(okCancelButtons(this));
    // The stretch keeps the rows together at the top when the dialog is taller than they need, as
    // the larger conversion hint can make it.
    if (stretchBelow) box->addStretch();
}

// Does nothing in a dialog without the frame-rate row, such as the two conversions.
void DialogAnimeBase::setFrameRate(int n) {
    if (rateCombo) rateCombo->setEditText(QString::number(n));
}

// Reads the text rather than the selected entry, so typed rates count as well. A dialog without
// the row answers 8, the same value as for unreadable text.
int DialogAnimeBase::frameRate() const {
    return rateCombo ? ParseAnimeFrameRate(rateCombo->currentText()) : 8;
}

int DialogAnimeBase::targetSeconds() const {
    // The short-circuit matters: shortBox is null in the dialogs that never call addConvertRows,
    // and secondsCombo is null there too.
    if (!shortBox || !shortBox->isChecked()) return 0;
    return ParseConvertSeconds(secondsCombo->currentText());
}

void DialogAnimeBase::setSummary(const QString& source, const QString& summary) {
    if (sourceLabel) sourceLabel->setText(source);
    if (summaryLabel) summaryLabel->setText(summary);
}

void DialogAnimeBase::onCheckShort(bool b) {
    if (secondsCombo) secondsCombo->setEnabled(b);
}

// --- Animated GIF ---------------------------------------------------------------------------

DialogAGIF::DialogAGIF()
    : DialogAnimeBase(AnimeExportMemory().gif.position, kTextGifTitle, SmallHint()) {
    addFrameRateRow();
    loopBox = new QCheckBox(uiTextGeneral(kTextInfinite), this);
    loopBox->setChecked(AnimeExportMemory().gif.loop);
    transparentBox = new QCheckBox(uiTextGeneral(kTextTransparent), this);
    transparentBox->setChecked(AnimeExportMemory().gif.transparent);
    layout()->addWidget(loopBox);
    layout()->addWidget(transparentBox);
    addButtons(false);
}

// Writes the boxes to the memory that the constructor reads, so the next dialog opens with them.
// The frame rate is not part of it.
void DialogAGIF::storeChoices() const {
    AnimeExportMemory().gif.loop = loopBox->isChecked();
    AnimeExportMemory().gif.transparent = transparentBox->isChecked();
}

void DialogAGIF::resetRemembered() {
    // Replaces the whole entry with its defaults, so the kept window position goes together with
    // the two choices.
    AnimeExportMemory().gif = {};
}

// --- APNG -----------------------------------------------------------------------------------

DialogAPNG::DialogAPNG()
    : DialogAnimeBase(AnimeExportMemory().apng.position, kTextApngTitle, SmallHint()) {
    addFrameRateRow();
    transparentBox = new QCheckBox(uiTextGeneral(kTextTransparent), this);
    transparentBox->setChecked(AnimeExportMemory().apng.transparent);
    loopBox = new QCheckBox(uiTextGeneral(kTextInfinite), this);
    loopBox->setChecked(AnimeExportMemory().apng.loop);
    layout()->addWidget(transparentBox);
    layout()->addWidget(loopBox);
    auto* row = new QHBoxLayout;
    countLabel = new QLabel(uiTextGeneral(kTextLoopCount), this);
    countBox = new QSpinBox(this);
    // The range has to come before the value: a new QSpinBox stops at 99, so a remembered 100
    // would be cut to 99.
    countBox->setRange(1, 100);
    countBox->setValue(AnimeExportMemory().apng.loopCount);
    row->addWidget(countLabel);
    row->addWidget(countBox);
    static_cast<QVBoxLayout*>(layout())->addLayout(row);
    addButtons(false);
    connect(loopBox, &QCheckBox::toggled, this, &DialogAPNG::onInfinite);
    // The signal was connected after the box got its state and reports later changes alone, so the
    // count row is brought in line by hand here.
    onInfinite(loopBox->isChecked());
}

int DialogAPNG::plays() const {
    // While the infinite box is checked, the number left in the disabled count box is ignored.
    return loopBox->isChecked() ? 0 : countBox->value();
}

void DialogAPNG::storeChoices() const {
    AnimeExportMemory().apng.transparent = transparentBox->isChecked();
    AnimeExportMemory().apng.loop = loopBox->isChecked();
    // The count is stored even when playback is infinite, so it is there again once the user
    // clears that box.
    AnimeExportMemory().apng.loopCount = countBox->value();
}

void DialogAPNG::onInfinite(bool b) {
    countLabel->setEnabled(!b);
    countBox->setEnabled(!b);
}

void DialogAPNG::resetRemembered() {
    AnimeExportMemory().apng = {};
}

// --- MP4 ------------------------------------------------------------------------------------

DialogMP4::DialogMP4()
    : DialogAnimeBase(AnimeExportMemory().mp4.position, kTextMp4Title, SmallHint()) {
    addFrameRateRow();
    addBitRateRow(AnimeExportMemory().mp4.bitRateIndex);
    addButtons(false);
}

int DialogMP4::storeSettings() const {
    // The list index is remembered, not the rate, because addBitRateRow takes an index. Entry "5"
    // has index 4, which is stored, and 5000000 is returned.
    AnimeExportMemory().mp4.bitRateIndex = bitRateCombo->currentIndex();
    return BitRateOfIndex(AnimeExportMemory().mp4.bitRateIndex);
}

void DialogMP4::resetRemembered() {
    AnimeExportMemory().mp4 = {};
}

// --- Conversions ----------------------------------------------------------------------------

DialogConvertGif::DialogConvertGif()
    : DialogAnimeBase(AnimeExportMemory().convertGif.position, kTextConvertGifTitle,
                      ConvertHint()) {
    // No frame-rate row is added, so frameRate() gives its fixed 8 here.
    addConvertRows();
    addButtons(true);
}

void DialogConvertGif::resetRemembered() {
    AnimeExportMemory().convertGif = {};
}

DialogConvertMp4::DialogConvertMp4()
    : DialogAnimeBase(AnimeExportMemory().convertMp4.position, kTextConvertMp4Title,
                      ConvertHint()) {
    addConvertRows();
    addBitRateRow(AnimeExportMemory().convertMp4.bitRateIndex);
    addButtons(true);
}

int DialogConvertMp4::storeSettings() const {
    // Works like DialogMP4::storeSettings but on an entry of its own, so exports and conversions
    // remember their bit rates separately.
    AnimeExportMemory().convertMp4.bitRateIndex = bitRateCombo->currentIndex();
    return BitRateOfIndex(AnimeExportMemory().convertMp4.bitRateIndex);
}

void DialogConvertMp4::resetRemembered() {
    AnimeExportMemory().convertMp4 = {};
}
