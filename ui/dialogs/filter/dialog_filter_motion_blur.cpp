/*
 * Runs the motion blur dialog and its self-painting thumbnail. The thumbnail holds a reference to
 * the dialog and reads distance and angle from it at paint time, so a changed setting needs just
 * an update() call. On the canvas, refreshCanvas() either drops the preview or passes on to
 * updatePreview(), depending on the check box. Dragging the slider changes the label and the
 * remembered distance, while its release triggers the drawing. OK runs the filter on the
 * controller's frame with the unscaled distance.
 */
#include "ui/dialogs/filter/dialog_filter_motion_blur.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QSlider>
#include <QVBoxLayout>

#include "base/geometry/rect.h"
#include "base/system/clock.h"
#include "base/system/ui_scale.h"
#include "base/system/wait_cursor.h"
#include "canvas/controller/controller.h"
#include "canvas/input/canvas.h"
#include "canvas/view/view.h"
#include "canvas/view/view_layer_cache.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "filters/kernels/motion_blur.h"
#include "image/plain/blit8_context.h"
#include "image/plain/image.h"
#include "image/plain/image_ops.h"
#include "image/qt/qt_image.h"
#include "image/spans/paint.h"
#include "image/tiles/image_blit.h"
#include "ui/canvas/canvas_host.h"
#include "ui/canvas/widget_canvas.h"
#include "ui/dialogs/dialog_memory.h"
#include "ui/dialogs/filter/blur_values.h"
#include "ui/widgets/widget_direction.h"

namespace {

constexpr int kMotionText = 700;
constexpr int kDialogWidth = 400;
constexpr int kThumbWidth = 200;
constexpr int kThumbHeight = 150;
constexpr int kPreviewMargin = 32;
constexpr uint32_t kWhite = 0xFFFFFFFFu;

// Gives null when there is no canvas or no valid document, so callers test one pointer instead of
// the whole chain.
neet::CMangaLayer* CurrentLayer(WidgetCanvas* canvas) {
    if (!canvas || !canvas->canvas() || !canvas->canvas()->IsValid()) return nullptr;
    return canvas->canvas()->GetEngine()->layers.GetCurrentItem();
}

QString Ms(int64_t ms) {
    return QString::number(ms);
}

}  // namespace

// --- Thumbnail -----------------------------------------------------------------------------------

WidgetMotionBlurPreview::WidgetMotionBlurPreview(const DialogFilterMotionBlur& owner,
                                                 QWidget* parent)
    : QWidget(parent), dialog(owner) {
    // The size is fixed once from the UI scale, and the view gets the same dimensions;
    // renderPreview() takes its width and height from the view, not from the widget.
    const int w = int(kThumbWidth * neet::GetUIScale());
    const int h = int(kThumbHeight * neet::GetUIScale());
    setFixedSize(w, h);
    setMouseTracking(true);
    view.Resize(w, h);
    neet::Fill(view, kWhite);
}

