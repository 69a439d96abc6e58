// The gradient bar's preview: a small strip drawn from the foreground to the background colour
// in the bar's colour mode, that reports a click so the window can open the gradient editor.
#pragma once

#include <QWidget>

class WidgetGrad : public QWidget {
    Q_OBJECT

public:
    explicit WidgetGrad(QWidget* parent = nullptr);

    // The colours (0xAARRGGBB) and the colour mode of the bar's type box: 0 foreground to
    // background, 1 foreground to transparent, 2 transparent to foreground, 3 custom.
    void setColors(unsigned fore, unsigned back, int mode);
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
};
