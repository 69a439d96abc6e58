// The self-drawn trackbars' models: knobs on a linear range, one value on a breakpoint scale, and
// an integer shown as a row of cells. Each renders itself into its own image; the widgets and the
// dialogs that embed a model only forward geometry and mouse input.
#pragma once

#include <cstdint>
#include <vector>

#include "base/geometry/rect.h"
#include "base/numeric/slider_scale.h"
#include "image/plain/image.h"
#include "image/qt/screen_image.h"

class QPainter;

// The value bar of the one-value trackbars: columns 0..position lit, the last in the accent
// colour.
void drawTrackbarValueBar(neet::CImage32& image, double position);

// One or more knobs on [min, max] mapped onto the bar's width, each held to [lower, upper].
class TrackbarModel : public neet::CImageView {
public:
    TrackbarModel();

    // Nothing when min equals max; lower becomes min.
    void setRange(double min, double max, double upper);
    void addKnob(double value);
    int knobCount() const { return int(knobs_.size()); }
    // 0 for an index out of range.
    double knobAt(int index) const;
    // Held between its neighbours (orderGap apart) while keepOrder is set, then to
    // [lower, upper]; an invalid index is ignored.
    void setKnob(int index, double value);
    // The knob between two others goes to their mean.
    void setMidKnob(int index);
    // Knob nearest to the value under x (relative to the bar); the lower index on a tie, -1
    // without knobs.
    int nearestKnob(double x) const;

    void press(int x, int y);
    void drag(int x);
    void release() { dragging_ = false; }

    void layout(int x, int y, int w, int h);
    void updateImage(double uiScale);
    void drawTo(QPainter* painter, double uiScale);

    neet::CImage32& background() { return background_; }
    const neet::TRect& rect() const { return rect_; }
    void setEnabled(bool on) { enabled_ = on; }
    bool isEnabled() const { return enabled_; }
    bool isDragging() const { return dragging_; }
    int activeKnob() const { return activeKnob_; }
    void setKeepOrder(bool on) { keepOrder_ = on; }
    void setOrderGap(double gap) { orderGap_ = gap; }
    double min() const { return min_; }
    double max() const { return max_; }
    double upper() const { return upper_; }
    double lower() const { return lower_; }

private:
    double valueAt(double x) const;
    double positionOf(double value) const;

    neet::CImage32 background_;
    bool enabled_ = true;
    neet::TRect rect_{0, 0, 100, 10};
    double min_ = 0;
    double max_ = 100;
    double upper_ = 100;
    double lower_ = 0;
    std::vector<double> knobs_;
    bool dragging_ = false;
    int activeKnob_ = -1;
    bool keepOrder_ = true;
    double orderGap_ = 1.0;
};

// One value through a table of breakpoints, for ranges that grow non-linearly (brush sizes).
class TrackbarScaleModel : public neet::CImageView {
public:
    TrackbarScaleModel();

    void clearScale() { scale_.Clear(); }
    // position is a fraction of the bar's width.
    void addScalePoint(double position, double value) { scale_.Add(position, value); }
    void setMinValue(double v) { minValue_ = v; }
    double minValue() const { return minValue_; }
    double value() const { return value_; }
    double position() const { return position_; }
    // Stores max(x, minValue) and moves the bar to it; returns the new position in pixels.
    double setValue(double x);
    // Moves the bar to the stored value, after the width changed.
    void reposition();

    void press(int x, int y);
    void drag(int x);
    void release() { dragging_ = false; }

    void layout(int x, int y, int w, int h);
    void paint();
    void drawTo(QPainter* painter);

    neet::CImage32& background() { return background_; }
    const neet::TRect& rect() const { return rect_; }
    void setEnabled(bool on) { enabled_ = on; }
    bool isDragging() const { return dragging_; }

private:
    neet::CImage32 background_;
    bool enabled_ = true;
    bool dragging_ = false;
    neet::CSliderScale scale_;
    // Owners set their floor; until then every value reads as this.
    double minValue_ = 999999;
    double value_ = 0;
    double position_ = 0;
    neet::TRect rect_{0, 0, 100, 10};
};

// An integer on [min, max] as a row of equal cells, lit up to the value.
class TrackbarStepModel : public neet::CImageView {
public:
    TrackbarStepModel();

    // Stores all three as they are.
    void setRange(int min, int max, int value);
    void setValue(int v);
    int value() const { return int(value_); }
    int min() const { return int(min_); }
    int max() const { return int(max_); }
    // Image width over the number of values; 0 when there are more values than pixels.
    int cellWidth() const;

    void press(int x, int y);
    void drag(int x);
    void release() { dragging_ = false; }

    void layout(int x, int y, int w, int h);
    void paint();
    void drawTo(QPainter* painter);

    const neet::TRect& rect() const { return rect_; }
    void setEnabled(bool on) { enabled_ = on; }
    bool isDragging() const { return dragging_; }

private:
    neet::TRect rect_{0, 0, 100, 10};
    bool enabled_ = true;
    bool dragging_ = false;
    double lastX_ = 0;
    double value_ = 0;
    double min_ = 0;
    double max_ = 0;
};
