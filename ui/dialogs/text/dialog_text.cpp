/*
 * Edits the text, font, spacing, edges and rotation of a text record and previews them on a canvas
 * layer. Controls and a memory shared between dialogs hold the state together: loadTextStyle fills
 * them from a record and storeTextStyle writes them back. Slots don't draw; they mark a change,
 * and a timer draws it once typing has paused, or at its next tick for a click. accept draws what
 * is still waiting. The colour swatches write straight into the shared memory and reach the dialog
 * through current().
 */
#include "ui/dialogs/text/dialog_text.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleValidator>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QSlider>
#include <QSpinBox>
#include <QTimerEvent>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "base/system/clock.h"
#include "base/system/ui_scale.h"
#include "base/system/wait_cursor.h"
#include "brush/engine/brush_manager.h"
#include "canvas/core/manager.h"
#include "canvas/input/canvas.h"
#include "engine/document/document.h"
#include "engine/history/undo.h"
#include "engine/layer/layer.h"
#include "engine/text/font_list.h"
#include "engine/text/text_data.h"
#include "image/plain/image_ops.h"
#include "image/qt/window_util.h"
#include "image/raster/line.h"
#include "text/messages/text_edit_text.h"
#include "ui/canvas/canvas_file_host.h"
#include "ui/canvas/canvas_host.h"
#include "ui/canvas/widget_canvas.h"
#include "ui/dialogs/number_box.h"
#include "ui/dialogs/text/dialog_text_font.h"
#include "ui/dialogs/text/text_preview.h"
#include "ui/dialogs/text/text_values.h"

namespace {

using namespace textdialog;

// The dialog constructed last. It is set at the end of the constructor, so current() never returns
// a half-built one from there.
DialogText* g_current = nullptr;

const char* const kKeyFontIndex = "text/fontIndex";
const char* const kKeyFontSize = "text/fontSize";
const char* const kKeyFontUnit = "text/fontUnit";

// A typed change is drawn after a second without another one. The tick is the checking interval,
// so the preview comes up to about a tenth of a second later than that.
constexpr int kQuietMs = 1000;
constexpr int kTickMs = 100;

QString T(int id) {
    return uiTextTextEdit(id);
}

QLabel* Caption(const QString& text, QWidget* parent) {
    return new QLabel(text, parent);
}

// May be null, which both readSettings and writeSettings check.
QSettings* MainSettings() {
    return WidgetCanvasFileHost::get().settings();
}

}  // namespace

// --- Swatch ------------------------------------------------------------------------------------

WidgetTextColor::WidgetTextColor(uint32_t* colour, QWidget* parent)
    : QWidget(parent), colour(colour) {
    setCursor(Qt::PointingHandCursor);
}

QSize WidgetTextColor::sizeHint() const {
    return QSize(neet::ScaleUI(24), neet::ScaleUI(24));
}

void WidgetTextColor::render() {
    // The swatch is a square as high as the widget, and at least 1 pixel so the image is never
    // empty.
    const int side = std::max(height(), 1);
    if (image.width != side || image.height != side) image.Resize(side, side);
    // Opaque whatever alpha the colour carries; the stored colour itself is not changed.
    if (colour) neet::Fill(image, *colour | 0xff000000u);
    neet::DrawRect32(image, 0, 0, image.width, image.height, 0xffff0000u, false);
}

void WidgetTextColor::mousePressEvent(QMouseEvent* /*event*/) {
    if (!colour) return;
    const QColor chosen = QColorDialog::getColor(QColor::fromRgba(*colour), this);
    // Cancelling the colour dialog returns an invalid colour, and the old one stays.
    if (!chosen.isValid()) return;
    *colour = chosen.rgba();
    // The colour was written through the pointer without any signal, so the dialog has to be told
    // here that its preview is out of date.
    if (DialogText* dialog = DialogText::current()) dialog->changedNow();
    render();
    update();
}

void WidgetTextColor::paintEvent(QPaintEvent* /*event*/) {
    // Rendered again at each paint, because swapping, clearing or loading changes the colours in
    // the memory without calling the swatch. An update() is then enough to show them.
    render();
    QPainter painter(this);
    image.DrawAtOrigin(&painter);
}

void WidgetTextColor::resizeEvent(QResizeEvent* /*event*/) {
    render();
}

// --- Dialog ------------------------------------------------------------------------------------

