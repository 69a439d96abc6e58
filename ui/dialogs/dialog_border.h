// The selection-border dialog of Select > Draw Selection Border: where the band lies against the
// selection's edge, its width and whether its corners are rounded, with the choices the next
// opening starts from.
#pragma once

#include <QDialog>
#include <QString>

#include "ui/dialogs/kept_position.h"

class QCheckBox;
class QComboBox;
class QSpinBox;

// The widths the dialog offers, in pixels.
constexpr int kBorderWidthMin = 1;
constexpr int kBorderWidthMax = 128;

class DialogBorder : public DialogKeptPosition {
    Q_OBJECT

public:
    explicit DialogBorder(QWidget* parent = nullptr);

    // The position index (0 inside, 1 outside, 2 on the boundary), the width and the round flag
    // as the dialog shows them now.
    int position() const;
    int borderWidth() const;
    bool roundCorners() const;

    QComboBox* positionBox() const { return positions; }
    QSpinBox* widthBox() const { return width; }
    QCheckBox* roundBox() const { return round; }

    // The choices the next opening shows, for the life of the process (on the boundary, 2 pixels,
    // round until set). A position outside 0..2 or a width outside the offered range is ignored,
    // keeping the choice before.
    static void storeSettings(int position, int width, bool round);
    static int storedPosition();
    static int storedWidth();
    static bool storedRound();
    static void resetStored();

    static QString text(int id);

private:
    QComboBox* positions = nullptr;
    QSpinBox* width = nullptr;
    QCheckBox* round = nullptr;
};
