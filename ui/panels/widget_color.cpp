/*
 * Shows and edits the foreground colour through swatches, channel fields with a hex code, and a
 * picker. These parts share one CToolOptions: an edit is written there first, then a signal tells
 * WidgetColor, which refreshes the other parts and emits foregroundChanged. Swapping the two
 * colours is the exception, as it is passed outwards as a request. WidgetRGBCode can also work
 * apart from the foreground: in mode 1 it edits a target colour and reports through a callback.
 */
#include "ui/panels/widget_color.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QCursor>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <algorithm>

#include "base/system/ui_scale.h"
#include "image/plain/image_ops.h"
#include "image/qt/screen_image.h"
#include "text/messages/general_text.h"
#include "ui/panels/panels_internal.h"
#include "ui/widgets/clickable_label.h"
#include "ui/widgets/color_picker.h"
#include "ui/widgets/widget_color_picker.h"

namespace {

uint32_t windowColour(const QWidget* widget) {
    return widget->palette().color(QPalette::Window).rgba();
}

// The swatch views are square, their side truncated from the scale.
int swatchViewSide() {
    // At a scale of 1.25 this is 37, from 37.5.
    return int(neet::GetUIScale() * 30);
}

void drawForeBackSwatches(neet::CImage32& image, uint32_t fore, uint32_t back, int size, int swatch,
                          bool foreActive, double uiScale) {
    // The background square is drawn first, at the bottom right, so the foreground square overlaps
    // it. With size 30 and swatch 21 the offset is 9, leaving a 9 pixel strip of the background
    // visible at the right and bottom.
    const int t = swatchFrameThickness(uiScale);
    const int off = size - swatch;
    neet::FillRect(image, off, off, swatch, swatch, back | 0xFF000000u);
    drawRectFrame(image, off, off, swatch, swatch, 0xFF000000u, 128, t);
    neet::FillRect(image, 0, 0, swatch, swatch, fore);
    if (foreActive) {
        drawRectFrame(image, 0, 0, swatch, swatch, 0xFF303030u, 255, t);
        // The light frame lies just inside the dark one, so it starts t further in and loses t on
        // both sides. The pair marks the foreground as the active colour.
        drawRectFrame(image, t, t, swatch - 2 * t, swatch - 2 * t, 0xFFD0D0D0u, 255, t);
    } else {
        drawRectFrame(image, 0, 0, swatch, swatch, 0xFF000000u, 128, t);
    }
}

}  // namespace

QString colorCodeText(uint32_t colour) {
    // The mask drops the alpha byte, and short values are padded: 0xFF00A0FF gives 00A0FF.
    return QString::asprintf("%06X", colour & 0xFFFFFFu);
}

// Takes six hex digits, or seven characters of which the first is dropped. The outputs are written
// after the last digit has passed, so a false return leaves them as they were. The display text
// keeps the case of the input.
bool parseColorCode(const QString& text, uint32_t& colour, QString& display) {
    QString code;
    if (text.size() == 6) {
        code = text;
    } else if (text.size() == 7) {
        code = text.mid(1);
    } else {
        return false;
    }
    uint32_t value = 0;
    for (QChar c : code) {
        // isDigit also accepts digits of other scripts, so the test below 128 limits it to 0 to 9
        // before the subtraction.
        const int digit = c.isDigit() && c.unicode() < 128 ? c.unicode() - '0'
                          : (c >= 'a' && c <= 'f')         ? c.unicode() - 'a' + 10
                          : (c >= 'A' && c <= 'F')         ? c.unicode() - 'A' + 10
                                                           : -1;
        if (digit < 0) return false;
        // Each digit shifts the earlier ones up by four bits: 1 then A gives 1 * 16 + 10 = 26. Six
        // digits fill 24 bits, so the alpha set below cannot collide with them.
        value = value * 16 + uint32_t(digit);
    }
    colour = 0xFF000000u | value;
    display = QStringLiteral("#") + code;
    return true;
}

// --- Swatches ----------------------------------------------------------------------------------

