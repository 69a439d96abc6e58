/*
 * Lets the user set up a new document: size, resolution, first layer and background on one tab,
 * with comic, animation and template tabs beside it and the colour profiles below. The standard
 * tab keeps each side twice, as text in the chosen unit and as a pixel count, and its handlers
 * bring the two back into step after typing, unit changes, templates, exchanges and history
 * clicks. The history is a list in memory, newest first; loading, saving and showing it are
 * separate calls. When shown, the dialog opens the tab named by tabIndex.
 */
#include "ui/dialogs/dialog_new_image.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSettings>
#include <QShowEvent>
#include <QStringListModel>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <memory>
#include "ui/dialogs/anime/widget_new_anime.h"

#include "base/io/settings_file.h"
#include "base/numeric/math_util.h"
#include "base/system/ui_scale.h"
#include "engine/color/profile_list.h"
#include "image/qt/window_util.h"
#include "text/messages/new_image_text.h"
#include "ui/dialogs/color/widget_select_profile.h"
#include "ui/dialogs/comic/widget_new_comic.h"
#include "ui/dialogs/dialog_memory.h"
#include "ui/dialogs/ok_cancel.h"
#include "ui/dialogs/size_fields.h"
#include "ui/dialogs/widget_bg.h"
#include "ui/dialogs/widget_new_file.h"

namespace {

// The standard tab constructed last, or null when that one is gone. setBgIndex works through it.
WidgetNewStandard* g_current = nullptr;

// A paper or pixel size of the template box; a null text id means the text stands alone.
struct TPaperTemplate {
    int textId;  // -1: no table text in front of the suffix
    const char* suffix;
    const char* width;
    const char* height;
    int unit;
};

// An entry's place here is its index in the paper box, which onTemplateSelect uses to look it up.
// Entry 0 is the blank "no template" choice and its sizes are null, so it must stay first and its
// texts must not be read. Fewer entries than kTemplateCount would leave zeroed ones with null
// texts.
const TPaperTemplate kTemplates[WidgetNewStandard::kTemplateCount] = {
    {-1, "", nullptr, nullptr, kUnitPixel},
    {-1, "A2 (420 * 594 mm)", "42.0", "59.4", kUnitCm},
    {-1, "A3 (297 * 420 mm)", "29.7", "42.0", kUnitCm},
    {-1, "A4 (210 * 297 mm)", "21.0", "29.7", kUnitCm},
    {-1, "A5 (148 * 210 mm)", "14.8", "21.0", kUnitCm},
    {-1, "A6 (105 * 148 mm)", "10.5", "14.8", kUnitCm},
    {-1, "B2 (515 * 728 mm)", "51.5", "72.8", kUnitCm},
    {-1, "B3 (364 * 515 mm)", "36.4", "51.5", kUnitCm},
    {-1, "B4 (257 * 364 mm)", "25.7", "36.4", kUnitCm},
    {-1, "B5 (182 * 257 mm)", "18.2", "25.7", kUnitCm},
    {-1, "B6 (128 * 182 mm)", "12.8", "18.2", kUnitCm},
    {8, " (100mm * 148mm)", "10.0", "14.8", kUnitCm},
    {7, " (x1)", "370", "320", kUnitPixel},
    {7, " (x2)", "740", "640", kUnitPixel},
    {7, " (x4)", "1480", "1280", kUnitPixel},
    {-1, "L (127 * 89 mm)", "12.7", "8.9", kUnitCm},
    {-1, "2L (178 * 127 mm)", "17.8", "12.7", kUnitCm},
    {-1, "KG (152 * 102 mm)", "15.2", "10.2", kUnitCm},
    {41, " (91mm * 55mm)", "9.1", "5.5", kUnitCm},
    {42, " (63mm * 88mm)", "6.3", "8.8", kUnitCm},
    {43, " (59mm * 86mm)", "5.9", "8.6", kUnitCm},
};

QString templateText(const TPaperTemplate& t) {
    QString text = t.textId >= 0 ? uiTextNewImage(t.textId) : QString();
    return text + QString::fromUtf8(t.suffix);
}

// History files name units by word; anything unknown is pixels.
int unitFromName(const QString& name) {
    // The comparison is case-sensitive, so "CM" would be read as pixels.
    if (name == QLatin1String("cm")) return kUnitCm;
    if (name == QLatin1String("inch")) return kUnitInch;
    return kUnitPixel;
}

// The reverse of unitFromName. That function has no test for "px", but its fallback is pixels, so
// all three units survive saving and loading.
QString unitName(int unit) {
    if (unit == kUnitCm) return QStringLiteral("cm");
    if (unit == kUnitInch) return QStringLiteral("inch");
    return QStringLiteral("px");
}

// A length of a history item as a field shows it: whole pixels, or up to six digits.
QString lengthText(double value, int unit) {
    // In the other units trailing zeros drop out: 21.0 becomes "21" and 12.3456789 becomes
    // "12.3457".
    if (unit == kUnitPixel) return QString::number(neet::TruncToInt(value));
    return QString::number(value, 'g', 6);
}

// Zero and negative values become 1, so the size conversions do not get a resolution of 0.
int clampDpi(int dpi) {
    if (dpi <= 0) return 1;
    return dpi > WidgetNewStandard::kDpiMax ? WidgetNewStandard::kDpiMax : dpi;
}

QLabel* rowLabel(int id, QWidget* parent) {
    return new QLabel(uiTextNewImage(id), parent);
}

}  // namespace

