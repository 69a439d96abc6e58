/*
 * Lets the user pick a rotation angle, typed or dragged, while a thumbnail turns to match. The
 * dialog builds the thumbnail in its own preview member and hands the dial a pointer to it, so the
 * preview must be filled before the dial is made. The dial holds the one exact angle, and both
 * input paths end in its setAngle. Typing reaches it through onRotate; a finished drag comes back
 * as the released signal, which writes a rounded number into the field.
 */
#include "ui/dialogs/dialog_rotate.h"

#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

#include "base/geometry/rect.h"
#include "base/numeric/math_util.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_kind.h"
#include "image/plain/blit8_context.h"
#include "image/plain/draw_transformed.h"
#include "image/plain/image_ops.h"
#include "image/plain/pixel_access.h"
#include "image/qt/window_util.h"
#include "image/spans/paint.h"
#include "image/spans/paint_init.h"
#include "text/messages/rotate_text.h"
#include "ui/dialogs/dialog_memory.h"
#include "ui/dialogs/ok_cancel.h"

namespace {

// The square the thumbnail is fitted into; with the margin, the dial is at most 280 pixels a side.
constexpr int kPreviewSide = 260;
constexpr int kDialMargin = 20;
constexpr uint32_t kCheckerLight = 0xFFF0F0F0u;
constexpr uint32_t kCheckerDark = 0xFFE0E0E0u;
constexpr int kCheckerPeriod = 16;  // 8-pixel squares

// The layer's thumbnail as the dial shows it: colour as it is, 8-bit ink as black on white;
// other kinds leave the 1 x 1 empty image.
void BuildPreview(neet::CMangaLayer& layer, neet::CImage32& out) {
    // This single transparent pixel is what the early returns below leave behind, so the dial
    // still gets an image with a valid size.
    out.Resize(1, 1);
    neet::SetPixel(out, 0, 0, 0);
    const int kind = layer.GetKind();
    if (kind != neet::kLayer32bpp && kind != neet::kLayer8bpp) return;
    const neet::TRect fit =
        neet::FitAspectSize(kPreviewSide, kPreviewSide, layer.GetWidth(), layer.GetHeight());
    if (fit.w <= 0 || fit.h <= 0) return;
    if (kind == neet::kLayer32bpp) {
        if (!out.Resize(fit.w, fit.h)) return;
        neet::FillRect(out, 0, 0, out.Width(), out.Height(), 0);
        layer.MakeThumbnail(nullptr, &out, nullptr, nullptr, true);
        return;
    }
    neet::CImage8 ink(fit.w, fit.h);
    layer.MakeThumbnail(nullptr, nullptr, nullptr, &ink, true);
    if (!out.Resize(ink.Width(), ink.Height())) return;
    // Black is painted through the ink plane over a white fill, so the result is opaque and the
    // checkerboard shows only around the thumbnail.
    neet::FillRect(out, 0, 0, out.Width(), out.Height(), 0xFFFFFFFFu);
    neet::TPaintContext32 ctx;
    neet::InitPaintContext32(ctx, neet::kOpNormal);
    ctx.colour = neet::TPixel32::FromWord(0xFF000000u);
    ctx.opacity = 255;
    neet::PaintRows8(ctx, out, 0, 0, ink, 0, 0, ink.Width(), ink.Height());
}

}  // namespace

// --- Dial --------------------------------------------------------------------------------------

WidgetLayerRotate::WidgetLayerRotate(const neet::CImage32* preview, QWidget* parent)
    : QWidget(parent), preview(preview) {
    // The size is fixed here once, from the preview as it is now: 260 x 130 gives a dial of 280 x
    // 150. A null preview counts as one pixel.
    const int w = (preview ? preview->Width() : 1) + kDialMargin;
    const int h = (preview ? preview->Height() : 1) + kDialMargin;
    view.Resize(w, h);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFixedSize(w, h);
    setCursor(Qt::OpenHandCursor);
    render();
}

// Does not emit released, so an angle being typed is not rewritten in the field by its own effect.
void WidgetLayerRotate::setAngle(double degrees) {
    angle_ = degrees;
    render();
    update();
}

QSize WidgetLayerRotate::sizeHint() const {
    return QSize(view.Width(), view.Height());
}

void WidgetLayerRotate::mousePressEvent(QMouseEvent* event) {
    dragging = true;
    last = event->pos();
    setCursor(Qt::ClosedHandCursor);
}

