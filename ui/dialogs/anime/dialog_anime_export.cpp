#include "ui/dialogs/anime/dialog_anime_export.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QShowEvent>
#include <QSpinBox>
#include <QVBoxLayout>

#include "base/system/ui_scale.h"
#include "image/qt/window_util.h"
#include "text/messages/general_text.h"
#include "ui/dialogs/kept_position.h"
#include "ui/dialogs/number_box.h"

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

constexpr int kDefaultBitRateIndex = 2;
constexpr int kBitRateCount = 10;

KeptPosition g_gifPosition;
KeptPosition g_apngPosition;
KeptPosition g_mp4Position;
KeptPosition g_convertGifPosition;
KeptPosition g_convertMp4Position;

bool g_gifLoop = true;
bool g_gifTransparent = false;
bool g_apngTransparent = false;
bool g_apngLoop = true;
int g_apngLoopCount = 1;
int g_mp4BitRateIndex = kDefaultBitRateIndex;
int g_convertMp4BitRateIndex = kDefaultBitRateIndex;

QSize SmallHint() {
    return QSize(neet::ScaleUI(240), 1);
}

QSize ConvertHint() {
    return QSize(neet::ScaleUI(450), neet::ScaleUI(100));
}

}  // namespace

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

int BitRateOfIndex(int index) {
    return (qBound(0, index, kBitRateCount - 1) + 1) * 1000000;
}

// --- The family's frame ---------------------------------------------------------------------

DialogAnimeBase::DialogAnimeBase(KeptPosition& kept, int titleId, QSize sizeHint)
    : QDialog(nullptr), position(kept), hint(sizeHint) {
    neet::RemoveHelpButton(*this);
    setWindowTitle(uiTextGeneral(titleId));
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    new QVBoxLayout(this);
}

QSize DialogAnimeBase::sizeHint() const {
    return hint;
}

void DialogAnimeBase::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    position.Restore(*this);
}

void DialogAnimeBase::hideEvent(QHideEvent* event) {
    position.Keep(*this);
    QDialog::hideEvent(event);
}

QComboBox* DialogAnimeBase::addFrameRateRow() {
    auto* row = new QHBoxLayout;
    rateCombo = new QComboBox(this);
    makeNumberBox(rateCombo);
    rateCombo->setMaxVisibleItems(20);
    rateCombo->addItems({"60", "30", "24", "12", "10", "8", "6", "5", "4", "3", "2", "1"});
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
    shortBox->setChecked(true);
    box->addWidget(shortBox);
    auto* row = new QHBoxLayout;
    secondsCombo = new QComboBox(this);
    makeNumberBox(secondsCombo);
    secondsCombo->addItems({"5", "10", "15", "30", "60"});
    secondsCombo->setEditText("10");
    row->addWidget(secondsCombo, 3);
    row->addWidget(new QLabel(uiTextGeneral(kTextSec), this), 1);
    row->addStretch(8);
    box->addLayout(row);
    connect(shortBox, &QCheckBox::clicked, this, &DialogAnimeBase::onCheckShort);
}

void DialogAnimeBase::addButtons(bool stretchBelow) {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* box = static_cast<QVBoxLayout*>(layout());
    box->addWidget(buttons);
    if (stretchBelow) box->addStretch();
}

void DialogAnimeBase::setFrameRate(int n) {
    if (rateCombo) rateCombo->setEditText(QString::number(n));
}

int DialogAnimeBase::frameRate() const {
    return rateCombo ? ParseAnimeFrameRate(rateCombo->currentText()) : 8;
}

