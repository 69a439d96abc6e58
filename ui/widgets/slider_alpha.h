// The option bars' horizontal slider: a plain QSlider with the small fixed size hint that keeps
// a bar of several sliders narrow at every interface scale.
#pragma once

#include <QSlider>

class QSliderAlpha : public QSlider {
    Q_OBJECT

public:
    explicit QSliderAlpha(QWidget* parent = nullptr);

    QSize sizeHint() const override;
};