void WidgetLayerRotate::mouseMoveEvent(QMouseEvent* event) {
    const QPoint p = event->pos();
    if (!dragging) {
        setCursor(Qt::OpenHandCursor);
    } else {
        // With the centre at (140, 140), a move from (240, 140) to (140, 240) goes from 0 to 90
        // degrees. Since y grows downwards, that is a clockwise sweep and adds 90.
        const int cx = view.Width() / 2, cy = view.Height() / 2;
        const double a0 = neet::SafeAtan2(last.y() - cy, last.x() - cx);
        double d = neet::RadToDeg(neet::SafeAtan2(p.y() - cy, p.x() - cx) - a0);
        // atan2 jumps by a full turn across the left half-line; the step itself is small.
        if (d > 180) {
            d -= 360;
        } else if (d < -180) {
            // Going from 179 to -179 degrees gives a raw difference of -358; adding 360 leaves the
            // true step of 2.
            d += 360;
        }
        setAngle(angle_ + d);
    }
    // Moves on with the pointer, so the next event measures its own step and not the whole drag
    // again.
    last = p;
}

void WidgetLayerRotate::mouseReleaseEvent(QMouseEvent*) {
    // With two buttons down, the first release ends the drag and the second one stops here, so
    // released is emitted once.
    if (!dragging) return;
    dragging = false;
    setCursor(Qt::OpenHandCursor);
    emit released(angle_);
}

void WidgetLayerRotate::render() {
    if (!view.HasPixels()) return;
    neet::FillRect(view, 0, 0, view.Width(), view.Height(), 0);
    if (preview && preview->HasPixels()) {
        // At exactly 0 nothing needs interpolating, and nearest sampling keeps the thumbnail
        // sharp.
        const int sampling = angle_ == 0.0 ? neet::kTransformNearest : neet::kTransformBilinear;
        neet::DrawTransformed(view, *preview, -neet::DegToRad(angle_), 1.0, sampling, nullptr, 0, 0,
                              view.Width(), view.Height(), preview->Width() / 2,
                              preview->Height() / 2, 0.0, 0.0);
    }
    // Must come last: it fills in behind whatever is still transparent, both the margin and the
    // clear parts of the layer.
    neet::FlattenOnChecker(view, kCheckerLight, kCheckerDark, kCheckerPeriod);
}

void WidgetLayerRotate::paintEvent(QPaintEvent*) {
    if (!view.HasPixels()) return;
    // This QImage borrows the pixels of view without copying them, so it must not outlive the
    // call.
    const QImage image(view.Pixels(), view.Width(), view.Height(), view.BytesPerRow(),
                       QImage::Format_ARGB32);
    QPainter(this).drawImage(0, 0, image);
}

// --- Dialog ------------------------------------------------------------------------------------

DialogLayerRotate::DialogLayerRotate(const neet::CMangaLayer* layer, QWidget* parent)
    : DialogKeptPosition(parent, CanvasDialogMemory().rotatePosition) {
    neet::RemoveHelpButton(*this);
    setWindowTitle(uiTextRotate(0));
    // Leaves edit and dial null, which is why the slots and showEvent test them before use.
    if (!layer) return;
    BuildPreview(const_cast<neet::CMangaLayer&>(*layer), preview);

    auto* box = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(uiTextRotate(1), this), 1);
    edit = new QLineEdit(QStringLiteral("0"), this);
    row->addWidget(edit, 1);
    row->addWidget(new QLabel(uiTextRotate(2), this), 1);
    box->addLayout(row);
    dial = new WidgetLayerRotate(&preview, this);
    // For a text layer the dial is hidden but still made: typed angles are stored in it and
    // angle() reads them back.
    dial->setVisible(layer->GetKind() != neet::kLayerText);
    box->addWidget(dial, 0, Qt::AlignHCenter);
    box->addWidget(okCancelButtons(this));

    // textEdited fires for the user's typing but not for setText. With textChanged, the number
    // written by showRounded would come back through onRotate and round the dial's angle.
    connect(edit, &QLineEdit::textEdited, this, &DialogLayerRotate::onRotate);
    connect(dial, &WidgetLayerRotate::released, this, &DialogLayerRotate::showRounded);
}

void DialogLayerRotate::onRotate() {
    if (!edit || !dial) return;
    bool ok = false;
    // Text that is no number yet, such as an empty field or a lone minus sign, leaves the dial at
    // its previous angle.
    const double degrees = edit->text().toDouble(&ok);
    // "nan", "inf" and overflowing exponents read as numbers but turn nothing sensibly.
    if (!ok || !std::isfinite(degrees)) return;
    dial->setAngle(degrees);
}

// Rounds what is shown and nothing else: after a drag to 12.6 the field reads 13 while angle()
// still returns 12.6.
void DialogLayerRotate::showRounded(double degrees) {
    if (!edit) return;
    edit->setText(QString::number(static_cast<long long>(neet::RoundHalfAway(degrees))));
}

void DialogLayerRotate::showEvent(QShowEvent* event) {
    DialogKeptPosition::showEvent(event);
    if (edit) {
        edit->setFocus();
        edit->selectAll();
    }
}