DialogText* DialogText::current() {
    return g_current;
}

TTextDialogMemory& DialogText::memory() {
    return TextDialogMemory();
}

void DialogText::resetMemory() {
    // Assigns into the existing object, so the colour pointers the swatches hold stay valid.
    memory() = TTextDialogMemory();
}

void DialogText::resetEdgeColors() {
    memory().edgeColor = 0xffffffffu;
    memory().edgeColor2 = 0xff000000u;
}

const std::vector<std::wstring>& DialogText::fontNames() {
    return neet::FontNameTable();
}

const std::vector<int32_t>& DialogText::fontCharSets() {
    return neet::FontCharSetTable();
}

// Reads the settings into the shared memory first, because the controls take their starting values
// from it. Change signals are connected only after filling, and the dialog registers itself and
// starts its timer last, when all the controls exist.
DialogText::DialogText(QWidget* parent) : QDialog(parent) {
    neet::RemoveHelpButton(*this);
    setWindowTitle(T(kTextEditTitle));
    readSettings();
    TTextDialogMemory& m = memory();
    auto* top = new QVBoxLayout(this);

    auto* row1 = new QHBoxLayout;
    fontCombo = new QComboBox(this);
    fontCombo->setMaxVisibleItems(30);
    // One entry per name and in table order, so an index of this box is also an index into
    // fontNames() and fontCharSets().
    for (const std::wstring& name : fontNames()) fontCombo->addItem(QString::fromStdWString(name));
    search = new QPushButton(T(kTextEditSearch), this);
    row1->addWidget(Caption(T(kTextEditFontName), this), 2);
    row1->addWidget(fontCombo, 5);
    row1->addWidget(search, 1);
    top->addLayout(row1);

    auto* row2 = new QHBoxLayout;
    sizeCombo = new QComboBox(this);
    sizeCombo->setEditable(true);
    // The default completer of an editable QComboBox would finish a typed "1" as a listed size
    // such as "10".
    sizeCombo->setCompleter(nullptr);
    sizeCombo->setMaxVisibleItems(30);
    for (const char* size : {"3", "6", "8", "10", "12", "14", "18", "24", "30", "36", "48", "60",
                             "72", "96", "128", "196", "256", "512"})
        sizeCombo->addItem(QString::fromLatin1(size));
    auto* validator = new QDoubleValidator(kSizeMin, kSizeMax, 1, sizeCombo);
    // Standard notation keeps exponents such as "1e2" from being accepted.
    validator->setNotation(QDoubleValidator::StandardNotation);
    sizeCombo->setValidator(validator);
    minus = new QToolButton(this);
    minus->setText(QStringLiteral("-"));
    plus = new QToolButton(this);
    plus->setText(QStringLiteral("+"));
    unitCombo = new QComboBox(this);
    unitCombo->addItems({QStringLiteral("pt"), QStringLiteral("pixel")});
    antialias = new QCheckBox(T(kTextEditAntialias), this);
    row2->addWidget(Caption(T(kTextEditSize), this), 100);
    row2->addWidget(sizeCombo, 75);
    row2->addWidget(minus);
    row2->addWidget(plus);
    row2->addWidget(unitCombo, 75);
    row2->addWidget(antialias, 150);
    top->addLayout(row2);

    auto* row3 = new QHBoxLayout;
    charSpacing = new QSpinBox(this);
    charSpacing->setRange(-512, 512);
    lineSpacing = new QSpinBox(this);
    lineSpacing->setRange(-512, 512);
    row3->addWidget(Caption(T(kTextEditCharSpacing), this), 4);
    row3->addWidget(charSpacing, 3);
    row3->addWidget(new QLabel(this), 1);
    row3->addWidget(Caption(T(kTextEditLineSpacing), this), 4);
    row3->addWidget(lineSpacing, 3);
    top->addLayout(row3);

    auto* row4 = new QHBoxLayout;
    alignCombo = new QComboBox(this);
    alignCombo->addItems({T(kTextEditAlignLeft), T(kTextEditAlignCenter), T(kTextEditAlignRight)});
    bold = new QCheckBox(T(kTextEditBold), this);
    italic = new QCheckBox(T(kTextEditItalic), this);
    strike = new QCheckBox(T(kTextEditStrike), this);
    row4->addWidget(alignCombo);
    row4->addWidget(bold);
    row4->addWidget(italic);
    row4->addWidget(strike);
    top->addLayout(row4);

    auto* row5 = new QHBoxLayout;
    // Points into the shared memory, not to a copy: a picked colour is what storeTextStyle later
    // reads.
    textColor = new WidgetTextColor(&m.textColor, this);
    row5->addWidget(Caption(T(kTextEditColor), this), 2);
    row5->addWidget(textColor, 1);
    row5->addStretch(5);
    top->addLayout(row5);

    // Builds one edge row and hands its controls back through the references, so that both edges
    // get the same layout and range.
    auto edgeRow = [&](const QString& suffix, QSpinBox*& width, QLabel*& colourCaption,
                       WidgetTextColor*& swatch, uint32_t* colour, QPushButton*& button,
                       int buttonText) {
        auto* row = new QHBoxLayout;
        width = new QSpinBox(this);
        width->setRange(0, 32);
        width->setValue(0);
        colourCaption = Caption(T(kTextEditEdgeColor) + suffix, this);
        swatch = new WidgetTextColor(colour, this);
        button = new QPushButton(T(buttonText), this);
        button->setMaximumHeight(neet::ScaleUI(24));
        row->addWidget(Caption(T(kTextEditEdgeWidth) + suffix, this), 1);
        row->addWidget(width, 1);
        row->addWidget(Caption(QStringLiteral("px"), this), 1);
        row->addStretch();
        row->addWidget(colourCaption, 1);
        row->addWidget(swatch, 1);
        row->addWidget(button, 2);
        top->addLayout(row);
    };
    edgeRow(QStringLiteral(" 1"), edge1, edgeColorCaption1, edgeColor1, &m.edgeColor, clear,
            kTextEditClear);
    edgeRow(QStringLiteral(" 2"), edge2, edgeColorCaption2, edgeColor2, &m.edgeColor2, exchange,
            kTextEditExchange);

    auto* row8 = new QHBoxLayout;
    rotSlider = new QSlider(Qt::Horizontal, this);
    rotSlider->setRange(-180, 180);
    rotSlider->setValue(0);
    rotCombo = new QComboBox(this);
    makeNumberBox(rotCombo);
    for (const char* angle : {"-180", "-135", "-90", "-45", "0", "45", "90", "135", "180"})
        rotCombo->addItem(QString::fromLatin1(angle));
    // Filling the list selected its first entry, "-180". Deselecting also clears the edit text, so
    // the "0" has to be set afterwards.
    rotCombo->setCurrentIndex(-1);
    rotCombo->setEditText(QStringLiteral("0"));
    row8->addWidget(Caption(T(kTextEditRotation), this), 2);
    row8->addWidget(rotSlider, 4);
    row8->addWidget(rotCombo, 1);
    row8->addWidget(Caption(T(kTextEditDegrees), this), 1);
    top->addLayout(row8);

    edit = new QPlainTextEdit(this);
    top->addWidget(edit);
    buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    top->addWidget(buttons);

    // The remembered values; signals are connected afterwards so that filling marks nothing.
    sizeCombo->setEditText(SizeText(m.size));
    unitCombo->setCurrentIndex(m.unit);
    antialias->setChecked(m.antialias);
    charSpacing->setValue(m.charSpacing);
    lineSpacing->setValue(m.lineSpacing);
    alignCombo->setCurrentIndex(m.align);
    bold->setChecked(m.bold);
    italic->setChecked(m.italic);
    strike->setChecked(m.strike);
    // An index past the installed fonts selects nothing, and storeTextStyle then leaves the
    // record's font as it is.
    fontCombo->setCurrentIndex(m.fontIndex < fontCombo->count() ? m.fontIndex : -1);

    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // activated comes only from the user's choice, so setCurrentIndex in loadTextStyle or
    // selectFont doesn't run the slot.
    connect(fontCombo, QOverload<int>::of(&QComboBox::activated), this, &DialogText::onFontSelect);
    connect(search, &QPushButton::clicked, this, &DialogText::onFontPreview);
    connect(sizeCombo, &QComboBox::editTextChanged, this, &DialogText::onCharSize);
    connect(minus, &QToolButton::clicked, this, &DialogText::onSizeMinus);
    connect(plus, &QToolButton::clicked, this, &DialogText::onSizePlus);
    connect(charSpacing, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &DialogText::onCharSpacing);
    connect(lineSpacing, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &DialogText::onLineSpacing);
    connect(edge1, QOverload<int>::of(&QSpinBox::valueChanged), this, &DialogText::onEdge);
    connect(edge2, QOverload<int>::of(&QSpinBox::valueChanged), this, &DialogText::onEdge);
    connect(clear, &QPushButton::clicked, this, &DialogText::onClear);
    connect(exchange, &QPushButton::clicked, this, &DialogText::onSwap);
    // A click on a choice is no typing: it skips the quiet second, so that the canvas shows it
    // before the user can reach OK.
    const auto picked = [this] {
        // The order matters: this slot calls markChanged, which starts the quiet second, and
        // changedNow then cancels it.
        onBoldItalicStrike();
        changedNow();
    };
    for (QCheckBox* box : {bold, italic, strike, antialias})
        connect(box, &QCheckBox::clicked, this, picked);
    for (QComboBox* box : {alignCombo, unitCombo})
        connect(box, QOverload<int>::of(&QComboBox::activated), this, picked);
    connect(edit, &QPlainTextEdit::textChanged, this, &DialogText::onBoldItalicStrike);
    connect(rotSlider, &QSlider::sliderMoved, this, &DialogText::onSliderRot);
    connect(rotSlider, &QSlider::valueChanged, this, &DialogText::onSliderRot);
    connect(rotSlider, &QSlider::sliderReleased, this, &DialogText::onSliderRotDone);
    connect(rotCombo, QOverload<int>::of(&QComboBox::activated), this, &DialogText::onComboRot);
    connect(rotCombo, &QComboBox::editTextChanged, this, &DialogText::onComboRot2);

    updateEdgeStates();
    updateOkButton();
    g_current = this;
    // Runs for the life of the dialog; a tick with nothing pending returns at once.
    timerId = startTimer(kTickMs, Qt::CoarseTimer);
}

