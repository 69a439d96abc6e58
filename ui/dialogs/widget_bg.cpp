/*
 * Renders the background swatch into an image and paints that image over the left half of the
 * widget. The image is rebuilt when the background is set or the widget shown, and again during
 * painting if the size no longer fits. A click opens the colour dialog, and accepting it turns the
 * background into a plain colour.
 */
#include "ui/dialogs/widget_bg.h"

#include <QPainter>
#include <memory>

#include "ui/dialogs/dialog_bg_color.h"
#include "ui/dialogs/dialog_new_image.h"
#include "ui/widgets/widget_color_picker.h"

namespace {

constexpr uint32_t kCheckerLight = 0xFFFFFFFFu;
constexpr uint32_t kCheckerDark = 0xFFE0E0E0u;
constexpr int kCheckerCell = 8;
constexpr uint32_t kOutline = 0xFF202020u;

// Code edits repaint the live dialog's picker.
void RepaintPicker() {
    // A plain function has no dialog at hand, so it asks for the current one, which may be null.
    if (DialogBgColor* dialog = DialogBgColor::current()) dialog->picker()->update();
}

}  // namespace

WidgetBG::WidgetBG(QWidget* parent) : QWidget(parent) {
    setCursor(Qt::PointingHandCursor);
}

void WidgetBG::setBackground(int i, uint32_t c) {
    index = i;
    colour = c;
    updateImage();
}

void WidgetBG::updateImage() {
    // A widget 100 pixels wide gets an image of 50; a width of 1 gives 0 and therefore a null
    // image, which paintEvent skips.
    const int w = width() / 2;
    const int h = height();
    if (w <= 0 || h <= 0) {
        picture = QImage();
        return;
    }
    picture = QImage(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(picture.scanLine(y));
        for (int x = 0; x < w; ++x) {
            uint32_t c = colour;
            // Cells alternate by the parity of column plus row: pixel (8, 0) is in cell 1 + 0 and
            // dark, (8, 8) in 1 + 1 and light.
            if (index == 0)
                c = ((x / kCheckerCell + y / kCheckerCell) & 1) ? kCheckerDark : kCheckerLight;
            // Tested last so that the outline covers both checkerboard and colour.
            if (x == 0 || y == 0 || x == w - 1 || y == h - 1) c = kOutline;
            row[x] = c;
        }
    }
}

void WidgetBG::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    updateImage();
    update();
}

void WidgetBG::paintEvent(QPaintEvent*) {
    // The image follows the widget's size, which the layout may have changed since the last render.
    if (picture.width() != width() / 2 || picture.height() != height()) updateImage();
    if (picture.isNull()) return;
    QPainter painter(this);
    painter.drawImage(0, 0, picture);
}

void WidgetBG::mousePressEvent(QMouseEvent*) {
    auto dialog = std::make_unique<DialogBgColor>(nullptr);
    dialog->setColor(colour);
    dialog->linkCodeToPicker(&RepaintPicker);
    // Nothing has been changed up to here, so a cancel keeps a transparent background transparent.
    if (dialog->exec() != QDialog::Accepted) return;
    index = 1;
    colour = dialog->color();
    // Passes the switch from transparent to colour on to the tab, so that its index matches the
    // swatch's.
    WidgetNewStandard::setBgIndex(1);
    updateImage();
    update();
}
