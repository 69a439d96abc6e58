// The sliders sized for the interface scale (the option bars' narrow one and the dialogs' thick
// one), and the scaled minimum height that the panels' small rows share.
#pragma once

#include <QSlider>

class QSliderAlpha : public QSlider {
    Q_OBJECT

public:
    explicit QSliderAlpha(QWidget* parent = nullptr);

    QSize sizeHint() const override;
};

// The filter dialogs' slider: as wide as its layout gives, as tall as its thickness, which is
// fixed by the interface scale when it is built.
class QSliderHD : public QSlider {
    Q_OBJECT

public:
    explicit QSliderHD(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    int thickness() const { return thick; }

private:
    int thick;
};

// The widget's minimum height becomes 16 design pixels at the current interface scale.
void setMinimumHeightScaled(QWidget* widget);