// Clears the pointer only if it is still this dialog's, so that a newer dialog stays registered.
DialogText::~DialogText() {
    // The swatches and the chooser must not reach a dialog that is gone.
    if (g_current == this) g_current = nullptr;
}

QSize DialogText::sizeHint() const {
    // Only the width is a real wish; the layout's minimum size raises the height of 1 to what the
    // rows need.
    return QSize(450, 1);
}

QPushButton* DialogText::okButton() const {
    return buttons->button(QDialogButtonBox::Ok);
}

// Each key only when present, and only a value the controls can take: a stray text, a NaN or
// a huge number from the file leaves the remembered value alone.
void DialogText::readSettings() {
    const QSettings* settings = MainSettings();
    if (!settings) return;
    TTextDialogMemory& m = memory();
    bool ok = false;
    if (settings->contains(kKeyFontIndex)) {
        const int index = settings->value(kKeyFontIndex).toString().toInt(&ok);
        // The index is stored, not the name, so it is checked against the fonts present now.
        if (ok && index >= 0 && size_t(index) < fontNames().size()) m.fontIndex = index;
    }
    if (settings->contains(kKeyFontSize)) {
        const double size = settings->value(kKeyFontSize).toString().toDouble(&ok);
        if (ok && std::isfinite(size) && size >= kSizeMin && size <= kSizeMax) m.size = size;
    }
    if (settings->contains(kKeyFontUnit)) {
        const int unit = settings->value(kKeyFontUnit).toString().toInt(&ok);
        if (ok && (unit == 0 || unit == 1)) m.unit = unit;
    }
}

