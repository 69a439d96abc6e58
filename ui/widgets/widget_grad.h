// The gradient bar's preview: the gradient the tool would draw, in the bar's colour mode, type
// and spread or through the selected gradient object, over a checkerboard for transparency; a
// click reports so that the window can open the gradient editor.
#pragma once

#include <QWidget>

#include "image/plain/gradient.h"

class WidgetGrad : public QWidget {
    Q_OBJECT

public:
    explicit WidgetGrad(QWidget* parent = nullptr);

    // The colours (0xAARRGGBB), the type box's mode (0 foreground to background, 1 foreground
    // to transparent, 2 transparent to foreground, 3 custom), the shape and spread boxes, and
    // the gradient the custom mode shows.
    void setGradient(unsigned fore, unsigned back, int mode, int type, int spread,
                     const neet::CGradient& gradient);
    QSize sizeHint() const override;

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    unsigned foreColor = 0xFF000000u;
    unsigned backColor = 0xFFFFFFFFu;
    int colorMode = 0;
    int shapeType = 0;
    int spreadMode = 0;
    neet::CGradient custom;
    // The preview's own tables, so that painting never touches the tool's.
    neet::TGradientTable32 table32;
    neet::TGradientTable64 table64;
};
