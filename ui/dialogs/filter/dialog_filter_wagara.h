// The Japanese pattern dialog: one of the nineteen repeat patterns picked from a combo box or a
// strip of thumbnails, its size, angle and (for the dots) density, two colours, and the pattern
// filled over the active layer as one texture fill.
#pragma once

#include <QImage>
#include <QWidget>
#include <cstdint>

#include "image/tiles/tile_image.h"
#include "ui/dialogs/filter/dialog_filter_frame.h"

class QComboBox;
class QLabel;
class QPushButton;
class QScrollBar;
class QSlider;

// One tile of pattern `type` with the dialog's values; a transparent background is colour 0. A
// type outside the list leaves the tile empty. False when the tile cannot be had.
bool renderWagaraPattern(neet::CImageTile32& target, int type, int size, uint32_t colour,
                         uint32_t background, int density, bool transparent);

// The strip of thumbnails, one square cell per pattern, scrolled sideways.
class WidgetWagara : public QWidget {
    Q_OBJECT

public:
    explicit WidgetWagara(QWidget* parent = nullptr);
    QSize sizeHint() const override;

    // The side of a cell.
    int cellSide() const { return side; }
    QScrollBar* scroller() const { return scrollBar; }
    const QImage& strip() const { return thumbnails; }

private slots:
    void onScroll(int value);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void buildThumbnails();

    int side;
    QImage thumbnails;
    QScrollBar* scrollBar;
};

class DialogFilterWagara : public DialogFilterFrame {
    Q_OBJECT

public:
    explicit DialogFilterWagara(QWidget* parent = nullptr);
    ~DialogFilterWagara() override;
    static void forgetSession();
    // The one open dialog, which the strip works on; null when none is open.
    static DialogFilterWagara* openDialog();

    QComboBox* typeCombo() const { return type; }
    WidgetWagara* stripWidget() const { return strip; }
    QSlider* sizeSlider() const { return size; }
    QSlider* angleSlider() const { return angle; }
    QSlider* densitySlider() const { return density; }
    QLabel* sizeLabel() const { return sizeValue; }
    QLabel* angleLabel() const { return angleValue; }
    QLabel* densityLabel() const { return densityValue; }
    QLabel* densityCaption() const { return densityName; }
    QCheckBox* transparentBox() const { return transparent; }
    QPushButton* exchangeButton() const { return exchange; }
    QPushButton* randomButton() const { return random; }
    uint32_t patternColour() const { return colour; }
    uint32_t backgroundColour() const { return background; }
    int currentType() const;

    // A type from the strip or the combo: 0 .. 18, others ignored.
    void chooseType(int index);

public slots:
    void onComboType(int index);
    void onSizeChange(int value);
    void onRotChange(int value);
    void onDensityChange(int value);
    void onCheckTransparent(bool b);
    void onButtonExchange(bool b);
    void onButtonRandom(bool b);

protected:
    void updatePreview(neet::KeshelCanvas& canvas) override;
    void applyFilter() override;
    bool previewsOnShow() const override { return true; }
    void showEvent(QShowEvent* event) override;

private:
    void updateLabels();
    double radians() const;

    QComboBox* type = nullptr;
    WidgetWagara* strip = nullptr;
    QSlider* size = nullptr;
    QSlider* angle = nullptr;
    QSlider* density = nullptr;
    QLabel* sizeValue = nullptr;
    QLabel* angleValue = nullptr;
    QLabel* densityValue = nullptr;
    QLabel* densityName = nullptr;
    QCheckBox* transparent = nullptr;
    QPushButton* exchange = nullptr;
    QPushButton* random = nullptr;
    uint32_t colour = 0xFF000000u;
    uint32_t background = 0xFFFFFFFFu;
};
