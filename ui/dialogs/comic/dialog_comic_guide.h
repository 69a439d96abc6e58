// View > Comic Guide Settings: the finish and safe sizes with their units, the bleed, the spread
// and its spine of the active document's comic guide.
#pragma once

#include <QDialog>

#include "ui/dialogs/kept_position.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class WidgetCanvas;

namespace neet {
class CMangaEngine;
class CMangaView;
}  // namespace neet

class DialogComicGuide : public DialogKeptPosition {
    Q_OBJECT

public:
    // Longest length any field stores; bleed and spine are millimetres.
    static constexpr double kMaxLength = 30000.0;

    explicit DialogComicGuide(QWidget* parent = nullptr);

    QSize sizeHint() const override;

    // The view's document guide into the controls, and back.
    void readSettings(neet::CMangaView* view);
    void writeSettings(neet::CMangaView* view);
    void readGuide(const neet::CMangaEngine& document);
    void writeGuide(neet::CMangaEngine& document) const;

    // Fields 0 finish width, 1 finish height, 2 safe width, 3 safe height.
    QLineEdit* sizeField(int field) const;
    QComboBox* unitBox(int field) const;
    QLineEdit* bleedField() const { return bleed; }
    QCheckBox* spreadBox() const { return spread; }
    QLineEdit* spineField() const { return spine; }

    static void resetRememberedPosition();

private:
    QLineEdit* sizes[4] = {};
    QComboBox* units[4] = {};
    QLineEdit* bleed = nullptr;
    QCheckBox* spread = nullptr;
    QLineEdit* spine = nullptr;
};

// The command on a canvas: the dialog filled from its guide and run modally; OK records one
// "Change ComicGuide" step, stores the guide and lays the view out again. True after OK; false
// after Cancel, without a canvas, or when the step cannot be had (nothing changes then).
bool runComicGuideSettings(WidgetCanvas* canvas);