// --- WidgetNewStandard ------------------------------------------------------------------------

WidgetNewStandard::WidgetNewStandard(QWidget* parent) : QWidget(parent) {
    g_current = this;
    auto* box = new QVBoxLayout(this);

    addSizeRow(this, box, 0, widthEdit, unitXBox, "1600");
    addSizeRow(this, box, 1, heightEdit, unitYBox, "1200");
    reverseButton = addExchangeRow(this, box);

    auto* paperRow = new QHBoxLayout;
    paperRow->addWidget(rowLabel(6, this), 1);
    paperBox = new QComboBox(this);
    paperBox->setMaxVisibleItems(25);
    // The box is filled before its signal is connected, as the first item moves the index from -1
    // to 0.
    for (const TPaperTemplate& t : kTemplates) paperBox->addItem(templateText(t));
    paperRow->addWidget(paperBox, 3);
    box->addLayout(paperRow);

    resolutionBox = addDpiRow(this, box, {"350", "600"}, "350");

    auto* layerRow = new QHBoxLayout;
    layerRow->addWidget(rowLabel(3, this), 1);
    firstLayerBox = new QComboBox(this);
    firstLayerBox->addItem(uiTextNewImage(4));
    firstLayerBox->addItem(uiTextNewImage(5));
    layerRow->addWidget(firstLayerBox, 3);
    box->addLayout(layerRow);

    auto* bgRow = new QHBoxLayout;
    bgRow->addWidget(rowLabel(22, this), 1);
    bgBox = new QComboBox(this);
    bgBox->addItem(uiTextNewImage(23));
    bgBox->addItem(uiTextNewImage(24));
    bgRow->addWidget(bgBox, 2);
    bgSwatch = new WidgetBG(this);
    bgRow->addWidget(bgSwatch, 1);
    box->addLayout(bgRow);

    auto* historyRow = new QHBoxLayout;
    historyRow->addWidget(rowLabel(19, this), 1, Qt::AlignTop);
    historyList = new QListView(this);
    historyList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    historyList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    historyModel = new QStringListModel(this);
    // The view does not take ownership of the model; its parent, this widget, deletes it.
    historyList->setModel(historyModel);
    historyRow->addWidget(historyList, 3);
    box->addLayout(historyRow);

    auto* deleteRow = new QHBoxLayout;
    deleteRow->addStretch(1);
    deleteHistoryButton = new QPushButton(uiTextNewImage(40), this);
    deleteRow->addWidget(deleteHistoryButton);
    box->addLayout(deleteRow);

    // textEdited reports typing only, not setText. Code that writes a field therefore does not run
    // these handlers and has to update the pixel count itself where it should change.
    connect(widthEdit, &QLineEdit::textEdited, this, &WidgetNewStandard::onWidthKeyUp);
    connect(heightEdit, &QLineEdit::textEdited, this, &WidgetNewStandard::onHeightKeyUp);
    // activated reports only the user's choice, so setCurrentIndex calls elsewhere do not convert
    // the field. Such code has to keep unitX and unitY in step by itself.
    connect(unitXBox, QOverload<int>::of(&QComboBox::activated), this,
            &WidgetNewStandard::onUnitXChanged);
    connect(unitYBox, QOverload<int>::of(&QComboBox::activated), this,
            &WidgetNewStandard::onUnitYChanged);
    // Unlike the signals above, editTextChanged also fires when code changes the text, so setDpi
    // and onHistoryClick reach onDpiChanged.
    connect(resolutionBox, &QComboBox::editTextChanged, this, &WidgetNewStandard::onDpiChanged);
    connect(resolutionBox, QOverload<int>::of(&QComboBox::activated), this,
            &WidgetNewStandard::onDpiChanged2);
    // This signal fires for changes made by code too. The handlers that reset the box to 0 rely on
    // onTemplateSelect ignoring that index.
    connect(paperBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &WidgetNewStandard::onTemplateSelect);
    connect(reverseButton, &QPushButton::pressed, this, &WidgetNewStandard::onExchange);
    connect(historyList, &QListView::clicked, this, &WidgetNewStandard::onHistoryClick);
    connect(bgBox, QOverload<int>::of(&QComboBox::activated), this, &WidgetNewStandard::onComboBG);
    connect(deleteHistoryButton, &QPushButton::pressed, this, &WidgetNewStandard::onHistoryDelete);
    updateDeleteButton();
}

