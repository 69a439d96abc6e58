// The rotate-by-angle dialog of the Layer menu and its dial: an angle typed in degrees, or set by
// dragging round the dial, which shows the current layer's thumbnail turned live.
#pragma once

#include <QDialog>
#include <QWidget>

#include "image/plain/image.h"
#include "ui/dialogs/kept_position.h"

class QLineEdit;
class QShowEvent;

namespace neet {
class CMangaLayer;
}

// The dial: a thumbnail on a checkerboard 20 pixels larger than it, turned clockwise on screen by
// a positive angle. A drag adds the angle swept about the dial's centre, each step wrapped into
// (-180, 180], so turns accumulate without limit.
class WidgetLayerRotate : public QWidget {
    Q_OBJECT

public:
    // preview is not owned and must outlive the dial.
    WidgetLayerRotate(const neet::CImage32* preview, QWidget* parent = nullptr);

    double angle() const { return angle_; }
    void setAngle(double degrees);
    QSize sizeHint() const override;
    // The dial's pixels as painted: checkerboard, then the turned thumbnail.
    const neet::CImage32& picture() const { return view; }

signals:
    // A drag ended; the accumulated angle, unrounded.
    void released(double degrees);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void render();

    const neet::CImage32* preview = nullptr;
    neet::CImage32 view;
    double angle_ = 0.0;
    bool dragging = false;
    QPoint last;
};

class DialogLayerRotate : public DialogKeptPosition {
    Q_OBJECT

public:
    // Without a layer the dialog has no controls (the command never opens it then).
    explicit DialogLayerRotate(const neet::CMangaLayer* layer, QWidget* parent = nullptr);

    // The dial's angle in degrees, unrounded.
    double angle() const { return dial ? dial->angle() : 0.0; }
    QLineEdit* angleEdit() const { return edit; }
    WidgetLayerRotate* dialWidget() const { return dial; }

public slots:
    void onRotate();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showRounded(double degrees);

    neet::CImage32 preview;
    QLineEdit* edit = nullptr;
    WidgetLayerRotate* dial = nullptr;
};