// Saves font, size and unit only. The other remembered values are not written to the settings.
void DialogText::writeSettings() const {
    QSettings* settings = MainSettings();
    if (!settings) return;
    const TTextDialogMemory& m = memory();
    settings->setValue(kKeyFontIndex, m.fontIndex);
    settings->setValue(kKeyFontSize, m.size);
    settings->setValue(kKeyFontUnit, m.unit);
}

// Each call restarts the quiet second, so continuous typing or dragging keeps putting the preview
// off.
void DialogText::markChanged() {
    lastChange = neet::GetTimeMs();
    pending = true;
}

void DialogText::changedNow() {
    // 0 is no time here but the sign for previewTick to skip the wait.
    lastChange = 0;
    pending = true;
}

bool DialogText::pixelsUnit() const {
    return unitCombo->currentIndex() == 1;
}

void DialogText::updateEdgeStates() {
    const TEdgeStates s = EdgeStates(edge1->value(), edge2->value());
    edgeColorCaption1->setEnabled(s.color1);
    edgeColorCaption2->setEnabled(s.color2);
    edge2->setEnabled(s.width2);
    exchange->setEnabled(s.exchange);
}

bool DialogText::updateOkButton() {
    const bool has = EditorHasText(edit->toPlainText());
    if (QPushButton* ok = okButton()) ok->setEnabled(has);
    return has;
}

