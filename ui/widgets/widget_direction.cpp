/*
 * Turns pointer positions into an angle or a pair of fractions and paints the result through an
 * off-screen image. The dial rebuilds its picture whenever the angle changes, so its paint event
 * only copies a finished QImage. The centre picker keeps its value in the caller's QPointF and
 * rebuilds its image on every paint. Both follow the pointer only between press and release, then
 * call onRelease if it is set.
 */
#include "ui/widgets/widget_direction.h"

#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <algorithm>
#include <cmath>
#include <vector>

#include "base/numeric/math_util.h"
#include "base/numeric/pixel_value.h"
#include "base/system/ui_scale.h"
#include "image/plain/image_ops.h"
#include "image/qt/qt_image.h"
#include "image/raster/circle.h"
#include "image/raster/line.h"
#include "ui/widgets/polygon_filler.h"

namespace {

constexpr int kDesignSide = 150;

}  // namespace

// --- Direction dial ------------------------------------------------------------------------------

WidgetImageDir::WidgetImageDir(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The image needs its size before redraw(), which measures everything from it and also sets
    // the size hint.
    const int side = int(neet::GetUIScale() * kDesignSide);
    image.Resize(side, side);
    redraw();
}

void WidgetImageDir::setAngle(double radians) {
    // NaN or infinity would spread through cos and sin into every needle point, so such a value
    // leaves the old angle in place.
    if (!std::isfinite(radians)) return;
    angle_ = radians;
    redraw();
    update();
}

double WidgetImageDir::angleAt(int x, int y) const {
    // Image y grows downward, which makes positive angles turn clockwise: in a 150 by 150 image,
    // (75, 150) gives atan2(75, 0), a quarter turn pointing down.
    return neet::SafeAtan2(y - image.height / 2.0, x - image.width / 2.0);
}

void WidgetImageDir::redraw() {
    const double w = image.width, h = image.height;
    neet::Fill(image, 0xFFFFFFFFu);
    neet::FillDiscAA(image, w / 2, h / 2, 0.45 * w, 0xFFC0C0C0u);
    const double c = std::cos(angle_), s = std::sin(angle_);
    std::vector<neet::TPoint2> needle;
    // A thin rhombus around the origin, rotated and then moved to the image's centre. With w = 150
    // and angle 0 its tips lie at x = 22.5 and 127.5. Both halves are alike, so opposite angles
    // look the same.
    for (const neet::TPoint2& p : {neet::TPoint2(0, -0.05 * w), neet::TPoint2(0.35 * w, 0),
                                   neet::TPoint2(0, 0.05 * w), neet::TPoint2(-0.35 * w, 0)})
        needle.emplace_back(p.x * c - p.y * s + w / 2, p.x * s + p.y * c + h / 2);
    PolygonFiller::Options options(true);
    PolygonFiller::fill(options, image, needle, 0xFFFFFFFFu, 255);
    picture_ = QImage(image.width, image.height, QImage::Format_ARGB32);
    neet::CopyToQImage(image, picture_, 96);
    hint = picture_.size();
}

void WidgetImageDir::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(0, 0, picture_);
}

void WidgetImageDir::resizeEvent(QResizeEvent* event) {
    image.Resize(event->size().width(), event->size().height());
}

void WidgetImageDir::mousePressEvent(QMouseEvent* event) {
    angle_ = angleAt(event->x(), event->y());
    redraw();
    repaint();
    dragging = true;
}

void WidgetImageDir::mouseMoveEvent(QMouseEvent* event) {
    // Mouse tracking delivers moves with no button held; the flag keeps those from turning the
    // needle.
    if (!dragging) return;
    angle_ = angleAt(event->x(), event->y());
    redraw();
    repaint();
}

void WidgetImageDir::mouseReleaseEvent(QMouseEvent*) {
    dragging = false;
    if (onRelease) onRelease(angle_);
}

// --- Centre picker -------------------------------------------------------------------------------

WidgetLineConcentCenter::WidgetLineConcentCenter(QPointF* centre, QWidget* parent)
    : QWidget(parent), centre(centre) {
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize WidgetLineConcentCenter::sizeHint() const {
    return QSize(neet::ScaleUI(kDesignSide), neet::ScaleUI(kDesignSide));
}

void WidgetLineConcentCenter::setCenterFrom(int x, int y) {
    // Guards the divisions below against a widget with no area.
    if (width() < 1 || height() < 1) return;
    // A drag can leave the widget, so the fraction is clamped: at width 150, x = 75 gives 0.5 and
    // x = -20 gives 0.
    centre->setX(std::clamp(double(x) / width(), 0.0, 1.0));
    centre->setY(std::clamp(double(y) / height(), 0.0, 1.0));
}

void WidgetLineConcentCenter::redraw() {
    const int w = image.width, h = image.height;
    neet::Fill(image, 0xFFFFFFFFu);
    neet::DrawLineClipped32(image, w / 2, 0, w / 2, h, 0xFFA0A0A0u, 255);
    neet::DrawLineClipped32(image, 0, h / 2, w, h / 2, 0xFFA0A0A0u, 255);
    // Cutting to whole pixels keeps a centred dot on the cross lines: for w = 151 and 0.5, both
    // come to 75.
    const double x = int(w * centre->x()), y = int(h * centre->y());
    neet::FillDiscAA(image, x, y, neet::ScaleUIf(5), 0xFF000000u);
    // Drawn second and smaller, so the black disc remains as a rim.
    neet::FillDiscAA(image, x, y, neet::ScaleUIf(3), neet::UIColorDefault());
}

void WidgetLineConcentCenter::resizeEvent(QResizeEvent* event) {
    image.Resize(event->size().width(), event->size().height());
}

void WidgetLineConcentCenter::paintEvent(QPaintEvent*) {
    redraw();
    QPainter painter(this);
    image.DrawAtOrigin(&painter);
}

void WidgetLineConcentCenter::mousePressEvent(QMouseEvent* event) {
    dragging = true;
    setCenterFrom(event->x(), event->y());
    repaint();
}

void WidgetLineConcentCenter::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging) return;
    setCenterFrom(event->x(), event->y());
    repaint();
}

void WidgetLineConcentCenter::mouseReleaseEvent(QMouseEvent* event) {
    dragging = false;
    // The final position is stored before onRelease runs, so the callback reads the finished
    // centre.
    setCenterFrom(event->x(), event->y());
    repaint();
    if (onRelease) onRelease();
}