int DialogAnimeBase::targetSeconds() const {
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

DialogAGIF::DialogAGIF() : DialogAnimeBase(g_gifPosition, kTextGifTitle, SmallHint()) {
    addFrameRateRow();
    loopBox = new QCheckBox(uiTextGeneral(kTextInfinite), this);
    loopBox->setChecked(g_gifLoop);
    transparentBox = new QCheckBox(uiTextGeneral(kTextTransparent), this);
    transparentBox->setChecked(g_gifTransparent);
    layout()->addWidget(loopBox);
    layout()->addWidget(transparentBox);
    addButtons(false);
}

void DialogAGIF::storeChoices() const {
    g_gifLoop = loopBox->isChecked();
    g_gifTransparent = transparentBox->isChecked();
}

void DialogAGIF::resetRemembered() {
    g_gifPosition.Forget();
    g_gifLoop = true;
    g_gifTransparent = false;
}

// --- APNG -----------------------------------------------------------------------------------

DialogAPNG::DialogAPNG() : DialogAnimeBase(g_apngPosition, kTextApngTitle, SmallHint()) {
    addFrameRateRow();
    transparentBox = new QCheckBox(uiTextGeneral(kTextTransparent), this);
    transparentBox->setChecked(g_apngTransparent);
    loopBox = new QCheckBox(uiTextGeneral(kTextInfinite), this);
    loopBox->setChecked(g_apngLoop);
    layout()->addWidget(transparentBox);
    layout()->addWidget(loopBox);
    auto* row = new QHBoxLayout;
    countLabel = new QLabel(uiTextGeneral(kTextLoopCount), this);
    countBox = new QSpinBox(this);
    countBox->setRange(1, 100);
    countBox->setValue(g_apngLoopCount);
    row->addWidget(countLabel);
    row->addWidget(countBox);
    static_cast<QVBoxLayout*>(layout())->addLayout(row);
    addButtons(false);
    connect(loopBox, &QCheckBox::toggled, this, &DialogAPNG::onInfinite);
    onInfinite(loopBox->isChecked());
}

int DialogAPNG::plays() const {
    return loopBox->isChecked() ? 0 : countBox->value();
}

void DialogAPNG::storeChoices() const {
    g_apngTransparent = transparentBox->isChecked();
    g_apngLoop = loopBox->isChecked();
    g_apngLoopCount = countBox->value();
}

void DialogAPNG::onInfinite(bool b) {
    countLabel->setEnabled(!b);
    countBox->setEnabled(!b);
}

void DialogAPNG::resetRemembered() {
    g_apngPosition.Forget();
    g_apngTransparent = false;
    g_apngLoop = true;
    g_apngLoopCount = 1;
}

// --- MP4 ------------------------------------------------------------------------------------

DialogMP4::DialogMP4() : DialogAnimeBase(g_mp4Position, kTextMp4Title, SmallHint()) {
    addFrameRateRow();
    addBitRateRow(g_mp4BitRateIndex);
    addButtons(false);
}

int DialogMP4::storeSettings() const {
    g_mp4BitRateIndex = bitRateCombo->currentIndex();
    return BitRateOfIndex(g_mp4BitRateIndex);
}

void DialogMP4::resetRemembered() {
    g_mp4Position.Forget();
    g_mp4BitRateIndex = kDefaultBitRateIndex;
}

// --- Conversions ----------------------------------------------------------------------------

DialogConvertGif::DialogConvertGif()
    : DialogAnimeBase(g_convertGifPosition, kTextConvertGifTitle, ConvertHint()) {
    addConvertRows();
    addButtons(true);
}

void DialogConvertGif::resetRemembered() {
    g_convertGifPosition.Forget();
}

DialogConvertMp4::DialogConvertMp4()
    : DialogAnimeBase(g_convertMp4Position, kTextConvertMp4Title, ConvertHint()) {
    addConvertRows();
    addBitRateRow(g_convertMp4BitRateIndex);
    addButtons(true);
}

int DialogConvertMp4::storeSettings() const {
    g_convertMp4BitRateIndex = bitRateCombo->currentIndex();
    return BitRateOfIndex(g_convertMp4BitRateIndex);
}

void DialogConvertMp4::resetRemembered() {
    g_convertMp4Position.Forget();
    g_convertMp4BitRateIndex = kDefaultBitRateIndex;
}
