/*
 * Builds the comic page form, keeps its dependent controls in step, and turns it into a canvas
 * size, a comic guide and, for yonkoma pages, panel frames. The four size fields share one index
 * across their texts, unit boxes, unit states and pixel counts. Typing goes through readField and
 * a unit chosen by the user through changeUnit, while templates and restored values use setUnit,
 * which converts nothing. The canvas size is computed from the controls alone, but setupEngine
 * needs a document already initialised, because it reads that document's resolution, size and
 * current layer.
 */
#include "ui/dialogs/comic/widget_new_comic.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "base/numeric/math_util.h"
#include "canvas/view/view.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/material/layer_overlay.h"
#include "engine/vector/comic_page.h"
#include "image/qt/window_util.h"
#include "text/messages/new_image_text.h"
#include "ui/dialogs/comic/comic_size_rows.h"
#include "ui/dialogs/number_box.h"
#include "ui/dialogs/size_fields.h"

namespace {

constexpr int kFinishWidth = 0;
constexpr int kFinishHeight = 1;
constexpr int kSafeWidth = 2;
constexpr int kSafeHeight = 3;

// Yonkoma proportions, measured on the printed templates.
constexpr double kColumnShare = 996.0 / 2117.0;
// Shares of the safe height. Four plain panels take 1972 of 2127 parts, leaving 155 for three
// gaps; with a title the gaps become four, one of them under the title.
constexpr double kPanelShare = 493.0 / 2127.0;
constexpr double kTitleShare = 140.0 / 2127.0;
constexpr double kTitledPanelShare = 1354.0 / 6381.0;

bool isYonkoma(int entry) {
    return entry == kComicTemplateYonkoma || entry == kComicTemplateYonkomaTitle;
}

// A field's text as a real; no number, and no finite one, count as 0.
double fieldValue(const QLineEdit* field) {
    bool ok = false;
    const double v = field->text().toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0.0;
}

// B4 and both yonkoma entries match no branch and get the template just as its constructor leaves
// it, so changing those defaults changes three entries at once.
neet::CComicTemplate templateFor(int entry) {
    neet::CComicTemplate t;
    if (entry == kComicTemplateA4) t.SetA4();
    if (entry == kComicTemplateA5) t.SetA5();
    if (entry == kComicTemplateB5) t.SetB5();
    return t;
}

// A side held to the document limit before it becomes an integer; NaN makes the smallest.
int capSide(double v) {
    if (!(v == v) || v < 0) return 0;
    // The limit is applied while the value is still a double, since converting one too large for
    // int would be undefined.
    return int(neet::RoundHalfAway(std::min(v, double(kNewImageMaxSide))));
}

}  // namespace

// Places the columns flush with the left and right edges of the safe area, so the gutter is what
// remains between them. With iw 2117 a column is 996 wide and the second starts at 1121. Plain
// pages give 8 frames, titled ones 10.
QVector<QRectF> yonkomaFrames(int entry, double x0, double y0, double iw, double ih) {
    QVector<QRectF> frames;
    if (!isYonkoma(entry)) return frames;
    const double pw = iw * kColumnShare;
    for (double left : {x0, x0 + iw - pw}) {
        if (entry == kComicTemplateYonkoma) {
            const double ph = ih * kPanelShare;
            // Distance from one panel top to the next. With ih 2127, ph is 493 and step is 155 / 3
            // + 493 = 544.67, so the fourth panel starts at 1634 and ends exactly at 2127.
            const double step = (ih - 4 * ph) / 3 + ph;
            for (int k = 0; k < 4; ++k)
                frames.append(
                    QRectF(QPointF(left, y0 + k * step), QPointF(left + pw, y0 + k * step + ph)));
        } else {
            const double th = ih * kTitleShare;
            const double ph = ih * kTitledPanelShare;
            // With ih 2127 the title is 140 and a panel 451.33 high, leaving 181.67, or 45.42 for
            // each gap. The first panel then starts at 185.42 and the last ends at 2127.
            const double gap = (ih - 4 * ph - th) / 4;
            frames.append(QRectF(QPointF(left, y0), QPointF(left + pw, y0 + th)));
            for (int k = 0; k < 4; ++k) {
                const double top = y0 + th + gap + k * (gap + ph);
                frames.append(QRectF(QPointF(left, top), QPointF(left + pw, top + ph)));
            }
        }
    }
    return frames;
}