// Draws the layer's thumbnail centred on white, blurs the whole view in a tiled copy, then
// converts the result to the image that paintEvent() shows. An empty layer yields plain white.
void WidgetMotionBlurPreview::renderPreview() {
    neet::CMangaLayer* layer = CurrentLayer(WidgetCanvas::host().currentCanvas());
    if (!layer) return;
    const int vw = view.width, vh = view.height;
    const int lw = layer->GetWidth(), lh = layer->GetHeight();
    neet::Fill(view, kWhite);
    if (lw > 0 && lh > 0) {
        const neet::TRect fit = neet::TRect::FitAspect(vw, vh, lw, lh);
        // A very long or thin layer can round to a zero side, so each side is kept at 1 or more.
        // Centring halves each size separately: a view 200 wide with a thumbnail 100 wide gives x
        // = 100 - 50 = 50.
        const int tw = std::max(1, fit.w), th = std::max(1, fit.h);
        const int x = vw / 2 - tw / 2, y = vh / 2 - th / 2;
        neet::TPaintContext32 ctx;
        ctx.op = neet::kOpNormalKeepAlpha;
        // MakeThumbnail has one output slot per pixel format, and the others are passed as null.
        // The temporary must be resized first and match the layer's depth. A layer of another
        // depth would leave the view white.
        if (layer->Is64bpp()) {
            neet::CImage64 t64;
            t64.Resize(tw, th);
            layer->MakeThumbnail(&t64, nullptr, nullptr, nullptr, true);
            neet::PaintRows64(ctx, view, x, y, t64, 0, 0, tw, th);
        } else if (layer->Is32bpp()) {
            neet::CImage32 t32;
            t32.Resize(tw, th);
            layer->MakeThumbnail(nullptr, &t32, nullptr, nullptr, true);
            neet::PasteWith(view, ctx, x, y, t32);
        } else if (layer->Is8bpp()) {
            neet::CImage8 t8;
            t8.Resize(tw, th);
            layer->MakeThumbnail(nullptr, nullptr, nullptr, &t8, true);
            neet::PaintRows8(ctx, view, x, y, t8, 0, 0, tw, th);
        }
        // The white margins take part in the blur, as on the canvas the transparent ones do.
        neet::CImageTile32 work(vw, vh);
        neet::BltImageToTiles(work, 0, 0, view);
        neet::CImageFilter job;
        job.SetTarget(work, nullptr);
        // The dialog creates this widget before its slider, so the pointer can still be null; a
        // distance of 1 stands in then.
        const QSlider* slider = dialog.slider();
        // The distance is converted using the thumbnail and layer widths, because the blur runs on
        // the reduced picture. If the blur returns false, the copy back is skipped and the view
        // keeps the unblurred thumbnail.
        if (neet::MotionBlur32(job, work,
                               motionThumbnailDistance(slider ? slider->value() : 1, tw, lw),
                               dialog.angle())) {
            for (int row = 0; row < vh; ++row) {
                uint32_t* out = view.RowPtr(row);
                for (int col = 0; col < vw; ++col) out[col] = work.GetPixel(col, row);
            }
        }
    }
    // The member image is replaced only at the end, so the early return above leaves the previous
    // picture in place.
    QImage next(vw, vh, QImage::Format_ARGB32);
    neet::CopyToQImage(view, next, 0);
    image = next;
}

void WidgetMotionBlurPreview::paintEvent(QPaintEvent*) {
    // The picture is rebuilt on each paint, so update() is enough to pick up new settings, but a
    // repaint for some other reason costs a full blur too.
    renderPreview();
    QPainter painter(this);
    painter.drawImage(0, 0, image);
}

void WidgetMotionBlurPreview::resizeEvent(QResizeEvent*) {
    update();
}

// --- Dialog --------------------------------------------------------------------------------------

DialogFilterMotionBlur::DialogFilterMotionBlur(QWidget* parent)
    : DialogFilterFrame(FilterMemory().motion.position, kMotionText, {}, parent) {
    setWindowTitle(text(0));
    direction = new WidgetImageDir(this);
    // The angle starts at 0 for each new dialog; the distance below comes from the session memory
    // instead.
    direction->setAngle(0.0);
    preview_ = new WidgetMotionBlurPreview(*this, this);
    auto* top = new QHBoxLayout;
    top->addWidget(direction);
    top->addWidget(preview_);
    rows()->addLayout(top);
    distance = HorizontalSlider(this, kMotionDistanceMin, kMotionDistanceMax,
                                FilterMemory().motion.distance);
    value = new QLabel(QString::number(FilterMemory().motion.distance), this);
    addRow(new QLabel(text(1), this), distance, value, 1, 4, 1);
    check = new QCheckBox(text(2), this);
    // Set before the signals are connected, so construction does not touch the canvas.
    check->setChecked(false);
    rows()->addWidget(check);
    addButtons();
    // The dial's release does the same two things as onSliderRelease(): canvas first, then the
    // thumbnail. The angle argument is ignored because both read it back through angle().
    direction->onRelease = [this](double) {
        refreshCanvas();
        preview_->update();
    };
    connect(distance, &QSlider::valueChanged, this, &DialogFilterMotionBlur::onSliderPx);
    connect(distance, &QSlider::sliderReleased, this, &DialogFilterMotionBlur::onSliderRelease);
    connect(check, &QCheckBox::toggled, this, &DialogFilterMotionBlur::onCheckPreview);
    finishConstruction();
}

