/*
 * Provides the form for a new animation and turns its values into a canvas with one layer, or one
 * folder holding a layer, per frame. Beside the size texts the form keeps pixel counts and units
 * of its own, which the edit, unit and resolution handlers pass to the size-field helpers.
 * createNewAnime reads the form, initialises the document, adds the frames, sets rate and
 * background, and writes the values to the settings last. restoreNewAnime puts those keys back
 * into a form, in an order that matters.
 */
#include "ui/dialogs/anime/widget_new_anime.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>
#include <memory>

#include "base/system/wait_cursor.h"
#include "canvas/core/manager.h"
#include "canvas/input/canvas.h"
#include "engine/anime/anime.h"
#include "engine/document/app_settings.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "text/hints/canvas_hint.h"
#include "text/messages/new_image_text.h"
#include "ui/canvas/widget_canvas.h"
#include "ui/dialogs/new_dialog_keys.h"
#include "ui/dialogs/number_box.h"
#include "ui/dialogs/size_fields.h"

namespace {

// The order has to match the texts of fillFrameRateCombo, because the position in the combo is
// what links a text to its rate.
constexpr int kRates[] = {60, 30, 24, 15, 12, 10, 8, 6, 5, 4, 3, 2, 1};
constexpr int kRateCount = int(sizeof kRates / sizeof kRates[0]);
constexpr int kDefaultRateEntry = 5;  // 10 fps

// A leading integer of a combo text, or fallback when it holds none.
int TextInt(const QString& text, int fallback) {
    bool ok = false;
    // The entire trimmed text has to be a number: " 12 " gives 12, while "12 px" gives the
    // fallback.
    const qlonglong value = text.trimmed().toLongLong(&ok, 10);
    if (!ok) return fallback;
    // Clamping before the cast keeps large input from wrapping: 3000000000 becomes 2147483647.
    return int(std::clamp<qlonglong>(value, INT32_MIN, INT32_MAX));
}

}  // namespace

void fillFrameRateCombo(QComboBox* combo) {
    static const char* const kTexts[] = {"60 fps (16 ms)",  "30 fps (33 ms)",  "24 fps (42 ms)",
                                         "15 fps (67 ms)",  "12 fps (83 ms)",  "10 fps (100 ms)",
                                         " 8 fps (125 ms)", " 6 fps (167 ms)", " 5 fps (200 ms)",
                                         " 4 fps (250 ms)", " 3 fps (333 ms)", " 2 fps (500 ms)",
                                         " 1 fps (1000 ms)"};
    combo->setMaxVisibleItems(20);
    for (const char* text : kTexts) combo->addItem(QString::fromLatin1(text));
}

int frameRateOfEntry(int entry) {
    // An empty selection, index -1, gives 8 fps, as does an index past the table.
    return entry >= 0 && entry < kRateCount ? kRates[entry] : 8;
}

