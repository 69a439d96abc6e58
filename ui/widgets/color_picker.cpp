/*
 * Runs a hue and saturation/value picker on plain pixel images, and draws the frames, swatches and
 * scroll ranges that list panels use. resize lays out and renders the images of the current mode;
 * press and drag move the markers, and refresh renders the plane again when the hue has changed.
 * The picked colour is read from plane_, which never carries a marker: bar mode draws the markers
 * into copies, ring mode onto the view. The view shows a change only after the next paint.
 */
#include "ui/widgets/color_picker.h"

#include <QAbstractSlider>
#include <algorithm>
#include <cmath>

#include "base/numeric/math_util.h"
#include "base/numeric/pixel_value.h"
#include "image/pixel/blend.h"
#include "image/plain/image_ops.h"
#include "image/plain/pixel_access.h"
#include "image/raster/circle.h"
#include "image/raster/dab.h"
#include "image/raster/line.h"
#include "image/spans/paint_init.h"

namespace {

// Packs blue, green and red bytes into an opaque 0xAARRGGBB word: 120 degrees gives 0xFF00FF00.
uint32_t hsvColour(double hueDegrees) {
    uint8_t bgr[3];
    neet::HsvToRgb(float(hueDegrees), 1.0f, 1.0f, bgr);
    return 0xFF000000u | uint32_t(bgr[2]) << 16 | uint32_t(bgr[1]) << 8 | bgr[0];
}

// Adds one turn at most, enough for an arctangent: -pi/2 becomes 3 pi/2, hue 270.
double positiveAngle(double a) {
    return a < 0 ? a + 2 * neet::kPi : a;
}

void fillDisc(neet::CImage32& image, double x, double y, double r, uint32_t colour) {
    neet::FillDiscAA(image, x, y, r, colour);
}

void fillDisc8(neet::CImage8& image, double x, double y, double r, uint8_t value) {
    neet::TDabStyle8 style;
    style.colour = value;
    neet::TCircle circle;
    circle.x = x;
    circle.y = y;
    circle.r = r;
    neet::FillCircleAA(style, image, circle);
}

// Opacity of black over row y of an h-row plane: full value at the top, black at the bottom.
int rowDarkening(int y, int h) {
    // Needs h > 1, or the division is by zero; renderPlane asks only for rows from 1 on. Row 50 of
    // 101 gives 127.
    return int(double(y) / (h - 1) * 255);
}

// Columns 1 .. w - 2 of a plane row: the left pixel with the right one mixed in at each column's
// weight scaled by the right pixel's alpha, as BlendNormal32 does it (the left pixel's alpha
// stays), written on plain channel values so that the loop vectorises.
void mixRow(uint32_t* row, uint32_t left, uint32_t right, const uint8_t* weight, int w) {
    const int32_t lb = left & 0xFF, lg = (left >> 8) & 0xFF, lr = (left >> 16) & 0xFF;
    const int32_t rb = right & 0xFF, rg = (right >> 8) & 0xFF, rr = (right >> 16) & 0xFF;
    const int32_t ra = right >> 24;
    const uint32_t alpha = left & 0xFF000000u;
    // The end columns hold the two source colours and stay as they are; below three columns
    // nothing is mixed.
    for (int x = 1; x < w - 1; ++x) {
        const int32_t a = neet::Div255(weight[x] * ra);
        const int32_t k = 255 - a;
        const uint32_t b = uint32_t(neet::Div255(rb * a + lb * k));
        const uint32_t g = uint32_t(neet::Div255(rg * a + lg * k));
        const uint32_t r = uint32_t(neet::Div255(rr * a + lr * k));
        row[x] = alpha | r << 16 | g << 8 | b;
    }
}

}  // namespace

ColorPicker::ColorPicker() {
    view_.Resize(1, 1);
    // One real pixel each, since reset below reads the strip and copies the plane before any
    // resize.
    for (neet::CImage32* image : {&hueStrip_, &plane_, &hueStripMarked_, &planeMarked_, &ring_}) {
        image->Resize(1, 1);
        neet::Fill(*image, 0u);
    }
    ringMask_.Resize(1, 1);
    neet::Fill(ringMask_, uint8_t(0));
    reset();
}