WidgetNewStandard::~WidgetNewStandard() {
    // A newer tab may have taken the place already, and its pointer must stay.
    if (g_current == this) g_current = nullptr;
}

WidgetNewStandard* WidgetNewStandard::current() {
    return g_current;
}

// The index serves directly as the unit, so the box has to list its units in the order of the
// kUnit constants.
int WidgetNewStandard::widthUnit() const {
    return unitXBox->currentIndex();
}

int WidgetNewStandard::heightUnit() const {
    return unitYBox->currentIndex();
}

// Text that is not a number counts as 0 and so gives 1; a value above kDpiMax gives kDpiMax.
int WidgetNewStandard::dpi() const {
    bool ok = false;
    const int value = resolutionBox->currentText().toInt(&ok);
    return clampDpi(ok ? value : 0);
}

int WidgetNewStandard::layerIndex() const {
    return firstLayerBox ? firstLayerBox->currentIndex() : 0;
}

int WidgetNewStandard::bgIndex() const {
    return bgBox->currentIndex();
}

uint32_t WidgetNewStandard::bgColor() const {
    return bgSwatch->color();
}

QString WidgetNewStandard::widthText() const {
    return widthEdit->text();
}

QString WidgetNewStandard::heightText() const {
    return heightEdit->text();
}

// The flags are needed besides the counts: after a history click the count is already clamped to
// the limit, and only the flag still tells that more was asked. The comparisons cover counts
// stored without clamping, as from setWidthPixels or a template.
bool WidgetNewStandard::sizeReduced() const {
    return heldX || heldY || pixelsX > kNewImageMaxSide || pixelsY > kNewImageMaxSide;
}

// The unit is left alone, so text and count agree only while the field's unit is pixels. The count
// is stored unclamped.
void WidgetNewStandard::setWidthPixels(int pixels) {
    pixelsX = pixels;
    heldX = false;
    widthEdit->setText(QString::number(pixels));
}

