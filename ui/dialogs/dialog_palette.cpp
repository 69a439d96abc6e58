#include "ui/dialogs/dialog_palette.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "base/system/ui_scale.h"
#include "image/qt/window_util.h"
#include "text/messages/general_text.h"
#include "text/messages/palette_text.h"
#include "ui/dialogs/dialog_memory.h"
#include "ui/dialogs/ok_cancel.h"

namespace {

constexpr int kTextGroupTitle = 4600;
constexpr int kTextAdd = 0;
constexpr int kTextName = 2;
constexpr int kTextPrevious = 3;
constexpr int kTextCurrent = 4;
constexpr int kHexTop = 0xFFFFFF;

PaletteColorAsker g_colorAsker;
PaletteGroupAsker g_groupAsker;

// Text that is not a decimal number counts as 0 and numbers are clamped: "300" gives 255, "-5"
// gives 0 and an empty field gives 0.
int ChannelOfText(const QString& text) {
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? qBound(0, value, 255) : 0;
}

// The field must have a validator, since the pointer is used unchecked. The text is copied because
// validate takes it by non-const reference.
bool HoldsValidText(const QLineEdit& field) {
    QString text = field.text();
    int pos = 0;
    return field.validator()->validate(text, pos) == QValidator::Acceptable;
}

QString SwatchStyle(const QString& hex) {
    return QStringLiteral(
               "background-color: #%1;border-style: solid; border-width: 1px; border-color: "
               "#BCBCBC;")
        .arg(hex);
}

}  // namespace

ValidatorDigits::ValidatorDigits(int base, int bottom, int top, QObject* parent)
    : QValidator(parent), base(base), bottom(bottom), top(top) {}

// An empty text is acceptable so that a field can be cleared before typing a new number. OK
// therefore stays enabled with an empty field, which is read as 0.
QValidator::State ValidatorDigits::validate(QString& text, int&) const {
    if (text.isEmpty()) return Acceptable;
    int value = 0;
    if (!ParseDigits(text, base, value) || value < bottom || value > top) return Invalid;
    return Acceptable;
}

// The first base characters of the digit string are the permitted ones, and a character's position
// there is its value. value is written on success alone, so a caller's earlier value survives a
// failure.
bool ParseDigits(const QString& text, int base, int& value) {
    if (text.isEmpty()) return false;
    const QString digits = QStringLiteral("0123456789abcdef").left(base);
    qint64 sum = 0;
    for (const QChar c : text) {
        const int digit = c.unicode() > 0x7F ? -1 : digits.indexOf(c.toLower());
        if (digit < 0) return false;
        sum = sum * base + digit;
        // Testing after each digit keeps the 64-bit sum far from overflow however long the text
        // is, because the sum being multiplied is never above 0x7FFFFFFF.
        if (sum > 0x7FFFFFFF) return false;
    }
    value = static_cast<int>(sum);
    return true;
}

// Channels "255", "128" and "" give 255 * 65536 + 128 * 256 + 0 = 16744448, which is padded to six
// digits as "FF8000".
QString PaletteHexOfChannels(const QString& red, const QString& green, const QString& blue) {
    const int value = ChannelOfText(red) * 65536 + ChannelOfText(green) * 256 + ChannelOfText(blue);
    return QStringLiteral("%1").arg(value, 6, 16, QLatin1Char('0')).toUpper();
}

// A short code fills from the right: "1F" is 31, so red and green are 0 and blue is 31.
void PaletteChannelsOfHex(const QString& hex, int& red, int& green, int& blue) {
    int value = 0;
    if (!ParseDigits(hex, 16, value)) value = 0;
    red = (value >> 16) & 0xFF;
    green = (value >> 8) & 0xFF;
    blue = value & 0xFF;
}

