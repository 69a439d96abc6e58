// The debug displays' point markers: a round handle at each dab the stroke engine placed in its
// last stroke, or at each accepted input point of the last brush stroke.
#include <cmath>

#include "base/numeric/math_util.h"
#include "brush/engine/brush_engine.h"
#include "canvas/overlay/handle_disc.h"
#include "canvas/overlay/overlay_painter.h"
#include "canvas/view/view.h"
#include "engine/document/app_settings.h"
#include "image/plain/image_ops.h"
#include "image/spans/paint.h"

namespace neet {

namespace {

// Markers larger than this are not drawn: no screen needs one, and the scratch disc stays small.
constexpr double kMaxMarkerDiameter = 1024.0;

}  // namespace

void CMangaViewPainter::DrawPointMarkers(CImage32& target, const std::vector<TPoint2>& points,
                                         uint32_t outer, uint32_t inner, double scale) {
    const double d = HandleSize() * 1.2 * scale;
    if (points.empty() || !(d > 0.0) || d > kMaxMarkerDiameter) return;
    // Every marker has the same shape, so the disc is drawn once and laid at each point; laying
    // it clipped keeps a partial update from painting over the picture outside its rectangle.
    const int c = TruncToInt(std::ceil(d * 0.5)) + 1;
    CImage32 disc;
    if (!disc.Resize(2 * c + 1, 2 * c + 1)) return;
    Fill(disc, 0u);
    FillHandleDisc(disc, c, c, d, outer, inner);
    TPaintContext32 ctx;
    ctx.op = kOpNormal;
    ctx.opacity = 255;
    const TRect bounds(0, 0, target.width, target.height);
    const TRect limit = drawArea.IsEmpty() ? bounds : TRect::Intersect(drawArea, bounds);
    for (const TPoint2& p : points) {
        double sx = 0, sy = 0;
        ToScreen(p, sx, sy);
        if (!std::isfinite(sx) || !std::isfinite(sy) || std::fabs(sx) > 1e9 || std::fabs(sy) > 1e9)
            continue;
        const int x = TruncToInt(sx) - c, y = TruncToInt(sy) - c;
        const TRect r = TRect::Intersect(TRect(x, y, disc.width, disc.height), limit);
        if (r.w <= 0 || r.h <= 0) continue;
        Blt(target, ctx, r.x, r.y, disc, r.x - x, r.y - y, r.w, r.h);
    }
}

void CMangaViewPainter::DrawStrokePoints(CImage32& target, const CBrushEngine& engine) {
    std::vector<TPoint2> points;
    for (const TDabContext& dab : engine.GetStrokeRecords(0)) points.emplace_back(dab.x, dab.y);
    DrawPointMarkers(target, points, 0xFF202020u, 0xFFF0F0F0u, 1.2);
}

void CMangaViewPainter::DrawInputPoints(CImage32& target, const std::vector<TPoint2>& points) {
    DrawPointMarkers(target, points, 0xFF202020u, 0xFFFF0000u, 1.5);
}

}  // namespace neet