void WidgetNewStandard::setHeightPixels(int pixels) {
    pixelsY = pixels;
    heldY = false;
    heightEdit->setText(QString::number(pixels));
}

// The number is not clamped here but when dpi() reads it. A changed text also makes onDpiChanged
// read both sizes again and reset the paper box.
void WidgetNewStandard::setDpi(int value) {
    resolutionBox->setEditText(QString::number(value));
}

void WidgetNewStandard::setLayerIndex(int index) {
    if (index >= 0 && index < firstLayerBox->count()) firstLayerBox->setCurrentIndex(index);
}

void WidgetNewStandard::setWidthUnit(int unit) {
    if (unit < kUnitPixel || unit > kUnitInch) return;
    // Setting the box from code does not raise activated, so the conversion is called by hand.
    onUnitXChanged(unit);
    unitXBox->setCurrentIndex(unit);
}

void WidgetNewStandard::setHeightUnit(int unit) {
    if (unit < kUnitPixel || unit > kUnitInch) return;
    onUnitYChanged(unit);
    unitYBox->setCurrentIndex(unit);
}

// Only the text changes; pixelsX keeps its value until the field is read again, for example after
// a resolution change.
void WidgetNewStandard::setWidthText(const QString& text) {
    widthEdit->setText(text);
}

void WidgetNewStandard::setHeightText(const QString& text) {
    heightEdit->setText(text);
}

void WidgetNewStandard::setBgIndex(int index) {
    // Acts on the current tab and does nothing when there is none. The swatch is not changed with
    // it; setBackground does that.
    WidgetNewStandard* tab = g_current;
    if (!tab || index < 0 || index >= tab->bgBox->count()) return;
    tab->bgBox->setCurrentIndex(index);
}

void WidgetNewStandard::setBackground(int index, uint32_t color) {
    bgSwatch->setBackground(index, color);
    bgSwatch->update();
}

// --- Handlers ---

void WidgetNewStandard::onWidthKeyUp() {
    // The text is read in unitX rather than in the box's index, so unitX has to be current by now.
    heldX = readSizeField(pixelsX, dpi(), unitX, widthEdit);
    // A typed size no longer stands for the chosen paper. Index 0 makes onTemplateSelect return
    // early, so the typed text is not overwritten.
    paperBox->setCurrentIndex(0);
}

void WidgetNewStandard::onHeightKeyUp() {
    heldY = readSizeField(pixelsY, dpi(), unitY, heightEdit);
    paperBox->setCurrentIndex(0);
}

void WidgetNewStandard::onUnitXChanged(int value) {
    // unitX still holds the old unit at this call and value is the new one, which gives the
    // conversion both ends.
    switchSizeUnit(pixelsX, dpi(), unitX, value, widthEdit);
}

void WidgetNewStandard::onUnitYChanged(int value) {
    switchSizeUnit(pixelsY, dpi(), unitY, value, heightEdit);
}

void WidgetNewStandard::onDpiChanged(QString) {
    // A length in cm or inches has another pixel count at another resolution: 21 cm is about 2894
    // pixels at 350 dpi and about 4961 at 600. Reading the fields again also returns the paper box
    // to its blank entry.
    onWidthKeyUp();
    onHeightKeyUp();
}

void WidgetNewStandard::onDpiChanged2(int) {
    onWidthKeyUp();
    onHeightKeyUp();
}

void WidgetNewStandard::onTemplateSelect(int value) {
    // Index 0 arrives whenever a handler resets the box; stopping here leaves the fields alone and
    // keeps the null texts of entry 0 from being used.
    if (value <= 0 || value >= kTemplateCount) return;
    const TPaperTemplate& t = kTemplates[value];
    widthEdit->setText(QString::fromLatin1(t.width));
    heightEdit->setText(QString::fromLatin1(t.height));
    unitXBox->setCurrentIndex(t.unit);
    unitYBox->setCurrentIndex(t.unit);
    // The boxes set above raise no activated signal, so the units are stored directly. Going
    // through onUnitXChanged would convert the template's text, which is already in its own unit.
    unitX = t.unit;
    unitY = t.unit;
    const int d = dpi();
    // For the "L" entry, 12.7 cm is 5 inches, so about 1750 pixels at 350 dpi.
    pixelsX = sizeToPixels(widthEdit->text().toDouble(), t.unit, d);
    pixelsY = sizeToPixels(heightEdit->text().toDouble(), t.unit, d);
    // These counts are not clamped, so nothing has been held back; sizeReduced compares them with
    // the limit itself.
    heldX = false;
    heldY = false;
}

