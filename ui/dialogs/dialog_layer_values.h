// The three small dialogs of the Layer commands: a layer opacity in percent, an offset in pixels
// and the choices of Merge All, with the readers of their texts and the values each remembers
// for its next opening.
#pragma once

#include <QDialog>
#include <QSize>
#include <QString>

#include "ui/dialogs/kept_position.h"

class QCheckBox;
class QLineEdit;

// A percent text as the opacity dialog reads it: base 10, 0 when it is not a number, held to
// 0..100.
int LayerOpacityPercentOfText(const QString& text);

// The largest offset the offset dialog passes on: twice the largest document side, so that any
// content can still be moved fully off and back, while the offset arithmetic cannot overflow.
constexpr int kLayerOffsetLimit = 65520;

// Both texts as base-10 integers (negative allowed) within +-kLayerOffsetLimit; false, the
// outputs untouched, when either is not such a number.
bool LayerOffsetsOfTexts(const QString& x, const QString& y, int& dx, int& dy);

class DialogLayerOpacity : public DialogKeptPosition {
    Q_OBJECT

public:
    explicit DialogLayerOpacity(QWidget* parent = nullptr);

    // The edit's percentage, kept as the custom opacity, as a byte 0..255.
    int opacity();
    QSize sizeHint() const override;
    QLineEdit* field() const { return edit; }

    // The custom opacity in percent (66 until set): the value the dialog opens with and the one
    // the panel applies without asking. Out-of-range values are held to 0..100.
    static int customOpacity();
    static void setCustomOpacity(int percent);
    static void resetRemembered();

private:
    QLineEdit* edit = nullptr;
};

class DialogLayerMove : public DialogKeptPosition {
    Q_OBJECT

public:
    explicit DialogLayerMove(QWidget* parent = nullptr);

    // The two edits read by LayerOffsetsOfTexts.
    bool offsets(int& dx, int& dy) const;
    QSize sizeHint() const override;
    QLineEdit* xField() const { return xEdit; }
    QLineEdit* yField() const { return yEdit; }

    // The offsets the next opening shows (0, 0 until a move was made).
    static void remember(int dx, int dy);
    static int rememberedX();
    static int rememberedY();
    static void resetRemembered();

private:
    QLineEdit* xEdit = nullptr;
    QLineEdit* yEdit = nullptr;
};

class DialogLayerMerge : public DialogKeptPosition {
    Q_OBJECT

public:
    // backgroundAllowed: the document has a coloured background; otherwise the background choice
    // is disabled and unchecked.
    explicit DialogLayerMerge(bool backgroundAllowed, QWidget* parent = nullptr);

    QCheckBox* keepInvisible = nullptr;
    QCheckBox* keepText = nullptr;
    QCheckBox* withBackground = nullptr;

    QSize sizeHint() const override;

    // The three boxes as they are now become the next opening's choices.
    void rememberChoices() const;
    static bool rememberedWithBackground();
    static void resetRemembered();
};
