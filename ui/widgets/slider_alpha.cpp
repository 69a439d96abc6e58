#include "ui/widgets/slider_alpha.h"

#include "base/system/ui_scale.h"

namespace {

constexpr int kHintWidth = 100;
constexpr int kHintHeight = 12;

}  // namespace

QSliderAlpha::QSliderAlpha(QWidget* parent) : QSlider(Qt::Horizontal, parent) {
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
}

QSize QSliderAlpha::sizeHint() const {
    return QSize(neet::ScaleUI(kHintWidth), neet::ScaleUI(kHintHeight));
}