// Side 300 gives 30; the floor of 18 holds up to side 189.
int ColorPicker::ringWidthFor(int n) {
    return std::max(n / 10, 18);
}

// Dividing by 1.43, just over the square root of 2, keeps the square's corners inside the ring.
// For n = 300 the inner radius is 120 and the side 167, whose half diagonal is about 118. Below n
// = 38 the result is under 1, which resize turns down.
int ColorPicker::planeSideFor(int n) {
    return int((n / 2 - ringWidthFor(n)) / 1.43 * 2);
}

// Leaves color_ and touched_ as they are.
void ColorPicker::reset() {
    draggingPlane_ = false;
    draggingHue_ = false;
    resetMarkers();
}

void ColorPicker::setMode(int m) {
    mode_ = std::clamp(m, int(kBar), int(kRing));
}

void ColorPicker::renderPlane(uint32_t hueColour, neet::CImage32& target) {
    const int w = target.Width();
    const int h = target.Height();
    if (!target.HasPixels()) return;
    // The left column is made to run from white to black and the right one from the hue to black.
    // Both must be complete before the mixing loop, which takes each row's two ends as its
    // sources.
    neet::Fill(target, 0xFFFFFFFFu);
    for (int y = 1; y < h; ++y) neet::BlendPixel(target, 0, y, 0xFF000000u, rowDarkening(y, h));
    for (int y = 0; y < h; ++y) {
        neet::SetPixel(target, w - 1, y, hueColour);
        if (y >= 1) neet::BlendPixel(target, w - 1, y, 0xFF000000u, rowDarkening(y, h));
    }
    for (int x = 0; x < w; ++x) neet::SetPixel(target, x, h - 1, 0xFF000000u);
    // In a plane one pixel high or wide, the bottom row or right column has just covered this
    // corner.
    neet::SetPixel(target, 0, 0, 0xFFFFFFFFu);

    // The column weights go by w, not w - 1, so the right column is never reached by the mix.
    // Worked out once per render: no division per pixel.
    thread_local std::vector<uint8_t> weights;
    weights.resize(size_t(w));
    // In a plane 100 wide, column 50 gets weight 127 and column 98, the last one mixed, 249.
    for (int x = 0; x < w; ++x) weights[size_t(x)] = uint8_t(255 * x / w);
    const uint8_t* weight = weights.data();
    for (int y = 0; y < h; ++y) {
        uint32_t* row = target.RowPtr(y);
        const uint32_t left = row[0];
        const uint32_t right = row[w - 1];
        mixRow(row, left, right, weight, w);
    }
}

// The angle's point is cut to whole pixels and the hue taken from there. With half = 150, an angle
// of 0.001 falls on (149, 0) and gives hue 0, so close angles share a hue.
uint32_t ColorPicker::hueColourAt(double angle) const {
    const int half = ringSide_ / 2;
    const int x = int(std::cos(angle) * half);
    const int y = int(std::sin(angle) * half);
    const double a = positiveAngle(neet::SafeAtan2(y, x));
    return hsvColour(a * 360 / (2 * neet::kPi));
}

// Hue falls from 360 at the top: of 360 rows, row 90 has hue 270 and the last row hue 1. setValue
// inverts this mapping.
void ColorPicker::renderHueStrip() {
    const int h = hueStrip_.Height();
    for (int i = 0; i < h; ++i) {
        const uint32_t c = hsvColour(360 - double(i) / h * 360);
        uint32_t* row = hueStrip_.RowPtr(i);
        std::fill(row, row + hueStrip_.Width(), c);
    }
}

