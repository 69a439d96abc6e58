// Speed-line drawing. Each kind turns its per-line draws into the two ends of a line and a
// half-width; the shared loop culls, scales, shapes and fills.
#include "filters/kernels/speed_lines.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/geometry/outline.h"
#include "base/numeric/random.h"
#include "base/system/parallel.h"
#include "base/system/progress.h"
#include "image/raster/polygon.h"
#include "image/tiles/tile_image.h"

namespace neet {

namespace {

constexpr double kTwoPi = 6.283185307179586;
// The spindle's widest part, as a fraction of the spike.
constexpr double kSpindlePlateau = 0.05;

enum class TShape { kWedge, kBand, kWedgeReversed, kSpindle };

// One line in target coordinates before scaling: wide end a, other end b.
struct TLine {
    TPoint2 a, b;
    double halfWidth = 0.0;
};

bool Finite(double v) {
    return std::isfinite(v);
}

bool CommonValid(const TSpeedLineParams& p, const TSpeedLineLayout& l) {
    return p.spacing > 0.0 && l.scale > 0.0 && Finite(p.spacing) && Finite(p.density) &&
           Finite(p.length) && Finite(p.lengthRandom) && Finite(p.positionRandom) &&
           Finite(p.widthRandom) && Finite(l.scale) && Finite(l.centreX) && Finite(l.centreY);
}

double LargestCornerDistance(const TRect& r, double cx, double cy) {
    double d = 0.0;
    for (double x : {double(r.x), double(r.x) + r.w})
        for (double y : {double(r.y), double(r.y) + r.h})
            d = std::max(d, std::hypot(x - cx, y - cy));
    return d;
}

// Lines wholly on one outer side of the clip are culled.
bool Culled(const TRect& clip, const TLine& line) {
    if (clip.IsEmpty()) return false;
    const double l = clip.x, t = clip.y, r = double(clip.x) + clip.w, b = double(clip.y) + clip.h;
    return (line.a.x < l && line.b.x < l) || (line.a.x > r && line.b.x > r) ||
           (line.a.y < t && line.b.y < t) || (line.a.y > b && line.b.y > b);
}

// One line's polygon in target pixels and the rows it may write.
struct TShapedLine {
    std::vector<TPoint2> points;
    int firstRow = 0;
    int lastRow = 0;
};

// Builds the polygon of a line scaled into target pixels.
void ShapeLine(CPolygon& polygon, const TLine& line, double scale, TShape shape,
               double spindleCentre) {
    const double ax = line.a.x * scale, ay = line.a.y * scale;
    const double bx = line.b.x * scale, by = line.b.y * scale;
    const double e = line.halfWidth;  // already scaled
    switch (shape) {
        case TShape::kWedge:
            polygon.MakeWedge(ax, ay, bx, by, e);
            break;
        case TShape::kWedgeReversed:
            polygon.MakeWedge(bx, by, ax, ay, e);
            break;
        case TShape::kBand:
            polygon.MakeTaperQuad(ax, ay, e, bx, by, e);
            break;
        case TShape::kSpindle:
            polygon.MakeSpindle(ax, ay, bx, by, e, spindleCentre, kSpindlePlateau);
            break;
    }
}

// Fills one polygon into every target at full opacity.
void FillTargets(const TSpeedLineParams& p, CPolygonFiller& filler,
                 const std::vector<TPoint2>& points) {
    if (p.target64) filler.FillTile(p.target64, points, &p.colour64, 0xFFFF);
    if (p.target32) filler.FillTile(p.target32, points, p.colour32, 255);
    if (p.target8) filler.FillTile(p.target8, points, int(p.value8), 255);
    if (p.target1) filler.FillTile(p.target1, points, int(p.value1), 255);
}

// Bands of rows drawn side by side are the images' tile rows, so no two share a tile.
constexpr int kBandSide = 128;

// Lines shaped and not yet drawn: a batch keeps memory bounded whatever the line count.
constexpr size_t kBatchLines = 2048;

// A band of tile rows draws every line of the batch that reaches it, in the batch's order, so
// each pixel sees the same fills in the same order as one serial pass.
struct TLineBand {
    const TSpeedLineParams* params = nullptr;
    const CPolygonFiller* filler = nullptr;
    const std::vector<TShapedLine>* lines = nullptr;
    int firstRow = 0;
    int lastRow = 0;
};

void DrawBand(TParallelFuncParam* param) {
    const auto* band =
        static_cast<const TLineBand*>(GetParallelParam(param, nullptr, nullptr, nullptr));
    CPolygonFiller filler = *band->filler;
    filler.rowLimitFirst = band->firstRow;
    filler.rowLimitLast = band->lastRow;
    for (const TShapedLine& line : *band->lines)
        if (line.lastRow >= band->firstRow && line.firstRow <= band->lastRow)
            FillTargets(*band->params, filler, line.points);
}

int TargetHeight(const TSpeedLineParams& p) {
    if (p.target64) return p.target64->height;
    if (p.target32) return p.target32->height;
    if (p.target8) return p.target8->height;
    return p.target1 ? p.target1->height : 0;
}

// Draws a batch: bands of tile rows on the pool, reported between its rounds, or one pass where
// the fill paints whole spans through the images' shared row buffer. False when the progress
// asked to stop: the rounds after it are not drawn.
bool DrawBatch(const TSpeedLineParams& p, TProgressFunc progress, CPolygonFiller& filler,
               const std::vector<TShapedLine>& lines) {
    if (lines.empty()) return true;
    int top = lines[0].firstRow, bottom = lines[0].lastRow;
    for (const TShapedLine& line : lines) {
        top = std::min(top, line.firstRow);
        bottom = std::max(bottom, line.lastRow);
    }
    top = std::max(top, 0);
    bottom = std::min(bottom, TargetHeight(p) - 1);
    const int firstBand = top / kBandSide, lastBand = bottom / kBandSide;
    if (!filler.IsPlain() && IsMultiThreaded() && lastBand > firstBand) {
        std::vector<TLineBand> bands(size_t(lastBand - firstBand + 1));
        std::vector<TLineBand*> items;
        for (size_t i = 0; i < bands.size(); ++i) {
            const int b = firstBand + int(i);
            bands[i] = TLineBand{&p, &filler, &lines, b * kBandSide, b * kBandSide + kBandSide - 1};
            items.push_back(&bands[i]);
        }
        TParallelFunc run(&DrawBand, progress);
        run.Run(items);
        return run.state != kParallelCancelled;
    }
    for (const TShapedLine& line : lines) FillTargets(p, filler, line.points);
    return true;
}

// The shared loop: count lines, each built by make(i, draws) from its draws, culled by clip.
template <int kDraws, class Make>
bool DrawLines(const TSpeedLineParams& p, const TSpeedLineLayout& layout, uint32_t seed, int count,
               const TRect& clip, TShape shape, double spindleCentre, Make make) {
    if (!p.HasTarget()) return true;
    CRandomSequence seq(seed);
    CPolygonFiller filler(p.antialias);
    filler.SetQuality(p.highQuality ? 4 : 1);
    CPolygon polygon;
    std::vector<TShapedLine> batch;
    batch.reserve(std::min(size_t(count), kBatchLines));
    // Each batch is a stage of the percentages its rounds report.
    const int batches = int((size_t(count) + kBatchLines - 1) / kBatchLines);
    int batchIndex = 0;
    for (int i = 0; i < count; ++i) {
        double k[kDraws];
        for (double& v : k) v = seq.Next() / double(kRandMax);
        TLine line = make(i, k);
        bool drawable = !Culled(clip, line);
        if (drawable) {
            line.halfWidth *= layout.scale;
            ShapeLine(polygon, line, layout.scale, shape, spindleCentre);
        }
        // A polygon the fill would refuse (too few or non-finite points) draws nothing.
        drawable = drawable && polygon.points.size() >= 3;
        for (const TPoint2& q : polygon.points)
            drawable = drawable && std::isfinite(q.x) && std::isfinite(q.y);
        if (drawable) {
            TShapedLine shaped;
            shaped.points = polygon.points;
            double minY = shaped.points[0].y, maxY = minY;
            for (const TPoint2& q : shaped.points) {
                minY = std::min(minY, q.y);
                maxY = std::max(maxY, q.y);
            }
            // The rows the fill may visit, a row beyond each end; far values stay ints.
            shaped.firstRow = int(std::clamp(std::trunc(minY), -1e9, 1e9)) - 1;
            shaped.lastRow = int(std::clamp(std::trunc(maxY), -1e9, 1e9)) + 1;
            batch.push_back(std::move(shaped));
        }
        if (batch.size() == kBatchLines || i + 1 == count) {
            const CProgressStage stage(p.progress, batchIndex++, batches);
            if (!DrawBatch(p, stage.Progress(), filler, batch) ||
                !ReportProgressPercent(stage.Progress(), 100.0))
                return false;
            batch.clear();
        }
    }
    return true;
}

// The layout region in document pixels; false when there is nothing to lay out over.
bool RegionOf(const TSpeedLineParams& p, const TSpeedLineLayout& layout, TRect& region) {
    region = p.LayoutRegion(layout.area);
    return region.w > 0 && region.h > 0;
}

double HalfWidth(const TSpeedLineParams& p, double k) {
    return (1.0 + 3.0 * k * p.widthRandom) * p.spacing;
}

}  // namespace

bool DrawSpeedLines(const CFlowLines& p, const TSpeedLineLayout& layout, uint32_t seed) {
    if (!CommonValid(p, layout) || !Finite(p.direction)) return false;
    TRect area;
    if (!RegionOf(p, layout, area)) return true;
    const double cx = area.x + area.w / 2, cy = area.y + area.h / 2;
    const double R = LargestCornerDistance(area, cx, cy), D = 2.0 * R;
    const int count = p.CountLines(D);
    const double s = D / count;
    // Target coordinates: the centre less the origin.
    const double ox = cx - p.originX, oy = cy - p.originY;
    const double dx = std::cos(p.direction), dy = std::sin(p.direction);
    TRect clip = p.ClipArea();
    if (!clip.IsEmpty()) {
        const int grow = int(std::min(2.0 * s, 1e9));
        clip = TRect(clip.x - grow, clip.y - grow, clip.w + 2 * grow, clip.h + 2 * grow);
    }
    return DrawLines<3>(p, layout, seed, count, clip, p.tapered ? TShape::kWedge : TShape::kBand,
                        0.0, [&](int i, const double* k) {
                            const double far = -R + (1.0 - k[0] * p.lengthRandom) * p.length * D;
                            const double o = i * s - R + k[1] * p.positionRandom * s * 2.0;
                            TLine line;
                            line.a = TPoint2(ox - R * dx - o * dy, oy - R * dy + o * dx);
                            line.b = TPoint2(ox + far * dx - o * dy, oy + far * dy + o * dx);
                            line.halfWidth = HalfWidth(p, k[2]);
                            return line;
                        });
}

bool DrawSpeedLines(const CConcentratedLines& p, const TSpeedLineLayout& layout, uint32_t seed) {
    if (!CommonValid(p, layout) || !Finite(p.squash)) return false;
    TRect area;
    if (!RegionOf(p, layout, area)) return true;
    const double R = LargestCornerDistance(area, layout.centreX, layout.centreY);
    const int count = p.CountLines(R * kTwoPi);
    const double step = kTwoPi / count;
    const double q = p.squash;
    const double fy = q > 0 ? 1.0 - q / 2 : 1.0, fx = q < 0 ? 1.0 + q / 2 : 1.0;
    const double M = R * (std::fabs(q) / 2 + 1.0);
    const double ox = layout.centreX - p.originX, oy = layout.centreY - p.originY;
    return DrawLines<3>(
        p, layout, seed, count, p.ClipArea(), TShape::kWedge, 0.0, [&](int i, const double* k) {
            const double phi = k[0] * step * p.positionRandom + i * step;
            const double r = std::clamp(1.0 - (1.0 - k[1] * p.lengthRandom) * p.length, 0.0, 1.0);
            const double ux = M * fx * std::cos(phi), uy = M * fy * std::sin(phi);
            TLine line;
            line.a = TPoint2(ox + ux, oy + uy);
            line.b = TPoint2(ox + r * ux, oy + r * uy);
            line.halfWidth = HalfWidth(p, k[2]);
            return line;
        });
}

bool DrawSpeedLines(const CUrchinLines& p, const TSpeedLineLayout& layout, uint32_t seed) {
    if (!CommonValid(p, layout) || !Finite(p.spindleCentre) || !Finite(p.shiftRandom)) return false;
    TRect area;
    if (!RegionOf(p, layout, area)) return true;
    const double gx = area.w / 2, gy = area.h / 2;
    const double R = std::sqrt(gx * gx + gy * gy);
    const int count = p.CountLines(R * kTwoPi);
    const double step = kTwoPi / count;
    const double ox = layout.centreX - p.originX, oy = layout.centreY - p.originY;
    // Both tapers: a spindle; one: a wedge pointed at that end; neither: a band. Lines run from
    // the outer end (a) to the inner end (b).
    TShape shape = TShape::kBand;
    if (p.taperOuter && p.taperInner)
        shape = TShape::kSpindle;
    else if (p.taperOuter)
        shape = TShape::kWedgeReversed;
    else if (p.taperInner)
        shape = TShape::kWedge;
    return DrawLines<4>(p, layout, seed, count, p.ClipArea(), shape, p.spindleCentre,
                        [&](int i, const double* k) {
                            const double phi = k[0] * step * p.positionRandom + i * step;
                            const double u = (1.0 - k[1] * p.lengthRandom) * p.length;
                            const double shift = (p.length - u) / 2 + k[2] * p.shiftRandom;
                            const double fi = std::clamp(1.0 - u - shift, 0.0, 1.0);
                            const double fo = std::clamp(1.0 - shift, 0.0, 1.0);
                            const double c = std::cos(phi), s = std::sin(phi);
                            TLine line;
                            line.a = TPoint2(ox + fo * gx * c, oy + fo * gy * s);
                            line.b = TPoint2(ox + fi * gx * c, oy + fi * gy * s);
                            line.halfWidth = HalfWidth(p, k[3]);
                            return line;
                        });
}

}  // namespace neet