void WidgetNewStandard::onExchange() {
    // Everything kept per side is swapped together, so neither side is computed again and no
    // rounding creeps in. A4 turns from 21.0 by 29.7 into 29.7 by 21.0.
    exchangeSizeFields(widthEdit, heightEdit, unitXBox, unitYBox);
    std::swap(pixelsX, pixelsY);
    std::swap(unitX, unitY);
    std::swap(heldX, heldY);
}

void WidgetNewStandard::onComboBG(int) {
    // Only the kind of background changes; the swatch's own colour is passed back to it.
    bgSwatch->setBackground(bgBox->currentIndex(), bgSwatch->color());
    bgSwatch->update();
}

// --- History ---

void WidgetNewStandard::addHistory() {
    // The item is taken from the texts and units, not the pixel counts, so a size typed in cm
    // comes back in cm. The visible list stays as it was until updateHistoryList is called.
    NewHistoryItem item;
    item.width = widthEdit->text().toDouble();
    item.height = heightEdit->text().toDouble();
    item.widthUnit = unitXBox->currentIndex();
    item.heightUnit = unitYBox->currentIndex();
    item.dpi = resolutionBox->currentText().toInt();
    const int same = items.indexOf(item);
    // Removing the equal item first moves it to the front instead of listing it twice: adding B to
    // A, B, C gives B, A, C.
    if (same >= 0) items.removeAt(same);
    items.prepend(item);
    // One removal is enough for a list that was within kHistoryMax before the insertion.
    if (items.size() > kHistoryMax) items.removeLast();
}

void WidgetNewStandard::loadHistory(const QString& path) {
    // The old list goes first, so a file that cannot be opened leaves an empty history.
    items.clear();
    std::unique_ptr<QSettings> file = neet::NewIniSettings(path.toStdWString());
    if (!file) return;
    for (int i = 0;; ++i) {
        const QString group = QString::number(i) + QLatin1Char('/');
        // A group without a width ends the list, so the groups have to be numbered from 0 without
        // gaps: with 0, 1 and 3 present, 3 is not read.
        if (!file->contains(group + QLatin1String("width"))) break;
        NewHistoryItem item;
        // Units missing from the file mean pixels; a missing height or resolution keeps the
        // default of a new item.
        item.widthUnit = 0;
        item.heightUnit = 0;
        item.width = file->value(group + QLatin1String("width")).toDouble();
        if (file->contains(group + QLatin1String("height")))
            item.height = file->value(group + QLatin1String("height")).toDouble();
        if (file->contains(group + QLatin1String("widthUnit")))
            item.widthUnit =
                unitFromName(file->value(group + QLatin1String("widthUnit")).toString());
        if (file->contains(group + QLatin1String("heightUnit")))
            item.heightUnit =
                unitFromName(file->value(group + QLatin1String("heightUnit")).toString());
        if (file->contains(group + QLatin1String("dpi")))
            item.dpi = file->value(group + QLatin1String("dpi")).toInt();
        // A damaged entry ("nan", "inf") would reach the fields and the pixel counts.
        if (!std::isfinite(item.width) || !std::isfinite(item.height)) continue;
        items.append(item);
    }
}