void ColorPicker::drawMarker(neet::CImage32& image, int x, int y) const {
    // Read before the discs cover it, as this pixel becomes the marker's core.
    const uint32_t p = neet::GetPixel(image, x, y);
    const int luminance = neet::GetLuminance32(p);
    uint32_t outline = 0xFFD0D0D0u;
    // Bright pixels get a darker outline to stand out from: luminance 200 mixes in the mid grey at
    // 40 * 255 / 95 = 107, and 255 at the full 255.
    if (luminance >= 160) {
        neet::TPixel32 o = neet::TPixel32::FromWord(outline);
        neet::BlendNormal32(o, neet::TPixel32::FromWord(0xFF808080u),
                            uint8_t((luminance - 160) * 255 / 95));
        outline = o.ToWord();
    }
    // Ring markers grow with the ring: side 300 has width 30, so the outer radius is 7 * 30 / 18,
    // about 11.7. The width's floor of 18 keeps the factor at 1 or more.
    const double d = mode_ == kRing ? ringWidthFor(ringSide_) / 18.0 : 1.0;
    fillDisc(image, x, y, 7 * d, outline);
    fillDisc(image, x, y, 6 * d, 0xFFFFFFFFu);
    fillDisc(image, x, y, 4 * d, p);
}

// The plane's bottom row is black at any hue, and strip row 0 and angle 0 are both red.
void ColorPicker::resetMarkers() {
    hueY_ = 0;
    svX_ = 0;
    svY_ = planeMarked_.Height() - 1;
    hueAngle_ = 0.0;
    if (mode_ == kBar) {
        renderPlane(neet::GetPixel(hueStrip_, 0, 0), plane_);
        neet::CopyFrom(planeMarked_, plane_);
        drawMarker(planeMarked_, svX_, svY_);
        neet::CopyFrom(hueStripMarked_, hueStrip_);
        drawMarker(hueStripMarked_, stripW_ / 2, hueY_);
    } else {
        // No marker goes into the copy here: paint draws it on the view, where it can overhang the
        // plane's edge.
        renderPlane(hueColourAt(0.0), plane_);
        neet::CopyFrom(planeMarked_, plane_);
    }
}

void ColorPicker::resize(int width, int height, double uiScale) {
    // A scale that is not a number or absurd lays out as scale 1 rather than a strip of no width.
    if (!(uiScale > 0 && uiScale <= 100)) uiScale = 1.0;
    uiScale_ = uiScale;
    // The view is the largest image: when it cannot be had, the previous layout stays whole.
    if (width < 1 || height < 1 || !view_.Resize(width, height)) return;
    const int stripW = int(uiScale * 20);
    // Four pixels separate plane and strip: width 224 at scale 1 leaves a plane of 200 and puts
    // the strip at x = 204.
    const int planeW = width - stripW - 4;
    if (planeW < 1) return;
    if (mode_ == kBar) {
        stripW_ = stripW;
        plane_.Resize(planeW, height);
        planeMarked_.Resize(planeW, height);
        hueStrip_.Resize(stripW, height);
        hueStripMarked_.Resize(stripW, height);
        // Rectangles from the sizes had: an image that could not be had is 1 x 1.
        planeRect_.Set(0, 0, plane_.Width(), plane_.Height());
        hueRect_.Set(width - stripW, 0, hueStrip_.Width(), hueStrip_.Height());
        renderHueStrip();
        // After shrinking, the markers must lie inside the new images, which refresh reads at
        // these positions.
        hueY_ = std::clamp(hueY_, 0, hueRect_.h - 1);
        svX_ = std::clamp(svX_, 0, planeRect_.w - 1);
        svY_ = std::clamp(svY_, 0, planeRect_.h - 1);
    } else {
        const int n = std::min(width, height);
        const int s = planeSideFor(n);
        // A ring this small leaves no room for a plane: keep the last one rather than a plane
        // of no pixels, whose picks would read outside it.
        if (s < 1) return;
        ringSide_ = n;
        const int half = n / 2;
        ringMask_.Resize(n, n);
        neet::Fill(ringMask_, uint8_t(0));
        // Clearing a smaller disc out of the full one leaves the ring's coverage, smoothed at both
        // edges; it becomes the ring's alpha below.
        fillDisc8(ringMask_, half, half, half, 255);
        fillDisc8(ringMask_, half, half, half - ringWidthFor(n), 0);
        plane_.Resize(s, s);
        planeMarked_.Resize(s, s);
        ring_.Resize(n, n);
        neet::Fill(ring_, 0u);
        // ring_ gets new pixels, so paint must compose it over the background again.
        ringOverValid_ = false;
        const int covered = std::min(ringMask_.Width(), ring_.Width());
        for (int y = 0; y < covered; ++y) {
            const uint8_t* mask = ringMask_.RowPtr(y);
            for (int x = 0; x < covered; ++x) {
                if (mask[x] == 0) continue;
                const double a = positiveAngle(neet::SafeAtan2(y - half, x - half));
                const uint32_t c =
                    (hsvColour(a * 360 / (2 * neet::kPi)) & 0x00FFFFFFu) | uint32_t(mask[x]) << 24;
                neet::PaintPixel(ring_, x, y, c, 255);
            }
        }
        const int side = plane_.Width();
        planeRect_.Set(half - side / 2, half - side / 2, side, side);
    }
    // Once touched, the picker keeps its hue and markers across a resize; until then it returns to
    // the black corner.
    if (touched_)
        refresh(true);
    else
        resetMarkers();
}

