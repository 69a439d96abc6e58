// The text dialog: a text with its face, size, spacing, alignment, style, colour, two outline
// edges and rotation, previewed live on the canvas a second after the last keystroke and at the
// timer's next tick after a click on a choice; and the colour swatches inside it.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <cstdint>
#include <string>
#include <vector>

#include "image/qt/screen_image.h"
#include "ui/dialogs/dialog_memory.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSlider;
class QSpinBox;
class QToolButton;
class QDialogButtonBox;
class WidgetCanvas;

namespace neet {
class CTextData;
class CMangaLayer;
}  // namespace neet

// A small square of one remembered colour; a click picks another in the colour dialog.
class WidgetTextColor : public QWidget {
    Q_OBJECT

public:
    // colour is not owned and outlives the swatch.
    explicit WidgetTextColor(uint32_t* colour, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    // The swatch as last painted.
    const neet::CImage32& picture() const { return image; }

public slots:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void render();

    uint32_t* colour;
    neet::CImageView image;
};

class DialogText : public QDialog {
    Q_OBJECT

public:
    explicit DialogText(QWidget* parent = nullptr);
    ~DialogText() override;

    // The dialog most recently made and still open; null when none.
    static DialogText* current();
    // The values every new text dialog starts from, with the dialog memory's other families. The
    // face, size and unit also survive restarts through the main settings.
    static TTextDialogMemory& memory();
    // Back to the start-up values (the edge colours white and black, the font chooser's search and
    // place forgotten); the settings are not read.
    static void resetMemory();
    // The edge colours as the font tables' start-up step leaves them.
    static void resetEdgeColors();
    // The face names and their character sets the font box lists, in table order.
    static const std::vector<std::wstring>& fontNames();
    static const std::vector<int32_t>& fontCharSets();

    // A new text: empty editor, OK disabled, the text colour from the foreground colour.
    void beginNewText(bool antialias);
    void loadTextStyle(const neet::CTextData& text);
    void storeTextStyle(neet::CTextData& text);
    bool updateOkButton();
    // The font chooser's pick.
    void selectFont(int index);
    // The preview goes only to this layer of this canvas (for a vector layer, to its text object
    // at shape); without a target, to the current text layer, or the current text object of the
    // current vector layer, of the current canvas.
    void setPreviewTarget(WidgetCanvas* canvas, neet::CMangaLayer* layer, int shape = -1);
    // One tick of the preview timer: applies a pending change once the quiet second is over.
    void previewTick();

    QSize sizeHint() const override;

    // The controls, for the window's tests and screenshots.
    QComboBox* fontBox() const { return fontCombo; }
    QComboBox* sizeBox() const { return sizeCombo; }
    QComboBox* unitBox() const { return unitCombo; }
    QComboBox* alignBox() const { return alignCombo; }
    QComboBox* rotationBox() const { return rotCombo; }
    QToolButton* minusButton() const { return minus; }
    QToolButton* plusButton() const { return plus; }
    QPushButton* searchButton() const { return search; }
    QPushButton* clearButton() const { return clear; }
    QPushButton* exchangeButton() const { return exchange; }
    QSpinBox* charSpacingBox() const { return charSpacing; }
    QSpinBox* lineSpacingBox() const { return lineSpacing; }
    QSpinBox* edgeBox(int i) const { return i == 0 ? edge1 : edge2; }
    QLabel* edgeColorLabel(int i) const { return i == 0 ? edgeColorCaption1 : edgeColorCaption2; }
    QCheckBox* antialiasBox() const { return antialias; }
    QCheckBox* boldBox() const { return bold; }
    QCheckBox* italicBox() const { return italic; }
    QCheckBox* strikeBox() const { return strike; }
    QSlider* rotationSlider() const { return rotSlider; }
    QPlainTextEdit* editor() const { return edit; }
    QPushButton* okButton() const;
    WidgetTextColor* textSwatch() const { return textColor; }
    WidgetTextColor* edgeSwatch(int i) const { return i == 0 ? edgeColor1 : edgeColor2; }
    bool isPending() const { return pending; }
    // Times the preview wrote into a text.
    int previewCount() const { return previews; }
    // Marks the dialog changed so that the next tick applies at once (a colour was picked).
    void changedNow();

public slots:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void accept() override;
    void onFontSelect(int index);
    void onFontPreview(bool b);
    void onCharSize();
    void onCharSpacing(int value);
    void onLineSpacing(int value);
    void onEdge(int value);
    void onClear(bool b);
    void onSwap(bool b);
    void onBoldItalicStrike();
    void onSizeMinus();
    void onSizePlus();
    void onSliderRot(int value);
    void onSliderRotDone();
    void onComboRot(int index);
    void onComboRot2(QString str);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void markChanged();
    void updateEdgeStates();
    void readSettings();
    void writeSettings() const;
    bool pixelsUnit() const;
    void applyRotationText(const QString& text);
    void preview();

    QComboBox* fontCombo = nullptr;
    QPushButton* search = nullptr;
    QComboBox* sizeCombo = nullptr;
    QToolButton* minus = nullptr;
    QToolButton* plus = nullptr;
    QComboBox* unitCombo = nullptr;
    QCheckBox* antialias = nullptr;
    QSpinBox* charSpacing = nullptr;
    QSpinBox* lineSpacing = nullptr;
    QComboBox* alignCombo = nullptr;
    QCheckBox* bold = nullptr;
    QCheckBox* italic = nullptr;
    QCheckBox* strike = nullptr;
    WidgetTextColor* textColor = nullptr;
    QSpinBox* edge1 = nullptr;
    QSpinBox* edge2 = nullptr;
    QLabel* edgeColorCaption1 = nullptr;
    QLabel* edgeColorCaption2 = nullptr;
    WidgetTextColor* edgeColor1 = nullptr;
    WidgetTextColor* edgeColor2 = nullptr;
    QPushButton* clear = nullptr;
    QPushButton* exchange = nullptr;
    QSlider* rotSlider = nullptr;
    QComboBox* rotCombo = nullptr;
    QPlainTextEdit* edit = nullptr;
    QDialogButtonBox* buttons = nullptr;

    int timerId = 0;
    int64_t lastChange = 0;
    bool pending = false;
    int previews = 0;
    QPointer<WidgetCanvas> targetCanvas;
    neet::CMangaLayer* targetLayer = nullptr;
    int targetShape = -1;
};
