/*
 * Shows fixed-size pictures, either copied from an image in memory and drawn pixel for pixel, or
 * loaded from a path and stretched over the widget.
 */
#include "ui/widgets/widget_picture.h"

#include <QPainter>
#include <QPixmap>

#include "base/system/ui_scale.h"
#include "image/plain/image.h"
#include "image/qt/qt_image.h"

WidgetImage32::WidgetImage32(const neet::CImage32* image, QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setImage(image);
}

void WidgetImage32::setImage(const neet::CImage32* image) {
    // A null or empty image leaves the previous picture and size in place.
    if (!image || image->width < 1 || image->height < 1) return;
    QImage copy(image->width, image->height, QImage::Format_ARGB32);
    // QImage is null when its buffer cannot be allocated; the old picture then stays.
    if (copy.isNull()) return;
    neet::CopyToQImage(*image, copy, 96);
    picture_ = copy;
    hint = picture_.size();
    // adjustSize() reads the size hint, so the hint must be set first.
    adjustSize();
}

void WidgetImage32::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.drawImage(0, 0, picture_);
}

void WidgetImage32::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
}

WidgetResource::WidgetResource(const QString& path, QWidget* parent) : QWidget(parent) {
    picture_ = QPixmap(path).toImage().convertToFormat(QImage::Format_ARGB32);
    // Only the hint is scaled; the picture keeps its own resolution and is smoothly stretched when
    // painted.
    hint = QSize(neet::ScaleUI(picture_.width()), neet::ScaleUI(picture_.height()));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void WidgetResource::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(rect(), picture_);
}