WidgetNewAnime::WidgetNewAnime(QWidget* parent) : QWidget(parent) {
    auto* box = new QVBoxLayout(this);
    auto label = [this](int id) { return new QLabel(uiTextNewImage(id), this); };
    addSizeRow(this, box, 0, widthEdit, unitXBox, "1600");
    addSizeRow(this, box, 1, heightEdit, unitYBox, "1200");
    reverseButton = addExchangeRow(this, box);
    resolutionBox = addDpiRow(this, box, {"350", "600"}, "350");

    auto* bgRow = new QHBoxLayout;
    bgRow->addWidget(label(22), 1);
    bgBox = new QComboBox(this);
    // The order counts: createNewAnime takes entry 0 as the checkered background and entry 1 as
    // white.
    bgBox->addItem(uiTextNewImage(23));
    bgBox->addItem(uiTextNewImage(29));
    bgRow->addWidget(bgBox, 3);
    box->addLayout(bgRow);

    auto* frameRow = new QHBoxLayout;
    frameRow->addWidget(label(62), 1);
    frameBox = new QComboBox(this);
    makeNumberBox(frameBox);
    frameBox->addItems({"8", "12", "24", "30", "36", "48", "60"});
    frameBox->setCurrentIndex(0);
    frameRow->addWidget(frameBox, 3);
    box->addLayout(frameRow);

    auto* folderRow = new QHBoxLayout;
    folderRow->addStretch(1);
    folderBox = new QCheckBox(uiTextNewImage(61), this);
    folderBox->setChecked(true);
    folderRow->addWidget(folderBox);
    box->addLayout(folderRow);

    auto* rateRow = new QHBoxLayout;
    rateRow->addWidget(label(64), 1);
    rateBox = new QComboBox(this);
    fillFrameRateCombo(rateBox);
    rateBox->setCurrentIndex(kDefaultRateEntry);
    rateRow->addWidget(rateBox, 2);
    rateRow->addWidget(new QLabel("fps", this), 1);
    box->addLayout(rateRow);
    box->addStretch();

    // The textEdited signal follows typing but not setText, so filling a field from code leaves
    // the pixel counts as they are.
    connect(widthEdit, &QLineEdit::textEdited, this, &WidgetNewAnime::onWidthKeyUp);
    connect(heightEdit, &QLineEdit::textEdited, this, &WidgetNewAnime::onHeightKeyUp);
    // The activated signal follows the user's choice and not setCurrentIndex, which is why
    // setWidthUnit and setHeightUnit call the handlers themselves.
    connect(unitXBox, QOverload<int>::of(&QComboBox::activated), this,
            &WidgetNewAnime::onUnitXChanged);
    connect(unitYBox, QOverload<int>::of(&QComboBox::activated), this,
            &WidgetNewAnime::onUnitYChanged);
    // Unlike the signals above, editTextChanged also fires for changes made by code, so setDpi
    // makes both size fields be read again.
    connect(resolutionBox, &QComboBox::editTextChanged, this, &WidgetNewAnime::onDpiChanged);
    connect(resolutionBox, QOverload<int>::of(&QComboBox::activated), this,
            &WidgetNewAnime::onDpiChanged2);
    connect(reverseButton, &QPushButton::pressed, this, &WidgetNewAnime::onExchange);
    connect(bgBox, QOverload<int>::of(&QComboBox::activated), this, &WidgetNewAnime::onComboBG);
}

int WidgetNewAnime::widthUnit() const {
    return unitXBox->currentIndex();
}

int WidgetNewAnime::heightUnit() const {
    return unitYBox->currentIndex();
}

int WidgetNewAnime::dpi() const {
    const int value = TextInt(resolutionBox->currentText(), 0);
    // Unreadable text becomes 0 first and is then raised to 1, so the resolution is never zero or
    // negative.
    return std::clamp(value, 1, kDpiMax);
}

int WidgetNewAnime::frameCount() const {
    // Unreadable text counts as one frame, and numbers are held to 1..kMaxFrames.
    return std::clamp(TextInt(frameBox->currentText(), 1), 1, kMaxFrames);
}

bool WidgetNewAnime::createFolders() const {
    return folderBox->isChecked();
}

int WidgetNewAnime::fps() const {
    return frameRateOfEntry(rateBox->currentIndex());
}

int WidgetNewAnime::bgIndex() const {
    return bgBox->currentIndex();
}

void WidgetNewAnime::setWidthPixels(int pixels) {
    // The count is set directly because setText does not trigger onWidthKeyUp.
    pixelsX = pixels;
    widthEdit->setText(QString::number(pixels));
}

void WidgetNewAnime::setHeightPixels(int pixels) {
    pixelsY = pixels;
    heightEdit->setText(QString::number(pixels));
}

void WidgetNewAnime::setDpi(int value) {
    resolutionBox->setEditText(QString::number(value));
}

void WidgetNewAnime::setWidthUnit(int unit) {
    // An index outside the list, such as one from a stored key, is ignored and the current unit
    // stays.
    if (unit < 0 || unit >= unitXBox->count()) return;
    // The handler passes the old unit and the new one to switchSizeUnit, then the combo follows;
    // setCurrentIndex emits no activated signal, so the switch is not done twice.
    onUnitXChanged(unit);
    unitXBox->setCurrentIndex(unit);
}

