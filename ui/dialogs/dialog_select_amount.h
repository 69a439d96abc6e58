// The selection's grow, shrink and blur dialogs: a width or radius in pixels (and for grow and
// shrink, rounded corners), kept with the window position for the next opening.
#pragma once

#include <QDialog>

class QCheckBox;
class QHideEvent;
class QShowEvent;
class QSpinBox;

// The amounts both dialogs offer.
constexpr int kSelectAmountMin = 1;
constexpr int kSelectAmountMax = 100;

class DialogSelectExpand : public QDialog {
    Q_OBJECT

public:
    explicit DialogSelectExpand(QWidget* parent = nullptr);
    int amount() const;
    bool roundCorners() const;
    QSpinBox* amountBox() const { return spin; }
    QCheckBox* roundBox() const { return round; }
    // Back to the first opening's values (tests).
    static void resetStored();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QSpinBox* spin = nullptr;
    QCheckBox* round = nullptr;
};

class DialogSelectGauss : public QDialog {
    Q_OBJECT

public:
    explicit DialogSelectGauss(QWidget* parent = nullptr);
    int radius() const;
    QSpinBox* radiusBox() const { return spin; }
    static void resetStored();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QSpinBox* spin = nullptr;
};
