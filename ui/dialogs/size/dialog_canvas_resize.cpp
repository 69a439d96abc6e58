/*
 * Lets the user choose a new canvas size and which of nine anchor points stays put, with a preview
 * of the result. The preview widget holds a reduced picture of the document and its scale, and
 * draws the new canvas as an outline over it. setDocument supplies that picture and setSize the
 * starting numbers; after that, updatePreview passes the current anchor and size to the widget.
 * Anchors are numbered 0 to 8 row by row, and the radio buttons and the outline both rely on that
 * order.
 */
#include "ui/dialogs/size/dialog_canvas_resize.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPainter>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

#include "base/geometry/rect.h"
#include "base/system/ui_scale.h"
#include "canvas/view/reduced_draw.h"
#include "engine/document/document.h"
#include "image/qt/window_util.h"
#include "text/messages/size_text.h"
#include "ui/dialogs/dialog_memory.h"
#include "ui/dialogs/ok_cancel.h"

namespace {

constexpr uint32_t kCheckLight = 0xFFE0E0E0u;
// The top byte is the alpha, which is 0 here, so the widget's background shows through these
// squares, while the light ones are opaque.
constexpr uint32_t kCheckDark = 0x00C0C0C0u;

// One pixel of the outline: colour at half opacity over what the view holds.
void BlendHalf(QImage& view, int x, int y, uint32_t colour) {
    // Clipping is done per pixel, so an outline may reach beyond the view.
    if (x < 0 || y < 0 || x >= view.width() || y >= view.height()) return;
    auto* p = reinterpret_cast<uint32_t*>(view.scanLine(y)) + x;
    const uint32_t d = *p;
    uint32_t out = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t a = (colour >> shift) & 0xFF, b = (d >> shift) & 0xFF;
        // The weights 128 and 127 add up to 255, so equal colours stay unchanged; 255 over 0 gives
        // 128. The 127 added before dividing rounds to nearest.
        out |= ((a * 128 + b * 127 + 127) / 255) << shift;
    }
    *p = out;
}

// Blends each pixel of the frame once. The horizontal lines own the corners, the sides run from
// row 1 to h - 2, and the tests for h and w skip a second line that would fall on the first.
// Blending twice would make those pixels stronger.
void OutlineHalf(QImage& view, int x, int y, int w, int h, uint32_t colour) {
    if (w <= 0 || h <= 0) return;
    for (int i = 0; i < w; ++i) {
        BlendHalf(view, x + i, y, colour);
        if (h > 1) BlendHalf(view, x + i, y + h - 1, colour);
    }
    for (int j = 1; j + 1 < h; ++j) {
        BlendHalf(view, x, y + j, colour);
        if (w > 1) BlendHalf(view, x + w - 1, y + j, colour);
    }
}

}  // namespace

