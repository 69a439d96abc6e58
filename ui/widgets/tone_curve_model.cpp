/*
 * Edits four tone curves in unit coordinates, y pointing up, and turns them into a drawn graph and
 * lookup tables. A press on the selected curve picks up or inserts a control point, move drags it
 * and release lets go, all three sharing dragging_ and, for the point, picked_. While the master
 * is selected its shape is copied over red, green and blue on every move and before the tables are
 * built, so separate channel edits are lost once that happens.
 */
#include "ui/widgets/tone_curve_model.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "base/numeric/math_util.h"
#include "image/plain/image_ops.h"
#include "image/plain/pixel_access.h"
#include "image/raster/line.h"

namespace {

constexpr uint32_t kToneCurveColours[ToneCurveModel::kCurveCount] = {0xff000000, 0xffff0000,
                                                                     0xff00ff00, 0xff0000ff};
// The hover tests measure on the 256-pixel graph whatever the widget's size.
constexpr double kHoverScale = 256.0;

// One curve drawn column by column from its 8-bit table, steep runs filled so the line has no
// gaps.
void PaintToneCurve(neet::CImage32& image, const neet::CEditCurve& curve, uint32_t colour,
                    int opacity) {
    const int w = image.width;
    const int h = image.height;
    std::vector<double> table;
    curve.BuildTable8(table);
    int previous = 0;
    for (int i = 0; i < w; ++i) {
        // The fraction i / w stays below 1, so a 256-pixel image reads entry 0 at column 0 and
        // entry 254 at column 255.
        const int index = std::clamp(int(double(i) / w * 255), 0, 255);
        const double g = neet::RoundHalfAway(table[index]);
        const int y = int(h * (255 - g) / 255);
        // The first column has no predecessor, so it is compared with itself and draws a single
        // pixel.
        const int j = i == 0 ? y : previous;
        if (std::abs(y - j) < 2) {
            neet::BlendPixel(image, i, y, colour, opacity);
        } else {
            const int step = y > j ? 1 : -1;
            // The run starts one past the previous row, which the last column already drew: from
            // 10 to 14 it fills rows 11 to 14.
            for (int k = j + step; k != y + step; k += step)
                neet::BlendPixel(image, i, k, colour, opacity);
        }
        previous = y;
    }
}

}  // namespace

double DistanceToPolyline(const std::vector<neet::TPoint2>& points, double x, double y) {
    int index = 0;
    double best = points.empty() ? std::numeric_limits<double>::max()
                                 : neet::NearestPoint(points, x, y, index);
    int segment = -1;
    double footX = 0.0;
    double footY = 0.0;
    const double edge = neet::PolylineDistance(points, false, x, y, segment, footX, footY);
    // Without an edge whose band holds the point the nearest vertex is the answer.
    if (segment >= 0) best = std::min(best, edge);
    return best;
}

ToneCurveModel::ToneCurveModel() {
    reset();
}

void ToneCurveModel::reset() {
    channel_ = kMaster;
    for (neet::CEditCurve& c : curves_) c.Reset();
}

void ToneCurveModel::setSize(int w, int h) {
    // At least 1, because the conversions to curve units divide by both sizes.
    width_ = std::max(1, w);
    height_ = std::max(1, h);
}

void ToneCurveModel::setChannel(int channel) {
    channel_ = std::clamp(channel, 0, kCurveCount - 1);
}

void ToneCurveModel::copyMasterToChannels() {
    for (int i = kRed; i < kCurveCount; ++i) curves_[i] = curves_[kMaster];
}

const neet::CEditCurve& ToneCurveModel::curve(int index) const {
    return curves_[std::clamp(index, 0, kCurveCount - 1)];
}

neet::CEditCurve& ToneCurveModel::curve(int index) {
    return curves_[std::clamp(index, 0, kCurveCount - 1)];
}

void ToneCurveModel::press(int x, int y, int button) {
    neet::CEditCurve& c = curves_[channel_];
    const double u = unitX(x);
    const double v = unitY(y);
    // Derived from the width alone and used in both directions: 7 / 256, about 0.027, on a graph
    // 256 pixels wide.
    const double radius = kPickPixels / width_;
    // Away from the selected curve a press changes nothing but pressed_.
    if (DistanceToPolyline(c.Samples(), u, v) < radius) {
        int nearest = 0;
        const double d = c.NearestControlPoint(u, v, nearest);
        if (d < radius) {
            if (button == kLeftButton) {
                dragging_ = true;
                picked_ = nearest;
                // Moving at once puts the point under the mouse and, for the master, updates the
                // channels.
                move(x, y);
            } else if (button == kRightButton && c.IsInnerPoint(nearest)) {
                c.RemovePoint(nearest);
            }
        } else if (button == kLeftButton) {
            // Keeps the points ordered by x: on a straight line with points at 0, 0.5 and 1, a
            // press at 0.6 is nearest to index 1 and lies right of it, so the new point gets index
            // 2.
            const int at = u > c.ControlPoints()[nearest].x ? nearest + 1 : nearest;
            c.InsertPoint(u, v, at);
            dragging_ = true;
            picked_ = at;
            move(x, y);
        }
    }
    pressed_ = true;
}