// Clearing the editor runs onBoldItalicStrike through textChanged and so marks a change. That is
// why pending is reset last; otherwise an empty text would be previewed.
void DialogText::beginNewText(bool antialiasOn) {
    edit->clear();
    if (QPushButton* ok = okButton()) ok->setEnabled(false);
    antialias->setChecked(antialiasOn);
    memory().textColor = neet::CMangaManager::Instance().GetBrushManager()->GetForeColor();
    updateEdgeStates();
    pending = false;
}

// setCurrentIndex doesn't emit activated, so the memory and the change mark that onFontSelect
// would set are set here as well.
void DialogText::selectFont(int index) {
    if (index < 0 || index >= fontCombo->count()) return;
    fontCombo->setCurrentIndex(index);
    memory().fontIndex = index;
    changedNow();
}

// With a null layer no target is bound, and preview() draws into the current layer with shape -1.
void DialogText::setPreviewTarget(WidgetCanvas* canvas, neet::CMangaLayer* layer, int shape) {
    targetCanvas = canvas;
    targetLayer = layer;
    targetShape = shape;
}

// --- Slots -------------------------------------------------------------------------------------

void DialogText::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    const TTextDialogMemory& m = memory();
    // False until a dialog has been hidden once with this memory; until then the dialog is centred
    // on the main window.
    if (m.hasGeometry) {
        move(m.geometry.topLeft());
        resize(m.geometry.size());
    } else if (QWidget* main = parentWidget() ? parentWidget()->window() : nullptr) {
        neet::CenterOnMainWindow(*this, *main);
    }
}

void DialogText::hideEvent(QHideEvent* event) {
    TTextDialogMemory& m = memory();
    m.hasGeometry = true;
    // pos() includes the window frame, as move() in showEvent expects, so the dialog doesn't creep
    // by the frame's size at each opening. OK and Cancel both hide the dialog, so both come
    // through here.
    m.geometry = QRect(pos(), size());
    writeSettings();
    QDialog::hideEvent(event);
}

void DialogText::onFontSelect(int index) {
    memory().fontIndex = index;
    changedNow();
}

void DialogText::onFontPreview(bool /*b*/) {
    auto* chooser = new DialogTextFont(this);
    chooser->scrollToFont(std::max(fontCombo->currentIndex(), 0));
    // The timer keeps firing inside exec(), so a change marked while the chooser is open is still
    // previewed.
    chooser->exec();
    delete chooser;
}

void DialogText::onCharSize() {
    markChanged();
    memory().size = SizeFromText(sizeCombo->currentText());
}

void DialogText::onCharSpacing(int value) {
    markChanged();
    memory().charSpacing = value;
}

void DialogText::onLineSpacing(int value) {
    markChanged();
    memory().lineSpacing = value;
}

void DialogText::onEdge(int /*value*/) {
    markChanged();
    updateEdgeStates();
}

void DialogText::onClear(bool /*b*/) {
    resetEdgeColors();
    // Setting a width to a new value runs onEdge, which starts the quiet second; changedNow has to
    // come after both.
    edge1->setValue(0);
    edge2->setValue(0);
    update();
    changedNow();
    updateEdgeStates();
}

void DialogText::onSwap(bool /*b*/) {
    TTextDialogMemory& m = memory();
    // The swatches keep their pointers, so swapping the two values trades the colours they show at
    // the next paint.
    std::swap(m.edgeColor, m.edgeColor2);
    const int w1 = edge1->value();
    const int w2 = edge2->value();
    // Width 1 first, so that the second box is enabled before it takes its value.
    edge1->setValue(w2);
    updateEdgeStates();
    edge2->setValue(w1);
    update();
    changedNow();
    updateEdgeStates();
}

// Also serves the editor's textChanged and the alignment and unit lists. Only antialias and unit
// are remembered at once; alignment, bold, italic and strike wait for storeTextStyle.
void DialogText::onBoldItalicStrike() {
    markChanged();
    memory().antialias = antialias->isChecked();
    memory().unit = unitCombo->currentIndex();
    updateOkButton();
}