WidgetResizeImage::WidgetResizeImage(QWidget* parent) : QWidget(parent) {
    const int side = neet::ScaleUI(200);
    view = QImage(side, side, QImage::Format_ARGB32);
    thumbnail.Resize(1, 1);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize WidgetResizeImage::sizeHint() const {
    return QSize(neet::ScaleUI(200), neet::ScaleUI(200));
}

bool WidgetResizeImage::setDocument(neet::CMangaEngine& document) {
    const int dw = document.GetWidth(), dh = document.GetHeight();
    if (dw < 1 || dh < 1) return false;
    const neet::TRect fit = neet::TRect::FitAspect(view.width(), view.height(), dw, dh);
    // The lower bound of 1 keeps a very long, narrow document from asking for an image with an
    // empty side.
    if (!thumbnail.Resize(std::max(fit.w, 1), std::max(fit.h, 1)) ||
        !neet::RenderReducedDocument(document, thumbnail)) {
        thumbnail.Resize(1, 1);
        scaleX = scaleY = 1.0;
        return false;
    }
    // Measured from the actual thumbnail, so the outline follows its rounding. A 2000 by 1000
    // document in a 200 by 100 thumbnail gives 0.1 for both.
    scaleX = double(thumbnail.Width()) / dw;
    scaleY = double(thumbnail.Height()) / dh;
    return true;
}

const QImage& WidgetResizeImage::redraw() {
    const int vw = view.width(), vh = view.height();
    for (int y = 0; y < vh; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(view.scanLine(y));
        // Squares of 8 by 8 pixels: the shift turns a coordinate into a square number, and the
        // parity of the sum picks the colour.
        for (int x = 0; x < vw; ++x) row[x] = ((x >> 3) + (y >> 3)) & 1 ? kCheckDark : kCheckLight;
    }
    const int tw = thumbnail.Width(), th = thumbnail.Height();
    int x0 = vw / 2 - tw / 2, y0 = vh / 2 - th / 2;
    for (int y = 0; y < th; ++y) {
        if (y0 + y < 0 || y0 + y >= vh) continue;
        auto* row = reinterpret_cast<uint32_t*>(view.scanLine(y0 + y));
        const auto* src = reinterpret_cast<const uint32_t*>(thumbnail.PixelPtr(0, y));
        const int from = std::max(0, -x0), to = std::min(tw, vw - x0);
        std::copy(src + from, src + to, row + x0 + from);
    }
    const double rwd = newWidth * scaleX + 0.5, rhd = newHeight * scaleY + 0.5;
    // Limited while still a double, since converting a value too large for int would be undefined.
    const int rw = int(std::min(rwd, 1e6)), rh = int(std::min(rhd, 1e6));
    // x0 and y0 begin at the thumbnail's corner and shift by the difference in size: half of it
    // for the middle, all of it for the right or bottom. With a thumbnail 200 wide and a new width
    // of 300, the centre anchor shifts x0 by -50 and a right anchor by -100, which lines up the
    // right edges.
    if (anchor == 1 || anchor == 4 || anchor == 7) x0 += (tw - rw) / 2;
    if (anchor == 2 || anchor == 5 || anchor == 8) x0 += tw - rw;
    if (anchor >= 3 && anchor <= 5) y0 += (th - rh) / 2;
    if (anchor >= 6 && anchor <= 8) y0 += th - rh;
    OutlineHalf(view, x0, y0, rw, rh, 0xFFFF0000u);
    if (rw - 2 > 0 && rh - 2 > 0) OutlineHalf(view, x0 + 1, y0 + 1, rw - 2, rh - 2, 0xFFFFFFFFu);
    return view;
}

void WidgetResizeImage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(0, 0, redraw());
}

DialogCanvasResize::DialogCanvasResize(QWidget* parent)
    : DialogSizeFields(parent, CanvasDialogMemory().resizePosition) {
    neet::RemoveHelpButton(*this);
    auto* box = new QVBoxLayout(this);
    image = new WidgetResizeImage(this);
    box->addWidget(image, 0, Qt::AlignHCenter);
    for (int row = 0; row < 3; ++row) {
        auto* line = new QHBoxLayout();
        for (int column = 0; column < 3; ++column) {
            // All nine buttons have the dialog as parent, so Qt lets only one of them be checked
            // at a time.
            const int i = row * 3 + column;
            anchors[i] = new QRadioButton(text(kCanvasSizeTextAnchorFirst + i), this);
            anchors[i]->setFocusPolicy(Qt::NoFocus);
            connect(anchors[i], &QRadioButton::clicked, this, &DialogCanvasResize::onRadioChange);
            line->addWidget(anchors[i]);
        }
        box->addLayout(line);
    }
    cropBox = new QCheckBox(text(kCanvasSizeTextDeleteCropped), this);
    cropBox->setChecked(true);
    box->addWidget(cropBox);
    addSizeRows(box, text(kCanvasSizeTextWidth), text(kCanvasSizeTextHeight), true);
    box->addWidget(okCancelButtons(this));
    setWindowTitle(text(kCanvasSizeTextTitle));
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
}

QString DialogCanvasResize::text(int id) {
    return uiTextCanvasSize(id);
}

// Starts from the current size with the centre anchor. setChecked does not emit clicked, so the
// preview is told the anchor and size directly. A size that is not positive changes nothing.
void DialogCanvasResize::setSize(int w, int h) {
    if (w <= 0 || h <= 0) return;
    startAt(w, h);
    anchors[4]->setChecked(true);
    image->setAnchor(4);
    image->setNewSize(w, h);
}

int DialogCanvasResize::anchor() const {
    for (int i = 0; i < 9; ++i)
        if (anchors[i]->isChecked()) return i;
    // Before setSize no button is checked, and the centre stands in.
    return 4;
}

bool DialogCanvasResize::deleteCropped() const {
    return cropBox->isChecked();
}

void DialogCanvasResize::updatePreview() {
    image->setAnchor(anchor());
    image->setNewSize(widthPixels(), heightPixels());
    // repaint draws at once instead of waiting for the event loop, as update would.
    image->repaint();
}

void DialogCanvasResize::onRadioChange() {
    updatePreview();
}
