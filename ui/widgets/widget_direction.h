// The filter dialogs' pointing widgets: the direction dial of the motion blur and the centre
// picker of the concentration lines, each drawn into its own image and reporting a release to
// the dialog.
#pragma once

#include <QImage>
#include <QPointF>
#include <QSize>
#include <QWidget>
#include <functional>

#include "image/qt/screen_image.h"

class WidgetImageDir : public QWidget {
    Q_OBJECT

public:
    explicit WidgetImageDir(QWidget* parent = nullptr);

    // Radians, clockwise on screen from pointing right.
    double angle() const { return angle_; }
    void setAngle(double radians);
    // Called with the angle when the button is released; a release with none set does nothing.
    std::function<void(double)> onRelease;

    const QImage& picture() const { return picture_; }
    QSize sizeHint() const override { return hint; }

public slots:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // The angle from the image's centre toward (x, y).
    double angleAt(int x, int y) const;
    // The disc and the needle at the angle, into the image, then the picture.
    void redraw();

    double angle_ = 0.0;
    neet::CImageView image;
    QImage picture_;
    QSize hint;
    bool dragging = false;
};

class WidgetLineConcentCenter : public QWidget {
    Q_OBJECT

public:
    // centre is the concentration centre as fractions 0..1 of the widget's width and height; it
    // is not owned and outlives the widget, which moves it with the pointer.
    explicit WidgetLineConcentCenter(QPointF* centre, QWidget* parent = nullptr);

    // Called when the button is released; a release with none set does nothing.
    std::function<void()> onRelease;

    const neet::CImageView& view() const { return image; }
    QSize sizeHint() const override;

public slots:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void setCenterFrom(int x, int y);
    void redraw();

    QPointF* centre;
    neet::CImageView image;
    bool dragging = false;
};
