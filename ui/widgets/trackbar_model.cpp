/*
 * Renders three kinds of trackbar into their own images and turns mouse positions into values. A
 * press inside rect_ on an enabled bar starts a drag, drag maps x relative to rect_ to a value,
 * and release ends it. layout sets rect_ and the image size together, which the mapping and the
 * drawing both rely on. drawTo renders the image afresh before drawing it at rect_'s corner, so a
 * changed value or enabled state shows at the next draw.
 */
#include "ui/widgets/trackbar_model.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "base/numeric/pixel_value.h"
#include "image/pixel/blend.h"
#include "image/plain/image_ops.h"
#include "image/raster/line.h"
#include "image/raster/polygon.h"

namespace {

constexpr uint32_t kDisabledGrey = 0xFFC0C0C0u;
constexpr uint32_t kFrameGrey = 0xFF606060u;

uint32_t mix(uint32_t under, uint32_t over, int opacity) {
    neet::TPixel32 p = neet::TPixel32::FromWord(under);
    // opacity has to lie in 0..255, since the cast would wrap 256 to 0.
    neet::BlendNormal32(p, neet::TPixel32::FromWord(over), uint8_t(opacity));
    return p.ToWord();
}

void resizeBoth(neet::CImageView& image, neet::CImage32& background, int w, int h) {
    image.Resize(w, h);
    background.Resize(w, h);
    // Each layout whitens the background again, so whatever an owner drew through background()
    // must be drawn anew afterwards.
    neet::Fill(background, 0xFFFFFFFFu);
}

}  // namespace

void drawTrackbarValueBar(neet::CImage32& image, double position) {
    const int w = image.Width();
    const int h = image.Height();
    // Written as a negated comparison so that NaN is rejected too. A position such as -0.5 passes
    // and truncates to column 0.
    if (w < 1 || h < 1 || !(position > -1)) return;
    // Truncated like the knob's pixel; columns beyond the image are not drawn.
    const int p = int(std::min(position, double(w)));
    const int last = std::min(p, w - 1);
    uint32_t* first = image.RowPtr(0);
    // The blend grows with the column: at w = 100, column 50 gets opacity 127.
    for (int j = 0; j <= last; ++j)
        first[j] = mix(neet::UIColorLight(), neet::UIColorDefault(), 255 * j / w);
    // At the full position p equals w, so the gradient fills the row and no accent column is
    // drawn.
    if (p < w) first[p] = neet::UIColorAccent();
    for (int y = 1; y < h; ++y) std::copy(first, first + last + 1, image.RowPtr(y));
}

// --- TrackbarModel ----------------------------------------------------------------------------

TrackbarModel::TrackbarModel() {
    resizeBoth(*this, background_, rect_.w, rect_.h);
}

void TrackbarModel::setRange(double min, double max, double upper) {
    // Equal ends would make positionOf divide by zero, so the previous range stays in force.
    if (min == max) return;
    min_ = min;
    max_ = max;
    // upper must not be below min: the two become the bounds of std::clamp, which requires them in
    // order. Knobs already added keep their values.
    upper_ = upper;
    lower_ = min;
}

void TrackbarModel::addKnob(double value) {
    // Appended without regard to neighbours, so callers add knobs in ascending order if keepOrder_
    // is to hold. NaN is caught first because std::clamp would pass it through.
    knobs_.push_back(std::isnan(value) ? lower_ : std::clamp(value, lower_, upper_));
}

double TrackbarModel::knobAt(int index) const {
    if (index < 0 || index >= knobCount()) return 0;
    return knobs_[size_t(index)];
}

void TrackbarModel::setKnob(int index, double value) {
    // NaN also comes from a bar of no width mapping a drag.
    if (index < 0 || index >= knobCount() || std::isnan(value)) return;
    if (keepOrder_) {
        // Only a value reaching or passing a neighbour is pushed back: with knobs at 10 and 50 and
        // a gap of 1, setting the second to 5 gives 11, while 10.5 stays.
        if (index > 0 && value <= knobs_[size_t(index - 1)])
            value = knobs_[size_t(index - 1)] + orderGap_;
        if (index + 1 < knobCount() && value >= knobs_[size_t(index + 1)])
            value = knobs_[size_t(index + 1)] - orderGap_;
    }
    knobs_[size_t(index)] = std::clamp(value, lower_, upper_);
}

