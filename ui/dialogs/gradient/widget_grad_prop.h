// The gradient editor's right half: the current gradient's name, shape, spread, hue and repeat
// count, the anchor bar on which its stops are picked and dragged, and the selected stop's colour
// kind, colour swatch, opacity and curve. Every control writes into the gradient at once.
#pragma once

#include <QWidget>
#include <memory>

class QComboBox;
class QDialogButtonBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class DialogGradEdit;
class GradEditBar;

class WidgetGradEdit : public QWidget {
    Q_OBJECT

public:
    explicit WidgetGradEdit(DialogGradEdit* owner);
    ~WidgetGradEdit() override;
    GradEditBar& bar() { return *editBar; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    DialogGradEdit* dialog;
    std::unique_ptr<GradEditBar> editBar;
};

class WidgetGradColor : public QWidget {
    Q_OBJECT

public:
    explicit WidgetGradColor(DialogGradEdit* owner);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    DialogGradEdit* dialog;
};

class WidgetGradProp : public QWidget {
    Q_OBJECT

public:
    explicit WidgetGradProp(DialogGradEdit* owner);

    // Every control from the current gradient; the anchor controls only while the selected stop
    // exists.
    void updateControls();
    void updatePositionLabel();
    // updateControls, then the list, the window's preview and a gradient-map preview.
    void refreshAll();
    // The same without reloading the controls (after a slider is released).
    void refreshAfterRelease();
    // Shape and spread enabled, OK and Cancel hidden: the editor; the reverse for a gradient map.
    void setMapMode(bool map);
    int selectedAnchor() const;
    void setSelectedAnchor(int n);
    WidgetGradEdit* anchorEditor() const { return anchorBar; }

    QLineEdit* nameEdit = nullptr;
    QComboBox* shapeCombo = nullptr;
    QComboBox* spreadCombo = nullptr;
    QSlider* hueSlider = nullptr;
    QLabel* hueLabel = nullptr;
    QComboBox* repeatCombo = nullptr;
    WidgetGradEdit* anchorBar = nullptr;
    QPushButton* addButton = nullptr;
    QPushButton* removeButton = nullptr;
    QPushButton* invertButton = nullptr;
    QLabel* positionLabel = nullptr;
    QGroupBox* anchorGroup = nullptr;
    QRadioButton* foreRadio = nullptr;
    QRadioButton* backRadio = nullptr;
    QRadioButton* colorRadio = nullptr;
    WidgetGradColor* swatch = nullptr;
    QPushButton* applyForeButton = nullptr;
    QSlider* opacitySlider = nullptr;
    QLabel* opacityLabel = nullptr;
    QComboBox* interpCombo = nullptr;
    QPushButton* interpAllButton = nullptr;
    QPushButton* revertButton = nullptr;
    QPushButton* defaultButton = nullptr;
    QDialogButtonBox* buttonBox = nullptr;

    QSize sizeHint() const override;

public slots:
    void onRadioFore(bool b);
    void onRadioBG(bool b);
    void onRadioColor(bool b);
    void onApplyFore(bool b);
    void onEditName(QString s);
    void onComboType(int idx);
    void onComboSpread(int idx);
    void onComboRepeat(int idx);
    void onComboInterpolate(int idx);
    void onAnchorAdd(bool b);
    void onAnchorRemove(bool b);
    void onAnchorInvert(bool b);
    void onButtonInterpAll(bool b);
    void onButtonRevert(bool b);
    void onButtonDefault(bool b);
    void onSliderOpacity(int value);
    void onSliderHue(int value);
    void onSliderOpacityRelase();
    void onSliderHueRelase();
    void onOk();
    void onCancel();

private:
    void setColourKind(int kind);

    DialogGradEdit* dialog;
};