WidgetNewComic::WidgetNewComic(QWidget* parent) : QWidget(parent) {
    auto* box = new QVBoxLayout(this);
    auto label = [this](int id) { return new QLabel(uiTextNewImage(id), this); };

    auto* templateRow = new QHBoxLayout;
    templateRow->addWidget(label(15), 1);
    templates = new QComboBox(this);
    // The position in this list is the TComicTemplateEntry value used throughout the class and
    // stored in the settings, so both must keep the same order.
    for (QString text :
         {QString(), QStringLiteral("A4"), QStringLiteral("A5"), QStringLiteral("B4"),
          QStringLiteral("B5"), uiTextNewImage(18), uiTextNewImage(26)})
        templates->addItem(text);
    templateRow->addWidget(templates, 3);
    box->addLayout(templateRow);

    resolution = addDpiRow(this, box, {"300", "350", "600"}, "600");

    auto* bgRow = new QHBoxLayout;
    bgRow->addWidget(label(22), 1);
    background = new QComboBox(this);
    background->addItem(uiTextNewImage(23));
    background->addItem(uiTextNewImage(29));
    bgRow->addWidget(background, 3);
    box->addLayout(bgRow);

    // Has to run before the connections below, which use the entries of sizes and units.
    addComicSizeGroups(this, box, sizes, units, makeSizeField);

    auto* bleedRow = new QHBoxLayout;
    bleedRow->addWidget(label(14), 1);
    bleed = new QLineEdit(QStringLiteral("5"), this);
    bleed->setAttribute(Qt::WA_InputMethodEnabled, false);
    neet::SetSizeValidator(*bleed, bleed);
    bleedRow->addWidget(bleed, 2);
    bleedRow->addWidget(makeMillimetreBox(this), 1);
    box->addLayout(bleedRow);

    auto* frameRow = new QHBoxLayout;
    frameRow->addWidget(label(28), 1);
    frameWidth = new QSpinBox(this);
    frameWidth->setRange(1, 100);
    frameWidth->setValue(16);
    frameRow->addWidget(frameWidth, 1);
    frameRow->addWidget(new QLabel(QStringLiteral("px"), this));
    caption = new QLabel(this);
    frameRow->addWidget(caption, 1);
    box->addLayout(frameRow);

    auto* spreadRow = new QHBoxLayout;
    spreadRow->addStretch(1);
    spread = new QCheckBox(uiTextNewImage(27), this);
    spreadRow->addWidget(spread);
    spreadRow->addWidget(label(30));
    spine = new QLineEdit(QStringLiteral("0"), this);
    spine->setAttribute(Qt::WA_InputMethodEnabled, false);
    spine->setEnabled(false);
    spreadRow->addWidget(spine, 1);
    spreadRow->addWidget(makeMillimetreBox(this));
    box->addLayout(spreadRow);
    box->addStretch(1);

    const int d = dpi();
    // Centimetres, in field order. At 600 dpi the first gives 600 * 20 / 2.54 = 4724.4, cut to
    // 4724 pixels.
    const double lengths[4] = {20, 30, 15, 20};
    for (int i = 0; i < 4; ++i) pixels[i] = neet::TruncToInt(d * lengths[i] / 2.54);
    updateFrameControls();

    // Connected only after the form is built, as filling the box already changes its index and the
    // slot uses controls created later. This signal also fires for changes made by code, which
    // restoring a remembered template relies on.
    connect(templates, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &WidgetNewComic::onTemplateSelect);
    connect(spine, &QLineEdit::textEdited, this, &WidgetNewComic::onKeyUp);
    // clicked answers the user only. With toggled, the setChecked(false) in onTemplateSelect would
    // land in onCheckSpread and reset the yonkoma template just chosen.
    connect(spread, &QCheckBox::clicked, this, &WidgetNewComic::onCheckSpread);
    connect(frameWidth, QOverload<int>::of(&QSpinBox::valueChanged), this, &WidgetNewComic::onSpin);
    connect(resolution, &QComboBox::editTextChanged, this, &WidgetNewComic::updateCaption);
    // textEdited is not emitted by setText, so templates and restored values must call
    // updatePixelSizes themselves.
    connect(sizes[0], &QLineEdit::textEdited, this, &WidgetNewComic::onWidthKeyUp);
    connect(sizes[1], &QLineEdit::textEdited, this, &WidgetNewComic::onHeightKeyUp);
    connect(sizes[2], &QLineEdit::textEdited, this, &WidgetNewComic::onWidthKeyUp2);
    connect(sizes[3], &QLineEdit::textEdited, this, &WidgetNewComic::onHeightKeyUp2);
    // activated comes from the user only, so the index set by setUnit never starts a conversion.
    connect(units[0], QOverload<int>::of(&QComboBox::activated), this,
            &WidgetNewComic::onUnitXChanged);
    connect(units[1], QOverload<int>::of(&QComboBox::activated), this,
            &WidgetNewComic::onUnitYChanged);
    connect(units[2], QOverload<int>::of(&QComboBox::activated), this,
            &WidgetNewComic::onUnitXChanged2);
    connect(units[3], QOverload<int>::of(&QComboBox::activated), this,
            &WidgetNewComic::onUnitYChanged2);
}