// A drag in the plane leaves the hue alone, so it skips the render. Copying plane_ over
// planeMarked_ is what erases the marker from its last position.
void ColorPicker::refresh(bool renderPlaneToo) {
    if (renderPlaneToo || draggingHue_) {
        if (mode_ == kBar)
            renderPlane(neet::GetPixel(hueStrip_, 0, hueY_), plane_);
        else
            renderPlane(hueColourAt(hueAngle_), plane_);
    }
    neet::CopyFrom(planeMarked_, plane_);
    if (mode_ == kBar) {
        drawMarker(planeMarked_, svX_, svY_);
        neet::CopyFrom(hueStripMarked_, hueStrip_);
        drawMarker(hueStripMarked_, stripW_ / 2, hueY_);
    }
}

// Settles which part the drag holds until release, then picks at once through drag. A press on
// neither part starts no drag.
void ColorPicker::press(int x, int y) {
    touched_ = true;
    draggingPlane_ = planeRect_.Contains(x, y);
    if (mode_ == kBar) {
        draggingHue_ = hueRect_.Contains(x, y);
    } else {
        const int half = ringSide_ / 2;
        const int dx = x - half;
        const int dy = y - half;
        const int sum = dx * dx + dy * dy;
        const int r = sum == 0 ? 0 : int(std::sqrt(double(sum)));
        // r is cut to whole pixels. With side 300, half is 150 and the width 30, so r from 122 to
        // 150 is on the ring.
        draggingHue_ = half - ringWidthFor(ringSide_) + 1 < r && r < half + 1;
    }
    drag(x, y);
}

void ColorPicker::drag(int x, int y) {
    if (!draggingPlane_ && !draggingHue_) return;
    // Held to the plane, so a drag that leaves it goes on along the edge.
    const int px = std::clamp(x - planeRect_.x, 0, std::max(planeRect_.w - 1, 0));
    const int py = std::clamp(y - planeRect_.y, 0, std::max(planeRect_.h - 1, 0));
    if (mode_ == kBar) {
        if (draggingPlane_) {
            svX_ = px;
            svY_ = py;
            refresh(false);
        }
        if (draggingHue_) {
            // The strip has the plane's top and height, so py is a strip row too.
            hueY_ = py;
            refresh(true);
        }
    } else {
        if (draggingHue_) {
            const int half = ringSide_ / 2;
            // Only the direction from the centre counts, so the pointer may stray off the ring
            // while turning the hue.
            hueAngle_ = neet::SafeAtan2(y - half, x - half);
            refresh(true);
        }
        if (draggingPlane_) {
            svX_ = px;
            svY_ = py;
            refresh(false);
        }
    }
    // Read after refresh, so a hue drag also changes the colour under a plane marker that has not
    // moved.
    color_ = neet::GetPixel(plane_, svX_, svY_) | 0xFF000000u;
}