void TrackbarModel::setMidKnob(int index) {
    if (index < 1 || index + 1 >= knobCount()) return;
    setKnob(index, (knobs_[size_t(index - 1)] + knobs_[size_t(index + 1)]) / 2);
}

double TrackbarModel::valueAt(double x) const {
    // The inverse of positionOf: a range of 0 to 50 on a bar 100 pixels wide gives 15 at x = 30.
    return min_ + (max_ - min_) / rect_.w * x;
}

double TrackbarModel::positionOf(double value) const {
    return (value - min_) * rect_.w / (max_ - min_);
}

int TrackbarModel::nearestKnob(double x) const {
    if (knobs_.empty()) return -1;
    const double v = valueAt(x);
    int best = 0;
    for (int i = 1; i < knobCount(); ++i)
        if (std::fabs(knobs_[size_t(i)] - v) < std::fabs(knobs_[size_t(best)] - v)) best = i;
    return best;
}

void TrackbarModel::press(int x, int y) {
    if (!enabled_ || knobs_.empty() || !rect_.Contains(x, y)) return;
    dragging_ = true;
    // The knob is chosen once per press, so a drag keeps hold of it even when the mouse comes
    // nearer to another.
    activeKnob_ = nearestKnob(x - rect_.x);
    if (activeKnob_ >= 0) setKnob(activeKnob_, valueAt(x - rect_.x));
}

void TrackbarModel::drag(int x) {
    // There is no bounds test here: a drag may leave the bar, and setKnob holds the value in
    // range.
    if (!enabled_ || knobs_.empty() || !dragging_ || activeKnob_ == -1) return;
    setKnob(activeKnob_, valueAt(x - rect_.x));
}

void TrackbarModel::layout(int x, int y, int w, int h) {
    rect_.Set(x, y, w, h);
    resizeBoth(*this, background_, w, h);
}

void TrackbarModel::updateImage(double uiScale) {
    if (!enabled_) {
        neet::Fill(*this, kDisabledGrey);
        return;
    }
    neet::Paste<neet::CImage32>(*this, 0, 0, background_);
    // A single knob is shown as a filled bar. Without knobs the other branch runs and only
    // background and frame appear.
    if (knobs_.size() == 1) {
        drawTrackbarValueBar(*this, positionOf(knobs_[0]));
    } else {
        neet::CPolygonFiller filler(true);
        const double s = uiScale;
        for (double v : knobs_) {
            const double p = positionOf(v);
            // The tip points at the value on the top edge: at scale 2 the base lies 14 pixels down
            // and reaches 6 pixels to either side.
            const std::vector<neet::TPoint2> triangle = {
                {p, 0}, {p + 3 * s, 7 * s}, {p - 3 * s, 7 * s}};
            filler.FillImage(this, triangle, 0xFF000000u, 255);
        }
    }
    neet::DrawRect32(*this, 0, 0, rect_.w, rect_.h, kFrameGrey, false);
}

void TrackbarModel::drawTo(QPainter* painter, double uiScale) {
    updateImage(uiScale);
    Draw(painter, rect_.x, rect_.y);
}

// --- TrackbarScaleModel -----------------------------------------------------------------------

TrackbarScaleModel::TrackbarScaleModel() {
    resizeBoth(*this, background_, rect_.w, rect_.h);
}

double TrackbarScaleModel::setValue(double x) {
    // NaN needs its own test, since std::max(x, minValue_) would return it.
    value_ = std::isnan(x) ? minValue_ : std::max(x, minValue_);
    // Depends on the current width and breakpoints, so after either changes reposition() has to
    // run.
    position_ = scale_.ValueToPos(value_, rect_.w);
    return position_;
}

