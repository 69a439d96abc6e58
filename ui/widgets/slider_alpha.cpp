/*
 * Two horizontal sliders take their size hints from design-pixel constants passed through the
 * interface scale, and a helper scales a widget's minimum height the same way.
 */
#include "ui/widgets/slider_alpha.h"

#include "base/system/ui_scale.h"

namespace {

constexpr int kHintWidth = 100;
constexpr int kHintHeight = 12;
constexpr int kHDThickness = 20;
constexpr int kMinimumHeight = 16;

}  // namespace

QSliderAlpha::QSliderAlpha(QWidget* parent) : QSlider(Qt::Horizontal, parent) {
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
}

QSize QSliderAlpha::sizeHint() const {
    return QSize(neet::ScaleUI(kHintWidth), neet::ScaleUI(kHintHeight));
}

QSliderHD::QSliderHD(QWidget* parent)
    : QSlider(Qt::Horizontal, parent), thick(neet::ScaleUI(kHDThickness)) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize QSliderHD::sizeHint() const {
    // The width of 1 is nominal: the Preferred policy lets a layout stretch it.
    return QSize(1, thick);
}

void setMinimumHeightScaled(QWidget* widget) {
    if (widget) widget->setMinimumHeight(neet::ScaleUI(kMinimumHeight));
}