void DialogFilterMotionBlur::forgetSession() {
    FilterMemory().motion = {};
}

double DialogFilterMotionBlur::angle() const {
    return direction ? direction->angle() : 0.0;
}

QSize DialogFilterMotionBlur::sizeHint() const {
    // Just the width is a real request here; a height of 1 leaves the needed height to the layout.
    return QSize(neet::ScaleUI(kDialogWidth), 1);
}

void DialogFilterMotionBlur::showEvent(QShowEvent* event) {
    DialogFilterFrame::showEvent(event);
    refreshCanvas();
}

// Runs for each value during a drag, so it stays cheap and starts no blur. The distance is
// remembered at once, and so survives a cancelled dialog.
void DialogFilterMotionBlur::onSliderPx(int v) {
    value->setText(QString::number(v));
    FilterMemory().motion.distance = v;
}

void DialogFilterMotionBlur::onSliderRelease() {
    refreshCanvas();
    preview_->update();
}

void DialogFilterMotionBlur::onCheckPreview(bool) {
    refreshCanvas();
}

// Does nothing without a valid document. With the box unchecked it drops the preview, then
// repaints the affected area so that the original layer shows again.
void DialogFilterMotionBlur::refreshCanvas() {
    WidgetCanvas* canvas = activeCanvas();
    if (!canvas || !canvas->canvas() || !canvas->canvas()->IsValid()) return;
    neet::CWaitCursorScope wait;
    if (!check->isChecked()) {
        const int64_t start = neet::GetTimeMs();
        neet::DropPreview(*canvas->canvas());
        WidgetCanvas::host().benchLog("OriginalPreview: " + Ms(neet::GetTimeMs() - start));
        canvas->repaintDirty();
        return;
    }
    updatePreview(*canvas->canvas());
}

void DialogFilterMotionBlur::updatePreview(neet::KeshelCanvas& canvas) {
    WidgetCanvas* widget = activeCanvas();
    int64_t mark = neet::GetTimeMs();
    neet::CMangaViewLayerCache* cache = canvas.GetView()->GetLayerCache();
    // The cached copy of the active layer is brought up to date before the blur, and its scale is
    // read after that. The three timings go to the bench log separately.
    cache->UpdateActiveLayer(kPreviewMargin);
    const int64_t work = neet::GetTimeMs() - mark;
    mark = neet::GetTimeMs();
    // The engine scales the distance to the level; hand it the one whose scaled value is the
    // level distance (the scales are powers of two, so this is exact).
    const double scale = cache->GetScale();
    const int d = motionPreviewDistance(distance->value(), scale);
    // For example, at scale 0.25 a level distance of 5 is passed as 5 / 0.25 = 20, which the
    // engine scales back to 5. At scale 1 or above the distance goes in unchanged.
    neet::PreviewMotionBlurFilter(canvas, scale < 1.0 ? d / scale : d, angle());
    const int64_t blur = neet::GetTimeMs() - mark;
    mark = neet::GetTimeMs();
    if (widget) widget->onUpdateDirty();
    const int64_t dirty = neet::GetTimeMs() - mark;
    WidgetCanvas::host().benchLog("Work: " + Ms(work) + "  MotionBlur: " + Ms(blur) +
                                  "  Dirty: " + Ms(dirty));
}

void DialogFilterMotionBlur::applyFilter() {
    // Distance and angle are copied into the lambda, which therefore does not depend on the
    // widgets while the filter runs.
    const double d = distance->value();
    const double a = angle();
    runApply("MotionBlur: ", [d, a](neet::KeshelCanvas& canvas, neet::TProgressFunc progress) {
        return neet::ApplyMotionBlurFilter(canvas.GetController()->Frame(), d, a, progress, "");
    });
}
