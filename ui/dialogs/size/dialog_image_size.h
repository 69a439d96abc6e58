// The image-size dialogs: a new size in a unit with proportions kept on request, and the
// resolution. Edit > Image Size validates its fields and offers nearest-neighbour resampling;
// the timeline variant of the animation menu does neither.
#pragma once

#include <QDialog>
#include <QString>

class QCheckBox;
class QComboBox;
class QHideEvent;
class QLineEdit;
class QShowEvent;
class KeptPosition;

class DialogImageSizeBase : public QDialog {
    Q_OBJECT

public:
    // The opening size and resolution; ignored when a side is below 1.
    void setValues(int w, int h, int dpi);
    int widthPixels() const;
    int heightPixels() const;
    // The resolution field as an integer, 0 when it is none.
    int dpiValue() const;
    // 1 for "Nearest Neighbor" (the Edit menu's dialog only), else 0.
    virtual int interpolation() const { return 0; }

    void updateHeightFromWidth();
    void updateWidthFromHeight();

    QLineEdit* widthField() const { return widthEdit; }
    QLineEdit* heightField() const { return heightEdit; }
    QLineEdit* dpiField() const { return dpiEdit; }
    QComboBox* widthUnitBox() const { return widthUnit; }
    QComboBox* heightUnitBox() const { return heightUnit; }
    QCheckBox* constrainBox() const { return constrain; }

    static QString text(int id);

public slots:
    void onEditWidth(const QString& str);
    void onEditHeight(const QString& str);
    void onComboWidthUnit(int index);
    void onComboHeightUnit(int index);

protected:
    DialogImageSizeBase(QWidget* parent, bool validated, KeptPosition& kept);
    // Called by the subclasses' constructors: the rows after the check box, then OK and Cancel.
    void finishLayout(QWidget* extraLabel, QWidget* extraControl);
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // The other field's text for a pixel count typed in one field.
    void updateOther(QLineEdit* typed, QComboBox* typedUnit, QLineEdit* other, QComboBox* otherUnit,
                     int typedBase, int otherBase);

    KeptPosition& position;
    QLineEdit* widthEdit = nullptr;
    QLineEdit* heightEdit = nullptr;
    QLineEdit* dpiEdit = nullptr;
    QComboBox* widthUnit = nullptr;
    QComboBox* heightUnit = nullptr;
    QCheckBox* constrain = nullptr;
    int startWidth = 1;
    int startHeight = 1;
    int currentWidth = 1;
    int currentHeight = 1;
};

// Edit > Image Size.
class DialogCanvasReso2 : public DialogImageSizeBase {
    Q_OBJECT

public:
    explicit DialogCanvasReso2(QWidget* parent = nullptr);
    int interpolation() const override;
    QComboBox* interpolationBox() const { return method; }

private:
    QComboBox* method = nullptr;
};

// The animation menu's "Timeline Settings...".
class DialogTimeline : public DialogImageSizeBase {
    Q_OBJECT

public:
    explicit DialogTimeline(QWidget* parent = nullptr);
};