void WidgetNewStandard::saveHistory(const QString& path) const {
    if (items.isEmpty()) return;
    std::unique_ptr<QSettings> file = neet::NewIniSettings(path.toStdWString());
    if (!file) return;
    // Without this, groups of an earlier, longer list would stay behind. After saving three items
    // over five, loadHistory would go on to read the old 3 and 4.
    file->clear();
    for (int i = 0; i < items.size(); ++i) {
        const NewHistoryItem& item = items[i];
        const QString group = QString::number(i) + QLatin1Char('/');
        file->setValue(group + QLatin1String("width"), item.width);
        file->setValue(group + QLatin1String("height"), item.height);
        file->setValue(group + QLatin1String("widthUnit"), unitName(item.widthUnit));
        file->setValue(group + QLatin1String("heightUnit"), unitName(item.heightUnit));
        file->setValue(group + QLatin1String("dpi"), item.dpi);
    }
    // Writes the changes out now instead of leaving it to the destructor.
    file->sync();
}

QString WidgetNewStandard::historyLine(const NewHistoryItem& item) {
    auto unitWord = [](int unit) {
        if (unit == kUnitCm) return QStringLiteral(" cm");
        if (unit == kUnitInch) return QStringLiteral(" inch");
        return QStringLiteral(" px");
    };
    // An A4 item at 350 dpi reads "21 cm * 29.7 cm (350 dpi)".
    return lengthText(item.width, item.widthUnit) + unitWord(item.widthUnit) +
           QStringLiteral(" * ") + lengthText(item.height, item.heightUnit) +
           unitWord(item.heightUnit) + QStringLiteral(" (") + QString::number(item.dpi) +
           QStringLiteral(" dpi)");
}

void WidgetNewStandard::updateHistoryList() {
    QStringList lines;
    // Row and item index are the same number, which onHistoryClick and onHistoryDelete rely on, so
    // this has to follow every change to items.
    for (const NewHistoryItem& item : items) lines.append(historyLine(item));
    // New strings reset the model, and the view loses its current row.
    historyModel->setStringList(lines);
    historyList->setModel(historyModel);
}

void WidgetNewStandard::onHistoryClick(QModelIndex mi) {
    if (items.isEmpty() || !mi.isValid() || mi.row() >= items.size()) return;
    const NewHistoryItem item = items[mi.row()];
    // A unit outside the known range falls back to pixels, because it is used as a box index
    // below.
    const int unitW =
        item.widthUnit >= kUnitPixel && item.widthUnit <= kUnitInch ? item.widthUnit : kUnitPixel;
    const int unitH = item.heightUnit >= kUnitPixel && item.heightUnit <= kUnitInch
                          ? item.heightUnit
                          : kUnitPixel;
    unitXBox->setCurrentIndex(unitW);
    unitYBox->setCurrentIndex(unitH);
    widthEdit->setText(lengthText(item.width, unitW));
    heightEdit->setText(lengthText(item.height, unitH));
    // If the text changes, onDpiChanged runs at once and reads the fields in the old unitX and
    // unitY. The units, counts and flags below replace what it stored, so they have to come after
    // this line.
    resolutionBox->setEditText(QString::number(item.dpi));
    unitX = unitW;
    unitY = unitH;
    // A history file may hold any numbers: the counts follow the resolution the document will
    // get and are held like typed sizes, so nothing past the document's limits comes of them.
    const int d = clampDpi(item.dpi);
    // The unclamped counts are kept apart for the held flags; the stored ones are brought into
    // 1..kNewImageMaxSide, so a zero or negative size becomes 1.
    const int askedX = sizeToPixels(item.width, unitW, d);
    const int askedY = sizeToPixels(item.height, unitH, d);
    pixelsX = std::clamp(askedX, 1, kNewImageMaxSide);
    pixelsY = std::clamp(askedY, 1, kNewImageMaxSide);
    // A pixel size past the limit is rewritten in the field as well, to show what the document
    // will get. A length in cm or inches keeps its text.
    if (unitW == kUnitPixel && item.width > kNewImageMaxSide) setWidthPixels(pixelsX);
    if (unitH == kUnitPixel && item.height > kNewImageMaxSide) setHeightPixels(pixelsY);
    // Set last, because setWidthPixels and setHeightPixels clear the flags.
    heldX = askedX > kNewImageMaxSide;
    heldY = askedY > kNewImageMaxSide;
    updateDeleteButton();
}

