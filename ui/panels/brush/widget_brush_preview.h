// The brush preview panel: the current brush's size disc at the canvas zoom beside a sample
// stroke painted by the stroke engine; a click brings the working size back to the stored one.
#pragma once

#include <functional>

#include "image/plain/image.h"
#include "image/qt/screen_image.h"
#include "image/raster/circle.h"
#include "image/raster/dab.h"
#include "ui/panels/widget_panel_frame.h"

class WidgetCanvas;

// Widths of the two pictures for a panel of w x h: the size image min(h, (w div 5) x 2) and the
// stroke image w minus that, each held to 1..512.
struct TBrushPreviewGeometry {
    int sizeWidth = 1;
    int strokeWidth = 1;
};
TBrushPreviewGeometry brushPreviewGeometry(int w, int h);

// The brush panels' discs: opaque, anti-aliased on a 5 x 5 grid, blended over every pixel.
neet::TCircleFillOption brushPanelDisc(uint32_t colour);

class WidgetBrushPreview : public WidgetPanelFrame {
    Q_OBJECT

public:
    static constexpr int kMaxImageWidth = 512;
    // Where the panel shows nothing of either picture.
    static constexpr uint32_t kEmptyColor = 0xff808080u;

    explicit WidgetBrushPreview(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The document whose zoom the size disc follows; none until set.
    void setCanvasSource(std::function<WidgetCanvas*()> source) {
        canvasSource = std::move(source);
    }

    // The sample stroke afresh; while the stroke is held, only marked for later.
    void renderStrokeImage();
    // A held stroke is not painted: its part of the panel shows the plain background and each
    // request is only remembered. Letting go paints the stroke once if one was asked for. The
    // window holds it until its first frame is on screen, the stroke engine's first run being
    // the costliest part of the start.
    void setStrokeHeld(bool held);
    bool strokeHeld() const { return heldStroke; }
    // Rebuilds the size disc and the panel's picture, then repaints at once.
    void renderSizeImage();
    void updatePreview();
    // The working size back to the stored size, with the other panels told.
    void applyStoredSize();

    const neet::CImageView& sizeImage() const { return sizePicture; }
    const neet::CImage32& strokeImage() const { return strokePicture; }
    const neet::CImageView& displayImage() const { return display; }

signals:
    // After a click changed the brush's size.
    void brushEdited();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    WidgetCanvas* canvas() const { return canvasSource ? canvasSource() : nullptr; }

    neet::CImageView display;
    neet::CImageView sizePicture;
    neet::CImage32 strokePicture;
    std::function<WidgetCanvas*()> canvasSource;
    bool heldStroke = false;
    bool strokeWanted = false;
};
