// The colour dialog of the palette and colour-history panels (a name, R, G, B and the six-digit
// hex code of one colour) and the dialog that renames the sixteen palette groups; the validator
// of the hex code and the run functions the panels call.
#pragma once

#include <QDialog>
#include <QRgb>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QValidator>
#include <functional>

#include "base/io/palette_files.h"
#include "ui/dialogs/kept_position.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QShowEvent;

// Accepts an empty text or digits of the base (10 or 16, letters in either case) whose value lies
// within [bottom, top]; refuses everything else outright, signs and blanks included, never
// answering Intermediate, so a keystroke that would make the text invalid does not happen.
class ValidatorDigits : public QValidator {
    Q_OBJECT

public:
    ValidatorDigits(int base, int bottom, int top, QObject* parent = nullptr);

    State validate(QString& text, int& pos) const override;

private:
    int base;
    int bottom;
    int top;
};

// The value of a text of digits of the base (2 to 16); false for an empty text, a text with
// another character or a value above 0x7FFFFFFF.
bool ParseDigits(const QString& text, int base, int& value);

// The six upper-case hex digits of three channel texts read as decimals (0 when empty or not a
// number, held to 0..255), R in the first two.
QString PaletteHexOfChannels(const QString& red, const QString& green, const QString& blue);

// The channels of a hex code text (0 when empty or not hex), taken from the low 24 bits.
void PaletteChannelsOfHex(const QString& hex, int& red, int& green, int& blue);

// The name given to a colour added without one.
inline QString PaletteDefaultName() {
    return QStringLiteral("---");
}

class DialogPaletteName : public DialogKeptPosition {
    Q_OBJECT

public:
    explicit DialogPaletteName(QWidget* parent = nullptr);

    // Fills the name and the channel fields; the caller does this before exec.
    void setEntry(const QString& name, QRgb color);
    // The name and the colour (alpha 255) the fields hold now.
    QString name() const;
    QRgb color() const;

    QSize sizeHint() const override;

    QLineEdit* nameField() const { return nameEdit; }
    QLineEdit* channelField(int channel) const { return channelEdits[channel]; }
    QLineEdit* hexField() const { return hexEdit; }
    QLabel* previousLabel() const { return previousText; }
    QLabel* currentLabel() const { return currentText; }
    QWidget* previousSwatch() const { return previousBox; }
    QWidget* currentSwatch() const { return currentBox; }
    QPushButton* okButton() const { return okPush; }

    static void resetRemembered();

public slots:
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private slots:
    void onTextEdited(const QString& text);

private:
    QString hexOfFields() const;
    void showCurrent();
    void updateOk();
    static QString text(int item);

    QLineEdit* nameEdit = nullptr;
    QLineEdit* channelEdits[3] = {};
    QLineEdit* hexEdit = nullptr;
    QLabel* previousText = nullptr;
    QLabel* currentText = nullptr;
    QWidget* previousBox = nullptr;
    QWidget* currentBox = nullptr;
    QPushButton* okPush = nullptr;
};

constexpr int kPaletteGroupCount = 16;

class DialogPaletteGroup : public DialogKeptPosition {
    Q_OBJECT

public:
    explicit DialogPaletteGroup(QWidget* parent = nullptr);

    // Sixteen names; missing ones are left empty and extra ones ignored.
    void setNames(const QStringList& names);
    QStringList names() const;

    QSize sizeHint() const override;

    QLineEdit* nameField(int group) const { return nameEdits[group]; }

    static void resetRemembered();

private:
    QLineEdit* nameEdits[kPaletteGroupCount] = {};
};

// What the colour dialog edits and gives back.
struct TPaletteEntryEdit {
    QString name;
    QRgb color = 0xFF000000;
};

// Stand-ins for the modal dialogs, for tests of the panels: return true for OK after writing
// the answer into the argument. An empty function restores the real dialog.
using PaletteColorAsker = std::function<bool(const QString& title, TPaletteEntryEdit& entry)>;
using PaletteGroupAsker = std::function<bool(QStringList& names)>;
void SetPaletteColorAsker(PaletteColorAsker asker);
void SetPaletteGroupAsker(PaletteGroupAsker asker);

// Runs the colour dialog modally over parent with the given title, filled from entry; after OK
// entry holds the edited name and colour (alpha 255) and the result is true; after Cancel entry
// is unchanged.
bool AskPaletteColor(QWidget* parent, const QString& title, TPaletteEntryEdit& entry);

// The colour dialog for a palette or colour-history entry: after OK the entry holds the edited
// name and colour (alpha 255) and the result is true; after Cancel it is unchanged.
bool AskPaletteEntry(QWidget* parent, const QString& title, neet::TPaletteEntry& entry);

// Runs the group-name dialog over parent, filled from names; after OK names holds the sixteen
// edited names and the result is true; after Cancel names is unchanged.
bool AskPaletteGroupNames(QWidget* parent, QStringList& names);