int WidgetNewComic::dpi() const {
    bool ok = false;
    // Only whole numbers parse: "350.5" gives 1, and 5000 is held to 2400.
    const int d = resolution->currentText().toInt(&ok);
    if (!ok || d <= 0) return 1;
    return std::min(d, kDpiMax);
}

QLineEdit* WidgetNewComic::sizeField(int field) const {
    return field >= 0 && field < 4 ? sizes[field] : nullptr;
}

QComboBox* WidgetNewComic::unitBox(int field) const {
    return field >= 0 && field < 4 ? units[field] : nullptr;
}

int WidgetNewComic::unitState(int field) const {
    return field >= 0 && field < 4 ? unitStates[field] : 0;
}

int WidgetNewComic::pixelCount(int field) const {
    return field >= 0 && field < 4 ? pixels[field] : 0;
}

// Leaves the field's text and pixel count alone, so a caller that changes what the text means must
// call updatePixelSizes afterwards. A unit out of range, as a stored value may be, changes
// nothing.
void WidgetNewComic::setUnit(int field, int unit) {
    if (field < 0 || field >= 4 || unit < kUnitPixel || unit > kUnitInch) return;
    units[field]->setCurrentIndex(unit);
    unitStates[field] = unit;
}

// Goes by the unit box, with centimetres as the default case. Pixel values lose their fraction and
// ignore the resolution; the other results stay unrounded so that the caller rounds only the final
// sum.
double WidgetNewComic::fieldPixels(int field, double d) const {
    const double v = fieldValue(sizes[field]);
    switch (units[field]->currentIndex()) {
        case kUnitInch:
            return v * d;
        case kUnitPixel:
            return std::trunc(v);
        default:
            return v * d / 2.54;
    }
}

int WidgetNewComic::canvasWidth() const {
    bool ok = false;
    const double d = resolution->currentText().toInt(&ok);
    double w = fieldPixels(kFinishWidth, d);
    // The spread doubles the page and adds the spine before the bleed, which is counted once per
    // outer edge. At 600 dpi, 20 cm with a 10 mm spine and 5 mm bleed gives 9448.82 + 236.22 +
    // 236.22, rounded to 9921.
    if (spread->isChecked()) w = w * 2 + fieldValue(spine) * d / 25.4;
    w += 2 * fieldValue(bleed) * d / 25.4;
    return capSide(w);
}

