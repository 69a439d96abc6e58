// The options asked before a picture goes to the sketch-sharing service: canvas or workspace
// picture, transparent background and a box the canvas picture must fit into. The kind and the
// box switch are remembered until the program exits; the box's size lives in the main settings.
#pragma once

#include <QDialog>

#include "ui/dialogs/size_box_rows.h"

class QCheckBox;
class QComboBox;
class QHideEvent;
class QLineEdit;
class QSettings;
class QShowEvent;

class DialogPostSkrawlParam : public QDialog {
    Q_OBJECT

public:
    // settings: the main settings ("skrawlSketchDialog/width" and "…/height"; null reads 800 and
    // stores nothing). centreOn: the window the first opening centres on (may be null).
    DialogPostSkrawlParam(QWidget* parent, QSettings* settings, QWidget* centreOn = nullptr);

    // 0 the canvas picture, 1 a picture of the whole main window.
    int postType() const;
    bool isTransparent() const;
    // With the box checked and both fields whole numbers of at least 1: the box, stored in the
    // settings, and true. Otherwise false and nothing stored: a box of 0 or less would shrink the
    // picture to nothing.
    bool sizeLimit(int& width, int& height);
    QSize sizeHint() const override;

    QComboBox* typeBox() const { return type; }
    QCheckBox* transparentBox() const { return transparent; }
    QCheckBox* limitBox() const { return limit; }
    QLineEdit* widthField() const { return sizeBox.width; }
    QLineEdit* heightField() const { return sizeBox.height; }

    // Forgets the remembered choices and place, as a fresh start of the program has them.
    static void resetRemembered();

public slots:
    void onCheckLimit(bool checked);
    void onComboType(int index);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void updateEnabled();

    QSettings* settings;
    QWidget* centreOn;
    QComboBox* type = nullptr;
    QCheckBox* transparent = nullptr;
    QCheckBox* limit = nullptr;
    TSizeBoxRows sizeBox;
};