void DialogText::onSizeMinus() {
    const QString text = SizeMinusText(sizeCombo->currentText(), pixelsUnit());
    // An empty text means there is no step to take, and the size stays as typed.
    if (text.isEmpty()) return;
    // Reaches onCharSize through editTextChanged, which stores the new size and starts the quiet
    // second that changedNow then ends.
    sizeCombo->lineEdit()->setText(text);
    changedNow();
}

void DialogText::onSizePlus() {
    const QString text = SizePlusText(sizeCombo->currentText(), pixelsUnit());
    if (text.isEmpty()) return;
    sizeCombo->lineEdit()->setText(text);
    changedNow();
}

void DialogText::onSliderRot(int value) {
    // A new text runs onComboRot2 and with it changedNow. markChanged has to follow, so that
    // dragging waits for a pause instead of drawing at each tick; releasing the slider ends the
    // wait.
    rotCombo->setEditText(QString::number(value));
    markChanged();
}

void DialogText::onSliderRotDone() {
    changedNow();
}

// Text that is no whole number yet, such as a lone "-", changes nothing. The slider holds the
// value to its range, so "200" sets it to 180 while the box keeps the text.
void DialogText::applyRotationText(const QString& text) {
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok) return;
    // Otherwise the slider's valueChanged would write into the box the user is typing in.
    rotSlider->blockSignals(true);
    rotSlider->setValue(value);
    rotSlider->blockSignals(false);
    changedNow();
}

void DialogText::onComboRot(int /*index*/) {
    applyRotationText(rotCombo->currentText());
}

void DialogText::onComboRot2(QString str) {
    applyRotationText(str);
}

// --- Record ------------------------------------------------------------------------------------

void DialogText::loadTextStyle(const neet::CTextData& text) {
    // Signals are blocked here and below, so that showing a record doesn't count as a change and
    // trigger a preview.
    edit->blockSignals(true);
    edit->setPlainText(LinesToEditor(text.lines));
    edit->blockSignals(false);
    pending = false;
    // A face that is not installed stays the text's own: with no current entry the record keeps
    // it, rather than taking whatever face the box showed before.
    const int index = FontIndexOf(fontNames(), text.font);
    fontCombo->setCurrentIndex(index);
    sizeCombo->blockSignals(true);
    sizeCombo->setEditText(SizeText(std::isfinite(text.cs) ? text.cs : 0.0));
    sizeCombo->blockSignals(false);
    unitCombo->setCurrentIndex(text.unit == 1 ? 1 : 0);
    // Limits before converting, since a double beyond the int range can't be cast. Fractions are
    // cut, 3.9 to 3, and NaN and infinity give 0.
    const auto whole = [](double v) {
        return std::isfinite(v) ? static_cast<int>(std::max(std::min(v, 512.0), -512.0)) : 0;
    };
    for (QSpinBox* box : {charSpacing, lineSpacing, edge1, edge2}) box->blockSignals(true);
    charSpacing->setValue(whole(text.cm));
    lineSpacing->setValue(whole(text.lm));
    antialias->setChecked(text.antialias);
    alignCombo->setCurrentIndex(text.align >= 0 && text.align <= 2 ? text.align : 0);
    bold->setChecked(text.bold);
    italic->setChecked(text.italic);
    strike->setChecked(text.strike);
    TTextDialogMemory& m = memory();
    m.textColor = text.color;
    edge1->setValue(text.edgePixel);
    edge2->setValue(text.edgePixel2);
    for (QSpinBox* box : {charSpacing, lineSpacing, edge1, edge2}) box->blockSignals(false);
    // The colour of an edge without width is not taken over, so the remembered one stays ready for
    // when an edge is switched on.
    if (text.edgePixel > 0) m.edgeColor = text.edgeColor;
    if (text.edgePixel2 > 0) m.edgeColor2 = text.edgeColor2;
    const int degrees = RotationDegrees(text.rotRad);
    rotSlider->blockSignals(true);
    rotSlider->setValue(degrees);
    rotSlider->blockSignals(false);
    rotCombo->blockSignals(true);
    // Drops the selected entry first, since an angle such as 37 is not in the list. This also
    // clears the text, so the angle is written after it.
    rotCombo->setCurrentIndex(-1);
    rotCombo->setEditText(QString::number(degrees));
    rotCombo->blockSignals(false);
    updateOkButton();
    updateEdgeStates();
    update();
}