void WidgetNewAnime::setHeightUnit(int unit) {
    if (unit < 0 || unit >= unitYBox->count()) return;
    onUnitYChanged(unit);
    unitYBox->setCurrentIndex(unit);
}

void WidgetNewAnime::setFrameCount(int count) {
    frameBox->setEditText(QString::number(count));
}

void WidgetNewAnime::setFps(int rate) {
    // A rate missing from the table, such as 25, leaves the selection unchanged.
    for (int i = 0; i < kRateCount; ++i)
        if (kRates[i] == rate) rateBox->setCurrentIndex(i);
}

void WidgetNewAnime::setBgIndex(int index) {
    if (index >= 0 && index < bgBox->count()) bgBox->setCurrentIndex(index);
}

void WidgetNewAnime::onWidthKeyUp() {
    readSizeField(pixelsX, dpi(), unitX, widthEdit);
}

void WidgetNewAnime::onHeightKeyUp() {
    readSizeField(pixelsY, dpi(), unitY, heightEdit);
}

void WidgetNewAnime::onUnitXChanged(int value) {
    switchSizeUnit(pixelsX, dpi(), unitX, value, widthEdit);
}

void WidgetNewAnime::onUnitYChanged(int value) {
    switchSizeUnit(pixelsY, dpi(), unitY, value, heightEdit);
}

void WidgetNewAnime::onDpiChanged(QString) {
    onWidthKeyUp();
    onHeightKeyUp();
}

void WidgetNewAnime::onDpiChanged2(int) {
    onWidthKeyUp();
    onHeightKeyUp();
}

void WidgetNewAnime::onExchange() {
    exchangeSizeFields(widthEdit, heightEdit, unitXBox, unitYBox);
    // The pixel counts and units have to change places along with the visible fields; otherwise
    // the next edit would be read with the other side's unit.
    std::swap(pixelsX, pixelsY);
    std::swap(unitX, unitY);
}

// Nothing happens at the moment of choice; createNewAnime reads the background through bgIndex.
void WidgetNewAnime::onComboBG(int) {}

void restoreNewAnime(WidgetNewAnime& tab, const QSettings* settings) {
    int value = 0;
    QString text;
    // Each value is applied only when its read reports success, so the form keeps its defaults for
    // the rest.
    if (ReadNewDialogInt(settings, "animeWidth", value)) tab.setWidthPixels(value);
    if (ReadNewDialogInt(settings, "animeHeight", value)) tab.setHeightPixels(value);
    if (ReadNewDialogInt(settings, "animeDpi", value)) tab.setDpi(value);
    if (ReadNewDialogInt(settings, "animeWidthUnit", value)) tab.setWidthUnit(value);
    if (ReadNewDialogInt(settings, "animeHeightUnit", value)) tab.setHeightUnit(value);
    // The texts come after the units because the unit setters hand the fields to switchSizeUnit.
    // Setting them emits no textEdited, so the pixel counts stay as they were.
    if (ReadNewDialogText(settings, "animeWidthStr", text)) tab.widthEdit->setText(text);
    if (ReadNewDialogText(settings, "animeHeightStr", text)) tab.heightEdit->setText(text);
    if (ReadNewDialogInt(settings, "animeFrame", value)) tab.setFrameCount(value);
    if (ReadNewDialogInt(settings, "animeFps", value)) tab.setFps(value);
    if (ReadNewDialogInt(settings, "animeBgIndex", value)) tab.setBgIndex(value);
}

