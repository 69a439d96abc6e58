// Speed-line drawing. Each kind turns its per-line draws into the two ends of a line and a
// half-width; the shared loop culls, scales, shapes and fills.
#include "filters/kernels/speed_lines.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/geometry/outline.h"
#include "base/numeric/random.h"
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

// Fills the line into every target at full opacity.
class CLineFiller {
public:
    CLineFiller(const TSpeedLineParams& p) : params(p), filler(p.antialias) {
        filler.SetQuality(p.highQuality ? 4 : 1);
    }

    void Fill(const TLine& line, double scale, TShape shape, double spindleCentre) {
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
        if (polygon.points.size() < 3) return;
        if (params.target64)
            filler.FillTile(params.target64, polygon.points, &params.colour64, 0xFFFF);
        if (params.target32) filler.FillTile(params.target32, polygon.points, params.colour32, 255);
        if (params.target8)
            filler.FillTile(params.target8, polygon.points, int(params.value8), 255);
        if (params.target1)
            filler.FillTile(params.target1, polygon.points, int(params.value1), 255);
    }

private:
    const TSpeedLineParams& params;
    CPolygonFiller filler;
    CPolygon polygon;
};

// The shared loop: count lines, each built by make(i, draws) from its draws, culled by clip.
template <int kDraws, class Make>
bool DrawLines(const TSpeedLineParams& p, const TSpeedLineLayout& layout, uint32_t seed, int count,
               const TRect& clip, TShape shape, double spindleCentre, Make make) {
    if (!p.HasTarget()) return true;
    CRandomSequence seq(seed);
    CLineFiller filler(p);
    for (int i = 0; i < count; ++i) {
        double k[kDraws];
        for (double& v : k) v = seq.Next() / double(kRandMax);
        TLine line = make(i, k);
        if (Culled(clip, line)) continue;
        line.halfWidth *= layout.scale;
        filler.Fill(line, layout.scale, shape, spindleCentre);
        ReportProgressCount(p.progress, i, count);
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