WidgetColorSwatch::WidgetColorSwatch(neet::CToolOptions* opts, QWidget* parent)
    : QWidget(parent), options(opts) {
    // Fixed in both directions, so the layout gives the widget the size of its hint.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize WidgetColorSwatch::sizeHint() const {
    return QSize(neet::ScaleUI(30), neet::ScaleUI(30));
}

void WidgetForeBG::paintEvent(QPaintEvent*) {
    const int size = swatchViewSide();
    neet::CImageView view(size, size);
    neet::Fill(view, windowColour(this));
    // The division comes first and truncates: a side of 30 gives 7 * 3 = 21, not 22.
    drawForeBackSwatches(view, options->GetForeColor(), options->GetBackColor(), size, size / 4 * 3,
                         !options->IsTransparent(), neet::GetUIScale());
    QPainter painter(this);
    view.DrawAtOrigin(&painter);
}

void WidgetForeBG::mousePressEvent(QMouseEvent*) {
    // A press has two meanings. With the foreground active it asks for a swap, which the listener
    // carries out; with transparent active it just returns to the foreground and leaves both
    // colours in place.
    if (!options->IsTransparent()) {
        emit swapRequested();
        return;
    }
    options->transparent = 0;
    emit reactivated();
}

void WidgetTransparentButton::paintEvent(QPaintEvent*) {
    const int size = swatchViewSide();
    neet::CImageView view(size, size);
    neet::Fill(view, windowColour(this));
    drawTransparentSwatch(view, 4, options->IsTransparent(), neet::GetUIScale());
    QPainter painter(this);
    view.DrawAtOrigin(&painter);
}

void WidgetTransparentButton::mousePressEvent(QMouseEvent*) {
    options->transparent = 1;
    emit selected();
}

// --- Fields and code ---------------------------------------------------------------------------

WidgetRGBCode::WidgetRGBCode(neet::CToolOptions* opts, QWidget* parent)
    : QWidget(parent), options(opts) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Typing may go past 255; editChannel clamps the value, so 300 is taken as 255.
    auto* validator = new QIntValidator(0, 9999, this);
    const char* const names[3] = {"R", "G", "B"};
    const char* const handlers[3] = {SLOT(onEditRed()), SLOT(onEditGreen()), SLOT(onEditBlue())};
    for (int i = 0; i < 3; ++i) {
        auto* row = new QHBoxLayout;
        row->addWidget(new QLabel(QString::fromLatin1(names[i]), this));
        edits[i] = new QLineEdit(QStringLiteral("0"), this);
        edits[i]->setFocusPolicy(Qt::ClickFocus);
        edits[i]->setValidator(validator);
        // textEdited reports typing but not setText, so refreshing the fields from code does not
        // start another edit.
        connect(edits[i], SIGNAL(textEdited(QString)), this, handlers[i]);
        row->addWidget(edits[i]);
        layout->addLayout(row);
    }
    label = new ClickableLabel(this);
    label->setText(QStringLiteral("#000000"));
    // The code's width changes with its digits; were the column to follow it, the picker beside
    // would shrink and grow under a drag.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    connect(label, SIGNAL(clicked()), this, SLOT(onColorCode()));
    layout->addWidget(label);
    layout->addStretch();
    // The actions belong to this widget and not to a menu, so prepareCodeMenu can set their texts
    // and states before a menu exists.
    actCopy1 = new QAction(this);
    actCopy2 = new QAction(this);
    actPaste = new QAction(this);
    connect(actCopy1, SIGNAL(triggered(bool)), this, SLOT(onActCopy1(bool)));
    connect(actCopy2, SIGNAL(triggered(bool)), this, SLOT(onActCopy2(bool)));
    connect(actPaste, SIGNAL(triggered(bool)), this, SLOT(onActPaste(bool)));
}

uint32_t WidgetRGBCode::currentColor() const {
    // With no target set in mode 1, opaque black stands in for the colour.
    if (mode == 1) return target ? target->color() : 0xFF000000u;
    return options->GetForeColor();
}

