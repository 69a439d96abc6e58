// The tone-curve editor's model: the master curve and the red, green and blue curves, the channel
// being edited, what a press, a drag and a right click do to the control points, the hover tests
// of the cursor, the graph drawn into an image, and the lookup tables the filter receives.
#pragma once

#include <vector>

#include "base/geometry/curve.h"
#include "filters/core/lut_filters.h"
#include "image/plain/image.h"

class ToneCurveModel {
public:
    enum TCurve { kMaster = 0, kRed = 1, kGreen = 2, kBlue = 3, kCurveCount = 4 };
    enum TButton { kLeftButton = 1, kRightButton = 2 };
    // In curve units: how near a press or the mouse must come to a curve or a control point
    // (7 pixels of the 256-pixel graph), and how close a dragged point may come to a neighbour.
    static constexpr double kPickPixels = 7.0;
    static constexpr double kNeighbourGap = 0.0001;

    ToneCurveModel();

    // Channel 0 and every curve back to the straight line.
    void reset();
    // The graph's size in pixels; sizes below 1 are taken as 1.
    void setSize(int w, int h);
    int width() const { return width_; }
    int height() const { return height_; }

    int channel() const { return channel_; }
    // Held to 0..3.
    void setChannel(int channel);
    // Red, green and blue become copies of the master.
    void copyMasterToChannels();

    const neet::CEditCurve& curve(int index) const;
    neet::CEditCurve& curve(int index);

    // Mouse input in graph pixels; button is kLeftButton or kRightButton.
    void press(int x, int y, int button);
    // Every movement over the graph, pressed or not.
    void move(int x, int y);
    void release();
    bool isPressed() const { return pressed_; }
    bool isDragging() const { return dragging_; }
    int picked() const { return picked_; }

    // The hover tests of the cursor: the mouse within 7/256 of the curve's samples, or of one of
    // its control points.
    bool hitPoint(int curve, int x, int y) const;
    bool hitControlPoint(int curve, int x, int y) const;

    // The graph at the image's size: centre cross, the four curves (the edited one opaque), and
    // the edited curve's control points.
    void paintCurves(neet::CImage32& image) const;

    // The filter's four tables of 65536 values (master, red, green, blue); with the master
    // selected the channels are first made copies of it.
    neet::TToneCurves buildTables();

private:
    // Curve units of a graph pixel for pressing and dragging.
    double unitX(int x) const { return double(x) / width_; }
    double unitY(int y) const { return (double(height_) - y - 1) / height_; }

    neet::CEditCurve curves_[kCurveCount];
    int channel_ = kMaster;
    int width_ = 256;
    int height_ = 256;
    bool pressed_ = false;
    bool dragging_ = false;
    int picked_ = 0;
};

// Distance from (x, y) to the polyline through the points (its edges and its vertices); a large
// value for an empty list.
double DistanceToPolyline(const std::vector<neet::TPoint2>& points, double x, double y);
