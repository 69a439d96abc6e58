// The comic tab of File > New: page template, resolution, background, finish and safe sizes with
// their units, bleed, spread and spine, the yonkoma frame width; the canvas size it asks for and
// the comic guide and yonkoma panels it gives the new document.
#pragma once

#include <QRectF>
#include <QVector>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace neet {
class CMangaEngine;
class CMangaView;
}  // namespace neet

// Template box entries.
enum TComicTemplateEntry {
    kComicTemplateNone = 0,
    kComicTemplateA4 = 1,
    kComicTemplateA5 = 2,
    kComicTemplateB4 = 3,
    kComicTemplateB5 = 4,
    kComicTemplateYonkoma = 5,
    kComicTemplateYonkomaTitle = 6,
};

// The frames of a yonkoma page in the safe area (x0, y0, iw, ih), in the order they are added:
// the left column top to bottom, then the right one. Empty for other entries.
QVector<QRectF> yonkomaFrames(int entry, double x0, double y0, double iw, double ih);

class WidgetNewComic : public QWidget {
    Q_OBJECT

public:
    static constexpr int kDpiMax = 2400;

    explicit WidgetNewComic(QWidget* parent = nullptr);

    // The resolution text held to 1..2400 (no number gives 1).
    int dpi() const;
    // The page with bleed (and the spread with its spine), held to 0..20000 before rounding.
    int canvasWidth() const;
    int canvasHeight() const;
    // The guide, the white background when chosen and the yonkoma panels, on the view's document.
    // False when the panels could not all be made (the guide is set all the same).
    bool setupDocument(neet::CMangaView* view);
    bool setupEngine(neet::CMangaEngine* engine);
    int bgIndex() const;
    void setBgIndex(int index);
    void updateFrameControls();
    void updatePixelSizes();
    // Sets the unit box and the field's unit state together (restoring; no conversion).
    void setUnit(int field, int unit);
    int unitState(int field) const;
    int pixelCount(int field) const;

    // --- Controls, for the dialog, its remembered values and tests ---
    QComboBox* templateBox() const { return templates; }
    QComboBox* dpiBox() const { return resolution; }
    QComboBox* backgroundBox() const { return background; }
    // Fields 0 finish width, 1 finish height, 2 safe width, 3 safe height.
    QLineEdit* sizeField(int field) const;
    QComboBox* unitBox(int field) const;
    QLineEdit* bleedField() const { return bleed; }
    QSpinBox* frameWidthBox() const { return frameWidth; }
    QLabel* captionLabel() const { return caption; }
    QCheckBox* spreadBox() const { return spread; }
    QLineEdit* spineField() const { return spine; }

public slots:
    void onTemplateSelect(int value);
    void onKeyUp(QString str);
    void onCheckSpread();
    void onSpin(int value);
    void updateCaption();
    void onWidthKeyUp();
    void onHeightKeyUp();
    void onUnitXChanged(int value);
    void onUnitYChanged(int value);
    void onWidthKeyUp2();
    void onHeightKeyUp2();
    void onUnitXChanged2(int value);
    void onUnitYChanged2(int value);

private:
    void readField(int field);
    void changeUnit(int field, int value);
    // A size field's length in pixels at the unclamped resolution.
    double fieldPixels(int field, double d) const;
    bool addYonkomaPanels(neet::CMangaEngine* engine);

    QComboBox* templates = nullptr;
    QComboBox* resolution = nullptr;
    QComboBox* background = nullptr;
    QLineEdit* sizes[4] = {};
    QComboBox* units[4] = {};
    QLineEdit* bleed = nullptr;
    QSpinBox* frameWidth = nullptr;
    QLabel* caption = nullptr;
    QCheckBox* spread = nullptr;
    QLineEdit* spine = nullptr;
    int unitStates[4] = {1, 1, 1, 1};
    int pixels[4] = {0, 0, 0, 0};
};