int WidgetNewComic::canvasHeight() const {
    // A text that is no whole number gives 0 here, not 1 as in dpi(): lengths in cm or inches and
    // the bleed vanish, while a height in pixels survives.
    bool ok = false;
    const double d = resolution->currentText().toInt(&ok);
    return capSide(fieldPixels(kFinishHeight, d) + 2 * fieldValue(bleed) * d / 25.4);
}

int WidgetNewComic::bgIndex() const {
    return background->currentIndex();
}

void WidgetNewComic::setBgIndex(int index) {
    if (index >= 0 && index < background->count()) background->setCurrentIndex(index);
}

void WidgetNewComic::updateFrameControls() {
    const bool on = isYonkoma(templates->currentIndex());
    frameWidth->setEnabled(on);
    caption->setEnabled(on);
    updateCaption();
}

void WidgetNewComic::updateCaption() {
    bool ok = false;
    const double real = resolution->currentText().toDouble(&ok);
    const int r = ok ? neet::TruncToInt(real) : 0;
    // Dots to millimetres, with zero guarding the division: 16 px at 600 dpi is 16 * 2.54 / 600 *
    // 10, shown as 0.68 mm.
    const double mm = r == 0 ? 0.0 : frameWidth->value() * 2.54 / r * 10;
    caption->setText(QString::number(mm, 'f', 2) + QStringLiteral(" mm"));
}

void WidgetNewComic::updatePixelSizes() {
    for (int i = 0; i < 4; ++i) readField(i);
}

void WidgetNewComic::readField(int field) {
    readSizeField(pixels[field], dpi(), unitStates[field], sizes[field]);
}

void WidgetNewComic::changeUnit(int field, int value) {
    // When activated arrives the box already shows the new unit, while unitStates still holds the
    // one the text was written in; the conversion needs both.
    switchSizeUnit(pixels[field], dpi(), unitStates[field], value, sizes[field]);
}

// Runs for the user's choice and for an index set by code. The frame controls are updated before
// the early return, so going back to no template disables them while sizes, units and bleed stay
// as they were.
void WidgetNewComic::onTemplateSelect(int value) {
    updateFrameControls();
    if (value <= kComicTemplateNone || value > kComicTemplateYonkomaTitle) return;
    const int d = dpi();
    const neet::CComicTemplate t = templateFor(value);
    const double lengths[4] = {t.outerWidth, t.outerHeight, t.innerWidth, t.innerHeight};
    for (int i = 0; i < 4; ++i) {
        sizes[i]->setText(QString::number(lengths[i], 'g', 6));
        pixels[i] = neet::TruncToInt(d * lengths[i] / 2.54);
    }
    // A yonkoma page and a spread exclude each other; onCheckSpread handles the opposite
    // direction.
    if (isYonkoma(value)) spread->setChecked(false);
    // The texts above are already centimetres, so the units are set without conversion.
    // updatePixelSizes must follow, since it reads the texts by these unit states.
    for (int i = 0; i < 4; ++i) setUnit(i, kUnitCm);
    bleed->setText(QStringLiteral("5"));
    updatePixelSizes();
}

void WidgetNewComic::onKeyUp(QString) {}

void WidgetNewComic::onCheckSpread() {
    // This enters onTemplateSelect with no template, which returns before touching the sizes or
    // the spread box, so the tick just made is still there on the next line.
    if (isYonkoma(templates->currentIndex())) templates->setCurrentIndex(kComicTemplateNone);
    const bool on = spread->isChecked();
    spine->setText(on ? QStringLiteral("0") : QString());
    spine->setEnabled(on);
}

void WidgetNewComic::onSpin(int) {
    updateCaption();
}