DialogPaletteName::DialogPaletteName(QWidget* parent)
    : DialogKeptPosition(parent, OtherDialogMemory().paletteColorPosition) {
    neet::RemoveHelpButton(*this);
    setWindowTitle(text(kTextAdd));
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    auto* box = new QVBoxLayout(this);

    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(new QLabel(text(kTextName), this), 1);
    nameEdit = new QLineEdit(PaletteDefaultName(), this);
    nameRow->addWidget(nameEdit, 3);
    box->addLayout(nameRow);

    auto* channelRow = new QHBoxLayout;
    // One validator serves all three fields. QLineEdit does not take ownership of it, so the
    // dialog is its parent.
    auto* channelRange = new ValidatorDigits(10, 0, 255, this);
    const char* const channelNames[3] = {"R", "G", "B"};
    for (int i = 0; i < 3; ++i) {
        channelRow->addWidget(new QLabel(QString::fromLatin1(channelNames[i]), this));
        channelEdits[i] = new QLineEdit(this);
        channelEdits[i]->setValidator(channelRange);
        channelRow->addWidget(channelEdits[i]);
        // textEdited fires for the user's typing but not for setText, so onTextEdited can rewrite
        // the other fields without calling itself again. textChanged fires for both, so updateOk
        // also sees values written by code.
        connect(channelEdits[i], &QLineEdit::textEdited, this, &DialogPaletteName::onTextEdited);
        connect(channelEdits[i], &QLineEdit::textChanged, this, &DialogPaletteName::updateOk);
    }
    box->addLayout(channelRow);

    auto* hexRow = new QHBoxLayout;
    hexRow->addStretch();
    hexRow->addWidget(new QLabel(QStringLiteral("#"), this));
    hexEdit = new QLineEdit(this);
    hexEdit->setValidator(new ValidatorDigits(16, 0, kHexTop, this));
    hexRow->addWidget(hexEdit);
    hexRow->addStretch();
    connect(hexEdit, &QLineEdit::textEdited, this, &DialogPaletteName::onTextEdited);
    connect(hexEdit, &QLineEdit::textChanged, this, &DialogPaletteName::updateOk);
    box->addLayout(hexRow);

    auto* swatches = new QGridLayout;
    const int captions[2] = {kTextPrevious, kTextCurrent};
    // Pointers to the members let one loop build both rows and still leave each label and box in
    // its own member.
    QLabel** labels[2] = {&previousText, &currentText};
    QWidget** boxes[2] = {&previousBox, &currentBox};
    for (int row = 0; row < 2; ++row) {
        swatches->addWidget(new QLabel(text(captions[row]), this), row, 0);
        *labels[row] = new QLabel(this);
        swatches->addWidget(*labels[row], row, 1);
        *boxes[row] = new QWidget(this);
        (*boxes[row])->setMinimumHeight(neet::ScaleUI(24));
        // A plain widget paints its style sheet's background only with this attribute.
        (*boxes[row])->setAttribute(Qt::WA_StyledBackground);
        swatches->addWidget(*boxes[row], row, 2);
    }
    box->addLayout(swatches);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // Kept so that updateOk can switch the button and accept can consult its state.
    okPush = buttons->button(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &DialogPaletteName::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    box->addWidget(buttons);
}

QString DialogPaletteName::text(int item) {
    return uiTextPalette(kPaletteTextDialog + item);
}

// setText does not emit textEdited, so the hex field and the swatches stay as they were until
// showEvent derives them from these channels.
void DialogPaletteName::setEntry(const QString& name, QRgb color) {
    nameEdit->setText(name);
    const int channels[3] = {qRed(color), qGreen(color), qBlue(color)};
    for (int i = 0; i < 3; ++i) channelEdits[i]->setText(QString::number(channels[i]));
}

QString DialogPaletteName::name() const {
    return nameEdit->text();
}

// Reads the channels, not the hex field; accept has brought the two into agreement by the time the
// dialog closes with OK. qRgb sets alpha to 255.
QRgb DialogPaletteName::color() const {
    return qRgb(ChannelOfText(channelEdits[0]->text()), ChannelOfText(channelEdits[1]->text()),
                ChannelOfText(channelEdits[2]->text()));
}

QSize DialogPaletteName::sizeHint() const {
    return QSize(neet::ScaleUI(250), 1);
}

void DialogPaletteName::resetRemembered() {
    OtherDialogMemory().paletteColorPosition.Forget();
}

QString DialogPaletteName::hexOfFields() const {
    return PaletteHexOfChannels(channelEdits[0]->text(), channelEdits[1]->text(),
                                channelEdits[2]->text());
}

void DialogPaletteName::showCurrent() {
    const QString hex = hexOfFields();
    currentBox->setStyleSheet(SwatchStyle(hex));
    currentText->setText(QLatin1Char('#') + hex);
}

// Text a caller wrote past the validators (a channel of 300) keeps OK off.
void DialogPaletteName::updateOk() {
    bool valid = HoldsValidText(*hexEdit);
    for (const QLineEdit* edit : channelEdits) valid = valid && HoldsValidText(*edit);
    okPush->setEnabled(valid);
}

// The field being typed in is the source and the other side is overwritten. A half-typed hex code
// counts at once: "FF" shows as 0, 0, 255. The hex text itself is not reformatted while it is
// being typed.
void DialogPaletteName::onTextEdited(const QString&) {
    if (sender() == hexEdit) {
        int channels[3];
        PaletteChannelsOfHex(hexEdit->text(), channels[0], channels[1], channels[2]);
        for (int i = 0; i < 3; ++i) channelEdits[i]->setText(QString::number(channels[i]));
    } else {
        hexEdit->setText(hexOfFields());
    }
    showCurrent();
}

// The state of OK is tested here too, because this slot can be called without the button. The
// channels are then rewritten from the hex field, so an empty channel becomes "0" and color()
// matches the code shown.
void DialogPaletteName::accept() {
    if (!okPush->isEnabled()) return;
    int channels[3];
    PaletteChannelsOfHex(hexEdit->text(), channels[0], channels[1], channels[2]);
    for (int i = 0; i < 3; ++i) channelEdits[i]->setText(QString::number(channels[i]));
    QDialog::accept();
}

// The previous swatch is set here and left alone by later edits, so it keeps the starting colour
// for comparison while showCurrent follows the fields.
void DialogPaletteName::showEvent(QShowEvent* event) {
    DialogKeptPosition::showEvent(event);
    const QString hex = hexOfFields();
    hexEdit->setText(hex);
    previousBox->setStyleSheet(SwatchStyle(hex));
    previousText->setText(QLatin1Char('#') + hex);
    showCurrent();
    nameEdit->setFocus();
    // With the whole name selected, the first key typed replaces it.
    nameEdit->selectAll();
}

DialogPaletteGroup::DialogPaletteGroup(QWidget* parent)
    : DialogKeptPosition(parent, OtherDialogMemory().paletteGroupPosition) {
    neet::RemoveHelpButton(*this);
    setWindowTitle(uiTextGeneral(kTextGroupTitle));
    auto* box = new QVBoxLayout(this);
    for (int i = 0; i < kPaletteGroupCount; ++i) {
        auto* row = new QHBoxLayout;
        // Groups are numbered from 1 on screen but from 0 in nameEdits, so nameEdits[0] is
        // labelled "#1".
        row->addWidget(new QLabel(QStringLiteral("#%1").arg(i + 1), this), 1);
        nameEdits[i] = new QLineEdit(this);
        row->addWidget(nameEdits[i], 4);
        box->addLayout(row);
    }
    box->addWidget(okCancelButtons(this));
}

void DialogPaletteGroup::setNames(const QStringList& names) {
    for (int i = 0; i < kPaletteGroupCount; ++i)
        nameEdits[i]->setText(i < names.size() ? names[i] : QString());
}

QStringList DialogPaletteGroup::names() const {
    QStringList result;
    for (const QLineEdit* edit : nameEdits) result << edit->text();
    return result;
}

QSize DialogPaletteGroup::sizeHint() const {
    // A height of 1 leaves the real height to the layout's minimum size.
    return QSize(neet::ScaleUI(300), 1);
}

void DialogPaletteGroup::resetRemembered() {
    OtherDialogMemory().paletteGroupPosition.Forget();
}

void SetPaletteColorAsker(PaletteColorAsker asker) {
    g_colorAsker = std::move(asker);
}

void SetPaletteGroupAsker(PaletteGroupAsker asker) {
    g_groupAsker = std::move(asker);
}

bool AskPaletteColor(QWidget* parent, const QString& title, TPaletteEntryEdit& entry) {
    if (g_colorAsker) {
        TPaletteEntryEdit answer = entry;
        if (!g_colorAsker(title, answer)) return false;
        entry = answer;
        entry.color |= 0xFF000000;
        return true;
    }
    DialogPaletteName dialog(parent);
    dialog.setWindowTitle(title);
    dialog.setEntry(entry.name, entry.color);
    if (dialog.exec() != QDialog::Accepted) return false;
    entry.name = dialog.name();
    entry.color = dialog.color();
    return true;
}

bool AskPaletteEntry(QWidget* parent, const QString& title, neet::TPaletteEntry& entry) {
    TPaletteEntryEdit edit{QString::fromStdWString(entry.name), entry.color};
    if (!AskPaletteColor(parent, title, edit)) return false;
    entry = {edit.color | 0xFF000000u, edit.name.toStdWString()};
    return true;
}

bool AskPaletteGroupNames(QWidget* parent, QStringList& names) {
    if (g_groupAsker) {
        QStringList answer = names;
        if (!g_groupAsker(answer)) return false;
        names = answer;
        return true;
    }
    DialogPaletteGroup dialog(parent);
    dialog.setNames(names);
    if (dialog.exec() != QDialog::Accepted) return false;
    names = dialog.names();
    return true;
}