void TrackbarScaleModel::reposition() {
    setValue(value_);
}

void TrackbarScaleModel::press(int x, int y) {
    if (!enabled_ || !rect_.Contains(x, y)) return;
    dragging_ = true;
    drag(x);
}

void TrackbarScaleModel::drag(int x) {
    if (!dragging_) return;
    // Only the left end is held. Past the right end position_ exceeds the width, and
    // drawTrackbarValueBar caps what is drawn.
    position_ = std::max(x - rect_.x, 0);
    value_ = scale_.PosToValue(position_, rect_.w);
    paint();
}

void TrackbarScaleModel::layout(int x, int y, int w, int h) {
    rect_.Set(x, y, w, h);
    resizeBoth(*this, background_, w, h);
}

void TrackbarScaleModel::paint() {
    if (!enabled_) {
        neet::Fill(*this, kDisabledGrey);
        return;
    }
    neet::Paste<neet::CImage32>(*this, 0, 0, background_);
    drawTrackbarValueBar(*this, position_);
    neet::DrawRect32(*this, 0, 0, rect_.w, rect_.h, kFrameGrey, false);
}

void TrackbarScaleModel::drawTo(QPainter* painter) {
    paint();
    Draw(painter, rect_.x, rect_.y);
}

// --- TrackbarStepModel ------------------------------------------------------------------------

TrackbarStepModel::TrackbarStepModel() {
    Resize(rect_.w, rect_.h);
}

void TrackbarStepModel::setRange(int min, int max, int value) {
    min_ = min;
    max_ = max;
    value_ = value;
}

void TrackbarStepModel::setValue(int v) {
    // The inner max keeps the clamp bounds in order when max_ is below min_; the value then
    // becomes min_.
    value_ = std::clamp(double(v), min_, std::max(min_, max_));
}

int TrackbarStepModel::cellWidth() const {
    // In doubles: the span of two far-apart ints does not fit an int.
    const double steps = std::max(max_ - min_ + 1, 1.0);
    // Comparing before the cast ensures steps fits an int. The range 0 to 9 on 100 pixels gives
    // cells 10 wide.
    return steps > Width() ? 0 : Width() / int(steps);
}

void TrackbarStepModel::press(int x, int y) {
    if (!enabled_ || !rect_.Contains(x, y)) return;
    dragging_ = true;
    drag(x);
}

void TrackbarStepModel::drag(int x) {
    if (!enabled_ || !dragging_) return;
    const int cell = cellWidth();
    // More values than pixels: no cell to land in, and no width to divide by.
    if (cell < 1) return;
    // Capped on the right only; a negative offset is brought up to min_ by the clamp below.
    lastX_ = std::min(x - rect_.x, rect_.w);
    // Truncated as an int would be, in doubles so that a range near the int limits cannot wrap.
    value_ = std::clamp(std::trunc(lastX_ / cell + min_), min_, std::max(min_, max_));
    paint();
}

void TrackbarStepModel::layout(int x, int y, int w, int h) {
    rect_.Set(x, y, w, h);
    Resize(w, h);
}

void TrackbarStepModel::paint() {
    if (!enabled_) {
        neet::Fill(*this, kDisabledGrey);
        return;
    }
    neet::Fill(*this, 0xFF808080u);
    const int cell = cellWidth();
    // Cells of no width draw nothing, however many values there are.
    if (cell < 1) return;
    const uint32_t lit = mix(neet::UIColorLight(), neet::UIColorDefault(), 128);
    // A 64-bit counter can step past the largest int and end the loop. A cell width of at least 1
    // limits the passes to the image width.
    for (int64_t v = int64_t(min_); v <= int64_t(max_); ++v) {
        const int x = int(v - int64_t(min_)) * cell + 1;
        neet::BlendRect(*this, x, 1, cell - 2, Height() - 2, v > value_ ? 0xFFFFFFFFu : lit, 255);
    }
}

void TrackbarStepModel::drawTo(QPainter* painter) {
    paint();
    Draw(painter, rect_.x, rect_.y);
}