void WidgetNewStandard::onHistoryDelete() {
    if (items.isEmpty()) return;
    const int row = historyList->currentIndex().row();
    // The row is -1 when nothing is selected.
    if (row < 0 || row >= items.size()) return;
    items.removeAt(row);
    updateHistoryList();
    // Has to follow the list update, which clears the current row and so disables the button until
    // another item is clicked.
    updateDeleteButton();
}

void WidgetNewStandard::updateDeleteButton() {
    deleteHistoryButton->setEnabled(historyList->currentIndex().isValid() && !items.isEmpty());
}

// --- DialogNew --------------------------------------------------------------------------------

DialogNew::DialogNew(QWidget* parent, const QString& templateFolder)
    : DialogKeptPosition(parent, CanvasDialogMemory().newImagePosition) {
    setWindowTitle(uiTextNewImage(2));
    neet::RemoveHelpButton(*this);
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);

    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, neet::ScaleUI(8));
    tabs = new QTabWidget(this);
    standard = new WidgetNewStandard(tabs);
    // The order of these calls fixes the numbers that currentTab returns and showEvent accepts: 0
    // standard, 1 comic, 2 animation.
    tabs->addTab(standard, uiTextNewImage(10));
    comic = new WidgetNewComic(tabs);
    tabs->addTab(comic, uiTextNewImage(11));
    anime = new WidgetNewAnime(tabs);
    tabs->addTab(anime, uiTextNewImage(60));
    box->addWidget(tabs);
    profiles = new WidgetSelectColorProfile(neet::AppColorProfileList(), this);
    box->addWidget(profiles);
    // Always the last tab, after any the other kinds of document add.
    templates = new WidgetNewFile(templateFolder, tabs);
    tabs->addTab(templates, uiTextNewImage(70));

    auto* buttonRow = new QHBoxLayout;
    buttonRow->addWidget(okCancelButtons(this));
    box->addLayout(buttonRow);
}

QSize DialogNew::sizeHint() const {
    // The height of 1 is no real wish; the layout's minimum size decides how tall the dialog
    // becomes.
    return QSize(neet::ScaleUI(400), 1);
}

QString DialogNew::profileRGB() const {
    return profiles->profileRGB();
}

QString DialogNew::profileCMYK() const {
    return profiles->profileCMYK();
}

void DialogNew::setProfileRGB(const QString& path) {
    profiles->setProfileRGB(path);
    profiles->updateLabels();
}

void DialogNew::setProfileCMYK(const QString& path) {
    profiles->setProfileCMYK(path);
    profiles->updateLabels();
}

int DialogNew::currentTab() const {
    // The template tab is reported by its constant rather than its position, so the value still
    // fits when tabs are added before it.
    if (tabs->currentWidget() == templates) return kTemplateTab;
    return tabs->currentIndex();
}

void DialogNew::resetRememberedPosition() {
    CanvasDialogMemory().newImagePosition.Forget();
}

void DialogNew::showEvent(QShowEvent* event) {
    // tabIndex is read at every showing, so it has to be set before the dialog is shown.
    DialogKeptPosition::showEvent(event);
    // A remembered tab this build lacks shows the first.
    if (tabIndex == kTemplateTab)
        tabs->setCurrentWidget(templates);
    else if (tabIndex >= 0 && tabIndex < tabs->count() && tabs->widget(tabIndex) != templates)
        tabs->setCurrentIndex(tabIndex);
    else
        tabs->setCurrentIndex(0);
    standard->widthField()->setFocus(Qt::OtherFocusReason);
    standard->widthField()->selectAll();
    // The history may have been filled since the constructor last set the button.
    standard->updateDeleteButton();
}
