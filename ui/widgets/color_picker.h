// The hue-and-plane colour picker model behind every picker widget (a saturation/value plane
// beside a hue strip, or inside a hue ring), and the small frame, swatch and scroll-range
// helpers that the panels share.
#pragma once

#include <cstdint>
#include <vector>

#include "base/geometry/rect.h"
#include "image/plain/image.h"
#include "image/qt/screen_image.h"

class QAbstractSlider;

// A picked colour is never computed: it is the rendered plane's pixel under the marker, so the
// plane's rendering is part of the behaviour, and showing a colour from elsewhere searches the
// plane for its nearest pixel.
class ColorPicker {
public:
    enum Mode { kBar = 0, kRing = 1 };

    ColorPicker();
    ColorPicker(const ColorPicker&) = delete;
    ColorPicker& operator=(const ColorPicker&) = delete;

    // Clears the drags and puts the markers on black and red.
    void reset();
    // Clamped to bar or ring; the caller lays out again afterwards.
    void setMode(int m);
    int mode() const { return mode_; }

    // Lays out and renders for a widget of that size. Sizes below 1, a plane narrower than one
    // pixel, or a ring too small to hold a plane keep the previous layout.
    void resize(int width, int height, double uiScale);

    // Mouse input in widget coordinates.
    void press(int x, int y);
    void drag(int x, int y);
    void release();

    uint32_t color() const { return color_; }
    // Shows a colour chosen elsewhere: the markers go to the plane pixel nearest to it, and the
    // colour itself (alpha included) is what color() then returns.
    void setValue(uint32_t colour);

    // Composes the view on the background colour.
    void paint(uint32_t background);

    // Saturation runs along x (white to the hue), value along y (full to black).
    static void renderPlane(uint32_t hueColour, neet::CImage32& target);
    // Ring hue at an angle, quantised to the ring's outer pixel grid.
    uint32_t hueColourAt(double angle) const;

    const neet::CImageView& view() const { return view_; }
    const neet::CImage32& plane() const { return plane_; }
    const neet::CImage32& hueStrip() const { return hueStrip_; }
    const neet::CImage32& ring() const { return ring_; }
    const neet::TRect& planeRect() const { return planeRect_; }
    const neet::TRect& hueRect() const { return hueRect_; }
    int hueY() const { return hueY_; }
    int svX() const { return svX_; }
    int svY() const { return svY_; }
    double hueAngle() const { return hueAngle_; }
    bool touched() const { return touched_; }
    bool isDragging() const { return draggingPlane_ || draggingHue_; }
    bool isDraggingPlane() const { return draggingPlane_; }
    bool isDraggingHue() const { return draggingHue_; }
    // Ring layout: the ring's side n, its width and the plane's side.
    int ringSide() const { return ringSide_; }
    int ringWidth() const { return ringWidthFor(ringSide_); }
    int planeSide() const { return planeSideFor(ringSide_); }
    static int ringWidthFor(int n);
    static int planeSideFor(int n);

private:
    void resetMarkers();
    void refresh(bool renderPlaneToo);
    void drawMarker(neet::CImage32& image, int x, int y) const;
    // Plane pixel nearest to the colour; first minimum in row order.
    int64_t nearestInPlane(uint32_t colour, int& bestX, int& bestY) const;
    void renderHueStrip();
    void composeRing(uint32_t background);

    int mode_ = kBar;
    uint32_t color_ = 0xFF000000u;
    double uiScale_ = 1.0;
    neet::CImageView view_;
    neet::CImage32 hueStrip_;
    neet::CImage32 plane_;
    neet::CImage32 hueStripMarked_;
    neet::CImage32 planeMarked_;
    neet::CImage8 ringMask_;
    neet::CImage32 ring_;
    // The ring over the last background, remade when the ring or the background changes, so that
    // a paint copies rows instead of blending every ring pixel.
    neet::CImage32 ringOver_;
    uint32_t ringOverBackground_ = 0;
    bool ringOverValid_ = false;
    // setValue's candidate planes, kept to avoid an allocation per call.
    mutable neet::CImage32 scratch_;
    bool touched_ = false;
    neet::TRect planeRect_;
    neet::TRect hueRect_;
    int hueY_ = 0;
    int svX_ = 0;
    int svY_ = 0;
    double hueAngle_ = 0.0;
    bool draggingPlane_ = false;
    bool draggingHue_ = false;
    int ringSide_ = 1;
    int stripW_ = 20;
};

// count nested one-pixel outlines, each one pixel inside the last.
void drawRectFrame(neet::CImage32& image, int x, int y, int w, int h, uint32_t colour, int opacity,
                   int count);
// Frame thickness of the self-drawn swatches at a UI scale: 1, 2 from 2, 4 from 4.
int swatchFrameThickness(double uiScale);
// The colour with a half-opaque black frame along the edge.
void drawFilledFrame(neet::CImage32& image, uint32_t colour, double uiScale);
// The transparent colour: a checkerboard inset on every side, its grey frame, and when selected
// a red frame along the whole image.
void drawTransparentSwatch(neet::CImage32& image, int inset, bool selected, double uiScale);
void drawTransparentSwatchPlain(neet::CImage32& image, double uiScale);

// Scroll ranges of the list panels: 0..max(total - page, 0).
void setupSliderRange(QAbstractSlider* slider, int total, int page);
void setupSliderRangeStep(QAbstractSlider* slider, int count, int step, int page);