void ColorPicker::release() {
    draggingPlane_ = false;
    draggingHue_ = false;
}

// Needs at least one column. With no rows it returns INT64_MAX and leaves the position alone.
int64_t ColorPicker::nearestInPlane(uint32_t colour, int& bestX, int& bestY) const {
    int64_t best = INT64_MAX;
    const int w = scratch_.Width();
    for (int y = 0; y < scratch_.Height(); ++y) {
        const uint32_t* row = scratch_.RowPtr(y);
        // The row's minimum first, without a branch per pixel so that it vectorises; the
        // position is looked up only in the few rows that improve on the best so far.
        int rowBest = INT32_MAX;
        for (int x = 0; x < w; ++x)
            rowBest = std::min(rowBest, neet::ColorDistanceSq(row[x], colour));
        // Skipping equal rows as well keeps the first minimum in row order.
        if (rowBest >= best) continue;
        // rowBest came from this row, so the search ends inside it.
        int x = 0;
        while (neet::ColorDistanceSq(row[x], colour) != rowBest) ++x;
        best = rowBest;
        bestX = x;
        bestY = y;
    }
    return best;
}

void ColorPicker::setValue(uint32_t colour) {
    touched_ = true;
    color_ = colour;
    float hue = 0, saturation = 0, value = 0;
    neet::RgbToHsv(colour, hue, saturation, value);
    // The same size as plane_, so a position found here is valid there.
    scratch_.Resize(plane_.Width(), plane_.Height());
    if (mode_ == kBar) {
        const int rows = hueRect_.h;
        if (rows > 0) {
            // Inverts renderHueStrip to within a row: of 360 rows, hue 90 gives 360 - 90 - 1 =
            // 269, while row 270 holds exactly 90. Trying two rows to either side makes up for the
            // rounding.
            const int t = rows - int(hue / 360.0f * float(rows)) - 1;
            int64_t best = INT64_MAX;
            for (int k = -2; k <= 2; ++k) {
                // Hue is a circle, so rows wrap: t = 359 also tries rows 0 and 1. Adding rows
                // turns a negative remainder positive.
                const int row = ((t + k) % rows + rows) % rows;
                renderPlane(neet::GetPixel(hueStrip_, 1, row), scratch_);
                int x = 0, y = 0;
                const int64_t d = nearestInPlane(colour, x, y);
                // On a tie the earlier candidate stays: opaque black is in each plane's bottom
                // row, so row t - 2 wins.
                if (d < best) {
                    best = d;
                    hueY_ = row;
                    svX_ = x;
                    svY_ = y;
                }
            }
        }
    } else {
        // The angle gives the ring's hue directly, so one candidate plane is enough.
        hueAngle_ = neet::DegToRad(hue);
        renderPlane(hueColourAt(hueAngle_), scratch_);
        nearestInPlane(colour, svX_, svY_);
    }
    // Renders plane_ for the hue settled above; color_ keeps the exact colour given, not the pixel
    // found.
    refresh(true);
}

void ColorPicker::paint(uint32_t background) {
    neet::Fill(view_, background);
    if (mode_ == kBar) {
        neet::Paste(static_cast<neet::CImage32&>(view_), planeRect_.x, planeRect_.y, planeMarked_);
        neet::Paste(static_cast<neet::CImage32&>(view_), hueRect_.x, hueRect_.y, hueStripMarked_);
        return;
    }
    if (!ringOverValid_ || ringOverBackground_ != background) composeRing(background);
    neet::Paste(static_cast<neet::CImage32&>(view_), 0, 0, ringOver_);
    const int half = ringSide_ / 2;
    const int s = plane_.Width();
    neet::Paste(static_cast<neet::CImage32&>(view_), half - s / 2, half - s / 2, planeMarked_);
    // The hue marker runs along the middle of the ring: side 300 gives 150 - 15 = 135, so hue 0
    // sits at (285, 150). Both markers must follow the pastes, since drawMarker takes its core
    // colour from the view.
    const double g = half - (ringWidthFor(ringSide_) >> 1);
    drawMarker(view_, half + int(std::cos(hueAngle_) * g), half + int(std::sin(hueAngle_) * g));
    drawMarker(view_, half - s / 2 + svX_, half - s / 2 + svY_);
}

