// The motion blur dialog: a direction dial, a distance slider, a thumbnail of the whole layer
// blurred with the same settings, and an optional preview on the canvas; previews come on a
// release of the slider or the dial and on the check box, never during a drag.
#pragma once

#include <QImage>
#include <QWidget>

#include "image/qt/screen_image.h"
#include "ui/dialogs/filter/dialog_filter_frame.h"

class DialogFilterMotionBlur;
class QCheckBox;
class QLabel;
class QSlider;
class WidgetImageDir;

// The thumbnail of the current layer on white, blurred as the dialog would blur the layer.
class WidgetMotionBlurPreview : public QWidget {
    Q_OBJECT

public:
    explicit WidgetMotionBlurPreview(const DialogFilterMotionBlur& owner, QWidget* parent);

    // Recomputes the picture from the current layer (the last one stays without a document).
    void renderPreview();
    const QImage& picture() const { return image; }
    QSize sizeHint() const override { return size(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    const DialogFilterMotionBlur& dialog;
    neet::CImageView view;
    QImage image;
};

class DialogFilterMotionBlur : public DialogFilterFrame {
    Q_OBJECT

public:
    explicit DialogFilterMotionBlur(QWidget* parent = nullptr);
    // Forgets what a run of the program remembers: centred, distance 10 at the next opening.
    static void forgetSession();

    QSlider* slider() const { return distance; }
    QLabel* valueLabel() const { return value; }
    QCheckBox* previewCheck() const { return check; }
    WidgetImageDir* dial() const { return direction; }
    WidgetMotionBlurPreview* thumbnail() const { return preview_; }
    // The dial's angle in radians, clockwise from pointing right.
    double angle() const;
    QSize sizeHint() const override;

protected:
    void updatePreview(neet::KeshelCanvas& canvas) override;
    void applyFilter() override;
    void showEvent(QShowEvent* event) override;

private slots:
    void onSliderPx(int value);
    void onSliderRelease();
    void onCheckPreview(bool b);

private:
    // The canvas preview drawn or dropped by the check box, under the wait cursor.
    void refreshCanvas();

    WidgetImageDir* direction = nullptr;
    WidgetMotionBlurPreview* preview_ = nullptr;
    QSlider* distance = nullptr;
    QLabel* value = nullptr;
    QCheckBox* check = nullptr;
};
