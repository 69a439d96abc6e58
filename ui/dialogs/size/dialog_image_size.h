// The image-size dialogs: a new size in a unit with proportions kept on request, and the
// resolution. Edit > Image Size validates its fields and offers nearest-neighbour resampling;
// the timeline variant of the animation menu does neither.
#pragma once

#include <QString>

#include "ui/dialogs/size/dialog_size_fields.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class KeptPosition;

class DialogImageSizeBase : public DialogSizeFields {
    Q_OBJECT

public:
    // The opening size and resolution; ignored when a side is below 1.
    void setValues(int w, int h, int dpi);
    // The resolution field as an integer, 0 when it is none.
    int dpiValue() const;
    // 1 for "Nearest Neighbor" (the Edit menu's dialog only), else 0.
    virtual int interpolation() const { return 0; }

    void updateHeightFromWidth();
    void updateWidthFromHeight();

    QLineEdit* dpiField() const { return dpiEdit; }
    QCheckBox* constrainBox() const { return constrain; }

    static QString text(int id);

protected:
    DialogImageSizeBase(QWidget* parent, bool validated, KeptPosition& kept);
    // Called by the subclasses' constructors: the rows after the check box, then OK and Cancel.
    void finishLayout(QWidget* extraLabel, QWidget* extraControl);
    int fieldDpi() const override { return dpiValue(); }
    // With proportions kept, the other side follows.
    void widthTyped() override;
    void heightTyped() override;

private:
    // The other side's text for a pixel count typed in one side.
    void updateOther(const TSide& typed, const TSide& other);

    QLineEdit* dpiEdit = nullptr;
    QCheckBox* constrain = nullptr;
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