void ToneCurveModel::move(int x, int y) {
    // Stands before the drag test, so plain hovering also brings the channels into line with the
    // master.
    if (channel_ == kMaster) copyMasterToChannels();
    if (!dragging_) return;
    neet::CEditCurve& c = curves_[channel_];
    const std::vector<neet::TPoint2>& points = c.ControlPoints();
    // setChannel or the non-const curve() can change the point list during a drag, so the stored
    // index is checked again on each move.
    if (picked_ < 0 || size_t(picked_) >= points.size()) {
        dragging_ = false;
        return;
    }
    double u = unitX(x);
    double v = unitY(y);
    const bool outside = u < 0 || u > 1 || v < 0 || v > 1;
    // Dragging an inner point off the graph deletes it and ends the drag; other points are clamped
    // to the border instead. With height 256, y = 256 gives v = -1/256 and already counts as
    // outside.
    if (outside && c.IsInnerPoint(picked_)) {
        c.RemovePoint(picked_);
        dragging_ = false;
        if (channel_ == kMaster) copyMasterToChannels();
        return;
    }
    u = std::clamp(u, 0.0, 1.0);
    v = std::clamp(v, 0.0, 1.0);
    // Holds x strictly between the neighbours so the order never flips: with the left neighbour at
    // 0.5, a drag to 0.4 stores 0.5001.
    if (picked_ > 0 && u <= points[picked_ - 1].x) u = points[picked_ - 1].x + kNeighbourGap;
    if (size_t(picked_) + 1 < points.size() && u >= points[picked_ + 1].x)
        u = points[picked_ + 1].x - kNeighbourGap;
    c.SetPoint(picked_, u, v);
    // The copy at the top took the shape from before this step, so the moved point needs a second
    // one.
    if (channel_ == kMaster) copyMasterToChannels();
}

void ToneCurveModel::release() {
    pressed_ = false;
    dragging_ = false;
}

bool ToneCurveModel::hitPoint(int index, int x, int y) const {
    const double u = double(x) / width_;
    const double v = 1.0 - double(y) / height_;
    return DistanceToPolyline(curve(index).Samples(), u, v) * kHoverScale < kPickPixels;
}

bool ToneCurveModel::hitControlPoint(int index, int x, int y) const {
    const double u = double(x) / width_;
    const double v = 1.0 - double(y) / height_;
    int nearest = 0;
    const std::vector<neet::TPoint2>& points = curve(index).ControlPoints();
    if (points.empty()) return false;
    return neet::NearestPoint(points, u, v, nearest) * kHoverScale < kPickPixels;
}

void ToneCurveModel::paintCurves(neet::CImage32& image) const {
    const int w = image.width;
    const int h = image.height;
    if (w <= 0 || h <= 0) return;
    neet::FillRect(image, 0, 0, w, h, 0xffffffff);
    neet::DrawLineClipped32(image, w / 2, 0, w / 2, h - 1, 0xff000000, 32);
    neet::DrawLineClipped32(image, 0, h / 2, w - 1, h / 2, 0xff000000, 32);
    for (int i = 0; i < kCurveCount; ++i)
        PaintToneCurve(image, curves_[i], kToneCurveColours[i], i == channel_ ? 255 : 32);
    const std::vector<neet::TPoint2>& points = curves_[channel_].ControlPoints();
    for (size_t i = 0; i < points.size(); ++i) {
        const int cx = neet::TruncToInt(w * points[i].x);
        // Curve y grows upwards and image rows downwards: in a 256 by 256 image the point (0.5,
        // 0.25) is centred on column 128, row 192.
        const int cy = h - neet::TruncToInt(h * points[i].y);
        neet::FillRect(image, cx - 3, cy - 3, 6, 6, 0xff000000);
        // A white centre sets the first and last points apart from those between.
        if (i == 0 || i + 1 == points.size())
            neet::FillRect(image, cx - 1, cy - 1, 2, 2, 0xffffffff);
    }
}

neet::TToneCurves ToneCurveModel::buildTables() {
    // A point removed by a right click may not have reached the channels yet; this copy is why the
    // method is not const.
    if (channel_ == kMaster) copyMasterToChannels();
    neet::TToneCurves tables;
    curves_[kMaster].BuildTable16(tables.rgb);
    curves_[kRed].BuildTable16(tables.red);
    curves_[kGreen].BuildTable16(tables.green);
    curves_[kBlue].BuildTable16(tables.blue);
    return tables;
}