void WidgetRGBCode::setColorCode(uint32_t colour) {
    // Splits the colour into its bytes: 0xFF102030 shows 16, 32 and 48.
    edits[0]->setText(QString::number((colour >> 16) & 0xFF));
    edits[1]->setText(QString::number((colour >> 8) & 0xFF));
    edits[2]->setText(QString::number(colour & 0xFF));
    setCodeText(colour);
}

// Kept apart from setColorCode so that an edit in mode 1 can refresh the code without rewriting
// the field being typed in.
void WidgetRGBCode::setCodeText(uint32_t colour) {
    label->setText(QStringLiteral("#") + colorCodeText(colour));
}

void WidgetRGBCode::clearEditFocus() {
    for (QLineEdit* e : edits) e->clearFocus();
}

void WidgetRGBCode::applyColor(uint32_t colour, bool fromPaste) {
    if (mode == 1) {
        // Mode 1 needs both the callback and the target; with either unset the edit is dropped.
        // The value is stored before the callback runs, so the callback can read the new colour
        // from the target.
        if (!callback || !target) return;
        target->setValue(colour);
        setCodeText(colour);
        callback();
        return;
    }
    // The fields and code are not refreshed here. The signal's receiver does it, and thereby also
    // replaces an out-of-range entry with its clamped value.
    options->SetForeColor(colour);
    emit foregroundEdited(fromPaste);
}

void WidgetRGBCode::editChannel(int channel, int shift) {
    bool ok = false;
    const int value = edits[channel]->text().toInt(&ok);
    // An emptied field has no number, so the colour stays as it is while the user types a new one.
    if (!ok) return;
    const uint32_t byte = uint32_t(std::min(std::max(value, 0), 255));
    // Clears one byte and puts the new one in its place: 0xFF102030 with green 64 and shift 8
    // becomes 0xFF100030, then 0xFF104030. Alpha and the other channels are kept.
    const uint32_t colour = (currentColor() & ~(0xFFu << shift)) | (byte << shift);
    applyColor(colour, false);
}

void WidgetRGBCode::onEditRed() {
    editChannel(0, 16);
}

void WidgetRGBCode::onEditGreen() {
    editChannel(1, 8);
}

void WidgetRGBCode::onEditBlue() {
    editChannel(2, 0);
}

void WidgetRGBCode::prepareCodeMenu() {
    const QString code = colorCodeText(currentColor());
    actCopy1->setText(uiTextGeneral(2300) + " (" + code + ")");
    actCopy2->setText(uiTextGeneral(2300) + " (#" + code + ")");
    // Disabled until the clipboard proves to hold a colour code. The parsed value is kept in
    // pasted, so onActPaste applies the colour named in the menu even if the clipboard changes in
    // the meantime.
    actPaste->setEnabled(false);
    QString display;
    uint32_t colour = 0;
    if (parseColorCode(QApplication::clipboard()->text(), colour, display)) {
        pasted = colour;
        actPaste->setEnabled(true);
    }
    actPaste->setText(actPaste->isEnabled() ? uiTextGeneral(2301) + " (" + display + ")"
                                            : uiTextGeneral(2301));
}

void WidgetRGBCode::onColorCode() {
    prepareCodeMenu();
    // The menu can live on the stack because exec returns when it closes, and adding existing
    // actions does not hand over their ownership.
    QMenu menu(this);
    menu.addAction(actCopy1);
    menu.addAction(actCopy2);
    menu.addSeparator();
    menu.addAction(actPaste);
    menu.exec(QCursor::pos());
}

void WidgetRGBCode::onActCopy1(bool) {
    QApplication::clipboard()->setText(colorCodeText(currentColor()));
}

void WidgetRGBCode::onActCopy2(bool) {
    QApplication::clipboard()->setText(QStringLiteral("#") + colorCodeText(currentColor()));
}

void WidgetRGBCode::onActPaste(bool) {
    // In mode 1 applyColor refreshes the code alone, so the channel fields are filled here. In
    // mode 0 the receiver of foregroundEdited refreshes them.
    if (mode == 1) setColorCode(pasted);
    applyColor(pasted, true);
}

// --- Info column -------------------------------------------------------------------------------

