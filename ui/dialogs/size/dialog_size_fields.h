// The base of the canvas-size and image-size dialogs: the width and height rows with their unit
// lists ("%" of the opening size among them), the pixels they ask for, a unit change that writes
// the last typed size again in the new unit, the kept position, and the width field taking the
// focus at each opening. The resolution of cm and inch is the dialog's.
#pragma once

#include <QDialog>
#include <QString>

class KeptPosition;
class QComboBox;
class QHideEvent;
class QLineEdit;
class QShowEvent;
class QVBoxLayout;

class DialogSizeFields : public QDialog {
    Q_OBJECT

public:
    int widthPixels() const { return pixelsOf(widthSide); }
    int heightPixels() const { return pixelsOf(heightSide); }

    QLineEdit* widthField() const { return widthSide.field; }
    QLineEdit* heightField() const { return heightSide.field; }
    QComboBox* widthUnitBox() const { return widthSide.unit; }
    QComboBox* heightUnitBox() const { return heightSide.unit; }

public slots:
    // A typed size becomes the last one, then the dialog follows it.
    void onEditWidth(const QString& str);
    void onEditHeight(const QString& str);
    void onComboWidthUnit(int index);
    void onComboHeightUnit(int index);

protected:
    DialogSizeFields(QWidget* parent, KeptPosition& kept);

    // One side: its field and unit list, the opening size (the base of "%") and the last typed
    // size.
    struct TSide {
        QLineEdit* field = nullptr;
        QComboBox* unit = nullptr;
        int start = 1;
        int current = 1;
    };

    // The two rows added to box under their captions; validated fields take sizes only.
    void addSizeRows(QVBoxLayout* box, const QString& widthCaption, const QString& heightCaption,
                     bool validated);
    // The opening size: the fields' texts, the base of "%" and the last typed size.
    void startAt(int w, int h);
    int pixelsOf(const TSide& side) const;

    virtual int fieldDpi() const = 0;
    virtual void widthTyped() = 0;
    virtual void heightTyped() = 0;

    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

    TSide widthSide;
    TSide heightSide;

private:
    void showInUnit(TSide& side, int index);

    KeptPosition& position;
};