void WidgetNewComic::onWidthKeyUp() {
    readField(kFinishWidth);
}
void WidgetNewComic::onHeightKeyUp() {
    readField(kFinishHeight);
}
void WidgetNewComic::onWidthKeyUp2() {
    readField(kSafeWidth);
}
void WidgetNewComic::onHeightKeyUp2() {
    readField(kSafeHeight);
}
void WidgetNewComic::onUnitXChanged(int value) {
    changeUnit(kFinishWidth, value);
}
void WidgetNewComic::onUnitYChanged(int value) {
    changeUnit(kFinishHeight, value);
}
void WidgetNewComic::onUnitXChanged2(int value) {
    changeUnit(kSafeWidth, value);
}
void WidgetNewComic::onUnitYChanged2(int value) {
    changeUnit(kSafeHeight, value);
}

bool WidgetNewComic::setupDocument(neet::CMangaView* view) {
    return setupEngine(view ? view->GetEngine() : nullptr);
}

// Copies the lengths as typed together with their units, without converting them. Bleed and spine
// are typed in millimetres and divided by 10, so 5 is stored as 0.5. The guide has to be complete
// before addYonkomaPanels, which takes the safe area from it.
bool WidgetNewComic::setupEngine(neet::CMangaEngine* engine) {
    if (!engine) return false;
    if (background->currentIndex() == 1) engine->checkerBG = false;
    neet::CMangaComicGuide& guide = engine->comicGuide;
    guide.visible = true;
    guide.defined = true;
    guide.dpi = engine->GetDpi();
    guide.spread = spread->isChecked();
    guide.outerWidth = fieldValue(sizes[kFinishWidth]);
    guide.outerHeight = fieldValue(sizes[kFinishHeight]);
    guide.innerWidth = fieldValue(sizes[kSafeWidth]);
    guide.innerHeight = fieldValue(sizes[kSafeHeight]);
    guide.outerWidthUnit = units[kFinishWidth]->currentIndex();
    guide.outerHeightUnit = units[kFinishHeight]->currentIndex();
    guide.innerWidthUnit = units[kSafeWidth]->currentIndex();
    guide.innerHeightUnit = units[kSafeHeight]->currentIndex();
    guide.bleed = fieldValue(bleed) / 10;
    guide.spineWidth = fieldValue(spine) / 10;
    if (!isYonkoma(templates->currentIndex())) return true;
    return addYonkomaPanels(engine);
}

bool WidgetNewComic::addYonkomaPanels(neet::CMangaEngine* engine) {
    const neet::CMangaComicGuide& guide = engine->comicGuide;
    const int r = engine->GetDpi();
    const double iw = guide.InnerWidthPx(r);
    const double ih = guide.InnerHeightPx(r);
    // Centres the safe area on the canvas: a width of 5000 with iw 3000 gives x0 = 2500 - 1500 =
    // 1000.
    const double x0 = engine->GetWidth() / 2.0 - iw / 2;
    const double y0 = engine->GetHeight() / 2.0 - ih / 2;
    const QVector<QRectF> frames = yonkomaFrames(templates->currentIndex(), x0, y0, iw, ih);
    neet::CMangaLayer* layer = engine->GetLayer(engine->GetLayers()->GetCurrent());
    if (!layer) return false;
    neet::CMangaLayerOverlay& overlay = layer->GetOverlay();
    const int width = frameWidth->value();
    bool added = true;
    for (const QRectF& r : frames) {
        neet::CMaterialItem item;
        item.SetFrameRect(r.left(), r.top(), r.right(), r.bottom(), width);
        // A frame that fails does not stop the loop; the others are still tried and the failure is
        // only reported at the end.
        added &= overlay.InsertFrame(0, item, true, false);
    }
    overlay.Rasterize();
    layer->SetName(uiTextNewImage(20).toStdWString());
    int index = -1;
    // The panels stay on the layer that was current, and a further layer becomes the active one.
    // If it cannot be added the result is false, though the panels are already in place.
    if (!engine->AddLayer(&index, true, false)) return false;
    engine->SetActiveLayer(index);
    return added;
}