void DialogText::storeTextStyle(neet::CTextData& text) {
    text.lines = EditorLines(edit->toPlainText());
    text.cs = SizeFromText(sizeCombo->currentText());
    text.unit = unitCombo->currentIndex() == 1 ? 1 : 0;
    text.cm = charSpacing->value();
    text.lm = lineSpacing->value();
    text.antialias = antialias->isChecked();
    // Taken from the slider, which always holds a whole angle within -180..180, whatever
    // half-typed text the box shows.
    text.rotRad = RotationRadians(rotSlider->value());
    text.align = std::max(alignCombo->currentIndex(), 0);
    text.bold = bold->isChecked();
    text.italic = italic->isChecked();
    text.strike = strike->isChecked();
    const int index = fontCombo->currentIndex();
    // With no face selected, the record keeps its font, character set and column flag.
    if (index >= 0 && size_t(index) < fontNames().size()) {
        const std::wstring& face = fontNames()[size_t(index)];
        const int32_t charSet =
            size_t(index) < fontCharSets().size() ? fontCharSets()[size_t(index)] : 0;
        text.SetFont(face, charSet);
        // A leading '@' is how Windows names the vertical variant of a face.
        text.column = !face.empty() && face[0] == L'@';
    }
    const TTextDialogMemory& mc = memory();
    text.color = mc.textColor;
    text.edgeColor = mc.edgeColor;
    text.edgePixel = edge1->value();
    text.edgeColor2 = mc.edgeColor2;
    text.edgePixel2 = edge2->value();
    TTextDialogMemory& m = memory();
    // The size, unit, antialias and spacing slots store their values as they change; these four
    // are remembered only here.
    m.align = text.align;
    m.bold = text.bold;
    m.italic = text.italic;
    m.strike = text.strike;
}

// --- Preview -----------------------------------------------------------------------------------

// OK commits the controls as they stand; a change still waiting for its preview is drawn first,
// so that the last preview and the committed text are one and the same.
void DialogText::accept() {
    if (pending) {
        pending = false;
        preview();
    }
    QDialog::accept();
}

void DialogText::timerEvent(QTimerEvent* event) {
    // Timers that Qt or the base class started on this object must still get to the base class.
    if (event->timerId() != timerId) {
        QDialog::timerEvent(event);
        return;
    }
    previewTick();
}

void DialogText::previewTick() {
    if (!pending) return;
    // For a change marked at 5000 ms, ticks before 6000 do nothing, and a new change at 5800 moves
    // that to 6800.
    if (lastChange != 0 && neet::GetTimeMs() - lastChange < kQuietMs) return;
    // Cleared before drawing, so a change marked during the preview stays pending for a later
    // tick.
    pending = false;
    preview();
}

// Draws the controls' state into the bound layer, or the current one when none is bound. Each
// missing piece ends it quietly, and the change is not retried because the callers have already
// cleared pending.
void DialogText::preview() {
    WidgetCanvas* canvas = WidgetCanvas::host().currentCanvas();
    if (!canvas) return;
    neet::CMangaEngine* engine = canvas->engine();
    if (!engine) return;
    neet::CMangaLayer* layer = engine->GetLayer(engine->GetLayers()->GetCurrent());
    // A bound target is the only layer a preview may change: a preview that followed the current
    // layer would write this text into whichever layer became current meanwhile.
    if (targetLayer) {
        // Another canvas may have become current while the dialog is open; the bound layer belongs
        // to the first one.
        if (canvas != targetCanvas) return;
        // Must come before the layer is used: it may have been removed since it was bound, which
        // would leave a dangling pointer.
        if (!textpreview::HoldsLayer(*engine, targetLayer)) return;
        layer = targetLayer;
    }
    if (!layer) return;
    neet::CWaitCursorScope wait;
    // A false result skips the count, the canvas update and the panel refresh, so previews counts
    // only those that were drawn.
    if (!textpreview::PreviewInto(*this, *engine, *layer, targetLayer ? targetShape : -1)) return;
    ++previews;
    canvas->onUpdateDirty();
    WidgetCanvas::host().refreshPanels(neet::refresh::LAYER_R);
}