WidgetColorInfo::WidgetColorInfo(neet::CToolOptions* opts, QWidget* parent)
    : QWidget(parent),
      options(opts),
      foreBG(new WidgetForeBG(opts, this)),
      toumei(new WidgetTransparentButton(opts, this)),
      rgbCode(new WidgetRGBCode(opts, this)) {
    rgbCode->setMode(0);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    auto* row = new QHBoxLayout;
    row->addWidget(foreBG);
    row->addWidget(toumei);
    layout->addLayout(row);
    layout->addWidget(rgbCode);
    layout->addStretch();
    // The width follows the hint while the height is ignored, which is why sizeHint gives a height
    // of just 1: the column must not dictate the panel's height.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Ignored);
}

QSize WidgetColorInfo::sizeHint() const {
    return QSize(neet::ScaleUI(55), 1);
}

// Takes the focus from the channel fields, not from this widget as the QWidget method of the same
// name would. That method is not virtual, so a call through a QWidget pointer does not come here.
void WidgetColorInfo::clearFocus() {
    rgbCode->clearEditFocus();
}

void WidgetColorInfo::updateControl() {
    rgbCode->setColorCode(options->GetForeColor());
    foreBG->update();
    toumei->update();
}

// --- Panel -------------------------------------------------------------------------------------

WidgetColor::WidgetColor(QWidget* parent, neet::CToolOptions* opts)
    : WidgetPanelFrame(QStringLiteral("WidgetColor"), parent),
      options(optionsOrDefault(opts)),
      colorInfo(new WidgetColorInfo(options, this)),
      colorPicker(new WidgetColorPicker(this, options)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    // The spare width goes to the picker, while the column keeps its fixed width.
    layout->addWidget(colorInfo, 1);
    layout->addWidget(colorPicker, 100);
    setMinimumHeight(neet::ScaleUI(90));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);

    connect(colorInfo->swatches(), &WidgetForeBG::swapRequested, this, &WidgetColor::swapRequested);
    // The foreground value is the same as before, so repainting is enough and the fields need no
    // new text.
    connect(colorInfo->swatches(), &WidgetForeBG::reactivated, this, [this] {
        repaintAll();
        emit foregroundChanged();
    });
    connect(colorInfo->transparentButton(), &WidgetTransparentButton::selected, this, [this] {
        repaintAll();
        emit foregroundChanged();
    });
    // A paste leaves the palette selection as it is; the window tells the two apart later.
    connect(colorInfo->code(), &WidgetRGBCode::foregroundEdited, this, [this](bool) {
        updateInfo();
        emit foregroundChanged();
    });
    // The picker is the source here, so just the column is refreshed; calling updateInfo would
    // also set the picker from the foreground in the middle of a drag.
    connect(colorPicker, &WidgetColorPicker::colorPicked, this, [this] {
        colorInfo->updateControl();
        emit foregroundChanged();
    });
    // The colour was already announced by colorPicked, so the release refreshes the column and
    // ends any field editing without a further foregroundChanged.
    connect(colorPicker, &WidgetColorPicker::colorReleased, this, [this] {
        colorInfo->updateControl();
        colorInfo->clearFocus();
    });
    connect(colorPicker, &WidgetColorPicker::layoutReset, colorInfo,
            &WidgetColorInfo::updateControl);
}

QSize WidgetColor::sizeHint() const {
    return QSize(neet::ScaleUI(240), neet::ScaleUI(120));
}

void WidgetColor::updateInfo() {
    // For a foreground changed outside the picker: both the picker and the column are brought to
    // the value in the options. No signal is emitted here, so a listener may call it without
    // starting a loop.
    colorPicker->syncFromForeground();
    colorInfo->updateControl();
}

void WidgetColor::repaintAll() {
    colorInfo->swatches()->update();
    colorInfo->transparentButton()->update();
    colorPicker->update();
}

void WidgetColor::setMode(int m) {
    // The picker's model holds the mode and mode() reads it back from there, so no second copy has
    // to be kept in step.
    colorPicker->setMode(m);
}

int WidgetColor::mode() const {
    return colorPicker->model().mode();
}