WidgetCanvas* createNewAnime(WidgetNewAnime& tab, QWidget* mainWindow, QSettings* settings) {
    // The unique_ptr destroys the canvas on the early return below; release() at the end hands it
    // to the caller.
    auto canvas = std::make_unique<WidgetCanvas>(mainWindow);
    // The fields keep their counts within 20000; a damaged key could still bring 0 or less.
    const int width = std::clamp(tab.widthPixels(), 1, kNewImageMaxSide);
    const int height = std::clamp(tab.heightPixels(), 1, kNewImageMaxSide);
    const int dpi = tab.dpi();
    const int frames = tab.frameCount();
    const bool folders = tab.createFolders();
    const int rate = tab.fps();
    const neet::CMangaSettings* app =
        canvas->manager() ? canvas->manager()->GetSettings() : nullptr;
    // Without a manager or settings the first layer is a 32 bpp one.
    const int kind = app ? app->GetNewColorLayerKind() : neet::kLayer32bpp;
    // isValid() is tested first so that canvas() is not used on an invalid widget. A failure
    // returns null before any key is written.
    if (!canvas->isValid() || !canvas->canvas()->InitDocument(width, height, kind, dpi))
        return nullptr;
    canvas->updateMaterialButtons();
    neet::CMangaEngine* e = canvas->engine();
    neet::CMangaObjectList* layers = e->GetLayers();
    {
        neet::CWaitCursorScope wait;
        // In folder mode the loop makes a layer for every frame, so the layer already in the new
        // document is removed.
        if (folders) layers->RemoveAt(0);
        // Without folders the existing layer is frame 1 and made starts at 1: 8 frames need 7
        // rounds. With folders made starts at 0 and 8 rounds run, k numbering the folders from 1.
        for (int k = 1, made = folders ? 0 : 1; made < frames; ++k, ++made) {
            int index = 0;
            neet::CMangaLayer* layer = e->AddLayer(&index, false, false);
            // If the engine gives no layer, the loop ends and the document keeps the frames made
            // so far.
            if (!layer) break;
            e->SetActiveLayer(index);
            if (!folders) continue;
            layer->SetName(uiTextCanvasHint(0));
            // The id is noted before the folder is added, since list positions can shift with the
            // insertion while the id still finds the layer.
            const int32_t layerId = layer->GetId();
            int folderIndex = 0;
            neet::CMangaLayer* folder = e->AddFolder(&folderIndex, false, false);
            if (!folder) break;
            // The number follows the translated name after a space, so the third folder's name
            // ends in " 3".
            folder->SetName((uiTextNewImage(63) + " " + QString::number(k)).toStdWString());
            // Looks the layer up by id, puts it into the folder and makes it active again, so the
            // next round starts from the drawing layer.
            for (int i = 0; i < layers->GetCount(); ++i)
                if (e->GetLayer(i)->GetId() == layerId) {
                    e->GetLayer(i)->SetParentId(folder->GetId());
                    e->SetActiveLayer(i);
                }
        }
    }
    e->SetActiveLayer(0);
    e->GetAnime()->enabled = true;
    e->GetAnime()->SetFps(rate);
    // Entry 0 turns the checkerboard on; entry 1 turns it off and sets opaque white as the
    // background colour.
    e->checkerBG = tab.bgIndex() == 0;
    if (tab.bgIndex() == 1) e->bgColor = 0xFFFFFFFFu;
    // The update comes after the layers, rate and background are set, so that the view drawn next
    // shows the finished state.
    e->UpdateAll(0);
    canvas->canvas()->UpdateView();

    // The clamped sizes are stored as pixels and the field texts as shown, so a size entered in
    // another unit comes back in the user's own wording.
    WriteNewDialogKey(settings, "animeWidth", width);
    WriteNewDialogKey(settings, "animeHeight", height);
    WriteNewDialogKey(settings, "animeWidthUnit", tab.widthUnit());
    WriteNewDialogKey(settings, "animeHeightUnit", tab.heightUnit());
    WriteNewDialogKey(settings, "animeWidthStr", tab.widthEdit->text());
    WriteNewDialogKey(settings, "animeHeightStr", tab.heightEdit->text());
    WriteNewDialogKey(settings, "animeDpi", dpi);
    WriteNewDialogKey(settings, "animeFrame", frames);
    // The rate itself is stored, not its list position; setFps finds the entry again.
    WriteNewDialogKey(settings, "animeFps", rate);
    WriteNewDialogKey(settings, "animeBgIndex", tab.bgIndex());
    return canvas.release();
}