void ColorPicker::composeRing(uint32_t background) {
    // A copy that cannot be had is tried again at the next paint.
    ringOverValid_ = ringOver_.Resize(ring_.Width(), ring_.Height());
    ringOverBackground_ = background;
    neet::Fill(ringOver_, background);
    const int n = std::min(ring_.Width(), ringOver_.Width());
    const int rows = std::min(ring_.Height(), ringOver_.Height());
    for (int y = 0; y < rows; ++y) {
        const uint32_t* src = ring_.RowPtr(y);
        // The alpha in src[x] is the ring's coverage, so its edges fade into the background.
        for (int x = 0; x < n; ++x) neet::BlendPixel(ringOver_, x, y, src[x], 255);
    }
}

// --- Shared drawing helpers ---------------------------------------------------------------------

void drawRectFrame(neet::CImage32& image, int x, int y, int w, int h, uint32_t colour, int opacity,
                   int count) {
    for (int k = 0; k < count; ++k) {
        const int x0 = x + k;
        const int y0 = y + k;
        // For w = 10 the first outline spans x to x + 9 and the second x + 1 to x + 8. The
        // horizontal lines take the corners and the vertical ones start a pixel further in, so
        // that a translucent colour is not blended twice there.
        const int x1 = x0 + std::max(w - 1 - 2 * k, 1);
        const int y1 = y0 + std::max(h - 1 - 2 * k, 1);
        neet::DrawLineClipped32(image, x0, y0, x1, y0, colour, opacity);
        neet::DrawLineClipped32(image, x0, y1, x1, y1, colour, opacity);
        neet::DrawLineClipped32(image, x0, y0 + 1, x0, y1 - 1, colour, opacity);
        neet::DrawLineClipped32(image, x1, y0 + 1, x1, y1 - 1, colour, opacity);
    }
}

int swatchFrameThickness(double uiScale) {
    return uiScale >= 4 ? 4 : (uiScale >= 2 ? 2 : 1);
}

void drawFilledFrame(neet::CImage32& image, uint32_t colour, double uiScale) {
    neet::Fill(image, colour);
    drawRectFrame(image, 0, 0, image.Width(), image.Height(), 0xFF000000u, 128,
                  swatchFrameThickness(uiScale));
}

void drawTransparentSwatch(neet::CImage32& image, int inset, bool selected, double uiScale) {
    const int t = swatchFrameThickness(uiScale);
    const int w = image.Width() - 2 * inset;
    const int h = image.Height() - 2 * inset;
    neet::CheckerRect(image, inset, inset, w, h, 0xFFFFFFFFu, 0xFFE0E0E0u, 16 * t, inset, inset);
    drawRectFrame(image, inset, inset, w, h, 0xFF808080u, 255, t);
    // Drawn last and twice as thick, 4 pixels at scale 2, so it covers the grey frame where a
    // narrow inset lets them meet.
    if (selected)
        drawRectFrame(image, 0, 0, image.Width(), image.Height(), 0xFFFF0000u, 255, 2 * t);
}

void drawTransparentSwatchPlain(neet::CImage32& image, double uiScale) {
    drawTransparentSwatch(image, 0, false, uiScale);
}

// A total of 1000 with a page of 300 scrolls over 0..700; content shorter than the page gives
// 0..0.
void setupSliderRange(QAbstractSlider* slider, int total, int page) {
    slider->setRange(0, std::max(total - page, 0));
    slider->setPageStep(page);
    slider->setSingleStep(10);
}

// 50 rows of 30 with a page of 400 scroll over 0..1100, one row a step.
void setupSliderRangeStep(QAbstractSlider* slider, int count, int step, int page) {
    slider->setRange(0, std::max(count * step - page, 0));
    slider->setPageStep(page);
    slider->setSingleStep(step);
}
